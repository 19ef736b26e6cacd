// The five panel widget plug-ins as one family, loaded from their files the way Qt Designer
// and the GUIs' form loader load them (the libraries are not linked).
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QUiLoader>
#include <QWidget>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace {

QString pluginFile(const QString &library)
{
    return QDir(QStringLiteral(ZURV_PLUGIN_DIR)).filePath(QStringLiteral("lib%1.so").arg(library));
}

} // namespace

class TestZurvWidgetPlugins : public QObject
{
    Q_OBJECT
private slots:
    void family_data();
    void family();
    void formLoaderKnowsEveryWidget();
};

void TestZurvWidgetPlugins::family_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("whatsThis");
    QTest::addColumn<QString>("domXml");
    QTest::addColumn<bool>("hasIcon");

    const QString see = "See <i>ZURV</i> documentation.";
    QTest::newRow("radio station")
        << "zurvradiostationplugin" << "ZURVRadioStationPlugin" << "ZURVRadioStation" << "zurvradiostation" << ""
        << "" << "" << "<widget class=\"ZURVRadioStation\" name=\"ZURVRadioStation\">\n</widget>" << false;
    QTest::newRow("ED-137 station")
        << "zurvradiostationed137plugin" << "ZURVRadioStationEd137Plugin" << "ZURVRadioStationEd137"
        << "zurvradiostationed137" << "" << "" << ""
        << "<widget class=\"ZURVRadioStationEd137\" name=\"ZURVRadioStationEd137\">\n</widget>" << false;
    QTest::newRow("page container")
        << "zurvtabwidgetplugin" << "ZURVTabWidgetPlugin" << "ZURVTabWidget" << "zurvtabwidget" << "PELO"
        << "ZURV Tab widget" << see
        << "<ui language=\"c++\"><widget class=\"ZURVTabWidget\" name=\"zurvTabWidget\" /></ui>" << true;
    QTest::newRow("training-intercom station")
        << "zurvradiostationggsplugin" << "ZURVRadioStationGgsPlugin" << "ZURVRadioStationGgs"
        << "zurvradiostationggs" << "" << "" << ""
        << "<widget class=\"ZURVRadioStationGgs\" name=\"ZURVRadioStationGgs\">\n</widget>" << false;
    QTest::newRow("call button")
        << "zurvbuttonplugin" << "ZURVButtonPlugin" << "ZURVButton" << "zurvbutton" << "PELO"
        << "ZURV Button widget" << see << "<ui language=\"c++\"><widget class=\"ZURVButton\" name=\"ZURVButton\" /></ui>"
        << true;
}

void TestZurvWidgetPlugins::family()
{
    QFETCH(QString, library);
    QFETCH(QString, className);
    QFETCH(QString, widget);
    QFETCH(QString, key);
    QFETCH(QString, group);
    QFETCH(QString, toolTip);
    QFETCH(QString, whatsThis);
    QFETCH(QString, domXml);
    QFETCH(bool, hasIcon);

    QPluginLoader loader(pluginFile(library));
    const bool loaded = loader.load();
    // A widget class missed by moc makes the loader skip the plug-in with only this message.
    qInfo() << library << "load:" << loaded << loader.errorString();
    QVERIFY2(loaded, qPrintable(loader.errorString()));

    // One organisation prefix for the whole family.
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value("IID").toString(), "local.norg." + className);
    QCOMPARE(meta.value("className").toString(), className);
    QCOMPARE(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{key});

    QObject *instance = loader.instance();
    QVERIFY(instance);
    QVERIFY(instance->qt_metacast(className.toLatin1().constData()));
    QVERIFY(instance->qt_metacast("QDesignerCustomWidgetInterface"));
    QVERIFY(instance->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"));
    auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(instance);
    QVERIFY(plugin);

    QCOMPARE(plugin->name(), widget);
    QCOMPARE(plugin->group(), group);
    QCOMPARE(plugin->toolTip(), toolTip);
    QCOMPARE(plugin->whatsThis(), whatsThis);
    QCOMPARE(plugin->domXml(), domXml);
    QCOMPARE(plugin->includeFile(), widget.toLower() + ".h");
    QCOMPARE(plugin->codeTemplate(), QString());
    QVERIFY(!plugin->isContainer());
    QCOMPARE(!plugin->icon().pixmap(32, 32).isNull(), hasIcon);

    plugin->initialize(nullptr);
    plugin->initialize(nullptr);
    QVERIFY(plugin->isInitialized());

    QScopedPointer<QWidget> free(plugin->createWidget(nullptr));
    QVERIFY(free);
    QCOMPARE(QString(free->metaObject()->className()), widget);
    QVERIFY(!free->parentWidget());
    QWidget parent;
    QWidget *child = plugin->createWidget(&parent);
    QCOMPARE(child->parentWidget(), &parent);

    // The instance entry point hands out one object.
    QLibrary so(pluginFile(library));
    using InstanceFunction = QObject *(*)();
    auto instanceFunction = reinterpret_cast<InstanceFunction>(so.resolve("qt_plugin_instance"));
    QVERIFY2(instanceFunction, qPrintable(so.errorString()));
    QCOMPARE(instanceFunction(), instanceFunction());
    QVERIFY(so.resolve("qt_plugin_query_metadata"));
}

void TestZurvWidgetPlugins::formLoaderKnowsEveryWidget()
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(ZURV_PLUGIN_DIR));
    const QStringList available = loader.availableWidgets();
    for (const char *name : {"ZURVRadioStation", "ZURVRadioStationEd137", "ZURVRadioStationGgs", "ZURVButton",
                             "ZURVTabWidget"})
        QVERIFY2(available.contains(name), name);
    QScopedPointer<QWidget> tabs(loader.createWidget("ZURVTabWidget", nullptr, "tabs"));
    QVERIFY(tabs);
    QCOMPARE(tabs->metaObject()->className(), "ZURVTabWidget");
    QVERIFY(tabs->qt_metacast("ZURVWidgetAbstract"));
    QVERIFY(tabs->inherits("QTabWidget"));
}

QTEST_MAIN(TestZurvWidgetPlugins)
#include "tst_zurvwidgetplugins.moc"
