#pragma once

#include <QtCore/QObject>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TextSlider;

// The main window's fixed form: the panel page (top toolbar pages, clock, power and network
// indicators, the panel container, the right-hand column with the tools) and the login page.
// Every other part finds these widgets through this object or by object name.
class Ui_TerminalMain
{
public:
    QWidget* centralWidget;
    QGridLayout* gridLayout;
    QStackedWidget* stackMain;
    QWidget* pageGui;
    QHBoxLayout* layoutMain;
    QWidget* widgetMain;
    QVBoxLayout* widgetMainLayout;
    QWidget* widgetToolbarTop;
    QHBoxLayout* layoutToolbar;
    QStackedWidget* wToolbars;
    QWidget* toolbar0;
    QHBoxLayout* horizontalLayout_2;
    QPushButton* btHold;
    QPushButton* btAutoRedial;
    QPushButton* btIntrusion;
    QPushButton* btIntrusionDuplex;
    QPushButton* btPriority;
    QPushButton* btEavesdrop;
    QPushButton* btConf;
    QPushButton* btConfRoom;
    QPushButton* btRefer;
    QPushButton* btReferGroup;
    QPushButton* btTransfer;
    QPushButton* btGlobalHandset;
    QPushButton* btGlobalHeadset;
    QPushButton* btPassiveTerminal;
    QPushButton* btSplit;
    QPushButton* btDualHeadset;
    QPushButton* btExtraVol;
    QWidget* toolbar1;
    QHBoxLayout* horizontalLayout_3;
    QPushButton* btIntercept;
    QPushButton* btRetrans;
    QPushButton* btRadioToTel;
    QPushButton* btRadioToTelSingle;
    QPushButton* btRadioSql;
    QPushButton* btDialer;
    QPushButton* btIncomingMute;
    QPushButton* btGenerator;
    QPushButton* btShortDoc;
    QPushButton* btSayAgain;
    QPushButton* btFreqRadio;
    QPushButton* btRadioTransfer;
    QPushButton* btRadioCarrierSpacing;
    QPushButton* btEmergencyMenu;
    QPushButton* btAcoustics;
    QPushButton* btTools;
    QPushButton* btLockTerminal;
    QWidget* toolbar2;
    QHBoxLayout* horizontalLayout;
    QPushButton* btGlobalHangupAlarm;
    QPushButton* btAlarmInLarge;
    QPushButton* btToolbarSwitcher;
    QWidget* widgetClock;
    QGridLayout* clockLayout;
    QLabel* lTerminalName;
    QLabel* lTerminalNameEx;
    QLabel* lClockDate;
    QLabel* lClockTime;
    QWidget* pHwStatus;
    QGridLayout* gridLayout_2;
    QLabel* lPowerStatus;
    QToolButton* btNetworkStatus;
    QWidget* guiContainer;
    QVBoxLayout* verticalLayout_3;
    QVBoxLayout* guiLayout;
    QLabel* label;
    QWidget* widgetToolbarRight;
    QVBoxLayout* verticalLayout_5;
    QPushButton* btVexas;
    QPushButton* btConfigUpdate;
    QPushButton* btIndirect;
    QWidget* pFnButton;
    QGridLayout* layFnButton;
    QPushButton* btAlarmIn;
    QPushButton* btVolume;
    TextSlider* sliderVolume;
    QWidget* widgetTools;
    QVBoxLayout* verticalLayout_7;
    QPushButton* btLog;
    QPushButton* btFullscreen;
    QPushButton* btVexasReset;
    QPushButton* btCalibrate;
    QPushButton* btSelectRole;
    QPushButton* btReserveRole;
    QPushButton* btLogin;
    QPushButton* btAbout;
    QPushButton* btRestart;
    QPushButton* btExit;
    QPushButton* btGlobalAnswer;
    QPushButton* btGlobalHangup;
    QWidget* pageLogin;
    QGridLayout* layoutLogin;
    // A bottom bar of tool buttons, in frames that have one.
    QWidget* widgetToolbarBottom = nullptr;

    virtual ~Ui_TerminalMain() = default;
    // A program with its own frame (the conference window) builds it here and fills every
    // member above, parking the ones its frame lacks in a hidden container.
    virtual void setupUi(QMainWindow* window);
    virtual void retranslateUi(QMainWindow* window);

protected:
    // The texts both frames share, looked up under the given translation context.
    void retranslateSharedTexts(QMainWindow* window, const char* context);
};

namespace Ui {
class TerminalMain : public Ui_TerminalMain
{
};
} // namespace Ui
