/*
 * Holds the configuration and run-time marks of a radio panel and pushes them to the painted
 * sub-buttons, while the station widget itself is known here only as a plain QWidget. A setter
 * stores its value in the core, then hands it to the sub-buttons that show it, and rebuilds the
 * title or the layout where the value affects them. Input goes the other way: attachSubButtons
 * connects sub-button and editor signals to station members looked up by name, and the core raises
 * station signals by name too. The setters use the sub-button pointers without a null check, so
 * attachSubButtons has to run before them.
 */
#include "zurvradiostationcore.h"

#include "vexadevicehelpers.h"
#include "zurveditorsupport.h"
#include "zurvstationhelpers.h"
#include "zurvsubbuttonbase.h"
#include "zurvsubbuttonpainting.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMetaMethod>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

// Writes one of the flags the station sets directly on its sub-buttons, and repaints them.
template <class Value>
void setFlag(const QList<ZURVSubButtonBase *> &buttons, Value ZURVSubButtonBase::*flag, Value value)
{
    for (ZURVSubButtonBase *button : buttons) {
        button->*flag = value;
        button->update();
    }
}

} // namespace

// Sub-buttons are not known yet at this point, so the constructor touches only the station widget
// and the editor helper.
ZURVRadioStationCore::ZURVRadioStationCore(QWidget *station, const ModeExclusions &exclusions)
    : m_station(station), m_editor(new ZURVEditorSupport(station)), m_exclusions(exclusions)
{
    m_editor->takeContainerEvents();
    station->setMinimumSize(80, 50);
    station->setFocusPolicy(Qt::NoFocus);
    station->setProperty("selectedInDesigner", false);
    station->setProperty("radioBssActive", false);
}

ZURVRadioStationCore::~ZURVRadioStationCore() = default;

// Call it once per station: a second call would make every connection again, and the slots and
// relayed signals would then run twice per event. The fields are assigned first because
// updateTitle and updateButtons work on them further down.
void ZURVRadioStationCore::attachSubButtons(const SubButtons &buttons)
{
    m_buttons = buttons;
    QWidget *s = m_station;
    const auto wire = [s](QObject *from, const char *signal, const char *member) {
        // A station without the member (for example logmsg) simply does not relay it.
        const QByteArray name = QMetaObject::normalizedSignature(member + 1);
        // SIGNAL() and SLOT() put one digit before the signature, 2 for a signal and 1 for a slot.
        // SIGNAL(selected()) is the text "2selected()", so member[0] picks the table to search and
        // member + 1 is the name to look up.
        const bool isSignal = member[0] == '0' + QSIGNAL_CODE;
        if ((isSignal ? s->metaObject()->indexOfSignal(name) : s->metaObject()->indexOfSlot(name)) < 0)
            return;
        QObject::connect(from, signal, s, member);
    };
    wire(m_editor, SIGNAL(selected()), SIGNAL(selected()));
    // Unlike the other editor signals this one goes through a station slot, so the station can act
    // before it tells anyone about the new geometry.
    wire(m_editor, SIGNAL(geometryChanged()), SLOT(int_proxy_geometrychanged()));
    wire(m_editor, SIGNAL(editorCopyRequested()), SIGNAL(editorCopyRequested()));
    wire(m_editor, SIGNAL(editorCutRequested()), SIGNAL(editorCutRequested()));
    wire(buttons.bss, SIGNAL(bssSwitched(bool)), SLOT(int_bssSwitched(bool)));
    wire(buttons.bss, SIGNAL(bssSwitchedPriority(bool)), SLOT(int_bssSwitchedPriority(bool)));
    wire(buttons.power, SIGNAL(powerSwitched(bool)), SLOT(int_powerSwitched(bool)));
    wire(buttons.main, SIGNAL(clicked()), SLOT(int_clickedRadioMain()));
    wire(buttons.main, SIGNAL(pressed()), SLOT(int_pressedRadioMain()));
    wire(buttons.main, SIGNAL(released()), SLOT(int_releasedRadioMain()));
    wire(buttons.main, SIGNAL(pttStuck()), SLOT(int_pttStuck()));
    wire(buttons.main, SIGNAL(pttStuckRelease()), SLOT(int_pttStuckRelease()));
    wire(buttons.selcal, SIGNAL(selcalClicked()), SLOT(int_selcalClicked()));
    wire(buttons.selcal, SIGNAL(pressed()), SLOT(int_selcalPressed()));
    wire(buttons.rx, SIGNAL(clicked()), SLOT(int_clickedRadioRx()));
    for (ZURVSubButtonBase *voice : {buttons.rx, buttons.tx}) {
        wire(voice, SIGNAL(alertingChanged(bool,bool)), SIGNAL(alertingChanged(bool,bool)));
        wire(voice, SIGNAL(flashingChanged(bool)), SIGNAL(flashingChanged(bool)));
        wire(voice, SIGNAL(logmsg(QString)), SIGNAL(logmsg(QString)));
    }
    buttons.main->setProperty("radioPttAllowed", false);
    updateTitle();
    updateButtons();
    // Once more from the event loop, when the form loader has applied the properties and fonts.
    QTimer::singleShot(1, m_station, [this] { updateButtons(); });
}

// Searches the widget tree below the station on each call, so it also reaches sub-buttons that
// have no field in m_buttons, such as ones only the station knows.
QList<ZURVSubButtonBase *> ZURVRadioStationCore::allSubButtons() const
{
    return m_station->findChildren<ZURVSubButtonBase *>();
}

// The name and the Q_ARG types must match the station's declaration exactly; otherwise Qt finds no
// method, prints a warning and nothing is emitted. The direct call means that directly connected
// receivers have finished when this returns, so callers store their new state first.
void ZURVRadioStationCore::emitStationSignal(const char *signal, QGenericArgument a, QGenericArgument b) const
{
    QMetaObject::invokeMethod(m_station, signal, Qt::DirectConnection, a, b);
}

// The translation context is the class name of the actual station, so the same source text needs
// an entry in the translation file for each station class.
QString ZURVRadioStationCore::stationText(const char *text) const
{
    return QCoreApplication::translate(m_station->metaObject()->className(), text);
}

// A direction with the Fixed policy reports the current size, so a layout keeps it. With a width
// of 80, a hint of 120x40 and only the horizontal policy Fixed, the result is 80x40.
QSize ZURVRadioStationCore::fixedAwareSizeHint(const QSize &hint) const
{
    const QSizePolicy policy = m_station->sizePolicy();
    return QSize(policy.horizontalPolicy() == QSizePolicy::Fixed ? m_station->width() : hint.width(),
                 policy.verticalPolicy() == QSizePolicy::Fixed ? m_station->height() : hint.height());
}

// ---- configuration -------------------------------------------------------------------------

void ZURVRadioStationCore::setVexaListener(int id)
{
    m_vexaListener = id;
    // The listener is the receive button's own device but an extra one on the BSS button; the main
    // button gets it only when mainShowsExtraDevices is set.
    m_buttons.rx->setVexa(id);
    m_buttons.bss->setVexaExtraListener(id);
    if (m_buttons.mainShowsExtraDevices)
        m_buttons.main->setVexaExtraListener(id);
}

void ZURVRadioStationCore::setVexaTalker(int id)
{
    m_vexaTalker = id;
    m_buttons.tx->setVexa(id);
    m_buttons.bss->setVexaExtraTalker(id);
    if (m_buttons.mainShowsExtraDevices)
        m_buttons.main->setVexaExtraTalker(id);
}

void ZURVRadioStationCore::setVexaPtt(int id)
{
    m_vexaPtt = id;
    // An id of -1 means no explicit device, and the one derived from the PTT list is used instead.
    const int device = id != -1 ? id : ZURV::pttDeviceIdFromList(m_vexaPttList);
    m_buttons.main->setVexa(device);
    m_buttons.bss->setVexa(device);
}

// Sets the device on both buttons from the list alone, without looking at m_vexaPtt, so of this
// call and setVexaPtt the later one decides what the buttons hold.
void ZURVRadioStationCore::setVexaPttList(const QStringList &list)
{
    m_vexaPttList = list;
    const int device = ZURV::pttDeviceIdFromList(list);
    m_buttons.main->setVexa(device);
    m_buttons.bss->setVexa(device);
}

void ZURVRadioStationCore::setVexaPlayVolume(double volume)
{
    // Out-of-range volumes are clamped, so 25 is stored as 20 and -30 as -20.
    m_vexaPlayVolume = qBound(-20.0, volume, 20.0);
}

void ZURVRadioStationCore::setVexaTalkVolume(double volume)
{
    m_vexaTalkVolume = qBound(-20.0, volume, 20.0);
}

void ZURVRadioStationCore::setPttPriority(int priority)
{
    // Out-of-range values are not clamped but fall back to -1: 15 is kept, while 16 becomes -1.
    m_pttPriority = (priority >= -1 && priority <= 15) ? priority : -1;
}

void ZURVRadioStationCore::setRxPriority(int priority)
{
    // Only 1 counts as raised priority; any other number is stored as 0.
    m_rxPriority = priority == 1 ? 1 : 0;
    m_buttons.rx->setPriority(m_rxPriority);
}

void ZURVRadioStationCore::setShowSessionlessVad(bool on)
{
    m_showSessionlessVad = on;
    setFlag({m_buttons.rx, m_buttons.tx}, &ZURVSubButtonBase::showSessionlessVad, on);
}

void ZURVRadioStationCore::setVexaPttButtonList(const QString &text)
{
    m_vexaPttButtons.setText(text);
}

void ZURVRadioStationCore::setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons)
{
    m_vexaPttButtons.setButtons(channel, buttons);
}

QVector<uchar> ZURVRadioStationCore::vexaPttButtonList(const uint &channel) const
{
    return m_vexaPttButtons.buttons(channel);
}

void ZURVRadioStationCore::setRadioGroupID(int id)
{
    m_radioGroupID = id;
    updateTitle();
    m_buttons.rx->setRadioGroupID(id);
}

void ZURVRadioStationCore::setRadioPttWidth(int width)
{
    m_radioPttWidth = width;
    updateButtons();
}

void ZURVRadioStationCore::setLayoutMode(LayoutMode mode, bool on)
{
    // Switching a mode on clears the modes it excludes, and switching it off does not bring them
    // back. With current bits 1101, mode 0010 and exclusions 0101, the result is 1010. A mode must
    // not be listed in its own exclusions, or it could never be switched on.
    if (on)
        m_modes = (m_modes | mode) & ~m_exclusions.value(mode);
    else
        m_modes &= ~mode;
    updateButtons();
}

// The first kind other than -1 also becomes the effective one; later calls change only the
// configured kind. After 1 and then 0 the configured kind is 0 and the effective one still 1,
// until leaving conference mode copies the configured kind over.
void ZURVRadioStationCore::setButtonKindValue(int kind)
{
    m_buttonKind = kind;
    if (m_effectiveButtonKind == -1)
        m_effectiveButtonKind = kind;
}

void ZURVRadioStationCore::setRadioFrequency(float frequency)
{
    m_radioFrequency = frequency;
    updateTitle();
    // Emitted on every call, even when the frequency is the same as before.
    emitStationSignal("frequencyChanged", Q_ARG(float, frequency));
}

void ZURVRadioStationCore::setRadioTitle(const QString &title)
{
    m_radioTitle = title;
    updateTitle();
}

QString ZURVRadioStationCore::radioFrequencyStr(bool trimmed) const
{
    return ZURV::radioFrequencyText(m_radioFrequency, trimmed);
}

void ZURVRadioStationCore::updateTitle()
{
    const QString frequency = radioFrequencyStr(false);
    // The first matching mode decides which sub-button carries the title, in the order listen
    // only, power, BSS; without any of them it is the main button. The other sub-buttons keep the
    // text they had.
    if (listenOnly()) {
        m_buttons.rx->setText(stationText("%1%2\nПРМ").arg(m_radioTitle, frequency));
    } else if (powerSwitch()) {
        m_buttons.power->setText(stationText("%1%2\n%3").arg(m_radioTitle, frequency, powerWord()));
    } else if (bssSwitch()) {
        // The number is converted first because arg(QString, int) would take the int as a field
        // width and leave %2 unfilled. Passing both texts in one call also keeps a "%2" inside a
        // title from being replaced. Title "A" with group 3 gives "A" and "BSS:3" on two lines.
        m_buttons.bss->setText(stationText("%1\nBSS:%2").arg(m_radioTitle, QString::number(m_radioGroupID)));
    } else {
        if (m_conferenceMode) {
            m_buttons.rx->setText(QString());
            m_buttons.rx->setIcon(QIcon(QStringLiteral(":/icons/headset24.png")));
            // At its own size: the button's default 16 px left a dim glyph on a key of 70 px.
            m_buttons.rx->setIconSize(QSize(24, 24));
        } else {
            m_buttons.rx->setText(stationText("ПРМ %1").arg(QString()));
            m_buttons.rx->setIcon(QIcon()); // the conference headset goes with the mode
        }
        m_buttons.main->setText(QStringLiteral("%1%2").arg(m_radioTitle, frequency));
    }
}

// The target needs its sub-buttons attached. Values that a sub-button displays go through the
// target's setters, the rest are assigned directly. The modes are copied before the title,
// frequency and group because updateTitle chooses its button by mode. The target also emits
// frequencyChanged on the way.
void ZURVRadioStationCore::copyConfigurationTo(ZURVRadioStationCore *target) const
{
    target->m_station->setFont(m_station->font());
    target->m_buttonKind = m_buttonKind;
    // A target that already has an effective kind keeps it, as in setButtonKindValue.
    if (target->m_effectiveButtonKind == -1)
        target->m_effectiveButtonKind = m_buttonKind;
    target->m_modes = m_modes;
    target->m_bssAllowPreferredTxSelection = m_bssAllowPreferredTxSelection;
    target->m_rteModeNormal = m_rteModeNormal;
    target->m_rteModeSelcal = m_rteModeSelcal;
    target->updateButtons();
    target->setRadioTitle(m_radioTitle);
    target->setRadioFrequency(m_radioFrequency);
    target->m_radioFrequencyInit = m_radioFrequencyInit;
    target->m_radioFrequencyChangeAllowed = m_radioFrequencyChangeAllowed;
    target->setRadioGroupID(m_radioGroupID);
    target->setRadioPttWidth(m_radioPttWidth);
    target->m_bearingAddress = m_bearingAddress;
    target->m_sendBearing = m_sendBearing;
    target->setVexaListener(m_vexaListener);
    target->setVexaTalker(m_vexaTalker);
    target->setVexaPlayVolume(m_vexaPlayVolume);
    target->setVexaTalkVolume(m_vexaTalkVolume);
    target->setPttPriority(m_pttPriority);
    target->setRxPriority(m_rxPriority);
    target->m_rxPreventOff = m_rxPreventOff;
    target->m_rxPreventOffLocal = m_rxPreventOffLocal;
    target->setShowSessionlessVad(m_showSessionlessVad);
    target->m_excludeFromShortdoc = m_excludeFromShortdoc;
    target->m_excludeFromVolume = m_excludeFromVolume;
    target->m_excludeFromSplit = m_excludeFromSplit;
    target->m_volumeAdjustAllowed = m_volumeAdjustAllowed;
    target->setVexaPttList(m_vexaPttList);
    target->setVexaPttButtonList(m_vexaPttButtons.text());
    target->m_dependentList = m_dependentList;
}

// ---- editor ------------------------------------------------------------------------------

bool ZURVRadioStationCore::designerMode() const
{
    return m_editor->designerMode();
}

void ZURVRadioStationCore::setDesignerMode(bool on)
{
    // When the editor reports false, the buttons and the enabled state are left as they are.
    if (!m_editor->setDesignerMode(on))
        return;
    // The whole station takes the editor's clicks.
    for (QPushButton *button : m_station->findChildren<QPushButton *>())
        button->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    for (ZURVSubButtonBase *button : allSubButtons())
        button->setDesignerMode(on);
    updateEnabledState();
    m_station->update();
}

quint8 ZURVRadioStationCore::changeGeometryMode() const
{
    return m_editor->changeGeometryMode();
}

QPoint ZURVRadioStationCore::pressPos() const
{
    return m_editor->pressPos();
}

void ZURVRadioStationCore::setInChangeGeometryMode(bool on)
{
    m_editor->setInChangeGeometryMode(on);
}

// ---- run-time marks and devices -----------------------------------------------------------------

void ZURVRadioStationCore::setPttAllowed(bool on)
{
    if (on == m_pttAllowed)
        return;
    m_pttAllowed = on;
    m_buttons.main->setProperty("radioPttAllowed", on);
    // Qt does not re-evaluate a style sheet when a dynamic property changes, so without this
    // refresh the button would keep its old look.
    m_buttons.main->refreshStyle();
}

void ZURVRadioStationCore::toggleRetranslateMode(bool second)
{
    const quint8 previous = m_retranslateMode;
    // Any non-zero mode goes to 0 whatever the argument says; only from 0 does the argument choose
    // between 3 and 1. So toggling with true gives 3, and the next toggle gives 0 either way.
    m_retranslateMode = previous != 0 ? 0 : (second ? 3 : 1);
    setFlag({m_buttons.rx, m_buttons.tx}, &ZURVSubButtonBase::retranslateMode, m_retranslateMode);
    emitStationSignal("retranslateChanged", Q_ARG(uchar, m_retranslateMode), Q_ARG(uchar, previous));
}

void ZURVRadioStationCore::cancelRetranslateMode()
{
    // The check matters because toggling from 0 would switch the mode on. The argument has no
    // effect when switching off.
    if (m_retranslateMode != 0)
        toggleRetranslateMode(false);
}

void ZURVRadioStationCore::toggleRadioToTel()
{
    m_radioToTel = !m_radioToTel;
    m_buttons.rx->radioToTel = m_radioToTel;
    m_buttons.rx->update();
    emitStationSignal("radioToTelChanged", Q_ARG(bool, m_radioToTel));
}

void ZURVRadioStationCore::cancelRadioToTelMode()
{
    if (m_radioToTel)
        toggleRadioToTel();
}

// Reaches both voice buttons and emits no signal, unlike toggleRadioToTel, which marks the receive
// button only and reports the change.
void ZURVRadioStationCore::setRadioToTelSingle(bool on)
{
    if (on == m_radioToTelSingle)
        return;
    m_radioToTelSingle = on;
    setFlag({m_buttons.rx, m_buttons.tx}, &ZURVSubButtonBase::radioToTelSingle, on);
}

void ZURVRadioStationCore::setConfOn(bool on)
{
    if (on == m_confOn)
        return;
    m_confOn = on;
    m_station->setProperty("confon", on);
    m_buttons.main->refreshStyle();
}

void ZURVRadioStationCore::setConferenceMode(bool on)
{
    if (on == m_conferenceMode)
        return;
    m_conferenceMode = on;
    if (on) {
        // Only the kind in effect latches; the configured kind stays as the form set it, so that
        // a press-to-talk radio takes its PTT as pressed and released again after the mode.
        m_effectiveButtonKind = 0;
        setDisplayVexasAtIdle(false);
        m_radioPttWidth = -1;
    } else {
        // If no kind was ever configured this is -1 again, and the next call of setButtonKindValue
        // decides the effective kind. A kind configured during the mode takes effect here.
        m_effectiveButtonKind = m_buttonKind;
    }
    updateButtons();
    // Reads m_conferenceMode, which is why the field is set first. The headset icon appears only
    // when none of the listen only, power and BSS modes is on, since updateTitle tests those
    // earlier.
    updateTitle();
    m_station->setProperty("confmode", on);
    m_buttons.main->refreshStyle();
}

void ZURVRadioStationCore::setDisplayVexasAtIdle(bool on)
{
    m_displayVexasAtIdle = on;
    setFlag(allSubButtons(), &ZURVSubButtonBase::displayVexasAtIdle, on);
}

void ZURVRadioStationCore::setInvalid(bool on)
{
    if (on == m_invalid)
        return;
    m_invalid = on;
    // Reaches the sub-buttons that exist now; one created later would not get the mark until the
    // value changes again, because equal values return early.
    setFlag(allSubButtons(), &ZURVSubButtonBase::invalid, on);
}

void ZURVRadioStationCore::setInvalidHw(bool on)
{
    if (on == m_invalidHw)
        return;
    m_invalidHw = on;
    setFlag(allSubButtons(), &ZURVSubButtonBase::invalidHw, on);
}

void ZURVRadioStationCore::setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx)
{
    m_buttons.rx->setMuxedVexaChannels(rx);
    m_buttons.tx->setMuxedVexaChannels(tx);
}

void ZURVRadioStationCore::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    m_buttons.rx->setVexaChannelsInfo(info);
    m_buttons.tx->setVexaChannelsInfo(info);
    m_buttons.main->setVexaChannelsInfo(info);
    m_buttons.bss->setVexaChannelsInfo(info);
}

void ZURVRadioStationCore::setRadioVoiceDetectFlashTimeout(int ms)
{
    m_buttons.rx->setVoiceDetectFlashTimeout(ms);
    m_buttons.tx->setVoiceDetectFlashTimeout(ms);
}

void ZURVRadioStationCore::setRadioPttStuckTime(int ms)
{
    m_buttons.main->setRadioPttStuckTime(ms);
}

void ZURVRadioStationCore::setRadioPttStuckReleaseTime(int ms)
{
    m_buttons.main->setRadioPttStuckReleaseTime(ms);
}

// The selcal button can be pressed only while receive and transmit are both in LogicM; one of them
// in another state is enough to block it.
void ZURVRadioStationCore::updateSelcalState()
{
    if (m_buttons.rx->logicState() == ZURV::LogicM && m_buttons.tx->logicState() == ZURV::LogicM) {
        m_buttons.selcal->pressable = true;
        return;
    }
    m_buttons.selcal->pressable = false;
    // If selcal is still on when the button becomes blocked, the station's click slot is run as if
    // the user had pressed it. The mark is not cleared here, so a further call while selcalIsOn
    // still returns true sends the click again.
    if (selcalIsOn())
        QMetaObject::invokeMethod(m_station, "int_selcalClicked", Qt::DirectConnection);
}

void ZURVRadioStationCore::refreshStyle()
{
    // The namespace is required, since the bare name would find this method instead of the helper.
    ZURV::refreshStyle(m_station);
}
