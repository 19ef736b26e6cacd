// The P5 peer: start tests, election among peers on 127.0.0.1, a fake MAIN for the notices it
// must refuse, and a whole synchronisation with gbak, a private rsync daemon and embedded
// databases, followed by the take-over when the MAIN dies.
#include <QDateTime>
#include "testsupport/timeoutscale.h"
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"
#include <QThread>
#include <QUdpSocket>

#include <functional>

#include <memory>
#include <unistd.h>

#include "cp5bkreplacer.h"
#include "cp5dbsynchronizer.h"
#include "cp5producer.h"
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "p5protocol.h"
#include "transport/qudptransport.h"

using namespace P5Protocol;

namespace {

quint16 freeUdpPort()
{
    return FreeUdpPort();
}

quint16 freeTcpPort()
{
    return FreeTcpPort();
}

const QByteArray Key("group-key");

// What a scripted peer sends: the freshness trailer and the signature of the group.
QByteArray seal(QByteArray datagram, quint64 nonce, const QByteArray& key = Key, qint64 timeMs = -1)
{
    Freshness f;
    f.nonce = nonce;
    f.timeMs = timeMs < 0 ? QDateTime::currentMSecsSinceEpoch() : timeMs;
    AppendFreshness(datagram, f);
    Sign(datagram, key);
    return datagram;
}

// A received datagram opened as a peer of the group would: code, payload and trailer.
bool unseal(QByteArray datagram, quint8* code, QByteArray* payload, Freshness* f)
{
    return Verify(datagram, Key) && TakeFreshness(datagram, f) && Split(datagram, code, payload);
}

quint32 counterOf(const QByteArray& payload)
{
    return quint8(payload[0]) | quint32(quint8(payload[1])) << 8 | quint32(quint8(payload[2])) << 16
        | quint32(quint8(payload[3])) << 24;
}

struct Peer
{
    std::unique_ptr<cp5producer> p;
    QStringList log;
    QList<quint8> statuses;

    bool logHas(const QString& part) const
    {
        for (const QString& l : log)
            if (l.contains(part))
                return true;
        return false;
    }
};

// The MAIN host's rsync daemon: module "bk" over a folder, user "collector" and the default password.
struct RsyncDaemon
{
    QProcess process;
    quint16 port = 0;

    bool start(const QString& workDir, const QString& moduleDir)
    {
        port = freeTcpPort();
        const QString conf = workDir + "/rsyncd.conf", secrets = workDir + "/rsyncd.secrets";
        QFile s(secrets);
        if (!s.open(QIODevice::WriteOnly))
            return false;
        s.write("collector:907318\n");
        s.close();
        s.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile c(conf);
        if (!c.open(QIODevice::WriteOnly))
            return false;
        c.write(QStringLiteral("use chroot = no\nuid = %1\ngid = %2\npid file = %3/rsyncd.pid\n[bk]\npath = %4\nread only = yes\n"
                               "auth users = collector\nsecrets file = %5\n")
                    .arg(getuid()).arg(getgid()).arg(workDir, moduleDir, secrets).toUtf8());
        c.close();
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral("rsync"), {QStringLiteral("--daemon"), QStringLiteral("--no-detach"), QStringLiteral("--config=") + conf,
                                                 QStringLiteral("--address=127.0.0.1"), QStringLiteral("--port=%1").arg(port)});
        if (!process.waitForStarted(3000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~RsyncDaemon()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(3000);
        }
    }
};

// A scripted MAIN on 127.0.0.1: answers the peer's hellos while answering is on, optionally
// with a new-backup notice after each answer, and keeps what it sent.
struct ScriptedMain
{
    QUdpSocket socket;
    quint16 peerPort = 0;
    bool answering = true;
    bool notices = false;
    quint32 noticeId = 0;
    QList<QByteArray> sent;              // answers, in order
    QHash<quint32, QByteArray> replay;   // counter -> recorded answer to send instead

    // Reads and answers for a while; stops early when done() holds.
    void run(int ms, const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !(done && done())) {
            QCoreApplication::processEvents();
            if (!socket.waitForReadyRead(20))
                continue;
            while (socket.hasPendingDatagrams()) {
                QByteArray d(int(socket.pendingDatagramSize()), '\0');
                socket.readDatagram(d.data(), d.size());
                quint8 code = 0;
                QByteArray payload;
                Freshness f;
                if (!answering || !unseal(d, &code, &payload, &f) || code != Hello)
                    continue;
                const quint32 counter = counterOf(payload);
                if (!replay.isEmpty()) {
                    if (replay.contains(counter))
                        socket.writeDatagram(replay.value(counter), QHostAddress::LocalHost, peerPort);
                    continue;
                }
                HelloAnswerRecord ans;
                ans.counter = counter;
                ans.status = cp5producer::psMAIN;
                ans.group = 1;
                const QByteArray answer = seal(WriteHelloAnswer(ans), f.nonce);
                sent << answer;
                socket.writeDatagram(answer, QHostAddress::LocalHost, peerPort);
                if (notices) {
                    BackupNoticeRecord n;
                    n.backupId = ++noticeId;
                    n.user = "collector";
                    n.module = "bk";
                    n.file = "p5operative.fbk";
                    socket.writeDatagram(seal(WriteBackupNotice(n), f.nonce), QHostAddress::LocalHost, peerPort);
                }
            }
        }
    }
};

} // namespace

class TestP5Producer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pointsParsing();
    void startFailures_data();
    void startFailures();
    void portHeldAtStartPairsOnceFree();
    void keepAliveBounds();
    void protocolRecords();
    void equalPrioritiesSettle();
    void fakeMainNotices_data();
    void fakeMainNotices();
    void foreignPeersIgnored_data();
    void foreignPeersIgnored();
    void replayAfterRestartIgnored();
    void syncWithoutMainReelects();
    void badBackupKeepsPreviousDatabase();
    void replacerReportsFailedRename();
    void standaloneIgnoresNetworkLoss();
    void syncAndTakeOver();

private:
    Peer* makePeer(quint16 port, const QString& points, quint8 priority, const QString& workDir = QString(),
                   const QString& dbFile = QString());
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Peer>> m_peers;
    QString m_fbSkip;
};

void TestP5Producer::initTestCase()
{
    qRegisterMetaType<QHostAddress>();
    qRegisterMetaType<P3Protocol::P3DBStatus>();
    if (!FbTest::prepareEmbedded(&m_fbSkip) && m_fbSkip.isEmpty())
        m_fbSkip = QStringLiteral("embedded Firebird not usable");
    QVERIFY(m_dir.isValid());
}

Peer* TestP5Producer::makePeer(quint16 port, const QString& points, quint8 priority, const QString& workDir,
                               const QString& dbFile)
{
    auto peer = std::make_unique<Peer>();
    peer->p.reset(new cp5producer(nullptr, port, points, 1, priority, 100, 150, 1, 0, workDir, dbFile,
                                  QStringLiteral("SYSDBA"), QString(), QStringLiteral("127.0.0.1"), QString()));
    peer->p->setSharedKey(Key);
    Peer* raw = peer.get();
    connect(raw->p.get(), &cp5producer::logmsg, this, [raw](int, QString line) { raw->log << line; });
    connect(raw->p.get(), &cp5producer::NewP5Status, this, [raw] { raw->statuses << raw->p->p5Status(); });
    m_peers.push_back(std::move(peer));
    return raw;
}

void TestP5Producer::pointsParsing()
{
    const QList<P5Point> points = cp5producer::parsePoints(QStringLiteral("10.0.0.7:5100,,collector2:5100,10.0.0.8,10.0.0.9:70000"));
    QCOMPARE(points.size(), 1);
    QCOMPARE(points[0].address, QHostAddress("10.0.0.7"));
    QCOMPARE(points[0].port, quint16(5100));
    QCOMPARE(points[0].status, quint8(255));
}

void TestP5Producer::startFailures_data()
{
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QString>("server");
    QTest::addColumn<quint8>("method");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("line");
    QTest::newRow("no port") << quint16(0) << "127.0.0.1" << quint8(0) << "127.0.0.1:1" << "P5: P5 server port is empty!";
    QTest::newRow("localhost") << quint16(1) << "localhost" << quint8(0) << "127.0.0.1:1"
                               << "P5: P5 server can not be started on remote DB server!";
    QTest::newRow("remote with port") << quint16(1) << "10.0.0.5/3050" << quint8(0) << "127.0.0.1:1"
                                      << "P5: P5 server can not be started on remote DB server!";
    // A local server on a port of its own passes the host check and stops at the next one.
    QTest::newRow("local with port") << quint16(1) << "127.0.0.1/3051" << quint8(1) << "127.0.0.1:1"
                                     << "P5: SYNC method 1 is not supported!";
    QTest::newRow("method 1") << quint16(1) << "127.0.0.1" << quint8(1) << "127.0.0.1:1" << "P5: SYNC method 1 is not supported!";
    QTest::newRow("empty group") << quint16(1) << "127.0.0.1" << quint8(0) << "" << "P5: Empty group";
    QTest::newRow("no shared key") << quint16(1) << "127.0.0.1" << quint8(0) << "127.0.0.1:1"
                                   << "P5: P5 shared key \"P5/SharedKey\" is empty: redundancy is not started!";
}

void TestP5Producer::startFailures()
{
    QFETCH(quint16, port);
    QFETCH(QString, server);
    QFETCH(quint8, method);
    QFETCH(QString, points);
    QFETCH(QString, line);
    const quint16 p = port ? freeUdpPort() : 0;
    cp5producer peer(nullptr, p, points, 1, 0, 100, 150, 1, method, QString(), QString(), QString(), QString(), server, QString());
    if (!QByteArray(QTest::currentDataTag()).contains("key"))
        peer.setSharedKey(Key);
    QStringList log;
    QList<int> levels;
    connect(&peer, &cp5producer::logmsg, this, [&](int level, QString l) { log << l; levels << level; });
    QSignalSpy changed(&peer, &cp5producer::NewP5Status);
    peer.Start();
    QCOMPARE(peer.p5Status(), quint8(cp5producer::psSTANDALONE));
    QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
    QCOMPARE(levels.at(log.indexOf(line)), 0);
    QCOMPARE(changed.size(), 0);
    quint8 res = 0, err = 0;
    peer.ManualResync(res, err);
    QCOMPARE(res, quint8(2));
    QCOMPARE(err, quint8(3));
}

void TestP5Producer::portHeldAtStartPairsOnceFree()
{
    // Another program holds the port: the collector works alone and says so once, then elects
    // as soon as the port is free, and tells its owner of every status from then on.
    const quint16 port = freeUdpPort(), other = freeUdpPort();
    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress(QHostAddress::AnyIPv4), port, QAbstractSocket::DontShareAddress));
    Peer* peer = makePeer(port, QStringLiteral("127.0.0.1:%1").arg(other), 3);
    QSignalSpy changed(peer->p.get(), &cp5producer::NewP5Status);
    peer->p->Start();
    QCOMPARE(peer->p->p5Status(), quint8(cp5producer::psSTANDALONE));
    QVERIFY(peer->logHas(QStringLiteral("Port %1 is not accessible!").arg(port)));
    QVERIFY(!changed.wait(1500));
    QCOMPARE(peer->log.filter(QStringLiteral("ALARM: the redundancy port cannot bind 0.0.0.0:%1").arg(port)).size(), 1);
    holder.reset();
    QVERIFY(changed.wait(3000));
    QCOMPARE(peer->p->p5Status(), quint8(cp5producer::psINIT));
    QTRY_COMPARE(peer->p->p5Status(), quint8(cp5producer::psMAIN));
    QVERIFY(changed.size() >= 2);
    m_peers.clear();
}

// Periods of 0 (a text that is no number) or past the timers' range are taken at the bounds and
// said: no hello flood, and a peer that still elects.
void TestP5Producer::keepAliveBounds()
{
    QUdpSocket point;
    QVERIFY(point.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = freeUdpPort();
    cp5producer peer(nullptr, port, QStringLiteral("127.0.0.1:%1").arg(point.localPort()), 1, 0, 0, 0, 1, 0, QString(),
                     QString(), QString(), QString(), QStringLiteral("127.0.0.1"), QString());
    peer.setSharedKey(Key);
    QStringList log;
    connect(&peer, &cp5producer::logmsg, this, [&](int level, QString l) {
        if (level == 0)
            log << l;
    });
    peer.Start();
    QVERIFY2(log.contains("P5: KeepAliveInterval 0 ms is out of [100, 600000]: 100 ms used"), qPrintable(log.join('\n')));
    QVERIFY(log.contains("P5: KeepAliveTimeOut 0 ms is out of [100, 600000]: 100 ms used"));
    QTRY_COMPARE(peer.p5Status(), quint8(cp5producer::psMAIN));
    // A second of the event loop; the hellos wait in the socket meanwhile.
    QTest::qWait(1000);
    int hellos = 0;
    while (point.hasPendingDatagrams()) {
        point.receiveDatagram();
        ++hellos;
    }
    // Every 100 ms, with a notice beside each answer at most; a loaded machine may send fewer, never a flood.
    QVERIFY2(hellos >= 1 && hellos <= 15, qPrintable(QString::number(hellos)));

    cp5producer wide(nullptr, freeUdpPort(), QStringLiteral("127.0.0.1:%1").arg(point.localPort()), 1, 0, 4294967295u,
                     700000, 1, 0, QString(), QString(), QString(), QString(), QStringLiteral("127.0.0.1"), QString());
    wide.setSharedKey(Key);
    QStringList wideLog;
    connect(&wide, &cp5producer::logmsg, this, [&](int, QString l) { wideLog << l; });
    wide.Start();
    QVERIFY(wideLog.contains("P5: KeepAliveInterval 4294967295 ms is out of [100, 600000]: 600000 ms used"));
    QVERIFY(wideLog.contains("P5: KeepAliveTimeOut 700000 ms is out of [100, 600000]: 600000 ms used"));
    QCOMPARE(wide.p5Status(), quint8(cp5producer::psINIT));
    QVERIFY(!wideLog.join('\n').contains("shorter than a hello period"));

    // A time-out, repeated, shorter than the hello period would find every point silent
    // between two hellos: the silence span is at least a period and a time-out.
    cp5producer slow(nullptr, freeUdpPort(), QStringLiteral("127.0.0.1:%1").arg(point.localPort()), 1, 0, 600000,
                     100, 0, 0, QString(), QString(), QString(), QString(), QStringLiteral("127.0.0.1"), QString());
    slow.setSharedKey(Key);
    QStringList slowLog;
    connect(&slow, &cp5producer::logmsg, this, [&](int, QString l) { slowLog << l; });
    slow.Start();
    QVERIFY2(slowLog.contains("P5: KeepAliveRepeat 1 x KeepAliveTimeOut 100 ms is shorter than a hello period: "
                              "a point is silent after 600100 ms"),
             qPrintable(slowLog.join('\n')));
}

void TestP5Producer::protocolRecords()
{
    HelloAnswerRecord a;
    a.counter = 0x01020304;
    a.status = 2;
    a.group = 7;
    a.priority = 9;
    const QByteArray d = WriteHelloAnswer(a);
    QCOMPARE(d.size(), 35);
    QCOMPARE(d.mid(21, 4), QByteArray("\x04\x03\x02\x01", 4));
    BackupNoticeRecord n;
    n.backupId = 5;
    n.user = "collector";
    n.module = "bk";
    n.file = "p5operative.fbk";
    QByteArray notice = WriteBackupNotice(n);
    // The file name up to the end is read; one byte short, it would name another file: refused.
    quint8 code = 0;
    QByteArray payload;
    QVERIFY(Split(notice, &code, &payload));
    BackupNoticeRecord back;
    QVERIFY(ReadBackupNotice(payload, &back));
    QCOMPARE(back.file, QByteArray("p5operative.fbk"));
    QCOMPARE(back.password, QByteArray());
    QVERIFY(Split(notice.left(notice.size() - 1), &code, &payload));
    QVERIFY(!ReadBackupNotice(payload, &back));
    // Signed datagrams verify only under their own key.
    QByteArray signed_ = notice;
    Sign(signed_, "k1");
    QByteArray copy = signed_;
    QVERIFY(!Verify(copy, "k2"));
    QVERIFY(Verify(signed_, "k1"));
    QCOMPARE(signed_, notice);
}

// Two MAINs of equal priority: the one with the lower address and port stays, the other
// re-initialises once and follows it.
void TestP5Producer::equalPrioritiesSettle()
{
    const quint16 pa = freeUdpPort(), pb = freeUdpPort();
    const quint16 low = qMin(pa, pb), high = qMax(pa, pb);
    Peer* a = makePeer(low, QStringLiteral("127.0.0.1:%1").arg(high), 3);
    Peer* b = makePeer(high, QStringLiteral("127.0.0.1:%1").arg(low), 3);
    a->p->Start();
    b->p->Start();
    QCOMPARE(a->p->p5Status(), quint8(cp5producer::psINIT));
    QTRY_COMPARE(a->p->p5Status(), quint8(cp5producer::psMAIN));
    QTRY_COMPARE(b->p->p5Status(), quint8(cp5producer::psSYNC));
    QTest::qWait(600);
    QCOMPARE(a->p->p5Status(), quint8(cp5producer::psMAIN));
    QCOMPARE(b->p->p5Status(), quint8(cp5producer::psSYNC));
    QVERIFY(!a->logHas(QStringLiteral("-> REINIT")));
    // SYNC does not take over from a silent MAIN.
    m_peers.clear();
}

// A fake MAIN answers the peer's hellos; its notices are judged by the peer in SYNC.
void TestP5Producer::fakeMainNotices_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("line");
    QTest::newRow("other file refused") << QByteArray("../../etc/shadow") << "file name refused";
    // A pull that failed is tried again at one of the next notices (they come every 100 ms).
    QTest::newRow("failed pull tried again") << QByteArray("p5operative.fbk") << "RSYNC database backup from";
}

void TestP5Producer::fakeMainNotices()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, line);
    QUdpSocket fake;
    QVERIFY(fake.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 own = freeUdpPort();
    QTemporaryDir work;
    Peer* b = makePeer(own, QStringLiteral("127.0.0.1:%1").arg(fake.localPort()), 0, work.path(),
                       work.filePath(QStringLiteral("b.fdb")));
    // Nothing listens on this port: rsync fails at once.
    b->p->synchronizer()->setRsyncPort(freeTcpPort());
    b->p->Start();
    QElapsedTimer t;
    t.start();
    int notices = 0;
    const bool pulls = file == "p5operative.fbk";
    // The notice count when the first pull had failed, and the pulls tried since.
    int failedAt = -1;
    const auto triesSince = [&] {
        int tries = 0, failures = 0;
        for (const QString& l : b->log) {
            failures += l.contains(line) ? 1 : 0;
            tries += failures > 0 && l.contains(QStringLiteral("Try Start RSYNC")) ? 1 : 0;
        }
        return tries;
    };
    const auto done = [&] {
        if (!pulls)
            return b->logHas(line);
        if (failedAt < 0 && b->logHas(line))
            failedAt = notices;
        return failedAt >= 0 && (triesSince() > 0 || notices >= failedAt + 10);
    };
    while (t.elapsed() < TestSupport::ScaledMs(3000) && !done()) {
        QCoreApplication::processEvents();
        if (!fake.waitForReadyRead(50))
            continue;
        while (fake.hasPendingDatagrams()) {
            QByteArray d(int(fake.pendingDatagramSize()), '\0');
            fake.readDatagram(d.data(), d.size());
            quint8 code = 0;
            QByteArray payload;
            Freshness f;
            if (!unseal(d, &code, &payload, &f) || code != Hello)
                continue;
            HelloAnswerRecord ans;
            ans.counter = counterOf(payload);
            ans.status = cp5producer::psMAIN;
            ans.group = 1;
            fake.writeDatagram(seal(WriteHelloAnswer(ans), f.nonce), QHostAddress::LocalHost, own);
            BackupNoticeRecord n;
            n.backupId = quint32(++notices);
            n.user = "x";
            n.module = "bk";
            n.file = file;
            fake.writeDatagram(seal(WriteBackupNotice(n), f.nonce), QHostAddress::LocalHost, own);
        }
        QCoreApplication::processEvents();
    }
    QVERIFY2(b->logHas(line), qPrintable(b->log.join('\n')));
    if (pulls)
        QVERIFY2(triesSince() > 0, qPrintable(QStringLiteral("no pull in %1 notices after the failure:\n").arg(notices - failedAt)
                                              + b->log.join('\n')));
    QCOMPARE(b->p->p5Status(), quint8(cp5producer::psSYNC));
    if (file != "p5operative.fbk")
        QVERIFY(!b->logHas(QStringLiteral("Try Start RSYNC")));
    for (const QString& l : b->log)
        QVERIFY2(!l.contains(QLatin1String(cp5producer::DefaultRsyncPassword)), qPrintable(l));
    m_peers.clear();
}

// A peer that signs under another key, or whose clock is far off, is nobody: the other peer
// finds no MAIN and becomes MAIN itself.
void TestP5Producer::foreignPeersIgnored_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<qint64>("clockOffsetMs");
    QTest::newRow("other key") << QByteArray("secret") << qint64(0);
    QTest::newRow("clock apart") << Key << qint64(cp5producer::TimeWindowMs + 5000);
}

void TestP5Producer::foreignPeersIgnored()
{
    QFETCH(QByteArray, key);
    QFETCH(qint64, clockOffsetMs);
    const quint16 pa = freeUdpPort(), pb = freeUdpPort();
    Peer* a = makePeer(pa, QStringLiteral("127.0.0.1:%1").arg(pb), 0);
    a->p->setSharedKey(key);
    a->p->setWallClockOffset(clockOffsetMs);
    a->p->Start();
    QTRY_COMPARE(a->p->p5Status(), quint8(cp5producer::psMAIN));
    Peer* b = makePeer(pb, QStringLiteral("127.0.0.1:%1").arg(pa), 5);
    b->p->Start();
    QTRY_COMPARE(b->p->p5Status(), quint8(cp5producer::psMAIN));
    QVERIFY(!b->logHas(QStringLiteral("Main detected")));
    m_peers.clear();
}

// A signed answer stream recorded during one run of the peer, replayed to its next run with
// the very counters it expects, must not make it a standby of a MAIN that is gone.
void TestP5Producer::replayAfterRestartIgnored()
{
    ScriptedMain main;
    QVERIFY(main.socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    main.peerPort = freeUdpPort();
    const QString points = QStringLiteral("127.0.0.1:%1").arg(main.socket.localPort());
    Peer* b = makePeer(main.peerPort, points, 0);
    b->p->Start();
    main.run(5000, [&] { return main.sent.size() >= 6; });
    QCOMPARE(b->p->p5Status(), quint8(cp5producer::psSYNC));
    m_peers.clear();

    for (const QByteArray& answer : qAsConst(main.sent)) {
        QByteArray d = answer;
        quint8 code = 0;
        QByteArray payload;
        Freshness f;
        QVERIFY(unseal(d, &code, &payload, &f));
        main.replay.insert(counterOf(payload), answer);
    }
    Peer* again = makePeer(main.peerPort, points, 0);
    again->p->Start();
    main.run(3000, [&] { return again->p->p5Status() == cp5producer::psMAIN; });
    QCOMPARE(again->p->p5Status(), quint8(cp5producer::psMAIN));
    QVERIFY2(!again->statuses.contains(cp5producer::psSYNC), qPrintable(again->log.join('\n')));
    QVERIFY(!again->logHas(QStringLiteral("Main detected")));
    m_peers.clear();
}

// The MAIN falls silent while the peer is in SYNC: the peer elects again and, alone, becomes MAIN.
void TestP5Producer::syncWithoutMainReelects()
{
    ScriptedMain main;
    QVERIFY(main.socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    main.peerPort = freeUdpPort();
    Peer* b = makePeer(main.peerPort, QStringLiteral("127.0.0.1:%1").arg(main.socket.localPort()), 0);
    b->p->Start();
    main.run(5000, [&] { return b->p->p5Status() == cp5producer::psSYNC; });
    QCOMPARE(b->p->p5Status(), quint8(cp5producer::psSYNC));
    main.answering = false;
    main.run(5000, [&] { return b->p->p5Status() == cp5producer::psMAIN; });
    QCOMPARE(b->statuses, (QList<quint8>{cp5producer::psSYNC, cp5producer::psINIT, cp5producer::psMAIN}));
    QVERIFY(b->logHas(QStringLiteral("SYNC - no MAIN left in the group -> REINIT")));
    m_peers.clear();
}

// A backup that restores but is not a central database (too few tables) is refused and the
// standby's own database is put back unchanged.
void TestP5Producer::badBackupKeepsPreviousDatabase()
{
    if (!m_fbSkip.isEmpty())
        QSKIP(qPrintable(m_fbSkip));
    const QString dirM = m_dir.filePath(QStringLiteral("badM")), dirB = m_dir.filePath(QStringLiteral("badB"));
    QVERIFY(QDir().mkpath(dirM) && QDir().mkpath(dirB + "/backup"));
    const QString tiny = dirM + "/tiny.fdb", fileB = dirB + "/b.fdb";
    FbTest::ToolResult r = FbTest::runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q")},
                                           QStringLiteral("create database '%1' user 'SYSDBA';\ncreate table t (a integer);\ncommit;\n")
                                               .arg(tiny).toUtf8());
    QVERIFY2(r.exitCode == 0, r.output.constData());
    r = FbTest::runTool(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), tiny,
                                                 dirM + "/p5operative.fbk"});
    QVERIFY2(r.exitCode == 0, r.output.constData());
    QVERIFY(FbTest::makePatchedDatabase(fileB).isEmpty());
    {
        CZURVDatabase db(QString(), fileB, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName("bad"));
        QVERIFY(db.open());
        QVERIFY(FbTest::runStatement(&db, "insert into tb_sys_element_types (se_type_id, se_type_desc) values (902, 'Kept')"));
    }
    RsyncDaemon daemon;
    QVERIFY(daemon.start(dirM, dirM));

    ScriptedMain main;
    QVERIFY(main.socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    main.peerPort = freeUdpPort();
    main.notices = true;
    Peer* b = makePeer(main.peerPort, QStringLiteral("127.0.0.1:%1").arg(main.socket.localPort()), 1, dirB + "/backup", fileB);
    b->p->synchronizer()->setDatabaseHost(QString());
    b->p->synchronizer()->setRsyncPort(daemon.port);
    b->p->Start();
    main.run(60000, [&] { return b->logHas(QStringLiteral("restored database refused")); });
    QVERIFY2(b->logHas(QStringLiteral("tables, at least %1 expected; previous database put back").arg(int(CZURVDatabase::KnownTableCount))),
             qPrintable(b->log.join('\n')));
    QCOMPARE(b->p->p5Status(), quint8(cp5producer::psSYNC));
    QVERIFY(!QFile::exists(CZURVDatabase::restoreOldName(fileB)));
    QVERIFY(!QFile::exists(CZURVDatabase::restoreTempName(fileB)));
    m_peers.clear();
    CZURVDatabase db(QString(), fileB, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName("bad2"));
    QVERIFY(db.open());
    QCOMPARE(FbTest::firstValue(&db, "select se_type_desc from tb_sys_element_types where se_type_id = 902").toString(),
             QStringLiteral("Kept"));
}

void TestP5Producer::replacerReportsFailedRename()
{
    cp5BKReplacer r(m_dir.filePath(QStringLiteral("missing.tmp")), m_dir.filePath(QStringLiteral("p5operative.fbk")));
    QSignalSpy error(&r, &cp5BKReplacer::error);
    QSignalSpy finished(&r, &cp5BKReplacer::finished);
    r.process();
    QCOMPARE(error.size(), 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("p5operative.fbk"))));
}

// A standalone collector has no group to return to when its network goes.
void TestP5Producer::standaloneIgnoresNetworkLoss()
{
    cp5producer peer(nullptr, 0, QString(), 1, 0, 100, 150, 1, 0, QString(), QString(), QString(), QString(),
                     QStringLiteral("127.0.0.1"), QStringLiteral("zqvnone0"));
    QSignalSpy changed(&peer, &cp5producer::NewP5Status);
    peer.Start();
    QCOMPARE(peer.p5Status(), quint8(cp5producer::psSTANDALONE));
    QTest::qWait(cp5producer::NetworkCheckMs + 300);
    QCOMPARE(peer.p5Status(), quint8(cp5producer::psSTANDALONE));
    QCOMPARE(changed.size(), 0);
}

// A becomes MAIN and backs up; B pulls the backup from A's rsync daemon, restores it beside its
// own database and swaps it in; A dies and B takes over.
void TestP5Producer::syncAndTakeOver()
{
    if (!m_fbSkip.isEmpty())
        QSKIP(qPrintable(m_fbSkip));
    const QString dirA = m_dir.filePath(QStringLiteral("A")), dirB = m_dir.filePath(QStringLiteral("B"));
    QVERIFY(QDir().mkpath(dirA + "/backup") && QDir().mkpath(dirB + "/backup"));
    const QString fileA = dirA + "/a.fdb", fileB = dirB + "/b.fdb";
    QVERIFY(FbTest::makePatchedDatabase(fileA).isEmpty());
    QVERIFY(FbTest::makePatchedDatabase(fileB).isEmpty());
    {
        CZURVDatabase db(QString(), fileA, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName("a"));
        QVERIFY(db.open());
        QVERIFY(FbTest::runStatement(&db, "insert into tb_sys_element_types (se_type_id, se_type_desc) values (901, 'FromMain')"));
    }

    RsyncDaemon daemon;
    QVERIFY(daemon.start(m_dir.path(), dirA + "/backup"));
    const quint16 rsyncPort = daemon.port;

    const quint16 pa = freeUdpPort(), pb = freeUdpPort();
    Peer* a = makePeer(pa, QStringLiteral("127.0.0.1:%1").arg(pb), 0, dirA + "/backup", fileA);
    a->p->synchronizer()->setDatabaseHost(QString()); // embedded engine in place of the server
    a->p->Start();
    QTRY_COMPARE(a->p->p5Status(), quint8(cp5producer::psMAIN));
    Peer* b = makePeer(pb, QStringLiteral("127.0.0.1:%1").arg(pa), 1, dirB + "/backup", fileB);
    b->p->synchronizer()->setDatabaseHost(QString());
    b->p->synchronizer()->setRsyncPort(rsyncPort);
    QSignalSpy bkComplete(a->p.get(), &cp5producer::BKComplete);
    b->p->Start();
    P3Protocol::P3DBStatus connected;
    connected.state = P3Protocol::dbsConnected;
    a->p->onDbStatus(connected);
    QTRY_VERIFY_WITH_TIMEOUT(bkComplete.size() == 1, TestSupport::ScaledMs(30000));
    QTRY_COMPARE_WITH_TIMEOUT(b->p->p5Status(), quint8(cp5producer::psSTANDBY), TestSupport::ScaledMs(30000));
    // A gbak start holding the thread may let B become MAIN first and re-initialise: it ends
    // following A all the same.
    QVERIFY2(b->statuses.mid(b->statuses.size() - 2) == (QList<quint8>{cp5producer::psSYNC, cp5producer::psSTANDBY}),
             qPrintable(b->log.join(QLatin1Char(10))));
    QVERIFY(b->logHas(QStringLiteral("CHANGE STATUS [psSYNC->psSTANDBY]")));
    // Which sync id completes depends on how fast B asks again; each one must end without error.
    QTRY_VERIFY2_WITH_TIMEOUT(!a->log.filter(QRegularExpression(QStringLiteral("complete synchronization \\[id=\\d+, err=0\\]"))).isEmpty(),
                              qPrintable(a->log.filter(QStringLiteral("synchron")).join(QLatin1Char('\n'))), TestSupport::ScaledMs(15000));
    QVERIFY(!QFile::exists(CZURVDatabase::restoreTempName(fileB)));
    QVERIFY(!QFile::exists(CZURVDatabase::restoreOldName(fileB)));
    {
        CZURVDatabase db(QString(), fileB, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName("b"));
        QVERIFY(db.open());
        QCOMPARE(FbTest::firstValue(&db, "select se_type_desc from tb_sys_element_types where se_type_id = 901").toString(),
                 QStringLiteral("FromMain"));
    }

    // The MAIN goes silent: B is MAIN after (repeat + 1) x time-out.
    QElapsedTimer t;
    t.start();
    a->p->Stop();
    QTRY_COMPARE(b->p->p5Status(), quint8(cp5producer::psMAIN));
    QVERIFY(t.elapsed() < TestSupport::ScaledMs(2000));
    QVERIFY(b->logHas(QStringLiteral("-> do not answer [state=psMAIN")));
    m_peers.clear();
}

ZEDI_TEST_GUILESS_MAIN(TestP5Producer)
#include "tst_p5producer.moc"
