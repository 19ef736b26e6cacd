#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>

#include "protocols/p1/p1protocol.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class TerminalChannel;
class TerminalChannelManager;
class TextSlider;

// The short documentation dialog "ШЕЛВ": documentation recording on and off, the conversations
// recorded lately, and their replay (or the last seconds of the recording) on the operator's
// listening device.
class shortDoc : public QDialog
{
    Q_OBJECT
public:
    shortDoc(TerminalChannelManager* manager, QWidget* parent = nullptr);
    ~shortDoc() override;

    TerminalChannelManager* channelManager() const;

    void init();
    void sayAgain();
    bool isPlaying() const;
    bool stopPlaying();
    void setConfigButtonVisible(bool visible);
    void setSayAgainTime(int seconds);
    void saveSettings();
    void loadSettings();
    void refreshList();

    // -1 without a say-again replay; 1 replays the last seconds, 0 the last conversation.
    int sayAgainMode() const;
    bool isSayAgainActive() const { return sayAgainActive; }
    int sayAgainSeconds() const { return sayAgainTime; }
    qint64 documentationStartTime() const { return documentationStart; }
    QHash<QString, TerminalChannel*> playerChannels() const { return players; }
    TerminalChannel* currentPlayerChannel() const { return currentPlayer; }
    int playStartPosition() const { return playPosition; }

    static QString formatDurationText(qint64 ms);
    static QString playerNameFor(const TerminalChannel* channel);

    // The form.
    QStackedWidget* pages = nullptr;
    QListWidget* lwRecords = nullptr;
    QWidget* pFilter = nullptr;
    QPushButton* btHistoryUp = nullptr;
    QPushButton* btHistoryDn = nullptr;
    QProgressBar* pb = nullptr;
    TextSlider* pbs = nullptr;
    QWidget* pParamSayagain = nullptr;
    QPushButton* btSayagainEvent = nullptr;
    QPushButton* btSayagainTime = nullptr;
    QWidget* pSayagainTime = nullptr;
    QLabel* lSayagainTimeVal = nullptr;
    QPushButton* btSayagainTimeChangeAdd = nullptr;
    QPushButton* btSayagainTimeChangeDel = nullptr;
    QPushButton* btPlayStart = nullptr;
    QPushButton* btPlayStop = nullptr;
    QPushButton* btRecord = nullptr;
    QPushButton* btConfig = nullptr;
    QPushButton* btClose = nullptr;

public slots:
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);
    void chanManagerShortdocChannelSignallingChanged(P1Protocol::P1ChannelStatus signalling);
    void on_listUpDownButtonClicked();
    void on_listCurrentRowChanged(int row);
    void on_btPlayStart_clicked();
    void on_btPlayStop_clicked();
    void on_playerTimer();
    void on_btRecord_clicked();
    void on_filterButtonToggled(bool checked);
    void on_paramButtonToggled(bool checked);
    void on_btConfig_toggled(bool checked);

signals:
    void windowMoved();
    void logMsg(QString msg);
    void playerStarted();
    void playerStopped();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildForm();
    void stamp(bool reset = false);
    void queuedClick(QPushButton* button);
    void sendAction(const QString& address);
    void toggleRecording();
    void setDocumentationStart(qint64 t);
    void createPlayer(const QString& name, const QString& file, qint64 durationMs);
    void destroyPlayer(const QString& name);
    QList<TerminalChannel*> activePlayers() const;
    bool isPlayerUp(const TerminalChannel* p) const;
    bool isPlayerRunning(const TerminalChannel* p) const;
    bool allPlayersUp() const;
    bool allPlayersRunning() const;
    bool noPlayerRunning() const;
    qint64 playersDuration() const;
    void seekPlayers(int ms);
    void unmixPlayers();
    void mixPlayersToDevice();
    void playerTimerStart();
    void playerTimerStop();
    void rowClicked(QListWidgetItem* item);
    void playDelayExpired();
    void stepSayAgainTime();
    void shutdownPlayback();
    void addPlaceholder(const QString& text);

    // The main window may delete the manager first: its end must not reach a freed one.
    QPointer<TerminalChannelManager> chanManager;
    TerminalChannel* currentPlayer = nullptr;
    QHash<QString, TerminalChannel*> players;
    QHash<TerminalChannel*, qint64> playerDurations;
    QHash<TerminalChannel*, bool> playerRunning;
    bool playersReady = false;
    bool loadingSettings = false;
    QTimer* playDelayTimer = nullptr;
    bool restartPending = false;
    QTimer* playerTimer = nullptr;
    QElapsedTimer playElapsed;
    int playPosition = 0;
    qint64 documentationStart = -1;
    bool sayAgainActive = false;
    int sayAgainTime = -30;
};
