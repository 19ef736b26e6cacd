#include "prober.h"

#include <QAbstractButton>
#include <QAudio>
#include <QCollator>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "appstate.h"
#include "controlsettings.h"
#include "diagramitem.h"
#include "gui/clickablelabel.h"
#include "gui/loghighlighter.h"
#include "levelmeter.h"
#include "p1channel.h"
#include "probehost.h"
#include "proberform.h"
#include "terminallink/p1client.h"
#include "terminallink/p1manager.h"
#include "terminallink/p1statuslog.h"
#include "textformat.h"
#include "waveform.h"
#include "yacpclient.h"
#include "zurvdatabase.h"

using namespace P1Protocol;

namespace {

const int HostIdRole = Qt::UserRole + 1;
const int HostIpRole = Qt::UserRole + 2;

QString audioChannelKey(int n)
{
    return QStringLiteral("%1_%2_%3_%4").arg(int(P1Channel::Audio)).arg(0).arg(n).arg(n);
}

QString sipAddress(const QString& user, const QString& host)
{
    QString text = user.isEmpty() ? host : user + '@' + host;
    if (!text.isEmpty() && !text.startsWith(QLatin1String("sip:")))
        text.prepend(QLatin1String("sip:"));
    return text;
}

} // namespace

Prober::Prober(P1Manager* manager, ZURVDatabase* database, QWidget* parent, const ElementTypeTable& types)
    : QDialog(parent), ui(new ProberForm), p1Manager(manager), db(database), elementTypes(types)
{
    setProperty("hostid", -1);
    qRegisterMetaType<QTreeWidgetItem*>("QTreeWidgetItem*");
    qRegisterMetaType<QTableWidgetItem*>("QTableWidgetItem*");
    ui->setupUi(this);
    setWindowTitle(applicationTitle + tr(" - технический контроль"));

    ui->edLog->setMaximumBlockCount(150);
    highlighter = new LogHighlighter(ui->edLog->document());
    connect(ui->btLog, &QToolButton::toggled, this, [this](bool on) {
        ui->edLog->setVisible(on);
        ui->btLogPause->setVisible(on);
        ui->btLogPrefilter->setVisible(on);
        ui->btLogClear->setVisible(on);
    });
    connect(ui->btLogClear, &QToolButton::clicked, ui->edLog, &QPlainTextEdit::clear);
    const auto alignHeaders = [this] {
        for (QTableWidget* t : findChildren<QTableWidget*>())
            t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    };
    alignHeaders();
    const auto expand = [this] {
        if (sender() == ui->btExpandAll)
            ui->treeSE->expandAll();
        else
            ui->treeSE->collapseAll();
    };
    connect(ui->btExpandAll, &QToolButton::clicked, this, expand);
    connect(ui->btExpandNone, &QToolButton::clicked, this, expand);
    setMinimumSize(1153, 702);
    setMaximumSize(2 * 1153, 10 * 702);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    restoreSettings();
    alignHeaders();

    QTableWidget* t = ui->tableSessions;
    t->setRowCount(0);
    for (int c = 1; c < t->columnCount(); ++c)
        t->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    t->setColumnWidth(0, 120);
    t->setColumnWidth(1, 360);
    t->setColumnWidth(2, 40);
    t->setColumnWidth(3, 200);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setColumnHidden(0, true);

    for (QWidget* w : QList<QWidget*>{ui->btSelect, ui->pHostControl, ui->btDel, ui->btPCM, ui->btPlay, ui->btP1TestL0,
                                      ui->pP1Sessions, ui->pTrunks0, ui->pTestTerm, ui->btControlAK,
                                      ui->btIncomingDisconnect})
        w->hide();

    for (QComboBox* cb : {ui->cbACPAKMediaType, ui->cbACPTSMediaType}) {
        cb->addItem(tr("По умолчанию"), -1);
        cb->addItem(tr("Симплекс"), 0);
        cb->addItem(tr("Дуплекс"), 1);
    }
    for (QComboBox* cb : {ui->cbACPAKServiceMode, ui->cbACPTSServiceMode}) {
        cb->addItem(tr("Отключен"), 0);
        cb->addItem(tr("RX"), 2);
        cb->addItem(tr("TX"), 1);
        cb->addItem(tr("RX + TX"), 3);
    }
    audioChannels = {10, 11};

    connect(ui->btClose, &QPushButton::clicked, this, &Prober::on_btClose_clicked);
    connect(ui->btSelect, &QPushButton::clicked, this, &Prober::on_btSelect_clicked);
    connect(ui->btAdd, &QToolButton::clicked, this, &Prober::on_btAdd_clicked);
    connect(ui->btDel, &QToolButton::clicked, this, &Prober::on_btDel_clicked);

    createP1Client();

    connect(ui->treeSE, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { elementSelected(current); });
    connect(ui->treeSE, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0 || !item || !item->parent())
            return;
        const int id = item->data(0, HostIdRole).toInt();
        if (sessionHosts.values().contains(id))
            return;
        if (ui->btAdd->isEnabled())
            ui->btAdd->animateClick(100);
    });
    loadElementTree();

    connect(ui->tableSessions, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow)
            highlightCurrentHost();
    });
    connect(ui->tableSessions, &QTableWidget::currentItemChanged, this,
            [this](QTableWidgetItem* current, QTableWidgetItem* previous) {
                if (!current || (previous && previous->row() == current->row()))
                    return;
                selectRowHost(current->row());
            });
    connect(ui->tableSessions, &QTableWidget::itemClicked, this, [this](QTableWidgetItem* item) { selectRowHost(item->row()); });

    const QRegularExpression modeName(QStringLiteral("^btP1InspectionMode\\d{1}"));
    for (QToolButton* b : ui->gbP1InspectionMode->findChildren<QToolButton*>())
        if (modeName.match(b->objectName()).hasMatch())
            connect(b, &QToolButton::toggled, this, &Prober::p1InspectionMode_toggled);
    connect(ui->btMicrophoneP1, &QPushButton::toggled, this, &Prober::p1Microphone_toggled);

    startP1Client();
}

Prober::~Prober()
{
    closing = true;
    if (p1Manager && p1Client())
        p1Manager->removeClient(this);
    const QList<ProbeHost*> probes = hosts.values();
    hosts.clear();
    for (ProbeHost* probe : probes)
        delete probe;
    delete ui;
}

P1Client* Prober::p1Client() const
{
    return p1Manager ? p1Manager->client() : nullptr;
}

// ---- element tree and host registry ----

bool Prober::lessByHostIp(const QString& a, const QString& b)
{
    // Compares the four sections as numbers (a missing or bad section counts as 0), then the
    // texts: a strict weak ordering, unlike skipping the sections that are 0.
    const QStringList sa = a.split('.');
    const QStringList sb = b.split('.');
    for (int i = 0; i < 4; ++i) {
        const uint na = i < sa.size() ? sa.at(i).toUInt() : 0;
        const uint nb = i < sb.size() ? sb.at(i).toUInt() : 0;
        if (na != nb)
            return na < nb;
    }
    return QString::localeAwareCompare(a, b) < 0;
}

QPixmap Prober::typeIcon(int elementType) const
{
    QPixmap pixmap;
    const auto found = elementTypes.constFind(elementType);
    if (found != elementTypes.constEnd() && pixmap.loadFromData(found->second, "PNG"))
        return pixmap.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap = QPixmap(18, 18);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void Prober::loadElementTree()
{
    QTreeWidget* tree = ui->treeSE;
    tree->blockSignals(true);
    tree->clear();
    hostItems.clear();
    QTreeWidgetItem* firstGroup = nullptr;
    for (int typeId : {1, 16, 21, 110, 36, 4}) {
        if (!db)
            break;
        QSqlQuery* query = db->dbQuery(
            QStringLiteral("select se.host_id, se.se_desc, ip.host_ip, se.tech_status  from tb_sys_elements se  join "
                           "tb_ip_address ip on (ip.host_id = se.host_id)  where se.se_type_id = %1  order by "
                           "se.se_desc, ip.host_ip")
                .arg(typeId));
        if (!query)
            continue;
        struct Row
        {
            int hostId;
            QString desc;
            QString ip;
            int techStatus;
        };
        QVector<Row> rows;
        while (query->next()) {
            const QSqlRecord r = query->record();
            if (r.value(QStringLiteral("host_id")).isNull())
                continue;
            rows.append({r.value(QStringLiteral("host_id")).toInt(), r.value(QStringLiteral("se_desc")).toString(),
                         r.value(QStringLiteral("host_ip")).toString().trimmed(),
                         r.value(QStringLiteral("tech_status")).toInt()});
        }
        query->finish();
        delete query;
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return lessByHostIp(a.ip, b.ip); });
        if (rows.isEmpty())
            continue;
        auto* group = new QTreeWidgetItem(tree);
        group->setText(0, elementTypes.value(typeId).first);
        group->setData(0, Qt::UserRole, typeId);
        group->setData(0, Qt::DecorationRole, QIcon(typeIcon(typeId)));
        group->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        bool open = false;
        for (const QVariant& v : openTypes)
            open = open || v.toString() == QString::number(typeId);
        group->setExpanded(open);
        if (!firstGroup)
            firstGroup = group;
        for (const Row& r : rows) {
            auto* item = new QTreeWidgetItem(group);
            item->setText(0, r.desc.simplified());
            item->setData(0, Qt::UserRole, typeId);
            item->setData(0, HostIdRole, r.hostId);
            item->setData(0, HostIpRole, r.ip);
            item->setData(0, Qt::ToolTipRole, r.ip);
            DiagramItem icon(typeId, nullptr, nullptr);
            icon.setTechStatus(r.techStatus);
            item->setData(0, Qt::DecorationRole, QIcon(icon.image()));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            hostItems.insert(r.hostId, item);
        }
    }
    tree->header()->resizeSections(QHeaderView::ResizeToContents);
    if (firstGroup && tree->selectedItems().isEmpty())
        firstGroup->setSelected(true);
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    tree->blockSignals(false);
    tree->setCurrentItem(selected.isEmpty() ? nullptr : selected.first());
    if (selected.isEmpty())
        elementSelected(nullptr);
}

ProbeHost* Prober::probeHost(int hostId, bool create)
{
    if (hostId <= 0)
        return nullptr;
    if (ProbeHost* found = hosts.value(hostId))
        return found;
    if (!create)
        return nullptr;
    auto* host = new ProbeHost(hostId, p1Client(), this);
    hosts.insert(hostId, host);
    connect(host, &ProbeHost::logMsg, this, [this, host](const QString& msg) {
        if (!closing)
            writeLog(QStringLiteral("P %1: %2").arg(host->hostId).arg(msg));
    });
    connect(host, &ProbeHost::connectionStateChanged, this, &Prober::onHostConnectionState);
    connect(host, &ProbeHost::acpStateChanged, this, &Prober::relayHostSignal);
    connect(host, &ProbeHost::acpResourceChanged, this, &Prober::relayHostSignal);
    connect(host, &ProbeHost::acpSessionListChanged, this, [this, host](qlonglong changedId) {
        if (closing)
            return;
        if (host->yacpClient) {
            const int count = host->yacpClient->ownSessions().size();
            if (changedId > 0 && count == 1)
                setHostWaveChecked(host->hostId, true);
            if (changedId < 0 && count == 0)
                setHostWaveChecked(host->hostId, false);
        }
        if (isCurrentHost(host))
            emitTreeCurrent();
    });
    connect(host, &ProbeHost::tolvanSessionStateChanged, this, &Prober::onTolvanSessionStateChanged);
    connect(host, &ProbeHost::p1InspectionModeChanged, this, &Prober::relayHostSignal);
    host->listAudioDevices();
    return host;
}

ProbeHost* Prober::currentProbeHost() const
{
    if (!currentItem || !currentItem->parent())
        return nullptr;
    return hosts.value(currentItem->data(0, HostIdRole).toInt());
}

uint Prober::newHostCommand(int hostId)
{
    P1Client* client = p1Client();
    if (!client)
        return 0;
    const uint id = client->nextCmdID();
    commandHosts.insert(id, hostId);
    return id;
}

bool Prober::isCurrentHost(int hostId) const
{
    return currentItem && currentItem->data(0, HostIdRole).toInt() == hostId;
}

bool Prober::isCurrentHost(const ProbeHost* host) const
{
    return host && isCurrentHost(host->hostId);
}

void Prober::onHostConnectionState()
{
    if (closing)
        return;
    refreshHostTable();
    if (isCurrentHost(qobject_cast<ProbeHost*>(sender())))
        emitTreeCurrent();
}

void Prober::relayHostSignal()
{
    if (!closing && isCurrentHost(qobject_cast<ProbeHost*>(sender())))
        emitTreeCurrent();
}

void Prober::emitTreeCurrent()
{
    elementSelected(currentItem);
}

quint16 Prober::nextYacpPort()
{
    yacpPort += 2;
    return yacpPort;
}

void Prober::on_btAdd_clicked()
{
    QTreeWidgetItem* item = currentItem;
    if (!item || !item->parent())
        return;
    const int hostId = item->data(0, HostIdRole).toInt();
    if (hosts.contains(hostId))
        return;
    ProbeHost* host = probeHost(hostId, true);
    if (!host)
        return;
    host->name = item->text(0);
    host->elementType = item->data(0, Qt::UserRole).toInt();
    host->hostAddress = item->data(0, HostIpRole).toString();
    host->localAddress = getLocalLanAddresses(true);
    P1Client* client = p1Client();
    host->setLocalPorts(client ? client->localPort() : 0, nextYacpPort());
    refreshHostTable();
    const QString called = sipAddress(contact, host->hostAddress);
    const QString calling = sipAddress(QString(), host->localAddress);
    if (client)
        client->activateTolvanChannel(newHostCommand(hostId), uint(localChannel), calling, called, host->p1LocalPort,
                                      host->yacpLocalPort, 0);
}

void Prober::on_btDel_clicked()
{
    if (!currentItem || !currentItem->parent())
        return;
    const int hostId = currentItem->data(0, HostIdRole).toInt();
    ProbeHost* host = hosts.value(hostId);
    if (!host || !p1Client())
        return;
    p1Client()->deactivateChannel(newHostCommand(hostId), host->tolvanSessionId, 16);
}

void Prober::closeHost(int hostId)
{
    ProbeHost* host = hosts.value(hostId);
    if (!host)
        return;
    if (host->tolvanSessionId != 0) {
        if (p1Client())
            p1Client()->deactivateChannel(newHostCommand(hostId), host->tolvanSessionId, 16);
        return;
    }
    // Its activation may still be answered: end that session when it comes up.
    for (auto it = commandHosts.cbegin(); it != commandHosts.cend(); ++it)
        if (it.value() == hostId)
            orphanActivations.insert(it.key());
    forgetHost(hostId);
    refreshHostTable();
}

void Prober::forgetHost(int hostId)
{
    ProbeHost* host = hosts.take(hostId);
    pcmPending.remove(hostId);
    lastMaintenance.remove(hostId);
    if (!host)
        return;
    host->retire();
    host->deleteLater();
}

void Prober::setHostVolume(int hostId, int volume)
{
    ProbeHost* host = hosts.value(hostId);
    if (!host)
        return;
    host->setVolume(QAudio::convertVolume(volume / 100.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale));
}

void Prober::selectRowHost(int row)
{
    QTableWidgetItem* idItem = ui->tableSessions->item(row, 0);
    const int hostId = idItem ? idItem->data(HostIdRole).toInt() : -1;
    if (hostId < 0)
        return;
    ui->treeSE->clearSelection();
    if (QTreeWidgetItem* item = hostItems.value(hostId)) {
        if (item->parent())
            item->parent()->setExpanded(true);
        const bool wasCurrent = ui->treeSE->currentItem() == item;
        ui->treeSE->setCurrentItem(item);
        item->setSelected(true);
        if (wasCurrent)
            elementSelected(item);
    }
    highlightCurrentHost();
}

void Prober::highlightCurrentHost()
{
    const int current = currentItem && currentItem->parent() ? currentItem->data(0, HostIdRole).toInt() : -1;
    QTableWidget* t = ui->tableSessions;
    for (int row = t->rowCount() - 1; row >= 0; --row) {
        QWidget* panel = t->cellWidget(row, 1);
        if (!panel)
            continue;
        QTableWidgetItem* idItem = t->item(row, 0);
        const bool match = idItem && idItem->data(HostIdRole).toInt() == current;
        panel->setProperty("current", match);
        panel->style()->unpolish(panel);
        panel->style()->polish(panel);
        panel->update();
        if (match && idItem)
            t->scrollToItem(idItem, QAbstractItemView::PositionAtCenter);
    }
}

void Prober::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void Prober::hideEvent(QHideEvent* event)
{
    saveSettings();
    QDialog::hideEvent(event);
}

void Prober::on_btClose_clicked()
{
    reject();
}

void Prober::on_btSelect_clicked()
{
    accept();
}

// ---- settings ----

void Prober::restoreSettings()
{
    restoreWindowGeometry(this, QString());
    restoreSplitterSizes(this);
    QSettings geo(geoConfigFile, QSettings::IniFormat);
    geo.setIniCodec("UTF-8");
    for (QTableWidget* t : findChildren<QTableWidget*>()) {
        const QByteArray state = geo.value(QStringLiteral("Controls/%1%2").arg(t->objectName(), QString())).toByteArray();
        if (!state.isEmpty())
            t->horizontalHeader()->restoreState(state);
        t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("Prober"));
    localChannel = p1Manager ? p1Manager->channel() : -1;
    contact = settings.value(QStringLiteral("Contact"), QString()).toString();
    featureSettings.insert(QStringLiteral("radiorx"), settings.value(QStringLiteral("radiorx"), QString()).toString());
    featureSettings.insert(QStringLiteral("radiotx"), settings.value(QStringLiteral("radiotx"), QString()).toString());
    ui->btLogPause->setChecked(settings.value(QStringLiteral("LogPaused"), false).toBool());
    ui->btLogPrefilter->setChecked(settings.value(QStringLiteral("LogPrefilter"), true).toBool());
    ui->btLog->setChecked(settings.value(QStringLiteral("LogEnabled"), false).toBool());
    emit ui->btLog->toggled(ui->btLog->isChecked());
    ui->tabsACP->setCurrentIndex(settings.value(QStringLiteral("TabACP"), 0).toInt());
    openTypes = settings.value(QStringLiteral("OpenTypes"), QVariantList()).toList();
    settings.endGroup();
}

void Prober::saveSettings()
{
    saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    {
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        geo.setIniCodec("UTF-8");
        for (QTableWidget* t : findChildren<QTableWidget*>()) {
            geo.setValue(QStringLiteral("Controls/%1%2").arg(t->objectName(), QString()), t->horizontalHeader()->saveState());
            geo.sync();
        }
    }
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("Prober"));
    settings.setValue(QStringLiteral("LogPaused"), ui->btLogPause->isChecked());
    settings.setValue(QStringLiteral("LogPrefilter"), ui->btLogPrefilter->isChecked());
    settings.setValue(QStringLiteral("LogEnabled"), ui->btLog->isChecked());
    settings.setValue(QStringLiteral("TabACP"), ui->tabsACP->currentIndex());
    openTypes.clear();
    for (int i = 0; i < ui->treeSE->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = ui->treeSE->topLevelItem(i);
        if (group->childCount() > 0 && group->isExpanded())
            openTypes.append(group->data(0, Qt::UserRole));
    }
    settings.setValue(QStringLiteral("OpenTypes"), openTypes);
    settings.endGroup();
    settings.sync();
}

// ---- log ----

void Prober::writeLog(const QString& text)
{
    QPlainTextEdit* log = ui->edLog;
    if (!log->isVisible() || ui->btLogPause->isChecked())
        return;
    if (ui->btLogPrefilter->isChecked()) {
        static const char* const words[] = {"PING", "AddressStatus", "NetworkStatus", "PCM_VOICE", " play "};
        for (const char* word : words)
            if (text.contains(QLatin1String(word)))
                return;
    }
    log->setUpdatesEnabled(false);
    QScrollBar* bar = log->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    log->appendPlainText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + ' ' + text);
    if (atEnd)
        bar->setValue(bar->maximum());
    log->setUpdatesEnabled(true);
    if (!text.contains(QLatin1String("PCM_VOICE")))
        emit logMsg(text);
}

void Prober::P1Error(uint cmdID, uint errorCode, QString errorMsg)
{
    writeLog(P1StatusLog::Error(cmdID, errorCode, errorMsg));
}

void Prober::P1AddressStatus(uint cmdID, P1StatusAddress rec)
{
    writeLog(P1StatusLog::AddressStatus(cmdID, rec));
}

void Prober::P1NetworkStatus(uint cmdID, P1MSGNetworkStatus rec)
{
    writeLog(P1StatusLog::NetworkStatus(cmdID, rec));
}

void Prober::P1SessionStatusLog(uint cmdID, P1StatusChannel rec)
{
    writeLog(P1StatusLog::SessionStatus(cmdID, rec));
}

void Prober::P1SessionInfoLog(uint cmdID, P1InfoChannel rec)
{
    const QString line = P1StatusLog::SessionInfo(cmdID, rec);
    if (!line.isEmpty())
        writeLog(line);
}

void Prober::P1GuiStatus(uint cmdID, P1MSGGuiStatusIndicator rec)
{
    writeLog(P1StatusLog::GuiStatus(cmdID, rec));
}

void Prober::P1DevCtlStatus(uint cmdID, P1MSGDevCtlStatus rec)
{
    writeLog(P1StatusLog::DevCtlStatus(cmdID, rec));
}

void Prober::P1DevCtlInfo(uint cmdID, P1MSGDevCtlInfo rec)
{
    writeLog(P1StatusLog::DevCtlInfo(cmdID, rec));
}

// ---- P1 link ----

void Prober::createP1Client()
{
    writeLog(QStringLiteral("Creating P1 client"));
    P1Client* client = p1Client();
    if (!client)
        return;
    connect(client, &P1Client::logMsg, this, [this](int, QString msg) { writeLog(QStringLiteral("P1C: ") + msg); });
    connect(client, &P1Client::netDisconnected, this, &Prober::P1NetDisconnected);
    connect(client, &P1Client::connectionStateChanged, this, &Prober::P1ConnectionStateChanged);
    connect(client, &P1Client::p1Error, this, &Prober::P1Error);
    connect(client, &P1Client::p1AddressStatus, this, &Prober::P1AddressStatus);
    connect(client, &P1Client::p1NetworkStatus, this, &Prober::P1NetworkStatus);
    connect(client, &P1Client::p1SessionStatus, this, &Prober::P1SessionStatusLog);
    connect(client, &P1Client::p1SessionStatus, this, &Prober::P1SessionStatus);
    connect(client, &P1Client::p1SessionInfo, this, &Prober::P1SessionInfoLog);
    connect(client, &P1Client::p1SessionInfo, this, &Prober::P1SessionInfo);
    connect(client, &P1Client::p1GuiStatus, this, &Prober::P1GuiStatus);
    connect(client, &P1Client::p1DevCtlStatus, this, &Prober::P1DevCtlStatus);
    connect(client, &P1Client::p1DevCtlInfo, this, &Prober::P1DevCtlInfo);
    P1ConnectionStateChanged(client->isConnected());
}

void Prober::startP1Client()
{
    if (!p1Client())
        return;
    writeLog(QStringLiteral("Starting P1 client"));
    p1Manager->addClient(this);
}

void Prober::P1ConnectionStateChanged(bool is_connected)
{
    ui->progressBar->setVisible(!is_connected);
    ui->lServerInfo->setPixmap(QPixmap(is_connected ? QStringLiteral(":/images/database-green.png")
                                                    : QStringLiteral(":/images/database-red.png")));
    ui->lAudioVolume->setVisible(is_connected);
    ui->lAudioMicrophone->setPixmap(QPixmap(QStringLiteral(":/images/vexa/microphone-red.png")));
    ui->lAudioMicrophone->setVisible(is_connected);
    ui->lAudioSpeaker->setPixmap(QPixmap(QStringLiteral(":/images/vexa/speaker-red.png")));
    ui->lAudioSpeaker->setVisible(is_connected);
    if (!is_connected)
        return;
    emitTreeCurrent();
    createAudioChannels();
}

void Prober::createAudioChannels()
{
    P1Client* client = p1Client();
    for (int n : audioChannels) {
        writeLog(QStringLiteral("Creating audio channel %1 (%2)").arg(n).arg(p1Manager ? p1Manager->channelAudioDevice(n) : QString()));
        const QString key = audioChannelKey(n);
        P1Channel* channel = channelsByKey.value(key);
        if (!channel) {
            channel = new P1Channel(P1Channel::Audio, 0, this);
            channelsByKey.insert(key, channel);
        }
        if (channel->state == 0 && client) {
            const uint cid = newHostCommand(0);
            channelsByCommand.insert(cid, channel);
            client->activateChannel(cid, 0, uint(n), QString(), QString(), 0, 0, 0, QByteArray(), 0, 0, 0);
        }
    }
}

int Prober::hostOfCommand(uint cmdId, uint sessionId) const
{
    const auto found = commandHosts.constFind(cmdId);
    if (found != commandHosts.constEnd())
        return found.value();
    if (sessionId == 0xFFFFFFFF)
        return -1;
    return sessionHosts.value(int(sessionId), -1);
}

P1Channel* Prober::microphoneChannel() const
{
    for (P1Channel* c : channelsByKey)
        if (c->isMicrophone())
            return c;
    return nullptr;
}

P1Channel* Prober::speakerChannel() const
{
    for (P1Channel* c : channelsByKey)
        if (c->isSpeaker())
            return c;
    return nullptr;
}

void Prober::P1SessionStatus(uint cmdID, P1StatusChannel rec)
{
    // A probe closed before its activation was answered: end the session it got.
    if (orphanActivations.contains(cmdID)) {
        if (rec.sigStatus == 2 && rec.mediaStatus == 2) {
            orphanActivations.remove(cmdID);
            commandHosts.remove(cmdID);
            if (p1Client())
                p1Client()->deactivateChannel(newHostCommand(0), rec.session, 16);
            return;
        }
        if (rec.sigStatus == 7 || rec.sigStatus == 10 || rec.sigStatus == 1) {
            orphanActivations.remove(cmdID);
            commandHosts.remove(cmdID);
            return;
        }
    }

    const int h = hostOfCommand(cmdID, rec.session);
    ProbeHost* probe = nullptr;
    if (h > 0) {
        probe = probeHost(h, false);
        if (!probe)
            return;
        probe->onP1SessionStatus(rec);
        sessionHosts.insert(int(rec.session), h);
    }
    if (rec.sigStatus == 2) {
        if (rec.mediaStatus == 2) {
            commandHosts.remove(cmdID);
            if (P1Channel* channel = channelsByCommand.take(cmdID)) {
                channelsBySession.insert(rec.session, channel);
                channel->setState(rec.session);
                channel->setStatus(rec);
                if (channel->kind == P1Channel::Audio) {
                    channel->called = textFromZeroPadded(rec.called);
                    channel->caller = textFromZeroPadded(rec.caller);
                }
            }
        }
    } else if (rec.sigStatus == 7 || rec.sigStatus == 10) {
        commandHosts.remove(cmdID);
        sessionHosts.remove(int(rec.session));
        if (probe && probe->tolvanSessionId == rec.session)
            forgetHost(probe->hostId);
    }
    if (P1Channel* channel = channelsBySession.value(rec.session)) {
        channel->setStatus(rec);
        const QString colour = rec.sigStatus == 2 ? QStringLiteral("green") : QStringLiteral("red");
        if (channel->isMicrophone())
            ui->lAudioMicrophone->setPixmap(QPixmap(QStringLiteral(":/images/vexa/microphone-%1.png").arg(colour)));
        else if (channel->isSpeaker())
            ui->lAudioSpeaker->setPixmap(QPixmap(QStringLiteral(":/images/vexa/speaker-%1.png").arg(colour)));
    }
    if (probe) {
        if (isCurrentHost(probe))
            emitTreeCurrent();
        refreshHostTable();
    }
}

void Prober::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    if (P1Channel* channel = channelsBySession.value(rec.session))
        channel->updateInfo(rec);
    const int h = hostOfCommand(cmdID, rec.session);
    if (h < 0)
        return;
    if (ProbeHost* probe = probeHost(h, false))
        probe->onP1SessionInfo(rec);
}

void Prober::onTolvanSessionStateChanged(P1SessionID sessionId, P1ChannelStatus state, P1ChannelStatus)
{
    auto* probe = qobject_cast<ProbeHost*>(sender());
    if (closing || state != 2 || !probe)
        return;
    P1Client* client = p1Client();
    writeLog(QStringLiteral("TOLVAN session activated"));
    P1Channel* mic = microphoneChannel();
    writeLog(QStringLiteral("mux speaker and microphone"));
    if (mic && client)
        client->muxChannel(newHostCommand(probe->hostId), mic->state, {{sessionId, 0.0f}}, 1);
    if (P1Channel* speaker = speakerChannel(); speaker && client)
        client->muxChannel(newHostCommand(probe->hostId), sessionId, {{speaker->state, 0.0f}}, 1);
    if (probe->connectionKind() == 1 || probe->tolvanUser.pid == 0) {
        if (probe->connectionKind() == 1) {
            ui->btMicrophoneP1->setEnabled(mic != nullptr);
            ui->btMicrophoneP1->setChecked(mic != nullptr);
            if (client)
                client->sendChannelData(newHostCommand(probe->hostId), sessionId, QByteArrayLiteral("IM"));
        }
    }
    // A PCM request made before the session existed goes out now.
    if (pcmPending.remove(probe->hostId) && probe->pcmEnabled && client)
        client->setChannelPcm(newHostCommand(probe->hostId), sessionId, true, 20);
    setHostWaveChecked(probe->hostId, mic != nullptr);
}

void Prober::p1Microphone_toggled(bool checked)
{
    auto* button = qobject_cast<QPushButton*>(sender());
    ProbeHost* probe = currentProbeHost();
    P1Channel* mic = microphoneChannel();
    if (!button || !button->isEnabled() || !probe || !mic)
        return;
    if (P1Client* client = p1Client())
        client->muxChannel(newHostCommand(probe->hostId), mic->state, {{probe->tolvanSessionId, 0.0f}}, checked ? 1 : 2);
    button->setProperty("logic_inmux", checked);
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

void Prober::p1InspectionMode_toggled(bool checked)
{
    if (!checked)
        return;
    auto* button = qobject_cast<QToolButton*>(sender());
    ProbeHost* probe = currentProbeHost();
    if (!button || !button->isEnabled() || !probe)
        return;
    bool ok = false;
    const int mode = button->objectName().right(1).toInt(&ok, 10);
    if (!ok)
        return;
    if (P1Client* client = p1Client())
        client->sendChannelData(newHostCommand(probe->hostId), probe->tolvanSessionId,
                                QStringLiteral("%1|%2").arg(QStringLiteral("IM")).arg(mode).toUtf8());
}

void Prober::P1NetDisconnected()
{
    writeLog(QStringLiteral("< P1: disconnected"));
    for (int row = ui->tableSessions->rowCount() - 1; row >= 0; --row)
        ui->tableSessions->removeRow(row);
    commandHosts.clear();
    sessionHosts.clear();
    orphanActivations.clear();
    pcmPending.clear();
    const QList<ProbeHost*> probes = hosts.values();
    hosts.clear();
    for (ProbeHost* probe : probes)
        delete probe;
    qDeleteAll(channelsByKey);
    channelsByKey.clear();
    channelsByCommand.clear();
    channelsBySession.clear();
    emitTreeCurrent();
}

// ---- host view ----

void Prober::refreshHostTable()
{
    QTableWidget* t = ui->tableSessions;
    for (int row = t->rowCount() - 1; row >= 0; --row) {
        QTableWidgetItem* idItem = t->item(row, 0);
        if (!idItem || !hosts.contains(idItem->data(HostIdRole).toInt()))
            t->removeRow(row);
    }
    QList<ProbeHost*> probes = hosts.values();
    std::sort(probes.begin(), probes.end(),
              [](const ProbeHost* a, const ProbeHost* b) { return a->tolvanSessionId > b->tolvanSessionId; });
    for (ProbeHost* probe : probes) {
        int row = -1;
        for (int r = 0; r < t->rowCount() && row < 0; ++r)
            if (t->item(r, 0) && t->item(r, 0)->data(HostIdRole).toInt() == probe->hostId)
                row = r;
        if (row < 0) {
            row = t->rowCount();
            t->insertRow(row);
            const int hostId = probe->hostId;
            auto* nameItem = new QTableWidgetItem(QIcon(typeIcon(probe->elementType)), probe->name);
            nameItem->setData(HostIdRole, hostId);
            nameItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            t->setItem(row, 0, nameItem);
            for (int c = 1; c < t->columnCount(); ++c) {
                auto* empty = new QTableWidgetItem;
                empty->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                t->setItem(row, c, empty);
            }
            auto* panel = new QWidget(this);
            panel->setObjectName(QStringLiteral("proberPanel"));
            panel->setFixedWidth(360);
            auto* grid = new QGridLayout(panel);
            grid->setContentsMargins(16, 10, 16, 10);
            auto addLabel = [&](const char* name, const QString& text, int r, int c) {
                auto* label = new QLabel(text, panel);
                label->setObjectName(QLatin1String(name));
                label->setTextFormat(Qt::PlainText); // names and protocol texts come from outside
                grid->addWidget(label, r, c);
                return label;
            };
            QLabel* icon = addLabel("lIcon", QStringLiteral("?"), 0, 0);
            icon->setPixmap(typeIcon(probe->elementType));
            QLabel* title = addLabel("lTitle", probe->name, 0, 1);
            QFont bold = title->font();
            bold.setBold(true);
            bold.setPointSize(12);
            title->setFont(bold);
            addLabel("lStatus", QString(), 1, 1);
            addLabel("lProtocol", QStringLiteral("?"), 2, 1);
            addLabel("lUser", QStringLiteral("0"), 2, 2);
            auto* busy = new QProgressBar(panel);
            busy->setObjectName(QStringLiteral("pbConnecting"));
            busy->setRange(0, 0);
            busy->setMaximumHeight(8);
            grid->addWidget(busy, 3, 1, 1, 3);
            auto* disconnectButton = new QToolButton(panel);
            disconnectButton->setObjectName(QStringLiteral("btDisconnect"));
            disconnectButton->setIcon(QIcon(QStringLiteral(":/images/delete_red.png")));
            grid->addWidget(disconnectButton, 0, 3);
            auto* waveButton = new QToolButton(panel);
            waveButton->setObjectName(QStringLiteral("btWave"));
            waveButton->setText(tr("Волна"));
            waveButton->setCheckable(true);
            grid->addWidget(waveButton, 1, 2);
            auto* audioButton = new QToolButton(panel);
            audioButton->setObjectName(QStringLiteral("btAudio"));
            audioButton->setCheckable(true);
            audioButton->setText(tr("Звук"));
            audioButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            audioButton->setIcon(QIcon(QStringLiteral(":/images/speaker_off.png")));
            grid->addWidget(audioButton, 1, 3);
            auto* slider = new QSlider(Qt::Horizontal, panel);
            slider->setObjectName(QStringLiteral("sliderVol"));
            slider->setRange(0, 100);
            slider->setValue(100);
            grid->addWidget(slider, 2, 3);
            connect(disconnectButton, &QToolButton::clicked, this, [this, hostId] { closeHost(hostId); });
            connect(waveButton, &QToolButton::toggled, this, [this, hostId](bool on) { setHostWave(hostId, on); });
            connect(audioButton, &QToolButton::toggled, this, [this, hostId, audioButton](bool on) {
                audioButton->setIcon(QIcon(QStringLiteral(":/images/speaker_%1.png").arg(on ? "on" : "off")));
                setHostAudio(hostId, on);
            });
            connect(slider, &QSlider::valueChanged, this, [this, hostId](int v) { setHostVolume(hostId, v); });
            t->setCellWidget(row, 1, panel);
            t->setRowHeight(row, qMax(127, panel->sizeHint().height()));
            panel->show();
            if (probe->levelMeter)
                t->setCellWidget(row, 2, probe->levelMeter);
            if (probe->waveform)
                t->setCellWidget(row, 3, probe->waveform);
        }
        QWidget* panel = t->cellWidget(row, 1);
        if (!panel)
            continue;
        const P1StatusChannel st = probe->sessionStatuses.value(probe->tolvanSessionId);
        const quint8 sig = probe->sessionStatuses.contains(probe->tolvanSessionId) ? st.sigStatus : 0;
        if (auto* busy = panel->findChild<QProgressBar*>(QStringLiteral("pbConnecting"))) {
            bool visible = sig != 2;
            if (sig == 2 && probe->connectionKind() != 0 && probe->yacpClient && !probe->yacpClient->isConnected())
                visible = true;
            busy->setVisible(visible);
        }
        if (auto* l = panel->findChild<QLabel*>(QStringLiteral("lStatus")))
            l->setText(p1ChannelStatusName(sig, true));
        const TolvanUserInfo user = probe->tolvanUserInfo();
        if (auto* l = panel->findChild<QLabel*>(QStringLiteral("lProtocol"))) {
            const QString protocol = user.pid == 0 ? QStringLiteral("P1")
                                   : user.pid == 1 ? QStringLiteral("ACP")
                                                   : QString::number(user.pid);
            l->setText(user.prot ? protocol + QStringLiteral(" : ") + QString::number(user.port) : QStringLiteral("?"));
        }
        if (auto* l = panel->findChild<QLabel*>(QStringLiteral("lUser")))
            l->setText(QString::number(user.id));
        for (const char* name : {"btWave", "btAudio", "sliderVol"})
            if (QWidget* w = panel->findChild<QWidget*>(QLatin1String(name)))
                w->setEnabled(sig == 2);
    }
    highlightCurrentHost();
}

void Prober::elementSelected(QTreeWidgetItem* current)
{
    currentItem = current;
    P1Client* client = p1Client();
    const bool linkUp = client && client->isConnected();
    const bool isElement = current && current->parent();
    ui->pSelect->setEnabled(linkUp && isElement);
    ui->lSeName->setText(isElement ? QStringLiteral("%1  ( %2 )").arg(current->text(0), current->data(0, HostIpRole).toString())
                                   : QString());
    const int id = isElement ? current->data(0, HostIdRole).toInt() : -1;
    const bool up = linkUp && id > 0;
    ProbeHost* probe = probeHost(id, false);
    const QSignalBlocker blockPcm(ui->btPCM);
    if (up && probe && probe->tolvanSessionId != 0) {
        ui->btAdd->setEnabled(false);
        ui->btDel->setEnabled(true);
        ui->btPCM->setEnabled(true);
        ui->btPCM->setChecked(probe->pcmEnabled);
    } else {
        ui->btAdd->setEnabled(up);
        ui->btDel->setEnabled(false);
        ui->btPCM->setEnabled(false);
        ui->btPCM->setChecked(false);
    }
    highlightCurrentHost();
    refreshHostControl();
}

void Prober::refreshHostControl()
{
    ProbeHost* probe = currentItem && currentItem->parent() ? probeHost(currentItem->data(0, HostIdRole).toInt(), false)
                                                            : nullptr;
    const int kind = probe ? probe->connectionKind() : 0;
    if (kind == 1) {
        ui->stackHostControl->setCurrentWidget(ui->pageHostP1);
        ui->lwP1Sessions->clear();
        ui->btMicrophoneP1->setEnabled(microphoneChannel() != nullptr);
        const QRegularExpression name(QStringLiteral("^btP1InspectionMode%1").arg(probe->inspectionMode));
        for (QToolButton* b : ui->gbP1InspectionMode->findChildren<QToolButton*>())
            if (name.match(b->objectName()).hasMatch()) {
                const QSignalBlocker block(b);
                b->setChecked(true);
            }
    } else if (kind == 2 && probe->yacpClient) {
        ui->stackHostControl->setCurrentWidget(ui->pageHostACP);
        fillAcpTables(probe);
        ui->btIncomingDisconnect->setVisible(!probe->yacpClient->ownSessions().isEmpty());
        // Only a change of the blocked state is news: a mark the user set by hand stays.
        const bool blocked = probe->yacpClient->hasBlockedResources();
        const auto last = lastMaintenance.constFind(probe->hostId);
        if (last == lastMaintenance.constEnd() || last.value() != blocked) {
            lastMaintenance.insert(probe->hostId, blocked);
            emit maintenanceRequired(probe->hostId, blocked);
        }
    } else {
        ui->stackHostControl->setCurrentWidget(ui->pageHostEmpty);
    }
    ui->pHostControl->setVisible(ui->stackHostControl->currentWidget() != ui->pageHostEmpty);
}

void Prober::fillAcpTables(ProbeHost* probe)
{
    YACPClient* acp = probe->yacpClient;
    const auto stateIcon = [](bool blocked) {
        return QIcon(QStringLiteral(":/images/log/%1.png").arg(blocked ? "emergency" : "success"));
    };
    const auto blockedIn = [](const QHash<int, QHash<int, YACPResourceState>>& states, int number, int sub) {
        return states.value(number).value(sub).state == 1;
    };
    const auto ownerText = [acp](qint64 owner) {
        if (owner == 0)
            return QString();
        return quint64(owner) == acp->ownerId() ? tr("ДА") : QString::number(owner);
    };
    ui->lwACPBoards->clear();
    for (const YACPBoard& b : acp->boards())
        new QListWidgetItem(QIcon(QStringLiteral(":/images/log/%1.png").arg(b.state == 2 ? "success" : "emergency")),
                            QStringLiteral("%1    %2:%3").arg(b.name, b.host, b.port), ui->lwACPBoards);

    const auto fill = [](QTableWidget* t, int rows, const std::function<void(int)>& fillRow) {
        const QSignalBlocker block(t);
        const qint64 remembered = t->currentRow() >= 0 && t->item(t->currentRow(), 0)
                                      ? t->item(t->currentRow(), 0)->data(HostIdRole).toLongLong()
                                      : -1;
        t->clearContents();
        t->setRowCount(0);
        t->setRowCount(rows);
        for (int r = 0; r < rows; ++r)
            fillRow(r);
        for (int r = 0; r < rows; ++r)
            if (t->item(r, 0) && t->item(r, 0)->data(HostIdRole).toLongLong() == remembered)
                t->setCurrentCell(r, 0);
        t->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    };
    const auto item = [](const QString& text) {
        auto* i = new QTableWidgetItem(text);
        i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        return i;
    };

    const QVector<YACPFixedConnection>& conns = acp->fixedConnections();
    fill(ui->lwACPRadios, conns.size(), [&](int r) {
        const YACPFixedConnection& c = conns.at(r);
        QTableWidgetItem* name = item(c.name);
        name->setData(HostIdRole, c.id);
        if (c.type == 2)
            name->setIcon(stateIcon(blockedIn(acp->boardChannels(), c.board, c.channel)));
        else if (c.type == 0 || c.type == 1)
            name->setIcon(stateIcon(blockedIn(acp->trunkTimeslots(), c.trunk, c.timeslot)));
        name->setData(Qt::CheckStateRole, acp->fixedConnSessions().value(c.id) >= 1 ? Qt::Checked : Qt::Unchecked);
        ui->lwACPRadios->setItem(r, 0, name);
        ui->lwACPRadios->setItem(r, 4, item(ownerText(c.ownerId)));
    });
    const QVector<YACPTarget>& targets = acp->targets();
    fill(ui->lwACPGgs, targets.size(), [&](int r) {
        const YACPTarget& g = targets.at(r);
        QTableWidgetItem* name = item(g.name);
        name->setIcon(stateIcon(blockedIn(acp->boardChannels(), g.board, g.channel)));
        name->setData(HostIdRole, g.id);
        name->setData(HostIpRole, g.board);
        name->setData(Qt::UserRole + 3, g.channel);
        name->setData(Qt::CheckStateRole, acp->targetSessions().value(g.id) >= 1 ? Qt::Checked : Qt::Unchecked);
        ui->lwACPGgs->setItem(r, 0, name);
        ui->lwACPGgs->setItem(r, 1, item(QStringLiteral("BOARD-%1-%2").arg(g.board).arg(g.channel)));
        const auto owner = acp->boardChannels().value(g.board);
        ui->lwACPGgs->setItem(r, 2, item(owner.contains(g.channel) ? ownerText(owner.value(g.channel).ownerId) : QString()));
    });
    const QVector<YACPTrunk>& trunks = acp->trunks();
    fill(ui->lwACPTrunks, trunks.size(), [&](int r) {
        static const char* const states[] = {"normal", "lossBF", "lossCarrier", "ais", "rai", "unknown", "disabled"};
        const YACPTrunk& tr = trunks.at(r);
        QTableWidgetItem* name = item(tr.name.isEmpty() ? QString::number(tr.trunk) : tr.name);
        name->setIcon(QIcon(QStringLiteral(":/images/log/%1.png").arg(tr.state != 0 ? "error" : "success")));
        name->setData(HostIdRole, tr.trunk);
        ui->lwACPTrunks->setItem(r, 0, name);
        ui->lwACPTrunks->setItem(r, 1, item(tr.type == 1 ? QStringLiteral("bri") : QStringLiteral("e1")));
        ui->lwACPTrunks->setItem(r, 2, item(tr.state >= 0 && tr.state <= 6 ? QString::fromLatin1(states[tr.state])
                                                                           : QString::number(tr.state)));
    });
}

void Prober::setHostWaveChecked(int hostId, bool checked)
{
    QTableWidget* t = ui->tableSessions;
    for (int r = 0; r < t->rowCount(); ++r) {
        if (!t->item(r, 0) || t->item(r, 0)->data(HostIdRole).toInt() != hostId)
            continue;
        QWidget* panel = t->cellWidget(r, 1);
        if (auto* wave = panel ? panel->findChild<QToolButton*>(QStringLiteral("btWave")) : nullptr)
            wave->setChecked(checked);
        return;
    }
}

void Prober::setHostWave(int hostId, bool on)
{
    if (ProbeHost* probe = probeHost(hostId, false)) {
        probe->setWaveEnabled(on);
        updatePcmRequest(probe);
    }
}

void Prober::setHostAudio(int hostId, bool on)
{
    if (ProbeHost* probe = probeHost(hostId, false)) {
        probe->setAudioEnabled(on);
        updatePcmRequest(probe);
    }
}

void Prober::updatePcmRequest(ProbeHost* host)
{
    const bool wanted = host->waveEnabled || host->audioEnabled;
    if (wanted == host->pcmEnabled)
        return;
    host->setPcmEnabled(wanted);
    P1Client* client = p1Client();
    bool sent = false;
    for (auto it = host->sessionStatuses.cbegin(); it != host->sessionStatuses.cend(); ++it) {
        if (it.key() == 0)
            continue;
        if (client)
            client->setChannelPcm(newHostCommand(host->hostId), it.key(), wanted, 20);
        sent = true;
    }
    // No session yet: the request goes out when the probe session comes up.
    if (wanted && !sent)
        pcmPending.insert(host->hostId);
    else
        pcmPending.remove(host->hostId);
}
