/*
 * Adds a module to an element type or edits one it already has. When adding, a tree of the other
 * types' modules and of modules in no type serves as a source: choosing a row fills the fields and
 * two tables with details. The id field carries the decision between reuse and creation, because
 * onSave reads it back: a number reuses that module, while NEW asks for a new one. Typing in the
 * name or signature switches the field to NEW. An optional last step copies the variables of the
 * chosen module, and it needs the id returned by the add.
 */
#include "mcitem.h"

#include "monitoringcomplect.h"
#include "queryrows.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Background of the id field while a new module is to be created; kExistingStyle takes over when
// an existing module is chosen.
const char* const kNewStyle = "QLineEdit { background: rgb(94,252,54); } ";
const char* const kExistingStyle = "QLineEdit { background: rgb(255,255,255); } ";

// Bytes that cannot be read as an image give an empty icon, so the row still appears, only without
// a picture. The aspect ratio is ignored: a 32 by 16 image is squeezed to 16 by 16.
QIcon smallIcon(const QByteArray& bytes)
{
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes))
        return QIcon();
    return QIcon(pixmap.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Sets the column order for the whole tree: text, signature, id. idOfRow and
// onTreeViewRE_RowSelect read the columns by these positions. The items belong to the model once
// the row is appended.
QList<QStandardItem*> treeRow(const QString& text, const QString& signature, const QString& id)
{
    return {new QStandardItem(text), new QStandardItem(signature), new QStandardItem(id)};
}

// Column 2 of the index's row as an integer; 0 when the row or the cell is missing or empty.
int idOfRow(const QModelIndex& index)
{
    return index.isValid() ? index.sibling(index.row(), 2).data().toString().toInt() : 0;
}

// Brings a table back to an empty state so that it can be filled again for another selection.
// Hidden columns are left to the caller.
void resetTable(QTableWidget* t, const QStringList& headers, int columns)
{
    t->clearSelection();
    // Drops the connections made to the table's signals, so a listener has to be connected after
    // this call and again after each refill.
    t->disconnect();
    t->clearContents();
    t->setRowCount(0);
    t->setColumnCount(columns);
    t->setShowGrid(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setHorizontalHeaderLabels(headers);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
}
} // namespace

// Two arguments steer the mode separately: reTypeId decides how the dialog looks, editFlag which
// procedure onSave calls. Callers have to pass them in agreement, a nonzero reTypeId together with
// a nonzero editFlag.
MCitem::MCitem(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int editFlag, int seTypeId,
               int reTypeId, QString reTypeDesc, QString sig, int amountValue, int placeValue)
    : QDialog(parent), database(db), eventDictionary(dictionary), edit(editFlag), se_type_id(seTypeId),
      amount(amountValue), place(placeValue), re_type_desc(reTypeDesc), signature(sig)
{
    setObjectName(QStringLiteral("MCitem"));
    resize(769, 602);
    setWindowTitle(QStringLiteral("Dialog"));
    auto* verticalLayout_5 = new QVBoxLayout(this);

    auto* gridLayout_3 = new QGridLayout;
    lineEdit = new QLineEdit;
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit_2 = new QLineEdit;
    lineEdit_2->setObjectName(QStringLiteral("lineEdit_2"));
    // As long as the module type's columns: a longer text would make the save fail unseen.
    lineEdit->setMaxLength(128);
    lineEdit_2->setMaxLength(32);
    lineEdit_3 = new QLineEdit;
    lineEdit_3->setObjectName(QStringLiteral("lineEdit_3"));
    lineEdit_3->setReadOnly(true);
    lineEdit_3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineEdit_3->setFixedWidth(40);
    gridLayout_3->addWidget(namedLabel(tr("Название"), "label"), 0, 0);
    gridLayout_3->addWidget(lineEdit, 0, 1);
    gridLayout_3->addWidget(namedLabel(tr("ID"), "label_3"), 0, 2);
    gridLayout_3->addWidget(lineEdit_3, 0, 3);
    gridLayout_3->addWidget(namedLabel(tr("Сигнатура"), "label_2"), 1, 0);
    gridLayout_3->addWidget(lineEdit_2, 1, 1, 1, 3);
    verticalLayout_5->addLayout(gridLayout_3);

    auto* gridLayout_2 = new QGridLayout;
    lineEdit_4 = new QLineEdit;
    lineEdit_4->setObjectName(QStringLiteral("lineEdit_4"));
    lineEdit_4->setFixedWidth(40);
    lineEdit_5 = new QLineEdit;
    lineEdit_5->setObjectName(QStringLiteral("lineEdit_5"));
    lineEdit_5->setFixedWidth(40);
    gridLayout_2->addWidget(namedLabel(tr("Количество / Расположение"), "label_5"), 0, 0);
    gridLayout_2->addWidget(lineEdit_4, 0, 1);
    gridLayout_2->addWidget(lineEdit_5, 0, 2);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    verticalLayout_5->addLayout(gridLayout_2);

    auto* gridLayout = new QGridLayout;
    label_4 = new QLabel(tr("Выбор элемента замены"));
    label_4->setObjectName(QStringLiteral("label_4"));
    TreeViewRE = new QTreeView;
    TreeViewRE->setObjectName(QStringLiteral("TreeViewRE"));
    TreeViewRE->header()->hide();
    TreeViewRE->setWordWrap(false);
    TreeViewRE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabWidget = new QTabWidget;
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* tabLayout = new QVBoxLayout(tab);
    tableWidget = new QTableWidget;
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    checkBox = new QCheckBox(tr("Копировать переменные"));
    checkBox->setObjectName(QStringLiteral("checkBox"));
    tabLayout->addWidget(tableWidget);
    tabLayout->addWidget(checkBox);
    auto* tab_2 = new QWidget;
    tab_2->setObjectName(QStringLiteral("tab_2"));
    auto* tab2Layout = new QVBoxLayout(tab_2);
    tableWidget_2 = new QTableWidget;
    tableWidget_2->setObjectName(QStringLiteral("tableWidget_2"));
    tab2Layout->addWidget(tableWidget_2);
    tabWidget->addTab(tab, tr("Переменные мониторинга"));
    tabWidget->addTab(tab_2, tr("Входит в состав"));
    tabWidget->setCurrentIndex(0);
    // Both page titles stay readable: the tab bar asks for their width instead of scrolling.
    tabWidget->setUsesScrollButtons(false);
    gridLayout->addWidget(label_4, 0, 0);
    gridLayout->addWidget(TreeViewRE, 1, 0);
    gridLayout->addWidget(tabWidget, 0, 1, 2, 1);
    gridLayout->setColumnStretch(0, 3);
    gridLayout->setColumnStretch(1, 2);
    verticalLayout_5->addLayout(gridLayout);

    auto* horizontalLayout = new QHBoxLayout;
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout->addWidget(buttonBox);
    verticalLayout_5->addLayout(horizontalLayout);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(lineEdit, lineEdit_2);
    setTabOrder(lineEdit_2, lineEdit_4);
    setTabOrder(lineEdit_4, lineEdit_5);
    setTabOrder(lineEdit_5, TreeViewRE);
    setTabOrder(TreeViewRE, tableWidget);
    setTabOrder(tableWidget, checkBox);
    setTabOrder(checkBox, lineEdit_3);
    setTabOrder(lineEdit_3, tabWidget);
    setTabOrder(tabWidget, buttonBox);
    setTabOrder(buttonBox, tableWidget_2);

    // OK keeps the button box's accept: the dialog closes first, then saves.
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    ok->setText(tr("OK"));
    cancel->setText(tr("Отмена"));
    connect(ok, &QPushButton::clicked, this, &MCitem::onSave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // An existing module needs no source, so the tree, its label and the tabs are hidden. Deleting
    // the emptied layout removes its space but not the widgets, which remain children of the
    // dialog. They must stay alive, since populateTreeViewRE still fills the tree and onSave still
    // reads its current row.
    if (reTypeId != 0) {
        re_type_id = reTypeId;
        setWindowTitle(tr("Редактирование элемента замены"));
        TreeViewRE->hide();
        label_4->hide();
        tabWidget->hide();
        verticalLayout_5->removeItem(gridLayout);
        delete gridLayout;
        setFixedHeight(140);
    } else {
        re_type_id = 0;
        setWindowTitle(tr("Добавление элемента замены"));
    }
    lineEdit->setText(re_type_desc);
    lineEdit_2->setText(signature);
    // Shows 0 in add mode until a row is chosen or a key is typed; onSave treats 0 and NEW alike.
    lineEdit_3->setText(QString::number(re_type_id));
    lineEdit_4->setText(QString::number(amount));
    lineEdit_5->setText(QString::number(place));
    // The filter sees key events of these two fields only. Filling them with setText from a tree
    // selection raises no key event, so a chosen module keeps its id.
    lineEdit->installEventFilter(this);
    lineEdit_2->installEventFilter(this);
    populateTreeViewRE();
}

MCitem::~MCitem() = default;

// The text matters as well as the colour: onSave compares it and sends id 0 when it finds NEW.
void MCitem::markNew()
{
    lineEdit_3->setText(QStringLiteral("NEW"));
    lineEdit_3->setStyleSheet(QString::fromLatin1(kNewStyle));
}

// While adding, the release of any key in the name or signature field counts, arrow keys included.
// With an existing module re_type_id is not 0 and the id field stays as it is. The event itself is
// passed on to the base class.
bool MCitem::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == lineEdit || watched == lineEdit_2) && event->type() == QEvent::KeyRelease && re_type_id == 0)
        markNew();
    return QDialog::eventFilter(watched, event);
}

// Each type becomes a top row with its modules below, followed by a group for modules that belong
// to no type. The depth of a row matters later: a row with a parent is a module, a row without one
// is a heading.
void MCitem::populateTreeViewRE()
{
    model = new QStandardItemModel(0, 3, this);
    const auto types = takeQueryRows(
        database->dbQuery(QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types "
                                         "order by se_type_id")));
    for (const QVariantList& t : types) {
        const int typeId = t.value(0).toInt();
        // The type being edited is left out, so its own modules are not offered as a source.
        if (typeId == se_type_id)
            continue;
        QList<QStandardItem*> typeRow = treeRow(t.value(1).toString(), QString(), QString::number(typeId));
        typeRow.first()->setIcon(smallIcon(t.value(2).toByteArray()));
        model->appendRow(typeRow);
        const auto modules = takeQueryRows(database->dbQuery(
            QStringLiteral("select v2.re_type_id, v2.re_type_desc, v2.signature, v1.amount, v1.place from "
                           "tb_sys_element_complect v1 inner join tb_removable_element_types v2 on "
                           "v1.re_type_id=v2.re_type_id where v1.se_type_id = %1")
                .arg(typeId)));
        for (const QVariantList& m : modules)
            typeRow.first()->appendRow(
                treeRow(m.value(1).toString(), m.value(2).toString(), QString::number(m.value(0).toInt())));
    }
    TreeViewRE->setModel(model);

    // The group has an empty id, which idOfRow turns into 0. A module below it therefore has
    // parent id 0 when its variables are looked up.
    QList<QStandardItem*> freeRow = treeRow(tr("Свободные элементы"), QString(), QString());
    model->appendRow(freeRow);
    // The left join keeps modules without a matching composition row, and the null test then keeps
    // only those.
    const auto free = takeQueryRows(database->dbQuery(QStringLiteral(
        "select v1.re_type_id, v1.re_type_desc, v1.signature, v2.amount, v2.place from tb_removable_element_types v1 "
        "left join tb_sys_element_complect v2 on v1.re_type_id = v2.re_type_id where v2.re_type_id is null")));
    for (const QVariantList& m : free)
        freeRow.first()->appendRow(
            treeRow(m.value(1).toString(), m.value(2).toString(), QString::number(m.value(0).toInt())));

    TreeViewRE->resizeColumnToContents(0);
    // The id column is hidden from view but can still be read through sibling().
    TreeViewRE->setColumnHidden(2, true);
    // Has to follow setModel, which creates the selection model connected here.
    connect(TreeViewRE->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MCitem::onTreeViewRE_RowSelect);
}

// A module row offers itself for reuse with its own id. A top row only lends its text as a
// starting name, so the id field goes to NEW.
void MCitem::onTreeViewRE_RowSelect(QModelIndex current)
{
    lineEdit->setText(current.sibling(current.row(), 0).data().toString());
    lineEdit_2->setText(current.sibling(current.row(), 1).data().toString());
    const QModelIndex parentRow = current.parent();
    if (parentRow.isValid()) {
        lineEdit_3->setText(current.sibling(current.row(), 2).data().toString());
        lineEdit_3->setStyleSheet(QString::fromLatin1(kExistingStyle));
    } else {
        markNew();
    }
    // For module 15 under type 4 this lists the variables stored for the pair 4 and 15. The same
    // module under another type can have different ones.
    populateParamType(idOfRow(parentRow), idOfRow(current));
    populateElementType(idOfRow(current));
}

// Table columns follow the order of the query's columns, so a change to the select list also moves
// what the user sees. Only id, description and OID are visible; columns 3 to 8 are filled but
// hidden.
void MCitem::populateParamType(int SysElementID, int RemElementID)
{
    QTableWidget* t = tableWidget;
    resetTable(t, {tr("ID"), tr("Переменная"), tr("OID")}, 9);
    for (int c = 3; c <= 8; ++c)
        t->setColumnHidden(c, true);
    t->setColumnWidth(0, 40);
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select param_type_id,description,oid,oid_by_place,scan_step,is_trap_oid,method,timeout,"
                       "retry_count from tb_snmp_params where se_type_id = %1 and re_type_id = %2")
            .arg(SysElementID)
            .arg(RemElementID)));
    for (const QVariantList& r : rows) {
        const int row = t->rowCount();
        t->insertRow(row);
        for (int c = 0; c < 9; ++c)
            t->setItem(row, c, new QTableWidgetItem(r.value(c).toString()));
    }
    // The id column keeps its width unless the ids need more.
    t->resizeColumnToContents(0);
    // Ids that need 25 px leave the column at 40, ids that need 55 px widen it to 55.
    t->setColumnWidth(0, qMax(40, t->columnWidth(0)));
}

// Lists the element types that contain the given module, so the user can see where it is already
// in use.
void MCitem::populateElementType(int RemElementID)
{
    QTableWidget* t = tableWidget_2;
    resetTable(t, {tr("ID"), tr("Комплект")}, 2);
    t->setColumnWidth(0, 40);
    t->setColumnHidden(0, true);
    t->setIconSize(QSize(16, 16));
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select v1.se_type_id,v1.se_type_desc,v1.se_type_icon from tb_sys_element_types v1 inner join "
                       "tb_sys_element_complect v2 on v1.se_type_id = v2.se_type_id where v2.re_type_id = %1")
            .arg(RemElementID)));
    for (const QVariantList& r : rows) {
        const int row = t->rowCount();
        t->insertRow(row);
        t->setItem(row, 0, new QTableWidgetItem(r.value(0).toString()));
        auto* name = new QTableWidgetItem(r.value(1).toString());
        name->setIcon(smallIcon(r.value(2).toByteArray()));
        t->setItem(row, 1, name);
    }
}

void MCitem::onSave()
{
    // Remembers the tree row as the source for the variable copy. It still names the chosen module
    // after typing has turned the id field to NEW, so a new module can start with the variables of
    // an existing one.
    const QModelIndex current = TreeViewRE->currentIndex();
    const int chosenId = idOfRow(current);
    const int chosenParentId = idOfRow(current.parent());

    // An edit ends in this branch, and the signal goes out only if releaseQuery reports success.
    if (edit != 0) {
        QSqlQuery* q = database->dbExec(QStringLiteral("execute procedure ME_REMOVABLE_ELEMENT_TYPE_EDT(?,?,?,?,?,?)"),
                                        QVariantList{se_type_id, re_type_id, lineEdit->text(), lineEdit_2->text(),
                                                     lineEdit_4->text().toInt(), lineEdit_5->text().toInt()});
        if (releaseQuery(q))
            emit RemElementTypeChange(-1);
        return;
    }
    // With "15" in the field the add is called for module 15; with NEW it is called with id 0.
    re_type_id = lineEdit_3->text() == QLatin1String("NEW") ? 0 : lineEdit_3->text().toInt();
    // Quantity and location go as typed: a text that is no number makes the call fail, storing nothing.
    const auto rows = takeQueryRows(
        database->dbExec(QStringLiteral("execute procedure ME_REMOVABLE_ELEMENT_TYPE_ADD(?,?,?,?,?,?)"),
                         QVariantList{se_type_id, re_type_id, lineEdit->text(), lineEdit_2->text(), lineEdit_4->text(),
                                      lineEdit_5->text()}));
    // Without a returned row there is no module id to copy to, so neither the copy nor the signal
    // follows.
    if (rows.isEmpty())
        return;
    // Must be taken over before the copy, which uses it as the target. Adding to type 9 from
    // module 15 under type 4, with 31 returned, copies with the arguments 9, 31, 4, 15.
    re_type_id = rows.first().value(0).toInt();
    if (checkBox->checkState() != Qt::Unchecked)
        releaseQuery(database->dbExec(QStringLiteral("execute procedure ME_REMOVABLE_ELEMENT_PARAM_COPY(?,?,?,?)"),
                                      QVariantList{se_type_id, re_type_id, chosenParentId, chosenId}));
    // Sent after the copy call, so receivers that reread the database on this signal do so once
    // that call has returned.
    emit RemElementTypeChange(-1);
}
