/*
 * Builds and runs the dialog in which the operator edits the active conference. One page lists the
 * members with mute, hold and remove keys, the other offers sources to add. Key presses go to
 * ConferenceManager or the channel manager, and the signals of ConferenceManager come back to
 * redraw the table and to start or end the calls of channels that joined or left. The member table
 * is rebuilt from the conference on each redraw, so the conference, not the table, holds the
 * truth.
 */
#include "conference/conferenceroom.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMoveEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "channel/terminalchannel.h"
#include "core/p1/terminalp1processor.h"
#include "core/stylehelpers.h"
#include "dialer/dialoghelpers.h"
#include "manager/terminalchannelmanager.h"

// The scroll keys carry these pointers as QVariant values in their dynamic properties "sb" and
// "otherbt".
Q_DECLARE_METATYPE(QScrollBar*)
Q_DECLARE_METATYPE(QPushButton*)

namespace {

const char* const thinScrollBar =
    "QScrollBar:vertical { width: 4px; background: white; margin: 0; }"
    "QScrollBar::handle:vertical { background: #7c7c7c; border: 1px solid #7c7c7c; border-radius: 2px; min-height: 0; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

QPushButton* toolButton(QWidget* parent, const char* name, const char* icon, int iconSize = 32)
{
    return makeButton(parent, name, QString(), icon, iconSize);
}

} // namespace

ConferenceRoom::ConferenceRoom(TerminalChannelManager* channelManager, QWidget* parent)
    : QDialog(parent)
    , m_manager(channelManager)
{
    qRegisterMetaType<TerminalChannel*>("TerminalChannelPtr");
    // Everything below works on the widgets created here, so this has to come first.
    buildForm();
    m_shownConferenceId = -1;

    // The manager is a program-wide object. Passing this as the context ends the connections when
    // the dialog is destroyed.
    ConferenceManager* conferences = ConferenceManager::instance();
    connect(conferences, &ConferenceManager::managerInitialized, this, [this] { emit roomLogMsg(QStringLiteral("init")); });
    connect(conferences, &ConferenceManager::managerLogMsg, this, &ConferenceRoom::roomLogMsg);
    connect(conferences, &ConferenceManager::conferenceDestroyed, this, &ConferenceRoom::onConferenceDestroyed);
    connect(conferences, &ConferenceManager::conferenceChanged, this, &ConferenceRoom::onConferenceChanged);
    connect(conferences, &ConferenceManager::activeConferenceChanged, this, &ConferenceRoom::showConference);

    // Both indicators are children of the add key and are placed by hand on top of it, one above
    // the other: the count takes y 3 to 18, the call icon starts at y 22.
    m_indCnt = new QLabel(btSourcesAddToConf);
    m_indCnt->setObjectName(QStringLiteral("indCnt"));
    m_indCnt->setGeometry(3, 3, 13, 16);
    m_indCnt->setAlignment(Qt::AlignCenter);
    m_indCnt->setProperty("hasText", 0);
    m_indCall = new QLabel(btSourcesAddToConf);
    m_indCall->setObjectName(QStringLiteral("indCall"));
    m_indCall->setGeometry(3, 22, 16, 16);
    m_indCall->setAlignment(Qt::AlignCenter);
    m_indCall->setPixmap(QPixmap(QStringLiteral(":/images/call/status/answered/callstatus_outgoing_indirect.png")));
    m_indCall->setProperty("hasText", 0);
    m_indCall->hide();
    btSourcesCancel->hide();
    stack->setCurrentIndex(0);

    // findChildren() reaches only the lists that exist by now; a list created later needs the
    // property set where it is made.
    for (QListWidget* list : findChildren<QListWidget*>()) {
        list->clear();
        setPropertyAndPolish(list, "thinscrollbar", true);
    }
    for (QTableWidget* table : findChildren<QTableWidget*>())
        setPropertyAndPolish(table, "thinscrollbar", true);
    for (QScrollArea* area : findChildren<QScrollArea*>())
        setPropertyAndPolish(area, "thinscrollbar", true);

    connect(btClose, &QPushButton::clicked, this, &ConferenceRoom::closeClicked);
    connect(btSourcesGroupHome, &QPushButton::clicked, this, [this] { stackSources->setCurrentIndex(0); });
    connect(listGroups, &QListWidget::itemClicked, this, &ConferenceRoom::groupItemClicked);

    // Each scroll key knows its bar and its partner, so one slot can serve all four. The source
    // keys get no bar here, and updateScrollButtons() keeps a pair without a bar disabled.
    btConfContUp->setProperty("sb", QVariant::fromValue(tableConfContents->verticalScrollBar()));
    btConfContDn->setProperty("sb", QVariant::fromValue(tableConfContents->verticalScrollBar()));
    btConfContUp->setProperty("otherbt", QVariant::fromValue(btConfContDn));
    btConfContDn->setProperty("otherbt", QVariant::fromValue(btConfContUp));
    btSourcesUp->setProperty("otherbt", QVariant::fromValue(btSourcesDn));
    btSourcesDn->setProperty("otherbt", QVariant::fromValue(btSourcesUp));
    for (QPushButton* b : {btConfContUp, btConfContDn, btSourcesUp, btSourcesDn})
        connect(b, &QPushButton::clicked, this, &ConferenceRoom::scrollButtonClicked);
    updateScrollButtons();

    stackSources->setCurrentIndex(0);
    connect(stackSources, &QStackedWidget::currentChanged, this, &ConferenceRoom::sourcePageChanged);
    // currentChanged is not emitted for the page that is already showing, so the first page is
    // handled by a direct call.
    sourcePageChanged(stackSources->currentIndex());
    connect(stack, &QStackedWidget::currentChanged, this, &ConferenceRoom::roomPageChanged);

    updateDialerSource();
    updateCallHistory();
    // Freezes the window at its present size, so the operator cannot resize it.
    setFixedSize(size());
    // No conference has the id -1, so this puts the form in its empty state: no rows, with the
    // operator and terminate keys disabled.
    showConference(-1);
    setProperty("lastactiontime", 0);
}

ConferenceRoom::~ConferenceRoom() = default;

// Creates the widget tree in code: a stack with the member page at index 0 and the source page at
// index 1. The object names are part of the behaviour, since slots are connected by name and the
// scroll direction is read from the name.
void ConferenceRoom::buildForm()
{
    setObjectName(QStringLiteral("ConferenceRoom"));
    setWindowTitle(tr("Конференц-связь"));
    resize(420, 506);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(2);
    stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("stack"));
    grid->addWidget(stack, 0, 0);

    // The member page.
    pageRoom = new QWidget;
    pageRoom->setObjectName(QStringLiteral("pageRoom"));
    auto* roomGrid = new QGridLayout(pageRoom);
    roomGrid->setObjectName(QStringLiteral("gridLayout_4"));
    roomGrid->setSpacing(2);
    roomGrid->setContentsMargins(0, 0, 0, 0);
    // The columns are name, mute, hold and remove, filled by showConference(). Other methods
    // address the cells by these positions.
    tableConfContents = new QTableWidget(0, 4, pageRoom);
    tableConfContents->setObjectName(QStringLiteral("tableConfContents"));
    tableConfContents->setFocusPolicy(Qt::NoFocus);
    tableConfContents->setStyleSheet(QLatin1String(thinScrollBar));
    tableConfContents->setFrameShape(QFrame::NoFrame);
    // updateScrollButtons() treats a hidden bar as nothing to scroll. Keeping the bar on means
    // that a short list is recognised by its empty range instead.
    tableConfContents->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tableConfContents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableConfContents->setAutoScroll(false);
    tableConfContents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableConfContents->setAlternatingRowColors(false);
    tableConfContents->setSelectionMode(QAbstractItemView::NoSelection);
    tableConfContents->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The bar then counts rows rather than pixels, so one press of a scroll key moves the list by
    // whole rows.
    tableConfContents->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tableConfContents->setShowGrid(false);
    tableConfContents->setWordWrap(false);
    tableConfContents->setCornerButtonEnabled(false);
    tableConfContents->horizontalHeader()->setVisible(false);
    tableConfContents->horizontalHeader()->setMinimumSectionSize(48);
    tableConfContents->horizontalHeader()->setDefaultSectionSize(95);
    tableConfContents->horizontalHeader()->setHighlightSections(false);
    tableConfContents->horizontalHeader()->setStretchLastSection(false);
    tableConfContents->verticalHeader()->setVisible(false);
    tableConfContents->verticalHeader()->setMinimumSectionSize(48);
    tableConfContents->verticalHeader()->setHighlightSections(false);
    roomGrid->addWidget(tableConfContents, 0, 0);

    pConfEditToolbar = new QWidget(pageRoom);
    pConfEditToolbar->setObjectName(QStringLiteral("pConfEditToolbar"));
    auto* bar = new QVBoxLayout(pConfEditToolbar);
    bar->setObjectName(QStringLiteral("verticalLayout"));
    bar->setSpacing(2);
    bar->setContentsMargins(2, 2, 2, 1);
    btConfAdd = toolButton(pConfEditToolbar, "btConfAdd", ":/images/conf_add_green.png");
    btConfOper = toolButton(pConfEditToolbar, "btConfOper", ":/images/dialer/listen.png");
    // Being checkable makes the key hold state: showConference() reads it to decide whether the
    // operator takes part.
    btConfOper->setCheckable(true);
    btConfTerminate = toolButton(pConfEditToolbar, "btConfTerminate", ":/images/dialog-close.png", 48);
    btClose = toolButton(pConfEditToolbar, "btClose", ":/images/dialog-close2.png");
    // The key has only an icon, so closeClicked() uses this name to say which key was pressed.
    btClose->setAccessibleName(tr("Закрыть окно"));
    for (QPushButton* b : {btConfAdd, btConfOper, btConfTerminate, btClose})
        b->setFixedSize(70, 70);
    bar->addWidget(btConfAdd);
    bar->addWidget(btConfOper);
    bar->addWidget(btConfTerminate);
    // Takes up the spare height, which keeps the close key at the bottom, apart from the keys that
    // act on the conference.
    bar->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    bar->addWidget(btClose);
    // Spans both rows, beside the table and the scroll keys below it.
    roomGrid->addWidget(pConfEditToolbar, 0, 1, 2, 1);

    auto* scroll2 = new QWidget(pageRoom);
    scroll2->setObjectName(QStringLiteral("pListScroll_2"));
    scroll2->setFixedHeight(60);
    auto* scrollGrid = new QGridLayout(scroll2);
    scrollGrid->setObjectName(QStringLiteral("gridLayout_6"));
    scrollGrid->setSpacing(2);
    btConfContUp = toolButton(scroll2, "btConfContUp", ":/images/dialer/arrow-up-dis.png");
    btConfContDn = toolButton(scroll2, "btConfContDn", ":/images/dialer/arrow-down-dis.png");
    for (QPushButton* b : {btConfContUp, btConfContDn}) {
        // Unlike the tool bar, the scroll keys keep the dialog's focus and default behaviour.
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(true);
        b->setMinimumWidth(80);
        // A key held down repeats its click after 200 ms and then every 50 ms, about 20 steps a
        // second.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(200);
        b->setAutoRepeatInterval(50);
    }
    scrollGrid->addWidget(btConfContUp, 0, 0);
    scrollGrid->addWidget(btConfContDn, 0, 1);
    roomGrid->addWidget(scroll2, 1, 0);
    stack->addWidget(pageRoom);

    // The source page.
    pageSources = new QWidget;
    pageSources->setObjectName(QStringLiteral("pageSources"));
    auto* srcGrid = new QGridLayout(pageSources);
    srcGrid->setObjectName(QStringLiteral("gridLayout_3"));
    srcGrid->setSpacing(2);
    srcGrid->setContentsMargins(0, 0, 0, 0);
    auto* switcher = new QWidget(pageSources);
    switcher->setObjectName(QStringLiteral("pSourceGroupSwitcher"));
    switcher->setFixedHeight(50);
    auto* switcherLayout = new QHBoxLayout(switcher);
    switcherLayout->setObjectName(QStringLiteral("horizontalLayout_7"));
    lSourceGroupName = new QLabel(switcher);
    lSourceGroupName->setObjectName(QStringLiteral("lSourceGroupName"));
    lSourceGroupName->setAlignment(Qt::AlignCenter);
    lSourceGroupName->setTextFormat(Qt::PlainText); // a stored group name
    btSourcesCancel = toolButton(switcher, "btSourcesCancel", ":/images/dialer/redial.png", 48);
    btSourcesCancel->setFixedWidth(80);
    btSourcesCancel->setAutoDefault(true);
    switcherLayout->addWidget(lSourceGroupName);
    switcherLayout->addWidget(btSourcesCancel);
    srcGrid->addWidget(switcher, 0, 0);
    stackSources = new QStackedWidget(pageSources);
    stackSources->setObjectName(QStringLiteral("stackSources"));
    // The group list must be added first: the home key returns to index 0.
    auto* groupPage = new QWidget;
    groupPage->setObjectName(QStringLiteral("pageGroupList"));
    auto* groupGrid = new QGridLayout(groupPage);
    groupGrid->setObjectName(QStringLiteral("gridLayout_2"));
    groupGrid->setSpacing(0);
    groupGrid->setContentsMargins(0, 0, 0, 0);
    listGroups = new QListWidget(groupPage);
    listGroups->setObjectName(QStringLiteral("listGroups"));
    listGroups->setFocusPolicy(Qt::NoFocus);
    listGroups->setStyleSheet(QLatin1String(thinScrollBar));
    listGroups->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listGroups->setSelectionMode(QAbstractItemView::NoSelection);
    listGroups->setSelectionBehavior(QAbstractItemView::SelectRows);
    listGroups->setIconSize(QSize(24, 24));
    listGroups->setUniformItemSizes(true);
    groupGrid->addWidget(listGroups, 0, 0);
    stackSources->addWidget(groupPage);
    srcGrid->addWidget(stackSources, 1, 0);
    auto* scroll3 = new QWidget(pageSources);
    scroll3->setObjectName(QStringLiteral("pListScroll_3"));
    scroll3->setFixedHeight(60);
    auto* scroll3Grid = new QGridLayout(scroll3);
    scroll3Grid->setObjectName(QStringLiteral("gridLayout_11"));
    scroll3Grid->setSpacing(2);
    btSourcesGroupHome = toolButton(scroll3, "btSourcesGroupHome", ":/images/arrow32-back.png");
    btSourcesGroupHome->setFixedWidth(80);
    btSourcesUp = toolButton(scroll3, "btSourcesUp", ":/images/dialer/arrow-up-dis.png");
    btSourcesDn = toolButton(scroll3, "btSourcesDn", ":/images/dialer/arrow-down-dis.png");
    for (QPushButton* b : {btSourcesUp, btSourcesDn}) {
        b->setAutoDefault(true);
        b->setMinimumWidth(80);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(200);
        // Source lists scroll faster than the member table, at about 33 steps a second.
        b->setAutoRepeatInterval(30);
    }
    btSourcesAddToConf = toolButton(scroll3, "btSourcesAddToConf", ":/images/dialog-apply.png");
    btSourcesAddToConf->setFixedWidth(80);
    for (QPushButton* b : {btSourcesGroupHome, btSourcesAddToConf}) {
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(true);
    }
    scroll3Grid->addWidget(btSourcesGroupHome, 1, 0);
    scroll3Grid->addWidget(btSourcesUp, 1, 1);
    scroll3Grid->addWidget(btSourcesDn, 1, 2);
    scroll3Grid->addWidget(btSourcesAddToConf, 1, 3);
    srcGrid->addWidget(scroll3, 3, 0);
    stack->addWidget(pageSources);

    // Connects slots named on_<object>_<signal> to children with that object name, for example
    // on_btConfAdd_clicked(). Both pages must already be in the stack, because only descendants of
    // the dialog are searched.
    QMetaObject::connectSlotsByName(this);
}

// ---- members -------------------------------------------------------------------------------------

TerminalChannel* ConferenceRoom::memberOf(QObject* button) const
{
    if (!button)
        return nullptr;
    // The button may outlive its channel, so the stored pointer is checked with the channel
    // manager before anyone uses it. A non-null result also implies that m_manager is set, which
    // the callers rely on.
    auto* channel = button->property("chan").value<TerminalChannel*>();
    return m_manager && m_manager->hasChannel(channel) ? channel : nullptr;
}

// Rebuilds the member table for the given conference and brings the keys and the operator's part
// in line with it. An unknown id, such as -1, gives an empty table.
void ConferenceRoom::showConference(int confId)
{
    // Redrawing the same conference keeps the scroll position; a different one starts at the top.
    const int scroll = confId == m_shownConferenceId ? tableConfContents->verticalScrollBar()->value() : 0;
    // Painting is held back until the rows are complete, so the operator does not see the table
    // emptied and refilled.
    tableConfContents->setUpdatesEnabled(false);
    tableConfContents->clearContents();
    tableConfContents->setRowCount(0);
    ConferenceManager::Conference* conference = ConferenceManager::instance()->findConference(confId);
    if (conference) {
        for (TerminalChannel* member : conference->channels) {
            const QVariant chan = QVariant::fromValue(member);
            auto* name = new QPushButton(member ? member->title(true, true) : QString());
            name->setProperty("chanbtn", true);
            auto* mute = new QPushButton;
            mute->setIcon(QIcon(QStringLiteral(":/images/speaker_on.png")));
            mute->setIconSize(QSize(24, 24));
            auto* hold = new QPushButton;
            hold->setIcon(QIcon(QStringLiteral(":/images/playback-pause.png")));
            hold->setIconSize(QSize(32, 32));
            auto* remove = new QPushButton;
            remove->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
            // All four buttons of a row carry the channel, which is how the click slots find it
            // through memberOf(). The row number would not do, as rows shift when a member is
            // removed.
            for (QPushButton* b : {name, mute, hold, remove}) {
                b->setProperty("chan", chan);
                b->setFocusPolicy(Qt::NoFocus);
                if (b != name)
                    b->setProperty("opbtn", true);
            }
            // The wide name button does the same as the small mute button.
            connect(name, &QPushButton::clicked, this, &ConferenceRoom::memberMuteClicked);
            connect(mute, &QPushButton::clicked, this, &ConferenceRoom::memberMuteClicked);
            connect(hold, &QPushButton::clicked, this, &ConferenceRoom::memberHoldClicked);
            connect(remove, &QPushButton::clicked, this, &ConferenceRoom::memberRemoveClicked);
            const int row = tableConfContents->rowCount();
            tableConfContents->insertRow(row);
            tableConfContents->setCellWidget(row, 0, name);
            tableConfContents->setCellWidget(row, 1, mute);
            tableConfContents->setCellWidget(row, 2, hold);
            tableConfContents->setCellWidget(row, 3, remove);
            tableConfContents->setRowHeight(row, name->sizeHint().height() + 1);
            // Has to follow the cell setup, because the row is looked up through the name button
            // in column 0. It also replaces the initial mute and hold icons with those for the
            // channel's real state.
            updateChannelState(member);
        }
        // The name takes the width left over by the three narrow key columns.
        tableConfContents->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < 4; ++c)
            tableConfContents->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    } else {
        // Unchecks the key without running its toggled slot; the manager is told further down.
        setOperatorChecked(false);
    }
    // The bar limits the value to its range, so a list that has become shorter ends up at its last
    // position.
    tableConfContents->verticalScrollBar()->setValue(scroll);
    tableConfContents->setUpdatesEnabled(true);
    btConfOper->setEnabled(conference != nullptr);
    btConfTerminate->setEnabled(conference != nullptr);
    // Also leads back from the source page, so the operator sees the result after adding channels.
    stack->setCurrentWidget(pageRoom);
    updateScrollButtons();
    // The operator is in only if the conference exists and the key is checked. With an unknown id
    // the second argument is false whatever the key shows.
    if (m_manager)
        m_manager->setOperatorInConference(confId, conference && btConfOper->isChecked());
    // Stored last, because the scroll decision at the top compares against the conference shown
    // before.
    m_shownConferenceId = confId;
}

void ConferenceRoom::updateChannelState(TerminalChannel* channel)
{
    for (int row = 0; row < tableConfContents->rowCount(); ++row) {
        QWidget* name = tableConfContents->cellWidget(row, 0);
        // The pointer is only compared here. It is used as a channel after hasChannel() has
        // confirmed it, and a row whose channel is gone keeps its last look.
        if (!name || name->property("chan").value<TerminalChannel*>() != channel)
            continue;
        if (!m_manager || !m_manager->hasChannel(channel))
            return;
        name->setProperty("logic_wsessionactivate", channel->logicState() == ZURV::LogicWSA);
        name->setProperty("logic_insession", channel->logicState() == ZURV::LogicS);
        name->setProperty("onhold", channel->isOnHold());
        name->setProperty("alertOnHoldOn", channel->isOnHold());
        // Comes after the plain properties, so that a style refresh made here takes all of them
        // into account.
        setPropertyAndPolish(name, "addressstatus", int(channel->calledStatus(0)));
        if (auto* mute = qobject_cast<QPushButton*>(tableConfContents->cellWidget(row, 1)))
            mute->setIcon(QIcon(QStringLiteral(":/images/microphone24_%1.png")
                                    .arg(channel->isMuted() ? QStringLiteral("off") : QStringLiteral("on"))));
        // The icon shows what a press will do: start for a member on hold, pause for one that is
        // not.
        if (auto* hold = qobject_cast<QPushButton*>(tableConfContents->cellWidget(row, 2)))
            hold->setIcon(QIcon(QStringLiteral(":/images/playback-%1.png")
                                    .arg(channel->isOnHold() ? QStringLiteral("start") : QStringLiteral("pause"))));
        // A conference lists a channel once, so the first matching row is the only one.
        return;
    }
}

void ConferenceRoom::setOperatorChecked(bool checked)
{
    // The toggled slot would pass the change straight to the active conference, so signals are
    // blocked while the key is set from code. The earlier blocking state is put back rather than
    // simply cleared.
    const bool blocked = btConfOper->blockSignals(true);
    btConfOper->setChecked(checked);
    btConfOper->blockSignals(blocked);
}

void ConferenceRoom::memberMuteClicked()
{
    if (TerminalChannel* channel = memberOf(sender()))
        channel->setMuted(!channel->isMuted());
}

void ConferenceRoom::memberHoldClicked()
{
    TerminalChannel* channel = memberOf(sender());
    if (!channel)
        return;
    // A channel in this mode is not put on hold from here; the press is answered with an acoustic
    // signal.
    if (channel->tetraMode())
        m_manager->playAcousticSignal(4, false);
    else if (channel->isOnHold())
        m_manager->holdOff(channel);
    else
        m_manager->holdOn(channel);
}

void ConferenceRoom::memberRemoveClicked()
{
    QObject* pressed = sender();
    TerminalChannel* channel = memberOf(pressed);
    if (!channel)
        return;
    // The conference is taken from the channel's own stamp. The change signal is handled before
    // this call returns, and for the active conference that means the table has already been
    // rebuilt.
    ConferenceManager::instance()->setConferenceChannels(channel->conferenceId(), {channel},
                                                         ConferenceManager::RemoveChannels);
    // Matters when the table was not rebuilt, that is, when the channel's conference is not the
    // active one. After a rebuild the rows hold new buttons and nothing matches; the old button is
    // only compared by address.
    for (int row = 0; row < tableConfContents->rowCount(); ++row)
        if (tableConfContents->cellWidget(row, 3) == pressed) {
            tableConfContents->removeRow(row);
            break;
        }
}

void ConferenceRoom::on_btConfAdd_clicked()
{
    // showConference() switches back to the member page.
    stack->setCurrentWidget(pageSources);
}

// Runs on the operator's own press only, as changes from code go through setOperatorChecked() with
// signals blocked.
void ConferenceRoom::on_btConfOper_toggled(bool checked)
{
    const int active = ConferenceManager::instance()->activeConference();
    if (active >= 0 && m_manager)
        m_manager->setOperatorInConference(active, checked);
}

void ConferenceRoom::on_btConfTerminate_clicked()
{
    ConferenceManager* conferences = ConferenceManager::instance();
    const int active = conferences->activeConference();
    if (active < 0)
        return;
    // Deactivating first clears the table once. The removal signal that follows then belongs to an
    // inactive conference, so it ends the members' calls without another redraw.
    conferences->setActiveConference(-1);
    conferences->destroyConference(active);
}

// Adds the free channels of a list to the active conference and opens conference 2 if none is
// active. Returns false when no channel is left to add.
bool ConferenceRoom::addChannelsToConference(const ChanList& channels)
{
    ChanList list = channels;
    // Runs backwards so that removeAt() does not shift entries still to be checked. From {A, null,
    // B} with B already in conference 4 only A remains, and the log shows 3 -> 1.
    for (int i = list.size() - 1; i >= 0; --i)
        if (!list.at(i) || list.at(i)->conferenceId() > 0)
            list.removeAt(i);
    emit roomLogMsg(QStringLiteral("addChannelsToConference Room: count %1 -> %2").arg(channels.size()).arg(list.size()));
    if (list.isEmpty())
        return false;
    ConferenceManager* conferences = ConferenceManager::instance();
    int id = conferences->activeConference();
    if (id < 0) {
        // Checked before the conference becomes active, because showConference() reads the key
        // then and brings the operator in.
        setOperatorChecked(true);
        id = conferences->createConference(2, {});
    }
    // Activated while still without the new channels, so that adding them below counts as a change
    // of the active conference and redraws the table.
    conferences->setActiveConference(id);
    conferences->setConferenceChannels(id, list, ConferenceManager::AddChannels);
    return true;
}

// Turns a change of membership into call actions. The table is redrawn for the active conference
// only, but channels are started and ended for every conference.
void ConferenceRoom::onConferenceChanged(int confId, const ChanList& added, const ChanList& removed)
{
    emit roomLogMsg(QStringLiteral("conf %1 changed: added %2, removed %3").arg(confId).arg(added.size()).arg(removed.size()));
    if (confId == ConferenceManager::instance()->activeConference())
        showConference(confId);
    updateScrollButtons();
    if (!m_manager)
        return;
    for (TerminalChannel* channel : removed) {
        // A failed call has no session to end, and its button keeps showing the failure.
        if (!channel || channel->isIdle())
            continue;
        emit roomLogMsg(
            OnePass(QStringLiteral("ch '%1' leaved conf %2 -> deactivate"), channel->title(true, true), confId));
        m_manager->deactivateChannel(channel, 16, false, 0);
    }
    for (TerminalChannel* channel : added) {
        if (!channel)
            continue;
        // A dynamic channel with a parent gives up its own widget once it is a member; the
        // conference table shows it from then on.
        if (channel->parentChannel && channel->property("dynamicChannel").toBool())
            if (auto* w = qobject_cast<QWidget*>(channel->widget))
                w->hide();
        // What a new member needs depends on its state: an idle one is activated, one in session
        // is only joined to the mix, and one in another state is left alone.
        switch (channel->logicState()) {
        case ZURV::LogicNone:
            if (channel->alerting()) {
                // The alert is ended and the parent channel is activated in place of this one.
                // Without a parent nothing is activated.
                channel->setAlerting(false);
                if (channel->parentChannel)
                    m_manager->activateChannel(channel->parentChannel, 0, QStringLiteral("CONF"));
            } else {
                // Only a side that has no state yet is moved on, so a side already in use keeps
                // its state. This happens before activation.
                if (channel->logicStateRx() == ZURV::LogicNone)
                    channel->setLogicStateRx(ZURV::LogicWM);
                if (channel->logicStateTx() == ZURV::LogicNone)
                    channel->setLogicStateTx(ZURV::LogicWM);
                m_manager->activateChannel(channel, 0, QStringLiteral("CONF"));
            }
            break;
        case ZURV::LogicS:
            // A radio that only receives is keyed by the conference too: its other side opens.
            if (channel->kind == P1Protocol::CT_ED137)
                m_manager->activateChannel(channel, 0, QStringLiteral("CONF"));
            // Runs for all kinds of channel in this state, for CT_ED137 after the activation
            // above.
            m_manager->updateConferenceOfChannel(channel, true);
            break;
        default:
            break;
        }
    }
}

void ConferenceRoom::onConferenceDestroyed(int confId)
{
    emit roomLogMsg(QStringLiteral("destroyed %1").arg(confId));
    ConferenceManager* conferences = ConferenceManager::instance();
    // Applies when the conference was destroyed without being deactivated first. The conference is
    // already deleted here, so only its id may be used.
    if (confId == conferences->activeConference())
        conferences->setActiveConference(-1);
    updateScrollButtons();
}

// ---- shell -----------------------------------------------------------------------------------------

void ConferenceRoom::closeClicked()
{
    // Reports the press with the window title, the key's name and the current time in
    // milliseconds.
    if (m_manager && m_manager->p1)
        m_manager->p1->sendOperatorAction(162, windowTitle(), btClose->accessibleName(), 0, 0,
                                                   quint64(QDateTime::currentMSecsSinceEpoch()));
    // The dialog is only hidden, so its connections stay and it goes on following the conferences.
    hide();
}

void ConferenceRoom::scrollButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    // A source key without a bar attached does nothing.
    auto* bar = button->property("sb").value<QScrollBar*>();
    if (!bar)
        return;
    // The direction comes from the end of the object name: btConfContUp and btSourcesUp go up, any
    // other name goes down. Renaming a key can therefore reverse it.
    if (button->objectName().endsWith(QLatin1String("up"), Qt::CaseInsensitive))
        bar->setValue(bar->value() - bar->singleStep());
    else
        bar->setValue(bar->value() + bar->singleStep());
    // The step may have reached an end of the range, where one of the two keys has to be disabled.
    updateScrollButtons();
}

void ConferenceRoom::updateScrollButtons()
{
    // Visits the up keys and reaches each down key through "otherbt", so a pair always shares one
    // bar.
    for (QPushButton* up : {btConfContUp, btSourcesUp}) {
        auto* down = up->property("otherbt").value<QPushButton*>();
        auto* bar = up->property("sb").value<QScrollBar*>();
        // With a range of 0 to 7, value 0 enables only down, value 7 only up, and values between
        // enable both. A missing or hidden bar, or an empty range, disables both; the test also
        // guards the bar accesses below.
        const bool ranged = bar && bar->isVisible() && bar->minimum() != bar->maximum();
        up->setEnabled(ranged && bar->value() > bar->minimum());
        if (down)
            down->setEnabled(ranged && bar->value() < bar->maximum());
    }
}

void ConferenceRoom::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Replaces the 0 set by the constructor with the time of the latest showing.
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
    emit visibilityChanged();
}

void ConferenceRoom::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The same signal as on showing, so a listener has to ask the dialog which of the two
    // happened.
    emit visibilityChanged();
}

void ConferenceRoom::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void ConferenceRoom::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit windowMoved();
}
