#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "channel/terminalchannel.h"
#include "core/numberlists.h"
#include "core/statustexts.h"
#include "BSS/source/bssprocessor.h"

class QLabel;
class QTimer;
class SaoAlarmList;
struct SaoAlarmPath;
struct ResourceRecord;
class ZURVButton;
class ZURVRadioStation;
class ZURVRadioStationEd137;
class ZURVRadioStationGgs;
class ShortdocLogger;
class ChannelStats;
class ChannelRetranslationStats;
class COperativeSetup;

namespace TerminalP1Namespace {
class TerminalP1Processor;
}

// The stored device settings of one channel key of the operator's settings file.
struct ChannelDeviceSettings
{
    int talkDeviceId = -1;
    int playDeviceId = -1;
    QString pttDeviceList; // device ids separated by ","
    QString pttButtonList;
    bool muteIn = false;
    int inEvid = 0;
    float talkValue = 0;
    float playValue = 0;
};

// One acoustic signal of the operator's settings.
struct CAcousticVoice
{
    int eventId = 0;
    QString name;
    float level = 0;
    bool muted = false;
    bool mutedG = false;
    bool mutedR = false;
    bool preferred = false;
    int device = -1;
};

// Owns every channel of the panel and every table that links channels to P1 commands,
// sessions and addresses; turns operator actions into P1 commands.
class TerminalChannelManager : public QObject
{
    Q_OBJECT
public:
    using TerminalP1Processor = TerminalP1Namespace::TerminalP1Processor;
    // Which logic state of a radio changed: its own or its PTT sub-button's.
    enum LogicStateType { LogicStateOwn = 0, LogicStatePttButton = 1 };

    TerminalChannelManager(TerminalP1Processor* p1, SaoAlarmList* alarms, QStringList* mainList,
                           QObject* parent);
    ~TerminalChannelManager() override;

    // ---- state ------------------------------------------------------------------------------
    int interceptChannelId = 0;
    TerminalP1Processor* p1 = nullptr;
    SaoAlarmList* alarms = nullptr;
    // The main window's role names, joined for the operator status.
    QStringList* mainList = nullptr;
    QMultiHash<int, TerminalChannel*> channels;
    QHash<uint, TerminalChannel*> pendingCommands;
    QHash<uint, TerminalChannel*> sessionChannels;
    QVector<uint> pendingDeactivations;
    QHash<uint, uint> sessionChannelIds;
    QHash<uint, QString> sessionAddresses;
    QMultiHash<QString, TerminalChannel*> addressChannels;
    QList<TerminalChannel*> indirectCalls;
    QHash<QString, QStringList> remoteQueues;
    QHash<QString, TerminalChannel*> radioTransfers;
    bool mixUpdatesSuspended = false;
    bool guiReady = false;
    QVector<P1Protocol::P1StatusAddress> pendingAddressStatuses;
    COperativeSetup* operativeSetup = nullptr;
    // The configured acoustic signals, held by value (the accessor hands out the list itself).
    QList<CAcousticVoice> acousticSignals;
    const int dynamicChannelId = 2147483647;
    QTimer* outgoingCallsTimer = nullptr;
    QTimer* autoredialTimer = nullptr;
    QTimer* autoreferTimer = nullptr;
    QTimer* operatorStatusTimer = nullptr;
    QTimer* vexaInfoTimer = nullptr;
    QTimer* eavesdropUpdateTimer = nullptr;
    QTimer* eavesdropResumeTimer = nullptr;
    QTimer* voiceEventTimer = nullptr;
    QTimer* addressStatusTimer = nullptr;
    QTimer* conferenceUpdateTimer = nullptr;
    // Kept for the alarm record and subscription refreshes, which have nothing to do here.
    QTimer* alarmRecordIncomingTimer = nullptr;
    QTimer* alarmSubscriptionTimer = nullptr;
    QTimer* bssGroupUpdateTimer = nullptr;
    // Refreshes the operator devices' button colours.
    QTimer* delayedActionTimer = nullptr;
    QString referName;
    QString referAddress;
    QString referBackupName;
    QString referBackupAddress;
    QList<TerminalChannel*> referGroup;
    // Kept as button ids: a backup outlives the channels of a reload.
    QStringList referBackupGroup;
    bool addToConferenceMode = false;
    // The short documentation recorders "shortdoc_rec_tel" and "shortdoc_rec_rad".
    TerminalChannel* docChannel1 = nullptr;
    TerminalChannel* docChannel2 = nullptr;
    TerminalChannel* incomingAlarmRecorder = nullptr;
    TerminalChannel* referChannel = nullptr;
    // Call bookkeeping: the channel whose widget is shown selected after its call ended.
    TerminalChannel* lastEndedCallChannel = nullptr;
    ShortdocLogger* shortdocLogger = nullptr;
    ChannelStats* channelStats = nullptr;
    ChannelRetranslationStats* retranslationStats = nullptr;
    TerminalChannel* generatorChannel = nullptr;
    QList<TerminalChannel*> generatorChannels;
    QHash<TerminalChannel*, QList<TerminalChannel*>> alarmStatusLists;
    QString referMsgId;
    QTimer* referMsgIdClearTimer = nullptr;
    // The dual-headset pair.
    TerminalChannel* muxPairA = nullptr;
    TerminalChannel* muxPairB = nullptr;
    QHash<TerminalChannel*, QObject*> delayedListenerTimers;
    int bssGroupLimit = 1000;
    TerminalChannel* echoListener = nullptr;
    TerminalChannel* echoTalker = nullptr;
    QTimer* echoTimer = nullptr;

    // Set by a window that runs its own conferences (the conference GUI): switching the
    // create mode off then leaves the conference manager's conferences alone.
    bool keepConferencesOnCreateOff = false;
    TerminalChannel* transferSource = nullptr;
    // When the short documentation recorder last came up (ms since the epoch, 0: never).
    qint64 shortdocRecordingStartMs = 0;
    // Conference room and short documentation: the channel id of the position's indirect calls,
    // whether a documentation recorder runs, and the request for the recorders' current files
    // (answered by FILE_INFO).
    uint indirectChannelId = 0;
    bool hasChannel(const TerminalChannel* channel) const; // held under any id, 0 included
    bool isShortdocRecording() const;
    void requestShortdocFileInfo();
    QString lastOperatorStatus;
    bool dualHeadsetPresent = false;
    // The colour last sent to each button of each operator device, for the device's session it
    // went to: a device that comes back in a new session (replugged, or after a loss of the
    // link or a reload) shows none of them.
    struct SentButtonColours
    {
        uint session = 0;
        QHash<uchar, quint32> colours; // button -> RGB
    };
    QHash<uint, SentButtonColours> sentButtonColours; // device id -> what it was sent

    // Main window state the mixing levels read.
    float radioVolumeOffset = 0;
    float telephoneVolumeOffset = 0;
    float extraVolume = 0;
    int dualHeadsetMode = 0;
    bool splitMode = false;
    // The operator whose settings file is open (below 1: none).
    int currentOperatorId = 0;

    // ---- lifecycle --------------------------------------------------------------------------
    void init(bool hard);
    void setGuiReady(bool ready);
    void setShutdownInProgress(bool on);
    void restoreReferBackup();
    void clearReferBackup();
    void saveReferSnapshot();
    void setReferState(const QString& text);
    void clearReferGroup(bool keepMarks);

    // ---- registry and sessions ---------------------------------------------------------------
    void addSession(uint session, TerminalChannel* channel, uint channelId, const QString& key);
    int removeSession(uint session);
    bool deleteChannel(TerminalChannel* channel);
    int unbindChannelSessions(TerminalChannel* channel);
    int unregisterPendingCommands(TerminalChannel* channel);
    int removePendingCommand(uint cmdId);
    TerminalChannel* channelBySession(uint cmdId, uint session) const;
    uint channelSessionId(TerminalChannel* channel, bool followOwner, bool rx) const;
    uint sessionOfSubchannel(TerminalChannel* channel, uint subchannelId) const;
    uint sessionForChannelKey(TerminalChannel* channel, const QString& key) const;
    TerminalChannel* channelForButton(QObject* widget) const;
    TerminalChannel* channelForRadioStation(QObject* widget) const;
    TerminalChannel* channelForEd137Station(QObject* widget) const;
    TerminalChannel* channelForGgsStation(QObject* widget) const;
    QList<TerminalChannel*> channelList() const { return uniqueChannelList(channels.values()); }
    void clearRadioToTelSingle(TerminalChannel* channel);
    void reregisterChannel(TerminalChannel* channel);

    // ---- creation ----------------------------------------------------------------------------
    TerminalChannel* createButtonChannel(ZURVButton* button);
    TerminalChannel* createRadioChannel(ZURVRadioStation* radio);
    TerminalChannel* createGgsChannel(ZURVRadioStationGgs* station);
    TerminalChannel* createEd137Channel(ZURVRadioStationEd137* station);
    TerminalChannel* createDeviceChannel(P1Protocol::P1CID id, QLabel* label);
    TerminalChannel* createIndirectChannel(P1Protocol::P1CID id);
    TerminalChannel* createIncomingChannel(const P1Protocol::P1StatusChannel& rec);
    TerminalChannel* createEavesdropperChild(TerminalChannel* parentChannel);
    TerminalChannel* createSimcalHelper(TerminalChannel* helpee, const QString& address);
    TerminalChannel* createInterceptChannel(const QString& address);
    TerminalChannel* createAlarmCallbackChannel(P1Protocol::P1CID id, const QString& address, int alarmId);
    TerminalChannel* createAlarmCallChannel(P1Protocol::P1CID id, const QString& address, int alarmId,
                                            int sirenEvent, int sirenInterval, int pathTime,
                                            const QString& playerFile, int pathTarget, uint pathFlags,
                                            const QString& caller, uchar repeatCount);
    TerminalChannel* createDocChannel(const QString& name);
    TerminalChannel* createFileChannel(const QString& name, bool recorder, bool map, int mapIndex,
                                       float playVolume, float talkVolume);
    void removePanelChannels();
    // The call and radio channels of the panel and of run-time calls (the dialer's own excepted).
    QList<TerminalChannel*> panelChannels() const;
    // Ends the sessions of channels about to be deleted (cause 16), those still being activated on their answer.
    void endSessionsOf(const QList<TerminalChannel*>& doomed);
    void resetForLogin();
    void activateDocChannel();
    QList<TerminalChannel*> alarmCallChannels(TerminalChannel* alarmButton) const;
    void setAlarmCallChannels(TerminalChannel* alarmButton, const QList<TerminalChannel*>& list);

    // ---- lists and counts --------------------------------------------------------------------
    QList<TerminalChannel*> activeCallChannels(bool includeWaiting, bool includeHeld) const;
    QList<TerminalChannel*> alertingChannels(bool excludeMuted) const;
    QList<TerminalChannel*> transferCandidates(bool stopAtFirst) const;
    QList<TerminalChannel*> heldCalls(bool includeRemote) const;
    QList<TerminalChannel*> ownTelephoneChannels() const;
    QList<TerminalChannel*> callsInSession(bool radiosOnlyPttMixed) const;
    QList<TerminalChannel*> intercomChannels() const;
    QList<TerminalChannel*> fileChannels(bool excludeDestroyed) const;
    QList<TerminalChannel*> radioGroupChannels(int groupId, TerminalChannel* except) const;
    QList<TerminalChannel*> otherRadioChannels(TerminalChannel* except, bool excludeListenOnly) const;
    TerminalChannel* firstCallInSession(bool includeWaiting) const;
    // The first call of the incoming queue that a global hang-up would reach (the next one it
    // ends when no call is in session), or null.
    TerminalChannel* firstQueuedCall() const;
    TerminalChannel* containsChannel(TerminalChannel* channel) const;
    uint sessionOfChannelId(uint channelId) const;
    int receivingRadioCount(bool stopAtFirst) const;
    QList<TerminalChannel*> radioChannels(bool excludePowerSwitch, bool unique) const;
    QList<TerminalChannel*> radioChannelsInSession() const;
    QList<TerminalChannel*> deviceChannels(bool needActivation) const;
    // The auxiliary devices (kind 123), in registry order: offered after the device channels.
    QList<TerminalChannel*> extraDeviceChannels() const;
    QList<TerminalChannel*> channelsByButtonId(const QStringList& ids, bool anyKind) const;
    QList<TerminalChannel*> monitoringSessionChannels() const;
    int activeCallCount(bool stopAtFirst) const;
    QList<TerminalChannel*> eavesdroppingChannels() const;
    QList<TerminalChannel*> monitoringCallsInSession() const;
    QList<TerminalChannel*> conferenceCalls(bool onlyInSession) const;
    QList<TerminalChannel*> indirectChannelsInCall(bool includeWaiting) const;
    QList<TerminalChannel*> queuedIndirectCalls(bool includeUnanswered) const;
    bool isCallerQueued(TerminalChannel* incoming) const;
    QList<TerminalChannel*> queuedAlarmCalls() const;
    QList<TerminalChannel*> alarmCallbackChannels() const;
    int enqueueIndirectCall(TerminalChannel* incoming);
    QList<TerminalChannel*> mixedChannels(TerminalChannel* channel, P1Protocol::P1CID subchannel) const;
    QList<TerminalChannel*> activeHeadsetDevices() const;
    QList<TerminalChannel*> radiosForPttDevice(uint pttDevice, const QString& deviceName, bool onlyTxMixed) const;
    QList<TerminalChannel*> radiosForPttDeviceChannel(TerminalChannel* device, bool onlyTxMixed) const;
    QList<TerminalChannel*> telephoneChannelsForPttDevice(TerminalChannel* device) const;
    int releaseDependentRadios(TerminalChannel* radio);
    QList<TerminalChannel*> circularListChannels() const;
    QList<TerminalChannel*> alarmButtonChannels(int alarmId) const;
    QList<TerminalChannel*> radioAndIntercomChannels(bool onlyRadioToTel) const;
    QList<TerminalChannel*> pttSwitchRadios() const;
    QList<TerminalChannel*> emergencyMenuChannels(int menuId, int itemId) const;
    QList<TerminalChannel*> otherBssRadios(TerminalChannel* except) const;
    QList<TerminalChannel*> pttSwitchFollowers(TerminalChannel* switchChannel) const;
    QList<TerminalChannel*> radioAndTelephoneChannels() const;
    TerminalChannel* findIncomingIndirectCall(bool indirectOnly, TerminalChannel* channel) const;
    TerminalChannel* firstAnsweredIndirectCall() const;
    TerminalChannel* alarmHelperOwner(TerminalChannel* helper) const;
    TerminalChannel* fpAlarmButton(int alarmId) const;
    uint firstCallChannelId() const;
    // Key: a logic state, or 5/7/8 waiting sessions, 9/10 indirect sessions, 11 auto-redial.
    QHash<uint, int> callStateCounts() const;
    void applyGeneralSettings();
    void setAddToConferenceMode(bool on);
    // Ends the conference of the add-to-conference mode as a whole and the mode with it; the
    // number of its members that had a call or a radio on.
    int endAddToConference();

    // ---- activation and commands ---------------------------------------------------------
    void activateChannel(TerminalChannel* channel, uchar mode, QString subject);
    void deactivateChannel(TerminalChannel* channel, uchar cause, bool immediate, uchar sessionSelector);
    void createSimcalHelpers(TerminalChannel* channel);
    // Moves the channel's activations still waiting for their answer to pendingDeactivations.
    void deferPendingActivations(TerminalChannel* channel);
    // "AUTOREDIAL", "CONF", "INTRUSION", "PRIO", "SIMPLEX" or empty.
    QString callKindKeyword(TerminalChannel* channel, uint session) const;
    static bool isAlarmCall(const P1Protocol::P1StatusChannel& rec);
    static bool isAlarmDestination(const P1Protocol::P1StatusChannel& rec);
    static bool isInterceptCall(const P1Protocol::P1StatusChannel& rec);
    static bool isConferenceCall(const P1Protocol::P1StatusChannel& rec);
    static bool isIntrusionCall(const P1Protocol::P1StatusChannel& rec);
    static bool isPriorityCall(const P1Protocol::P1StatusChannel& rec);
    static bool isSimplexCall(const P1Protocol::P1StatusChannel& rec);
    static bool isEavesdropCall(const P1Protocol::P1StatusChannel& rec);
    bool canActivateCall(TerminalChannel* channel, const QString& subject) const;
    bool hasListenerDevice(TerminalChannel* channel) const;
    bool hasTalkerDevice(TerminalChannel* channel) const;
    TerminalChannel* testListenerChannel() const;
    bool isDualHeadsetChannel(uint channelId) const { return secondaryHeadsetChannel(channelById(int(channelId))); }
    void pttOn(TerminalChannel* channel, uint session);
    void pttOff(TerminalChannel* channel, uint session);
    bool pttAllowed(TerminalChannel* channel) const;
    void holdOn(TerminalChannel* channel);
    void holdOff(TerminalChannel* channel);
    void sendRadioModify(uint session, uchar radioChan, float frequency);
    void setRadioPower(TerminalChannel* channel);
    void setRadioPowerOff(TerminalChannel* channel);
    void setRadioSquelch(TerminalChannel* channel, uchar sqlMode);
    void setRadioStandby(TerminalChannel* channel, uint subchannelId);
    void setRadioReserve(TerminalChannel* channel, uchar intf, uchar chan);
    void setRadioRs(TerminalChannel* channel, uchar mode);
    void setRadioRte(TerminalChannel* channel, uchar rteMode);
    void setRadioSelf(TerminalChannel* channel, uchar mode);
    void sendRadioSelcal(TerminalChannel* channel, const QByteArray& code, uchar flags);
    void holdOffAfterCallEnded(TerminalChannel* ended);
    void activateEd137Subchannel(TerminalChannel* radio, bool rx);
    // Opens every side of an ED-137 radio that is off, as its side keys do; one session serves
    // both sides where they share an address.
    void activateEd137Sides(TerminalChannel* radio);
    // Ends every side of an ED-137 radio that is on or coming, as its side keys do; false when
    // no side was.
    bool deactivateEd137Sides(TerminalChannel* radio, uchar cause);
    bool ed137SideCommandPending(TerminalChannel* radio, bool rx) const;
    // A side's activation refused by the server (a P1 error).
    void refuseEd137Side(TerminalChannel* radio, uint cmdID);
    bool docChannelUp() const;
    void sendDocFileOperation();
    void sendDtmf(TerminalChannel* channel, uchar code, uchar mode, ushort duration);
    void setEchoCancel(TerminalChannel* channel, bool on, int direction);
    void fileOperation(const QString& fileName);
    void fileSeek(TerminalChannel* channel, uint position);
    void sendVadRequest(TerminalChannel* channel, SessionRxTxMode mode);
    void sendQueueInfo();
    // One "QUEIN" entry as id, caller address and name; the address may hold "+" itself.
    static QStringList queueEntryParts(const QString& entry);
    static QString queueAddressEscaped(QString address);
    static QString queueAddressUnescaped(const QString& address);

    // ---- devices ------------------------------------------------------------------------------
    // fallback: 0 none, 1 the listener fallback, 2 the talker fallback.
    TerminalChannel* findDeviceChannel(int id, int fallback) const;
    // The microphone of a spoken alarm message: the talker of the third default device pair.
    TerminalChannel* alarmMicrophone() const;
    // Operator device, auxiliary device and (withFiles) voice-file channels by device name,
    // connected or not; with a filter the caller address must equal it.
    TerminalChannel* deviceChannelByName(const QString& name, bool withFiles, const QString& filter) const;
    TerminalChannel* handsetChannel() const;
    TerminalChannel* channelById(int id) const { return channels.value(id, nullptr); }
    bool isKnownChannel(TerminalChannel* channel) const;
    bool isPendingCommand(uint cmdId) const { return pendingCommands.contains(cmdId); }
    // VEXA device (kind 0), voice file (4) or auxiliary device (123) by its device name.
    TerminalChannel* findDeviceChannelByName(const QString& name, const QString& filter) const
    {
        return deviceChannelByName(name, true, filter);
    }
    TerminalChannel* speakerChannel(bool fallback) const;
    TerminalChannel* microphoneChannel(bool fallback) const;
    TerminalChannel* deviceChannelAtPosition(int position, bool connectedOnly) const;
    TerminalChannel* encoderChannel(int position, bool connectedOnly) const;
    TerminalChannel* connectedHandsetChannel() const;
    TerminalChannel* headsetChannel() const;
    bool hasPrimaryHeadset(TerminalChannel* channel) const { return primaryHeadsetChannel(channel); }
    TerminalChannel* primaryHeadsetChannel(TerminalChannel* channel) const;
    bool hasSecondaryHeadset(TerminalChannel* channel) const { return secondaryHeadsetChannel(channel); }
    TerminalChannel* secondaryHeadsetChannel(TerminalChannel* channel) const;
    TerminalChannel* stereoHeadsetSecondChannel() const;
    // side: 0 both lists hold the address, 1 receive only, 2 transmit only.
    TerminalChannel* findEd137RadioByAddress(const QString& address, int* side) const;
    TerminalChannel* findEd137RadioForStatus(const P1Protocol::P1StatusChannel& rec, int* side) const;
    bool hasOutgoingAlarmRecorder() const;
    void sendChannelMessage(TerminalChannel* channel, const QString& text);
    QList<TerminalChannel*> secondaryHeadsetChannels(const QList<TerminalChannel*>& devices) const;
    TerminalChannel* documentationDeviceChannel(TerminalChannel* channel) const;
    TerminalChannel* auxControlChannel(bool connectedOnly) const;
    void sendDisplayControl(TerminalChannel* channel, const std::array<quint8, 4>& word);
    // A device control word (low byte first) as the display control of the device's session.
    void sendDeviceControl(TerminalChannel* channel, quint32 word);

    // ---- mixing ---------------------------------------------------------------------------------
    bool muxChannel2(TerminalChannel* channel, const QList<TerminalChannel*>& listeners, uchar op, bool sourceRx,
                     bool listenerRx, float level, int levelMode);
    void muxChangeListener(uint session, const QList<uint>& listenerSessions, bool remove);
    void muxSessionToChannels(uint session, const QList<TerminalChannel*>& list, bool remove);
    bool muxChannelToChannel(TerminalChannel* source, TerminalChannel* listener, uchar op, bool sourceRx,
                             bool listenerRx, float level, int levelMode);
    bool muxSetListener(TerminalChannel* channel, TerminalChannel* listenerDevice, bool remove, bool rx,
                        int levelMode = 0, float level = -127.0f);
    bool muxSetTalker(TerminalChannel* channel, TerminalChannel* talkerDevice, bool remove, bool rx);
    void muxAddListenerDelayed(TerminalChannel* radio, bool cancel);
    void setDualHeadsetPair(TerminalChannel* first, TerminalChannel* second);
    void remuxTalker(TerminalChannel* channel);
    QList<uint> sessionsOfChannel(TerminalChannel* channel, bool followOwner, int side) const;
    QList<uint> pttSessionsOfChannel(TerminalChannel* channel) const;
    uint ed137SubchannelSession(TerminalChannel* channel, bool rx, int index) const;

    // ---- per-operator settings --------------------------------------------------------------
    void loadOperativeSetup();
    QString channelKey(TerminalChannel* channel) const;
    ChannelDeviceSettings readChannelDeviceSettings(const QString& channelKey) const;
    void saveChannelDevices(const QString& channelKey, const ChannelDeviceSettings& settings);
    void saveTalkVolume(TerminalChannel* channel);
    void savePlayVolume(TerminalChannel* channel);
    void savePlayDevice(TerminalChannel* channel);
    void saveTalkDevice(TerminalChannel* channel);
    void applyChannelDeviceSettings(ZURVButton* button, TerminalChannel* channel, bool reset);
    void applyRadioDeviceSettings(QObject* radio, TerminalChannel* channel);
    void applyDeviceVolumes(const QString& key, TerminalChannel* channel);
    void resetOperativeSettings();
    // The toolbar's device reset: every stored device choice goes, each channel is back on its configured devices.
    void saveChannelDeviceSettings();
    void saveMuteIncoming(TerminalChannel* channel);
    void saveIncomingVoiceEvent(TerminalChannel* channel);
    void savePttDeviceList(TerminalChannel* channel);
    void savePttButtonList(TerminalChannel* channel);
    void remixTalkDevice(TerminalChannel* channel, int mode, int value, float level);
    QString deviceNameById(int id) const;
    // Named devices of the ids, each with the channel's PTT buttons on it; joined by ",".
    QString deviceListText(const QStringList& ids, TerminalChannel* channel) const;
    // Device id -> display name of every usable operator device.
    void getVexaChannelsInfo(QMap<int, QString>& info) const;
    // -3 listener, -4 talker, -5 PTT device ("*" for several) of the channel.
    void channelDevicesInfo(QMap<int, QString>& info, TerminalChannel* channel) const;
    void buttonDevicesInfo(QMap<int, QString>& info, const ZURVButton* button) const;
    // Operator devices in session, in device order.
    QList<TerminalChannel*> activeDeviceChannels() const;
    CAcousticVoice readAcousticSignal(int eventId, const QString& name);
    int acousticSignalDevice(int eventId) const;
    QString miscValue(const QString& key) const;
    void setMiscValue(const QString& key, const QString& text);
    QList<CAcousticVoice>& acousticSignalList() { return acousticSignals; }
    // The operator's signal settings: test playback into the signal's device, device and level saved.
    void setAcousticTestMode(bool on, int eventId);
    void saveAcousticDevice(TerminalChannel* device, int eventId);
    // ---- emergency menu (terminalchannelmanageremergency.cpp) ----
    // "<keyword>|<scenario>[|<key>]" to the other positions; the key only when above 0.
    void sendEmergencyMessage(const QString& keyword, int scenarioId, int buttonKey, const QString& address);
    // The channels of a scenario's buttons; with a key above 0 only that button's.
    QList<TerminalChannel*> emergencyScenarioChannels(int scenarioId, int buttonKey) const;
    // ---- end of emergency menu ----
    void saveAcousticSignal(const CAcousticVoice& changed);

    // ---- radios, devices, documentation and conferences (session info and status side) -------
    // The main window's radio-to-telephone add mode.
    bool radioToTelAddMode = false;
    // Device id of the room documentation device (-1: none).
    int roomDocumentorId = -1;
    // The encoder's sent-flags, one per device position.
    QSet<int> encoderPositionsSent;
    bool intP1SessionStatus_Radio(TerminalChannel* channel, uint cmdID, P1Protocol::P1StatusChannel rec);
    bool intP1SessionStatus_RadioEd137(TerminalChannel* channel, uint cmdID, P1Protocol::P1StatusChannel rec);
    bool intP1SessionStatus_Audio(TerminalChannel* channel, uint cmdID, P1Protocol::P1StatusChannel rec);
    bool intP1SessionStatus_File(TerminalChannel* channel, uint cmdID, P1Protocol::P1StatusChannel rec);
    // The recorder of a microphone alarm's announcement ("alarm_out_<id>").
    static bool isAlarmRecorder(const TerminalChannel* channel);
    void deactivateEd137Subchannel(TerminalChannel* radio, bool rx, int cause, bool local);
    bool intP1SessionInfo_TangentaInfo(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec,
                                       SessionRxTxMode& mode);
    bool intP1SessionInfo_HoldInfo(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_Msg(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_ButtonStatus(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_EncoderStatus(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_DevPlaceStatus(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_DtmfInfo(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_TangentaInfo_Tel(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_VadInfo(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_PowerStatus(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_EncoderClick(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    bool intP1SessionInfo_MuteClick(TerminalChannel* channel, uint cmdID, P1Protocol::P1InfoChannel rec);
    SessionRxTxMode sessionRxTxMode(TerminalChannel* radio, uint session) const;
    int globalHangup();
    // Whether a global hang-up takes the channel into account at all.
    bool globalHangupReaches(const TerminalChannel* channel) const;
    void updateEncoderLeds(TerminalChannel* device);
    void playerStartMoh(TerminalChannel* call);
    void playerStopMoh(TerminalChannel* call);
    void muxGeneratorToChannel(TerminalChannel* channel, bool seek);
    void ensureGeneratorChannel();
    void updateConferenceOfChannel(TerminalChannel* channel, bool dropDevices);
    void addChanToConference_Legacy(TerminalChannel* channel);
    void setOperatorInConference(int conferenceId, bool on);
    QList<uint> getSesToDoc(uint kind);
    QList<TerminalChannel*> channelsMixedWith(TerminalChannel* channel, uint subchannel) const;
    QList<uint> listenerChannelSessions(TerminalChannel* channel, uint subchannel) const;
    QList<TerminalChannel*> documentorChannels() const;
    QList<TerminalChannel*> extraListeners(const QList<TerminalChannel*>& devices) const;
    // The conference manager's members of a conference, of the kinds given as bytes (empty: all).
    QList<TerminalChannel*> conferenceMembers(int conferenceId, const QByteArray& kinds) const;
    // The hold button: park the running calls, or take back the first held one when none runs.
    bool holdCurrentCall(bool checkOnly);
    QList<TerminalChannel*> channelsInSession(bool keyedOnly) const;
    QList<TerminalChannel*> intercomChannelsForPttDevice(TerminalChannel* device) const;
    void muxListenersToSession(uint session, const QList<TerminalChannel*>& listeners, bool remove);
    void muxToListenerDevice(TerminalChannel* channel, bool flag, int option, float level);
    TerminalChannel* bssGroupRadio(int groupId) const;
    bool isStereoHeadsetHalf(TerminalChannel* device) const;
    TerminalChannel* stereoHeadsetPartner(TerminalChannel* device) const;
    void toggleEavesdropSimp(TerminalChannel* source, bool off, bool radio);
    // The player of an acoustic signal, when it runs, also reaches the documentation and monitoring channels.
    void muxEventPlayerToEavesdroppers(int eventId);
    void pauseAllEavesdropperChildChannels();
    void patchRadioToTel(TerminalChannel* a, TerminalChannel* b, bool mux);
    void repatchRadioToTelSingle(TerminalChannel* channel);
    bool radioTxSwitchAllowed(TerminalChannel* radio) const;
    // Whether the operator may switch the radio's receiver off (its prevent-off properties).
    bool rxReleaseAllowed(TerminalChannel* radio) const;
    // The radio's displays (device button colours; -1 at once) and its display state signal.
    void refreshRadioDisplay(TerminalChannel* channel, int delay);
    bool pttDeviceUsable(TerminalChannel* channel) const;
    // Another position transmits on the radio (PTT state 8) with a priority not above the own
    // one (a smaller number wins): the operator's PTT must not cut in.
    bool pttBlockedByOtherPosition(TerminalChannel* radio) const;
    uint ed137SubchannelSessionId(TerminalChannel* radio, bool rx, int index) const
    {
        return ed137SubchannelSession(radio, rx, index);
    }

    // ==== session events, calls, messages between positions ===================================
    // Other operator positions reported with the tuple "operator" (keys of peerAddressKey).
    QSet<QString> operatorAddresses;
    void recordOperatorAddress(const QString& address, bool present);
    // A caller this position trusts with inspection and interception: an operator position
    // reported to it, or a terminal of the panel's resources.
    bool isRegisteredPeer(const QString& address) const;

    // Address statuses: which channels took a status for "address|tuple".
    QMultiHash<QString, QPair<TerminalChannel*, uint>> addressStatusCache;
    bool addressStatusDraining = false;
    bool processAddressStatusRecord(const P1Protocol::P1StatusAddress& rec);
    QMultiHash<TerminalChannel*, QString> channelsByCalledAddress(const QString& address) const;
    QList<TerminalChannel*> channelsWithId(uint id) const;
    // Channels whose unresolved called list names the resource, directly or through an agent.
    QMultiHash<TerminalChannel*, QString> channelsByResource(const ResourceRecord& resource) const;
    QList<TerminalChannel*> listeningInCalls() const;
    void applyRadioFlags(const P1Protocol::P1StatusAddress& rec);
    bool radioAddressesKnown() const;

    // Messages between positions.
    // REFERIDs passed on, with the monotonic time they were passed on.
    QHash<QString, qint64> forwardedReferIds;
    static constexpr qint64 referIdRepeatWindowMs = 15000;
    bool radioTransferBroadcast = false;
    bool handleSystemMessage(const P1Protocol::P1StatusAddress& rec);
    void handleAlarmCallStatus(const QString& text);
    void updateOperatorStatus(const P1Protocol::P1StatusAddress& rec);
    QVector<uint> rxPreventChannelIds() const;
    QVector<uint> retranslateChannelIds() const;
    QList<TerminalChannel*> freeTransferRadios(bool stopAtFirst) const;
    // Offers a radio to another position and remembers the offer under its transfer id.
    void startRadioTransfer(TerminalChannel* radio, const QString& address, const QString& channelsInfo);
    QString sendRadioTransfer(const QString& address, const QString& channelsInfo, const QString& transferId,
                              const QString& result);
    void sendReferId(const QString& address, const QString& messageId);
    void sendReserveStatus(const QString& address, bool zeroMoment);
    void sendSaoCallState(int alarmId, const QString& runId, const QString& address, const QString& state);
    // Statistics of an incoming alarm call at this position (no message to other positions).
    void sendAlarmCallStatus(TerminalChannel* alarmChannel, const QString& status);
    // The first path of the alarm with that address ("sip:" and letter case ignored), or nullptr.
    const SaoAlarmPath* alarmPathOf(int alarmId, const QString& address) const;

    // Operator status.
    QString operatorActivity() const;
    QString operatorStatusText() const;

    // Display names and address matching.
    TerminalChannel* findChannelByAddress(const QString& ownAddress, const QString& remoteAddress,
                                          bool noFallback) const;
    QString addressDisplayName(const QString& address, const QString& fallbackAddress, bool noFallback) const;
    QString callDisplayName(const QString& address, bool noFallback) const;
    TerminalChannel* findButtonForIncomingCall(TerminalChannel* incoming, bool noFallback) const;
    // The button of the agent or resource a gateway call came through (its "resource" parameter).
    TerminalChannel* findButtonByResource(const QString& resource, const QString& callerKey) const;
    // A called entry of a gateway trunk or board key, or of a bare host: callers through it
    // bring their own user part (the outside number).
    bool isGatewayKeyEntry(const QString& entry, const QString& resolved) const;
    QString callerDisplayName(const QString& callerAddress, const QString& resource, bool noFallback) const;
    QString incomingCallerDisplayName(TerminalChannel* incoming, bool noFallback) const;
    // Whether a session's caller is on a host this position listens in on (an eavesdropper
    // child in set-up or in session).
    bool isEavesdroppedSource(const P1Protocol::P1StatusChannel& status) const;

    // Refer.
    void sendRefer(TerminalChannel* call, const QByteArray& target, bool forgetSession);
    void setReferChannel(TerminalChannel* target);
    void saveReferState();
    void loadReferState();

    // Acoustic signals.
    // Ring-back, hold and the incoming-call rings last as long as their cause: their players loop
    // and the documentation hears them; every other signal plays its file once.
    static bool isContinuousAcousticSignal(int eventId);
    TerminalChannel* eventPlayerChannel(int eventId) const;
    // The run-time (voice file or documentation) channel whose called address is the text.
    TerminalChannel* dynamicChannelByAddress(const QString& address) const;
    bool playAcousticSignal(int eventId, bool force, std::function<void()> callback = {});

    // Admission and calls.
    static int callKeywordNumber(const QString& text, const QString& keyword);
    void endSession(uint session, uchar cause, bool forget);
    bool releaseLowerPriorityCall(int subj, int prio, bool checkOnly);
    int answerFirstAlertingCall();
    int transmittingRadioCount(bool stopAtFirst) const;
    int sessionCallCount(bool unansweredOnly, bool stopAtFirst, bool simplexOnly, bool includeIdle) const;
    int ownCallCount(bool unansweredOnly, bool stopAtFirst) const;
    // Calls on session channels that are not idle, for the screen saver's block (same flags as above).
    int activeSessionCount(bool unansweredOnly, bool stopAtFirst, bool simplexOnly, bool includeIdle) const;
    // Releases (or with checkOnly finds) the newest answered indirect call of lower class.
    uchar preemptIndirectCall(uchar callType, uchar priorityClass, bool checkOnly);
    bool isDuplicateIncomingCall(TerminalChannel* incoming) const;
    bool eavesdropTargetBusy(const P1Protocol::P1StatusChannel& rec) const;
    void linkIncomingChannel(TerminalChannel* incoming, TerminalChannel* shownOn);
    void intP1SessionStatus_NoChannel(uint cmdID, P1Protocol::P1StatusChannel rec);
    // A new call that carries a radio: true when it was handled (answered or refused).
    bool intP1SessionStatus_IncomingRadioCall(const P1Protocol::P1StatusChannel& rec, bool rejectOnUnknownDestination);
    // A status of such a call: true when the common tail must run.
    bool intP1SessionStatus_IncomingRadioCall(TerminalChannel* channel, uint cmdID,
                                              const P1Protocol::P1StatusChannel& rec);
    bool isIncomingRadioCall(const TerminalChannel* channel) const;
    bool intP1SessionStatus_Sip(TerminalChannel* channel, uint cmdID, const P1Protocol::P1StatusChannel& rec);
    int simplexCallCount() const;
    void muteAcousticSignal(int eventId);
    // The call's mix with the operator's devices once it is up.
    void mixCall(TerminalChannel* channel, bool incoming);
    // The button an incoming call was shown on, back to idle with its marks off.
    void resetButtonAfterIncomingCall(TerminalChannel* button);
    // Another call than `ended` still rings or talks on the button.
    bool buttonHasOtherCall(const TerminalChannel* button, const TerminalChannel* ended) const;
    // Ids of queued incoming calls as other positions see them (QUEIN, INTERCEPT<hex>_).
    QHash<TerminalChannel*, quint64> queueEntryIds;
    quint64 nextQueueEntryId = 1;
    quint64 queueEntryId(TerminalChannel* channel);
    // Orderings for sorts. Panel order is (x, y) of the widgets, lexicographic: a total order
    // that agrees with "same column, higher up first" and "left and not lower first".
    static bool panelPositionLess(const TerminalChannel* a, const TerminalChannel* b);
    static bool sessionStartLess(const TerminalChannel* a, const TerminalChannel* b);
    static bool holdStartLess(const TerminalChannel* a, const TerminalChannel* b);
    // Acoustic signals and the short documentation recorders.
    void reloadAcousticSignals();
    bool voiceEventPlay(int eventId, TerminalChannel* device);
    void muxAcousticSignal(int eventId, bool always);
    void stopAllAcousticSignals();
    int incomingCallEventId(TerminalChannel* channel) const;
    int alertingCallCount(bool audibleOnly, bool stopAtFirst, int eventId) const;
    // Calls on hold, each counted on the channel that shows it; remoteOnly: those held by the far
    // end. except: a call (on its channel or its session's) left out of the count.
    int heldCallCount(bool remoteOnly, bool stopAtFirst, const TerminalChannel* except = nullptr) const;
    void createAlarmSelfPlayer(int alarmId, const QString& file);
    TerminalChannel* alarmSelfPlayer(int alarmId) const;
    void activateShortdocRecorder(int parameter);
    void stopDocumentation();
    void deactivateShortdocPlayer();
    void deactivateAlarmRecordChannel(const QString& file);
    void deactivateIncomingAlarmRecorder();
    // Outgoing alarms.
    TerminalChannel* createAlarmRecordChannel(const QString& name, int alarmId, int maxDurationMs);
    // The message player of an alarm call: the hang-up permission and the repeats.
    void watchAlarmPlayer(TerminalChannel* call, TerminalChannel* player, uchar repeatCount);
    // Logic states: the press confirmation marks and the displays.
    QSet<TerminalChannel*> confirmationPending;
    // Marks the channel for the press confirmation: forced, or where the general flags ask for it
    // ("NAC" telephone buttons, "NACR" radios); unmarking follows the same rule.
    void setConfirmationPending(TerminalChannel* channel, bool on, bool force = false);
    void playPendingConfirmation(TerminalChannel* channel);
    // Alarm calls: the confirmation start on the monotonic clock, keyed by the wall-clock stamp it came from.
    QHash<TerminalChannel*, QPair<qint64, qint64>> alarmConfirmStarts;
    qint64 alarmConfirmStartMono(TerminalChannel* call, qint64 now);
    bool alarmConfirmOverdue(TerminalChannel* call, qint64 now);
    void updateChannelDisplay(TerminalChannel* channel, int delay);
    // The "TIME:" log lines: milliseconds since the channel's last step (monotonic clock).
    QHash<TerminalChannel*, qint64> timingMarks;
    void markTiming(TerminalChannel* channel);
    // The operator devices that hear the channel and those it hears, by device id, with their short names.
    void mixedDeviceMaps(TerminalChannel* channel, QMap<uint, QString>* receive, QMap<uint, QString>* transmit) const;
    // After a session status: the devices shown on the channel, or on the button a call is shown on.
    void showMixedDevices(TerminalChannel* channel);
    // An own call answered outside a conference: the button's DTMF digits and the dialer.
    void connectedCallActions(TerminalChannel* channel, const P1Protocol::P1StatusChannel& rec);
    qint64 takeTiming(TerminalChannel* channel);
    // Drops what the session side keeps about a channel that goes away.
    void forgetSessionEventState(TerminalChannel* channel);
    // ==== end of session events ===============================================================

public slots:
    void channelLogMsg(QString msg);
    void P1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec);
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void on_channelVadRequired(SessionRxTxMode mode);
    void on_channelSendRadioBearing(P1Protocol::P1Mode pttOn, P1Protocol::P1Frequency radioFreq,
                                    P1Protocol::P1AddressID address, P1Protocol::P1IPPort port);
    void on_outgoingCallsTimer();
    void on_autoredialTimer();
    void on_autoreferTimer();
    void sendOperatorStatus();
    void updateVoiceEventPlayers();
    void processPendingAddressStatuses();
    void refreshVexaButtonColours(int delay);
    void on_referMsgIdClearTimer() { referMsgId.clear(); }
    void on_alarmRecordIncomingTimer() {}
    void on_alarmSubscriptionTimer() {}
    void updateEchoCancellation();
    void on_displayBrightnessAvailable();
    void on_displayBrightnessChanged(int value);
    // Channel events wired at creation. The forwarding ones re-emit with the channel; the others
    // are the session handlers' and stay empty until those are in.
    void on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev);
    void on_channelLogicStateChangedRadio(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev,
                                          LogicStateType type);
    void on_channelHoldStateChanged(bool holdOn);
    void on_channelGeneratorStateChanged(bool on);
    void on_channelLogicStateChangedRadioRxTx(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev, bool isRx);
    void on_channelLogicStateChangedRadioPtt(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev);
    void on_channelReferrerChanged(QString referrer);
    void on_channelReferStatusChanged(QString referAddr, bool refOwner, bool refCompleted, bool refCompletedOk);
    void on_channelAlertingChanged(bool alerting, bool isrx);
    void on_channelFlashingChanged(bool flashOn);
    void on_channelCallStarted();
    void on_channelCallEnded();
    void on_channelRadioLIStatusChanged(P1Protocol::P1ParamCode status, P1Protocol::P1ParamCode prevstatus,
                                        P1Protocol::P1CID subchannelId);
    void on_channelRadioPowerStatusChanged(bool status, bool prevstatus, P1Protocol::P1CID subchannelId);
    void on_channelHandsetStillOnBaseTimedOut();
    void on_channelMaxCallSilenceReached(SessionRxTxMode mode);
    void on_channelAlarmSignalTimedOut();
    void on_helperLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev);
    // ---- radios, devices, documentation and conferences (slots) ------------------------------
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void updateEavesdroppersAndDocumentors();
    void resumeAllEavesdropperChildChannels();
    void updateConference();
    void updateRoomDocumentor();
    void on_bssGroupUpdateTimer();
    void on_statsChannelUsageChanged(quint32 channelId, int usageCount);
    void bssActivityUpdated(int radioGroupID, GroupActivity ac);
    void bssLogMsg(int radioGroupID, QString msg);
    void on_channelBssActivityChanged(TerminalChannel* channel, P1Protocol::P1CID prevActive);
    void on_channelRetranslateChanged(uchar mode, uchar prevmode);
    void on_channelRadioToTelChanged(bool radioToTelOn);
    void on_channelRadioToTelSingle_PartyChannelChanged(TerminalChannel* party, TerminalChannel* prevParty);
    void on_channelCallStarted_RadioRx();
    void on_channelCallEnded_RadioRx();
    void on_channelCalledStatusChanged(P1Protocol::P1AddressStatus status, P1Protocol::P1AddressStatus prevstatus,
                                       P1Protocol::P1CID subchannelId);
    void on_channelRadioStandbyActiveChanged(P1Protocol::P1CID activeCIDRx, P1Protocol::P1CID activeCID,
                                             P1Protocol::P1CID prevActiveCIDRx, P1Protocol::P1CID prevActiveCID);
    void on_channelBssModeChanged(BSSMode mode, BSSMode prevMode);
    void on_channelMediaVadRxStatusChanged(bool vadOn);
    void on_vexaChannelUpDown(P1Protocol::P1ChannelStatus signallingStatus);
    void on_vexaChannelFirstUp();
    void on_mixerAffectedSessions(P1Protocol::P1MuxList sessions);
    void on_channelListenerAssignmentChanged(P1Protocol::P1CID oldId, P1Protocol::P1CID newId);
    void on_channelTalkerAssignmentChanged(P1Protocol::P1CID oldId, P1Protocol::P1CID newId);
    void on_channelMuteStateChanged(bool muted);
    void on_channelCircularLogicStateChanged(TerminalChannel* chan);
    void on_channelPttSwitchLogicStateChanged(TerminalChannel* chan);
    void on_outgoingAlarmRecorderReady(TerminalChannel* recorder);

signals:
    void LogMsg(QString msg);
    void cancelScreensaver();
    void channelLogicStateChanged(TerminalChannel* channel, ZURV::ButtonLogicState logicState,
                                  ZURV::ButtonLogicState prevLogicState);
    void channelLogicStateChanged_Radio(TerminalChannel* channel, ZURV::ButtonLogicState logicState,
                                        ZURV::ButtonLogicState prevLogicState, int stateType);
    void channelDisplayStateChanged_Radio(TerminalChannel* channel);
    // Declared for listeners; nothing in this program emits it.
    void channelActivationRequired(P1Protocol::P1CID channelID);
    void channelCircularLogicStateChanged(TerminalChannel* chan);
    void channelPttSwitchLogicStateChanged(TerminalChannel* chan);
    void handsetStateChanged(TerminalChannel* chan);
    void incomingAlarmCall(TerminalChannel* incomingChannel, QString srcName);
    void incomingAlarmCallEnded(TerminalChannel* incomingChannel);
    // Declared for listeners; nothing in this program emits it.
    void incomingAlarmPlayerReady();
    void outgoingAlarmRecorderReady(TerminalChannel* recorderChannel);
    // The recorder of a microphone alarm could not record (refused or failed before it was up).
    void outgoingAlarmRecorderFailed(TerminalChannel* recorderChannel);
    void outgoingAlarmRepeatsCompleted(int alarmId);
    void incomingCall(TerminalChannel* incomingChannel);
    void incomingCallEnded(TerminalChannel* destinationChannel);
    // The defaults give the one-argument forms listeners may connect to as well.
    void channelBssActivityChanged(TerminalChannel* bssChannel, P1Protocol::P1CID prev_activesubcid = 0);
    void vexaChannelInfoChanged();
    void vexaStereoHeadsetDied(TerminalChannel* channel, bool is_died = true);
    void vexaDualHeadsetPresenceChanged(TerminalChannel* channel, bool presence);
    void referChannelChanged(TerminalChannel* newReferChannel);
    void referChannelChanged(QString newReferAddress);
    void referCancelRequired();
    void shortdocChannelSignallingChanged(P1Protocol::P1ChannelStatus signalling);
    void channelCallStarted(TerminalChannel* channel);
    void channelCallEnded(TerminalChannel* channel);
    void incomingTextMessage(QString address, QString message);
    void channelNeedDialer(TerminalChannel* channel);
    void incomingQueueChangedRemote(QString address);
    void incomingRadioTransfer(QString address, QString channelsinfo, QString transferid);
    void outgoingRadioTransferResult(TerminalChannel* radio, QString address, QString channelsinfo,
                                     QString transferid, QString result);
    void radioStandbyActiveChanged(TerminalChannel* radio);
    void radioSelcalSwitched(TerminalChannel* radio, bool selcalOn);
    void radioBssSwitched(TerminalChannel* radio, bool bssOn);
    void radioFrequencyChanged(TerminalChannel* radio, float frequency);
    void holdStateChanged(TerminalChannel* chan, bool holdOn);
    void muteStateChanged(TerminalChannel* chan, bool muted);
    void generatorStateChanged(TerminalChannel* chan, bool on);
    void displayBrightnessControlAvailable(TerminalChannel* chan);
    void auxPowerStatusChanged(P1Protocol::P1Mode power_indicator);
    void outerGatewayAddressStatusChanged();
    // An alarm call-back that this position answers with its alarm's message: the panel shows it
    // on a key that can end it.
    void incomingAlarmCallback(TerminalChannel* channel);
    // The add-to-conference mode went on or off (also when the manager ended it itself).
    void addToConferenceModeChanged(bool on);
    // force: played even when the operator muted the signal.
    void acousticSignalRequested(int eventId, bool force);

private:
    TerminalChannel* ownChannelOfWidget(int channelId, QObject* widget) const;
    void log(const QString& text) { emit LogMsg(text); }
    void sendAlarmStatistic(int alarmId, qint64 now, uint duration, const QString& button, const QString& address,
                            const QString& state);
    // Removes the channel from every table and clears every pointer other channels hold to it.
    void forgetChannel(TerminalChannel* channel);
    // One column of the creation wiring each; LogMsg is always the first connection.
    enum class Wiring { Button, Ggs, Ed137, Radio, Incoming, Indirect, Alarm, Device, LogOnly };
    void wireChannel(TerminalChannel* channel, Wiring column);
    TerminalChannel* senderChannel() const;
    // A ringing button's ring signal after its mute or its signal was changed.
    void ringFollowsButton(TerminalChannel* button);
    // The colour of a device button showing the channel (0x050505: nothing to show).
    static quint32 buttonColourOf(const TerminalChannel* channel);
    static int buttonColourRank(quint32 colour);
    // The other half of a stereo headset: offset +4 from a first half, -4 from a second.
    TerminalChannel* headsetHalf(TerminalChannel* channel, int offset) const;
    // Three passes: the VEXA class, the sound-card marker, and with fallback any device that can.
    TerminalChannel* classDevice(bool speaker, bool fallback) const;
    void registerChannel(int key, TerminalChannel* channel);
    uint sendActivate(TerminalChannel* channel, uint session, uint channelId, const QString& caller,
                      const QString& called, uchar mode);
    void sendControl(uint session, ushort kind, const P1Protocol::P1ControlChannel& value);
    int pttPriorityOf(TerminalChannel* channel) const;
    float computedLevel(TerminalChannel* source, TerminalChannel* listener) const;
    bool talkRule(TerminalChannel* source, TerminalChannel* listener) const;
    void onDelayedListenerAdd(TerminalChannel* radio);
    // An ED-137 radio with calls linked to it (a parent session channel or linked lists).
    static bool hasLinkedCalls(const TerminalChannel* channel);
    // The talker device of an ED-137 radio's PTT, on or off its session.
    void routeEd137PttTalker(TerminalChannel* channel, bool remove);
    void devicesInfo(QMap<int, QString>& info, int listener, int talker, const QStringList& pttList) const;
    void reportOperatorAction(uchar action, TerminalChannel* channel, const QString& address);
    // radios, devices, documentation and conferences
    void radioRxMixAfterActivate(TerminalChannel* radio, uint session, uint subchannel, const QString& form);
    void radioRxFollowUps(TerminalChannel* radio, bool retransmission);
    void endEd137Side(TerminalChannel* radio, bool rx, uint cmdID, const P1Protocol::P1StatusChannel& rec);
    QList<TerminalChannel*> radioListenerList(TerminalChannel* radio, bool muting) const;
    void forwardToConference(TerminalChannel* source, bool on, const QString& what);
    bool deviceKeyPress(TerminalChannel* device, const P1Protocol::P1InfoChannel& rec, bool pressed);
    void moveCallToDevice(TerminalChannel* call, int deviceId);
    quint32 encoderColourOf(TerminalChannel* speaker) const;
    // A BSS group radio hands a device change to its powered members; false: the change stops here.
    bool passAssignmentToBssGroup(TerminalChannel* channel, int newId, bool listener);
    void showChannelDevices(TerminalChannel* channel);
    TerminalChannel* assignedDevice(int id, int kind) const;
    // The handlers' channel: the one given, else the channel of the command or session.
    TerminalChannel* handlerChannel(TerminalChannel* channel, uint cmdID, uint session) const
    {
        return channel ? channel : channelBySession(cmdID, session);
    }
    // The radio a telephone channel is patched to one-to-one (its parent's when it is a session of it).
    static TerminalChannel* patchedRadioOf(const TerminalChannel* telephone);
    void endAlarmRecorder(TerminalChannel* recorder);
    void keyRadio(TerminalChannel* radio, bool on);
};

// ---- session events: helpers shared with the main window ----
// The role the main window shows now.
extern QString currentRoleName;

// Order of device channels in the device lists: by the display priority of the device name (the
// caller address when it has none), then by the name, case-sensitively. A null entry is never less.
bool deviceChannelLessThan(const TerminalChannel* a, const TerminalChannel* b);
// A radio-type session (call class 5), or an ED-137 radio that carries linked sessions: neither
// counts as a telephone call.
bool isEd137SessionChannel(const TerminalChannel* channel);
// An inspection call: call class 7 on a session channel, or a channel marked as one.
bool isInspectionCall(const TerminalChannel* channel);
