// Loads the plug-in file the way Qt Designer and the GUIs' form loader do.
#include "../../testsupport/pluginchecks.h"
#include "testsupport/testmain.h"

#include <QPushButton>

// Checks a built plug-in from outside through Qt's plug-in interfaces: first its metadata, then
// its answers as a designer widget, then its instance function, and last a form built from XML.
// The widget class is never named as a C++ type; it is reached through class-name strings,
// qt_metacast and QObject properties, so a renamed class or property shows up as a failure at run
// time, not at compile time. Qt Test runs the private slots in declaration order, but they share
// no members, and each sets up what it needs.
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
    // The macro must expand to a string literal, because QStringLiteral builds its data at compile
    // time.
    QPluginLoader loader(QStringLiteral(ZURVGGS_PLUGIN_FILE));
    PLUGIN_CHECK(PluginChecks::checkLoaderMetadata(loader, "ZURVRadioStationGgsPlugin", "zurvradiostationggs"));
    const QJsonObject meta = loader.metaData();
    // Built against this Qt: the loader accepts 5.x plug-ins up to its own version.
    const int version = meta.value("version").toInt();
    // Qt packs a version as 0xMMNNPP, so 5.12.0 is 0x050c00 and shifting right by 16 leaves 5. A
    // missing "version" key gives 0 and fails here.
    QCOMPARE(version >> 16, 5);
    QVERIFY(version >= 0x050c00 && version <= QT_VERSION);
}

void TestZurvRadioStationGgsPlugin::describesTheWidget()
{
    QPluginLoader loader(QStringLiteral(ZURVGGS_PLUGIN_FILE));
    QDesignerCustomWidgetInterface *plugin = nullptr;
    PLUGIN_CHECK(PluginChecks::designerInterface(loader, plugin));

    QCOMPARE(plugin->name(), QString("ZURVRadioStationGgs"));
    QCOMPARE(plugin->domXml(), QString("<widget class=\"ZURVRadioStationGgs\" name=\"ZURVRadioStationGgs\">\n</widget>"));
    QCOMPARE(plugin->includeFile(), QString("zurvradiostationggs.h"));
    // The radio station plug-ins leave the designer texts and icon empty.
    QCOMPARE(plugin->group(), QString());
    // QString() equals any empty string, so null and "" both pass.
    QCOMPARE(plugin->toolTip(), QString());
    QCOMPARE(plugin->whatsThis(), QString());
    QCOMPARE(plugin->codeTemplate(), QString());
    QVERIFY(plugin->icon().isNull());
    QVERIFY(!plugin->isContainer());

    PLUGIN_CHECK(PluginChecks::checkInitialise(plugin));

    QWidget parent;
    // The scoped pointer deletes the parentless widget, also when a failed check returns early.
    QScopedPointer<QWidget> free;
    QWidget *child = nullptr;
    PLUGIN_CHECK(PluginChecks::createWidgets(plugin, "ZURVRadioStationGgs", parent, free, child));
    // The marker bases answer a cast by name with the widget itself.
    QVERIFY(free->qt_metacast("ZURVWidgetAbstract"));
    // qt_metacast returns null for an unknown name, so the test needs no header of these bases.
    QVERIFY(free->qt_metacast("ZURVRadioStationAbstract"));
}

void TestZurvRadioStationGgsPlugin::instanceFunctionReturnsOneObject()
{
    QObject *first = nullptr;
    PLUGIN_CHECK(PluginChecks::checkInstanceFunction(QStringLiteral(ZURVGGS_PLUGIN_FILE), first));
}

void TestZurvRadioStationGgsPlugin::formLoaderBuildsConfiguredStation()
{
    // The XML declaration must be the very first bytes, so it follows the opening parenthesis
    // directly. Several values lie outside what the station keeps, to exercise its limits.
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
    QScopedPointer<QWidget> panel;
    PLUGIN_CHECK(PluginChecks::loadForm(QStringLiteral(ZURVGGS_PLUGIN_DIR), form, "ZURVRadioStationGgs", panel));

    QWidget *station = panel->findChild<QWidget *>("radioTrainer");
    // A failed QVERIFY returns from the slot, which protects the dereferences below from a null
    // station.
    QVERIFY(station);
    // The class name must match exactly; a widget of a base class would fail here.
    QCOMPARE(station->metaObject()->className(), "ZURVRadioStationGgs");
    QCOMPARE(station->geometry(), QRect(16, 8, 200, 64));
    QCOMPARE(station->property("buttonID").toString(), QString("GGS-1"));
    QCOMPARE(station->property("channelID").toUInt(), 42u);
    QCOMPARE(station->property("caller").toString(), QString("3101"));
    QCOMPARE(station->property("called").toString(), QString("7001"));
    QCOMPARE(station->property("radioTitle").toString(), QString("ТРЕН-1"));
    // Narrowing to float removes the digits beyond float precision, so 118.100000000000009 matches
    // 118.1f.
    QCOMPARE(float(station->property("radioFrequency").toDouble()), 118.1f);
    QCOMPARE(station->property("vexaListener").toInt(), 3);
    QCOMPARE(station->property("vexaPttList").toStringList(), QStringList{"4"});
    QCOMPARE(station->property("vexaPttButtonList").toString(), QString("4:1,4:2"));
    QCOMPARE(station->property("vexaTalkVolume").toDouble(), -20.0); // limited to -20 .. 20
    // Unlike the volume, which is clamped from -25 to -20, a priority of 16 becomes -1 rather than
    // the nearest limit, 15.
    QCOMPARE(station->property("pttPriority").toInt(), -1);            // outside -1 .. 15
    QCOMPARE(station->property("rxPriority").toInt(), 1);
    QCOMPARE(station->property("radioGroupID").toInt(), 2);
    // 300 - 256 = 44.
    QCOMPARE(station->property("rteModeNormal").toInt(), 44); // kept as one byte
    QCOMPARE(station->property("buttonKind").toInt(), 0);
    QCOMPARE(station->property("selcal").toBool(), true);
    QCOMPARE(station->property("reserveSwitch").toBool(), true);
    // Unset properties keep their defaults.
    QCOMPARE(station->property("vexaPtt").toInt(), -1);
    // An unknown property would read as 0, so -1 also proves that the property exists.
    QCOMPARE(station->property("radioPttWidth").toInt(), -1);
    QCOMPARE(station->property("volumeAdjustAllowed").toBool(), true);
    QCOMPARE(station->property("designerMode").toBool(), false);
    // With a channel and a called address the intercom call can be placed.
    QVERIFY(station->isEnabled());

    // The properties reached the sub-buttons: the title, the SELCAL and reserve sub-buttons.
    QStringList texts;
    // The search is recursive. isHidden() is used because isVisible() stays false while a parent
    // is not shown.
    for (QPushButton *button : station->findChildren<QPushButton *>())
        if (!button->isHidden())
            texts << button->text();
    // Sorting makes the comparison independent of the order in which the buttons were created.
    texts.sort();
    // The title button joins title and frequency with a newline, and the trailing spaces are part
    // of the texts. The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(texts, (QStringList{"S\nE\nL\nC\nA\nL", "ОСН", "ПРД ", "ПРМ ", "РЕЗ", "ТРЕН-1\n118.1"}));
}

// Q_OBJECT stands in a .cpp, so the moc output must be included after the class.
ZEDI_TEST_MAIN(TestZurvRadioStationGgsPlugin)
#include "tst_zurvradiostationggsplugin.moc"
