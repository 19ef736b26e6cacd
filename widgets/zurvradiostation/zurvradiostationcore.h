#ifndef ZURVRADIOSTATIONCORE_H
#define ZURVRADIOSTATIONCORE_H

#include "zurvlogicstate.h"
#include "zurvpttbuttontable.h"
#include "zurvradiostation_global.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;
class ZURVEditorSupport;
class ZURVSubButtonBase;

// What the radio station widgets of every family share: the configuration they are given
// through their properties, the layout-mode bookkeeping, the operator's devices, the
// run-time marks written onto the sub-buttons, the editor and the wiring of the sub-buttons
// to the station's slots and signals. A station inherits it beside QWidget, names its
// properties on these accessors and supplies the pieces that differ (layout, enabled state,
// titles of its own sub-buttons).
class ZURVRADIOSTATION_EXPORT ZURVRadioStationCore
{
public:
    // Layout modes; switching one on clears the modes the station's exclusion table names for
    // it, so the result of a sequence depends on its order.
    enum LayoutMode : quint8 {
        ListenOnlyMode = 0x01,
        PowerSwitchMode = 0x02,
        BssSwitchMode = 0x04,
        PttSwitchMode = 0x08,
        SelcalMode = 0x10,
        ReserveSwitchMode = 0x20,
        StandbySwitchMode = 0x40
    };
    using ModeExclusions = QMap<LayoutMode, quint8>;

    virtual ~ZURVRadioStationCore();

    QString buttonID() const { return m_buttonID; }
    void setButtonID(const QString &id) { m_buttonID = id; }

    int vexaListener() const { return m_vexaListener; }
    void setVexaListener(int id);
    int vexaTalker() const { return m_vexaTalker; }
    void setVexaTalker(int id);
    int vexaPtt() const { return m_vexaPtt; }
    void setVexaPtt(int id);
    QStringList vexaPttList() const { return m_vexaPttList; }
    void setVexaPttList(const QStringList &list);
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
    // vexaPttButtonList as text, and as the table of device channel to PTT buttons.
    QString vexaPttButtonList() const { return m_vexaPttButtons.text(); }
    void setVexaPttButtonList(const QString &text);
    void setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons);
    QVector<uchar> vexaPttButtonList(const uint &channel) const;
    // The PTT buttons of every device channel.
    QMultiMap<uint, uchar> vexaPttButtons() const { return m_vexaPttButtons.table(); }
    QStringList dependentList() const { return m_dependentList; }
    void setDependentList(const QStringList &list) { m_dependentList = list; }
    int radioGroupID() const { return m_radioGroupID; }
    void setRadioGroupID(int id);
    int radioPttWidth() const { return m_radioPttWidth; }
    void setRadioPttWidth(int width);

    bool listenOnly() const { return hasMode(ListenOnlyMode); }
    void setListenOnly(bool on) { setLayoutMode(ListenOnlyMode, on); }
    bool powerSwitch() const { return hasMode(PowerSwitchMode); }
    void setPowerSwitch(bool on) { setLayoutMode(PowerSwitchMode, on); }
    bool bssSwitch() const { return hasMode(BssSwitchMode); }
    void setBSSSwitch(bool on) { setLayoutMode(BssSwitchMode, on); }
    bool selcal() const { return hasMode(SelcalMode); }
    void setSelcal(bool on) { setLayoutMode(SelcalMode, on); }
    bool reserveSwitch() const { return hasMode(ReserveSwitchMode); }
    void setReserveSwitch(bool on) { setLayoutMode(ReserveSwitchMode, on); }
    bool standbySwitch() const { return hasMode(StandbySwitchMode); }
    void setStandbySwitch(bool on) { setLayoutMode(StandbySwitchMode, on); }

    bool bssAllowPreferredTxSelection() const { return m_bssAllowPreferredTxSelection; }
    void setBssAllowPreferredTxSelection(bool on) { m_bssAllowPreferredTxSelection = on; }
    int rteModeNormal() const { return m_rteModeNormal; }
    void setRteModeNormal(int mode) { m_rteModeNormal = quint8(mode); }
    int rteModeSelcal() const { return m_rteModeSelcal; }
    void setRteModeSelcal(int mode) { m_rteModeSelcal = quint8(mode); }

    float radioFrequency() const { return m_radioFrequency; }
    // Stores the frequency (MHz), rewrites the titles and always emits frequencyChanged.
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

    // "" for no frequency, else a line feed and the frequency with at most 3 decimals and at
    // least one ("\n118.25", "\n118.0"); trimmed drops the line feed.
    QString radioFrequencyStr(bool trimmed) const;
    // The title and frequency on the sub-button the layout mode shows them on.
    void updateTitle();
    virtual void updateEnabledState() = 0;

    bool designerMode() const;
    void setDesignerMode(bool on);
    quint8 changeGeometryMode() const;
    QPoint pressPos() const;
    void setInChangeGeometryMode(bool on);

    // Run-time marks and devices, written onto the sub-buttons.
    bool pttAllowed() const { return m_pttAllowed; }
    void setPttAllowed(bool on);
    quint8 retranslateMode() const { return m_retranslateMode; }
    void toggleRetranslateMode(bool second);
    void cancelRetranslateMode();
    bool radioToTel() const { return m_radioToTel; }
    void toggleRadioToTel();
    void cancelRadioToTelMode();
    bool radioToTelSingle() const { return m_radioToTelSingle; }
    void setRadioToTelSingle(bool on);
    bool confOn() const { return m_confOn; }
    void setConfOn(bool on);
    bool conferenceMode() const { return m_conferenceMode; }
    // Conference selection mode: presses latch and the configuration button shows. The
    // configured button kind is kept and comes back when the mode ends.
    void setConferenceMode(bool on);
    // The PTT latches (kind 0, FixationKind) while forced, as while a generator tone is sent; the
    // configured kind applies again afterwards.
    void setPttLatched(bool on) { m_effectiveButtonKind = on ? 0 : m_buttonKind; }
    bool displayVexasAtIdle() const { return m_displayVexasAtIdle; }
    void setDisplayVexasAtIdle(bool on);
    bool invalid() const { return m_invalid; }
    void setInvalid(bool on);
    bool invalidHw() const { return m_invalidHw; }
    void setInvalidHw(bool on);
    void setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx);
    void setVexaChannelsInfo(const QMap<int, QString> &info);
    void setRadioVoiceDetectFlashTimeout(int ms);
    void setRadioPttStuckTime(int ms);
    void setRadioPttStuckReleaseTime(int ms);
    ZURV::ButtonLogicState logicState() const { return m_logicState; }

    // SELCAL needs receive and transmit both in state 6; without them SELCAL is not
    // pressable, and SELCAL still on is reported as clicked so that the GUI switches it off.
    // Call after changing the receive or transmit sub-button's logic state.
    void updateSelcalState();
    void refreshStyle();

protected:
    // The sub-buttons every station has, in the roles the shared code writes to.
    struct SubButtons
    {
        ZURVSubButtonBase *main = nullptr;
        ZURVSubButtonBase *rx = nullptr;
        ZURVSubButtonBase *tx = nullptr;
        ZURVSubButtonBase *bss = nullptr;
        ZURVSubButtonBase *power = nullptr;
        ZURVSubButtonBase *selcal = nullptr;
        bool mainShowsExtraDevices = false; // the main sub-button shows the extra listener and talker
    };

    // station is the widget itself (this, as QWidget).
    ZURVRadioStationCore(QWidget *station, const ModeExclusions &exclusions);

    // Called by the station's constructor once its sub-buttons exist: keeps them for the
    // shared setters, connects the editor and the sub-buttons to the station's slots and
    // signals of the same names (int_clickedRadioMain(), alertingChanged(bool,bool), ...) and
    // lays the station out (now and once more from the event loop).
    void attachSubButtons(const SubButtons &buttons);
    // Every sub-button of the station.
    QList<ZURVSubButtonBase *> allSubButtons() const;

    bool hasMode(LayoutMode mode) const { return m_modes & mode; }
    void setLayoutMode(LayoutMode mode, bool on);
    // The sub-buttons follow the configuration.
    virtual void updateButtons() = 0;
    // Whether the SELCAL sub-button is switched on.
    virtual bool selcalIsOn() const = 0;

    // Latching (0) and momentary (1) presses of the main sub-button; the first kind applied
    // decides (-1 until then), and a conference latches until it ends.
    int buttonKindValue() const { return m_buttonKind; }
    int effectiveButtonKindValue() const { return m_effectiveButtonKind; }
    void setButtonKindValue(int kind);

    // A fixed size policy keeps the size the widget has.
    QSize fixedAwareSizeHint(const QSize &hint) const;
    // Copies the configuration kept here (not the run-time state, buttonID or vexaPtt).
    void copyConfigurationTo(ZURVRadioStationCore *target) const;
    // A text of the station, translated in the station's class context.
    QString stationText(const char *text) const;
    // The power word, the same at construction and in the power-switch title.
    virtual QString powerWord() const { return stationText("ПИТАНИЕ"); }

    QWidget *const m_station;
    ZURVEditorSupport *const m_editor;
    SubButtons m_buttons;
    ZURV::ButtonLogicState m_logicState = ZURV::LogicNone;
    bool m_conferenceMode = false;

private:
    void emitStationSignal(const char *signal, QGenericArgument a = QGenericArgument(),
                           QGenericArgument b = QGenericArgument()) const;

    const ModeExclusions m_exclusions;
    quint8 m_modes = 0;
    QString m_buttonID;
    int m_vexaListener = -1;
    int m_vexaTalker = -1;
    int m_vexaPtt = -1;
    QStringList m_vexaPttList;
    double m_vexaPlayVolume = 0.0;
    double m_vexaTalkVolume = 0.0;
    int m_pttPriority = -1;
    int m_rxPriority = 0;
    bool m_rxPreventOff = false;
    bool m_rxPreventOffLocal = false;
    bool m_showSessionlessVad = true;
    bool m_excludeFromShortdoc = false;
    bool m_excludeFromVolume = false;
    bool m_excludeFromSplit = false;
    bool m_volumeAdjustAllowed = true;
    ZURVPttButtonTable m_vexaPttButtons;
    QStringList m_dependentList;
    int m_radioGroupID = -1;
    int m_radioPttWidth = -1;
    int m_buttonKind = 1;
    int m_effectiveButtonKind = -1;
    bool m_bssAllowPreferredTxSelection = false;
    quint8 m_rteModeNormal = 0;
    quint8 m_rteModeSelcal = 0;
    float m_radioFrequency = 0.0f;
    bool m_radioFrequencyInit = false;
    bool m_radioFrequencyChangeAllowed = false;
    QString m_radioTitle;
    bool m_sendBearing = false;
    QString m_bearingAddress;

    bool m_pttAllowed = false;
    quint8 m_retranslateMode = 0;
    bool m_radioToTel = false;
    bool m_radioToTelSingle = false;
    bool m_confOn = false;
    bool m_displayVexasAtIdle = true;
    bool m_invalid = false;
    bool m_invalidHw = false;
};

#endif // ZURVRADIOSTATIONCORE_H
