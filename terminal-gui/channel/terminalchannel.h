#pragma once

#include <array>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "protocols/p1/p1servermessages.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvlogicstate.h"

class QTimer;
class ZURVRadioStationEd137;
class ZURVRadioStationGgs;
class ZURVRadioStationCore;
class ZURVSubButtonBase;

namespace P1Protocol {
// Sessions with their mix levels, as a session status carries them.
using P1MuxList = QVector<P1MuxEntry>;
} // namespace P1Protocol

Q_DECLARE_METATYPE(P1Protocol::P1ChannelStatus)
Q_DECLARE_METATYPE(P1Protocol::P1AddressStatus)
Q_DECLARE_METATYPE(P1Protocol::P1MuxEntry)

// Directions of a session whose voice activity is watched.
enum SessionRxTxMode : int { SessionRxTxNone = -1, SessionRxTx = 0, SessionRx = 1, SessionTx = 2 };
Q_DECLARE_METATYPE(SessionRxTxMode)

// Best-signal-selection mode of a radio (0 none; 1 and 2 the group's modes).
using BSSMode = int;

// Last BUTTON_STATUS of one button of an operator device.
struct VexaButtonStatus
{
    quint8 id = 0;
    quint8 flags = 0; // 0x04: the button is down
    quint8 colourValid = 0;
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
};

// One channel of the operator position: a panel widget's channel (radio, ED-137 radio,
// training-intercom radio, call button) or a channel without widget (device, sound card, voice
// file, incoming or helper session). Values the widget carries are read from it; the channel
// keeps its own copy for channels without a widget and writes both.
class TerminalChannel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TerminalChannel)

public:
    TerminalChannel(QObject* widget, uint channelID, uchar kind, QObject* parent, int sessionId);
    ~TerminalChannel() override;

    // Registers the argument types of the signals for queued connections and signal spies.
    static void registerMetaTypes();

    // ---- members ---------------------------------------------------------------------------
    QObject* widget = nullptr;
    P1Protocol::P1CID channelId = 0;
    quint8 kind = 0;
    quint32 bssGroupId = 0;
    bool deleteOnSessionEnd = false;
    P1Protocol::P1StatusChannel lastStatus;
    QHash<P1Protocol::P1CID, P1Protocol::P1StatusChannel> statusByChannel;
    QHash<P1Protocol::P1CID, P1Protocol::P1StatusChannel> statusBySession;
    // The last record of any kind, of the channel and of each session: kept for the record only.
    // Another kind may have come after the one wanted, so read through findInfo() and infoOf().
    P1Protocol::P1InfoChannel lastInfo;
    // The flags last applied to the radio as a whole (its transmit side or its only session).
    P1Protocol::P1InfoChannel lastRadioFlags;
    QHash<P1Protocol::P1CID, P1Protocol::P1InfoChannel> infoBySession;
    // The last record of each information kind, of the channel and of each session: several kinds
    // arrive on one session, so the last record of any kind holds none of another kind's fields.
    // Read them through findInfo() and infoOf().
    QHash<quint16, P1Protocol::P1InfoChannel> infoByKind;
    QHash<quint64, P1Protocol::P1InfoChannel> infoBySessionKind;
    QHash<P1Protocol::P1CID, P1Protocol::P1InfoChannel> radioFlagsBySession;
    QHash<quint8, VexaButtonStatus> buttonStatusById;
    QHash<quint8, quint8> deviceStatusById;
    P1Protocol::P1MSGDevCtlStatus lastDevCtlStatus;
    P1Protocol::P1MSGDevCtlInfo lastDevCtlInfo;
    ZURV::ButtonLogicState ownLogicState = ZURV::LogicNone;
    QString ownCaller;
    QString ownCalled;
    int ownCalledListIndex = -1;
    QString m_referrer;
    QHash<QString, QString> callerParams;
    QHash<QString, QString> calledParams;
    int ownVexaListener = -1;
    int ownVexaTalker = -1;
    int ownVexaPtt = -1;
    QStringList ownVexaPttList;
    QString ownVexaPttButtonList;
    TerminalChannel* parentChannel = nullptr;
    TerminalChannel* radioToTelParty = nullptr;
    TerminalChannel* overridingOwner = nullptr;
    TerminalChannel* pttSwitchChannel = nullptr;
    TerminalChannel* eavesdropTarget = nullptr;
    TerminalChannel* eavesdropperChild = nullptr;
    bool mohPlaying = false;
    TerminalChannel* mohPlayer = nullptr;
    QList<TerminalChannel*> alarmHelpers;
    QList<TerminalChannel*> linkedRx;
    QList<TerminalChannel*> linkedTx;
    TerminalChannel* bssPreferredTxPartner = nullptr;
    TerminalChannel* bssGroupSwitchRadio = nullptr;
    int bssMode_ = 0; // the member `bssMode`; the accessor of that name adds the switch default
    P1Protocol::P1CID bssActiveSubchannelId_ = 0;
    bool answered = false;
    bool isSessionChannel = false;
    bool indirect = false;
    bool ownPowerSwitch = false;
    bool configFlag = false;
    bool ownSimplexOn = false;
    bool handsetWaiting = false;
    bool alarmCallback = false;
    bool alarmCall = false;
    QString alarmPaths;
    int ownAlarmId = -1;
    int alarmPathTime = 0;
    int alarmRepeatCount = 0;
    bool alarmSirenTimerStarted = false;
    bool alarmHangupAllowed = false;
    QTimer* alarmSignalTimer = nullptr;
    QTimer* handsetStillOnBaseTimer = nullptr;
    bool heldLocally = false;
    // The call's last hold information said the peer holds it (the hold tone plays here).
    bool heldByPeer = false;
    qint64 holdStartMs = 0;
    qint64 activationRequestMs = 0;
    qint64 sessionStartMs = 0;
    qint64 connectedMs = 0;
    qint64 autoRedialMs = 0;
    qint64 alertingStartMs = 0;
    qint64 radioAlertStartMs = 0;
    qint64 radioAlertEndMs = 0;
    qint64 alarmReleasedMs = 0;
    qint64 callStartedMs = 0;
    qint64 callEndedMs = 0;
    qint64 rxCallStartedMs = 0;
    qint64 rxCallEndedMs = 0;
    // Twins of the stamps above on the monotonic clock (monotonicNowMs): the time-outs use
    // these, so a step of the wall clock ends no call.
    qint64 sessionStartMono = 0;
    qint64 connectedMono = 0;
    qint64 alertingStartMono = 0;
    quint8 deactivationCause = 16;
    bool deactivationRequested = false;
    float playVolume = 0;
    float talkVolume = 0;
    float acousticVolume = 0;
    float selflistenVolume = 0; // dB, set by the radio parameters dialog
    // The acoustic signal that rings for incoming calls (0: none).
    int incomingVoiceEvent = 0;
    QTimer* bearingTimer = nullptr;
    QString fileName;
    int fileParam = -1;
    bool radioToTelSingle_ = false; // the member `radioToTelSingle`
    bool autoPtt = false;
    QTimer* rxCallStartDelayTimer = nullptr;
    QTimer* rxCallEndDelayTimer = nullptr;
    QVector<QTimer*> vadTimers;
    bool voiceEventFlag = false;
    bool eavesdropper = false;
    bool selectedInDesigner_ = false; // the member `selectedInDesigner`
    QByteArray deviceIndicators;
    bool ownConfOn = false;
    int conferenceId_ = -1; // the member `conferenceId`
    bool muted = false;
    std::array<int, 2> emergencyMenuIds{{-1, -1}};
    std::array<quint8, 4> auxEncoderStatus{{0, 0, 0, 0}};
    // A speaker's own control word from its last encoder report: the volume goes into the top byte.
    quint16 speakerControlCode = 0;
    quint8 speakerControlByte = 0;
    int vadMode = -1;
    bool answerOnRxVoice = false;
    TerminalChannel* helpedChannel = nullptr;
    TerminalChannel* helperChannel = nullptr;
    QList<TerminalChannel*> helperList;
    QList<TerminalChannel*> heldForCall;
    bool inspection = false;

    // ---- identity and state ----------------------------------------------------------------
    QString buttonID() const;
    int radioGroupID() const;
    void setBssGroupId(uint id) { bssGroupId = id; }
    int buttonKind() const;
    ZURV::ButtonLogicState logicState() const;
    ZURV::ButtonLogicState logicStatePtt() const;
    ZURV::ButtonLogicState logicStateRx() const;
    ZURV::ButtonLogicState logicStateTx() const;
    // No call, and on a radio no side on or coming: nothing to end.
    bool isIdle() const;
    bool isUsable() const;
    // Whether the subchannel position (0 to 3, not a channel id) has a receive or transmit channel.
    bool isRadioChannelAvailable(uint index) const;
    P1Protocol::P1CID rxChannelId(int index) const;
    P1Protocol::P1CID txChannelId(int index) const;
    bool selcalInProgress() const;
    void setSelcalInProgress(bool on);
    QVariant rxButtonProperty(const char* name) const;
    QVariant txButtonProperty(const char* name) const;
    bool rxAlertOn() const;
    bool txAlertOn() const;
    bool alertOn() const { return rxAlertOn() || txAlertOn(); }
    void setStandbySwitch(bool on);
    int freePttEvent() const;
    bool isMuted() const { return muted; }
    void setMuted(bool on);

    // ---- call button ---------------------------------------------------------------------
    bool alerting() const;
    void setAlerting(bool on);
    bool alertingSimulated() const;
    void simulateAlerting();
    bool isButtonDown() const;
    bool autoanswer() const;
    bool emergency() const;
    bool confCircular() const;
    bool dtmfNeedDialer() const;
    bool requireRxVadEvents() const;
    QString dtmf() const;
    QString calledResources() const;
    int alarmMode() const;
    bool hasAlarmMode() const { return alarmMode() != 0; }
    int alarmId() const;
    void setAlarmSignalTimeout(int ms);
    int calledListIndex() const;
    void setEavesdropOn(bool on);
    void setPriorityOn(bool on);
    void setIntrusionOn(bool on);
    void setReleaseCode(int code, uint n);
    bool intrusionOn() const;
    bool simplexOn() const;
    void indicateOverloaded();
    void indicateOverloadedShort();
    void setOnHoldLocally(bool on);
    bool isOnHoldLocally() const;
    bool isHeldByPeer() const;
    QString buttonDisplayName() const;
    void setButtonDisplayName(const QString& name, bool flag);
    void setReferMark(bool on);
    QHash<QString, ZURVButton::SaoAlarmCallStatus> alarmCallStatuses() const;
    void setAlarmCallStatus(const QString& path, ZURVButton::AlarmCallStatus status, qint64 time);
    void buttonClicked();
    void setEmergencyAnsweredMark(bool on);

    // ---- conference and hold ----------------------------------------------------------------
    bool confOn() const;
    void setConfOn(bool on);
    int conferenceId() const { return conferenceId_; }
    void setConferenceId(int id);
    bool isOnHold() const;

    // ---- called status ------------------------------------------------------------------------
    P1Protocol::P1AddressStatus calledStatus(P1Protocol::P1CID subchannelId) const;
    void setCalledStatus(P1Protocol::P1AddressStatus status, P1Protocol::P1CID subchannelId);

    // ---- ED-137 ----------------------------------------------------------------------------
    QString ed137Frequency(bool rx, int index) const;
    int ed137CalledIndex(const QString& address, bool resolve) const;

    // ---- parameters and PTT buttons ----------------------------------------------------------
    QString callerParamsText(bool leadingSeparator) const;
    QString calledParamsText(bool leadingSeparator) const;
    QVector<uchar> vexaPttButtonList(uint device, bool sorted) const;

    // ---- device control records ----------------------------------------------------------------
    void setDevCtlStatus(const P1Protocol::P1MSGDevCtlStatus& status);
    void setDevCtlInfo(const P1Protocol::P1MSGDevCtlInfo& info);
    // The instructor's own PTT key on a dual headset: bit 0 of the last device status.
    bool instructorPttOn() const;
    // How many other positions receive the channel, on the receive button of a standard radio
    // that asks for it (rxPreventOff); rxPreventOffLocal alone always shows none.
    void showChannelUsage(int usageCount, uint channelId);

    // ---- session-mode predicates ------------------------------------------------------------
    // The call-mode keywords of the session: the text of the last status's caller address.
    QString sessionModeText() const;
    bool isEavesdrop() const;
    // The PTT needs no confirmation round from the server: the channel holds its own session in
    // media mode 5 (a radio-access call; low three bits of the session mode), or, for an ED-137
    // radio, its parent is such a session or it holds receive or transmit subchannel sessions.
    // This is also the conference GUI's radio-access-call check. Unlike a check on the incoming
    // session flag alone, a panel channel that is setting up or holding its own session in media
    // mode 5 counts too: its PTT and intercom key must then act at once like a session channel's.
    bool pttTakesEffectAtOnce() const;
    bool isPriority() const;
    bool isIntrusion() const;
    bool isIntrusionDuplex() const;
    bool isIntercept() const;
    bool isSimplex() const;
    bool halfduplex() const;
    bool isMonitoringOnly() const;
    bool isIntrusionSession() const { return isSessionChannel && isIntrusion(); }
    bool isSimplexSession() const { return isSessionChannel && isSimplex(); }
    bool isGeneralDocChannel() const;
    bool talksNow() const;
    void setEavesdropper(bool on) { eavesdropper = on; }

    // ---- logic states and call bookkeeping ----------------------------------------------------
    ZURV::ButtonLogicState setLogicState(ZURV::ButtonLogicState state);
    void setLogicStatePtt(ZURV::ButtonLogicState state);
    void setLogicStateRx(ZURV::ButtonLogicState state);
    void setLogicStateTx(ZURV::ButtonLogicState state);
    void setLogicStateSubchannel(int subchannel, ZURV::ButtonLogicState state, bool isRx);
    void setSeslessFlags(int subchannel, uint flags);
    void setMediaState(uchar media, int rxTxMode);
    void unlinkIncomingChannel(TerminalChannel* channel, uint side);
    void radioRxCallForcedStart();
    void radioRxCallForcedEnd();

    // ---- session status and info ----------------------------------------------------------
    void setSessionStatus(const P1Protocol::P1StatusChannel& status,
                          const QList<P1Protocol::P1CID>& txMixedSessions);
    void setSessionInfo(const P1Protocol::P1InfoChannel& info, bool storeOnly, int rxTxMode);
    void applyReferStatus(const P1Protocol::P1InfoChannel& info);

    // ---- VAD -------------------------------------------------------------------------------
    void requestVad(int mode);
    void setVadActivity(bool rx, bool tx);

    // ---- radio features -----------------------------------------------------------------------
    bool bssSwitch() const;
    bool isBssOn() const;
    void setBssOn(bool on);
    void clickRadioBss(bool on);
    void clickRadioBssPriority(bool on);
    bool isBssPrioOn() const;
    void setBssSupportPrio(bool on);
    bool radioBssActive() const;
    bool setRadioBssActive(bool active);
    int bssMode() const;
    void setBssMode(int mode);
    P1Protocol::P1CID bssActiveSubchannelId() const;
    bool setBssActiveSubchannelId(P1Protocol::P1CID id);
    bool followsBssSubchannel() const;
    void setBssPreferredTx(TerminalChannel* partner, bool clear);
    P1Protocol::P1CID activeSubchannelId(bool flag) const;
    P1Protocol::P1CID activeSubchannelIdRx(bool flag, bool flag2) const;
    int activeSubchannelIndex() const;
    int activeSubchannelIndexRx() const;
    int rxDelayedMuxValue() const;
    int subchannelLogicState(P1Protocol::P1CID id) const;
    P1Protocol::P1AddressStatus subchannelCalledStatus(int position) const;
    void setSubchannelChannelId(int position, P1Protocol::P1CID id, bool rx);
    void setStandby(uint channel, uchar standby);
    // A standard radio with only its first channel while "RadioReserveRS" is on changes its main
    // and reserve set inside the radio (RADIO_RS); the dialog, the panel's switch and the indicator
    // all follow this rule.
    bool reserveInsideRadio() const;
    bool reserveSwitchInSession() const;
    void showReserveActive(bool reserve);
    bool powerSwitch() const;
    void setBearingAddress(const QString& address);
    int rteMode() const;
    void setRteMode(int mode);
    bool rteModeAbove2() const { return rteMode() > 2; }
    int rteSecondByte() const;
    void setRteSecondByte(int value);
    // Squelch code as the server last reported it for a standard radio (0 none, 1 off, 2 on,
    // 3..103 a level of 0..100 %); 0 for every other kind.
    uchar squelchState() const;
    void setSquelchState(uchar code);
    uchar radioSquelch() const { return squelchState(); }
    bool isRadioSquelchLinear() const { return squelchState() > 2; }
    int rteModeNormal() const;
    int rteModeSelcal() const;
    bool rteModesDiffer() const;
    void setRxPreventIndicator(bool on, P1Protocol::P1CID subchannel);
    bool rxPreventedAndReceiving() const;
    bool rxMediaOn(bool withSelfListening) const;
    bool txMediaOn() const;
    bool isPowerOn(P1Protocol::P1CID subchannel) const;
    void setPowerStatus(bool on, P1Protocol::P1CID subchannel);
    P1Protocol::P1ParamCode liStatus(P1Protocol::P1CID session, P1Protocol::P1CID subchannel) const;
    // The last record of one information kind on the session, or on any session with session 0;
    // nullptr while none came.
    const P1Protocol::P1InfoChannel* findInfo(quint16 kind, P1Protocol::P1CID session = 0) const;
    // As findInfo(), but a record with nothing reported in it (the record's defaults) while none came.
    P1Protocol::P1InfoChannel infoOf(quint16 kind, P1Protocol::P1CID session = 0) const;
    void setLIStatus(P1Protocol::P1ParamCode status, P1Protocol::P1CID subchannel);
    bool isOnReserve() const;
    void startBearingTimer();
    void stopBearingTimer();
    bool generatorState() const;
    void setGeneratorState(bool on, bool silent);
    bool selcalOn() const;
    void setSelcalOn(bool on);
    bool selfListening() const;
    void setSelfListening(bool on);
    // What the channel is heard at: its play volume, raised by the self-listening volume while
    // self-listening is on.
    float heardPlayVolume() const { return playVolume + (selfListening() ? acousticVolume : 0.0f); }
    uchar retranslateMode() const;
    void toggleRetranslateMode(bool full);
    bool radioToTel() const;
    void toggleRadioToTel();
    void cancelRadioToTelMode();
    bool radioToTelSingle() const;
    void setRadioToTelSingle(bool on);
    void clickRadioRx();
    void clickRadioTx();
    void clickRadioMain();
    void pressRadioMain();
    void releaseRadioMain();
    bool pttSwitch() const;
    bool hasBssOrPttSwitch() const;
    bool tetraMode() const;
    bool listenOnly() const;
    int carrierSpacing() const;
    bool pttOnAllChannels() const;
    QStringList dependentList() const;
    bool splitAllowed() const;
    bool globalHeadsetAllowed() const;
    bool hasRxPriority() const;
    void setRxPriority(bool on);
    bool rxPreventOff() const;
    bool rxPreventOffLocal() const;
    bool rxActivateWithTx() const;
    bool sendBearing() const;
    QString bearingAddress() const;
    QString title(bool simplified, bool withFrequency) const;
    void setRadioTitle(const QString& title);
    QString radioTransferKey() const;
    QString radioChannelsText() const;
    QString subSessionName(uint n) const;

    // ---- devices -------------------------------------------------------------------------------
    int vexaListener() const;
    void setVexaListener(int id);
    int vexaTalker() const;
    void setVexaTalker(int id);
    int vexaPtt() const;
    void setVexaPtt(int id);
    QStringList vexaPttList() const;
    void setVexaPttList(const QStringList& list);
    QString vexaPttButtonList() const;
    void setVexaPttButtonList(const QString& text);
    void setVexaPttButtonList(uint deviceId, const QVector<uchar>& buttons);
    QMultiMap<uint, uchar> vexaPttButtons() const;
    int pttPriority() const;
    double vexaPlayVolume() const;
    double vexaTalkVolume() const;
    void setVexaChannelsInfo(const QMap<int, QString>& info);
    void setMuxedVexas(const QMap<uint, QString>& rx, const QMap<uint, QString>& tx);
    bool hasVexaButtons(int n) const;
    bool isVexaRgbButton(int n) const;
    QPair<quint32, quint16> lastVexaButtonStatus(uchar button) const;
    QList<VexaButtonStatus> vexaButtonStatuses() const { return buttonStatusById.values(); }
    void saveVexaDevicesForBss(uint listener, uint talker);
    void restoreVexaDevicesForBss();
    void setTemporaryVexaDevices(uint listener, uint talker);
    void restoreTemporaryVexaDevices();
    int savedTemporaryVexaTalker() const;
    void switchTalkerForPtt(uint talker);
    void restorePttSwitchTalker();
    void setInstalledVexaDevices(uint listener, uint talker);
    void restoreInstalledVexaDevices();
    void splitDevices(uint listener, uint talker);
    void restorePresplitDevices();
    // Global handset and headset: the own devices are saved once, then the given ones apply.
    void presetDevices(uint listener, uint talker);
    void restorePresetDevices();
    void setDualHeadsetDevices(int listener, int talker, const QVector<uint>& pttDevices);
    void restoreDualHeadsetDevices();
    void saveOriginalDevices();
    void restoreOriginalDevices();

    // ---- addresses, called lists, channel ids ---------------------------------------------
    QString callerAddress(bool all, int index, bool withDefault) const;
    QString calledAddress(bool all, int index, bool resolve) const;
    QString ed137Address(bool rx, int index, bool resolve) const;
    bool ed137SameRxTxAddress() const;
    bool isRtpChannel() const;
    void copyCalledAddressFrom(TerminalChannel* other);
    bool isDocumentationTarget() const;
    bool isBoardOrTrunkResource(int index) const;
    int alarmIdFromCaller() const;
    void setAlarmIdInCaller(int id);
    QString callerParam(const QString& key) const { return callerParams.value(key); }
    bool hasCallerParam(const QString& key, bool nonEmpty) const;
    void setCallerParam(const QString& key, const QString& value, bool remove);
    void setCallerParams(const QString& text);
    void setCalledParams(const QString& text);
    bool isSimultaneousCall() const;
    int calledResourceId(int index) const;
    void resetCalledListIndex(bool firstEntry);
    int firstFreeCalledIndex(bool ignoreStatus) const;
    bool advanceToNextCalledListIndex(bool ic, bool rx);
    bool selectCalledAddress(int index, bool force);
    // Who transferred the call this button shows (empty when nobody did); a change is announced
    // with referrerChanged.
    QString referrer() const { return m_referrer; }
    void setReferrer(const QString& referrer);
    int calledIndexOf(const QString& address, bool resolve) const;
    QStringList circularList() const;
    bool hasCircularList() const { return !circularList().isEmpty(); }
    QStringList alarmPathsExclusions() const;
    QVector<int> ed137CalledIndexes(const QString& address, bool rx, bool resolve) const;
    QVector<P1Protocol::P1CID> channelIDs(P1Protocol::P1CID exclude, int mode) const;
    // The last session status held for a P1 channel id; the channel's own for 0 or an unknown id.
    P1Protocol::P1StatusChannel subchannelStatus(P1Protocol::P1CID id) const;
    QVector<P1Protocol::P1CID> mixedSessions(P1Protocol::P1CID subchannel) const;
    QVector<P1Protocol::P1CID> mixedSessionsOfSession(P1Protocol::P1CID session) const;
    void onMixerAffectedSessions(const P1Protocol::P1MuxList& sessions);
    void linkChannel(TerminalChannel* ch, int direction);
    QList<TerminalChannel*> linkedChannels(bool rx) const { return rx ? linkedRx : linkedTx; }
    TerminalChannel* firstLinkedChannel(bool rx) const;
    int linkDirection(TerminalChannel* ch) const;

    // ---- settings, counters, indicators -------------------------------------------------------
    float radioFrequency() const;
    QString radioFrequencyText() const;
    void setRadioFrequency(float frequency);
    bool radioFrequencyInit() const;
    bool radioFrequencyChangeAllowed() const;
    void setVoiceDetectFlashTimeout(int ms);
    void setPttStuckTime(int ms);
    void setPttStuckReleaseTime(int ms);
    void setRxCallEndDelay(int ms);
    void setMissedIndicationTimeout(int ms);
    void setRejectedIndicationTimeout(int ms);
    void startHandsetStillOnBaseTimer(int ms);
    int missedCallsCount() const;
    int rejectedCallsCount() const;
    void incrementMissedCalls();
    void incrementRejectedCalls();
    void resetMissedCalls();
    void resetRejectedCalls();
    bool autoRedial() const;
    void setAutoRedial(bool on);
    int maxCallSilenceMs() const;
    void setMaxCallSilence(int value);
    bool muteIncomingCall() const;
    void setMuteIncomingCall(bool on);
    bool parallelChannel() const;
    bool playMoh() const;
    void setSimplexOn(bool on);
    bool shortdocAllowed() const;
    bool volumeAllowed() const;
    bool volumeAdjustAllowed() const;
    bool selectedInDesigner() const;
    void setSelectedInDesigner(bool on);
    void setNacMark(bool value, bool force);
    void setEmergencyMenuSlot(int first, int second) { emergencyMenuIds = {{first, second}}; }

    // ---- device channels ---------------------------------------------------------------------
    bool isDeviceChannel() const { return kind == 0 || kind == 5 || kind == 123; }
    bool isSpeaker() const;
    bool isHandset() const;
    bool isHeadset() const;
    bool isListenerDevice() const;
    bool isTalkerDevice() const;
    bool isMicrophone() const;
    QString deviceName() const;
    QString deviceDisplayName() const;
    bool isAuxControl() const;
    bool isAuxControlB() const;
    bool isMHubControl() const;
    bool hasAuxPowerStatus() const;
    bool pttButtonsAllDown(const VexaButtonStatus& status) const;
    // A device (VEXA, audio or auxiliary) that has reported at least n PTT inputs of its own.
    bool hasPttInputs(int n) const;
    bool isPttButtonSelectable(uchar buttonId) const;

signals:
    void LogMsg(QString msg);
    void logicStateChanged(ZURV::ButtonLogicState logicState, ZURV::ButtonLogicState prevLogicState);
    void logicStateRxChanged(ZURV::ButtonLogicState logicState, ZURV::ButtonLogicState prevLogicState);
    void logicStateTxChanged(ZURV::ButtonLogicState logicState, ZURV::ButtonLogicState prevLogicState);
    void logicStatePttChanged(ZURV::ButtonLogicState logicState, ZURV::ButtonLogicState prevLogicState);
    void vexaChannelUpDown(P1Protocol::P1ChannelStatus signallingStatus);
    void vexaChannelFirstUp();
    void sendRadioBearing(P1Protocol::P1Mode pttOn, P1Protocol::P1Frequency radioFreq,
                          P1Protocol::P1AddressID address, P1Protocol::P1IPPort port);
    void mixerAffectedSessions(P1Protocol::P1MuxList sessions);
    void flashingChanged(bool flashing);
    void retranslateChanged(uchar mode, uchar prevmode);
    void radioToTelChanged(bool radioToTelOn);
    void radioToTelSingle_PartyChannelChanged(TerminalChannel* rttsChan, TerminalChannel* prevRttsChan);
    void alertingChanged(bool alerting, bool isrx);
    void mediaVadRxStatusChanged(bool vadOn);
    void calledStatusChanged(P1Protocol::P1AddressStatus status, P1Protocol::P1AddressStatus prevstatus,
                             P1Protocol::P1CID subchannelId);
    void radioStandbyActiveChanged(P1Protocol::P1CID channelIdRx, P1Protocol::P1CID channelId,
                                   P1Protocol::P1CID prevChannelIdRx, P1Protocol::P1CID prevChannelId);
    void radioLIStatusChanged(P1Protocol::P1ParamCode status, P1Protocol::P1ParamCode prevstatus,
                              P1Protocol::P1CID subchannelId);
    void radioPowerStatusChanged(bool status, bool prevstatus, P1Protocol::P1CID subchannelId);
    void radioBssSwitched(bool bssOn);
    void radioBssModeChanged(BSSMode mode, BSSMode prevMode);
    void radioSelcalSwitched(bool selcalOn);
    void radioFrequencyChanged(float frequency);
    void referrerChanged(QString referrer);
    void referStatusChanged(QString referAddr, bool refOwner, bool refCompleted, bool refCompletedOk);
    void callStarted();
    void callEnded();
    void radioRxCallStarted();
    void radioRxCallEnded();
    void listenerAssignmentChanged(P1Protocol::P1CID oldId, P1Protocol::P1CID newId);
    void talkerAssignmentChanged(P1Protocol::P1CID oldId, P1Protocol::P1CID newId);
    void alarmSignalTimedOut();
    void handsetStillOnBaseTimedOut();
    void voiceEventPlaybackFinished();
    void vadRequired(SessionRxTxMode mode);
    void maxCallSilenceReached(SessionRxTxMode mode);
    void answeredChanged(bool isAnswered);
    void holdStateChanged(bool holdOn);
    void muteStateChanged(bool muted);
    void generatorStateChanged(bool on);
    void displayBrightnessAvailable();
    void displayBrightnessChanged(int value);
    void speakerVolumeChanged(int value);

private slots:
    void int_sendRadioBearing();
    void int_radioAlertingChanged(bool alertOn, bool isrx);
    void int_radioStandbyActiveChanged(uint channelIdRx, uint channelId, uint prevChannelIdRx, uint prevChannelId);
    void on_radioRxCallStartDelayTimer(QString src);
    void on_radioRxCallStartDelayTimer();
    void on_radioRxCallEndDelayTimer();
    void on_vadTimerTimeout();

private:
    ZURVButton* button() const;
    ZURVRadioStation* radio() const;
    ZURVRadioStationGgs* ggs() const;
    ZURVRadioStationEd137* ed137() const;
    ZURVRadioStationCore* stationCore() const;
    QWidget* radioWidget() const;
    ZURVSubButtonBase* mainSubButton() const;
    ZURVSubButtonBase* rxSubButton() const;
    ZURVSubButtonBase* txSubButton() const;
    ZURVSubButtonBase* bssSubButton() const;
    bool hasWidgetOfKind() const;
    // A getter of the call button or the radio station, or the default without one.
    template <class Getter, class R>
    R fromButton(Getter getter, R def) const
    {
        auto* b = button();
        return b ? R((b->*getter)()) : def;
    }
    template <class Getter, class R>
    R fromRadio(Getter getter, R def) const
    {
        auto* r = radio();
        return r ? R((r->*getter)()) : def;
    }
    bool widgetBool(const char* name) const;
    void log(const QString& text) { emit LogMsg(text); }
    bool hasLinkedSessions() const;
    bool receiveActivity(const P1Protocol::P1InfoChannel& info) const;
    bool transmitMediaMark(const P1Protocol::P1InfoChannel& info) const;
    const P1Protocol::P1InfoChannel* radioFlagsOfSubchannel(P1Protocol::P1CID subchannel) const;
    static quint64 sessionKindKey(P1Protocol::P1CID session, quint16 kind);
    void endRxCall(const QString& text, qint64 endedMs);
    void startRxCall(const QString& text);
    void startTxCall();
    void endTxCall();
    QString vadTimersText() const;
    // Saved device sets on the widget.
    bool savedProperty(const char* name) const;
    void saveAndAssignListener(const char* name, uint listener, bool assignAlways);
    void saveAndAssignTalker(const char* name, uint talker, bool assignAlways);
    void restoreSet(const char* listener, const char* talker, const char* pttList);
    QString calledEntry(const QString& list, int index) const;
    QString resolveCalled(const QString& text, const QString& resources) const;
};

// Milliseconds on a clock that never steps; only differences mean anything.
qint64 monotonicNowMs();

// The list without repeated entries, first occurrence kept, order preserved.
QList<TerminalChannel*> uniqueChannelList(const QList<TerminalChannel*>& list);
QStringList uniqueStringList(const QStringList& list);
bool hasAudioTalkerMarker(const QString& name);
bool hasAudioListenerMarker(const QString& name);
bool vexaListenerKind(const QString& name, int* position);
bool vexaTalkerKind(const QString& name, int* position);
QString audioDeviceKindName(const QString& name);
QString getVexaDisplayName(const QString& name, int position);
QString stringListToString(const QStringList& list);
QString radioStationChannelIdsText(ZURVRadioStation* station);

// Whether a P1 channel id belongs to the receive (transmit) side of the channel.
bool isRxChannelId(const TerminalChannel* channel, P1Protocol::P1CID id);
bool isTxChannelId(const TerminalChannel* channel, P1Protocol::P1CID id);

// The caller-ID table: a positive number to a caller text (filled from the section "aons").
extern QMap<int, QString> aonsTable;
// The carrier spacing chosen on the main window (0 at start).
extern int carrierSpacingValue;
