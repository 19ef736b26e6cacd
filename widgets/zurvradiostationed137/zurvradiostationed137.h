#ifndef ZURVRADIOSTATIONED137_H
#define ZURVRADIOSTATIONED137_H

#include "zurvlogicstate.h"
#include "zurvpttbuttontable.h"
#include "zurvradiostationed137_global.h"
#include "zurvwidgetabstract.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QGridLayout;
class ZURVEditorSupport;
class ZURVRadioEd137ButtonBase;
class ZURVRadioEd137ButtonBss;
class ZURVRadioEd137ButtonMain;
class ZURVRadioEd137ButtonPower;
class ZURVRadioEd137ButtonRx;
class ZURVRadioEd137ButtonSelcal;
class ZURVRadioEd137ButtonTx;

// Panel widget of a radio reached over SIP and RTP under ED-137. It looks and behaves like the
// standard radio station (main PTT sub-button, receive and transmit sub-buttons, optional power,
// best-signal, SELCAL and standby sub-buttons, the same editor behaviour and style hooks), but
// its channel is one P1 channel with up to four subchannels: subchannel i is the pair of SIP
// addresses rxAddrList[i] / txAddrList[i], 0 the main radio and 1 to 3 reserve radios.
//
// The GUI drives it: it records each subchannel session's state in the subchannel state table
// and calls updateStandbyStatus(), answers the standby signals with setStandby(), reports
// called-party statuses per subchannel and direction, and asks for the active subchannels.
// The active subchannel of a direction is the one stamped last on its standby sub-button
// ("radioatime" for transmit, "radioatimerx" for receive); the stamps are milliseconds of a
// monotonic clock (selectionClockMs()), so a change of the wall clock cannot reorder them, and
// a new stamp is always later than the earlier ones of its direction.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioStationEd137 : public QWidget,
                                                           public ZURVWidgetAbstract,
                                                           public ZURVRadioStationAbstract
{
    Q_OBJECT
    Q_INTERFACES(ZURVWidgetAbstract ZURVRadioStationAbstract)

    Q_PROPERTY(QString buttonID READ buttonID WRITE setButtonID)
    Q_PROPERTY(uint channelID READ channelID WRITE setChannelID)
    Q_PROPERTY(QString caller READ caller WRITE setCaller)
    Q_PROPERTY(QStringList rxAddrList READ rxAddrList WRITE setRxAddrList)
    Q_PROPERTY(QStringList txAddrList READ txAddrList WRITE setTxAddrList)
    Q_PROPERTY(QStringList rxFreqList READ rxFreqList WRITE setRxFreqList)
    Q_PROPERTY(QStringList txFreqList READ txFreqList WRITE setTxFreqList)
    Q_PROPERTY(QStringList rxMcastList READ rxMcastList WRITE setRxMcastList)
    Q_PROPERTY(int vexaListener READ vexaListener WRITE setVexaListener)
    Q_PROPERTY(int vexaTalker READ vexaTalker WRITE setVexaTalker)
    Q_PROPERTY(int vexaPtt READ vexaPtt WRITE setVexaPtt)
    Q_PROPERTY(double vexaPlayVolume READ vexaPlayVolume WRITE setVexaPlayVolume)
    Q_PROPERTY(double vexaTalkVolume READ vexaTalkVolume WRITE setVexaTalkVolume)
    Q_PROPERTY(int pttPriority READ pttPriority WRITE setPttPriority)
    Q_PROPERTY(int rxPriority READ rxPriority WRITE setRxPriority)
    Q_PROPERTY(bool rxPreventOff READ rxPreventOff WRITE setRxPreventOff)
    Q_PROPERTY(bool rxPreventOffLocal READ rxPreventOffLocal WRITE setRxPreventOffLocal)
    Q_PROPERTY(bool txHoldToActivate READ txHoldToActivate WRITE setTxHoldToActivate)
    Q_PROPERTY(bool showSessionlessVad READ showSessionlessVad WRITE setShowSessionlessVad)
    Q_PROPERTY(bool excludeFromShortdoc READ excludeFromShortdoc WRITE setExcludeFromShortdoc)
    Q_PROPERTY(bool excludeFromVolume READ excludeFromVolume WRITE setExcludeFromVolume)
    Q_PROPERTY(bool excludeFromSplit READ excludeFromSplit WRITE setExcludeFromSplit)
    Q_PROPERTY(bool volumeAdjustAllowed READ volumeAdjustAllowed WRITE setVolumeAdjustAllowed)
    Q_PROPERTY(QStringList vexaPttList READ vexaPttList WRITE setVexaPttList)
    Q_PROPERTY(QString vexaPttButtonList READ vexaPttButtonList WRITE setVexaPttButtonList)
    Q_PROPERTY(QStringList dependentList READ dependentList WRITE setDependentList)
    Q_PROPERTY(int radioGroupID READ radioGroupID WRITE setRadioGroupID)
    Q_PROPERTY(int radioPttWidth READ radioPttWidth WRITE setRadioPttWidth)
    Q_PROPERTY(ZURVButtonKind buttonKind READ buttonKind WRITE setButtonKind)
    Q_PROPERTY(bool listenOnly READ listenOnly WRITE setListenOnly)
    Q_PROPERTY(bool powerSwitch READ powerSwitch WRITE setPowerSwitch)
    Q_PROPERTY(bool bssSwitch READ bssSwitch WRITE setBSSSwitch)
    Q_PROPERTY(bool bssAllowPreferredTxSelection READ bssAllowPreferredTxSelection
                   WRITE setBssAllowPreferredTxSelection)
    Q_PROPERTY(bool selcal READ selcal WRITE setSelcal)
    Q_PROPERTY(int rteModeNormal READ rteModeNormal WRITE setRteModeNormal)
    Q_PROPERTY(int rteModeSelcal READ rteModeSelcal WRITE setRteModeSelcal)
    Q_PROPERTY(bool standbySwitch READ standbySwitch WRITE setStandbySwitch)
    Q_PROPERTY(bool designerMode READ designerMode WRITE setDesignerMode)
    Q_PROPERTY(double radioFrequency READ radioFrequency WRITE setRadioFrequency)
    Q_PROPERTY(bool radioFrequencyInit READ radioFrequencyInit WRITE setRadioFrequencyInit)
    Q_PROPERTY(bool radioFrequencyChangeAllowed READ radioFrequencyChangeAllowed
                   WRITE setRadioFrequencyChangeAllowed)
    Q_PROPERTY(QString radioTitle READ radioTitle WRITE setRadioTitle)
    Q_PROPERTY(bool tetraMode READ tetraMode WRITE setTetraMode)
    Q_PROPERTY(bool sendBearing READ sendBearing WRITE setSendBearing)
    Q_PROPERTY(QString bearingAddress READ bearingAddress WRITE setBearingAddress)

public:
    // What a press on the main (PTT) sub-button means.
    enum ZURVButtonKind { UndefinedKind = -1, FixationKind = 0, NoFixationKind = 1 };
    Q_ENUM(ZURVButtonKind)

    // Key of the subchannel state and called status tables: the subchannel index for the
    // transmit side, the index plus RxKeyOffset for the receive side.
    static constexpr uint RxKeyOffset = 1000;
    static uint subchannelKey(uint subChannelId, bool isRx) { return subChannelId + (isRx ? RxKeyOffset : 0); }
    // Milliseconds of the monotonic clock the selection stamps use.
    static qint64 selectionClockMs();

    explicit ZURVRadioStationEd137(QWidget *parent = nullptr);
    ~ZURVRadioStationEd137() override;

    QSize sizeHint() const override;

    // Properties.
    QString buttonID() const { return m_buttonID; }
    void setButtonID(const QString &id) { m_buttonID = id; }
    uint channelID() const { return m_channelID; }
    void setChannelID(uint id);
    QString caller() const { return m_caller; }
    void setCaller(const QString &caller);
    QStringList rxAddrList() const { return m_rxAddrList; }
    void setRxAddrList(const QStringList &list);
    QStringList txAddrList() const { return m_txAddrList; }
    void setTxAddrList(const QStringList &list);
    QStringList rxFreqList() const { return m_rxFreqList; }
    void setRxFreqList(const QStringList &list);
    QStringList txFreqList() const { return m_txFreqList; }
    void setTxFreqList(const QStringList &list);
    QStringList rxMcastList() const { return m_rxMcastList; }
    void setRxMcastList(const QStringList &list);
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
    int pttPriority() const { return m_pttPriority; }
    void setPttPriority(int priority);
    int rxPriority() const { return m_rxPriority; }
    void setRxPriority(int priority);
    bool rxPreventOff() const { return m_rxPreventOff; }
    void setRxPreventOff(bool on) { m_rxPreventOff = on; }
    bool rxPreventOffLocal() const { return m_rxPreventOffLocal; }
    void setRxPreventOffLocal(bool on) { m_rxPreventOffLocal = on; }
    bool txHoldToActivate() const { return m_txHoldToActivate; }
    void setTxHoldToActivate(bool on);
    bool showSessionlessVad() const { return m_showSessionlessVad; }
    void setShowSessionlessVad(bool on);
    bool excludeFromShortdoc() const { return m_excludeFromShortdoc; }
    void setExcludeFromShortdoc(bool on) { m_excludeFromShortdoc = on; }
    bool excludeFromVolume() const { return m_excludeFromVolume; }
    void setExcludeFromVolume(bool on) { m_excludeFromVolume = on; }
    bool excludeFromSplit() const { return m_excludeFromSplit; }
    void setExcludeFromSplit(bool on) { m_excludeFromSplit = on; }
    bool volumeAdjustAllowed() const { return m_volumeAdjustAllowed; }
    void setVolumeAdjustAllowed(bool on) { m_volumeAdjustAllowed = on; }
    QStringList vexaPttList() const { return m_vexaPttList; }
    void setVexaPttList(const QStringList &list);
    QString vexaPttButtonList() const { return m_vexaPttButtons.text(); }
    void setVexaPttButtonList(const QString &text);
    QStringList dependentList() const { return m_dependentList; }
    void setDependentList(const QStringList &list) { m_dependentList = list; }
    int radioGroupID() const { return m_radioGroupID; }
    void setRadioGroupID(int id);
    int radioPttWidth() const { return m_radioPttWidth; }
    void setRadioPttWidth(int width);
    ZURVButtonKind buttonKind() const { return m_buttonKind; }
    void setButtonKind(ZURVButtonKind kind);
    bool listenOnly() const { return m_listenOnly; }
    void setListenOnly(bool on);
    bool powerSwitch() const { return m_powerSwitch; }
    void setPowerSwitch(bool on);
    bool bssSwitch() const { return m_bssSwitch; }
    void setBSSSwitch(bool on);
    bool bssAllowPreferredTxSelection() const { return m_bssAllowPreferredTxSelection; }
    void setBssAllowPreferredTxSelection(bool on) { m_bssAllowPreferredTxSelection = on; }
    bool selcal() const { return m_selcal; }
    void setSelcal(bool on);
    int rteModeNormal() const { return m_rteModeNormal; }
    void setRteModeNormal(int mode) { m_rteModeNormal = quint8(mode); }
    int rteModeSelcal() const { return m_rteModeSelcal; }
    void setRteModeSelcal(int mode) { m_rteModeSelcal = quint8(mode); }
    bool standbySwitch() const { return m_standbySwitch; }
    void setStandbySwitch(bool on);
    bool designerMode() const;
    void setDesignerMode(bool on);
    float radioFrequency() const { return m_radioFrequency; }
    void setRadioFrequency(float frequency);
    bool radioFrequencyInit() const { return m_radioFrequencyInit; }
    void setRadioFrequencyInit(bool on) { m_radioFrequencyInit = on; }
    bool radioFrequencyChangeAllowed() const { return m_radioFrequencyChangeAllowed; }
    void setRadioFrequencyChangeAllowed(bool on) { m_radioFrequencyChangeAllowed = on; }
    QString radioTitle() const { return m_radioTitle; }
    void setRadioTitle(const QString &title);
    bool tetraMode() const { return m_tetraMode; }
    void setTetraMode(bool on) { m_tetraMode = on; }
    bool sendBearing() const { return m_sendBearing; }
    void setSendBearing(bool on) { m_sendBearing = on; }
    QString bearingAddress() const { return m_bearingAddress; }
    void setBearingAddress(const QString &address) { m_bearingAddress = address; }

    // Sub-buttons, for the GUI to set their logic states, voice indication and marks.
    ZURVRadioEd137ButtonBss *bssButton() const { return m_bssButton; }
    ZURVRadioEd137ButtonPower *powerButton() const { return m_powerButton; }
    ZURVRadioEd137ButtonMain *mainButton() const { return m_mainButton; }
    ZURVRadioEd137ButtonSelcal *selcalButton() const { return m_selcalButton; }
    ZURVRadioEd137ButtonRx *rxButton() const { return m_rxButton; }
    ZURVRadioEd137ButtonTx *txButton() const { return m_txButton; }
    ZURVRadioEd137ButtonBase *configButton() const { return m_configButton; }
    // Standby sub-button of subchannel 0 to 3.
    ZURVRadioEd137ButtonBase *standbyButton(int subChannelId) const { return m_standbyButtons.value(subChannelId); }
    QList<ZURVRadioEd137ButtonBase *> standbyButtons() const { return m_standbyButtons; }

    // Session state per subchannel and direction, written by the GUI (then updateStandbyStatus()).
    const QHash<uint, ZURV::ButtonLogicState> &subchannelStates() const { return m_subchannelStates; }
    QHash<uint, ZURV::ButtonLogicState> &subchannelStatesForUpdate() { return m_subchannelStates; }
    // Called status per subchannel and direction (-1: unknown).
    const QHash<uint, int> &calledStatusTable() const { return m_calledStatusTable; }
    int stationCalledStatus() const { return m_stationCalledStatus; }

    // Run-time state.
    ZURVButtonKind effectiveButtonKind() const { return m_effectiveButtonKind; }
    ZURV::ButtonLogicState logicState() const { return m_logicState; }
    void setLogicState(ZURV::ButtonLogicState state);
    QVector<uint> channelIdList() const { return m_channelIdList; }
    void updateChannelIDList(uint unused = 0);
    bool pttAllowed() const { return m_pttAllowed; }
    void setPttAllowed(bool on);
    ushort liStatus() const { return m_liStatus; }
    void setLIStatus(ushort status);
    quint8 retranslateMode() const { return m_retranslateMode; }
    void toggleRetranslateMode(bool flag);
    void cancelRetranslateMode();
    bool radioToTel() const { return m_radioToTel; }
    void toggleRadioToTel();
    void cancelRadioToTelMode();
    bool radioToTelSingle() const { return m_radioToTelSingle; }
    void setRadioToTelSingle(bool on);
    bool confOn() const { return m_confOn; }
    void setConfOn(bool on);
    bool conferenceMode() const { return m_conferenceMode; }
    void setConferenceMode(bool on);
    bool invalid() const { return m_invalid; }
    void setInvalid(bool on);
    bool invalidHw() const { return m_invalidHw; }
    void setInvalidHw(bool on);
    bool displayVexasAtIdle() const { return m_displayVexasAtIdle; }
    void setDisplayVexasAtIdle(bool on);
    quint8 changeGeometryMode() const;
    QPoint pressPos() const;
    void setInChangeGeometryMode(bool on);

    QString radioFrequencyStr(bool trimmed) const;
    void updateTitle();
    void updateSelcalState();
    void updateEnabledState();
    void refreshStyle();

    void setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx);
    void setVexaChannelsInfo(const QMap<int, QString> &info);
    void setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons);
    QVector<uchar> vexaPttButtonList(const uint &channel) const;
    void setRadioVoiceDetectFlashTimeout(int ms);
    void setRadioPttStuckTime(int ms);
    void setRadioPttStuckReleaseTime(int ms);

    // Subchannels.
    int activeSubchannelId(bool unused = false) const;
    int activeSubchannelIdRx(bool flag = false) const;
    bool isSubchannelJustUsed(uint subChannelId, bool isRx) const;
    bool isSubchannelAvailable(int index, bool isRx) const;
    bool isChannelAvailable(int index) const;
    int channelsAvailable() const;
    bool isThirdChannelAvailable() const;
    bool rxAddrListIsEmpty() const;
    bool txAddrListIsEmpty() const;
    // Bit 0 of flags: this subchannel does not transmit; bit 1: it does not receive.
    void setStandby(uchar subChannelId, uchar flags, bool stamp);
    void updateStandbyStatus();
    bool switchToNextAvailableSubchannel(bool isRx);

    // Called-party status; subChannelId -1 (all bits set) stands for the station as a whole.
    int calledStatus(uint subChannelId, bool isRx) const;
    void setCalledStatus(int status, uint subChannelId, bool isRx);
    int findCalledIndex(const QString &addr, bool &isRx) const;
    QVector<int> findCalledIndexes(const QString &addr, bool isRx) const;

    void cloneTo(ZURVRadioStationEd137 *target) const;

public slots:
    void ShowContextMenu(QPoint pos);

signals:
    void selected();
    void deleted();
    void editorCopyRequested();
    void editorCutRequested();
    void geometryChanged();
    void radioPowerSwitched(bool powerOn);
    void radioBssSwitched(bool bssOn);
    void radioBssSwitchedPriority(bool bssPrioOn);
    void radioSelcalClicked();
    void radioSelcalPressed();
    void radioStandbyClicked(uchar channelId);
    void radioStandbyPressed(uchar channelId);
    void clickedRadioMain();
    void clickedRadioRx();
    void clickedRadioTx();
    void pressedRadioMain();
    void releasedRadioMain();
    void clickedRadioConfig();
    void pttStuck();
    void pttStuckRelease();
    void alertingChanged(bool alerting, bool isrx);
    void flashingChanged(bool flashing);
    void frequencyChanged(float frequency);
    void retranslateChanged(uchar mode, uchar prevmode);
    void radioToTelChanged(bool radioToTelOn);
    void calledStatusChanged(int status, int prevStatus, int subChannelId, bool isRx);
    void logmsg(QString msg);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void int_powerSwitched(bool powerOn);
    void int_bssSwitched(bool bssOn);
    void int_bssSwitchedPriority(bool bssPrioOn);
    void int_selcalClicked();
    void int_selcalPressed();
    void int_standbyClicked();
    void int_standbyPressed();
    void int_clickedRadioMain();
    void int_clickedRadioRx();
    void int_clickedRadioTx();
    void int_pressedRadioMain();
    void int_releasedRadioMain();
    void int_pttStuck();
    void int_pttStuckRelease();
    void int_proxy_geometrychanged();
    void updateButtons();

private:
    // The standby sub-button that carries the subchannel, or null.
    ZURVRadioEd137ButtonBase *standbyFor(uint subChannelId) const;
    // Standby sub-buttons in creation order, as the subchannel searches meet them.
    QList<ZURVRadioEd137ButtonBase *> subchannelButtons() const;
    // Subchannel stamped last in timeProperty, or -1 when none was ever stamped.
    int latestSelection(const char *timeProperty) const;
    // Stamp of a new selection in timeProperty.
    qint64 nextStamp(const char *timeProperty) const;
    void setStationCalledStatus(int status, bool isRx);
    void applyAddressStatus(ZURVRadioEd137ButtonBase *button, int status);
    void setRetranslateMode(quint8 mode);
    void applyPttDeviceFromList();

    QGridLayout *m_layout;
    ZURVEditorSupport *m_editor;

    QString m_buttonID;
    uint m_channelID = 0;
    QVector<uint> m_channelIdList;
    QString m_caller;
    QStringList m_rxAddrList;
    QStringList m_txAddrList;
    QStringList m_rxFreqList;
    QStringList m_txFreqList;
    QStringList m_rxMcastList;
    int m_radioGroupID = -1;
    int m_radioPttWidth = -1;
    QString m_radioTitle;
    float m_radioFrequency = 0.0f;
    bool m_radioFrequencyInit = false;
    bool m_radioFrequencyChangeAllowed = false;
    int m_vexaListener = -1;
    int m_vexaTalker = -1;
    int m_vexaPtt = -1;
    double m_vexaPlayVolume = 0.0;
    double m_vexaTalkVolume = 0.0;
    int m_pttPriority = -1;
    int m_rxPriority = 0;
    bool m_rxPreventOff = false;
    bool m_rxPreventOffLocal = false;
    bool m_txHoldToActivate = false;
    bool m_showSessionlessVad = true;
    bool m_excludeFromShortdoc = false;
    bool m_excludeFromVolume = false;
    bool m_excludeFromSplit = false;
    bool m_volumeAdjustAllowed = true;
    QStringList m_vexaPttList;
    ZURVPttButtonTable m_vexaPttButtons; // also holds the text as configured
    QStringList m_dependentList;

    ZURVRadioEd137ButtonBss *m_bssButton;
    ZURVRadioEd137ButtonPower *m_powerButton;
    ZURVRadioEd137ButtonMain *m_mainButton;
    ZURVRadioEd137ButtonSelcal *m_selcalButton;
    QList<ZURVRadioEd137ButtonBase *> m_standbyButtons;
    ZURVRadioEd137ButtonRx *m_rxButton;
    ZURVRadioEd137ButtonTx *m_txButton;
    ZURVRadioEd137ButtonBase *m_configButton;

    bool m_pttAllowed = false;
    int m_stationCalledStatus = 0;
    QHash<uint, int> m_calledStatusTable;
    ZURVButtonKind m_buttonKind = NoFixationKind;
    ZURVButtonKind m_effectiveButtonKind = UndefinedKind;
    ZURV::ButtonLogicState m_logicState = ZURV::LogicNone;
    QHash<uint, ZURV::ButtonLogicState> m_subchannelStates;
    bool m_listenOnly = false;
    bool m_powerSwitch = false;
    bool m_bssSwitch = false;
    bool m_selcal = false;
    bool m_standbySwitch = false;
    bool m_bssAllowPreferredTxSelection = false;
    bool m_tetraMode = false;
    bool m_sendBearing = false;
    QString m_bearingAddress;
    quint8 m_retranslateMode = 0;
    bool m_radioToTel = false;
    bool m_radioToTelSingle = false;
    bool m_invalid = false;
    bool m_invalidHw = false;
    ushort m_liStatus = 0;
    quint8 m_rteModeNormal = 0;
    quint8 m_rteModeSelcal = 0;
    bool m_confOn = false;
    bool m_conferenceMode = false;
    bool m_displayVexasAtIdle = true;
};

#endif // ZURVRADIOSTATIONED137_H
