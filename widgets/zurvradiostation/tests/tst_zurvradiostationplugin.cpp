// Loads the station's plug-in file the way Qt Designer and the GUIs' form loader do, without
// linking the library.
#include "../../testsupport/pluginchecks.h"
#include "testsupport/testmain.h"

namespace {

// Searches all levels below parent and returns the first match, or null. Classes are compared by
// name because the test does not link the library and so has no type to cast to. Only the exact
// class matches, not one derived from it.
QWidget *childOfClass(QWidget *parent, const char *className)
{
    const QList<QWidget *> children = parent->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (qstrcmp(child->metaObject()->className(), className) == 0)
            return child;
    }
    return nullptr;
}

} // namespace

// Everything known about the station here is text: class names, property names and object names.
// Renaming one of them in the library does not break the build of this test, only its run.
class TestZurvRadioStationPlugin : public QObject
{
    Q_OBJECT
private slots:
    void pluginLoaderReportsMetadata();
    void describesTheWidget();
    void instanceFunctionReturnsOneObject();
    void formLoaderBuildsConfiguredStation();
};

void TestZurvRadioStationPlugin::pluginLoaderReportsMetadata()
{
    // The path comes from the build as a string literal, which QStringLiteral requires.
    QPluginLoader loader(QStringLiteral(ZURVRADIOSTATION_PLUGIN_FILE));
    PLUGIN_CHECK(PluginChecks::checkLoaderMetadata(loader, "ZURVRadioStationPlugin", "zurvradiostation"));
    const QJsonObject meta = loader.metaData();
    // Built against the Qt this process runs (5.15): same major and minor version.
    const int version = meta.value("version").toInt();
    // The shift drops the patch byte: 5.15.2 is 0x050f02 and becomes 0x050f, so a plug-in built
    // with another patch release still passes. The floor below, 0x050c00, is 5.12.0.
    QCOMPARE(version >> 8, QT_VERSION >> 8);
    QVERIFY(version >= 0x050c00);

    // The root object is managed by the plug-in's library. A parent could delete it while a loader
    // still hands it out.
    QVERIFY(!loader.instance()->parent());
}

void TestZurvRadioStationPlugin::describesTheWidget()
{
    QPluginLoader loader(QStringLiteral(ZURVRADIOSTATION_PLUGIN_FILE));
    QDesignerCustomWidgetInterface *plugin = nullptr;
    // plugin is filled in through the second argument and is usable only after this check has
    // passed.
    PLUGIN_CHECK(PluginChecks::designerInterface(loader, plugin));

    QCOMPARE(plugin->name(), QString("ZURVRadioStation"));
    // Compared character by character, including the line break. Designer creates new widgets from
    // this XML, so the class in it has to agree with name().
    QCOMPARE(plugin->domXml(), QString("<widget class=\"ZURVRadioStation\" name=\"ZURVRadioStation\">\n</widget>"));
    QCOMPARE(plugin->includeFile(), QString("zurvradiostation.h"));
    // The radio station plug-ins leave group and texts empty.
    QCOMPARE(plugin->group(), QString());
    QCOMPARE(plugin->toolTip(), QString());
    QCOMPARE(plugin->whatsThis(), QString());
    QCOMPARE(plugin->codeTemplate(), QString());
    QVERIFY(plugin->icon().isNull());
    QVERIFY(!plugin->isContainer());

    PLUGIN_CHECK(PluginChecks::checkInitialise(plugin));

    // The scoped pointer deletes the widget that has no parent; child is left to its parent, so it
    // is a plain pointer.
    QWidget parent;
    QScopedPointer<QWidget> free;
    QWidget *child = nullptr;
    PLUGIN_CHECK(PluginChecks::createWidgets(plugin, "ZURVRadioStation", parent, free, child));
    // qt_metacast searches the base classes by name and returns null if there is no match, which
    // checks the inheritance without any header of the library.
    QVERIFY(free->qt_metacast("ZURVWidgetAbstract"));
    QVERIFY(free->qt_metacast("ZURVRadioStationAbstract"));
}

void TestZurvRadioStationPlugin::instanceFunctionReturnsOneObject()
{
    QObject *first = nullptr;
    PLUGIN_CHECK(PluginChecks::checkInstanceFunction(QStringLiteral(ZURVRADIOSTATION_PLUGIN_FILE), first));
    QCOMPARE(first->metaObject()->className(), "ZURVRadioStationPlugin");
}

void TestZurvRadioStationPlugin::formLoaderBuildsConfiguredStation()
{
    // Several values are chosen because they do not read back as written: the channel "x", the
    // volume 25.5, the priority 16, the mode 260 and a fifth delay value. The order counts too, as
    // properties are applied from top to bottom: channelID3 follows the two lists, which would
    // otherwise overwrite its slot.
    const QByteArray form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVRadioStation" name="radioTower">
   <property name="geometry"><rect><x>8</x><y>12</y><width>260</width><height>64</height></rect></property>
   <property name="buttonID"><string>RAD-3</string></property>
   <property name="buttonKind"><enum>ZURVRadioStation::FixationKind</enum></property>
   <property name="rxChannelsStr"><stringlist><string>7</string><string>9</string><string>x</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>7</string><string>12</string></stringlist></property>
   <property name="channelID3"><number>11</number></property>
   <property name="radioTitle"><string>ТНГ</string></property>
   <property name="radioFrequency"><double>118.250000000000000</double></property>
   <property name="radioGroupID"><number>2</number></property>
   <property name="vexaListener"><number>3</number></property>
   <property name="vexaPlayVolume"><double>25.500000000000000</double></property>
   <property name="pttPriority"><number>16</number></property>
   <property name="rxPriority"><number>1</number></property>
   <property name="rteModeNormal"><number>260</number></property>
   <property name="selcal"><bool>true</bool></property>
   <property name="standbySwitch"><bool>true</bool></property>
   <property name="pttOnAllChannels"><bool>false</bool></property>
   <property name="vexaPttList"><stringlist><string>12</string></stringlist></property>
   <property name="vexaPttButtonList"><string>3:1,3:2</string></property>
   <property name="rxDelayedMuxValuesStr"><stringlist><string>1</string><string>2</string><string>3</string><string>4</string><string>5</string></stringlist></property>
   <property name="bearingAddress"><string>10.0.0.5</string></property>
  </widget>
 </widget>
</ui>
)";
    QScopedPointer<QWidget> panel;
    PLUGIN_CHECK(PluginChecks::loadForm(QStringLiteral(ZURVRADIOSTATION_PLUGIN_DIR), form, "ZURVRadioStation", panel));

    QWidget *station = panel->findChild<QWidget *>("radioTower");
    QVERIFY(station);
    QCOMPARE(station->metaObject()->className(), "ZURVRadioStation");
    QCOMPARE(station->geometry(), QRect(8, 12, 260, 64));
    QCOMPARE(station->property("buttonID").toString(), QString("RAD-3"));
    QCOMPARE(station->property("buttonKind").toInt(), 0);
    // channelID3 puts 11 into the third slot of both lists, so nothing of "x" remains, and the
    // fourth slot is filled with 0.
    QCOMPARE(station->property("rxChannelsStr").toStringList(), (QStringList{"7", "9", "11", "0"}));
    QCOMPARE(station->property("txChannelsStr").toStringList(), (QStringList{"7", "12", "11", "0"}));
    QCOMPARE(station->property("channelID").toUInt(), 7u); // first transmit channel
    QCOMPARE(station->property("channelID3").toUInt(), 11u);
    QCOMPARE(station->property("radioTitle").toString(), QString("ТНГ"));
    QCOMPARE(station->property("radioFrequency").toDouble(), 118.25);
    QCOMPARE(station->property("radioGroupID").toInt(), 2);
    QCOMPARE(station->property("vexaListener").toInt(), 3);
    // The volume 25.5 comes back as 20, but the priority 16 below comes back as -1, not as some
    // nearest allowed value.
    QCOMPARE(station->property("vexaPlayVolume").toDouble(), 20.0);
    QCOMPARE(station->property("pttPriority").toInt(), -1);
    QCOMPARE(station->property("rxPriority").toInt(), 1);
    // 260 is 256 + 4, so its low byte is 4.
    QCOMPARE(station->property("rteModeNormal").toInt(), 4); // one byte survives
    QCOMPARE(station->property("selcal").toBool(), true);
    QCOMPARE(station->property("standbySwitch").toBool(), true);
    QCOMPARE(station->property("pttOnAllChannels").toBool(), false);
    QCOMPARE(station->property("vexaPttList").toStringList(), QStringList{"12"});
    QCOMPARE(station->property("vexaPttButtonList").toString(), QString("3:1,3:2"));
    // Four values are kept and the fifth is dropped.
    QCOMPARE(station->property("rxDelayedMuxValuesStr").toStringList(), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(station->property("bearingAddress").toString(), QString("10.0.0.5"));
    // Unset properties keep their defaults.
    QCOMPARE(station->property("vexaTalker").toInt(), -1);
    QCOMPARE(station->property("rxActivateWithTx").toBool(), true);
    QCOMPARE(station->property("volumeAdjustAllowed").toBool(), true);
    QCOMPARE(station->property("radioPttWidth").toInt(), -1);
    QCOMPARE(station->property("designerMode").toBool(), false);

    // The properties reached the sub-buttons: the title, the SELCAL and the standby choices
    // (with a third channel, four numbered ones) are there.
    QVERIFY(station->isEnabled());
    QWidget *main = childOfClass(station, "ZURVRadioButtonMain");
    QVERIFY(main);
    // Title and frequency share one text, split by a line break, and the frequency loses its
    // trailing zeros.
    QCOMPARE(main->property("text").toString(), QString("ТНГ\n118.25"));
    QWidget *selcal = childOfClass(station, "ZURVRadioButtonSelcal");
    // The panel is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the button itself was hidden.
    QVERIFY(selcal && !selcal->isHidden());
    QStringList standbyTexts;
    for (int i = 1; i <= 4; ++i) {
        // The standby buttons share one class, so they are found by object name, btStandby1 to
        // btStandby4, which also fixes the order of the texts.
        auto *standby = station->findChild<QWidget *>(QStringLiteral("btStandby%1").arg(i));
        QVERIFY(standby && !standby->isHidden());
        standbyTexts << standby->property("text").toString();
    }
    QCOMPARE(standbyTexts, (QStringList{"1", "2", "3", "4"}));
}

ZEDI_TEST_MAIN(TestZurvRadioStationPlugin)
#include "tst_zurvradiostationplugin.moc"
