// The editor's event text tab: the list of texts and their add, edit and delete.
#include "mcevent.h"
#include "monitoringcomplect.h"
#include "monitoringcomplectform.h"
#include "queryrows.h"
#include "zurvdatabase.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {
QString cellText(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

void selectAndFocus(QTableWidget* table, int row)
{
    table->selectRow(row);
    table->setFocus(Qt::OtherFocusReason);
}
} // namespace

void MonitoringComplect::populateEventLanguage()
{
    QTableWidget* t = ui->tableWidget_6;
    clearTable(t);
    t->setRowCount(0);
    t->setSortingEnabled(false);
    t->setColumnCount(3);
    t->setHorizontalHeaderLabels({tr("ID"), tr("Язык"), tr("Текст")});
    t->setShowGrid(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setColumnWidth(0, 40);
    const auto rows = takeQueryRows(
        database->dbQuery(QStringLiteral("select id_event, lang, status_text from tb_snmp_event_language order by id_event")));
    for (const QVariantList& r : rows)
        appendRow(t, r);
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_6_doubleClicked,
            Qt::UniqueConnection);
    t->setSortingEnabled(true);
}

void MonitoringComplect::on_pushButton_11_clicked()
{
    QTableWidget* t = ui->tableWidget_6;
    const int n = t->rowCount();
    if (focusObjectOld == QLatin1String("tableWidget_6")) {
        auto* dialog = new MCEvent(database, eventDictionary, this, 0, QString(), QString(), 1);
        connect(dialog, &MCEvent::EventLanguageChange, this, &MonitoringComplect::populateEventLanguage);
        dialog->exec();
        delete dialog;
        t->setFocus(Qt::OtherFocusReason);
    }
    t->selectRow(n);
}

void MonitoringComplect::on_pushButton_12_clicked()
{
    QTableWidget* t = ui->tableWidget_6;
    const int r = t->currentRow();
    if (focusObjectOld != QLatin1String("tableWidget_6") || r < 0)
        return;
    auto* dialog = new MCEvent(database, eventDictionary, this, idAt(t, r), cellText(t, r, 1), cellText(t, r, 2), 2);
    connect(dialog, &MCEvent::EventLanguageChange, this, &MonitoringComplect::populateEventLanguage);
    dialog->exec();
    delete dialog;
    selectAndFocus(t, r);
}

void MonitoringComplect::on_pushButton_13_clicked()
{
    QTableWidget* t = ui->tableWidget_6;
    const int r = t->currentRow();
    if (focusObjectOld != QLatin1String("tableWidget_6") || r < 0)
        return;
    const int n = t->rowCount();
    const QString id = cellText(t, r, 0).trimmed();
    const QString lang = cellText(t, r, 1).trimmed();
    const QString text = cellText(t, r, 2).trimmed();
    if (askYesNo(this, editorTitle, tr("Удалить фразу \"%1 %2 - %3\"?").arg(id, lang, text)))
        releaseQuery(database->dbExec(
            QStringLiteral("delete from tb_snmp_event_language where id_event = ? and trim(lang) = trim(?)"),
            QVariantList{id, lang}));
    emit EventLanguageChange();
    selectAndFocus(t, r == n - 1 ? n - 2 : r);
}

void MonitoringComplect::on_tableWidget_6_doubleClicked()
{
    focusObjectOld = QStringLiteral("tableWidget_6");
    on_pushButton_12_clicked();
}
