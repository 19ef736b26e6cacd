// Loads the plug-in file the way Qt Designer and the GUIs' form loader do.
#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPushButton>
#include <QUiLoader>
#include <QWidget>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class TestZurvRadioStationGgsPlugin : public QObject
{
    Q_OBJECT
private slots:
    void pluginLoaderReportsMetadata();
    void describesTheWidget();
    void instanceFunctionReturnsOneObject();
    void formLoaderBuildsConfiguredStation();
};

void TestZurvRadioStationGgsPlugin::pluginLoaderReportsMetadata()
{
    QPluginLoader loader(QStringLiteral(ZURVGGS_PLUGIN_FILE));
    const bool loaded = loader.load();
    // A widget class missed by moc makes the loader skip the plug-in with only this message.
    qInfo() << "plug-in load:" << loaded << loader.errorString();
    QVERIFY2(loaded, qPrintable(loader.errorString()));

    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value("IID").toString(), QString("local.norg.ZURVRadioStationGgsPlugin"));
    QCOMPARE(meta.value("className").toString(), QString("ZURVRadioStationGgsPlugin"));
    QCOMPARE(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{"zurvradiostationggs"});
    // Built against this Qt: the loader accepts 5.x plug-ins up to its own version.
    const int version = meta.value("version").toInt();
    QCOMPARE(version >> 16, 5);
    QVERIFY(version >= 0x050c00 && version <= QT_VERSION);

    QObject *instance = loader.instance();
    QVERIFY(instance);
    QVERIFY(instance->qt_metacast("ZURVRadioStationGgsPlugin"));
    QVERIFY(instance->qt_metacast("QDesignerCustomWidgetInterface"));
    QVERIFY(instance->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"));
}

void TestZurvRadioStationGgsPlugin::describesTheWidget()
{
    QPluginLoader loader(QStringLiteral(ZURVGGS_PLUGIN_FILE));
    auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));

    QCOMPARE(plugin->name(), QString("ZURVRadioStationGgs"));
    QCOMPARE(plugin->domXml(), QString("<widget class=\"ZURVRadioStationGgs\" name=\"ZURVRadioStationGgs\">\n</widget>"));
    QCOMPARE(plugin->includeFile(), QString("zurvradiostationggs.h"));
    // The radio station plug-ins leave the designer texts and icon empty.
    QCOMPARE(plugin->group(), QString());
    QCOMPARE(plugin->toolTip(), QString());
    QCOMPARE(plugin->whatsThis(), QString());
    QCOMPARE(plugin->codeTemplate(), QString());
    QVERIFY(plugin->icon().isNull());
    QVERIFY(!plugin->isContainer());

    QVERIFY(!plugin->isInitialized());
    plugin->initialize(nullptr);
    plugin->initialize(nullptr);
    QVERIFY(plugin->isInitialized());

    QWidget parent;
    QScopedPointer<QWidget> free(plugin->createWidget(nullptr));
    QCOMPARE(free->metaObject()->className(), "ZURVRadioStationGgs");
    QVERIFY(!free->parentWidget());
    // The marker bases answer a cast by name with the widget itself.
    QVERIFY(free->qt_metacast("ZURVWidgetAbstract"));
    QVERIFY(free->qt_metacast("ZURVRadioStationAbstract"));
    QWidget *child = plugin->createWidget(&parent);
    QCOMPARE(child->parentWidget(), &parent);
}

void TestZurvRadioStationGgsPlugin::instanceFunctionReturnsOneObject()
{
    QLibrary library(QStringLiteral(ZURVGGS_PLUGIN_FILE));
    using InstanceFunction = QObject *(*)();
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY2(instance, qPrintable(library.errorString()));
    QObject *first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first);
}

void TestZurvRadioStationGgsPlugin::formLoaderBuildsConfiguredStation()
{
    const QByteArray form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVRadioStationGgs" name="radioTrainer">
   <property name="geometry"><rect><x>16</x><y>8</y><width>200</width><height>64</height></rect></property>
   <property name="buttonID"><string>GGS-1</string></property>
   <property name="channelID"><number>42</number></property>
   <property name="caller"><string>3101</string></property>
   <property name="called"><string>7001</string></property>
   <property name="radioTitle"><string>ТРЕН-1</string></property>
   <property name="radioFrequency"><double>118.100000000000009</double></property>
   <property name="vexaListener"><number>3</number></property>
   <property name="vexaPttList"><stringlist><string>4</string></stringlist></property>
   <property name="vexaPttButtonList"><string>4:1,4:2</string></property>
   <property name="vexaTalkVolume"><double>-25.000000000000000</double></property>
   <property name="pttPriority"><number>16</number></property>
   <property name="rxPriority"><number>1</number></property>
   <property name="radioGroupID"><number>2</number></property>
   <property name="rteModeNormal"><number>300</number></property>
   <property name="buttonKind"><enum>ZURVRadioStationGgs::FixationKind</enum></property>
   <property name="selcal"><bool>true</bool></property>
   <property name="reserveSwitch"><bool>true</bool></property>
  </widget>
 </widget>
</ui>
)";
    QUiLoader loader;
    loader.addPluginPath(QStringLiteral(ZURVGGS_PLUGIN_DIR));
    QVERIFY(loader.availableWidgets().contains("ZURVRadioStationGgs"));
    QBuffer buffer;
    buffer.setData(form);
    QScopedPointer<QWidget> panel(loader.load(&buffer));
    QVERIFY2(panel, qPrintable(loader.errorString()));

    QWidget *station = panel->findChild<QWidget *>("radioTrainer");
    QVERIFY(station);
    QCOMPARE(station->metaObject()->className(), "ZURVRadioStationGgs");
    QCOMPARE(station->geometry(), QRect(16, 8, 200, 64));
    QCOMPARE(station->property("buttonID").toString(), QString("GGS-1"));
    QCOMPARE(station->property("channelID").toUInt(), 42u);
    QCOMPARE(station->property("caller").toString(), QString("3101"));
    QCOMPARE(station->property("called").toString(), QString("7001"));
    QCOMPARE(station->property("radioTitle").toString(), QString("ТРЕН-1"));
    QCOMPARE(float(station->property("radioFrequency").toDouble()), 118.1f);
    QCOMPARE(station->property("vexaListener").toInt(), 3);
    QCOMPARE(station->property("vexaPttList").toStringList(), QStringList{"4"});
    QCOMPARE(station->property("vexaPttButtonList").toString(), QString("4:1,4:2"));
    QCOMPARE(station->property("vexaTalkVolume").toDouble(), -20.0); // limited to -20 .. 20
    QCOMPARE(station->property("pttPriority").toInt(), -1);            // outside -1 .. 15
    QCOMPARE(station->property("rxPriority").toInt(), 1);
    QCOMPARE(station->property("radioGroupID").toInt(), 2);
    QCOMPARE(station->property("rteModeNormal").toInt(), 44); // kept as one byte
    QCOMPARE(station->property("buttonKind").toInt(), 0);
    QCOMPARE(station->property("selcal").toBool(), true);
    QCOMPARE(station->property("reserveSwitch").toBool(), true);
    // Unset properties keep their defaults.
    QCOMPARE(station->property("vexaPtt").toInt(), -1);
    QCOMPARE(station->property("radioPttWidth").toInt(), -1);
    QCOMPARE(station->property("volumeAdjustAllowed").toBool(), true);
    QCOMPARE(station->property("designerMode").toBool(), false);
    // With a channel and a called address the intercom call can be placed.
    QVERIFY(station->isEnabled());

    // The properties reached the sub-buttons: the title, the SELCAL and reserve sub-buttons.
    QStringList texts;
    for (QPushButton *button : station->findChildren<QPushButton *>())
        if (!button->isHidden())
            texts << button->text();
    texts.sort();
    QCOMPARE(texts, (QStringList{"S\nE\nL\nC\nA\nL", "ОСН", "ПРД ", "ПРМ ", "РЕЗ", "ТРЕН-1\n118.1"}));
}

QTEST_MAIN(TestZurvRadioStationGgsPlugin)
#include "tst_zurvradiostationggsplugin.moc"
