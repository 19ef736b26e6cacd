/*
 * Holds the pointers through which the window class reaches its widgets, actions and layouts.
 * setupUi fills them, calling setupSchemePage, setupCounterBar and retranslateUi on the way. The
 * pointers own nothing: Qt's parent-child tree deletes the objects together with the main window.
 */
#pragma once

#include <QtGlobal>

// Forward declarations are enough because the class holds only pointers; code that uses a widget
// includes its Qt header itself.
class QAction;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSlider;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

// The main window's fixed widgets: frame, thirty actions, menus, the main tool bar and the seven
// pages of mainTabs. Object names are interface: the window's "on_<object>_<signal>" slots bind
// to them by name at the end of setupUi. The journal and statistics pages stay empty here.
class Ui_MainWindow
{
public:
    // None of the pointers has an initial value, so reading one before setupUi has run is
    // undefined.
    QAction* acExitToTech;
    QAction* miFileLoad;
    QAction* miFileSave;
    QAction* miSchemePrint;
    QAction* miSetup;
    QAction* acShowShemeTree;
    QAction* acShowProtocol;
    QAction* acShemeHandPanning;
    QAction* acUserChange;
    QAction* acDBBackup;
    QAction* acDBRestore;
    QAction* acPowerRestart;
    QAction* acPowerShutdown;
    QAction* acSchemeItemsMovable;
    QAction* acPowerRestartApp;
    QAction* acPowerCloseApp;
    QAction* acTrainerUpdater;
    // Separate from acTrainerUpdaterPresetMenu, which sits in miOptions with a text of its own.
    QAction* acTrainerUpdaterPresetBtn;
    QAction* acTrainerUpdaterPresetMenu;
    QAction* acDBParameterUpdate;
    QAction* acMonitoringComplect;
    QAction* acResources;
    QAction* acMonitoringSync;
    QAction* acDBFileman;
    QAction* acZURVControlConfig;
    QAction* miSystemAccessControl;
    QAction* acSchemeArrowView;
    QAction* acProber;
    QAction* acMediaBroadcaster;
    QAction* acAgents;

    QWidget* centralWidget;
    QGridLayout* gridLayout_23;
    // Compare pages by pointer, as in currentWidget() == tbScheme, rather than by index.
    QTabWidget* mainTabs;
    QWidget* tbScheme;
    QGridLayout* gridLayout_7;
    QSplitter* splitterMainVert;
    QWidget* widgetSchemeTop;
    QGridLayout* gridLayout_10;
    QSplitter* splitterMainHorz;
    QWidget* pNavPlaceholder;
    QGridLayout* gridLayout_2;
    QTabWidget* tabsSchemeTrees;
    QWidget* tabTreeTypes;
    QGridLayout* gridLayout_3;
    QTreeWidget* treeSE;
    QWidget* tabTreeGeo;
    QGridLayout* gridLayout_5;
    QTreeWidget* treeSEGeo;
    QWidget* pScenePlaceholder;
    // Starts inside pScenePlaceholder and later becomes a window of its own.
    QWidget* pSystemElementProps;
    QGridLayout* gridLayout_6;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QGridLayout* gridLayout_4;
    QLabel* lTmp;
    QWidget* pMessageLogContainer;
    QVBoxLayout* verticalLayout_3;
    QListWidget* messageLog;
    QWidget* pMessageLogCounters;
    QHBoxLayout* horizontalLayout_3;
    QToolButton* btAlarmSound;
    QSlider* sliderAlarmVolume;
    QFrame* frame;
    QToolButton* btEventCountEmergency;
    QToolButton* btEventCountError;
    QToolButton* btEventCountAlarm;
    QToolButton* btEventCountWarning;
    QToolButton* btEventCountOk;
    QToolButton* btEventCountInfo;
    QFrame* frameLine1;
    QToolButton* btLastEvent;
    QWidget* tbLog;
    QWidget* tbStats;
    QWidget* tbLogins;
    QWidget* tbOperatorActions;
    QWidget* tbSao;
    QWidget* tbStatistics;

    QMenuBar* menuBar;
    QMenu* miFile;
    QMenu* miDBTools;
    QMenu* menuPower;
    QMenu* miOptions;
    QToolBar* mainToolbar;
    QStatusBar* statusBar;

    // Call once, before any other use of the members.
    void setupUi(QMainWindow* MainWindow);
    void retranslateUi(QMainWindow* MainWindow);

private:
    // Both steps rely on widgets made earlier in setupUi's sequence, hence private.
    void setupSchemePage();
    void setupCounterBar();
};

namespace Ui {
// The namespace keeps this name apart from the global window class MainWindow.
class MainWindow : public Ui_MainWindow
{
};
} // namespace Ui
