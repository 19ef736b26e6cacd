/*
 * Drives the P1 terminal client, TerminalP1Processor, through its link life, decoding of received
 * frames, form download, setup chain and senders. Many tests build a Rig: a scripted peer on the
 * loopback that can answer, inject frames and record what it gets, a client with its files in a
 * temporary directory, and the client's collected log. The real-server tests dial a terminal
 * server process instead and are skipped where its binary is absent. Command ids count up from
 * 1001, so the order in which a test sends decides the ids it expects. Sentinel messages mark
 * where the effects of the step under test end.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"
#include "testsupport/mediaports.h"

#include <functional>
#include <memory>

#include "core/p1/terminalp1processor.h"
#include "protocols/p1/p1operatorcommands.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/longestpeermessage.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/timeoutscale.h"
#include "transport/qtpktclienttransport.h"
#include "transport/tpktframe.h"
#include "vexasimulator.h"

using namespace P1Protocol;
using TerminalP1Namespace::TerminalP1Processor;

// One sender call as a table value: the data function stores it and the test runs it on a linked
// client. The metatype declaration below lets QFETCH read it from a column.
typedef std::function<void(TerminalP1Processor&)> Operation;
Q_DECLARE_METATYPE(Operation)

namespace {

// Builds the packet a test expects or injects, with MID 0. fromHex skips characters that are not
// hex digits, so the rows put spaces between the fields of a body; "01 05000000" gives the same
// five bytes as "0105000000".
QByteArray Frame(quint16 code, quint32 cid, const QByteArray& hexBody)
{
    return BuildPacket(code, cid, 0, QByteArray::fromHex(hexBody));
}

// Turns a filled record into its packet, header included, through the record's own Write. The rows
// built this way exercise Write and the client's decoder together, where Frame spells the bytes
// out by hand.
template <typename Record>
QByteArray Bytes(const Record& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// A file that cannot be opened reads as empty, so a test comparing with non-empty content fails on
// an absent file without checking for it first.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stores a file that must be there before the client acts, such as the old form a refused download
// has to leave alone. The directory is made first because QFile::open does not create it. A short
// write counts as failure.
bool WriteAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A panel form of the given size (a widget, padded with a comment) that reads as plain XML.
QByteArray PlainForm(int size)
{
    // Head and tail are 65 and 10 bytes, so 75 is the smallest form; a smaller size asked for
    // still gives these 75. The padding goes inside the XML comment and holds no "--", which would
    // end the comment early.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<ui><widget class=\"QWidget\" name=\"p\"/>\n<!--";
    const QByteArray tail = "-->\n</ui>\n";
    QByteArray padding;
    // Numbered lines make the content differ along the form, so chunks stored in the wrong order
    // or twice do not compare equal. The loop may run past the size: for 100 it adds four lines of
    // 8 bytes, 32 where 25 are wanted.
    for (int line = 0; head.size() + padding.size() + tail.size() < size; ++line)
        padding += " line " + QByteArray::number(line) + "\n";
    // Brings the result to exactly the asked size, which the chunk and acknowledgement numbers of
    // the download tests rest on. The qMax keeps the length from going negative when size is below
    // head plus tail.
    padding.truncate(qMax(0, size - head.size() - tail.size()));
    return head + padding + tail;
}

// A client on its scripted peer, with the client's log lines.
struct Rig
{
    // The server side under the test's control. It stays idle until Listen, so tests that dial a
    // real server or feed the client directly carry it unused.
    P1ScriptedPeer peer;
    QTemporaryDir dir;
    // Level and text of each line in the order logged. The tests meet level 10 for sent commands,
    // 5 for frames that could not be used and 0 for failures such as a refused form.
    QList<QPair<int, QString>> log;
    // Declared after the peer, the directory and the log, so it is destroyed before them: its log
    // handler appends to the list and its files lie in the directory.
    std::unique_ptr<TerminalP1Processor> p1;

    // Makes the client without dialling; that waits for start(). Tests can therefore attach spies,
    // set members or write an old form file in between. The program directory must be set here,
    // before configFilePath() is used, so that the form lands in the temporary directory.
    void Create(const QString& address)
    {
        p1 = std::make_unique<TerminalP1Processor>(nullptr, address);
        p1->setProgramDirectory(dir.path());
        // The client itself is the context object, so the connection ends with it. The handler
        // holds the address of this Rig, which therefore must stay where it is once Create has
        // run.
        QObject::connect(p1.get(), &TerminalP1Processor::logMsg, p1.get(),
                         [this](int level, const QString& line) { log << qMakePair(level, line); });
    }
    // Connected, VER and PING received by the peer.
    bool Open(bool answerPing = true)
    {
        // Chosen before the client can connect, since its first PING follows at once. With false
        // the client never sees an answer and so does not ask for the form: the link carries VER
        // and PING and then stays quiet, which the frame-counting tests need.
        peer.SetAnswerPing(answerPing);
        if (!peer.Listen())
            return false;
        Create(peer.Address());
        p1->start();
        // WaitFor gives the index of the frame found, negative when none came in time. VER is sent
        // before PING, so once the PING is here both are, at indexes 0 and 1.
        return peer.WaitFor(P1_PING) >= 0;
    }
    // Counts over the whole log of this Rig, not since the last call. A test that expects another
    // such line asks for the earlier count plus one, or clears the log first.
    int Lines(const QString& prefix) const
    {
        int n = 0;
        for (const auto& line : log)
            n += line.second.startsWith(prefix) ? 1 : 0;
        return n;
    }
    bool WaitLines(const QString& prefix, int n, int timeoutMs)
    {
        // The condition is looked at before waiting, so lines already logged count. The event loop
        // runs meanwhile, which the client and the peer, both living in this thread, need to make
        // progress.
        return QTest::qWaitFor([&] { return Lines(prefix) >= n; }, timeoutMs);
    }
    // The lines at level 10, one for each command a sender reports. The sentinel of Flush goes
    // through sendPacket directly and adds none, so a test can compare the lines around a Flush
    // exactly.
    QStringList CommandLines() const
    {
        QStringList lines;
        for (const auto& line : log)
            if (line.first == 10)
                lines << line.second;
        return lines;
    }
    // On a real server: linked, the panel form received, every record the GUI's receiver decodes
    // collected below.
    QList<P1InfoChannel> infos;
    // The history of the link, not the present state: a channel that came up and went down has
    // both records here, and WaitSession searches them all.
    QList<P1StatusChannel> statuses;
    QList<P1StatusAddress> addresses;
    QList<QPair<uint, uint>> results; // command id, result code
    bool OpenOn(quint16 port)
    {
        // Connects the collectors before start(), so that records the server sends right at
        // link-up are not lost. The client is the context, as for the log.
        Create(QStringLiteral("127.0.0.1:%1").arg(port));
        QObject* p = p1.get();
        QObject::connect(p1.get(), &TerminalP1Processor::p1SessionInfo, p, [this](uint, P1InfoChannel rec) { infos << rec; });
        QObject::connect(p1.get(), &TerminalP1Processor::p1SessionStatus, p,
                         [this](uint, P1StatusChannel rec) { statuses << rec; });
        QObject::connect(p1.get(), &TerminalP1Processor::p1AddressStatus, p,
                         [this](uint, P1StatusAddress rec) { addresses << rec; });
        QObject::connect(p1.get(), &TerminalP1Processor::p1Error, p,
                         [this](uint cid, uint code, QString) { results << qMakePair(cid, code); });
        // Spied from before the start, then waited for: the signal tells that the form is stored,
        // so on true the link is up, the PING was answered and the download is over. A timeout
        // gives false.
        QSignalSpy reload(p1.get(), &TerminalP1Processor::guireloadrequired);
        p1->start();
        return reload.wait(TestSupport::ScaledMs(10000));
    }
    // Until an information of that kind for the session has come.
    bool WaitInfo(quint32 session, quint16 kind)
    {
        // Records that came before the call count too, so the order of the call and the arrival
        // does not matter. A test that needs a fresh record has to remember the list size instead.
        return QTest::qWaitFor([&] {
            for (const P1InfoChannel& info : infos)
                if (info.session == session && info.kind == kind)
                    return true;
            return false;
        }, TestSupport::EventWaitMs);
    }
    // The session of the channel once its status is sig (of that session, when given); 0 after the wait.
    quint32 WaitSession(quint32 channel, quint8 sig, quint32 session = 0)
    {
        // The last matching record wins. Because old records match as well, a test waiting for the
        // end of one session passes its number; otherwise an earlier session on the same channel
        // would satisfy it at once.
        quint32 found = 0;
        QTest::qWaitFor([&] {
            for (const P1StatusChannel& st : statuses)
                if (st.channel == channel && st.sigStatus == sig && (session == 0 || st.session == session))
                    found = st.session;
            return found != 0;
        }, TestSupport::ScaledMs(10000));
        return found;
    }
    // Frames the peer got up to (not including) a sentinel sent after them.
    QList<QByteArray> Flush()
    {
        // A frame code and id that the tests do not use otherwise. TCP keeps the order, so when
        // this frame has reached the peer, whatever the client sent before it has too; "nothing
        // was sent" can be shown without a fixed delay.
        const int sentinelCid = 0x5E47;
        p1->sendPacket(99, sentinelCid, QByteArray());
        const int at = peer.WaitFor(99);
        // If the sentinel did not come, everything received is returned, so the caller's
        // comparison shows what was there.
        QList<QByteArray> frames = peer.Received().mid(0, at < 0 ? peer.Received().size() : at);
        // Clears the sentinel too, so the next Flush cannot find the old one and end too soon.
        // Indexes given to the peer's WaitFor start again at 0 after this.
        peer.ClearReceived();
        return frames;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first and
// cleanupTestCase last; a slot ending in _data fills the table and its partner runs once for each
// row. The tests keep their state in local objects, apart from the one server shared by the
// session control rows.
class TestTerminalP1 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void addressSplit_data();
    void addressSplit();
    void commandIds();
    void linkUpSendsVersionPingAndOneFormRequest();
    void unreachableServerRedialsEveryThreeSeconds();
    void linkLostBeforePingAnswerRedials();
    void establishedLinkLostRedialsAtKeepAliveTick();
    void startAndStop();
    void receivedRecords_data();
    void receivedRecords();
    void brokenFramesAreLoggedAndDropped_data();
    void brokenFramesAreLoggedAndDropped();
    void formDownloadInChunks_data();
    void formDownloadInChunks();
    void formDownloadRefusesWhatItWasNotAskedFor();
    void formDownloadThatCannotEndEndsTheUpdate_data();
    void formDownloadThatCannotEndEndsTheUpdate();
    void setupChainWithoutTheFormAsksForIt();
    void garbageCompressedFormKeepsOldFile_data();
    void garbageCompressedFormKeepsOldFile();
    void setupChain_data();
    void setupChain();
    void sendOperations_data();
    void sendOperations();
    void nothingSentWhileLinkIsDown();
    void textsCutAtCharacterBoundary();
    void tooLongFrameIsRefused();
    void pingGoesWhateverItsTexts_data();
    void pingGoesWhateverItsTexts();
    void realTerminalServerDeliversForm();
    void realTerminalServerEchoesIndicatorFlags();
    void realTerminalServersCarryTextMessages();
    void realTerminalServerAnswersSessionControls_data();
    void realTerminalServerAnswersSessionControls();
    void realTerminalServerDrivesTheOperatorDevice();
    void cleanupTestCase();

private:
    // One real server for the rows of a table, started by the first.
    std::unique_ptr<TerminalServerRun> m_server;
};

// QSignalSpy stores signal arguments as QVariant and can do so only for types known to the
// meta-type system by name, so the record types carried by the client's signals are registered
// before any test makes a spy.
void TestTerminalP1::initTestCase()
{
    qRegisterMetaType<P1StatusAddress>();
    qRegisterMetaType<P1MSGNetworkStatus>();
    qRegisterMetaType<P1StatusChannel>();
    qRegisterMetaType<P1InfoChannel>();
    qRegisterMetaType<P1MSGGuiStatusIndicator>();
    qRegisterMetaType<P1MSGDevCtlStatus>();
    qRegisterMetaType<P1MSGDevCtlInfo>();
}

// Without a colon the port is 37000. With a colon, whatever follows is taken as a number, and an
// empty or non-numeric port gives 0, not the default.
void TestTerminalP1::addressSplit_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("no colon") << "127.0.0.1" << "127.0.0.1" << 37000;
    QTest::newRow("port") << "127.0.0.1:4000" << "127.0.0.1" << 4000;
    QTest::newRow("empty port") << "127.0.0.1:" << "127.0.0.1" << 0;
    QTest::newRow("not a number") << "127.0.0.1:abc" << "127.0.0.1" << 0;
}

// The address is split in the constructor, so host and port can be read without starting. No
// transport exists until start(), which the last check holds.
void TestTerminalP1::addressSplit()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    TerminalP1Processor p1(nullptr, address);
    QCOMPARE(p1.serverHost, host);
    QCOMPARE(int(p1.serverPort), port);
    QVERIFY(!p1.transport);
}

// Uses an unanswered link, since a PING answer would make the client request the form and take an
// id of its own between the ones counted here.
void TestTerminalP1::commandIds()
{
    Rig rig;
    QVERIFY(rig.Open(false));
    // VER and PING took 1001 and 1002 at link-up.
    QCOMPARE(rig.p1->nextCommandId(), 1003u);
    QCOMPARE(rig.p1->nextCommandId(), 1004u);
    // The running link is dropped and dialled again, and the new one sends its own VER and PING:
    // 1005 and 1006, after the 1003 and 1004 taken by hand. The next free id is then 1007.
    rig.p1->start();
    // Searches from the frames already received, so the first link's PING does not end the wait.
    QVERIFY(rig.peer.WaitFor(P1_PING, 5000, rig.peer.Received().size()) >= 0);
    // A new connection keeps counting.
    QCOMPARE(rig.p1->nextCommandId(), 1007u);
}

// Follows a normal link-up: VER and PING go out on connecting, and the first PING answer brings
// the request for the form and starts the keep-alive timer.
void TestTerminalP1::linkUpSendsVersionPingAndOneFormRequest()
{
    Rig rig;
    // Made before the link opens, so a drop at any moment of the test is counted.
    QSignalSpy lost(&rig.peer, &P1ScriptedPeer::ClientDisconnected);
    QVERIFY(rig.Open(true));
    QVERIFY(rig.peer.WaitFor(P1_UI_SETUP) >= 0);
    const QList<QByteArray> frames = rig.peer.Received();
    // Exactly three: a second request for the form, or an acknowledgement without a chunk, would
    // show here.
    QCOMPARE(frames.size(), 3);
    P1CMDGuiVersion version;
    QVERIFY(P1CMDGuiVersion::Read(frames.at(0), version));
    QCOMPARE(version.head.code, quint16(P1_VER));
    QCOMPARE(version.head.cid, 1001u);
    QCOMPARE(version.head.mid, 0u);
    QCOMPARE(version.is64bit, quint8(1));
    QCOMPARE(version.debug, quint8(0));
    // 3075 is the little-endian 30000, 03 the flags and 0000 the byte count of an empty operator
    // text. There is no refer text, so its count is left out as well.
    QCOMPARE(frames.at(1), Frame(P1_PING, 1002, "3075030000"));
    // A request for the form is a P1_UI_SETUP frame with an empty body. The acknowledgements share
    // the code but carry four bytes, which is how the tests tell the two apart.
    QCOMPARE(frames.at(2), Frame(P1_UI_SETUP, 1003, ""));
    QVERIFY(rig.Lines("P1Processor connected to 127.0.0.1:") == 1);
    QVERIFY(rig.CommandLines().value(0).startsWith("CMD: VER c=1001 ver="));
    QCOMPARE(rig.CommandLines().value(1), QString("CMD: PING c=1002 s=3, n=30000, r=, i="));

    // Further PING answers fetch nothing more.
    QVERIFY(rig.p1->sendPing("Operator  One"));
    // The search starts at index 3, behind the VER, PING and form request of the link-up, so the
    // PING found is the one just sent.
    QVERIFY(rig.peer.WaitFor(P1_PING, 5000, 3) >= 0);
    rig.Flush();
    QVERIFY(rig.peer.ReceivedWithCode(P1_UI_SETUP).isEmpty());
    // The timer id is 0 until the link has had a PING answer, as linkLostBeforePingAnswerRedials
    // shows.
    QVERIFY(rig.p1->timerId > 0);
    QCOMPARE(lost.count(), 0);
}

// A refused connection is reported once, then retried quietly: each later attempt logs its
// reconnect line but neither a new "disconnected" line nor another netDisconnected signal.
void TestTerminalP1::unreachableServerRedialsEveryThreeSeconds()
{
    Rig rig;
    // A port on which nothing listens, so the connection is refused. The same number is used
    // later, when the peer starts to listen there.
    const quint16 port = FreeTcpPort();
    QVERIFY(port != 0);
    rig.Create(QStringLiteral("127.0.0.1:%1").arg(port));
    QSignalSpy down(rig.p1.get(), &TerminalP1Processor::netDisconnected);
    QElapsedTimer clock;
    clock.start();
    rig.p1->start();
    QVERIFY(rig.WaitLines("P1Processor disconnected", 1, 2000));
    QVERIFY(rig.WaitLines("P1Processor timer reconnect...", 1, 4000));
    const qint64 first = clock.elapsed();
    // The interval is 3000 ms. The window allows 200 ms below it for coarse timers and 800 ms
    // above it for the refused connection and a busy machine.
    QVERIFY2(first >= 2800 && first < 3800, qPrintable(QString::number(first)));
    QVERIFY(rig.WaitLines("P1Processor timer reconnect...", 2, 4000));
    // Measured from the first reconnect line, so the second interval is judged on its own and the
    // time of the first dial does not count twice.
    const qint64 second = clock.elapsed() - first;
    QVERIFY2(second >= 2800 && second < 3800, qPrintable(QString::number(second)));
    QCOMPARE(rig.Lines("P1Processor disconnected"), 1);
    QCOMPARE(down.count(), 1);

    // Once the server is there, the next attempt connects.
    QVERIFY(rig.peer.Listen(port));
    // Four seconds cover one whole retry interval, since the peer may have begun to listen just
    // after an attempt failed.
    QVERIFY(rig.peer.WaitFor(P1_PING, 4000) >= 0);
    QCOMPARE(rig.peer.Connections(), 1);
}

// A link lost before it was ever answered has no keep-alive timer to lean on, so the disconnection
// itself starts the retry timer and the client is back after about three seconds.
void TestTerminalP1::linkLostBeforePingAnswerRedials()
{
    Rig rig;
    QVERIFY(rig.Open(false));
    // Connected but unanswered: no timer is running yet. That makes the check after the drop
    // meaningful.
    QCOMPARE(rig.p1->timerId, 0);
    QSignalSpy down(rig.p1.get(), &TerminalP1Processor::netDisconnected);
    rig.peer.DropClients();
    QVERIFY(QTest::qWaitFor([&] { return down.count() == 1; }, TestSupport::ScaledMs(2000)));
    QVERIFY(rig.p1->timerId > 0);
    QVERIFY(QTest::qWaitFor([&] { return rig.peer.Connections() == 2; }, TestSupport::ScaledMs(4500)));
    // Indexes 0 and 1 are the first link's VER and PING, so a VER from index 2 on belongs to the
    // second link.
    QVERIFY(rig.peer.WaitFor(P1_VER, 2000, 2) >= 0);
}

// An answered link has its keep-alive timer running, and a loss leaves the redial to that timer's
// next tick, about ten seconds after it started, instead of the three seconds of an unanswered
// link.
void TestTerminalP1::establishedLinkLostRedialsAtKeepAliveTick()
{
    Rig rig;
    QVERIFY(rig.Open(true));
    QVERIFY(rig.peer.WaitFor(P1_UI_SETUP) >= 0);
    // Started when the form request reaches the peer. The client sends that on the PING answer,
    // which also starts its timer, so this clock begins only slightly after the timer does.
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    QSignalSpy down(rig.p1.get(), &TerminalP1Processor::netDisconnected);
    rig.peer.DropClients();
    QVERIFY(QTest::qWaitFor([&] { return down.count() == 1; }, TestSupport::ScaledMs(2000)));
    QCOMPARE(rig.Lines("P1Processor disconnected"), 1);
    // Cleared on the loss; left set, the new link would take the form as already requested and not
    // ask again.
    QVERIFY(!rig.p1->configRequested);
    // No attempt before the keep-alive tick, then one at once.
    QVERIFY(QTest::qWaitFor([&] { return rig.peer.Connections() == 2; }, TestSupport::ScaledMs(12000)));
    const qint64 redial = sinceAnswer.elapsed();
    // Lower and upper bound of a ten second tick: below 9000 ms the client would have dialled
    // without waiting for it, and from 11500 ms on it would have let the tick pass.
    QVERIFY2(redial >= 9000 && redial < 11500, qPrintable(QString::number(redial)));
    QCOMPARE(down.count(), 1);
    // The new link asks for the form again after its first PING answer.
    QVERIFY(rig.peer.WaitFor(P1_UI_SETUP, 3000, 4) >= 0);
}

// start(false) leaves a running link as it is, while start(true) stops it and dials again. stop()
// reports itself once and has no effect on a client already stopped.
void TestTerminalP1::startAndStop()
{
    Rig rig;
    QVERIFY(rig.Open(false));
    QSignalSpy stopped(rig.p1.get(), &TerminalP1Processor::stopped);
    // Kept to compare the address: the same transport object after start(false) shows that the
    // link was not rebuilt.
    QTPKTClientTransport* first = rig.p1->transport;
    rig.p1->start(false);
    QCOMPARE(rig.p1->transport, first);
    QCOMPARE(stopped.count(), 0);
    rig.p1->start(true);
    // The restart goes through a stop, so the signal comes once here and a second time with the
    // explicit stop() below.
    QCOMPARE(stopped.count(), 1);
    QVERIFY(QTest::qWaitFor([&] { return rig.peer.Connections() == 2; }, TestSupport::EventWaitMs));
    rig.p1->stop();
    QCOMPARE(stopped.count(), 2);
    QVERIFY(!rig.p1->transport);
    QCOMPARE(rig.p1->timerId, 0);
    rig.p1->stop();
    QCOMPARE(stopped.count(), 2);
    // Without a transport sendPing reports false instead of queueing the text for a later link.
    QVERIFY(!rig.p1->sendPing("-"));
}

// One packet for each record the client turns into a signal, with the signal's name. The number in
// a row's name is the packet code, and each record has its own command id, so a signal carrying
// another packet's id would be noticed.
void TestTerminalP1::receivedRecords_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("signal");

    P1StatusAddress address;
    address.head.cid = 71;
    address.address = "sip:1001@10.0.0.1";
    address.status = AS_INCOMING_CALL;
    QTest::newRow("4 address") << Bytes(address) << "p1AddressStatus";
    P1MSGNetworkStatus network;
    network.head.cid = 72;
    network.name = "eth0";
    QTest::newRow("6 network") << Bytes(network) << "p1NetworkStatus";
    P1StatusChannel session;
    session.head.cid = 73;
    session.session = 5;
    session.caller = "a";
    session.called = "b";
    QTest::newRow("11 session status") << Bytes(session) << "p1SessionStatus";
    P1InfoChannel info;
    info.head.cid = 74;
    // The kind selects which of the record's fields are written, so it has to be set along with
    // the value it belongs to.
    info.kind = INFO_HOLD;
    info.hold = 1;
    QTest::newRow("13 session info") << Bytes(info) << "p1SessionInfo";
    P1MSGDevCtlStatus devStatus;
    devStatus.head.cid = 75;
    devStatus.device = "usb0";
    QTest::newRow("14 device status") << Bytes(devStatus) << "p1DevCtlStatus";
    P1MSGDevCtlInfo devInfo;
    devInfo.head.cid = 76;
    devInfo.device = "usb0";
    devInfo.event = 2;
    devInfo.values = QByteArray(1, 1);
    QTest::newRow("15 device info") << Bytes(devInfo) << "p1DevCtlInfo";
    P1MSGGuiStatusIndicator gui;
    gui.head.cid = 77;
    gui.kind = GI_REFER;
    gui.text = "x";
    QTest::newRow("20 gui status") << Bytes(gui) << "p1GuiStatus";
    // Result code 7 in four bytes, then the text in UTF-8. The text ends at the zero byte: the ff
    // behind it must not show up in the signal.
    QTest::newRow("3 result") << Frame(P1_RESULT, 78, "07000000" + QByteArray("Сессия").toHex() + "00ff")
                              << "p1Error";
}

// Spies on all the client's p1 signals at once and injects one packet, so that the expected signal
// must come once and the others not at all.
void TestTerminalP1::receivedRecords()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, signal);
    Rig rig;
    QVERIFY(rig.Open(false));
    QMap<QString, QSharedPointer<QSignalSpy>> spies;
    const QMetaObject* meta = rig.p1->metaObject();
    // Starting at methodOffset() leaves out the methods inherited from the base class, such as
    // destroyed() of QObject.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // The "2" in front of the signature is the mark that the SIGNAL() macro adds and that
        // QSignalSpy expects in a string signature.
        if (method.methodType() == QMetaMethod::Signal && method.name().startsWith("p1"))
            spies.insert(QString::fromLatin1(method.name()),
                         QSharedPointer<QSignalSpy>::create(rig.p1.get(), ("2" + method.methodSignature()).constData()));
    }
    // As many signals as the table has rows. A new p1 signal makes this fail until the number is
    // raised, a reminder to give it a row.
    QCOMPARE(spies.size(), 8);
    QVERIFY(rig.peer.Inject(packet));
    QVERIFY(QTest::qWaitFor([&] { return spies.value(signal)->count() == 1; }, TestSupport::EventWaitMs));
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QCOMPARE(it.value()->count(), it.key() == signal ? 1 : 0);
    // The first argument is the command id, which a packet holds in the four bytes after its
    // two-byte code.
    QCOMPARE(spies.value(signal)->at(0).at(0).toUInt(), readUInt32LE(packet, 2));
    if (signal == "p1Error") {
        QCOMPARE(spies.value(signal)->at(0).at(1).toUInt(), 7u);
        QCOMPARE(spies.value(signal)->at(0).at(2).toString(), QString("Сессия"));
    }
    if (signal == "p1AddressStatus")
        QCOMPARE(spies.value(signal)->at(0).at(1).value<P1StatusAddress>().address, QByteArray("sip:1001@10.0.0.1"));
}

// Frames that give no signal, only one log line. The line quotes code, CID and MID from the header
// and the length of the body, so the rows pick different ids.
void TestTerminalP1::brokenFramesAreLoggedAndDropped_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("line");
    // Nine bytes, one fewer than the header takes. No field can be quoted from it, so the line
    // names just the length.
    QTest::newRow("short") << QByteArray::fromHex("000001000000000000") << "ERROR: Wrong P1 packet received with length 9";
    QTest::newRow("unknown code") << Frame(7, 12, "0102")
                                  << "ERROR: Unknown P1 packet received [code=7, CID=12, MID=0, len=2]";
    // Session status cut inside its caller string: the called string's count is missing.
    P1StatusChannel session;
    session.head.cid = 13;
    session.caller = "caller";
    const QByteArray full = Bytes(session);
    // 10 header bytes, 13 for the fixed fields, 2 for the caller's count and 3 of its 6
    // characters: the cut is at 28, so the logged body length is 18. A change to the fields in
    // front of the caller has to be followed here.
    const int callerEnd = P1HeaderSize + 1 + 4 + 4 + 1 + 1 + 1 + 1 + 2 + 3;
    QTest::newRow("truncated session status")
        << full.left(callerEnd) << QString("ERROR: packet decoding failed [code=11, CID=13, MID=0, len=%1]").arg(callerEnd - 10);
    // A result code takes four bytes and two are given, so the frame is refused instead of being
    // read as code 1.
    QTest::newRow("result without a whole code") << Frame(P1_RESULT, 14, "0100")
                                                 << "ERROR: packet decoding failed [code=3, CID=14, MID=0, len=2]";
    // Not broken, but logged alike and never signalled.
    QTest::newRow("opind") << Frame(P1_CFG, 15, "05") << "OPIND: [CID=15, ind=5]";
    QTest::newRow("opind without byte") << Frame(P1_CFG, 15, "")
                                        << "ERROR: packet decoding failed [code=5, CID=15, MID=0, len=0]";
    // The kind field holds 0x0019, which is 25, with an empty value behind it. The length is
    // consistent; the kind alone makes the decoder refuse it.
    QTest::newRow("info kind too large") << Frame(P1_SESSION_INFO, 16, "02050000001900" "0000")
                                         << "ERROR: packet decoding failed [code=13, CID=16, MID=0, len=9]";
}

// The counterpart of receivedRecords: it spies on every signal the client declares itself except
// logMsg, so neither a record signal nor one of the link or reload signals may come.
void TestTerminalP1::brokenFramesAreLoggedAndDropped()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, line);
    Rig rig;
    QVERIFY(rig.Open(false));
    int emitted = 0;
    const QMetaObject* meta = rig.p1->metaObject();
    // Made after the link-up, so the signals of connecting are not counted.
    QList<QSharedPointer<QSignalSpy>> spies;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() != "logMsg")
            spies << QSharedPointer<QSignalSpy>::create(rig.p1.get(), ("2" + method.methodSignature()).constData());
    }
    QVERIFY(rig.peer.Inject(packet));
    // The line is logged when the frame has been handled, so after this wait the signal counts are
    // final.
    QVERIFY(QTest::qWaitFor([&] { return rig.Lines(line) == 1; }, TestSupport::EventWaitMs));
    for (const auto& spy : spies)
        emitted += spy->count();
    QCOMPARE(emitted, 0);
    // Unusable frames are logged at level 5, unlike the level 0 of a failed form.
    QCOMPARE(rig.log.last().first, 5);
}

// An acknowledgement tells the bytes received so far, not the size of its chunk. Chunks hold 30720
// bytes, so 70000 come as 30720, 30720 and 8560 and are acknowledged as 30720, 61440 and 70000.
void TestTerminalP1::formDownloadInChunks_data()
{
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<quint32>>("acks");
    const QByteArray plain = PlainForm(70000);
    QTest::newRow("plain, three chunks") << plain << plain << QList<quint32>{30720, 61440, 70000};
    const QByteArray small = PlainForm(100);
    QTest::newRow("plain, one chunk") << small << small << QList<quint32>{100};
    // The compressed form travels as it is and is unpacked by the client: the acknowledgement
    // counts the compressed bytes, while the file holds the plain form.
    const QByteArray compressed = qCompress(PlainForm(50000));
    // The row expects a single acknowledgement, so the compressed data has to fit in one chunk.
    QVERIFY(compressed.size() < 30720);
    QTest::newRow("compressed") << compressed << PlainForm(50000) << QList<quint32>{quint32(compressed.size())};
}

// Downloads a form from the scripted peer from the request to the stored file, and then checks
// that the client's download state is back to its start.
void TestTerminalP1::formDownloadInChunks()
{
    QFETCH(QByteArray, served);
    QFETCH(QByteArray, stored);
    QFETCH(QList<quint32>, acks);
    Rig rig;
    rig.peer.SetForm(served);
    QVERIFY(rig.peer.Listen());
    rig.Create(rig.peer.Address());
    QSignalSpy reload(rig.p1.get(), &TerminalP1Processor::guireloadrequired);
    // Set by hand so that the check at the end can see the finished download clear it.
    rig.p1->reloadPending = true;
    rig.p1->start();
    QVERIFY(reload.wait(5000));
    QList<quint32> seen;
    for (const QByteArray& packet : rig.peer.ReceivedWithCode(P1_UI_SETUP)) {
        // Passes over the request itself, whose body is empty, and keeps the acknowledgements with
        // their four-byte count.
        if (packet.size() == P1HeaderSize + 4) {
            // The acknowledgements carry the id of the request, 1003 after VER and PING, and take
            // no new ones.
            QCOMPARE(readUInt32LE(packet, 2), 1003u);
            seen << readUInt32LE(packet, P1HeaderSize);
        }
    }
    QCOMPARE(seen, acks);
    QCOMPARE(ReadAll(rig.p1->configFilePath()), stored);
    QVERIFY(rig.p1->configFilePath().endsWith("/config/terminalgui.ui"));
    QVERIFY(rig.p1->configBuffer.isEmpty());
    QVERIFY(!rig.p1->reloadPending);
    // A short run of the event loop, so that a second reload signal for the same form would be
    // counted.
    QTest::qWait(50);
    QCOMPARE(reload.count(), 1);
}

namespace {

// Takes the command id, the chunk's number, the number of chunks, the total size and the data.
// With no data it is the frame that ends a transfer.
const auto FormChunk = P1Records::formChunk;

// 37 bytes that the client accepts as a configuration. The content has to pass that check, since a
// form that does not is refused at the end of the transfer and not stored.
const QByteArray wholeForm = "<terminal><configuration/></terminal>";

} // namespace

// Feeds frames straight into the receive slot of a client that is never started, so their order
// and content are fully under control and no peer takes part.
void TestTerminalP1::formDownloadRefusesWhatItWasNotAskedFor()
{
    Rig rig;
    rig.Create("127.0.0.1:1");
    QSignalSpy reload(rig.p1.get(), &TerminalP1Processor::guireloadrequired);
    QSignalSpy failed(rig.p1.get(), &TerminalP1Processor::guireloadfailed);
    // Stands for a request made under this id; only frames carrying it belong to the transfer.
    rig.p1->configCid = 500;
    const quint32 total = quint32(wholeForm.size());

    // Another request's frames are passed over; the transfer asked for goes on.
    rig.p1->onTCPServerDataReceived(FormChunk(501, 1, 1, total, wholeForm));
    QVERIFY(rig.p1->configBuffer.isEmpty());
    // A stale part is dropped by a new first chunk; the empty frame stores only a whole form.
    rig.p1->onTCPServerDataReceived(FormChunk(500, 1, 2, total, "stale"));
    // The part is kept although its 5 bytes are not a form: content is judged when the transfer
    // ends.
    QCOMPARE(rig.p1->configBuffer, QByteArray("stale"));
    // Number 1 starts the buffer afresh, which removes "stale". Appended instead, it would put 5
    // wrong bytes in front and run past the total of 37.
    rig.p1->onTCPServerDataReceived(FormChunk(500, 1, 2, total, wholeForm.left(5)));
    rig.p1->onTCPServerDataReceived(FormChunk(500, 2, 2, total, wholeForm.mid(5)));
    QCOMPARE(rig.p1->configBuffer, wholeForm);
    // All bytes are here, yet nothing is on disk: the file is written at the end frame, so a
    // transfer that breaks off leaves the old form.
    QVERIFY(!QFile::exists(rig.p1->configFilePath()));
    // Empty data makes this the end frame, although its number is 1: it must close the transfer
    // and not clear the buffer as a first chunk would.
    rig.p1->onTCPServerDataReceived(FormChunk(500, 1, 2, total, ""));
    QCOMPARE(reload.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(ReadAll(rig.p1->configFilePath()), wholeForm);

    // A frame too short for the chunk head is ignored.
    rig.p1->onTCPServerDataReceived(Frame(P1_UI_SETUP, 500, "0100000001"));
    // Still the counts from before: a frame that cannot be read neither stores a form again nor
    // fails the update.
    QCOMPARE(reload.count(), 1);
    QCOMPARE(failed.count(), 0);
}

// Three ways for a transfer to become hopeless: announced too large, more data than announced, and
// ended early. Each row gives the frames and the one line expected both in the log and in the
// failure signal.
void TestTerminalP1::formDownloadThatCannotEndEndsTheUpdate_data()
{
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<QString>("line");
    const quint32 total = quint32(wholeForm.size());
    // One byte above the limit of 67108864, which is 64 MiB. The announced total decides, before
    // any data is kept, so the small chunk does not matter.
    QTest::newRow("total too large") << QByteArrayList{FormChunk(500, 1, 1, TerminalP1Processor::MaxConfigSize + 1, wholeForm)}
                                     << "Receiving config: total size 67108865 bytes too large, ignored";
    // The chunk has 37 bytes against an announced total of 8.
    QTest::newRow("frame past the total") << QByteArrayList{FormChunk(500, 1, 1, 8, wholeForm)}
                                          << "Receiving config: frame 1 goes beyond the total size, ignored";
    // The first half brings 5 bytes and the end frame follows, so the line reads "5 of 37 bytes".
    QTest::newRow("end frame after a part")
        << QByteArrayList{FormChunk(500, 1, 2, total, wholeForm.left(5)), FormChunk(500, 2, 2, total, "")}
        << QStringLiteral("Receiving config: error: the transfer ended at 5 of %1 bytes, the old one is kept").arg(total);
}

// A transfer that can no longer end in a stored form ends as a failed one at once, logged at
// level 0: the rest of it is passed over, the old file stays, and the next request's form is stored.
void TestTerminalP1::formDownloadThatCannotEndEndsTheUpdate()
{
    QFETCH(QByteArrayList, frames);
    QFETCH(QString, line);
    Rig rig;
    rig.Create("127.0.0.1:1");
    // Begins like a form but is none, so it can be told from anything a transfer would store.
    QVERIFY(WriteAll(rig.p1->configFilePath(), "<?xml old form"));
    QSignalSpy reload(rig.p1.get(), &TerminalP1Processor::guireloadrequired);
    QSignalSpy failed(rig.p1.get(), &TerminalP1Processor::guireloadfailed);
    rig.p1->configCid = 500;
    for (const QByteArray& frame : frames)
        rig.p1->onTCPServerDataReceived(frame);
    QCOMPARE(failed.count(), 1);
    // The signal carries the same text as the log, so whoever shows the failure needs no wording
    // of its own.
    QCOMPARE(failed.first().first().toString(), line);
    QVERIFY(!rig.log.isEmpty());
    QCOMPARE(rig.log.last(), qMakePair(0, line));
    QVERIFY(rig.p1->configBuffer.isEmpty());
    // The rest of the transfer is no longer taken.
    const quint32 total = quint32(wholeForm.size());
    rig.p1->onTCPServerDataReceived(FormChunk(500, 1, 1, total, wholeForm));
    rig.p1->onTCPServerDataReceived(FormChunk(500, 2, 1, total, ""));
    // These frames alone would make a complete, valid form. They carry the id of the failed
    // transfer, so neither a reload nor a second failure may follow.
    QCOMPARE(reload.count(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(ReadAll(rig.p1->configFilePath()), QByteArray("<?xml old form"));
    // A new request's form is stored.
    rig.p1->configCid = 501;
    rig.p1->onTCPServerDataReceived(FormChunk(501, 1, 1, total, wholeForm));
    rig.p1->onTCPServerDataReceived(FormChunk(501, 2, 1, total, ""));
    QCOMPARE(reload.count(), 1);
    QCOMPARE(ReadAll(rig.p1->configFilePath()), wholeForm);
}

// Forms that arrive whole but must not replace the stored one, with the reason the log has to
// name.
void TestTerminalP1::garbageCompressedFormKeepsOldFile_data()
{
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QString>("reason");
    // The length is given because the data begins with zero bytes, at which a C string would end.
    // In the layout qCompress writes, the first four bytes tell the unpacked size, here 0x1000 or
    // 4096, but no zlib stream follows.
    QTest::newRow("no zlib stream") << QByteArray("\x00\x00\x10\x00garbage that is no zlib stream", 34)
                                    << "is neither a form nor compressed";
    // Unpacks and reads as XML, so it fails on its content. The next row brings the same text
    // unpacked and must get the same reason.
    QTest::newRow("compressed, no panel") << qCompress(QByteArray("<?xml version=\"1.0\"?><html/>"))
                                          << "holds neither a panel form nor a configuration";
    QTest::newRow("plain xml, no panel") << QByteArray("<?xml version=\"1.0\"?><html/>")
                                         << "holds neither a panel form nor a configuration";
    // A tree parse of it would hold the GUI thread for minutes.
    QTest::newRow("compressed, nested 4,000 deep")
        << qCompress("<?xml version=\"1.0\"?><terminal><configuration/>"
                     + QByteArray("<termpanel x=\"1\" y=\"2\" w=\"3\" h=\"4\">").repeated(3998)
                     + QByteArray("</termpanel>").repeated(3998) + "</terminal>")
        << "holds elements nested more than 256 deep, the old one is kept";
}

// Runs the whole download against the peer, so the refusal comes from the client's own end of
// transfer and not from a hand-fed frame.
void TestTerminalP1::garbageCompressedFormKeepsOldFile()
{
    QFETCH(QByteArray, served);
    QFETCH(QString, reason);
    Rig rig;
    rig.peer.SetForm(served);
    QVERIFY(rig.peer.Listen());
    rig.Create(rig.peer.Address());
    QVERIFY(WriteAll(rig.p1->configFilePath(), "<?xml old form"));
    QSignalSpy reload(rig.p1.get(), &TerminalP1Processor::guireloadrequired);
    QSignalSpy failed(rig.p1.get(), &TerminalP1Processor::guireloadfailed);
    QElapsedTimer timer;
    timer.start();
    rig.p1->start();
    QVERIFY(rig.WaitLines("Receiving config: error", 1, 5000));
    QCOMPARE(failed.count(), 1);
    // Bounds the time for all rows but is there for the deeply nested one: the nesting has to be
    // noticed without building the element tree.
    QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(3000), qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(rig.log.last().first, 0);
    QVERIFY2(rig.log.last().second.contains(reason), qPrintable(rig.log.last().second));
    // No reload is offered for a refused form; the old file stays in use and on disk.
    QCOMPARE(reload.count(), 0);
    QCOMPARE(ReadAll(rig.p1->configFilePath()), QByteArray("<?xml old form"));
    QVERIFY(rig.p1->configBuffer.isEmpty());
}

// Type 0 stands for the channels, 1 for the panel form and 2 for the voices. The reload is offered
// once 0 and 1 are both pending: after the third notice for 1, 2, 0 but after the second for 0, 1,
// 2. Applying has a fixed order, voices, channels, form, whatever the order of the notices. The
// arrays give their length because they contain zero bytes.
void TestTerminalP1::setupChain_data()
{
    QTest::addColumn<QByteArray>("announced");   // pending setup types in the order reported
    QTest::addColumn<int>("offeredAfter");       // announcements until the reload is offered
    QTest::addColumn<QByteArray>("applied");     // the setup types applied, in order
    // A push: panel form, voices, channels.
    QTest::newRow("push with voices") << QByteArray("\1\2\0", 3) << 3 << QByteArray("\2\0\1", 3);
    // A push without voice files never announces them.
    QTest::newRow("push without voices") << QByteArray("\1\0", 2) << 2 << QByteArray("\0\1", 2);
    // What the server held, announced again on a new link: channels, panel form, voices.
    QTest::newRow("held after reconnection") << QByteArray("\0\1\2", 3) << 2 << QByteArray("\2\0\1", 3);
}

// Plays the server's side of an update: notices with status 1 announce what is pending, and after
// applyPendingSetup() a notice with status 0 tells that a type is done, on which the client orders
// the next.
void TestTerminalP1::setupChain()
{
    QFETCH(QByteArray, announced);
    QFETCH(int, offeredAfter);
    QFETCH(QByteArray, applied);
    Rig rig;
    QVERIFY(rig.Open(false));
    QSignalSpy pending(rig.p1.get(), &TerminalP1Processor::guireloadpending);
    // The QVERIFY returns from the lambda alone; a failure is recorded, but the test goes on to
    // its next step.
    auto setup = [&](quint8 type, quint8 status) { QVERIFY(rig.peer.Inject(P1Records::setupNotice(type, status))); };
    // Removes the VER and PING of the link-up, so the frames compared at the end begin with those
    // of the update.
    rig.Flush();
    // Ignored: without a status, and with an unknown type.
    QVERIFY(rig.peer.Inject(Frame(P1_CONFIGURE_OPERATION, 9, "01")));
    // Types 3 and 7 are unknown, and each gets its own log line whatever its status. The count of
    // 2 further down shows that the frame without a status is not among them.
    setup(3, 1);
    setup(7, 0);
    for (int i = 0; i < announced.size(); ++i) {
        setup(quint8(announced.at(i)), 1);
        QVERIFY(rig.WaitLines(QStringLiteral("Setup changed, type=%1, status=1").arg(int(announced.at(i))), 1, 3000));
        // The offer comes with the notice that completes the pair and is not repeated for later
        // ones. In the row 0, 1, 2 it is there at the second notice and the third adds nothing.
        QCOMPARE(pending.count(), i + 1 >= offeredAfter ? 1 : 0);
    }
    QCOMPARE(rig.Lines("Setup changed: unknown type"), 2);
    QVERIFY(rig.p1->reloadPending);

    // Orders the first type only. The others follow one at a time as the notices below report each
    // done, so the notices must come in the applied order.
    rig.p1->applyPendingSetup();
    for (char type : applied) {
        setup(quint8(type), 0);
        QVERIFY(rig.WaitLines(QStringLiteral("Setup changed, type=%1, status=0").arg(int(type)), 1, 3000));
    }
    // Logged when the form, the last of the chain, is reported done. After this line the request
    // has been issued and Flush will find it.
    QVERIFY(rig.WaitLines("Requesting new configuration...", 1, 3000));
    const QList<QByteArray> frames = rig.Flush();
    // One PING first, one order for each applied type, and the request for the form last.
    QCOMPARE(frames.size(), applied.size() + 2);
    QCOMPARE(readUInt16LE(frames.at(0), 0), quint16(P1_PING));
    for (int i = 0; i < applied.size(); ++i) {
        QCOMPARE(readUInt16LE(frames.at(i + 1), 0), quint16(P1_SETUP_APPLY));
        QCOMPARE(frames.at(i + 1).mid(P1HeaderSize), applied.mid(i, 1));
    }
    // The frame at index applied.size() is the last order, since index 0 is the PING. The request
    // takes the id directly after it, so nothing else was sent between them.
    QCOMPARE(frames.last(), Frame(P1_UI_SETUP, readUInt32LE(frames.at(applied.size()), 2) + 1, ""));
    QVERIFY(rig.p1->configRequested);
    QCOMPARE(pending.count(), 1);
}

// A chain with nothing more to apply and no form asked for (the server took the form back, or
// holds nothing pending any more) asks for the form it serves: the update ends with it instead
// of waiting for a form no setup will announce.
void TestTerminalP1::setupChainWithoutTheFormAsksForIt()
{
    Rig rig;
    QVERIFY(rig.Open(false));
    // Waits for the client's own line before returning, so the next notice or check finds the
    // state already changed. Each pair of type and status is used once in this test, so a count of
    // 1 is enough.
    auto setup = [&](quint8 type, quint8 status) {
        QVERIFY(rig.peer.Inject(P1Records::setupNotice(type, status)));
        QVERIFY(rig.WaitLines(QStringLiteral("Setup changed, type=%1, status=%2").arg(type).arg(status), 1, 3000));
    };
    rig.Flush();
    setup(SETUP_UI_FORM, 1);
    setup(SETUP_CHANNELS, 1);
    // Form and channels are enough for the offer; voices need not be announced.
    QVERIFY(rig.p1->reloadPending);
    rig.p1->applyPendingSetup();
    // The form is no longer pending when the channels are done.
    setup(SETUP_UI_FORM, 2);
    // Status 0 for the channels makes the client look for the next type. The form was taken back
    // with status 2, so there is none left.
    setup(SETUP_CHANNELS, 0);
    QVERIFY(rig.WaitLines("Setup chain ended without a new form, requesting the configuration...", 1, 3000));
    QList<QByteArray> frames = rig.Flush();
    QVERIFY(!frames.isEmpty());
    QCOMPARE(readUInt16LE(frames.last(), 0), quint16(P1_UI_SETUP));
    // A bare header marks a request for the form; an acknowledgement would be four bytes longer.
    QCOMPARE(frames.last().size(), int(P1HeaderSize));
    // Nothing pending at all when the chain is started: the form is asked for at once.
    rig.p1->setupStates.fill(0);
    // Applying does not depend on an offer or a notice: with no state pending the chain is at its
    // end as soon as it starts.
    rig.p1->applyPendingSetup();
    QVERIFY(rig.WaitLines("Setup chain ended without a new form, requesting the configuration...", 2, 3000));
    frames = rig.Flush();
    QCOMPARE(readUInt16LE(frames.last(), 0), quint16(P1_UI_SETUP));
}

// One sender call for each row, with the exact packet and command line it must give. An empty
// packet means that nothing may be sent and an empty line that nothing may be logged. Ids of 1 to
// 3 are passed in by the call; 1003 appears where the sender draws its own, after the VER and PING
// of the link-up.
void TestTerminalP1::sendOperations_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("line");
    typedef TerminalP1Processor P;
    // The p list has ten one-byte places, and unused ones hold ff. With the list {1, 2} the packet
    // has 01 02 and eight times ff.
    const QByteArray ff10 = "ffffffffffffffffffff";

    // The caller " a  b " goes out with its spaces, six bytes, while the log shows it as "a b".
    // Packet and log line are therefore given separately and differ on purpose.
    QTest::newRow("SA empty frq and p")
        << Operation([](P& p) { p.sendActivateChannel(1, 0, 7, " a  b ", "c", 3, true, 0, QByteArray(), {}); })
        << Frame(P1_SA, 1, "02 00000000 07000000 0600 206120206220 0100 63 03 0000 00 00000000000000 0000 0000 0000" + ff10
                     + "00000000")
        << "CMD: SA c=1 s=0, ch=7, clr=a b, cld=c, mode=3, ised=1, rst=0, frq=, p=";
    // A frq block has exactly 7 bytes and is copied as it is, here the digits 31 to 37. The next
    // row passes 6 bytes, which are replaced by seven zeros.
    QTest::newRow("SA frq and two p")
        << Operation([](P& p) { p.sendActivateChannel(2, 9, 7, "a", "b", 5, false, 4, "1234567", {1, 2}); })
        << Frame(P1_SA, 2, "02 09000000 07000000 0100 61 0100 62 05 0000 04 31323334353637 0000 0000 0000 0102"
                           "ffffffffffffffff 00000000")
        << "CMD: SA c=2 s=9, ch=7, clr=a, cld=b, mode=5, ised=0, rst=4, frq=1234567, p=1,2";
    // The log shows the block that went out, not the refused text.
    QTest::newRow("SA frq of 6 bytes")
        << Operation([](P& p) { p.sendActivateChannel(3, 0, 7, "", "", 0, false, 0, "123456", {}); })
        << Frame(P1_SA, 3, "02 00000000 07000000 0000 0000 00 0000 00 00000000000000 0000 0000 0000" + ff10 + "00000000")
        << "CMD: SA c=3 s=0, ch=7, clr=, cld=, mode=0, ised=0, rst=0, frq=, p=";
    // The cause 16 is one byte, 10 in hex, at the end of the packet.
    QTest::newRow("SD with cause") << Operation([](P& p) { p.sendDeactivateChannel(1, 5, 16); })
                                   << Frame(P1_SD, 1, "01 05000000 10") << "CMD: SD c=1 s=5, releaseCause=16";
    // Cause 0 is expressed by leaving the byte out, so the packet is one byte shorter; the log
    // still shows the 0.
    QTest::newRow("SD without cause") << Operation([](P& p) { p.sendDeactivateChannel(1, 5, 0); })
                                      << Frame(P1_SD, 1, "01 05000000") << "CMD: SD c=1 s=5, releaseCause=0";
    // There is no session 0 to end, so the call is dropped without a log line.
    QTest::newRow("SD session 0") << Operation([](P& p) { p.sendDeactivateChannel(1, 0, 16); }) << QByteArray()
                                  << QString();
    // The frame of the SP rows: a leading 01, the session, the two-byte kind, the two-byte length
    // of the value and the value. Here kind 1 has one byte holding the flags.
    QTest::newRow("TANGENTA") << Operation([](P& p) {
        P1ControlChannel v;
        v.radioFlags = 1;
        p.sendControlChannel(1, 5, SP_TANGENTA, v);
    }) << Frame(P1_SP, 1, "01 05000000 0100 0100 01")
                              << "CMD: SP c=1 s=5, p=TANGENTA, radioFlags=1";
    // A four-byte channel and a float, 8 bytes together. 1.5 is 3fc00000 as a 32-bit float, so
    // c03f ends the little-endian bytes; the log prints three decimals.
    QTest::newRow("RADIO_MODIFY") << Operation([](P& p) {
        P1ControlChannel v;
        v.radioChan = 2;
        v.radioFreq = 1.5f;
        p.sendControlChannel(1, 5, SP_RADIO_MODIFY, v);
    }) << Frame(P1_SP, 1, "01 05000000 0200 0800 02000000 0000c03f")
                                  << "CMD: SP c=1 s=5, p=RADIO_MODIFY, radioChan=2, radioFreq=1.500";
    QTest::newRow("RADIO_STANDBY") << Operation([](P& p) {
        P1ControlChannel v;
        v.standby = 7;
        p.sendControlChannel(1, 5, SP_RADIO_STANDBY, v);
    }) << Frame(P1_SP, 1, "01 05000000 1000 0100 00")
                                   << "CMD: SP c=1 s=5, p=RADIO_STANDBY";
    // A kind without a layout of its own still goes out, carrying the flags as its single byte,
    // and the log shows its number as unknown.
    QTest::newRow("SP kind 30") << Operation([](P& p) {
        P1ControlChannel v;
        v.radioFlags = 9;
        p.sendControlChannel(1, 5, 30, v);
    }) << Frame(P1_SP, 1, "01 05000000 1e00 0100 09")
                                << "CMD: SP c=1 s=5, par=unknown<30>";
    // The button colour has its own sender with a four-byte value. Given to the general sender,
    // its kind is treated like an unknown one. Session 0 is let through here, unlike in the sender
    // for VAD.
    QTest::newRow("SP kind 17 without its operation") << Operation([](P& p) {
        P1ControlChannel v;
        v.radioFlags = 2;
        p.sendControlChannel(1, 0, SP_BUTTON_RGB, v);
    }) << Frame(P1_SP, 1, "01 00000000 1100 0100 02")
                                                      << "CMD: SP c=1 s=0, par=unknown<17>";
    // Number 3 and parameter 5 share one byte, 3 * 16 + 5 = 0x35. The arguments are minimum 10,
    // maximum 20 and value 30, but the packet has the maximum before the minimum: 14, 0a, 1e. The
    // log has a third order, minimum, value, maximum.
    QTest::newRow("encoder 0x35")
        << Operation([](P& p) { p.sendEncoderValue(1, 5, 3, 5, 10, 20, 30, false); })
        << Frame(P1_SP, 1, "01 05000000 1200 0400 35 14 0a 1e")
        << "CMD: SP c=1 s=5, p=ENCODER_VALUE, id=3, prm=5, val=10-30-20, disp=0";
    // The last argument selects the kind, 0x13 instead of 0x12; the value is laid out alike.
    QTest::newRow("encoder shown") << Operation([](P& p) { p.sendEncoderValue(1, 5, 1, 2, 0, 0, 0, true); })
                                   << Frame(P1_SP, 1, "01 05000000 1300 0400 12 00 00 00")
                                   << "CMD: SP c=1 s=5, p=ENCODER_VALUE, id=1, prm=2, val=0-0-0, disp=1";
    // Without configuration the four numbers passed are not sent: their places are zero, and the
    // length stays 7. The flags 0x21 are the 33 in the log.
    QTest::newRow("VAD count 7") << Operation([](P& p) { p.sendVad(1, 5, true, true, false, 300, 400, 5, 6); })
                                 << Frame(P1_SP, 1, "01 05000000 1500 0700 21 0000 0000 00 00")
                                 << "CMD: SP c=1 s=5, p=VAD, f=33(rx_on,tx_on), cfg=-";
    // Configured, the same places hold 300 as 2c01, 400 as 9001, then 5 and 6 in one byte each.
    QTest::newRow("VAD configured") << Operation([](P& p) { p.sendVad(1, 5, true, false, true, 300, 400, 5, 6); })
                                    << Frame(P1_SP, 1, "01 05000000 1500 0700 1f 2c01 9001 05 06")
                                    << "CMD: SP c=1 s=5, p=VAD, f=31(rx_on,tx_off), cfg=300/400/5/6";
    QTest::newRow("VAD session 0") << Operation([](P& p) { p.sendVad(1, 0, true, true, false, 0, 0, 0, 0); })
                                   << QByteArray() << QString();
    // An order without a value: the length field is there and holds 0.
    QTest::newRow("MUTE") << Operation([](P& p) { p.sendMute(1, 5); }) << Frame(P1_SP, 1, "01 05000000 1400 0000")
                          << "CMD: SP c=1 s=5, p=MUTE";
    // The three switches become bits 1, 2 and 4: on, off, on give 1 + 4 = 5.
    QTest::newRow("ECHO") << Operation([](P& p) { p.sendEcho(1, 5, true, false, true); })
                          << Frame(P1_SP, 1, "01 05000000 1800 0100 05") << "CMD: SP c=1 s=5, p=ECHO, f=5(on:out)";
    // Two lengths are nested: the text has its own count of 2, and the outer length covers count
    // and text, 4 bytes.
    QTest::newRow("MSG") << Operation([](P& p) { p.sendMsg(1, 5, "hi"); })
                         << Frame(P1_SP, 1, "01 05000000 1700 0400 0200 6869") << "CMD: SP c=1 s=5, p=MSG, sz=2, d=hi";
    // The value holds red, green and blue first and the button number last, the reverse of the
    // argument order.
    QTest::newRow("BUTTON_RGB") << Operation([](P& p) { p.sendButtonRgb(1, 5, 2, QColor(1, 2, 255)); })
                                << Frame(P1_SP, 1, "01 05000000 1100 0400 01 02 ff 02")
                                << "CMD: SP c=1 s=5, p=BUTTON_RGB, bt=2, c=#0102ff";
    // A count of 2, then for each entry the channel and its level as a float; -6 is c0c00000.
    // Operation 0 is not written to the packet, and the log shows it as "*".
    QTest::newRow("MUX op 0") << Operation([](P& p) { p.sendMuxChannel(1, 5, {{6, 0.0f}, {7, -6.0f}}, 0); })
                              << Frame(P1_MUX, 1, "02 05000000 0200 06000000 00000000 07000000 0000c0c0")
                              << "CMD: MUX c=1 s=5, l='6:0,7:-6', op=*";
    // Any other operation follows as one byte after the list, so this packet is the one above with
    // 02 at its end.
    QTest::newRow("MUX op 2") << Operation([](P& p) { p.sendMuxChannel(1, 5, {{6, 0.0f}, {7, -6.0f}}, 2); })
                              << Frame(P1_MUX, 1, "02 05000000 0200 06000000 00000000 07000000 0000c0c0 02")
                              << "CMD: MUX c=1 s=5, l='6:0,7:-6', op=-";
    // Nothing is sent for session 0, but this sender does log the refusal, where SD and VAD stay
    // silent.
    QTest::newRow("MUX session 0") << Operation([](P& p) { p.sendMuxChannel(1, 0, {{6, 1.5f}}, 1); }) << QByteArray()
                                   << "CMD: MUX c=1 s=0, l='6:1.5', op=+ BAD SESSION!";
    // Repeated channels are taken once, in both lists: 5, 5, 7 becomes 5, 7 with a count of 2, and
    // 8, 8 becomes 8.
    QTest::newRow("MUX1 without duplicates")
        << Operation([](P& p) { p.sendMuxChannel1(1, 5, {5, 5, 7}, {8, 8}); })
        << Frame(P1_MUX, 1, "01 05000000 64 64 0200 05000000 07000000 0100 08000000")
        << "CMD: MUX1 c=1 s=5, l=5,7, t=8";
    // The operator text has 20 bytes: eight Cyrillic letters of two bytes, three spaces and a
    // digit. Refer text and address are joined by "|" into a second text of 8 bytes. The log again
    // shortens the run of spaces.
    QTest::newRow("PING with refer text") << Operation([](P& p) {
        p.operatorLoggedIn = true;
        p.referText = "Pos";
        p.referAddress = "1001";
        p.sendPing(QString::fromUtf8("Дежурный   1"));
    }) << Frame(P1_PING, 1003, "3075 09 1400" + QByteArray("Дежурный   1").toHex() + "0800 506f737c31303031")
                                          << QString::fromUtf8("CMD: PING c=1003 s=9, n=30000, r=Дежурный 1, i=Pos|1001");
    // A locked terminal sends the time-out 65535 instead of 30000. The text "-" means the status
    // last given; there was none, so the text is empty. The flags 0x37 are the 55 in the log.
    QTest::newRow("PING locked, all flags") << Operation([](P& p) {
        p.operatorLoggedIn = true;
        p.terminalLocked = true;
        p.guiNotReady = true;
        p.devicesAbsent = true;
        p.passiveStatus = 1;
        p.sendPing("-");
    }) << Frame(P1_PING, 1003, "ffff 37 0000")
                                            << "CMD: PING c=1003 s=55, n=65535, r=, i=";
    // The flags of the position in one byte: receiving 1, transmitting 2, GGS 4, so the two set
    // here give 6. realTerminalServerEchoesIndicatorFlags uses the same bits.
    QTest::newRow("CFG") << Operation([](P& p) {
        p.busyOnRadioTx = true;
        p.busyOnGgs = true;
        p.sendConfigFlags();
    }) << Frame(P1_CFG, 1003, "06") << "CMD: CFG";
    // The text counts 9 bytes with both its spaces; shortening them is for the log alone.
    QTest::newRow("SYS_MSG") << Operation([](P& p) { p.sendMessage(1, "1002", "CALL|a  b"); })
                             << Frame(P1_SYS_MSG, 1, "0400 31303032 0900 43414c4c7c61202062")
                             << "CMD: SYS_MSG c=1, addr=1002, msg=CALL|a b";
    // Port 5000 is 0x1388, so its bytes are 88 13. The frequency stands before the port in the
    // packet although the call passes it last.
    QTest::newRow("RADIO_INFO") << Operation([](P& p) { p.sendRadioInfo(1, 3, "x", 5000, 1.5f); })
                                << Frame(P1_RADIO_INFO, 1, "03 0000c03f 8813 0100 78")
                                << "CMD: RADIO_INFO c=1 radio_flags=3 radio_freq=1.500 port=5000 address=x";
    // Channel, flags, an eight-byte start time, a four-byte duration, then button and address with
    // their counts. Two of the switches set make the flags 6.
    QTest::newRow("STATS incoming indirect")
        << Operation([](P& p) { p.sendStatisticFix(1, 7, 1, 2, "b", "a", true, true, false, false, false); })
        << Frame(P1_STATS, 1, "07000000 06 0100000000000000 02000000 0100 62 0100 61")
        << "CMD: STATS c=1 flags=6 chan=7 stime=1 dur=2 btn=b addr=a";
    QTest::newRow("STATS alarm confirmed")
        << Operation([](P& p) { p.sendStatisticFix(1, 7, 1, 2, "", "", false, false, true, true, false); })
        << Frame(P1_STATS, 1, "07000000 f2 0100000000000000 02000000 0000 0000")
        << "CMD: STATS c=1 flags=242 chan=7 stime=1 dur=2 btn= addr=";
    // Uses the same packet as the statistics rows, but takes the flags ready made and passes the
    // duration before the channel and the start time: 2, 7, 1 become channel 7, start 1, duration
    // 2.
    QTest::newRow("operator action") << Operation([](P& p) { p.sendOperatorAction(160, "b", "a", 2, 7, 1); })
                                     << Frame(P1_STATS, 1003, "07000000 a0 0100000000000000 02000000 0100 62 0100 61")
                                     << "CMD: STATS OA c=1003 flags=160 chan=7 stime=1 dur=2 btn=b addr=a";
    // The four numbers mean different things depending on the event, which shows in the names the
    // log gives them. The packets of this row and the next differ in the event byte alone.
    QTest::newRow("DEV_CTL event 0") << Operation([](P& p) { p.sendDevCtlChange(1, "dev", 0, 1, 2, 3, 4); })
                                     << Frame(P1_DEV_CTL, 1, "0300 646576 00 0400 01020304")
                                     << "CMD: DEV_CTL c=1, dev=dev, event=0, no=1, min=2, max=3, val=4";
    QTest::newRow("DEV_CTL event 1") << Operation([](P& p) { p.sendDevCtlChange(1, "dev", 1, 1, 2, 3, 4); })
                                     << Frame(P1_DEV_CTL, 1, "0300 646576 01 0400 01020304")
                                     << "CMD: DEV_CTL c=1, dev=dev, event=1, r=1, g=2, b=3, pos=4";
}

// The link stays unanswered, so no form request or keep-alive PING can slip between the operation
// and the sentinel or shift the ids.
void TestTerminalP1::sendOperations()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, packet);
    QFETCH(QString, line);
    Rig rig;
    QVERIFY(rig.Open(false));
    rig.Flush();
    // The link-up has logged its VER and PING; lines from here on belong to the operation.
    const int before = rig.CommandLines().size();
    operation(*rig.p1);
    const QList<QByteArray> frames = rig.Flush();
    // For a call that must be dropped, an empty list before the sentinel is the proof, without
    // having to wait for something not to come.
    if (packet.isEmpty())
        QVERIFY(frames.isEmpty());
    else
        QCOMPARE(frames, QList<QByteArray>{packet});
    const QStringList lines = rig.CommandLines().mid(before);
    if (line.isEmpty())
        QVERIFY(lines.isEmpty());
    else
        QCOMPARE(lines, QStringList{line});
}

// Calls the senders first without a transport and then with one that could not connect. Neither
// state may send, take a command id or, apart from CFG, log a command.
void TestTerminalP1::nothingSentWhileLinkIsDown()
{
    Rig rig;
    rig.Create(QStringLiteral("127.0.0.1:%1").arg(FreeTcpPort()));
    // Holds one call of each sender but sendConfigFlags, which is called separately because it
    // logs a line when a transport exists.
    auto everything = [](TerminalP1Processor& p) {
        P1ControlChannel v;
        p.sendPacket(1, 1, QByteArray());
        QVERIFY(!p.sendPing("x"));
        p.sendGuiVersion();
        p.sendMessage(1, "a", "b");
        p.sendActivateChannel(1, 0, 1, "a", "b", 0, false, 0, QByteArray(), {});
        p.sendDeactivateChannel(1, 5, 16);
        p.sendControlChannel(1, 5, SP_TANGENTA, v);
        p.sendButtonRgb(1, 5, 1, Qt::red);
        p.sendEncoderValue(1, 5, 1, 1, 1, 1, 1, false);
        p.sendMute(1, 5);
        p.sendVad(1, 5, true, true, false, 0, 0, 0, 0);
        p.sendMsg(1, 5, "m");
        p.sendEcho(1, 5, true, true, true);
        p.sendMuxChannel(1, 5, {}, 0);
        p.sendMuxChannel1(1, 5, {}, {});
        p.sendRadioInfo(1, 0, "a", 1, 0);
        p.sendStatisticFix(1, 1, 0, 0, "", "", false, false, false, false, false);
        p.sendOperatorAction(160, "", "", 0, 0, 0);
        p.sendDevCtlChange(1, "d", 0, 0, 0, 0, 0);
        p.applyPendingSetup();
    };
    // Stopped: no transport at all.
    everything(*rig.p1);
    rig.p1->sendConfigFlags();
    QVERIFY(rig.log.isEmpty());
    // A refused PING must not keep its text either; otherwise a later "-" would repeat a status
    // that never went out.
    QVERIFY(rig.p1->operatorStatusText.isEmpty());
    // Started against a closed port: only the CFG line, which is logged before the transport refuses.
    rig.p1->start();
    QVERIFY(rig.WaitLines("P1Processor disconnected", 1, 3000));
    everything(*rig.p1);
    rig.p1->sendConfigFlags();
    QCOMPARE(rig.CommandLines(), QStringList{"CMD: CFG"});
    // The counter has not moved, so the first link that comes up still starts with 1001.
    QCOMPARE(rig.p1->commandCounter, 1001u);
}

// utf8Cut encodes a text and shortens it to a byte limit without splitting a character, since half
// a character at the end would not decode.
void TestTerminalP1::textsCutAtCharacterBoundary()
{
    // 'ж' takes two bytes: 65535 bytes would end inside one.
    const QString text(40000, QChar(0x0436));
    const QByteArray cut = TerminalP1Processor::utf8Cut(text);
    QCOMPARE(cut.size(), 65534);
    // 32767 characters of two bytes are 65534, one below what a two-byte count can hold.
    QCOMPARE(QString::fromUtf8(cut), QString(32767, QChar(0x0436)));
    QCOMPARE(TerminalP1Processor::utf8Cut("abc", 2), QByteArray("ab"));
    // "€" takes three bytes, so the text has four. A limit of 3 falls inside the "€" and leaves
    // just the "a", not three bytes; the next check has room for all four.
    QCOMPARE(TerminalP1Processor::utf8Cut(QString::fromUtf8("a€"), 3), QByteArray("a"));
    QCOMPARE(TerminalP1Processor::utf8Cut(QString::fromUtf8("a€"), 4), QString::fromUtf8("a€").toUtf8());
}

// The texts are limited one by one, so a packet can still become too long as a whole. It is then
// refused completely: not cut, not sent, and the link stays usable for the sentinel that follows.
void TestTerminalP1::tooLongFrameIsRefused()
{
    Rig rig;
    QVERIFY(rig.Open(false));
    rig.Flush();
    // 40000 bytes fit a two-byte count, so neither text is cut on its own; both together pass the
    // size of a packet.
    const QString half(40000, QLatin1Char('a'));
    rig.p1->sendActivateChannel(1, 0, 7, half, half, 0, false, 0, QByteArray(), {});
    QVERIFY(rig.Flush().isEmpty());
    QCOMPARE(rig.Lines("ERROR: P1 packet too long, not sent [code=11, CID=1"), 1);
    // Logged at level 0, the level of failures, since the command is lost.
    for (const auto& line : rig.log)
        if (line.second.startsWith("ERROR: P1 packet too long"))
            QCOMPARE(line.first, 0);
}

// For the first row the operator text may take 65531 - 15 = 65516 bytes, that is 32758 characters,
// and just fits.
void TestTerminalP1::pingGoesWhateverItsTexts_data()
{
    QTest::addColumn<int>("statusChars");
    QTest::addColumn<int>("referChars");
    QTest::addColumn<bool>("cut");
    // "ж" is two bytes. The packet holds 65531 bytes: its head, time-out and flags take 13, each
    // text's count 2.
    QTest::newRow("status that fits the packet") << (65531 - 15) / 2 << 0 << false;
    // 32759 characters are 65518 bytes, 2 more than there is room for.
    QTest::newRow("status one character past it") << (65531 - 15) / 2 + 1 << 0 << true;
    // 80000 bytes each, so either text alone is beyond the packet and cutting just one of them
    // would not be enough.
    QTest::newRow("status and refer text each near the packet") << 40000 << 40000 << true;
}

// The PING is the position's sign of life: one whose operator status or refer text had grown
// past the packet was refused as too long, with every PING after it, and the server timed the
// position out. The texts are cut to the packet instead (at a whole character, logged).
void TestTerminalP1::pingGoesWhateverItsTexts()
{
    QFETCH(int, statusChars);
    QFETCH(int, referChars);
    QFETCH(bool, cut);
    Rig rig;
    QVERIFY(rig.Open(false));
    rig.Flush();
    const QString status(statusChars, QChar(0x0436));
    // With an empty address no refer text is sent at all. The first row depends on this: another
    // text with its count would leave the status too little room.
    rig.p1->referText = QStringLiteral("Ж");
    rig.p1->referAddress = referChars > 0 ? QString(referChars, QChar(0x0436)) : QString();
    // The long text, again with the next PING, a short one, and the long one once more.
    const QString shortStatus = QStringLiteral("<opt>Дежурный</opt>");
    // "-" repeats the status last given, so round 1 expects the long text again. The short text in
    // round 2 makes round 3 a change, which has to be logged anew.
    const QStringList sequence{status, QStringLiteral("-"), shortStatus, status};
    for (int round = 0; round < sequence.size(); ++round) {
        // The log counts below are meant for one round each.
        rig.log.clear();
        QVERIFY(rig.p1->sendPing(sequence.at(round)));
        const QList<QByteArray> frames = rig.Flush();
        QCOMPARE(frames.size(), 1);
        P1Ping ping;
        QVERIFY(P1Ping::Read(frames.first(), ping));
        QCOMPARE(ping.head.code, quint16(P1_PING));
        // What is sent has to fit the TPKT payload, the limit that the refusal of
        // tooLongFrameIsRefused guards.
        QVERIFY(frames.first().size() <= TPKTFrame::MaxPayloadSize);
        const QString expected = round == 2 ? shortStatus : status;
        const QString oper = QString::fromUtf8(ping.oper);
        // A cut text must still be the beginning of the full one. A character split at the end
        // would decode to something else and fail here.
        QVERIFY(expected.startsWith(oper));
        QVERIFY(QString(rig.p1->referText + QLatin1Char('|') + rig.p1->referAddress)
                    .startsWith(QString::fromUtf8(ping.roles)));
        // A refer text near the packet leaves even the short status no room.
        const bool cutNow = cut && (round != 2 || referChars > 0);
        QCOMPARE(oper == expected, !cutNow);
        QCOMPARE(rig.Lines(QStringLiteral("ERROR: P1 packet too long")), 0);
        // Logged once for each text, not with every PING.
        QCOMPARE(rig.Lines(QStringLiteral("ERROR: PING: texts of ")), cutNow && round != 1 ? 1 : 0);
    }
}

// The download against the real server process, with the same 70000 byte form as the scripted
// test, so that both sides are held to one protocol.
void TestTerminalP1::realTerminalServerDeliversForm()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    // A build may know the path without the program having been built there; that skips the test
    // instead of failing it.
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("the terminal server binary is missing");
    // Declared before the Rig, so on an early return the client goes first and the server process
    // after it.
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QByteArray form = PlainForm(70000);
    QVERIFY(server.WriteFile("uiConfiguration.ui", form));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    const quint16 port = server.P1Port();

    // The GUI side records what it sends through a tap on its transport.
    Rig rig;
    rig.Create(QStringLiteral("127.0.0.1:%1").arg(port));
    QSignalSpy reload(rig.p1.get(), &TerminalP1Processor::guireloadrequired);
    QList<QByteArray> sent;
    rig.p1->start();
    // The transport is created by start(), so the tap can be connected only now. The connection is
    // completed in the event loop, which has not run yet, so the tap still sees the first frame,
    // VER.
    QObject::connect(rig.p1->transport, &QTPKTClientTransport::ServerDataSent, rig.p1.get(),
                     [&](const QByteArray& frame) { sent << frame; });
    QVERIFY(QTest::qWaitFor([&] { return rig.p1->transport && rig.p1->transport->IsConnected(); }, TestSupport::ScaledMs(5000)));
    QVERIFY(reload.wait(10000));
    // Time for a second reload or a late frame to show before the counts are checked.
    QTest::qWait(100);
    QCOMPARE(reload.count(), 1);
    QCOMPARE(ReadAll(rig.p1->configFilePath()), form);
    // The server's own file is compared as well: delivering the form must not alter it.
    QCOMPARE(ReadAll(server.Path("uiConfiguration.ui")), form);

    QVERIFY(sent.size() >= 6);
    QCOMPARE(readUInt16LE(sent.at(0), 0), quint16(P1_VER));
    QCOMPARE(readUInt32LE(sent.at(0), 2), 1001u);
    QCOMPARE(sent.at(1), Frame(P1_PING, 1002, "3075030000"));
    QCOMPARE(sent.at(2), Frame(P1_UI_SETUP, 1003, ""));
    // The acknowledged sizes little-endian: 0x7800 is 30720, 0xf000 is 61440 and 0x11170 is 70000.
    // They repeat the request's id 1003.
    QCOMPARE(sent.mid(3, 3), QList<QByteArray>({Frame(P1_UI_SETUP, 1003, "00780000"), Frame(P1_UI_SETUP, 1003, "00f00000"),
                                                Frame(P1_UI_SETUP, 1003, "70110100")}));
    int requests = 0;
    // Counts frames with the bare header, so the three acknowledgements are not taken for
    // requests.
    for (const QByteArray& frame : sent)
        requests += frame.size() == P1HeaderSize && readUInt16LE(frame, 0) == P1_UI_SETUP ? 1 : 0;
    QCOMPARE(requests, 1);
    QVERIFY(rig.Lines("Receiving config: frame 1 of 3, totalsize 70000 bytes") == 1);
    QCOMPARE(rig.Lines("ERROR"), 0);
    rig.p1->stop();
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// The position's busy flags (CFG): the real server takes them and tells them back, twice.
void TestTerminalP1::realTerminalServerEchoesIndicatorFlags()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("the terminal server binary is missing");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY(server.WriteFile("uiConfiguration.ui", PlainForm(100)));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    Rig rig;
    rig.Create(QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    QSignalSpy reload(rig.p1.get(), &TerminalP1Processor::guireloadrequired);
    rig.p1->start();
    QVERIFY(reload.wait(TestSupport::ScaledMs(10000)));
    // Each pair holds the flags set and the value expected back. They differ from round to round,
    // ending with 0, so an answer from the round before cannot pass.
    for (const auto& flags : QVector<QPair<int, int>>{{3, 3}, {4, 4}, {0, 0}}) {
        rig.p1->busyOnRadioRx = flags.first & 1;
        rig.p1->busyOnRadioTx = flags.first & 2;
        rig.p1->busyOnGgs = flags.first & 4;
        // The answer is awaited as one more line than there is now, because the server may already
        // have told its indicators at link-up.
        const int echoes = rig.Lines(QStringLiteral("OPIND: [")) + 1;
        rig.p1->sendConfigFlags();
        QVERIFY2(rig.WaitLines(QStringLiteral("OPIND: ["), echoes, TestSupport::ScaledMs(5000)), qPrintable(QString::number(echoes)));
        // The newest of the answer lines, as other lines may have been logged after it.
        const auto last = [&] {
            QString line;
            for (const auto& entry : rig.log)
                if (entry.second.startsWith(QLatin1String("OPIND: [")))
                    line = entry.second;
            return line;
        }();
        QVERIFY2(last.endsWith(QStringLiteral(", ind=%1]").arg(flags.second)), qPrintable(last));
    }
    rig.p1->stop();
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// A text message between two positions, each a GUI on its own real terminal server, the servers
// watching each other's presence: the sending GUI's SYS_MSG goes out as its server's presence
// notice to the addressed watcher, whose server hands it to its GUI as an address status
// "IncomingMsg" with the sender's address and the text; the answer to that address comes back
// the same way. Twice, once in Cyrillic; an empty address reaches every watcher; an address that
// watches nobody is refused with the engine's code.
void TestTerminalP1::realTerminalServersCarryTextMessages()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("the terminal server binary is missing");
    // Ten media ports for each of the two servers; Range(i * 10, 10) hands out the halves so they
    // do not overlap.
    const MediaPortBlock media(20);
    QVERIFY2(media.IsValid(), "no free block of media ports");
    const quint16 sip[2] = {FreeUdpPort(), FreeUdpPort()};
    QVERIFY(sip[0] && sip[1]);
    // The server is declared first, so the GUI on it is destroyed before the server is.
    struct Position
    {
        std::unique_ptr<TerminalServerRun> server;
        Rig gui;
    };
    Position positions[2];
    for (int i = 0; i < 2; ++i) {
        Position& p = positions[i];
        p.server = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        QVERIFY(p.server->WriteFile("uiConfiguration.ui", PlainForm(100)));
        // Server i listens on sip[i] and subscribes to the presence of the other: the first to 102
        // at the second's port, the second to 101 at the first's. Both ports therefore have to be
        // known before either server starts.
        QVERIFY2(p.server->Start(QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\n"
                                                "MediaPorts=%2\nUACSubscriberCount=1\n"
                                                "UACSubscriber0=\"PRESENCE:60:10%3@127.0.0.1:%4\"\n"
                                                "[CHANNEL.1]\nConnection=SIP.A\n")
                                     .arg(sip[i])
                                     .arg(media.Range(i * 10, 10))
                                     .arg(2 - i)
                                     .arg(sip[1 - i])
                                     .toUtf8()),
                 qPrintable(p.server->Error()));
        QVERIFY(p.gui.OpenOn(p.server->P1Port()));
    }
    // The host and port of a position as they appear inside a SIP address; searching for it tells
    // the two positions apart.
    const auto of = [&](int other) { return QStringLiteral("127.0.0.1:%1").arg(sip[other]).toUtf8(); };
    // Each position hears the other's presence: both watch.
    for (int i = 0; i < 2; ++i)
        QVERIFY2(QTest::qWaitFor([&] {
                     // An "unavailable" report may only mean that the subscription has not got
                     // through, and a message is no presence, so neither counts. The wait is long
                     // because the first server subscribes before the second is running.
                     for (const P1StatusAddress& rec : positions[i].gui.addresses)
                         if (rec.address.contains(of(1 - i)) && rec.status != AS_UNAVAILABLE && rec.status != AS_INCOMING_MSG)
                             return true;
                     return false;
                 }, TestSupport::ScaledMs(20000)),
                 qPrintable(QStringLiteral("position %1 never heard the other").arg(i + 1)));
    // The message the position heard last since `from`, or an empty record.
    const auto message = [&](int at, int from) {
        // Looks only at records from the given index on, so an earlier message cannot be taken for
        // the awaited one. After a timeout the empty record is returned and the caller's
        // comparison fails.
        P1StatusAddress got;
        QTest::qWaitFor([&] {
            for (int k = from; k < positions[at].gui.addresses.size(); ++k)
                if (positions[at].gui.addresses.at(k).status == AS_INCOMING_MSG)
                    got = positions[at].gui.addresses.at(k);
            return !got.texts[0].isEmpty();
        }, TestSupport::EventWaitMs);
        return got;
    };
    // Sends from one position and returns what the other heard. The other's list size is taken
    // before sending, since the message could arrive as soon as the event loop runs.
    const auto send = [&](int from, const QByteArray& address, const QByteArray& text) {
        Rig& gui = from == 0 ? positions[0].gui : positions[1].gui;
        const int before = positions[1 - from].gui.addresses.size();
        gui.p1->sendMessage(gui.p1->nextCommandId(), address, text);
        return message(1 - from, before);
    };
    const QList<QByteArray> texts{QByteArray("RESERVST|5,1,0,1767139200000"), QString::fromUtf8("EMENU|Пожар в зале 2").toUtf8()};
    for (const QByteArray& text : texts) {
        const P1StatusAddress got = send(0, "sip:102@" + of(1), text);
        QCOMPARE(got.texts[0], text);
        QVERIFY2(got.address.contains(of(0)), got.address.constData());
        // Answered where it came from.
        const P1StatusAddress back = send(1, got.address, "RE:" + text);
        // The reply is addressed with exactly what was received as the sender, so this also shows
        // that the address delivered with a message can be used to answer it.
        QCOMPARE(back.texts[0], "RE:" + text);
        QVERIFY2(back.address.contains(of(1)), back.address.constData());
    }
    // The longest text the positions count as fitting, of Cyrillic names and XML escapes, reaches
    // the other position whole; a character XML cannot carry arrives as "?", where the receiving
    // server dropped the whole document.
    const QString longest = TestSupport::LongestPeerMessage(
        QStringLiteral("QUEIN|"), QStringLiteral("00000000000000ab+101@10.0.0.5+Диспетчер <сектор> & \"восток\"\r,"));
    QCOMPARE(QString::fromUtf8(send(0, "sip:102@" + of(1), longest.toUtf8()).texts[0]), longest);
    // The literal is split before the 8 because a hex escape takes all hex digits that follow:
    // "\x1b8" would be one character. Two characters are replaced, so two question marks are
    // expected.
    QCOMPARE(send(0, "sip:102@" + of(1), QByteArray("RETRST|7\x01\x1b" "8")).texts[0], QByteArray("RETRST|7??8"));
    // To every watcher.
    QCOMPARE(send(0, QByteArray(), "RETRST|7").texts[0], QByteArray("RETRST|7"));
    // Nobody watches from there: refused, nothing reaches the other position.
    const int before = positions[1].gui.addresses.size();
    const uint cid = positions[0].gui.p1->nextCommandId();
    positions[0].gui.p1->sendMessage(cid, QStringLiteral("sip:103@127.0.0.1:%1").arg(FreeUdpPort()).toUtf8(), "RETRST|8");
    QVERIFY(QTest::qWaitFor([&] { return !positions[0].gui.results.isEmpty(); }, TestSupport::EventWaitMs));
    // The list has exactly this one result, so the messages delivered before brought none.
    QCOMPARE(positions[0].gui.results, (QList<QPair<uint, uint>>{{cid, 8u}}));
    for (int k = before; k < positions[1].gui.addresses.size(); ++k)
        QVERIFY(positions[1].gui.addresses.at(k).status != AS_INCOMING_MSG);
    // Each GUI is stopped before its server, so it does not see the link break and begin to
    // redial.
    for (Position& p : positions) {
        p.gui.p1->stop();
        QVERIFY2(p.server->Stop(), qPrintable(p.server->Error()));
    }
#endif
}

// The shared server exists only if a session control row got far enough to start it; where they
// were skipped there is nothing to stop.
void TestTerminalP1::cleanupTestCase()
{
    if (m_server)
        QVERIFY2(m_server->Stop(), qPrintable(m_server->Error()));
    m_server.reset();
}

// Like Operation, but the command id and the session are passed in, because they are not known
// until the row has opened its link and its voice file.
typedef std::function<void(TerminalP1Processor&, uint cid, uint session)> Control;
Q_DECLARE_METATYPE(Control)

void TestTerminalP1::realTerminalServerAnswersSessionControls_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<bool>("inSession"); // on a voice-file session, or with session 0
    QTest::addColumn<QString>("answer"); // "info <kind> ...", "result <code>" or "none"
    typedef TerminalP1Processor P;
    // Makes a control of one SP kind, with fill setting the fields that kind needs; without fill
    // the default values go out. Both are captured by value, since the rows run after this
    // function has returned.
    const auto kind = [](ushort k, std::function<void(P1ControlChannel&)> fill = nullptr) {
        return Control([k, fill](P& p, uint cid, uint session) {
            P1ControlChannel v;
            if (fill)
                fill(v);
            p.sendControlChannel(cid, session, k, v);
        });
    };
    // Levels in dB, taken whole and held within -20..20 dB, told back as the session's gains.
    QTest::newRow("voice level") << kind(SP_VOICE_LEVEL, [](P1ControlChannel& v) {
        // Taken whole, 6.5 becomes 6; held within the range, -30 becomes -20. The row thus covers
        // rounding and limit at once.
        v.playLevel = 6.5f;
        v.talkLevel = -30.0f;
    }) << true << "info 6 plr=6 tlr=-20";
    // A file order is for a recording session (the name it saves to): a player refuses it.
    QTest::newRow("file order to a player") << kind(SP_FILE_OPERATION, [](P1ControlChannel& v) { v.fileName = "event2"; })
                                            << true << "result 11";
    // The name would lead out of the directory of the voices. It is refused with code 3, before
    // the question of whether a player may take a file order, which gives 11.
    QTest::newRow("file outside the voices") << kind(SP_FILE_OPERATION, [](P1ControlChannel& v) { v.fileName = "../x"; })
                                             << true << "result 3";
    // A seek is accepted without any answer, so "none" is the success here.
    QTest::newRow("seek") << kind(SP_FILE_SEEK, [](P1ControlChannel& v) { v.filePos = 100; }) << true << "none";
    // Without a session: the voice file is deleted.
    QTest::newRow("delete a voice file") << kind(SP_FILE_OPERATION, [](P1ControlChannel& v) { v.fileName = "event7"; })
                                         << false << "none gone=event7";
    // The file named is the server's own configuration. Besides the code, the test checks after
    // each row that it still exists.
    QTest::newRow("delete outside the voices")
        << kind(SP_FILE_OPERATION, [](P1ControlChannel& v) { v.fileName = "../zqv-terminal-server.conf"; }) << false
        << "result 3";
    // A voice level needs a session, and 0 is none: code 7.
    QTest::newRow("no such session") << kind(SP_VOICE_LEVEL) << false << "result 7";
    // Kinds for other channels: refused on a voice-file session.
    const QList<QPair<const char*, Control>> others{
        {"DTMF", kind(SP_DTMF_TRANSLATE, [](P1ControlChannel& v) { v.dtmfMode = 2; })},
        {"PTT", kind(SP_TANGENTA, [](P1ControlChannel& v) { v.radioFlags = 1; })},
        {"radio frequency", kind(SP_RADIO_MODIFY)},
        {"hold", kind(SP_MEDIA_MODIFY)},
        {"transfer", kind(SP_REFER, [](P1ControlChannel& v) { v.forwardAddr = "sip:1@127.0.0.1"; })},
        {"radio power", kind(SP_RADIO_POWER)},
        {"radio reserve", kind(SP_RADIO_RESERVE)},
        {"radio quality", kind(SP_RADIO_QUALITY)},
        {"radio self", kind(SP_RADIO_SELF)},
        {"radio flags", kind(SP_RADIO_FLAGS_10)},
        {"SELCAL", kind(SP_RADIO_SELCAL)},
        {"squelch", kind(SP_RADIO_SQL)},
        {"retransmission", kind(SP_RADIO_RTE)},
        {"standby", Control([](P& p, uint cid, uint session) {
             P1ControlChannel v;
             v.standby = 1;
             p.sendControlChannel(cid, session, SP_RADIO_STANDBY, v);
         })},
        {"button colour", Control([](P& p, uint cid, uint session) { p.sendButtonRgb(cid, session, 1, Qt::red); })},
        {"encoder", Control([](P& p, uint cid, uint session) { p.sendEncoderValue(cid, session, 1, 2, 3, 4, 5, false); })},
        {"encoder shown", Control([](P& p, uint cid, uint session) { p.sendEncoderValue(cid, session, 1, 2, 3, 4, 5, true); })},
        {"mute", Control([](P& p, uint cid, uint session) { p.sendMute(cid, session); })},
        {"VAD", Control([](P& p, uint cid, uint session) { p.sendVad(cid, session, true, true, false, 0, 0, 0, 0); })},
        {"PCM", kind(SP_PCM, [](P1ControlChannel& v) { v.pcmOn = 1; })},
        {"message", Control([](P& p, uint cid, uint session) { p.sendMsg(cid, session, "hi"); })},
        {"echo", Control([](P& p, uint cid, uint session) { p.sendEcho(cid, session, true, true, true); })},
        {"radio RS", kind(SP_RADIO_RS)},
    };
    // All are sent on an existing player session, so the code 11 speaks about the kind of control
    // and not about a session that is not there.
    for (const auto& other : others)
        QTest::newRow(other.first) << other.second << true << "result 11";
}

// Session controls from the GUI's own senders, each answered by the real terminal server on a
// voice-file session (every position has that channel) or without a session, read back by the
// GUI's receiver. A sentinel after each control (the voice level, always answered) shows what
// the control itself brought.
void TestTerminalP1::realTerminalServerAnswersSessionControls()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    QFETCH(Control, control);
    QFETCH(bool, inSession);
    QFETCH(QString, answer);
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("the terminal server binary is missing");
    // Starting the server is costly, so the first row starts it and the others reuse it;
    // cleanupTestCase stops it. Each row still opens a link of its own.
    if (!m_server) {
        m_server = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        QVERIFY(m_server->WriteFile("uiConfiguration.ui", PlainForm(100)));
        QVERIFY(m_server->WriteSignalVoices());
        QVERIFY2(m_server->Start(), qPrintable(m_server->Error()));
    }
    // A voice file a row may delete.
    QVERIFY(m_server->WriteFile("voices/event7", TerminalServerRun::SignalTone()));
    Rig rig;
    QVERIFY(rig.OpenOn(m_server->P1Port()));
    QList<P1InfoChannel>& infos = rig.infos;

    // The channel number on which voice files are played, the largest signed 32-bit value. The
    // file's name is passed as the called address.
    const uint fileChannel = 2147483647u;
    // Plays event1 and gives the new session, or 0 if it did not come up. Used for the control's
    // session or, in a row without one, for the sentinel's.
    const auto play = [&] {
        rig.p1->sendActivateChannel(rig.p1->nextCommandId(), 0, fileChannel, QString(), QStringLiteral("event1"), 0, false, 0,
                                    QByteArray(), {});
        return rig.WaitSession(fileChannel, CS_UP, 0);
    };
    quint32 session = 0;
    if (inSession) {
        session = play();
        QVERIFY(session != 0);
        // The player tells its state.
        QVERIFY(rig.WaitInfo(session, INFO_PLAYER));
    }
    const uint cid = rig.p1->nextCommandId();
    // Records up to here, among them the player's first state awaited above, are not the control's
    // doing and are left out of its answer.
    const int infosBefore = infos.size();
    // Stays 0 in a row without a session, while the sentinel then has a session of its own; the
    // filter below needs the control's value.
    const quint32 controlSession = session;
    control(*rig.p1, cid, controlSession);
    // The sentinel, on a session of its own when the row has none.
    const quint32 sentinelSession = inSession ? session : play();
    QVERIFY(sentinelSession != 0);
    // The sentinel has its own command id, by which its answer is recognised in the wait and kept
    // out of the control's result.
    const uint sentinel = rig.p1->nextCommandId();
    P1ControlChannel level;
    level.playLevel = 1.0f;
    rig.p1->sendControlChannel(sentinel, sentinelSession, SP_VOICE_LEVEL, level);
    QVERIFY(QTest::qWaitFor([&] {
        for (int k = infosBefore; k < infos.size(); ++k)
            if (infos.at(k).head.cid == sentinel)
                return true;
        return false;
    }, TestSupport::EventWaitMs));

    QStringList got;
    // Results name the command they answer, so they are picked by id.
    for (const auto& r : rig.results)
        if (r.first == cid)
            got << QStringLiteral("result %1").arg(r.second);
    for (int k = infosBefore; k < infos.size(); ++k) {
        const P1InfoChannel& info = infos.at(k);
        // Information records are picked by session, as one may concern the session without
        // repeating the control's id. In a row without a session this drops what the sentinel's
        // player reports.
        if (info.head.cid == sentinel || info.session != controlSession)
            continue;
        QString line = QStringLiteral("info %1").arg(info.kind);
        if (info.kind == INFO_MEDIA_POWER)
            line += QStringLiteral(" plr=%1 tlr=%2").arg(double(info.plr)).arg(double(info.tlr));
        got << line;
    }
    if (got.isEmpty())
        got << QStringLiteral("none");
    // "none gone=event7" is two expectations: the file must disappear, and what is left of the
    // text, "none", is compared as the answer. The check repeats for a while, since no answer
    // tells when the file is deleted.
    if (answer.contains(QLatin1String(" gone="))) {
        const QString name = answer.section(QLatin1String(" gone="), 1);
        QTRY_VERIFY2(!QFile::exists(m_server->Path("voices/" + name)), qPrintable(name));
        answer = answer.section(QLatin1String(" gone="), 0, 0);
    }
    QCOMPARE(got.join(QLatin1String(", ")), answer);
    QVERIFY(QFile::exists(m_server->Path("zqv-terminal-server.conf")));

    // The session ends, as the GUI ends it.
    rig.p1->sendDeactivateChannel(rig.p1->nextCommandId(), sentinelSession, 16);
    // The session is given, so the wait ends with this session's own end. The row leaves no player
    // running for the next one on the shared server.
    QVERIFY(rig.WaitSession(fileChannel, CS_DOWN, sentinelSession));
    rig.p1->stop();
#endif
}

// An operator control device (a VEXA device simulated on a pseudo-terminal) on a device channel
// of the real terminal server, driven by the GUI's senders: the device's encoder report reaches
// the GUI, and the display control built from it (a new brightness, as the GUI applies it), the
// button colour and the mute reach the device as its frames. A DEV_CTL is taken and goes nowhere,
// as the server's Part has it. Each twice.
void TestTerminalP1::realTerminalServerDrivesTheOperatorDevice()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("the terminal server binary is missing");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    // The directory holding the simulated device. The server process gets it through its
    // environment, so it has to be set before Start; the Location in the configuration names the
    // device in it.
    const QString root = server.Path("vexa");
    VexaSimulator device(root, "8020", "Aux_Control_B_#2");
    QVERIFY(device.isValid());
    // Its first report tells its address.
    device.sendFrame(0x1003, QByteArray::fromHex("0109"), 0x0200);
    server.SetEnvironment("ZEDI_VEXA_DIR", root);
    QVERIFY(server.WriteFile("uiConfiguration.ui", PlainForm(100)));
    QVERIFY2(server.Start("[VEXA.1]\nLocation=Aux_Control_B_#2\n[Channel.1]\nConnection=VEXA.1\n"), qPrintable(server.Error()));
    Rig rig;
    QVERIFY(rig.OpenOn(server.P1Port()));
    // A device channel needs no caller or called address; the session exists to carry the controls
    // to the device.
    rig.p1->sendActivateChannel(rig.p1->nextCommandId(), 0, 1, QString(), QString(), 0, false, 0, QByteArray(), {});
    const quint32 session = rig.WaitSession(1, CS_UP);
    QVERIFY(session != 0);
    // The device is up: its opening and keep-alives.
    QVERIFY(QTest::qWaitFor([&] { return device.count(0x1004) >= 2; }, TestSupport::ScaledMs(6000)));

    // Its brightness control (number, minimum, maximum, value) reaches the GUI.
    device.sendFrame(0x1080, QByteArray::fromHex("103c6446"), 0x0200);
    QVERIFY(rig.WaitInfo(session, INFO_ENCODER_STATUS));
    // Zeroed, so that without a report the comparison below fails on a defined value. The last
    // report of the session is kept.
    std::array<quint8, 4> word{};
    for (const P1InfoChannel& info : rig.infos)
        if (info.session == session && info.kind == INFO_ENCODER_STATUS)
            word = info.encoderStatus;
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(word.data()), 4).toHex(), QByteArray("103c6446"));

    // What each order brings the device (type and payload), after what it had.
    const auto brings = [&](quint16 type, const std::function<void()>& order) {
        // Counting first makes sure that the payload returned is from a frame that came after the
        // order. When none comes, the word "nothing" shows up in the comparison.
        const int before = device.count(type);
        order();
        if (!QTest::qWaitFor([&] { return device.count(type) > before; }, TestSupport::EventWaitMs))
            return QByteArray("nothing");
        return device.framesOfType(type).last().payload.toHex();
    };
    for (int round = 0; round < 2; ++round) {
        // 80 and then 81, so the second round cannot be satisfied by the frame of the first.
        const quint8 brightness = quint8(80 + round);
        // As the GUI applies a brightness: the control byte split, the values as the device reports
        // them, the new value last.
        QCOMPARE(brings(0x1061, [&] {
                     // The control byte 0x10 is split into 1 and 0 and put together again by the
                     // sender. The device gets the maximum 64 before the minimum 3c, the order of
                     // the packet, then the brightness 50 or 51 in hex.
                     rig.p1->sendEncoderValue(rig.p1->nextCommandId(), session, quint8(word[0] >> 4), quint8(word[0] & 0x0F),
                                              word[1], word[2], brightness, false);
                 }),
                 QByteArray("10643c") + QByteArray::number(brightness, 16));
        // Red, green, blue, then button 3: 0102c803 in the first round and 0102c903 in the second.
        QCOMPARE(brings(0x1060, [&] { rig.p1->sendButtonRgb(rig.p1->nextCommandId(), session, 3, QColor(1, 2, 200 + round)); }),
                 QByteArray("0102") + QByteArray::number(200 + round, 16) + "03");
        QCOMPARE(brings(0x1086, [&] { rig.p1->sendMute(rig.p1->nextCommandId(), session); }), QByteArray("0000"));
    }
    // A DEV_CTL: decoded, answered with nothing, and nothing reaches the device.
    const int framesBefore = device.frames().size();
    // Results of the rounds above are removed, so the list shows what the DEV_CTL alone brings.
    rig.results.clear();
    rig.p1->sendDevCtlChange(rig.p1->nextCommandId(), "Aux_Control_B_#2", 1, 1, 60, 100, 90);
    // A mute sent after the DEV_CTL serves as sentinel. Two mutes went out in the rounds, so the
    // third to reach the device shows that the server has got past the DEV_CTL.
    const uint sentinel = rig.p1->nextCommandId();
    rig.p1->sendMute(sentinel, session);
    QVERIFY(QTest::qWaitFor([&] { return device.count(0x1086) >= 3; }, TestSupport::EventWaitMs));
    // Only the sentinel's mute and the server's keep-alives may have come to the device since.
    for (int k = framesBefore; k < device.frames().size(); ++k)
        QVERIFY2(device.frames().at(k).type == 0x1086 || device.frames().at(k).type == 0x1004,
                 qPrintable(QString::number(device.frames().at(k).type, 16)));
    QVERIFY2(rig.results.isEmpty(), qPrintable(QString::number(rig.results.value(0).second)));

    // The session is ended and its end awaited before the server is stopped, so the device channel
    // closes in order.
    rig.p1->sendDeactivateChannel(rig.p1->nextCommandId(), session, 16);
    QVERIFY(rig.WaitSession(1, CS_DOWN, session));
    rig.p1->stop();
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// Supplies the program's main for this test class. The moc file included after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
ZEDI_TEST_GUILESS_MAIN(TestTerminalP1)
#include "tst_terminalp1.moc"
