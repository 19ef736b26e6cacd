#include "chalvomonitoring.h"
#include "xml/xmlnesting.h"

#include "appstate.h"
#include "controlsettings.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSettings>
#include <QTimer>
#include <QUdpSocket>

#include "transport/qudptransport.h"
#include <QXmlStreamReader>

namespace {

constexpr int TickMs = 2000;
constexpr quint64 PeerLifetimeMs = 5000;
const QString Unknown = QStringLiteral("???");

} // namespace

CHalvoMonitoring::CHalvoMonitoring(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_socket(new QUDPTransport(this))
{
    m_timer->setInterval(TickMs);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &CHalvoMonitoring::on_timer);
    m_timer->start();
    // A failed bind (the port held by another program) is tried again every second; until then
    // the link only broadcasts.
    connect(m_socket, &QUDPTransport::DataReceived, this,
            [this](const QByteArray& data, const QHostAddress& sender, ushort) { record(data, senderText(sender)); });
    m_socket->Bind(QHostAddress(QHostAddress::Any), m_localPort);
}

bool CHalvoMonitoring::enabledInSettings()
{
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    return settings.value(QStringLiteral("CHalvoMonitoring/Enabled"), false).toBool();
}

CHalvoMonitoring* CHalvoMonitoring::createIfEnabled(QObject* parent)
{
    return enabledInSettings() ? new CHalvoMonitoring(parent) : nullptr;
}

QByteArray CHalvoMonitoring::datagram(const QString& state, const QString& comment)
{
    // The closing tag differs from the opening one: the servers expect exactly this form.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<state_mgs><state>%1</state><comment>%2</comment></state_msg>")
        .arg(state, comment)
        .toUtf8();
}

void CHalvoMonitoring::setOwnState(const QString& state, const QString& comment)
{
    if (state == m_ownState && comment == m_ownComment)
        return;
    m_ownState = state;
    m_ownComment = comment;
    on_timer();
}

void CHalvoMonitoring::on_timer()
{
    broadcast();
    fold();
}

void CHalvoMonitoring::broadcast()
{
    QUdpSocket socket;
    socket.writeDatagram(datagram(m_ownState, m_ownComment), QHostAddress(QHostAddress::Broadcast), m_peerPort);
}

void CHalvoMonitoring::socket_ready_read()
{
    m_socket->UDPDataReceived();
}

QString CHalvoMonitoring::senderText(const QHostAddress& sender)
{
    // The dual-stack socket reports an IPv4 server as "::ffff:a.b.c.d"; its usual form keeps
    // the address order (which decides the status) the same beside IPv6 servers.
    bool v4 = false;
    const quint32 ipv4 = sender.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4).toString() : sender.toString();
}

void CHalvoMonitoring::record(const QByteArray& data, const QString& sender)
{
    // The XML reader's cost grows faster than the size (attributes, nesting): a 64 KiB datagram
    // can hold the GUI thread for a tenth of a second, a one-line state needs a fraction of this.
    if (data.size() > MaxDatagramBytes) {
        ++m_oversized;
        return;
    }
    QByteArray bytes = data;
    bytes.replace('\r', QByteArray()).replace('\n', QByteArray());
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);

    // Parse errors end the reading but keep what was read: the closing tag never matches. A
    // state declares nothing, and its elements have few attributes.
    const QString text = QString::fromUtf8(bytes);
    if (!XmlNesting::StreamRefusal(text).isEmpty())
        return;
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("state_mgs"))
        return;
    if (!m_peers.contains(sender) && m_peers.size() >= MaxPeers) {
        ++m_refused;
        return;
    }
    Peer peer {Unknown, Unknown, QDateTime()};
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("state"))
            peer.state = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.name() == QLatin1String("comment"))
            peer.comment = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            xml.skipCurrentElement();
    }
    peer.refreshed = QDateTime::currentDateTimeUtc();
    m_peers.insert(sender, peer);
}

void CHalvoMonitoring::fold()
{
    if (m_refused > 0) {
        qWarning().noquote() << QStringLiteral("HALVO: %1 datagrams of new senders dropped, %2 servers already known")
                                    .arg(m_refused)
                                    .arg(m_peers.size());
        m_refused = 0;
    }
    if (m_oversized > 0) {
        qWarning().noquote() << QStringLiteral("HALVO: %1 datagrams over %2 bytes dropped").arg(m_oversized).arg(MaxDatagramBytes);
        m_oversized = 0;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        // Unsigned: an entry from the future (clock set back) goes as well.
        const quint64 age = quint64(it->refreshed.msecsTo(now));
        if (age > PeerLifetimeMs)
            it = m_peers.erase(it);
        else
            ++it;
    }

    int status = 2;
    QString states;
    QString comments;
    const QString healthy = tr("Исправно");
    for (const Peer& peer : qAsConst(m_peers)) {
        if (!states.isEmpty())
            states += QLatin1Char('|');
        states += peer.state;
        if (!comments.isEmpty())
            comments += QLatin1Char('|');
        comments += peer.comment;
        // The last server in address order decides.
        status = peer.state == healthy ? 0 : 1;
    }
    if (states.isEmpty())
        states = Unknown;
    if (comments.isEmpty())
        comments = Unknown;

    if (states != m_peerStates || comments != m_peerComments || status != m_status) {
        m_peerStates = states;
        m_peerComments = comments;
        m_status = status;
        emit on_halvoStatusChanged();
    }
}
