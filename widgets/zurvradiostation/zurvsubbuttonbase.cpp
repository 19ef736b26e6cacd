/*
 * Extends a QPushButton with a logic state, a voice light, device icons and its own press
 * handling. Voice reports enter through setMediaOn(), pass switchVoice(), which drives the
 * ZURVVoiceIndication and its stop timer, and leave as alertingChanged; setLogicState() switches
 * the light off around idle and may bring it back. Device setters feed the ZURV::select helpers,
 * whose icons deviceView() later hands to the painting. The VoiceRules given at construction
 * choose between variants of these paths. The mouse handlers share m_releaseOwed, so that a press
 * dragged out of the sub-button can still end with released().
 */
#include "zurvsubbuttonbase.h"

#include "zurvvoiceindication.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The predicate reads m_logicState whenever it is called, so it follows later state changes;
// without flashExProperty an empty function is passed. The dynamic properties start as false so
// that style sheet selectors on them have a value to match before any voice arrives.
ZURVSubButtonBase::ZURVSubButtonBase(QWidget *parent, const VoiceRules &rules)
    : QPushButton(parent),
      m_rules(rules),
      m_voice(new ZURVVoiceIndication(this, rules.flashExProperty
                                                ? std::function<bool()>([this] { return m_logicState != ZURV::LogicM; })
                                                : std::function<bool()>()))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setProperty("alerting", false);
    setProperty("alertOn", false);
    if (rules.flashExProperty)
        setProperty("alertExOn", false);

    connect(m_voice->stopTimer(), &QTimer::timeout, this, &ZURVSubButtonBase::flashStopperTimer_Timeout);
    connect(m_voice, &ZURVVoiceIndication::flashingChanged, this, &ZURVSubButtonBase::flashingChanged);

    // A release emitted while the button is still down is an auto-repeat step, not the end of the press.
    connect(this, &QAbstractButton::released, this, [this] {
        if (!isDown())
            m_releaseOwed = false;
    });
}

ZURVSubButtonBase::~ZURVSubButtonBase() = default;

void ZURVSubButtonBase::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    if (m_rules.multiplexedOnly) {
        // The state can be stored first on this path: setMediaOn() lets an off request through in
        // any state here and reports it without looking at the state.
        m_logicState = state;
        ZURV::setLogicStyleProperties(this, state);
        if (state == ZURV::LogicNone)
            setMediaOn(false, false);
        refreshStyle();
        return;
    }
    // Leaving idle puts out a light left by sessionless voice at once. m_logicState is still
    // LogicNone, so no alertingChanged goes out, and m_sessionlessVoice keeps its value for the
    // next return to idle.
    if (m_logicState == ZURV::LogicNone)
        setMediaOn(false, false, false);
    ZURV::setLogicStyleProperties(this, state);
    if (state == ZURV::LogicNone) {
        // m_logicState still holds the state being left, so voice that was on is reported as
        // ended. Storing LogicNone before this call would suppress that alertingChanged.
        setMediaOn(false, false, false);
        enteredIdle();
    }
    m_logicState = state;
    refreshStyle();
    // Voice seen without a session shows again once the sub-button is idle.
    if (m_sessionlessVoice && state == ZURV::LogicNone)
        setMediaOn(true, true, true);
}

// Returns whether the caller has a change to report. A delayed off only restarts the stop timer
// and returns false: the light stays on until the timeout switches it off.
bool ZURVSubButtonBase::switchVoice(bool on, bool delayedOff)
{
    QTimer *stopTimer = m_voice->stopTimer();
    // A running timer must get past this test: when voice returns during the delay, on equals
    // alerting(), yet the timer has to be stopped or it would put out the light.
    if (on == m_voice->alerting() && !stopTimer->isActive())
        return false;
    if (!on && delayedOff) {
        stopTimer->start(stopTimer->interval());
        return false;
    }
    stopTimer->stop();
    return m_voice->setAlerting(on);
}

// v is the voice state, lz asks for a delayed off, and sl marks voice seen without a session. With
// multiplexedOnly, sl plays no part.
void ZURVSubButtonBase::setMediaOn(bool v, bool lz, bool sl)
{
    if (m_rules.multiplexedOnly) {
        // Voice is shown only on a multiplexed channel.
        if (v && m_logicState != ZURV::LogicM)
            return;
        if (switchVoice(v, lz))
            emit alertingChanged(v, isRx);
        return;
    }
    if (sl) {
        // Where hidden reports are forgotten they cannot reappear on the return to idle.
        if (!showSessionlessVad && m_rules.forgetHiddenSessionless)
            return;
        // Remembered before the two checks that hide it, so that setLogicState() can show the
        // voice once the sub-button is idle. A report with v false clears the memory in the same
        // way.
        m_sessionlessVoice = v;
        if (m_logicState == ZURV::LogicM) {
            emit logmsg(QStringLiteral("setMediaOn(v=%1,lz=%2,sl=%3,rx=%4)->HIDE")
                            .arg(flag(v), flag(lz), flag(true), flag(isRx)));
            return;
        }
        if (!showSessionlessVad)
            return;
    }
    emit logmsg(QStringLiteral("setMediaOn(v=%1,lz=%2,sl=%3,rx=%4)").arg(flag(v), flag(lz), flag(sl), flag(isRx)));
    // switchVoice() has to stand first: the light then follows at idle too, and only the signal is
    // held back.
    if (switchVoice(v, lz) && m_logicState != ZURV::LogicNone)
        emit alertingChanged(v, isRx);
}

bool ZURVSubButtonBase::alerting() const
{
    return m_voice->alerting();
}

bool ZURVSubButtonBase::flashPhase() const
{
    return m_voice->flashPhase();
}

void ZURVSubButtonBase::flashButton()
{
    m_voice->flash();
}

void ZURVSubButtonBase::flashStopperTimer_Timeout()
{
    // lz must be false here, otherwise switchVoice() would start the timer again and the light
    // would never go out.
    setMediaOn(false, false, false);
}

// The delay is kept only in the timer. Changing it while the timer runs makes Qt start the wait
// anew with the new interval.
void ZURVSubButtonBase::setVoiceDetectFlashTimeout(int ms)
{
    m_voice->stopTimer()->setInterval(ms);
}

int ZURVSubButtonBase::voiceDetectFlashTimeout() const
{
    return m_voice->stopTimer()->interval();
}

void ZURVSubButtonBase::setDesignerMode(bool on)
{
    if (on == m_designerMode)
        return;
    m_designerMode = on;
    update(); // designer labels and device icons follow the mode
    if (!on)
        return; // the next device update recomputes the icons
    // The editor shows no "missing device" marks.
    ZURV::clearNoDeviceIcons({&m_deviceIcon, &m_extra[0].icon, &m_extra[1].icon});
}

void ZURVSubButtonBase::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVSubButtonBase::setPriority(int priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    update();
}

void ZURVSubButtonBase::setBssOn(bool on)
{
    if (on == m_bssOn)
        return;
    m_bssOn = on;
    update();
}

void ZURVSubButtonBase::setBssActiveChannel(bool on)
{
    if (on == m_bssActiveChannel)
        return;
    m_bssActiveChannel = on;
    update();
}

void ZURVSubButtonBase::setRadioGroupID(int id)
{
    m_radioGroupID = id;
    update();
}

void ZURVSubButtonBase::setBssPreferredTx(bool on)
{
    if (on == m_bssPreferredTx)
        return;
    m_bssPreferredTx = on;
    // Style sheet selectors on a dynamic property are not evaluated again by a repaint alone,
    // hence refreshStyle() instead of update().
    setProperty("radioBssPrefTx", on);
    refreshStyle();
}

void ZURVSubButtonBase::setRadioPttStuckTime(int ms)
{
    m_radioPttStuckTime = ms;
}

void ZURVSubButtonBase::setRadioPttStuckReleaseTime(int ms)
{
    m_radioPttStuckReleaseTime = ms;
}

void ZURVSubButtonBase::setVexa(int id)
{
    if (id == m_vexa)
        return;
    m_vexa = id;
    updateVexasInfo();
}

void ZURVSubButtonBase::setVexaExtraListener(int id)
{
    if (id == m_extra[0].id)
        return;
    m_extra[0].id = id;
    updateVexasExtraInfo();
}

void ZURVSubButtonBase::setVexaExtraTalker(int id)
{
    if (id == m_extra[1].id)
        return;
    m_extra[1].id = id;
    updateVexasExtraInfo();
}

void ZURVSubButtonBase::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    if (info == m_vexaChannelsInfo)
        return;
    m_vexaChannelsInfo = info;
    updateVexasInfo();
}

void ZURVSubButtonBase::updateVexasInfo()
{
    ZURV::selectOwnDevice(m_vexaChannelsInfo, m_vexa, isRx, m_designerMode, m_deviceIcon, m_devicePosition);
    update();
    updateVexasExtraInfo();
}

// Empty in this class: the extra listener and talker setters only store the id here, and
// updateExtraDevicesInfo() is what selects the icons and repaints.
void ZURVSubButtonBase::updateVexasExtraInfo()
{
}

void ZURVSubButtonBase::setMuxedVexaChannels(const QMap<unsigned int, QString> &devices)
{
    ZURV::selectMuxedDevice(devices, m_muxedVexa, m_muxedVexaName, m_muxedIcon, m_muxedPosition);
    update();
}

void ZURVSubButtonBase::updatePttDeviceInfo()
{
    ZURV::selectPttDevice(m_vexaChannelsInfo, m_vexa, m_designerMode, m_deviceIcon, m_devicePosition, m_muxedIcon,
                          m_muxedPosition);
    update();
    updateVexasExtraInfo();
}

void ZURVSubButtonBase::updateExtraDevicesInfo()
{
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[0], true);
    ZURV::selectExtraDevice(m_vexaChannelsInfo, m_designerMode, m_extra[1], false);
    update();
}

void ZURVSubButtonBase::mousePressEvent(QMouseEvent *event)
{
    const bool left = event->button() == Qt::LeftButton;
    // Noted before the pressable check, so under this rule a press on an unpressable sub-button
    // also owes a release if the pointer is dragged out.
    if (left && !m_rules.releaseOwedOnlyWhenDown)
        m_releaseOwed = true;
    if (!pressable) {
        event->accept();
        // The base class is bypassed, so listeners hear of the press but the button does not go
        // down, and QAbstractButton emits no released() for it.
        emit pressed();
        return;
    }
    QPushButton::mousePressEvent(event);
    // Read after the base class has handled the press, since only then does isDown() tell whether
    // it was taken.
    if (left && m_rules.releaseOwedOnlyWhenDown)
        m_releaseOwed = isDown();
}

void ZURVSubButtonBase::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving a held sub-button neither releases it nor emits released().
    event->accept();
}

// QAbstractButton emits released() only for a release inside the button. With a 60 by 40
// sub-button pressed at (10,10) and let go at (80,10), the base merely raises it, and the signal
// is emitted here. Let go at (20,10), the base emits it and the constructor's handler clears
// m_releaseOwed.
void ZURVSubButtonBase::releaseReportingDragOut(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (!rect().contains(event->localPos().toPoint()) && m_releaseOwed) {
        // Cleared before emitting, so that a slot that leads back here finds nothing owed.
        m_releaseOwed = false;
        emit released();
    }
}

void ZURVSubButtonBase::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // setFont() raises a font change, not another style change, so this does not recurse.
    if (event->type() == QEvent::StyleChange)
        setFont(font());
}

void ZURVSubButtonBase::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    // Created after the base class has painted, as a widget takes only one active painter at a
    // time. The invalid marks come last and so lie over the family's marks.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintFamilyMarks(painter, pressedLook(), m_logicState == ZURV::LogicM);
    ZURV::paintInvalidMarks(painter, size(), invalid, invalidHw);
}

bool ZURVSubButtonBase::pressedShift() const
{
    return ZURV::subButtonPressedShift(this, pressable);
}

// Takes addressStatus into account as well, which pressedShift() does not.
bool ZURVSubButtonBase::pressedLook() const
{
    return ZURV::subButtonPressedLook(this, pressable, addressStatus);
}

QRect ZURVSubButtonBase::iconBox(IconBox which, bool pressed) const
{
    return ZURV::subButtonIconBox(size(), which, pressed);
}

void ZURVSubButtonBase::drawIcon(QPainter &painter, const QRect &box, const QString &path) const
{
    ZURV::drawDeviceIcon(painter, box, path);
}

void ZURVSubButtonBase::drawFrame(QPainter &painter, int percent, const QColor &colour) const
{
    ZURV::drawSubButtonFrame(painter, size(), pressedShift(), percent, colour);
}

// The arguments are the caller's choices for this drawing; everything else is taken from the
// sub-button's current members.
ZURV::SubButtonDeviceView ZURVSubButtonBase::deviceView(bool look, bool centeredIcon, bool pttSwitch,
                                                        bool displayAtIdle) const
{
    ZURV::SubButtonDeviceView devices;
    devices.size = size();
    devices.look = look;
    devices.enabled = isEnabled();
    devices.designerMode = m_designerMode;
    devices.logicState = m_logicState;
    devices.isRx = isRx;
    devices.isTx = isTx;
    devices.centeredIcon = centeredIcon;
    devices.pttSwitch = pttSwitch;
    devices.displayAtIdle = displayAtIdle;
    devices.bssOn = m_bssOn;
    devices.bssActiveChannel = m_bssActiveChannel;
    devices.font = font();
    devices.deviceIcon = m_deviceIcon;
    devices.devicePosition = m_devicePosition;
    devices.muxedIcon = m_muxedIcon;
    devices.muxedPosition = m_muxedPosition;
    devices.extra = m_extra;
    return devices;
}
