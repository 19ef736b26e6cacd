// Loads the plug-in file the way Qt Designer and the GUIs' form loader do.
#include "../../testsupport/pluginchecks.h"
#include "testsupport/testmain.h"

// Checks a built widget plug-in from the outside: its metadata, its Designer description, its
// entry points and a station made from a .ui form. The tests share no members and each starts from
// the plug-in's path, so none relies on another having run. Widgets are handled as plain QWidget
// pointers, with state read through the meta-object and named properties, so the tests depend on
// those names and not on the widget's C++ header. The form test compares what the station made of
// each value, which is not always the value written in the form.
class TestZurvRadioStationEd137Plugin : public QObject
{
    Q_OBJECT
private slots:
    // QTest finds tests through the private slots and runs them in declaration order; a method
    // moved out of this section would no longer run.
    void pluginLoaderReportsMetadata();
    void describesTheWidget();
    void instanceFunctionReturnsOneObject();
    void formLoaderBuildsConfiguredStation();
};

void TestZurvRadioStationEd137Plugin::pluginLoaderReportsMetadata()
{
    // The macro must expand to a plain string literal, because QStringLiteral joins a prefix to it
    // at compile time.
    QPluginLoader loader(QStringLiteral(ZURVED137_PLUGIN_FILE));
    PLUGIN_CHECK(PluginChecks::checkLoaderMetadata(loader, "ZURVRadioStationEd137Plugin", "zurvradiostationed137"));
    // The shift drops the patch byte, so only major and minor must agree: 5.15 gives 0x050F
    // whatever the patch number.
    const QJsonObject meta = loader.metaData();
    // Built against the Qt the GUIs run with: the loader refuses newer and foreign builds.
    QCOMPARE(meta.value("version").toInt() >> 8, (QT_VERSION >> 8));
    QCOMPARE(QT_VERSION_MAJOR, 5);
    QCOMPARE(QT_VERSION_MINOR, 15);
}

void TestZurvRadioStationEd137Plugin::describesTheWidget()
{
    QPluginLoader loader(QStringLiteral(ZURVED137_PLUGIN_FILE));
    // Filled in by the helper below and not deleted here.
    QDesignerCustomWidgetInterface *plugin = nullptr;
    PLUGIN_CHECK(PluginChecks::designerInterface(loader, plugin));

    QCOMPARE(plugin->name(), QString("ZURVRadioStationEd137"));
    QCOMPARE(plugin->group(), QString());
    QCOMPARE(plugin->toolTip(), QString());
    QCOMPARE(plugin->whatsThis(), QString());
    // Compared character by character, so the newline between the tags counts as well.
    QCOMPARE(plugin->domXml(),
             QString("<widget class=\"ZURVRadioStationEd137\" name=\"ZURVRadioStationEd137\">\n</widget>"));
    QCOMPARE(plugin->includeFile(), QString("zurvradiostationed137.h"));
    QCOMPARE(plugin->codeTemplate(), QString());
    QVERIFY(!plugin->isContainer());
    QVERIFY(plugin->icon().isNull());

    PLUGIN_CHECK(PluginChecks::checkInitialise(plugin));

    QWidget parent;
    // Declared after parent and therefore destroyed before it. Only this widget has a scoped
    // owner; child is a plain pointer that the test does not delete.
    QScopedPointer<QWidget> free;
    QWidget *child = nullptr;
    PLUGIN_CHECK(PluginChecks::createWidgets(plugin, "ZURVRadioStationEd137", parent, free, child));
    // The marker bases answer by name with the widget itself.
    QCOMPARE(free->qt_metacast("ZURVWidgetAbstract"), static_cast<void *>(free.data()));
    // qt_metacast returns null for a name that no class in the hierarchy claims, so this fails if
    // the base stops being reachable by name.
    QCOMPARE(free->qt_metacast("ZURVRadioStationAbstract"), static_cast<void *>(free.data()));
    // QCOMPARE compares C strings by text, not by address. A subclass without its own meta-object
    // would report its base's name here.
    QCOMPARE(child->metaObject()->className(), "ZURVRadioStationEd137");
}

void TestZurvRadioStationEd137Plugin::instanceFunctionReturnsOneObject()
{
    QObject *first = nullptr;
    PLUGIN_CHECK(PluginChecks::checkInstanceFunction(QStringLiteral(ZURVED137_PLUGIN_FILE), first));
    // This is the symbol through which Qt 5 reads a plug-in's metadata; resolve returns null if
    // the library does not export it.
    QVERIFY(QLibrary(QStringLiteral(ZURVED137_PLUGIN_FILE)).resolve("qt_plugin_query_metadata"));
}

void TestZurvRadioStationEd137Plugin::formLoaderBuildsConfiguredStation()
{
    // The XML declaration has to be the very first text, so it follows the opening delimiter
    // directly. The Cyrillic title needs this source to be saved and compiled as UTF-8.
    const QByteArray form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVRadioStationEd137" name="radioTower">
   <property name="geometry"><rect><x>16</x><y>8</y><width>220</width><height>64</height></rect></property>
   <property name="buttonID"><string>ED-7</string></property>
   <property name="channelID"><number>7</number></property>
   <property name="caller"><string>sip:pos1@127.0.0.1</string></property>
   <property name="rxAddrList"><stringlist><string>sip:rx1@127.0.0.1</string><string>sip:rx2@127.0.0.1</string></stringlist></property>
   <property name="txAddrList"><stringlist><string>sip:tx1@127.0.0.1</string><string>sip:tx2@127.0.0.1</string><string/><string>sip:tx4@127.0.0.1</string></stringlist></property>
   <property name="rxFreqList"><stringlist><string>118.250</string></stringlist></property>
   <property name="vexaListener"><number>3</number></property>
   <property name="vexaPlayVolume"><double>25.500000000000000</double></property>
   <property name="pttPriority"><number>16</number></property>
   <property name="rxPriority"><number>1</number></property>
   <property name="txHoldToActivate"><bool>true</bool></property>
   <property name="vexaPttList"><stringlist><string>12</string></stringlist></property>
   <property name="vexaPttButtonList"><string>3:1,3:2</string></property>
   <property name="radioGroupID"><number>2</number></property>
   <property name="buttonKind"><enum>ZURVRadioStationEd137::FixationKind</enum></property>
   <property name="standbySwitch"><bool>true</bool></property>
   <property name="selcal"><bool>true</bool></property>
   <property name="rteModeNormal"><number>300</number></property>
   <property name="radioFrequency"><double>118.250000000000000</double></property>
   <property name="radioTitle"><string>ТНГ</string></property>
   <property name="tetraMode"><bool>true</bool></property>
   <property name="bearingAddress"><string>127.0.0.1:7000</string></property>
  </widget>
 </widget>
</ui>
)";
    QScopedPointer<QWidget> panel;
    PLUGIN_CHECK(PluginChecks::loadForm(QStringLiteral(ZURVED137_PLUGIN_DIR), form, "ZURVRadioStationEd137", panel));

    // The search goes by object name, so it must match the name attribute in the form. The panel
    // owns the station, which dies with it.
    QWidget *station = panel->findChild<QWidget *>("radioTower");
    QVERIFY(station);
    QCOMPARE(station->metaObject()->className(), "ZURVRadioStationEd137");
    QCOMPARE(station->geometry(), QRect(16, 8, 220, 64));
    // property() gives an invalid QVariant for an unknown name, which converts to an empty or zero
    // value, so distinctive expected values also prove that the property exists.
    QCOMPARE(station->property("buttonID").toString(), QString("ED-7"));
    QCOMPARE(station->property("channelID").toUInt(), 7u);
    QCOMPARE(station->property("caller").toString(), QString("sip:pos1@127.0.0.1"));
    // Address and frequency lists read back with four entries: two given here, two empty ones
    // added. The extra parentheses keep the macro from splitting the braces at their commas.
    QCOMPARE(station->property("rxAddrList").toStringList(),
             (QStringList{"sip:rx1@127.0.0.1", "sip:rx2@127.0.0.1", "", ""}));
    // An empty entry in the middle keeps its place, so the fourth address stays at index 3 and
    // does not move up.
    QCOMPARE(station->property("txAddrList").toStringList(),
             (QStringList{"sip:tx1@127.0.0.1", "sip:tx2@127.0.0.1", "", "sip:tx4@127.0.0.1"}));
    QCOMPARE(station->property("rxFreqList").toStringList(), (QStringList{"118.250", "", "", ""}));
    // Not set in the form, yet it still has four empty entries.
    QCOMPARE(station->property("txFreqList").toStringList(), (QStringList{"", "", "", ""}));
    QCOMPARE(station->property("vexaListener").toInt(), 3);
    // The form asks for 25.5 and the station reports 20.
    QCOMPARE(station->property("vexaPlayVolume").toDouble(), 20.0);
    // The 16 from the form is not kept and reads back as -1, while the rxPriority of 1 below is
    // kept.
    QCOMPARE(station->property("pttPriority").toInt(), -1);
    QCOMPARE(station->property("rxPriority").toInt(), 1);
    QCOMPARE(station->property("txHoldToActivate").toBool(), true);
    // Unlike the address lists, this one is not filled up to four entries.
    QCOMPARE(station->property("vexaPttList").toStringList(), QStringList{"12"});
    QCOMPARE(station->property("vexaPttButtonList").toString(), QString("3:1,3:2"));
    QCOMPARE(station->property("radioGroupID").toInt(), 2);
    // The form gives the enumerator by name, and the loader turns it into its number through the
    // meta-object.
    QCOMPARE(station->property("buttonKind").toInt(), 0);
    QCOMPARE(station->property("standbySwitch").toBool(), true);
    QCOMPARE(station->property("selcal").toBool(), true);
    // 300 - 256 = 44.
    QCOMPARE(station->property("rteModeNormal").toInt(), 44); // kept as one byte
    QCOMPARE(station->property("radioFrequency").toDouble(), 118.25);
    QCOMPARE(station->property("radioTitle").toString(), QString("ТНГ"));
    QCOMPARE(station->property("tetraMode").toBool(), true);
    QCOMPARE(station->property("bearingAddress").toString(), QString("127.0.0.1:7000"));
    // Unset properties keep their defaults.
    QCOMPARE(station->property("radioPttWidth").toInt(), -1);
    QCOMPARE(station->property("vexaPtt").toInt(), -1);
    QCOMPARE(station->property("showSessionlessVad").toBool(), true);
    QCOMPARE(station->property("volumeAdjustAllowed").toBool(), true);
    QCOMPARE(station->property("listenOnly").toBool(), false);
    // A configured channel with addresses is usable on the panel.
    QVERIFY(station->isEnabled());
}

ZEDI_TEST_MAIN(TestZurvRadioStationEd137Plugin)
#include "tst_zurvradiostationed137plugin.moc"
