/*
 * Builds a radio station widget from a grid of sub-buttons and works out from a status record per
 * channel which transmit and receive subchannel is active. The channel lists fill
 * channelStatusTable; reports on standby, called status and session state change its entries, mark
 * the cached active subchannels stale and then bring the sub-buttons up to date and emit change
 * signals. Layout modes decide which sub-buttons are shown, and operator input leaves as signals
 * carrying channel ids. Code that changes an entry's times or called status, or the logic state,
 * must call markActiveStale() before it asks for the active subchannel again. A small plug-in
 * class at the end creates the widget for designer and form loader.
 */
#include "zurvradiostation.h"

#include "zurvstationplugin.h"

#include "vexadevicehelpers.h"
#include "zurveditorsupport.h"
#include "zurvstationhelpers.h"
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Time stamps of standby changes: a monotonic clock, so that a step of the wall clock cannot
// reorder the operator's choices, and strictly increasing, so that of two reports in the same
// millisecond the later one still counts as later. Never 0 or -1, which mean "never" and
// "in standby". All widgets live on the GUI thread.
qint64 standbyStamp()
{
    static QElapsedTimer clock;
    static qint64 last = 0;
    if (!clock.isValid())
        clock.start();
    // The + 1 keeps the first stamp off 0. If elapsed() is 0 the stamp is 1; a second call in the
    // same millisecond also computes 1, finds it not above last, and returns 2.
    qint64 now = clock.elapsed() + 1;
    if (now <= last)
        now = last + 1;
    last = now;
    return now;
}

// Switching a layout mode on clears the modes named here.
const ZURVRadioStationCore::ModeExclusions modeExclusions = {
    {ZURVRadioStationCore::ListenOnlyMode, ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode
                                               | ZURVRadioStationCore::PttSwitchMode | ZURVRadioStationCore::SelcalMode},
    {ZURVRadioStationCore::PowerSwitchMode,
     ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::BssSwitchMode | ZURVRadioStationCore::PttSwitchMode
         | ZURVRadioStationCore::SelcalMode | ZURVRadioStationCore::ReserveSwitchMode
         | ZURVRadioStationCore::StandbySwitchMode},
    {ZURVRadioStationCore::BssSwitchMode,
     ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::PttSwitchMode
         | ZURVRadioStationCore::SelcalMode | ZURVRadioStationCore::ReserveSwitchMode
         | ZURVRadioStationCore::StandbySwitchMode},
    {ZURVRadioStationCore::PttSwitchMode,
     ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode
         | ZURVRadioStationCore::SelcalMode | ZURVRadioStationCore::ReserveSwitchMode
         | ZURVRadioStationCore::StandbySwitchMode},
    {ZURVRadioStationCore::SelcalMode,
     ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode},
    {ZURVRadioStationCore::ReserveSwitchMode, ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode},
    {ZURVRadioStationCore::StandbySwitchMode, ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode},
};

// The station font made 4 smaller (pixels or points), never below 1.
QFont selcalFont(const QFont &base)
{
    QFont font = base;
    // Qt reports a pixel size of -1 for a font set in points, so the branch keeps the unit the
    // font was set in. A 12 pixel font becomes 8, and one of 3 pixels becomes 1.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() - 4));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(1.0, font.pointSizeF() - 4));
    return font;
}

// Pads with 0, the mark of an empty slot. A longer list keeps its extra entries, so callers may
// rely on at least four slots but not on exactly four.
QVector<uint> paddedToFour(QVector<uint> list)
{
    while (list.size() < 4)
        list.append(0);
    return list;
}

// Text that is no number becomes 0 instead of being dropped, so later ids keep their slots: "12",
// "x", "30" gives 12, 0, 30.
QVector<uint> idsFromTexts(const QStringList &texts)
{
    QVector<uint> ids;
    ids.reserve(texts.size());
    for (const QString &text : texts)
        ids.append(text.toUInt());
    return ids;
}

QStringList textsFromIds(const QVector<uint> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (uint id : ids)
        texts.append(QString::number(id));
    return texts;
}

// Counts different ids and skips empty slots: 5, 0, 5, 7 gives 2.
int distinctNonZero(const QVector<uint> &list)
{
    QVector<uint> seen;
    for (uint id : list) {
        if (id != 0 && !seen.contains(id))
            seen.append(id);
    }
    return seen.size();
}

// Returns 0 if all slots are empty; callers treat that as "no channel".
uint firstNonZero(const QVector<uint> &list)
{
    for (uint id : list) {
        if (id != 0)
            return id;
    }
    return 0;
}

// A seslessTime of -1 keeps a new entry from being chosen outside a session as long as it stands,
// because computeActiveSubchannel() accepts only times above -1.
RadioChannelStatus freshEntry(uint id)
{
    RadioChannelStatus entry;
    entry.channelId = id;
    entry.seslessTime = -1;
    entry.powerOn = true;
    return entry;
}

} // namespace

ZURVRadioStation::ZURVRadioStation(QWidget *parent)
    : QWidget(parent),
      ZURVRadioStationCore(this, modeExclusions),
      rxChannels(4, 0),
      txChannels(4, 0),
      m_rxDelayedMuxValues(4, 0)
{
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(1);
    m_grid->setContentsMargins(2, 2, 2, 2);

    m_bssButton = new ZURVRadioButtonBss(this);
    m_bssButton->setText(tr("BSS"));
    m_bssButton->centeredIcon = true;
    m_bssButton->setBssMode(1);
    m_bssButton->hide();
    m_grid->addWidget(m_bssButton, 0, 0, 2, 1);

    m_powerButton = new ZURVRadioButtonPower(this);
    m_powerButton->setText(powerWord());
    m_powerButton->hide();
    m_grid->addWidget(m_powerButton, 0, 1, 2, 1);

    m_mainButton = new ZURVRadioButtonMain(this);
    m_mainButton->setText(tr("000.0 ТНГ"));
    m_grid->addWidget(m_mainButton, 0, 2, 2, 1);

    m_selcalButton = new ZURVRadioButtonSelcal(this);
    m_selcalButton->setText(QStringLiteral(" "));
    m_selcalButton->setWhatsThis(tr("S\nE\nL\nC\nA\nL"));
    m_grid->addWidget(m_selcalButton, 0, 3, 2, 1);

    // In these points x is the row and y the column, so buttons 1 and 2 stand above each other in
    // column 4 and buttons 3 and 4 in column 5. All channel slots are still 0 here, so the first
    // two get the main/reserve captions; updateButtons() replaces them with digits once a third or
    // fourth channel is set.
    const QPoint standbyCells[4] = {{0, 4}, {1, 4}, {0, 5}, {1, 5}};
    const QString standbyTexts[4] = {isThirdChannelAvailable() ? QStringLiteral("1") : tr("ОСН"),
                                     isThirdChannelAvailable() ? QStringLiteral("2") : tr("РЕЗ"), tr("3"), tr("4")};
    for (int i = 0; i < 4; ++i) {
        auto *standby = new ZURVRadioButtonBase(this);
        // The digit at the end of the name is functional: senderStandbyIndex() reads it to find
        // out which button was clicked. Renaming these objects would break the mapping to the
        // channel slots.
        standby->setObjectName(QStringLiteral("btStandby%1").arg(i + 1));
        standby->setText(standbyTexts[i]);
        // updateChannelSwitchWidths() finds the buttons of equal width by this property, so a
        // further channel switch button needs it too.
        standby->setProperty("radioChanSwitch", true);
        m_grid->addWidget(standby, standbyCells[i].x(), standbyCells[i].y(), 1, 1);
        m_standbyButtons.append(standby);
    }

    m_reserveMainButton = new ZURVRadioButtonBase(this);
    m_reserveMainButton->setText(tr("ОСН\nРСТ"));
    m_reserveMainButton->setProperty("radioChanSwitch", true);
    m_grid->addWidget(m_reserveMainButton, 0, 6, 1, 1);

    m_reserveResButton = new ZURVRadioButtonBase(this);
    m_reserveResButton->setText(tr("РЕЗ\nРСТ"));
    m_reserveResButton->setProperty("radioChanSwitch", true);
    m_grid->addWidget(m_reserveResButton, 1, 6, 1, 1);

    m_rxButton = new ZURVRadioButtonRx(this);
    m_rxButton->setText(tr("ПРМ "));
    m_rxButton->isRx = true;
    m_grid->addWidget(m_rxButton, 0, 7, 1, 1);

    m_txButton = new ZURVRadioButtonTx(this);
    m_txButton->setText(tr("ПРД "));
    m_txButton->isTx = true;
    m_grid->addWidget(m_txButton, 1, 7, 1, 1);

    m_configButton = new ZURVRadioButtonBase(this);
    m_configButton->setIcon(QIcon(QStringLiteral(":/icons/config24.png")));
    m_configButton->setIconSize(QSize(24, 24));
    m_configButton->setProperty("radioConfig", true);
    m_grid->addWidget(m_configButton, 0, 8, 2, 1);

    connect(m_selcalButton, &ZURVRadioButtonSelcal::selcalSwitched, this, &ZURVRadioStation::int_selcalSwitched);
    for (ZURVRadioButtonBase *standby : qAsConst(m_standbyButtons)) {
        connect(standby, &QAbstractButton::clicked, this, &ZURVRadioStation::int_standbyClicked);
        connect(standby, &QAbstractButton::pressed, this, &ZURVRadioStation::int_standbyPressed);
    }
    // Both restart buttons share the same two slots, which tell them apart by comparing sender()
    // with m_reserveResButton.
    for (ZURVRadioButtonBase *restart : {m_reserveMainButton, m_reserveResButton}) {
        connect(restart, &QAbstractButton::clicked, this, &ZURVRadioStation::int_reserveClicked);
        connect(restart, &QAbstractButton::pressed, this, &ZURVRadioStation::int_reservePressed);
    }
    connect(m_txButton, &ZURVRadioButtonTx::buttonClicked, this, &ZURVRadioStation::int_clickedRadioTx);
    connect(m_configButton, &QAbstractButton::clicked, this, &ZURVRadioStation::clickedRadioConfig);
    // Must stay after the creation of the sub-buttons, since the pointers are passed by value and
    // have to be set by now.
    attachSubButtons({m_mainButton, m_rxButton, m_txButton, m_bssButton, m_powerButton, m_selcalButton, true});
}

ZURVRadioStation::~ZURVRadioStation()
{
    // The sub-buttons still exist while this signal is delivered; QWidget deletes its children
    // after this body has run.
    if (designerMode())
        emit deleted();
}

// ---- properties --------------------------------------------------------------------------

uint ZURVRadioStation::channelID() const
{
    // The placeholder returned here is the value setChannelIdAt() recognises and refuses to
    // configure, so reading the property in designer mode and writing it back adds no channel.
    if (designerMode())
        return DesignerChannelId;
    // Transmit channels take precedence: with rx 5, 0, 0, 0 and tx 0, 9, 0, 0 the answer is 9. The
    // result is therefore not always the id last given to setChannelID().
    if (const uint tx = firstNonZero(txChannels))
        return tx;
    return firstNonZero(rxChannels);
}

void ZURVRadioStation::setChannelID(uint id)
{
    setChannelIdAt(0, id);
}

void ZURVRadioStation::setChannelID2(uint id)
{
    setChannelIdAt(1, id);
}

void ZURVRadioStation::setChannelID3(uint id)
{
    setChannelIdAt(2, id);
}

void ZURVRadioStation::setChannelID4(uint id)
{
    setChannelIdAt(3, id);
}

// Puts one id into the same slot of the receive and transmit lists, so both directions use one
// channel there; setRxChannels() and setTxChannels() set the directions apart. The setters above
// pass index 0 to 3. An id of 0 empties the slot.
void ZURVRadioStation::setChannelIdAt(int index, uint id)
{
    m_channelIDs[index] = id;
    // A form saved in designer mode carries the placeholder: it configures nothing.
    if (id == DesignerChannelId)
        return;
    // Padding before the write keeps the indexed access within the list, whatever its length was.
    for (QVector<uint> *list : {&rxChannels, &txChannels}) {
        while (list->size() <= index)
            list->append(0);
        (*list)[index] = id;
    }
    updateChannelIDList(id);
}

QStringList ZURVRadioStation::rxChannelsStr() const
{
    return textsFromIds(rxChannels);
}

QStringList ZURVRadioStation::txChannelsStr() const
{
    return textsFromIds(txChannels);
}

void ZURVRadioStation::setRxChannelsStr(const QStringList &ids)
{
    setRxChannels(idsFromTexts(ids));
}

void ZURVRadioStation::setTxChannelsStr(const QStringList &ids)
{
    setTxChannels(idsFromTexts(ids));
}

void ZURVRadioStation::setTxHoldToActivate(bool on)
{
    // The value is kept here as well as in the button, because cloneTo() copies it from this
    // field.
    m_txHoldToActivate = on;
    m_txButton->setHoldToActivate(on);
}

void ZURVRadioStation::setBssHoldToActivate(bool on)
{
    m_bssHoldToActivate = on;
    m_bssButton->setBssHoldToActivate(on);
}

void ZURVRadioStation::setPttSwitch(bool on)
{
    // The main button holds its own copy of the mode, so it has to change together with the layout
    // mode. Only switching on touches the PTT permission here. Setting the layout mode comes last
    // and brings in the exclusions listed in modeExclusions.
    m_mainButton->pttSwitch = on;
    m_mainButton->update();
    if (on)
        setPttAllowed(true);
    setLayoutMode(PttSwitchMode, on);
}

QStringList ZURVRadioStation::rxDelayedMuxValuesStr() const
{
    return textsFromIds(m_rxDelayedMuxValues);
}

void ZURVRadioStation::setRxDelayedMuxValuesStr(const QStringList &values)
{
    QVector<uint> numbers = idsFromTexts(values);
    numbers.resize(4); // cuts, or pads with 0
    m_rxDelayedMuxValues = numbers;
}

// ---- layout and titles -----------------------------------------------------------------

void ZURVRadioStation::updateButtons()
{
    const bool L = listenOnly();
    const bool P = powerSwitch();
    const bool B = bssSwitch();
    const bool T = pttSwitch();
    const bool S = selcal();
    const bool R = reserveSwitch();
    const bool Y = standbySwitch();
    const bool C = conferenceMode();

    // These two follow their own mode alone. Conference mode overrules the rest: it shows the
    // main, receive and configuration buttons and hides transmit, SELCAL, restart and standby,
    // whatever other modes are set.
    m_bssButton->setVisible(B);
    m_powerButton->setVisible(P);
    m_mainButton->setVisible(C || (!P && !B && !L));
    m_selcalButton->setVisible(!C && S && !P && !B && !T);
    const bool restart = !C && R && !P && !B && !T;
    m_reserveMainButton->setVisible(restart);
    m_reserveResButton->setVisible(restart);
    m_rxButton->setVisible(C || (!P && !B && !T));
    m_txButton->setVisible(!C && !P && !B && !L && !T);
    m_configButton->setVisible(C);
    // Standby buttons 1 and 2 appear as a pair whenever the mode is on; 3 and 4 need a channel in
    // slot 3 or 4. With channels in slots 1 to 3, all four are visible and the fourth is disabled
    // by the loop further down.
    const bool standby = !C && Y && !P && !B && !T;
    const bool third = isThirdChannelAvailable();
    for (int i = 0; i < m_standbyButtons.size(); ++i)
        m_standbyButtons.at(i)->setVisible(standby && (i < 2 || third));

    // In listen-only and conference mode the receive sub-button takes the transmit cell too.
    const int rxRows = (L || C) ? 2 : 1;
    // A grid item's row span is changed by removing the widget and adding it again. Comparing with
    // the current span first avoids disturbing the layout on each call, and there are many, since
    // every change of the channel lists ends here.
    int row = 0, column = 0, rows = 0, columns = 0;
    m_grid->getItemPosition(m_grid->indexOf(m_rxButton), &row, &column, &rows, &columns);
    if (rows != rxRows) {
        m_grid->removeWidget(m_rxButton);
        m_grid->addWidget(m_rxButton, 0, 7, rxRows, 1);
    }

    m_standbyButtons.at(0)->setText(third ? QStringLiteral("1") : tr("ОСН"));
    m_standbyButtons.at(1)->setText(third ? QStringLiteral("2") : tr("РЕЗ"));
    // One id in either direction is enough to enable the button, so a slot with only a receive
    // channel can still be operated.
    for (int i = 0; i < m_standbyButtons.size(); ++i)
        m_standbyButtons.at(i)->setEnabled(isChannelAvailable(i));

    // A width below 1 means that no fixed width was asked for. With a fixed main button the layout
    // imposes its minimum size on the station, so that the station cannot be made smaller than its
    // buttons need; otherwise both settings are undone, because this method also runs when a mode
    // is switched off.
    if (radioPttWidth() >= 1 && !T) {
        ZURV::setFixedSubButtonWidth(m_mainButton, radioPttWidth());
        m_grid->setSizeConstraint(QLayout::SetMinimumSize);
    } else {
        ZURV::clearFixedSubButtonWidth(m_mainButton);
        m_grid->setSizeConstraint(QLayout::SetDefaultConstraint);
    }

    if (!C && (Y || R))
        updateChannelSwitchWidths();

    // Comes after any change of modes or channels, since both decide whether the station is
    // enabled.
    updateEnabledState();
}

void ZURVRadioStation::updateChannelSwitchWidths()
{
    // The width comes from one caption plus 12 pixels and is applied to all channel switch
    // buttons, so they line up whatever their own text is. It depends on the button font, which is
    // why changeEvent() sets the fonts before it calls updateButtons().
    const int width = QFontMetrics(m_reserveMainButton->font()).boundingRect(tr("ОСН")).width() + 12;
    for (ZURVRadioButtonBase *button : subButtons()) {
        if (button->property("radioChanSwitch").toBool())
            ZURV::setFixedSubButtonWidth(button, width);
    }
}

// ---- devices ---------------------------------------------------------------------------

bool ZURVRadioStation::selcalInprogress() const
{
    // The main button holds the flag and the station keeps no copy, so the two cannot disagree.
    return m_mainButton->selcalInprogress;
}

void ZURVRadioStation::setSelcalInprogress(bool on)
{
    m_mainButton->selcalInprogress = on;
    m_mainButton->update();
}

// ---- retransmission, radio-to-telephone, conference ------------------------------------------

void ZURVRadioStation::cloneTo(ZURVRadioStation *target)
{
    if (!target)
        return;
    // Comes first because the lines below add to what it brings over. The PTT flag of the target's
    // main button is set directly, without setPttSwitch(), as the layout mode has already been
    // copied.
    copyConfigurationTo(target);
    // The PTT switch mode came with the other modes; what switching it on does besides:
    target->m_mainButton->pttSwitch = pttSwitch();
    target->m_mainButton->update();
    if (pttSwitch())
        target->setPttAllowed(true);
    target->m_carrierSpacing = m_carrierSpacing;
    target->m_pttOnAllChannels = m_pttOnAllChannels;
    // The lists go through the setters and not by plain assignment, so that the target rebuilds
    // its status table and its buttons. Its entries start fresh: standby times and called status
    // of this station's channels do not go along.
    target->setRxChannels(QVector<uint>(rxChannels));
    target->setTxChannels(QVector<uint>(txChannels));
    target->setTxHoldToActivate(m_txHoldToActivate);
    target->setBssHoldToActivate(m_bssHoldToActivate);
    target->m_rxActivateWithTx = m_rxActivateWithTx;
    target->m_excludeFromGlobalHeadset = m_excludeFromGlobalHeadset;
    target->m_rxDelayedMuxValues = m_rxDelayedMuxValues;
    target->resize(size());
    target->refreshStyle();
}

// ---- channels ----------------------------------------------------------------------------

void ZURVRadioStation::setRxChannels(const QVector<uint> &list)
{
    // Empty slots are kept and not squeezed out, because slot i of both lists belongs to standby
    // button i + 1.
    rxChannels = paddedToFour(list);
    updateChannelIDList(0);
}

void ZURVRadioStation::setTxChannels(const QVector<uint> &list)
{
    txChannels = paddedToFour(list);
    updateChannelIDList(0);
}

void ZURVRadioStation::markActiveStale()
{
    // Only raises flags; the search runs when activeSubchannelId() or activeSubchannelIdRx() is
    // next asked. Several changes in a row therefore cost one search per direction.
    activeTxDirty = true;
    activeRxDirty = true;
}

void ZURVRadioStation::updateChannelIDList(uint)
{
    // An id found in both lists gets a single entry: rx 5, 7, 0, 0 with tx 5, 0, 9, 0 gives
    // entries for 5, 7 and 9.
    QVector<uint> ids;
    for (const QVector<uint> *list : {&rxChannels, &txChannels}) {
        for (uint id : *list) {
            if (id != 0 && !ids.contains(id))
                ids.append(id);
        }
    }
    // The table is rebuilt from nothing, so a channel that stays in the lists loses its reported
    // status too. References and iterators into the table are invalid after this.
    channelStatusTable.clear();
    for (uint id : qAsConst(ids))
        channelStatusTable.insert(id, freshEntry(id));
    // A cached answer names channels of the old table.
    markActiveStale();
    // Runs after the table is filled, because the enabled state of the station depends on whether
    // the table is empty.
    updateButtons();
}

uint ZURVRadioStation::firstAvailableChannelId(RadioChannelListModifier modifier) const
{
    // For both directions together the transmit list is searched first, in the same order as in
    // channelID().
    switch (modifier) {
    case RadioChannelsRx:
        return firstNonZero(rxChannels);
    case RadioChannelsTx:
        return firstNonZero(txChannels);
    case RadioChannelsAll:
        break;
    }
    if (const uint tx = firstNonZero(txChannels))
        return tx;
    return firstNonZero(rxChannels);
}

bool ZURVRadioStation::isMultichannel() const
{
    // Repeated ids count once, so 5, 5, 0, 0 is not multichannel.
    return distinctNonZero(txChannels) > 1;
}

bool ZURVRadioStation::isMultichannelRx() const
{
    return distinctNonZero(rxChannels) > 1;
}

uint ZURVRadioStation::computeActiveSubchannel(bool tx) const
{
    // With at most one distinct channel there is nothing to choose: that channel, or 0, is the
    // answer, and neither its times nor its called status are looked at.
    if (!(tx ? isMultichannel() : isMultichannelRx()))
        return firstAvailableChannelId(tx ? RadioChannelsTx : RadioChannelsRx);
    const QVector<uint> &list = tx ? txChannels : rxChannels;
    const bool inSession = m_logicState == ZURV::LogicS;
    // Candidates in list order, so that of equal times the earlier subchannel wins.
    uint result = 0;
    // Starting at -1 with a strict comparison has two effects: a channel in standby (-1) can never
    // win, while one never activated (0) wins if nothing better exists. In a session, times -1, 0,
    // 0 for channels 5, 7, 9 choose 7; once 9 is stamped 40, it is 9.
    qint64 best = -1;
    QVector<uint> seen;
    for (uint id : list) {
        if (id == 0 || seen.contains(id))
            continue;
        seen.append(id);
        const auto it = channelStatusTable.constFind(id);
        if (it == channelStatusTable.constEnd())
            continue;
        const RadioChannelStatus &entry = it.value();
        // A called status of 1 takes the channel out of the choice, which is how setCalledStatus()
        // can move the active subchannel to another one.
        if (entry.channelId == 0 || entry.calledStatus == 1)
            continue;
        qint64 time;
        if (inSession) {
            time = tx ? entry.txActiveTime : entry.rxActiveTime;
        } else {
            // True if bit 8 is set and bit 16 is clear: flags 8 rule the channel out, flags 0, 16
            // and 24 do not. Without a valid report the flags are ignored and the time alone
            // decides.
            if (entry.seslessValid && (entry.seslessFlags & 24) == 8)
                continue;
            time = entry.seslessTime;
        }
        if (time > best) {
            best = time;
            result = id;
        }
    }
    return result;
}

// With exact set, 0 means that no transmit channel qualifies. Without it, the first configured
// channel stands in, transmit before receive, so 0 then means that no channel is configured. Not
// const, because the question may refill the cache.
uint ZURVRadioStation::activeSubchannelId(bool exact)
{
    // Only the exact answer is cached: caching the fallback of a non-exact question made the
    // station's own (exact) marks depend on which question the GUI happened to ask first.
    if (activeTxDirty) {
        m_activeTxCache = computeActiveSubchannel(true);
        activeTxDirty = false;
    }
    uint result = m_activeTxCache;
    if (result == 0 && !exact)
        result = firstAvailableChannelId(RadioChannelsAll);
    return result;
}

uint ZURVRadioStation::activeSubchannelIdRx(bool exactTx, bool exact)
{
    if (activeRxDirty) {
        m_activeRxCache = computeActiveSubchannel(false);
        activeRxDirty = false;
    }
    uint result = m_activeRxCache;
    // The fallback goes in steps: first receive channel, then the exact active transmit channel,
    // then, unless exactTx is set, any configured channel. With exact set none of this runs, so
    // exactTx has no effect then.
    if (result == 0 && !exact) {
        result = firstAvailableChannelId(RadioChannelsRx);
        if (result == 0)
            result = activeSubchannelId(true);
        if (result == 0 && !exactTx)
            result = activeSubchannelId(false);
    }
    return result;
}

int ZURVRadioStation::activeSubchannelIndex()
{
    // Asks for the exact answer, so a fallback channel is never reported as active. The index is
    // that of the first slot holding the id, or -1 without an active channel.
    const uint id = activeSubchannelId(true);
    return id == 0 ? -1 : txChannels.indexOf(id);
}

int ZURVRadioStation::activeSubchannelIndexRx()
{
    const uint id = activeSubchannelIdRx(true, true);
    return id == 0 ? -1 : rxChannels.indexOf(id);
}

bool ZURVRadioStation::isFirstChannelActive()
{
    // "First" means the first filled slot, not slot 0: with 0, 7, 9, 0 it is channel 7. Without an
    // active channel the answer is false.
    const uint id = activeSubchannelId(true);
    return id != 0 && id == firstAvailableChannelId(RadioChannelsTx);
}

bool ZURVRadioStation::isFirstChannelActiveRx()
{
    const uint id = activeSubchannelIdRx(true, true);
    return id != 0 && id == firstAvailableChannelId(RadioChannelsRx);
}

bool ZURVRadioStation::isNoActiveChannel()
{
    return activeSubchannelId(true) == 0;
}

bool ZURVRadioStation::isNoActiveChannelRx()
{
    return activeSubchannelIdRx(true, true) == 0;
}

bool ZURVRadioStation::isFirstChannelActive_Sessionless() const
{
    // Counts as active until a valid report says otherwise, so a station without reports shows no
    // reserve mark outside a session. The flag test is the one computeActiveSubchannel() uses to
    // rule a channel out.
    const auto it = channelStatusTable.constFind(firstAvailableChannelId(RadioChannelsTx));
    if (it == channelStatusTable.constEnd() || !it->seslessValid)
        return true;
    return (it->seslessFlags & 24) != 8;
}

bool ZURVRadioStation::isFirstChannelActiveRx_Sessionless() const
{
    const auto it = channelStatusTable.constFind(firstAvailableChannelId(RadioChannelsRx));
    if (it == channelStatusTable.constEnd() || !it->seslessValid)
        return true;
    return (it->seslessFlags & 24) != 8;
}

bool ZURVRadioStation::isSubchannelAvailable(int index, bool rx)
{
    // Index -1 asks for the active subchannel instead of a slot. For other indexes value() yields
    // 0 beyond the end of the list, so an index that is too large gives false and needs no check.
    if (index == -1)
        return (rx ? activeSubchannelIdRx(true, true) : activeSubchannelId(true)) != 0;
    if (index < 0)
        return false;
    return (rx ? rxChannels : txChannels).value(index) != 0;
}

bool ZURVRadioStation::isChannelAvailable(int index)
{
    if (index == -1)
        return activeSubchannelIdRx(true, true) != 0 || activeSubchannelId(true) != 0;
    if (index < 0)
        return false;
    return rxChannels.value(index) != 0 || txChannels.value(index) != 0;
}

bool ZURVRadioStation::isThirdChannelAvailable()
{
    return isChannelAvailable(2) || isChannelAvailable(3);
}

void ZURVRadioStation::applyTxSessionlessIndication(const RadioChannelStatus &entry)
{
    m_txButton->setMediaOn(entry.seslessFlags & 2, true, true);
    // Bit 4 of the flags reaches the main button only while the station has no logic state of its
    // own; during a session the button's state must not be overwritten by sessionless reports.
    if (m_logicState == ZURV::LogicNone)
        m_mainButton->setLogicState((entry.seslessFlags & 4) ? ZURV::LogicMO : ZURV::LogicNone);
}

void ZURVRadioStation::updateSessionlessState(RadioChannelListModifier modifier)
{
    if (modifier == RadioChannelsAll || modifier == RadioChannelsRx) {
        const uint r = activeSubchannelIdRx(true, true);
        const auto it = channelStatusTable.constFind(r);
        // The iterator may be read only after the comparison with constEnd(), so the order of
        // these conditions matters.
        const bool voice = r != 0 && it != channelStatusTable.constEnd() && it->seslessValid && (it->seslessFlags & 1);
        m_rxButton->setMediaOn(voice, true, true);
        if (isMultichannelRx()) {
            const bool none = isNoActiveChannelRx();
            // The mark means that a channel other than the first one is in use. In a session
            // without any active receive channel isFirstChannelActiveRx() is false, so
            // noActiveChannel and reserveMark are then both set.
            const bool reserve = m_logicState == ZURV::LogicS ? !isFirstChannelActiveRx()
                                                              : !isFirstChannelActiveRx_Sessionless();
            // Reports can arrive often while these marks rarely change, so the button is repainted
            // only if one of them differs.
            if (none != m_rxButton->noActiveChannel || reserve != m_rxButton->reserveMark) {
                m_rxButton->noActiveChannel = none;
                m_rxButton->reserveMark = reserve;
                m_rxButton->update();
            }
        }
    }
    if (modifier == RadioChannelsAll || modifier == RadioChannelsTx) {
        const uint t = activeSubchannelId(true);
        const auto it = channelStatusTable.constFind(t);
        if (t != 0 && it != channelStatusTable.constEnd() && it->seslessValid) {
            applyTxSessionlessIndication(it.value());
        } else {
            // Without an active channel or a valid report the indication is cleared explicitly;
            // otherwise the button would keep showing what the previously active channel reported.
            m_txButton->setMediaOn(false, true, true);
            if (m_logicState == ZURV::LogicNone)
                m_mainButton->setLogicState(ZURV::LogicNone);
        }
        if (isMultichannel()) {
            const bool none = isNoActiveChannel();
            const bool reserve =
                m_logicState == ZURV::LogicS ? !isFirstChannelActive() : !isFirstChannelActive_Sessionless();
            if (none != m_txButton->noActiveChannel || reserve != m_txButton->reserveMark) {
                m_txButton->noActiveChannel = none;
                m_txButton->reserveMark = reserve;
                m_txButton->update();
            }
        }
    }
}

void ZURVRadioStation::setStandby(uint channelId, uchar standby, bool remote)
{
    if (!channelStatusTable.contains(channelId))
        return;
    emit logmsg(QStringLiteral("setStandby(%1,%2,%3)")
                    .arg(channelId)
                    .arg(uint(standby))
                    .arg(remote ? QStringLiteral("R") : QStringLiteral("-")));
    // The log line may have reached a slot that rebuilt the table.
    if (!channelStatusTable.contains(channelId))
        return;
    // Both answers must be taken before the entry changes, as they are compared with the new ones
    // at the end.
    const uint previousTx = activeSubchannelId(true);
    const uint previousRx = activeSubchannelIdRx(true, true);

    RadioChannelStatus &entry = channelStatusTable[channelId];
    entry.standby = standby;
    entry.standbyValid = true;
    const bool inTx = channelId != 0 && txChannels.contains(channelId);
    const bool inRx = channelId != 0 && rxChannels.contains(channelId);
    // Bit 1 of standby concerns transmit and bit 2 receive. A value of 1 sets the transmit time to
    // -1 and stamps the receive time, which makes this the most recently activated receive channel
    // and so the preferred one in a session. A direction whose list lacks the channel keeps its
    // time.
    if (inTx)
        entry.txActiveTime = (standby & 1) ? -1 : standbyStamp();
    if (inRx)
        entry.rxActiveTime = (standby & 2) ? -1 : standbyStamp();
    markActiveStale();
    // A copy, so that the steps below do not depend on the reference into the table staying valid.
    const RadioChannelStatus reported = entry;

    if (!(standby & 1) && inTx)
        applyTxSessionlessIndication(reported);
    if (!(standby & 2) && inRx)
        m_rxButton->setMediaOn(reported.seslessFlags & 1, true, true);

    const uint tx = activeSubchannelId(true);
    const uint rx = activeSubchannelIdRx(true, true);
    // Runs only on a real change, so a repeated report for the channel that is already active
    // gives a new stamp but no signal. The signal carries receive before transmit, new ids before
    // previous ones.
    if (tx != previousTx || rx != previousRx) {
        updateStandbyButtons(StandbyUpdateActive);
        emit standbyActiveChanged(rx, tx, previousRx, previousTx);
    }
}

int ZURVRadioStation::calledStatusOfStandbyButton(uint rx, uint tx) const
{
    auto statusOf = [this](uint id) {
        const auto it = channelStatusTable.constFind(id);
        return it == channelStatusTable.constEnd() ? 0 : it->calledStatus;
    };
    // One id, or the same id in both directions, passes its status through. With two different ids
    // the button counts as unavailable only if both are: receive 1 and transmit 0 gives 0, since
    // one direction still works.
    if (rx == tx)
        return rx == 0 ? 0 : statusOf(rx);
    if (rx == 0 || tx == 0)
        return statusOf(rx == 0 ? tx : rx);
    const auto rxEntry = channelStatusTable.constFind(rx);
    const auto txEntry = channelStatusTable.constFind(tx);
    const bool both = rxEntry != channelStatusTable.constEnd() && txEntry != channelStatusTable.constEnd()
                      && rxEntry->calledStatus == 1 && txEntry->calledStatus == 1;
    return both ? 1 : 0;
}

void ZURVRadioStation::updateStandbyButtons(StandbyButtonUpdateMode mode)
{
    const uint t = activeSubchannelId(true);
    const uint r = activeSubchannelIdRx(true, true);
    for (int i = 0; i < m_standbyButtons.size(); ++i) {
        ZURVRadioButtonBase *button = m_standbyButtons.at(i);
        const uint rx = rxChannels.value(i);
        const uint tx = txChannels.value(i);
        // StandbyUpdateAll runs both parts; the other two modes run one each, so that a change of
        // called status alone does not touch the logic states.
        if (mode == StandbyUpdateAll || mode == StandbyUpdateCalled) {
            const int status = calledStatusOfStandbyButton(rx, tx);
            button->addressStatus = status;
            if (status == 1)
                button->setMediaOn(false, false, false);
            button->setProperty("addressstatus", status == 1 ? 1 : 0);
            button->refreshStyle();
            emit logmsg(QStringLiteral("setCStatus(%1) bt%2 %3").arg(int(mode)).arg(i + 1).arg(status));
        }
        if (mode == StandbyUpdateAll || mode == StandbyUpdateActive) {
            QString text;
            ZURV::ButtonLogicState state = ZURV::LogicNone;
            if (m_logicState == ZURV::LogicS) {
                // Transmit is tested last and overrides the state set for receive. A slot that is
                // active in both directions logs "rxtx" and ends up with LogicM; outside a session
                // every button gets LogicNone.
                if (r != 0 && r == rx) {
                    text = QStringLiteral("rx");
                    state = ZURV::LogicWM;
                }
                if (t != 0 && t == tx) {
                    text += QStringLiteral("tx");
                    state = ZURV::LogicM;
                }
            }
            if (text.isEmpty())
                text = QStringLiteral("-");
            button->setLogicState(state);
            emit logmsg(QStringLiteral("updStandby(%1) bt%2 %3").arg(int(mode)).arg(i + 1).arg(text));
        }
    }
    // Runs in every mode, because the marks on the receive and transmit buttons depend on the same
    // active subchannels.
    updateSessionlessState(RadioChannelsAll);
}

void ZURVRadioStation::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    m_logicState = state;
    // The active subchannel is chosen by other rules in a session than outside one.
    markActiveStale();
    if (state == ZURV::LogicNone) {
        m_mainButton->setLogicState(ZURV::LogicNone);
        m_rxButton->setLogicState(ZURV::LogicNone);
        if (m_rxButton->selfListening) {
            m_rxButton->selfListening = false;
            m_rxButton->update();
        }
        m_txButton->setLogicState(ZURV::LogicNone);
        m_selcalButton->setSelcalOn(false);
        m_reserveMainButton->setLogicState(ZURV::LogicNone);
        m_reserveResButton->setLogicState(ZURV::LogicNone);
        // The session is over: every channel counts as never activated until reported again.
        const QList<uint> ids = channelStatusTable.keys();
        // Walks over a copy of the keys, because setStandby() emits signals and a connected slot
        // may rebuild the table. For the same reason the entry is looked up again after the call.
        for (uint id : ids) {
            // Both standby bits set the times to -1; the lines below then turn this into 0,
            // "never". The station has already left the session here, so setStandby() picks the
            // active subchannel from sessionless data, which it does not alter.
            setStandby(id, 3, true);
            const auto it = channelStatusTable.find(id);
            if (it != channelStatusTable.end()) {
                it->standbyValid = false;
                it->txActiveTime = 0;
                it->rxActiveTime = 0;
            }
        }
        // The times were written directly into the entries, past setStandby(), so the caches have
        // to be marked again before the buttons are updated.
        markActiveStale();
        updateStandbyButtons(StandbyUpdateActive);
    } else if (state == ZURV::LogicS) {
        updateStandbyButtons(StandbyUpdateActive);
    }
    refreshStyle();
}

void ZURVRadioStation::setStationCalledStatus(int status)
{
    if (status == m_stationCalledStatus)
        return;
    const int previous = m_stationCalledStatus;
    m_stationCalledStatus = status;
    setProperty("addressstatus", status);
    refreshStyle();
    // This gives the station's status to every sub-button, the standby buttons included.
    // setCalledStatus() therefore updates the standby buttons after this call, which restores
    // their own status.
    for (ZURVRadioButtonBase *button : subButtons()) {
        button->addressStatus = status;
        if (status == 1)
            button->setMediaOn(false, false, false);
        button->setProperty("addressstatus", status == 1 ? 1 : 0);
        button->refreshStyle();
    }
    // The -1 in place of a channel id marks a change of the whole station.
    emit calledStatusChanged(status, previous, -1);
}

void ZURVRadioStation::setCalledStatus(int status, uint channelId)
{
    // Id 0 addresses the whole station, and a station with one channel is treated the same way.
    // The choice between channels further down has no meaning in either case.
    if (channelId == 0 || channelStatusTable.size() == 1) {
        setStationCalledStatus(status);
        return;
    }
    const int previous = channelStatusTable.value(channelId).calledStatus;
    if (status == previous)
        return;
    // A report for a channel this station does not carry must not add one to its table.
    if (!rxChannels.contains(channelId) && !txChannels.contains(channelId))
        return;

    // Read before the status changes: with 1 the channel drops out of the choice, and the
    // comparison below needs to know which one was active until then.
    const uint previousTx = activeSubchannelId(true);
    const uint previousRx = activeSubchannelIdRx(true, true);
    auto it = channelStatusTable.find(channelId);
    if (it == channelStatusTable.end())
        it = channelStatusTable.insert(channelId, freshEntry(channelId));
    it->calledStatus = status;
    markActiveStale();
    emit calledStatusChanged(status, previous, int(channelId));

    // The station is unavailable only if every channel is. With statuses 1 and 0 it stays at 0;
    // when the second one becomes 1 too, it turns to 1.
    bool allUnavailable = !channelStatusTable.isEmpty();
    for (const RadioChannelStatus &entry : qAsConst(channelStatusTable))
        allUnavailable = allUnavailable && entry.calledStatus == 1;
    setStationCalledStatus(allUnavailable ? 1 : 0);

    const uint tx = activeSubchannelId(true);
    const uint rx = activeSubchannelIdRx(true, true);
    // If the active subchannels stayed the same, the called status of the standby buttons is all
    // that needs updating. Otherwise their logic states must follow as well, and listeners are
    // told.
    if (tx == previousTx && rx == previousRx) {
        updateStandbyButtons(StandbyUpdateCalled);
    } else {
        updateStandbyButtons(StandbyUpdateAll);
        emit standbyActiveChanged(rx, tx, previousRx, previousTx);
    }
}

int ZURVRadioStation::calledStatus(uint channelId) const
{
    // An unknown channel, like id 0, gets the status of the whole station.
    if (channelId != 0) {
        const auto it = channelStatusTable.constFind(channelId);
        if (it != channelStatusTable.constEnd())
            return it->calledStatus;
    }
    return m_stationCalledStatus;
}

void ZURVRadioStation::setLIStatus(ushort code, uint channelId)
{
    // The table never holds id 0, so a code for 0 or for an unknown channel is stored for the
    // whole station.
    const auto it = channelStatusTable.find(channelId);
    if (it != channelStatusTable.end())
        it->liStatus = code;
    else
        stationLiStatus = code;
}

void ZURVRadioStation::setBssActiveSubchannelId(uint id)
{
    m_bssActiveSubchannelId = id;
    // In BSS switch mode the id is stored and the receive button left alone. Otherwise the button
    // gets the slot index, with -1 both for id 0 and for a channel that is not in the receive
    // list.
    if (bssSwitch())
        return;
    m_rxButton->setBssActiveSubchannelIndex(id == 0 ? -1 : rxChannels.indexOf(id));
}

// ---- operator input ------------------------------------------------------------------------

void ZURVRadioStation::int_bssSwitched(bool bssOn)
{
    // A negative group id means that the station belongs to no group, and then the switch is not
    // reported. The priority variant below follows the same rule.
    if (radioGroupID() >= 0)
        emit radioBssSwitched(bssOn);
}

void ZURVRadioStation::int_bssSwitchedPriority(bool bssPrioOn)
{
    if (radioGroupID() >= 0)
        emit radioBssSwitchedPriority(bssPrioOn);
}

int ZURVRadioStation::senderStandbyIndex() const
{
    // sender() is valid only while a slot runs that was invoked by a signal, so this must be
    // called from such a slot, directly or through emitStandbySignal().
    const QObject *source = sender();
    if (!source)
        return 0;
    const QString name = source->objectName();
    if (name.isEmpty())
        return 0;
    // The last character of the object name gives the number: "btStandby3" yields 3. Anything but
    // 1 to 9 yields 0, which means "no particular button".
    const QChar last = name.at(name.size() - 1);
    return (last >= QLatin1Char('1') && last <= QLatin1Char('9')) ? last.digitValue() : 0;
}

void ZURVRadioStation::emitStandbySignal(bool clicked)
{
    const int index = senderStandbyIndex();
    uint rx;
    uint tx;
    // The index counts from 1 and the lists from 0. Without a button the signal carries the exact
    // active subchannels, and either of these may be 0.
    if (index != 0) {
        rx = rxChannels.value(index - 1);
        tx = txChannels.value(index - 1);
    } else {
        rx = activeSubchannelIdRx(true, true);
        tx = activeSubchannelId(true);
    }
    if (clicked)
        emit radioStandbyClicked(index, rx, tx);
    else
        emit radioStandbyPressed(index, rx, tx);
}

void ZURVRadioStation::int_standbyClicked()
{
    emitStandbySignal(true);
}

void ZURVRadioStation::int_standbyPressed()
{
    emitStandbySignal(false);
}

void ZURVRadioStation::int_clickedRadioMain()
{
    // In PTT switch mode the same button reports through its own set of signals, for click, press
    // and release alike, so listeners of the ordinary ones hear nothing.
    if (pttSwitch())
        emit pttSwitchClicked();
    else
        emit clickedRadioMain();
}

void ZURVRadioStation::int_reserveClicked()
{
    emit radioReserveClicked(sender() == m_reserveResButton);
}

void ZURVRadioStation::int_reservePressed()
{
    emit radioReservePressed(sender() == m_reserveResButton);
}

void ZURVRadioStation::int_pressedRadioMain()
{
    // A pressable button or one without fixation reports the press itself. With fixation the press
    // already counts as the click, so the click signal is sent from here. For any other kind a
    // press reports nothing.
    if (m_mainButton->pressable || effectiveButtonKind() == NoFixationKind) {
        if (pttSwitch())
            emit pttSwitchPressed();
        else
            emit pressedRadioMain();
    } else if (effectiveButtonKind() == FixationKind) {
        int_clickedRadioMain();
    }
}

void ZURVRadioStation::int_releasedRadioMain()
{
    if (pttSwitch())
        emit pttSwitchReleased();
    else
        emit releasedRadioMain();
}

void ZURVRadioStation::updateEnabledState()
{
    // Without channels the station is disabled, except in designer mode and in the three switch
    // modes, which show no channel buttons unless conference mode is on.
    setEnabled(designerMode() || bssSwitch() || pttSwitch() || powerSwitch() || !channelStatusTable.isEmpty());
}

QString ZURVRadioStation::powerWord() const
{
    // The word is looked up in the "QObject" context and not in that of this class, so its
    // translation must be kept there; tr() would not find it.
    return QCoreApplication::translate("QObject", "ПИТАНИЕ");
}

bool ZURVRadioStation::selcalIsOn() const
{
    return m_selcalButton->selcalOn();
}

QList<ZURVRadioButtonBase *> ZURVRadioStation::subButtons() const
{
    // Searches the children on each call, so the standby, restart and configuration buttons are
    // found too, although attachSubButtons() does not get them. A sub-button added later needs no
    // registration for the style and status loops.
    return findChildren<ZURVRadioButtonBase *>();
}

// ---- editor ------------------------------------------------------------------------------

void ZURVRadioStation::ShowContextMenu(QPoint pos)
{
    // QT_TRANSLATE_NOOP only marks the text for the translation tools and passes it on
    // untranslated, together with the context name needed to look it up.
    m_editor->showContextMenu(pos, "ZURVRadioStation",
                              QT_TRANSLATE_NOOP("ZURVRadioStation", "&Удалить кнопку радиостанции"));
}

void ZURVRadioStation::int_proxy_geometrychanged()
{
    if (designerMode())
        emit geometryChanged();
}

void ZURVRadioStation::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange)
        return;
    // The configuration button is the last one the constructor creates, so testing it covers all
    // the others that updateButtons() uses.
    if (!m_grid || !m_configButton)
        return; // still under construction
    const QFont stationFont = font();
    for (int i = 0; i < m_grid->count(); ++i) {
        QWidget *widget = m_grid->itemAt(i)->widget();
        if (!widget)
            continue;
        // The smaller SELCAL font is always derived from the station font and not from the
        // button's current one, so repeated font changes do not shrink it further each time.
        widget->setFont(widget == m_selcalButton ? selcalFont(stationFont) : stationFont);
    }
    // Has to follow the font loop, because the fixed width of the channel switch buttons is
    // measured with their new font.
    updateButtons();
}

// ---- designer and form-loader plug-in ----------------------------------------------------

class ZURVRadioStationPlugin : public ZURVStationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationPlugin" FILE "zurvradiostation.json")

public:
    // The factory passes the owner on as parent, so the owner deletes the widget it asked for. As
    // this Q_OBJECT class is declared in a .cpp file, the .moc include below it has to stay, or
    // its meta-object code would be missing.
    explicit ZURVRadioStationPlugin(QObject *parent = nullptr)
        : ZURVStationPlugin(parent, QStringLiteral("ZURVRadioStation"), QStringLiteral("zurvradiostation.h"),
                            [](QWidget *owner) -> QWidget * { return new ZURVRadioStation(owner); })
    {
    }
};

#include "zurvradiostation.moc"
