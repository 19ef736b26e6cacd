// The five panel widget plug-ins as one family, loaded from their files the way Qt Designer
// and the GUIs' form loader load them (the libraries are not linked).
#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QUiLoader>
#include <QWidget>
#include <QtTest>
#include "testsupport/testmain.h"
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace {

// Both QPluginLoader and QLibrary in family() get their path from here, so they open the same
// file: "zurvbuttonplugin" becomes "libzurvbuttonplugin.so" in ZURV_PLUGIN_DIR. That macro must
// expand to a string literal, since QStringLiteral accepts nothing else.
QString pluginFile(const QString &library)
{
    return QDir(QStringLiteral(ZURV_PLUGIN_DIR)).filePath(QStringLiteral("lib%1.so").arg(library));
}

// The layout modes exclude each other; these three go together on every station kind.
const QStringList compatibleModes = {"selcal", "reserveSwitch", "standbySwitch"};
// formValue() matches these by property name and writes false for them whatever their default. A
// further mode that excludes the compatible three belongs here; otherwise it gets the opposite of
// its default.
const QStringList otherModes = {"listenOnly", "powerSwitch", "bssSwitch", "pttSwitch"};

// A value unlike the default for every property a form can carry, and its form fragment.
QVariant formValue(const QMetaProperty &property, const QVariant &defaultValue, QString &xml)
{
    const QString name = QString::fromLatin1(property.name());
    // Enums must be caught before the switch, because type() reports them as plain Int or as a
    // user type and the numeric branch would give them an arbitrary number.
    if (property.isEnumType()) {
        const QMetaEnum e = property.enumerator();
        // Each enum property of a station needs a key of this name. keyToValue() answers -1 for an
        // unknown key, and that is still a valid QVariant.
        const int value = e.keyToValue("FixationKind");
        xml = QStringLiteral("<enum>%1::%2</enum>").arg(QString::fromLatin1(e.scope()), "FixationKind");
        return value;
    }
    // type() returns a QVariant::Type while the labels are QMetaType ids. The two share their
    // numbers for built-in types, so the cast to int lets them meet.
    switch (int(property.type())) {
    case QMetaType::QString: {
        // Deriving the text from the name makes each string unique, for example "channelID-text",
        // so a value that lands in the wrong property is noticed.
        const QString text = name == "vexaPttButtonList" ? QStringLiteral("3:1,3:2") : name + "-text";
        xml = QStringLiteral("<string>%1</string>").arg(text);
        return text;
    }
    case QMetaType::UInt:
    case QMetaType::Int: {
        // Priorities have a range of their own; the others are told apart by their index.
        const int number = name == "rxPriority" ? 1 : name == "pttPriority" ? 7 : 3 + property.propertyIndex();
        xml = QStringLiteral("<number>%1</number>").arg(number);
        // Unsigned properties get a signed QVariant here too, which sends them to the toInt()
        // comparison when the form is read back.
        return number;
    }
    case QMetaType::Double:
        xml = QStringLiteral("<double>5.5</double>");
        return 5.5;
    case QMetaType::Bool: {
        // Membership in a list wins over the default: "pttSwitch" is false and "selcal" is true in
        // any case, while another flag that defaults to true becomes false.
        const bool on = otherModes.contains(name) ? false : compatibleModes.contains(name) || !defaultValue.toBool();
        xml = QStringLiteral("<bool>%1</bool>").arg(on ? "true" : "false");
        return on;
    }
    case QMetaType::QStringList:
        // Two entries on purpose: the stations fill such lists up to four, and the caller replaces
        // the expected value where that happens.
        xml = QStringLiteral("<stringlist><string>5</string><string>6</string></stringlist>");
        return QStringList{"5", "6"};
    }
    // A type without a branch gives an invalid value, which the caller turns into a failure naming
    // the property.
    return QVariant();
}

} // namespace

// Tests the plug-ins at three levels. family() runs once per row of family_data() and checks one
// library through the raw plug-in interfaces. The other two tests go through QUiLoader, first for
// the known widget names and then for a whole generated form. Widgets are handled as QWidget and
// by class name strings, since no plug-in class is available at link time.
class TestZurvWidgetPlugins : public QObject
{
    Q_OBJECT
private slots:
    void family_data();
    void family();
    void formLoaderKnowsEveryWidget();
    void formReadsBackEveryStationProperty();
};

// Qt Test calls this before family() because of the _data suffix. Column names and types must
// match the QFETCH lines there, and each row must stream its values in column order.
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
    // The expected XML is compared character by character. This row's object name starts in lower
    // case, unlike its class name, and the widget sits inside a ui element.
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
    // QVERIFY2 returns from the function on failure, so nothing below runs without a loaded
    // library.
    QVERIFY2(loaded, qPrintable(loader.errorString()));

    // One organisation prefix for the whole family.
    const QJsonObject meta = loader.metaData();
    // The interface id is the prefix plus the plug-in class, for example
    // "local.norg.ZURVButtonPlugin".
    QCOMPARE(meta.value("IID").toString(), "local.norg." + className);
    QCOMPARE(meta.value("className").toString(), className);
    QCOMPARE(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{key});

    QObject *instance = loader.instance();
    QVERIFY(instance);
    // qt_metacast() compares strings, so the concrete class can be checked without its header. The
    // next two lines ask by interface name and by interface id; qobject_cast to the interface
    // relies on the id.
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
    // Holds for the page container too.
    QVERIFY(!plugin->isContainer());
    QCOMPARE(!plugin->icon().pixmap(32, 32).isNull(), hasIcon);

    // Called twice with no form editor: the plug-in has to cope with both and still report itself
    // as initialized.
    plugin->initialize(nullptr);
    plugin->initialize(nullptr);
    QVERIFY(plugin->isInitialized());

    // Without a parent the widget belongs to the caller, hence the scoped pointer. The child
    // created below is deleted by its stack-allocated parent instead.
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
    // resolve() loads the library on demand, and the file is already mapped by the plug-in loader,
    // so this reaches the same copy of the code.
    auto instanceFunction = reinterpret_cast<InstanceFunction>(so.resolve("qt_plugin_instance"));
    QVERIFY2(instanceFunction, qPrintable(so.errorString()));
    QCOMPARE(instanceFunction(), instanceFunction());
    QVERIFY(so.resolve("qt_plugin_query_metadata"));
}

void TestZurvWidgetPlugins::formLoaderKnowsEveryWidget()
{
    QUiLoader loader;
    // Dropping the default paths first ensures that a widget found here comes from the tested
    // directory and not from plug-ins installed elsewhere.
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(ZURV_PLUGIN_DIR));
    const QStringList available = loader.availableWidgets();
    for (const char *name : {"ZURVRadioStation", "ZURVRadioStationEd137", "ZURVRadioStationGgs", "ZURVButton",
                             "ZURVTabWidget"})
        QVERIFY2(available.contains(name), name);
    QScopedPointer<QWidget> tabs(loader.createWidget("ZURVTabWidget", nullptr, "tabs"));
    QVERIFY(tabs);
    QCOMPARE(tabs->metaObject()->className(), "ZURVTabWidget");
    // The base class is checked through the cast chain by name, as its type is not known to this
    // file.
    QVERIFY(tabs->qt_metacast("ZURVWidgetAbstract"));
    QVERIFY(tabs->inherits("QTabWidget"));
}

// One form with the three station kinds, every property of each set to a value unlike its
// default: the loaded stations give back what the form says (lists and channels as the
// stations normalise them).
void TestZurvWidgetPlugins::formReadsBackEveryStationProperty()
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(ZURV_PLUGIN_DIR));
    const QStringList kinds = {"ZURVRadioStation", "ZURVRadioStationEd137", "ZURVRadioStationGgs"};
    QMap<QString, QMap<QString, QVariant>> expected;
    QString widgets;
    for (const QString &kind : kinds) {
        // A fresh widget supplies both the property list and the defaults that the form values
        // should differ from.
        QScopedPointer<QWidget> probe(loader.createWidget(kind));
        QVERIFY2(probe, qPrintable(kind));
        const QMetaObject *meta = probe->metaObject();
        QCOMPARE(meta->className(), kind.toLatin1().constData());
        QString properties;
        // Starting at propertyOffset() leaves out everything inherited, such as the geometry of
        // QWidget.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // Editor state, and lists the standard station derives from its channel ids.
            if (name == "designerMode" || (kind == "ZURVRadioStation" && name.endsWith("ChannelsStr")))
                continue;
            QString xml;
            const QVariant value = formValue(property, property.read(probe.data()), xml);
            QVERIFY2(value.isValid(), qPrintable(kind + "::" + name));
            properties += QStringLiteral("<property name=\"%1\">%2</property>\n").arg(name, xml);
            expected[kind][name] = value;
        }
        // The object name equals the class name, which is how findChild() locates each station
        // later.
        widgets += QStringLiteral("<widget class=\"%1\" name=\"%1\">\n%2</widget>\n").arg(kind, properties);
    }
    // What the stations make of the values: four channels from channelID to channelID4, four
    // delayed values, four addresses, frequencies and multicast groups per subchannel.
    QMap<QString, QVariant> &standard = expected["ZURVRadioStation"];
    const QStringList channels = {standard["channelID"].toString(), standard["channelID2"].toString(),
                                  standard["channelID3"].toString(), standard["channelID4"].toString()};
    // These two were skipped in the loop, so the form does not set them; the station has to build
    // them from its four channel ids, in this order.
    standard["rxChannelsStr"] = channels;
    standard["txChannelsStr"] = channels;
    // The form carries only "5" and "6"; the missing places are filled with "0" here, but with
    // empty strings in the ED-137 lists below.
    standard["rxDelayedMuxValuesStr"] = QStringList{"5", "6", "0", "0"};
    for (const char *list : {"rxAddrList", "txAddrList", "rxFreqList", "txFreqList", "rxMcastList"})
        expected["ZURVRadioStationEd137"][list] = QStringList{"5", "6", "", ""};

    QByteArray form = QStringLiteral("<ui version=\"4.0\"><class>Form</class>\n"
                                     "<widget class=\"QWidget\" name=\"Form\">\n%1</widget>\n</ui>\n")
                          .arg(widgets)
                          .toUtf8();
    // The buffer works on the byte array itself, so the array has to outlive the load.
    QBuffer buffer(&form);
    QScopedPointer<QWidget> root(loader.load(&buffer));
    QVERIFY2(root, qPrintable(loader.errorString()));
    for (const QString &kind : kinds) {
        QWidget *station = root->findChild<QWidget *>(kind);
        QVERIFY2(station, qPrintable(kind));
        QCOMPARE(station->metaObject()->className(), kind.toLatin1().constData());
        // Guards against a loop that passes because it has nothing to compare.
        QVERIFY(expected[kind].size() > 25);
        // Reading starts only after the whole form is loaded, so a setter that disturbs another
        // property shows up as well.
        for (auto it = expected[kind].cbegin(); it != expected[kind].cend(); ++it) {
            const QVariant got = station->property(it.key().toLatin1());
            const QVariant want = it.value();
            // The expected type picks the conversion. Lists need their own branch because a list
            // of several entries converts to an empty string; doubles and flags are compared as
            // text, such as "5.5" or "true".
            const bool same = want.userType() == QMetaType::QStringList ? got.toStringList() == want.toStringList()
                              : want.userType() == QMetaType::Int       ? got.toInt() == want.toInt()
                                                                         : got.toString() == want.toString();
            // Joining both conversions covers lists and single values alike; a plain string
            // converts both ways and is therefore printed twice.
            QVERIFY2(same, qPrintable(QStringLiteral("%1::%2: %3 instead of %4")
                                          .arg(kind, it.key(), got.toStringList().join(',') + got.toString(),
                                               want.toStringList().join(',') + want.toString())));
        }
    }
}

ZEDI_TEST_MAIN(TestZurvWidgetPlugins)
#include "tst_zurvwidgetplugins.moc"
