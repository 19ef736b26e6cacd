/*
 * Draws a push button for a call or alarm address and turns operator input into signals. Many
 * setters store a value, mirror it into a style property and restyle the button, while paintEvent
 * draws icons, numbers and frames on top of the styled look. The logic state ties the parts
 * together: going idle ends media, hold and intrusion and lets a held-back called status reach the
 * style. Device ids become icons through the channel table, which updateVexasInfo resolves again
 * when an id or the table changes. Mouse events go to the editor support first and reach the push
 * button if it does not take them; the pressed, released and clicked handlers then choose between
 * call signals and the alarm hold.
 */
#include "zurvbutton.h"

#include "vexadevicehelpers.h"
#include "zurveditorsupport.h"

#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Also serves as a marker: setDesignerMode compares icon names with this constant to recognise a
// side that has no device.
const QString noDeviceIcon = QStringLiteral(":/icons/vexa/nodevice.png");

// Fallback keys of the device table: the position's common and the widget's own devices.
const int commonListenerKey = -1;
const int commonTalkerKey = -2;
const int ownListenerKey = -3;
const int ownTalkerKey = -4;
// The table entry under this key is read when the effective PTT device is not listed. Empty means
// no device, "*" several devices, "-" no icon, and other text is taken as a device name.
const int pttNameKey = -5;

// Statuses that show a call on the way or in progress ("busy"): 2 to 5 and 8.
bool isBusyStatus(int status)
{
    // The range has a gap: 6 and 7 are not busy, so a plain test for 2 to 8 would give wrong
    // results in derivedCalledStatus.
    return (status >= 2 && status <= 5) || status == 8;
}

// Statuses whose style update waits while the button alerts or sets up a session.
bool isDeferredStatus(int status)
{
    return isBusyStatus(status) || status == 7;
}

// Rectangle from its corners, both included.
QRect corners(int left, int top, int right, int bottom)
{
    // QRect counts both corner points, so the width is right - left + 1: corners(3, 3, 22, 17) is
    // 20 by 15 pixels.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Font of the small numbers (device positions, called-address index).
QFont positionNumberFont(QFont font)
{
    // The argument is a copy, so the button's own font does not change. A size in pixels keeps the
    // number fitted to the 16-pixel icons, whatever size the caption has.
    font.setPixelSize(12);
    font.setStyle(QFont::StyleNormal);
    font.setStrikeOut(false);
    font.setUnderline(false);
    font.setWeight(75);
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// The timer is owned by the parent and fires once per start, so periodic use needs another timer.
// The alert and hold flashes create their own repeating ones.
QTimer *makeTimer(QObject *parent, const char *name, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

// Queued connections and signal spies need the types of the signal arguments by name.
void registerButtonTypes()
{
    qRegisterMetaType<ZURVButton::AlarmCallStatus>();
    qRegisterMetaType<SaoAlarmPath>();
    qRegisterMetaType<QList<SaoAlarmPath>>();
}
// Runs the registration when the library is loaded, before a button can be created or a queued
// connection made.
Q_CONSTRUCTOR_FUNCTION(registerButtonTypes)

} // namespace

ZURVButton::ZURVButton(QWidget *parent)
    : QPushButton(parent)
{
    // The editor support has to exist before the setters are used: designerMode() dereferences it,
    // and updateEnabledState() calls designerMode().
    m_editor = new ZURVEditorSupport(this);
    connect(m_editor, &ZURVEditorSupport::selected, this, &ZURVButton::selected);
    connect(m_editor, &ZURVEditorSupport::geometryChanged, this, &ZURVButton::int_proxy_geometrychanged);
    connect(m_editor, &ZURVEditorSupport::editorCopyRequested, this, &ZURVButton::editorCopyRequested);
    connect(m_editor, &ZURVEditorSupport::editorCutRequested, this, &ZURVButton::editorCutRequested);

    initialText = text();
    resize(80, 50);
    setFocusPolicy(Qt::NoFocus);
    // Without this, a button inside a dialog becomes an auto-default button and could be clicked
    // by the Enter key.
    setAutoDefault(false);

    // The end of received voice is reported after 2000 ms of silence, so short pauses in speech do
    // not make the signal flicker.
    m_rxVadTimer = makeTimer(this, "rxVadTimer", 2000);
    connect(m_rxVadTimer, &QTimer::timeout, this, [this] { emit mediaVadRxStatusChanged(false); });
    // The largest interval is about 24.8 days, so a missed-call mark practically stays until it is
    // cleared or setMissedIndicationTimeout sets a shorter time.
    m_missedIndicationTimer = makeTimer(this, "missedIndicationTimer", std::numeric_limits<int>::max());
    connect(m_missedIndicationTimer, &QTimer::timeout, this, &ZURVButton::missedIndicationTimerTimeout);
    m_rejectedIndicationTimer = makeTimer(this, "rejectedIndicationTimer", std::numeric_limits<int>::max());
    connect(m_rejectedIndicationTimer, &QTimer::timeout, this, &ZURVButton::rejectedIndicationTimerTimeout);
    m_calledStatusUpdateTimer = makeTimer(this, "calledStatusUpdateTimer", 200);
    connect(m_calledStatusUpdateTimer, &QTimer::timeout, this, &ZURVButton::calledStatusUpdateTimerTimeout);
    m_overloadTimer = makeTimer(this, "overloadTimer", 1500);
    connect(m_overloadTimer, &QTimer::timeout, this, &ZURVButton::overloadTimerTimeout);

    // "alerting" is the declared property; the others are style selectors only.
    setProperty("alertOn", false);
    setProperty("alertOnHoldOn", false);
    setProperty("selectedInDesigner", false);
    setProperty("addressstatus", 0);

    connect(this, &QAbstractButton::pressed, this, &ZURVButton::int_proxy_pressed);
    connect(this, &QAbstractButton::released, this, &ZURVButton::int_proxy_released);
    connect(this, &QAbstractButton::clicked, this, &ZURVButton::int_proxy_clicked);
}

ZURVButton::~ZURVButton()
{
    // Emitted first, while the object is still a complete ZURVButton and the editor support, a
    // child freed later by the base class, can still answer.
    if (designerMode())
        emit deleted();
    // The flash timers exist only during an alert or hold and are null otherwise, which delete
    // accepts. Deleting a child also removes it from its parent's list, so the base destructor
    // does not free it again.
    delete m_alertFlashTimer;
    delete m_holdFlashTimer;
    delete m_rxVadTimer;
    delete m_missedIndicationTimer;
    delete m_rejectedIndicationTimer;
    delete m_calledStatusUpdateTimer;
    delete m_overloadTimer;
}

QFont ZURVButton::fontDefault()
{
    // A temporary button supplies the font the application gives this class; only size and weight
    // are then replaced. Creating a widget needs a running QApplication.
    const ZURVButton fresh;
    QFont font = fresh.font();
    font.setPointSize(18);
    font.setWeight(75);
    return font;
}

QSize ZURVButton::sizeHint() const
{
    // A direction with a fixed policy reports the present size instead of the size of the caption.
    // A button 80 pixels wide with a fixed horizontal policy therefore keeps 80 in a layout, even
    // with a long text.
    QSize hint = QPushButton::sizeHint();
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        hint.setWidth(width());
    if (sizePolicy().verticalPolicy() == QSizePolicy::Fixed)
        hint.setHeight(height());
    return hint;
}

// ---- configuration ---------------------------------------------------------

void ZURVButton::setButtonID(const QString &id)
{
    m_buttonID = id;
    // Button id, channel, addresses, circular list and alarm settings together decide whether the
    // button is enabled, so their setters end by working it out again.
    updateEnabledState();
}

void ZURVButton::setChannelID(uint id)
{
    m_channelID = id;
    updateEnabledState();
}

void ZURVButton::setCaller(const QString &caller)
{
    m_caller = caller;
    updateEnabledState();
}

// Commas separate the addresses, and sub-channel numbers are their positions counted from 1:
// "1001,1002" gives sub-channels 1 and 2. A single address has no sub-channels, and its status is
// kept in m_addressStatus alone.
void ZURVButton::setCalled(const QString &called)
{
    m_called = called;
    if (!called.contains(QLatin1Char(','))) {
        m_subchannelStatus.clear();
    } else {
        // Empty parts are counted, so "1001,,1002" has three sub-channels and the last address
        // keeps number 3.
        const uint count = uint(called.split(QLatin1Char(','), Qt::KeepEmptyParts).size());
        // Statuses of addresses no longer called must not decide the overall status.
        for (auto it = m_subchannelStatus.begin(); it != m_subchannelStatus.end();) {
            if (it.key() < 1 || it.key() > count)
                it = m_subchannelStatus.erase(it);
            else
                ++it;
        }
        for (uint sub = 1; sub <= count; ++sub)
            m_subchannelStatus.insert(sub, 0);
    }
    updateEnabledState();
}

void ZURVButton::setCalledResources(const QString &resources)
{
    m_calledResources = resources;
}

void ZURVButton::setSimultaneousActivate(bool on)
{
    m_simultaneousActivate = on;
}

void ZURVButton::setConfCircular(bool on)
{
    m_confCircular = on;
}

void ZURVButton::setVexaPlayVolume(double volume)
{
    // Out-of-range values are limited, not refused: 25.5 is stored as 20 and -30 as -20.
    m_vexaPlayVolume = qBound(-20.0, volume, 20.0);
}

void ZURVButton::setVexaTalkVolume(double volume)
{
    m_vexaTalkVolume = qBound(-20.0, volume, 20.0);
}

void ZURVButton::setButtonKind(ZURVButtonKind kind)
{
    m_buttonKind = kind;
    // The kind in force follows the configured one only while it is still undefined. Later changes
    // wait until a mode such as intrusion or conference ends and restores m_buttonKind.
    if (m_effectiveButtonKind == UndefinedKind)
        m_effectiveButtonKind = kind;
}

void ZURVButton::setEffectiveButtonKind(ZURVButtonKind kind)
{
    m_effectiveButtonKind = kind;
}

void ZURVButton::setMuteIncomingCall(bool on)
{
    m_muteIncomingCall = on;
    update();
}

void ZURVButton::setCircularList(const QStringList &members)
{
    m_circularList = members;
    updateEnabledState();
}

void ZURVButton::setAlarmMode(ZURVButtonAlarmMode mode)
{
    if (mode == m_alarmMode)
        return;
    m_alarmMode = mode;
    updateAlarmControls();
}

void ZURVButton::setAlarmId(int id)
{
    if (id == m_alarmId)
        return;
    m_alarmId = id;
    updateAlarmControls();
}

// The flag is passed by reference, so the caller's field and the style property change together.
// An unchanged value returns early and saves a restyle, which is costly compared with the
// comparison.
void ZURVButton::setFlagProperty(bool &flag, bool on, const char *property)
{
    if (flag == on)
        return;
    flag = on;
    setProperty(property, on);
    refreshStyle(false);
}

// The four configured marks are declared properties: the style reads them through their
// getters, so a change only needs the restyle.
void ZURVButton::setAutoanswer(bool on)
{
    if (m_autoanswer == on)
        return;
    m_autoanswer = on;
    refreshStyle(false);
}

void ZURVButton::setEmergency(bool on)
{
    if (m_emergency == on)
        return;
    m_emergency = on;
    refreshStyle(false);
}

void ZURVButton::setSimplex(bool on)
{
    if (m_simplex == on)
        return;
    m_simplex = on;
    refreshStyle(false);
}

void ZURVButton::setHalfduplex(bool on)
{
    if (m_halfduplex == on)
        return;
    m_halfduplex = on;
    refreshStyle(false);
}

void ZURVButton::setEavesdropOn(bool on)
{
    setFlagProperty(m_eavesdropOn, on, "eavesdrop");
}

void ZURVButton::setPriorityOn(bool on)
{
    setFlagProperty(m_priorityOn, on, "priority");
}

void ZURVButton::setSimplexOn(bool on)
{
    setFlagProperty(m_simplexOn, on, "simplexon");
}

// Intrusion, generator, conference and conference mode write the same effective kind, so the last
// change decides. The early return matters: switching off something that is already off must not
// disturb a kind another mode has set.
void ZURVButton::setIntrusionOn(bool on)
{
    if (m_intrusionOn == on)
        return;
    setFlagProperty(m_intrusionOn, on, "intrusion");
    m_effectiveButtonKind = on ? NoFixationKind : m_buttonKind;
}

void ZURVButton::setGeneratorOn(bool on)
{
    generatorOn = on;
    m_effectiveButtonKind = on ? FixationKind : m_buttonKind;
    update();
}

void ZURVButton::setConfOn(bool on)
{
    if (m_confOn == on)
        return;
    setFlagProperty(m_confOn, on, "confon");
    m_effectiveButtonKind = on ? FixationKind : m_buttonKind;
}

void ZURVButton::setAutoRedial(bool on)
{
    if (m_autoRedial == on)
        return;
    setFlagProperty(m_autoRedial, on, "autoredial");
    // The restyle covers the property, but the redial icon is drawn by paintEvent from the field
    // and needs its own repaint request.
    update();
}

void ZURVButton::setOnHoldLocally(bool on)
{
    if (m_onHoldLocally == on)
        return;
    m_onHoldLocally = on;
    setProperty("onholdactive", on);
}

void ZURVButton::setConferenceMode(bool on)
{
    if (on == m_conferenceMode)
        return;
    m_conferenceMode = on;
    if (on) {
        // Only the kind in force changes: the configured kind must survive conference mode.
        m_effectiveButtonKind = FixationKind;
        // Idle device icons are switched off together with the marks below. Leaving the mode
        // restores the configured kind; these settings keep the values they have at that time.
        m_displayVexasAtIdle = false;
        update();
        setSimplex(false);
        setHalfduplex(false);
        setAutoanswer(false);
        setEmergency(false);
        setConfCircular(false);
    } else {
        m_effectiveButtonKind = m_buttonKind;
    }
    setProperty("confmode", on);
    refreshStyle(false);
}

void ZURVButton::indicateOverloaded(int ms)
{
    setProperty("overloaded", true);
    refreshStyle(false);
    // Starting a running timer begins the wait again, so repeated calls extend the indication. The
    // argument also replaces the interval given in the constructor.
    m_overloadTimer->start(ms);
}

void ZURVButton::overloadTimerTimeout()
{
    setProperty("overloaded", false);
    refreshStyle(false);
}

void ZURVButton::setDeviceIndicatorVisible(bool on)
{
    if (m_displayVexasAtIdle == on)
        return;
    m_displayVexasAtIdle = on;
    update();
}

void ZURVButton::setInvalid(bool on)
{
    if (m_invalid == on)
        return;
    m_invalid = on;
    update();
}

void ZURVButton::setInvalidHw(bool on)
{
    if (m_invalidHw == on)
        return;
    m_invalidHw = on;
    update();
}

// Qt does not evaluate style sheet property selectors again when a property changes, so a setter
// has to call this after setProperty for the new look to appear.
void ZURVButton::refreshStyle(bool)
{
    ZURV::refreshStyle(this);
}

// ---- media -----------------------------------------------------------------

void ZURVButton::setMediaOn(bool on)
{
    if (m_mediaOn == on)
        return;
    m_mediaOn = on;
    // The voice marks belong to running media and are cleared with it. The last argument holds
    // back the repaint there because one is requested just below.
    if (!on)
        setMediaVad(false, false, true);
    update();
}

void ZURVButton::setMediaErrorOn(bool on)
{
    if (m_mediaErrorOn == on)
        return;
    m_mediaErrorOn = on;
    update();
}

// Stores both voice directions and reports changes of the received one if m_requireRxVadEvents is
// set. If voice stops and returns after 1500 ms, the pending timer is cancelled and no signal is
// sent; after 2000 ms of silence the timer reports false.
void ZURVButton::setMediaVad(bool rx, bool tx, bool noUpdate)
{
    bool changed = false;
    if (rx != m_vadRx) {
        m_vadRx = rx;
        if (m_requireRxVadEvents) {
            if (rx) {
                // A start right after a stop cancels the pending stop instead of reporting again.
                if (!m_rxVadTimer->isActive())
                    emit mediaVadRxStatusChanged(true);
                m_rxVadTimer->stop();
            } else {
                m_rxVadTimer->stop();
                m_rxVadTimer->start();
            }
        }
        changed = true;
    } else {
        changed = tx != m_vadTx;
    }
    m_vadTx = tx;
    if (changed && !noUpdate)
        update();
}

// ---- logic state, alerting, hold ---------------------------------------------

void ZURVButton::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    // Stored before the calls below, because they and the slots they trigger may ask for the new
    // state.
    m_logicState = state;
    ZURV::setLogicStyleProperties(this, state);
    refreshStyle(false);

    if (state == ZURV::LogicNone) {
        setMediaOn(false);
        // setMediaOn(false) may just have started the silence delay. The call is over, so the wait
        // is cut short and the end of voice is reported now. Testing before setMediaOn would miss
        // that case.
        if (m_rxVadTimer->isActive()) {
            m_rxVadTimer->stop();
            emit mediaVadRxStatusChanged(false);
        }
        setIntrusionOn(false);
        setSimplexOn(false);
        setOnHold(false);
        // In conference mode the conference mark outlives single calls, so going idle leaves it
        // and the kind in force alone.
        if (!m_conferenceMode)
            setConfOn(false);
        // Empty text, external and not incoming are the resting values. A repaint is requested
        // only if at least one of them differed.
        if (!referText.isEmpty() || !referExternal || referIncoming) {
            referText.clear();
            referExternal = true;
            referIncoming = false;
            update();
        }
        // Called statuses that arrived during the call may not have reached the style. The 200 ms
        // wait lets a status that follows the end of the call replace them first.
        m_calledStatusUpdateTimer->start();
    } else if (state == ZURV::LogicS) {
        setAutoRedial(false);
        if (m_circularList.isEmpty())
            return;
        // A circular call has no mixed devices of its own: it shows the idle ones in white.
        const QString dot = QStringLiteral(".");
        const QString whiteDot = QStringLiteral("-white.");
        m_activeListenerPosition = m_listenerPosition;
        // The copy is needed because replace() works in place and the idle icon must stay as it
        // is. "nodevice.png" becomes "nodevice-white.png"; the replacement affects every dot, so
        // the path must hold just one. A simplex button gets no listener icon.
        m_activeListenerIcon = m_simplex ? QString() : QString(m_listenerIcon).replace(dot, whiteDot);
        m_activeTalkerPosition = m_talkerPosition;
        m_activeTalkerIcon = QString(m_talkerIcon).replace(dot, whiteDot);
        m_activePttPosition = m_pttPosition;
        m_activePttIcon = QString(m_pttIcon).replace(dot, whiteDot);
        update();
    }
}

void ZURVButton::setAlerting(bool on)
{
    if (on == m_alerting)
        return;
    m_alerting = on;
    m_alertingSimulated = false;
    if (on) {
        // The button looks "Ready" while it alerts.
        if (isDeferredStatus(m_addressStatus))
            setProperty("addressstatus", 0);
        delete m_alertFlashTimer;
        m_alertFlashTimer = new QTimer(this);
        m_alertFlashTimer->setObjectName(QStringLiteral("alertFlashTimer"));
        connect(m_alertFlashTimer, &QTimer::timeout, this, &ZURVButton::flashButton);
        // flashButton() inverts the field, so starting from false lights the button at once
        // instead of after the first 300 ms.
        m_alertOn = false;
        flashButton();
        m_alertFlashTimer->start(300);
    } else {
        // A status held back during the alert may now be shown. If the button is not idle, this is
        // left to setLogicState, which starts the same timer on going idle.
        if (m_logicState == ZURV::LogicNone)
            m_calledStatusUpdateTimer->start();
        delete m_alertFlashTimer;
        m_alertFlashTimer = nullptr;
        m_alertOn = false;
        // The flash may have stopped in its lit half, so the property is cleared explicitly;
        // otherwise the button would stay lit.
        setProperty("alertOn", false);
        refreshStyle(false);
        setPriorityOn(false);
    }
    // On an alarm button the flash runs without this signal; its changes are reported through
    // alarmCallStatusChanged.
    if (!m_alarmEnabled)
        emit alertingChanged(m_alerting, false);
}

void ZURVButton::flashButton()
{
    m_alertOn = !m_alertOn;
    setProperty("alertOn", m_alertOn);
    refreshStyle(false);
}

// Marks the button as alerting without a flash timer or style change. Both kinds of alert share
// m_alerting, so setAlerting(false) ends this one as well.
void ZURVButton::simulateAlerting()
{
    // Only a change is reported: the page container counts alerting buttons.
    if (m_alerting)
        return;
    m_alerting = true;
    m_alertingSimulated = true;
    emit alertingChanged(true, false);
}

void ZURVButton::setOnHold(bool on)
{
    if (on == m_onHold)
        return;
    m_onHold = on;
    setProperty("onhold", on);
    // The old timer is dropped in both directions, so there is at most one hold timer and none
    // while the button is not on hold.
    delete m_holdFlashTimer;
    m_holdFlashTimer = nullptr;
    if (on) {
        setMediaOn(false);
        m_holdFlashTimer = new QTimer(this);
        m_holdFlashTimer->setObjectName(QStringLiteral("holdFlashTimer"));
        connect(m_holdFlashTimer, &QTimer::timeout, this, &ZURVButton::onholdFlashButton);
        m_holdFlashOn = false;
        onholdFlashButton();
        m_holdFlashTimer->start(500);
    } else {
        // The toggle turns true into false, which clears the style property and restyles through
        // the same path as the flashing.
        m_holdFlashOn = true;
        onholdFlashButton();
    }
}

void ZURVButton::onholdFlashButton()
{
    m_holdFlashOn = !m_holdFlashOn;
    setProperty("alertOnHoldOn", m_holdFlashOn);
    refreshStyle(false);
}

// ---- missed and rejected calls -----------------------------------------------

void ZURVButton::setCallCount(int &count, int value, const char *property, QTimer *timer)
{
    if (value == count)
        return;
    // Has to be read before the assignment, because count refers to one of these two fields. With
    // one rejected call present, going from 0 to 2 missed calls changes nothing in the combined
    // state, and no signal is sent.
    const bool anyBefore = m_missedCalls > 0 || m_rejectedCalls > 0;
    count = value;
    setProperty(property, value > 0);
    refreshStyle(false);
    // An interval of 0 means no timeout: the mark stays until the count is set to 0. With a
    // timeout, each change to another positive count starts the wait again.
    if (value > 0 && timer->interval() > 0)
        timer->start();
    else
        timer->stop();
    // Both counts report through one signal; the page container counts its notices, so
    // only a change of "any call missed" is reported.
    const bool anyNow = m_missedCalls > 0 || m_rejectedCalls > 0;
    if (anyNow != anyBefore)
        emit missedCallsChanged(anyNow);
}

void ZURVButton::setMissedCallsCount(int count)
{
    setCallCount(m_missedCalls, count, "missedcalls", m_missedIndicationTimer);
}

void ZURVButton::setRejectedCallsCount(int count)
{
    setCallCount(m_rejectedCalls, count, "rejectedcalls", m_rejectedIndicationTimer);
}

void ZURVButton::setMissedIndicationTimeout(int ms)
{
    // On a running timer Qt starts the wait again with the new interval, so the time already
    // passed is not counted.
    m_missedIndicationTimer->setInterval(ms);
}

void ZURVButton::setRejectedIndicationTimeout(int ms)
{
    m_rejectedIndicationTimer->setInterval(ms);
}

void ZURVButton::missedIndicationTimerTimeout()
{
    // Going through the setter clears the style mark and reports the change as for a count set
    // from outside.
    setMissedCallsCount(0);
}

void ZURVButton::rejectedIndicationTimerTimeout()
{
    setRejectedCallsCount(0);
}

// ---- called party ----------------------------------------------------------

void ZURVButton::setCalledStatus(int status, uint subChannelId)
{
    // Sub-channel 0 stands for the whole button. With a single address there is nothing to
    // combine, so the status applies directly, whatever sub-channel was named.
    if (subChannelId == 0 || !m_called.contains(QLatin1Char(','))) {
        setOverallCalledStatus(status);
        return;
    }
    if (m_subchannelStatus.isEmpty() && status == 0)
        return;
    const int prev = m_subchannelStatus.value(subChannelId, 0);
    if (status == prev)
        return;
    m_subchannelStatus.insert(subChannelId, status);
    // The change of the single address is reported first, with its sub-channel number; the overall
    // status may follow in a second signal with -1.
    emit calledStatusChanged(status, prev, int(subChannelId));
    setOverallCalledStatus(derivedCalledStatus());
}

// Combines the statuses of several addresses: {1, 1} gives 1, {7, 7} gives 7, {1, 3} gives 3 and
// {2, 8} gives 8. {0, 3} gives 0, or 3 on a parallel channel. The map must not be empty, since
// all_of is true for an empty list and the result would be 1; setCalledStatus inserts an entry
// first.
int ZURVButton::derivedCalledStatus() const
{
    const QList<int> statuses = m_subchannelStatus.values();
    auto all = [&](auto predicate) { return std::all_of(statuses.begin(), statuses.end(), predicate); };
    if (all([](int s) { return s == 1; }))
        return 1;
    if (all([](int s) { return s == 7; }))
        return 7;
    int busiest = 0;
    for (int s : statuses) {
        if (isBusyStatus(s))
            busiest = qMax(busiest, s);
    }
    // Every address unavailable or busy: the button is busy. Otherwise one busy address
    // makes it busy only on a parallel channel.
    if (all([](int s) { return s == 1 || isBusyStatus(s); }))
        return busiest;
    if (m_parallelChannel && busiest != 0)
        return busiest;
    return 0;
}

void ZURVButton::setOverallCalledStatus(int status)
{
    if (status == m_addressStatus)
        return;
    const int prev = m_addressStatus;
    m_addressStatus = status;
    // Comes before the test below, which reads m_alerting. Ending the alert may also start the
    // update timer; status 1 is not deferred, so the timer is stopped again and the style is set
    // directly.
    if (status == 1)
        setAlerting(false);
    const bool settingUp = m_logicState == ZURV::LogicWSA || m_logicState == ZURV::LogicS
                           || m_logicState == ZURV::LogicWSD;
    // The field changes at once, but the style may wait. Status 3 arriving in LogicS leaves the
    // property alone, and it is written 200 ms after the button goes idle. Status 0 or 1 is shown
    // immediately, even during a call.
    if (!isDeferredStatus(status) || !(m_alerting || settingUp)) {
        m_calledStatusUpdateTimer->stop();
        setProperty("addressstatus", status);
        refreshStyle(false);
    }
    emit calledStatusChanged(m_addressStatus, prev, -1);
}

int ZURVButton::calledStatus(uint subChannelId) const
{
    if (subChannelId != 0 && m_called.contains(QLatin1Char(','))) {
        const auto it = m_subchannelStatus.constFind(subChannelId);
        // A missing entry or a stored -1 means that nothing is known about this address, so the
        // overall status is returned instead.
        if (it != m_subchannelStatus.constEnd() && it.value() != -1)
            return it.value();
    }
    return m_addressStatus;
}

void ZURVButton::calledStatusUpdateTimerTimeout()
{
    // Writes the status valid when the timer fires, not the one that was current when it was
    // started.
    setProperty("addressstatus", m_addressStatus);
    refreshStyle(false);
}

void ZURVButton::setReleaseCode(int code, uint subChannelId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (subChannelId == 0) {
        m_defaultReleaseCode = code;
        m_defaultReleaseTime = now;
    } else {
        m_releaseCodes.insert(subChannelId, ReleaseCodeInfo{code, now});
    }
}

int ZURVButton::releaseCode(uint subChannelId, uint maxAgeMs) const
{
    // Starts from the button-wide code. A sub-channel record replaces it if it exists and its code
    // is not -1, and the age test then applies to the record chosen.
    ReleaseCodeInfo record{m_defaultReleaseCode, m_defaultReleaseTime};
    if (subChannelId != 0) {
        const auto it = m_releaseCodes.constFind(subChannelId);
        if (it != m_releaseCodes.constEnd() && it->code != -1)
            record = *it;
    }
    // A maximum age of 0 accepts a code of any age. Otherwise an outdated code reads as 0: one
    // stored 6000 ms ago is dropped with a limit of 5000.
    if (maxAgeMs != 0 && QDateTime::currentMSecsSinceEpoch() - record.time > qint64(maxAgeMs))
        return 0;
    return record.code;
}

// ---- enabled state ---------------------------------------------------------

bool ZURVButton::isEmptyButton() const
{
    // An object name alone makes the button count as configured. An empty button ignores operator
    // input and shows no device icons.
    if (designerMode() || !objectName().isEmpty())
        return false;
    return text().isEmpty() && m_called.isEmpty() && m_caller.isEmpty();
}

// "BTN-12" is enabled with channel 12 and an address, and disabled if either is missing. An id
// without "-" or "_" does not count as configured and stays enabled, as does one containing "PTT".
// Designer mode, an active alarm or a circular list also enables the button.
void ZURVButton::updateEnabledState()
{
    bool enabled = true;
    if (!designerMode() && !m_alarmEnabled && m_circularList.isEmpty()
        && (m_buttonID.contains(QLatin1Char('-')) || m_buttonID.contains(QLatin1Char('_')))) {
        // A configured button without its channel or address cannot call anyone.
        enabled = m_buttonID.contains(QLatin1String("PTT")) || (m_channelID != 0 && !m_called.isEmpty());
    }
    setEnabled(enabled);
}

// ---- operator input and alarm hold ---------------------------------------------

void ZURVButton::int_proxy_pressed()
{
    // Alarm buttons use auto-repeat, which emits pressed again and again while the button is held,
    // so these presses are not passed on as call input.
    if (isEmptyButton() || designerMode() || m_alarmEnabled)
        return;
    emit buttonPressed();
}

void ZURVButton::int_proxy_clicked()
{
    if (isEmptyButton() || designerMode())
        return;
    if (!m_alarmEnabled) {
        emit buttonClicked();
        return;
    }
    // Auto-repeat clicks arrive with the button still down; the final click of a release does not count.
    if (m_alarmMode != AlarmModeTdo || !isDown() || !m_alarmProgress)
        return;
    // The count stops at one above the limit, so the equality test below holds once per hold and
    // the alarm signal is not repeated. With a delay of 100 ms and an interval of 50 ms, reaching
    // n clicks takes about 100 + (n - 1) * 50 ms.
    m_alarmHoldCount = m_alarmHoldCount >= AlarmHoldClicks ? AlarmHoldClicks + 1 : m_alarmHoldCount + 1;
    m_alarmProgress->setValue(m_alarmHoldCount);
    // The button may have been resized since the bar was last shown, so its place is set again
    // before it appears.
    if (m_alarmProgress->isHidden())
        m_alarmProgress->setGeometry(corners(2, 1, width() - 4, 8));
    if (m_alarmHoldCount <= AlarmHoldClicks)
        m_alarmProgress->show();
    if (m_alarmHoldCount == AlarmHoldClicks) {
        // Asks for the opposite of the present alarm state. The field is not changed here; it is
        // left to whoever handles the signal.
        emit alarmStatusChanged(!alarmOn);
        m_alarmProgress->hide();
    }
}

void ZURVButton::int_proxy_released()
{
    if (isEmptyButton() || designerMode())
        return;
    if (!m_alarmEnabled) {
        emit buttonReleased();
        return;
    }
    // Auto-repeat releases come with the button still down; the real one with it up.
    if (isDown())
        return;
    if (m_alarmMode == AlarmModeTdo) {
        // In this mode the release is reported only after a completed hold. A short press just
        // resets the count, so the next hold starts from zero.
        if (m_alarmHoldCount >= AlarmHoldClicks)
            emit alarmReleased();
        m_alarmHoldCount = 0;
        if (m_alarmProgress)
            m_alarmProgress->hide();
    } else if (m_alarmMode == AlarmModeFp) {
        emit alarmReleased();
    }
}

void ZURVButton::int_proxy_geometrychanged()
{
    if (designerMode())
        emit geometryChanged();
}

void ZURVButton::updateAlarmControls()
{
    // Both settings are needed, and an id of -1 means none. They arrive in separate calls, so the
    // controls stay off until the second one is set.
    m_alarmEnabled = m_alarmMode != AlarmModeNone && m_alarmId != -1;
    setAutoRepeat(m_alarmEnabled);
    setAutoRepeatDelay(100);
    setAutoRepeatInterval(50);
    setProperty("alarmmode", int(m_alarmMode));
    if (m_alarmEnabled) {
        // An existing bar is kept when only the mode or id changes, so the button has at most one.
        if (!m_alarmProgress) {
            m_alarmProgress = new QProgressBar(this);
            m_alarmProgress->setObjectName(QStringLiteral("alarmProgress"));
            // The bar lies over the button. Without this attribute it would take the mouse events
            // there, and the hold could be disturbed.
            m_alarmProgress->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_alarmProgress->hide();
            m_alarmProgress->setTextVisible(false);
            m_alarmProgress->setGeometry(corners(2, 1, width() - 4, 8));
            m_alarmProgress->setRange(0, AlarmHoldClicks);
            m_alarmProgress->setValue(0);
        }
    } else {
        delete m_alarmProgress;
        // int_proxy_clicked and int_proxy_released test this pointer, so it must not keep the
        // deleted address.
        m_alarmProgress = nullptr;
    }
    // autoanswer, emergency, simplex and halfduplex read false on an alarm button.
    refreshStyle(false);
    updateEnabledState();
}

void ZURVButton::setAlarmCallStatus(const QString &address, AlarmCallStatus status, qint64 time)
{
    // value() returns a copy, so the changed record has to be inserted again below. Going back to
    // an earlier stage clears the later times: created at 1000, answered at 5000 and then
    // restarted leaves 1000, 0 and 0.
    SaoAlarmCallStatus record = m_alarmCallStatuses.value(address);
    record.status = status;
    switch (status) {
    case AlarmCallOther:
        record.createdTime = record.answeredTime = record.confirmedTime = 0;
        break;
    case AlarmCallCreated:
        record.createdTime = time;
        record.answeredTime = record.confirmedTime = 0;
        break;
    case AlarmCallAnswered:
        record.answeredTime = time;
        record.confirmedTime = 0;
        break;
    case AlarmCallConfirmed:
        record.confirmedTime = time;
        break;
    case AlarmCallRestarted:
        record.answeredTime = record.confirmedTime = 0;
        break;
    case AlarmCallCancelled:
        record.cancelledTime = time;
        break;
    }
    m_alarmCallStatuses.insert(address, record);
    setAlerting(true);
    emit alarmCallStatusChanged(address, status);
}

ZURVButton::SaoAlarmCallStatus ZURVButton::alarmCallStatus(const QString &address) const
{
    return m_alarmCallStatuses.value(address);
}

// ---- devices ---------------------------------------------------------------

void ZURVButton::setVexaListener(int id)
{
    if (id == m_vexaListener)
        return;
    m_vexaListener = id;
    updateVexasInfo();
}

void ZURVButton::setVexaTalker(int id)
{
    if (id == m_vexaTalker)
        return;
    m_vexaTalker = id;
    updateVexasInfo();
}

void ZURVButton::setVexaPtt(int id)
{
    m_vexaPtt = id;
    // An explicit id wins over the list here, and -1 falls back to it. setVexaPttList also sets
    // the effective device, so the setter called last decides.
    m_effectivePtt = id != -1 ? id : ZURV::pttDeviceIdFromList(m_vexaPttList);
    updateVexasInfo();
}

void ZURVButton::setVexaPttList(const QStringList &list)
{
    m_vexaPttList = list;
    // The stations' rule: an entry that is no number names no device, never device 0.
    m_effectivePtt = ZURV::pttDeviceIdFromList(list);
    updateVexasInfo();
}

void ZURVButton::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    // The table may be sent again unchanged; comparing it saves resolving the icons and
    // repainting.
    if (info == m_vexaChannelsInfo)
        return;
    m_vexaChannelsInfo = info;
    updateVexasInfo();
}

// Icon and position of one side (listener or talker) when its own device is not in the table.
void ZURVButton::deviceIcon(int id, int ownKey, int commonKey, QString &icon, int &position) const
{
    const QMap<int, QString> &m = m_vexaChannelsInfo;
    // The device's own entry comes first, then the widget's own key, then the common key. The
    // position is written only when a device is found, so callers have to preset it to -1.
    if (id != -1 && m.contains(id)) {
        icon = ZURV::getVexaIconNameForButton(m.value(id), QString());
        position = getVexaDevicePosition(m.value(id), true);
        return;
    }
    if (designerMode()) {
        icon.clear();
    } else if (m.isEmpty()) {
        icon = noDeviceIcon;
    } else if (m.contains(ownKey)) {
        icon = ZURV::getVexaIconNameForButton(m.value(ownKey), QString());
        position = getVexaDevicePosition(m.value(ownKey), true);
    } else if (m.contains(commonKey)) {
        // A configured device that is absent is listed under max - id and shown red.
        // Only real ids (0 and above) have such a key; max - (-1) would overflow.
        const int absentKey = id >= 0 ? std::numeric_limits<int>::max() - id : 0;
        // Device 5 would be listed as absent under 2147483642. If that entry exists, its red icon
        // is shown instead of the common device.
        if (id >= 0 && m.contains(absentKey)) {
            icon = ZURV::getVexaIconNameForButton(m.value(absentKey), QStringLiteral("red"));
            position = getVexaDevicePosition(m.value(absentKey), true);
        } else {
            icon = ZURV::getVexaIconNameForButton(m.value(commonKey), QString());
            position = getVexaDevicePosition(m.value(commonKey), true);
        }
    } else {
        icon = noDeviceIcon;
    }
}

// The loudspeaker side of a headset (positions 5 to 8) shows as headspk at positions 1 to 4.
void ZURVButton::applyHeadspkRule(int &position, QString &icon) const
{
    const QString headset = QStringLiteral("/headset");
    // A headset at position 6 becomes headspk at position 2. The test includes the slash, so it
    // matches only where the file or directory name begins with "headset".
    if (position >= 5 && position <= 8 && icon.contains(headset)) {
        position -= 4;
        icon.replace(headset, QStringLiteral("/headspk"));
    }
}

void ZURVButton::updateVexasInfo()
{
    const QMap<int, QString> &m = m_vexaChannelsInfo;
    m_listenerPosition = -1;
    deviceIcon(m_vexaListener, ownListenerKey, commonListenerKey, m_listenerIcon, m_listenerPosition);
    m_talkerPosition = -1;
    deviceIcon(m_vexaTalker, ownTalkerKey, commonTalkerKey, m_talkerIcon, m_talkerPosition);
    applyHeadspkRule(m_listenerPosition, m_listenerIcon);

    m_pttPosition = -1;
    // The PTT icon for a running call is prepared here together with the idle one. The active
    // listener and talker come from setMuxedVexaChannels or, for a circular call, from
    // setLogicState.
    m_activePttPosition = -1;
    m_pttIcon.clear();
    m_activePttIcon.clear();
    QString pttName;
    if (m_effectivePtt != -1 && m.contains(m_effectivePtt)) {
        pttName = m.value(m_effectivePtt);
    } else if (!designerMode()) {
        // A missing entry gives an empty name and so the no-device icon. In designer mode this
        // fallback is skipped and the PTT place stays empty.
        const QString name = m.value(pttNameKey);
        if (name.isEmpty()) {
            m_pttIcon = noDeviceIcon;
            m_activePttIcon = noDeviceIcon;
        } else if (name == QLatin1String("*")) {
            m_pttIcon = QStringLiteral(":/icons/vexa/multiptt.png");
            m_activePttIcon = QStringLiteral(":/icons/vexa/multiptt-white.png");
        } else if (name != QLatin1String("-")) {
            pttName = name;
        }
    }
    if (!pttName.isEmpty()) {
        m_pttIcon = ZURV::getVexaIconNameForButton(pttName, QString());
        m_pttPosition = getVexaDevicePosition(pttName, true);
        m_activePttIcon = ZURV::getVexaIconNameForButton(pttName, QStringLiteral("white"));
        m_activePttPosition = m_pttPosition;
    }
    update();
}

void ZURVButton::setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx)
{
    // The first device of each direction that the position knows and that is not a line.
    auto pick = [this](const QMap<uint, QString> &devices, int &device, QString &name, QString &icon, int &position) {
        // The results are cleared first, so if no device qualifies the icon is empty and nothing
        // is drawn for that direction.
        device = -1;
        position = -1;
        name.clear();
        icon.clear();
        for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
            if (it.value().isEmpty() || it.value().contains(QLatin1String("line"), Qt::CaseInsensitive)
                || !m_vexaChannelsInfo.contains(int(it.key())))
                continue;
            device = int(it.key());
            name = it.value();
            icon = ZURV::getVexaIconNameForButton(name, QStringLiteral("white"));
            position = getVexaDevicePosition(name, true);
            return;
        }
    };
    pick(rx, m_muxedRxDevice, m_muxedRxName, m_activeListenerIcon, m_activeListenerPosition);
    pick(tx, m_muxedTxDevice, m_muxedTxName, m_activeTalkerIcon, m_activeTalkerPosition);
    applyHeadspkRule(m_activeListenerPosition, m_activeListenerIcon);
    update();
}

void ZURVButton::setVexaPttButtonList(const QString &text)
{
    m_pttButtons.setText(text);
}

void ZURVButton::setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons)
{
    m_pttButtons.setButtons(channel, buttons);
}

QVector<uchar> ZURVButton::vexaPttButtonList(const uint &channel) const
{
    return m_pttButtons.buttons(channel);
}

// ---- editor ----------------------------------------------------------------

bool ZURVButton::designerMode() const
{
    return m_editor->designerMode();
}

quint8 ZURVButton::changeGeometryMode() const
{
    return m_editor->changeGeometryMode();
}

QPoint ZURVButton::pressPos() const
{
    return m_editor->pressPos();
}

void ZURVButton::setDesignerMode(bool on)
{
    // A false result means there is nothing more to do here, so neither the icons nor the enabled
    // state are touched.
    if (!m_editor->setDesignerMode(on))
        return;
    if (on) {
        // The editor shows only configured devices.
        bool cleared = false;
        if (m_listenerIcon == noDeviceIcon) {
            m_listenerIcon.clear();
            cleared = true;
        }
        if (m_talkerIcon == noDeviceIcon) {
            m_talkerIcon.clear();
            cleared = true;
        }
        if (cleared)
            update();
    }
    // Designer mode enables buttons that are not fully configured, and leaving it applies the
    // normal rule again.
    updateEnabledState();
}

void ZURVButton::setInChangeGeometryMode(bool on)
{
    m_editor->setInChangeGeometryMode(on);
}

void ZURVButton::ShowContextMenu(QPoint pos)
{
    // The macro only marks the text for extraction and returns it untranslated; the class name
    // passed with it is the context needed to look up the translation.
    m_editor->showContextMenu(pos, "ZURVButton", QT_TRANSLATE_NOOP("ZURVButton", "&Удалить кнопку"));
}

void ZURVButton::mousePressEvent(QMouseEvent *event)
{
    // A true result means the editor took the event. The push button then does not see it, so
    // moving a button in the editor causes no press or click.
    if (m_editor->handleMousePress(event))
        return;
    QPushButton::mousePressEvent(event);
}

void ZURVButton::mouseMoveEvent(QMouseEvent *event)
{
    if (m_editor->handleMouseMove(event))
        return;
    QPushButton::mouseMoveEvent(event);
}

void ZURVButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_editor->handleMouseRelease(event))
        return;
    // Read before the base handler runs, because that handler clears the down state and the test
    // below could not tell the two cases apart.
    const bool wasDown = isDown();
    QPushButton::mouseReleaseEvent(event);
    // When the pointer left while held, the push button already reported the release. A release
    // outside that arrives without such a move is not reported by it: report it here, once.
    if (event->button() == Qt::LeftButton && wasDown && !hitButton(event->pos()))
        int_proxy_released();
}

void ZURVButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A style sheet's font must not replace the font set on the button.
    if (event->type() == QEvent::StyleChange)
        setFont(font());
}

// ---- painting --------------------------------------------------------------

void ZURVButton::paintDeviceIcons(QPainter &p, bool pressed, int W, int H, int cm)
{
    const QFont numberFont = positionNumberFont(font());

    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);
    // W is the last pixel column, not the width. On a button 80 pixels wide W is 79, and the icon
    // covers columns 61 to 76, which makes 16 pixels.
    const QRect listenerRect = corners(W - 18, 3, W - 3, 18).translated(shift);
    const QRect talkerRect = corners(W - 18, H - 3 * cm - 18, W - 3, H - 3 * cm - 3).translated(shift);
    const QRect pttRect = corners(W - 18, H - 37, W - 3, H - 22).translated(shift);

    auto draw = [&](const QString &icon, int position, const QRect &r, bool active) {
        if (icon.isEmpty())
            return;
        p.drawPixmap(r, QPixmap(icon));
        const bool speaker = icon.contains(QLatin1String("~audio-speaker~"), Qt::CaseInsensitive)
                             || icon.contains(QLatin1String("Speaker"), Qt::CaseInsensitive);
        // Position 1 gets no number unless the icon is a speaker. The value -1, used for no known
        // position, is not drawn either.
        if (position > 1 || (position == 1 && speaker)) {
            QColor colour = Qt::white;
            if (!active)
                colour = icon.contains(QLatin1String("red")) ? QColor(Qt::red) : QColor(88, 88, 88);
            p.setFont(numberFont);
            p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.drawText(r.translated(-15, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(position));
        }
    };

    // A circular call shows its devices in LogicS even without media. The branch returns after
    // drawing, so active and idle icons do not land on top of each other.
    const bool inSession = (m_mediaOn || m_mediaErrorOn || !m_circularList.isEmpty()) && m_logicState == ZURV::LogicS;
    if (inSession) {
        draw(m_activeListenerIcon, m_activeListenerPosition, listenerRect, true);
        draw(m_activeTalkerIcon, m_activeTalkerPosition, talkerRect, true);
        draw(m_activePttIcon, m_activePttPosition, pttRect, true);
        return;
    }
    const bool idleState = m_logicState == ZURV::LogicNone || m_logicState == ZURV::LogicWSA
                           || m_logicState == ZURV::LogicWSD;
    // Call set-up states count as idle here, so the configured devices stay visible until the
    // session starts.
    if ((m_displayVexasAtIdle && idleState) || designerMode()) {
        if (showListenerIcon)
            draw(m_listenerIcon, m_listenerPosition, listenerRect, false);
        if (showTalkerIcon)
            draw(m_talkerIcon, m_talkerPosition, talkerRect, false);
        if (!m_alarmEnabled)
            draw(m_pttIcon, m_pttPosition, pttRect, false);
    }
}

void ZURVButton::paintEvent(QPaintEvent *event)
{
    // The base class paints first, through its own painter, and has finished before the one below
    // is opened. The order of the blocks that follow decides what lies on top.
    QPushButton::paintEvent(event);

    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int W = width() - 1;
    const int H = height() - 1;
    const int cy = height() / 2;
    const int cm = m_conferenceMode ? 1 : 0;
    // A pressed or checked button moves its drawings by one pixel to match the pressed look; with
    // called status 1 they stay in place.
    const bool pressed = m_addressStatus != 1 && (isDown() || isChecked());
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);
    const QString white = m_logicState == ZURV::LogicS ? QStringLiteral("-white") : QString();
    auto icon = [&](const QString &path, const QRect &r) { p.drawPixmap(r.translated(shift), QPixmap(path)); };

    if (isEnabled() && !isEmptyButton())
        paintDeviceIcons(p, pressed, W, H, cm);

    if (m_called.contains(QLatin1Char(',')) && (m_logicState == ZURV::LogicWSA || m_logicState == ZURV::LogicS || m_alerting)) {
        p.setFont(positionNumberFont(font()));
        p.setPen(QPen(m_logicState == ZURV::LogicS ? QColor(Qt::white) : QColor(Qt::darkGray), 1));
        // The stored index starts at 0 and the display at 1, so index 1 of "1001,1002" shows "2".
        // While a simultaneous call is being set up, a question mark takes its place.
        const QString index = (m_logicState == ZURV::LogicWSA && m_simultaneousActivate) ? QStringLiteral("?")
                                                                                          : QString::number(calledIndex + 1);
        p.drawText(corners(W - 18, cy - 8, W - 3, cy + 7).translated(shift), Qt::AlignCenter, index);
    }

    if (m_mediaOn || m_mediaErrorOn) {
        // Red remains only when there is an error without running media; if both flags are set,
        // the voice state is shown.
        QString state = QStringLiteral("-red");
        if (m_mediaOn) {
            if (m_vadRx && m_vadTx)
                state = QStringLiteral("-rxtx");
            else if (m_vadRx)
                state = QStringLiteral("-rx");
            else if (m_vadTx)
                state = QStringLiteral("-tx");
            else
                state = QStringLiteral("-norxtx");
        }
        icon(QStringLiteral(":/icons/media_speaker%1.png").arg(state), corners(3, H - 3 * cm - 16, 16, H - 3 * cm - 3));
    }
    if (checkMarkOn)
        icon(QStringLiteral(":/icons/checkmark.png"), corners(3, 3, 22, 17));
    if (m_confOn)
        icon(QStringLiteral(":/icons/conference%1.png").arg(white), corners(3, cy - 8, 18, cy + 7));
    // Shares its place with the conference icon and is drawn later, so it covers that icon when
    // both flags are set.
    if (m_autoRedial)
        icon(QStringLiteral(":/icons/redial%1.png").arg(white), corners(3, cy - 8, 18, cy + 7));
    if (generatorOn)
        icon(QStringLiteral(":/icons/generator%1.png").arg(white), corners(W - 50, H - 3 * cm - 13, W - 35, H - 3 * cm - 4));
    if (telRadioOn)
        icon(QStringLiteral(":/icons/telradio%1.png").arg(white), corners(3, cy - 27, 18, cy - 12));
    if (m_muteIncomingCall && isEnabled())
        icon(QStringLiteral(":/icons/call_incoming_mute.png"), corners(W - 18, 17, W - 3, 32));

    if (!referText.isEmpty() && (m_logicState == ZURV::LogicWSA || m_logicState == ZURV::LogicS)) {
        QFont referFont = font();
        // pixelSize() is -1 for a font set in points, so the size is reduced in the unit in use:
        // 20 pixels become 18, and 18 points become 15.
        if (referFont.pixelSize() > 0)
            referFont.setPixelSize(referFont.pixelSize() - 2);
        else
            referFont.setPointSizeF(referFont.pointSizeF() - 3);
        referFont.setStyle(QFont::StyleNormal);
        referFont.setWeight(75);
        referFont.setStrikeOut(false);
        referFont.setUnderline(false);
        p.setFont(referFont);
        p.setPen(m_logicState == ZURV::LogicS ? Qt::white : Qt::black);
        // drawText fills this with the space the text really takes, already including the pressed
        // shift. The icon is placed from it and is therefore drawn directly, without the helper
        // that would shift it again.
        QRect bounding;
        p.drawText(corners(36, 0, width() - 21, height() - 3).translated(shift),
                   Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter, referText, &bounding);
        const QString referIcon = QStringLiteral(":/icons/refer_%1%2.png")
                                      .arg(referIncoming ? QStringLiteral("in") : QStringLiteral("out"),
                                           referExternal ? QString() : QStringLiteral("-int"));
        p.drawPixmap(bounding.left() - 18, bounding.top() + (bounding.bottom() - bounding.top() - 15) / 2 + 1,
                     QPixmap(referIcon));
    }

    if (redirectOn) {
        const int x = (W - 15) / 2;
        icon(QStringLiteral(":/icons/redirect%1.png").arg(white), corners(x, H - 3 * cm - 15, x + 15, H - 3 * cm));
    }

    auto frame = [&](int percent, const QColor &colour) {
        const int side = W < H ? width() : height();
        // The line width is a percentage of the shorter side. For 80 by 50 pixels and 20 percent,
        // f is 10 and g is 7: the pen reaches 5 pixels to either side, so the frame starts about 2
        // pixels from the edge.
        const int f = int(side / 100.0 * percent);
        const int g = f / 2 + 2;
        QPen pen = p.pen();
        pen.setColor(colour);
        pen.setWidth(f);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        QColor fill = colour;
        // The fill is fully transparent, so only the frame is drawn and the caption inside stays
        // readable.
        fill.setAlpha(0);
        p.setBrush(QBrush(fill, Qt::SolidPattern));
        p.drawRect(corners(g, g, width() - g - 1, height() - g - 1).translated(shift));
        p.setBrush(Qt::NoBrush);
    };
    if (m_addressStatus == 8 && m_logicState == ZURV::LogicNone && isEnabled())
        frame(20, QColor(255, 0, 0, 150));
    if (m_eavesdropOn && m_logicState == ZURV::LogicNone && isEnabled())
        frame(16, QColor(0, 153, 255, 150));

    // Drawn above the frames so that the resize corner stays visible, but below the two error
    // marks.
    m_editor->paintResizeCorner(p);

    // The low alpha of 30 tints the whole button and leaves what has been drawn so far
    // recognisable.
    if (m_invalid)
        p.fillRect(corners(0, 0, W, H), QColor(255, 0, 0, 30));
    if (m_invalidHw) {
        p.setPen(QPen(Qt::red));
        p.drawLine(4, 4, W - 3, H - 3);
        p.drawLine(4, H - 3, W - 3, 4);
    }
}
