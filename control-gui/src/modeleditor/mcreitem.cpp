/*
 * Builds a dialog that creates, copies or attaches a replaceable module type for one system
 * element type, or edits such an attachment, and stores the result through database procedures.
 * The radio buttons set creationMode, which decides whether the tree and the variables table are
 * shown and which fields can be edited. A change of the tree's current row fills the name and
 * signature fields and the table. OK reaches done, which checks the input of an addition, calls
 * onSave and then closes. Display and saving both take their ids from the tree's hidden column.
 */
#include "mcreitem.h"

#include "monitoringcomplect.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The form's objects carry their names, by which the editor's other parts and its tests find them.
template <class T>
T* withName(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QFrame* boxFrame(const char* name)
{
    auto* f = new QFrame;
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// The module type row and the element type row (invalid for a module row) of a tree index.
void splitIndex(const QModelIndex& current, QModelIndex& moduleRow, QModelIndex& typeRow)
{
    // The tree has two levels, so a valid parent means an element type below its module. On a
    // module row, or with no current row at all, typeRow is invalid and later reads as id 0.
    if (current.parent().isValid()) {
        moduleRow = current.parent();
        typeRow = current;
    } else {
        moduleRow = current;
        typeRow = QModelIndex();
    }
}

// An invalid index yields an empty text, and toInt() on that gives 0, so callers need no check of
// their own. The cell is taken from the same row, whichever column is current.
QString column(const QModelIndex& row, int c) { return row.isValid() ? row.sibling(row.row(), c).data().toString() : QString(); }
} // namespace

// re_type_id picks the look of the dialog, while editMode picks the checks and the procedure. A
// caller has to pass the two in agreement: id 0 with mode 0 to add, a real id with mode 1 to edit.
MCREitem::MCREitem(ZURVDatabase* db, QWidget* parent, int mode, int se_type_id, QString se_type_desc, int re_type_id,
                   QString name, QString sig, int amountValue, int placeValue)
    : QDialog(parent), database(db), editMode(mode), sysElementTypeId(se_type_id), sysElementTypeDesc(se_type_desc),
      remElementTypeId(re_type_id), amount(amountValue), place(placeValue), typeName(name), signature(sig)
{
    setObjectName(QStringLiteral("MCREitem"));
    resize(800, 600);
    auto* gridLayout_5 = withName(new QGridLayout(this), "gridLayout_5");
    auto* gridLayout_1 = withName(new QGridLayout, "gridLayout_1");
    frame = boxFrame("frame");
    auto* verticalLayout = withName(new QVBoxLayout(frame), "verticalLayout");
    radioButton1 = new QRadioButton(tr("Создать новый элемент"));
    radioButton1->setObjectName(QStringLiteral("radioButton1"));
    radioButton1->setChecked(true);
    radioButton2 = new QRadioButton(tr("Сделать копию"));
    radioButton2->setObjectName(QStringLiteral("radioButton2"));
    radioButton3 = new QRadioButton(tr("Добавить существующий"));
    radioButton3->setObjectName(QStringLiteral("radioButton3"));
    verticalLayout->addWidget(radioButton1);
    verticalLayout->addWidget(radioButton2);
    verticalLayout->addWidget(radioButton3);
    auto* frame_2 = boxFrame("frame_2");
    auto* grid = withName(new QGridLayout(frame_2), "gridLayout");
    lineEdit = withName(new QLineEdit, "lineEdit");
    lineEdit_2 = withName(new QLineEdit, "lineEdit_2");
    lineEdit_3 = withName(new QLineEdit, "lineEdit_3");
    lineEdit_4 = withName(new QLineEdit, "lineEdit_4");
    // As long as the module type's columns: a longer text would make the save fail unseen.
    lineEdit->setMaxLength(128);
    lineEdit_2->setMaxLength(32);
    grid->addWidget(withName(new QLabel(tr("Название")), "label"), 0, 0);
    grid->addWidget(lineEdit, 0, 1, 1, 3);
    grid->addWidget(withName(new QLabel(tr("Сигнатура")), "label_2"), 1, 0);
    grid->addWidget(lineEdit_2, 1, 1, 1, 3);
    grid->addWidget(withName(new QLabel(tr("Количество")), "label_3"), 2, 0);
    grid->addWidget(lineEdit_3, 2, 1);
    grid->addWidget(withName(new QLabel(tr("Расположение")), "label_4"), 2, 2);
    grid->addWidget(lineEdit_4, 2, 3);
    gridLayout_1->addWidget(frame, 0, 0);
    gridLayout_1->addWidget(frame_2, 0, 1);
    gridLayout_5->addLayout(gridLayout_1, 0, 0);
    frame_3 = boxFrame("frame_3");
    auto* gridLayout_4 = withName(new QGridLayout(frame_3), "gridLayout_4");
    TreeViewRE = new QTreeView;
    TreeViewRE->setObjectName(QStringLiteral("TreeViewRE"));
    TreeViewRE->header()->hide();
    TreeViewRE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget = new QTableWidget;
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridLayout_4->addWidget(withName(new QLabel(tr("Элемент замены")), "label_5"), 0, 0);
    gridLayout_4->addWidget(TreeViewRE, 1, 0);
    gridLayout_4->addWidget(withName(new QLabel(tr("Переменные мониторинга")), "label_6"), 0, 1);
    gridLayout_4->addWidget(tableWidget, 1, 1);
    auto* gridLayout_2 = withName(new QGridLayout, "gridLayout_2");
    gridLayout_2->addWidget(frame_3, 1, 0);
    gridLayout_5->addLayout(gridLayout_2, 1, 0);
    buttonBox = withName(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttonBox");
    auto* gridLayout_3 = withName(new QGridLayout, "gridLayout_3");
    gridLayout_3->addWidget(buttonBox, 0, 0);
    gridLayout_5->addLayout(gridLayout_3, 2, 0);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connects on_radioButton1_clicked and its two siblings by object name, so the buttons must
    // already be named and be children of the dialog, which the layouts above have seen to.
    QMetaObject::connectSlotsByName(this);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));

    if (re_type_id != 0) {
        setWindowTitle(tr("Редактирование элемента замены: ") + sysElementTypeDesc);
        frame->setEnabled(false);
        frame->hide();
    } else {
        setWindowTitle(tr("Добавление элемента замены: ") + sysElementTypeDesc);
        remElementTypeId = 0;
    }
    populateTreeViewRE();
    // Folds the tree panel away, taking the height from 600 to 600 - 444 = 156. It also clears all
    // four fields, so the caller's values can be set only after it.
    on_radioButton1_clicked();
    lineEdit->setText(typeName);
    lineEdit_2->setText(signature);
    lineEdit_3->setText(QString::number(amount));
    lineEdit_4->setText(QString::number(place));
    installEventFilter(this);
}

MCREitem::~MCREitem() = default;

bool MCREitem::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog filters its own events. Its first activation moves it up by 444 / 2 = 222 pixels,
    // which leaves room below for the panel. Later activations must not move it, or the window
    // would climb each time it regains focus.
    if (watched == this && event->type() == QEvent::WindowActivate && firstActivation) {
        firstActivation = false;
        move(x(), y() - treePanelHeight / 2);
    }
    return QDialog::eventFilter(watched, event);
}

void MCREitem::populateTreeViewRE()
{
    // Both levels use the same three columns: the shown name, a second text, and an id in column
    // 2. That id is a module type's on the top level and an element type's below it, so the level
    // must be known before the id is used.
    model = new QStandardItemModel(0, 3, this);
    QSqlQuery* q = database->dbQuery(
        QStringLiteral("select re_type_id, re_type_desc, signature from tb_removable_element_types order by re_type_id"));
    QList<QList<QStandardItem*>> modules;
    if (q) {
        while (q->next()) {
            QList<QStandardItem*> row{new QStandardItem(q->value(1).toString()), new QStandardItem(q->value(2).toString()),
                                      new QStandardItem(QString::number(q->value(0).toInt()))};
            model->appendRow(row);
            // The model owns the items once they are appended. This list keeps plain pointers to
            // them, so that the second pass can hang the element types below each module after the
            // first query is closed.
            modules << row;
        }
        q->finish();
        delete q;
    }
    for (const auto& m : modules) {
        QSqlQuery* t = database->dbQuery(
            QStringLiteral("select v2.se_type_id, v2.se_type_desc, v1.amount, v1.place, v2.se_type_icon from "
                           "tb_sys_element_complect v1 inner join tb_sys_element_types v2 on v1.se_type_id=v2.se_type_id "
                           "where v1.re_type_id = %1")
                .arg(m.at(2)->text().toInt()));
        // A failed query leaves this module without children and the loop goes on with the next
        // one.
        if (!t)
            continue;
        while (t->next()) {
            auto* name = new QStandardItem(t->value(1).toString());
            QPixmap icon;
            // Empty or unreadable image data makes loadFromData return false, and the row then has
            // no icon.
            if (icon.loadFromData(t->value(4).toByteArray()))
                name->setIcon(QIcon(icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
            m.first()->appendRow({name, new QStandardItem(QStringLiteral("se")),
                                  new QStandardItem(QString::number(t->value(0).toInt()))});
        }
        t->finish();
        delete t;
    }
    TreeViewRE->setModel(model);
    TreeViewRE->resizeColumnToContents(0);
    TreeViewRE->setColumnHidden(1, true);
    TreeViewRE->setColumnHidden(2, true);
    // The selection model comes into being with setModel, so the connection can only be made after
    // it.
    connect(TreeViewRE->selectionModel(), &QItemSelectionModel::currentChanged, this, &MCREitem::onTreeViewRE_RowSelect);
}

void MCREitem::onTreeViewRE_RowSelect(QModelIndex current)
{
    // Without a current row the texts become empty and both ids 0. Amount and place are left
    // alone, because they belong to the attachment and not to the module type.
    QModelIndex moduleRow, typeRow;
    splitIndex(current, moduleRow, typeRow);
    typeName = column(moduleRow, 0);
    signature = column(moduleRow, 1);
    remElementTypeId = column(moduleRow, 2).toInt();
    sourceSysElementTypeId = column(typeRow, 2).toInt();
    // A copy needs a name of its own, as done refuses one that is already stored: "PSU" becomes
    // "PSU - copy". The field holds 128 characters, so a name of 125 plus the 7 of the suffix is
    // cut to 128.
    if (creationMode == 1)
        typeName += QStringLiteral(" - copy");
    lineEdit->setText(typeName);
    lineEdit_2->setText(signature);
    populateParamType(sourceSysElementTypeId, remElementTypeId);
}

void MCREitem::populateParamType(int SysElementID, int RemElementID)
{
    tableWidget->clearSelection();
    tableWidget->disconnect();
    tableWidget->clearContents();
    tableWidget->setRowCount(0);
    // The nine columns follow the order of the select list below and are filled by position; 0 to
    // 2 are shown, 3 to 8 are hidden. Another selected column means changing the count, the hidden
    // range and the fill loop together.
    tableWidget->setColumnCount(9);
    tableWidget->setShowGrid(true);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setHorizontalHeaderLabels({tr("ID"), tr("Переменная"), tr("OID")});
    tableWidget->setColumnWidth(0, 40);
    tableWidget->setColumnWidth(1, 160);
    for (int c = 3; c <= 8; ++c)
        tableWidget->setColumnHidden(c, true);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->verticalHeader()->hide();
    QSqlQuery* q = database->dbQuery(
        QStringLiteral("select param_type_id,description,oid,oid_by_place,scan_step,is_trap_oid,method,timeout,"
                       "retry_count from tb_snmp_params where se_type_id = %1 and re_type_id = %2")
            .arg(SysElementID)
            .arg(RemElementID));
    if (!q)
        return;
    while (q->next()) {
        const int row = tableWidget->rowCount();
        tableWidget->insertRow(row);
        for (int c = 0; c < 9; ++c)
            tableWidget->setItem(row, c, new QTableWidgetItem(q->value(c).toString()));
    }
    q->finish();
    delete q;
}

void MCREitem::on_radioButton1_clicked()
{
    creationMode = 0;
    lineEdit->setEnabled(true);
    lineEdit_2->setEnabled(true);
    for (QLineEdit* e : {lineEdit, lineEdit_2, lineEdit_3, lineEdit_4})
        e->clear();
    // The 444 pixels may be taken off only while the panel is counted in the height, so a second
    // click on the same button does not shrink the window again.
    if (!frame_3->isHidden())
        setFixedSize(800, height() - treePanelHeight);
    frame_3->hide();
}

void MCREitem::on_radioButton2_clicked() { showTreePanel(1); }

void MCREitem::on_radioButton3_clicked() { showTreePanel(2); }

void MCREitem::showTreePanel(int mode)
{
    // The mode is set before the row is read again: only a copy gets the " - copy" name.
    creationMode = mode;
    // An existing module type keeps its stored name and signature, so these fields are locked for
    // it, while a copy may change them. Amount and place stay editable in both cases.
    lineEdit->setEnabled(mode == 1);
    lineEdit_2->setEnabled(mode == 1);
    // Switching between copy and existing moves no selection and so sends no signal; reading the
    // current row again adds or removes the name's suffix.
    onTreeViewRE_RowSelect(TreeViewRE->currentIndex());
    if (frame_3->isHidden())
        setFixedSize(800, height() + treePanelHeight);
    frame_3->show();
}

// QDialog's accept and reject both end here, so the checks sit in one place. Returning without
// calling QDialog::done keeps the dialog open with its input.
void MCREitem::done(int r)
{
    if (r != QDialog::Accepted) {
        QDialog::done(r);
        return;
    }
    // Only additions are checked: when editing, the count would include the type's own unchanged
    // name.
    if (editMode == 0) {
        const QString name = lineEdit->text();
        bool refused = name.isEmpty();
        // Both sides are lowered, so "Fan" clashes with a stored "FAN". If the query cannot be
        // run, only an empty name is refused.
        if (QSqlQuery* q = database->dbExec(
                QStringLiteral("select count(*) from tb_removable_element_types where lower(re_type_desc) = ?"),
                QVariantList{name.toLower()})) {
            if (q->next() && q->value(0).toInt() > 0)
                refused = true;
            q->finish();
            delete q;
        }
        // An existing type is bound to have a stored name, so the clash matters only for a new
        // type or a copy.
        if (creationMode != 2 && refused) {
            MonitoringComplect::inform(this, tr("Сообщение"), tr("Недопустимое название элемента замены!"));
            return;
        }
        // Attaching "existing" without a chosen module type would create a new, unnamed one.
        if (creationMode == 2 && !TreeViewRE->currentIndex().isValid()) {
            MonitoringComplect::inform(this, tr("Сообщение"), tr("Выберите элемент замены!"));
            return;
        }
    }
    onSave();
    QDialog::done(r);
}

void MCREitem::onSave()
{
    // The widgets hold the final values, so the members are read from them again. An empty or
    // non-numeric amount or place becomes 0.
    typeName = lineEdit->text();
    signature = lineEdit_2->text();
    amount = lineEdit_3->text().toInt();
    place = lineEdit_4->text().toInt();
    QModelIndex moduleRow, typeRow;
    splitIndex(TreeViewRE->currentIndex(), moduleRow, typeRow);
    const int sourceModule = column(moduleRow, 2).toInt();
    const int sourceType = column(typeRow, 2).toInt();

    // Runs one statement and releases its query. Without a result pointer, success means that the
    // statement ran; with one, a row must have come back as well, since its first value is needed.
    auto call = [this](const QString& sql, const QVariantList& values, QVariant* result) {
        QSqlQuery* q = database->dbExec(sql, values);
        if (!q)
            return false;
        bool row = q->next();
        if (row && result)
            *result = q->value(0);
        q->finish();
        delete q;
        return result ? row : true;
    };
    if (editMode == 1) {
        if (call(QStringLiteral("execute procedure ME_REMOVABLE_ELEMENT_TYPE_EDT(?,?,?,?,?,?)"),
                 {sysElementTypeId, remElementTypeId, typeName, signature, amount, place}, nullptr))
            emit RemElementTypeChange(-1);
        return;
    }
    // Only an existing type sends its id: choosing module 12 passes 12, while a new type or a copy
    // passes 0. The id returned by the procedure then replaces it.
    remElementTypeId = creationMode == 2 ? sourceModule : 0;
    QVariant newId;
    if (!call(QStringLiteral("execute procedure ME_REMOVABLE_ELEMENT_TYPE_ADD(?,?,?,?,?,?)"),
              {sysElementTypeId, remElementTypeId, typeName, signature, amount, place}, &newId))
        return;
    remElementTypeId = newId.toInt();
    // This has to follow the addition, whose returned id is part of the target. The source is the
    // pair chosen in the tree; a module row chosen without an element type passes 0 as the source
    // type.
    if (creationMode != 0)
        call(QStringLiteral("execute procedure ME_REMOVABLE_ELEMENT_PARAM_COPY(?,?,?,?)"),
             {sysElementTypeId, remElementTypeId, sourceType, sourceModule}, nullptr);
    emit RemElementTypeChange(-1);
}
