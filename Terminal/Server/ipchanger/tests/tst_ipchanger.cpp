#include <memory>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include "ipchanger/cipchanger.h"

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The address changer against fake nmcli and systemctl programs that record their arguments,
// and an ifcfg folder of its own.
class TestIPChanger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void modeSelection_data();
    void modeSelection();
    void nmMode();
    void nmFailures_data();
    void nmFailures();
    void fileMode_data();
    void fileMode();
    void refusedBeforeStartOrWithBadInput_data();
    void refusedBeforeStartOrWithBadInput();

private:
    // A fake nmcli: "--help" exits with helpExit, "dev show" prints GENERAL.CONNECTION (or
    // exits with devExit), "con down" exits with downExit, everything else exits 0.
    QString WriteNmcli(int helpExit, int devExit = 0, int downExit = 0);
    QString WriteSystemctl();
    QStringList Calls(const QString& name) const;
    std::unique_ptr<CIPChanger> MakeChanger(const QString& nmcli);

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_log;
};

void TestIPChanger::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_log.clear();
}

void TestIPChanger::cleanup() { m_dir.reset(); }

QString TestIPChanger::WriteNmcli(int helpExit, int devExit, int downExit)
{
    const QString path = m_dir->filePath("nmcli");
    QFile fake(path);
    fake.open(QIODevice::WriteOnly);
    fake.write(QStringLiteral("#!/bin/sh\n"
                              "for a in \"$@\"; do printf '<%s>' \"$a\"; done >> \"%1\"; echo >> \"%1\"\n"
                              "case \"$1 $2\" in\n"
                              "  '--help ') exit %2;;\n"
                              "  'dev show') [ %3 -ne 0 ] && exit %3; printf 'GENERAL.DEVICE: %s\\n"
                              "GENERAL.CONNECTION:   Wired connection 1 \\nIP4.ADDRESS[1]: 1.2.3.4/24\\n' \"$3\";;\n"
                              "  'con down') exit %4;;\n"
                              "esac\nexit 0\n")
                   .arg(m_dir->filePath("nmcli.calls"))
                   .arg(helpExit)
                   .arg(devExit)
                   .arg(downExit)
                   .toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString TestIPChanger::WriteSystemctl()
{
    const QString path = m_dir->filePath("systemctl");
    QFile fake(path);
    fake.open(QIODevice::WriteOnly);
    fake.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done >> \"%1\"; echo >> \"%1\"\n")
                   .arg(m_dir->filePath("systemctl.calls"))
                   .toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList TestIPChanger::Calls(const QString& name) const
{
    return QString::fromUtf8(ReadFile(m_dir->filePath(name + ".calls"))).split('\n', Qt::SkipEmptyParts);
}

std::unique_ptr<CIPChanger> TestIPChanger::MakeChanger(const QString& nmcli)
{
    auto changer = std::make_unique<CIPChanger>();
    changer->SetPrograms(nmcli, WriteSystemctl(), m_dir->path());
    connect(changer.get(), &CIPChanger::LogMSG, this, [this](int level, QString msg) {
        m_log << QStringLiteral("%1 %2").arg(level).arg(msg);
    });
    return changer;
}

void TestIPChanger::modeSelection_data()
{
    QTest::addColumn<int>("helpExit"); // -1: no nmcli at all
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("line");
    QTest::newRow("no nmcli") << -1 << int(CIPChanger::ModeFile) << "0 Selected file mode for IP Changer";
    QTest::newRow("--help fails") << 2 << int(CIPChanger::ModeFile) << "0 Selected file mode for IP Changer";
    QTest::newRow("--help answers") << 0 << int(CIPChanger::ModeNM) << "0 Selected NM mode for IP Changer";
}

void TestIPChanger::modeSelection()
{
    QFETCH(int, helpExit);
    QFETCH(int, mode);
    QFETCH(QString, line);
    auto changer = MakeChanger(helpExit < 0 ? m_dir->filePath("absent/nmcli") : WriteNmcli(helpExit));
    QCOMPARE(int(changer->Mode()), int(CIPChanger::ModeUndetermined));
    changer->start();
    QCOMPARE(int(changer->Mode()), mode);
    QCOMPARE(m_log, QStringList{line});
}

void TestIPChanger::nmMode()
{
    auto changer = MakeChanger(WriteNmcli(0));
    changer->start();
    m_log.clear();
    QVERIFY(changer->setIP("eth1", QHostAddress("10.20.30.40")));
    // Every value is one argument of its own, blanks and all.
    QCOMPARE(Calls("nmcli"), (QStringList{"<--help>", "<dev><show><eth1>", "<con><show><Wired connection 1>",
                                          "<con><mod><Wired connection 1><ipv4.addr><10.20.30.40/24>",
                                          "<con><down><Wired connection 1>", "<con><up><Wired connection 1>"}));
    QCOMPARE(m_log, (QStringList{"0 Found GENERAL.CONNECTION <Wired connection 1> to set IP to 10.20.30.40 for device <eth1>!",
                                 "0 Set IP to 10.20.30.40 - OK!"}));
    QCOMPARE(Calls("systemctl"), QStringList());
}

void TestIPChanger::nmFailures_data()
{
    QTest::addColumn<int>("devExit");
    QTest::addColumn<int>("downExit");
    QTest::addColumn<int>("commands"); // nmcli runs after --help
    QTest::addColumn<QString>("line");
    QTest::newRow("unknown device") << 10 << 0 << 1 << "0 Fail to set IP to 10.0.0.9 - device eth1 not found!";
    QTest::newRow("down fails, no up") << 0 << 4 << 4
                                       << "0 Fail to set IP to 10.0.0.9 for device eth1 {connection Wired connection 1}"
                                          " - down/up error!";
}

void TestIPChanger::nmFailures()
{
    QFETCH(int, devExit);
    QFETCH(int, downExit);
    QFETCH(int, commands);
    QFETCH(QString, line);
    auto changer = MakeChanger(WriteNmcli(0, devExit, downExit));
    changer->start();
    QVERIFY(!changer->setIP("eth1", QHostAddress("10.0.0.9")));
    QCOMPARE(Calls("nmcli").size(), 1 + commands);
    QCOMPARE(m_log.last(), line);
}

void TestIPChanger::fileMode_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<QString>("line");

    QTest::newRow("first of two IPADDR lines") << QByteArray("DEVICE=bond0\nIPADDR=\"1.1.1.1\"\nIPADDR=2.2.2.2\nPREFIX=24\n")
                                               << QByteArray("DEVICE=bond0\nIPADDR=\"10.0.0.9\"\nIPADDR=2.2.2.2\nPREFIX=24\n")
                                               << true << true << "0 Set IP to 10.0.0.9 - OK!";
    QTest::newRow("no line starts with IPADDR=") << QByteArray("#IPADDR=1.1.1.1\n IPADDR=1.1.1.1\n")
                                                 << QByteArray("#IPADDR=1.1.1.1\n IPADDR=1.1.1.1\n") << false << false
                                                 << "0 Fail to set IP to 10.0.0.9 - current ip not found!";
    QTest::newRow("address already set") << QByteArray("IPADDR=\"10.0.0.9\"") << QByteArray("IPADDR=\"10.0.0.9\"")
                                         << true << true << "0 Set IP to 10.0.0.9 - OK!";
}

void TestIPChanger::fileMode()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, result);
    QFETCH(bool, restarted);
    QFETCH(QString, line);

    const QString ifcfg = m_dir->filePath("ifcfg-bond0");
    {
        QFile file(ifcfg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const QDateTime written = QFileInfo(ifcfg).lastModified();
    auto changer = MakeChanger(m_dir->filePath("absent/nmcli"));
    changer->start();
    QTest::qWait(20); // a rewrite would show in the modification time
    QCOMPARE(changer->setIP("bond0", QHostAddress("10.0.0.9")), result);
    QCOMPARE(ReadFile(ifcfg), after);
    QCOMPARE(m_log.last(), line);
    if (before == after)
        QCOMPARE(QFileInfo(ifcfg).lastModified(), written);
    if (restarted)
        QTRY_COMPARE(Calls("systemctl"), QStringList{"<restart><network>"});
    else
        QCOMPARE(Calls("systemctl"), QStringList());

    // A network restart that cannot start is a failure.
    if (result) {
        changer->SetPrograms(m_dir->filePath("absent/nmcli"), m_dir->filePath("absent/systemctl"), m_dir->path());
        QVERIFY(!changer->setIP("bond0", QHostAddress("10.0.0.8")));
        QCOMPARE(m_log.last(), QString("0 WARNING: restart network - fail"));
    }
}

void TestIPChanger::refusedBeforeStartOrWithBadInput_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("intf");
    QTest::addColumn<QString>("address");
    QTest::newRow("not started") << false << "bond0" << "10.0.0.9";
    QTest::newRow("null address") << true << "bond0" << "";
    QTest::newRow("any address") << true << "bond0" << "0.0.0.0";
    QTest::newRow("loopback") << true << "bond0" << "127.0.0.1";
    QTest::newRow("multicast") << true << "bond0" << "224.0.0.1";
    QTest::newRow("IPv6") << true << "bond0" << "fe80::1";
    QTest::newRow("path as interface") << true << "../ifcfg-bond0" << "10.0.0.9";
    QTest::newRow("option as interface") << true << "--help x" << "10.0.0.9";
}

void TestIPChanger::refusedBeforeStartOrWithBadInput()
{
    QFETCH(bool, started);
    QFETCH(QString, intf);
    QFETCH(QString, address);
    QFile file(m_dir->filePath("ifcfg-bond0"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("IPADDR=1.1.1.1\n");
    file.close();
    auto changer = MakeChanger(WriteNmcli(0));
    if (started)
        changer->start();
    m_log.clear();
    QVERIFY(!changer->setIP(intf, QHostAddress(address)));
    QCOMPARE(Calls("nmcli").size(), started ? 1 : 0);
    QCOMPARE(ReadFile(file.fileName()), QByteArray("IPADDR=1.1.1.1\n"));
    QCOMPARE(m_log.isEmpty(), !started);
}

ZEDI_TEST_GUILESS_MAIN(TestIPChanger)
#include "tst_ipchanger.moc"
