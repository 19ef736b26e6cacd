/*
 * Runs a CMainThreadProcessor inside the test program and judges it mostly by the lines it logs
 * and their order, through start, stop, a second start and its log slots. init() binds the UDP
 * socket first, because the port it gets goes into the settings file as the log address; the
 * processor built on that file then sends its lines back to the test. To read a batch without
 * sitting out a timeout, LinesUntilMarker() logs a line of its own and collects up to it, so
 * whatever the processor logged before stands ahead of the marker.
 */
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/logreceiver.h"

#include "callmanager/audio/echo/echocanceller.h"
#include "mainthreadprocessor.h"
#include "settings/serversettings.h"
#include "version/buildversion.h"

// The processor in this process, its log copy caught on a UDP socket of 127.0.0.1. The level
// has no file bit, so nothing is written below the test program's folder.
class TestMainThreadProcessor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startAndStopOnce();
    void logFront_data();
    void logFront();
    void stopEventEndsTheLoop();

private:
    // The text of the next datagram (after "[program] "), or an empty text after a timeout.
    QString NextLine();
    // Lines up to and including the marker, which is logged at level 0 first.
    QStringList LinesUntilMarker(CMainThreadProcessor& processor);
    QStringList LinesUntil(const QString& prefix);
    static QStringList OwnLines(const QStringList& lines);
    // Replaces the whole settings file, so a test that wants another log level calls it before it
    // builds its processor.
    void WriteSettings(int logLevel);

    // Made anew in init() for each test function and data row, so no datagram or file of one run
    // reaches the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QUdpSocket> m_socket;
    QString m_settingsPath;
    // Written to the settings and expected again, word for word, in the processor's start line.
    QString m_logAddress;
};

void TestMainThreadProcessor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_socket = std::make_unique<QUdpSocket>();
    QVERIFY(TestSupport::BindLogReceiver(*m_socket));
    // The port is known after the bind alone, so this must follow BindLogReceiver().
    m_logAddress = QStringLiteral("127.0.0.1:%1").arg(m_socket->localPort());
    m_settingsPath = m_dir->filePath("server.conf");
    // Threshold 3 lets levels 0 to 3 through; logFront() overwrites it with the level of its row.
    WriteSettings(3);
}

void TestMainThreadProcessor::cleanup()
{
    m_socket.reset();
    m_dir.reset();
}

void TestMainThreadProcessor::WriteSettings(int logLevel)
{
    QFile file(m_settingsPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Any free P1 port and an agent that refuses, so that parallel tests do not collide.
    file.write(QStringLiteral("[MAIN]\nLogLevel=%1\nLogAddress=%2\nMainInPort=0\n[SNMP]\nAgentAddress=127.0.0.1:1\n")
                   .arg(logLevel)
                   .arg(m_logAddress)
                   .toUtf8());
}

QString TestMainThreadProcessor::NextLine()
{
    // A datagram already queued is taken at once; the wait of up to 3 s applies to an empty queue.
    if (!m_socket->hasPendingDatagrams() && !m_socket->waitForReadyRead(3000))
        return QString();
    const QString text = QString::fromUtf8(m_socket->receiveDatagram().data());
    // The first "] " ends the program's prefix: in "[prog] START IP Changer" it is found at 5, and
    // the text is taken from 7. A datagram without it is returned whole.
    const int close = text.indexOf(QLatin1String("] "));
    return close < 0 ? text : text.mid(close + 2);
}

QStringList TestMainThreadProcessor::LinesUntil(const QString& prefix)
{
    QStringList lines;
    // A timeout ends the loop as well, so a missing line gives the caller a short list to fail on
    // and not a hang.
    for (QString line = NextLine(); !line.isEmpty(); line = NextLine()) {
        lines << line;
        if (line.startsWith(prefix))
            break;
    }
    return lines;
}

// The processor's own lines; whether the hardware identity reads depends on the host, so only
// the P7 line's place counts.
QStringList TestMainThreadProcessor::OwnLines(const QStringList& lines)
{
    QStringList own;
    for (const QString& line : lines) {
        // Lines that came through the log slots start like "-(P1)- " and are left out; they may
        // fall anywhere between the processor's own.
        if (line.startsWith(QLatin1String("-(")))
            continue;
        own << (line.contains(QLatin1String("Processor for P7 protocol")) ? QStringLiteral("<P7>") : line);
    }
    return own;
}

QStringList TestMainThreadProcessor::LinesUntilMarker(CMainThreadProcessor& processor)
{
    // The time in milliseconds sets the marker apart from those of earlier calls. Level 0 passes
    // even the strictest threshold used here, a LogLevel of 0.
    const QString marker = QStringLiteral("marker %1").arg(QDateTime::currentMSecsSinceEpoch());
    processor.LogMSG(0, marker);
    QStringList lines;
    for (QString line = NextLine(); !line.isEmpty(); line = NextLine()) {
        lines << line;
        // The marker stays in the list as its last entry, which is why callers compare
        // lines.mid(0, lines.size() - 1).
        if (line == marker)
            break;
    }
    return lines;
}

void TestMainThreadProcessor::startAndStopOnce()
{
    // Watches the first canceller without keeping it alive. The inner block below ends the
    // processor and the shared pointer held there, after which nothing may own it any more.
    std::weak_ptr<EchoCanceller> firstCanceller;
    {
        CMainThreadProcessor processor(m_settingsPath, nullptr);
        QVERIFY(processor.IsStopped());
        QVERIFY(!processor.Settings());
        // There is no log yet, so this text must vanish: the comparison below wants the start line
        // as the very first one received.
        processor.LogMSG(0, "before start");

        processor.Start();
        processor.Start(); // already started: nothing more
        QVERIFY(!processor.IsStopped());
        QVERIFY(processor.Settings());
        QVERIFY(processor.Log());
        QCOMPARE(processor.Settings()->FilePath(), m_settingsPath);

        const QString started = QStringLiteral("SYSTEM STARTED [%1, version %2, logLevel 3, logAddr %3]")
                                    .arg(QCoreApplication::applicationName(), GetBuildInfo(), m_logAddress);
        const QStringList startLines{started,
                                     "START IP Changer",
                                     "<P7>",
                                     "START Processor for P1 protocol [port=0, ui=<uiConfiguration.ui>]",
                                     "START Processor for P2 protocol [receivers=<>, agent=<127.0.0.1:1>",
                                     "START channel processor"};
        // Covers both Start() calls at once; a second start that did anything would add lines
        // ahead of the marker.
        QStringList lines = OwnLines(LinesUntilMarker(processor));
        QCOMPARE(lines.mid(0, lines.size() - 1), startLines);

        std::shared_ptr<EchoCanceller> held = EchoCanceller::shared();
        QVERIFY(held);
        QVERIFY(held->isInitialised());
        QCOMPARE(held->sampleRate(), 8000);
        firstCanceller = held;

        // The first call decides the code: 5 is logged, while 6 and the default argument find the
        // processor already stopped.
        processor.Stop(5);
        processor.Stop(6);
        processor.Stop();
        QVERIFY(processor.IsStopped());
        QVERIFY(!processor.Settings());
        QVERIFY(!processor.Log());
        // The parts stop in the reverse of their start order, and the P7 processor logs no line of
        // its own here.
        QCOMPARE(OwnLines(LinesUntil("SYSTEM STOPPED")),
                 (QStringList{"STOP channel processor", "STOP Processor for P2 protocol",
                              "STOP Processor for P1 protocol", "STOP IP Changer", "SYSTEM STOPPED with code 5"}));
        processor.LogMSG(0, "after stop");

        // A new start builds everything anew; the first canceller lives on in its holder.
        // Neither a second stop line nor the dropped line comes before the new start line.
        processor.Start();
        lines = OwnLines(LinesUntilMarker(processor));
        QCOMPARE(lines.mid(0, lines.size() - 1), startLines);
        // The old canceller is still held, so its address cannot have been reused and differing
        // pointers do prove a new object.
        QVERIFY(EchoCanceller::shared() != held);
        QVERIFY(held->isInitialised());
        QVERIFY(!firstCanceller.expired());
        processor.Stop(0);
        QCOMPARE(OwnLines(LinesUntil("SYSTEM STOPPED")).last(), QString("SYSTEM STOPPED with code 0"));
    }
    QVERIFY(firstCanceller.expired());
}

void TestMainThreadProcessor::logFront_data()
{
    QTest::addColumn<int>("settingsLevel");
    // The slot's name, as logFront() calls it through the meta-object system.
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected"); // empty: dropped

    QTest::newRow("P1 at the threshold") << 3 << QByteArray("P1LogEvent") << 3 << "-(P1)- connected";
    QTest::newRow("P2 level 0") << 3 << QByteArray("P2LogEvent") << 0 << "-(P2)- connected";
    QTest::newRow("P7") << 3 << QByteArray("P7LogEvent") << 2 << "-(P7)- connected";
    QTest::newRow("channel") << 3 << QByteArray("ChannelLogEvent") << 1 << "-(channel)- connected";
    QTest::newRow("address changer") << 3 << QByteArray("IPChangerLogEvent") << 3 << "-(ip manager)- connected";
    QTest::newRow("above the threshold dropped") << 3 << QByteArray("P1LogEvent") << 4 << "";
    QTest::newRow("level 7 dropped") << 3 << QByteArray("ChannelLogEvent") << 7 << "";
    // 11 is 1011 in binary; its low three bits give 3, which is not above the threshold of 3, so
    // the line passes. The row before has 7, which stays 7 under the same mask and is dropped.
    QTest::newRow("only low three bits of the level count") << 3 << QByteArray("P2LogEvent") << 11
                                                            << "-(P2)- connected";
    QTest::newRow("level 0 setting drops level 1") << 0 << QByteArray("P1LogEvent") << 1 << "";
    QTest::newRow("level 0 setting passes level 0") << 0 << QByteArray("P7LogEvent") << 0 << "-(P7)- connected";
}

void TestMainThreadProcessor::logFront()
{
    QFETCH(int, settingsLevel);
    QFETCH(QByteArray, slot);
    QFETCH(int, level);
    QFETCH(QString, expected);

    WriteSettings(settingsLevel);
    CMainThreadProcessor processor(m_settingsPath, nullptr);
    processor.Start();
    // Takes the start lines off the socket, so that the next batch holds nothing but what the slot
    // logs.
    LinesUntilMarker(processor);

    // The direct connection runs the slot within this call, so its line is out before the marker
    // is logged. A wrong slot name or signature makes invokeMethod return false.
    QVERIFY(QMetaObject::invokeMethod(&processor, slot.constData(), Qt::DirectConnection, Q_ARG(int, level),
                                      Q_ARG(QString, QStringLiteral("connected"))));
    const QStringList lines = LinesUntilMarker(processor);
    QVERIFY(!lines.isEmpty());
    // A dropped message must leave nothing at all before the marker, hence the empty list.
    QCOMPARE(lines.mid(0, lines.size() - 1), expected.isEmpty() ? QStringList() : QStringList{expected});
    processor.Stop(0);
}

void TestMainThreadProcessor::stopEventEndsTheLoop()
{
    CMainThreadProcessor processor(m_settingsPath, nullptr);
    processor.Start();
    // Fires once the event loop runs, so the stop request arrives inside exec() and not before it.
    QTimer::singleShot(0, &processor, &CMainThreadProcessor::intStop);
    QTimer guard;
    guard.setSingleShot(true);
    // If intStop() does not end the loop, this does after 5 s with code 1, and the comparison with
    // 0 fails in place of a hang.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!processor.IsStopped()); // the frame stops it afterwards
    processor.Stop(0);
}

ZEDI_TEST_GUILESS_MAIN(TestMainThreadProcessor)
#include "tst_mainthreadprocessor.moc"
