// Loads the plug-in file the way Qt Designer and the GUIs' form loader do.
#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QUiLoader>
#include <QWidget>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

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
    const bool loaded = loader.load();
    // A widget class missed by moc makes the loader skip the plug-in with only this message.
    qInfo() << "plug-in load:" << loaded << loader.errorString();
    QVERIFY2(loaded, qPrintable(loader.errorString()));

    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value("IID").toString(), QString("local.norg.ZURVButtonPlugin"));
    QCOMPARE(meta.value("className").toString(), QString("ZURVButtonPlugin"));
    QCOMPARE(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{"zurvbutton"});

    QObject *instance = loader.instance();
    QVERIFY(instance);
    QVERIFY(instance->qt_metacast("ZURVButtonPlugin"));
    QVERIFY(instance->qt_metacast("QDesignerCustomWidgetInterface"));
    QVERIFY(instance->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"));
}

void TestZurvButtonPlugin::describesTheWidget()
{
    QPluginLoader loader(QStringLiteral(ZURVBUTTON_PLUGIN_FILE));
    auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));

    QCOMPARE(plugin->name(), QString("ZURVButton"));
    QCOMPARE(plugin->group(), QString("PELO"));
    QCOMPARE(plugin->toolTip(), QString("ZURV Button widget"));
    QCOMPARE(plugin->whatsThis(), QString("See <i>ZURV</i> documentation."));
    QCOMPARE(plugin->domXml(), QString("<ui language=\"c++\"><widget class=\"ZURVButton\" name=\"ZURVButton\" /></ui>"));
    QCOMPARE(plugin->includeFile(), QString("zurvbutton.h"));
    QCOMPARE(plugin->codeTemplate(), QString());
    QVERIFY(!plugin->isContainer());
    // The icon comes from the library's own images, registered when it loads.
    QVERIFY(!plugin->icon().pixmap(32, 32).isNull());

    QVERIFY(!plugin->isInitialized());
    plugin->initialize(nullptr);
    plugin->initialize(nullptr);
    QVERIFY(plugin->isInitialized());

    QWidget parent;
    QScopedPointer<QWidget> free(plugin->createWidget(nullptr));
    QCOMPARE(free->metaObject()->className(), "ZURVButton");
    QVERIFY(!free->parentWidget());
    QWidget *child = plugin->createWidget(&parent);
    QCOMPARE(child->parentWidget(), &parent);
}

void TestZurvButtonPlugin::instanceFunctionReturnsOneObject()
{
    QLibrary library(QStringLiteral(ZURVBUTTON_PLUGIN_FILE));
    using InstanceFunction = QObject *(*)();
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY2(instance, qPrintable(library.errorString()));
    QObject *first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first);
}

void TestZurvButtonPlugin::formLoaderBuildsConfiguredButton()
{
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
    QUiLoader loader;
    loader.addPluginPath(QStringLiteral(ZURVBUTTON_PLUGIN_DIR));
    QVERIFY(loader.availableWidgets().contains("ZURVButton"));
    QBuffer buffer;
    buffer.setData(form);
    QScopedPointer<QWidget> panel(loader.load(&buffer));
    QVERIFY2(panel, qPrintable(loader.errorString()));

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
    QCOMPARE(button->property("buttonKind").toInt(), 1);
    QCOMPARE(button->property("alarmMode").toInt(), 1);
    QCOMPARE(button->property("alarmId").toInt(), 7);
    // The alarm controls followed the properties: the style property and auto-repeat are set.
    QCOMPARE(button->property("alarmmode").toInt(), 1);
    QCOMPARE(button->property("autoRepeat").toBool(), true);
    // Unset properties keep their defaults.
    QCOMPARE(button->property("maxCallSilence").toInt(), -1);
    QCOMPARE(button->property("volumeAdjustAllowed").toBool(), true);
}

QTEST_MAIN(TestZurvButtonPlugin)
#include "tst_zurvbuttonplugin.moc"
