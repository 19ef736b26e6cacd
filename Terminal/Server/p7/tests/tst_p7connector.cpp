#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include "fakecollector.h"
#include "p7/cp7connector.h"

using namespace P7Protocol;
using P7ProtocolNamespace::CP7Connector;
using P7ProtocolNamespace::CP7ConnectorSettings;

namespace {

const QHostAddress OwnAddress(QStringLiteral("192.168.77.5"));

P7_ANONCE_PACKET ReadAnonce(const FakeCollector::Datagram& d)
{
    QByteArray payload;
    P7_ANONCE_PACKET anonce;
    if (SplitDatagram(d.bytes, payload))
        P7_ANONCE_PACKET::Read(payload, anonce);
    return anonce;
}

} // namespace

class TestP7Connector : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ownAddressIsTheFirstPrivateOneListed_data();
    void ownAddressIsTheFirstPrivateOneListed();
    void announcesEveryPeriod();
    void selectsFirstAnswererAndLosesIt();
    void shortDatagramsAreDropped_data();
    void shortDatagramsAreDropped();
    void hostAddressFromCollector_data();
    void hostAddressFromCollector();
    void download_data();
    void download();
    void unfinishedTransferIsAbandoned();
    void downloadOnlyFromTheSelectedCollectorAndCapped_data();
    void downloadOnlyFromTheSelectedCollectorAndCapped();
    void upload_data();
    void upload();

private:
    CP7ConnectorSettings Settings(const FakeCollector& collector) const;
    // Starts the connector and lets it select the collector with the given answer.
    void SelectCollector(CP7Connector& connector, FakeCollector& collector, const P7_ANONCE_ANS_PACKET_CL& answer);
    QStringList Lines() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSignalSpy> m_log;
};

void TestP7Connector::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestP7Connector::cleanup()
{
    m_log.reset();
    m_dir.reset();
}

CP7ConnectorSettings TestP7Connector::Settings(const FakeCollector& collector) const
{
    CP7ConnectorSettings settings;
    settings.discoveryAddress = QHostAddress(QHostAddress::LocalHost);
    settings.localUdpPort = 0;
    settings.collectorUdpPort = collector.UdpPort();
    settings.firstReceivePort = 0;
    settings.lastReceivePort = 0;
    settings.selectionWindowMs = 100;
    settings.transferTickMs = 100;
    settings.ownAddress = [] { return OwnAddress; };
    return settings;
}

QStringList TestP7Connector::Lines() const
{
    QStringList lines;
    for (const QList<QVariant>& args : *m_log)
        lines << args.at(1).toString();
    return lines;
}

void TestP7Connector::SelectCollector(CP7Connector& connector, FakeCollector& collector,
                                      const P7_ANONCE_ANS_PACKET_CL& answer)
{
    m_log = std::make_unique<QSignalSpy>(&connector, &CP7Connector::LogMsg);
    connector.Init(0, 0, m_dir->filePath("zurv-config.2save.zip"), 15, 42);
    collector.SetAutoAnswer(true, answer);
    connector.Start();
    // Selected; a verdict may start a transfer at once.
    QTRY_VERIFY_WITH_TIMEOUT(connector.Status() != CP7Connector::csLookingForServer, TestSupport::ScaledMs(3000));
    collector.SetAutoAnswer(false);
}

void TestP7Connector::ownAddressIsTheFirstPrivateOneListed_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("own");
    QTest::newRow("none private") << QStringList{"127.0.0.1", "169.254.3.4", "8.8.8.8"} << QString();
    QTest::newRow("10 before 192.168") << QStringList{"127.0.0.1", "10.1.2.3", "192.168.1.2"} << "10.1.2.3";
    QTest::newRow("172.16 before 10") << QStringList{"172.20.0.9", "10.1.2.3"} << "172.20.0.9";
    QTest::newRow("172.32 is public") << QStringList{"172.32.0.1", "192.168.5.5"} << "192.168.5.5";
    QTest::newRow("IPv6 skipped") << QStringList{"fd00::1", "::ffff:10.0.0.1", "10.9.9.9"} << "10.9.9.9";
}

void TestP7Connector::ownAddressIsTheFirstPrivateOneListed()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, own);
    QList<QHostAddress> addresses;
    for (const QString& text : listed)
        addresses.append(QHostAddress(text));
    const QHostAddress picked = CP7Connector::PickOwnAddress(addresses);
    QCOMPARE(picked.isNull() ? QString() : picked.toString(), own);
}

void TestP7Connector::announcesEveryPeriod()
{
    FakeCollector collector;
    QVERIFY(collector.IsBound());
    CP7ConnectorSettings settings = Settings(collector);
    settings.lookingPeriodMs = 3000; // the real period
    CP7Connector connector(settings);
    connector.Init(0, 0, m_dir->filePath("zurv-config.2save.zip"), 16, 300);
    connector.SetRequestCounter(0xFFFFFFFE);

    QElapsedTimer clock;
    clock.start();
    connector.Start();
    QTRY_COMPARE_WITH_TIMEOUT(collector.Count(P7_ANONCE), 1, TestSupport::ScaledMs(1000));
    QVERIFY(clock.elapsed() < TestSupport::ScaledMs(1000));
    QTRY_COMPARE_WITH_TIMEOUT(collector.Count(P7_ANONCE), 2, 3000 + TestSupport::ScaledMs(1500));
    QVERIFY2(clock.elapsed() >= 2700 && clock.elapsed() < 3000 + TestSupport::ScaledMs(800), qPrintable(QString::number(clock.elapsed())));

    const QList<FakeCollector::Datagram> sent = collector.Received(P7_ANONCE);
    QCOMPARE(sent.at(0).bytes.size(), 32);
    const P7_ANONCE_PACKET first = ReadAnonce(sent.at(0));
    QCOMPARE(first.reqID, 0xFFFFFFFFu);
    QCOMPARE(first.hrdtype, quint8(16));
    QCOMPARE(first.hID, quint16(300));
    QCOMPARE(QHostAddress(first.seIP), OwnAddress);
    QCOMPARE(first.confVer, 0xFFFFFFFFu); // none announced
    QCOMPARE(ReadAnonce(sent.at(1)).reqID, 1u); // the counter skips 0

    // A terminal with a configuration from a collector announces its version and hash; Init
    // restarts the counter.
    connector.Stop();
    collector.ClearReceived();
    connector.Init(0x1A, 0x2B, m_dir->filePath("zurv-config.2save.zip"), 15, 7);
    connector.Start();
    QTRY_COMPARE_WITH_TIMEOUT(collector.Count(P7_ANONCE), 1, TestSupport::ScaledMs(1000));
    const FakeCollector::Datagram withConf = collector.Received(P7_ANONCE).at(0);
    QCOMPARE(withConf.bytes.size(), 44);
    QCOMPARE(ReadAnonce(withConf).reqID, 1u);
    QCOMPARE(ReadAnonce(withConf).confVer, 0x1Au);
    QCOMPARE(ReadAnonce(withConf).confHash, quint64(0x2B));
}

void TestP7Connector::selectsFirstAnswererAndLosesIt()
{
    FakeCollector first; // receives the announcements at the discovery address
    FakeCollector second(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    if (!second.IsBound())
        QSKIP("127.0.0.2 cannot be bound here");
    CP7ConnectorSettings settings = Settings(first);
    settings.selectionWindowMs = 400;
    settings.selectedPeriodMs = 100;
    settings.serverLostMs = 600;
    CP7Connector connector(settings);
    m_log = std::make_unique<QSignalSpy>(&connector, &CP7Connector::LogMsg);
    connector.Init(0, 0, m_dir->filePath("zurv-config.2save.zip"), 15, 42);
    connector.Start();
    QTRY_COMPARE_WITH_TIMEOUT(first.Count(P7_ANONCE), 1, TestSupport::ScaledMs(1000));
    const FakeCollector::Datagram anonce = first.Received(P7_ANONCE).at(0);

    // The second collector answers first with the lower priority, then again with another verdict.
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_DOWNLOAD;
    answer.srvPrio = 1;
    second.SendAnswer(answer, anonce);
    QTRY_VERIFY(Lines().contains(QStringLiteral("Add server <127.0.0.2:%1> ANONCE ANSWER with prio 1").arg(second.UdpPort())));
    answer.srvPrio = 9;
    first.SendAnswer(answer, anonce);
    answer.confStatus = P7_CONF_SYNCHRONIZED;
    answer.srvPrio = 2;
    second.SendAnswer(answer, anonce);
    QTRY_COMPARE(Lines().filter("Add server").size(), 3);

    QTRY_COMPARE_WITH_TIMEOUT(connector.Status(), CP7Connector::csServerSelected, TestSupport::ScaledMs(2000));
    QCOMPARE(connector.ServerAddress(), QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(connector.ConfigStatus(), quint8(P7_CONF_SYNCHRONIZED)); // the repeated answer counts
    QVERIFY(Lines().contains("New autoconfig server selected 127.0.0.2 - OK"));

    // Announcements now go to the selected collector (at the collector port of the settings).
    // Nobody answers: the collector is dropped, and the announcements stay with it.
    first.ClearReceived();
    QTRY_COMPARE_WITH_TIMEOUT(connector.Status(), CP7Connector::csLookingForServer, TestSupport::ScaledMs(3000));
    QVERIFY(Lines().contains("Lost Current autoconfig server]"));
    QCOMPARE(connector.ServerAddress(), QHostAddress(QStringLiteral("127.0.0.2")));
    QTest::qWait(300);
    QCOMPARE(first.Count(P7_ANONCE), 0);
}

void TestP7Connector::shortDatagramsAreDropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("line");

    P7_ANONCE_ANS_PACKET_CL answer;
    QByteArray full;
    answer.Write(full);
    P7_APPLY_ANS_PACKET apply;
    QByteArray applyFull;
    apply.Write(applyFull);
    QTest::newRow("answer of 16 payload bytes") << full.left(36) << "FAIL while unpack Anonce Answer packet sz=16 (from=127.0.0.1:%1)";
    QTest::newRow("answer of 18 payload bytes") << full + "x" << "Add server <127.0.0.1:%1> ANONCE ANSWER with prio 0";
    QTest::newRow("apply of 20 payload bytes") << applyFull.left(40) << "FAIL while unpack Apply Answer packet sz=20 (from=127.0.0.1:%1)";
    QTest::newRow("head only") << full.left(20) << QString();
    QByteArray wrongHead = full;
    wrongHead[19] = 0;
    QTest::newRow("last head byte wrong") << wrongHead << QString();
}

void TestP7Connector::shortDatagramsAreDropped()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, line);

    FakeCollector collector;
    CP7Connector connector(Settings(collector));
    m_log = std::make_unique<QSignalSpy>(&connector, &CP7Connector::LogMsg);
    connector.Init(0, 0, m_dir->filePath("zurv-config.2save.zip"), 15, 42);
    connector.Start();
    QTRY_COMPARE_WITH_TIMEOUT(collector.Count(P7_ANONCE), 1, TestSupport::ScaledMs(1000));
    const FakeCollector::Datagram anonce = collector.Received(P7_ANONCE).at(0);
    collector.SendRaw(datagram, anonce.from, anonce.port);
    QTRY_VERIFY(Lines().filter("UDP receive sz=").size() == 1);
    const QStringList after = Lines().mid(Lines().indexOf(QRegularExpression("UDP receive sz=.*")) + 1);
    if (line.isEmpty())
        QCOMPARE(after, QStringList());
    else
        QCOMPARE(after, QStringList{line.arg(collector.UdpPort())});
}

void TestP7Connector::hostAddressFromCollector_data()
{
    QTest::addColumn<QString>("seIP");
    QTest::addColumn<bool>("changed");

    QTest::newRow("another private address") << "10.20.30.40" << true;
    QTest::newRow("the announced address") << OwnAddress.toString() << false;
    QTest::newRow("none given") << "0.0.0.0" << false;
    QTest::newRow("limited broadcast") << "255.255.255.255" << false;
    QTest::newRow("multicast") << "224.0.0.251" << false;
    QTest::newRow("loopback") << "127.0.0.1" << false;
}

void TestP7Connector::hostAddressFromCollector()
{
    QFETCH(QString, seIP);
    QFETCH(bool, changed);

    FakeCollector collector;
    CP7Connector connector(Settings(collector));
    QSignalSpy confStatus(&connector, &CP7Connector::OnChangeConfigStatus);
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_SYNCHRONIZED;
    answer.seIP = QHostAddress(seIP).toIPv4Address();
    SelectCollector(connector, collector, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(confStatus.count(), 1); // 255 -> 0

    QHostAddress address;
    QCOMPARE(connector.CheckHostIPChanged(address), changed);
    if (changed)
        QCOMPARE(address, QHostAddress(seIP));

    // A repeated verdict reports the address change again, and only then.
    const FakeCollector::Datagram anonce = collector.Received(P7_ANONCE).last();
    collector.SendAnswer(answer, anonce);
    QTRY_VERIFY(Lines().filter("- info>").size() == 1);
    QCOMPARE(confStatus.count(), changed ? 2 : 1);
    QCOMPARE(Lines().filter("Host IP CHANGED").size(), changed ? 1 : 0);
}

void TestP7Connector::download_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("dropPacket"); // index into the packets, -1 none
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("finalStatus");
    QTest::addColumn<bool>("emptyChunk"); // a DATA without bytes before the end

    QTest::newRow("three chunks") << 2049 << -1 << false << 3 << false;
    QTest::newRow("empty file") << 0 << -1 << false << 3 << false;
    QTest::newRow("chunk missing") << 2049 << 2 << false << 4 << false;
    QTest::newRow("canceled") << 1500 << -1 << true << 2 << false;
    QTest::newRow("empty chunk writes nothing, fails nothing") << 1500 << -1 << false << 3 << true;
}

void TestP7Connector::download()
{
    QFETCH(int, fileSize);
    QFETCH(int, dropPacket);
    QFETCH(bool, cancel);
    QFETCH(int, finalStatus);
    QFETCH(bool, emptyChunk);

    FakeCollector collector;
    CP7Connector connector(Settings(collector));
    QSignalSpy downloaded(&connector, &CP7Connector::Downloaded);
    connect(&connector, &CP7Connector::OnChangeConfigStatus, &connector, [&connector] {
        if (connector.ConfigStatus() == P7_CONF_DOWNLOAD)
            connector.StartDownload();
    });
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_DOWNLOAD;
    answer.seID = 0x0102;
    SelectCollector(connector, collector, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(connector.Status(), CP7Connector::csDownloading);

    // RECEIVE READY repeats until data flows.
    QTRY_VERIFY_WITH_TIMEOUT(collector.Count(P7_RECEIVE_READY) >= 2, TestSupport::ScaledMs(2000));
    P7_RECEIVE_READY_PACKET ready;
    QByteArray payload;
    QVERIFY(SplitDatagram(collector.Received(P7_RECEIVE_READY).at(0).bytes, payload));
    QVERIFY(P7_RECEIVE_READY_PACKET::Read(payload, ready));
    QCOMPARE(ready.rcvPort, connector.ReceivePort());
    QCOMPARE(ready.seID, 0x0102u);
    const quint32 answeredReq = ReadAnonce(collector.Received(P7_ANONCE).first()).reqID;
    QCOMPARE(ready.reqID, answeredReq);

    QByteArray file(fileSize, Qt::Uninitialized);
    for (int i = 0; i < fileSize; ++i)
        file[i] = char(i * 7);
    QList<QByteArray> packets = FakeCollector::FilePackets(ready.reqID, ready.seID, file);
    if (dropPacket >= 0)
        packets.removeAt(dropPacket);
    if (emptyChunk) {
        P7_TR_DATA_PACKET nothing;
        nothing.reqID = ready.reqID;
        nothing.seID = ready.seID;
        nothing.no = 2;
        nothing.noAll = 2;
        nothing.szAll = quint32(fileSize);
        QByteArray packet;
        nothing.Write(packet);
        packets.insert(packets.size() - 1, packet);
    }
    if (cancel) {
        P7_TR_OPERATION_PACKET op;
        op.operation = P7_OP_CANCEL;
        op.reqID = ready.reqID;
        op.seID = ready.seID;
        packets.last().clear();
        op.Write(packets.last());
    }
    // A packet of another transfer first: no answer, no effect.
    QByteArray foreign;
    P7_TR_OPERATION_PACKET other;
    other.operation = P7_OP_END;
    other.reqID = ready.reqID;
    other.seID = ready.seID + 1;
    other.Write(foreign);
    packets.prepend(foreign);

    const QList<P7_TR_STATUS_PACKET> statuses = collector.Push(ready.rcvPort, packets);
    QCOMPARE(statuses.size(), packets.size());
    QCOMPARE(statuses.first().status, quint8(0));
    for (int i = 1; i < statuses.size() - 1; ++i)
        QCOMPARE(statuses.at(i).status, quint8(P7_TR_IN_PROGRESS));
    QCOMPARE(statuses.last().status, quint8(finalStatus));
    QCOMPARE(statuses.last().reqID, ready.reqID);

    // The collector's apply answer completes only a saved download.
    P7_APPLY_ANS_PACKET apply;
    apply.reqID = ready.reqID;
    apply.seID = ready.seID;
    apply.confVer = 5;
    apply.confHash = 0xABCDEF;
    const FakeCollector::Datagram terminal = collector.Received(P7_ANONCE).first();
    collector.ClearReceived();
    collector.SendApply(apply, terminal);
    if (finalStatus == P7_TR_SAVED) {
        QTRY_COMPARE(downloaded.count(), 1);
        QCOMPARE(connector.Status(), CP7Connector::csServerSelected);
        QCOMPARE(connector.ConfVer(), 5u);
        QCOMPARE(connector.ConfHash(), quint64(0xABCDEF));
        QFile received(connector.DownloadPath());
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), file);
        QTRY_VERIFY(collector.Count(P7_ANONCE) >= 1);
        QCOMPARE(collector.Received(P7_ANONCE).first().bytes.size(), 44);
    } else {
        QTest::qWait(200);
        QCOMPARE(downloaded.count(), 0);
        QCOMPARE(connector.Status(), CP7Connector::csDownloading);
    }
}

void TestP7Connector::downloadOnlyFromTheSelectedCollectorAndCapped_data()
{
    QTest::addColumn<bool>("oversized");
    QTest::newRow("apply answers of another host") << false;
    QTest::newRow("a chunk beyond the archive cap") << true;
}

void TestP7Connector::downloadOnlyFromTheSelectedCollectorAndCapped()
{
    QFETCH(bool, oversized);
    FakeCollector collector;
    FakeCollector foreign(QHostAddress("127.0.0.2")); // another host on the network
    QVERIFY(foreign.IsBound());
    CP7Connector connector(Settings(collector));
    QSignalSpy downloaded(&connector, &CP7Connector::Downloaded);
    connect(&connector, &CP7Connector::OnChangeConfigStatus, &connector, [&connector] {
        if (connector.ConfigStatus() == P7_CONF_DOWNLOAD)
            connector.StartDownload();
    });
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_DOWNLOAD;
    answer.seID = 0x0203;
    SelectCollector(connector, collector, answer);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(collector.Count(P7_RECEIVE_READY) >= 1, TestSupport::ScaledMs(2000));
    P7_RECEIVE_READY_PACKET ready;
    QByteArray payload;
    QVERIFY(SplitDatagram(collector.Received(P7_RECEIVE_READY).at(0).bytes, payload));
    QVERIFY(P7_RECEIVE_READY_PACKET::Read(payload, ready));
    const FakeCollector::Datagram terminal = collector.Received(P7_ANONCE).first();

    QList<QByteArray> packets = FakeCollector::FilePackets(ready.reqID, ready.seID, QByteArray(100, 'y'));
    if (oversized) {
        // A chunk that claims more than the archive cap fails the transfer and leaves no file.
        P7_TR_DATA_PACKET huge;
        huge.reqID = ready.reqID;
        huge.seID = ready.seID;
        huge.no = 1;
        huge.noAll = 300000;
        huge.szAll = quint32(CP7Connector::MaxDownloadBytes + 1);
        huge.data = QByteArray(1024, 'x');
        QByteArray hugePacket;
        huge.Write(hugePacket);
        packets.insert(1, hugePacket);
    }
    const QList<P7_TR_STATUS_PACKET> statuses = collector.Push(ready.rcvPort, packets);
    QCOMPARE(statuses.size(), packets.size());
    if (oversized) {
        QCOMPARE(statuses.at(1).status, quint8(P7_TR_FAILED));
        QCOMPARE(statuses.last().status, quint8(P7_TR_FAILED)); // the end does not save it
        QVERIFY(!QFile::exists(connector.DownloadPath()));
        QCOMPARE(Lines().filter(QStringLiteral("larger than 268435456 bytes")).size(), 1);
        return;
    }
    QCOMPARE(statuses.last().status, quint8(P7_TR_SAVED));

    // Another host's apply answers change nothing, however many; beyond ten a second they are
    // folded into a count.
    P7_APPLY_ANS_PACKET apply;
    apply.reqID = ready.reqID;
    apply.seID = ready.seID;
    apply.confVer = 9;
    for (int i = 0; i < 15; ++i)
        foreign.SendApply(apply, terminal);
    QTRY_VERIFY(!Lines().filter(QStringLiteral("5 similar lines left out, the last: ERROR: ANSWER from")).isEmpty());
    QCOMPARE(downloaded.count(), 0);
    QCOMPARE(Lines().filter(QStringLiteral("ignored: not the selected server")).size(), 11);
    // The selected collector's answer completes it.
    collector.SendApply(apply, terminal);
    QTRY_COMPARE(downloaded.count(), 1);
    QCOMPARE(connector.ConfVer(), 9u);
}

void TestP7Connector::unfinishedTransferIsAbandoned()
{
    FakeCollector collector;
    CP7ConnectorSettings settings = Settings(collector);
    settings.transferGuardMs = 400;
    settings.lookingPeriodMs = 200;
    CP7Connector connector(settings);
    connect(&connector, &CP7Connector::OnChangeConfigStatus, &connector, [&connector] {
        if (connector.ConfigStatus() == P7_CONF_DOWNLOAD)
            connector.StartDownload();
    });
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_DOWNLOAD;
    SelectCollector(connector, collector, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(connector.Status(), CP7Connector::csDownloading);
    QTRY_COMPARE_WITH_TIMEOUT(connector.Status(), CP7Connector::csLookingForServer, TestSupport::ScaledMs(2000));
    QVERIFY(Lines().contains("TR transaction not complete - Try reinit subsystem]"));
    // Back to looking: the collector that answers is selected again.
    answer.confStatus = P7_CONF_SYNCHRONIZED;
    collector.SetAutoAnswer(true, answer);
    QTRY_COMPARE_WITH_TIMEOUT(connector.Status(), CP7Connector::csServerSelected, TestSupport::ScaledMs(2000));
}

void TestP7Connector::upload_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("finalStatus");
    QTest::addColumn<int>("chunks");

    QTest::newRow("empty") << 0 << 3 << 0;
    QTest::newRow("1024 bytes") << 1024 << 3 << 1;
    QTest::newRow("2049 bytes") << 2049 << 3 << 3;
    QTest::newRow("collector fails") << 1500 << 4 << 2;
}

void TestP7Connector::upload()
{
    QFETCH(int, fileSize);
    QFETCH(int, finalStatus);
    QFETCH(int, chunks);

    QByteArray file(fileSize, Qt::Uninitialized);
    for (int i = 0; i < fileSize; ++i)
        file[i] = char(i * 13);
    QFile archive(m_dir->filePath("zurv-config.2save.zip"));
    QVERIFY(archive.open(QIODevice::WriteOnly));
    archive.write(file);
    archive.close();

    FakeCollector collector;
    QVERIFY(collector.ListenTR());
    collector.SetUploadEnd(quint8(finalStatus), false, P7_APPLY_ANS_PACKET());
    CP7Connector connector(Settings(collector));
    QSignalSpy uploaded(&connector, &CP7Connector::Uploaded);
    connect(&connector, &CP7Connector::OnChangeConfigStatus, &connector, [&connector] {
        if (connector.ConfigStatus() == P7_CONF_UPLOAD)
            connector.StartUpload(-1);
    });
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_UPLOAD;
    answer.seID = 99;
    answer.portTCP = collector.TRPort();
    SelectCollector(connector, collector, answer);
    if (QTest::currentTestFailed())
        return;

    QTRY_COMPARE_WITH_TIMEOUT(collector.UploadOperations().size(), 2, TestSupport::ScaledMs(3000));
    QCOMPARE(collector.UploadOperations(), (QList<quint8>{P7_OP_BEGIN, P7_OP_END}));
    QCOMPARE(collector.Uploaded(), file);
    QCOMPARE(collector.UploadChunks().size(), chunks);
    for (int i = 0; i < chunks; ++i) {
        QCOMPARE(collector.UploadChunks().at(i).no, quint32(i + 1));
        QCOMPARE(collector.UploadChunks().at(i).noAll, quint32(chunks));
        QCOMPARE(collector.UploadChunks().at(i).szAll, quint32(fileSize));
        QCOMPARE(collector.UploadChunks().at(i).seID, 99u);
    }

    QCOMPARE(collector.Count(P7_SEND_READY), 1);
    QByteArray payload;
    QVERIFY(SplitDatagram(collector.Received(P7_SEND_READY).at(0).bytes, payload));
    P7_SEND_READY_PACKET ready;
    QVERIFY(P7_SEND_READY_PACKET::Read(payload, ready));
    QCOMPARE(ready.seID, 99u);
    QCOMPARE(ready.userID, 0xFFFFFFFFu);
    // The upload takes a request number of its own, after the announcement's.
    QCOMPARE(ready.reqID, ReadAnonce(collector.Received(P7_ANONCE).first()).reqID + 1);

    QTRY_COMPARE(connector.Status(), CP7Connector::csServerSelected);
    QCOMPARE(uploaded.count(), finalStatus == P7_TR_SAVED ? 1 : 0);
    QCOMPARE(connector.ConfVer(), 0u); // STATUS 3 came before any apply answer
}

ZEDI_TEST_GUILESS_MAIN(TestP7Connector)
#include "tst_p7connector.moc"
