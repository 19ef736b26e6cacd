#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QListWidget>
#include <QSqlQuery>

#include <memory>

void TerminalEditor::loadAlarmSchemes()
{
    connect(ui->cbAlarm, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TerminalEditor::alarm_currentIndexChanged, Qt::UniqueConnection);
    connect(ui->listAlarmPathsExclusions, &QListWidget::itemChanged, this,
            &TerminalEditor::alarmPathsExclusions_itemChanged, Qt::UniqueConnection);
    ui->cbAlarm->clear();
    ui->cbAlarm->addItem(tr("< Схема оповещения не выбрана >"), -1);
    ui->cbAlarm->setItemData(0, QString(), Qt::UserRole + 1);
    // Each query the editor takes is its own to finish and delete: an open one holds a transaction.
    if (std::unique_ptr<QSqlQuery> q{db ? db->dbQuery(QStringLiteral("select * from get_alarms(null)")) : nullptr}) {
        while (q->next()) {
            if (q->value(0).isNull())
                continue;
            ui->cbAlarm->addItem(q->value(QStringLiteral("name")).toString(),
                                 q->value(QStringLiteral("out_alarm_id")).toInt());
            ui->cbAlarm->setItemData(ui->cbAlarm->count() - 1, q->value(QStringLiteral("button_color")).toString(),
                                     Qt::UserRole + 1);
        }
    }
    ui->cbAlarm->setCurrentIndex(0);
}

void TerminalEditor::alarm_currentIndexChanged(int index)
{
    // The alarm row is shown for an alarm button even while another page of the tool box is
    // open: the list must follow the scheme then too, or a save would take the exclusions of the
    // button selected before.
    if (ui->pAlarm->isHidden())
        return;
    QListWidget* list = ui->listAlarmPathsExclusions;
    const bool blocked = list->blockSignals(true);
    list->clear();
    const int alarmId = ui->cbAlarm->itemData(index, Qt::UserRole).toInt();
    std::unique_ptr<QSqlQuery> q{db ? db->dbExec(QStringLiteral(
                                       "select ap.path_id, ap.host_id, coalesce(se.se_desc, '') || "
                                       "coalesce(ap.custom_name, '') as path_name, se.se_type_id "
                                       "from tb_alarm_paths ap left join tb_sys_elements se on se.host_id = ap.host_id "
                                       "where ap.alarm_id = ? and coalesce(ap.excluded, 0) <> 1 order by 3"),
                                   QVariantList{alarmId})
                      : nullptr};
    while (q && q->next()) {
        if (q->value(0).isNull())
            continue;
        QString icon = QStringLiteral("user");
        switch (q->value(3).isNull() ? -1 : q->value(3).toInt()) {
        case 15: icon = QStringLiteral("scheme/phone_sip"); break;
        case 16: icon = QStringLiteral("scheme/zurvterminal_tipro2"); break;
        case 1: icon = QStringLiteral("scheme/zurvterminal"); break;
        default: break;
        }
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/%1.png").arg(icon)),
                                         q->value(2).toString().simplified(), list);
        item->setData(Qt::UserRole, q->value(0).toString());
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
    }
    list->blockSignals(blocked);
}

void TerminalEditor::alarmPathsExclusions_itemChanged(QListWidgetItem*)
{
    ui->btSaveProps->click();
}
