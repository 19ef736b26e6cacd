/*
 * Runs the dialog that edits the monitoring model: system element types, their modules and
 * variables, and the indicators built on those variables. The tables form two cascades,
 * tableWidget_1 to 2 to 3 and tableWidget_4 to 5, where a new current row in one table refills the
 * next from the database. Refills start with clearTable, which also cuts the table's signals, so
 * the populate methods reconnect them. The shared buttons choose their target by focusObjectOld,
 * the widget that had the focus before the button. Edits go through modal dialogs whose signals
 * call the populate methods again, while deletes run stored procedures directly.
 */
#include "monitoringcomplect.h"

#include "appstate.h"
#include "mccomplect.h"
#include "mcindicator.h"
#include "mcindparam.h"
#include "mcparam.h"
#include "mcreitem.h"
#include "monitoringcomplectform.h"
#include "queryrows.h"
#include "sourcehighlighter.h"
#include "yesnoquestion.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

namespace {

const char* const kHeaderStyle = "QHeaderView::section { background-color:rgb(238,238,238);font-weight: normal; }";
const char* const kLabelBold = "font-weight: bold; color: #1c32aa;";
const char* const kLabelNormal = "font-weight: normal; color: black;";

// A cell without an item, or a row outside the table such as -1, reads as an empty string, so a
// following toInt() yields 0 instead of dereferencing null.
QString cellText(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// The current row, or row 0 when there is none; -1 for an empty table.
int rowOrFirst(QTableWidget* table)
{
    if (table->rowCount() == 0)
        return -1;
    return table->currentRow() >= 0 ? table->currentRow() : 0;
}

// The id column keeps its width unless the ids need more.
void fitIdColumn(QTableWidget* table, int width)
{
    // Fits to the contents first and then raises the result to the minimum: with width 40,
    // contents of 32 px end at 40 and contents of 55 px stay at 55.
    table->resizeColumnToContents(0);
    if (table->columnWidth(0) < width)
        table->setColumnWidth(0, width);
}

// selectRow also moves the current cell, so a connected currentCellChanged slot refills the
// dependent table from here. A row outside the table, such as -1 after the last row was deleted,
// selects nothing, and the table still takes the focus.
void selectAndFocus(QTableWidget* table, int row)
{
    table->selectRow(row);
    table->setFocus(Qt::OtherFocusReason);
}

} // namespace

// The order matters: setupUi creates the widgets used by everything below, the signal connections
// precede the first fill, and sorting is switched on for all tables only once they are filled.
MonitoringComplect::MonitoringComplect(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent)
    : QDialog(parent), ui(new Ui_MonitoringComplect), database(db), eventDictionary(dictionary)
{
    setProperty("hostid", -1);
    ui->setupUi(this);

    editorTitle = tr("Редактор мониторинга");
    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, editorTitle));

    if (parent)
        resize(parent->width(), parent->height());
    move(-8, -4);

    new SourceHighlighter(ui->textEdit->document());
    new SourceHighlighter(ui->textEdit_2->document());
    new SourceHighlighter(ui->textEdit_4->document());

    ui->splitter->setStretchFactor(0, 18);
    ui->splitter->setStretchFactor(1, 22);
    ui->splitter->setStretchFactor(2, 20);
    ui->splitter_2->setStretchFactor(0, 10);
    ui->splitter_2->setStretchFactor(1, 20);
    ui->splitter_3->setStretchFactor(0, 9);
    ui->splitter_3->setStretchFactor(1, 20);

    // These slots take the new row but work from the table's own current row. clearTable drops the
    // connections on each refill, so the populate methods have to make them again.
    connect(ui->tableWidget_1, &QTableWidget::currentCellChanged, this, &MonitoringComplect::populateRemElementType);
    connect(ui->tableWidget_2, &QTableWidget::currentCellChanged, this, &MonitoringComplect::populateParamType);
    connect(ui->tableWidget_4, &QTableWidget::currentCellChanged, this, &MonitoringComplect::populateIndParamType);
    // This signal is application-wide, so focus changes in the child dialogs reach FocusObjectMemo
    // as well, not only those in this window.
    connect(qApp, &QApplication::focusChanged, this, &MonitoringComplect::FocusObjectMemo);
    // Slots run in the order they were connected, so the type list is refilled before treeView_3
    // and the system tree.
    connect(this, &MonitoringComplect::SysElementTypeChange, this, &MonitoringComplect::populateSysElementType);
    connect(this, &MonitoringComplect::RemElementTypeChange, this, &MonitoringComplect::populateRemElementType);
    connect(this, &MonitoringComplect::SysElementTypeChange, this, &MonitoringComplect::populate_treeView_3);
    connect(this, &MonitoringComplect::SysElementTypeChange, this, &MonitoringComplect::populateSystemTree);
    connect(this, &MonitoringComplect::EventLanguageChange, this, &MonitoringComplect::populateEventLanguage);
    connect(this, &MonitoringComplect::EventLanguageChange, this, &MonitoringComplect::populatetableWidget_11);

    const QList<QTableWidget*> tables{ui->tableWidget_1, ui->tableWidget_2, ui->tableWidget_3, ui->tableWidget_4,
                                      ui->tableWidget_5, ui->tableWidget_6, ui->tableWidget_7, ui->tableWidget_8,
                                      ui->tableWidget_11, ui->tableWidget_12};
    for (QTableWidget* t : tables)
        t->horizontalHeader()->setStyleSheet(QString::fromLatin1(kHeaderStyle));

    // This call cascades through populateRemElementType and populateParamType, so it fills the
    // first three tables at once.
    populateSysElementType();
    populateIndicatorType(0);
    populateEventLanguage();
    populatetableWidget_11();
    populateSystemTree();
    ui->tableWidget_1->selectRow(0);
    ui->tableWidget_1->setFocus(Qt::OtherFocusReason);

    // button() returns null when the form's button box has no Close button, hence the test.
    if (QPushButton* close = ui->buttonBox->button(QDialogButtonBox::Close))
        close->setText(tr("Закрыть"));

    // Cells are display only, since changes go through the record dialogs. It also keeps a double
    // click, which opens such a dialog, from starting an in-place edit.
    for (QTableWidget* t : tables)
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->treeView_3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->treeView_4->setEditTriggers(QAbstractItemView::NoEditTriggers);

    populate_treeView_3();
    populate_treeView_4();

    ui->splitter_5->setHandleWidth(2);
    ui->splitter_5->setStretchFactor(0, 2);
    ui->splitter_5->setStretchFactor(1, 1);

    // FocusObjectName uses both timers on a focus change, so they must exist before the dialog is
    // shown. They are only created here; starting them is left to the focus handling.
    timerSysObject = new QTimer(this);
    timerIndicator = new QTimer(this);
    connect(timerSysObject, &QTimer::timeout, this, &MonitoringComplect::refresh_Monitoring_SysObject);
    connect(timerIndicator, &QTimer::timeout, this, &MonitoringComplect::refresh_Monitoring_Indicator);

    for (QTableWidget* t : tables)
        t->setSortingEnabled(true);

    // A range of 0 to 0 makes the bar a busy indicator without a percentage; it stays hidden until
    // it is needed.
    ui->progressBar->setRange(0, 0);
    ui->progressBar->reset();
    ui->progressBar->hide();
    ui->groupBox->setStyleSheet(QStringLiteral("QGroupBox{border: 1px solid gray;}"));
}

// The application object outlives the dialog, so its focusChanged signal is cut first: focus
// moving during teardown would otherwise enter FocusObjectMemo after the timers and ui are gone.
// Deleting the timers by hand is compatible with their parent, because a deleted child removes
// itself from it. Deleting ui frees only the structure of pointers; the widgets go with the
// dialog.
MonitoringComplect::~MonitoringComplect()
{
    disconnect(qApp, nullptr, this, nullptr);
    timerSysObject->stop();
    timerIndicator->stop();
    delete timerSysObject;
    delete timerIndicator;
    delete ui;
}

bool MonitoringComplect::askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    return askYesNoQuestion(parent, title, text, tr("Да"), tr("Нет"));
}

void MonitoringComplect::inform(QWidget* parent, const QString& title, const QString& text)
{
    // exec() blocks until the box is closed, so callers continue, for example with a refill, only
    // after the user has read the message.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.exec();
}

// Must run before appendRow, which drops values beyond the column count. The column count itself
// is set before the labels so that each label has a column.
void MonitoringComplect::setupTable(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setShowGrid(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
}

// The argument-less disconnect() removes every connection from the table's signals. Without it,
// removing the current row would emit currentCellChanged and start a refill of the dependent table
// in the middle of this one. Whoever calls this has to reconnect what the table still needs.
void MonitoringComplect::clearTable(QTableWidget* table)
{
    table->clearSelection();
    table->disconnect();
    table->clearContents();
    table->setRowCount(0);
}

// Sorting must be off while rows are appended: with it on, setting the cell of the sorted column
// can move the row at once, and the remaining cells would then land in a different row.
void MonitoringComplect::appendRow(QTableWidget* table, const QVariantList& values)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < values.size() && c < table->columnCount(); ++c) {
        auto* item = new QTableWidgetItem;
        // The id is stored as a number so that the column sorts numerically, 9 before 10; as text
        // "10" would come before "9". A null id becomes 0.
        if (c == 0)
            item->setData(Qt::DisplayRole, values.at(0).toInt());
        else
            item->setText(values.at(c).isNull() ? QString() : values.at(c).toString());
        table->setItem(row, c, item);
    }
}

// Returns 0 for a negative row, a missing item or text that is not a number. The delete handlers
// therefore require an id above 0 before they touch the database.
int MonitoringComplect::idAt(QTableWidget* table, int row)
{
    return row < 0 ? 0 : cellText(table, row, 0).toInt();
}

// ---- focus tracking and tabs --------------------------------------------------------------------

void MonitoringComplect::FocusObjectMemo(QWidget* old, QWidget* now)
{
    // Remembers the widget that is losing the focus. When a click moves the focus from
    // tableWidget_2 to pushButton_2, the name stored here is "tableWidget_2", and the click
    // handler then knows which table to act on.
    if (old)
        focusObjectOld = old->objectName();
    // The focus has left the application. The button states and timers stay as they are, and when
    // the focus returns with no old widget the remembered name is kept.
    if (!now)
        return;
    focusObjectNow = now->objectName();
    // pushButton and pushButton_3 are disabled while the variables table has the focus and enabled
    // again as soon as another widget gets it.
    const bool onVariables = focusObjectNow == QLatin1String("tableWidget_3");
    ui->pushButton->setEnabled(!onVariables);
    ui->pushButton_3->setEnabled(!onVariables);
    const bool onLiveTable = focusObjectNow == QLatin1String("tableWidget_7");
    ui->pushButton_14->setEnabled(onLiveTable);
    ui->pushButton_15->setEnabled(onLiveTable);
    ui->pushButton_16->setEnabled(onLiveTable);
    FocusObjectName(now);
}

// Accepts null, which clears the remembered name, sets all captions to normal and stops both
// timers.
void MonitoringComplect::FocusObjectName(QWidget* now)
{
    focusObjectNow = now ? now->objectName() : QString();
    struct Caption {
        const char* table;
        QLabel* label;
        QString groupTitle;
    };
    // An empty group title means that focusing the table highlights its label but leaves the group
    // box title as it was.
    const Caption captions[] = {
        {"tableWidget_1", ui->label, tr("Системный объект")},
        {"tableWidget_2", ui->label_2, tr("Элемент замены")},
        {"tableWidget_3", ui->label_3, tr("Переменная мониторинга")},
        {"tableWidget_4", ui->label_4, QString()},
        {"tableWidget_5", ui->label_5, QString()},
    };
    // Each pass restyles all captions, so at most one is bold; when a button has the focus, none
    // is.
    for (const Caption& c : captions) {
        if (focusObjectNow == QLatin1String(c.table)) {
            c.label->setStyleSheet(QString::fromLatin1(kLabelBold));
            if (!c.groupTitle.isEmpty())
                ui->groupBox->setTitle(c.groupTitle);
        } else {
            c.label->setStyleSheet(QString::fromLatin1(kLabelNormal));
        }
    }

    const bool monitoring = ui->checkBox_4->isChecked();
    const QStringList objectView{QStringLiteral("treeView_3"), QStringLiteral("tableWidget_7"), QStringLiteral("tab_7")};
    if (objectView.contains(focusObjectNow)) {
        // Starting only an inactive timer keeps its rhythm while the focus moves between these
        // views: 4 s into the 5000 ms interval, going from treeView_3 to tableWidget_7 leaves 1 s
        // to the next refresh.
        if (!timerSysObject->isActive() && monitoring)
            timerSysObject->start(5000);
    } else if (timerSysObject->isActive()) {
        timerSysObject->stop();
    }
    const QStringList indicatorView{QStringLiteral("treeView_4"), QStringLiteral("tableWidget_8"), QStringLiteral("tab_8")};
    // start() on a running timer restarts it, so here each focus change between the indicator
    // views begins a new 5 s wait. Leaving the views, or moving between them with the box
    // unchecked, stops it.
    if (indicatorView.contains(focusObjectNow) && monitoring)
        timerIndicator->start(5000);
    else
        timerIndicator->stop();
}

void MonitoringComplect::on_tabWidget_1_currentChanged(int index)
{
    // Tabs 1, 2 and 4 are read again from the database whenever they are opened and begin at their
    // first row, so an earlier selection is not kept. Other tabs are left untouched.
    switch (index) {
    case 1:
        populateSysElementType();
        selectAndFocus(ui->tableWidget_1, 0);
        break;
    case 2:
        populateIndicatorType(0);
        selectAndFocus(ui->tableWidget_4, 0);
        break;
    case 4:
        populateEventLanguage();
        selectAndFocus(ui->tableWidget_6, 0);
        break;
    default:
        break;
    }
}

// ---- element types, module types, variables ------------------------------------------------------

void MonitoringComplect::populateSysElementType()
{
    // The dependent tables are emptied along with the type list, so no modules or variables of a
    // former type remain if the query returns no rows. Sorting goes off here because appendRow
    // relies on it.
    for (QTableWidget* t : {ui->tableWidget_3, ui->tableWidget_2, ui->tableWidget_1}) {
        clearTable(t);
        t->setSortingEnabled(false);
    }
    QTableWidget* t = ui->tableWidget_1;
    connect(t, &QTableWidget::currentCellChanged, this, &MonitoringComplect::populateRemElementType);
    setupTable(t, {tr("ID"), tr("Тип системного объекта")});
    t->setColumnWidth(0, 40);
    t->setIconSize(QSize(28, 28));

    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types order by se_type_id")));
    for (const QVariantList& r : rows) {
        appendRow(t, {r.value(0), r.value(1)});
        QPixmap icon;
        // Empty or unreadable image data makes loadFromData fail, and the row simply has no icon.
        // With sorting off, the row just appended is still the last one, which is what rowCount()
        // - 1 relies on.
        if (icon.loadFromData(r.value(2).toByteArray()))
            t->item(t->rowCount() - 1, 1)->setIcon(
                QIcon(icon.scaled(28, 28, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
    fitIdColumn(t, 40);
    // After a refill there is no current row and no signal has fired, so the cascade is started by
    // hand; the callee falls back to row 0.
    if (t->rowCount() > 0)
        populateRemElementType(0);
    // clearTable removed this connection too, so it is made again on each refill.
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_1_doubleClicked,
            Qt::UniqueConnection);
    for (QTableWidget* x : {ui->tableWidget_1, ui->tableWidget_2, ui->tableWidget_3})
        x->setSortingEnabled(true);
}

// The argument is ignored; it only lets the method serve as a slot. The type comes from the
// current row of tableWidget_1, or from row 0 when there is none, so calls with 0 and with -1 do
// the same.
void MonitoringComplect::populateRemElementType(int)
{
    const int typeRow = rowOrFirst(ui->tableWidget_1);
    // populateParamType uses this id in its query, so it has to be set before that method is
    // called.
    currentSeTypeId = typeRow < 0 ? QString() : cellText(ui->tableWidget_1, typeRow, 0);
    for (QTableWidget* t : {ui->tableWidget_3, ui->tableWidget_2}) {
        clearTable(t);
        t->setSortingEnabled(false);
    }
    // Without types the two dependent tables stay empty, unconnected and with sorting off until
    // the next refill.
    if (ui->tableWidget_1->rowCount() == 0)
        return;
    QTableWidget* t = ui->tableWidget_2;
    connect(t, &QTableWidget::currentCellChanged, this, &MonitoringComplect::populateParamType);
    setupTable(t, {tr("ID"), tr("Элемент"), tr("Сигнатура"), QStringLiteral("se_id"), tr("Кол-во"), tr("Расп.")});
    // Asked for 20 px; the header keeps its minimum section size, so "ID" and the sort
    // indicator stay readable (see docs/operations.md).
    t->setColumnWidth(0, 20);
    t->setColumnWidth(1, 200);
    t->setColumnWidth(2, 130);
    t->setColumnWidth(4, 50);
    // The hidden column carries the type id of the row, which on_pushButton_2_clicked reads back
    // as column 3 to open the module dialog.
    t->setColumnHidden(3, true);
    // The select list must keep the order of the headers above, because appendRow fills by
    // position and the edit handler reads name, signature, type id, amount and place as columns 1
    // to 5. The id is inserted as a number; an empty one becomes 0.
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select v2.re_type_id,v2.re_type_desc,v2.signature,v1.se_type_id,v1.amount,v1.place "
                       "from tb_sys_element_complect v1 inner join tb_removable_element_types v2 on "
                       "v1.re_type_id = v2.re_type_id where v1.se_type_id = %1 order by v2.re_type_id")
            .arg(currentSeTypeId.toInt())));
    for (const QVariantList& r : rows)
        appendRow(t, r);
    fitIdColumn(t, 20);
    if (t->rowCount() > 0)
        populateParamType(0);
    // Makes row 0 current so that currentRow() in the edit and delete handlers is valid right
    // after a refill. With no modules it remains -1.
    t->selectRow(0);
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_2_doubleClicked,
            Qt::UniqueConnection);
    // populateParamType enables sorting itself, but it is not called, or returns early, when there
    // are no modules; the variables table is covered here for that case.
    ui->tableWidget_2->setSortingEnabled(true);
    ui->tableWidget_3->setSortingEnabled(true);
}

// Last step of the cascade. The argument is ignored, and the query combines the module of the
// current or first row with currentSeTypeId, which populateRemElementType must have set
// beforehand.
void MonitoringComplect::populateParamType(int)
{
    const int moduleRow = rowOrFirst(ui->tableWidget_2);
    currentReTypeId = moduleRow < 0 ? QString() : cellText(ui->tableWidget_2, moduleRow, 0);
    QTableWidget* t = ui->tableWidget_3;
    clearTable(t);
    t->setSortingEnabled(false);
    if (ui->tableWidget_2->rowCount() == 0)
        return;
    setupTable(t, {tr("ID"), tr("Переменная"), tr("OID"), QStringLiteral("oid_by_place"), QStringLiteral("scan_step"),
                   QStringLiteral("is_trap_oid"), QStringLiteral("method"), QStringLiteral("timeout"),
                   QStringLiteral("retry_count")});
    for (int c = 3; c <= 8; ++c)
        t->setColumnHidden(c, true);
    t->setColumnWidth(0, 40);
    t->setColumnWidth(1, 200);
    // The query has no ORDER BY; the rows get their order when sorting is switched on at the end.
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select param_type_id,description,oid,oid_by_place,scan_step,is_trap_oid,method,timeout,"
                       "retry_count from tb_snmp_params where se_type_id = %1 and re_type_id = %2")
            .arg(currentSeTypeId.toInt())
            .arg(currentReTypeId.toInt())));
    for (const QVariantList& r : rows)
        appendRow(t, r);
    fitIdColumn(t, 40);
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_3_doubleClicked,
            Qt::UniqueConnection);
    t->setSortingEnabled(true);
}

// Adds a record of the kind shown in the table that had the focus before the button. Any other
// previous widget means that nothing happens.
void MonitoringComplect::on_pushButton_clicked()
{
    QTableWidget* types = ui->tableWidget_1;
    QTableWidget* modules = ui->tableWidget_2;
    if (focusObjectOld == QLatin1String("tableWidget_1")) {
        openTypeDialog(-1);
        // The dialog's signal may have refilled the table meanwhile, so the row count is taken
        // after the dialog has closed.
        selectAndFocus(types, types->rowCount() - 1);
    } else if (focusObjectOld == QLatin1String("tableWidget_2")) {
        const int row = types->currentRow();
        // Mode 0 goes with an empty module: id 0, no name or signature, amount and place 0.
        // Without a current type row the type id is 0 and its name empty.
        openModuleDialog(0, idAt(types, row), row < 0 ? QString() : cellText(types, row, 1), 0, QString(), QString(),
                         0, 0);
        modules->setFocus(Qt::OtherFocusReason);
    } else if (focusObjectOld == QLatin1String("tableWidget_3")) {
        // A variable belongs to a type and a module, so both tables must have a row to take the
        // ids from.
        if (types->rowCount() == 0 || modules->rowCount() == 0)
            return;
        openParamDialog(0, 0);
        ui->tableWidget_3->setFocus(Qt::OtherFocusReason);
    }
}

void MonitoringComplect::on_pushButton_2_clicked()
{
    QTableWidget* types = ui->tableWidget_1;
    QTableWidget* modules = ui->tableWidget_2;
    QTableWidget* params = ui->tableWidget_3;
    if (focusObjectOld == QLatin1String("tableWidget_1")) {
        // The row is noted before the dialog opens, because a refill while it is open loses the
        // current row; afterwards the same position is selected again.
        const int row = types->currentRow();
        if (row < 0)
            return;
        openTypeDialog(idAt(types, row));
        selectAndFocus(types, row);
    } else if (focusObjectOld == QLatin1String("tableWidget_2")) {
        if (modules->rowCount() == 0)
            return;
        const int row = modules->currentRow();
        const int typeRow = types->currentRow();
        openModuleDialog(1, cellText(modules, row, 3).toInt(),
                         typeRow < 0 ? QString() : cellText(types, typeRow, 1), idAt(modules, row),
                         cellText(modules, row, 1), cellText(modules, row, 2), cellText(modules, row, 4).toInt(),
                         cellText(modules, row, 5).toInt());
        selectAndFocus(modules, row);
    } else if (focusObjectOld == QLatin1String("tableWidget_3")) {
        // With a module but no variables yet, the dialog still opens, with variable id 0.
        if (modules->rowCount() > 0)
            openParamDialog(1, params->rowCount() > 0 ? idAt(params, rowOrFirst(params)) : 0);
        params->setFocus(Qt::OtherFocusReason);
    }
}

void MonitoringComplect::on_pushButton_3_clicked()
{
    QTableWidget* types = ui->tableWidget_1;
    QTableWidget* modules = ui->tableWidget_2;
    if (focusObjectOld == QLatin1String("tableWidget_1")) {
        int r = types->currentRow();
        if (r < 0)
            return;
        // The count before the deletion shows whether the last row is the one being removed.
        const int n = types->rowCount();
        // The id goes into the statement as a number read from the cell, never as the cell text.
        const int typeId = idAt(types, r);
        currentSeTypeId = QString::number(typeId);
        const QString label = currentSeTypeId + QLatin1Char('-') + cellText(types, r, 1);
        if (askYesNo(this, editorTitle, tr("Удалить тип системного объекта \"%1\"?").arg(label)) && typeId > 0) {
            if (QSqlQuery* q = database->dbQuery(
                    QStringLiteral("execute procedure ME_ELEMENT_TYPE_DEL('%1')").arg(QString::number(typeId)))) {
                if (q->next()) {
                    // Results 2 and 3 are refusals and leave r alone. On any other result a
                    // deleted last row moves the selection up: with 5 rows and r = 4, r becomes 3.
                    // With a single row it becomes -1, which selects nothing.
                    const int result = q->record().value(QStringLiteral("result")).toInt();
                    if (result == 2)
                        inform(this, editorTitle,
                               tr("Комплекс содержит системные объекты данного типа.\n Удаление невозможно!"));
                    else if (result == 3)
                        inform(this, editorTitle,
                               tr("Тип системного объекта входит в фиксированный набор.\n Удаление невозможно!"));
                    else if (r == n - 1)
                        r = n - 2;
                    // The query is finished and deleted before the signal, whose slots run at once
                    // and issue queries of their own. The signal is sent after a refusal too, so
                    // the list is reread in either case.
                    q->finish();
                    delete q;
                    emit SysElementTypeChange();
                } else {
                    q->finish();
                    delete q;
                }
            }
        }
        selectAndFocus(types, r);
    } else if (focusObjectOld == QLatin1String("tableWidget_2")) {
        if (modules->rowCount() == 0)
            return;
        int r = modules->currentRow();
        const int n = modules->rowCount();
        const int typeId = idAt(types, rowOrFirst(types));
        // Without a current module this is 0, and the test for ids above 0 below then prevents the
        // deletion.
        const int moduleId = idAt(modules, r);
        currentSeTypeId = QString::number(typeId);
        currentReTypeId = QString::number(moduleId);
        const QString label = currentReTypeId + QLatin1Char('-') + cellText(modules, r, 1);
        if (askYesNo(this, editorTitle, tr("Удалить элемент %1?").arg(label)) && typeId > 0 && moduleId > 0) {
            if (QSqlQuery* q = database->dbQuery(QStringLiteral("execute procedure ME_REMOVABLE_ELEMENT_TYPE_DEL('%1','%2')")
                                                     .arg(QString::number(typeId), QString::number(moduleId)))) {
                const bool done = q->next();
                q->finish();
                delete q;
                if (done) {
                    // The refill ignores the -1. Since n still holds the count from before it, the
                    // comparison that follows can tell whether the last row was deleted.
                    emit RemElementTypeChange(-1);
                    if (r == n - 1)
                        r = n - 2;
                }
            }
        }
        selectAndFocus(modules, r);
    } else if (focusObjectOld == QLatin1String("tableWidget_3")) {
        if (types->rowCount() == 0 || modules->rowCount() == 0)
            return;
        // Nothing is deleted here for variables; the same dialog as for editing opens, with id 0
        // instead of the current variable.
        openParamDialog(1, 0);
        ui->tableWidget_3->setFocus(Qt::OtherFocusReason);
    }
}

// A double click leaves the focus in the table, so focusObjectOld would still name some earlier
// widget. Setting it by hand makes the button handler take the right branch; the other
// double-click slots rely on the same step.
void MonitoringComplect::on_tableWidget_1_doubleClicked()
{
    focusObjectOld = QStringLiteral("tableWidget_1");
    on_pushButton_2_clicked();
}

void MonitoringComplect::on_tableWidget_2_doubleClicked()
{
    focusObjectOld = QStringLiteral("tableWidget_2");
    on_pushButton_2_clicked();
}

void MonitoringComplect::on_tableWidget_3_doubleClicked()
{
    focusObjectOld = QStringLiteral("tableWidget_3");
    on_pushButton_2_clicked();
}

// ---- indicators ---------------------------------------------------------------------------------

void MonitoringComplect::populateIndicatorType(int ind_type_id)
{
    // ind_type_id names the indicator to select after the refill; 0 asks for none and leaves the
    // focus where it is.
    for (QTableWidget* t : {ui->tableWidget_5, ui->tableWidget_4}) {
        clearTable(t);
        t->setSortingEnabled(false);
    }
    QTableWidget* t = ui->tableWidget_4;
    connect(t, &QTableWidget::currentCellChanged, this, &MonitoringComplect::populateIndParamType);
    setupTable(t, {tr("ID"), tr("Индикатор"), tr("Тип системного объекта"), QStringLiteral("se_id")});
    t->setColumnHidden(3, true);
    t->setColumnWidth(0, 60);
    t->setColumnWidth(1, 250);
    indicatorRowToSelect = -1;
    // The left joins keep indicators that have no variables, with an empty type. Grouping gives
    // one row per indicator and type: three variables of one type make one row, variables of two
    // types make two rows with the same indicator id.
    const auto rows = takeQueryRows(database->dbQuery(QStringLiteral(
        "select v1.ind_type_id, v1.name, v4.se_type_desc, v4.se_type_id from tb_snmp_indicator_list v1 "
        "left join tb_snmp_indicator_params v2 on v1.ind_type_id = v2.ind_type_id "
        "left join tb_snmp_params v3 on v2.param_type_id = v3.param_type_id "
        "left join tb_sys_element_types v4 on v3.se_type_id = v4.se_type_id "
        "group by v1.ind_type_id, v1.name, v4.se_type_desc, v4.se_type_id order by v4.se_type_desc")));
    int index = 0;
    for (const QVariantList& r : rows) {
        appendRow(t, r);
        // If the indicator occurs in several rows, the last match wins.
        if (r.value(0).toInt() == ind_type_id)
            indicatorRowToSelect = index;
        ++index;
    }
    fitIdColumn(t, 60);
    if (t->rowCount() > 0)
        populateIndParamType(0);
    // The row must be selected before sorting is switched on below: the index counts rows in query
    // order, and the selection then moves along with its row when the table is sorted.
    if (ind_type_id != 0) {
        if (indicatorRowToSelect >= 0)
            t->selectRow(indicatorRowToSelect);
        else
            t->clearSelection();
        t->setFocus(Qt::OtherFocusReason);
    }
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_4_doubleClicked,
            Qt::UniqueConnection);
    ui->tableWidget_4->setSortingEnabled(true);
    ui->tableWidget_5->setSortingEnabled(true);
}

// Works like populateParamType for the other cascade: the argument is ignored and the indicator is
// taken from the current row of tableWidget_4, or from row 0.
void MonitoringComplect::populateIndParamType(int)
{
    const int row = rowOrFirst(ui->tableWidget_4);
    currentIndTypeId = row < 0 ? QString() : cellText(ui->tableWidget_4, row, 0);
    QTableWidget* t = ui->tableWidget_5;
    clearTable(t);
    t->setSortingEnabled(false);
    if (ui->tableWidget_4->rowCount() == 0)
        return;
    setupTable(t, {tr("ID"), tr("Переменная"), tr("Элемент замены"), QStringLiteral("se_id"), QStringLiteral("re_id")});
    t->setColumnHidden(3, true);
    t->setColumnHidden(4, true);
    t->setColumnWidth(0, 60);
    t->setColumnWidth(1, 300);
    // The inner joins list only variables that still have both their own record and a module type;
    // an indicator without variables gives an empty table.
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select v2.param_type_id, v2.description, v3.re_type_desc, v2.se_type_id, v2.re_type_id "
                       "from (select * from tb_snmp_indicator_params where ind_type_id=%1) as v1 "
                       "inner join tb_snmp_params v2 on v1.param_type_id = v2.param_type_id "
                       "inner join tb_removable_element_types v3 on v2.re_type_id = v3.re_type_id "
                       "order by v3.re_type_desc, v2.param_type_id")
            .arg(currentIndTypeId.toInt())));
    for (const QVariantList& r : rows)
        appendRow(t, r);
    fitIdColumn(t, 60);
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_5_doubleClicked,
            Qt::UniqueConnection);
    t->setSortingEnabled(true);
}

void MonitoringComplect::on_pushButton_4_clicked()
{
    if (focusObjectOld == QLatin1String("tableWidget_4")) {
        openIndicatorDialog(-1, QString(), -1);
        ui->tableWidget_4->setFocus(Qt::OtherFocusReason);
    } else if (focusObjectOld == QLatin1String("tableWidget_5")) {
        // An indicator's variables have no separate add, edit and delete paths: all three buttons
        // open this one dialog for the current indicator.
        openIndParamDialog();
    }
}

void MonitoringComplect::on_pushButton_5_clicked()
{
    QTableWidget* t = ui->tableWidget_4;
    if (focusObjectOld == QLatin1String("tableWidget_4")) {
        const int row = t->currentRow();
        if (row < 0)
            return;
        // Column 3 is the hidden type id. For an indicator without variables it is empty and is
        // passed as 0.
        openIndicatorDialog(idAt(t, row), cellText(t, row, 1), cellText(t, row, 3).toInt());
        t->setFocus(Qt::OtherFocusReason);
    } else if (focusObjectOld == QLatin1String("tableWidget_5")) {
        openIndParamDialog();
    }
}

void MonitoringComplect::on_pushButton_6_clicked()
{
    QTableWidget* t = ui->tableWidget_4;
    if (focusObjectOld == QLatin1String("tableWidget_4")) {
        int r = t->currentRow();
        if (r < 0)
            return;
        const int n = t->rowCount();
        const int indicatorId = idAt(t, r);
        currentIndTypeId = QString::number(indicatorId);
        const QString label = currentIndTypeId + QLatin1Char('-') + cellText(t, r, 1);
        if (askYesNo(this, editorTitle, tr("Удалить индикатор \"%1\"?").arg(label)) && indicatorId > 0) {
            if (QSqlQuery* q = database->dbQuery(
                    QStringLiteral("execute procedure ME_SNMP_INDICATOR_DEL('%1')").arg(QString::number(indicatorId)))) {
                if (q->next()) {
                    // Result 2 means the indicator has data and was kept, so the row stays
                    // selected; otherwise deleting the last row moves the selection one up, as for
                    // types.
                    const int result = q->record().value(QStringLiteral("result")).toInt();
                    if (result == 2)
                        inform(this, editorTitle, tr("По индикатору есть данные.\n Индикатор не был удален!"));
                    else if (r == n - 1)
                        r = n - 2;
                    q->finish();
                    delete q;
                    // Passing 0 leaves the selection to selectAndFocus below, which uses the
                    // adjusted row.
                    populateIndicatorType(0);
                } else {
                    q->finish();
                    delete q;
                }
            }
        }
        selectAndFocus(t, r);
    } else if (focusObjectOld == QLatin1String("tableWidget_5")) {
        openIndParamDialog();
    }
}

void MonitoringComplect::on_tableWidget_4_doubleClicked()
{
    focusObjectOld = QStringLiteral("tableWidget_4");
    on_pushButton_5_clicked();
}

void MonitoringComplect::on_tableWidget_5_doubleClicked()
{
    focusObjectOld = QStringLiteral("tableWidget_5");
    on_pushButton_5_clicked();
}

// ---- record dialogs -----------------------------------------------------------------------------

void MonitoringComplect::openTypeDialog(int typeId)
{
    auto* dialog = new MCcomplect(database, this, typeId);
    // The same refreshes as the editor's own signal: the type list, the live tree and the system tree.
    connect(dialog, &MCcomplect::SysElementTypeChange, this, &MonitoringComplect::populateSysElementType,
            Qt::UniqueConnection);
    connect(dialog, &MCcomplect::SysElementTypeChange, this, &MonitoringComplect::populate_treeView_3,
            Qt::UniqueConnection);
    connect(dialog, &MCcomplect::SysElementTypeChange, this, &MonitoringComplect::populateSystemTree,
            Qt::UniqueConnection);
    // exec() blocks while the signals connected above refill the editor behind the open dialog.
    // The dialog is deleted explicitly, since its parent would otherwise keep it until the editor
    // itself closes.
    dialog->exec();
    delete dialog;
}

void MonitoringComplect::openModuleDialog(int mode, int typeId, const QString& typeName, int moduleId,
                                          const QString& moduleName, const QString& signature, int amount, int place)
{
    auto* dialog = new MCREitem(database, this, mode, typeId, typeName, moduleId, moduleName, signature, amount, place);
    connect(dialog, &MCREitem::RemElementTypeChange, this, &MonitoringComplect::populateRemElementType,
            Qt::UniqueConnection);
    dialog->exec();
    delete dialog;
}
// Takes type and module from the current rows or, failing that, from the first ones, so it works
// without a selection. Callers make sure there is a module row, and module rows exist only while
// there is a type.
void MonitoringComplect::openParamDialog(int mode, int paramTypeId)
{
    QTableWidget* types = ui->tableWidget_1;
    QTableWidget* modules = ui->tableWidget_2;
    const int typeRow = rowOrFirst(types);
    const int moduleRow = rowOrFirst(modules);
    auto* dialog = new MCparam(database, eventDictionary, this, mode, idAt(types, typeRow), idAt(modules, moduleRow),
                               cellText(types, typeRow, 1), cellText(modules, moduleRow, 1), paramTypeId);
    connect(dialog, &MCparam::ParamTypeChange, this, &MonitoringComplect::populateParamType, Qt::UniqueConnection);
    dialog->exec();
    delete dialog;
}
void MonitoringComplect::openIndicatorDialog(int indicatorId, const QString& name, int typeId)
{
    auto* dialog = new MCIndicator(database, eventDictionary, this, indicatorId, name, typeId);
    // The number carried by the signal arrives as ind_type_id, so the refill selects that
    // indicator, or just refreshes the list when it is 0.
    connect(dialog, &MCIndicator::IndicatorListChange, this, &MonitoringComplect::populateIndicatorType,
            Qt::UniqueConnection);
    dialog->exec();
    delete dialog;
}

void MonitoringComplect::openIndParamDialog()
{
    QTableWidget* t = ui->tableWidget_4;
    const int row = t->currentRow();
    // The dialog needs an indicator to work on; without a current row it does not open and the
    // focus stays where it is.
    if (row < 0)
        return;
    auto* dialog = new MCIndParam(database, eventDictionary, this, idAt(t, row), cellText(t, row, 3).toInt(),
                                  cellText(t, row, 2), cellText(t, row, 1));
    connect(dialog, &MCIndParam::IndParamChange, this, &MonitoringComplect::populateIndParamType, Qt::UniqueConnection);
    dialog->exec();
    delete dialog;
    ui->tableWidget_5->setFocus(Qt::OtherFocusReason);
}
