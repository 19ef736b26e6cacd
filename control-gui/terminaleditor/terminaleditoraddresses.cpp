#include "terminaleditor.h"

#include "agentseditor.h"
#include "resourcemodel.h"
#include "resourceseditor.h"
#include "terminaleditorform.h"
#include "textformat.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"

#include <QAbstractItemView>
#include <QPersistentModelIndex>

#include <climits>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

// The called addresses of the selected call button: one row per destination with its route
// resource and caller identity; every change is written back through the property save.

namespace {

constexpr int KindRole = Qt::UserRole + 1;
constexpr int AgentRole = Qt::UserRole + 2;
constexpr int ResourceRole = Qt::UserRole + 3;
constexpr int AonRole = Qt::UserRole + 4;
constexpr int AcceptedRole = Qt::UserRole + 5;

const char* const tableStart = "<table border='0' style='margin:0;padding:0;border-collapse:separate;border-spacing:0;'>"
                               "<tbody>";
const char* const tableEnd = "</tbody></table>";

bool isPlainAddress(const QString& text)
{
    return text.startsWith(QLatin1String("sip:")) || text.startsWith(QLatin1String("rtp:"))
           || text.startsWith(QLatin1String("rtsp:"));
}

QIcon kindIcon(int kind)
{
    static const char* const names[] = {"arrow-circle-right", "table_gear", "users-agents"};
    return QIcon(QStringLiteral(":/images/%1.png").arg(QLatin1String(names[qBound(0, kind, 2)])));
}

QString bold(const QString& text)
{
    return QStringLiteral("<b>") + text + QStringLiteral("</b>");
}

} // namespace

QString TerminalEditor::agentToolTip(int agentId) const
{
    if (agentId <= 0 || !db)
        return QString();
    QSqlQuery* q = db->dbExec(QStringLiteral("select a.agent_name, a.agent_dialstring, g.agroup_name from tb_agents a "
                                             "left join tb_agents_groups g on g.agroup_id = a.agroup_id "
                                             "where a.agent_id = ?"),
                              QVariantList{agentId});
    if (!q)
        return QString();
    if (!q->next()) {
        delete q;
        return QString();
    }
    const QString name = q->value(0).toString().simplified();
    const QString dial = q->value(1).toString().simplified();
    const QString group = q->value(2).toString().simplified();
    q->finish();
    delete q;
    QStringList resources;
    for (const QString& id : agentResourceLists.value(agentId).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (resourceNames.contains(id.toInt()))
            resources << resourceNames.value(id.toInt());
    QString html = QLatin1String(tableStart);
    html += htmlTableRow({QStringLiteral("<img src=':/images/users-agents.png'>"), bold(name.toHtmlEscaped())}, 1, true, 0);
    html += QLatin1String(tableEnd) + QStringLiteral("<br>") + QLatin1String(tableStart);
    html += htmlTableRow({tr("Группа"), bold(group.toHtmlEscaped())}, 2, true, 0);
    html += htmlTableRow({tr("Адрес"), bold(dial.isEmpty() ? tr("<i>не задан</i>") : dial.toHtmlEscaped())}, 2, true, 0);
    html += htmlTableRow({tr("Ресурсы"), bold(resources.isEmpty() ? tr("<i>не заданы</i>")
                                                                 : resources.join(QStringLiteral(", ")).toHtmlEscaped())},
                         2, false, 0);
    return html + QLatin1String(tableEnd);
}

QString TerminalEditor::resourceToolTip(const QString& name) const
{
    if (name.isEmpty() || !db)
        return QString();
    QSqlQuery* q = db->dbExec(QStringLiteral("select s.se_desc, r.res_hostip, r.res_type, r.res_desc, r.res_sipname "
                                             "from tb_resources r left join tb_sys_elements s on s.host_id = r.res_hostid "
                                             "where r.res_name = ?"),
                              QVariantList{name});
    if (!q)
        return QString();
    if (!q->next()) {
        delete q;
        return QString();
    }
    const QString element = q->value(0).toString().simplified();
    QString address = q->value(1).toString();
    const int type = q->value(2).toInt();
    const QString description = q->value(3).toString().simplified();
    const QString sipName = q->value(4).toString();
    q->finish();
    delete q;
    if (!element.isEmpty())
        address += QStringLiteral(" (%1)").arg(element);
    const bool route = type == 2 || type == 3;
    if (!sipName.isEmpty() && !route)
        address = sipName + QStringLiteral(" @ ") + address;
    const QMap<int, QString> types = resourceTypeNameTable();
    QString typeText = types.value(type, QString::number(type));
    if (!description.isEmpty())
        typeText += QStringLiteral(" %1").arg(description);
    QString html = QLatin1String(tableStart);
    html += htmlTableRow({QStringLiteral("<img src=':/images/table_gear.png'>"), bold(name.toHtmlEscaped())}, 1, true, 0);
    html += QLatin1String(tableEnd) + QStringLiteral("<br>") + QLatin1String(tableStart);
    html += htmlTableRow({tr("Адрес"), bold(address.toHtmlEscaped())}, 2, false, 0);
    html += htmlTableRow({tr("Тип"), bold(typeText.toHtmlEscaped())}, 2, true, 0);
    if (!sipName.isEmpty() && route)
        html += htmlTableRow({tr("SIP имя"), bold(sipName.toHtmlEscaped())}, 2, true, 0);
    return html + QLatin1String(tableEnd);
}

QString TerminalEditor::resourceToolTipById(int resourceId) const
{
    return resourceToolTip(resourceNames.value(resourceId));
}

// Column 0 of a destination row: its text, kind, agent id, icon and tooltip.
QTableWidgetItem* TerminalEditor::addressItem(const QString& text, int kind, int agentId) const
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    setAddressKind(item, kind, agentId);
    item->setData(AcceptedRole, text);
    return item;
}

void TerminalEditor::setAddressKind(QTableWidgetItem* item, int kind, int agentId) const
{
    item->setData(KindRole, kind);
    item->setData(AgentRole, agentId);
    item->setIcon(kindIcon(kind));
    item->setToolTip(kind == 2 ? agentToolTip(agentId) : (kind == 1 ? resourceToolTip(item->text()) : QString()));
}

void TerminalEditor::populateAddressTable(const QString& called, const QString& caller,
                                          const QString& calledResources)
{
    QTableWidget* table = ui->tableAddresses;
    const bool blocked = table->blockSignals(true);
    table->clearContents();
    table->setRowCount(0);
    if (!called.isEmpty()) {
        const QStringList addresses = called.split(QLatin1Char(','));
        QStringList callers = caller.split(QLatin1Char(','));
        QStringList resources = calledResources.split(QLatin1Char(','));
        if (callers.size() == 1 && addresses.size() > 1)
            while (callers.size() < addresses.size())
                callers << callers.first();
        while (callers.size() < addresses.size())
            callers << QString();
        while (resources.size() < addresses.size())
            resources << QString();
        const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
        for (int i = 0; i < addresses.size(); ++i) {
            QString text = addresses.at(i);
            int kind = 0;
            int agent = 0;
            if (!text.isEmpty() && !isPlainAddress(text)) {
                if (text.startsWith(QLatin1String("a:"))) {
                    kind = 2;
                    text = text.mid(2);
                    agent = text.toInt();
                    text = agentNames.value(agent, text);
                } else {
                    kind = 1;
                }
            }
            table->insertRow(i);
            table->setItem(i, 0, addressItem(text, kind, agent));
            bool number = false;
            const int resourceId = resources.at(i).toInt(&number);
            auto* resource = new QTableWidgetItem;
            resource->setFlags(flags);
            if (number && routeResourceNames.contains(resourceId)) {
                resource->setData(ResourceRole, resourceId);
                resource->setText(routeResourceNames.value(resourceId));
            } else {
                resource->setData(ResourceRole, resources.at(i));
                resource->setText(resources.at(i));
            }
            resource->setToolTip(resourceToolTipById(number ? resourceId : 0));
            table->setItem(i, 1, resource);
            const int aonId = callers.at(i).toInt(&number);
            auto* aon = new QTableWidgetItem;
            aon->setFlags(flags);
            if (number && terminalAons.contains(aonId)) {
                aon->setData(AonRole, aonId);
                aon->setText(terminalAons.value(aonId).aonName);
            } else {
                aon->setData(AonRole, callers.at(i));
                aon->setText(callers.at(i));
            }
            table->setItem(i, 2, aon);
        }
        table->resizeRowsToContents();
    }
    table->blockSignals(blocked);
    if (table->currentItem())
        table->scrollToItem(table->currentItem());
    emit table->currentItemChanged(table->currentItem(), nullptr);
}

void TerminalEditor::tableAddresses_add()
{
    if (!selectedButton)
        return;
    const QString kindName = sender() ? sender()->objectName() : QString();
    const int kind = kindName.contains(QLatin1String("Resource")) ? 1 : (kindName.contains(QLatin1String("Agent")) ? 2 : 0);
    QStringList entries;
    if (kind == 0) {
        entries << QStringLiteral("sip:");
    } else if (kind == 1) {
        auto* chooser = new ResourcesEditor(1, db, {}, -1, this);
        if (chooser->exec() == QDialog::Accepted) {
            entries = chooser->selectedResourceNames(INT_MAX);
            if (chooser->createSubscriptions())
                createPresenceSubscriptions(chooser->selectedResourceAddresses(INT_MAX));
        }
        delete chooser;
    } else {
        auto* chooser = new AgentsEditor(2, db, -1, this);
        if (chooser->QDialog::exec() == QDialog::Accepted) {
            reloadAgentLookups();
            for (int id : chooser->selectedAgentIds(INT_MAX))
                entries << QString::number(id);
        }
        delete chooser;
    }
    QTableWidget* table = ui->tableAddresses;
    const bool blocked = table->blockSignals(true);
    const int first = table->rowCount();
    for (const QString& entry : entries) {
        const int row = table->rowCount();
        table->insertRow(row);
        const int id = entry.toInt();
        const QString text = kind == 2 ? agentNames.value(id, entry) : entry;
        table->setItem(row, 0, addressItem(text, kind, id));
        for (int column = 1; column < 3; ++column) {
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            table->setItem(row, column, cell);
        }
    }
    table->resizeRowsToContents();
    table->blockSignals(blocked);
    ui->btSaveProps->click();
    if (table->rowCount() > first) {
        table->setCurrentCell(table->rowCount() - 1, 0);
        table->scrollToItem(table->currentItem());
        table->setFocus();
    } else {
        emit table->currentItemChanged(table->currentItem(), nullptr);
    }
    uiChangeTimer->start();
}

void TerminalEditor::reloadAgentLookups()
{
    if (!db)
        return;
    QString error;
    agentNames = db->dbGetAgentNames(error);
    agentResourceLists = db->dbGetAgentResourceLists(error);
}

void TerminalEditor::tableAddresses_del()
{
    QTableWidget* table = ui->tableAddresses;
    if (!selectedButton || !table->currentItem())
        return;
    const int row = table->currentRow();
    const int next = row + 1 < table->rowCount() ? row + 1 : row - 1;
    if (next >= 0) {
        table->setCurrentCell(next, table->currentColumn());
        table->removeRow(row);
        table->scrollToItem(table->currentItem());
    } else {
        table->removeRow(row);
        emit table->currentItemChanged(table->currentItem(), nullptr);
    }
    ui->btSaveProps->click();
    uiChangeTimer->start();
}

void TerminalEditor::tableAddresses_move()
{
    QTableWidget* table = ui->tableAddresses;
    // Any letter case: the button is named btAddrUp.
    const bool up = sender() && sender()->objectName().contains(QLatin1String("up"), Qt::CaseInsensitive);
    const int row = table->currentRow();
    const int target = row + (up ? -1 : 1);
    if (row < 0 || target < 0 || target >= table->rowCount())
        return;
    const bool blocked = table->blockSignals(true);
    for (int column = 0; column < table->columnCount(); ++column) {
        QTableWidgetItem* a = table->takeItem(row, column);
        QTableWidgetItem* b = table->takeItem(target, column);
        table->setItem(row, column, b);
        table->setItem(target, column, a);
    }
    table->setCurrentCell(target, 0);
    table->blockSignals(blocked);
    ui->btSaveProps->click();
}

void TerminalEditor::tableAddresses_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem*)
{
    const int row = current ? current->row() : -1;
    ui->btAddrUp->setEnabled(current && row > 0);
    ui->btAddrDn->setEnabled(current && row < ui->tableAddresses->rowCount() - 1);
    ui->btAddrDel->setEnabled(current != nullptr);
}

void TerminalEditor::tableAddresses_itemChanged(QTableWidgetItem* item)
{
    if (!item)
        return;
    QTableWidget* table = ui->tableAddresses;
    if (item->column() == 1) {
        const bool blocked = table->blockSignals(true);
        item->setToolTip(resourceToolTipById(item->data(ResourceRole).toInt()));
        table->blockSignals(blocked);
    } else if (item->column() == 0) {
        const QString text = item->text();
        if (text == item->data(AcceptedRole).toString())
            return;
        const bool blocked = table->blockSignals(true);
        if (text.simplified().isEmpty()) {
            item->setText(item->data(AcceptedRole).toString());
        } else {
            item->setData(AcceptedRole, text);
            int kind = 1;
            int agent = 0;
            if (isPlainAddress(text)) {
                kind = 0;
            } else {
                for (auto it = agentNames.cbegin(); it != agentNames.cend(); ++it)
                    if (it.value() == text && (kind != 2 || it.key() < agent)) {
                        kind = 2;
                        agent = it.key();
                    }
            }
            setAddressKind(item, kind, agent);
        }
        table->blockSignals(blocked);
    }
    ui->btSaveProps->click();
}

// Selector dialogs for the resource and agent cells; the in-place editor the same double click
// opened is closed afterwards.
void TerminalEditor::tableAddresses_itemDoubleClicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    QTableWidget* table = ui->tableAddresses;
    QTableWidgetItem* first = table->item(item->row(), 0);
    const int kind = first ? first->data(KindRole).toInt() : 0;
    bool opened = false;
    if (item->column() == 0 && kind == 1) {
        opened = true;
        int preselected = -1;
        for (auto it = resourceNames.cbegin(); it != resourceNames.cend(); ++it)
            if (it.value() == item->text() && (preselected == -1 || it.key() < preselected))
                preselected = it.key();
        auto* chooser = new ResourcesEditor(3, db, {}, preselected, this);
        if (chooser->exec() == QDialog::Accepted) {
            const QStringList names = chooser->selectedResourceNames(1);
            if (!names.isEmpty()) {
                const bool blocked = table->blockSignals(true);
                item->setText(names.first());
                item->setData(AcceptedRole, names.first());
                item->setToolTip(resourceToolTip(names.first()));
                table->blockSignals(blocked);
                ui->btSaveProps->click();
            }
            if (chooser->createSubscriptions())
                createPresenceSubscriptions(chooser->selectedResourceAddresses(1));
        }
        delete chooser;
    } else if (item->column() == 0 && kind == 2) {
        opened = true;
        auto* chooser = new AgentsEditor(3, db, item->data(AgentRole).toInt(), this);
        if (chooser->QDialog::exec() == QDialog::Accepted) {
            reloadAgentLookups();
            const QVector<int> ids = chooser->selectedAgentIds(1);
            if (!ids.isEmpty()) {
                const bool blocked = table->blockSignals(true);
                const QString text = agentNames.value(ids.first());
                item->setText(text);
                item->setData(AgentRole, ids.first());
                item->setData(AcceptedRole, text);
                item->setToolTip(agentToolTip(ids.first()));
                table->blockSignals(blocked);
                ui->btSaveProps->click();
            }
        }
        delete chooser;
    } else if (item->column() == 1
               && !(kind == 2 && first && agentResourceLists.contains(first->data(AgentRole).toInt()))) {
        opened = true;
        const int current = item->data(ResourceRole).toInt();
        auto* chooser = new ResourcesEditor(3, db, {2, 3}, current == 0 ? -1 : current, this);
        if (chooser->exec() == QDialog::Accepted) {
            const QList<int> ids = chooser->selectedResourceIds(1);
            const bool blocked = table->blockSignals(true);
            if (!ids.isEmpty()) {
                item->setData(ResourceRole, ids.first());
                item->setText(resourceNames.value(ids.first()));
                item->setToolTip(resourceToolTipById(ids.first()));
            } else {
                item->setData(ResourceRole, QString());
                item->setText(QString());
                item->setToolTip(QString());
            }
            table->blockSignals(blocked);
            ui->btSaveProps->click();
            if (chooser->createSubscriptions())
                createPresenceSubscriptions(chooser->selectedResourceAddresses(1));
        }
        delete chooser;
    }
    if (opened) {
        const QPersistentModelIndex cell = table->model()->index(item->row(), item->column());
        QTimer::singleShot(0, this, [table, cell] {
            if (cell.isValid())
                table->QAbstractItemView::closePersistentEditor(cell);
        });
    }
}

void TerminalEditor::connectAddressTable()
{
    QTableWidget* table = ui->tableAddresses;
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->btAddrAdd), static_cast<QAbstractButton*>(ui->btAddrResourceAdd),
                               static_cast<QAbstractButton*>(ui->btAddrAgentAdd)})
        connect(b, &QAbstractButton::clicked, this, &TerminalEditor::tableAddresses_add);
    connect(ui->btAddrDel, &QAbstractButton::clicked, this, &TerminalEditor::tableAddresses_del);
    connect(ui->btAddrUp, &QAbstractButton::clicked, this, &TerminalEditor::tableAddresses_move);
    connect(ui->btAddrDn, &QAbstractButton::clicked, this, &TerminalEditor::tableAddresses_move);
    connect(table, &QTableWidget::currentItemChanged, this, &TerminalEditor::tableAddresses_currentItemChanged);
    connect(table, &QTableWidget::itemChanged, this, &TerminalEditor::tableAddresses_itemChanged);
    connect(table, &QTableWidget::itemDoubleClicked, this, &TerminalEditor::tableAddresses_itemDoubleClicked);
}
