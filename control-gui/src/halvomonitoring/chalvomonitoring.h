#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

class QHostAddress;
class QTimer;
class QUDPTransport;

// Health state exchange with the servers of the Halvo air-traffic automation system: broadcasts
// the control GUI's own state every two seconds, collects the servers' states, forgets servers
// silent for five seconds and folds the rest into a status for the main window. GUI thread only.
class CHalvoMonitoring : public QObject
{
    Q_OBJECT
public:
    explicit CHalvoMonitoring(QObject* parent);

    // Servers kept at once: a site has a handful; datagrams of further senders (anyone on the
    // network can send from many addresses) are dropped until a known server goes silent,
    // counted and logged once a tick.
    static constexpr int MaxPeers = 32;
    // Longest datagram read; longer ones are dropped, counted and logged once a tick.
    static constexpr int MaxDatagramBytes = 4096;

    // The link exists only where automation servers do: it is created when the setting
    // "CHalvoMonitoring/Enabled" of the main settings file is true (default false).
    static bool enabledInSettings();
    static CHalvoMonitoring* createIfEnabled(QObject* parent);

    // Stores the own state and broadcasts at once when either text changed.
    void setOwnState(const QString& state, const QString& comment);

    // 2 no server heard; 0 the deciding server is healthy; 1 it reports anything else.
    int status() const { return m_status; }
    QString peerStates() const { return m_peerStates; }
    QString peerComments() const { return m_peerComments; }
    QString ownState() const { return m_ownState; }
    QString ownComment() const { return m_ownComment; }

    // The datagram carrying a state and comment, as both sides send it.
    static QByteArray datagram(const QString& state, const QString& comment);

signals:
    void on_halvoStatusChanged();

public slots:
    void on_timer();
    void socket_ready_read();

private:
    struct Peer
    {
        QString state;
        QString comment;
        QDateTime refreshed;
    };

    void broadcast();
    void fold();
    void record(const QByteArray& data, const QString& sender);
    static QString senderText(const QHostAddress& sender);

    QTimer* m_timer;
    QUDPTransport* m_socket;
    quint16 m_localPort = 53700;
    quint16 m_peerPort = 53800;
    QMap<QString, Peer> m_peers;
    int m_refused = 0;
    int m_oversized = 0;
    int m_status = 2;
    QString m_peerStates = QStringLiteral("???");
    QString m_peerComments = QStringLiteral("???");
    QString m_ownState = QStringLiteral("???");
    QString m_ownComment = QStringLiteral("???");
};
