#ifndef ZURVRADIOSTATIONGGS_H
#define ZURVRADIOSTATIONGGS_H

#include "zurvlogicstate.h"
#include "zurvpttbuttontable.h"
#include "zurvradiostationggs_global.h"
#include "zurvwidgetabstract.h"

#include <QMap>
#include <QPoint>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QGridLayout;
class QPushButton;
class ZURVEditorSupport;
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
                                                      public ZURVRadioStationAbstract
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
    Q_ENUM(ZURVButtonKind)

    explicit ZURVRadioStationGgs(QWidget *parent = nullptr);
    ~ZURVRadioStationGgs() override;

    QSize sizeHint() const override;

    // Properties.
    QString buttonID() const { return m_buttonID; }
    void setButtonID(const QString &id) { m_buttonID = id; }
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
    int pttPriority() const { return m_pttPriority; }
    void setPttPriority(int priority);
    int rxPriority() const { return m_rxPriority; }
    void setRxPriority(int priority);
    bool rxPreventOff() const { return m_rxPreventOff; }
    void setRxPreventOff(bool on) { m_rxPreventOff = on; }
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
    void setButtonKind(ZURVButtonKind kind) { m_buttonKind = kind; }
    bool listenOnly() const { return m_listenOnly; }
    void setListenOnly(bool on);
    bool powerSwitch() const { return m_powerSwitch; }
    void setPowerSwitch(bool on);
    bool bssSwitch() const { return m_bssSwitch; }
    void setBSSSwitch(bool on);
    bool selcal() const { return m_selcal; }
    void setSelcal(bool on);
    bool reserveSwitch() const { return m_reserveSwitch; }
    void setReserveSwitch(bool on);
    int rteModeNormal() const { return m_rteModeNormal; }
    void setRteModeNormal(int mode) { m_rteModeNormal = quint8(mode); }
    int rteModeSelcal() const { return m_rteModeSelcal; }
    void setRteModeSelcal(int mode) { m_rteModeSelcal = quint8(mode); }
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
    bool sendBearing() const { return m_sendBearing; }
    void setSendBearing(bool on) { m_sendBearing = on; }
    QString bearingAddress() const { return m_bearingAddress; }
    void setBearingAddress(const QString &address) { m_bearingAddress = address; }

    // Sub-buttons that the GUI drives directly (logic states, voice indication, BSS marks).
    ZURVRadioGgsButtonBss *bssButton() const { return m_bssButton; }
    ZURVRadioGgsButtonMain *mainButton() const { return m_mainButton; }
    ZURVRadioGgsButtonRx *rxButton() const { return m_rxButton; }
    ZURVRadioGgsButtonTx *txButton() const { return m_txButton; }
    ZURVRadioGgsButtonPower *powerButton() const { return m_powerButton; }
    ZURVRadioGgsButtonSelcal *selcalButton() const { return m_selcalButton; }
    // The main-channel ("ОСН") or, with backup, the backup ("РЕЗ") reserve sub-button.
    ZURVRadioGgsButtonBase *reserveButton(bool backup) const { return backup ? m_reserveResButton : m_reserveMainButton; }

    // Frequency text: empty for 0, else a line break and the frequency with at most 3
    // decimals and at least one; trimmed drops the line break.
    QString radioFrequencyStr(bool trimmed) const;
    void updateTitle();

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

    void setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx);
    void setVexaChannelsInfo(const QMap<int, QString> &info);
    void setRadioVoiceDetectFlashTimeout(int ms);
    void setRadioPttStuckTime(int ms);
    void setRadioPttStuckReleaseTime(int ms);

    quint8 changeGeometryMode() const;
    void setInChangeGeometryMode(bool on);
    // Call after changing the receive or transmit sub-button's logic state.
    void updateSelcalState();
    void updateEnabledState();
    void refreshStyle();

    ZURV::ButtonLogicState logicState() const { return m_logicState; }
    void setLogicState(ZURV::ButtonLogicState state);
    int calledStatus() const { return m_calledStatus; }
    void setCalledStatus(int status);

    // PTT buttons of one VEXA device channel, most recently added first.
    void setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons);
    QVector<uchar> vexaPttButtonList(const uint &channel) const;

    bool invalid() const { return m_invalid; }
    void setInvalid(bool on);
    bool invalidHw() const { return m_invalidHw; }
    void setInvalidHw(bool on);

    // Copies the configuration (not the run-time state, buttonID or vexaPtt) to target.
    void cloneTo(ZURVRadioStationGgs *target) const;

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
    void radioReserveClicked(bool reserve);
    void radioReservePressed(bool reserve);
    void clickedRadioMain();
    void clickedRadioRx();
    void clickedRadioTx();
    void pressedRadioMain();
    void releasedRadioMain();
    void pttStuck();
    void pttStuckRelease();
    void alertingChanged(bool alerting, bool isrx);
    void flashingChanged(bool flashing);
    void frequencyChanged(float frequency);
    void retranslateChanged(uchar mode, uchar prevmode);
    void radioToTelChanged(bool radioToTelOn);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void int_powerSwitched(bool powerOn);
    void int_bssSwitched(bool bssOn);
    void int_bssSwitchedPriority(bool bssPrioOn);
    void int_selcalClicked();
    void int_selcalPressed();
    void int_reserveClicked();
    void int_reservePressed();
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
    QList<ZURVRadioGgsButtonBase *> subButtons() const;

    QGridLayout *m_layout;
    QString m_buttonID;
    uint m_channelID = 0;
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
    QString m_caller;
    QString m_called;
    int m_pttPriority = -1;
    int m_rxPriority = 0;
    bool m_rxPreventOff = false;
    bool m_excludeFromShortdoc = false;
    bool m_excludeFromVolume = false;
    bool m_excludeFromSplit = false;
    bool m_volumeAdjustAllowed = true;
    QStringList m_vexaPttList;
    // vexaPttButtonList as text and as the table of VEXA device channel to PTT buttons.
    ZURVPttButtonTable m_vexaPttButtons;
    QStringList m_dependentList;

    ZURVRadioGgsButtonBss *m_bssButton = nullptr;
    ZURVRadioGgsButtonPower *m_powerButton = nullptr;
    ZURVRadioGgsButtonMain *m_mainButton = nullptr;
    ZURVRadioGgsButtonSelcal *m_selcalButton = nullptr;
    ZURVRadioGgsButtonBase *m_reserveMainButton = nullptr;
    ZURVRadioGgsButtonBase *m_reserveResButton = nullptr;
    ZURVRadioGgsButtonRx *m_rxButton = nullptr;
    ZURVRadioGgsButtonTx *m_txButton = nullptr;

    bool m_pttAllowed = false;
    int m_calledStatus = 0;
    ZURVButtonKind m_buttonKind = NoFixationKind;
    ZURV::ButtonLogicState m_logicState = ZURV::LogicNone;
    bool m_listenOnly = false;
    bool m_powerSwitch = false;
    bool m_bssSwitch = false;
    bool m_selcal = false;
    bool m_reserveSwitch = false;
    bool m_sendBearing = false;
    QString m_bearingAddress;
    quint8 m_retranslateMode = 0;
    bool m_radioToTel = false;
    bool m_invalid = false;
    bool m_invalidHw = false;
    ushort m_liStatus = 0;
    quint8 m_rteModeNormal = 0;
    quint8 m_rteModeSelcal = 0;
    // Designer mode, change-geometry mode and the press position of a move or resize.
    ZURVEditorSupport *m_editor;
};

#endif // ZURVRADIOSTATIONGGS_H
