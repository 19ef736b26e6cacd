// Loads the plug-in file the way Qt Designer and the GUIs' form loader do.
#include "../../testsupport/pluginchecks.h"
#include "testsupport/testmain.h"

// The slots share no state: each loads the plug-in or form again, so they can run alone or in any
// order. The helpers hand back their results through reference arguments, checked with
// PLUGIN_CHECK before the slot goes on to use them.
class TestZurvButtonPlugin : public QObject
{
    Q_OBJECT
private slots:
    void pluginLoaderReportsMetadata();
    void describesTheWidget();
    void instanceFunctionReturnsOneObject();
    void formLoaderBuildsConfiguredButton();
};

void TestZurvButtonPlugin::pluginLoaderReportsMetadata()
{
    QPluginLoader loader(QStringLiteral(ZURVBUTTON_PLUGIN_FILE));
    PLUGIN_CHECK(PluginChecks::checkLoaderMetadata(loader, "ZURVButtonPlugin", "zurvbutton"));
}

void TestZurvButtonPlugin::describesTheWidget()
{
    QPluginLoader loader(QStringLiteral(ZURVBUTTON_PLUGIN_FILE));
    // Filled in by designerInterface through the reference. It stays null if that helper finds
    // nothing, so the check has to come before the comparisons that dereference it.
    QDesignerCustomWidgetInterface *plugin = nullptr;
    PLUGIN_CHECK(PluginChecks::designerInterface(loader, plugin));

    QCOMPARE(plugin->name(), QString("ZURVButton"));
    QCOMPARE(plugin->group(), QString("PELO"));
    QCOMPARE(plugin->toolTip(), QString("ZURV Button widget"));
    QCOMPARE(plugin->whatsThis(), QString("See <i>ZURV</i> documentation."));
    QCOMPARE(plugin->domXml(), QString("<ui language=\"c++\"><widget class=\"ZURVButton\" name=\"ZURVButton\" /></ui>"));
    QCOMPARE(plugin->includeFile(), QString("zurvbutton.h"));
    // QString compares null and empty as equal, so this accepts either form of an absent code
    // template.
    QCOMPARE(plugin->codeTemplate(), QString());
    QVERIFY(!plugin->isContainer());
    // The icon comes from the library's own images, registered when it loads.
    QVERIFY(!plugin->icon().pixmap(32, 32).isNull());

    PLUGIN_CHECK(PluginChecks::checkInitialise(plugin));

    QWidget parent;
    // The scoped pointer deletes the widget made without a parent when the slot ends. The child is
    // held by a plain pointer, and this slot does not delete it.
    QScopedPointer<QWidget> free;
    QWidget *child = nullptr;
    PLUGIN_CHECK(PluginChecks::createWidgets(plugin, "ZURVButton", parent, free, child));
}

void TestZurvButtonPlugin::instanceFunctionReturnsOneObject()
{
    QObject *first = nullptr;
    PLUGIN_CHECK(PluginChecks::checkInstanceFunction(QStringLiteral(ZURVBUTTON_PLUGIN_FILE), first));
}

void TestZurvButtonPlugin::formLoaderBuildsConfiguredButton()
{
    // The raw literal keeps the XML quotes unescaped. The play volume of 25.5 lies outside the
    // accepted range, so the value read back shows whether the form loader went through the
    // setter.
    const QByteArray form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="btnDispatcher">
   <property name="geometry"><rect><x>8</x><y>12</y><width>120</width><height>60</height></rect></property>
   <property name="text"><string>Диспетчер</string></property>
   <property name="buttonID"><string>BTN-12</string></property>
   <property name="channelID"><number>12</number></property>
   <property name="called"><string>1001,1002</string></property>
   <property name="caller"><string>2000</string></property>
   <property name="vexaListener"><number>3</number></property>
   <property name="vexaPlayVolume"><double>25.500000000000000</double></property>
   <property name="parallelChannel"><bool>true</bool></property>
   <property name="circularList"><stringlist><string>1001</string><string>1003</string></stringlist></property>
   <property name="vexaPttButtonList"><string>3:1,3:2</string></property>
   <property name="buttonKind"><enum>ZURVButton::NoFixationKind</enum></property>
   <property name="alarmMode"><enum>ZURVButton::AlarmModeTdo</enum></property>
   <property name="alarmId"><number>7</number></property>
  </widget>
 </widget>
</ui>
)";
    QScopedPointer<QWidget> panel;
    PLUGIN_CHECK(PluginChecks::loadForm(QStringLiteral(ZURVBUTTON_PLUGIN_DIR), form, "ZURVButton", panel));

    // The button is found by its object name from the form and used as a plain QWidget, so what
    // follows goes through the meta-object. It is a descendant of the panel and is destroyed with
    // it.
    QWidget *button = panel->findChild<QWidget *>("btnDispatcher");
    QVERIFY(button);
    QCOMPARE(button->metaObject()->className(), "ZURVButton");
    QCOMPARE(button->geometry(), QRect(8, 12, 120, 60));
    QCOMPARE(button->property("text").toString(), QString("Диспетчер"));
    QCOMPARE(button->property("buttonID").toString(), QString("BTN-12"));
    QCOMPARE(button->property("channelID").toUInt(), 12u);
    QCOMPARE(button->property("called").toString(), QString("1001,1002"));
    QCOMPARE(button->property("caller").toString(), QString("2000"));
    QCOMPARE(button->property("vexaListener").toInt(), 3);
    QCOMPARE(button->property("vexaPlayVolume").toDouble(), 20.0); // limited to -20 .. 20
    QCOMPARE(button->property("parallelChannel").toBool(), true);
    QCOMPARE(button->property("circularList").toStringList(), (QStringList{"1001", "1003"}));
    QCOMPARE(button->property("vexaPttButtonList").toString(), QString("3:1,3:2"));
    // Enumerations are read back as integers. The form names NoFixationKind here and AlarmModeTdo
    // on the next line, and both have the value 1.
    QCOMPARE(button->property("buttonKind").toInt(), 1);
    QCOMPARE(button->property("alarmMode").toInt(), 1);
    QCOMPARE(button->property("alarmId").toInt(), 7);
    // The alarm controls followed the properties: the style property and auto-repeat are set.
    QCOMPARE(button->property("alarmmode").toInt(), 1);
    // Auto-repeat needs an alarm mode other than none together with an id other than -1. Mode Tdo
    // with id 7 meets both conditions, whichever property the form sets first.
    QCOMPARE(button->property("autoRepeat").toBool(), true);
    // Unset properties keep their defaults.
    QCOMPARE(button->property("maxCallSilence").toInt(), -1);
    QCOMPARE(button->property("volumeAdjustAllowed").toBool(), true);
}

// The class is declared in a .cpp file, so its moc output has to be included below, after the
// class definition.
ZEDI_TEST_MAIN(TestZurvButtonPlugin)
#include "tst_zurvbuttonplugin.moc"
