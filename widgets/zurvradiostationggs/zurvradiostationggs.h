/*
 * Declares the station as one widget that hides its sub-buttons behind properties, setters and
 * signals. Settings shared with other stations live in ZURVRadioStationCore, while this class adds
 * the channel, the two addresses, the alerting state and the called status. Control runs down from
 * the GUI through the setters and accessors, and up from the sub-buttons through the private int_
 * slots to the public signals. The core calls back through the overridden updateButtons,
 * updateEnabledState and selcalIsOn.
 */
#ifndef ZURVRADIOSTATIONGGS_H
#define ZURVRADIOSTATIONGGS_H

#include "zurvradiostationcore.h"
#include "zurvradiostationggs_global.h"
#include "zurvwidgetabstract.h"

#include <QMap>
#include <QPoint>
#include <QStringList>
#include <QVector>
#include <QWidget>

// Forward declarations are enough here because only pointers are used. Code that calls into a
// sub-button must include that sub-button's header itself.
class QGridLayout;
class QPushButton;
class QTimer;
class ZURVRadioGgsButtonBase;
class ZURVRadioGgsButtonBss;
class ZURVRadioGgsButtonMain;
class ZURVRadioGgsButtonPower;
class ZURVRadioGgsButtonRx;
class ZURVRadioGgsButtonSelcal;
class ZURVRadioGgsButtonTx;

// Panel widget of a training-complex radio that the position reaches over one SIP intercom
// call from its own address (caller) to the complex's address (called). A frame of sub-buttons
// like the standard radio station's, reduced to one channel: main (PTT), receive and transmit,
// and optional power, best-signal, SELCAL and reserve sub-buttons. The GUI drives it through
// its setters and the sub-button accessors and acts on its signals.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioStationGgs : public QWidget,
                                                      public ZURVWidgetAbstract,
                                                      public ZURVRadioStationAbstract,
                                                      public ZURVRadioStationCore
{
    Q_OBJECT
    Q_INTERFACES(ZURVWidgetAbstract ZURVRadioStationAbstract)

    Q_PROPERTY(QString buttonID READ buttonID WRITE setButtonID)
    Q_PROPERTY(uint channelID READ channelID WRITE setChannelID)
    Q_PROPERTY(int vexaListener READ vexaListener WRITE setVexaListener)
    Q_PROPERTY(int vexaTalker READ vexaTalker WRITE setVexaTalker)
    Q_PROPERTY(int vexaPtt READ vexaPtt WRITE setVexaPtt)
    Q_PROPERTY(double vexaPlayVolume READ vexaPlayVolume WRITE setVexaPlayVolume)
    Q_PROPERTY(double vexaTalkVolume READ vexaTalkVolume WRITE setVexaTalkVolume)
    Q_PROPERTY(QString caller READ caller WRITE setCaller)
    Q_PROPERTY(QString called READ called WRITE setCalled)
    Q_PROPERTY(int pttPriority READ pttPriority WRITE setPttPriority)
    Q_PROPERTY(int rxPriority READ rxPriority WRITE setRxPriority)
    Q_PROPERTY(bool rxPreventOff READ rxPreventOff WRITE setRxPreventOff)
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
    Q_PROPERTY(bool selcal READ selcal WRITE setSelcal)
    Q_PROPERTY(bool reserveSwitch READ reserveSwitch WRITE setReserveSwitch)
    Q_PROPERTY(int rteModeNormal READ rteModeNormal WRITE setRteModeNormal)
    Q_PROPERTY(int rteModeSelcal READ rteModeSelcal WRITE setRteModeSelcal)
    Q_PROPERTY(bool designerMode READ designerMode WRITE setDesignerMode)
    Q_PROPERTY(double radioFrequency READ radioFrequency WRITE setRadioFrequency)
    Q_PROPERTY(bool radioFrequencyInit READ radioFrequencyInit WRITE setRadioFrequencyInit)
    Q_PROPERTY(bool radioFrequencyChangeAllowed READ radioFrequencyChangeAllowed WRITE setRadioFrequencyChangeAllowed)
    Q_PROPERTY(QString radioTitle READ radioTitle WRITE setRadioTitle)
    Q_PROPERTY(bool sendBearing READ sendBearing WRITE setSendBearing)
    Q_PROPERTY(QString bearingAddress READ bearingAddress WRITE setBearingAddress)

public:
    // Press kind of the main sub-button; unlike the other stations there is no undefined kind.
    enum ZURVButtonKind { FixationKind = 0, NoFixationKind = 1 };
    // Lets the property system read and write the kind by name.
    Q_ENUM(ZURVButtonKind)

    explicit ZURVRadioStationGgs(QWidget *parent = nullptr);
    ~ZURVRadioStationGgs() override;

    // Starts from QWidget's own hint, which follows the layout, and lets the core adjust it.
    QSize sizeHint() const override { return fixedAwareSizeHint(QWidget::sizeHint()); }

    // Properties of this kind of station only; the rest are the core's.
    uint channelID() const { return m_channelID; }
    // 0 means no channel, which disables the panel outside designer, best-signal and power modes.
    void setChannelID(uint id);
    QString caller() const { return m_caller; }
    // Stored and cloned; the enabled test does not look at it.
    void setCaller(const QString &caller);
    QString called() const { return m_called; }
    // An empty address disables the panel under the same conditions as channel 0.
    void setCalled(const QString &called);
    // The core keeps the kind as a plain number; this pair converts it to and from this station's
    // enum.
    ZURVButtonKind buttonKind() const { return ZURVButtonKind(buttonKindValue()); }
    void setButtonKind(ZURVButtonKind kind) { setButtonKindValue(kind); }

    // Sub-buttons that the GUI drives directly (logic states, voice indication, BSS marks).
    ZURVRadioGgsButtonBss *bssButton() const { return m_bssButton; }
    // The accessors lend their pointers. The station is the Qt parent of the sub-buttons and
    // deletes them, so callers must not.
    ZURVRadioGgsButtonMain *mainButton() const { return m_mainButton; }
    ZURVRadioGgsButtonRx *rxButton() const { return m_rxButton; }
    ZURVRadioGgsButtonTx *txButton() const { return m_txButton; }
    ZURVRadioGgsButtonPower *powerButton() const { return m_powerButton; }
    ZURVRadioGgsButtonSelcal *selcalButton() const { return m_selcalButton; }
    // The main-channel ("ОСН") or, with backup, the backup ("РЕЗ") reserve sub-button.
    ZURVRadioGgsButtonBase *reserveButton(bool backup) const { return backup ? m_reserveResButton : m_reserveMainButton; }

    ushort liStatus() const { return m_liStatus; }
    // Keeps the value for liStatus() and changes nothing on the panel.
    void setLIStatus(ushort status);

    // Runs again after each change of channel, address or layout, so an outside setEnabled() lasts
    // only until the next run.
    void updateEnabledState() override;

    // Only LogicNone is handed down, and only to the main and reserve sub-buttons. Any other state
    // is stored and restyles the station alone.
    void setLogicState(ZURV::ButtonLogicState state);
    // A call ringing on the intercom: the main sub-button flashes every 300 ms until it is
    // answered or gone; emits alertingChanged(on, false) on each change.
    bool alerting() const { return m_alerting; }
    // Repeating the current value does nothing: the flash is not restarted and no signal is sent.
    void setAlerting(bool on);
    int calledStatus() const { return m_calledStatus; }
    // Passed on to the sub-buttons as well. The value 1 marks the radio as unavailable and ends
    // their voice indication.
    void setCalledStatus(int status);


    // Copies the configuration (not the run-time state, buttonID or vexaPtt) to target.
    void cloneTo(ZURVRadioStationGgs *target) const;

public slots:
    void ShowContextMenu(QPoint pos);

signals:
    void selected();
    // Sent from the destructor, in designer mode only. Receivers should drop the pointer and not
    // use the station any more.
    void deleted();
    void editorCopyRequested();
    void editorCutRequested();
    // Sent in designer mode only.
    void geometryChanged();
    // Carries the state the user asks for. The power sub-button shows it once the GUI calls
    // setPowerOn on it.
    void radioPowerSwitched(bool powerOn);
    // Held back, like the priority signal below, while radioGroupID() is negative.
    void radioBssSwitched(bool bssOn);
    void radioBssSwitchedPriority(bool bssPrioOn);
    void radioSelcalClicked();
    void radioSelcalPressed();
    // The argument is true for the backup sub-button and false for the main-channel one.
    void radioReserveClicked(bool reserve);
    void radioReservePressed(bool reserve);
    // With FixationKind this is also sent on the press, unless the main sub-button is pressable.
    void clickedRadioMain();
    void clickedRadioRx();
    void clickedRadioTx();
    // Sent if the main sub-button is pressable or the kind is NoFixationKind.
    void pressedRadioMain();
    void releasedRadioMain();
    void pttStuck();
    void pttStuckRelease();
    // The station's own ringing passes isrx as false, since the main sub-button is the one that
    // flashes.
    void alertingChanged(bool alerting, bool isrx);
    void flashingChanged(bool flashing);
    void frequencyChanged(float frequency);
    void retranslateChanged(uchar mode, uchar prevmode);
    void radioToTelChanged(bool radioToTelOn);

protected:
    // Hands a new font to the sub-buttons and recomputes the widths that depend on it.
    void changeEvent(QEvent *event) override;

private slots:
    // These slots forward sub-button events, so the GUI can connect to the station alone.
    void int_powerSwitched(bool powerOn) { emit radioPowerSwitched(powerOn); }
    void int_bssSwitched(bool bssOn);
    void int_bssSwitchedPriority(bool bssPrioOn);
    void int_selcalClicked() { emit radioSelcalClicked(); }
    void int_selcalPressed() { emit radioSelcalPressed(); }
    void int_reserveClicked();
    void int_reservePressed();
    // Also called directly by int_pressedRadioMain, for a press that counts as a click.
    void int_clickedRadioMain() { emit clickedRadioMain(); }
    void int_clickedRadioRx() { emit clickedRadioRx(); }
    void int_clickedRadioTx() { emit clickedRadioTx(); }
    void int_pressedRadioMain();
    void int_releasedRadioMain() { emit releasedRadioMain(); }
    void int_pttStuck() { emit pttStuck(); }
    void int_pttStuckRelease() { emit pttStuckRelease(); }
    void int_proxy_geometrychanged();
    // Uses the sub-button pointers without a check, so it must not run before the constructor has
    // created them all.
    void updateButtons() override;

private:
    bool selcalIsOn() const override;

    // Belongs to the widget once the constructor has called setLayout().
    QGridLayout *m_layout;
    uint m_channelID = 0;
    QString m_caller;
    QString m_called;
    // The sub-button pointers are null until the constructor fills them, in the order of the grid
    // columns.
    ZURVRadioGgsButtonBss *m_bssButton = nullptr;
    ZURVRadioGgsButtonPower *m_powerButton = nullptr;
    ZURVRadioGgsButtonMain *m_mainButton = nullptr;
    ZURVRadioGgsButtonSelcal *m_selcalButton = nullptr;
    ZURVRadioGgsButtonBase *m_reserveMainButton = nullptr;
    ZURVRadioGgsButtonBase *m_reserveResButton = nullptr;
    ZURVRadioGgsButtonRx *m_rxButton = nullptr;
    // Filled last; changeEvent takes null here to mean that construction is still going on.
    ZURVRadioGgsButtonTx *m_txButton = nullptr;
    // Starts at 0, so a first setCalledStatus(0) changes nothing.
    int m_calledStatus = 0;
    ushort m_liStatus = 0;
    bool m_alerting = false;
    // Null until the first alert, then kept as a child of the station.
    QTimer *m_ringTimer = nullptr;
};

#endif // ZURVRADIOSTATIONGGS_H
