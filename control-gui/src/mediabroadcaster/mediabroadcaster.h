#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

#include "protocols/p1/p1servermessages.h"

class DropZone;
class LogHighlighter;
class MediaBroadcasterForm;
class P1Channel;
class P1Client;
class P1Manager;
class QAudioOutput;
class QComboBox;
class QElapsedTimer;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTimer;
class QToolButton;
class StorageFilesModel;
class StorageIconProvider;
class ZURVDatabase;

// The nearest ancestor of the object named "broadcastPanel", or none.
QWidget* broadcastPanelOf(QObject* object);

// The media broadcaster tool window: the sound file store, playlists, local preview and the P1
// log of the local terminal server it registers with.
class MediaBroadcaster : public QDialog
{
    Q_OBJECT
public:
    MediaBroadcaster(P1Manager* manager, ZURVDatabase* database, QWidget* parent);
    ~MediaBroadcaster() override;

    MediaBroadcasterForm* form() const { return ui; }
    DropZone* dropZone() const { return miniFace; }
    P1Client* p1Client() const;
    QString storagePath() const { return storageDir; }
    QString filesPath() const { return filesDir; }
    QString currentPlaylistPath() const { return currentPlaylistDir; }
    const QList<QAudioOutput*>& outputs() const { return previewOutputs; }
    StorageFilesModel* storageModel() const { return filesModel; }

    void addLogLine(const QString& text);
    // A failure the user must learn of: in the log view when it shows the line, and in the
    // program log always (once).
    void reportLine(const QString& text);
    bool hasActiveBroadcasts() const;
    void convertSoundFile(const QString& source);
    // Imports each path as the file dialog of the import would give them.
    void importFiles(const QStringList& paths);
    void reloadPlaylists(const QString& select);
    void loadPlaylist(const QString& name);
    void savePlaylist();
    void addEmptyPlaylistHint();
    void setFilesSelectMode(bool on);
    QString playlistFilePath(const QString& playlist, int position) const;
    void refreshPlaylistSelectors();
    // Starts one playback; false when nothing could start (no path, no output device, a file
    // that cannot be opened).
    enum class PlayStart { Started, Nothing, NoDevice, Unreadable };
    PlayStart playFile(const QString& path);
    // Play-all moves to the next entry, or ends at the last one.
    void advancePlayAll();

    // Draws the next P1 command id; with a channel the id waits for the channel's session.
    uint nextCommandId(P1Channel* channel);
    P1Channel* findChannel(uint cmdID, uint session) const;
    // Forgets the channel everywhere, ends its session (SD 16) and destroys it.
    void releaseChannel(P1Channel* channel);
    // Activations whose channel was released before the server answered.
    const QSet<uint>& abandonedActivations() const { return abandonedCommands; }
    // Sessions released while the link was down: ended once it is back.
    const QSet<quint32>& sessionsToEnd() const { return endWhenConnected; }

    // Broadcast panels.
    QWidget* createBroadcastPanel(const QString& title, const QString& addressList, const QString& playlist,
                                  int repeat, int volume);
    void loadBroadcasts();
    void saveBroadcasts();
    void updateBroadcastPanel(QWidget* panel);
    QList<QWidget*> broadcastPanels() const;
    // Position 2147483647 or -2147483647 keeps the stored active entry.
    void setActiveEntry(QListWidget* list, int position, bool select);
    // The stop actions of a panel: both sessions end, the panel goes idle.
    void stopBroadcast(QWidget* panel);
    void openPlayerSession(QWidget* panel, int entry);
    void broadcastVolumeChanged(QWidget* panel, int value);

signals:
    void logMsg(QString msg);
    // One import has ended (for tests and the log); error empty on success.
    void importFinished(QString source, bool ok, QString error);

public slots:
    void P1NetDisconnected();
    void P1ConnectionStateChanged(bool is_connected);
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);
    void P1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec);
    void P1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec);
    void P1SessionStatusLog(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionInfoLog(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec);
    void P1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec);
    void P1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec);
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void channelStateChanged();
    void on_btBroadcastAdd_clicked();
    void deleteBroadcast();
    void playerButtonClicked(bool checked);

private slots:
    void on_btClose_clicked();
    void on_btMinimize_clicked();
    void on_btAdd_clicked() {}
    void on_btDel_clicked() {}
    // Their buttons stay hidden: these never run.
    void on_btGenerator_clicked() {}
    void on_btGeneratorPlay_clicked() {}
    void on_btFilesImport_clicked();
    void on_btFilesDel_clicked();
    void on_btPlaylistCreate_clicked();
    void on_btPlaylistDelete_clicked();
    void on_btFileAdd_clicked();
    void on_btFileDel_clicked();
    void on_btFilesAddToPlaylist_clicked();
    void on_btFilesReturnToPlaylist_clicked();
    void storageCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void storageCurrentItemRenamed(QWidget* editor);
    void playlistCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void fileMove_clicked();
    void on_tabs_currentChanged(int index);
    void on_btFilePlay_clicked();
    void on_btFileStop_clicked();
    void on_btFilePlayAll_clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Shows a line in the log view when the view lets it through; true when shown (and emitted).
    bool showLogLine(const QString& text);
    // An entry that cannot play: reported, and play-all goes on past it.
    void skipPreviewEntry(const QString& reason);
    void loadSettings();
    void saveSettings();
    void createP1Client();
    void startP1Client();
    void initFileStorage();
    void updateFileInfo(const QModelIndex& index);
    void updateFileSelection();
    void clearFilesInfo();
    void appendPlaylistRow(const QString& file, bool exists);
    void loadPanelEntries(QComboBox* selector, int index);
    void fillPlaylistSelector(QComboBox* selector);
    void startBroadcast(QWidget* panel);
    void stepBroadcast(QWidget* panel, QToolButton* button, bool next);
    void playlistRowDoubleClicked(QWidget* panel, QListWidgetItem* item);
    void playerReport(P1Channel* channel, quint8 flags);
    void endOrphanSessions();
    static void progressTick(QProgressBar* bar, QElapsedTimer* elapsed, QTimer* timer);
    static void refreshProgress(QWidget* panel);

    MediaBroadcasterForm* ui = nullptr;
    DropZone* miniFace = nullptr;
    // The main window deletes its children in creation order: the manager may go first.
    QPointer<P1Manager> p1Manager;
    LogHighlighter* logHighlighter = nullptr;
    QString testCaller;
    QString testCalled;
    bool sendPtt = false;
    QHash<uint, P1Channel*> pendingCommands;
    QMap<uint, P1Channel*> sessionChannels;
    QHash<P1Channel*, QWidget*> channelPanels;
    QSet<uint> abandonedCommands;
    QSet<quint32> endWhenConnected;
    bool serverReplaced = false; // the local server ended since the link was last up
    QString storageDir;
    QString filesDir;
    QString currentPlaylistDir;
    QTimer* playlistSaveTimer = nullptr;
    QTimer* broadcastsSaveTimer = nullptr;
    QList<QAudioOutput*> previewOutputs;
    StorageFilesModel* filesModel = nullptr;
    StorageIconProvider* iconProvider = nullptr;
    bool registered = false;
};
