/*
 * Edits the removable modules of one system element in a flat tree and writes every edit to the
 * database at once. The constructor builds the form, then refresh() loads the rows and the menu of
 * types that can still be added. Each row carries the values the database last accepted, so
 * on_REItemChanged() can tell what changed and put a refused edit back. Code that touches a row
 * without meaning to save it must first detach that handler or block the tree's signals. Changes
 * only raise flags while the dialog is open; hideEvent() turns them into a single configChanged.
 */
#include "ceditsedetail.h"

#include "appstate.h"
#include "controlsettings.h"
#include "eventlanguagedictionary.h"
#include "limitedtextitemdelegate.h"
#include "monitoringeditor.h" // ReadonlyItemDelegate
#include "zurvdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
// All five roles live on column 0. The three stored ones hold what the database last accepted and
// may be updated only after a successful save.
constexpr int RoleId = Qt::UserRole;
constexpr int RoleType = Qt::UserRole + 1;
constexpr int RoleStoredCheck = Qt::UserRole + 2;
constexpr int RoleStoredName = Qt::UserRole + 3;
constexpr int RoleStoredPlace = Qt::UserRole + 4;

// Both the visibility of btAGC and its click handler ask here, so the two cannot disagree on which
// rows qualify.
bool isAudioType(int type)
{
    return type == 23 || type == 27;
}

// Null or text that is not a number converts to 0 and so reads as checked, as does any code other
// than 1 and 2.
Qt::CheckState checkFromHidden(const QVariant& hidden)
{
    const int v = hidden.toInt();
    if (v == 1)
        return Qt::Unchecked;
    if (v == 2)
        return Qt::PartiallyChecked;
    return Qt::Checked;
}

// Reverses checkFromHidden() for 0, 1 and 2. The state cannot simply be cast: Qt::Unchecked is 0
// in Qt but is stored as 1, and Qt::Checked is 2 but is stored as 0.
int hiddenFromCheck(Qt::CheckState state)
{
    switch (state) {
    case Qt::Unchecked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// The object name is more than a label: the constructor finds the bulk buttons by it, and
// connectSlotsByName() pairs it with on_<name>_clicked.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setAutoRaise(true);
    return b;
}
} // namespace

// Always compares the same keys, whichever column the tree is sorted by. Each key decides only
// when the ones before it are equal.
bool ReTreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const bool mine = data(0, RoleType).toInt() == 1;
    const bool theirs = other.data(0, RoleType).toInt() == 1;
    if (mine != theirs)
        return mine;
    const int byType = QString::compare(text(0), other.text(0), Qt::CaseSensitive);
    if (byType != 0)
        return byType < 0;
    // Positions compare as numbers, so 9 comes before 10; as text "10" would come first.
    const int byPlace = text(2).toInt() - other.text(2).toInt();
    if (byPlace != 0)
        return byPlace < 0;
    return QString::compare(text(1), other.text(1), Qt::CaseSensitive) < 0;
}

// buildForm() has to run first because everything after it uses the widgets. refresh() comes last,
// as it needs the menu, the delegates and m_titleBase.
ceditsedetail::ceditsedetail(int hostID, ZURVDatabase* database, EventLanguageDictionary* dictionary, QWidget* parent)
    : QDialog(parent)
    , m_hostId(hostID)
    , m_database(database)
    , m_dictionary(dictionary)
{
    setProperty("hostid", hostID);
    buildForm();
    m_titleBase = tr("Состав системного объекта");
    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, m_titleBase));

    // The last digit of the button name is the hidden code handed to setAllChecked(): btReHidden2
    // gives 2, which makes every row partially checked. Renaming a button changes what it does.
    static const QRegularExpression bulkName(QStringLiteral("^btReHidden\\d{1}"));
    for (QToolButton* b : findChild<QWidget*>(QStringLiteral("wToolbar"))->findChildren<QToolButton*>()) {
        if (bulkName.match(b->objectName()).hasMatch()) {
            const int digit = b->objectName().right(1).toInt();
            connect(b, &QToolButton::clicked, this, [this, digit] { setAllChecked(digit); });
        }
    }
    m_addMenu = new QMenu(this);
    // The menu is attached once; loadFreeTypes() later empties and refills this same object.
    btREAdd->setMenu(m_addMenu);
    // Never shown, but still filled: loadFreeTypes() uses its entry count to decide whether
    // anything can be added.
    cbREFreeTypes->hide();
    cbREFreeTypes->setItemDelegate(new QStyledItemDelegate(cbREFreeTypes));
    treeRE->setColumnWidth(0, 220);
    treeRE->setColumnWidth(1, 300);
    // Wide enough for its header text in every font.
    treeRE->setColumnWidth(2, qMax(100, treeRE->header()->sectionSizeHint(2)));
    treeRE->setColumnWidth(3, 200);
    // Item flags make a whole row editable, so limits on single columns have to come from
    // delegates.
    treeRE->setItemDelegateForColumn(0, new ReadonlyItemDelegate(this));
    treeRE->setItemDelegateForColumn(3, new ReadonlyItemDelegate(this));
    // re_desc holds 128 characters: a longer name would be refused and the edit lost.
    treeRE->setItemDelegateForColumn(1, new LimitedTextItemDelegate(128, QString(), this));
    connect(treeRE, &QTreeWidget::itemSelectionChanged, this, &ceditsedetail::on_treeRE_ItemSelectionChanged);
    btREDel->setEnabled(false);
    btAGC->hide();
    // Geometry is kept per element: the host id is the key here and in hideEvent().
    restoreWindowGeometry(this, QString::number(m_hostId));
    refresh();
}

// Creates the widgets and their names only; data, delegates and the remaining connections are
// added by the constructor.
void ceditsedetail::buildForm()
{
    setObjectName(QStringLiteral("ceditsedetail"));
    resize(862, 425);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("wToolbar"));
    toolbar->setMinimumHeight(30);
    toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(toolbar);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    int column = 0;
    struct Bulk
    {
        const char* name;
        const char* icon;
        const char* glyph;
    };
    // The buttons stand in the order checked, partial, unchecked, so their digits run 0, 2, 1. The
    // digit carries the meaning, not the place in the row.
    for (const Bulk& bulk : {Bulk{"btReHidden0", ":/images/checkboxes/style3/checkbox_checked_16.png", "\u2611"},
                             Bulk{"btReHidden2", ":/images/checkboxes/style3/checkbox_indeterminate_16.png", "\u25EA"},
                             Bulk{"btReHidden1", ":/images/checkboxes/style3/checkbox_unchecked_16.png", "\u2610"}}) {
        QToolButton* b = toolButton(toolbar, bulk.name, QString(), bulk.icon);
        // A check box glyph where the image is not in the resources.
        if (QPixmap(QLatin1String(bulk.icon)).isNull()) {
            b->setIcon(QIcon());
            b->setText(QString::fromUtf8(bulk.glyph));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        b->setMinimumSize(28, 28);
        grid->addWidget(b, 0, column++);
    }
    auto* line = new QFrame(toolbar);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMinimumWidth(10);
    grid->addWidget(line, 0, column++);
    btREAdd = toolButton(toolbar, "btREAdd", tr("Добавить элемент      "), ":/images/row_add.png");
    btREAdd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btREAdd->setPopupMode(QToolButton::InstantPopup);
    btREAdd->setMinimumHeight(28);
    grid->addWidget(btREAdd, 0, column++);
    cbREFreeTypes = new QComboBox(toolbar);
    cbREFreeTypes->setObjectName(QStringLiteral("cbREFreeTypes"));
    grid->addWidget(cbREFreeTypes, 0, column++);
    btREDel = toolButton(toolbar, "btREDel", tr("Удалить"), ":/images/delete_red.png");
    btREDel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btREDel->setMinimumHeight(28);
    grid->addWidget(btREDel, 0, column++);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, column++);
    btAGC = toolButton(toolbar, "btAGC", tr("Переключить АРУ"), ":/images/filter_on.png");
    btAGC->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btAGC->setMinimumHeight(28);
    grid->addWidget(btAGC, 0, column++);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, column++);
    lNoFreeRE = new QLabel(tr("В конфигурацию добавлены все возможные элементы"), toolbar);
    lNoFreeRE->setObjectName(QStringLiteral("lNoFreeRE"));
    lNoFreeRE->setStyleSheet(QStringLiteral("QLabel {color: green;}"));
    grid->addWidget(lNoFreeRE, 0, column++);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, column++);
    layout->addWidget(toolbar);

    treeRE = new QTreeWidget(this);
    treeRE->setObjectName(QStringLiteral("treeRE"));
    treeRE->setHeaderLabels({tr("Тип элемента"), tr("Название"), tr("Расположение"), tr("Состояние")});
    treeRE->setRootIsDecorated(false);
    treeRE->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeRE->setAnimated(true);
    treeRE->header()->setCascadingSectionResizes(true);
    treeRE->header()->setMinimumSectionSize(50);
    treeRE->header()->setDefaultSectionSize(150);
    treeRE->header()->setStretchLastSection(true);
    treeRE->header()->setProperty("showSortIndicator", false);
    layout->addWidget(treeRE, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget"));
    bottom->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}"));
    auto* h = new QHBoxLayout(bottom);
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(4);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch();
    btClose = new QPushButton(tr("Закрыть"), bottom);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setMinimumHeight(28);
    btClose->setAutoDefault(false);
    h->addWidget(btClose);
    layout->addWidget(bottom);
    // Must stay after the last widget is named. It is the only thing that connects the click slots
    // of btREDel, btAGC and btClose; an extra connect() for one of them would run its slot twice.
    QMetaObject::connectSlotsByName(this);
}

void ceditsedetail::refresh()
{
    QString error;
    const QString name = m_database ? m_database->dbGetElementDesc(m_hostId, error) : QString();
    // simplified() folds line breaks and runs of spaces, so a multi-line description still fits
    // the title bar.
    setWindowTitle(QStringLiteral("%1 - %2: %3").arg(applicationTitle, m_titleBase, name.simplified()));
    loadRemovables(-1);
    loadFreeTypes();
}

// Rebuilds all rows, so item pointers taken earlier are dead afterwards. A selectId of -1 selects
// nothing.
void ceditsedetail::loadRemovables(int selectId)
{
    // The items are already in the tree while their data is set, so each setData() or
    // setCheckState() below raises itemChanged. With the handler attached, loading would write
    // half-filled rows back to the database.
    disconnect(treeRE, &QTreeWidget::itemChanged, this, &ceditsedetail::on_REItemChanged);
    treeRE->clear();
    // The query is owned here and freed on return. Without a database or a query the loop is
    // skipped and the tree stays empty.
    std::unique_ptr<QSqlQuery> query(
        m_database ? m_database->dbQuery(
                         QStringLiteral("select * from sys_get_removables(%1) order by re_type_desc, place_id").arg(m_hostId))
                   : nullptr);
    while (query && query->next()) {
        if (query->value(0).isNull())
            continue;
        const int id = query->value(QStringLiteral("re_element_id")).toInt();
        const QString status = query->value(QStringLiteral("status_desc")).toString();
        auto* item = new ReTreeWidgetItem(
            treeRE, QStringList{query->value(QStringLiteral("re_type_desc")).toString(),
                                query->value(QStringLiteral("re_desc")).toString(),
                                QString::number(query->value(QStringLiteral("place_id")).toInt()),
                                m_dictionary ? m_dictionary->translate(status) : status});
        // ItemIsUserTristate lets a click step through all three states; without it the user could
        // not reach the partial one.
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
        item->setData(0, RoleId, id);
        item->setData(0, RoleType, query->value(QStringLiteral("re_type_id")).toInt());
        item->setCheckState(0, checkFromHidden(query->value(QStringLiteral("re_hidden"))));
        // Taken from the item rather than from re_hidden, so the later comparison is between two
        // check states, even for an unexpected code.
        item->setData(0, RoleStoredCheck, int(item->checkState(0)));
        item->setData(0, RoleStoredName, query->value(QStringLiteral("re_desc")).toString());
        item->setData(0, RoleStoredPlace, query->value(QStringLiteral("place_id")).toInt());
        if (selectId != -1 && id == selectId)
            item->setSelected(true);
    }
    // Sorting is on for this one pass only. If it stayed on, a change in the sorted column could
    // move rows while setAllChecked() walks them by index.
    treeRE->setSortingEnabled(true);
    treeRE->sortItems(0, Qt::AscendingOrder);
    treeRE->setSortingEnabled(false);
    treeRE->expandAll();
    // Comes before the connect because colouring a row raises itemChanged too.
    markPlaceMismatch(nullptr);
    // UniqueConnection guarantees a single link however often the rows are reloaded; a second one
    // would save each edit twice.
    connect(treeRE, &QTreeWidget::itemChanged, this, &ceditsedetail::on_REItemChanged, Qt::UniqueConnection);
}

// Fills the menu and the hidden combo box from one query. The type id stored in each action is
// what on_acAddRE() passes on to the database.
void ceditsedetail::loadFreeTypes()
{
    m_addMenu->clear();
    cbREFreeTypes->clear();
    std::unique_ptr<QSqlQuery> query(
        m_database ? m_database->dbQuery(QStringLiteral("select * from get_list_unused_re(%1)").arg(m_hostId)) : nullptr);
    while (query && query->next()) {
        if (query->value(0).isNull())
            continue;
        const QString typeDesc = query->value(QStringLiteral("re_type_desc")).toString();
        const int typeId = query->value(QStringLiteral("re_type_id")).toInt();
        QString text = typeDesc;
        const QString signature = query->value(QStringLiteral("signature")).toString();
        // A signature of blanks only is left out. Otherwise type "A" with signature "B" reads "A
        // /  B" in the menu, while the combo box keeps the bare type name.
        if (!signature.simplified().isEmpty())
            text += QStringLiteral("  /  %1").arg(signature);
        QAction* action = m_addMenu->addAction(text, this, &ceditsedetail::on_acAddRE);
        action->setData(typeId);
        cbREFreeTypes->addItem(typeDesc, typeId);
    }
    // The count has to be taken before the placeholder below is added, since that would raise it
    // from 0 to 1 and enable the button with an empty menu.
    btREAdd->setEnabled(cbREFreeTypes->count() > 0);
    lNoFreeRE->setVisible(!btREAdd->isEnabled());
    cbREFreeTypes->setEnabled(cbREFreeTypes->count() > 0);
    if (cbREFreeTypes->count() == 0) {
        cbREFreeTypes->addItem(tr("Все возможные элементы уже добавлены"), -1);
        cbREFreeTypes->setCurrentIndex(0);
    }
}

// A name may end in "_#n", with n counted from 1, while positions count from 0. "X_#3" at position
// 2 agrees and stays black; at position 3 it turns red, since 3 + 1 is not 3. A null item means
// every row.
void ceditsedetail::markPlaceMismatch(QTreeWidgetItem* item)
{
    if (!item) {
        for (int i = 0; i < treeRE->topLevelItemCount(); ++i)
            markPlaceMismatch(treeRE->topLevelItem(i));
        return;
    }
    // Only digits at the very end count: "X_#3a" does not match and stays black.
    static const QRegularExpression suffix(QStringLiteral("_#(\\d+)$"));
    bool red = false;
    const QString name = item->text(1);
    if (name.contains(QLatin1String("_#"))) {
        const QRegularExpressionMatch m = suffix.match(name);
        if (m.hasMatch()) {
            const int n = m.captured(1).toInt();
            bool ok = false;
            const int place = item->text(2).toInt(&ok);
            // "_#0" is ignored, and so is a number too large for an int, which toInt() turns into
            // 0.
            if (n >= 1 && ok && place >= 0)
                red = place + 1 != n;
        }
    }
    const QBrush brush(red ? Qt::red : Qt::black, Qt::SolidPattern);
    // Black is set explicitly so that a corrected row loses its red. Both calls raise itemChanged,
    // hence callers detach the handler or block signals first.
    item->setForeground(1, brush);
    item->setForeground(2, brush);
}

// One slot serves every menu entry, and sender() tells which type was chosen; called directly it
// does nothing.
void ceditsedetail::on_acAddRE()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    auto* input = new QInputDialog(this);
    input->setWindowTitle(tr("Добавление элемента в конфигурацию"));
    input->setInputMode(QInputDialog::IntInput);
    input->setLabelText(tr("Задайте позицию элемента или оставьте -1 для автоматического выбора"));
    input->setIntRange(-1, 1000);
    input->setIntValue(-1);
    input->setOkButtonText(tr("OK"));
    input->setCancelButtonText(tr("Отмена"));
    input->resize(350, input->height());
    bool added = false;
    // The same prompt comes back after a refused add with the entered position still in it.
    // Success or cancelling ends the loop.
    while (input->exec() == QDialog::Accepted) {
        QString error;
        const int place = input->intValue();
        // Any result from 0 up is success; a missing database counts as failure through -1.
        const int result = m_database ? m_database->dbAddRemovableElement(m_hostId, action->data().toInt(), place, 1, error)
                                      : -1;
        if (result >= 0) {
            added = true;
            break;
        }
        // Known codes inside the error text are replaced by a readable message; any other error is
        // shown as it came.
        QString text = error;
        if (error.contains(QLatin1String("NOTEMPTYSLOT")))
            text = tr("Позиция %1 уже занята.").arg(place);
        else if (error.contains(QLatin1String("INVALIDSLOT")))
            text = tr("Позиция %1 превышает параметры комплекта.").arg(place);
        else if (error.contains(QLatin1String("NOFREESLOT")))
            text = tr("Уже добавлено максимальное кол-во элементов данного типа.");
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при добавлении элемента в конфигурацию.\n\n%1").arg(text),
                              QMessageBox::Ok);
    }
    input->deleteLater();
    // The rows are read again rather than one appended, because with -1 the position was not
    // chosen here.
    loadRemovables(-1);
    // Clears the menu and with it deletes the action that started this slot, so `action` must not
    // be used from here on.
    loadFreeTypes();
    // A cancelled prompt changed nothing: no new configuration version for it.
    if (added)
        m_compositionChanged = true;
}

void ceditsedetail::on_btREDel_clicked()
{
    const QList<QTreeWidgetItem*> selected = treeRE->selectedItems();
    if (selected.isEmpty())
        return;
    // The tree keeps the default single selection, so the first item is the only one.
    QTreeWidgetItem* item = selected.first();
    const int id = item->data(0, RoleId).toInt();
    if (id < 0)
        return;
    if (QMessageBox::question(this, windowTitle(), tr("Удалить выделенный элемент из конфигурации?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    QString error;
    // Success means getting the same id back. Only then does the row go; deleting the item also
    // takes it out of the tree.
    if (m_database && m_database->dbDeleteRemovableElement(id, error) == id) {
        delete item;
    } else {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при удалении элемента из конфигурации.\n\n%1").arg(error),
                              QMessageBox::Ok);
    }
    // A deleted module can make its type available again, so the add menu is rebuilt.
    loadFreeTypes();
    m_compositionChanged = true;
}

void ceditsedetail::on_treeRE_ItemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = treeRE->selectedItems();
    btREDel->setEnabled(!selected.isEmpty());
    btAGC->setVisible(!selected.isEmpty() && selected.first()->data(0, RoleId).toInt() >= 0
                      && isAudioType(selected.first()->data(0, RoleType).toInt()));
}

// Runs for any data change of a row, whether typed, clicked or made by code with signals on. Name,
// position and hidden state go to the database in one call; then either the stored roles take the
// new values or the row returns to the old ones.
void ceditsedetail::on_REItemChanged(QTreeWidgetItem* item, int)
{
    const int id = item->data(0, RoleId).toInt();
    if (id < 0)
        return;
    const auto stored = Qt::CheckState(item->data(0, RoleStoredCheck).toInt());
    const Qt::CheckState current = item->checkState(0);
    if (stored != current && item->data(0, RoleType).toInt() == 1 && current != Qt::Checked) {
        // Modules of type 1 always stay shown.
        const bool blocked = treeRE->blockSignals(true);
        // Unblocked, this call would enter the handler again and save the row. The earlier
        // blocking state is put back afterwards rather than assumed to be off.
        item->setCheckState(0, Qt::Checked);
        treeRE->blockSignals(blocked);
        return;
    }
    bool ok = false;
    int place = item->text(2).toInt(&ok);
    const int storedPlace = item->data(0, RoleStoredPlace).toInt();
    // Unusable position text does not stop the save: "abc" in a row stored at 4 saves position 4
    // together with the current name.
    if (!ok || place < 0)
        place = storedPlace;
    QString error;
    const int result = m_database ? m_database->dbModifyRemovableElement(id, item->text(1), place,
                                                                         hiddenFromCheck(current), error)
                                  : -1;
    const bool blocked = treeRE->blockSignals(true);
    // Shows the number really sent, so "007" becomes "7" and rejected text gives way to the stored
    // position.
    item->setText(2, QString::number(place));
    if (result == id) {
        item->setData(0, RoleStoredName, item->text(1));
        item->setData(0, RoleStoredPlace, place);
        // A check state equal to the stored one means the name or position was edited. The two
        // flags stay apart because hideEvent() reports them differently.
        if (stored == current) {
            m_compositionChanged = true;
        } else {
            m_visibilityChanged = true;
            item->setData(0, RoleStoredCheck, int(current));
        }
    } else {
        // Nothing was stored: show the stored name, position and state again.
        item->setText(1, item->data(0, RoleStoredName).toString());
        item->setText(2, QString::number(storedPlace));
        item->setCheckState(0, stored);
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении изменений в БД!\n\n%1").arg(error),
                              QMessageBox::Ok);
    }
    // Done after a restore as well, since the old name and position may need another colour, and
    // still under the block because colouring raises itemChanged.
    markPlaceMismatch(item);
    treeRE->blockSignals(blocked);
}

// Takes the database's hidden code, not a Qt state: 1 unchecks, 2 makes partial, anything else
// checks. Signals stay on, so on_REItemChanged() saves each changed row by itself; rows already in
// that state raise nothing, and rows of type 1 are turned back to checked.
void ceditsedetail::setAllChecked(int digit)
{
    const Qt::CheckState state = digit == 1 ? Qt::Unchecked : digit == 2 ? Qt::PartiallyChecked : Qt::Checked;
    for (int i = 0; i < treeRE->topLevelItemCount(); ++i)
        treeRE->topLevelItem(i)->setCheckState(0, state);
}

// Toggles the marker inside the module name; there is no separate field for it.
void ceditsedetail::on_btAGC_clicked()
{
    if (btAGC->isHidden())
        return;
    const QList<QTreeWidgetItem*> selected = treeRE->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    if (item->data(0, RoleId).toInt() < 0 || !isAudioType(item->data(0, RoleType).toInt()))
        return;
    QString name = item->text(1);
    // Found in any letter case and cut back to the bare tilde: "~12~:agc:Mic" becomes "~12~Mic".
    if (name.contains(QLatin1String("~:AGC:"), Qt::CaseInsensitive)) {
        name.replace(QLatin1String("~:AGC:"), QLatin1String("~"), Qt::CaseInsensitive);
    } else {
        // The marker goes right after the second tilde: in "~12~Mic" they are at 0 and 3, giving
        // "~12~:AGC:Mic". With fewer than two tildes the name stays as it is.
        const int first = name.indexOf(QLatin1Char('~'));
        const int second = first < 0 ? -1 : name.indexOf(QLatin1Char('~'), first + 1);
        if (second >= 0)
            name.insert(second + 1, QLatin1String(":AGC:"));
    }
    // Signals are left on deliberately: this triggers on_REItemChanged(), which does the saving.
    // An unchanged name raises nothing.
    item->setText(1, name);
}

// Accepting hides the dialog, so the reporting is left to hideEvent(), which covers other ways of
// closing too.
void ceditsedetail::on_btClose_clicked()
{
    accept();
}

void ceditsedetail::showEvent(QShowEvent* event)
{
    // Null until the first hide, so the first showing keeps the restored geometry; later showings
    // return to where the dialog was left.
    if (!m_savedPos.isNull())
        move(m_savedPos);
    // Drops the value from the previous showing, which hideEvent() sets only when something
    // changed.
    setProperty("vertrig", false);
    QDialog::showEvent(event);
}

void ceditsedetail::hideEvent(QHideEvent* event)
{
    m_savedPos = pos();
    saveWindowGeometry(this, QString::number(m_hostId));
    if (m_compositionChanged || m_visibilityChanged) {
        // Set before the signal so that a directly connected receiver can read it from the dialog.
        // It is false when only visibility changed.
        setProperty("vertrig", m_compositionChanged);
        // Both flags are cleared before the signal, so hiding again without new edits reports
        // nothing.
        m_compositionChanged = false;
        m_visibilityChanged = false;
        emit configChanged(m_hostId, 2);
    }
    QDialog::hideEvent(event);
}
