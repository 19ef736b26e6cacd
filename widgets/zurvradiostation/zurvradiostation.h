#ifndef ZURVRADIOSTATION_H
#define ZURVRADIOSTATION_H

#include "radiochannelstatus.h"
#include "zurvradiostationcore.h"
#include "zurvradiostation_global.h"
#include "zurvwidgetabstract.h"

#include <QHash>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QGridLayout;
class ZURVRadioButtonBase;
class ZURVRadioButtonBss;
class ZURVRadioButtonMain;
class ZURVRadioButtonPower;
class ZURVRadioButtonRx;
class ZURVRadioButtonSelcal;
class ZURVRadioButtonTx;

// Panel widget of one radio: a grid of painted sub-buttons (main/PTT, receive, transmit and,
// by layout mode, power, best signal, selective calling, restart and up to four standby
// channel choices). The GUI configures it through properties, drives its state through the
// setters and the public channel fields, and acts on its signals; the widget itself never
// talks to a server.
class ZURVRADIOSTATION_EXPORT ZURVRadioStation : public QWidget,
                                                 public ZURVWidgetAbstract,
                                                 public ZURVRadioStationAbstract,
                                                 public ZURVRadioStationCore
{
    Q_OBJECT
    Q_INTERFACES(ZURVWidgetAbstract ZURVRadioStationAbstract)

    Q_PROPERTY(QString buttonID READ buttonID WRITE setButtonID)
    Q_PROPERTY(uint channelID READ channelID WRITE setChannelID)
    Q_PROPERTY(uint channelID2 READ channelID2 WRITE setChannelID2)
    Q_PROPERTY(uint channelID3 READ channelID3 WRITE setChannelID3)
    Q_PROPERTY(uint channelID4 READ channelID4 WRITE setChannelID4)
    Q_PROPERTY(QStringList rxChannelsStr READ rxChannelsStr WRITE setRxChannelsStr)
    Q_PROPERTY(QStringList txChannelsStr READ txChannelsStr WRITE setTxChannelsStr)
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
    Q_PROPERTY(bool bssHoldToActivate READ bssHoldToActivate WRITE setBssHoldToActivate)
    Q_PROPERTY(bool rxActivateWithTx READ rxActivateWithTx WRITE setRxActivateWithTx)
    Q_PROPERTY(bool showSessionlessVad READ showSessionlessVad WRITE setShowSessionlessVad)
    Q_PROPERTY(bool excludeFromShortdoc READ excludeFromShortdoc WRITE setExcludeFromShortdoc)
    Q_PROPERTY(bool excludeFromVolume READ excludeFromVolume WRITE setExcludeFromVolume)
    Q_PROPERTY(bool excludeFromSplit READ excludeFromSplit WRITE setExcludeFromSplit)
    Q_PROPERTY(bool excludeFromGlobalHeadset READ excludeFromGlobalHeadset WRITE setExcludeFromGlobalHeadset)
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
    Q_PROPERTY(bool pttSwitch READ pttSwitch WRITE setPttSwitch)
    Q_PROPERTY(bool selcal READ selcal WRITE setSelcal)
    Q_PROPERTY(bool reserveSwitch READ reserveSwitch WRITE setReserveSwitch)
    Q_PROPERTY(bool standbySwitch READ standbySwitch WRITE setStandbySwitch)
    Q_PROPERTY(bool bssAllowPreferredTxSelection READ bssAllowPreferredTxSelection WRITE setBssAllowPreferredTxSelection)
    Q_PROPERTY(bool carrierSpacing READ carrierSpacing WRITE setCarrierSpacing)
    Q_PROPERTY(bool pttOnAllChannels READ pttOnAllChannels WRITE setPttOnAllChannels)
    Q_PROPERTY(int rteModeNormal READ rteModeNormal WRITE setRteModeNormal)
    Q_PROPERTY(int rteModeSelcal READ rteModeSelcal WRITE setRteModeSelcal)
    Q_PROPERTY(bool designerMode READ designerMode WRITE setDesignerMode)
    Q_PROPERTY(double radioFrequency READ radioFrequency WRITE setRadioFrequency)
    Q_PROPERTY(bool radioFrequencyInit READ radioFrequencyInit WRITE setRadioFrequencyInit)
    Q_PROPERTY(bool radioFrequencyChangeAllowed READ radioFrequencyChangeAllowed WRITE setRadioFrequencyChangeAllowed)
    Q_PROPERTY(QString radioTitle READ radioTitle WRITE setRadioTitle)
    Q_PROPERTY(bool sendBearing READ sendBearing WRITE setSendBearing)
    Q_PROPERTY(QString bearingAddress READ bearingAddress WRITE setBearingAddress)
    Q_PROPERTY(QStringList rxDelayedMuxValuesStr READ rxDelayedMuxValuesStr WRITE setRxDelayedMuxValuesStr)

public:
    // What a press on the main (PTT) sub-button means: latching (one toggle per press) or
    // momentary (press to talk). The first kind applied decides; UndefinedKind until then.
    enum ZURVButtonKind { UndefinedKind = -1, FixationKind = 0, NoFixationKind = 1 };
    Q_ENUM(ZURVButtonKind)

    // Which channel list(s) a query looks at.
    enum RadioChannelListModifier { RadioChannelsAll = 0, RadioChannelsRx = 1, RadioChannelsTx = 2 };
    Q_ENUM(RadioChannelListModifier)

    // What updateStandbyButtons refreshes: both, the active marks only, the called status only.
    enum StandbyButtonUpdateMode { StandbyUpdateAll = 0, StandbyUpdateActive = 1, StandbyUpdateCalled = 2 };
    Q_ENUM(StandbyButtonUpdateMode)

    // A channel id with all 32 bits set is the designer's placeholder, not a channel.
    static constexpr uint DesignerChannelId = 0xFFFFFFFFu;

    explicit ZURVRadioStation(QWidget *parent = nullptr);
    ~ZURVRadioStation() override;

    QSize sizeHint() const override { return fixedAwareSizeHint(QWidget::sizeHint()); }

    // ---- properties of this kind of station; the rest are the core's ---------------------
    // Designer mode: the placeholder id; otherwise the first channel of the transmit list,
    // else of the receive list, else 0.
    uint channelID() const;
    uint channelID2() const { return m_channelIDs[1]; }
    uint channelID3() const { return m_channelIDs[2]; }
    uint channelID4() const { return m_channelIDs[3]; }
    void setChannelID(uint id);
    void setChannelID2(uint id);
    void setChannelID3(uint id);
    void setChannelID4(uint id);
    QStringList rxChannelsStr() const;
    QStringList txChannelsStr() const;
    void setRxChannelsStr(const QStringList &ids);
    void setTxChannelsStr(const QStringList &ids);
    bool txHoldToActivate() const { return m_txHoldToActivate; }
    void setTxHoldToActivate(bool on);
    bool bssHoldToActivate() const { return m_bssHoldToActivate; }
    void setBssHoldToActivate(bool on);
    bool rxActivateWithTx() const { return m_rxActivateWithTx; }
    void setRxActivateWithTx(bool on) { m_rxActivateWithTx = on; }
    bool excludeFromGlobalHeadset() const { return m_excludeFromGlobalHeadset; }
    void setExcludeFromGlobalHeadset(bool on) { m_excludeFromGlobalHeadset = on; }
    ZURVButtonKind buttonKind() const { return ZURVButtonKind(buttonKindValue()); }
    void setButtonKind(ZURVButtonKind kind) { setButtonKindValue(kind); }
    ZURVButtonKind effectiveButtonKind() const { return ZURVButtonKind(effectiveButtonKindValue()); }
    bool pttSwitch() const { return hasMode(PttSwitchMode); }
    // Switching it on also allows PTT.
    void setPttSwitch(bool on);
    bool carrierSpacing() const { return m_carrierSpacing; }
    void setCarrierSpacing(bool on) { m_carrierSpacing = on; }
    bool pttOnAllChannels() const { return m_pttOnAllChannels; }
    void setPttOnAllChannels(bool on) { m_pttOnAllChannels = on; }

    QStringList rxDelayedMuxValuesStr() const;
    // Exactly four values: extra texts are dropped, missing ones are 0.
    void setRxDelayedMuxValuesStr(const QStringList &values);
    QVector<uint> rxDelayedMuxValues() const { return m_rxDelayedMuxValues; }

    bool selcalInprogress() const;
    void setSelcalInprogress(bool on);

    // Copies the configuration (not the run-time state) to another station.
    void cloneTo(ZURVRadioStation *target);

    // ---- channels, subchannels, standby and called status --------------------------------
    void setRxChannels(const QVector<uint> &list);
    void setTxChannels(const QVector<uint> &list);
    // Rebuilds the status table from the two lists; everything reported before is lost.
    void updateChannelIDList(uint unused = 0);
    uint firstAvailableChannelId(RadioChannelListModifier modifier) const;
    bool isMultichannel() const;
    bool isMultichannelRx() const;
    // Active transmit channel (0 none). Only the exact answer is cached; a non-exact query
    // falls back to the first configured channel when no channel is active.
    uint activeSubchannelId(bool exact);
    uint activeSubchannelIdRx(bool exactTx, bool exact);
    int activeSubchannelIndex();
    int activeSubchannelIndexRx();
    bool isFirstChannelActive();
    bool isFirstChannelActiveRx();
    bool isNoActiveChannel();
    bool isNoActiveChannelRx();
    bool isFirstChannelActive_Sessionless() const;
    bool isFirstChannelActiveRx_Sessionless() const;
    bool isSubchannelAvailable(int index, bool rx);
    bool isChannelAvailable(int index);
    bool isThirdChannelAvailable();
    void updateSessionlessState(RadioChannelListModifier modifier);
    void setStandby(uint channelId, uchar standby, bool remote);
    void updateStandbyButtons(StandbyButtonUpdateMode mode);
    void setLogicState(ZURV::ButtonLogicState state);
    void setCalledStatus(int status, uint channelId);
    int calledStatus(uint channelId) const;
    void setLIStatus(ushort code, uint channelId);
    uint bssActiveSubchannelId() const { return m_bssActiveSubchannelId; }
    void setBssActiveSubchannelId(uint id);

    // ---- input and editor ------------------------------------------------------------
    void updateEnabledState() override;

    // Sub-buttons, for the GUI's direct state changes.
    ZURVRadioButtonBss *bssButton() const { return m_bssButton; }
    ZURVRadioButtonPower *powerButton() const { return m_powerButton; }
    ZURVRadioButtonMain *mainButton() const { return m_mainButton; }
    ZURVRadioButtonSelcal *selcalButton() const { return m_selcalButton; }
    ZURVRadioButtonRx *rxButton() const { return m_rxButton; }
    ZURVRadioButtonTx *txButton() const { return m_txButton; }
    QList<ZURVRadioButtonBase *> standbyButtons() const { return m_standbyButtons; }
    ZURVRadioButtonBase *reserveMainButton() const { return m_reserveMainButton; }
    ZURVRadioButtonBase *reserveResButton() const { return m_reserveResButton; }
    ZURVRadioButtonBase *configButton() const { return m_configButton; }

    // Channel state shared with the terminal GUI's channel object, which also writes it.
    QVector<uint> rxChannels;   // receive channel per subchannel index; 0 none; at least 4 entries
    QVector<uint> txChannels;   // transmit channel per subchannel index
    QHash<uint, RadioChannelStatus> channelStatusTable;
    bool activeTxDirty = true;  // the cached active subchannel must be recomputed
    bool activeRxDirty = true;
    quint16 stationLiStatus = 0; // LI status of channels without a table entry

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
    void radioSelcalSwitched(bool selcalOn);
    void radioReserveClicked(bool reserve);
    void radioReservePressed(bool reserve);
    void radioStandbyClicked(int index, uint channelIdRx, uint channelIdTx);
    void radioStandbyPressed(int index, uint channelIdRx, uint channelIdTx);
    void clickedRadioRx();
    void clickedRadioTx();
    void clickedRadioMain();
    void pressedRadioMain();
    void releasedRadioMain();
    void clickedRadioConfig();
    void pttSwitchClicked();
    void pttSwitchPressed();
    void pttSwitchReleased();
    void pttStuck();
    void pttStuckRelease();
    void alertingChanged(bool alerting, bool isrx);
    void flashingChanged(bool flashing);
    void frequencyChanged(float frequency);
    void retranslateChanged(uchar mode, uchar prevmode);
    void radioToTelChanged(bool radioToTelOn);
    void calledStatusChanged(int status, int prevStatus, int subChannelId);
    void standbyActiveChanged(uint channelIdRx, uint channelId, uint prevChannelIdRx, uint prevChannelId);
    void logmsg(QString msg);

public slots:
    void ShowContextMenu(QPoint pos);

private slots:
    void int_powerSwitched(bool powerOn) { emit radioPowerSwitched(powerOn); }
    void int_bssSwitched(bool bssOn);
    void int_bssSwitchedPriority(bool bssPrioOn);
    void int_selcalClicked() { emit radioSelcalClicked(); }
    void int_selcalPressed() { emit radioSelcalPressed(); }
    void int_selcalSwitched(bool selcalOn) { emit radioSelcalSwitched(selcalOn); }
    void int_reserveClicked();
    void int_reservePressed();
    void int_standbyClicked();
    void int_standbyPressed();
    void int_clickedRadioRx() { emit clickedRadioRx(); }
    void int_clickedRadioTx() { emit clickedRadioTx(); }
    void int_clickedRadioMain();
    void int_pressedRadioMain();
    void int_releasedRadioMain();
    void int_pttStuck() { emit pttStuck(); }
    void int_pttStuckRelease() { emit pttStuckRelease(); }
    void int_proxy_geometrychanged();
    void updateButtons() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void setChannelIdAt(int index, uint id);
    void markActiveStale();
    // The exact active channel of one direction, without cache or fallback.
    uint computeActiveSubchannel(bool tx) const;
    int calledStatusOfStandbyButton(uint rx, uint tx) const;
    void setStationCalledStatus(int status);
    void applyTxSessionlessIndication(const RadioChannelStatus &entry);
    // Index of the standby sub-button that sent a signal (1 to 4), 0 when not recognisable.
    int senderStandbyIndex() const;
    void emitStandbySignal(bool clicked);
    void updateChannelSwitchWidths();
    QList<ZURVRadioButtonBase *> subButtons() const;
    bool selcalIsOn() const override;
    // Translated in the generic context.
    QString powerWord() const override;

    QGridLayout *m_grid = nullptr;
    ZURVRadioButtonBss *m_bssButton = nullptr;
    ZURVRadioButtonPower *m_powerButton = nullptr;
    ZURVRadioButtonMain *m_mainButton = nullptr;
    ZURVRadioButtonSelcal *m_selcalButton = nullptr;
    QList<ZURVRadioButtonBase *> m_standbyButtons;
    ZURVRadioButtonBase *m_reserveMainButton = nullptr;
    ZURVRadioButtonBase *m_reserveResButton = nullptr;
    ZURVRadioButtonRx *m_rxButton = nullptr;
    ZURVRadioButtonTx *m_txButton = nullptr;
    ZURVRadioButtonBase *m_configButton = nullptr;

    uint m_channelIDs[4] = {0, 0, 0, 0};
    bool m_txHoldToActivate = false;
    bool m_bssHoldToActivate = false;
    bool m_rxActivateWithTx = true;
    bool m_excludeFromGlobalHeadset = false;
    bool m_carrierSpacing = false;
    bool m_pttOnAllChannels = true;
    QVector<uint> m_rxDelayedMuxValues;

    uint m_activeTxCache = 0;
    uint m_activeRxCache = 0;
    qint32 m_stationCalledStatus = 0;
    uint m_bssActiveSubchannelId = 0;
};

#endif // ZURVRADIOSTATION_H
