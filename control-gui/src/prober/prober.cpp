#include "prober.h"

#include "addressorder.h"
#include "log/onepassargs.h"

#include <QAbstractButton>
#include <QAudio>
#include <QCollator>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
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
#include "audiodeviceselector.h"
#include "controlsettings.h"
#include "diagramitem.h"
#include "gui/clickablelabel.h"
#include "gui/loghighlighter.h"
#include "levelmeter.h"
#include "p1channel.h"
#include "probechannelmon.h"
#include "probehost.h"
#include "proberform.h"
#include "setuphelpers.h"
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
    // Fixed widths, but never narrower than the column's title.
    const int widths[] = {120, 360, 40, 200};
    for (int c = 0; c < 4; ++c)
        t->setColumnWidth(c, qMax(widths[c], t->horizontalHeader()->sectionSizeHint(c)));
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

    for (QToolButton* b : {ui->btBlockFC, ui->btUnblockFC})
        connect(b, &QToolButton::clicked, this, &Prober::blockFixedConn_clicked);
    connect(ui->btListenFC, &QToolButton::clicked, this, &Prober::listenFixedConn_clicked);
    connect(ui->btControlFC, &QToolButton::clicked, this, &Prober::controlFixedConn_clicked);
    for (QToolButton* b : {ui->btBlockAK, ui->btUnblockAK})
        connect(b, &QToolButton::clicked, this, &Prober::blockAk_clicked);
    connect(ui->btListenAK, &QToolButton::clicked, this, &Prober::listenAk_clicked);
    connect(ui->btIncomingDisconnect, &QToolButton::clicked, this, &Prober::incomingDisconnect_clicked);
    for (QToolButton* b : {ui->btBlockTS, ui->btUnblockTS})
        connect(b, &QToolButton::clicked, this, &Prober::blockTS_clicked);
    connect(ui->btListenTS, &QToolButton::clicked, this, &Prober::listenTS_clicked);
    connect(ui->lwACPRadios, &QTableWidget::itemDoubleClicked, ui->btListenFC, &QToolButton::click);
    connect(ui->lwACPGgs, &QTableWidget::itemDoubleClicked, ui->btListenAK, &QToolButton::click);
    const auto listenState = [this](QTableWidget* table, QToolButton* button) {
        connect(table, &QTableWidget::currentItemChanged, this,
                [this, table, button](QTableWidgetItem* current, QTableWidgetItem* previous) {
                    if (current && previous && current->row() == previous->row())
                        return;
                    QTableWidgetItem* head = current ? table->item(current->row(), 0) : nullptr;
                    setListenButton(button, head ? head->data(Qt::CheckStateRole).toInt() : 0);
                });
    };
    listenState(ui->lwACPRadios, ui->btListenFC);
    listenState(ui->lwACPGgs, ui->btListenAK);
    connect(ui->lwACPTimeslots, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        ui->pACPTimeslotFuncs->setEnabled(current != nullptr);
        setListenButton(ui->btListenTS, current ? current->data(Qt::CheckStateRole).toInt() : 0);
    });
    connect(ui->lwACPTrunks, &QTableWidget::currentItemChanged, this, &Prober::fillTimeslots);
    connect(ui->lAudioSpeaker, &ClickableLabel::clicked, this, &Prober::selectAudioDevice);
    connect(ui->lAudioMicrophone, &ClickableLabel::clicked, this, &Prober::selectAudioDevice);
    connect(ui->lAudioVolume, &ClickableLabel::clicked, this, &Prober::startVolumeControl);

    startP1Client();
}

Prober::~Prober()
{
    closing = true;
    if (p1Manager && p1Client())
        p1Manager->removeClient(this);
    // Monitors end their sessions while their channels (children of the probes) still exist.
    qDeleteAll(findChildren<ProbeChannelMon*>(QString(), Qt::FindDirectChildrenOnly));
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

// Every one of the four numbers counts, a 0 too: skipping the parts that are 0 on one side put
// 10.1.0.1 before 10.0.0.5 and left no consistent order for the sort.
bool Prober::lessByHostIp(const QString& a, const QString& b)
{
    return lessByDottedAddress(a, b);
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
        // A type without a picture gets no icon, not a blank square.
        QPixmap groupIcon;
        if (groupIcon.loadFromData(elementTypes.value(typeId).second))
            group->setData(0, Qt::DecorationRole, QIcon(groupIcon));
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
    // A probe replaced by a new one of its host (probed again before the old one's late delete)
    // leaves the new one's routes alone.
    connect(host, &QObject::destroyed, this, [this, hostId] {
        if (!closing && !hosts.contains(hostId))
            forgetHostMonitors(hostId);
    });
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
    const QString line = P1StatusLog::SessionInfo(cmdID, rec, P1StatusLog::Latin1, true);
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
    connect(p1Manager, &P1Manager::serverMissing, this, &Prober::showServerMissing, Qt::UniqueConnection);
    writeLog(QStringLiteral("Starting P1 client"));
    p1Manager->addClient(this);
}

void Prober::showServerMissing(const QString& program)
{
    missingServerText = tr("Тестовый сервер не найден: %1").arg(program);
    const QString text = missingServerText;
    ui->progressBar->setVisible(false);
    ui->lServerInfo->setText(text);
    ui->lServerInfo->setToolTip(text);
    ui->lServerInfo->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    writeLog(text);
}

void Prober::P1ConnectionStateChanged(bool is_connected)
{
    if (!is_connected && !missingServerText.isEmpty())
        return;
    if (is_connected) {
        missingServerText.clear();
        ui->lServerInfo->setToolTip(QString());
        ui->lServerInfo->setStyleSheet(QString());
    }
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
        // The session has ended: the channel has none until it is activated again. Keeping the
        // dead id would aim later MUX commands at a session the server no longer has, and a
        // gateway tool's next use could never activate its channel afresh.
        if (rec.sigStatus == 7 || rec.sigStatus == 10) {
            channelsBySession.remove(rec.session);
            channel->setState(0);
        }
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

QWidget* Prober::buildHostPanel(const QString& name, const QPixmap& icon)
{
    // The header panel: title bar (icon, name, busy indicator, disconnect), then the
    // protocol, user and status with their captions beside the wave, audio and volume.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("proberPanel"));
    panel->setMinimumWidth(360);
    panel->setMaximumWidth(360);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(16, 10, 16, 10);
    grid->setHorizontalSpacing(2); // the captions, values and three controls fill the 360 px
    auto* titleBar = new QWidget(panel);
    titleBar->setObjectName(QStringLiteral("widget"));
    auto* titleGrid = new QGridLayout(titleBar);
    titleGrid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(titleBar, 0, 0, 1, 5);
    auto label = [](QWidget* parent, const char* name, const QString& text, bool bold) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText); // names and protocol texts come from outside
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    QLabel* iconLabel = label(titleBar, "lIcon", QStringLiteral("?"), false);
    iconLabel->setMaximumWidth(32);
    iconLabel->setMargin(4);
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setPixmap(icon);
    titleGrid->addWidget(iconLabel, 0, 0);
    QLabel* title = label(titleBar, "lTitle", name, true);
    QFont titleFont = title->font();
    titleFont.setPointSize(12);
    title->setFont(titleFont);
    titleGrid->addWidget(title, 0, 1);
    auto* busy = new QProgressBar(titleBar);
    busy->setObjectName(QStringLiteral("pbConnecting"));
    busy->setFixedWidth(32);
    busy->setRange(0, 0);
    busy->setValue(-1);
    busy->setAlignment(Qt::AlignCenter);
    titleGrid->addWidget(busy, 0, 2);
    auto* disconnectButton = new QToolButton(titleBar);
    disconnectButton->setObjectName(QStringLiteral("btDisconnect"));
    disconnectButton->setMinimumSize(32, 32);
    disconnectButton->setIcon(QIcon(QStringLiteral(":/images/delete_red.png")));
    disconnectButton->setIconSize(QSize(24, 24));
    disconnectButton->setAutoRaise(true);
    titleGrid->addWidget(disconnectButton, 0, 3);
    auto* separator = new QFrame(titleBar);
    separator->setObjectName(QStringLiteral("line"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    titleGrid->addWidget(separator, 1, 0, 1, 4);
    grid->addWidget(label(panel, "label", tr("Протокол"), false), 1, 0);
    grid->addWidget(label(panel, "lProtocol", QStringLiteral("P1/ACP:37000"), true), 1, 1);
    grid->addWidget(label(panel, "label_2", tr("Пользователь"), false), 2, 0);
    grid->addWidget(label(panel, "lUser", QStringLiteral("1"), true), 2, 1);
    grid->addWidget(label(panel, "label_3", tr("Статус"), false), 3, 0);
    grid->addWidget(label(panel, "lStatus", QStringLiteral("?"), true), 3, 1);
    auto bigToolButton = [panel](const char* name, const char* iconFile) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(32, 32);
        b->setIcon(QIcon(QLatin1String(iconFile)));
        b->setIconSize(QSize(32, 32));
        b->setCheckable(true);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton* waveButton = bigToolButton("btWave", ":/images/terminal/btGenerator.png");
    waveButton->setToolTip(tr("Волна"));
    grid->addWidget(waveButton, 1, 2, 3, 1);
    QToolButton* audioButton = bigToolButton("btAudio", ":/images/speaker_off.png");
    audioButton->setToolTip(tr("Звук"));
    grid->addWidget(audioButton, 1, 3, 3, 1);
    auto* slider = new QSlider(Qt::Vertical, panel);
    slider->setObjectName(QStringLiteral("sliderVol"));
    slider->setRange(0, 100);
    slider->setSingleStep(10);
    slider->setValue(100);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setTickInterval(10);
    slider->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(slider, 1, 4, 3, 1);
    return panel;
}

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
            QWidget* panel = buildHostPanel(probe->name, typeIcon(probe->elementType));
            auto* disconnectButton = panel->findChild<QToolButton*>(QStringLiteral("btDisconnect"));
            auto* waveButton = panel->findChild<QToolButton*>(QStringLiteral("btWave"));
            auto* audioButton = panel->findChild<QToolButton*>(QStringLiteral("btAudio"));
            auto* slider = panel->findChild<QSlider*>(QStringLiteral("sliderVol"));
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
        if (t->currentItem())
            t->scrollToItem(t->currentItem());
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
        const QString rx = featureSettings.value(QStringLiteral("radiorx")).toString();
        if (!rx.isEmpty()) {
            name->setData(HostIpRole, rx);
            name->setData(Qt::UserRole + 3, featureSettings.value(QStringLiteral("radiotx")).toString());
        } else {
            // One pass each: an address the router sends never takes the port's place.
            name->setData(HostIpRole, QStringLiteral("%1:%2").arg(c.txAddress, QString::number(c.txPort)));
            name->setData(Qt::UserRole + 3, QStringLiteral("rtp:%1:%2").arg(c.rxAddress, QString::number(c.rxPort)));
        }
        ui->lwACPRadios->setItem(r, 0, name);
        ui->lwACPRadios->setItem(r, 1, item(QStringLiteral("RTP:%1:%2").arg(c.rxAddress, QString::number(c.rxPort))));
        ui->lwACPRadios->setItem(r, 2, item(QStringLiteral("%1:%2").arg(c.txAddress, QString::number(c.txPort))));
        if (c.type == 2)
            ui->lwACPRadios->setItem(r, 3, item(QStringLiteral("RADIO-%1-%2").arg(c.board).arg(c.channel)));
        else if (c.type == 0 || c.type == 1)
            ui->lwACPRadios->setItem(r, 3, item(QStringLiteral("TRUNK-%1-%2").arg(c.trunk).arg(c.timeslot)));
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
    for (QTableWidget* t : {ui->lwACPRadios, ui->lwACPGgs, ui->lwACPTrunks})
        emit t->currentItemChanged(t->currentItem(), nullptr);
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

// ---- gateway tools ----

void Prober::fillTimeslots(QTableWidgetItem* current, QTableWidgetItem* previous)
{
    if (current && previous && current->row() == previous->row())
        return;
    QTableWidgetItem* head = current ? ui->lwACPTrunks->item(current->row(), 0) : nullptr;
    const qint64 trunk = head ? head->data(HostIdRole).toLongLong() : 0;
    QListWidget* list = ui->lwACPTimeslots;
    qint64 keptTrunk = -1;
    int keptSlot = -1;
    {
        const QSignalBlocker block(list);
        if (QListWidgetItem* c = list->currentItem()) {
            keptTrunk = c->data(HostIdRole).toLongLong();
            keptSlot = c->data(HostIpRole).toInt();
        }
        list->clear();
        ui->pACPTimeslotFuncs->setEnabled(false);
    }
    if (trunk >= 1) {
        ProbeHost* probe = currentProbeHost();
        if (!probe || !probe->yacpClient)
            return;
        YACPClient* acp = probe->yacpClient;
        QListWidgetItem* keep = nullptr;
        {
            const QSignalBlocker block(list);
            const QHash<int, YACPResourceState> states = acp->trunkTimeslots().value(int(trunk));
            for (int slot = 1; slot <= 31; ++slot) {
                if (slot == 16)
                    continue;
                auto* item = new QListWidgetItem(QString::number(slot), list);
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                item->setData(HostIdRole, trunk);
                item->setData(HostIpRole, slot);
                item->setIcon(QIcon(!states.contains(slot) ? QStringLiteral(":/images/check_none.png")
                                                           : QStringLiteral(":/images/log/%1.png")
                                                                 .arg(states.value(slot).state == 1 ? "emergency" : "success")));
                const bool listening = acp->timeslotSessions().value(QStringLiteral("%1_%2").arg(trunk).arg(slot)) >= 1;
                item->setData(Qt::CheckStateRole, listening ? Qt::Checked : Qt::Unchecked);
                if (!keep && trunk == keptTrunk && slot == keptSlot)
                    keep = item;
            }
        }
        if (keep)
            list->setCurrentItem(keep);
    }
    if (list->currentItem())
        list->scrollToItem(list->currentItem());
    emit list->currentItemChanged(list->currentItem(), nullptr);
}

bool Prober::gatewayToolStart(QAbstractItemView* list, QTableWidgetItem** row, QListWidgetItem** item,
                              ProbeHost** probe) const
{
    auto* button = qobject_cast<QToolButton*>(sender());
    if (!button || !button->isEnabled())
        return false;
    if (auto* table = qobject_cast<QTableWidget*>(list)) {
        QTableWidgetItem* current = table->currentItem();
        *row = current ? table->item(current->row(), 0) : nullptr;
        if (!*row)
            return false;
    } else if (auto* l = qobject_cast<QListWidget*>(list)) {
        *item = l->currentItem();
        if (!*item)
            return false;
    }
    *probe = currentProbeHost();
    return *probe && (*probe)->yacpClient;
}

bool Prober::othersListening(QTableWidget* table, int exceptRow)
{
    for (int r = 0; r < table->rowCount(); ++r)
        if (r != exceptRow && table->item(r, 0) && table->item(r, 0)->data(Qt::CheckStateRole).toInt() == 2)
            return true;
    return false;
}

void Prober::setListenButton(QToolButton* button, int mark)
{
    const bool on = mark == 2;
    button->setText(on ? tr("Отключиться") : tr("Подключиться"));
    button->setIcon(QIcon(on ? QStringLiteral(":/images/speaker_off.png") : QStringLiteral(":/images/speaker_on.png")));
}

static bool blockFlag(QObject* sender)
{
    return !sender->objectName().contains(QLatin1String("un"), Qt::CaseInsensitive);
}

void Prober::blockFixedConn_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (gatewayToolStart(ui->lwACPRadios, &row, &item, &probe))
        probe->yacpClient->blockFixedConn(row->data(HostIdRole).toInt(), blockFlag(sender()));
}

void Prober::blockAk_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (gatewayToolStart(ui->lwACPGgs, &row, &item, &probe))
        probe->yacpClient->blockResourceAk(row->data(HostIdRole).toInt(), blockFlag(sender()));
}

void Prober::blockTS_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (gatewayToolStart(ui->lwACPTimeslots, &row, &item, &probe))
        probe->yacpClient->blockTimeslot(item->data(HostIdRole).toLongLong(), item->data(HostIpRole).toInt(),
                                         blockFlag(sender()));
}

void Prober::listenFixedConn_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (!gatewayToolStart(ui->lwACPRadios, &row, &item, &probe))
        return;
    const bool start = row->data(Qt::CheckStateRole).toInt() != 2;
    const bool others = othersListening(ui->lwACPRadios, row->row());
    probe->yacpClient->createSessionFixedConn(row->data(HostIdRole).toInt(), start);
    if (start)
        setHostWaveChecked(probe->hostId, true);
    else if (!others)
        setHostWaveChecked(probe->hostId, false);
}

void Prober::listenAk_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (!gatewayToolStart(ui->lwACPGgs, &row, &item, &probe))
        return;
    const bool start = row->data(Qt::CheckStateRole).toInt() != 2;
    const bool others = othersListening(ui->lwACPGgs, row->row());
    probe->yacpClient->createSessionAk(row->data(HostIdRole).toInt(), ui->edACPAKCaller->text(), ui->edACPAKCalled->text(),
                                       qint8(ui->cbACPAKMediaType->currentData().toInt()),
                                       quint8(ui->cbACPAKServiceMode->currentData().toInt()), start);
    if (start)
        setHostWaveChecked(probe->hostId, true);
    else if (!others)
        setHostWaveChecked(probe->hostId, false);
}

void Prober::listenTS_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (!gatewayToolStart(ui->lwACPTimeslots, &row, &item, &probe))
        return;
    const bool start = item->data(Qt::CheckStateRole).toInt() != 2;
    probe->yacpClient->createSessionTimeslot(item->data(HostIdRole).toLongLong(), item->data(HostIpRole).toInt(),
                                             ui->edACPTSCaller->text(), ui->edACPTSCalled->text(),
                                             qint8(ui->cbACPTSMediaType->currentData().toInt()),
                                             quint8(ui->cbACPTSServiceMode->currentData().toInt()), start);
    if (start)
        setHostWaveChecked(probe->hostId, true);
}

void Prober::incomingDisconnect_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (!gatewayToolStart(ui->lwACPGgs, &row, &item, &probe))
        return;
    const QVector<qint64> sessions = probe->yacpClient->ownSessions();
    for (qint64 id : sessions)
        probe->yacpClient->disconnectSession(id);
    setHostWaveChecked(probe->hostId, false);
}

void Prober::controlFixedConn_clicked()
{
    QTableWidgetItem* row = nullptr;
    QListWidgetItem* item = nullptr;
    ProbeHost* probe = nullptr;
    if (!gatewayToolStart(ui->lwACPRadios, &row, &item, &probe))
        return;
    P1Channel probeKey(P1Channel::Radio, quint32(probe->hostId), nullptr);
    probeKey.caller = row->data(HostIpRole).toString();
    probeKey.called = row->data(Qt::UserRole + 3).toString();
    const QString key = probeKey.key();
    P1Channel* channel = channelsByKey.value(key);
    if (!channel) {
        channel = new P1Channel(P1Channel::Radio, quint32(probe->hostId), probe);
        channel->name = row->text();
        QTableWidgetItem* kindItem = ui->lwACPRadios->item(row->row(), 3);
        channel->description = kindItem ? kindItem->text() : QString();
        channel->caller = probeKey.caller;
        channel->called = probeKey.called;
        channelsByKey.insert(key, channel);
    }
    P1Client* client = p1Client();
    if (channel->state == 0 && client) {
        const uint cid = newHostCommand(probe->hostId);
        channelsByCommand.insert(cid, channel);
        client->activateChannel(cid, 0, 2147483647u, channel->caller, channel->called, 0, 0, 0, QByteArray(), 0, 0, 0);
    }
    if (raiseChannelMonitor(key))
        return;
    auto* monitor = new ProbeChannelMon(probe, channel, this);
    connect(monitor, &QObject::destroyed, this, &Prober::editorDestroyed);
    connect(monitor, &ProbeChannelMon::logMsg, this, &Prober::logMsg);
    connect(monitor, &ProbeChannelMon::unansweredActivations, this, [this](const QList<uint>& ids) {
        for (uint id : ids)
            orphanActivations.insert(id);
    });
    monitor->setMicrophoneChannel(microphoneChannel());
    monitor->setAttribute(Qt::WA_DeleteOnClose);
    monitor->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    monitor->show();
    monitor->activateWindow();
    monitor->raise();
}

bool Prober::raiseChannelMonitor(const QString& key)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QVariant chanid = w->property("chanid");
        if (qstrcmp(w->metaObject()->className(), "ProbeChannelMon") != 0 || !chanid.isValid() || chanid.toString() != key)
            continue;
        w->show();
        w->activateWindow();
        w->raise();
        return true;
    }
    return false;
}

void Prober::editorDestroyed(QObject* editor)
{
    if (editor->objectName() != QLatin1String("ProbeChannelMon"))
        return;
    const QString key = editor->property("chanid").toString();
    P1Channel* channel = channelsByKey.take(key);
    for (auto it = channelsByCommand.begin(); it != channelsByCommand.end();) {
        if (it.value() == channel) {
            // Its activation is still unanswered: the session it gets is ended when it comes up.
            if (channel && !closing)
                orphanActivations.insert(it.key());
            it = channelsByCommand.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = channelsBySession.begin(); it != channelsBySession.end();)
        it = it.value() == channel ? channelsBySession.erase(it) : std::next(it);
    delete channel;
}

void Prober::forgetHostMonitors(int hostId)
{
    for (auto it = commandHosts.begin(); it != commandHosts.end();)
        it = it.value() == hostId ? commandHosts.erase(it) : std::next(it);
    for (auto it = sessionHosts.begin(); it != sessionHosts.end();)
        it = it.value() == hostId ? sessionHosts.erase(it) : std::next(it);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "ProbeChannelMon") == 0 && w->property("phostid").toInt() == hostId)
            delete w;
    // The host's own channels die with it: none may stay in the registries.
    for (auto it = channelsByKey.begin(); it != channelsByKey.end();) {
        P1Channel* c = it.value();
        if (c->kind == P1Channel::Audio || int(c->id) != hostId) {
            ++it;
            continue;
        }
        for (auto* reg : {&channelsByCommand, &channelsBySession})
            for (auto r = reg->begin(); r != reg->end();)
                r = r.value() == c ? reg->erase(r) : std::next(r);
        it = channelsByKey.erase(it);
    }
}

// ---- audio devices ----

void Prober::selectAudioDevice()
{
    const bool mic = sender() && sender()->objectName().contains(QLatin1String("mic"), Qt::CaseInsensitive);
    const int channel = mic ? 10 : 11;
    const QString bound = p1Manager ? p1Manager->channelAudioDevice(channel) : QString();
    auto* selector = new AudioDeviceSelector(mic ? 0 : 1, bound, this);
    const bool accepted = selector->exec() == QDialog::Accepted;
    const QString proposal = selector->selectedDevice();
    selector->deleteLater();
    if (!accepted)
        return;
    auto* input = new QInputDialog(this);
    input->setWindowTitle(tr("Имя устройства"));
    input->setLabelText(tr("Скорректируйте имя устройства, если это необходимо."));
    input->setOkButtonText(tr("OK"));
    input->setCancelButtonText(tr("Отмена"));
    input->resize(500, input->sizeHint().height());
    QString name;
    for (;;) {
        input->setTextValue(proposal);
        if (input->exec() != QDialog::Accepted) {
            input->deleteLater();
            return;
        }
        name = input->textValue();
        if (!name.trimmed().isEmpty())
            break;
        QMessageBox::critical(this, windowTitle(), tr("Значение не может быть пустым!"), QMessageBox::Ok);
    }
    input->deleteLater();
    if (name == bound || !p1Manager)
        return;
    p1Manager->setChannelAudioDevice(channel, name, mic);
    p1Manager->restartServer();
}

void Prober::startVolumeControl()
{
    // The message does not hold the console: it returns at once.
    if (!QProcess::startDetached(volumeProgram, {}))
        showMessageBox(tr("Управление громкостью недоступно."), QString(), true, this);
}
