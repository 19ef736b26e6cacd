#ifndef ZURVRADIOSTATIONED137_H
#define ZURVRADIOSTATIONED137_H

#include "zurvradiostationcore.h"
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
                                                           public ZURVRadioStationAbstract,
                                                           public ZURVRadioStationCore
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

    QSize sizeHint() const override { return fixedAwareSizeHint(QWidget::sizeHint()); }

    // Properties of this kind of station only; the rest are the core's.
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
    bool txHoldToActivate() const { return m_txHoldToActivate; }
    void setTxHoldToActivate(bool on);
    ZURVButtonKind buttonKind() const { return ZURVButtonKind(buttonKindValue()); }
    void setButtonKind(ZURVButtonKind kind) { setButtonKindValue(kind); }
    bool tetraMode() const { return m_tetraMode; }
    void setTetraMode(bool on) { m_tetraMode = on; }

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
    ZURVButtonKind effectiveButtonKind() const { return ZURVButtonKind(effectiveButtonKindValue()); }
    void setLogicState(ZURV::ButtonLogicState state);
    QVector<uint> channelIdList() const { return m_channelIdList; }
    void updateChannelIDList(uint unused = 0);
    ushort liStatus() const { return m_liStatus; }
    void setLIStatus(ushort status);
    void updateEnabledState() override;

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
    void int_powerSwitched(bool powerOn) { emit radioPowerSwitched(powerOn); }
    void int_bssSwitched(bool bssOn);
    void int_bssSwitchedPriority(bool bssPrioOn);
    void int_selcalClicked() { emit radioSelcalClicked(); }
    void int_selcalPressed() { emit radioSelcalPressed(); }
    void int_standbyClicked();
    void int_standbyPressed();
    void int_clickedRadioMain() { emit clickedRadioMain(); }
    void int_clickedRadioRx() { emit clickedRadioRx(); }
    void int_clickedRadioTx() { emit clickedRadioTx(); }
    void int_pressedRadioMain();
    void int_releasedRadioMain() { emit releasedRadioMain(); }
    void int_pttStuck() { emit pttStuck(); }
    void int_pttStuckRelease() { emit pttStuckRelease(); }
    void int_proxy_geometrychanged();
    void updateButtons() override;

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
    bool selcalIsOn() const override;

    QGridLayout *m_layout;
    uint m_channelID = 0;
    QVector<uint> m_channelIdList;
    QString m_caller;
    QStringList m_rxAddrList;
    QStringList m_txAddrList;
    QStringList m_rxFreqList;
    QStringList m_txFreqList;
    QStringList m_rxMcastList;
    bool m_txHoldToActivate = false;
    bool m_tetraMode = false;

    ZURVRadioEd137ButtonBss *m_bssButton;
    ZURVRadioEd137ButtonPower *m_powerButton;
    ZURVRadioEd137ButtonMain *m_mainButton;
    ZURVRadioEd137ButtonSelcal *m_selcalButton;
    QList<ZURVRadioEd137ButtonBase *> m_standbyButtons;
    ZURVRadioEd137ButtonRx *m_rxButton;
    ZURVRadioEd137ButtonTx *m_txButton;
    ZURVRadioEd137ButtonBase *m_configButton;

    int m_stationCalledStatus = 0;
    QHash<uint, int> m_calledStatusTable;
    QHash<uint, ZURV::ButtonLogicState> m_subchannelStates;
    ushort m_liStatus = 0;
};

#endif // ZURVRADIOSTATIONED137_H
