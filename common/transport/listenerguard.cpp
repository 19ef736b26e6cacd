#include "transport/listenerguard.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

#include "transport/peernetworks.h"

namespace {

QHostAddress plain(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip) : address;
}

} // namespace

ListenerGuard::ListenerGuard(QTcpServer* server, const QString& name, LogFunction log, QObject* parent)
    : QObject(parent), m_server(server), m_name(name), m_log(std::move(log))
{
    m_clock.start();
    connect(server, &QTcpServer::acceptError, this, &ListenerGuard::onAcceptError);
}

void ListenerGuard::onAcceptError()
{
    ++m_acceptErrors;
    // Qt has paused accepting; without a resume the port stays deaf until a restart.
    if (!m_acceptFailing && m_log)
        m_log(0, QStringLiteral("%1: accepting connections failed (%2); trying again every %3 ms")
                     .arg(m_name, m_server->errorString())
                     .arg(int(ResumeAfterMs)));
    m_acceptFailing = true;
    QTimer::singleShot(ResumeAfterMs, this, &ListenerGuard::resume);
}

void ListenerGuard::resume()
{
    if (!m_server->isListening())
        return;
    QString error;
    if (!RenewListening(m_server, &error)) {
        if (error.isEmpty()) {
            QTimer::singleShot(ResumeAfterMs, this, &ListenerGuard::resume);
            return;
        }
        if (m_log)
            m_log(0, QStringLiteral("%1: listening socket lost: %2").arg(m_name, error));
    }
}

bool ListenerGuard::RenewListening(QTcpServer* server, QString* error)
{
    // No descriptor to spare yet: the caller tries again later (error left empty).
    const int fd = ::dup(int(server->socketDescriptor()));
    if (fd < 0)
        return false;
    server->close();
    if (!server->setSocketDescriptor(fd)) {
        ::close(fd);
        if (error)
            *error = server->errorString();
        return false;
    }
    return true;
}

void ListenerGuard::refuse(const QString& kind, const QString& line)
{
    const qint64 now = m_clock.elapsed();
    auto last = m_refusalLoggedMs.constFind(kind);
    if (last != m_refusalLoggedMs.constEnd() && now - last.value() < RefusalLogIntervalMs) {
        ++m_refusalsHeld[kind];
        return;
    }
    const int held = m_refusalsHeld.take(kind);
    m_refusalLoggedMs.insert(kind, now);
    if (m_log)
        m_log(1, held > 0 ? QStringLiteral("%1 (%2 more refused since the last line)").arg(line).arg(held) : line);
}

bool ListenerGuard::admit(QTcpSocket* client)
{
    if (m_acceptFailing) {
        m_acceptFailing = false;
        if (m_log)
            m_log(0, QStringLiteral("%1: accepting connections again").arg(m_name));
    }
    const QHostAddress source = plain(client->peerAddress());
    const QString peer = QStringLiteral("%1:%2").arg(source.toString()).arg(client->peerPort());
    if (!PeerNetworks::Contains(m_networks, source)) {
        refuse(QStringLiteral("network"), QStringLiteral("%1: connection from %2 refused: network not allowed").arg(m_name, peer));
        return false;
    }
    if (m_total > 0 && m_sources.size() >= m_total) {
        refuse(QStringLiteral("total"),
               QStringLiteral("%1: connection from %2 refused: %3 connections open").arg(m_name, peer).arg(m_total));
        return false;
    }
    int& n = m_perAddress[source];
    if (m_perSource > 0 && n >= m_perSource) {
        if (n == 0)
            m_perAddress.remove(source);
        refuse(QStringLiteral("source"),
               QStringLiteral("%1: connection from %2 refused: %3 connections from that address open")
                   .arg(m_name, peer)
                   .arg(m_perSource));
        return false;
    }
    ++n;
    m_sources.insert(client, source);
    return true;
}

void ListenerGuard::release(QTcpSocket* client)
{
    auto it = m_sources.find(client);
    if (it == m_sources.end())
        return;
    auto n = m_perAddress.find(it.value());
    if (n != m_perAddress.end() && --n.value() <= 0)
        m_perAddress.erase(n);
    m_sources.erase(it);
}
