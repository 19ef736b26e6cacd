#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "p5point.h"
#include "p5protocol.h"
#include "protocols/p3/p3protocol.h"

class QUDPTransport;
class cp5DBSynchronizer;

// The collector's P5 peer: elects the MAIN of a redundancy group with hellos among the
// configured points, watches it, announces the MAIN's new database backups and has the
// standbys pull and restore them. Main thread only.
class cp5producer : public QObject
{
    Q_OBJECT
public:
    enum Status : quint8 { psINIT = 0, psMAIN = 1, psSYNC = 2, psSTANDBY = 3, psSTANDALONE = 254, psNONE = 255 };
    enum { NetworkCheckMs = 3000 };
    // The hello period and the silence test's period are taken within these bounds: 0 (a text
    // that is no number) would send hellos and declare points silent on every pass of the event
    // loop, and a value past the timers' range would start no timer at all.
    enum { MinKeepAliveMs = 100, MaxKeepAliveMs = 600000 };
    // Datagrams stamped further than this from the own wall clock are dropped.
    enum { TimeWindowMs = 60000 };
    static const char* const DefaultRsyncUser;
    static const char* const DefaultRsyncPassword;

    cp5producer(QObject* parent, quint16 port, const QString& points, quint16 group, quint8 priority,
                quint32 keepAliveInterval, quint32 keepAliveTimeOut, quint8 keepAliveRepeat, quint8 syncMethod,
                const QString& workDir, const QString& dbFile, const QString& dbLogin, const QString& dbPassword,
                const QString& dbServer, const QString& networkList);
    ~cp5producer() override;

    // Settings of the "P5" group read by the owner: the rsync login used to pull from the MAIN
    // (never sent), and the key that signs every datagram. Without a key the peer does not
    // start: anyone on the LAN could otherwise make this collector a standby and replace its
    // database.
    void setRsyncCredentials(const QString& user, const QString& password);
    void setSharedKey(const QByteArray& key) { m_sharedKey = key; }

    void Start();
    void Stop();
    quint8 p5Status() const { return m_status; }
    void ManualResync(quint8& res, quint8& err);

    static QString p5StatusName(quint8 status);
    static QList<P5Point> parsePoints(const QString& text);
    const QList<P5Point>& points() const { return m_points; }
    cp5DBSynchronizer* synchronizer() const { return m_sync; }
    // A standby's restored database is being swapped in: the active set waits for it.
    bool databaseSwapping() const;
    quint32 backupId() const { return m_backupId; }
    // Tests: a peer whose wall clock runs apart from the others.
    void setWallClockOffset(qint64 ms) { m_wallOffsetMs = ms; }

signals:
    void NewP5Status();
    void logmsg(int level, QString MSG);
    void BKComplete(uchar res, uchar err);

public slots:
    void DataReceived(QByteArray data, QHostAddress Addr, ushort Port);
    void OnDBConnect(bool isOn);
    void doLogMsg(int EventLogLevel, QString EventMsg);
    void onDbStatus(P3Protocol::P3DBStatus dbstatus);
    void OnNewBKGenerated();
    void OnNewDBSyncronized();
    void OnNewSyncStatus();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // What a start does once the port is bound.
    void Begin(bool silent);
    void setStatus(quint8 status, bool silent = false);
    void restart();
    void sendHello();
    // Adds the freshness trailer (the nonce given: the own one in hellos, the point's in
    // answers and notices) and signs.
    void send(const QByteArray& datagram, const P5Point& point, quint64 nonce);
    void sendBackupNotice(const P5Point& point);
    void onHello(const QByteArray& payload, const QHostAddress& from, quint16 port);
    void onHelloAnswer(const QByteArray& payload, const QHostAddress& from, quint16 port);
    void onBackupNotice(const QByteArray& payload, const QHostAddress& from, quint16 port);
    // Another MAIN of the group: the one with the lower (priority, address, port) stays.
    void onOtherMain(const P5Point& point, const QString& source, const QString& reinitTail);
    bool remoteWinsTie(const P5Point& point) const;
    QHostAddress ownAddressToward(const QHostAddress& peer) const;
    void checkTimeouts();
    bool networkUp() const;
    void checkNetwork();
    void syncFromMain(P5Point& point, const P5Protocol::BackupNoticeRecord& notice);
    P5Point* findPoint(const QHostAddress& address, quint16 port);
    void killTimers();
    qint64 wallClockMs() const;

    quint8 m_status = psNONE;
    quint16 m_port;
    quint16 m_group;
    quint8 m_priority;
    quint32 m_keepAliveInterval;
    quint32 m_keepAliveTimeOut;
    quint8 m_keepAliveRepeat;
    // How long a point may stay silent: the repeats of the time-out, but never less than one
    // hello period and a time-out, or every point would fall silent between two hellos.
    qint64 m_silenceMs = 0;
    // Settings taken at a bound, said at start.
    QStringList m_boundNotes;
    quint8 m_syncMethod;
    QList<P5Point> m_points;
    QUDPTransport* m_transport = nullptr;
    quint32 m_backupId = 1;
    quint32 m_helloCounter = 0;
    quint64 m_nonce = 0; // random per start
    // Standalone only because the port was taken: the peer starts once it is bound.
    bool m_waitingForPort = false;
    qint64 m_wallOffsetMs = 0;
    qint64 m_syncActivityMs = 0; // entering SYNC, or the synchronizer's last change
    int m_keepAliveTimerId = 0;
    int m_timeoutTimerId = 0;
    int m_networkTimerId = 0;
    QElapsedTimer m_clock;
    QString m_dbServer;
    QStringList m_networks;
    P3Protocol::P3DBStatus m_dbStatus;
    QString m_rsyncUser = QLatin1String(DefaultRsyncUser);
    QString m_rsyncPassword = QLatin1String(DefaultRsyncPassword);
    QByteArray m_sharedKey;
    cp5DBSynchronizer* m_sync = nullptr;
};
