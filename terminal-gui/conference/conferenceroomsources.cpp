// The conference room's source pages and the adding of sources.
#include <QCollator>

#include "log/onepassargs.h"
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include "channel/terminalchannel.h"
#include "conference/conferenceroom.h"
#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "dialer/callhistorystore.h"
#include "dialer/dialer.h"
#include "manager/terminalchannelmanager.h"
#include "zurvbutton.h"

// Lets the "sb" property of the scroll buttons carry a scroll bar pointer inside a QVariant.
Q_DECLARE_METATYPE(QScrollBar*)

namespace {

// Dynamic property that holds the sourceKey of the entry a channel was added from. It is written
// when sources are added and read back by sourceItemsInConference.
const char* const sourceItemProperty = "ROLE_CONFROOM_SOURCE_ITEM";

// "100" becomes "sip:100" and "sip:100" stays as it is. An empty address stays empty, so that no
// bare "sip:" is produced.
QString withSip(const QString& address)
{
    return address.isEmpty() || address.startsWith(QLatin1String("sip:")) ? address : QStringLiteral("sip:") + address;
}

// History rows have an empty display text because a delegate paints them, so their name comes from
// the role that updateCallHistory fills with the display name.
QString entryText(const QListWidgetItem* item)
{
    return item->data(ConferenceRoom::RoleKind).toInt() == ConferenceRoom::SourceHistory
               ? item->data(Qt::UserRole + 2).toString()
               : item->text();
}

// Orders by kind first and by locale-aware text second: a button group "Z" (kind 1) comes before a
// phone book group "A" (kind 2). The same item objects are put back, so pointers to them stay
// valid, but taking them out loses their selection in the view.
void sortSourceList(QListWidget* list)
{
    QList<QListWidgetItem*> items;
    // takeItem hands ownership to the caller, so each item taken here has to be added back below.
    while (list->count() > 0)
        items << list->takeItem(0);
    QCollator collator;
    // The stable sort keeps entries with equal kind and text in the order they were added.
    std::stable_sort(items.begin(), items.end(), [&collator](QListWidgetItem* a, QListWidgetItem* b) {
        const int ka = a->data(ConferenceRoom::RoleKind).toInt();
        const int kb = b->data(ConferenceRoom::RoleKind).toInt();
        if (ka != kb)
            return ka < kb;
        return collator.compare(a->text(), b->text()) < 0;
    });
    for (QListWidgetItem* item : items)
        list->addItem(item);
}

} // namespace

// The key is built from what an entry calls and not from its pointer, so it still matches after a
// page has been rebuilt with new items. Two entries of one kind with the same address share a key
// and are both treated as present; the same address under another kind gives a different key.
QString ConferenceRoom::sourceKey(const QListWidgetItem* item)
{
    if (!item)
        return QString();
    const int kind = item->data(RoleKind).toInt();
    if (kind == SourceButtons) {
        const auto* channel = item->data(RoleChannel).value<TerminalChannel*>();
        // An entry without a channel gets an empty key, which sourceItemsInConference never
        // matches.
        return channel ? OnePass(QStringLiteral("1|%1|%2"), channel->buttonID(), channel->channelId) : QString();
    }
    // A network entry (kind 3) for "sip:100" gives "3|sip:100". The address is filled in last, so
    // a percent sign inside it is not taken for a placeholder.
    return QStringLiteral("%1|%2").arg(kind).arg(item->data(RoleAddress).toString());
}

// Builds an empty list page and appends it to stackSources. The caller still has to add an entry
// to listGroups that points to it, or the page can't be reached from the group list.
QListWidget* ConferenceRoom::createSourcePage(const QString& title)
{
    auto* page = new QListWidget(this);
    page->setFocusPolicy(Qt::NoFocus);
    page->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each click toggles one row, so several sources can be picked without modifier keys.
    page->setSelectionMode(QAbstractItemView::MultiSelection);
    page->setSelectionBehavior(QAbstractItemView::SelectRows);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // sourcePageChanged shows this title above the page, and updateCallHistory compares it to see
    // whether its own page is open.
    page->setProperty("tabTitle", title);
    setPropertyAndPolish(page, "thinscrollbar", true);
    connect(page, &QListWidget::itemSelectionChanged, this, &ConferenceRoom::confSourceItemSelectionChanged);
    stackSources->addWidget(page);
    return page;
}

QListWidgetItem* ConferenceRoom::addGroupEntry(QWidget* page, int kind, const QString& icon, const QString& text)
{
    auto* entry = new QListWidgetItem(QIcon(icon), text);
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The pointer is stored instead of the stack index, since removing a page shifts the indexes
    // of those after it and the group list is sorted differently from the stack.
    entry->setData(RolePage, QVariant::fromValue(page));
    entry->setData(RoleKind, kind);
    listGroups->addItem(entry);
    return entry;
}

// Last step of every source builder. Sorting rearranges the group entries only; the pages keep
// their place in stackSources.
void ConferenceRoom::finishPageBuild()
{
    sortSourceList(listGroups);
    // Called directly because a rebuild may leave the current index unchanged, while the title,
    // scroll bar and counter still need refreshing.
    sourcePageChanged(stackSources->currentIndex());
}

// Deletes the pages of one kind together with their rows. Pointers to those rows in
// m_selectedSources would dangle, so callers clear that list first.
void ConferenceRoom::removeSourcePage(int kind)
{
    // Runs backwards so that taking out a row does not shift the ones still to be visited.
    for (int i = listGroups->count() - 1; i >= 0; --i) {
        QListWidgetItem* entry = listGroups->item(i);
        if (entry->data(RoleKind).toInt() != kind)
            continue;
        listGroups->takeItem(i);
        if (auto* page = entry->data(RolePage).value<QWidget*>()) {
            // removeWidget only takes the page out of the stack and does not delete it, hence the
            // separate delete.
            stackSources->removeWidget(page);
            delete page;
        }
        delete entry;
    }
}

// Rebuilds the button pages, one for each distinct tab title among the widgets. Widgets without a
// channel in the manager are left out, and so are null ones.
void ConferenceRoom::setButtonSources(const QList<QWidget*>& widgets)
{
    m_selectedSources.clear();
    // Returns to the group list before any page is deleted, so the page on display is not one
    // about to go.
    stackSources->setCurrentIndex(0);
    removeSourcePage(SourceButtons);
    for (QWidget* widget : widgets) {
        if (!widget || !m_manager)
            continue;
        TerminalChannel* channel = m_manager->channelForButton(widget);
        if (!channel)
            continue;
        // simplified() trims the title and collapses inner whitespace, line breaks included, so
        // titles that differ only in spacing share one page.
        const QString group = widget->property("tabTitle").toString().simplified();
        // Only a button group: a phone book group of the same name keeps its own page.
        QListWidget* page = nullptr;
        for (int i = 0; i < listGroups->count() && !page; ++i)
            if (listGroups->item(i)->data(RoleKind).toInt() == SourceButtons && listGroups->item(i)->text() == group)
                page = qobject_cast<QListWidget*>(listGroups->item(i)->data(RolePage).value<QWidget*>());
        if (!page) {
            page = createSourcePage(group);
            addGroupEntry(page, SourceButtons, QStringLiteral(":/images/zurvbutton.png"), group);
        }
        auto* entry = new QListWidgetItem(channel->title(true, true));
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        entry->setData(RoleKind, SourceButtons);
        // Kept as a plain pointer; the add step asks the manager whether it still has this channel
        // before using it.
        entry->setData(RoleChannel, QVariant::fromValue(channel));
        page->addItem(entry);
    }
    finishPageBuild();
}

// Works in two passes: the first makes a page for each group, the second files each phone book
// item under the page of its group. Rows keep the phone book's order, as only the group list is
// sorted afterwards.
void ConferenceRoom::setPhonebook()
{
    m_selectedSources.clear();
    stackSources->setCurrentIndex(0);
    removeSourcePage(SourcePhonebook);
    for (QListWidgetItem* group : Dialer::phonebookGroupItems) {
        const int id = group->data(Qt::UserRole + 1).toInt();
        // Only groups with a positive id get a page; items are filtered by the same test below.
        if (id <= 0)
            continue;
        // The dialer's items are cloned because a list item can belong to one list only, and
        // removeSourcePage deletes the copies without touching the originals.
        QListWidgetItem* copy = group->clone();
        QListWidget* page = createSourcePage(copy->text());
        copy->setData(RolePage, QVariant::fromValue<QWidget*>(page));
        copy->setData(RoleKind, SourcePhonebook);
        copy->setData(RoleGroupId, id);
        copy->setIcon(QIcon(QStringLiteral(":/images/dialer/phonebook2.png")));
        copy->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        listGroups->addItem(copy);
    }
    for (QListWidgetItem* item : Dialer::phonebookItems) {
        const int id = item->data(Qt::UserRole + 1).toInt();
        if (id <= 0)
            continue;
        QString groupName;
        for (QListWidgetItem* group : Dialer::phonebookGroupItems)
            if (group->data(Qt::UserRole + 1).toInt() == id) {
                // The id leads to the group's name, and the name leads to the page, so this role
                // has to equal the text shown in the group's entry.
                groupName = group->data(Qt::UserRole + 2).toString();
                break;
            }
        // Only a phone book group: a panel page of the same title keeps its buttons apart.
        QListWidget* page = nullptr;
        for (int i = 0; i < listGroups->count() && !page; ++i)
            if (listGroups->item(i)->data(RoleKind).toInt() == SourcePhonebook && listGroups->item(i)->text() == groupName)
                page = qobject_cast<QListWidget*>(listGroups->item(i)->data(RolePage).value<QWidget*>());
        // An item whose group has no page is left out.
        if (!page)
            continue;
        QListWidgetItem* copy = item->clone();
        copy->setData(RoleKind, SourcePhonebook);
        // Taken from the item as it stands, without the "sip:" prefix step that network and
        // history addresses go through.
        copy->setData(RoleAddress, item->data(Qt::UserRole).toString());
        copy->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        page->addItem(copy);
    }
    finishPageBuild();
}

// Rebuilds the single network page. Without a resource directory the page and its group entry are
// still created, but stay empty.
void ConferenceRoom::setNetworkSubscribers()
{
    m_selectedSources.clear();
    stackSources->setCurrentIndex(0);
    removeSourcePage(SourceNetwork);
    const QString title = tr("Абоненты сети");
    QListWidget* page = createSourcePage(title);
    addGroupEntry(page, SourceNetwork, QStringLiteral(":/images/dialer/language-dis.png"), title);
    if (resourceDirectory) {
        for (const ResourceRecord& r : resourceDirectory->resources) {
            QString address;
            if (r.res_type == 2 || r.res_type == 3) {
                // A type 2 record with description "A:1", name "gw" and host "pbx" gives
                // "TRUNK-A-1~gw@pbx"; with no name it gives "TRUNK-A-1@pbx". Colons become hyphens
                // because a colon has a meaning of its own in a SIP address.
                address = (r.res_type == 2 ? QStringLiteral("TRUNK-") : QStringLiteral("BOARD-")) +
                          QString(r.res_desc).replace(QLatin1Char(':'), QLatin1Char('-')) +
                          QStringLiteral("%1%2@%3").arg(r.res_sipname.isEmpty() ? QString() : QStringLiteral("~"),
                                                         r.res_sipname, r.res_hostip);
            } else {
                // Name "100" and host "pbx" give "100@pbx"; without a name the host stands alone.
                // All three parts are filled in by one call, so a percent sign in a name is not
                // expanded again.
                address = QStringLiteral("%1%2%3").arg(r.res_sipname,
                                                       r.res_sipname.isEmpty() ? QString() : QStringLiteral("@"),
                                                       r.res_hostip);
            }
            auto* entry = new QListWidgetItem(r.res_name);
            entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            entry->setData(RoleKind, SourceNetwork);
            entry->setData(RoleAddress, withSip(address));
            page->addItem(entry);
        }
    }
    // Every row here has the same kind, so this sorts by name alone.
    sortSourceList(page);
    finishPageBuild();
}

// Replaces the whole history page with one read from the history file. Rows stay in the order the
// store gives them.
void ConferenceRoom::updateCallHistory()
{
    const QString title = tr("История вызовов");
    // Goes back to the group list only when the history page itself is open, so a refresh does not
    // pull the user off another page.
    if (stackSources->currentWidget() && stackSources->currentWidget()->property("tabTitle").toString() == title)
        stackSources->setCurrentIndex(0);
    m_selectedSources.clear();
    removeSourcePage(SourceHistory);
    QListWidget* page = createSourcePage(title);
    // The delegate is a child of the page and is deleted along with it.
    page->setItemDelegate(new CallHistoryItemDelegate(page));
    addGroupEntry(page, SourceHistory, QStringLiteral(":/images/dialer/history2.png"), title);
    CallHistoryStore store(dialHistoryFilePath, 200);
    store.keepLatestPerDisplay();
    for (const CallHistoryRecord& r : store.records) {
        auto* entry = new QListWidgetItem;
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        entry->setData(Qt::DecorationRole, QIcon(QStringLiteral(":/images/call/status/%1.png").arg(callStatusKey(r.status, r.indirect))));
        entry->setData(RoleKind, SourceHistory);
        // Picks the other party of the call: the caller for an incoming result, otherwise the
        // called side. Adding the entry therefore calls that party back.
        entry->setData(RoleAddress, withSip(isIncomingCallResult(r.status) ? r.caller : r.called));
        // Left blank because the delegate paints the row from the roles below; entryText reads the
        // name from +2 for the same reason.
        entry->setData(Qt::DisplayRole, QString());
        entry->setData(Qt::UserRole + 0, r.called);
        entry->setData(Qt::UserRole + 1, r.caller);
        entry->setData(Qt::UserRole + 2, r.display);
        // The name the history row painter draws, as on the dialer's own history page.
        entry->setData(Qt::UserRole + 3, formatAddressForDisplay(r.display, true));
        entry->setData(Qt::UserRole + 4, r.status);
        entry->setData(Qt::UserRole + 5, r.indirect);
        entry->setData(Qt::UserRole + 6, r.simplex);
        entry->setData(Qt::UserRole + 7, r.time);
        page->addItem(entry);
    }
    finishPageBuild();
}

void ConferenceRoom::addHistoryItem()
{
    updateCallHistory();
}

// Creates the dialer page once, then makes sure it has a channel to dial with. Call it again after
// the channel has been given away: the existing dialer then receives a new one.
void ConferenceRoom::updateDialerSource()
{
    m_selectedSources.clear();
    stackSources->setCurrentIndex(0);
    if (!m_dialer) {
        auto* page = new QWidget(this);
        page->setFocusPolicy(Qt::NoFocus);
        page->setProperty("tabTitle", tr("Номеронабиратель"));
        auto* grid = new QGridLayout(page);
        grid->setSpacing(0);
        grid->setContentsMargins(0, 0, 0, 0);
        m_dialer = new Dialer(m_manager, page);
        // Clearing the window flags makes the dialer a plain child widget of the page. Changing
        // flags can hide a widget, hence the explicit show() after it is placed in the grid.
        m_dialer->setWindowFlags(Qt::WindowFlags());
        m_dialer->setEmbedded(true);
        grid->addWidget(m_dialer, 0, 0);
        m_dialer->show();
        stackSources->addWidget(page);
        addGroupEntry(page, SourceDialer, QStringLiteral(":/images/dialer/keypad.png"), tr("Номеронабиратель"));
        finishPageBuild();
    }
    // Also true right after a dialled call was moved into a conference, when m_indirectChannel has
    // been reset.
    if (m_manager && !m_manager->hasChannel(m_indirectChannel)) {
        m_indirectChannel = m_manager->createIndirectChannel(m_manager->indirectChannelId);
        connect(m_indirectChannel, &TerminalChannel::logicStateChanged, this, &ConferenceRoom::on_channelLogicStateChanged);
    }
    m_dialer->setChannel(m_indirectChannel);
}

void ConferenceRoom::on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState)
{
    // Depends on sender(), so it works only as a slot of a channel's signal; a direct call does
    // nothing.
    auto* channel = qobject_cast<TerminalChannel*>(sender());
    if (!channel || channel->conferenceId() >= 1)
        return;
    // The indicator is lit in the same state in which the add button will take the dialled call
    // along, so the two conditions have to stay in step.
    if (channel == m_indirectChannel)
        m_indCall->setVisible(state == ZURV::LogicS);
}

// ---- selection ---------------------------------------------------------------------------------------

void ConferenceRoom::confSourceItemSelectionChanged()
{
    // sender() tells which page changed, so the slot has to be reached through that page's signal.
    auto* page = qobject_cast<QListWidget*>(sender());
    if (!page)
        return;
    // Drops this page's rows and then adds the ones selected now, leaving picks from other pages
    // alone. With A1 and B1 held, selecting B2 on page B gives A1, B1, B2 and no duplicate.
    for (int i = 0; i < page->count(); ++i)
        m_selectedSources.removeAll(page->item(i));
    m_selectedSources += page->selectedItems();
    updateSelectionCounter(false);
}

void ConferenceRoom::updateSelectionCounter(bool clearSelection)
{
    if (clearSelection) {
        m_selectedSources.clear();
        // Index 0 is the group list, so source pages start at 1. The dialer page is not a list and
        // fails the cast.
        for (int i = 1; i < stackSources->count(); ++i)
            if (auto* page = qobject_cast<QListWidget*>(stackSources->widget(i))) {
                // Without the block each cleared page would call confSourceItemSelectionChanged
                // and come back into this method. The earlier block state is restored instead of
                // being forced to false.
                const bool blocked = page->blockSignals(true);
                page->clearSelection();
                page->blockSignals(blocked);
            }
        m_indCall->hide();
    }
    const int n = m_selectedSources.size();
    // The badge grows by 13 pixels per digit: 7 selected gives 13, 12 selected gives 26. Zero
    // leaves it one digit wide with no text.
    m_indCnt->setGeometry(3, 3, 13 * QString::number(n).size(), 16);
    m_indCnt->setText(n ? QString::number(n) : QString());
    // The style property receives the number as text, "0" when nothing is selected.
    setPropertyAndPolish(m_indCnt, "hasText", QString::number(n));
}

// Finds the entries whose sourceKey matches the mark on a member of the active conference. The
// result is empty when there is no active conference or no member carries a mark.
QList<QListWidgetItem*> ConferenceRoom::sourceItemsInConference() const
{
    QList<QListWidgetItem*> result;
    ConferenceManager* conferences = ConferenceManager::instance();
    const int active = conferences->activeConference();
    ConferenceManager::Conference* conference = active > 0 ? conferences->findConference(active) : nullptr;
    if (!conference)
        return result;
    QStringList keys;
    // Members the manager no longer has are skipped before their property is read.
    for (TerminalChannel* member : conference->channels)
        if (member && m_manager && m_manager->hasChannel(member))
            keys << member->property(sourceItemProperty).toString();
    // Members not added from a source entry have no mark and yield an empty string. Left in, it
    // would match every entry whose own key is empty.
    keys.removeAll(QString());
    if (keys.isEmpty())
        return result;
    for (int i = 1; i < stackSources->count(); ++i)
        if (auto* page = qobject_cast<QListWidget*>(stackSources->widget(i)))
            for (int r = 0; r < page->count(); ++r)
                if (keys.contains(sourceKey(page->item(r))))
                    result << page->item(r);
    return result;
}

// Disables entries that are already in the active conference and enables the rest, then does the
// same for a group as a whole. It sets flags both ways, so entries become available again once
// their member has left.
void ConferenceRoom::updateSourceItemFlags()
{
    const QList<QListWidgetItem*> inConference = sourceItemsInConference();
    for (int i = 1; i < stackSources->count(); ++i) {
        auto* page = qobject_cast<QListWidget*>(stackSources->widget(i));
        if (!page)
            continue;
        // Stays false when every row is in the conference, and also for a page without rows. With
        // 2 of 3 rows present the group remains open; with 3 of 3 it is disabled.
        bool addable = false;
        const bool blocked = page->blockSignals(true);
        for (int r = 0; r < page->count(); ++r) {
            QListWidgetItem* item = page->item(r);
            const bool present = inConference.contains(item);
            item->setFlags(present ? item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled)
                                   : item->flags() | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            addable = addable || !present;
        }
        page->blockSignals(blocked);
        const bool groupsBlocked = listGroups->blockSignals(true);
        for (int g = 0; g < listGroups->count(); ++g) {
            QListWidgetItem* entry = listGroups->item(g);
            if (entry->data(RolePage).value<QWidget*>() != page)
                continue;
            entry->setFlags(addable ? entry->flags() | Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                    : entry->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            // A page has one group entry, so the search ends at the first match.
            break;
        }
        listGroups->blockSignals(groupsBlocked);
    }
}

// ---- navigation ----------------------------------------------------------------------------------------

void ConferenceRoom::groupItemClicked(QListWidgetItem* item)
{
    // A null item or one without a page leaves the current page in place.
    if (auto* page = item ? item->data(RolePage).value<QWidget*>() : nullptr)
        stackSources->setCurrentWidget(page);
}

// Brings the header and scroll buttons in line with the page shown. Index 0 is the group list,
// which has no title and nowhere further back to go.
void ConferenceRoom::sourcePageChanged(int index)
{
    QWidget* page = index >= 0 ? stackSources->widget(index) : nullptr;
    lSourceGroupName->setText(page && index > 0 ? page->property("tabTitle").toString() : QString());
    btSourcesGroupHome->setEnabled(index != 0);
    // Stays null on the dialer page, which is not a list and has nothing for the buttons to
    // scroll.
    QScrollBar* bar = nullptr;
    if (index == 0)
        bar = listGroups->verticalScrollBar();
    else if (auto* list = qobject_cast<QListWidget*>(page))
        bar = list->verticalScrollBar();
    // Both buttons carry the current bar as a property, so it must be replaced on each page
    // change, before updateScrollButtons runs.
    btSourcesUp->setProperty("sb", QVariant::fromValue(bar));
    btSourcesDn->setProperty("sb", QVariant::fromValue(bar));
    updateScrollButtons();
    updateSelectionCounter(false);
}

void ConferenceRoom::roomPageChanged(int index)
{
    // Deferred until control returns to the event loop, so the flags are worked out after the page
    // switch has finished. With this as context the call is dropped if the room is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        updateSourceItemFlags();
        updateScrollButtons();
    });
    if (index == 1)
        sourcePageChanged(stackSources->currentIndex());
}

void ConferenceRoom::on_btSourcesCancel_clicked()
{
}

// ---- adding --------------------------------------------------------------------------------------------

ZURVButton* ConferenceRoom::makeCallButton(const QString& text)
{
    // Makes the hidden button that stands for a call with no panel button of its own. It is a
    // child of the room, and all buttons made here share one button id.
    auto* button = new ZURVButton(this);
    button->hide();
    button->setButtonID(QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    button->setButtonKind(ZURVButton::FixationKind);
    QFont font = button->font();
    // A font has its size either in pixels or in points, and the other getter returns -1, so only
    // the unit in use is enlarged: 12 pixels become 14.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 2);
    else if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 3);
    font.setWeight(QFont::Bold);
    button->setFont(font);
    button->setText(text);
    return button;
}

// Turns the selected entries, plus a call in the embedded dialer if one is ready, into channels
// and adds them in one go. Panel buttons bring their existing channel; the other entries get a
// hidden button and a channel created here.
void ConferenceRoom::on_btSourcesAddToConf_clicked()
{
    // Taken once before the loop. Entries can still be selected although they joined the
    // conference in the meantime, and those are logged and skipped.
    const QList<QListWidgetItem*> inConference = sourceItemsInConference();
    ChanList channels;
    for (QListWidgetItem* entry : m_selectedSources) {
        if (inConference.contains(entry)) {
            emit roomLogMsg(QStringLiteral("addSourcesToConference Room: '%1' already in conf").arg(entryText(entry)));
            continue;
        }
        TerminalChannel* channel = nullptr;
        if (entry->data(RoleKind).toInt() == SourceButtons) {
            channel = entry->data(RoleChannel).value<TerminalChannel*>();
            // The panel's channel may have gone since the page was built; such an entry is then
            // skipped.
            if (!m_manager->hasChannel(channel))
                channel = nullptr;
        } else {
            ZURVButton* button = makeCallButton(entryText(entry));
            button->setChannelID(m_manager->indirectChannelId);
            button->setCalled(entry->data(RoleAddress).toString());
            channel = m_manager->createButtonChannel(button);
            if (channel) {
                m_manager->applyChannelDeviceSettings(button, channel, false);
                // Starts from the manager's device map and lets the channel's own entries win: {1:
                // A, 2: B} with own {2: C} becomes {1: A, 2: C}.
                QMap<int, QString> devices;
                m_manager->getVexaChannelsInfo(devices);
                QMap<int, QString> own;
                m_manager->channelDevicesInfo(own, channel);
                for (auto it = own.cbegin(); it != own.cend(); ++it)
                    devices.insert(it.key(), it.value());
                channel->setVexaChannelsInfo(devices);
                channel->setProperty("dynamicChannel", true);
                // The channel exists only for this call, so it is marked for deletion when its
                // session ends. Channels of panel buttons do not get this mark.
                channel->deleteOnSessionEnd = true;
                channel->setCalledStatus(P1Protocol::P1AddressStatus(1), 0);
                channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
            }
        }
        if (channel) {
            // Leaves the mark by which sourceItemsInConference recognises this entry later.
            channel->setProperty(sourceItemProperty, sourceKey(entry));
            channels << channel;
        }
    }
    TerminalChannel* dialed = m_indirectChannel;
    // A call already in a conference is left alone, and so is a channel in another state.
    if (dialed && m_manager->hasChannel(dialed) && dialed->logicState() == ZURV::LogicS && dialed->conferenceId() < 1) {
        // The dialled call had been shown by the dialer; from here on it gets a button of its own
        // with the title and both addresses copied over.
        ZURVButton* button = makeCallButton(dialed->title(false, true));
        button->setChannelID(dialed->channelId);
        button->setCaller(dialed->callerAddress(false, -1, false));
        button->setCalled(dialed->calledAddress(true, -1, true));
        m_manager->applyChannelDeviceSettings(button, dialed, false);
        dialed->widget = button;
        dialed->saveOriginalDevices();
        dialed->deleteOnSessionEnd = true;
        dialed->setLogicState(ZURV::LogicS);
        // An invalid QVariant removes the property, so the dialled call does not disable any
        // source entry.
        dialed->setProperty(sourceItemProperty, QVariant());
        // Undoes the connection made in updateDialerSource, since this channel stops being the
        // dialer's.
        disconnect(dialed, &TerminalChannel::logicStateChanged, this, &ConferenceRoom::on_channelLogicStateChanged);
        channels << dialed;
        // Must be reset before updateDialerSource, which creates a new channel only if the manager
        // does not have the current one. That call also clears m_selectedSources, so it has to
        // come after the loop over the entries.
        m_indirectChannel = nullptr;
        updateDialerSource();
    }
    addChannelsToConference(channels);
    // Clears the rows' selection and the call indicator, so the next visit to the sources starts
    // empty.
    updateSelectionCounter(true);
    stack->setCurrentWidget(pageRoom);
    updateScrollButtons();
}
