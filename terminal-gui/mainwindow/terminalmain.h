#pragma once

#include <QEvent>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <functional>
#include <QHostAddress>
#include <QList>
#include <QMainWindow>
#include <QMargins>
#include <QStringList>
#include <QVector>

#include "operators/operatorinfo.h"
#include "zurvbutton.h"
#include "zurvlogicstate.h"
#include "protocols/p1/p1protocol.h"

class AboutDialog;
class ConferenceRoom;
class Dialer;
class DialerDTMF;
class DeviceTester;
class HideEventDetector;
class LoadingOverlay;
class LogWindow;
class OperatorLoginDialog;
class PTTPanel;
class PinchGestureDetector;
class QAbstractButton;
class QCloseEvent;
class QDomElement;
class QLabel;
class QLayout;
class QMessageBox;
struct RadioTransferInfo;
class QTimer;
class QUiLoader;
class SaoAlarmList;
struct SaoAlarm;
class ScreensaverEx;
struct CAcousticVoice;
class Selcaller;
class ShowEventDetector;
class TerminalChannel;
class TerminalChannelManager;
class UnattendedOverlay;
class Ui_TerminalMain;
class PanelConfigFile;
class QPushButton;
class ZURVButton;
class alarmerIncoming;
class cdeviceselector;
class cvoiceselector;
class emergencyMenu;
class interceptList;
class radioFreq;
class roleSelector;
class shortDoc;

namespace LogSubsystem {
class QLog;
}
namespace TerminalP1Namespace {
class TerminalP1Processor;
}

// Process-wide state of the position that other parts of the terminal GUI read (the current
// role name is the channel manager's).
extern bool maintenanceModeOn;
extern int terminalLogLevel;
// Main play and talk volumes (the volume slider's value / 10), taken from "{MAINVOL}": the
// radio level and the call level.
extern float mainPlayVolume;
extern float mainTalkVolume;

// The terminal GUI's one main window: builds the form, the log, the P1 client, the channel
// manager and every tool dialog, follows the P1 link and keeps the position's session state.
class TerminalMain : public QMainWindow
{
    Q_OBJECT
public:

    explicit TerminalMain(QWidget* parent = nullptr);
    ~TerminalMain() override;

    // "Debug/ScreenNum" of the settings file: the screen start-up places the window on.
    int screenNumber() const { return m_screenNum; }
    AboutDialog* aboutDialog() const { return m_about; }
    Dialer* dialer() const { return m_dialer; }
    Ui_TerminalMain* form() const { return ui; }
    TerminalP1Namespace::TerminalP1Processor* p1Processor() const { return m_p1; }
    TerminalChannelManager* channelManager() const { return m_chanManager; }
    LoadingOverlay* loadingOverlay() const { return m_loadingOverlay; }
    UnattendedOverlay* unattendedOverlay() const { return m_unattendedOverlay; }
    LogWindow* logWindow() const { return m_logWindow; }
    ScreensaverEx* screensaver() const { return m_screensaver; }
    QUiLoader* formLoader() const { return m_loader; }
    const QList<QWidget*>& subwindows() const { return m_subwindows; }
    QHostAddress logHost() const { return m_logHost; }
    quint16 logPort() const { return m_logPort; }
    bool isGuiLoading() const { return m_guiLoading; }
    bool manualUpdateMode() const { return m_manualUpdate; }
    void setManualUpdateMode(bool manual) { m_manualUpdate = manual; }
    bool forcedUpdate() const { return m_forcedUpdate; }
    const QList<P1Protocol::P1MSGNetworkStatus>& networkList() const { return m_networks; }
    QTimer* configFlashTimer() const { return m_configTimer; }
    QTimer* shutdownTimer() const { return m_vexaShutdownTimer; }

    QStringList roleNames;
    // How long a configuration update waits for the device channels to go down before it
    // acknowledges the new setup anyway.
    int deviceShutdownLimitMs = 10000;
    // How long a configuration update may keep the position locked without a step (the start, a
    // setup applied, a frame of the form; a slow form that keeps coming is waited for): past it
    // the update ends as a failed one, its transfer dropped, and the position serves on what it had.
    int updateLimitMs = 60000;
    QTimer* updateLimitTimer() const { return m_updateLimitTimer; }

    void writeLog(const QString& text, int level);

    void createP1Processor();
    void startP1Processor(bool fullRestart);
    void stopP1Processor(int farewell);
    void restoreMainWindowState();
    void saveMainWindowState();
    void applyNetworkStatus(const P1Protocol::P1MSGNetworkStatus& rec);
    void clearNetworkStatus(bool clearList);
    // Whether a network report is about a known network: this window matches interface names.
    virtual bool sameNetwork(const P1Protocol::P1MSGNetworkStatus& known, const P1Protocol::P1MSGNetworkStatus& rec) const;
    void setGuiLoading(bool loading);
    void hideSubwindows();
    // Returns whether the screen saver was running.
    bool restartIdleDetector();
    void deactivateFileChannels();
    void deactivateRadioChannels();
    void deactivateVexaChannels();
    void setTerminalPassiveMode(int status, bool forced);
    void requestOperatorLogin(int endCalls);
    // Only a short language code may become part of a translation file name.
    static bool isValidLanguageCode(const QString& code);
    // Device marks of a tool button: child labels name (icon) and name + "p" (count)
    // (terminalmaindevicemarks.cpp).
    static void setDeviceIndicator(QObject* button, const QString& name, const QString& icon, int count);
    void loadMainVolumes();
    void updateToolbarDeviceIndicators();
    // Voice-event players and documentation channels, and the tool functions that follow the
    // channel tables (terminalmaintoolstate.cpp).
    void activateSignalPlayers();
    void activateRadioPowerSwitches();
    void refreshToolFunctions();
    // The dialer's signals, and tool functions called by code (terminalmainfunctioncodes.cpp).
    void connectDialer();
    void dialerFunctionCodeEntered(int fncode);
    // Runs only while a passive position waits; the reload stops it.
    QTimer* passiveModeTimer = nullptr;

    // Panel configuration: reader, panel build, roles, reload sequence, toolbar, general
    // settings (terminalmainreload.cpp, terminalmainpanel.cpp, terminalmaintoolbar.cpp).
    bool readConfigSection(const QString& name, QString& text);
    void reloadUi(int mode);
    QWidget* loadUiForm();
    // Why the form loader builds no panel from a Designer form (the loader's words); empty when
    // it does, and for an XML configuration.
    QString formLoaderRefusal(const QByteArray& form) const;
    QWidget* buildUiFromConfiguration();
    void switchRole(const QString& role, bool forceRestart);
    void reloadConferenceRoomSources();
    void reloadLogSettings();
    void reloadTheme();
    // The section "opers" and the login it asks for; a window may ask on every reload.
    virtual void reloadOperators();
    // Reads the list and takes the last operator when valid; true when it is.
    bool loadOperatorList();
    // Login in use without operators: off, btLogin gone.
    void switchLoginOff();
    void logLoginSupport();
    void reloadAudioCodecsInfo();
    void reloadSipsInfo();
    void reloadAonsInfo();
    void reloadResourcesInfo();
    void reloadAgentsInfo();
    void reloadRadioChannelsInfo();
    void reloadSaoConfig();
    // The device channels of "vexachannels" and their indicator labels on btVexas, in a layout
    // of the window's choice.
    virtual void reloadVexaChannels();
    QStringList vexaChannelEntries();
    void addVexaIndicators(const QStringList& entries, QLayout* layout);
    void loadDefaultVexaChannels();
    void reloadOuterGateways();
    // Both dialers' gateway choice: the dialer window's and the conference room's own.
    void updateGatewayMenus();
    void reloadPhonebook();
    void reloadIndirectChannels();
    void reloadEmergencyMenu();
    void reloadReserveInfo(int reset);
    void reloadLanguage();
    void reloadGeneralSettings();
    void connectToolbarButtons();
    void reloadToolbarSettings();
    SaoAlarmList* alarmList() const { return m_alarms; }
    QString reserveRoleName;
    uint indirectChannelId = 0;
    int reloadCount() const { return m_reloadCount; }
    const QList<QPushButton*>& toolbarModeButtons() const { return m_toolbarModeButtons; }
    // Audio payload types offered on activation, own SIP addresses (ending with an empty entry).
    QVector<uchar> audioPayloadTypes;
    QStringList ownSipAddresses;

    // ---- radio and generator states kept across restarts ----
    // Set when the Rx phase of the restore ended (or it was skipped as passive).
    bool radioStatesRestored = false;
    void saveRadioButtonStates();
    void restoreGeneratorStates();
    void saveGeneratorState(TerminalChannel* chan, bool on);
    // Radio groups whose BSS was switched on, waiting for activatePendingRadioBss().
    QList<int> pendingBssGroups;
    // Set while a group radio is switched off because its group's BSS went off.
    bool bssSwitchInProgress = false;
    // Set while activatePendingRadioBss() switches the pending radios on.
    bool radioBssActivationPending = false;
    // Toolbar device mark of a button: name "l" (listener) or "t" (talker).
    void sortVexaDeviceIndicators();
    // ---- end of radio and generator states ----

public slots:
    void loadRadioButtonStates();
    void chanManagerChannelLogicStateChanged_Radio(TerminalChannel* channel, ZURV::ButtonLogicState logicState,
                                                   ZURV::ButtonLogicState prevLogicState, int stateType);
    void chanManagerGeneratorStateChanged(TerminalChannel* chan, bool on);
    void activatePendingRadioBss();
    void onAfterLoadRadioButtonStates();
    void chanManagerVexaChannelInfoChanged();
    void chanManagerVexaHandsetStateChanged(TerminalChannel* handset);
    void initializeGui();
    void uiSaverTimer();
    void clockTimer();
    void configTimer();
    void logMessage(QString message);
    void logWnd_close();
    void subwindowMoved();
    // Message of a second start: "--closeall" or "-ca" closes the window, other texts are ignored.
    void singleappmessage(QString message);
    void userIdle();
    void idleTimer();

    void P1LogEvent(int LogLevel, QString msg);
    void P1GuiReloadPendingEvent();
    void P1GuiReloadPendingEvent_Proceed();
    void P1GuiReloadRequiredEvent();
    // The configuration waited for cannot be had (refused, cut short, not saved, or the update
    // past its limit): the update ends as a failed one.
    void P1GuiReloadFailedEvent(const QString& reason);
    void configStartManualUpdate();
    void P1NetDisconnected();
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);
    void P1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec);
    void P1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec);
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec);
    void P1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec);
    void P1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec);
    void vexaDevicesShutdownTimer();
    // Brings free device channels up: 100 ms after a reload, then every 5000 ms (terminalmaindevicesup.cpp).
    void vexaDevicesTimer();
    void showAuxPowerStatus(P1Protocol::P1Mode mode);

    void loginAuthSuccess(OperatorInfo operinfo);
    void switchLanguage(QString langName, bool forceRestart = false);
    void setTerminalLock(bool locked = true);
    void setMaintenanceMode(bool maintenanceOn);
    void roleSelected(QString role, bool skipConfirmation);
    void roleSelected(QString role) { roleSelected(role, false); }
    void switchRole(QString role) { switchRole(role, false); }
    void toolbuttonToggled(bool checked);
    void toolbuttonClicked(bool checked);
    void toolbuttonPressed();
    void toolbuttonReleased();
    // The toolbar's page switch needs nothing of its own: the pages carry their buttons.
    void on_wToolbars_currentChanged(int index);
    // Indicator labels of a pressed tool button shift one pixel right and down.
    void updateToolbarButtonIndicators(QPushButton* button);

    // Panel widget handlers; their behaviour comes with the handler work (terminalmainpanelslots.cpp).
    void ui_buttonPressed();
    void ui_buttonReleased();
    void ui_buttonClicked();
    void ui_buttonCalledStatusChanged(int status, int prevStatus, int subChannelId);
    void ui_buttonAlarmStatusChanged(bool alarmOn);
    void ui_buttonAlarmReleased();
    void ui_buttonAlarmCallStatusChanged(QString address, ZURVButton::AlarmCallStatus status);
    void ui_tabWidgetCurrentTabChanged(int index, QString title);
    void ui_radioPowerSwitched(bool on);
    void ui_radioBssSwitched(bool on);
    void ui_radioBssSwitchedPriority(bool on);
    void ui_radioSelcalClicked();
    void ui_radioSelcalPressed();
    void ui_radioReserveClicked(bool reserve);
    void ui_radioReservePressed(bool reserve);
    void ui_radioStandbyClicked(int index, quint32 rx, quint32 tx);
    void ui_radioStandbyPressed(int index, quint32 rx, quint32 tx);
    void ui_clickedRadioMain();
    void ui_pressedRadioMain();
    void ui_releasedRadioMain();
    void ui_pttSwitchClicked();
    void ui_pttSwitchPressed();
    void ui_pttSwitchReleased();
    void ui_pttStuck();
    void ui_pttStuckRelease();
    void ui_clickedRadioRx();
    void ui_clickedRadioTx();
    void ui_radioFrequencyChanged(float frequency);
    void ui_radioAlertingChanged(bool alerting, bool isRx);
    void ui_radioCalledStatusChanged(int status, int prevStatus, int subChannelId);
    void ui_pressedRadioGgsMain();
    void ui_releasedRadioGgsMain();
    void ui_clickedRadioGgsRx();
    void ui_clickedRadioGgsTx();
    void ui_radioEd137StandbyClicked(quint8 channel);
    void ui_radioEd137StandbyPressed(quint8 channel);
    void ui_clickedRadioEd137Main();
    void ui_pressedRadioEd137Main();
    void ui_releasedRadioEd137Main();
    void ui_clickedRadioEd137Rx();
    void ui_clickedRadioEd137Tx();
    void ui_radioEd137CalledStatusChanged(int status, int prevStatus, int subChannelId, bool isRx);
    void restartApp();

    void screensaverStarted();
    void screensaverStopped(QEvent::Type type);

    // The channel manager's notifications and the dialogs' signals.
    void chanManagerCancelScreensaver();
    void chanManagerIncomingCallEnded(TerminalChannel* destinationChannel);
    void chanManagerReferCancelRequired();
    void chanManagerReferChannelChanged(TerminalChannel* newReferChannel);
    void chanManagerReferChannelChanged(QString newReferName);
    void chanManagerChannelNeedDialer(TerminalChannel* channel);
    void chanManagerShortdocChannelSignallingChanged(P1Protocol::P1ChannelStatus signalling);
    void chanManagerIncomingQueueChangedRemote(QString address);
    void chanManagerHoldStateChanged(TerminalChannel* chan, bool holdOn);
    void chanManagerMuteStateChanged(TerminalChannel* chan, bool muted);
    void OnPlayDeviceChanged(TerminalChannel* chan, int oldChanId);
    void OnTalkDeviceChanged(TerminalChannel* chan, int oldChanId);
    void OnPttListChanged(TerminalChannel* chan, QString oldPttList);
    void OnPttButtonListChanged(TerminalChannel* chan, P1Protocol::P1CID pttid, QList<quint8> oldButtonList);
    void OnPlayVolumeChanged(TerminalChannel* chan);
    void OnTalkVolumeChanged(TerminalChannel* chan);
    void OnMuteIncomingChanged(TerminalChannel* chan);
    void OnIncomingVoiceEventChanged(TerminalChannel* chan, int oldEventId);
    void onSelflistenVolumeChanged(TerminalChannel* chan);
    void OnChangeRadioFrequency(P1Protocol::P1SessionID ssn, P1Protocol::P1RadioChanID chanID, P1Protocol::P1Frequency freq);
    void shortdocPlayerStarted();
    void shortdocPlayerStopped();
    void setFullscreenDelayed();
    void updatePttPanel(bool positionOnly, TerminalChannel* channel = nullptr);
    void clearVexaDeviceIndicators();
    void logScreens();
    void updateIntercept();
    void chanManagerIncomingAlarmCall(TerminalChannel* incomingChannel, QString srcName);
    void chanManagerIncomingAlarmCallEnded(TerminalChannel* incomingChannel);
    // The incoming alarm's player starts by itself; the window has nothing to show for it.
    void chanManagerIncomingAlarmPlayerReady();
    void chanManagerOutgoingAlarmRecorderReady(TerminalChannel* recorderChannel);
    void chanManagerOutgoingAlarmRecorderFailed(TerminalChannel* recorderChannel);
    void chanManagerOutgoingAlarmRepeatsCompleted(int alarmId);
    void alertTimer();

    // ---- Panel widget handlers: action modes, call buttons, toolbar indications, incoming calls
    // and radio transfers, boxes (terminalmainmodes.cpp, terminalmaincallbuttons.cpp,
    // terminalmainmodeactions.cpp, terminalmainindications.cpp, terminalmainincoming.cpp,
    // terminalmainmessages.cpp).
public:
    QString currentButtonMode() const;
    bool isDeviceSelectorActive() const;
    bool isConferenceActive() const;
    // A window with its own conference handling (the conference GUI) takes these two over.
    // Whether only ringing calls that are heard keep the screen saver away (a muted ring does
    // not on the conference console); the terminal window counts every ringing call.
    virtual bool saverCountsAudibleRingsOnly() const { return false; }
    // The press confirmation of a BSS switch-off sounds even when muted (conference console).
    virtual bool bssOffConfirmationForced() const { return false; }
    // Whether switching the incoming-call mute on while calls ring only takes their ring signals
    // off the devices (conference console), instead of muting each ringing call for good.
    virtual bool incomingMuteSilencesRingsOnly() const { return false; }
    // Whether the call step reads the toolbar mode again instead of the one found on entry: the
    // conference console places a call without the mode buttons the press has just cleared.
    virtual bool callStepRereadsMode() const { return false; }
    // How device indicators of equal display priority compare their tool tips: the terminal
    // window regardless of case, the conference console by the exact text.
    virtual Qt::CaseSensitivity vexaIndicatorTipCase() const { return Qt::CaseInsensitive; }
    // Whether an outgoing alarm button latches: its next hold switches the running alarm off
    // (cancelling calls still unanswered). On the conference console every hold raises the
    // alarm anew, the calls of the run before ended first.
    virtual bool alarmButtonLatches() const { return true; }
    // Whether the SELCAL, reserve and standby sub-buttons refuse a radio whose called party is
    // unavailable; the conference console judges them by the radio's session alone.
    virtual bool radioSubButtonsRefuseUnavailable() const { return true; }
    // The margins of the device button's content: the pressed look moves it while held.
    virtual QMargins vexaButtonMargins(bool down, bool checked) const;
    // Whether the device selector's operator actions (176, 177) name the channel as the button and
    // btVexas as the address (conference console); the terminal window names btVexas the button.
    virtual bool deviceSelectorActionNamesChannel() const { return false; }
    // Whether a configuration section read is logged when it starts as well as with its result
    // (the conference console writes both lines, the terminal window the result line only).
    virtual bool logsConfigReadStart() const { return false; }
    // The name btIndirect shows for the channel a waiting indirect call is shown on.
    virtual QString indirectCallTitle(const TerminalChannel* shownOn) const;
    virtual bool isAddToConferenceMode() const;
    bool isAddToRadioToTelMode() const;
    // The radio-to-telephone add mode itself; isAddToRadioToTelMode() is its indication.
    bool radioToTelAddModeOn() const;
    bool isRetransActive() const;
    bool isRetransFull() const;
    void setAddToConferenceIndication(bool on);
    // btConf held: the conference mode on or off.
    virtual void setAddToConferenceMode(bool on);
    // The mode ends with its conference, whoever ended it (the hang-up, the conference room, a
    // reset of the conferences): the key then shows no conference and the next call is an
    // ordinary one.
    void conferenceDestroyed(int confId);
    void chanManagerAddToConferenceModeChanged(bool on);
    // btConf pressed shortly while its mode is on: the adding of members on or off.
    virtual void toggleConferenceAdding();
    void setReferGroupMode(int mode);
    void setAddToRadioToTelIndication(bool on);
    void setAddToRadioToTelMode(bool on);
    void toggleRetransMode();
    void setRetransFull(bool full);
    void uncheckModeButtons(QPushButton* except);
    void setDeviceSelectorActive(bool on);
    void setRadioToTelSingleMode(bool on);
    void setRadioToTelSingleState(int state);
    void selectRadioToTelSingleChannel(TerminalChannel* channel);
    // STATS OA with the current time, duration and channel 0; dropped while the link is down.
    void sendOperatorAction(uchar code, const QString& button, const QString& address = QString());
    // 176 or 177 of the device selector asked for the channel (fields as the window names them).
    void sendDeviceSelectorAction(uchar code, const TerminalChannel* channel);
    // A window with its own rule for asking twice (the conference GUI) takes this over.
    virtual void showDeviceSelector(TerminalChannel* channel);
    cdeviceselector* deviceSelector() const { return m_deviceSelector; }
    // True when the channel's generator is on afterwards.
    bool toggleGenerator(TerminalChannel* channel);
    virtual bool addChannelToConferenceQuick(TerminalChannel* channel);
    // A call button's click in the add-to-conference mode (true when the click is used up); the
    // conference position also refuses a click on a member, whose call ends from the member list.
    virtual bool callButtonConferenceAction(TerminalChannel* channel);
    void requestRadioTransfer(TerminalChannel* channel);
    // "RADIOTRANSFER" on a radio: the radio offered with the next click on a call button.
    void chooseTransferRadio(TerminalChannel* radio);
    void toggleRadioRetranslation(TerminalChannel* radio);
    void setTransferRadio(TerminalChannel* radio);
    // Refers the source's call to the destination chosen in the transfer mode.
    void transferCall(TerminalChannel* source);
    void toggleReferGroupMember(TerminalChannel* channel);
    // Non-blocking boxes; the idle timer closes them unless keepOpen (questions answer Cancel).
    QMessageBox* showMessage(const QString& text, const QString& informativeText, bool critical);
    QMessageBox* askConfirmation(const QString& text, const QString& informativeText,
                                 std::function<void()> onAccepted, std::function<void()> onRejected, bool keepOpen);
    // The incoming session shown on a button channel, or null.
    static TerminalChannel* linkedSessionChannel(const TerminalChannel* channel);
    static QString callResultName(int result);
    void addButtonIndicatorLabels(QWidget* button, bool minimal);
    void addClickProgress(QWidget* button);
    static bool buttonOrderLess(const QAbstractButton* a, const QAbstractButton* b);
    static QRect readGeometryProperties(const QDomElement& element);
    static QString readConfigProperty(const QDomElement& element, const QString& name);
    // The temporary buttons still there (each goes with its channel when the call ends).
    QList<ZURVButton*> indirectCallButtons() const
    {
        QList<ZURVButton*> list;
        for (const QPointer<ZURVButton>& b : m_indirectButtons)
            if (b)
                list << b.data();
        return list;
    }
    int referGroupMode = 0;
    int rttsState = 0;
    // The conference that btConf's mode adds to (-1 before its first member).
    int quickConferenceId = -1;
    // Set while saved radio states are replayed: every handler then sees no mode.
    bool skipRxTxStateSaving = false;

    // ---- operator headsets, acoustic signals, selective calling (terminalmainheadsets.cpp), ----
    // ---- dialogs for things without a panel widget, the reserve manager's GUI-ready flag ----
    // 0 off, 1 radios on the first headset and calls on the second, 2 both headsets on everything.
    void setDualHeadsetMode(int mode);
    bool isSplitConfigured() const;
    // Bit 0 of the PTT byte the device last reported: the instructor talks on a trainee position.
    bool isInstructorPttOn(const TerminalChannel* device) const;
    void connectDeviceSignals();
    // "DEV_SELECTOR" on a toolbar function without a panel button: a temporary button and channel,
    // deleted when the selector lets go of it (terminalmainselectors.cpp).
    void showDeviceSelectorFor(const QString& text, const QString& buttonId, uint channelId, bool indirect);
    void showRadioParameters(TerminalChannel* channel);
    // The reserve manager follows the GUI's readiness; true when its flag changed (terminalmainreserveready.cpp).
    bool updateReserveGuiReady(bool ready);
public slots:
    void chanManagerVexaDualHeadsetPresenceChanged(TerminalChannel* channel, bool presence);
    void chanManagerVexaStereoHeadsetDied(TerminalChannel* channel, bool is_died);
    void OnAcousticSetTestMode(bool set_on, int event_id);
    void OnAcousticLevelChanged(const CAcousticVoice& event);
    void onSelcalSwitched(TerminalChannel* chan);
public:
    // ---- device and signal dialogs (terminalmaindeviceselection.cpp) ----
public slots:
    void OnAcousticDeviceChanged(TerminalChannel* chan, quint32 oldDevice, int eventId);
    void OnChannelConfigFinished(TerminalChannel* chan);
public:
    // The indirect call function's new listener or talker for every indirect call in progress.
    void handOverIndirectDevices(TerminalChannel* chan, bool listener);
    // The emergency menu's scenario buttons work as the panel's call buttons.
    void connectEmergencyButtons();
    // The acoustic signals dialog gets the devices and the signals that can be played now.
    void prepareAcousticSignals();
    // ---- end of device and signal dialogs ----
    // ---- end of headsets, acoustic signals, selective calling, dialogs, reserve readiness ----
    // ---- radio stations, PTT switch and panel (main window handlers 2) ----
    // The radio channel of the sending standard radio station widget.
    TerminalChannel* senderRadio() const;
    // The kind that decides presses; a radio whose kind was never applied acts as its declared kind.
    static int radioButtonKind(const TerminalChannel* channel);
    // The checks every radio slot shares; true when the slot stops there.
    bool instructorPttBlocks();
    bool radioPttPriorityBlocks(TerminalChannel* channel, bool withSignal);
    bool radioModeAction(TerminalChannel* channel, bool released);
    bool radioConferenceAction(TerminalChannel* channel);
    void keyRadioPtt(TerminalChannel* channel);
    void keyRadioFollowers(TerminalChannel* channel);
    void releaseRadioFollowers(TerminalChannel* channel, bool toIdle);
    void rejoinInstructorHeadset();
    void logRadioSessionCommand(TerminalChannel* channel);
    void radioReceiverOn(TerminalChannel* channel);
    void radioReceiverOff(TerminalChannel* channel);
    void remixPatchedRadioDevices(TerminalChannel* channel);
    void patchRadioToCalls(TerminalChannel* channel, bool remove);
    bool radioTxReleaseAllowed(TerminalChannel* channel) const;
    void markRadioConfirmation(TerminalChannel* channel);
    TerminalChannel* senderEd137() const;
    bool ed137ModeAction(TerminalChannel* channel, bool pressed);
    void ed137PttOn(TerminalChannel* channel);
    void ed137PttOff(TerminalChannel* channel);
    void ed137IdleKey(TerminalChannel* channel);
    void ed137SideClicked(bool rx);
    TerminalChannel* senderGgs() const;
    void logGgsSessionCommand(TerminalChannel* channel);
    void ggsSideClicked(bool rx);
    // The mode actions the radio's further sub-buttons take; true when one ran.
    bool radioSubButtonModeAction(TerminalChannel* channel);
    bool refusedAsUnavailable(const TerminalChannel* channel) const;
    // Ends every training-intercom and telephone session in progress (role switch, login).
    void deactivateGgs();
    void pttSwitchOn(TerminalChannel* switchChannel);
    void pttSwitchOff(TerminalChannel* switchChannel);
    // The PTT panel's buttons act as the main key of the station of their channel.
    void forwardPttPanelButton(void (TerminalChannel::*act)());
    // The channels the global headset and split move: radios (power switches included), then calls.
    virtual QList<TerminalChannel*> deviceFunctionChannels() const;
    // Guarded copies for walks that pass through the event loop: session statuses may delete
    // channels of the list meanwhile.
    static QList<QPointer<TerminalChannel>> guardedChannels(const QList<TerminalChannel*>& list);
    // A pass of the event loop inside such a walk; the operator's input waits.
    static void yieldToSessions();
    // What the device selector and tester offer: the device channels, then the auxiliary devices.
    QList<TerminalChannel*> offeredDeviceChannels() const;
    // Alarm buttons (terminalmainalarmbuttons.cpp).
    // The microphone mixed out of an outgoing alarm's recorder when its button is released.
    TerminalChannel* alarmRecorderMicrophone() const;
    const SaoAlarm* alarmOfButton(TerminalChannel* button) const;
    void endAndDeleteChannel(TerminalChannel* channel);
    void dropAlarmCall(TerminalChannel* call);
    void dropAlarmCalls(TerminalChannel* button);
    // False when incomplete calls were cancelled (the button is reset then).
    bool cancelRunningAlarm(TerminalChannel* button, const SaoAlarm& alarm);
    void startAlarm(TerminalChannel* button, const SaoAlarm& alarm);
    // The alarm's state on its button: the next completed hold reports the inverse.
    static void setAlarmButtonOn(TerminalChannel* button, bool on);
    // Every radio off; with skipSaving the saved radio states stay as they were.
    void deactivateRadios(bool skipSaving);
    // The volume slider and the indication timers of the main window.
    void connectWindowTimers();
    // The unattended overlay and flag when no operator device is connected.
    void setPositionUnattended(bool unattended);
    // Unattended exactly when no device in session can take speech; only while the device timer
    // runs its 5000 ms checks.
    void checkPositionAttended();
    // btVolume names the level the slider sets (calls when checked, radios otherwise) and the
    // slider shows it (terminalmainvolumes.cpp).
    void volumeButtonToggled(bool checked);
    // Runs a toggle key's handling again on the next turn of the event loop (its page, texts and
    // slider follow its state) without journaling it as the operator's press.
    void replayToggled(QPushButton* button);
public slots:
    void ui_radioLogmsg(QString msg);
    void connectPttPanelButtons();
    void pttpanel_buttonPressed();
    void pttpanel_buttonReleased();
    void pttpanel_buttonClicked();
    void onAfterTerminalPassiveModeChanged(int status, int previous);
    // The reserve status an automatic choice (reserve manager, networks) may set: a position in
    // maintenance stays passive, or a configuration reload would switch its radios on again.
    static int automaticReserveStatus(int status);
    void on_sliderVolume_valueChanged(int value);
    void volumeDelayTimer();
    void missedCallsTimer();
    void rejectedCallsTimer();
    // Scales every panel widget from its design size (for 1024 x 768) to the window.
    void adjustUIDimensions();
public:
    // ---- end of radio stations, PTT switch and panel ----

public slots:
    void updateHold();
    void updateTransfer();
    void updateGlobalHangupAndAnswer();
    void incomingIndirectCallAlertTimer();
    void updateIndirectDisplayName();
    void dialerQueueChanged(int queueSize);
    void updateGlobalHangupInfo();
    void updateGlobalVexaFunctions();
    void updateToolbarButtonsState();
    void radioToTelSingleChannelSelected(TerminalChannel* channel);
    void chanManagerIncomingCall(TerminalChannel* incoming);
    void chanManagerIncomingAlarmCallback(TerminalChannel* incoming);
    // The temporary call key of an indirect call under the channel id, linked to the call.
    TerminalChannel* createIndirectCallKey(TerminalChannel* incoming, ZURVButton** key, P1Protocol::P1CID id);
    void chanManagerIncomingRadioTransfer(QString address, QString channelsInfo, QString transferId);
    void chanManagerOutgoingRadioTransferResult(TerminalChannel* radio, QString address, QString channelsInfo,
                                                QString transferId, QString result);
    void chanManagerChannelLogicStateChanged(TerminalChannel* channel, ZURV::ButtonLogicState state,
                                             ZURV::ButtonLogicState previous);
    void chanManagerChannelDisplayStateChanged_Radio(TerminalChannel* channel);
    // A finished call into the dialer's history.
    void addCallHistory(TerminalChannel* channel, int result, const QString& title, bool dynamic);
    void addAlarmCallbackHistory(TerminalChannel* channel, ZURV::ButtonLogicState previous);
    // The history's result codes of an ended call: 1, 2, 3 or 9 incoming; 4, 5 or 6 outgoing.
    static int incomingCallResult(bool wasInSession, ZURV::ButtonLogicState previous, int cause);
    static int outgoingCallResult(bool wasInSession, ZURV::ButtonLogicState previous, int cause);
    // Each window's call state handler keeps these notes: the call's start for its history record,
    // and the button in session for an incoming call it shows (that call is recorded, not the
    // button). At the call's end the notes go: true when the button only showed an answered call.
    void noteCallState(TerminalChannel* channel, ZURV::ButtonLogicState state, ZURV::ButtonLogicState previous);
    bool takeCallEndNotes(TerminalChannel* channel, bool* wasInSession = nullptr);
    void forgetCallStart(TerminalChannel* channel) { m_callStartMs.remove(channel); }

private:
    void markConfirmation(TerminalChannel* channel);
    void refuseAction();
    // The mode steps shared by press and click; true when the mode took the action.
    bool modeActionOnButton(TerminalChannel* channel, ZURVButton* button, const QString& mode, bool click);
    void callStep(TerminalChannel* channel, const QString& mode, bool press);
    void answerStep(TerminalChannel* channel);
    void eavesdropStep(TerminalChannel* channel);
    void transferStep(TerminalChannel* channel, ZURVButton* button);
    void circularCall(TerminalChannel* channel, bool click);
    void circularRelease(TerminalChannel* channel, bool release);
    QList<TerminalChannel*> circularMembers(TerminalChannel* channel) const;
    QMap<int, QString> channelDeviceTable(TerminalChannel* channel) const;
    QString indirectCallerText(TerminalChannel* incoming) const;
    void showIndirectCallName(const QString& fallback);
    void acceptRadioTransfer(const QString& address, const QString& channelsInfo, const QString& transferId,
                             const RadioTransferInfo& info, const QString& actionAddress);
    QLabel* indirectCallLabel() const;
    // "TCM::" for a line that came with a signal of the channel manager; empty otherwise.
    QString senderLogPrefix() const;
    QSet<TerminalChannel*> m_skipNextClick;
    QSet<TerminalChannel*> m_wasInSession;
    // When each call started: its ringing or dialling, then its answer (ms since the epoch).
    QHash<TerminalChannel*, qint64> m_callStartMs;
    // Buttons in session for an incoming call they show: that call is recorded, not the button.
    QSet<TerminalChannel*> m_answeredOn;
    QHash<TerminalChannel*, QPointer<TerminalChannel>> m_transferDestinations;
    QPointer<TerminalChannel> m_transferRadio;
    QPointer<TerminalChannel> m_rttsRadio;
    QPointer<TerminalChannel> m_rttsTel;
    QPointer<TerminalChannel> m_calledStatusSender;
    QList<QPointer<ZURVButton>> m_indirectButtons;
    // ---- end of the panel widget handlers ----

signals:
    void idle();
    // Every line that passed the log level, as written.
    void logWritten(QString text, int level);
    // Emitted instead of restarting the process when a test replaces the restart.
    void restartRequested();

protected:
    // For a window of another program on the same core with its own form (owned from here on).
    TerminalMain(Ui_TerminalMain* form, const QString& name, QWidget* parent);
    // The loaded panel page as the window shows it; another program may regroup its widgets
    // into a panel of its own and return that (the page is then its to delete).
    virtual QWidget* arrangePanel(QWidget* page) { return page; }
    // Runs before a reload takes the current panel down.
    virtual void panelAboutToGo() {}
    // For a window that another program places inside its panel: the sub-window rules (lock,
    // time-out, geometry restore) would hide it there.
    // Undoes what connectSubwindows() gave the window: list entry, move signal and event filters.
    void removeFromSubwindows(QWidget* window);
    ConferenceRoom* conferenceRoomWindow() const { return m_confRoom; }
    // Fills the emptied panel area while no panel is loaded.
    virtual void panelPlaceholder() {}
    // Run at the end of a configuration rebuild and when the P1 link is lost.
    virtual void configurationReloaded() {}
    virtual void connectionLost() {}
    // The question asked before a language change restarts the window.
    virtual QString languageRestartQuestion() const;
    // The outgoing alarm's phase lines, as this window writes them.
    virtual QString outgoingAlarmLogLine(const QString& line) const { return line; }
    // The incoming alarm's phase lines; the conference window words two of them its own way.
    virtual QString incomingAlarmLogLine(const QString& line) const { return line; }
    // The role reader's line naming the form's default role (the conference log names no
    // reserve role there).
    // Whether the indirect channel is known before the panel is built: the conference window's
    // sources without a channel of their own take its id.
    virtual bool indirectChannelBeforePanel() const { return false; }
    virtual QString defaultRoleLogLine(const QString& role) const
    {
        return QStringLiteral("CONFIG: Default UI role '%1', reserve role '%2'").arg(role, reserveRoleName);
    }
    // A hold of the incoming alarm button too long for a touch and too short for a long press
    // counts as a touch here; the conference window does nothing with it.
    virtual bool alarmHoldInDoubtActs() const { return true; }
    // Whether a new incoming alarm also ends this position's own outgoing alarm calls; the
    // conference window keeps them calling.
    virtual bool incomingAlarmEndsOwnAlarmCalls() const { return true; }
    // Whether generator states are kept in the generator state file ("Debug/SaveGeneratorState");
    // the conference window keeps none.
    virtual bool storesGeneratorStates() const { return m_saveGeneratorState; }
    // Whether the alarm definitions' button colours are read; the conference window's alarm
    // buttons keep the style sheet's colours.
    virtual bool readsAlarmButtonColours() const { return true; }
    // Whether the radio restore passes over a radio whose called party is unavailable; the
    // conference window clicks it all the same, and its receive or transmit click refuses it.
    virtual bool restoreSkipsUnavailableRadios() const { return true; }
    // How far above the largest configured radio group the radios' own best-signal groups are
    // numbered from (the first own group is that sum plus 1); the conference window numbers them
    // straight on.
    virtual int privateBssGroupGap() const { return 1000; }
    // Shows the button made for an incoming indirect call where the operator answers it: the
    // dialer's queue page here.
    virtual void queueIndirectCallButton(ZURVButton* button);
    void closeEvent(QCloseEvent* event) override;
    // For a window that takes over the end-of-call handling (the conference GUI).
    QTimer* missedCallsIndicationTimer() const { return m_missedCallsTimer; }
    QTimer* rejectedCallsIndicationTimer() const { return m_rejectedCallsTimer; }
    QTimer* hangupAnswerUpdateTimer() const { return m_hangupAnswerTimer; }

private:
    void connectRadioStates();
    bool m_radioRestoreRunning = false;
    bool m_saveGeneratorState = false;
    // "Debug/ShortdocDelay": read once at start, like the other start-up switches.
    int m_shortdocDelay = 2000;
    void createTimers();
    void createDialogs();
    void connectChannelManager();
    void connectReserveManager();
    // The device table a channel's widget shows: the position's devices and the channel's own.
    void refreshChannelDeviceInfo(TerminalChannel* chan);
    void showReferName(const QString& name, bool groupLabel, bool clearGroupLabel);
    void passReferData(const QString& name);
    // Acoustic signal 3 at the end of an outgoing alarm, unless it is muted.
    void playFinishBuzzer(bool cancelled);
    void connectSubwindows();
    void onPinchGesture(Qt::GestureState state);
    void resetRuntimeState();
    // The device channels that are not down yet (logic state other than 0 or 2).
    QList<TerminalChannel*> deviceChannelsStillUp() const;

    Ui_TerminalMain* ui = nullptr;
    int m_screenNum = 0;
    ScreensaverEx* m_screensaver = nullptr;
    UnattendedOverlay* m_unattendedOverlay = nullptr;
    LoadingOverlay* m_loadingOverlay = nullptr;
    QWidget* m_thirdOverlay = nullptr;
    QUiLoader* m_loader = nullptr;
    LogSubsystem::QLog* m_log = nullptr;
    LogWindow* m_logWindow = nullptr;
    PinchGestureDetector* m_pinch = nullptr;
    ShowEventDetector* m_showDetector = nullptr;
    HideEventDetector* m_hideDetector = nullptr;
    SaoAlarmList* m_alarms = nullptr;
    TerminalP1Namespace::TerminalP1Processor* m_p1 = nullptr;
    TerminalChannelManager* m_chanManager = nullptr;

    AboutDialog* m_about = nullptr;
    OperatorLoginDialog* m_login = nullptr;
    ConferenceRoom* m_confRoom = nullptr;
    Dialer* m_dialer = nullptr;
    DialerDTMF* m_dtmf = nullptr;
    PTTPanel* m_pttPanel = nullptr;
    alarmerIncoming* m_alarmer = nullptr;
    emergencyMenu* m_emergency = nullptr;
    cdeviceselector* m_deviceSelector = nullptr;
    DeviceTester* m_deviceTester = nullptr;
    cvoiceselector* m_voiceSelector = nullptr;
    radioFreq* m_radioFreq = nullptr;
    interceptList* m_intercept = nullptr;
    Selcaller* m_selcaller = nullptr;
    shortDoc* m_shortDoc = nullptr;
    roleSelector* m_roleSelector = nullptr;
    QList<QWidget*> m_subwindows;

    QTimer* m_uiSaverTimer = nullptr;
    QTimer* m_volumeDelayTimer = nullptr;
    QTimer* m_radioStatesTimer = nullptr;
    QTimer* m_pendingBssTimer = nullptr;
    QTimer* m_vexaDevicesTimer = nullptr;
    QTimer* m_vexaShutdownTimer = nullptr;
    QTimer* m_hangupAnswerTimer = nullptr;
    QTimer* m_indirectAlertTimer = nullptr;
    QTimer* m_clockTimer = nullptr;
    QTimer* m_alertTimer = nullptr;
    QTimer* m_missedCallsTimer = nullptr;
    QTimer* m_rejectedCallsTimer = nullptr;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_configTimer = nullptr;

    QHostAddress m_logHost;
    quint16 m_logPort = 0;
    bool m_guiLoading = false;
    bool m_manualUpdate = false;
    bool m_forcedUpdate = false;
    // Set while replayToggled() runs a key's toggled handling: no operator pressed it.
    bool m_replayingToggle = false;
    bool m_lockInitialized = false;
    bool m_newReserveManager = true;
    bool m_showStyleTester = false;
    // The position set-up (device tester) opens from a long hold of btVexas.
    bool m_showVexaTester = true;
    bool m_closed = false;
    // Start of the current wait for the device channels; 0 while none runs.
    qint64 m_shutdownWaitStart = 0;
    // The panel is down and waits for a stored form: from the start, a loss of the link or the
    // start of an update until the end of the next reload.
    bool m_formAwaited = true;
    QTimer* m_updateLimitTimer = nullptr;
    QList<P1Protocol::P1MSGNetworkStatus> m_networks;

    // Panel configuration state.
    void bindPanel(QWidget* root);
    void endConferences();
    // The tool windows let go of their channels before the channels are replaced.
    void detachToolWindows();
    // Logs the role choice of a load and makes it current.
    int takeRoleChoice(int defaultPage);
    void applyGeneralSettingsToWindow();
    QList<QPushButton*> toolbarContainerButtons() const;
    // The configuration of the running reload: read once, its variant told once.
    PanelConfigFile* m_reloadConfig = nullptr;
    int m_reloadCount = 0;
    QList<QPushButton*> m_toolbarModeButtons;

    // Operators, reserve group and roles.
    // The reserve manager, the P1 client and the group learn an applied reserve status.
    // Tool button actions (terminalmaintoolactions.cpp).
    void toolbuttonHoldClick(QPushButton* button);
    void setClicks(QPushButton* button, int clicks, bool barShown);
    void pressedLook(QPushButton* button);
    void placeUnder(QWidget* window, QWidget* button);
    void toggleDialerFromToolbar();
    void startCalibrator();
    // Device functions and the incoming call mute (terminalmaindevicefunctions.cpp).
    void globalDeviceToggled(QPushButton* button, bool checked);
    void splitToggled(bool checked);
    void incomingMuteToggled(bool checked);
    void alarmInReleased();
    // Opens the device selection of a tool function on a never shown button with its identifier.
    void createIndirectChannelButton(const QString& text, const QString& id, uint channelId, bool indirect = false);

    // ---- window placement, PTT panel visibility, device settings reset (terminalmainwindowplace.cpp) ----
public:
    // Shows the PTT panel over visible sub-windows and hides it with the last of them or under the saver.
    void updatePttPanelVisibility();
    bool pttPanelShown() const;
    PTTPanel* pttPanel() const { return m_pttPanel; }
    // A shown sub-window is kept inside the panel area; the PTT panel comes up with it.
    void keepInPanelArea(QObject* shown);
    // The toolbar's "Сброс РП": every channel back to its configured devices, after a confirmation.
    void resetChannelDevices();
    // The ringing indirect calls take the indirect call function's new ring signal or mute.
    void indirectCallsFollow(TerminalChannel* chan, bool mute);
protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
private:
    bool m_showSizesInTitle = false;
    // ---- end of window placement, PTT panel visibility, device settings reset ----
};
