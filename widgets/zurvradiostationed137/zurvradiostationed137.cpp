/*
 * Builds the station widget from its sub-buttons and keeps their layout, subchannel selection and
 * availability in step. Changes of modes, addresses or channel id end in updateButtons, which
 * recomputes what is shown and then the enabled state. The selected subchannel is not stored as an
 * index: the standby sub-buttons carry a transmit and a receive time stamp, and the latest stamp
 * of a direction wins. Status reports go into a table keyed by subchannel and direction, from
 * which the station status is derived; the same table steers the switch to another subchannel.
 */
#include "zurvradiostationed137.h"

#include "zurvstationplugin.h"

#include "vexadevicehelpers.h"
#include "zurveditorsupport.h"
#include "zurvstationhelpers.h"
#include "zurvradioed137buttonbase.h"
#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonpower.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttonselcal.h"
#include "zurvradioed137buttontx.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int SubchannelCount = 4;
// Stands for the station as a whole where a subchannel id is expected, so a caller passing -1
// addresses the station status and no table entry.
constexpr uint StationSubchannel = uint(-1);

// Address, frequency and multicast lists always have an entry per subchannel.
QStringList paddedToFour(QStringList list)
{
    // Pads but does not cut: a list with more than four entries keeps them, and the address
    // searches, which walk the whole list, can then return an index above 3.
    while (list.size() < SubchannelCount)
        list.append(QString());
    return list;
}

bool firstFourEmpty(const QStringList &list)
{
    // value(i) yields an empty string past the end, so a shorter list counts as empty there;
    // entries after the fourth are not looked at.
    for (int i = 0; i < SubchannelCount; ++i) {
        if (!list.value(i).isEmpty())
            return false;
    }
    return true;
}

// Switching a layout mode on clears the modes named here.
const ZURVRadioStationCore::ModeExclusions ed137ModeExclusions = {
    {ZURVRadioStationCore::ListenOnlyMode,
     ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode | ZURVRadioStationCore::SelcalMode},
    {ZURVRadioStationCore::PowerSwitchMode, ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::BssSwitchMode
                                                | ZURVRadioStationCore::SelcalMode
                                                | ZURVRadioStationCore::StandbySwitchMode},
    {ZURVRadioStationCore::BssSwitchMode, ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::PowerSwitchMode
                                              | ZURVRadioStationCore::SelcalMode
                                              | ZURVRadioStationCore::StandbySwitchMode},
    {ZURVRadioStationCore::SelcalMode,
     ZURVRadioStationCore::BssSwitchMode | ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::PowerSwitchMode},
    {ZURVRadioStationCore::StandbySwitchMode, ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode},
};

} // namespace

// Milliseconds on the steady clock, which does not jump when the system time is set. The values
// can be compared with one another but are no calendar times.
qint64 ZURVRadioStationEd137::selectionClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Grid columns from left to right: BSS 0, power 1, main 2, SELCAL 3, standby 4 and 5, receive
// above transmit in 6, configuration 7. Columns that share no mode stay empty, because
// updateButtons hides their widgets.
ZURVRadioStationEd137::ZURVRadioStationEd137(QWidget *parent)
    : QWidget(parent),
      ZURVRadioStationCore(this, ed137ModeExclusions),
      m_layout(new QGridLayout(this)),
      m_rxAddrList(paddedToFour({})),
      m_txAddrList(paddedToFour({})),
      m_rxFreqList(paddedToFour({})),
      m_txFreqList(paddedToFour({})),
      m_rxMcastList(paddedToFour({}))
{
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(2, 2, 2, 2);

    // The creation order is the order in which the subchannel searches meet the sub-buttons.
    m_bssButton = new ZURVRadioEd137ButtonBss(this);
    m_bssButton->setText(tr("BSS"));
    m_bssButton->centeredIcon = true;
    m_bssButton->hide();
    m_layout->addWidget(m_bssButton, 0, 0, 2, 1);

    m_powerButton = new ZURVRadioEd137ButtonPower(this);
    m_powerButton->setText(tr("ПИТАНИЕ"));
    m_powerButton->hide();
    m_layout->addWidget(m_powerButton, 0, 1, 2, 1);

    m_mainButton = new ZURVRadioEd137ButtonMain(this);
    m_mainButton->setText(tr("000.0 ТНГ"));
    m_layout->addWidget(m_mainButton, 0, 2, 2, 1);

    m_selcalButton = new ZURVRadioEd137ButtonSelcal(this);
    m_selcalButton->setText(tr("S\nE\nL\nC\nA\nL"));
    m_layout->addWidget(m_selcalButton, 0, 3, 2, 1);

    const char *const standbyTexts[SubchannelCount] = {QT_TR_NOOP("1"), QT_TR_NOOP("2"), QT_TR_NOOP("3"),
                                                       QT_TR_NOOP("4")};
    for (int i = 0; i < SubchannelCount; ++i) {
        auto *standby = new ZURVRadioEd137ButtonBase(this);
        standby->setText(tr(standbyTexts[i]));
        standby->setProperty("radioChanSwitch", true);
        standby->setProperty("radiocid", i);
        // Subchannel 0 starts with the later transmit stamp, 1 against 0, and is therefore the
        // initial transmit selection. The receive stamps start at -1, which latestSelection reads
        // as no selection, so receive follows transmit at first.
        standby->setProperty("radioatime", qint64(i == 0 ? 1 : 0));
        standby->setProperty("radioatimerx", qint64(-1));
        // Fills column by column: 0 and 1 stand one above the other in column 4, 2 and 3 in column
        // 5.
        m_layout->addWidget(standby, i % 2, 4 + i / 2, 1, 1);
        connect(standby, &QAbstractButton::clicked, this, &ZURVRadioStationEd137::int_standbyClicked);
        connect(standby, &QAbstractButton::pressed, this, &ZURVRadioStationEd137::int_standbyPressed);
        m_standbyButtons.append(standby);
    }

    m_rxButton = new ZURVRadioEd137ButtonRx(this);
    m_rxButton->setText(tr("ПРМ "));
    m_rxButton->isRx = true;
    m_layout->addWidget(m_rxButton, 0, 6, 1, 1);

    m_txButton = new ZURVRadioEd137ButtonTx(this);
    m_txButton->setText(tr("ПРД "));
    m_txButton->isTx = true;
    m_layout->addWidget(m_txButton, 1, 6, 1, 1);
    connect(m_txButton, &ZURVRadioEd137ButtonTx::buttonClicked, this, &ZURVRadioStationEd137::int_clickedRadioTx);

    m_configButton = new ZURVRadioEd137ButtonBase(this);
    m_configButton->setIcon(QIcon(QStringLiteral(":/icons/config24.png")));
    // At the picture's own size, as the headset beside it in conference mode.
    m_configButton->setIconSize(QSize(24, 24));
    m_configButton->setProperty("radioConfig", true);
    m_layout->addWidget(m_configButton, 0, 7, 2, 1);
    connect(m_configButton, &QAbstractButton::clicked, this, &ZURVRadioStationEd137::clickedRadioConfig);

    attachSubButtons({m_mainButton, m_rxButton, m_txButton, m_bssButton, m_powerButton, m_selcalButton});
}

ZURVRadioStationEd137::~ZURVRadioStationEd137()
{
    if (designerMode())
        emit deleted();
}

// ---- properties ----

void ZURVRadioStationEd137::setChannelID(uint id)
{
    m_channelID = id;
    updateChannelIDList(id);
}

// The argument is ignored and the list is rebuilt from m_channelID, so that field must be set
// before the call. An id of 0 means no channel: the list stays empty and updateEnabledState treats
// the station as not configured.
void ZURVRadioStationEd137::updateChannelIDList(uint)
{
    m_channelIdList.clear();
    if (m_channelID != 0)
        m_channelIdList.append(m_channelID);
    updateButtons();
}

void ZURVRadioStationEd137::setCaller(const QString &caller)
{
    m_caller = caller;
    updateEnabledState();
}

void ZURVRadioStationEd137::setRxAddrList(const QStringList &list)
{
    m_rxAddrList = paddedToFour(list);
    // The addresses decide which standby sub-buttons appear and whether the station is enabled,
    // hence the full update. The frequency and multicast setters skip it because updateButtons
    // reads neither.
    updateButtons();
}

void ZURVRadioStationEd137::setTxAddrList(const QStringList &list)
{
    m_txAddrList = paddedToFour(list);
    updateButtons();
}

void ZURVRadioStationEd137::setRxFreqList(const QStringList &list)
{
    m_rxFreqList = paddedToFour(list);
}

void ZURVRadioStationEd137::setTxFreqList(const QStringList &list)
{
    m_txFreqList = paddedToFour(list);
}

void ZURVRadioStationEd137::setRxMcastList(const QStringList &list)
{
    m_rxMcastList = paddedToFour(list);
}

void ZURVRadioStationEd137::setTxHoldToActivate(bool on)
{
    m_txHoldToActivate = on;
    m_txButton->setHoldToActivate(on);
}

// ---- layout and titles ----

bool ZURVRadioStationEd137::selcalIsOn() const
{
    return m_selcalButton->selcalOn();
}

// Derives the whole appearance from the current modes and addresses, keeping no memory of the
// previous layout, so it can be called after any change in any order. Conference mode overrides
// the rest for the main, receive, SELCAL, transmit and standby sub-buttons.
void ZURVRadioStationEd137::updateButtons()
{
    const bool conf = conferenceMode();
    const bool modeHidesRadio = powerSwitch() || bssSwitch();
    m_bssButton->setVisible(bssSwitch());
    m_powerButton->setVisible(powerSwitch());
    m_mainButton->setVisible(conf || !(modeHidesRadio || listenOnly()));
    m_selcalButton->setVisible(!conf && selcal() && !modeHidesRadio);
    m_rxButton->setVisible(conf || !modeHidesRadio);
    m_txButton->setVisible(!conf && !modeHidesRadio && !listenOnly());
    m_configButton->setVisible(conf);
    // A choice needs at least two subchannels with an address; with one, the standby sub-buttons
    // stay hidden even in standby mode.
    const bool standbyShown = !conf && standbySwitch() && !modeHidesRadio && channelsAvailable() >= 2;
    const bool thirdAvailable = isThirdChannelAvailable();
    // The third and fourth appear together to keep the grid square. With addresses for 0, 1 and 2,
    // all four are shown and the last one is disabled further down.
    for (int i = 0; i < SubchannelCount; ++i)
        m_standbyButtons[i]->setVisible(standbyShown && (i < 2 || thirdAvailable));

    // The receive sub-button takes the transmit sub-button's cell when that one is hidden.
    m_layout->removeWidget(m_rxButton);
    m_layout->addWidget(m_rxButton, 0, 6, (listenOnly() || conf) ? 2 : 1, 1);

    // Two radios are captioned as a pair; as soon as subchannel 2 or 3 has an address, the first
    // two change to numbers to match the others.
    m_standbyButtons[0]->setText(thirdAvailable ? tr("1") : tr("ОСН"));
    m_standbyButtons[1]->setText(thirdAvailable ? tr("2") : tr("РЕЗ"));
    for (int i = 0; i < SubchannelCount; ++i) {
        m_standbyButtons[i]->setEnabled(isChannelAvailable(i));
        const uint cid = m_standbyButtons[i]->property("radiocid").toUInt();
        // A plain subchannel id is the transmit key in the table. Seeding 0 makes calledStatus
        // answer for these subchannels themselves instead of falling back to the station status;
        // an entry that already exists keeps its value.
        if (cid >= 1 && cid <= 3 && !m_calledStatusTable.contains(cid))
            m_calledStatusTable.insert(cid, 0);
    }

    if (radioPttWidth() > 0) {
        ZURV::setFixedSubButtonWidth(m_mainButton, radioPttWidth());
        m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    } else {
        ZURV::clearFixedSubButtonWidth(m_mainButton);
        m_layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    }

    if (!conf && standbySwitch()) {
        // Measured on the word caption even while numbers are shown, so the width does not change
        // when the captions do. The 12 pixels are added to the bare text width.
        const int width = QFontMetrics(m_standbyButtons[0]->font()).boundingRect(tr("ОСН")).width() + 12;
        for (ZURVRadioEd137ButtonBase *button : findChildren<ZURVRadioEd137ButtonBase *>()) {
            if (!button->property("radioChanSwitch").toBool())
                continue;
            ZURV::setFixedSubButtonWidth(button, width);
        }
    }
    updateEnabledState();
}

// A station counts as configured with a channel id and at least one receive or transmit address.
// The designer, BSS and power modes enable the widget without either.
void ZURVRadioStationEd137::updateEnabledState()
{
    const bool configured = !m_channelIdList.isEmpty() && (!rxAddrListIsEmpty() || !txAddrListIsEmpty());
    setEnabled(designerMode() || bssSwitch() || powerSwitch() || configured);
}

// ---- run-time marks ----

void ZURVRadioStationEd137::setLIStatus(ushort status)
{
    if (status != m_liStatus)
        m_liStatus = status;
}

// ---- subchannels ----

QList<ZURVRadioEd137ButtonBase *> ZURVRadioStationEd137::subchannelButtons() const
{
    QList<ZURVRadioEd137ButtonBase *> buttons;
    for (ZURVRadioEd137ButtonBase *button : findChildren<ZURVRadioEd137ButtonBase *>()) {
        // Asking for the property's existence matters: a sub-button without it would convert to 0
        // and pass for subchannel 0. The constructor sets it on the four standby sub-buttons.
        if (button->property("radiocid").isValid())
            buttons.append(button);
    }
    return buttons;
}

// Null for an id above 3, since no standby sub-button carries it; callers have to check.
ZURVRadioEd137ButtonBase *ZURVRadioStationEd137::standbyFor(uint subChannelId) const
{
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons()) {
        if (button->property("radiocid").toUInt() == subChannelId)
            return button;
    }
    return nullptr;
}

// Returns the subchannel with the highest stamp, or -1 if none is above -1. Stamps of 1, 0, 0, 0
// give 0; four stamps of -1 give -1.
int ZURVRadioStationEd137::latestSelection(const char *timeProperty) const
{
    qint64 best = -1;
    int result = -1;
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons()) {
        const qint64 time = button->property(timeProperty).toLongLong();
        if (time > best) { // on equal times the earlier sub-button stays
            best = time;
            result = quint8(button->property("radiocid").toUInt());
        }
    }
    return result;
}

qint64 ZURVRadioStationEd137::nextStamp(const char *timeProperty) const
{
    // Later than every earlier selection of the direction, also within the same millisecond:
    // otherwise a selection made right after another one would lose to a lower subchannel.
    qint64 latest = -1;
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons())
        latest = std::max(latest, button->property(timeProperty).toLongLong());
    // If the clock reads 5000 and the latest stamp is 5000 too, the new one becomes 5001, and
    // another in the same millisecond 5002.
    return std::max(selectionClockMs(), latest + 1);
}

int ZURVRadioStationEd137::activeSubchannelId(bool) const
{
    const int id = latestSelection("radioatime");
    // Falls back to subchannel 0, so callers can use the result as an index without a check.
    return id < 0 ? 0 : id;
}

int ZURVRadioStationEd137::activeSubchannelIdRx(bool flag) const
{
    const int id = latestSelection("radioatimerx");
    // Until a receive selection is made, receive follows transmit.
    return id < 0 ? activeSubchannelId(flag) : id;
}

bool ZURVRadioStationEd137::isSubchannelJustUsed(uint subChannelId, bool isRx) const
{
    const ZURVRadioEd137ButtonBase *button = standbyFor(subChannelId);
    if (!button)
        return false;
    const qint64 stamp = button->property(isRx ? "radioatimerx" : "radioatime").toLongLong();
    // nextStamp may run slightly ahead of the clock; the difference is then negative and still
    // counts as just used.
    return selectionClockMs() - stamp <= 99;
}

bool ZURVRadioStationEd137::isSubchannelAvailable(int index, bool isRx) const
{
    // An index of -1 asks about the subchannel currently selected for the direction.
    if (index == -1)
        index = isRx ? activeSubchannelIdRx(false) : activeSubchannelId(false);
    if (index < 0)
        return false;
    return !(isRx ? m_rxAddrList : m_txAddrList).value(index).isEmpty();
}

// True if the subchannel has an address in at least one direction. For -1 the directions are
// resolved separately, so with receive on 2 and transmit on 0 the test reads receive address 2 and
// transmit address 0.
bool ZURVRadioStationEd137::isChannelAvailable(int index) const
{
    if (index < -1)
        return false;
    const int rx = index == -1 ? activeSubchannelIdRx(false) : index;
    const int tx = index == -1 ? activeSubchannelId(false) : index;
    return !m_rxAddrList.value(rx).isEmpty() || !m_txAddrList.value(tx).isEmpty();
}

int ZURVRadioStationEd137::channelsAvailable() const
{
    int count = 0;
    for (int i = 0; i < SubchannelCount; ++i) {
        if (isChannelAvailable(i))
            ++count;
    }
    return count;
}

bool ZURVRadioStationEd137::isThirdChannelAvailable() const
{
    // Covers the fourth as well: an address on subchannel 3 alone is enough to switch the station
    // to its four-way look.
    return isChannelAvailable(2) || isChannelAvailable(3);
}

bool ZURVRadioStationEd137::rxAddrListIsEmpty() const
{
    return firstFourEmpty(m_rxAddrList);
}

bool ZURVRadioStationEd137::txAddrListIsEmpty() const
{
    return firstFourEmpty(m_txAddrList);
}

// The flags are negative: bit 1 means not transmitting, bit 2 not receiving. So 0 is both, 1
// receive alone, 2 transmit alone and 3 neither. With stamp set, the subchannel also becomes the
// latest selection of the directions it serves; without it the call changes the display and leaves
// the selection.
void ZURVRadioStationEd137::setStandby(uchar subChannelId, uchar flags, bool stamp)
{
    const bool transmits = !(flags & 1);
    const bool receives = !(flags & 2);
    const bool inSession = m_logicState == ZURV::LogicS;
    if (ZURVRadioEd137ButtonBase *button = standbyFor(subChannelId)) {
        ZURV::ButtonLogicState state = ZURV::LogicNone;
        // Transmit takes precedence: flags 0 and 2 both show LogicM, flag 1 shows LogicWM. Outside
        // a session the sub-button shows idle, whatever the flags say.
        if (inSession)
            state = transmits ? ZURV::LogicM : (receives ? ZURV::LogicWM : ZURV::LogicNone);
        button->setLogicState(state);
        emit logmsg(QStringLiteral("setStandby(%1,%2,%3)->btn %4")
                        .arg(subChannelId)
                        .arg(flags)
                        .arg(stamp ? 1 : 0)
                        .arg(button->logicState() == ZURV::LogicM ? QStringLiteral("on") : QStringLiteral("off")));
        if (stamp) {
            // Each direction is stamped on its own, so selecting a transmitter leaves the receive
            // selection where it was, and the other way round.
            if (transmits)
                button->setProperty("radioatime", nextStamp("radioatime"));
            if (receives)
                button->setProperty("radioatimerx", nextStamp("radioatimerx"));
        }
    }

    // Warn on the receive sub-button while the main radio is not the one transmitting.
    ZURVRadioEd137ButtonBase *main = m_standbyButtons[0];
    // isHidden asks whether the sub-button itself was hidden, so the warning is also kept up to
    // date while the window around the station is not on screen.
    if (inSession && channelsAvailable() > 1 && !main->isHidden()) {
        const bool warning = main->logicState() != ZURV::LogicM || m_calledStatusTable[0] == 1;
        if (warning != m_rxButton->mainChannelWarning) {
            m_rxButton->mainChannelWarning = warning;
            m_rxButton->update();
        }
    }
}

void ZURVRadioStationEd137::updateStandbyStatus()
{
    // The station is in session as soon as one subchannel state differs from LogicNone. An empty
    // container counts as idle, because all_of is true for it.
    const bool idle = std::all_of(m_subchannelStates.cbegin(), m_subchannelStates.cend(),
                                  [](ZURV::ButtonLogicState s) { return s == ZURV::LogicNone; });
    setLogicState(idle ? ZURV::LogicNone : ZURV::LogicS);
    if (m_logicState != ZURV::LogicS)
        return;
    const int tx = activeSubchannelId(false);
    const int rx = activeSubchannelIdRx(false);
    // With transmit on 0 and receive on 1, the flags are 2 for subchannel 0, 1 for subchannel 1
    // and 3 for the other two. Nothing is stamped, as this shows the selection and must not alter
    // it.
    for (int i = 0; i < SubchannelCount; ++i)
        setStandby(uchar(i), uchar((i != tx ? 1 : 0) + (i != rx ? 2 : 0)), false);
}

// Selects the next subchannel that has an address in the direction, has called status 0 and was
// not selected in the last 99 ms. Returns false and changes nothing if there is none.
bool ZURVRadioStationEd137::switchToNextAvailableSubchannel(bool isRx)
{
    const int current = isRx ? activeSubchannelIdRx(false) : activeSubchannelId(false);
    // The candidates follow the current subchannel round the four, which is never offered to itself.
    int candidate = current + 1 >= SubchannelCount ? 0 : current + 1;
    // From subchannel 2 the order is 3, 0, 1; the loop ends when it comes round to 2 again.
    for (int n = 0; n < SubchannelCount && candidate != current; ++n, candidate = (candidate + 1) % SubchannelCount) {
        if (isSubchannelAvailable(candidate, isRx) && calledStatus(uint(candidate), isRx) == 0
            && !isSubchannelJustUsed(uint(candidate), isRx)) {
            // Flags 1 stamp the receive selection and 2 the transmit selection. This has to come
            // before updateStandbyStatus, which finds the active subchannels by their latest
            // stamps and then corrects the display of all four.
            setStandby(uchar(candidate), isRx ? 1 : 2, true);
            updateStandbyStatus();
            return true;
        }
    }
    return false;
}

void ZURVRadioStationEd137::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    // Stored before the sub-buttons are touched, because setStandby reads it to decide whether a
    // session is running.
    m_logicState = state;
    if (state == ZURV::LogicNone) {
        m_mainButton->setLogicState(ZURV::LogicNone);
        m_rxButton->setLogicState(ZURV::LogicNone);
        m_txButton->setLogicState(ZURV::LogicNone);
        m_selcalButton->setSelcalOn(false);
        // Shows every standby sub-button idle; the selection times stay.
        for (int i = 0; i < SubchannelCount; ++i)
            setStandby(uchar(i), 3, true);
    }
    refreshStyle();
}

// ---- called status ----

int ZURVRadioStationEd137::calledStatus(uint subChannelId, bool isRx) const
{
    if (subChannelId == StationSubchannel)
        return m_stationCalledStatus;
    const auto it = m_calledStatusTable.constFind(subchannelKey(subChannelId, isRx));
    // A missing entry and a stored -1 both mean that the subchannel has no status of its own, and
    // the station's applies.
    if (it == m_calledStatusTable.constEnd() || it.value() == -1)
        return m_stationCalledStatus;
    return it.value();
}

void ZURVRadioStationEd137::applyAddressStatus(ZURVRadioEd137ButtonBase *button, int status)
{
    button->addressStatus = status;
    // Status 1 is the unavailable state, so media marks still showing on the sub-button are taken
    // off. The field keeps the status as given, while the style property is reduced to 0 or 1.
    if (status == 1)
        button->setMediaOn(false, false, false);
    button->setProperty("addressstatus", status == 1 ? 1 : 0);
    button->refreshStyle();
}

// Writes the status to all sub-buttons, the standby ones included, and so overwrites what they
// showed for their own radio; setCalledStatus restores that afterwards. The signal carries -1 as
// the subchannel, meaning the station.
void ZURVRadioStationEd137::setStationCalledStatus(int status, bool isRx)
{
    if (status == m_stationCalledStatus)
        return;
    const int previous = m_stationCalledStatus;
    m_stationCalledStatus = status;
    setProperty("addressstatus", status);
    refreshStyle();
    for (ZURVRadioEd137ButtonBase *button : findChildren<ZURVRadioEd137ButtonBase *>())
        applyAddressStatus(button, status);
    emit calledStatusChanged(status, previous, -1, isRx);
}

void ZURVRadioStationEd137::setCalledStatus(int status, uint subChannelId, bool isRx)
{
    // With a single configured subchannel its status is the station's, so no table entry is made
    // for it.
    if (subChannelId == StationSubchannel || channelsAvailable() == 1) {
        setStationCalledStatus(status, isRx);
        return;
    }
    // A report for a subchannel without an address in that direction belongs to no radio of
    // this station; an entry for it would only distort the station status.
    if (subChannelId >= uint(SubchannelCount) || !isSubchannelAvailable(int(subChannelId), isRx))
        return;
    const uint key = subchannelKey(subChannelId, isRx);
    // A missing entry counts as 0, so a first report of 0 is dropped without an entry or a signal.
    const int previous = m_calledStatusTable.value(key, 0);
    if (status == previous)
        return;
    m_calledStatusTable.insert(key, status);
    emit calledStatusChanged(status, previous, int(subChannelId), isRx);

    // The station is unavailable when every radio it has an address for is. Entries of
    // subchannels without an address (made for the standby sub-buttons) do not count.
    bool considered = false;
    bool allUnavailable = true;
    for (auto it = m_calledStatusTable.cbegin(); it != m_calledStatusTable.cend(); ++it) {
        // Receive keys lie RxKeyOffset above the transmit keys, so one table holds both directions
        // and the index is recovered by subtracting.
        const bool rx = it.key() >= RxKeyOffset;
        const uint index = rx ? it.key() - RxKeyOffset : it.key();
        if (index >= uint(SubchannelCount) || !isSubchannelAvailable(int(index), rx))
            continue;
        considered = true;
        if (it.value() != 1)
            allUnavailable = false;
    }
    // With transmit addresses on 0 and 1, status 1 on subchannel 0 alone leaves the station at 0,
    // because the entry for 1 holds 0; once that becomes 1 too, the station becomes 1.
    setStationCalledStatus(considered && allUnavailable ? 1 : 0, false);

    // Standby sub-buttons of the reserve radios show their own transmit status.
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons()) {
        // This must follow setStationCalledStatus, which has just put the station status on all
        // sub-buttons if it changed. Subchannel 0 is passed over and keeps the station status.
        const uint cid = button->property("radiocid").toUInt();
        if (cid < 1 || cid > 3)
            continue;
        applyAddressStatus(button, m_calledStatusTable.value(cid, 0));
    }
}

// Returns the first position of the address and tells the direction through isRx. An address
// present in both lists is reported as receive; for -1, isRx is false.
int ZURVRadioStationEd137::findCalledIndex(const QString &addr, bool &isRx) const
{
    isRx = false;
    if (addr.isEmpty())
        return -1; // would only find the empty slots of unconfigured subchannels
    const int rx = m_rxAddrList.indexOf(addr);
    if (rx >= 0) {
        isRx = true;
        return rx;
    }
    return m_txAddrList.indexOf(addr);
}

QVector<int> ZURVRadioStationEd137::findCalledIndexes(const QString &addr, bool isRx) const
{
    static const QString defaultPort = QStringLiteral(":5060");
    const QStringList &list = isRx ? m_rxAddrList : m_txAddrList;
    const bool withPort = addr.endsWith(defaultPort);
    // The port is dropped from the address asked for, not from the list: "x:5060" finds entries
    // "x:5060" and "x", while "x" finds "x" alone.
    const QString shortened = withPort ? addr.left(addr.size() - defaultPort.size()) : QString();
    // Every position that holds the address, with or without the default port, in rising order:
    // a search that went on only after the last position found would miss a subchannel before it.
    QVector<int> positions;
    if (addr.isEmpty())
        return positions; // would only find the empty slots of unconfigured subchannels
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) == addr || (withPort && list.at(i) == shortened))
            positions.append(i);
    }
    return positions;
}

// ---- copy ----

void ZURVRadioStationEd137::cloneTo(ZURVRadioStationEd137 *target) const
{
    if (!target)
        return;
    // Setters are used where a value must also reach the layout or the transmit sub-button. The
    // frequency and multicast lists are assigned directly, as their setters do nothing beyond
    // that.
    copyConfigurationTo(target);
    target->setChannelID(m_channelID);
    target->setCaller(m_caller);
    target->setRxAddrList(m_rxAddrList);
    target->setTxAddrList(m_txAddrList);
    target->m_rxFreqList = paddedToFour(m_rxFreqList);
    target->m_txFreqList = paddedToFour(m_txFreqList);
    target->m_rxMcastList = paddedToFour(m_rxMcastList);
    target->m_tetraMode = m_tetraMode;
    target->setTxHoldToActivate(m_txHoldToActivate);
    target->resize(size());
    target->refreshStyle();
}

// ---- input ----

void ZURVRadioStationEd137::int_bssSwitched(bool bssOn)
{
    // A negative group id means that the station belongs to no group, and the switch is then not
    // passed on.
    if (radioGroupID() >= 0)
        emit radioBssSwitched(bssOn);
}

void ZURVRadioStationEd137::int_bssSwitchedPriority(bool bssPrioOn)
{
    if (radioGroupID() >= 0)
        emit radioBssSwitchedPriority(bssPrioOn);
}

void ZURVRadioStationEd137::int_standbyClicked()
{
    // sender() is null when the slot is called directly and not through a signal; there is then no
    // subchannel to report.
    if (QObject *button = sender())
        emit radioStandbyClicked(uchar(button->property("radiocid").toUInt()));
}

void ZURVRadioStationEd137::int_standbyPressed()
{
    if (QObject *button = sender())
        emit radioStandbyPressed(uchar(button->property("radiocid").toUInt()));
}

void ZURVRadioStationEd137::int_pressedRadioMain()
{
    // A pressable sub-button reports the press itself, as does the kind without fixation.
    // Otherwise the fixation kind turns the press into a click, and other kinds do nothing here.
    if (m_mainButton->pressable || effectiveButtonKind() == NoFixationKind)
        emit pressedRadioMain();
    else if (effectiveButtonKind() == FixationKind)
        int_clickedRadioMain(); // a latching press is a click
}

void ZURVRadioStationEd137::int_proxy_geometrychanged()
{
    if (designerMode())
        emit geometryChanged();
}

void ZURVRadioStationEd137::ShowContextMenu(QPoint pos)
{
    m_editor->showContextMenu(pos, "ZURVRadioStationEd137",
                              QT_TRANSLATE_NOOP("ZURVRadioStationEd137", "&Удалить кнопку радиостанции"));
}

void ZURVRadioStationEd137::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Both events can change the font the sub-buttons should use; other changes need no new
    // layout.
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange)
        return;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget *widget = m_layout->itemAt(i)->widget();
        // Layout items that are not widgets return null here. Hidden sub-buttons are still items,
        // so they get the font too and are right when shown later.
        if (!widget)
            continue;
        // The vertical SELCAL word needs a smaller font; never below 1.
        widget->setFont(widget == m_selcalButton ? ZURVRadioEd137ButtonBase::smallerFont(font(), 4, 4) : font());
    }
    // Comes after the fonts are set, because the standby width is measured with the sub-button's
    // font.
    updateButtons();
}

// ---- designer and form-loader plug-in ----------------------------------------------------

class ZURVRadioStationEd137Plugin : public ZURVStationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationEd137Plugin" FILE "zurvradiostationed137.json")

public:
    // Hands the class name, header and a factory to the common plug-in base; the created widget
    // belongs to the owner passed in. As this Q_OBJECT class is defined in a source file, the .moc
    // include has to follow it.
    explicit ZURVRadioStationEd137Plugin(QObject *parent = nullptr)
        : ZURVStationPlugin(parent, QStringLiteral("ZURVRadioStationEd137"), QStringLiteral("zurvradiostationed137.h"),
                            [](QWidget *owner) -> QWidget * { return new ZURVRadioStationEd137(owner); })
    {
    }
};

#include "zurvradiostationed137.moc"
