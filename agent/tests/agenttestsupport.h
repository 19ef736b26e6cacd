/*
 * Gives the agent's tests a scripted P2 peer and a one-shot query to the text bridge. What a test
 * sends goes from a record's Write through send, which frames it, to the socket; what the agent
 * sends collects in inbox until whole frames can be cut from it. The last terminal status is
 * shared by both directions: terminalStatus stores it and answerRequests repeats it. Replies go
 * out only while Qt handles socket events, so a test that blocks without them leaves requests
 * unanswered.
 */
#pragma once

#include <QHostAddress>
#include "testsupport/timeoutscale.h"
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include "protocols/p2/p2protocol.h"
#include "snmptrap/snmptrapsender.h"
#include "transport/tpktframe.h"

namespace AgentTest {

const QString P = QStringLiteral(".1.3.6.1.4.1.120312.3");
// The sender's sequence, last in every trap of the agent.
const QString Seq = QLatin1String(SnmpTrapSender::SequenceOid);

// The terminal server's side of P2, packet by packet. Like the terminal server it answers the
// agent's status requests (P2 request 0) with the last status it sent, unless told not to.
class P2Client
{
public:
    P2Client()
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { answerRequests(); });
    }
    // While false, requests are still counted but get no reply, so a test can wait for
    // requestsSeen to grow and know that a request is pending.
    bool answersRequests = true;
    int requestsSeen = 0;

    bool connectTo(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
    {
        socket.connectToHost(address, port);
        return socket.waitForConnected(TestSupport::ScaledMs(5000));
    }
    void send(const QByteArray& payload)
    {
        // A failed check leaves only this function: the test that called it runs on unless it asks
        // QTest::currentTestFailed.
        QByteArray frame;
        QVERIFY(TPKTFrame::Encode(payload, frame));
        QCOMPARE(socket.write(frame), qint64(frame.size()));
        QVERIFY(socket.waitForBytesWritten(TestSupport::ScaledMs(5000)));
    }
    template <typename Record>
    void sendRecord(const Record& rec)
    {
        QByteArray packet;
        rec.Write(packet);
        send(packet);
    }
    void answerRequests()
    {
        // TCP keeps no packet bounds: one read may bring several frames or part of one, so the
        // rest stays in inbox for the next call.
        inbox += socket.readAll();
        QByteArray payload;
        while (TPKTFrame::Cut(inbox, payload) == TPKTFrame::CutResult::Packet) {
            if (payload.isEmpty() || quint8(payload.at(0)) != P2Protocol::P2_REQ_TERMINAL_STATUS)
                continue;
            ++requestsSeen;
            QByteArray packet, frame;
            if (!answersRequests)
                continue;
            lastStatus.Write(packet);
            if (TPKTFrame::Encode(packet, frame))
                socket.write(frame);
        }
    }
    void session(quint32 sid, quint8 ctype, quint8 status, const QString& name, quint8 flags = 0,
                 const QString& flagsData = QString(), const QVector<quint32>& links = {}, quint8 dir = 1,
                 const QByteArray& caller = QByteArray())
    {
        P2Protocol::P2ChannelStatus rec;
        rec.cid = sid + 1000;
        rec.sid = sid;
        rec.ctype = ctype;
        rec.dir = dir;
        rec.s_status = status;
        rec.m_status = status;
        rec.l_list = links;
        rec.flags = flags;
        rec.flags_data = flagsData;
        rec.caller_id = caller;
        rec.called_id = name.toUtf8();
        sendRecord(rec);
    }
    // With a GUI present, state 1 is published by the agent as 2, and as 3 when automatic is 1.
    void terminalStatus(bool gui, int state, quint8 automatic = 0, int power = 0, int config = 0, quint8 display = 0)
    {
        P2Protocol::P2TerminalStatus rec;
        rec.guiPresent = gui;
        rec.guiState = state;
        rec.guiAutomatic = automatic;
        rec.powerStatus = power;
        rec.configStatus = config;
        rec.displayStatus = display;
        // Stored before sending, because the wait inside send can already deliver a request, whose
        // answer must carry the new status.
        lastStatus = rec;
        sendRecord(rec);
    }
    void receivers(const QString& text)
    {
        P2Protocol::P2TrapReceiverList rec;
        rec.text = text;
        sendRecord(rec);
    }
    // Code 1 publishes the variable and code 0 removes it; both OIDs are dotted text and type 's'
    // marks a text value.
    void dynVar(quint8 code, const QByteArray& oid, char type, const QByteArray& value, const QByteArray& trapOid)
    {
        P2Protocol::P2DynVar rec;
        rec.code = code;
        rec.oid = oid;
        rec.oid_type = quint8(type);
        rec.oid_var = value;
        rec.trap_oid = trapOid;
        sendRecord(rec);
    }

    QTcpSocket socket;
    QByteArray inbox;
    P2Protocol::P2TerminalStatus lastStatus;
};

// One request to the text bridge and its answer.
inline QByteArray AskBridge(quint16 port, const QByteArray& request)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return "no socket";
    socket.writeDatagram(request, QHostAddress(QHostAddress::LocalHost), port);
    QElapsedTimer timer;
    timer.start();
    while (!socket.hasPendingDatagrams()) {
        if (timer.elapsed() > 5000)
            return "no answer";
        // Keeps the test's other sockets served during the wait, so a P2Client in the same thread
        // can still answer the agent.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForReadyRead(10);
    }
    QByteArray answer(int(socket.pendingDatagramSize()), 0);
    socket.readDatagram(answer.data(), answer.size());
    return answer;
}

} // namespace AgentTest
