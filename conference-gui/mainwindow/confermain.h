#pragma once

#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"

class ConferenceSourceConfig;
class ConferenceSource;
class QTableWidget;
class QStackedWidget;
class Ui_ConferMain;

// The conference position's main window: the terminal window's behaviour on the shared core,
// with the conference area (sources stack, queue and conference editor, conference list) in
// place of the plain panel.
class ConferMain : public TerminalMain
{
    Q_OBJECT
public:
    explicit ConferMain(QWidget* parent = nullptr);
    ~ConferMain() override;

    Ui_ConferMain* conferForm() const { return m_form; }
    ConferenceSourceConfig* conferenceSourceConfig() const { return m_sources; }
    // Reads the sections "confg" and "confs"; the next panel build uses them.
    void reloadConferenceSettings();
    // The sources stack of the current panel, or null while none is loaded.
    QStackedWidget* sourcesStack() const;

    // Conference create mode: the "isActive" of btConfCreate (and the dialer's mode).
    bool isConferenceCreateActive() const;
    void setConferenceCreateActive(bool on);
    // Adds an idle or talking channel that is in no conference to the active conference (a new
    // one when none is active).
    bool addChannelToConference(TerminalChannel* channel);
    // The toolbar's "CONF" mode: create mode or the toolbar's add-to-conference mode.
    bool saverCountsAudibleRingsOnly() const override { return true; }
    bool logsConfigReadStart() const override { return true; }
    bool deviceSelectorActionNamesChannel() const override { return true; }
    bool bssOffConfirmationForced() const override { return true; }
    bool incomingMuteSilencesRingsOnly() const override { return true; }
    bool callStepRereadsMode() const override { return true; }
    Qt::CaseSensitivity vexaIndicatorTipCase() const override { return Qt::CaseSensitive; }
    bool alarmButtonLatches() const override { return false; }
    bool radioSubButtonsRefuseUnavailable() const override { return false; }
    // The device button's content sits 2 px in from every edge and 1 px further down right
    // while the button is held.
    QMargins vexaButtonMargins(bool down, bool checked) const override
    {
        return down || checked ? QMargins(3, 3, 1, 1) : QMargins(2, 2, 2, 2);
    }
    QString indirectCallTitle(const TerminalChannel* shownOn) const override
    {
        return shownOn ? shownOn->title(true, true) : QString();
    }
    bool isAddToConferenceMode() const override;
    // The conference position's global headset and split leave the power-switch radios alone.
    QList<TerminalChannel*> deviceFunctionChannels() const override;
    // The conference position tells its networks apart by their MAC addresses.
    bool sameNetwork(const P1Protocol::P1MSGNetworkStatus& known, const P1Protocol::P1MSGNetworkStatus& rec) const override
    {
        return known.hwAddress == rec.hwAddress;
    }
    // btConf: held, the create mode with the toolbar's indication; pressed shortly while that is
    // on, the create mode alone.
    void setAddToConferenceMode(bool on) override;
    void toggleConferenceAdding() override;
    bool addChannelToConferenceQuick(TerminalChannel* channel) override { return addChannelToConference(channel); }
    // Create mode adds the button's channel; a member's button refuses the click in any mode.
    bool callButtonConferenceAction(TerminalChannel* channel) override { return radioConferenceAction(channel); }
    void showConferenceContents(int confId);
    // The member row's state properties (session, hold, address status) from its channel.
    void refreshConferenceRow(TerminalChannel* channel);
    // Each list's up and down buttons are enabled while their scroll bar can move that way.
    void updateScrollButtons();
    // lQueueEmpty shows exactly while no button of the queue panel is visible.
    void updateQueueEmptyLabel();

    // Source pages: kind 0 telephones, 1 radios, 2 overview, 3 the dialer, others a plain list.
    QWidget* createSourcesPage(int pageType, const QString& name);
    void addSourceWidget(QTableWidget* table, QWidget* widget);

signals:
    void indirectCallHistoryChanged();

public slots:
    // Conference flow; filled in by the conference handling.
    void on_btConfCreate_toggled(bool checked);
    void on_btConfLeave_clicked();
    void on_btConfTerminate_clicked();
    void on_dialerAddToConferenceChannelSelected(TerminalChannel* channel);
    void sourcesPageChanged(int index);
    void sourceConfigButtonClicked();
    void memberHoldButtonClicked();
    void memberRemoveButtonClicked();
    void onConferenceChanged(int confId, QList<TerminalChannel*> added, QList<TerminalChannel*> removed);
    void onConferenceDestroyed(int confId);
    void onActiveConferenceChanged(int confId);

    // ---- radio stations (confermainradio.cpp) ----
public slots:
    // Both sides asked for when a radio opens; receive off drops the transmitter as well.
    void ui_clickedRadioRx();
    // The transmit subchannel follows the receive subchannel.
    void ui_clickedRadioEd137Rx();
    // The configuration sub-buttons of the sources panel's stations.
    void ui_clickedRadioConfig();
    void ui_clickedRadioEd137Config();
    void ui_radioBssSwitched(bool bssOn);
public:
    // Asked again for the station it shows, the selector closes; conference members and
    // radios patched to a telephone are refused.
    void showDeviceSelector(TerminalChannel* channel) override;
private:
    void connectRadioConfigButton(QWidget* widget);
    void conferenceReceiverOff(TerminalChannel* channel);
    void refuseRadioAction();
    // ---- end of radio stations ----

    // ---- calls and alarms of the conference window (confermaincalls.cpp) ----
public slots:
    // The end of a call: result, counters, history and leaving the conference by the
    // conference position's rules (in place of the terminal window's).
    void chanManagerChannelLogicStateChanged(TerminalChannel* channel, ZURV::ButtonLogicState state,
                                             ZURV::ButtonLogicState previous);
    // The terminal window's incoming alarm, with the caller's name before the alarm's.
    void chanManagerIncomingAlarmCall(TerminalChannel* incomingChannel, QString srcName);
    // The device selector's incoming-call signal and mute of the indirect calls, handed to the
    // indirect calls ringing now.
    void indirectRingSignalChanged(TerminalChannel* channel, int previous);
    void indirectRingMuteChanged(TerminalChannel* channel);
    // The hang-up key names the call in session or else the first call of the queue (in place of
    // the terminal window's answered incoming call).
    void updateGlobalHangupInfo();
public:
    // Result code of a call that ended: 1 2 3 9 incoming, 4 5 6 outgoing, 0 for a call shown on
    // another channel (no result of its own).
    static int callEndResult(const TerminalChannel* channel, ZURV::ButtonLogicState previous);
    // "ТРЕВОГА!", then the caller's and the alarm's name on lines of their own.
    static QString incomingAlarmText(const QString& callerName, const QString& alarmName);
private:
    void connectConferenceCalls();
    // An indirect call's button as the queue panel shows it: conference mode, 46 px high, as wide
    // as the panel.
    void shapeQueueButton(ZURVButton* button);
    // An indirect call's button leaves the queue panel when its call joins a conference.
    void hideJoiningIndirectCall(TerminalChannel* channel);
    // The "#" page shows the dialer's keys, not its queue.
    void openDialerKeysOn(QWidget* page);
    // Set while an incoming alarm shows the otherwise hidden top strip.
    bool m_alarmStripShown = false;
    // Set while an incoming alarm's button shows the otherwise hidden right column.
    bool m_alarmColumnShown = false;
    // ---- end of calls and alarms ----

    // ---- P1 log lines of the conference position (confermainp1.cpp) ----
public slots:
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
public:
    static QString sessionStatusLogLine(uint cmdID, const P1Protocol::P1StatusChannel& rec);
    static QString sessionInfoLogLine(uint cmdID, const P1Protocol::P1InfoChannel& rec);
private:
    void connectConferenceP1Log();
    // ---- end of P1 log lines ----

    // ---- outgoing alarms and the language question (confermainalarms.cpp) ----
public slots:
    // The terminal window's release, then the button is idle, whatever its alarm.
    void ui_buttonAlarmReleased();
public:
    // The talker of split class 2.
protected:
    // Without the terminal window's "(mic)".
    QString outgoingAlarmLogLine(const QString& line) const override;
    // "INALARM_NEW_PHASE_1: show incoming alarm gui button", "INALARM_NEW_PHASE_3: alarm gui button pressed".
    QString incomingAlarmLogLine(const QString& line) const override;
    bool alarmHoldInDoubtActs() const override { return false; }
    // Its own alarm calls go on calling when an alarm comes in.
    bool incomingAlarmEndsOwnAlarmCalls() const override { return false; }
    // The conference position has no generator state file.
    bool storesGeneratorStates() const override { return false; }
    bool readsAlarmButtonColours() const override { return false; }
    bool restoreSkipsUnavailableRadios() const override { return false; }
    int privateBssGroupGap() const override { return 0; }
    bool indirectChannelBeforePanel() const override { return true; }
    QString defaultRoleLogLine(const QString& role) const override
    {
        return QStringLiteral("CONFIG: Default UI role '%1'").arg(role);
    }
    QString languageRestartQuestion() const override;
    // ---- end of outgoing alarms ----

protected:
    QWidget* arrangePanel(QWidget* page) override;
    void queueIndirectCallButton(ZURVButton* button) override;
    void panelAboutToGo() override;
    void panelPlaceholder() override;
    void configurationReloaded() override;
    void connectionLost() override;

    // ---- operating modes, operator devices, roles and login (confermainmodes.cpp) ----
public slots:
    // The conference manager was reset (role switch, login, reload): no conference, create mode
    // off, numbering from the start.
    void conferencesInitialized();

public:
    // One row of device indicators on a btVexas sized to them; the button stays disabled.
    void reloadVexaChannels() override;
    // With login in use every reload asks for a new login.
    void reloadOperators() override;

private:
    void connectOperatingModes();
    // ---- end of operating modes, operator devices, roles and login ----

private:
    void showSourcesPage(int index);
    void conferenceRowToggled(QWidget* row, int confId, bool checked);
    // Create mode off, no conferences, numbering from the start.
    void resetConferences();
    // Source pages from the configured groups (none without sources).
    void addGroupPages(QStackedWidget* stack);
    // Overview first, dialer page last, the page buttons; the panel page goes.
    QWidget* finishSourcesStack(QStackedWidget* stack, QWidget* page);
    QWidget* makeSourceWidget(const ConferenceSource& source);
    // A key that rings on a page not shown: its page is marked "<name> *<ringing keys>" on the
    // overview and beside the shown page's name.
    void markAlertingGroups();
    ConferenceSourceConfig* m_sources = nullptr;
    void scrollButtonClicked(QPushButton* button);

    Ui_ConferMain* m_form = nullptr;
    QTimer* m_adjustDimensionsTimer = nullptr;
    QTimer* m_hangupInfoTimer = nullptr;
    static constexpr int HangupInfoIntervalMs = 500;
};
