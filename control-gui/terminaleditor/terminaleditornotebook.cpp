/*
 * Edits a position's notebook through two QSqlTableModel objects, one for the groups and one for
 * the records of the current group. setNotebookActive creates the models, binds them to the views
 * and deletes them again, so slots that use them check the pointers first. Making a group current
 * refilters the records model. Cell edits are written field by field, while added and deleted rows
 * switch the model to manual submission and go through submitNotebookModel, which returns it to
 * field-by-field writing on success. Successful writes set dbChangeMark.
 */
#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "terminalnbimporter.h"
#include "zurvdatabase.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

// The position's notebook, edited straight in the database while its tab is shown. A row the
// database refuses stays in the view (the model keeps it pending) until it is corrected.

namespace {

// Names travel in the positions' exported notebook files, where "|", "," and line breaks split
// fields: such characters cannot be typed.
class NotebookNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class picks the editor by the type of the value, so the validator is attached
        // just when that turns out to be a line edit; other editors pass through unchanged.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setValidator(new QRegularExpressionValidator(TerminalEditor::notebookNamePattern(), edit));
        return editor;
    }
};

} // namespace

QRegularExpression TerminalEditor::notebookNamePattern()
{
    // The validator matches the whole text against this pattern: in "group,1" the comma is refused
    // as it is typed and "group" stays. An empty name matches too.
    return QRegularExpression(QStringLiteral("[^|,\\r\\n]*"));
}

QSqlTableModel* TerminalEditor::makeNotebookModel(const QString& table, const QString& filter,
                                                  const QStringList& headers)
{
    // The editor is the parent, but setNotebookActive deletes the models by hand as soon as the
    // notebook is left.
    auto* model = new QSqlTableModel(this, db->db);
    model->setTable(table);
    model->setEditStrategy(QSqlTableModel::OnFieldChange);
    model->setFilter(filter);
    model->select();
    // Columns 0 and 1 hold keys and keep their own headers, so the first caption goes to column 2,
    // the second to 3 and the third to 4.
    for (int i = 0; i < headers.size(); ++i)
        model->setHeaderData(2 + i, Qt::Horizontal, headers.at(i));
    connect(model, &QAbstractItemModel::dataChanged, this, &TerminalEditor::on_notebookDataChanged,
            Qt::UniqueConnection);
    return model;
}

void TerminalEditor::setNotebookActive(bool active)
{
    // The views let go of the models before these are deleted. Rows still pending after a refusal
    // are lost with their model.
    if (!active) {
        ui->tableNBG->setModel(nullptr);
        ui->tableNB->setModel(nullptr);
        delete nbGroupsModel;
        delete nbRecordsModel;
        nbGroupsModel = nullptr;
        nbRecordsModel = nullptr;
        return;
    }
    // A second activation keeps the existing models, and with them the selection and the pending
    // rows.
    if (nbGroupsModel || !db)
        return;
    nbGroupsModel = makeNotebookModel(QStringLiteral("TB_TERMINAL_NB_GROUPS"), QStringLiteral("HOST_ID = %1").arg(hostId),
                                      {tr("Отображаемое имя"), tr("Строка дозвона"), tr("Комментарий")});
    ui->tableNBG->setModel(nbGroupsModel);
    // The groups view shows just the name in column 2; dial string and comment stay in the model
    // but out of sight.
    for (int column : {0, 1, 3, 4})
        ui->tableNBG->setColumnHidden(column, true);
    // -1 stands for "no group", the same value tableNBG_currentRowChanged uses when no row is
    // current, so the records stay empty until a group is chosen.
    nbRecordsModel = makeNotebookModel(QStringLiteral("TB_TERMINAL_NB"), QStringLiteral("GROUP_ID = -1"),
                                       {tr("Отображаемое имя"), tr("Строка дозвона"), tr("Комментарий к записи")});
    ui->tableNB->setModel(nbRecordsModel);
    for (int column : {0, 1})
        ui->tableNB->setColumnHidden(column, true);
    // The views outlive the models, so the delegate from an earlier activation may still be there.
    // The check needs dynamic_cast because NotebookNameDelegate has no Q_OBJECT macro.
    for (QTableView* view : {ui->tableNBG, ui->tableNB})
        if (!dynamic_cast<NotebookNameDelegate*>(view->itemDelegateForColumn(2)))
            view->setItemDelegateForColumn(2, new NotebookNameDelegate(view));
    ui->btNBGDel->setEnabled(false);
    ui->btNBDel->setEnabled(false);
    ui->gbNB->setEnabled(false);
    // setModel gives a view a new selection model, so these connections have to be made after it
    // and again on each activation.
    connect(ui->tableNBG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TerminalEditor::tableNBG_currentRowChanged, Qt::UniqueConnection);
    connect(ui->tableNBG->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TerminalEditor::tableNBG_selectionChanged, Qt::UniqueConnection);
    connect(ui->tableNB->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TerminalEditor::tableNB_selectionChanged, Qt::UniqueConnection);
}

void TerminalEditor::tableNBG_currentRowChanged(const QModelIndex& current, const QModelIndex&)
{
    if (!nbGroupsModel || !nbRecordsModel)
        return;
    ui->gbNB->setEnabled(current.isValid());
    // Column 0 of the groups table is the key that the records refer to as GROUP_ID.
    const int group = current.isValid() ? nbGroupsModel->index(current.row(), 0).data(Qt::EditRole).toInt() : -1;
    nbRecordsModel->setFilter(QStringLiteral("GROUP_ID = %1").arg(group));
    // select() discards unsubmitted changes, so a refused record does not survive a change of
    // group.
    nbRecordsModel->select();
}

void TerminalEditor::tableNBG_selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    ui->btNBGDel->setEnabled(!selected.isEmpty());
    ui->gbNB->setEnabled(!selected.isEmpty());
}

void TerminalEditor::tableNB_selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    ui->btNBDel->setEnabled(!selected.isEmpty());
}

// Writes the pending rows; a refusal is shown and the rows stay pending for correction.
bool TerminalEditor::submitNotebookModel(QSqlTableModel* model)
{
    if (!model->submitAll()) {
        QMessageBox::critical(this, windowTitle(),
                              tr("Ошибка при сохранении изменений!\n\n%1").arg(model->lastError().text()),
                              QMessageBox::Ok);
        return false;
    }
    // Changing the edit strategy reverts whatever is pending, so it happens after a successful
    // submit and not on the refusal path, where the rows would vanish before they could be
    // corrected.
    model->setEditStrategy(QSqlTableModel::OnFieldChange);
    dbChangeMark = true;
    return true;
}

void TerminalEditor::on_btNBGAdd_clicked()
{
    if (!nbGroupsModel)
        return;
    // Under manual submission the new row can be filled in completely and then written by one
    // submitAll. The switch itself drops a row left pending by an earlier refusal.
    nbGroupsModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // Each setData below signals dataChanged at once; the flag keeps on_notebookDataChanged from
    // scheduling a check for a half-filled row.
    addingNotebookRow = true;
    const int row = nbGroupsModel->rowCount();
    nbGroupsModel->insertRow(row);
    nbGroupsModel->setData(nbGroupsModel->index(row, 1), hostId);
    nbGroupsModel->setData(nbGroupsModel->index(row, 2), tr("Новая группа"));
    nbGroupsModel->setData(nbGroupsModel->index(row, 3), QString());
    nbGroupsModel->setData(nbGroupsModel->index(row, 4), QString());
    addingNotebookRow = false;
    submitNotebookModel(nbGroupsModel);
    // The rows are counted anew because a successful submit reloads the model. After a refusal the
    // pending row is still the last one, so it becomes current and can be corrected.
    ui->tableNBG->setCurrentIndex(nbGroupsModel->index(nbGroupsModel->rowCount() - 1, 0));
}

void TerminalEditor::on_btNBAdd_clicked()
{
    if (!nbGroupsModel || !nbRecordsModel)
        return;
    // The record goes to the first selected group; without a selection there is no GROUP_ID to
    // give it.
    const QModelIndexList groups = ui->tableNBG->selectionModel()->selectedRows(0);
    if (groups.isEmpty())
        return;
    const int group = nbGroupsModel->index(groups.first().row(), 0).data(Qt::EditRole).toInt();
    nbRecordsModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    addingNotebookRow = true;
    const int row = nbRecordsModel->rowCount();
    nbRecordsModel->insertRow(row);
    nbRecordsModel->setData(nbRecordsModel->index(row, 0), group);
    nbRecordsModel->setData(nbRecordsModel->index(row, 2), tr("Новая запись"));
    nbRecordsModel->setData(nbRecordsModel->index(row, 3), QStringLiteral("sip:100@192.168.0.100"));
    nbRecordsModel->setData(nbRecordsModel->index(row, 4), QString());
    addingNotebookRow = false;
    submitNotebookModel(nbRecordsModel);
    ui->tableNB->setCurrentIndex(nbRecordsModel->index(nbRecordsModel->rowCount() - 1, 0));
}

void TerminalEditor::deleteNotebookRows(QTableView* view, QSqlTableModel* model, const QString& question)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, windowTitle(), question.arg(rows.size()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::NoButton);
    // Closing the box counts as a refusal too: any answer but Yes leaves the rows alone.
    if (box.exec() != QMessageBox::Yes)
        return;
    // With manual submission removeRow just marks a row, so the row numbers collected above stay
    // right through the loop and the deletions are written together by submitNotebookModel.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    for (const QModelIndex& row : rows)
        model->removeRow(row.row());
    if (!submitNotebookModel(model)) {
        // Nothing of a refused deletion is shown as gone.
        model->revertAll();
        // submitNotebookModel restores this strategy on success only, so the refusal path has to
        // do it here.
        model->setEditStrategy(QSqlTableModel::OnFieldChange);
    }
}

void TerminalEditor::on_btNBGDel_clicked()
{
    if (!nbGroupsModel)
        return;
    deleteNotebookRows(ui->tableNBG, nbGroupsModel, tr("Выделено групп: <b>%1</b>. Удалить?"));
    ui->tableNBG->setCurrentIndex(nbGroupsModel->index(0, 0));
    // With no group left there may be no change of current row to report, so the slot is called
    // directly: it disables the records box and filters the records by -1.
    if (nbGroupsModel->rowCount() == 0)
        tableNBG_currentRowChanged(QModelIndex(), QModelIndex());
}

void TerminalEditor::on_btNBDel_clicked()
{
    if (nbRecordsModel)
        deleteNotebookRows(ui->tableNB, nbRecordsModel, tr("Выделено записей: <b>%1</b>. Удалить?"));
}

void TerminalEditor::on_btNBImport_clicked()
{
    if (!db || !TerminalNBImporter::importFile(uint(hostId), db, this))
        return;
    // Set before the model check, because the import has changed the database whether or not the
    // notebook is being shown.
    dbChangeMark = true;
    if (!nbGroupsModel)
        return;
    // The importer wrote past the model, so the groups are read again; making the first one
    // current then loads its records.
    nbGroupsModel->select();
    ui->tableNBG->scrollToTop();
    ui->tableNBG->setCurrentIndex(nbGroupsModel->index(0, 0));
}

void TerminalEditor::on_notebookDataChanged(const QModelIndex&, const QModelIndex&)
{
    auto* model = qobject_cast<QSqlTableModel*>(sender());
    // Rows being filled by the add buttons are reported by submitNotebookModel instead.
    if (!model || addingNotebookRow)
        return;
    // Judged once the model has written the field (it signals the change before writing).
    const QPointer<QSqlTableModel> changed(model);
    // The zero timer runs after the current setData has returned. By then setNotebookActive(false)
    // may have deleted the model, which the QPointer shows as null.
    QTimer::singleShot(0, this, [this, changed] {
        if (!changed)
            return;
        if (changed->editStrategy() == QSqlTableModel::OnManualSubmit) {
            // A row still pending after a refusal: the correction is written now.
            if (changed->isDirty())
                submitNotebookModel(changed);
        } else if (changed->isDirty()) {
            // Under OnFieldChange a model that is still dirty at this point was refused by the
            // database; the edited value stays in the cell.
            QMessageBox::critical(this, windowTitle(),
                                  tr("Ошибка при сохранении изменений!\n\n%1").arg(changed->lastError().text()),
                                  QMessageBox::Ok);
        } else {
            dbChangeMark = true;
        }
    });
}
