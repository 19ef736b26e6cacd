#ifndef ZURVBUTTON_H
#define ZURVBUTTON_H

#include "buttonconfig.h"
#include "saoalarm.h"
#include "saoalarmlist.h"
#include "saoalarmpath.h"
#include "saoalarmpathlist.h"
#include "vexadevicehelpers.h"
#include "zurvbutton_global.h"
#include "zurvlogicstate.h"
#include "zurvpttbuttontable.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QMultiMap>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVector>

class QProgressBar;
class QTimer;
class ZURVEditorSupport;

// Panel button for everything that is not a radio: a telephone or intercom call button (one
// or several comma-separated called addresses, or a circular group) and an alarm button that
// raises an alarm call when held. The button holds no call logic: it keeps the configuration
// of the panel form, shows the state the panel pushes into it (through setters, the public
// "panel" fields and dynamic properties the style sheets select on), reports operator input
// as signals and paints its indications over the style-sheet look of a push button.
class ZURVBUTTON_EXPORT ZURVButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool isAlarmButton READ isAlarmButton WRITE setIsAlarmButton)
    Q_PROPERTY(QString buttonID READ buttonID WRITE setButtonID)
    Q_PROPERTY(uint channelID READ channelID WRITE setChannelID)
    Q_PROPERTY(int vexaListener READ vexaListener WRITE setVexaListener)
    Q_PROPERTY(int vexaTalker READ vexaTalker WRITE setVexaTalker)
    Q_PROPERTY(int vexaPtt READ vexaPtt WRITE setVexaPtt)
    Q_PROPERTY(double vexaPlayVolume READ vexaPlayVolume WRITE setVexaPlayVolume)
    Q_PROPERTY(double vexaTalkVolume READ vexaTalkVolume WRITE setVexaTalkVolume)
    Q_PROPERTY(QString caller READ caller WRITE setCaller)
    Q_PROPERTY(QString called READ called WRITE setCalled)
    Q_PROPERTY(QString calledResources READ calledResources WRITE setCalledResources)
    Q_PROPERTY(bool simultaneousActivate READ simultaneousActivate WRITE setSimultaneousActivate)
    Q_PROPERTY(QString DTMF READ DTMF WRITE setDTMF)
    Q_PROPERTY(bool DTMFNeedDialer READ DTMFNeedDialer WRITE setDTMFNeedDialer)
    Q_PROPERTY(bool autoanswer READ autoanswer WRITE setAutoanswer)
    Q_PROPERTY(bool emergency READ emergency WRITE setEmergency)
    Q_PROPERTY(bool confCircular READ confCircular WRITE setConfCircular)
    Q_PROPERTY(bool simplex READ simplex WRITE setSimplex)
    Q_PROPERTY(bool halfduplex READ halfduplex WRITE setHalfduplex)
    Q_PROPERTY(bool volumeAdjustAllowed READ volumeAdjustAllowed WRITE setVolumeAdjustAllowed)
    Q_PROPERTY(bool muteIncomingCall READ muteIncomingCall WRITE setMuteIncomingCall)
    Q_PROPERTY(bool parallelChannel READ parallelChannel WRITE setParallelChannel)
    Q_PROPERTY(bool playMoh READ playMoh WRITE setPlayMoh)
    Q_PROPERTY(int maxCallSilence READ maxCallSilence WRITE setMaxCallSilence)
    Q_PROPERTY(bool requireRxVadEvents READ requireRxVadEvents WRITE setRequireRxVadEvents)
    Q_PROPERTY(QStringList circularList READ circularList WRITE setCircularList)
    Q_PROPERTY(QStringList alarmPathsExclusions READ alarmPathsExclusions WRITE setAlarmPathsExclusions)
    Q_PROPERTY(QStringList vexaPttList READ vexaPttList WRITE setVexaPttList)
    Q_PROPERTY(QString vexaPttButtonList READ vexaPttButtonList WRITE setVexaPttButtonList)
    Q_PROPERTY(bool designerMode READ designerMode WRITE setDesignerMode)
    Q_PROPERTY(bool alerting READ alerting WRITE setAlerting)
    Q_PROPERTY(ZURVButtonKind buttonKind READ buttonKind WRITE setButtonKind)
    Q_PROPERTY(ZURVButtonAlarmMode alarmMode READ alarmMode WRITE setAlarmMode)
    Q_PROPERTY(int alarmId READ alarmId WRITE setAlarmId)

public:
    // What a press means to the panel: latching (one toggle per press) or momentary
    // (press to talk). The first kind applied decides; UndefinedKind until then.
    enum ZURVButtonKind { UndefinedKind = -1, FixationKind = 0, NoFixationKind = 1 };
    Q_ENUM(ZURVButtonKind)

    // Alarm behaviour: hold to trigger (TDO) or trigger on every release (FP). 2 is unused.
    enum ZURVButtonAlarmMode { AlarmModeNone = 0, AlarmModeTdo = 1, AlarmModeFp = 3 };
    Q_ENUM(ZURVButtonAlarmMode)

    // State of the alarm call to one address, as the panel reports it.
    enum AlarmCallStatus : quint8 {
        AlarmCallOther = 0,     // any other report: clears created, answered and confirmed times
        AlarmCallCreated = 1,
        AlarmCallAnswered = 2,
        AlarmCallConfirmed = 3,
        AlarmCallRestarted = 4, // clears the answered and confirmed times
        AlarmCallCancelled = 5
    };
    Q_ENUM(AlarmCallStatus)

    struct ReleaseCodeInfo
    {
        qint32 code = 0;
        qint64 time = 0; // milliseconds since the epoch when the code was stored
    };

    struct SaoAlarmCallStatus
    {
        QString statusText; // not filled by the widget
        AlarmCallStatus status = AlarmCallOther;
        qint64 createdTime = 0;
        qint64 answeredTime = 0;
        qint64 confirmedTime = 0;
        qint64 cancelledTime = 0;
    };

    // effectivePtt value standing for several PTT devices.
    static constexpr int MultiplePttDevices = ZURV::MultiplePttDevicesId;
    // Number of auto-repeat clicks that completes a TDO alarm hold (about 1.1 s).
    static constexpr int AlarmHoldClicks = 21;

    explicit ZURVButton(QWidget *parent = nullptr);
    ~ZURVButton() override;

    // Font the editor gives every new button: this widget's font at 18 pt, weight 75.
    static QFont fontDefault();

    QSize sizeHint() const override;

    // ---- public data written directly by the panel (the widget only reads it) ----
    int calledIndex = 0;         // index of the called address in use, painted as calledIndex + 1
    bool showListenerIcon = true;
    bool showTalkerIcon = true;
    bool alarmOn = false;        // current state of the alarm; a completed hold reports its inverse
    QColor extraColor1;
    QColor extraColor2;
    QString initialText;         // the button text at construction
    QString referText;           // text of a call transfer in progress
    bool referExternal = true;   // transfer icon without "-int"
    bool referIncoming = false;  // transfer icon "in" rather than "out"
    bool redirectOn = false;
    bool generatorOn = false;
    bool checkMarkOn = false;
    bool telRadioOn = false;

    // ---- properties ----
    bool isAlarmButton() const { return m_isAlarmButton; }
    void setIsAlarmButton(bool on) { m_isAlarmButton = on; }
    QString buttonID() const { return m_buttonID; }
    void setButtonID(const QString &id);
    uint channelID() const { return m_channelID; }
    void setChannelID(uint id);
    int vexaListener() const { return m_vexaListener; }
    void setVexaListener(int id);
    int vexaTalker() const { return m_vexaTalker; }
    void setVexaTalker(int id);
    int vexaPtt() const { return m_vexaPtt; }
    void setVexaPtt(int id);
    double vexaPlayVolume() const { return m_vexaPlayVolume; }
    void setVexaPlayVolume(double volume);
    double vexaTalkVolume() const { return m_vexaTalkVolume; }
    void setVexaTalkVolume(double volume);
    QString caller() const { return m_caller; }
    void setCaller(const QString &caller);
    QString called() const { return m_called; }
    void setCalled(const QString &called);
    QString calledResources() const { return m_calledResources; }
    void setCalledResources(const QString &resources);
    bool simultaneousActivate() const { return m_simultaneousActivate; }
    void setSimultaneousActivate(bool on);
    QString DTMF() const { return m_DTMF; }
    void setDTMF(const QString &digits) { m_DTMF = digits; }
    bool DTMFNeedDialer() const { return m_DTMFNeedDialer; }
    void setDTMFNeedDialer(bool on) { m_DTMFNeedDialer = on; }
    // These four read false on an alarm button (the style then shows none of them); the
    // configured values are kept and come back when the button is a call button again.
    bool autoanswer() const { return m_autoanswer && !m_alarmEnabled; }
    void setAutoanswer(bool on);
    bool emergency() const { return m_emergency && !m_alarmEnabled; }
    void setEmergency(bool on);
    bool simplex() const { return m_simplex && !m_alarmEnabled; }
    void setSimplex(bool on);
    // A running generator hides the half-duplex mark.
    bool halfduplex() const { return m_halfduplex && !generatorOn && !m_alarmEnabled; }
    void setHalfduplex(bool on);
    bool confCircular() const { return m_confCircular; }
    void setConfCircular(bool on);
    bool volumeAdjustAllowed() const { return m_volumeAdjustAllowed; }
    void setVolumeAdjustAllowed(bool on) { m_volumeAdjustAllowed = on; }
    bool muteIncomingCall() const { return m_muteIncomingCall; }
    void setMuteIncomingCall(bool on);
    bool parallelChannel() const { return m_parallelChannel; }
    void setParallelChannel(bool on) { m_parallelChannel = on; }
    bool playMoh() const { return m_playMoh; }
    void setPlayMoh(bool on) { m_playMoh = on; }
    int maxCallSilence() const { return m_maxCallSilence; }
    void setMaxCallSilence(int value) { m_maxCallSilence = value; }
    bool requireRxVadEvents() const { return m_requireRxVadEvents; }
    void setRequireRxVadEvents(bool on) { m_requireRxVadEvents = on; }
    QStringList circularList() const { return m_circularList; }
    void setCircularList(const QStringList &members);
    QStringList alarmPathsExclusions() const { return m_alarmPathsExclusions; }
    void setAlarmPathsExclusions(const QStringList &paths) { m_alarmPathsExclusions = paths; }
    QStringList vexaPttList() const { return m_vexaPttList; }
    void setVexaPttList(const QStringList &list);
    QString vexaPttButtonList() const { return m_pttButtons.text(); }
    void setVexaPttButtonList(const QString &text);
    bool designerMode() const;
    void setDesignerMode(bool on);
    bool alerting() const { return m_alerting; }
    void setAlerting(bool on);
    ZURVButtonKind buttonKind() const { return m_buttonKind; }
    void setButtonKind(ZURVButtonKind kind);
    // The kind in force from now on, whatever it was; the configured kind stays.
    void setEffectiveButtonKind(ZURVButtonKind kind);
    ZURVButtonAlarmMode alarmMode() const { return m_alarmMode; }
    void setAlarmMode(ZURVButtonAlarmMode mode);
    int alarmId() const { return m_alarmId; }
    void setAlarmId(int id);

    // ---- state read by the panel ----
    // Press kind in force: buttonKind, forced latching in the conference (member or
    // selection mode) and momentary while intrusion is shown.
    ZURVButtonKind effectiveButtonKind() const { return m_effectiveButtonKind; }
    bool alarmEnabled() const { return m_alarmEnabled; }
    int alarmHoldCount() const { return m_alarmHoldCount; }
    QProgressBar *alarmProgress() const { return m_alarmProgress; }
    ZURV::ButtonLogicState logicState() const { return m_logicState; }
    int addressStatus() const { return m_addressStatus; }
    const QHash<uint, int> &subchannelStatus() const { return m_subchannelStatus; }
    int missedCalls() const { return m_missedCalls; }
    int rejectedCalls() const { return m_rejectedCalls; }
    bool alertingSimulated() const { return m_alertingSimulated; }
    bool mediaOn() const { return m_mediaOn; }
    bool mediaErrorOn() const { return m_mediaErrorOn; }
    bool vadRx() const { return m_vadRx; }
    bool vadTx() const { return m_vadTx; }
    bool confOn() const { return m_confOn; }
    bool conferenceMode() const { return m_conferenceMode; }
    bool autoRedial() const { return m_autoRedial; }
    bool eavesdropOn() const { return m_eavesdropOn; }
    bool priorityOn() const { return m_priorityOn; }
    bool intrusionOn() const { return m_intrusionOn; }
    bool simplexOn() const { return m_simplexOn; }
    bool onHold() const { return m_onHold; }
    bool onHoldLocally() const { return m_onHoldLocally; }
    bool alertOn() const { return m_alertOn; }
    bool holdFlashOn() const { return m_holdFlashOn; }
    bool invalid() const { return m_invalid; }
    bool invalidHw() const { return m_invalidHw; }
    bool displayVexasAtIdle() const { return m_displayVexasAtIdle; }
    // Whether the idle device icons (listener, talker and PTT) may be painted; repaints.
    void setDeviceIndicatorVisible(bool on);
    quint8 changeGeometryMode() const;
    QPoint pressPos() const;

    // Devices as painted: idle and in-session icon paths and position numbers.
    int effectivePtt() const { return m_effectivePtt; }
    const QMap<int, QString> &vexaChannelsInfo() const { return m_vexaChannelsInfo; }
    QString listenerIcon() const { return m_listenerIcon; }
    QString talkerIcon() const { return m_talkerIcon; }
    QString pttIcon() const { return m_pttIcon; }
    int listenerPosition() const { return m_listenerPosition; }
    int talkerPosition() const { return m_talkerPosition; }
    int pttPosition() const { return m_pttPosition; }
    QString activeListenerIcon() const { return m_activeListenerIcon; }
    QString activeTalkerIcon() const { return m_activeTalkerIcon; }
    QString activePttIcon() const { return m_activePttIcon; }
    int activeListenerPosition() const { return m_activeListenerPosition; }
    int activeTalkerPosition() const { return m_activeTalkerPosition; }
    int activePttPosition() const { return m_activePttPosition; }
    int muxedRxDevice() const { return m_muxedRxDevice; }
    int muxedTxDevice() const { return m_muxedTxDevice; }
    QString muxedRxName() const { return m_muxedRxName; }
    QString muxedTxName() const { return m_muxedTxName; }

    // ---- configuration and call state ----
    void setInChangeGeometryMode(bool on);
    void setVexaChannelsInfo(const QMap<int, QString> &info);
    void setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx);
    void setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons);
    // Buttons of a device channel, the one added last first.
    QVector<uchar> vexaPttButtonList(const uint &channel) const;
    // The PTT buttons of every device channel.
    QMultiMap<uint, uchar> vexaPttButtons() const { return m_pttButtons.table(); }
    void updateVexasInfo();

    void setLogicState(ZURV::ButtonLogicState state);
    void simulateAlerting();
    void setMediaOn(bool on);
    void setMediaErrorOn(bool on);
    void setMediaVad(bool rx, bool tx, bool noUpdate);
    void setOnHold(bool on);
    void setOnHoldLocally(bool on);
    void setEavesdropOn(bool on);
    void setPriorityOn(bool on);
    void setIntrusionOn(bool on);
    // A running generator latches the button (FixationKind) until it stops; repaints.
    void setGeneratorOn(bool on);
    void setSimplexOn(bool on);
    void setConfOn(bool on);
    void setConferenceMode(bool on);
    void setAutoRedial(bool on);
    void indicateOverloaded(int ms);
    void setInvalid(bool on);
    void setInvalidHw(bool on);

    // Status of one called address (subChannelId from 1) or, with 0 or a single address,
    // the overall status.
    void setCalledStatus(int status, uint subChannelId);
    int calledStatus(uint subChannelId) const;
    void setReleaseCode(int code, uint subChannelId);
    // The stored release code, or 0 when maxAgeMs is not 0 and the code is older than that.
    int releaseCode(uint subChannelId, uint maxAgeMs) const;

    void setMissedCallsCount(int count);
    void setRejectedCallsCount(int count);
    void setMissedIndicationTimeout(int ms);
    void setRejectedIndicationTimeout(int ms);

    void updateAlarmControls();
    void setAlarmCallStatus(const QString &address, AlarmCallStatus status, qint64 time);
    SaoAlarmCallStatus alarmCallStatus(const QString &address) const;
    // Every path's status, for the terminal GUI's channel object.
    QHash<QString, SaoAlarmCallStatus> alarmCallStatuses() const { return m_alarmCallStatuses; }

    bool isEmptyButton() const;
    void updateEnabledState();
    // Makes changed dynamic properties take effect (the argument is not used).
    void refreshStyle(bool unused = false);

public slots:
    void ShowContextMenu(QPoint pos);
    void flashButton();
    void onholdFlashButton();

signals:
    void selected();
    void deleted();
    void editorCopyRequested();
    void editorCutRequested();
    void geometryChanged();
    void buttonClicked();
    void buttonPressed();
    void buttonReleased();
    void alertingChanged(bool alerting, bool isrx);
    // Any missed or rejected call is shown (true) or none any more (false); once each way.
    void missedCallsChanged(bool missed);
    void calledStatusChanged(int status, int prevStatus, int subChannelId);
    void alarmStatusChanged(bool alarmOn);
    void alarmReleased();
    void alarmCallStatusChanged(const QString &address, ZURVButton::AlarmCallStatus status);
    void mediaVadRxStatusChanged(bool vadOn);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void int_proxy_geometrychanged();
    void int_proxy_pressed();
    void int_proxy_released();
    void int_proxy_clicked();
    void missedIndicationTimerTimeout();
    void rejectedIndicationTimerTimeout();
    void calledStatusUpdateTimerTimeout();
    void overloadTimerTimeout();

private:
    void setFlagProperty(bool &flag, bool on, const char *property);
    void setOverallCalledStatus(int status);
    int derivedCalledStatus() const;
    void setCallCount(int &count, int value, const char *property, QTimer *timer);
    void deviceIcon(int id, int ownKey, int commonKey, QString &icon, int &position) const;
    void applyHeadspkRule(int &position, QString &icon) const;
    void paintDeviceIcons(QPainter &painter, bool pressed, int W, int H, int cm);

    ZURVEditorSupport *m_editor = nullptr;

    bool m_isAlarmButton = false;
    QString m_buttonID;
    uint m_channelID = 0;
    int m_vexaListener = -1;
    int m_vexaTalker = -1;
    int m_vexaPtt = -1;
    double m_vexaPlayVolume = 0;
    double m_vexaTalkVolume = 0;
    QString m_caller;
    QString m_called;
    QString m_calledResources;
    bool m_simultaneousActivate = false;
    QString m_DTMF;
    bool m_DTMFNeedDialer = false;
    bool m_autoanswer = false;
    bool m_emergency = false;
    bool m_confCircular = false;
    bool m_simplex = false;
    bool m_halfduplex = false;
    bool m_volumeAdjustAllowed = true;
    bool m_muteIncomingCall = false;
    bool m_parallelChannel = false;
    bool m_playMoh = false;
    int m_maxCallSilence = -1;
    bool m_requireRxVadEvents = false;
    QStringList m_circularList;
    QStringList m_alarmPathsExclusions;
    QStringList m_vexaPttList;
    bool m_alerting = false;
    ZURVButtonKind m_buttonKind = FixationKind;
    ZURVButtonAlarmMode m_alarmMode = AlarmModeNone;
    int m_alarmId = -1;

    int m_effectivePtt = -1;
    int m_listenerPosition = -1;
    int m_talkerPosition = -1;
    int m_pttPosition = -1;
    QString m_listenerIcon;
    QString m_talkerIcon;
    QString m_pttIcon;
    QMap<int, QString> m_vexaChannelsInfo;
    // The stations' table: one reading of the panel form's PTT button text.
    ZURVPttButtonTable m_pttButtons;
    int m_muxedRxDevice = -1;
    int m_muxedTxDevice = -1;
    int m_activeListenerPosition = -1;
    int m_activeTalkerPosition = -1;
    int m_activePttPosition = -1;
    QString m_muxedRxName;
    QString m_muxedTxName;
    QString m_activeListenerIcon;
    QString m_activeTalkerIcon;
    QString m_activePttIcon;
    int m_addressStatus = 0;
    QHash<uint, int> m_subchannelStatus;
    int m_defaultReleaseCode = 0;
    qint64 m_defaultReleaseTime = 0;
    QHash<uint, ReleaseCodeInfo> m_releaseCodes;
    bool m_invalid = false;
    bool m_invalidHw = false;
    ZURVButtonKind m_effectiveButtonKind = UndefinedKind;
    bool m_alarmEnabled = false;
    int m_alarmHoldCount = 0;
    QProgressBar *m_alarmProgress = nullptr;
    QHash<QString, SaoAlarmCallStatus> m_alarmCallStatuses;
    ZURV::ButtonLogicState m_logicState = ZURV::LogicNone;
    int m_missedCalls = 0;
    int m_rejectedCalls = 0;
    bool m_alertingSimulated = false;
    bool m_mediaOn = false;
    bool m_mediaErrorOn = false;
    bool m_vadRx = false;
    bool m_vadTx = false;
    bool m_confOn = false;
    bool m_conferenceMode = false;
    bool m_autoRedial = false;
    bool m_eavesdropOn = false;
    bool m_priorityOn = false;
    bool m_intrusionOn = false;
    bool m_simplexOn = false;
    bool m_onHold = false;
    bool m_onHoldLocally = false;
    bool m_alertOn = false;
    bool m_holdFlashOn = false;
    bool m_displayVexasAtIdle = true;

    QTimer *m_alertFlashTimer = nullptr;
    QTimer *m_holdFlashTimer = nullptr;
    QTimer *m_rxVadTimer = nullptr;
    QTimer *m_missedIndicationTimer = nullptr;
    QTimer *m_rejectedIndicationTimer = nullptr;
    QTimer *m_calledStatusUpdateTimer = nullptr;
    QTimer *m_overloadTimer = nullptr;
};

#endif // ZURVBUTTON_H
