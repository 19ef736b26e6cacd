/*
 * Writes small configuration files into temporary directories and runs a CMainThreadProcessor on
 * them in the test process, checking the parsed values, the fallbacks and the server it builds.
 * Each test writes and closes its file before the processor looks at it, because the settings come
 * from disk. The last test covers a file the account may not read: defaults must apply and the
 * file must stay as it was.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "cp2server.h"
#include "log/qlog.h"
#include "mainthreadprocessor.h"
#include "testsupport/filemodesenforced.h"

// The main processor's configuration file, read in this process.
class TestAgentSettings : public QObject
{
    Q_OBJECT
private slots:
    void readsConfiguration_data();
    void readsConfiguration();
    void stopIsOnceOnly();
    void unreadableFileIsKept();
};

void TestAgentSettings::readsConfiguration_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<int>("logLevel");
    QTest::addColumn<QString>("logAddress");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::newRow("values") << "LogLevel=7\nLogAddress=127.0.0.5:9999\nServerPort=37005\nServerAddress=127.0.0.2"
                            << 7 << "127.0.0.5:9999" << 37005 << "127.0.0.2";
    // A port above 65535 is neither refused nor replaced by the default: 70000 - 65536 = 4464.
    QTest::newRow("low 16 bits of the port") << "ServerPort=70000" << 2 << "0.0.0.0:0" << 4464 << "127.0.0.1";
    QTest::newRow("not numbers") << "LogLevel=x\nServerPort=abc" << 2 << "0.0.0.0:0" << 37001 << "127.0.0.1";
    // The level wraps in the same way, in one byte: 259 - 256 = 3.
    QTest::newRow("low 8 bits of the level") << "LogLevel=259" << 3 << "0.0.0.0:0" << 37001 << "127.0.0.1";
    QTest::newRow("blank address and bad listen address") << "LogAddress=  \nServerAddress=nowhere" << 2 << "0.0.0.0:0"
                                                          << 37001 << "127.0.0.1";
}

void TestAgentSettings::readsConfiguration()
{
    QFETCH(QString, main);
    QFETCH(int, logLevel);
    QFETCH(QString, logAddress);
    QFETCH(int, port);
    QFETCH(QString, address);
    QTemporaryDir dir;
    const QString path = dir.filePath("status-agent.conf");
    QFile conf(path);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The bridge on a port of the system's choice: several runs may share the host.
    conf.write(("[MAIN]\nBridgePort=0\n" + main + "\n").toUtf8());
    // Closing flushes the buffered text; a processor started earlier could read an empty or
    // partial file.
    conf.close();

    CMainThreadProcessor processor(path, nullptr);
    processor.Start();
    QVERIFY(!processor.IsStopped());
    QCOMPARE(int(processor.LogLevel()), logLevel);
    QCOMPARE(processor.LogAddress(), logAddress);
    QCOMPARE(int(processor.ServerPort()), port);
    QCOMPARE(processor.ServerAddress(), QHostAddress(address));
    QVERIFY(processor.Server());
    // The file asked for bridge port 0, so any other number here shows that the bridge was really
    // bound.
    QVERIFY(processor.Server()->bridgePort() != 0);
    processor.Stop(0);
    QVERIFY(processor.IsStopped());
    // Stop drops the server, and Server() then returns null, so no pointer to it may be kept
    // across a stop.
    QVERIFY(!processor.Server());
}

void TestAgentSettings::stopIsOnceOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("status-agent.conf");
    QFile conf(path);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[MAIN]\nBridgePort=0\nServerPort=0\nLogLevel=2\n");
    conf.close();

    CMainThreadProcessor processor(path, nullptr);
    processor.Stop(3); // before any start: nothing
    QVERIFY(processor.IsStopped());
    processor.Start();
    QVERIFY(processor.Log());
    processor.Start(); // a second start changes nothing
    QVERIFY(processor.Server()->isListening());
    processor.Stop(0);
    processor.Stop(0);
    QVERIFY(processor.IsStopped());
    QVERIFY(!processor.Log());
    // A start after a stop reads the file again and builds everything anew.
    processor.Start();
    QVERIFY(processor.Server() && processor.Server()->isListening());
    processor.Stop(0);
}

// The stored port 37005 differs from the default 37001, so the listen address shows which of the
// two was used. The second round would notice a first one that had replaced the file with a
// readable one.
void TestAgentSettings::unreadableFileIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("status-agent.conf");
    const QByteArray content = "[MAIN]\nServerPort=37005\nTrapCommunity=secret\n";
    QFile conf(path);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(content);
    conf.close();
    QVERIFY(conf.setPermissions(QFileDevice::WriteOwner));
    {
        // Lives only for this block, so the content and the mode are checked after it has gone.
        const FileModesEnforced modes;
        if (conf.open(QIODevice::ReadOnly))
            QSKIP("this account reads files whatever their modes");
        // The defaults hold for the run, twice, and the file keeps its settings.
        for (int round = 0; round < 2; ++round)
            QCOMPARE(CMainThreadProcessor::ListenStreams(dir.filePath("status-agent")),
                     QStringList{"127.0.0.1:37001"});
    }
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(conf.readAll(), content);
    // Masked to the two owner bits, because permissions() also reports what the current user may
    // do.
    QCOMPARE(conf.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner), QFileDevice::WriteOwner);
}

// The caller owns the returned object.
QObject* NewTestAgentSettings() { return new TestAgentSettings; }

#include "tst_agentsettings.moc"
