/*
 * Runs a modal dialog that creates an indicator or edits the name and script of an existing one,
 * with ind_type_id deciding which: -1 means create. Choices cascade from element type to module to
 * variable table, and each step rereads the database and replaces what the next one shows. The
 * type list must be filled before the edited indicator's type can be looked up in it. On OK the
 * input is checked, written with one statement and announced through IndicatorListChange before
 * the dialog closes.
 */
#include "mcindicator.h"

#include "controlsettings.h"
#include "monitoringcomplect.h"
#include "sourcehighlighter.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// With id -1 the name and se_type_id go unused; otherwise they prefill the dialog. The edited type
// is selected last because that relies on the combo box slots being connected and the type list
// being loaded.
MCIndicator::MCIndicator(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int id, QString name,
                         int se_type_id)
    : QDialog(parent), database(db), eventDictionary(dictionary), ind_type_id(id)
{
    setObjectName(QStringLiteral("MCIndicator"));
    setModal(true);
    resize(869, 696);
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lineEdit = new QLineEdit;
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setMinimumWidth(250);
    // The name column holds 128 characters: a longer name would make the add or update fail
    // unseen, and the script with it.
    lineEdit->setMaxLength(128);
    comboBox_1 = new QComboBox;
    comboBox_1->setObjectName(QStringLiteral("comboBox_1"));
    comboBox_2 = new QComboBox;
    comboBox_2->setObjectName(QStringLiteral("comboBox_2"));
    tableWidget = new QTableWidget;
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    textEdit = new QTextEdit;
    textEdit->setObjectName(QStringLiteral("textEdit"));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    textEdit->setFont(font);
    textEdit->setAcceptRichText(false);
    // Tab moves on, as the focus order asks: a Tab typed as text held the keyboard in the editor,
    // and neither Tab nor Ctrl+Tab reached the buttons after it.
    textEdit->setTabChangesFocus(true);
    grid->addWidget(namedLabel(tr("Индикатор"), "label"), 0, 0);
    grid->addWidget(lineEdit, 0, 1);
    grid->addWidget(namedLabel(tr("Скрипт"), "label_4"), 0, 2);
    grid->addWidget(namedLabel(tr("Тип объекта"), "label_2"), 1, 0);
    grid->addWidget(comboBox_1, 1, 1);
    grid->addWidget(textEdit, 1, 2, 3, 1);
    grid->addWidget(namedLabel(tr("Элемент замены"), "label_3"), 2, 0);
    grid->addWidget(comboBox_2, 2, 1);
    grid->addWidget(tableWidget, 3, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    top->addLayout(grid);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(buttonBox);
    setTabOrder(lineEdit, comboBox_1);
    setTabOrder(comboBox_1, comboBox_2);
    setTabOrder(comboBox_2, tableWidget);
    setTabOrder(tableWidget, textEdit);
    setTabOrder(textEdit, buttonBox);
    // Connects the two on_comboBox slots by matching object names among the dialog's children, so
    // it has to come after the layouts have taken in the widgets. Renaming a slot or an object
    // name alone breaks the cascade without a compile error.
    QMetaObject::connectSlotsByName(this);

    // OK saves first and closes only when the checks pass.
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    // Cuts the button box's own handler off the OK click, so a click no longer closes the dialog
    // by itself. onSave is connected afterwards because this call would drop that connection too.
    ok->disconnect();
    disconnect(buttonBox, &QDialogButtonBox::accepted, nullptr, nullptr);
    ok->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(ok, &QPushButton::clicked, this, &MCIndicator::onSave);
    connect(buttonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    new SourceHighlighter(textEdit->document());

    populateComboBoxSysElementType();
    // Column 1 holds the type id. The modules of the first type are loaded here without depending
    // on whether setting the model raised a change signal.
    if (auto* model = comboBox_1->model(); comboBox_1->currentIndex() >= 0)
        populateComboBoxRemElementType(model->index(comboBox_1->currentIndex(), 1).data().toInt());

    if (ind_type_id == -1) {
        title = tr("Добавление индикатора");
    } else {
        title = tr("Редактирование индикатора");
        // With type ids 3, 7 and 9 in the list and se_type_id 7, row 1 is selected and its change
        // signal reloads the modules for type 7.
        for (int r = 0; r < comboBox_1->count(); ++r)
            if (comboBox_1->model()->index(r, 1).data().toInt() == se_type_id)
                comboBox_1->setCurrentIndex(r);
        // Type, module and variables are locked because the update in onSave writes only the name
        // and the script.
        comboBox_1->setEnabled(false);
        comboBox_2->setEnabled(false);
        tableWidget->setEnabled(false);
        lineEdit->setText(name);
        populateTextEditLogic(ind_type_id);
    }
    setWindowTitle(title);
    restoreWindowGeometry(this, QString());
}

MCIndicator::~MCIndicator() { saveWindowGeometry(this, QString()); }

// Swaps the query's order: column 0 gets the description to show, column 1 the id that other
// methods read back. A null query leaves the previous model in place; otherwise the query object
// is finished and deleted here.
void MCIndicator::populateComboBoxSysElementType()
{
    QSqlQuery* q = database->dbQuery(QStringLiteral("select se_type_id, se_type_desc from tb_sys_element_types"));
    if (!q)
        return;
    auto* model = new QStandardItemModel(0, 2, this);
    while (q->next())
        model->appendRow({new QStandardItem(q->value(1).toString()), new QStandardItem(q->value(0).toString())});
    q->finish();
    delete q;
    // The combo box frees its own first model; the dialog frees the ones it made.
    QAbstractItemModel* old = comboBox_1->model()->parent() == this ? comboBox_1->model() : nullptr;
    comboBox_1->setModel(model);
    comboBox_1->setModelColumn(0);
    if (old)
        old->deleteLater();
}

// Index -1 gives an invalid model index whose data converts to 0, so the modules of type 0 are
// asked for.
void MCIndicator::on_comboBox_1_currentIndexChanged(int index)
{
    populateComboBoxRemElementType(comboBox_1->model()->index(index, 1).data().toInt());
}

// Each row keeps the module id in column 1 and the type id in column 2; together they are the key
// for the variable table. A null query leaves the old modules and variables on show.
void MCIndicator::populateComboBoxRemElementType(int se_type_id)
{
    QSqlQuery* q = database->dbQuery(
        QStringLiteral("select v2.re_type_desc, v2.re_type_id,v1.se_type_id from (select * from tb_sys_element_complect "
                       "where se_type_id = %1) as v1 inner join tb_removable_element_types v2 on v1.re_type_id = "
                       "v2.re_type_id")
            .arg(se_type_id));
    if (!q)
        return;
    auto* model = new QStandardItemModel(0, 3, this);
    while (q->next())
        model->appendRow({new QStandardItem(q->value(0).toString()), new QStandardItem(q->value(1).toString()),
                          new QStandardItem(q->value(2).toString())});
    q->finish();
    delete q;
    // The combo box frees its own first model; the dialog frees the ones it made.
    QAbstractItemModel* old = comboBox_2->model()->parent() == this ? comboBox_2->model() : nullptr;
    comboBox_2->setModel(model);
    comboBox_2->setModelColumn(0);
    if (old)
        old->deleteLater();
    // An empty module list still clears the variables.
    on_comboBox_2_currentIndexChanged(comboBox_2->currentIndex());
}

void MCIndicator::on_comboBox_2_currentIndexChanged(int index)
{
    const QAbstractItemModel* m = comboBox_2->model();
    const int se = index < 0 ? 0 : m->index(index, 2).data().toInt();
    const int re = index < 0 ? 0 : m->index(index, 1).data().toInt();
    populateTableWidgetParamType(se, re);
}

// Starts from an empty table each time, so check marks made for another module are lost and a new
// indicator gets the variables of one module only. After a null query the table stays empty.
void MCIndicator::populateTableWidgetParamType(int se_type_id, int re_type_id)
{
    tableWidget->clearSelection();
    tableWidget->clearContents();
    tableWidget->setRowCount(0);
    tableWidget->setColumnCount(3);
    tableWidget->setShowGrid(true);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setHorizontalHeaderLabels({tr("ID"), tr("Переменная"), QString()});
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->setColumnWidth(0, 60);
    tableWidget->setColumnWidth(1, 220);
    tableWidget->verticalHeader()->hide();
    QSqlQuery* q = database->dbQuery(
        QStringLiteral("select param_type_id,description from tb_snmp_params where se_type_id = %1 and re_type_id = %2")
            .arg(se_type_id)
            .arg(re_type_id));
    if (!q)
        return;
    while (q->next()) {
        const int row = tableWidget->rowCount();
        tableWidget->insertRow(row);
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(q->value(c).toString());
            // Leaves out Qt::ItemIsEditable, so the id that onSave later sends cannot be changed
            // by typing.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            tableWidget->setItem(row, c, item);
        }
        // Every row needs this item: onSave reads column 2 of each row without testing for null.
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        tableWidget->setItem(row, 2, check);
    }
    q->finish();
    delete q;
}

// A failed query and an empty script both leave the editor blank; logicLoadFailed tells them apart
// for onSave.
void MCIndicator::populateTextEditLogic(int id)
{
    QSqlQuery* q = database->dbQuery(QStringLiteral("select logic from tb_snmp_indicator_list where ind_type_id = %1").arg(id));
    logicLoadFailed = !q;
    if (!q)
        return;
    while (q->next())
        textEdit->setPlainText(q->value(0).toString());
    q->finish();
    delete q;
}

// A missing name or missing variables return before anything is written, with the dialog open and
// the input kept.
void MCIndicator::onSave()
{
    const QString name = lineEdit->text();
    const QString script = textEdit->toPlainText();
    if (name.isEmpty()) {
        MonitoringComplect::inform(this, title, tr("Укажите название индикатора!"));
        return;
    }
    // Only an edit can stop here, since a new indicator has no stored script to lose. The dialog
    // closes through accept() without IndicatorListChange, so an accepted result alone does not
    // prove a write.
    if (ind_type_id != -1 && logicLoadFailed) {
        emit database->LogMsg(
            QStringLiteral("Indicator %1 not saved: its script could not be read").arg(ind_type_id));
        accept();
        return;
    }
    // Checked rows with ids 12 and 15 give the list "12,15,", trailing comma included. The chosen
    // flag is separate because a checked row with an empty id counts as a choice but adds nothing
    // to the list.
    if (ind_type_id == -1) {
        QString list;
        bool chosen = false;
        for (int r = 0; r < tableWidget->rowCount(); ++r) {
            if (tableWidget->item(r, 2)->checkState() == Qt::Unchecked)
                continue;
            chosen = true;
            if (!tableWidget->item(r, 0)->text().isEmpty())
                list += tableWidget->item(r, 0)->text() + QLatin1Char(',');
        }
        if (!chosen) {
            MonitoringComplect::inform(this, title, tr("Укажите переменные индикатора!"));
            return;
        }
        // The first column of the returned row replaces -1, so indicatorId() and the signal below
        // carry the new id.
        if (QSqlQuery* q = database->dbExec(QStringLiteral("execute procedure ME_SNMP_INDICATOR_ADD(?,?,?)"),
                                            QVariantList{name, script, list})) {
            if (q->next())
                ind_type_id = q->value(0).toInt();
            q->finish();
            delete q;
        }
    } else if (QSqlQuery* q = database->dbExec(
                   QStringLiteral("update tb_snmp_indicator_list set name = ?, logic = ? where ind_type_id = ?"),
                   QVariantList{name, script, ind_type_id})) {
        q->finish();
        delete q;
    }
    emit IndicatorListChange(ind_type_id);
    accept();
}
