#include "callmanager/rtp/rtsp/rtspclientsession.h"
#include "callmanager/rtp/rtsp/rtspmsg.h"
#include "transport/qtpktclienttransport.h"
#include "version/buildversion.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using RTSP_PARSER::CRTSPMsg;

namespace {

struct Received
{
    int kind;
    int code;
    quint16 channel;
    QByteArray body;
    QStringList headers;
};

// Keeps what the producer handed on (the message is reset right after).
class Collector : public QObject
{
public:
    void Take(const CRTSPMsg& msg)
    {
        got.append({msg.MsgKind(), msg.StatusCode(), msg.Channel(), msg.Body(), msg.HeaderLines()});
    }
    QList<Received> got;
};

class TestSession : public CRTSP_Client_Session
{
public:
    using CRTSP_Client_Session::CRTSP_Client_Session;
    void OnMsgReceived(const CRTSPMsg& msg) override { collector.Take(msg); }
    Collector collector;
};

} // namespace

class TestRtsp : public QObject
{
    Q_OBJECT

private slots:
    void producerCutsTheStream();
    void sessionRedialsAndKeepsAlive();

    void parse_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");     // response code, or request method
        QTest::addColumn<QString>("text"); // reason, or URI
        QTest::addColumn<int>("pending");

        QTest::newRow("454 with a three-word reason")
            << QByteArray("RTSP/1.0 454 Session Not Found\r\nCSeq: 4\r\n\r\n") << 2 << 454 << "Session Not Found" << 0;
        QTest::newRow("no reason") << QByteArray("RTSP/1.0 200\r\n\r\n") << 2 << 200 << "" << 0;
        QTest::newRow("code not a number") << QByteArray("RTSP/1.0 OK 200\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("two spaces after version") << QByteArray("RTSP/1.0  200 OK\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("request") << QByteArray("OPTIONS rtsp://10.0.0.1/rec RTSP/1.0\r\nCSeq: 1\r\n\r\n") << 1
                                 << int(CRTSPMsg::OPTIONS) << "rtsp://10.0.0.1/rec" << 0;
        QTest::newRow("lower-case method") << QByteArray("options * RTSP/1.0\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("no version") << QByteArray("OPTIONS *\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("two spaces after method: empty URI")
            << QByteArray("SETUP  rtsp://r/x\r\n\r\n") << 1 << int(CRTSPMsg::SETUP) << "" << 0;
        QTest::newRow("lower-case content-length")
            << QByteArray("ANNOUNCE rtsp://r/x RTSP/1.0\r\ncontent-length: 12\r\n\r\n") << 1
            << int(CRTSPMsg::ANNOUNCE) << "rtsp://r/x" << 12;
        QTest::newRow("content-length with letters")
            << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 12ab\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("content-length above the limit")
            << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 999999999\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("stray empty line first")
            << QByteArray("\r\nRTSP/1.0 200 OK\r\nSession: 77\r\n\r\n") << 2 << 200 << "OK" << 0;
        QTest::newRow("garbage then status line")
            << QByteArray("xyz\r\nRTSP/1.0 200 OK\r\n\r\n") << 2 << 200 << "OK" << 0;
        QTest::newRow("not ended by an empty line") << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1") << 3 << -1 << "" << 0;
        QTest::newRow("text after NUL ignored")
            << QByteArray("RTSP/1.0 200 OK\r\n\r\n\0junk", 25) << 2 << 200 << "OK" << 0;
    }

    void parse()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, pending);
        CRTSPMsg msg(block);
        QCOMPARE(msg.MsgKind(), kind);
        QCOMPARE(msg.PendingLength(), pending);
        if (kind == 2) {
            QCOMPARE(msg.StatusCode(), code);
            QCOMPARE(msg.Reason(), text);
        } else if (kind == 1) {
            QCOMPARE(msg.MsgMethod(), code);
            QCOMPARE(msg.Uri(), text);
        } else {
            QString value;
            QVERIFY(!msg.GetHeader("Content-Length", value)); // an invalid message has no headers to give
        }
    }

    void parsedHeadersAreFound()
    {
        CRTSPMsg msg(QByteArray("SETUP  rtsp://r/x\r\ntransport:  RTP/AVP/TCP;interleaved=0-1 \r\n\r\n"));
        QCOMPARE(msg.RequestVersion(), QString("rtsp://r/x"));
        QString value;
        QVERIFY(msg.GetHeader("Transport", value));
        QCOMPARE(value, QString("RTP/AVP/TCP;interleaved=0-1"));
        QVERIFY(!msg.GetHeader("Trans", value));
        QCOMPARE(msg.HeaderLines().size(), 1);
    }

    void headersAndBody()
    {
        CRTSPMsg msg;
        msg.InitRequest(CRTSPMsg::ANNOUNCE, "rtsp://r/x", "RTSP/1.0");
        msg.SetHeader("CSeq", "2");
        msg.SetHeader("Absent", ""); // changes nothing
        QCOMPARE(msg.HeaderLines().size(), 4);
        msg.SetBody("application/sdp", "v=0\r\n");
        const QStringList lines = msg.HeaderLines();
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], QString("Content-Length: 5")); // replaced in place
        QCOMPARE(lines[4], QString("Content-Type: application/sdp"));
        msg.SetHeader("cseq", "3");
        QCOMPARE(msg.HeaderLines()[3], QString("cseq: 3"));
        msg.SetBody(QString(), QByteArray());
        QCOMPARE(msg.HeaderLines().size(), 4);
        QCOMPARE(msg.HeaderLines()[1], QString("Content-Length: 0"));
        QVERIFY(msg.Body().isEmpty());
        QString v;
        CRTSPMsg frame(1, 0, 0, 10);
        QVERIFY(!frame.GetHeader("Content-Length", v));
        CRTSPMsg copy;
        copy = msg;
        QCOMPARE(copy.HeaderLines(), msg.HeaderLines());
        QCOMPARE(copy.MsgMethod(), int(CRTSPMsg::ANNOUNCE));
    }

    void serialize_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<QByteArray>("wire");
        const QByteArray agent = "User-Agent: ZEDI Terminal server (produced by NORG) [" + GetSystemVersion().toUtf8() + "]";
        QTest::newRow("OPTIONS *") << 0
                                   << QByteArray("OPTIONS * RTSP/1.0\r\nWG67-Version: recorder.01\r\nContent-Length: 0\r\n")
                                          + agent + "\r\n\r\n";
        QTest::newRow("response with body")
            << 1 << QByteArray("RTSP/1.0 200 OK\r\nWG67-Version: recorder.01\r\nContent-Length: 3\r\n") + agent
                        + "\r\nContent-Type: text/plain\r\n\r\nabc";
        QByteArray payload(172, 0);
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char(i);
        QTest::newRow("$ frame") << 2 << QByteArray("\x24\x00\x00\xAC", 4) + payload;
        QTest::newRow("# frame") << 3 << QByteArray("\x23\x00\x00\x02\x00\xAC", 6) + payload;
        QTest::newRow("empty") << 4 << QByteArray();
        QTest::newRow("invalid") << 5 << QByteArray();
    }

    void serialize()
    {
        QFETCH(int, what);
        QFETCH(QByteArray, wire);
        QByteArray payload(172, 0);
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char(i);
        std::unique_ptr<CRTSPMsg> msg;
        switch (what) {
        case 0:
            msg.reset(new CRTSPMsg);
            msg->InitRequest(CRTSPMsg::OPTIONS, "*", "RTSP/1.0");
            break;
        case 1:
            msg.reset(new CRTSPMsg);
            msg->InitResponse(200, "OK", "RTSP/1.0");
            msg->SetBody("text/plain", "abc");
            break;
        case 2:
            msg.reset(new CRTSPMsg(1, 0, 0, 0));
            msg->SetPayload(payload);
            break;
        case 3:
            msg.reset(new CRTSPMsg(2, 0, 2, 0));
            msg->SetPayload(payload);
            break;
        case 4:
            msg.reset(new CRTSPMsg);
            break;
        default:
            msg.reset(new CRTSPMsg(QByteArray("bad\r\n\r\n")));
            break;
        }
        msg->Serialize();
        QCOMPARE(msg->WireBytes(), wire);
        // What is written parses back to the same message.
        if (what <= 1) {
            const int end = wire.indexOf("\r\n\r\n") + 4;
            CRTSPMsg back(wire.left(end));
            QCOMPARE(back.MsgKind(), msg->MsgKind());
            QCOMPARE(back.HeaderLines(), msg->HeaderLines());
            QCOMPARE(back.PendingLength(), msg->Body().size());
        }
    }
};

void TestRtsp::producerCutsTheStream()
{
    QTPKTClientTransport transport; // never connected: the producer is fed by hand
    CRTSP_TCP_Producer producer(&transport);
    Collector c;
    connect(&producer, &CRTSP_TCP_Producer::msg_received, &c, [&](const CRTSPMsg& m) { c.Take(m); });

    // A response and a frame in one segment: two messages, in order.
    producer.tcp_data_received(QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n") + QByteArray("$\x01\x00\x03" "abc", 7));
    QCOMPARE(c.got.size(), 2);
    QCOMPARE(c.got[0].code, 200);
    QCOMPARE(c.got[1].kind, 4);
    QCOMPARE(c.got[1].channel, quint16(1));
    QCOMPARE(c.got[1].body, QByteArray("abc"));

    // A body that arrives later is handed on whole, once.
    producer.tcp_data_received("RTSP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nv=0");
    QCOMPARE(c.got.size(), 2);
    producer.tcp_data_received("\r\nX");
    QCOMPARE(c.got.size(), 3);
    QCOMPARE(c.got[2].body, QByteArray("v=0\r\nX"));

    // A zero-length "$" frame at once; short frame heads wait.
    producer.tcp_data_received(QByteArray("$\x00\x00\x00", 4));
    QCOMPARE(c.got.size(), 4);
    QVERIFY(c.got[3].body.isEmpty());
    producer.tcp_data_received(QByteArray("$\x00\x00", 3));
    QCOMPARE(c.got.size(), 4);
    producer.tcp_data_received(QByteArray("\x02zz", 3));
    QCOMPARE(c.got.size(), 5);
    QCOMPARE(c.got[4].body, QByteArray("zz"));
    producer.tcp_data_received(QByteArray("#\x00\x00\x02\x00", 5));
    QCOMPARE(c.got.size(), 5);
    producer.tcp_data_received(QByteArray("\x01q", 2));
    QCOMPARE(c.got.size(), 6);
    QCOMPARE(c.got[5].kind, 5);
    QCOMPARE(c.got[5].channel, quint16(2));

    // A malformed block is dropped and the next message still comes.
    producer.tcp_data_received("GARBAGE\r\nmore: x\r\n\r\nRTSP/1.0 454 Session Not Found\r\n\r\n");
    QCOMPARE(c.got.size(), 7);
    QCOMPARE(c.got[6].code, 454);

    // Text without an end is kept, then thrown away once past the limit.
    producer.tcp_data_received(QByteArray(1000, 'a'));
    QCOMPARE(producer.Buffered(), 1000);
    producer.tcp_data_received(QByteArray(CRTSP_TCP_Producer::BufferLimit, 'a'));
    QCOMPARE(producer.Buffered(), 0);
    producer.tcp_data_received("RTSP/1.0 200 OK\r\n\r\n");
    QCOMPARE(c.got.size(), 8);
}

void TestRtsp::sessionRedialsAndKeepsAlive()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TestSession session(nullptr, QHostAddress::LocalHost, server.serverPort());
    session.Connect();
    QTRY_VERIFY(server.hasPendingConnections());
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    QTRY_VERIFY(session.IsConnected());

    // Half a message, then the connection drops: redialled after 3000 ms.
    peer->write("RTSP/1.0 200 OK\r\nCSe");
    QTRY_VERIFY(peer->bytesToWrite() == 0);
    QTest::qWait(50);
    QElapsedTimer down;
    peer->disconnectFromHost();
    QTRY_VERIFY(!session.IsConnected());
    down.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    QVERIFY2(down.elapsed() >= 2800, qPrintable(QString::number(down.elapsed())));
    peer.reset(server.nextPendingConnection());
    QTRY_VERIFY(session.IsConnected());

    // The new connection starts clean.
    peer->write("RTSP/1.0 200 OK\r\nCSeq: 9\r\n\r\n");
    QTRY_COMPARE(session.collector.got.size(), 1);
    QCOMPARE(session.collector.got[0].headers, QStringList{"CSeq: 9"});

    // Without a session: OPTIONS * keep-alives every 5000 ms, CSeq from 1 on.
    QElapsedTimer up;
    up.start();
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() > 0 && peer->peek(4096).contains("\r\n\r\n"), 7000);
    QVERIFY2(up.elapsed() >= 4500, qPrintable(QString::number(up.elapsed())));
    const QByteArray request = peer->readAll();
    QVERIFY(request.startsWith("OPTIONS * RTSP/1.0\r\n"));
    QVERIFY(request.contains("\r\nCSeq: 1\r\n"));
    QCOMPARE(session.KeepAliveCSeq(), 1u);
}

QTEST_GUILESS_MAIN(TestRtsp)
#include "tst_rtsp.moc"
