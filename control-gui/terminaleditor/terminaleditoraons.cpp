#include "terminaleditor.h"

#include "resourceseditor.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

#include <climits>

// Caller identities of the position: stored at once in tb_terminal_aons; buttons name them by id
// in their "caller" lists.

namespace {

constexpr int AonIdRole = Qt::UserRole + 4;
constexpr int AonTextRole = Qt::UserRole + 5;

} // namespace

void TerminalEditor::reloadAons(bool skipTable, int selectId)
{
    QString error;
    terminalAons = db ? db->dbGetTerminalAonMap(hostId, error) : QMap<int, AonRecord>();
    if (!skipTable) {
        QTableWidget* table = ui->tableAONs;
        const bool blocked = table->blockSignals(true);
        table->clearContents();
        table->setRowCount(0);
        QTableWidgetItem* chosen = nullptr;
        const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
        for (const AonRecord& record : qAsConst(terminalAons)) {
            const int row = table->rowCount();
            table->insertRow(row);
            for (int column = 0; column < 2; ++column) {
                const QString text = column == 0 ? record.aonName : record.aonData;
                auto* item = new QTableWidgetItem(text);
                item->setFlags(flags);
                item->setData(AonIdRole, record.aonId);
                item->setData(AonTextRole, text);
                table->setItem(row, column, item);
            }
            if (record.aonId == selectId)
                chosen = table->item(row, 0);
        }
        if (selectId == 2147483647 && table->rowCount() > 0)
            chosen = table->item(table->rowCount() - 1, 0);
        table->resizeRowsToContents();
        table->blockSignals(blocked);
        if (chosen)
            table->setCurrentItem(chosen);
        if (QTableWidgetItem* current = table->currentItem())
            table->scrollToItem(current);
        emit table->currentItemChanged(table->currentItem(), nullptr);
    }
    fitAonTableHeight();
}

void TerminalEditor::fitAonTableHeight()
{
    QTableWidget* table = ui->tableAONs;
    const int header = table->horizontalHeader()->height();
    const int n = qBound(2, table->rowCount() + 1, 6);
    const int height = table->rowCount() == 0 ? 2 * header : (n - 1) * (table->rowHeight(0) + 2) + header;
    ui->pAONs->setFixedHeight(std::max(height, 64));
}

void TerminalEditor::tableAONs_add()
{
    if (db) {
        QSqlQuery* q = db->dbExec(QStringLiteral("insert into tb_terminal_aons (host_id, aon_name, aon_data) values (?,?,?)"),
                                  QVariantList{hostId, tr("Новый"), tr("sip:100@192.168.0.1")});
        delete q;
    }
    reloadAons(false, 2147483647);
}

QList<int> TerminalEditor::aonIdsInUse() const
{
    QList<int> ids;
    for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>())
        for (const QString& entry : button->caller().split(QLatin1Char(','))) {
            bool ok = false;
            const int id = entry.toInt(&ok);
            if (!entry.isEmpty() && ok && !ids.contains(id))
                ids << id;
        }
    return ids;
}

void TerminalEditor::noteChangedAonInUse(int id)
{
    changedAonsInUse.insert(id);
    mainChangeTimer->start();
}

void TerminalEditor::tableAONs_itemChanged(QTableWidgetItem* item)
{
    if (!item || item->text() == item->data(AonTextRole).toString())
        return;
    QTableWidget* table = ui->tableAONs;
    auto restore = [table, item] {
        const bool blocked = table->blockSignals(true);
        item->setText(item->data(AonTextRole).toString());
        table->blockSignals(blocked);
    };
    if (item->text().simplified().isEmpty()) {
        restore();
        return;
    }
    const int id = item->data(AonIdRole).toInt();
    QSqlQuery* q = db ? db->dbExec(item->column() == 0
                                       ? QStringLiteral("update tb_terminal_aons set aon_name = ? where aon_id = ?")
                                       : QStringLiteral("update tb_terminal_aons set aon_data = ? where aon_id = ?"),
                                   QVariantList{item->text(), id})
                      : nullptr;
    if (!q) {
        auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), tr("Ошибка при сохранении изменений!"),
                                    QMessageBox::Ok, this);
        box->setInformativeText(db ? db->lastError.text() : QString());
        box->setDefaultButton(QMessageBox::Ok);
        box->button(QMessageBox::Ok)->setText(tr("OK"));
        box->setWindowModality(Qt::ApplicationModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        restore();
        return;
    }
    delete q;
    const bool blocked = table->blockSignals(true);
    item->setData(AonTextRole, item->text());
    table->blockSignals(blocked);
    if (item->column() == 1 && aonIdsInUse().contains(id) && !changedAonsInUse.contains(id))
        noteChangedAonInUse(id);
    reloadAons(true, -1);
}

void TerminalEditor::tableAONs_del()
{
    QTableWidget* table = ui->tableAONs;
    QTableWidgetItem* current = table->currentItem();
    if (!current || !db)
        return;
    const int id = current->data(AonIdRole).toInt();
    QSqlQuery* q = db->dbExec(QStringLiteral("delete from tb_terminal_aons where aon_id = ?"), QVariantList{id});
    if (!q) {
        reloadAons(false, -1);
        return;
    }
    delete q;
    const int row = current->row();
    const int next = row + 1 < table->rowCount() ? row + 1 : row - 1;
    if (next >= 0) {
        table->setCurrentCell(next, current->column());
        table->scrollToItem(table->currentItem());
        table->removeRow(row);
    } else {
        table->removeRow(row);
        emit table->currentItemChanged(table->currentItem(), nullptr);
    }
    // The buttons lose their references to a deleted identity also when a value change was
    // recorded for it before: otherwise they would keep naming an identity that is gone.
    if (aonIdsInUse().contains(id)) {
        const QString text = QString::number(id);
        for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>()) {
            QStringList callers = button->caller().split(QLatin1Char(','));
            if (!callers.contains(text))
                continue;
            bool allEmpty = true;
            for (QString& entry : callers) {
                if (entry == text)
                    entry.clear();
                allEmpty = allEmpty && entry.isEmpty();
            }
            button->setCaller(allEmpty ? QString() : callers.join(QLatin1Char(',')));
        }
        noteChangedAonInUse(id);
    }
    reloadAons(true, -1);
}

void TerminalEditor::connectAonTable()
{
    connect(ui->btAONAdd, &QAbstractButton::clicked, this, &TerminalEditor::tableAONs_add);
    connect(ui->btAONDel, &QAbstractButton::clicked, this, &TerminalEditor::tableAONs_del);
    connect(ui->tableAONs, &QTableWidget::itemChanged, this, &TerminalEditor::tableAONs_itemChanged);
    connect(ui->tableAONs, &QTableWidget::currentItemChanged, this,
            [this](QTableWidgetItem* current) { ui->btAONDel->setEnabled(current != nullptr); });
}

// The outgoing-call resource row of the button page (kept hidden): resource names chosen from
// the network resources.
void TerminalEditor::on_btOutParamAON_clicked()
{
    auto* chooser = new ResourcesEditor(1, db, {}, -1, this);
    chooser->setSelection(ui->edOutParamAON->text().split(QLatin1Char(','), Qt::SkipEmptyParts));
    if (chooser->exec() == QDialog::Accepted) {
        ui->edOutParamAON->setText(chooser->selectedResourceNames(INT_MAX).join(QLatin1Char(',')));
        if (chooser->createSubscriptions())
            createPresenceSubscriptions(chooser->selectedResourceAddresses(INT_MAX));
        ui->btSaveProps->click();
    }
    delete chooser;
}
