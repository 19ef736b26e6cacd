/*
 * Drives the RTSP classes at three levels: message parsing and writing, the stream cutter that
 * turns TCP bytes into messages, and whole recorder sessions over local sockets. The parsing and
 * cutting tests feed bytes by hand, so they need no peer. The session tests run
 * CRTSP_Client_Record_Session against RecorderSimulator, which logs the requests it gets and
 * answers them from a script or, once that is used up, with its own defaults. The checks then
 * compare the order of status changes, the CSeq numbers and the measured delays. Delays are real
 * time, so they have lower bounds a little under the nominal value and generous upper limits.
 */
#include "callmanager/rtp/rtsp/rtspclientsession.h"
#include "testsupport/timeoutscale.h"
#include "callmanager/rtp/rtsp/rtspmsg.h"
#include "callmanager/rtp/rtsp/rtsprecordsession.h"
#include "recordersimulator.h"
#include "transport/qtpktclienttransport.h"
#include "version/buildversion.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

using RTSP_PARSER::CRTSPMsg;

namespace {

// One message as plain values, so it can be inspected after the producer has moved on to the next
// one.
struct Received
{
    // 1 is a request, 2 a response, 3 an invalid block, 4 a "$" frame and 5 a "#" frame.
    int kind;
    int code;
    // Used for the two frame forms: one byte on the wire after "$", two bytes in the "#" form.
    quint16 channel;
    QByteArray body;
    QStringList headers;
};

// Keeps what the producer handed on (the message is reset right after).
class Collector : public QObject
{
public:
    // Can be called from a lambda connected with the collector as context object. That is why the
    // class derives from QObject: Qt drops the connection when the collector is destroyed, so the
    // lambda's reference to it cannot be used afterwards.
    void Take(const CRTSPMsg& msg)
    {
        got.append({msg.MsgKind(), msg.StatusCode(), msg.Channel(), msg.Body(), msg.HeaderLines()});
    }
    // In order of arrival; the tests index into it, so they check the order of messages along with
    // their content.
    QList<Received> got;
};

// Exposes the messages of the basic client session, without the record session's state handling,
// so that dialling, redialling and keep-alives can be tested alone.
class TestSession : public CRTSP_Client_Session
{
public:
    using CRTSP_Client_Session::CRTSP_Client_Session;
    // Called for complete messages only; half a message stays in the producer and must not show up
    // in the collector.
    void OnMsgReceived(const CRTSPMsg& msg) override { collector.Take(msg); }
    Collector collector;
};

} // namespace

// Qt Test runs the private slots one after the other and, before a slot that has a partner ending
// in _data, calls that partner to fill the table. The slot then runs once per row, so locals such
// as the simulator are new for every row.
class TestRtsp : public QObject
{
    Q_OBJECT

private slots:
    void producerCutsTheStream();
    void producerPassesOverLongUnits_data();
    void producerPassesOverLongUnits();
    void sessionRedialsAndKeepsAlive();
    void uriAndSdp();
    void transportOffer_data();
    void transportOffer();
    void transportSelection_data();
    void transportSelection();
    void recordsInterleavedAndAnswersTheRecorder();
    void keepAliveAnswered454StartsAgain();
    void refusedSetupAndRecord();
    void udpTransportSendsToTheRecorderOnly();
    void redialStartsTheExchangeAgain_data();
    void redialStartsTheExchangeAgain();
    void longFrameBeforeAnAnswer();
    void unansweredRequestRestarts();
    void unansweredKeepAliveRestarts();

    void parse_data()
    {
        // The head alone, up to and including the empty line. The body is not part of what the
        // parser is given.
        QTest::addColumn<QByteArray>("block");
        // 1 for a request, 2 for a response, 3 for a block the parser refuses.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");     // response code, or request method
        QTest::addColumn<QString>("text"); // reason, or URI
        // The body length announced by Content-Length, which the reader still has to collect or
        // pass over after this block.
        QTest::addColumn<int>("pending");

        QTest::newRow("454 with a three-word reason")
            << QByteArray("RTSP/1.0 454 Session Not Found\r\nCSeq: 4\r\n\r\n") << 2 << 454 << "Session Not Found" << 0;
        QTest::newRow("no reason") << QByteArray("RTSP/1.0 200\r\n\r\n") << 2 << 200 << "" << 0;
        // The code must come straight after the version. With "OK" in its place, or with a second
        // space as in the next row, the block is refused instead of being searched for a number.
        QTest::newRow("code not a number") << QByteArray("RTSP/1.0 OK 200\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("two spaces after version") << QByteArray("RTSP/1.0  200 OK\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("request") << QByteArray("OPTIONS rtsp://10.0.0.1/rec RTSP/1.0\r\nCSeq: 1\r\n\r\n") << 1
                                 << int(CRTSPMsg::OPTIONS) << "rtsp://10.0.0.1/rec" << 0;
        QTest::newRow("lower-case method") << QByteArray("options * RTSP/1.0\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("no version") << QByteArray("OPTIONS *\r\n\r\n") << 3 << -1 << "" << 0;
        QTest::newRow("two spaces after method: empty URI")
            << QByteArray("SETUP  rtsp://r/x\r\n\r\n") << 1 << int(CRTSPMsg::SETUP) << "" << 0;
        // Header names are matched without regard to case, otherwise the 12 body bytes would be
        // read as the start of the next message.
        QTest::newRow("lower-case content-length")
            << QByteArray("ANNOUNCE rtsp://r/x RTSP/1.0\r\ncontent-length: 12\r\n\r\n") << 1
            << int(CRTSPMsg::ANNOUNCE) << "rtsp://r/x" << 12;
        // The number must be clean to its end. "12ab" is not taken as 12, and no body length is
        // reported either, in contrast to the next row.
        QTest::newRow("content-length with letters")
            << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 12ab\r\n\r\n") << 3 << -1 << "" << 0;
        // Refused, and still telling the reader how much body to pass over.
        QTest::newRow("content-length above the limit")
            << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 999999999\r\n\r\n") << 3 << -1 << "" << 999999999;
        QTest::newRow("stray empty line first")
            << QByteArray("\r\nRTSP/1.0 200 OK\r\nSession: 77\r\n\r\n") << 2 << 200 << "OK" << 0;
        // A first line that is neither a request nor a status line is skipped as long as a valid
        // one follows in the same block.
        QTest::newRow("garbage then status line")
            << QByteArray("xyz\r\nRTSP/1.0 200 OK\r\n\r\n") << 2 << 200 << "OK" << 0;
        QTest::newRow("not ended by an empty line") << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1") << 3 << -1 << "" << 0;
        // The explicit length is needed because the literal has a NUL inside. 15 characters of
        // status line, 4 of line ends, the NUL and "junk" make 24, and the 25th byte is the
        // literal's own terminator.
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
        // The code and text columns are compared only for the two valid kinds. The -1 and "" in
        // the invalid rows are fillers that nothing reads.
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
        // The empty URI shifts the address into the version field, as in the matching row of
        // parse_data.
        QCOMPARE(msg.RequestVersion(), QString("rtsp://r/x"));
        QString value;
        // Found although it was sent as "transport", and the value comes back without the spaces
        // around it.
        QVERIFY(msg.GetHeader("Transport", value));
        QCOMPARE(value, QString("RTP/AVP/TCP;interleaved=0-1"));
        // The whole name has to match; a prefix of a header name is not enough.
        QVERIFY(!msg.GetHeader("Trans", value));
        QCOMPARE(msg.HeaderLines().size(), 1);
    }

    void headersAndBody()
    {
        CRTSPMsg msg;
        msg.InitRequest(CRTSPMsg::ANNOUNCE, "rtsp://r/x", "RTSP/1.0");
        msg.SetHeader("CSeq", "2");
        msg.SetHeader("Absent", ""); // changes nothing
        // Three lines come from InitRequest (WG67-Version, Content-Length, User-Agent) and the
        // fourth is CSeq. The empty value added none.
        QCOMPARE(msg.HeaderLines().size(), 4);
        msg.SetBody("application/sdp", "v=0\r\n");
        const QStringList lines = msg.HeaderLines();
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], QString("Content-Length: 5")); // replaced in place
        QCOMPARE(lines[4], QString("Content-Type: application/sdp"));
        msg.SetHeader("cseq", "3");
        // The old CSeq line is found regardless of case and overwritten at its place, taking over
        // the new spelling. A second line would leave the peer with two sequence numbers.
        QCOMPARE(msg.HeaderLines()[3], QString("cseq: 3"));
        msg.SetBody(QString(), QByteArray());
        // An empty body takes the Content-Type line away again but keeps Content-Length, now 0, so
        // the count falls from five to four.
        QCOMPARE(msg.HeaderLines().size(), 4);
        QCOMPARE(msg.HeaderLines()[1], QString("Content-Length: 0"));
        QVERIFY(msg.Body().isEmpty());
        QString v;
        // The first argument selects the framing, 1 for "$" and 2 for "#"; the third is the
        // channel. Frames carry no header lines, so the lookup has to fail.
        CRTSPMsg frame(1, 0, 0, 10);
        QVERIFY(!frame.GetHeader("Content-Length", v));
        CRTSPMsg copy;
        copy = msg;
        // Assignment must carry over the header list and the method, not just the body.
        QCOMPARE(copy.HeaderLines(), msg.HeaderLines());
        QCOMPARE(copy.MsgMethod(), int(CRTSPMsg::ANNOUNCE));
    }

    void serialize_data()
    {
        // Selects the message that serialize() builds. The numbers here and the cases there have
        // to be kept in step.
        QTest::addColumn<int>("what");
        QTest::addColumn<QByteArray>("wire");
        // Built from the running build's own version, so the expected bytes do not have to be
        // edited for a new release.
        const QByteArray agent = "User-Agent: ZEDI Terminal server (produced by NORG) [" + GetSystemVersion().toUtf8() + "]";
        QTest::newRow("OPTIONS *") << 0
                                   << QByteArray("OPTIONS * RTSP/1.0\r\nWG67-Version: recorder.01\r\nContent-Length: 0\r\n")
                                          + agent + "\r\n\r\n";
        QTest::newRow("response with body")
            << 1 << QByteArray("RTSP/1.0 200 OK\r\nWG67-Version: recorder.01\r\nContent-Length: 3\r\n") + agent
                        + "\r\nContent-Type: text/plain\r\n\r\nabc";
        // 172 bytes, which is 0xAC, the low length byte in both frames below. The bytes count up
        // from 0, so a NUL within the payload and a byte out of place would both be noticed.
        QByteArray payload(172, 0);
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char(i);
        // Four bytes of head: the sign, one byte of channel and two of length, high byte first.
        QTest::newRow("$ frame") << 2 << QByteArray("\x24\x00\x00\xAC", 4) + payload;
        // Six bytes of head: the sign, a zero byte, two bytes of channel (2) and two of length
        // (0x00AC = 172).
        QTest::newRow("# frame") << 3 << QByteArray("\x23\x00\x00\x02\x00\xAC", 6) + payload;
        // A message that was never filled in, like one that failed to parse, writes nothing at
        // all.
        QTest::newRow("empty") << 4 << QByteArray();
        QTest::newRow("invalid") << 5 << QByteArray();
    }

    void serialize()
    {
        QFETCH(int, what);
        QFETCH(QByteArray, wire);
        // The same bytes as in serialize_data; the two loops must agree or both frame rows fail.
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
            // Only the head is parsed again, as the parser does not take a body. For the response
            // the three bytes "abc" are cut off and must come back as a pending length of 3.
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
    // Declared before the producer, which holds a pointer to it, so that it is destroyed after the
    // producer.
    QTPKTClientTransport transport; // never connected: the producer is fed by hand
    CRTSP_TCP_Producer producer(&transport);
    Collector c;
    connect(&producer, &CRTSP_TCP_Producer::msg_received, &c, [&](const CRTSPMsg& m) { c.Take(m); });

    // A response and a frame in one segment: two messages, in order.
    producer.tcp_data_received(QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n") + QByteArray("$\x01\x00\x03" "abc", 7));
    // The frame's literal is split before "abc" because a, b and c are hex digits and would
    // otherwise be read as part of the \x03 escape. Its length is given since it contains a NUL.
    QCOMPARE(c.got.size(), 2);
    QCOMPARE(c.got[0].code, 200);
    QCOMPARE(c.got[1].kind, 4);
    QCOMPARE(c.got[1].channel, quint16(1));
    QCOMPARE(c.got[1].body, QByteArray("abc"));

    // A body that arrives later is handed on whole, once.
    producer.tcp_data_received("RTSP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nv=0");
    // Three of the six body bytes are there, so nothing is handed on yet.
    QCOMPARE(c.got.size(), 2);
    producer.tcp_data_received("\r\nX");
    QCOMPARE(c.got.size(), 3);
    QCOMPARE(c.got[2].body, QByteArray("v=0\r\nX"));

    // A zero-length "$" frame at once; short frame heads wait.
    producer.tcp_data_received(QByteArray("$\x00\x00\x00", 4));
    // No payload byte will follow, so the frame has to be complete with its head. Waiting for more
    // data would hold it back until the next unit arrives.
    QCOMPARE(c.got.size(), 4);
    QVERIFY(c.got[3].body.isEmpty());
    producer.tcp_data_received(QByteArray("$\x00\x00", 3));
    // Three of the four head bytes: the length is not known in full yet. The next segment brings
    // the low length byte, 2, together with the payload.
    QCOMPARE(c.got.size(), 4);
    producer.tcp_data_received(QByteArray("\x02zz", 3));
    QCOMPARE(c.got.size(), 5);
    QCOMPARE(c.got[4].body, QByteArray("zz"));
    producer.tcp_data_received(QByteArray("#\x00\x00\x02\x00", 5));
    // Five of the six head bytes of a "#" frame on channel 2; the missing one is the low byte of
    // its length.
    QCOMPARE(c.got.size(), 5);
    producer.tcp_data_received(QByteArray("\x01q", 2));
    QCOMPARE(c.got.size(), 6);
    QCOMPARE(c.got[5].kind, 5);
    QCOMPARE(c.got[5].channel, quint16(2));

    // A malformed block is dropped and the next message still comes.
    producer.tcp_data_received("GARBAGE\r\nmore: x\r\n\r\nRTSP/1.0 454 Session Not Found\r\n\r\n");
    // Only the block up to its empty line is lost. The count rises by one, so the malformed block
    // itself is not handed on as an invalid message.
    QCOMPARE(c.got.size(), 7);
    QCOMPARE(c.got[6].code, 454);

    // Text without an end is kept, then thrown away once past the limit.
    producer.tcp_data_received(QByteArray(1000, 'a'));
    // Below the limit the text may still turn out to be the start of a message, so it is kept.
    QCOMPARE(producer.Buffered(), 1000);
    producer.tcp_data_received(QByteArray(CRTSP_TCP_Producer::BufferLimit, 'a'));
    // 1000 plus BufferLimit bytes without an empty line exceed the limit, and all of it goes. The
    // response that follows must not be glued to any of the old text.
    QCOMPARE(producer.Buffered(), 0);
    producer.tcp_data_received("RTSP/1.0 200 OK\r\n\r\n");
    QCOMPARE(c.got.size(), 8);
}

void TestRtsp::producerPassesOverLongUnits_data()
{
    QTest::addColumn<QByteArray>("unit");
    // Bytes per call; 0 feeds the whole stream in one call.
    QTest::addColumn<int>("chunk");
    // Whether the unit is expected to be passed over, which is reported in the log. It also
    // decides how many messages must come out.
    QTest::addColumn<bool>("logged");
    // The largest payload a two-byte length can announce, on channel 7. It shows that the skip
    // also works for the longer head of the "#" form.
    const QByteArray hashFrame = QByteArray("#\x00\x00\x07\xFF\xFF", 6) + QByteArray(65535, 'h');
    QTest::newRow("$ frame of 40000, one segment") << RecorderSimulator::DollarFrame(0, 40000) << 0 << true;
    QTest::newRow("$ frame of 40000, 1000 bytes a time") << RecorderSimulator::DollarFrame(1, 40000) << 1000 << true;
    QTest::newRow("# frame of 65535, 4096 bytes a time") << hashFrame << 4096 << true;
    QTest::newRow("refused body of 40000") << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Length: 40000\r\n\r\n")
                                                    + QByteArray(40000, 'b')
                                           << 3000 << true;
    // Just within the buffer: kept and handed on; one byte more is passed over.
    QTest::newRow("$ frame of 32768") << RecorderSimulator::DollarFrame(2, CRTSP_TCP_Producer::BufferLimit) << 5000 << false;
    // The limit is measured on the payload: 32768 bytes plus four of head are still kept, while
    // 32769 are not.
    QTest::newRow("$ frame of 32769") << RecorderSimulator::DollarFrame(2, CRTSP_TCP_Producer::BufferLimit + 1) << 5000 << true;
}

// A unit longer than the receive buffer is dropped as it comes, and the reading goes on with
// the unit after it.
void TestRtsp::producerPassesOverLongUnits()
{
    QFETCH(QByteArray, unit);
    QFETCH(int, chunk);
    QFETCH(bool, logged);
    QTPKTClientTransport transport;
    CRTSP_TCP_Producer producer(&transport);
    Collector c;
    connect(&producer, &CRTSP_TCP_Producer::msg_received, &c, [&](const CRTSPMsg& m) { c.Take(m); });
    // An expected message also serves as a check, since Qt Test fails the test when it does not
    // appear.
    if (logged)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^RTSP .* bytes is longer than the 32768-byte receive buffer - passed over$"));
    if (unit.startsWith("RTSP/")) {
        // An over-long body is refused by the parser first, which logs two lines of its own. Its
        // length is still reported as pending, and that is what lets the producer pass over the
        // 40000 bytes.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^RTSP error \\(Invalid attribute <Content-Length>=<40000>\\)$"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("(?s)^parse rtsp msg: .* - error$"));
    }
    // A response and a small frame follow the long unit directly. If the skip ended one byte early
    // or late, the response would not be recognised.
    const QByteArray stream = unit + "RTSP/1.0 200 OK\r\nCSeq: 5\r\n\r\n" + RecorderSimulator::DollarFrame(3, 4);
    // With chunk 0 the step is the whole stream and mid() with -1 takes everything, so the loop
    // runs once.
    for (int at = 0; at < stream.size(); at += chunk > 0 ? chunk : stream.size()) {
        producer.tcp_data_received(stream.mid(at, chunk > 0 ? chunk : -1));
        // Checked after every piece: skipped bytes must be dropped as they come and not collected
        // first.
        QVERIFY(producer.Buffered() <= CRTSP_TCP_Producer::BufferLimit);
    }
    // Also the index of the response after the unit: 0 if the unit was dropped, 1 if it was handed
    // on before it.
    const int kept = logged ? 0 : 1;
    QCOMPARE(c.got.size(), kept + 2);
    if (!logged)
        QCOMPARE(c.got[0].body.size(), CRTSP_TCP_Producer::BufferLimit);
    QCOMPARE(c.got[kept].kind, int(CRTSPMsg::Response));
    QCOMPARE(c.got[kept].headers, QStringList{"CSeq: 5"});
    QCOMPARE(c.got[kept + 1].channel, quint16(3));
    // DollarFrame fills its payload with the letter r.
    QCOMPARE(c.got[kept + 1].body, QByteArray(4, 'r'));
    QCOMPARE(producer.Buffered(), 0);
    // Nothing may be left to pass over, or the start of the next message would be swallowed.
    QCOMPARE(producer.Skipping(), qint64(0));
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
    // Gives the session time to read the half message, so that there really is something left over
    // when the connection drops.
    QTest::qWait(50);
    QElapsedTimer down;
    peer->disconnectFromHost();
    QTRY_VERIFY(!session.IsConnected());
    // Started only once the session has noticed the loss, which is slightly after its own timer
    // began. The bound below is therefore 2800 and not 3000.
    down.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestSupport::ScaledMs(5000));
    QVERIFY2(down.elapsed() >= 2800, qPrintable(QString::number(down.elapsed())));
    peer.reset(server.nextPendingConnection());
    QTRY_VERIFY(session.IsConnected());

    // The new connection starts clean.
    peer->write("RTSP/1.0 200 OK\r\nCSeq: 9\r\n\r\n");
    // With "RTSP/1.0 200 OK\r\nCSe" still in the buffer, the old and new bytes would run together
    // into one block. The number of messages alone might not show that, so the header list is
    // compared too.
    QTRY_COMPARE(session.collector.got.size(), 1);
    QCOMPARE(session.collector.got[0].headers, QStringList{"CSeq: 9"});

    // Without a session: OPTIONS * keep-alives every 5000 ms, CSeq from 1 on.
    QElapsedTimer up;
    up.start();
    // peek() leaves the data in place until the empty line has come, so the readAll() below gets
    // the request whole.
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() > 0 && peer->peek(4096).contains("\r\n\r\n"), TestSupport::ScaledMs(7000));
    QVERIFY2(up.elapsed() >= 4500, qPrintable(QString::number(up.elapsed())));
    const QByteArray request = peer->readAll();
    QVERIFY(request.startsWith("OPTIONS * RTSP/1.0\r\n"));
    QVERIFY(request.contains("\r\nCSeq: 1\r\n"));
    QCOMPARE(session.KeepAliveCSeq(), 1u);
}

namespace {

// A recorder session towards the simulator, with its status changes kept.
struct Recording
{
    // By default the session offers channels 0 and 1 on TCP as well as UDP port 5004. A channel of
    // -1 leaves TCP out of the offer, and framing 1 is the "$" form.
    Recording(quint16 port, int channel = 0, bool rtcp = true, quint16 localRtpPort = 5004, quint8 framing = 1)
        : session(nullptr, QHostAddress::LocalHost, port, framing, channel, rtcp, QHostAddress::LocalHost,
                  localRtpPort, "rec", RecorderMediaFormat())
    {
        QObject::connect(&session, &CRTSP_Client_Record_Session::StatusChanged, &session,
                         [this](ERTSPRecorderStatus o, ERTSPRecorderStatus n) {
                             // The lambda keeps the address of this object, so a Recording must
                             // stay where it was built and cannot be copied or moved.
                             changes.append({int(o), int(n)});
                             if (n == RecorderTear)
                                 idAtTear.append(session.SessionId());
                         });
    }
    // The new status of each change: 2 is tear, 3 waiting for the SETUP answer, 4 set, 5 waiting
    // for the RECORD answer and 6 recording.
    QList<int> Statuses() const
    {
        QList<int> out;
        for (const auto& c : changes)
            out.append(c.second);
        return out;
    }
    CRTSP_Client_Record_Session session;
    // Old and new status of every change, in order.
    QList<QPair<int, int>> changes;
    // The session id as it was at the moment of each change to tear. Read later, it could already
    // be the id of the next set-up.
    QStringList idAtTear;
};

} // namespace

void TestRtsp::uriAndSdp()
{
    // The line break in the path would start a header line of its own in every request. It is
    // dropped and the spaces become %20, so "Session: 1 x" stays within the URI.
    CRTSP_Client_Record_Session s(nullptr, QHostAddress("10.1.1.1"), 0, 1, 0, false, QHostAddress("10.0.0.5"), 5004,
                                  "rec/a\r\nSession: 1 x", RecorderMediaFormat());
    // Port 0 is 554; the path cannot break the request line.
    QCOMPARE(s.Uri(), QString("rtsp://10.1.1.1:554/rec/aSession:%201%20x"));
    // The default media format gives payload type 8, and the local address and RTP port of the
    // session go into the description, not those of the recorder.
    QCOMPARE(s.Sdp(), QString("v=0\r\no=ZOLV-ZEDI-RTSP 1815849 0 IN IP4 10.0.0.5\r\ns=ZOLV-ZEDI-RTSP\r\n"
                              "c=IN IP4 10.0.0.5\r\nt=0 0\r\nm=audio 5004 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n"));
    RecorderMediaFormat video;
    video.mediaKind = 1;
    video.payloadType = 96;
    CRTSP_Client_Record_Session v6(nullptr, QHostAddress("::1"), 8554, 1, 0, false, QHostAddress("::1"), 0, "x", video);
    QCOMPARE(v6.Uri(), QString("rtsp://::1:8554/x"));
    QVERIFY(v6.Sdp().contains("c=IN IP6 ::1\r\n"));
    QVERIFY(v6.Sdp().contains("m=video 0 RTP/AVP 96\r\n"));
    QCOMPARE(CRTSP_Client_Record_Session::StatusName(6), QString("rec"));
    // A number outside the known statuses gives a name too, so logging it needs no check
    // beforehand.
    QCOMPARE(CRTSP_Client_Record_Session::StatusName(9), QString("unknown"));
}

void TestRtsp::transportOffer_data()
{
    // -1 offers no TCP, and a port of 0 offers no UDP.
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("rtcp");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("offer");
    QTest::newRow("both, TCP first")
        << 0 << true << 5004
        << "RTP/AVP/TCP;interleaved=0-1;mode=\"RECORD\",RTP/AVP;unicast;mode=\"RECORD\";client_port=5004-5005";
    // Without RTCP a single channel is offered instead of a pair, and port 0 leaves the UDP
    // alternative out.
    QTest::newRow("TCP without RTCP") << 3 << false << 0 << "RTP/AVP/TCP;interleaved=3;mode=\"RECORD\"";
    QTest::newRow("UDP only") << -1 << true << 5004 << "RTP/AVP;unicast;mode=\"RECORD\";client_port=5004-5005";
    QTest::newRow("nothing: no Transport header") << -1 << false << 0 << "";
}

void TestRtsp::transportOffer()
{
    QFETCH(int, channel);
    QFETCH(bool, rtcp);
    QFETCH(int, port);
    QFETCH(QString, offer);
    RecorderSimulator rec;
    CRTSP_Client_Record_Session s(nullptr, QHostAddress::LocalHost, rec.Port(), 1, channel, rtcp,
                                  QHostAddress::LocalHost, quint16(port), "rec", RecorderMediaFormat());
    // The offer can be built before connecting; the same text is then expected in the SETUP on the
    // wire.
    QCOMPARE(s.BuildTransport(), offer);
    // The refusal ends the exchange at SETUP, the only request this test looks at.
    rec.script["SETUP"] = {RecorderSimulator::Answer{500, {}, false}};
    s.Connect();
    QVERIFY(rec.WaitFor("SETUP"));
    const RecorderSimulator::Request setup = rec.Requests("SETUP").first();
    // Checked apart from the value, since an absent header and one sent empty both compare equal
    // to "". The simulator keeps header names in lower case.
    QCOMPARE(setup.headers.contains("transport"), !offer.isEmpty());
    QCOMPARE(setup.Header("Transport"), offer);
}

void TestRtsp::transportSelection_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("interleaved");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("rtcp");
    QTest::addColumn<int>("serverPort");
    // The answer decides: the session was built for channel 0 without RTCP, yet 2-3 moves media to
    // 2 and adds RTCP on 3.
    QTest::newRow("TCP moves the channel, RTCP beside it") << "RTP/AVP/TCP;interleaved=2-3" << true << true << 2 << true << 0;
    QTest::newRow("TCP single channel: no RTCP") << "RTP/AVP/TCP;interleaved=4" << true << true << 4 << false << 0;
    QTest::newRow("TCP leading dash") << "RTP/AVP/TCP;interleaved=-1" << true << true << 0 << false << 0;
    QTest::newRow("TCP without interleaved") << "RTP/AVP/TCP;unicast" << false << false << 0 << false << 0;
    // An answer has to name the one transport chosen. Two of them leave open where the media
    // should go, so neither is taken.
    QTest::newRow("two alternatives") << "RTP/AVP/TCP;interleaved=0-1,RTP/AVP;unicast;server_port=9000-9001" << false
                                      << false << 0 << false << 0;
    // The rtcp column tells about an interleaved channel, so it stays false for UDP even when a
    // pair of ports is given.
    QTest::newRow("UDP unicast needs server_port") << "RTP/AVP;unicast;server_port=9000-9001" << true << false << 0
                                                   << false << 9000;
    // With unicast only server_port counts; without it, as in the next row, port is read instead.
    QTest::newRow("UDP unicast with port only") << "RTP/AVP;unicast;port=9000" << false << false << 0 << false << 0;
    QTest::newRow("UDP without unicast reads port") << "RTP/AVP;port=9002" << true << false << 0 << false << 9002;
    QTest::newRow("UDP port not a number") << "RTP/AVP;unicast;server_port=abc" << false << false << 0 << false << 0;
    QTest::newRow("UDP port 0") << "RTP/AVP;unicast;server_port=0-1" << false << false << 0 << false << 0;
    QTest::newRow("UDP destination ignored") << "RTP/AVP;unicast;destination=10.9.9.9;server_port=9004" << true
                                             << false << 0 << false << 9004;
    // Unlike header names, the protocol part is compared with regard to case.
    QTest::newRow("lower case protocol") << "rtp/avp;unicast;server_port=9000" << false << false << 0 << false << 0;
    QTest::newRow("no lower transport") << "RTP;unicast;server_port=9000" << false << false << 0 << false << 0;
}

void TestRtsp::transportSelection()
{
    QFETCH(QString, spec);
    QFETCH(bool, accepted);
    QFETCH(bool, interleaved);
    QFETCH(int, channel);
    QFETCH(bool, rtcp);
    QFETCH(int, serverPort);
    // Built with channel 0, no RTCP and no server port, the same values the refused rows expect. A
    // refused answer must therefore leave the session as it was.
    CRTSP_Client_Record_Session s(nullptr, QHostAddress("10.1.1.1"), 554, 1, 0, false, QHostAddress::LocalHost, 5004,
                                  "rec", RecorderMediaFormat());
    QCOMPARE(s.SelectTransport(spec), accepted);
    QCOMPARE(s.IsInterleaved(), interleaved);
    QCOMPARE(s.InterleavedChannel(), channel);
    QCOMPARE(s.HasRtcpChannel(), rtcp);
    QCOMPARE(int(s.ServerRtpPort()), serverPort);
    QCOMPARE(s.DestinationAddress(), QHostAddress("10.1.1.1")); // never redirected
}

void TestRtsp::recordsInterleavedAndAnswersTheRecorder()
{
    RecorderSimulator rec;
    Recording r(rec.Port());
    // Before recording there is no agreed channel, so the packet is refused and not queued: the
    // frames counted further down do not include "early".
    QVERIFY(!r.session.SendMediaPacket(false, "early"));
    r.session.Connect();
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    // Every step is passed exactly once. ANNOUNCE has no waiting status of its own: it is sent in
    // tear (2), and its answer leads to 3.
    QCOMPARE(r.Statuses(), QList<int>({1, 2, 3, 4, 5, 6}));

    const QList<RecorderSimulator::Request> got = rec.Requests();
    QCOMPARE(got.size(), 3);
    const QString uri = QString("rtsp://127.0.0.1:%1/rec").arg(rec.Port());
    const QByteArray agent = "User-Agent: ZEDI Terminal server (produced by NORG) [" + GetSystemVersion().toUtf8() + "]\r\n";
    const QByteArray sdp = r.session.Sdp().toLatin1();
    // The raw bytes are compared, so the order of the header lines is fixed as well. The length is
    // that of the description in bytes, not counting the head.
    QCOMPARE(got[0].raw, "ANNOUNCE " + uri.toUtf8() + " RTSP/1.0\r\nWG67-Version: recorder.01\r\nContent-Length: "
                             + QByteArray::number(sdp.size()) + "\r\n" + agent
                             + "Content-Type: application/sdp\r\nCSeq: 1\r\n\r\n" + sdp);
    QCOMPARE(got[1].raw, "SETUP " + uri.toUtf8() + " RTSP/1.0\r\nWG67-Version: recorder.01\r\nContent-Length: 0\r\n"
                             + agent + "CSeq: 2\r\nTransport: " + r.session.BuildTransport().toUtf8() + "\r\n\r\n");
    // The first request with a Session header, as the id comes with the answer to SETUP.
    QCOMPARE(got[2].raw, "RECORD " + uri.toUtf8() + " RTSP/1.0\r\nWG67-Version: recorder.01\r\nContent-Length: 0\r\n"
                             + agent + "Session: 4711\r\nCSeq: 3\r\n\r\n");
    QCOMPARE(r.session.SessionId(), QString("4711"));

    // Media on channel 0, RTCP on 1, in the "$" form.
    QVERIFY(r.session.SendMediaPacket(false, QByteArray(960, 'a')));
    QVERIFY(r.session.SendMediaPacket(true, "rtcp"));
    // TCP may deliver the two frames in pieces, so the test waits until the simulator has put both
    // together.
    QVERIFY(RecorderSimulator::Wait([&] { return rec.frames.size() == 2; }));
    QCOMPARE(rec.frames[0].form, '$');
    QCOMPARE(rec.frames[0].channel, 0);
    QCOMPARE(rec.frames[0].payload, QByteArray(960, 'a'));
    QCOMPARE(rec.frames[1].channel, 1);
    QCOMPARE(rec.frames[1].payload, QByteArray("rtcp"));

    // The recorder's own requests.
    rec.Write("OPTIONS * RTSP/1.0\r\nCSeq: 7\r\n\r\n");
    rec.Write("DESCRIBE rtsp://x/y RTSP/1.0\r\nCSeq: 8\r\n\r\n");
    rec.Write("OPTIONS * RTSP/1.0\r\n\r\n");
    // Status lines are counted because the three answers may arrive in one segment or in several.
    QVERIFY(RecorderSimulator::Wait([&] { return rec.responses.count("RTSP/1.0 ") == 3; }));
    const QByteArray head = "WG67-Version: recorder.01\r\nContent-Length: 0\r\n" + agent;
    // The known method is answered with its own CSeq, the unsupported one gets 405, and the
    // request without a CSeq gets 400 although OPTIONS itself is supported.
    QCOMPARE(rec.responses, "RTSP/1.0 200 OK\r\n" + head + "CSeq: 7\r\nPublic: OPTION\r\n\r\n"
                                + "RTSP/1.0 405 Not Allowed\r\n" + head + "\r\n"
                                + "RTSP/1.0 400 Bad Request\r\n" + head + "\r\n");
    QCOMPARE(int(r.session.Status()), int(RecorderRecording));

    // An answer matching no request of ours changes nothing.
    rec.Write("RTSP/1.0 454 Session Not Found\r\nCSeq: 99\r\n\r\n");
    // There is no event to wait for when nothing should happen, so the session just gets time to
    // react. A 454 matched to one of its own requests would have restarted the exchange.
    QTest::qWait(50);
    QCOMPARE(int(r.session.Status()), int(RecorderRecording));
    QCOMPARE(r.changes.size(), 6);
}

void TestRtsp::keepAliveAnswered454StartsAgain()
{
    RecorderSimulator rec;
    rec.sessionHeader = "abc";
    rec.setupTransport = "RTP/AVP/TCP;interleaved=0"; // no RTCP channel
    Recording r(rec.Port(), 0, false);
    r.session.Connect();
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    QVERIFY(!r.session.SendMediaPacket(true, "rtcp")); // no RTCP channel

    rec.script["GET_PARAMETER"] = {RecorderSimulator::Answer{454, {}, false}};
    // Set before the keep-alive goes out, as the new set-up follows the 454 at once and its answer
    // has to carry the new id.
    rec.sessionHeader = "def";
    QVERIFY(r.session.SendGetParameterKeepAlive());
    QVERIFY(rec.WaitFor("GET_PARAMETER"));
    QCOMPARE(rec.Requests("GET_PARAMETER").first().Header("Session"), QString("abc"));
    // Waiting for the second RECORD comes first. The status is still recording right after the
    // keep-alive is sent, so checking it at once would succeed before the 454 has been read.
    QVERIFY(rec.WaitFor("RECORD", 2));
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    QCOMPARE(r.idAtTear.last(), QString()); // cleared at the 454
    // The first six changes belong to the first set-up. The rest begins with 2 and not 1, as the
    // connection is kept and only the session is given up.
    QCOMPARE(r.Statuses().mid(6), QList<int>({2, 3, 4, 5, 6}));
    QCOMPARE(rec.Requests("ANNOUNCE").size(), 2);
    QCOMPARE(rec.Requests("RECORD").last().Header("Session"), QString("def"));
    // CSeq: one counter for state requests and keep-alives.
    QCOMPARE(rec.Requests("GET_PARAMETER").first().Header("CSeq"), QString("4"));
    // 1 to 3 went to the first exchange and 4 to the keep-alive, so the next ANNOUNCE has 5.
    // Separate counters could give two open requests the same number, and an answer could not be
    // assigned.
    QCOMPARE(rec.Requests("ANNOUNCE").last().Header("CSeq"), QString("5"));
}

void TestRtsp::refusedSetupAndRecord()
{
    {
        // Two alternatives in the answer: back to tear and tried again later.
        RecorderSimulator rec;
        rec.setupTransport = "RTP/AVP/TCP;interleaved=0-1,RTP/AVP;unicast;server_port=9000";
        Recording r(rec.Port());
        r.session.Connect();
        QVERIFY(rec.WaitFor("SETUP"));
        QTRY_COMPARE(r.Statuses(), QList<int>({1, 2, 3, 2}));
        // The delay has already been doubled by this one refusal, ready for the next attempt.
        QCOMPARE(r.session.RetryDelay(), 2 * CRTSP_Client_Record_Session::RetryFirstMs);
    }
    {
        // No Session header: the acceptable transport is not enough.
        RecorderSimulator rec;
        // Headers given in a scripted answer replace the simulator's own, so this one has no
        // Session line.
        rec.script["SETUP"] = {RecorderSimulator::Answer{200, {"Transport: RTP/AVP/TCP;interleaved=0-1"}, false}};
        Recording r(rec.Port());
        r.session.Connect();
        QTRY_COMPARE(r.Statuses(), QList<int>({1, 2, 3, 2}));
        QVERIFY(r.session.SessionId().isEmpty());
    }
    // A refused RECORD stays in set and is sent again after the back-off.
    RecorderSimulator rec;
    rec.script["RECORD"] = {RecorderSimulator::Answer{503, {}, false}};
    Recording r(rec.Port());
    r.session.Connect();
    QVERIFY(rec.WaitFor("RECORD"));
    // From 5 back to 4 and not to 2: the set-up stays valid, so neither ANNOUNCE nor SETUP has to
    // be repeated.
    QTRY_COMPARE(r.Statuses(), QList<int>({1, 2, 3, 4, 5, 4}));
    QVERIFY(rec.WaitFor("RECORD", 2, TestSupport::ScaledMs(5000)));
    const QList<RecorderSimulator::Request> records = rec.Requests("RECORD");
    QVERIFY2(records[1].atMs - records[0].atMs >= 2800, qPrintable(QString::number(records[1].atMs - records[0].atMs)));
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    // Without the reset, a later and unrelated refusal would start from the longer delay.
    QCOMPARE(r.session.RetryDelay(), CRTSP_Client_Record_Session::RetryFirstMs); // reset once recording
}

void TestRtsp::udpTransportSendsToTheRecorderOnly()
{
    RecorderSimulator rec;
    rec.setupTransport = "RTP/AVP;unicast;destination=10.9.9.9;server_port=40000-40001";
    // Channel -1 leaves UDP as the only offer.
    Recording r(rec.Port(), -1, false, 5004);
    r.session.Connect();
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    QCOMPARE(rec.Requests("SETUP").first().Header("Transport"),
             QString("RTP/AVP;unicast;mode=\"RECORD\";client_port=5004-5005"));
    QVERIFY(!r.session.IsInterleaved());
    QCOMPARE(r.session.DestinationAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(r.session.ServerRtpPort(), quint16(40000));
    // On UDP this session carries only the control exchange, so it refuses media instead of
    // putting it on the TCP connection.
    QVERIFY(!r.session.SendMediaPacket(false, "udp goes by the wrapper"));

    // A later set-up on TCP after a 454 makes the session interleaved; one back on UDP clears it again.
    rec.setupTransport = "RTP/AVP/TCP;interleaved=6-7";
    // The scripted 454 is used once. The transport for the next set-up is changed before it, since
    // that set-up starts as soon as the answer is read.
    rec.script["OPTIONS"] = {RecorderSimulator::Answer{454, {}, false}};
    QVERIFY(r.session.SendOptionsKeepAlive());
    QVERIFY(rec.WaitFor("RECORD", 2));
    QTRY_VERIFY(r.session.IsInterleaved());
    QCOMPARE(r.session.InterleavedChannel(), 6);
    rec.setupTransport = "RTP/AVP;unicast;server_port=40002";
    rec.script["OPTIONS"] = {RecorderSimulator::Answer{454, {}, false}};
    QVERIFY(r.session.SendOptionsKeepAlive());
    QVERIFY(rec.WaitFor("RECORD", 3));
    // Polled, as the simulator sees the RECORD while the port of the previous UDP set-up, 40000,
    // would be the wrong one to find here.
    QTRY_COMPARE(r.session.ServerRtpPort(), quint16(40002));
    QVERIFY(!r.session.IsInterleaved());
}

void TestRtsp::redialStartsTheExchangeAgain_data()
{
    QTest::addColumn<QByteArray>("half");
    QTest::newRow("half an answer") << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 2\r\nSess");
    // The frame's head is read and its payload waits: none of the next connection's bytes are it.
    QTest::newRow("half a frame") << QByteArray("$\x00\x00\x40", 4) + QByteArray(10, 'f');
}

// Half a unit, then the line drops: the new connection starts clean and records.
void TestRtsp::redialStartsTheExchangeAgain()
{
    QFETCH(QByteArray, half);
    RecorderSimulator rec;
    // With the real answer withheld, the half unit is the last thing the session reads before the
    // drop.
    rec.script["SETUP"] = {RecorderSimulator::Answer{200, {}, true}}; // left waiting in w-set
    Recording r(rec.Port());
    r.session.Connect();
    QVERIFY(rec.WaitFor("SETUP"));
    rec.Write(half);
    // Lets the half unit reach the session before the line is cut.
    QTest::qWait(50);
    rec.Drop();
    QTRY_COMPARE(int(r.session.Status()), int(RecorderWaitConnect));
    QVERIFY(rec.WaitFor("ANNOUNCE", 2, TestSupport::ScaledMs(5000)));
    QVERIFY(rec.Requests("ANNOUNCE")[1].atMs - rec.Requests("ANNOUNCE")[0].atMs >= 2800);
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    QCOMPARE(rec.connections, 2);
    // ANNOUNCE 1 and SETUP 2 on the old connection, ANNOUNCE 3 and SETUP 4 on the new one.
    QCOMPARE(rec.Requests("SETUP").last().Header("CSeq"), QString("4")); // the counter goes on
}

// The recorder sends a frame of 40,000 bytes on the session's connection before its answers:
// the session still reads them and records, also when it happens a second time.
void TestRtsp::longFrameBeforeAnAnswer()
{
    RecorderSimulator rec;
    const QByteArray frame = RecorderSimulator::DollarFrame(0, 40000);
    // The fourth value is sent ahead of the answer, so the answer can only be read once the long
    // frame has been passed over to its last byte.
    rec.script["ANNOUNCE"] = {RecorderSimulator::Answer{200, {}, false, frame}};
    Recording r(rec.Port());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^RTSP interleaved frame on channel 0 of 40000 bytes is longer"));
    r.session.Connect();
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    QCOMPARE(r.Statuses(), QList<int>({1, 2, 3, 4, 5, 6}));
    // One SETUP shows that the answer was read the first time, not after a retry.
    QCOMPARE(rec.Requests("SETUP").size(), 1);
    QVERIFY(r.session.SendMediaPacket(false, "rtp"));
    QVERIFY(RecorderSimulator::Wait([&] { return rec.frames.size() == 1; }));

    // Again before the answer to a keep-alive that ends the session, and before the new set-up's.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^RTSP interleaved frame on channel 0 of 40000 bytes is longer"));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^RTSP interleaved frame on channel 0 of 40000 bytes is longer"));
    rec.script["GET_PARAMETER"] = {RecorderSimulator::Answer{454, {}, false, frame}};
    rec.script["SETUP"] = {RecorderSimulator::Answer{200, {"Session: 99", "Transport: RTP/AVP/TCP;interleaved=0-1"}, false, frame}};
    QVERIFY(r.session.SendGetParameterKeepAlive());
    QVERIFY(rec.WaitFor("RECORD", 2));
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    QCOMPARE(r.Statuses().mid(6), QList<int>({2, 3, 4, 5, 6}));
    QCOMPARE(rec.Requests("RECORD").last().Header("Session"), QString("99"));
    // The long frames must not cost the connection: the restart after the 454 takes place on the
    // same one.
    QCOMPARE(rec.connections, 1);
}

// Each state request left unanswered once, in turn: after the time-out the session starts anew
// on a new connection, gets one step further each time, and records once the recorder answers.
void TestRtsp::unansweredRequestRestarts()
{
    RecorderSimulator rec;
    const QStringList steps{"ANNOUNCE", "SETUP", "RECORD"};
    for (const QString& method : steps)
        rec.script[method] = {RecorderSimulator::Answer{200, {}, true}};
    Recording r(rec.Port());
    // Shortened from the session's own setting to keep the test quick, yet long enough for the
    // simulator's prompt answers.
    r.session.SetAnswerTimeout(800);
    for (const QString& method : steps)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^ed137 Recorder \\{127\\.0\\.0\\.1:%1<[^>]*>\\} %2 "
                                                                              "\\(CSeq \\d+\\) not answered within 800 ms - "
                                                                              "session restarted$")
                                                                   .arg(rec.Port())
                                                                   .arg(method)));
    r.session.Connect();
    // The status while each request is open; for ANNOUNCE that is tear.
    const QList<int> waiting{int(RecorderTear), int(RecorderWaitSetup), int(RecorderWaitRecord)};
    for (int i = 0; i < steps.size(); ++i) {
        // The first request of this kind is the unanswered one. SETUP is not reached before the
        // second connection, nor RECORD before the third.
        QVERIFY(rec.WaitFor(steps[i]));
        QCOMPARE(int(r.session.Status()), waiting[i]);
        QTRY_COMPARE_WITH_TIMEOUT(int(r.session.Status()), int(RecorderWaitConnect), TestSupport::ScaledMs(5000));
        // Measured from the moment the simulator got the request, slightly after the session sent
        // it, hence 700 and not 800.
        const qint64 waited = rec.clock.elapsed() - rec.Requests(steps[i]).first().atMs;
        QVERIFY2(waited >= 700, qPrintable(steps[i] + ": " + QString::number(waited)));
        QVERIFY(r.session.SessionId().isEmpty());
        // The first connection counts as 1, so after the first time-out there must be 2, and so on
        // up to 4.
        QVERIFY(RecorderSimulator::Wait([&] { return rec.connections == i + 2; }, 8000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(r.session.Status()), int(RecorderRecording), TestSupport::ScaledMs(5000));
    // Run 1 stops at ANNOUNCE, run 2 at SETUP, run 3 at RECORD and run 4 goes through. That makes
    // 4 ANNOUNCE, 3 SETUP and 2 RECORD.
    QCOMPARE(rec.Requests("ANNOUNCE").size(), 4);
    QCOMPARE(rec.Requests("SETUP").size(), 3);
    QCOMPARE(rec.Requests("RECORD").size(), 2);
    QCOMPARE(r.session.SessionId(), QString("4711"));
}

// A keep-alive still unanswered when the next one is due restarts the session as well.
void TestRtsp::unansweredKeepAliveRestarts()
{
    RecorderSimulator rec;
    rec.script["GET_PARAMETER"] = {RecorderSimulator::Answer{200, {}, true}};
    Recording r(rec.Port());
    // CSeq 4, as the three state requests before it used 1 to 3.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ed137 Recorder \\{.*\\} keep-alive \\(CSeq 4\\) not answered "
                                                           "within 5000 ms - session restarted$"));
    r.session.Connect();
    QTRY_COMPARE(int(r.session.Status()), int(RecorderRecording));
    // Nothing is sent by hand here: the session's own timer has to produce the keep-alive. With a
    // session id it is GET_PARAMETER, whereas the session without one sends OPTIONS *.
    QVERIFY(rec.WaitFor("GET_PARAMETER", 1, TestSupport::ScaledMs(7000)));
    QTRY_COMPARE_WITH_TIMEOUT(int(r.session.Status()), int(RecorderWaitConnect), TestSupport::ScaledMs(7000));
    const qint64 waited = rec.clock.elapsed() - rec.Requests("GET_PARAMETER").first().atMs;
    QVERIFY2(waited >= 4500, qPrintable(QString::number(waited)));
    // When the next keep-alive falls due, the session restarts instead of sending a second one.
    QCOMPARE(rec.Requests("GET_PARAMETER").size(), 1);
    // The limit leaves room for the redial delay on top of the whole new exchange.
    QTRY_COMPARE_WITH_TIMEOUT(int(r.session.Status()), int(RecorderRecording), TestSupport::ScaledMs(8000));
    QCOMPARE(rec.connections, 2);
}

// Supplies main() without a GUI application. The .moc file is included after it because the class
// with Q_OBJECT is defined in this source and not in a header; its generated code has to be
// compiled here, where the class is visible.
ZEDI_TEST_GUILESS_MAIN(TestRtsp)
#include "tst_rtsp.moc"
