/*
 * Runs the broadcaster window: its log, the link to the P1 client, the sound file store, the
 * playlists and the local preview. Commands are remembered by id and sessions by number, so a
 * server report finds its channel, and the channel's state change drives the panel's playback.
 * Playlist edits restart a short timer that writes the open playlist, so code that switches,
 * renames or deletes a folder must deal with a pending save first. The preview uses the local
 * sound output and is independent of the broadcasts.
 */
#include "mediabroadcaster.h"

#include "log/onepassargs.h"

#include "appstate.h"
#include "gui/clickablelabel.h"
#include "controlsettings.h"
#include "dropzone.h"
#include "gui/flowlayout.h"
#include "gui/loghighlighter.h"
#include "mediabroadcasterform.h"
#include "p1channel.h"
#include "terminallink/p1client.h"
#include "terminallink/p1manager.h"
#include "terminallink/p1statuslog.h"
#include "setuphelpers.h"
#include "soundconversion.h"
#include "soundstore.h"
#include "storagefilesmodel.h"
#include "textformat.h"
#include "voicepcmfile.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

using namespace P1Protocol;

namespace {

// Given to the log document as its maximum block count, so the oldest lines drop out as new ones
// arrive.
constexpr int LogLineLimit = 150;
// Counted in characters, before the dots that cutList appends.
constexpr int ListTextLimit = 200;
// Keeps the real name beside the shown text: the folder name in the list of playlists, the stored
// file name in the open playlist.
const int NameRole = Qt::UserRole + 1;

// A line containing one of these is hidden while the prefilter is on. The match is case sensitive,
// and the spaces around "play" keep it from matching "player".
const char* const PrefilterWords[] = {"PING", "AddressStatus", "NetworkStatus", "PCM_VOICE", " play "};

QString cutList(const QStringList& names)
{
    QString text = names.join(QStringLiteral(", "));
    if (text.size() > ListTextLimit)
        text = text.left(ListTextLimit) + QStringLiteral("....");
    return text;
}

// Escaped because the labels show rich text, and a file name may contain "<" or "&".
QString boldValue(const QString& value)
{
    return QStringLiteral("<b>%1</b>").arg(value.toHtmlEscaped());
}

} // namespace

// The manager may be null: the window then works without a server link and keeps its data under
// the application's folder. The list signals are connected before the lists are first filled,
// because filling them relies on those handlers.
MediaBroadcaster::MediaBroadcaster(P1Manager* manager, ZURVDatabase* database, QWidget* parent)
    : QDialog(parent), ui(new MediaBroadcasterForm), p1Manager(manager)
{
    Q_UNUSED(database)
    // The program folder as the P1 manager sees it (its server lives in "<program>/server/").
    const QString programDir = manager ? QDir::cleanPath(manager->serverDir() + QStringLiteral(".."))
                                       : QCoreApplication::applicationDirPath();
    storageDir = programDir + QStringLiteral("/broadcasts");
    filesDir = storageDir + QStringLiteral("/_files");

    setProperty("hostid", -1);
    qRegisterMetaType<ClickableLabel*>("ClickableLabel*");
    ui->setupUi(this);
    setWindowTitle(applicationTitle + QStringLiteral(" - ") + tr("Медиатранслятор"));
    for (QWidget* w : {ui->pSelect, static_cast<QWidget*>(ui->btBroadcastDel), static_cast<QWidget*>(ui->btPlaylistCopy),
                       static_cast<QWidget*>(ui->btGeneratorPlay), static_cast<QWidget*>(ui->btGenerator),
                       static_cast<QWidget*>(ui->lGenerator)})
        w->hide();

    ui->edLog->document()->setMaximumBlockCount(LogLineLimit);
    logHighlighter = new LogHighlighter(ui->edLog->document());
    connect(ui->btLog, &QToolButton::toggled, this, [this](bool on) {
        for (QWidget* w : {static_cast<QWidget*>(ui->edLog), static_cast<QWidget*>(ui->btLogPause),
                           static_cast<QWidget*>(ui->btLogPrefilter), static_cast<QWidget*>(ui->btLogClear)})
            w->setVisible(on);
    });
    connect(ui->btLogClear, &QToolButton::clicked, ui->edLog, &QPlainTextEdit::clear);
    new FlowLayout(ui->scrollBroadcastsContents, 4, 10, 10);

    // Created without a parent, so it is a window of its own and the destructor has to delete it.
    miniFace = new DropZone(nullptr);
    miniFace->setObjectName(QStringLiteral("MiniFace"));
    miniFace->setWindowTitle(tr("Медиатранслятор"));
    connect(miniFace, &DropZone::windowMoved, this,
            [this] { saveWindowGeometry(miniFace, QStringLiteral("MediaBroadcaster")); });
    connect(miniFace, &DropZone::doubleClicked, this, [this] {
        miniFace->hide();
        show();
    });
    restoreWindowGeometry(miniFace, QStringLiteral("MediaBroadcaster"));

    ui->lwStorage->setItemDelegate(new QStyledItemDelegate(ui->lwStorage));
    ui->lwPlaylist->setItemDelegate(new QStyledItemDelegate(ui->lwPlaylist));
    ui->cbFilesSort->setItemDelegate(new QStyledItemDelegate(ui->cbFilesSort));

    playlistSaveTimer = new QTimer(this);
    // Single shot and restarted by each edit, so a quick series of edits is written once, 100 ms
    // after the last.
    playlistSaveTimer->setSingleShot(true);
    playlistSaveTimer->setInterval(100);
    connect(playlistSaveTimer, &QTimer::timeout, this, &MediaBroadcaster::savePlaylist);
    broadcastsSaveTimer = new QTimer(this);
    broadcastsSaveTimer->setSingleShot(true);
    broadcastsSaveTimer->setInterval(100);
    connect(broadcastsSaveTimer, &QTimer::timeout, this, &MediaBroadcaster::saveBroadcasts);
    if (manager) // a new server holds none of the old sessions: their ids may be someone else's now
        connect(manager, &P1Manager::serverFinished, this, [this] { serverReplaced = true; });

    loadSettings();
    // Signals are connected before startP1Client registers this window, so nothing sent during
    // registration is missed.
    createP1Client();
    startP1Client();

    connect(ui->lwStorage, &QListWidget::currentItemChanged, this, &MediaBroadcaster::storageCurrentItemChanged);
    // A commit by this list's delegate means that a playlist name was edited in place; that is the
    // only trigger for a rename here.
    connect(ui->lwStorage->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            &MediaBroadcaster::storageCurrentItemRenamed);
    connect(ui->lwPlaylist, &QListWidget::currentItemChanged, this, &MediaBroadcaster::playlistCurrentItemChanged);
    connect(ui->lwPlaylist, &QListWidget::itemDoubleClicked, this, &MediaBroadcaster::on_btFilePlay_clicked);
    connect(ui->lwPlaylist, &QListWidget::itemSelectionChanged, this, [this] {
        // Up and down move the current row alone, so they are disabled while several rows are
        // selected.
        const bool movable = ui->lwPlaylist->currentItem() && ui->lwPlaylist->selectedItems().size() < 2;
        ui->btFileUp->setEnabled(movable);
        ui->btFileDn->setEnabled(movable);
    });
    // Dragging a row within the list changes only the model, so the save has to hang on the
    // model's signal.
    connect(ui->lwPlaylist->model(), &QAbstractItemModel::rowsMoved, playlistSaveTimer,
            qOverload<>(&QTimer::start));
    connect(ui->btFileUp, &QToolButton::clicked, this, &MediaBroadcaster::fileMove_clicked);
    connect(ui->btFileDn, &QToolButton::clicked, this, &MediaBroadcaster::fileMove_clicked);

    setFilesSelectMode(false);
    // Creates the store folders, so it comes before the playlists are read from them.
    initFileStorage();
    reloadPlaylists(QString());
    loadBroadcasts();
}

MediaBroadcaster::~MediaBroadcaster()
{
    delete miniFace;
    playlistSaveTimer->stop();
    broadcastsSaveTimer->stop();
    for (QAudioOutput* output : previewOutputs) {
        // Disconnected before stop(), whose state change would otherwise call advancePlayAll on a
        // window that is being destroyed.
        output->disconnect(this);
        output->stop();
        delete output;
    }
    previewOutputs.clear();
    // Only a client that was accepted by addClient is taken out again.
    if (p1Manager && registered)
        p1Manager->removeClient(this);
    // The model goes before the icon provider it was given.
    delete filesModel;
    delete iconProvider;
    delete ui;
}

// Asked from the manager on each use and not kept, so callers must handle null each time.
P1Client* MediaBroadcaster::p1Client() const
{
    return p1Manager ? p1Manager->client() : nullptr;
}

// Looks through all descendants, since widgets without the property simply give null. Only an RTP
// session that is up counts; a start still waiting for the server does not.
bool MediaBroadcaster::hasActiveBroadcasts() const
{
    for (QWidget* panel : ui->pBroadcasts->findChildren<QWidget*>()) {
        auto* rtp = panel->property("chan_rtp").value<P1Channel*>();
        if (rtp && rtp->state != 0)
            return true;
    }
    return false;
}

// ---- log ----

void MediaBroadcaster::addLogLine(const QString& text)
{
    // The result is ignored on purpose of this variant: a line the log does not show is dropped,
    // whereas reportLine still passes it on.
    showLogLine(text);
}

void MediaBroadcaster::reportLine(const QString& text)
{
    // showLogLine emits logMsg itself when it shows the line, so the text goes out exactly once
    // either way.
    if (!showLogLine(text))
        emit logMsg(text);
}

// Returns false, without emitting anything, when the log is hidden, paused or the line is filtered
// out.
bool MediaBroadcaster::showLogLine(const QString& text)
{
    if (!ui->edLog->isVisible() || ui->btLogPause->isChecked())
        return false;
    if (ui->btLogPrefilter->isChecked())
        for (const char* word : PrefilterWords)
            if (text.contains(QLatin1String(word)))
                return false;
    ui->edLog->setUpdatesEnabled(false);
    QScrollBar* bar = ui->edLog->verticalScrollBar();
    // Taken before the append: a view at the end follows the new line, while one that was scrolled
    // back stays where it is.
    const bool atEnd = bar->value() == bar->maximum();
    const int kept = bar->value();
    ui->edLog->appendPlainText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + text);
    bar->setValue(atEnd ? bar->maximum() : kept);
    ui->edLog->setUpdatesEnabled(true);
    emit logMsg(text);
    return true;
}

void MediaBroadcaster::loadSettings()
{
    restoreWindowGeometry(this, QString());
    restoreSplitterSizes(this);
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    settings.beginGroup(QStringLiteral("MediaBroadcaster"));
    testCaller = settings.value(QStringLiteral("TestCaller")).toString();
    testCalled = settings.value(QStringLiteral("TestCalled")).toString();
    // Gives the test address the same "rtp:" prefix that startBroadcast adds to a panel's address.
    if (!testCalled.isEmpty() && !testCalled.startsWith(QLatin1String("rtp:")))
        testCalled.prepend(QStringLiteral("rtp:"));
    // The member's present value is the default, so a missing key changes nothing.
    sendPtt = settings.value(QStringLiteral("SendPtt"), sendPtt).toBool();
    ui->tabs->setCurrentIndex(settings.value(QStringLiteral("LastTab"), 0).toInt());
    const bool showLog = settings.value(QStringLiteral("ShowLog"), false).toBool();
    ui->pLog->setVisible(showLog);
    if (showLog) {
        ui->btLogPause->setChecked(settings.value(QStringLiteral("LogPaused"), false).toBool());
        ui->btLogPrefilter->setChecked(settings.value(QStringLiteral("LogPrefilter"), true).toBool());
        ui->btLog->setChecked(settings.value(QStringLiteral("LogEnabled"), false).toBool());
        // setChecked emits nothing when the state does not change, for example off to off. The
        // signal is sent by hand so that the log widgets' visibility matches the button in either
        // case.
        emit ui->btLog->toggled(ui->btLog->isChecked());
    } else {
        ui->edLog->hide();
        ui->lineLog->hide();
    }
}

// Called from hideEvent, so the settings are written when the window is minimised as well as when
// it closes.
void MediaBroadcaster::saveSettings()
{
    saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    settings.beginGroup(QStringLiteral("MediaBroadcaster"));
    settings.setValue(QStringLiteral("LastTab"), ui->tabs->currentIndex());
    settings.setValue(QStringLiteral("LogPaused"), ui->btLogPause->isChecked());
    settings.setValue(QStringLiteral("LogPrefilter"), ui->btLogPrefilter->isChecked());
    settings.setValue(QStringLiteral("LogEnabled"), ui->btLog->isChecked());
    // The group is closed before the settings object is handed on.
    settings.endGroup();
    syncPrivateSettings(settings);
}

// ---- P1 link ----

void MediaBroadcaster::createP1Client()
{
    addLogLine(QStringLiteral("Creating P1 client"));
    P1Client* client = p1Client();
    if (client) {
        connect(client, &P1Client::logMsg, this, [this](int, const QString& msg) { addLogLine(QStringLiteral("P1C: ") + msg); });
        connect(client, &P1Client::netDisconnected, this, &MediaBroadcaster::P1NetDisconnected);
        connect(client, &P1Client::connectionStateChanged, this, &MediaBroadcaster::P1ConnectionStateChanged);
        connect(client, &P1Client::p1Error, this, &MediaBroadcaster::P1Error);
        connect(client, &P1Client::p1AddressStatus, this, &MediaBroadcaster::P1AddressStatus);
        connect(client, &P1Client::p1NetworkStatus, this, &MediaBroadcaster::P1NetworkStatus);
        // The logging slot is connected before the acting one. Slots run in connection order, so
        // the report is logged ahead of the lines its handling adds.
        connect(client, &P1Client::p1SessionStatus, this, &MediaBroadcaster::P1SessionStatusLog);
        connect(client, &P1Client::p1SessionStatus, this, &MediaBroadcaster::P1SessionStatus);
        connect(client, &P1Client::p1SessionInfo, this, &MediaBroadcaster::P1SessionInfoLog);
        connect(client, &P1Client::p1SessionInfo, this, &MediaBroadcaster::P1SessionInfo);
        connect(client, &P1Client::p1GuiStatus, this, &MediaBroadcaster::P1GuiStatus);
        connect(client, &P1Client::p1DevCtlStatus, this, &MediaBroadcaster::P1DevCtlStatus);
        connect(client, &P1Client::p1DevCtlInfo, this, &MediaBroadcaster::P1DevCtlInfo);
    }
    // A client that is already connected would send no signal for it, so the present state is
    // applied once by hand; without a client it shows as inactive.
    P1ConnectionStateChanged(client && client->isConnected());
}

void MediaBroadcaster::startP1Client()
{
    // A client exists only through a manager, so this test also covers the use of p1Manager below.
    if (!p1Client())
        return;
    addLogLine(QStringLiteral("Starting P1 client"));
    registered = p1Manager->addClient(this);
}

void MediaBroadcaster::P1ConnectionStateChanged(bool is_connected)
{
    ui->lServerInfo->setPixmap(QPixmap(QStringLiteral(":/images/database-%1.png")
                                           .arg(is_connected ? QStringLiteral("green") : QStringLiteral("red"))));
    ui->lServerInfo->setToolTip(tr("Сервер") + QLatin1Char(' ') + (is_connected ? tr("активен") : tr("неактивен")));
    // The link is usable again, so sessions left on the server are ended now.
    if (is_connected)
        endOrphanSessions();
}

void MediaBroadcaster::P1NetDisconnected()
{
    addLogLine(QStringLiteral("< P1: disconnected"));
    // Cleared before the broadcasts are stopped, so the releases below find no pending commands
    // and record none as abandoned.
    pendingCommands.clear();
    sessionChannels.clear();
    // Reports for these sessions can no longer reach their panels: the broadcasts end here, and
    // what the server still holds is ended once the link is back.
    for (QWidget* panel : broadcastPanels())
        if (panel->property("chan_rtp").value<P1Channel*>() || panel->property("chan_audio").value<P1Channel*>())
            stopBroadcast(panel);
}

void MediaBroadcaster::P1Error(uint cmdID, uint errorCode, QString errorMsg)
{
    addLogLine(P1StatusLog::Error(cmdID, errorCode, errorMsg));
}

// Only logged: address and network reports change nothing in the broadcasts.
void MediaBroadcaster::P1AddressStatus(uint cmdID, P1StatusAddress rec)
{
    addLogLine(P1StatusLog::AddressStatus(cmdID, rec, P1StatusLog::Utf8));
}

void MediaBroadcaster::P1NetworkStatus(uint cmdID, P1MSGNetworkStatus rec)
{
    addLogLine(P1StatusLog::NetworkStatus(cmdID, rec, P1StatusLog::Utf8));
}

void MediaBroadcaster::P1SessionStatusLog(uint cmdID, P1StatusChannel rec)
{
    // Writes the log line only; the same report is acted on in P1SessionStatus.
    addLogLine(P1StatusLog::SessionStatus(cmdID, rec, P1StatusLog::Utf8));
}

void MediaBroadcaster::P1SessionInfoLog(uint cmdID, P1InfoChannel rec)
{
    addLogLine(P1StatusLog::SessionInfo(cmdID, rec, P1StatusLog::Utf8));
}

void MediaBroadcaster::P1GuiStatus(uint cmdID, P1MSGGuiStatusIndicator rec)
{
    addLogLine(P1StatusLog::GuiStatus(cmdID, rec, P1StatusLog::Utf8));
}

void MediaBroadcaster::P1DevCtlStatus(uint cmdID, P1MSGDevCtlStatus rec)
{
    addLogLine(P1StatusLog::DevCtlStatus(cmdID, rec, P1StatusLog::Utf8));
}

void MediaBroadcaster::P1DevCtlInfo(uint cmdID, P1MSGDevCtlInfo rec)
{
    addLogLine(P1StatusLog::DevCtlInfo(cmdID, rec, P1StatusLog::Utf8));
}

// Takes a fresh id and, if a channel is given, ties the reply to it. It must be called before the
// command is sent. Without a client it returns 0 and records nothing; a null channel is for
// commands whose reply needs no channel.
uint MediaBroadcaster::nextCommandId(P1Channel* channel)
{
    P1Client* client = p1Client();
    if (!client)
        return 0;
    const uint id = client->nextCmdID();
    if (channel)
        pendingCommands.insert(id, channel);
    return id;
}

P1Channel* MediaBroadcaster::findChannel(uint cmdID, uint session) const
{
    // The command id comes first, because a new session's number is not known here until its first
    // report.
    if (P1Channel* channel = pendingCommands.value(cmdID))
        return channel;
    // The largest unsigned value is treated as "no session" and never looked up.
    if (session != 4294967295u)
        return sessionChannels.value(session);
    return nullptr;
}

// Removes a channel from all tables, ends its session and schedules its deletion. Callers clear
// the panel property that points to it, as nothing here does that.
void MediaBroadcaster::releaseChannel(P1Channel* channel)
{
    if (!channel)
        return;
    // One channel may have several pending commands, so the whole table is searched by value.
    for (auto it = pendingCommands.begin(); it != pendingCommands.end();) {
        if (it.value() == channel) {
            // The server may still bring this session up: its Up must end it again.
            if (channel->state == 0)
                abandonedCommands.insert(it.key());
            it = pendingCommands.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sessionChannels.begin(); it != sessionChannels.end();)
        it = it.value() == channel ? sessionChannels.erase(it) : std::next(it);
    P1Client* client = p1Client();
    // The state is the session number, and 0 means there is no session to end.
    if (channel->state != 0 && client) {
        if (client->isConnected())
            client->deactivateChannel(nextCommandId(nullptr), channel->state, 16);
        else
            endWhenConnected.insert(channel->state); // the server keeps it: ended once the link is back
    }
    channelPanels.remove(channel);
    // After this its signals no longer reach the window. Deletion is deferred because the release
    // can be running inside one of the channel's own signals.
    channel->disconnect(this);
    channel->deleteLater();
}

void MediaBroadcaster::P1SessionStatus(uint cmdID, P1StatusChannel rec)
{
    // Up needs both the signalling and the media status to be 2; signalling 7 or 10 means down.
    // Other combinations are steps in between and only record the session number.
    const bool up = rec.sigStatus == 2 && rec.mediaStatus == 2;
    const bool down = rec.sigStatus == 7 || rec.sigStatus == 10;
    P1Channel* channel = findChannel(cmdID, rec.session);
    if (!channel) {
        // The reply to a start that was given up meanwhile: if the session came up it is ended at
        // once, if it failed the note is just dropped.
        if (abandonedCommands.contains(cmdID) && (up || down)) {
            abandonedCommands.remove(cmdID);
            P1Client* client = p1Client();
            if (up && rec.session != 0 && client)
                client->deactivateChannel(nextCommandId(nullptr), rec.session, 16);
        }
        return;
    }
    // Recorded for steps in between as well, so that later reports carrying another command id
    // still find the channel by session.
    sessionChannels.insert(rec.session, channel);
    if (up) {
        // Settled before setState, since the state change can start new commands or release this
        // very channel.
        pendingCommands.remove(cmdID);
        channel->setState(rec.session);
    } else if (down) {
        pendingCommands.remove(cmdID);
        // Forgotten before the state becomes 0, so no later report with this number reaches the
        // channel.
        sessionChannels.remove(rec.session);
        channel->setState(0);
    }
}

void MediaBroadcaster::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    P1Channel* channel = findChannel(cmdID, rec.session);
    // Reports of other kinds, or for sessions that are not ours, are ignored.
    if (!channel || rec.kind != P1Protocol::INFO_PLAYER)
        return;
    QString line = QStringLiteral("P1SessionInfo: %1 %2")
                       .arg(channel->caller == QLatin1String("recorder") ? QStringLiteral("recorder")
                                                                         : QStringLiteral("player"),
                            channel->called);
    // Bit 1 is a start, bit 2 an end by the repeat counter, and neither means nobody listened. The
    // same flags go to playerReport, which acts on the first two only.
    if (rec.playerFlags & 1)
        line += QStringLiteral(" started");
    else
        line += (rec.playerFlags & 2) ? QStringLiteral(" stopped by repeat counter")
                                      : QStringLiteral(" stopped by no listeners");
    addLogLine(line);
    playerReport(channel, rec.playerFlags);
}

// ---- window ----

void MediaBroadcaster::on_btMinimize_clicked()
{
    // Hiding the window also saves its settings through hideEvent.
    hide();
    miniFace->show();
    // Decided once, at the moment of minimising, and after show() so that the pulse runs on a
    // visible window.
    if (hasActiveBroadcasts())
        miniFace->startBlink();
}

void MediaBroadcaster::on_btClose_clicked()
{
    // The question appears only while a broadcast is up; answering no keeps the window open.
    if (hasActiveBroadcasts() && !askQuestion(tr("Есть активные трансляции"), tr("Всё равно закрыть?"), this))
        return;
    reject();
}

void MediaBroadcaster::keyPressEvent(QKeyEvent* event)
{
    // QDialog would close on Escape and skip the question asked by the close button.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void MediaBroadcaster::showEvent(QShowEvent* event)
{
    // The small picture goes away however the window was brought back, not only by a double click
    // on it.
    miniFace->hide();
    QDialog::showEvent(event);
}

void MediaBroadcaster::hideEvent(QHideEvent* event)
{
    saveSettings();
    QWidget::hideEvent(event);
}

// ---- sound file store ----

void MediaBroadcaster::initFileStorage()
{
    // Runs once; a second call would add the sort entries and connections again.
    if (filesModel)
        return;
    // mkdir creates a single level, so the parent folder has to come first.
    QDir().mkdir(storageDir);
    QDir().mkdir(filesDir);
    filesModel = new StorageFilesModel();
    iconProvider = new StorageIconProvider();
    filesModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    filesModel->setIconProvider(iconProvider);
    // Files that do not match the filter are hidden instead of shown greyed out.
    filesModel->setNameFilterDisables(false);
    filesModel->setNameFilters({QStringLiteral("*.aud")});
    filesModel->setRootPath(filesDir);
    ui->lvStorage->setModel(filesModel);
    ui->lvStorage->setRootIndex(filesModel->index(filesDir));
    // The view gets its selection model in setModel, so these connections have to follow it.
    connect(ui->lvStorage->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { updateFileInfo(current); });
    connect(ui->lvStorage->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MediaBroadcaster::updateFileSelection);
    ui->btFilesDel->setEnabled(false);
    ui->btFilesAddToPlaylist->setEnabled(false);
    const QIcon up(QStringLiteral(":/images/arrowshapes.up-arrow.png"));
    const QIcon down(QStringLiteral(":/images/arrowshapes.down-arrow.png"));
    // The item data is the Qt::SortOrder value: 0 ascending, 1 descending.
    ui->cbFilesSort->addItem(up, tr("По имени"), 0);
    ui->cbFilesSort->addItem(down, tr("По имени"), 1);
    ui->cbFilesSort->addItem(up, tr("По дате"), 0);
    ui->cbFilesSort->addItem(down, tr("По дате"), 1);
    connect(ui->cbFilesSort, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int row) {
        if (row < 0 || row > 3)
            return;
        // Rows 0 and 1 sort by column 0, the name, and rows 2 and 3 by column 3, the date. Row 3
        // therefore means newest first.
        filesModel->sort(row < 2 ? 0 : 3, Qt::SortOrder(ui->cbFilesSort->itemData(row).toInt()));
    });
}

void MediaBroadcaster::clearFilesInfo()
{
    for (QLabel* label : ui->pFilesInfo->findChildren<QLabel*>())
        label->clear();
}

void MediaBroadcaster::updateFileInfo(const QModelIndex& index)
{
    // An invalid index means there is no current file, so the old details must not stay on show.
    if (!index.isValid()) {
        clearFilesInfo();
        return;
    }
    const QFileInfo info = filesModel->fileInfo(index);
    ui->lFilesInfo_Date->setText(boldValue(info.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    ui->lFilesInfo_Size->setText(boldValue(QLocale().formattedDataSize(info.size(), 2, QLocale::DataSizeTraditionalFormat)));
    // Eight bytes make one millisecond: a file of 480000 bytes lasts 60000 ms, or one minute.
    ui->lFilesInfo_Length->setText(boldValue(formatMsecDuration(info.size() / 8, true, false, false, false, false)));
    ui->lFilesInfo_Name->setText(boldValue(soundDisplayName(info.fileName(), true)));
}

void MediaBroadcaster::updateFileSelection()
{
    const QModelIndexList selected = ui->lvStorage->selectionModel()->selectedIndexes();
    // Kept up to date at any time, while the rest matters only when files are being picked for a
    // playlist.
    ui->btFilesDel->setEnabled(!selected.isEmpty());
    if (!ui->pFilesSelect->isVisible())
        return;
    QStringList names;
    for (const QModelIndex& index : selected)
        names << soundDisplayName(filesModel->fileInfo(index).completeBaseName(), true);
    ui->btFilesAddToPlaylist->setEnabled(!names.isEmpty());
    ui->lFilesSelected->setText(cutList(names));
}

void MediaBroadcaster::on_btFilesImport_clicked()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Выберите звуковые файлы"), QString(), tr("Звуковые файлы (*.wav *.mp3 *.alaw);;Все файлы (*.*)"),
        nullptr, QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    importFiles(paths);
}

void MediaBroadcaster::importFiles(const QStringList& paths)
{
    // One separate job per path; a failed file does not keep the others from being imported.
    for (const QString& path : paths)
        convertSoundFile(path);
}

void MediaBroadcaster::convertSoundFile(const QString& source)
{
    auto* job = new SoundConversion(source, filesDir, this);
    connect(job, &SoundConversion::logLine, this, &MediaBroadcaster::addLogLine);
    connect(job, &SoundConversion::logMsg, this, &MediaBroadcaster::logMsg);
    // Runs for success and failure alike, and importFinished is emitted in both cases. The job is
    // deleted later because this code runs inside its own signal.
    connect(job, &SoundConversion::finished, this, [this, job](bool ok, const QString& error) {
        if (!ok) {
            reportLine(error);
            showMessageBox(tr("Файл не импортирован."), error, true, this);
        }
        emit importFinished(job->source(), ok, error);
        job->deleteLater();
    });
    job->start();
}

// Deletes only files that no playlist uses and reports the rest. If all selected files are in use,
// nothing is asked or deleted.
void MediaBroadcaster::on_btFilesDel_clicked()
{
    QStringList names;
    for (const QModelIndex& index : ui->lvStorage->selectionModel()->selectedIndexes())
        names << filesModel->fileInfo(index).completeBaseName();
    if (names.isEmpty())
        return;
    QStringList playlists;
    for (int row = 0; row < ui->lwStorage->count(); ++row)
        playlists << ui->lwStorage->item(row)->text();
    const QStringList inUse = soundFilesInUse(storageDir, filesDir, playlists);
    QStringList skipped;
    // Goes backwards because takeAt moves the later names down; going forward would miss the name
    // after each one taken.
    for (int i = names.size() - 1; i >= 0; --i) {
        if (inUse.contains(soundDisplayName(names.at(i), false)))
            skipped << names.takeAt(i);
    }
    if (names.isEmpty()) {
        showMessageBox(tr("Все выбранные файлы используются в плейлистах."), tr("Удаление невозможно."), true, this);
        return;
    }
    if (!askQuestion(tr("Удалить выбранные файлы?"), cutList(names), this))
        return;
    for (const QString& name : names)
        QFile::remove(filesModel->rootPath() + QLatin1Char('/') + soundDisplayName(name, false));
    if (!skipped.isEmpty())
        showMessageBox(tr("Некоторые файлы не были удалены. Они используются в плейлистах."), cutList(skipped), true,
                       this);
}

// ---- playlists ----

void MediaBroadcaster::reloadPlaylists(const QString& select)
{
    // Runs with signals on: losing the current item closes the open playlist, which writes a
    // pending edit first. Callers that moved or removed the folder therefore clear
    // currentPlaylistDir beforehand.
    ui->lwStorage->clear();
    {
        // No playlist may be opened while rows are still being added; the selection below does it
        // once the list is complete.
        QSignalBlocker block(ui->lwStorage);
        for (const QString& name : playlistNames(storageDir)) {
            auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/folder-database.png")), name);
            item->setData(NameRole, name);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            ui->lwStorage->addItem(item);
        }
        if (ui->lwStorage->count() == 0) {
            auto* item = new QListWidgetItem(tr("ПЛЕЙЛИСТОВ НЕТ"));
            // The missing flags are what marks a placeholder; other methods recognise it by them
            // and not by its text.
            item->setFlags(Qt::NoItemFlags);
            ui->lwStorage->addItem(item);
        }
    }
    QListWidgetItem* current = nullptr;
    const auto found = ui->lwStorage->findItems(select, Qt::MatchExactly);
    // Row 0 always exists here, because an empty store has just received the placeholder.
    current = !select.isEmpty() && !found.isEmpty() ? found.first() : ui->lwStorage->item(0);
    ui->lwStorage->setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
    // The placeholder, or a current item that was not accepted, may bring no useful signal. The
    // handler is called directly so that the playlist area is closed in that case too.
    if (ui->lwStorage->currentItem() != current || !current->flags())
        storageCurrentItemChanged(ui->lwStorage->currentItem(), nullptr);
}

void MediaBroadcaster::storageCurrentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    // The placeholder counts as no playlist: the empty name closes the open one and disables its
    // controls.
    const QString name = current && current->flags() != Qt::NoItemFlags ? current->text() : QString();
    loadPlaylist(name);
    const bool open = !name.isEmpty();
    ui->btPlaylistDelete->setEnabled(open);
    ui->pToolbarPlaylist->setEnabled(open);
    ui->lwPlaylist->setEnabled(open);
}

void MediaBroadcaster::appendPlaylistRow(const QString& file, bool exists)
{
    // A file missing from the store keeps its row with the muted icon, so saving the playlist does
    // not lose the entry.
    auto* item = new QListWidgetItem(
        QIcon(exists ? QStringLiteral(":/images/audio-volume-high.png") : QStringLiteral(":/images/audio-volume-muted.png")),
        soundDisplayName(file, true));
    item->setData(NameRole, file);
    // Rows can be dragged but accept no drop on themselves, so a dragged row lands between others.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    ui->lwPlaylist->addItem(item);
}

// Closes the open playlist and opens another; a name that cannot be opened, such as an empty one,
// leaves none open.
void MediaBroadcaster::loadPlaylist(const QString& name)
{
    ui->btFileStop->click();
    // A pending edit belongs to the old folder, so it is written while the list and
    // currentPlaylistDir still describe it. Saving after clear() would store an empty playlist.
    if (playlistSaveTimer->isActive()) {
        playlistSaveTimer->stop();
        savePlaylist();
    }
    playlistCurrentItemChanged(nullptr, nullptr);
    ui->lwPlaylist->clear();
    currentPlaylistDir.clear();
    // A name that is no folder directly under the store opens nothing.
    if (!isPlaylistFolderName(name))
        return;
    currentPlaylistDir = storageDir + QLatin1Char('/') + name;
    for (const QString& file : readPlaylistFiles(currentPlaylistDir))
        appendPlaylistRow(file, QFileInfo(filesDir + QLatin1Char('/') + file).isFile());
    addEmptyPlaylistHint();
}

void MediaBroadcaster::addEmptyPlaylistHint()
{
    // With no playlist open the list stays blank; the hint stands only for one that is open and
    // has no rows.
    if (currentPlaylistDir.isEmpty() || ui->lwPlaylist->count() > 0)
        return;
    auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/info3.png")), tr("ПЛЕЙЛИСТ ПУСТ"));
    item->setFlags(Qt::NoItemFlags);
    ui->lwPlaylist->addItem(item);
}

void MediaBroadcaster::savePlaylist()
{
    // No open playlist means there is nowhere to write, so clearing the folder name also turns off
    // saving.
    if (currentPlaylistDir.isEmpty())
        return;
    QStringList files;
    for (int row = 0; row < ui->lwPlaylist->count(); ++row) {
        const QListWidgetItem* item = ui->lwPlaylist->item(row);
        // Leaves out the "empty" hint, which has no flags, so it is never written as a file.
        if (item->flags() & Qt::ItemIsSelectable)
            files << item->data(NameRole).toString();
    }
    writePlaylistFiles(currentPlaylistDir, files);
    // The broadcast panels offer these playlists too, so they are refreshed after each save.
    refreshPlaylistSelectors();
}

QString MediaBroadcaster::playlistFilePath(const QString& playlist, int position) const
{
    return playlistFilePathIn(storageDir, filesDir, playlist, position);
}

void MediaBroadcaster::setFilesSelectMode(bool on)
{
    ui->pFilesSelect->setVisible(on);
}

void MediaBroadcaster::playlistCurrentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    // Sets the move buttons by the current row alone; the selection handler turns them off again
    // when several rows are selected.
    const bool has = current != nullptr;
    for (QToolButton* b : {ui->btFileDel, ui->btFilePlay, ui->btFileUp, ui->btFileDn})
        b->setEnabled(has);
}

void MediaBroadcaster::fileMove_clicked()
{
    QListWidgetItem* item = ui->lwPlaylist->currentItem();
    if (!item)
        return;
    const int row = ui->lwPlaylist->row(item);
    // One slot serves both buttons, and "up" in the sender's object name decides the direction;
    // any other sender moves the row down.
    const bool up = sender() && sender()->objectName().contains(QLatin1String("up"), Qt::CaseInsensitive);
    const int target = up ? row - 1 : row + 1;
    if (target < 0 || target >= ui->lwPlaylist->count())
        return;
    ui->lwPlaylist->takeItem(row);
    // The target holds after the row is taken out: in a list of 4, moving row 2 down takes it out,
    // leaves 3 rows and inserts at 3, the end.
    ui->lwPlaylist->insertItem(target, item);
    ui->lwPlaylist->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    // Taking and inserting a row does not emit rowsMoved, so the save has to be started here.
    playlistSaveTimer->start();
}

void MediaBroadcaster::on_btFileDel_clicked()
{
    const auto selected = ui->lwPlaylist->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a list item also removes it from its list.
    qDeleteAll(selected);
    addEmptyPlaylistHint();
    playlistSaveTimer->start();
}

void MediaBroadcaster::on_btFileAdd_clicked()
{
    // The picking controls go on before the tab changes; the tab handler turns them off only for
    // tabs other than the store.
    setFilesSelectMode(true);
    ui->lvStorage->clearSelection();
    ui->tabs->setCurrentWidget(ui->tabStorage);
}

void MediaBroadcaster::on_tabs_currentChanged(int index)
{
    // Leaving the store by any route ends the picking of files.
    if (ui->tabs->widget(index) != ui->tabStorage)
        setFilesSelectMode(false);
}

void MediaBroadcaster::on_btFilesReturnToPlaylist_clicked()
{
    ui->tabs->setCurrentWidget(ui->tabPlaylists);
    ui->lvStorage->clearSelection();
    // The tab change has already hidden the picking controls, so updateFileSelection returns early
    // and these have to be reset by hand.
    ui->btFilesAddToPlaylist->setEnabled(false);
    ui->lFilesSelected->clear();
    clearFilesInfo();
}

void MediaBroadcaster::on_btFilesAddToPlaylist_clicked()
{
    ui->tabs->setCurrentWidget(ui->tabPlaylists);
    // Collected before the selection is cleared, since it is their only source.
    QStringList names;
    for (const QModelIndex& index : ui->lvStorage->selectionModel()->selectedIndexes())
        names << filesModel->fileInfo(index).fileName(); // fileName() would give the shown name
    ui->lvStorage->clearSelection();
    ui->btFilesAddToPlaylist->setEnabled(false);
    ui->lFilesSelected->clear();
    clearFilesInfo();
    for (const QString& name : names)
        appendPlaylistRow(name, true);
    // The hint stood in row 0 and the new files were added after it. If nothing was selected, the
    // call below puts the hint back.
    if (ui->lwPlaylist->count() > 0 && ui->lwPlaylist->item(0)->flags() == Qt::NoItemFlags)
        delete ui->lwPlaylist->item(0);
    addEmptyPlaylistHint();
    playlistSaveTimer->start();
}

void MediaBroadcaster::on_btPlaylistCreate_clicked()
{
    const QString name = createPlaylistFolder(storageDir, tr("Новый"));
    // An empty name means no folder was made, so the lists stay as they are.
    if (name.isEmpty())
        return;
    reloadPlaylists(name);
    refreshPlaylistSelectors();
}

// Removes the folder of the current playlist and opens a neighbour. A playlist that holds only the
// hint is deleted without a question.
void MediaBroadcaster::on_btPlaylistDelete_clicked()
{
    QListWidgetItem* item = ui->lwStorage->currentItem();
    if (!item || item->text().isEmpty())
        return;
    const QString name = item->text();
    const bool empty = ui->lwPlaylist->count() == 1 && ui->lwPlaylist->item(0)->flags() == Qt::NoItemFlags;
    if (!empty && !askQuestion(tr("Удалить выбранные плейлисты cо всем содержимым?"), name + QLatin1Char('.'), this))
        return;
    const int row = ui->lwStorage->row(item);
    QString next;
    // Chosen while the row still exists: the one below, or the one above when the last is deleted.
    // With a single playlist it stays empty.
    if (row + 1 < ui->lwStorage->count())
        next = ui->lwStorage->item(row + 1)->text();
    else if (row > 0)
        next = ui->lwStorage->item(row - 1)->text();
    // The open playlist's pending save must not recreate the folder after it is gone; a folder
    // that stays keeps its pending edit.
    const bool pending = playlistSaveTimer->isActive();
    playlistSaveTimer->stop();
    if (!removePlaylistFolder(storageDir, name)) {
        if (pending)
            savePlaylist();
        return;
    }
    // Stops reloadPlaylists, which closes the open playlist, from writing to the folder that is
    // gone.
    currentPlaylistDir.clear();
    reloadPlaylists(next);
    refreshPlaylistSelectors();
}

// The new text is already in the item when this runs, so each refusal puts the old name back.
void MediaBroadcaster::storageCurrentItemRenamed(QWidget* editor)
{
    QListWidgetItem* item = ui->lwStorage->currentItem();
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (!item || !lineEdit)
        return;
    const QString newName = lineEdit->text();
    // The item data still holds the name from before the edit, which is also the folder's name.
    const QString oldName = item->data(NameRole).toString();
    addLogLine(oldName + QStringLiteral(" > ") + newName);
    if (newName.isEmpty() || newName == oldName) {
        item->setText(oldName);
        return;
    }
    for (int row = 0; row < ui->lwStorage->count(); ++row) {
        // Compares the shown names exactly, so names that differ only in case are not duplicates
        // here.
        if (ui->lwStorage->item(row) != item && ui->lwStorage->item(row)->text() == newName) {
            item->setText(oldName);
            showMessageBox(tr("Плейлист с таким названием уже существует."), newName + QLatin1Char('.'), true, this);
            return;
        }
    }
    // Tested before anything on disk is touched, since the name becomes a folder name.
    if (!isValidPlaylistName(newName)) {
        item->setText(oldName);
        showMessageBox(tr("Недопустимое название плейлиста."), newName + QLatin1Char('.'), true, this);
        return;
    }
    // Save the open playlist under its old folder before the folder moves.
    if (playlistSaveTimer->isActive()) {
        playlistSaveTimer->stop();
        savePlaylist();
    }
    if (renamePlaylistFolder(storageDir, oldName, newName)) {
        item->setData(NameRole, newName);
        // The old folder name is no longer valid, so it is dropped before the reload closes the
        // playlist.
        currentPlaylistDir.clear();
        reloadPlaylists(newName);
        refreshPlaylistSelectors();
    } else {
        item->setText(oldName);
        showMessageBox(tr("Не удалось переименовать плейлист."), newName + QLatin1Char('.'), true, this);
    }
}

// ---- preview ----

void MediaBroadcaster::on_btFilePlay_clicked()
{
    // Only a press of the play button itself stops the running preview and ends play-all. Calls
    // from play-all have another sender and must leave its toggle on.
    if (sender() == ui->btFilePlay)
        ui->btFileStop->click();
    QListWidgetItem* item = ui->lwPlaylist->currentItem();
    if (!item || item->flags() == Qt::NoItemFlags) {
        // Nothing to play (an empty playlist shows only its placeholder): play-all does not stay on.
        if (ui->btFilePlayAll->isChecked())
            ui->btFileStop->click();
        return;
    }
    const QString name = item->data(NameRole).toString();
    const QString path = filesDir + QLatin1Char('/') + name;
    QString playable = path;
    // Stored files are turned into a temporary PCM copy first. Getting the same path back means
    // that no copy was made.
    if (name.endsWith(QLatin1String(".aud"))) {
        playable = makeVoicePcmTempFile(path, false, false);
        if (playable == path) {
            // Undecoded A-law played as PCM is noise at full level: play nothing.
            skipPreviewEntry(tr("Не удалось подготовить к воспроизведению: %1").arg(name));
            return;
        }
    }
    // An unreadable file affects only its own row, so play-all moves on; a missing device affects
    // all rows, so play-all ends.
    switch (playFile(playable)) {
    case PlayStart::Started:
    case PlayStart::Nothing:
        break;
    case PlayStart::Unreadable:
        skipPreviewEntry(tr("Не удалось открыть для воспроизведения: %1").arg(name));
        break;
    case PlayStart::NoDevice:
        // Nothing in the list can play: play-all ends here rather than waiting on its toggle.
        reportLine(tr("Нет устройства вывода звука: %1 не воспроизведён").arg(name));
        if (ui->btFilePlayAll->isChecked())
            ui->btFileStop->click();
        break;
    }
}

void MediaBroadcaster::skipPreviewEntry(const QString& reason)
{
    reportLine(reason);
    // Play-all goes on with the next entry (or ends at the last), as after an entry that played;
    // queued, so that a run of such entries does not nest.
    if (ui->btFilePlayAll->isChecked())
        QMetaObject::invokeMethod(this, &MediaBroadcaster::advancePlayAll, Qt::QueuedConnection);
}

// Reached when an output has stopped or an entry was skipped. The toggle is tested again because
// the user may have switched play-all off in the meantime.
void MediaBroadcaster::advancePlayAll()
{
    if (!ui->btFilePlayAll->isChecked() || !ui->lwPlaylist->currentItem())
        return;
    const int row = ui->lwPlaylist->currentRow();
    // With 3 rows, after row 2 the stop button is clicked, which also clears the toggle.
    if (row >= ui->lwPlaylist->count() - 1) {
        ui->btFileStop->click();
    } else {
        ui->lwPlaylist->setCurrentRow(row + 1, QItemSelectionModel::ClearAndSelect);
        on_btFilePlay_clicked();
    }
}

// Starts one file on the default output and says why if it cannot. Only files whose name begins
// with "voicepcm_" are deleted, never those of the store.
MediaBroadcaster::PlayStart MediaBroadcaster::playFile(const QString& path)
{
    if (path.isEmpty())
        return PlayStart::Nothing;
    // The decoded copy is ours: it goes once it is open, or at once when nothing will play it.
    const bool decoded = QFileInfo(path).fileName().startsWith(QLatin1String("voicepcm_"));
    if (QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty()) {
        if (decoded)
            QFile::remove(path);
        return PlayStart::NoDevice;
    }
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    const QAudioFormat format = voicePcmPlaybackFormat(device, false, nullptr);
    // An output on a file that is not open plays nothing and need not report an end: play-all
    // would wait on it.
    auto* file = new QFile(path);
    const bool opened = file->open(QIODevice::ReadOnly);
    // Removed whether or not it opened; on Unix an open file stays readable after its name is
    // gone.
    if (decoded)
        QFile::remove(path);
    if (!opened) {
        delete file;
        return PlayStart::Unreadable;
    }
    auto* output = new QAudioOutput(device, format, this);
    previewOutputs << output;
    // The file now belongs to the output and is deleted together with it.
    file->setParent(output);
    connect(output, &QAudioOutput::stateChanged, this, [this, output, file](QAudio::State state) {
        if (state == QAudio::StoppedState) {
            advancePlayAll();
        } else if (state == QAudio::IdleState) {
            output->stop();
            file->close();
        }
    });
    output->start(file);
    return PlayStart::Started;
}

void MediaBroadcaster::on_btFilePlayAll_clicked()
{
    if (currentPlaylistDir.isEmpty())
        return;
    // The button has already changed its state when this runs, so unchecked means the user has
    // just turned play-all off.
    if (!ui->btFilePlayAll->isChecked()) {
        ui->btFileStop->click();
        return;
    }
    // Playing begins at the current row; the first is taken only when there is none.
    if (!ui->lwPlaylist->currentItem() && ui->lwPlaylist->count() > 0)
        ui->lwPlaylist->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    on_btFilePlay_clicked();
}

void MediaBroadcaster::on_btFileStop_clicked()
{
    {
        // The toggle is cleared before the outputs stop: each stop can call advancePlayAll, which
        // would start the next row if it were still on.
        QSignalBlocker block(ui->btFilePlayAll);
        ui->btFilePlayAll->setChecked(false);
    }
    for (QAudioOutput* output : previewOutputs)
        output->stop();
}
