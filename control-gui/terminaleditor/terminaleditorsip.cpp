#include "terminaleditor.h"

#include "log/onepassargs.h"

#include "sipentrydialogs.h"
#include "sipuri.h"
#include "terminaleditorform.h"
#include "terminaleditorsip.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Address parts as numbers; a part that is no number ranks as -1, before every real part.
QList<qlonglong> hostParts(const QString& host)
{
    QList<qlonglong> parts;
    for (const QString& part : host.split(QLatin1Char('.'))) {
        bool ok = false;
        const qlonglong n = part.toLongLong(&ok);
        parts << (ok ? n : -1);
    }
    while (parts.size() < 4)
        parts << -1;
    return parts;
}

// -1, 0 or 1: numbers by value when both read as numbers, otherwise locale-aware text.
int compareNumberOrText(const QString& a, const QString& b)
{
    bool okA = false;
    bool okB = false;
    const qlonglong na = a.toLongLong(&okA);
    const qlonglong nb = b.toLongLong(&okB);
    if (okA && okB)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    if (okA != okB)
        return okA ? -1 : 1; // numbers before texts keeps the order transitive
    const int c = QString::localeAwareCompare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

bool subscriptionContactLess(const SipSubscriptionRow& a, const SipSubscriptionRow& b)
{
    const QStringList pa = splitSipUri(a.contact);
    const QStringList pb = splitSipUri(b.contact);
    const QList<qlonglong> ha = hostParts(pa.at(1));
    const QList<qlonglong> hb = hostParts(pb.at(1));
    for (int i = 0; i < std::max(ha.size(), hb.size()); ++i) {
        const qlonglong x = i < ha.size() ? ha.at(i) : -1;
        const qlonglong y = i < hb.size() ? hb.at(i) : -1;
        if (x != y)
            return x < y;
    }
    // Empty parts compare as equal here, so that the order stays transitive.
    const int port = compareNumberOrText(pa.at(2), pb.at(2));
    if (port != 0 && !pa.at(2).isEmpty() && !pb.at(2).isEmpty())
        return port < 0;
    if (pa.at(2).isEmpty() != pb.at(2).isEmpty())
        return pa.at(2).isEmpty();
    const int user = compareNumberOrText(pa.at(0), pb.at(0));
    if (user != 0 && !pa.at(0).isEmpty() && !pb.at(0).isEmpty())
        return user < 0;
    if (pa.at(0).isEmpty() != pb.at(0).isEmpty())
        return pa.at(0).isEmpty();
    return QString::localeAwareCompare(a.contact, b.contact) < 0;
}

bool containsIpv4Address(const QString& text)
{
    static const QRegularExpression address(QStringLiteral(
        "(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}"));
    return address.match(text).hasMatch();
}

namespace {

QString registrationText(const QSqlQuery& q)
{
    bool ok = false;
    const int interval = q.value(QStringLiteral("renew_interval")).toInt(&ok);
    return QStringLiteral("%1:%2:%3@%4;publish=%5")
        .arg(q.value(QStringLiteral("login")).toString(), q.value(QStringLiteral("reg_password")).toString(),
             QString::number(ok ? interval : 60), q.value(QStringLiteral("host_register")).toString(),
             q.value(QStringLiteral("publish")).toString() == QLatin1String("1") ? QStringLiteral("yes")
                                                                                 : QStringLiteral("no"));
}

QString maskedRegistrationText(const QSqlQuery& q)
{
    bool ok = false;
    const int interval = q.value(QStringLiteral("renew_interval")).toInt(&ok);
    return QStringLiteral("%1:%2:%3@%4;publish=%5")
        .arg(q.value(QStringLiteral("login")).toString(),
             QString(q.value(QStringLiteral("reg_password")).toString().size(), QLatin1Char('*')),
             QString::number(ok ? interval : 60), q.value(QStringLiteral("host_register")).toString(),
             q.value(QStringLiteral("publish")).toString() == QLatin1String("1") ? QStringLiteral("yes")
                                                                                 : QStringLiteral("no"));
}

} // namespace

void TerminalEditor::populateSipConnections()
{
    QTreeWidget* tree = ui->treeSips;
    registrationNames.clear();
    disconnect(tree, &QTreeWidget::itemChanged, nullptr, nullptr);
    tree->clear();
    sipEndpointsRead = false;

    QSqlQuery* endpoints = db ? db->dbExec(QStringLiteral("select * from get_sip_endpoints(?)"), QVariantList{hostId})
                              : nullptr;
    if (endpoints) {
        sipEndpointsRead = true;
        while (endpoints->next()) {
            if (endpoints->value(0).isNull())
                continue;
            const int channel = endpoints->value(QStringLiteral("channel_id")).toInt();
            auto* endpoint = new QTreeWidgetItem(tree);
            const char* columns[] = {"channel_desc", "transporttype", "host_sip_ip", "port",
                                     "urischeme",    "mediaaddress",  "mediaports",  "capacity"};
            for (int c = 0; c < 8; ++c)
                endpoint->setText(c, endpoints->value(QLatin1String(columns[c])).toString());
            endpoint->setIcon(0, QIcon(QStringLiteral(":/images/start.png")));
            endpoint->setData(0, Qt::UserRole, channel);
            endpoint->setFlags(endpoint->flags() | Qt::ItemIsEditable);

            auto* registrations = new QTreeWidgetItem(endpoint, QStringList{tr("Регистрации")});
            registrations->setData(0, Qt::UserRole, -1);
            registrations->setFirstColumnSpanned(true);
            if (QSqlQuery* q = db->dbExec(QStringLiteral("select * from get_sip_registrations(?) order by host_register"),
                                          QVariantList{channel})) {
                while (q->next()) {
                    if (q->value(0).isNull())
                        continue;
                    const QString name = q->value(QStringLiteral("host_desc")).toString();
                    auto* row = new QTreeWidgetItem(registrations, QStringList{name});
                    row->setData(0, Qt::UserRole, q->value(QStringLiteral("registration_id")).toInt());
                    row->setData(0, Qt::UserRole + 1, registrationText(*q));
                    row->setToolTip(0, maskedRegistrationText(*q));
                    row->setFirstColumnSpanned(true);
                    registrationNames << name;
                }
                q->finish();
                delete q;
            }

            auto* subscriptions = new QTreeWidgetItem(endpoint, QStringList{tr("Подписки")});
            subscriptions->setData(0, Qt::UserRole, -1);
            subscriptions->setFirstColumnSpanned(true);
            QList<SipSubscriptionRow> rows;
            if (QSqlQuery* q = db->dbExec(QStringLiteral("select * from get_sip_subscriptions(?) order by contact"),
                                          QVariantList{channel})) {
                while (q->next()) {
                    if (q->value(0).isNull())
                        continue;
                    SipSubscriptionRow row;
                    row.id = q->value(QStringLiteral("subscription_id")).toInt();
                    row.eventName = q->value(QStringLiteral("event_name")).toString();
                    bool ok = false;
                    row.renewInterval = q->value(QStringLiteral("renew_interval")).toInt(&ok);
                    if (!ok)
                        row.renewInterval = 60;
                    row.contact = q->value(QStringLiteral("contact")).toString();
                    rows << row;
                }
                q->finish();
                delete q;
            }
            std::stable_sort(rows.begin(), rows.end(), subscriptionContactLess);
            for (const SipSubscriptionRow& row : rows) {
                auto* item = new QTreeWidgetItem(
                    subscriptions,
                    QStringList { OnePass(QStringLiteral("%1:%2:%3"), row.eventName, row.renewInterval, row.contact) });
                item->setData(0, Qt::UserRole, row.id);
                item->setFirstColumnSpanned(true);
            }
        }
        // A procedure that fails while its rows are fetched reports it only here.
        if (endpoints->lastError().type() != QSqlError::NoError)
            sipEndpointsRead = false;
        endpoints->finish();
        delete endpoints;
    }

    tree->expandAll();
    if (tree->topLevelItemCount() == 0)
        on_treeSips_itemSelectionChanged();
    else
        tree->setCurrentItem(tree->topLevelItem(0));
    connect(tree, &QTreeWidget::itemChanged, this, &TerminalEditor::on_SIPItemChanged, Qt::UniqueConnection);
}

void TerminalEditor::reloadChannelTitles()
{
    loadTerminalChannels();
}

void TerminalEditor::refreshSipEndpointChoosers()
{
    for (QComboBox* chooser : {ui->cbIndirectChannelID, ui->edConfSourceChannelId}) {
        const bool blocked = chooser->blockSignals(true);
        chooser->setProperty("OData", chooser->currentData(Qt::UserRole));
        chooser->clear();
        for (int i = 0; i < ui->treeSips->topLevelItemCount(); ++i) {
            QTreeWidgetItem* endpoint = ui->treeSips->topLevelItem(i);
            chooser->addItem(endpoint->text(0), endpoint->data(0, Qt::UserRole));
        }
        if (chooser->count() == 0)
            chooser->addItem(tr("Для данного терминала не настроены SIP-подключения"), -1);
        const QVariant old = chooser->property("OData");
        int index = 0;
        for (int i = 0; old.isValid() && i < chooser->count(); ++i)
            if (chooser->itemData(i) == old) {
                index = i;
                break;
            }
        chooser->setCurrentIndex(index);
        chooser->blockSignals(blocked);
    }
    // The indirect channel follows the stored section, not an unsaved choice.
    loadIndirectChannel(currentForm);
}

void TerminalEditor::on_treeSips_itemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = ui->treeSips->selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    const bool several = ui->treeSips->topLevelItemCount() > 1;
    bool del = false;
    bool add = false;
    if (item) {
        const int id = item->data(0, Qt::UserRole).toInt();
        if (!item->parent()) {
            del = several;
            add = true;
        } else if (id >= 0) {
            del = true;
        } else {
            del = several || (item->text(0) == tr("Подписки") && item->childCount() > 0);
        }
    }
    ui->btDelSomeSIP->setEnabled(del);
    ui->btEndpRegAdd->setEnabled(add);
    ui->btAddSubscribe->setEnabled(add);
}

// The address of a cell, or the position's own address when the cell holds none.
QString TerminalEditor::endpointAddress(QTreeWidgetItem* item, int column)
{
    const QString text = item->text(column).trimmed();
    if (text != QLatin1String("0.0.0.0") && containsIpv4Address(text)) {
        if (text != item->text(column)) {
            const bool blocked = ui->treeSips->blockSignals(true);
            item->setText(column, text);
            ui->treeSips->blockSignals(blocked);
        }
        return text;
    }
    const QString own = ui->edIPAddress->text();
    const bool blocked = ui->treeSips->blockSignals(true);
    item->setText(column, own);
    ui->treeSips->blockSignals(blocked);
    return own;
}

void TerminalEditor::on_SIPItemChanged(QTreeWidgetItem* item, int)
{
    if (!item || !db)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    if (id < 0 || item->parent())
        return;
    const QString address = endpointAddress(item, 2);
    const QString media = endpointAddress(item, 5);
    int port = item->text(3).toInt();
    if (port == 0) {
        port = 5060;
        const bool blocked = ui->treeSips->blockSignals(true);
        item->setText(3, QStringLiteral("5060"));
        ui->treeSips->blockSignals(blocked);
    }
    QString error;
    int stored = db->dbAddSipEndpoint(id, -1, item->text(1).trimmed(), address, port, item->text(4).trimmed(),
                                            media, item->text(6).trimmed(), item->text(7).toInt(),
                                            item->text(0).trimmed(), true, error);
    // The procedure changes the position's signalling address only when it names a host, and
    // naming one when changing is not its contract: the address row of this position is set here.
    if (stored == id) {
        QSqlQuery* q = db->dbExec(QStringLiteral("update tb_terminal_sip_ip set host_sip_ip = ? "
                                                 "where endp_channel_id = ? and host_id = ?"),
                                  QVariantList{address, id, hostId});
        if (!q)
            error = lastDbError();
        delete q;
        if (!q)
            stored = -1;
    }
    if (stored == id) {
        reloadChannelTitles();
        refreshSipEndpointChoosers();
    } else {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении изменений в БД!\n\n%1").arg(error),
                              QMessageBox::Ok);
    }
}

void TerminalEditor::afterEndpointChange()
{
    populateSipConnections();
    reloadChannelTitles();
    refreshSipEndpointChoosers();
    validateWidgetChannels();
}

void TerminalEditor::on_btSIPEndpAdd_clicked()
{
    if (!db)
        return;
    int port = 5059;
    for (int i = 0; i < ui->treeSips->topLevelItemCount(); ++i)
        port = std::max(port, ui->treeSips->topLevelItem(i)->text(3).toInt());
    QString error;
    const QString address = ui->edIPAddress->text();
    const int id = db->dbAddSipEndpoint(-1, hostId, QStringLiteral("udp"), address, port + 1, QStringLiteral("sip"),
                                        address, QStringLiteral("9000-9029"), 40, tr("Новое подключение"), false,
                                        error);
    afterEndpointChange();
    if (id < 0) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении изменений в БД!\n\n%1").arg(error),
                              QMessageBox::Ok);
        return;
    }
    const QString saveError = saveUiConfiguration();
    if (!saveError.isEmpty())
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении конфигурации!\n\n%1").arg(saveError),
                              QMessageBox::Ok);
}

bool TerminalEditor::storeRegistration(const QVariant& changeId, int endpoint, createsipreg* dialog)
{
    QString login, password, address, name;
    int interval = 60;
    bool publish = true;
    dialog->registration(login, password, address, interval, name, publish);
    QSqlQuery* q = db->dbExec(QStringLiteral("execute procedure add_sip_registration(?, ?, ?, ?, ?, ?, ?, ?)"),
                              QVariantList{changeId, endpoint, login, ZURVDatabase::secret(password), interval,
                                           address, name.isEmpty() ? QVariant(QVariant::String) : QVariant(name),
                                           publish ? 1 : 0});
    delete q;
    return q != nullptr;
}

bool TerminalEditor::storeSubscription(const QVariant& changeId, int endpoint, createsipsub* dialog)
{
    QString event, contact;
    int interval = 3600;
    dialog->subscription(event, contact, interval);
    QSqlQuery* q = db->dbExec(QStringLiteral("execute procedure add_sip_subscription(?, ?, ?, ?, ?)"),
                              QVariantList{changeId, endpoint, event, interval, contact});
    delete q;
    return q != nullptr;
}

QString TerminalEditor::lastDbError() const
{
    return db->lastError.text();
}

void TerminalEditor::on_btEndpRegAdd_clicked()
{
    QTreeWidgetItem* endpoint = ui->treeSips->currentItem();
    if (!endpoint || endpoint->parent() || !db)
        return;
    auto* dialog = new createsipreg(true, registrationNames, this);
    dialog->setRegistration(endpoint->text(0), tr("Новая регистрация"), QStringLiteral("user:12345:60@192.168.0.1"));
    if (dialog->exec() == QDialog::Accepted) {
        if (!storeRegistration(QVariant(QVariant::Int), endpoint->data(0, Qt::UserRole).toInt(), dialog))
            QMessageBox::critical(this, windowTitle(),
                                  tr("Ошибка в БД при добавлении регистрации!\n\n%1").arg(lastDbError()),
                                  QMessageBox::Ok);
        populateSipConnections();
        dbChangeMark = true;
    }
    dialog->deleteLater();
}

void TerminalEditor::on_btAddSubscribe_clicked()
{
    QTreeWidgetItem* endpoint = ui->treeSips->currentItem();
    if (!endpoint || endpoint->parent() || !db)
        return;
    auto* dialog = new createsipsub(this);
    dialog->setSubscription(QStringLiteral("presence:3600:192.168.0.1"), endpoint->text(0), true);
    if (dialog->exec() == QDialog::Accepted) {
        if (!storeSubscription(QVariant(QVariant::Int), endpoint->data(0, Qt::UserRole).toInt(), dialog))
            QMessageBox::critical(this, windowTitle(),
                                  tr("Ошибка в БД при добавлении подписки!\n\n%1").arg(lastDbError()),
                                  QMessageBox::Ok);
        populateSipConnections();
        dbChangeMark = true;
    }
    dialog->deleteLater();
}

void TerminalEditor::on_treeSips_doubleClicked(const QModelIndex&)
{
    QTreeWidgetItem* row = ui->treeSips->currentItem();
    if (!row || !row->parent() || !row->parent()->parent() || !db)
        return;
    QTreeWidgetItem* group = row->parent();
    QTreeWidgetItem* endpoint = group->parent();
    const int endpointId = endpoint->data(0, Qt::UserRole).toInt();
    const int id = row->data(0, Qt::UserRole).toInt();
    if (group->text(0) == tr("Регистрации")) {
        auto* dialog = new createsipreg(false, registrationNames, this);
        dialog->setRegistration(endpoint->text(0), row->text(0), row->data(0, Qt::UserRole + 1).toString());
        if (dialog->exec() == QDialog::Accepted) {
            if (!storeRegistration(id, endpointId, dialog))
                QMessageBox::critical(this, windowTitle(),
                                      tr("Ошибка в БД при изменении регистрации!\n\n%1").arg(lastDbError()),
                                      QMessageBox::Ok);
            populateSipConnections();
            dbChangeMark = true;
        }
        dialog->deleteLater();
    } else if (group->text(0) == tr("Подписки")) {
        auto* dialog = new createsipsub(this);
        dialog->setSubscription(row->text(0), endpoint->text(0), false);
        if (dialog->exec() == QDialog::Accepted) {
            if (!storeSubscription(id, endpointId, dialog))
                QMessageBox::critical(this, windowTitle(),
                                      tr("Ошибка в БД при изменении подписки!\n\n%1").arg(lastDbError()),
                                      QMessageBox::Ok);
            populateSipConnections();
            dbChangeMark = true;
        }
        dialog->deleteLater();
    }
}

bool TerminalEditor::confirmSipDeletion(const QString& question)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::NoButton);
    return box.exec() == QMessageBox::Yes;
}

bool TerminalEditor::deleteSipRow(const char* procedure, int id)
{
    QSqlQuery* q = db->dbExec(QStringLiteral("execute procedure %1(?)").arg(QLatin1String(procedure)), QVariantList{id});
    delete q;
    return q != nullptr;
}

void TerminalEditor::on_btDelSomeSIP_clicked()
{
    QTreeWidgetItem* row = ui->treeSips->currentItem();
    if (!row || !db)
        return;
    QTreeWidgetItem* group = row->parent();
    if (!group) {
        if (!confirmSipDeletion(tr("Вы действительно хотите удалить подключение <b>%1</b> целиком?").arg(row->text(0).toHtmlEscaped())))
            return;
        if (!deleteSipRow("del_sip_endpoint", row->data(0, Qt::UserRole).toInt()))
            QMessageBox::critical(this, windowTitle(),
                                  tr("Ошибка в БД при удалении подключения!\n\n%1").arg(lastDbError()),
                                  QMessageBox::Ok);
        afterEndpointChange();
        dbChangeMark = true;
        return;
    }
    if (row->data(0, Qt::UserRole).toInt() < 0) {
        if (row->text(0) != tr("Подписки") || row->childCount() == 0)
            return;
        if (!confirmSipDeletion(tr("Удалить все подписки подключения <b>%1</b>?").arg(group->text(0).toHtmlEscaped())))
            return;
        QTreeWidget* tree = ui->treeSips;
        const bool blocked = tree->blockSignals(true);
        tree->setUpdatesEnabled(false);
        while (row->childCount() > 0) {
            QTreeWidgetItem* last = row->child(row->childCount() - 1);
            if (!deleteSipRow("del_sip_subscription", last->data(0, Qt::UserRole).toInt())) {
                QMessageBox::critical(this, windowTitle(),
                                      tr("Ошибка в БД при удалении подписки!\n\n%1").arg(lastDbError()),
                                      QMessageBox::Ok);
                break;
            }
            delete last;
        }
        tree->setUpdatesEnabled(true);
        tree->blockSignals(blocked);
    } else if (group->text(0) == tr("Регистрации")) {
        if (!confirmSipDeletion(tr("Удалить регистрацию <b>%1</b>?").arg(row->text(0).toHtmlEscaped())))
            return;
        if (!deleteSipRow("del_sip_registration", row->data(0, Qt::UserRole).toInt()))
            QMessageBox::critical(this, windowTitle(),
                                  tr("Ошибка в БД при удалении регистрации!\n\n%1").arg(lastDbError()),
                                  QMessageBox::Ok);
    } else if (group->text(0) == tr("Подписки")) {
        if (!confirmSipDeletion(tr("Удалить подписку <b>%1</b>?").arg(row->text(0).toHtmlEscaped())))
            return;
        if (!deleteSipRow("del_sip_subscription", row->data(0, Qt::UserRole).toInt()))
            QMessageBox::critical(this, windowTitle(),
                                  tr("Ошибка в БД при удалении подписки!\n\n%1").arg(lastDbError()),
                                  QMessageBox::Ok);
    } else {
        return;
    }
    populateSipConnections();
    dbChangeMark = true;
}

void TerminalEditor::on_treeSIPRoutes_doubleClicked(const QModelIndex&)
{
    QTreeWidgetItem* route = ui->treeSIPRoutes->currentItem();
    if (!route || !db)
        return;
    auto* dialog = new cmakerouteavalible(this);
    QString title = route->text(0);
    if (!route->text(1).isEmpty())
        title += QStringLiteral(" / ") + route->text(1);
    dialog->setRoute(OnePass(QStringLiteral("%1:%2"), route->text(3), route->data(0, Qt::UserRole + 1).toInt()), title);
    QString callerId;
    bool enabled = false;
    if (dialog->exec() != QDialog::Accepted || !dialog->route(callerId, enabled)) {
        dialog->deleteLater();
        return;
    }
    const int loaded = configVersions.value(1, -1);
    int newVersion = loaded;
    QString error;
    if (db->dbSaveOuterGatewayConf(route->data(0, Qt::UserRole).toInt(), uint(loaded), callerId, enabled ? 1 : 0,
                                   newVersion, error)) {
        route->setData(0, Qt::UserRole + 1, enabled ? 1 : 0);
        route->setText(3, enabled ? callerId : QString());
        route->setText(4, enabled ? tr("да") : tr("нет"));
        if (newVersion != loaded)
            setConfigVersion(1, newVersion);
        const QString saveError = saveUiConfiguration();
        if (!saveError.isEmpty())
            QMessageBox::critical(this, windowTitle(),
                                  tr("Ошибка при сохранении конфигурации!\n\n%1").arg(saveError), QMessageBox::Ok);
    } else {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении изменений!\n\n%1").arg(error),
                              QMessageBox::Ok);
    }
    populateOuterGateways();
    dialog->deleteLater();
}
