#include "terminaleditor.h"

#include "log/onepassargs.h"

#include "terminaleditorform.h"
#include "terminaleditorsip.h"
#include "terminalselectordialog.h"
#include "zurvdatabase.h"

#include <QMenu>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

// Presence subscriptions in bulk: every subscription made here is "presence" renewed every
// 3600 s; addresses already subscribed are left alone.

void TerminalEditor::setupSubscriptionMenu()
{
    auto* menu = new QMenu(ui->btAddSubscribe);
    const QIcon terminal(QStringLiteral(":/images/scheme/zurvterminal.png"));
    QAction* all = menu->addAction(terminal, tr("&Добавить подписки на все терминалы системы"));
    all->setObjectName(QStringLiteral("acCreateAutoSubscriptions"));
    connect(all, &QAction::triggered, this, &TerminalEditor::on_acCreateAutoSubscriptions);
    QAction* chosen = menu->addAction(terminal, tr("&Добавить подписки на выбранные терминалы системы..."));
    chosen->setObjectName(QStringLiteral("acCreateAutoSubscriptionsSelect"));
    connect(chosen, &QAction::triggered, this, &TerminalEditor::on_acCreateAutoSubscriptionsSelect);
    menu->addSeparator();
    QAction* gateways = menu->addAction(QIcon(QStringLiteral(":/images/scheme/gw_norg.png")),
                                        tr("&Добавить подписки на все шлюзы ЖУЗ-А и ЖУЗ-Ц"));
    gateways->setObjectName(QStringLiteral("acCreateAutoSubscriptionsNORGGw"));
    connect(gateways, &QAction::triggered, this, &TerminalEditor::on_acCreateAutoSubscriptionsNORGGw);
    ui->btAddSubscribe->setMenu(menu);
}

// Whether a row of the tree (of endpoint E, or a row without grandparent) ends with the text.
bool TerminalEditor::subscribedInTree(QTreeWidgetItem* endpoint, const QString& tail) const
{
    for (QTreeWidgetItemIterator it(ui->treeSips); *it; ++it) {
        QTreeWidgetItem* row = *it;
        if (!row->text(0).endsWith(tail))
            continue;
        QTreeWidgetItem* grandparent = row->parent() ? row->parent()->parent() : nullptr;
        if (!grandparent || grandparent == endpoint)
            return true;
    }
    return false;
}

// 1 when a new subscription was stored, 0 when the database already had it; a statement that
// cannot run is noted in the skipped list.
int TerminalEditor::addPresenceSubscription(int endpoint, const QString& contact, QStringList& skipped)
{
    QSqlQuery* q = db->dbExec(QStringLiteral("execute procedure add_sip_subscription(?, ?, ?, ?, ?)"),
                              QVariantList{QVariant(QVariant::Int), endpoint, QStringLiteral("presence"), 3600, contact});
    if (!q) {
        skipped << contact;
        return 0;
    }
    const int id = q->next() ? q->value(0).toInt() : 0;
    q->finish();
    delete q;
    return id > 0 ? 1 : 0;
}

// Endpoints of every position: (channel id, signalling address, port); false when the read fails.
bool TerminalEditor::readSystemEndpoints(QList<std::tuple<int, QString, QString>>& rows)
{
    QSqlQuery* q = db->dbExec(QStringLiteral("select i.endp_channel_id, i.host_sip_ip, e.port from tb_terminal_sip_ip i "
                                             "left join tb_terminal_sip_endp e on e.endp_channel_id = i.endp_channel_id "
                                             "order by i.endp_channel_id"));
    if (!q)
        return false;
    while (q->next())
        if (!q->value(0).isNull())
            rows << std::make_tuple(q->value(0).toInt(), q->value(1).toString(), q->value(2).toString());
    const bool complete = q->lastError().type() == QSqlError::NoError;
    if (!complete)
        db->lastError = q->lastError();
    q->finish();
    delete q;
    return complete;
}

QString TerminalEditor::skippedRequestsText(const QStringList& skipped) const
{
    return OnePass(tr("Не выполнено запросов: %1 (%2)"), skipped.size(),
                   skipped.join(QStringLiteral(", ")).toHtmlEscaped());
}

// Statements that could not run are named in the report (and a failed read is shown as such)
// rather than passed over, so that "all exist" never stands for "nothing was stored".
void TerminalEditor::reportSubscriptionRun(int added, const QStringList& skipped, const QString& format,
                                           bool alreadyLine)
{
    QString text = tr("Добавлено подписок:")
                   + format.arg(added).arg(added > 0 || !alreadyLine || !skipped.isEmpty()
                                               ? QString()
                                               : QStringLiteral("<br>") + tr("Все указанные подписки уже существуют."));
    if (!skipped.isEmpty())
        text += QStringLiteral("<br>") + skippedRequestsText(skipped);
    QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

void TerminalEditor::subscribeToEndpoints(const QList<int>* only, const QString& format)
{
    QTreeWidgetItem* endpoint = ui->treeSips->currentItem();
    const int target = endpoint->data(0, Qt::UserRole).toInt();
    QList<std::tuple<int, QString, QString>> rows;
    if (!readSystemEndpoints(rows)) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при чтении из БД!\n\n%1").arg(lastDbError()),
                              QMessageBox::Ok);
        return;
    }
    int added = 0;
    QStringList skipped;
    for (const auto& [id, host, port] : rows) {
        if (id < 1 || (only && !only->contains(id)))
            continue;
        const QString address = host + QLatin1Char(':') + port;
        if (subscribedInTree(endpoint, QLatin1Char(':') + address) || subscribedInTree(endpoint, QLatin1Char(':') + host))
            continue;
        added += addPresenceSubscription(target, address, skipped);
    }
    populateSipConnections();
    if (added > 0 || only)
        dbChangeMark = true;
    reportSubscriptionRun(added, skipped, format, true);
}

void TerminalEditor::on_acCreateAutoSubscriptions()
{
    QTreeWidgetItem* endpoint = ui->treeSips->currentItem();
    if (!endpoint || endpoint->parent() || !db)
        return;
    subscribeToEndpoints(nullptr, QStringLiteral(" <b>%1</b>.%2"));
}

void TerminalEditor::on_acCreateAutoSubscriptionsSelect()
{
    QTreeWidgetItem* endpoint = ui->treeSips->currentItem();
    if (!endpoint || endpoint->parent() || !db)
        return;
    auto* dialog = new TerminalSelectorDialog(db, 1, -1, this);
    if (dialog->exec() == QDialog::Accepted) {
        const QList<int> chosen = dialog->selectedTerminals();
        if (!chosen.isEmpty())
            subscribeToEndpoints(&chosen, QStringLiteral("<b>%1</b>.%2"));
    }
    dialog->deleteLater();
}

void TerminalEditor::on_acCreateAutoSubscriptionsNORGGw()
{
    QTreeWidgetItem* endpoint = ui->treeSips->currentItem();
    if (!endpoint || endpoint->parent() || !db)
        return;
    const int target = endpoint->data(0, Qt::UserRole).toInt();
    const QStringList used = usedChannelIds(true).split(QLatin1Char(','));
    QSqlQuery* q = db->dbExec(QStringLiteral("select distinct remoteaddress, channel_id from get_radio_stations"));
    if (!q) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при чтении из БД!\n\n%1").arg(lastDbError()),
                              QMessageBox::Ok);
        return;
    }
    QStringList addresses;
    while (q->next()) {
        if (q->value(0).isNull() || !used.contains(q->value(1).toString()))
            continue;
        const QString address = q->value(0).toString();
        if (!address.isEmpty())
            addresses << address;
    }
    // A failure while the rows are fetched shows here only.
    const QSqlError fetchError = q->lastError();
    q->finish();
    delete q;
    if (fetchError.type() != QSqlError::NoError) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при чтении из БД!\n\n%1").arg(fetchError.text()),
                              QMessageBox::Ok);
        return;
    }
    int added = 0;
    QStringList skipped;
    for (const QString& address : addresses)
        if (!subscribedInTree(endpoint, address))
            added += addPresenceSubscription(target, address, skipped);
    populateSipConnections();
    if (added > 0)
        dbChangeMark = true;
    reportSubscriptionRun(added, skipped, QStringLiteral(" <b>%1</b>.%2"), false);
}

void TerminalEditor::createPresenceSubscriptions(const QStringList& addresses)
{
    if (addresses.isEmpty() || ui->treeSips->topLevelItemCount() == 0 || !db)
        return;
    const int target = ui->treeSips->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    int added = 0;
    QStringList skipped;
    for (const QString& address : addresses) {
        if (!containsIpv4Address(address))
            continue;
        // STARTING WITH compares a literal prefix, not a pattern.
        QSqlQuery* q = db->dbExec(QStringLiteral("select first 1 subscription_id from tb_terminal_sip_subs "
                                                 "where endp_channel_id = ? and (contact = ? or contact starting with ?)"),
                                  QVariantList{target, address, address + QLatin1Char(':')});
        if (!q) {
            skipped << address;
            continue;
        }
        const bool exists = q->next();
        q->finish();
        delete q;
        if (!exists)
            added += addPresenceSubscription(target, address, skipped);
    }
    if (added > 0)
        populateSipConnections();
    // The administrator asked for these subscriptions: one that was not stored is said.
    if (!skipped.isEmpty())
        QMessageBox::warning(this, windowTitle(), skippedRequestsText(skipped), QMessageBox::Ok);
}
