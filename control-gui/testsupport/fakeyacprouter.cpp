/*
 * Plays the router's side of a YACP connection. Incoming payloads pass through onData, which
 * decodes and stores them before announcing them. Outgoing PDUs start as XML: the piece builders
 * make the inner part, sendResponse or sendSignal wraps it with its cseq, and sendXer encodes the
 * whole and hands it to sendRaw. Requests arrive through the event loop, so a test has to let
 * events run, as waitForRequests does, before it looks at them.
 */
#include "fakeyacprouter.h"

#include "testsupport/clientwait.h"
#include "transport/qtpktservertransport.h"

#include "yacptestsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

#include <yacp/YAcpPDU.h>

using yacptest::Value;

FakeYacpRouter::FakeYacpRouter(QObject* parent)
    : QObject(parent)
    , m_server(new QTPKTServerTransport(this))
{
    connect(m_server, &QTPKTServerTransport::DataReceived, this, &FakeYacpRouter::onData);
    connect(m_server, &QTPKTServerTransport::ClientConnected, this, &FakeYacpRouter::clientConnected);
    connect(m_server, &QTPKTServerTransport::ClientDisconnected, this, &FakeYacpRouter::clientDisconnected);
}

FakeYacpRouter::~FakeYacpRouter()
{
    stop();
}

bool FakeYacpRouter::start(quint16 port)
{
    return m_server->Listen(QHostAddress::LocalHost, port, false);
}

quint16 FakeYacpRouter::port() const
{
    return m_server->serverPort();
}

int FakeYacpRouter::clientCount() const
{
    return m_server->ClientCount();
}

void FakeYacpRouter::stop()
{
    // The destructor calls this again after a test's own stop(); the check makes the second call
    // do nothing.
    if (m_server->isListening())
        m_server->CloseAll();
}

QByteArray FakeYacpRouter::encode(const QByteArray& pduXer)
{
    Value pdu(&asn_DEF_YAcpPDU);
    if (yacptest::xerDecode(pdu, pduXer).code != RC_OK)
        return QByteArray();
    return yacptest::derEncode(&asn_DEF_YAcpPDU, pdu.get());
}

// Writes cseq and command only after a successful decode, so a caller's starting values survive a
// bad payload. That is how a Request keeps its cseq of -1.
QByteArray FakeYacpRouter::decode(const QByteArray& der, qint64* cseq, int* command)
{
    Value pdu(&asn_DEF_YAcpPDU);
    if (yacptest::berDecode(pdu, der).code != RC_OK)
        return QByteArray();
    const YAcpPDU_t* value = pdu.as<YAcpPDU_t>();
    if (cseq)
        *cseq = qint64(value->cseq);
    // The selector of a command is meaningful only when the PDU holds one, so responses and
    // signals give 0.
    if (command)
        *command = value->data.present == YAcpData_PR_command ? int(value->data.choice.command.present) : 0;
    return yacptest::xerText(&asn_DEF_YAcpPDU, value);
}

bool FakeYacpRouter::sendXer(const QByteArray& pduXer)
{
    const QByteArray der = encode(pduXer);
    // Stops here so that bad XML shows up as a warning and false, not as an empty payload on the
    // wire.
    if (der.isEmpty()) {
        qWarning("FakeYacpRouter: the XML does not decode as a YAcpPDU: %s", pduXer.constData());
        return false;
    }
    return sendRaw(der);
}

// Sends the bytes unchecked, so a test can also deliver a payload that is no valid PDU. It waits
// for a client first, which lets a test send before its client has finished connecting.
bool FakeYacpRouter::sendRaw(const QByteArray& payload)
{
    TestSupport::WaitForAClient(*m_server);
    return m_server->SendToAll(payload);
}

// The client can match an answer to its command by cseq, so pass the one recorded in the Request
// being answered. responseXer is only the element inside the response.
bool FakeYacpRouter::sendResponse(qint64 cseq, const QByteArray& responseXer)
{
    return sendXer("<YAcpPDU><cseq>" + QByteArray::number(cseq) + "</cseq><data><response>" + responseXer
                   + "</response></data></YAcpPDU>");
}

bool FakeYacpRouter::sendSignal(qint64 cseq, const QByteArray& signalXer)
{
    return sendXer("<YAcpPDU><cseq>" + QByteArray::number(cseq) + "</cseq><data><signal>" + signalXer
                   + "</signal></data></YAcpPDU>");
}

// The signal goes out with cseq 0 and an empty user list.
bool FakeYacpRouter::sendOnConnect(qint64 userRef, quint64 ownerId)
{
    return sendSignal(0, "<on-connect><user-ref>" + QByteArray::number(userRef) + "</user-ref><owner-id>"
                             + QByteArray::number(ownerId) + "</owner-id><users/></on-connect>");
}

// The name is inserted without escaping and must already be valid XML text. The type becomes an
// element name, so it has to be one the module knows; the same holds for kind and state in the
// builders below.
QByteArray FakeYacpRouter::fixedConnectionXer(int id, const QString& name, const QString& type,
                                              const QByteArray& resourceXer, int ownerId)
{
    return "<FixedConnection><owner-id>" + QByteArray::number(ownerId) + "</owner-id><id>" + QByteArray::number(id)
         + "</id><name>" + name.toUtf8() + "</name><type><" + type.toUtf8() + "/></type><rtp>"
         + "<rx-addr><iaddr>10.0.0.1</iaddr><port>5004</port></rx-addr>"
         + "<tx-addr><iaddr>10.0.0.2</iaddr><port>5006</port></tx-addr></rtp>"
         + "<resource>" + resourceXer + "</resource></FixedConnection>";
}

QByteArray FakeYacpRouter::targetXer(const QString& kind, int id, const QString& name, int board, int channel,
                                     int ownerId)
{
    const QByteArray tag = kind.toUtf8();
    return "<" + tag + "><owner-id>" + QByteArray::number(ownerId) + "</owner-id><id>" + QByteArray::number(id)
         + "</id><name>" + name.toUtf8() + "</name><board>" + QByteArray::number(board) + "</board><channel>"
         + QByteArray::number(channel) + "</channel><called>100</called><caller>200</caller></" + tag + ">";
}

// Each resource is reported with 0 used and 4 free. The XML is decoded by the module, so element
// names and their order must agree with it: a spelling changed only here would make sendXer fail.
QByteArray FakeYacpRouter::boardXer(const QString& name, const QString& state, const QString& host, int port)
{
    QByteArray dsp;
    for (const char* resource : {"g723", "g729", "g711", "t38", "modem-v90", "modem-hdlc", "bri", "player", "recorder"})
        dsp += QByteArray("<") + resource + "><used>0</used><availible>4</availible></" + resource + ">";
    return "<board><state><" + state.toUtf8() + "/></state><name>" + name.toUtf8() + "</name><host><iaddr>"
         + host.toUtf8() + "</iaddr><port>" + QByteArray::number(port) + "</port></host>" + dsp
         + "<board-version><major>1</major><minor>2</minor></board-version>"
         + "<driver-version><type><release/></type><version>1.0</version><date>2026-01-01</date>"
         + "<revision>7</revision></driver-version></board>";
}

// Gives the complete inner part for sendSignal, with the session state nested in a router signal
// and an empty list of terms.
QByteArray FakeYacpRouter::sessionStateXer(quint64 ownerId, quint64 id, const QString& state, qint64 userRef)
{
    return "<on-router-signal><user-ref>" + QByteArray::number(userRef) + "</user-ref><router-signal>"
         + "<on-session-state><owner-id>" + QByteArray::number(ownerId) + "</owner-id><id>" + QByteArray::number(id)
         + "</id><state><" + state.toUtf8() + "/></state><terms/></on-session-state></router-signal>"
         + "</on-router-signal>";
}

// The count covers everything since the last clearRequests(), not just what arrives during the
// wait. After two recorded requests, waiting for the next one means passing 3.
bool FakeYacpRouter::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < count && !deadline.hasExpired()) {
        // onData runs from here; sleeping alone would never let the list grow. The short sleep
        // below keeps the loop from taking a whole core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return m_requests.size() >= count;
}

void FakeYacpRouter::onData(QTcpSocket*, const QByteArray& payload)
{
    Request request;
    request.der = payload;
    request.xer = decode(payload, &request.cseq, &request.command);
    // Stored before the signal is emitted, so a slot already finds the request in requests().
    // Payloads that do not decode are kept too, with empty xer. Requests of all clients share one
    // list, in order of arrival.
    m_requests.append(request);
    emit requestReceived(request.cseq, request.command);
}
