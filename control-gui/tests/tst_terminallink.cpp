// The terminal control link and the configuration push: wire bytes, chunking and progress
// against a scripted peer, and whole pushes against the real terminal server.
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include "testsupport/freshsettings.h"
#include "testsupport/testmain.h"

#include <csignal>
#include <sys/types.h>

#include "cguitestsupport.h"
#include "faketerminalpeer.h"
#include "protocols/p1/p1codec.h"
#include "terminallink/cp1controlclient.h"
#include "terminallink/cp1filetransfer.h"
#include "terminallink/p1client.h"

#include <QRegularExpression>
#include <QSet>
#include "terminallink/terminalupdater.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/eventwait.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/terminalserverrun.h"
#ifdef TERMINAL_GUI_PATH
#include "Terminal/Server/callmanager/tests/sippeer.h"
#include "panelforms.h"
#include "testsupport/freeports.h"
#include "testsupport/mediaports.h"
#endif
#include <QSettings>

using namespace P1Protocol;

namespace {

QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// A panel form of that size that the position stores (the server refuses what its GUI would).
QByteArray panelForm(int size)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Push</class>"
                            "<widget class=\"QWidget\" name=\"panel\"/><!--";
    const QByteArray tail = "--></ui>\n";
    QByteArray text(qMax(0, size - head.size() - tail.size()), 'x');
    for (int i = 0; i < text.size(); ++i)
        text[i] = char('a' + (i * 7) % 26);
    return head + text + tail;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#if defined(TERMINAL_GUI_PATH) && defined(ZEDI_WIDGET_PLUGIN_DIR)
// The built terminal GUI, ended with its test.
struct PositionGui
{
    QProcess process;
    ~PositionGui()
    {
        process.kill();
        process.waitForFinished();
    }
};

// The real terminal server with the panel `form`, and the built terminal GUI on it in `dir`.
bool startPosition(TerminalServerRun& server, const QByteArray& form, PositionGui& gui, const QTemporaryDir& dir);

// The built terminal GUI in `dir` (its "config" folder made already) on the server's P1 port;
// `mainLines` go into its settings' [MAIN] group. Offscreen, or on the X display with the extra
// environment (an accessibility bus).
bool startPositionGui(PositionGui& position, const QTemporaryDir& dir, quint16 p1Port, const QByteArray& mainLines = {},
                      const QStringList& arguments = {}, const QString& display = QString(),
                      const QProcessEnvironment& extra = QProcessEnvironment())
{
    QProcess& gui = position.process;
    return writeFile(dir, "config/terminal-gui.conf",
                     QStringLiteral("[MAIN]\nServerAddress=127.0.0.1:%1\n").arg(p1Port).toUtf8() + mainLines
                         + "[Misc]\nFullscreenOn=false\n[Debug]\nIgnoreHasVexas=true\n")
               == dir.filePath("config/terminal-gui.conf")
        && StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), dir.path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                           display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"), display, arguments,
                           extra);
}

bool startPosition(TerminalServerRun& server, const QByteArray& form, PositionGui& gui, const QTemporaryDir& dir)
{
    if (!server.WriteFile("uiConfiguration.ui", form) || !server.Start()) {
        qWarning().noquote() << server.Error();
        return false;
    }
    return QDir().mkpath(dir.filePath("config")) && startPositionGui(gui, dir, server.P1Port());
}
#endif

// Starts the link and waits for its connection.
bool linkUp(CP1ControlClient& client)
{
    QSignalSpy connected(&client, &CP1ControlClient::onTerminalConnected);
    client.Start();
    return connected.wait(5000);
}

bool linkUp(TerminalUpdater& updater)
{
    QSignalSpy connected(&updater, &TerminalUpdater::onTerminalConnected);
    updater.Activate();
    return connected.wait(5000);
}

quint8 operationOf(const QByteArray& packet) { return quint8(packet.at(11)); }
quint8 setupTypeOf(const QByteArray& packet) { return quint8(packet.at(10)); }
QByteArray nameOf(const QByteArray& packet) { return packet.mid(14, readUInt16LE(packet, 12)); }

QList<quint8> operations(const QList<QByteArray>& controls, quint8 type)
{
    QList<quint8> ops;
    for (const QByteArray& packet : controls)
        if (setupTypeOf(packet) == type)
            ops << operationOf(packet);
    return ops;
}

} // namespace

class TestTerminalLink : public QObject
{
    Q_OBJECT

private slots:
    void addressParsing_data();
    void addressParsing();
    void takeUInt32LE();
    void pingOnConnectAndEveryFiveSeconds();
    void heldLoopKeepsHealthyLink();
    void pingLeavesWhileTheGuiIsBusy();
    void requestBytes();
    void chunking_data();
    void chunking();
    void progressAndFileIndex();
    void largeFileProgressReachesHundred();
    void secondFileJoinsTheTransaction();
    void receivedFramesInAnyOrder();
    void resultsAndVersionRecord();
    void pushWithVoiceFiles();
    void pushAskedWhileVersionQuestionOpen();
    void pushWithoutVoiceFiles();
    void pushRefusalsAndUnexpectedClose();
    void pushStartFromAnotherThread();
    void realServerPush();
    void realServerEmptyChannelFile();
    void realServerKilledAndStopped();
    void forwardingForcedAtThePosition_data();
    void forwardingForcedAtThePosition();
    void managementOrdersReachThePosition_data();
    void managementOrdersReachThePosition();
    void roleOrderReachesThePosition();
    void manualUpdateOrderReachesThePosition();
    void addressOrderReachesTheServer();
    void languageOrderReachesThePosition();

private:
    bool haveServer() const { return QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)); }
};

void TestTerminalLink::addressParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("default port") << "10.1.2.3" << "10.1.2.3" << 37000;
    QTest::newRow("port") << "10.1.2.3:37010" << "10.1.2.3" << 37010;
    QTest::newRow("not a number") << "10.1.2.3:x" << "10.1.2.3" << 0;
}

void TestTerminalLink::addressParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    CP1ControlClient client(nullptr, text);
    QCOMPARE(client.Address(), QHostAddress(host));
    QCOMPARE(int(client.Port()), port);
    QVERIFY(!client.Stop());
}

void TestTerminalLink::takeUInt32LE()
{
    QByteArray data = QByteArray::fromHex("78563412ff");
    quint32 value = 0;
    QVERIFY(::takeUInt32LE(data, value));
    QCOMPARE(value, 0x12345678u);
    QCOMPARE(data, QByteArray::fromHex("ff"));
    QVERIFY(!::takeUInt32LE(data, value));
    QVERIFY(data.isEmpty());
}

void TestTerminalLink::pingOnConnectAndEveryFiveSeconds()
{
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    QSignalSpy connected(&client, &CP1ControlClient::onTerminalConnected);
    QVERIFY(client.Start());
    QVERIFY(connected.wait(5000));
    QVERIFY(peer.WaitFor(0x8000, 2000) >= 0);
    const QByteArray ping = QByteArray::fromHex("0080" "00000000" "00000000" "983a");
    QCOMPARE(peer.ReceivedWithCode(0x8000).value(0), ping);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(peer.WaitFor(0x8000, 7000, 1) >= 0);
    QVERIFY2(clock.elapsed() >= 4000 && clock.elapsed() < 5000 + TestSupport::ScaledMs(1500), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(peer.ReceivedWithCode(0x8000).value(1), ping);
}

// The program's own loop held past the answer window (a long save) sent no pings and read no
// answers: the answering terminal is still there, not lost on the first tick afterwards.
void TestTerminalLink::heldLoopKeepsHealthyLink()
{
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    QSignalSpy lost(&client, &CP1ControlClient::onTerminalDisconnected);
    QVERIFY(linkUp(client));
    QVERIFY(peer.WaitFor(0x8000, TestSupport::EventWaitMs) >= 0);
    QTest::qWait(200); // the first answer
    // The hold itself is what is tested: nothing runs in this thread meanwhile.
    QThread::msleep(CP1ControlClient::PingAnswerTimeoutMs + 2000);
    // The late tick and the next one, which judges the answers read since.
    const int pings = peer.ReceivedWithCode(0x8000).size();
    QTRY_VERIFY(peer.ReceivedWithCode(0x8000).size() >= pings + 2);
    QTest::qWait(200);
    QVERIFY(lost.isEmpty());
    QVERIFY(client.IsConnected());
}

// A GUI busy as soon as its link is up (building its window, opening its devices) runs no event
// loop for a while: its registering PING reaches the server all the same, which closes a link
// not registered within 2 s.
void TestTerminalLink::pingLeavesWhileTheGuiIsBusy()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    P1Client client(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    QByteArray seen;
    bool busy = false;
    connect(&client, &P1Client::connectionStateChanged, this, [&](bool up) {
        if (!up || busy)
            return;
        busy = true;
        // Only the server's end is waited on: this thread's event loop does not run meanwhile.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(TestSupport::ScaledMs(5000)))
            return;
        QTcpSocket* peer = server.nextPendingConnection();
        QDeadlineTimer deadline(TestSupport::ScaledMs(5000));
        while (seen.size() < 4 + P1HeaderSize && peer->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            seen += peer->readAll();
    });
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(busy, TestSupport::EventWaitMs);
    QVERIFY2(seen.size() >= 4 + P1HeaderSize, qPrintable(QStringLiteral("%1 bytes reached the server").arg(seen.size())));
    QCOMPARE(readUInt16LE(seen, 4), quint16(P1_PING));
}

void TestTerminalLink::requestBytes()
{
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    // Not connected: nothing goes out, nothing is queued.
    QVERIFY(!client.SendRebootRequest(1, "x"));
    QVERIFY(linkUp(client));
    QVERIFY(client.SendRebootRequest(2, QStringLiteral("ж")));
    QVERIFY(client.SendAddressChangeRequest("10.0.0.7"));
    QVERIFY(client.SendReferAddress(QString()));
    QVERIFY(client.SendReferAddress("sip:1@x"));
    QTRY_COMPARE(peer.ReceivedWithCode(0x8005).size(), 2);
    QCOMPARE(peer.ReceivedWithCode(0x8003).value(0),
             QByteArray::fromHex("0380" "00000000" "00000000" "02" "0200" "d0b6"));
    QCOMPARE(peer.ReceivedWithCode(0x8004).value(0),
             QByteArray::fromHex("0480" "00000000" "00000000" "0800") + "10.0.0.7" + QByteArray(2, '\0'));
    const QList<QByteArray> refers = peer.ReceivedWithCode(0x8005);
    QCOMPARE(refers.size(), 2);
    QCOMPARE(refers.at(0), QByteArray::fromHex("0580" "00000000" "00000000" "00" "0000"));
    QCOMPARE(refers.at(0).size(), 13);
    QCOMPARE(refers.at(1), QByteArray::fromHex("0580" "00000000" "00000000" "00" "0000" "0700") + "sip:1@x");
}

void TestTerminalLink::chunking_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("chunkSizes");
    QTest::newRow("10000 bytes") << 10000 << QList<int>{4096, 4096, 1808};
    QTest::newRow("4096 bytes") << 4096 << QList<int>{4096};
    QTest::newRow("empty") << 0 << QList<int>{0};
}

void TestTerminalLink::chunking()
{
    QFETCH(int, size);
    QFETCH(QList<int>, chunkSizes);
    QTemporaryDir dir;
    const QByteArray data = pattern(size);
    const QString path = writeFile(dir, "form.ui", data);
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    QSignalSpy progress(&client, &CP1ControlClient::onFileOperationProgress);
    QSignalSpy closed(&client, &CP1ControlClient::onCloseTransferOK);
    connect(&client, &CP1ControlClient::onFileOperationProgress, &client, [&](uchar, uchar percent) {
        if (percent == 100)
            client.CommitFileTransfer();
    });
    QVERIFY(linkUp(client));
    QVERIFY(client.StartFileTransfer(21, 1, path, QString(), true));
    QVERIFY(closed.wait(5000));
    QCOMPARE(closed.at(0).at(0).value<uchar>(), uchar(1));
    QCOMPARE(closed.at(0).at(1).toUInt(), 21u);
    const QList<QByteArray> uploads = peer.ReceivedWithCode(0x8002);
    QCOMPARE(uploads.size(), chunkSizes.size());
    const quint32 transaction = readUInt32LE(peer.ReceivedWithCode(0x8001).first(), 2);
    for (int i = 0; i < uploads.size(); ++i) {
        const QByteArray& chunk = uploads.at(i);
        QCOMPARE(readUInt32LE(chunk, 2), transaction);
        QCOMPARE(readUInt32LE(chunk, 11), 21u);
        QCOMPARE(readUInt32LE(chunk, 15), quint32(i + 1));
        QCOMPARE(readUInt32LE(chunk, 19), quint32(chunkSizes.size()));
        QCOMPARE(readUInt32LE(chunk, 23), quint32(size));
        QCOMPARE(chunk.size() - 27, chunkSizes.at(i));
    }
    QCOMPARE(peer.Closed().value(QString()), data);
    QCOMPARE(progress.last().at(1).value<uchar>(), uchar(100));
    QVERIFY(!QFile::exists(path));
}

void TestTerminalLink::progressAndFileIndex()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "form.ui", pattern(10000));
    FakeTerminalPeer peer;
    peer.SetAutoAnswer(false);
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    QSignalSpy progress(&client, &CP1ControlClient::onFileOperationProgress);
    QVERIFY(linkUp(client));
    QVERIFY(client.StartFileTransfer(3, 1, path, QString(), false));
    QVERIFY(peer.WaitFor(0x8001) >= 0);
    const quint32 cid = readUInt32LE(peer.ReceivedWithCode(0x8001).first(), 2);
    peer.Inject(FakeTerminalPeer::SetupReply(cid, 0));
    QVERIFY(peer.WaitFor(0x8002) >= 0);
    struct Step { quint32 received; quint32 index; int percent; };
    const Step steps[] = {{4096, 0, 40}, {8192, 1, 40}, {9999, 0, 99}, {10000, 0, 100}};
    for (const Step& step : steps) {
        peer.Inject(FakeTerminalPeer::UploadReply(cid, 1, step.received, step.index));
        QVERIFY(progress.wait(3000));
        QCOMPARE(int(progress.last().at(1).value<uchar>()), step.percent);
        quint8 percent = 0;
        QVERIFY(client.GetProgress(percent));
        QCOMPARE(int(percent), step.percent);
    }
    // Without the deletion flag the file stays.
    client.Stop();
    QTRY_VERIFY(true);
    QVERIFY(QFile::exists(path));
}

void TestTerminalLink::largeFileProgressReachesHundred()
{
    // A sparse 50 000 000-byte voice file: the percentage must not wrap on 32 bits.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.wav");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(50000000));
    }
    FakeTerminalPeer peer;
    peer.SetAutoAnswer(false);
    QVERIFY(peer.Listen());
    TerminalUpdater updater(peer.Address(), nullptr);
    QSignalSpy progress(&updater, &TerminalUpdater::onFileOperationProgress);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    QVERIFY(linkUp(updater));
    updater.StartFileTransfer(5, 2, path, "event1");
    QVERIFY(peer.WaitFor(0x8001) >= 0);
    const quint32 cid = readUInt32LE(peer.ReceivedWithCode(0x8001).first(), 2);
    peer.Inject(FakeTerminalPeer::SetupReply(cid, 0));
    QVERIFY(peer.WaitFor(0x8002) >= 0);
    peer.Inject(FakeTerminalPeer::UploadReply(cid, 2, 45000000, 0));
    QVERIFY(progress.wait(3000));
    QCOMPARE(int(progress.last().at(1).value<uchar>()), 90);
    peer.Inject(FakeTerminalPeer::UploadReply(cid, 2, 50000000, 0));
    QVERIFY(progress.wait(3000));
    QCOMPARE(int(progress.last().at(1).value<uchar>()), 100);
    // Complete: the transfer closes at once (close on complete is set outside a push).
    QTRY_COMPARE(peer.ReceivedWithCode(0x8001).size(), 2);
    QCOMPARE(operationOf(peer.ReceivedWithCode(0x8001).last()), quint8(3));
    peer.Inject(FakeTerminalPeer::SetupReply(cid, 5));
    QVERIFY(closed.wait(3000));
    QCOMPARE(closed.at(0).at(1).toUInt(), 5u);
    QVERIFY(!QFile::exists(path));
}

void TestTerminalLink::secondFileJoinsTheTransaction()
{
    QTemporaryDir dir;
    const QString first = writeFile(dir, "a", pattern(5000));
    const QString second = writeFile(dir, "b", pattern(10, 3));
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    QSignalSpy progress(&client, &CP1ControlClient::onFileOperationProgress);
    QVERIFY(linkUp(client));
    QVERIFY(client.StartFileTransfer(4, 2, first, "event1", true));
    QTRY_VERIFY(!progress.isEmpty() && progress.last().at(1).value<uchar>() == 100);
    QVERIFY(QFile::exists(first));
    const int before = progress.size();
    QVERIFY(client.StartFileTransfer(4, 2, second, "event2", true));
    QVERIFY(!QFile::exists(first));
    QTRY_VERIFY(progress.size() > before && progress.last().at(1).value<uchar>() == 100);
    QSignalSpy closed(&client, &CP1ControlClient::onCloseTransferOK);
    QVERIFY(client.CommitFileTransfer());
    QVERIFY(closed.wait(3000));
    const QList<QByteArray> controls = peer.ReceivedWithCode(0x8001);
    QCOMPARE(operations(controls, 2), (QList<quint8>{1, 4, 3}));
    for (const QByteArray& packet : controls)
        QCOMPARE(readUInt32LE(packet, 2), readUInt32LE(controls.at(0), 2));
    QCOMPARE(nameOf(controls.at(1)), QByteArray("event2"));
    QCOMPARE(peer.Closed().value("event1"), pattern(5000));
    QCOMPARE(peer.Closed().value("event2"), pattern(10, 3));
    QVERIFY(!QFile::exists(second));
    QVERIFY(!client.CommitFileTransfer());
}

void TestTerminalLink::receivedFramesInAnyOrder()
{
    FakeTerminalPeer peer;
    peer.SetHoldReplies(true);
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    QSignalSpy gui(&client, &CP1ControlClient::onRemoteGuiStatus);
    QSignalSpy net(&client, &CP1ControlClient::onRemoteNetworkStatus);
    QSignalSpy versions(&client, &CP1ControlClient::onVersionRequest);
    QVERIFY(linkUp(client));
    peer.SetVersion(0, 77);
    QVERIFY(client.GetVersion(0));
    QTRY_COMPARE(peer.HeldCount(), 2); // ping answer and version reply
    // Status frames, malformed ones among them, ahead of the held answers, which come last first.
    peer.Inject(QByteArray::fromHex("0480000000")); // shorter than a head
    peer.Inject(FakeTerminalPeer::GuiStatus(3, QByteArray("Ready\0junk", 10), "1001", true));
    peer.Inject(FakeTerminalPeer::GuiStatus(4, "Busy", QByteArray(), false));
    peer.Inject(FakeTerminalPeer::NetworkStatus("aa:bb:0c", "eth0", 1, false));
    peer.Inject(FakeTerminalPeer::NetworkStatus("aa:bb:0c:\xc3\xa4", "eth0", 1));
    peer.Inject(BuildPacket(0x8007, 1, 0, "x"));
    peer.ReleaseHeld(true);
    QVERIFY(versions.wait(3000));
    QCOMPARE(versions.at(0).at(0).value<uchar>(), uchar(0));
    QCOMPARE(versions.at(0).at(1).toUInt(), 77u);
    QCOMPARE(gui.size(), 2);
    QCOMPARE(gui.at(0).at(1).toString(), QString("Ready"));
    QCOMPARE(gui.at(0).at(2).toString(), QString("1001"));
    QCOMPARE(gui.at(1).at(0).value<uchar>(), uchar(4));
    QCOMPARE(gui.at(1).at(2).toString(), QString());
    QCOMPARE(net.size(), 1);
    QCOMPARE(net.at(0).at(0).toString(), QString::fromUtf8("AA:BB:0C:\xc3\xa4")); // ASCII letters only
    QCOMPARE(net.at(0).at(1).toString(), QString("eth0"));
}

void TestTerminalLink::resultsAndVersionRecord()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "ch.conf", pattern(100));
    FakeTerminalPeer peer;
    peer.SetAutoAnswer(false);
    QVERIFY(peer.Listen());
    CP1ControlClient client(nullptr, peer.Address());
    QSignalSpy errors(&client, &CP1ControlClient::onError);
    QVERIFY(linkUp(client));
    // No record: any CID is reported, code 0 included.
    peer.Inject(FakeTerminalPeer::Result(55, 0, QByteArray("done\0tail", 9)));
    QVERIFY(errors.wait(3000));
    QCOMPARE(errors.at(0).at(0).toUInt(), 0u);
    QCOMPARE(errors.at(0).at(1).toString(), QString("done"));
    // A record exists: another CID is ignored; a version request keeps the record's type.
    QVERIFY(client.StartFileTransfer(9, 0, path, QString(), true));
    QVERIFY(client.GetVersion(2));
    const int version = peer.WaitFor(0x8001, 3000, peer.WaitFor(0x8001) + 1);
    QVERIFY(version > 0);
    QCOMPARE(setupTypeOf(peer.Received().at(version)), quint8(0));
    QCOMPARE(operationOf(peer.Received().at(version)), quint8(0));
    const quint32 cid = readUInt32LE(peer.Received().at(version), 2);
    peer.Inject(FakeTerminalPeer::Result(cid + 1, 5, "other"));
    peer.Inject(FakeTerminalPeer::Result(cid, 2, "Unknown transaction"));
    QVERIFY(errors.wait(3000));
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.at(1).at(0).toUInt(), 2u);
    QVERIFY(!QFile::exists(path));
    quint8 percent = 0;
    QVERIFY(!client.GetProgress(percent));
}

namespace {

struct PushRun
{
    QTemporaryDir dir;
    QString form, channels;
    IntStringHash voices;
    QMap<QString, QByteArray> expected;

    explicit PushRun(bool withVoices)
    {
        form = writeFile(dir, "form.ui", panelForm(10000));
        channels = writeFile(dir, "channels.conf", "[MAIN]\nConfVersion=9\n");
        expected[QString()] = panelForm(10000);
        if (withVoices) {
            const QList<int> keys{5, 12, 10003};
            const QList<int> sizes{5, 12, 10003};
            for (int i = 0; i < keys.size(); ++i) {
                voices[keys.at(i)] = writeFile(dir, QString("v%1").arg(keys.at(i)), pattern(sizes.at(i), i));
                expected[TerminalUpdater::VoiceName(keys.at(i))] = pattern(sizes.at(i), i);
            }
        }
    }
    bool localFilesGone() const { return QDir(dir.path()).entryList(QDir::Files).isEmpty(); }
};

QStringList texts777(const QSignalSpy& errors)
{
    QStringList texts;
    for (const auto& args : errors)
        if (args.at(0).toUInt() == 777)
            texts << args.at(1).toString();
    return texts;
}

} // namespace

// An update asked for while a version question is still unanswered (a late answer under load)
// starts once the answer is in: it must not take over the question's transaction and type.
void TestTerminalLink::pushAskedWhileVersionQuestionOpen()
{
    PushRun run(false);
    FakeTerminalPeer peer;
    peer.SetVersion(0, 42);
    QVERIFY(peer.Listen());
    TerminalUpdater updater(peer.Address(), nullptr);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    QSignalSpy versions(&updater, &TerminalUpdater::onVersionRequest);
    QSignalSpy errors(&updater, &TerminalUpdater::onError);
    QVERIFY(linkUp(updater));
    peer.SetHoldReplies(true);
    updater.GetVersion(0);
    QTRY_COMPARE_WITH_TIMEOUT(peer.ReceivedWithCode(0x8001).size(), 1, TestSupport::ScaledMs(10000));
    updater.start(7, run.form, 9, run.channels, 8, {});
    peer.SetHoldReplies(false);
    peer.ReleaseHeld(false);
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 2, TestSupport::ScaledMs(30000));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions.at(0).at(0).value<uchar>(), uchar(0));
    QCOMPARE(versions.at(0).at(1).toUInt(), 42u);
    QCOMPARE(closed.at(0).at(0).value<uchar>(), uchar(1));
    QCOMPARE(closed.at(1).at(0).value<uchar>(), uchar(0));
    QCOMPARE(updater.State(), int(TerminalUpdater::Idle));
    const QList<QByteArray> controls = peer.ReceivedWithCode(0x8001);
    QCOMPARE(operations(controls, 1), (QList<quint8>{1, 3}));
    QCOMPARE(operations(controls, 0), (QList<quint8>{0, 1, 3}));
    QCOMPARE(texts777(errors), (QStringList{"Передача интерфейса...", "Передача каналов..."}));
    QVERIFY(run.localFilesGone());
}

void TestTerminalLink::pushWithVoiceFiles()
{
    PushRun run(true);
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    TerminalUpdater updater(peer.Address(), nullptr);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    QSignalSpy errors(&updater, &TerminalUpdater::onError);
    QVERIFY(linkUp(updater));
    updater.start(7, run.form, 9, run.channels, 8, run.voices);
    QCOMPARE(updater.State(), int(TerminalUpdater::PanelForm));
    QTRY_COMPARE(closed.size(), 3);
    QCOMPARE(updater.State(), int(TerminalUpdater::Idle));
    QList<int> types;
    for (const auto& args : closed)
        types << args.at(0).value<uchar>();
    QCOMPARE(types, (QList<int>{1, 2, 0}));
    const QList<QByteArray> controls = peer.ReceivedWithCode(0x8001);
    QCOMPARE(operations(controls, 1), (QList<quint8>{1, 3}));
    QCOMPARE(operations(controls, 2), (QList<quint8>{1, 4, 4, 3}));
    QCOMPARE(operations(controls, 0), (QList<quint8>{1, 3}));
    // Every transaction of the push has an id of its own (the server keys uploads by it), and
    // none is the pings' 0.
    QSet<quint32> ids;
    for (const QByteArray& packet : controls)
        ids.insert(readUInt32LE(packet, 2));
    QCOMPARE(ids.size(), 3);
    QVERIFY(!ids.contains(0u));
    QStringList names;
    for (const QByteArray& packet : controls)
        if (setupTypeOf(packet) == 2 && operationOf(packet) != 3)
            names << QString::fromLatin1(nameOf(packet));
    names.sort();
    QCOMPARE(names, (QStringList{"alarm3", "event12", "event5"}));
    QMap<QString, QByteArray> expected = run.expected;
    expected[QString()] = "[MAIN]\nConfVersion=9\n"; // the channel file closed last under the empty name
    QCOMPARE(peer.Closed(), expected);
    QCOMPARE(texts777(errors), (QStringList{"Передача интерфейса...", "Передача акустических сигналов...",
                                            "Передача каналов..."}));
    QVERIFY(run.localFilesGone());
    // Idle again: a version request goes out as operation 0.
    const int before = peer.ReceivedWithCode(0x8001).size();
    updater.GetVersion(1);
    QTRY_COMPARE(peer.ReceivedWithCode(0x8001).size(), before + 1);
    QCOMPARE(operationOf(peer.ReceivedWithCode(0x8001).last()), quint8(0));
}

void TestTerminalLink::pushWithoutVoiceFiles()
{
    PushRun run(false);
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    TerminalUpdater updater(peer.Address(), nullptr);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    QSignalSpy errors(&updater, &TerminalUpdater::onError);
    QSignalSpy progress(&updater, &TerminalUpdater::onFileOperationProgress);
    QVERIFY(linkUp(updater));
    updater.start(7, run.form, 9, run.channels, 8, IntStringHash());
    QTRY_COMPARE(closed.size(), 2);
    QCOMPARE(closed.at(0).at(0).value<uchar>(), uchar(1));
    QCOMPARE(closed.at(1).at(0).value<uchar>(), uchar(0));
    QCOMPARE(texts777(errors), (QStringList{"Передача интерфейса...", "Передача каналов..."}));
    // Each file is closed once, after its last chunk only.
    const QList<QByteArray> controls = peer.ReceivedWithCode(0x8001);
    QCOMPARE(operations(controls, 1), (QList<quint8>{1, 3}));
    QVERIFY(progress.size() >= 3);
    QVERIFY(run.localFilesGone());
}

void TestTerminalLink::pushRefusalsAndUnexpectedClose()
{
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    TerminalUpdater updater(peer.Address(), nullptr);
    QSignalSpy connected(&updater, &TerminalUpdater::onTerminalConnected);
    QSignalSpy disconnected(&updater, &TerminalUpdater::onTerminalDisconnected);
    QSignalSpy errors(&updater, &TerminalUpdater::onError);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    updater.Activate();
    QVERIFY(connected.wait(5000));

    // A single transfer outside a push closes on completion; the close is unexpected at idle.
    {
        QTemporaryDir dir;
        updater.StartFileTransfer(3, 0, writeFile(dir, "c", "[MAIN]\n"), QString());
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(errors.at(0).at(0).toUInt(), 0u);
        QCOMPARE(errors.at(0).at(1).toString(), QString("Получен неожиданный пакет от терминала"));
        QCOMPARE(updater.State(), int(TerminalUpdater::Idle));
    }

    // A push frozen after its first request: version requests are refused without a byte sent.
    PushRun first(true);
    peer.SetAutoAnswer(false);
    updater.start(7, first.form, 9, first.channels, 8, first.voices);
    QTRY_COMPARE(peer.ReceivedWithCode(0x8001).size(), 3);
    errors.clear();
    updater.GetVersion(0);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toUInt(), 777u);
    QCOMPARE(errors.at(0).at(1).toString(), QString("Запрос версии невозможен, происходит обновление конфигурации!"));
    QTest::qWait(50);
    QCOMPARE(peer.ReceivedWithCode(0x8001).size(), 3);

    // A dropped connection abandons the push and deletes the file in transfer.
    peer.DropClients();
    QVERIFY(disconnected.wait(5000));
    QCOMPARE(disconnected.at(0).at(0).toBool(), false);
    QCOMPARE(updater.State(), int(TerminalUpdater::Idle));
    QVERIFY(!QFile::exists(first.form));

    // After the re-dial the next push runs as usual.
    QVERIFY(connected.wait(5000));
    peer.SetAutoAnswer(true);
    peer.ClearReceived();
    closed.clear();
    PushRun second(true);
    updater.start(7, second.form, 9, second.channels, 8, second.voices);
    QTRY_COMPARE(closed.size(), 3);
    QCOMPARE(operations(peer.ReceivedWithCode(0x8001), 1), (QList<quint8>{1, 3}));
    QVERIFY(second.localFilesGone());
}

void TestTerminalLink::pushStartFromAnotherThread()
{
    PushRun run(false);
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    TerminalUpdater updater(peer.Address(), nullptr);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    QVERIFY(linkUp(updater));
    QThread* caller = QThread::create([&] { updater.start(7, run.form, 9, run.channels, 8, IntStringHash()); });
    caller->start();
    QVERIFY(caller->wait(5000));
    delete caller;
    QTRY_COMPARE(closed.size(), 2);
}

void TestTerminalLink::realServerPush()
{
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    PushRun run(true);
    // The channel file is the server's own settings file, versions included: keep its port.
    QByteArray settings = readFile(server.Path("zqv-terminal-server.conf"));
    settings.replace("[MAIN]\n", "[MAIN]\nConfVersion=9\nUIConfVersion=7\nVoiceVersion=8\n");
    QVERIFY(writeFile(run.dir, "channels.conf", settings) == run.channels);

    TerminalUpdater updater(QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), nullptr);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    QSignalSpy versions(&updater, &TerminalUpdater::onVersionRequest);
    QSignalSpy errors(&updater, &TerminalUpdater::onError);
    QVERIFY(linkUp(updater));
    updater.start(7, run.form, 9, run.channels, 8, run.voices);
    QTRY_VERIFY_WITH_TIMEOUT(closed.size() == 3 || (!errors.isEmpty() && errors.last().at(0).toUInt() != 777), TestSupport::ScaledMs(20000));
    QCOMPARE(closed.size(), 3);
    QCOMPARE(closed.at(0).at(0).value<uchar>(), uchar(1));
    QCOMPARE(closed.at(0).at(1).toUInt(), 7u);
    QCOMPARE(closed.at(1).at(0).value<uchar>(), uchar(2));
    QCOMPARE(closed.at(1).at(1).toUInt(), 8u);
    QCOMPARE(closed.at(2).at(0).value<uchar>(), uchar(0));
    QCOMPARE(closed.at(2).at(1).toUInt(), 9u);
    QVERIFY(run.localFilesGone());

    for (uchar type : {uchar(0), uchar(1), uchar(2)}) {
        updater.GetVersion(type);
        QVERIFY(versions.wait(5000));
        QCOMPARE(versions.last().at(0).value<uchar>(), type);
    }
    QCOMPARE(versions.at(0).at(1).toUInt(), 9u);
    QCOMPARE(versions.at(1).at(1).toUInt(), 7u);
    QCOMPARE(versions.at(2).at(1).toUInt(), 8u);
    QCOMPARE(readFile(server.Path("uiConfiguration.ui")), panelForm(10000));
    for (const QString& name : {QString("event5"), QString("event12"), QString("alarm3")})
        QCOMPARE(readFile(server.Path("voices/" + name)), run.expected.value(name));
    QCOMPARE(readFile(server.Path("zqv-terminal-server.conf")), settings);
}

void TestTerminalLink::realServerEmptyChannelFile()
{
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QTemporaryDir dir;
    const QString empty = writeFile(dir, "channels.conf", QByteArray());
    TerminalUpdater updater(QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), nullptr);
    QSignalSpy errors(&updater, &TerminalUpdater::onError);
    QSignalSpy gui(&updater, &TerminalUpdater::onRemoteGuiStatus);
    QVERIFY(linkUp(updater));
    updater.StartFileTransfer(4, 0, empty, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), TestSupport::ScaledMs(5000));
    QTest::qWait(200); // nothing may follow the refusal
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.last().at(0).toUInt(), 3u);
    const QString text = errors.last().at(1).toString();
    QVERIFY2(QRegularExpression("^Empty file in transaction [1-9][0-9]*$").match(text).hasMatch(), qPrintable(text));
    QVERIFY(!QFile::exists(empty));
    // The control ping brings the GUI status first.
    QVERIFY(!gui.isEmpty());
    // The server answers a refer request with a result, whatever its outcome.
    errors.clear();
    QVERIFY(updater.Client()->SendReferAddress(QString()));
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), TestSupport::ScaledMs(5000));
}

void TestTerminalLink::realServerKilledAndStopped()
{
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    {
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        TerminalUpdater updater(QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), nullptr);
        QSignalSpy connected(&updater, &TerminalUpdater::onTerminalConnected);
        QSignalSpy disconnected(&updater, &TerminalUpdater::onTerminalDisconnected);
        updater.Activate();
        QVERIFY(connected.wait(5000));
        QVERIFY2(server.Stop(), qPrintable(server.Error()));
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(disconnected.at(0).at(0).toBool(), false);
        // Re-dialled every 3000 ms: each failed attempt is one more disconnection.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(disconnected.wait(5000));
        QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(disconnected.last().at(0).toBool(), false);
    }

    // A frozen server keeps the connection but answers nothing: lost on the first ping tick
    // after 16250 ms, reported before the error, then dialled again at once.
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    TerminalUpdater updater(QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), nullptr);
    QSignalSpy connected(&updater, &TerminalUpdater::onTerminalConnected);
    QList<QString> order;
    QElapsedTimer sinceFrozen;
    qint64 lostAfter = 0;
    connect(&updater, &TerminalUpdater::onTerminalDisconnected, this, [&](bool timeout) {
        order << QString("disconnected %1").arg(timeout);
        lostAfter = sinceFrozen.elapsed();
    });
    connect(&updater, &TerminalUpdater::onError, this, [&](uint code, QString text) {
        order << QString("error %1 %2").arg(code).arg(text);
    });
    updater.Activate();
    QVERIFY(connected.wait(5000));
    QTest::qWait(300); // the first ping answer
    QCOMPARE(::kill(pid_t(server.ProcessId()), SIGSTOP), 0);
    sinceFrozen.start();
    connected.clear();
    QTRY_VERIFY_WITH_TIMEOUT(order.size() >= 2, TestSupport::ScaledMs(25000));
    ::kill(pid_t(server.ProcessId()), SIGCONT);
    QCOMPARE(order.value(0), QString("disconnected 1"));
    QCOMPARE(order.value(1), QString("error 7771 Потеряна связь с терминалом"));
    QVERIFY2(lostAfter >= 16000 && lostAfter < 16000 + TestSupport::ScaledMs(6000), qPrintable(QString::number(lostAfter)));
    // The listening socket of the resumed server takes the new dial.
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), TestSupport::ScaledMs(5000));
    QVERIFY(sinceFrozen.elapsed() - lostAfter < TestSupport::ScaledMs(3000));
}

void TestTerminalLink::forwardingForcedAtThePosition_data()
{
    QTest::addColumn<QString>("order");   // as the control GUI's menu sends it
    QTest::addColumn<QString>("address"); // the forwarding the position takes
    QTest::addColumn<QString>("name");

    QTest::newRow("other address") << "sip:999@127.0.0.1:5070" << "sip:999@127.0.0.1:5070" << "999@127.0.0.1:5070";
    QTest::newRow("a position of the scheme") << "Позиция 2|sip:102@127.0.0.102:5062" << "sip:102@127.0.0.102:5062"
                                              << "Позиция 2";
    // Wider than the forwarding key.
    QTest::newRow("a long address") << "sip:12345678@127.0.0.102:5062" << "sip:12345678@127.0.0.102:5062"
                                    << "12345678@127.0.0.102:5062";
    QTest::newRow("a long name") << "Диспетчер подхода Южный|sip:201@127.0.0.102:5062" << "sip:201@127.0.0.102:5062"
                                 << "Диспетчер подхода Южный";
}

// The control link's forwarding orders through the real terminal server to the real terminal
// GUI: forced on, the position takes it (its forwarding file) and reports it back in its status
// (what the control GUI's menu reads); "-" returns it to its own forwarding, and the empty order
// switches forwarding off. Twice. Each time the next SIP call to the position goes where the
// position's forwarding points: a 302 to the target, or ringing once forwarding is off. The
// position's forwarding key shows the target within its strip, however long, and no order is
// journaled as an operator's action there.
void TestTerminalLink::forwardingForcedAtThePosition()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZEDI_WIDGET_PLUGIN_DIR)
    QSKIP("the terminal GUI is not built");
#else
    QFETCH(QString, order);
    QFETCH(QString, address);
    QFETCH(QString, name);
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    using namespace PanelForms;
    // The position's telephone: a SIP point of the server on channel 1, on the panel's button.
    const quint16 sipPort = FreeUdpPort();
    const MediaPortBlock mediaPorts(10);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    const QByteArray phone = "<widget class=\"ZURVButton\" name=\"c1\">" + geometry(10, 10, 150, 70) +
                             prop("buttonID", "string", "c1") + prop("text", "string", "Director") +
                             prop("channelID", "uint", "1") + prop("called", "string", "sip:c1@10.0.0.1") + "</widget>\n";
    QVERIFY(server.WriteFile("uiConfiguration.ui", plainForm(tabs("tabs", {{"Phone", phone}}))));
    QVERIFY2(server.Start(QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\n"
                                         "MediaPorts=%2\n[CHANNEL.1]\nConnection=SIP.A\n")
                              .arg(sipPort)
                              .arg(mediaPorts.Range(0, 10))
                              .toUtf8()),
             qPrintable(server.Error()));

    // The position's own forwarding, set on its panel before.
    QTemporaryDir guiDir;
    QVERIFY(QDir().mkpath(guiDir.filePath("config")));
    const QString own = QStringLiteral("sip:555@127.0.0.1");
    const QString stateFile = guiDir.filePath("config/referstate.conf");
    QVERIFY(writeFile(guiDir, "config/referstate.conf", QStringLiteral("[Refer]\nName=Own\nTo=%1\nChan=\nMode=0\n").arg(own).toUtf8())
            == stateFile);
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    CguiTest::UdpLogListener log;
    PositionGui gui;
    QVERIFY(startPositionGui(gui, guiDir, server.P1Port(), "LogAddress=" + log.address().toUtf8() + "\n", {}, xvfb.Display(),
                             bus.Environment()));
    bus.Follow(gui.process.processId());

    // What the control side last heard of the position's forwarding.
    CP1ControlClient client(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    QString reported;
    uchar status = 0;
    connect(&client, &CP1ControlClient::onRemoteGuiStatus, this, [&](uchar s, QString, QString refer) {
        status = s;
        reported = refer;
    });
    QSignalSpy results(&client, &CP1ControlClient::onError);
    QVERIFY(linkUp(client));
    const auto forwardedTo = [&] { return TestSupport::FreshIniValue(stateFile, "Refer/To").toString(); };
    const auto holds = [&](const QString& to, const QString& text) {
        const bool ok = QTest::qWaitFor([&] { return forwardedTo() == to && reported == text; }, TestSupport::ProgramStartMs);
        if (!ok)
            qWarning() << "file:" << forwardedTo() << "reported:" << reported << "status:" << status;
        return ok;
    };
    const auto send = [&](const QString& text) {
        const int before = results.size();
        return client.SendReferAddress(text) && QTest::qWaitFor([&] { return results.size() > before; }, TestSupport::EventWaitMs)
            && results.last().at(0).toUInt() == 0;
    };
    // A call from a SIP caller to the position: the final answer the caller gets, or the ringing.
    SipPeer caller;
    int calls = 0;
    const auto callGoesTo = [&](const QString& target) {
        const QString callId = QStringLiteral("fw%1").arg(++calls);
        caller.Send(caller.OutOfDialog("INVITE", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1, {},
                                       caller.AudioOffer(FreePortPair())),
                    sipPort);
        const auto answered = [&](int status) { return caller.HasResponse(callId, status); };
        const auto inviteAnswer = [&] {
            for (const SipMessage& m : caller.FinalAnswers(callId))
                if (m.CSeqMethod() == QLatin1String("INVITE"))
                    return m;
            return SipMessage();
        };
        const auto finalAnswer = [&] {
            QTest::qWaitFor([&] { return inviteAnswer().Status() != 0; }, TestSupport::EventWaitMs);
            const SipMessage final = inviteAnswer();
            if (final.Status() >= 300) // the ACK of a refusal
                caller.Send(caller.OutOfDialog("ACK", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1), sipPort);
            return final;
        };
        if (target.isEmpty()) {
            // Not forwarded: it rings at the position, and the caller gives up.
            const bool rang = QTest::qWaitFor([&] { return answered(180); }, TestSupport::EventWaitMs);
            caller.Send(caller.OutOfDialog("CANCEL", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1), sipPort);
            const SipMessage final = finalAnswer();
            if (!rang || final.Status() != 487)
                qWarning() << "call" << callId << "rang" << rang << "answered" << final.startLine;
            return rang && final.Status() == 487;
        }
        const SipMessage final = finalAnswer();
        if (final.Status() != 302 || !final.Header("Contact").contains(target))
            qWarning() << "call" << callId << "answered" << final.startLine << "Contact" << final.Header("Contact");
        return final.Status() == 302 && final.Header("Contact").contains(target);
    };
    QVERIFY(holds(own, "Own|" + own));
    QVERIFY(callGoesTo(own));

    // The strip along the forwarding key's foot where the target shows; its first and last
    // columns as they are with the short name of the position's own forwarding.
    const QRect key = bus.WaitFor(QString(), QStringLiteral("ПЕРЕ АДРЕС"), TestSupport::ProgramStartMs);
    QVERIFY2(!key.isNull(), qPrintable(bus.Dump()));
    const QRect strip(key.left() + 2, key.bottom() - 16, key.width() - 4, 16);
    const auto column = [](const QImage& screen, int x, const QRect& area) {
        QVector<QRgb> pixels;
        for (int y = area.top(); y <= area.bottom(); ++y)
            pixels << screen.pixel(x, y);
        return pixels;
    };
    const QImage ownShown = xvfb.Screen();
    const auto targetShown = [&] {
        bool shown = false;
        QImage screen;
        // Shown once the strip differs from the own forwarding's; whole once its edges do not.
        QTest::qWaitFor([&] {
            screen = xvfb.Screen();
            return shown = screen.copy(strip) != ownShown.copy(strip);
        }, TestSupport::EventWaitMs);
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            screen.copy(key.adjusted(-key.width(), -10, 10, 10))
                .save(shots + QStringLiteral("/forwarding-key-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        const bool whole = column(screen, strip.left(), strip) == column(ownShown, strip.left(), strip)
                           && column(screen, strip.right(), strip) == column(ownShown, strip.right(), strip);
        if (!shown || !whole)
            qWarning() << "target" << name << (shown ? "runs over the key's edge" : "not shown");
        return shown && whole;
    };
    // No order of the control position is an operator's action of this one.
    const auto noOperatorAction = [&](int from) {
        for (const QString& line : log.lines().mid(from))
            if (line.contains(QLatin1String("CMD: STATS OA")) && line.contains(QStringLiteral("btn=ПЕРЕ АДРЕС"))) {
                qWarning().noquote() << line;
                return false;
            }
        return true;
    };

    for (int round = 0; round < 2; ++round) {
        const int from = log.lines().size();
        QVERIFY(send(order));
        QVERIFY(holds(address, name + "|" + address));
        QVERIFY(targetShown());
        QVERIFY(callGoesTo(address));
        QVERIFY(send("-"));
        QVERIFY(holds(own, "Own|" + own));
        QVERIFY(callGoesTo(own));
        QVERIFY(noOperatorAction(from));
    }
    for (int round = 0; round < 2; ++round) {
        const int from = log.lines().size();
        QVERIFY(send(order));
        QVERIFY(holds(address, name + "|" + address));
        QVERIFY(callGoesTo(address));
        QVERIFY(send(QString()));
        QVERIFY(holds(QString(), QString()));
        QVERIFY(callGoesTo(QString()));
        QVERIFY(noOperatorAction(from));
    }
    QCOMPARE(gui.process.state(), QProcess::Running);
#endif
}

void TestTerminalLink::managementOrdersReachThePosition_data()
{
    QTest::addColumn<int>("action");       // the control GUI's order (its menu's number)
    QTest::addColumn<QByteArray>("toolbar0"); // the panel's first toolbar page
    QTest::addColumn<int>("bit");          // what the position's status then shows

    // "Активировать"/"Деактивировать" of the reserve menu: the position's reserve mark.
    QTest::newRow("reserve") << 5 << QByteArray("btGlobalHangup,btPassiveTerminal") << 0x40;
    // Maintenance on and off: the position reports itself out of service while it lasts.
    QTest::newRow("maintenance") << 7 << QByteArray("btGlobalHangup") << 0x02;
}

// The control GUI's position orders through the real terminal server to the real terminal GUI,
// and what the position then reports back to the control client, which the control GUI's menus
// and tooltips read: on, off, twice.
void TestTerminalLink::managementOrdersReachThePosition()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZEDI_WIDGET_PLUGIN_DIR)
    QSKIP("the terminal GUI is not built");
#else
    QFETCH(int, action);
    QFETCH(QByteArray, toolbar0);
    QFETCH(int, bit);
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    using namespace PanelForms;
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QByteArray phone = "<widget class=\"ZURVButton\" name=\"c1\">" + geometry(10, 10, 150, 70) +
                             prop("buttonID", "string", "c1") + prop("text", "string", "Director") + "</widget>\n";
    QTemporaryDir guiDir;
    PositionGui gui;
    QVERIFY(startPosition(server, plainForm(tabs("tabs", {{"Phone", phone}}), {{"toolbar0", toolbar0}}), gui, guiDir));

    CP1ControlClient client(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    int status = -1;
    connect(&client, &CP1ControlClient::onRemoteGuiStatus, this, [&](uchar s, QString, QString) { status = s; });
    QSignalSpy results(&client, &CP1ControlClient::onError);
    QVERIFY(linkUp(client));
    // The GUI is there (bit 0) with its panel loaded (bit 2 clear) before the first order.
    const auto shows = [&](bool on) {
        const bool ok = QTest::qWaitFor([&] { return status >= 0 && (status & 0x05) == 0x01 && bool(status & bit) == on; },
                                        TestSupport::ProgramStartMs);
        if (!ok)
            qWarning() << "status" << Qt::hex << status;
        return ok;
    };
    const auto order = [&](const QString& argument) {
        const int before = results.size();
        return client.SendRebootRequest(quint8(action), argument)
            && QTest::qWaitFor([&] { return results.size() > before; }, TestSupport::EventWaitMs)
            && results.last().at(0).toUInt() == 0;
    };
    QVERIFY(shows(false));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(order(QStringLiteral("1")));
        QVERIFY(shows(true));
        QVERIFY(order(QStringLiteral("0")));
        QVERIFY(shows(false));
    }
    QCOMPARE(gui.process.state(), QProcess::Running);
#endif
}

// The control GUI's role menu through the real terminal server: the real terminal GUI takes the
// role (its panel of that role) and reports it in the status text the control GUI's scheme reads
// ("<rlt>role</rlt>"). One role and back, twice.
void TestTerminalLink::roleOrderReachesThePosition()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZEDI_WIDGET_PLUGIN_DIR)
    QSKIP("the terminal GUI is not built");
#else
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    using namespace PanelForms;
    const auto page = [](const QByteArray& role) {
        return tabs("t" + role, {{"Page " + role, callButton(role + "1", "Call " + role, 10, 10)}});
    };
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QTemporaryDir guiDir;
    PositionGui gui;
    QVERIFY(startPosition(server, roleForm({"Запад", "Восток"}, "", 0, {page("W"), page("E")}), gui, guiDir));

    CP1ControlClient client(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    QString statusText;
    connect(&client, &CP1ControlClient::onRemoteGuiStatus, this, [&](uchar, QString text, QString) { statusText = text; });
    QSignalSpy results(&client, &CP1ControlClient::onError);
    QVERIFY(linkUp(client));
    const auto holds = [&](const QString& role) {
        const bool ok = QTest::qWaitFor([&] { return statusText.contains("<rlt>" + role + "</rlt>"); }, TestSupport::ProgramStartMs);
        if (!ok)
            qWarning() << "status text" << statusText;
        return ok;
    };
    const auto order = [&](const QString& role) {
        const int before = results.size();
        return client.SendRebootRequest(2, role) && QTest::qWaitFor([&] { return results.size() > before; }, TestSupport::EventWaitMs)
            && results.last().at(0).toUInt() == 0;
    };
    QVERIFY(holds(QStringLiteral("Запад")));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(order(QStringLiteral("Восток")));
        QVERIFY(holds(QStringLiteral("Восток")));
        QVERIFY(order(QStringLiteral("Запад")));
        QVERIFY(holds(QStringLiteral("Запад")));
    }
    QCOMPARE(gui.process.state(), QProcess::Running);
#endif
}

// The control GUI's "update now" (order 4) through the real terminal server to the real terminal
// GUI in the MANUAL update mode: an update that waits for the operator proceeds at once; an order
// given before the update lets the next update proceed without waiting, and only that one.
void TestTerminalLink::manualUpdateOrderReachesThePosition()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZEDI_WIDGET_PLUGIN_DIR)
    QSKIP("the terminal GUI is not built");
#else
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    using namespace PanelForms;
    const auto form = [](int round) {
        return plainForm(callButton("c1", "Round " + QByteArray::number(round), 10, 10), {{"toolbar", "btConfigUpdate=2"}});
    };
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QTemporaryDir guiDir;
    PositionGui gui;
    CguiTest::UdpLogListener log;
    QVERIFY(server.WriteFile("uiConfiguration.ui", form(0)));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY(QDir().mkpath(guiDir.filePath("config")));
    QVERIFY(startPositionGui(gui, guiDir, server.P1Port(), "LogAddress=" + log.address().toUtf8() + "\n"));
    const QString panel = guiDir.filePath("config/terminalgui.ui");
    QTRY_VERIFY_WITH_TIMEOUT(readFile(panel) == form(0), TestSupport::ProgramStartMs);

    TerminalUpdater updater(QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), nullptr);
    QSignalSpy closed(&updater, &TerminalUpdater::onCloseTransferOK);
    QSignalSpy results(&updater, &TerminalUpdater::onError);
    QVERIFY(linkUp(updater));
    // The panel form and the channels (the server's own settings) of a new version.
    QTemporaryDir pushDir;
    const QByteArray channels = readFile(server.Path("zqv-terminal-server.conf"));
    const auto push = [&](int round) {
        const int before = closed.size();
        QByteArray settings = channels;
        settings.replace("[MAIN]\n", "[MAIN]\nConfVersion=" + QByteArray::number(round) + "\n");
        updater.start(uint(round), writeFile(pushDir, "form.ui", form(round)), uint(round),
                      writeFile(pushDir, "channels.conf", settings), 0, IntStringHash());
        return QTest::qWaitFor([&] { return closed.size() >= before + 2; }, TestSupport::ScaledMs(20000));
    };
    const auto order = [&] {
        const int before = results.size();
        updater.SendRebootRequest(4, QString());
        return QTest::qWaitFor([&] { return results.size() > before; }, TestSupport::EventWaitMs)
            && results.last().at(0).toUInt() == 0;
    };
    // The GUI's log lines from `from` on, in the order written.
    const auto linesFrom = [&](int from) { return log.lines().mid(from); };
    const auto index = [](const QStringList& lines, const QString& text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains(text))
                return i;
        return -1;
    };
    const auto logsFrom = [&](int from, const QString& text, int timeoutMs) {
        return QTest::qWaitFor([&] { return index(linesFrom(from), text) >= 0; }, timeoutMs);
    };
    const QString waits = QStringLiteral("update mode is MANUAL");
    const QString forced = QStringLiteral("MANUAL configuration update forced on Control cmd");
    const QString proceeds = QStringLiteral("setting GUI not ready, preparing to receive");
    const auto installed = [&](int round) {
        const bool ok = QTest::qWaitFor([&] { return readFile(panel) == form(round); }, TestSupport::ProgramStartMs);
        if (!ok)
            qWarning().noquote() << log.lines().filter("CONFIG").join('\n');
        return ok;
    };

    for (int round = 1; round <= 4; round += 2) {
        // Announced, the update waits for the operator; the order makes it proceed.
        int from = log.lines().size();
        QVERIFY(push(round));
        QVERIFY(logsFrom(from, waits, TestSupport::ProgramStartMs));
        QCOMPARE(readFile(panel), form(round - 1));
        QVERIFY(order());
        QVERIFY(installed(round));
        QStringList lines = linesFrom(from);
        QVERIFY2(index(lines, waits) < index(lines, forced) && index(lines, forced) < index(lines, proceeds),
                 qPrintable(lines.filter(QRegularExpression("MANUAL|not ready")).join('\n')));

        // Ordered while nothing waits: the next update does not wait.
        from = log.lines().size();
        QVERIFY(order());
        QVERIFY(logsFrom(from, forced, TestSupport::EventWaitMs));
        QVERIFY(push(round + 1));
        QVERIFY(installed(round + 1));
        lines = linesFrom(from);
        QVERIFY2(index(lines, forced) < index(lines, "update mode is MANUAL") && index(lines, proceeds) >= 0,
                 qPrintable(lines.filter(QRegularExpression("MANUAL|not ready")).join('\n')));
    }
    QCOMPARE(gui.process.state(), QProcess::Running);
#endif
}

// The control GUI's language order (6) through the real terminal server to the real terminal GUI:
// a new language is stored and the GUI restarts (its supervisor, here the test, starts it again);
// the language it has already, and a code that is no language, change nothing. There and back,
// twice.
void TestTerminalLink::languageOrderReachesThePosition()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZEDI_WIDGET_PLUGIN_DIR)
    QSKIP("the terminal GUI is not built");
#else
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    using namespace PanelForms;
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QTemporaryDir guiDir;
    PositionGui gui;
    CguiTest::UdpLogListener log;
    QVERIFY(server.WriteFile("uiConfiguration.ui", plainForm(callButton("c1", "Director", 10, 10))));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY(QDir().mkpath(guiDir.filePath("config")));
    // As a service: a restart is the end of the program with code 1, and its supervisor starts it.
    const QStringList asService{QStringLiteral("--service")};
    QVERIFY(startPositionGui(gui, guiDir, server.P1Port(), "LogAddress=" + log.address().toUtf8() + "\n", asService));

    CP1ControlClient client(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    int status = -1;
    bool loading = false;
    connect(&client, &CP1ControlClient::onRemoteGuiStatus, this, [&](uchar s, QString, QString) {
        status = s;
        loading = loading || (s & 0x04);
    });
    QSignalSpy results(&client, &CP1ControlClient::onError);
    QVERIFY(linkUp(client));
    const auto ready = [&] {
        const bool ok = QTest::qWaitFor([&] { return status >= 0 && (status & 0x05) == 0x01; }, TestSupport::ProgramStartMs);
        if (!ok)
            qWarning() << "status" << Qt::hex << status;
        return ok;
    };
    const auto order = [&](const QString& language) {
        const int before = results.size();
        return client.SendRebootRequest(6, language) && QTest::qWaitFor([&] { return results.size() > before; }, TestSupport::EventWaitMs)
            && results.last().at(0).toUInt() == 0;
    };
    const auto language = [&] {
        return TestSupport::FreshIniValue(guiDir.filePath("config/terminal-gui.conf"), "Misc/Lang").toString();
    };
    const auto unchanged = [&](const QString& argument, const QString& line) {
        const int from = log.lines().size();
        const QString before = language();
        if (!order(argument) || !log.waitFor(line))
            return false;
        for (const QString& text : log.lines().mid(from))
            if (text.contains("Restarting app"))
                return false;
        return language() == before && gui.process.state() == QProcess::Running;
    };
    const auto switches = [&](const QString& to) {
        if (!order(to) || !gui.process.waitForFinished(TestSupport::ProgramStartMs))
            return false;
        const bool restarted = gui.process.exitStatus() == QProcess::NormalExit && gui.process.exitCode() == 1;
        if (!restarted || language() != to) {
            qWarning() << "exit" << gui.process.exitStatus() << gui.process.exitCode() << "language" << language();
            return false;
        }
        // The control side hears that the GUI has gone (no status, no texts); the supervisor
        // starts it again with the settings as the GUI left them, and the new GUI reports itself
        // loading, then ready.
        if (!QTest::qWaitFor([&] { return status == 0; }, TestSupport::EventWaitMs)) {
            qWarning() << "status after the end" << Qt::hex << status;
            return false;
        }
        loading = false;
        return StartGuiProgram(gui.process, QStringLiteral(TERMINAL_GUI_PATH), guiDir.path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                               QStringLiteral("offscreen"), QString(), asService)
            && QTest::qWaitFor([&] { return loading; }, TestSupport::ProgramStartMs) && ready();
    };
    QVERIFY(ready());
    QVERIFY(unchanged(QStringLiteral("ru"), QStringLiteral("Reloading language...not needed")));
    QVERIFY(unchanged(QStringLiteral("../en"), QStringLiteral("ignoring invalid language code")));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(switches(QStringLiteral("en")));
        QVERIFY(unchanged(QStringLiteral("en"), QStringLiteral("Reloading language...not needed")));
        QVERIFY(switches(QStringLiteral("ru")));
    }
#endif
}

// The control GUI's address change (as its dialog sends it: an address, no interface) through
// the real terminal server to the address changer (a fake nmcli): the server's default interface
// takes the address, the control side hears success, and the server stops for its restart. An
// empty address is refused and changes nothing. Twice, the second time after the restart.
void TestTerminalLink::addressOrderReachesTheServer()
{
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QString nmcli = server.Path("nmcli");
    const QString calls = nmcli + ".calls";
    // Network Manager's mode: "dev show" names the interface's connection, the rest succeeds.
    QVERIFY(server.WriteFile("nmcli", "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done >> \"" + calls.toUtf8()
                                          + "\"; echo >> \"" + calls.toUtf8()
                                          + "\"\n[ \"$1 $2\" = 'dev show' ] && echo 'GENERAL.CONNECTION: Office LAN'\nexit 0\n"));
    QVERIFY(QFile::setPermissions(nmcli, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    server.SetEnvironment("ZEDI_NMCLI", nmcli);
    server.SetEnvironment("ZEDI_IFCFG_DIR", server.Folder());
    const auto changes = [&] {
        QStringList list;
        for (const QString& line : QString::fromUtf8(readFile(calls)).split('\n', Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("<con><mod>")) || line.startsWith(QLatin1String("<dev><show>")))
                list << line;
        return list;
    };
    for (int round = 1; round <= 2; ++round) {
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        CP1ControlClient client(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
        QSignalSpy results(&client, &CP1ControlClient::onError);
        QSignalSpy status(&client, &CP1ControlClient::onRemoteGuiStatus);
        QVERIFY(linkUp(client));
        QVERIFY(status.wait(TestSupport::EventWaitMs)); // registered
        const auto answer = [&](const QString& address) {
            results.clear();
            if (!client.SendAddressChangeRequest(address) || !results.wait(TestSupport::ScaledMs(10000)))
                return QString();
            return QStringLiteral("%1 %2").arg(results.last().at(0).toUInt()).arg(results.last().at(1).toString());
        };
        QCOMPARE(answer(QString()), QStringLiteral("3 BAD IP ADDRESS [ip_addr="));
        QCOMPARE(changes(), QStringList());
        const QString address = QStringLiteral("10.20.30.%1").arg(40 + round);
        QCOMPARE(answer(address), QStringLiteral("0 "));
        QCOMPARE(changes(), (QStringList{"<dev><show><bond0>", "<con><mod><Office LAN><ipv4.addr><" + address + "/24>"}));
        int code = -1;
        QVERIFY(server.WaitEnded(TestSupport::ScaledMs(20000), &code));
        QCOMPARE(code, 0);
        QFile::remove(calls);
    }
}

ZEDI_TEST_GUILESS_MAIN(TestTerminalLink)
#include "tst_terminallink.moc"
