// Who may change a position over P1: the real terminal server in private network and mount
// namespaces (its power-off and network programs stand-ins, the system's power-off program
// guarded), a GUI of the position on loopback, and the orders that change what the position
// runs or does sent by another local account (user nobody), by an account named in
// ZEDI_P1_GUI_ACCOUNTS and by root, the server's own account.

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include <algorithm>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

#include "gatewayradio.h"
#include "p1/tests/p1testpeer.h"
#include "protocols/p1/p1protocol.h"
#include "protocols/p2/p2protocol.h"
#include "testsupport/namespacerun.h"
#include "testsupport/otheraccount.h"
#include "testsupport/p1gui.h"
#include "testsupport/terminalserverrun.h"
#include "transport/qtpktservertransport.h"
#include "transport/tpktframe.h"

using namespace P1Protocol;
using namespace GatewayRadioTest;

// Named, not anonymous: the test programs compile in unity batches.
namespace P1ControlRightsTest {

// Set in the inner run to the mount and network namespaces of the outer one: the inner run
// mounts nothing unless both are its own.
const char* const InsideVariable = "ZEDI_P1_CONTROL_RIGHTS_INSIDE";
const QString Refusal = QStringLiteral("Refused: this account may not change the position");
// A dynamic variable of the agent an order would set.
const QByteArray ForgedOid = "1.3.6.1.4.1.120312.3.1.99.0";

QString Namespaces()
{
    return QFileInfo(QStringLiteral("/proc/self/ns/mnt")).symLinkTarget() + QLatin1Char('|')
         + QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename Record>
QByteArray Bytes(const Record& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// A whole upload of one file: open, its one chunk, commit.
QList<QByteArray> Upload(quint32 cid, quint8 type, quint32 version, const QByteArray& name, const QByteArray& data)
{
    using namespace P1TestSupport;
    return {SetupControlPacket(cid, type, 1, name), UploadChunkPacket(cid, type, version, data, quint32(data.size())),
            SetupControlPacket(cid, type, 3)};
}

QByteArray Apply(quint32 cid, quint8 type) { return BuildPacket(P1_SETUP_APPLY, cid, 0, QByteArray(1, char(type))); }

QByteArray AppControl(quint32 cid, quint8 action, const QByteArray& argument)
{
    P1AppControlRequest rec;
    rec.head.cid = cid;
    rec.action = action;
    rec.argument = argument;
    return Bytes(rec);
}

QByteArray Ptt(quint32 session)
{
    P1ControlChannel rec;
    rec.head.cid = 0x300 + session;
    rec.session = session;
    rec.param = SP_TANGENTA;
    rec.radioFlags = 1;
    return Bytes(rec);
}

// The packets as one TPKT stream, as a program writes them.
QByteArray Stream(const QList<QByteArray>& packets)
{
    QByteArray all;
    for (const QByteArray& packet : packets) {
        QByteArray frame;
        TPKTFrame::Encode(packet, frame);
        all += frame;
    }
    return all;
}

// The P1 packets of a TPKT stream read so far.
QList<QByteArray> Packets(const QByteArray& stream)
{
    QList<QByteArray> packets;
    for (int at = 0; at + 4 <= stream.size();) {
        const int length = (quint8(stream.at(at + 2)) << 8) | quint8(stream.at(at + 3));
        if (length < 4 || at + length > stream.size())
            break;
        packets.append(stream.mid(at + 4, length - 4));
        at += length;
    }
    return packets;
}

quint32 CidOf(const QByteArray& packet) { return packet.size() >= 6 ? readUInt32LE(packet, 2) : 0; }

// Who sends the orders: a program of another account on its own connection, or one of the
// test's own (root).
class Sender
{
public:
    virtual ~Sender() = default;
    virtual bool Send(const QHostAddress& to, quint16 port, const QByteArray& stream) = 0;
    virtual QByteArray Received() = 0;
    virtual QString Error() const { return QString(); }
};

class NobodySender : public Sender
{
public:
    explicit NobodySender(const QHostAddress& from, bool dualStack) : m_from(from) { m_run.SetDualStack(dualStack); }
    bool Send(const QHostAddress& to, quint16 port, const QByteArray& stream) override
    {
        return m_run.Converse(to, port, stream, m_from);
    }
    QByteArray Received() override { return m_run.Received(); }
    QString Error() const override { return m_run.Error(); }

private:
    QHostAddress m_from;
    OtherAccountRun m_run;
};

class OwnSender : public Sender
{
public:
    explicit OwnSender(const QHostAddress& from) { m_socket.bind(from, 0); }
    bool Send(const QHostAddress& to, quint16 port, const QByteArray& stream) override
    {
        m_socket.connectToHost(to, port);
        if (!m_socket.waitForConnected(TestSupport::ScaledMs(5000)))
            return false;
        m_socket.write(stream);
        return true;
    }
    QByteArray Received() override
    {
        m_received += m_socket.readAll();
        return m_received;
    }
    QString Error() const override { return m_socket.errorString(); }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

std::unique_ptr<Sender> MakeSender(bool nobody, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost),
                                   bool dualStack = false)
{
    if (nobody)
        return std::make_unique<NobodySender>(from, dualStack);
    return std::make_unique<OwnSender>(from);
}

// Waits until the sender has an answer to the command; its answers to every command so far.
QList<QByteArray> AnswersUpTo(Sender& sender, quint32 cid)
{
    QList<QByteArray> answers;
    QTest::qWaitFor([&] {
        answers = Packets(sender.Received());
        return std::any_of(answers.cbegin(), answers.cend(), [cid](const QByteArray& p) { return CidOf(p) == cid; });
    }, TestSupport::ScaledMs(10000));
    return answers;
}

// Outside the namespaces: runs the inner tests in them (root needed).
class TestP1ControlRights : public QObject
{
    Q_OBJECT
private slots:
    void ordersInPrivateNamespaces()
    {
        if (::geteuid() != 0)
            QSKIP("needs root for private network and mount namespaces and for another account's program");
        const auto run = NamespaceTestSupport::RunSelfInNamespace(
            {QStringLiteral("-n"), QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private")},
            InsideVariable, Namespaces(), 240000);
        if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
            QSKIP(qPrintable(run.message));
        QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
    }
};

class TestP1ControlRightsInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ordersChangeThePositionOnlyFromItsAccounts_data();
    void ordersChangeThePositionOnlyFromItsAccounts();
    void otherAccountIsNoGuiOnTheHostsOtherAddresses();

private:
    QString Scratch(const QString& name) const { return m_scratch.filePath(name); }
    // The server with stand-ins for its power-off and network programs, the log at level 0 in
    // a file of the scratch folder, and the environment given; started once its files are in
    // place (m_run->Start).
    void PrepareServer(const QMap<QString, QString>& environment);
    QString LogText() const { return QString::fromUtf8(ReadFile(Scratch("server.log"))); }
    // What the stand-ins were asked, but the address changer's look at nmcli when it starts.
    QStringList StandInCalls() const
    {
        QStringList calls = QString::fromUtf8(ReadFile(Scratch("calls"))).split('\n', Qt::SkipEmptyParts);
        calls.removeAll(Scratch("nmcli") + " --help");
        return calls;
    }

    QTemporaryDir m_scratch;
    std::unique_ptr<TerminalServerRun> m_run;
};

void TestP1ControlRightsInside::initTestCase()
{
    // Nothing below may touch the host: mount only in namespaces of the test's own.
    const QStringList host = qEnvironmentVariable(InsideVariable).split(QLatin1Char('|'));
    const QStringList own = Namespaces().split(QLatin1Char('|'));
    QVERIFY2(host.size() == 2 && own.size() == 2 && host.at(0) != own.at(0) && host.at(1) != own.at(1),
             "not in namespaces of its own");
    QVERIFY(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    bool unsupported = false;
    const QString error = NamespaceTestSupport::AddPrivateAddress(QStringLiteral("10.77.0.1/16"), &unsupported);
    if (unsupported)
        QSKIP("neither dummy nor veth interfaces in this namespace");
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Every program the server could run as root records its call instead.
    QVERIFY(m_scratch.isValid());
    QVERIFY(QDir().mkpath(Scratch("bin")));
    for (const QString& name : {QStringLiteral("poweroff"), QStringLiteral("nmcli"), QStringLiteral("bin/nmcli"),
                                QStringLiteral("guard")}) {
        QFile script(Scratch(name));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$0 $*\" >> '" + QFile::encodeName(Scratch("calls")) + "'\nexit 0\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // What would start the system's own power-off program reaches the guard.
    QVERIFY(::mount(QFile::encodeName(Scratch("guard")).constData(), "/usr/sbin/poweroff", nullptr, MS_BIND, nullptr)
            == 0);
}

void TestP1ControlRightsInside::cleanup()
{
    if (m_run)
        QVERIFY2(m_run->Stop(), qPrintable(m_run->Error()));
    m_run.reset();
    // No order stopped the position or changed the host's network.
    QVERIFY2(StandInCalls().isEmpty(), qPrintable(StandInCalls().join(" / ")));
    QFile::remove(Scratch("server.log"));
}

void TestP1ControlRightsInside::PrepareServer(const QMap<QString, QString>& environment)
{
    m_run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    m_run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    m_run->SetEnvironment("ZEDI_POWEROFF", Scratch("poweroff"));
    m_run->SetEnvironment("ZEDI_NMCLI", Scratch("nmcli"));
    m_run->SetEnvironment("ZEDI_IFCFG_DIR", m_run->Path("ifcfg"));
    m_run->SetEnvironment("ZEDI_MAP_DIR", m_run->Path("maps"));
    m_run->SetEnvironment("PATH", Scratch("bin") + ":/usr/bin:/bin");
    for (auto it = environment.begin(); it != environment.end(); ++it)
        m_run->SetEnvironment(it.key(), it.value());
    m_run->SetLogLevel(8);
    m_run->SetOutputFile(Scratch("server.log"));
}

void TestP1ControlRightsInside::ordersChangeThePositionOnlyFromItsAccounts_data()
{
    QTest::addColumn<bool>("nobody");         // the orders come from user nobody, else from root
    QTest::addColumn<QString>("guiAccounts"); // ZEDI_P1_GUI_ACCOUNTS
    QTest::addColumn<bool>("carriedOut");
    QTest::addColumn<bool>("dualStack"); // from an IPv6 socket, to ::ffff:127.0.0.1
    QTest::newRow("another account") << true << QString() << false << false;
    QTest::newRow("another account on a dual-stack socket") << true << QString() << false << true;
    QTest::newRow("a GUI account") << true << QStringLiteral("nobody") << true << false;
    QTest::newRow("root, the server's own account") << false << QString() << true << false;
}

void TestP1ControlRightsInside::ordersChangeThePositionOnlyFromItsAccounts()
{
    // A control program uploads a panel form, a voice file and settings that move the radio's
    // RTP to another port, applies them on its own link and through the tunnel, gives the GUI
    // a role, passive mode and a call forwarding, activates a session and sets a variable of
    // the agent. From another local account none of it reaches the files, the GUI, the agent
    // or the radio's audio, each order answered 4 and logged with the account; from the
    // position's own accounts all of it does.
    QFETCH(bool, nobody);
    QFETCH(QString, guiAccounts);
    QFETCH(bool, carriedOut);
    QFETCH(bool, dualStack);

    QTPKTServerTransport agent;
    QVERIFY(agent.Listen(QHostAddress(QHostAddress::LocalHost), 0, false));
    QList<QByteArray> toAgent; // the values of the agent's variables set, in order
    bool agentLinked = false;
    connect(&agent, &QTPKTServerTransport::ClientConnected, this, [&agentLinked] { agentLinked = true; });
    connect(&agent, &QTPKTServerTransport::DataReceived, this, [&toAgent](QTcpSocket*, QByteArray data) {
        P2Protocol::P2DynVar rec;
        if (P2Protocol::P2DynVar::Read(data, rec) && rec.oid == ForgedOid)
            toAgent.append(rec.oid_var);
    });

    GatewayRadio radio;
    GatewayRadio moved;
    QMap<QString, QString> environment;
    if (!guiAccounts.isEmpty())
        environment.insert(QStringLiteral("ZEDI_P1_GUI_ACCOUNTS"), guiAccounts);
    PrepareServer(environment);
    m_run->SetSnmpSettings(QStringLiteral("AgentAddress=127.0.0.1:%1\n").arg(agent.serverPort()).toUtf8());
    const QByteArray form = "<ui version=\"4.0\"><class>Panel</class></ui>\n";
    const QByteArray voice(800, 'v');
    QVERIFY(m_run->WriteFile("uiConfiguration.ui", form));
    QVERIFY(m_run->WriteFile("voices/hello", voice));
    QVERIFY2(m_run->Start(RadioChannels({{FreePortPair(), radio.Port()}})), qPrintable(m_run->Error()));
    const quint16 port = m_run->P1Port();
    const QString settingsPath = m_run->Path("zqv-terminal-server.conf");
    const QByteArray settings = ReadFile(settingsPath);
    const QByteArray radioAddress = QStringLiteral("RemoteAddress=127.0.0.1:%1").arg(radio.Port()).toUtf8();
    const QByteArray movedAddress = QStringLiteral("RemoteAddress=127.0.0.1:%1").arg(moved.Port()).toUtf8();
    QByteArray movedSettings = settings;
    movedSettings.replace(radioAddress, movedAddress);
    QVERIFY(movedSettings.contains(movedAddress) && movedSettings.size() <= 4096);
    QVERIFY(QTest::qWaitFor([&] { return agentLinked; }, TestSupport::ScaledMs(10000)));

    // The position's GUI, and everything that reaches it.
    Gui gui;
    gui.Open(port);
    if (QTest::currentTestFailed())
        return;
    QList<QByteArray> toGui;
    const auto seen = [&toGui](auto awaited) {
        return [&toGui, awaited](const QByteArray& p) {
            toGui.append(p);
            return awaited(p);
        };
    };

    const QByteArray newForm =
        "<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><class>Taken</class><widget class=\"QWidget\" name=\"w\"/></ui>\n";
    const QByteArray newVoice(600, 'x');
    P1Ping ping;
    ping.head = {P1_PING_L1, 10, 0};
    ping.timeout = 30000;
    QList<QByteArray> orders{Bytes(ping), P1TestSupport::SetupControlPacket(19, SETUP_UI_FORM, 0)};
    orders += Upload(11, SETUP_UI_FORM, 77, QByteArray(), newForm);
    orders += Upload(12, SETUP_VOICES, 78, "hello", newVoice);
    orders += Upload(13, SETUP_CHANNELS, 79, QByteArray(), movedSettings);
    orders << Apply(21, SETUP_UI_FORM) << Apply(22, SETUP_VOICES);
    P1TolvanTunnel tunnel;
    tunnel.head.cid = 23;
    tunnel.kind = TOLVAN_L0_SENDMSG;
    tunnel.embedded = Apply(23, SETUP_CHANNELS);
    orders << Bytes(tunnel) << AppControl(24, 2, "ops") << AppControl(25, 5, "1");
    P1ActivateChannel activate;
    activate.head.cid = 26;
    activate.channel = 99;
    const auto forward = [](quint32 cid, const QByteArray& value) {
        P1CMDP2ForwardDynVar rec;
        rec.head = {P1_P2_FORWARD_L1, cid, 0};
        P2Protocol::P2DynVar variable;
        variable.code = 1;
        variable.oid = ForgedOid;
        variable.oid_type = 's';
        variable.oid_var = value;
        rec.body = variable.Body();
        return Bytes(rec);
    };
    P1ReferRequest refer;
    refer.head.cid = 28;
    refer.target = "2002";
    orders << Bytes(activate) << forward(27, "forged") << Bytes(refer);
    const QList<quint32> changing{11, 12, 13, 21, 22, 23, 24, 25, 26, 27, 28};

    std::unique_ptr<Sender> sender = MakeSender(nobody, QHostAddress(QHostAddress::LocalHost), dualStack);
    QVERIFY2(sender->Send(QHostAddress(QHostAddress::LocalHost), port, Stream(orders)), qPrintable(sender->Error()));
    // Served in order: the last answer comes after all the others.
    const QList<QByteArray> answers = AnswersUpTo(*sender, 28);
    const auto answersTo = [&answers](quint32 cid) {
        QList<P1Result> results;
        for (const QByteArray& p : answers)
            if (CidOf(p) == cid && readUInt16LE(p, 0) == P1_RESULT_L1)
                results.append(P1TestSupport::Decode<P1Result>(p));
        return results;
    };
    // A version query reads, and is answered to anybody.
    QVERIFY(std::any_of(answers.cbegin(), answers.cend(), [](const QByteArray& p) {
        return CidOf(p) == 19 && readUInt16LE(p, 0) == P1_SETUP_CONTROL;
    }));
    for (quint32 cid : changing) {
        const QList<P1Result> results = answersTo(cid);
        const bool refused = !results.isEmpty() && std::all_of(results.cbegin(), results.cend(), [](const P1Result& r) {
            return r.result == P1R_WRONG_PROTOCOL_LEVEL && QString::fromUtf8(r.text) == Refusal;
        });
        QVERIFY2(refused == !carriedOut,
                 qPrintable(QStringLiteral("%1: %2 answers of %3, first %4 %5")
                                .arg(cid)
                                .arg(results.size())
                                .arg(answers.size())
                                .arg(results.isEmpty() ? -1 : int(results.first().result))
                                .arg(results.isEmpty() ? QString() : QString::fromUtf8(results.first().text))));
    }

    if (carriedOut)
        QCOMPARE(answersTo(28).last().result, quint32(P1R_SUCCESS));
    // What the server sent the GUI and the agent for them came before its answers to a PING
    // of the GUI and to a variable set by the position's own account.
    P1Ping guiPing;
    guiPing.head.cid = 99;
    gui.Send(Bytes(guiPing));
    QVERIFY(gui.WaitFor(seen([](const QByteArray& p) { return readUInt16LE(p, 0) == P1_PING && CidOf(p) == 99; })));
    OwnSender own(QHostAddress(QHostAddress::LocalHost));
    QVERIFY(own.Send(QHostAddress(QHostAddress::LocalHost), port, Stream({Bytes(ping), forward(98, "own")})));
    QVERIFY(QTest::qWaitFor([&] { return toAgent.contains("own"); }, TestSupport::ScaledMs(10000)));
    QSet<QPair<int, int>> offers;
    QSet<int> indicators;
    for (const QByteArray& p : qAsConst(toGui)) {
        P1ConfigureOperation op;
        if (readUInt16LE(p, 0) == P1_CONFIGURE_OPERATION && P1ConfigureOperation::Read(p, op) && op.status == 1)
            offers.insert({op.setupType, op.status});
        if (readUInt16LE(p, 0) == P1_GUI_STATUS_INDICATOR)
            indicators.insert(P1TestSupport::Decode<P1MSGGuiStatusIndicator>(p).kind);
    }
    const QSet<QPair<int, int>> allOffered{{SETUP_UI_FORM, 1}, {SETUP_VOICES, 1}, {SETUP_CHANNELS, 1}};
    const QSet<int> allOrdered{GI_ROLE, GI_PASSIVE, GI_REFER};
    using Offers = QSet<QPair<int, int>>;
    QCOMPARE(offers, carriedOut ? allOffered : Offers());
    QCOMPARE(indicators, carriedOut ? allOrdered : QSet<int>());
    QCOMPARE(ReadFile(m_run->Path("uiConfiguration.ui")), carriedOut ? newForm : form);
    QCOMPARE(ReadFile(m_run->Path("voices/hello")), carriedOut ? newVoice : voice);
    const QByteArray settingsNow = ReadFile(settingsPath);
    if (carriedOut)
        QVERIFY2(settingsNow.contains(movedAddress) && settingsNow.contains("ConfVersion=79"), settingsNow.constData());
    else
        QCOMPARE(settingsNow, settings);
    const QList<QByteArray> setByBoth{"forged", "own"};
    QCOMPARE(toAgent, carriedOut ? setByBoth : QList<QByteArray>{"own"});

    // The radio's audio goes where the settings the position runs say.
    quint32 session = 0;
    gui.Send(Activate(1));
    QVERIFY(gui.WaitForStatus(1, CS_UP, &session));
    gui.Send(Ptt(session));
    GatewayRadio& heard = carriedOut ? moved : radio;
    GatewayRadio& silent = carriedOut ? radio : moved;
    QVERIFY(heard.WaitFor([](const GatewayRadio::Packet&) { return true; }));
    QVERIFY(!silent.socket.hasPendingDatagrams());

    if (!carriedOut) {
        const QString log = LogText();
        // The first of each kind: those after the tenth in a second are folded into a count.
        for (const QString& line : {QStringLiteral("P1 management request SETUP CONTROL [type=1, operation=1] from "),
                                    QStringLiteral("P1 command [code=2, CID=21] from "),
                                    QStringLiteral("P1 command [code=%1, CID=27] from ").arg(P1_P2_FORWARD_L1)}) {
            const QRegularExpression refusal(QRegularExpression::escape(line)
                                             + "<127\\.0\\.0\\.1:\\d+>, account 65534 of this host refused: ");
            QVERIFY2(refusal.match(log).hasMatch(), qPrintable(line));
        }
    }
}

void TestP1ControlRightsInside::otherAccountIsNoGuiOnTheHostsOtherAddresses()
{
    // Where the GUI networks hold one of the host's own addresses, another local account that
    // dials it is no GUI there either: no PING answered, no panel form, no apply.
    const QHostAddress address(QStringLiteral("10.77.0.1"));
    PrepareServer({{QStringLiteral("ZEDI_P1_GUI_NETWORKS"), QStringLiteral("127.0.0.0/8 10.77.0.0/16")}});
    QVERIFY(m_run->WriteFile("uiConfiguration.ui", QByteArray(100, 'f')));
    QVERIFY2(m_run->Start(), qPrintable(m_run->Error()));
    P1Ping ping;
    ping.head = {P1_PING, 5, 0};
    ping.timeout = 30000;
    const QByteArray stream
        = Stream({Bytes(ping), BuildPacket(P1_UI_SETUP, 6, 0), Apply(7, SETUP_UI_FORM), BuildPacket(P1_VER, 8, 0)});
    for (bool nobody : {true, false}) {
        std::unique_ptr<Sender> sender = MakeSender(nobody, address);
        QVERIFY2(sender->Send(address, m_run->P1Port(), stream), qPrintable(sender->Error()));
        const QList<QByteArray> answers = AnswersUpTo(*sender, 7);
        const auto codeTo = [&answers](quint32 cid) {
            for (const QByteArray& p : answers)
                if (CidOf(p) == cid)
                    return int(readUInt16LE(p, 0));
            return -1;
        };
        // The position's own account registers there and gets the form.
        QCOMPARE(codeTo(5), nobody ? int(P1_RESULT) : int(P1_PING));
        QCOMPARE(codeTo(6), nobody ? int(P1_RESULT) : int(P1_UI_SETUP));
        if (nobody)
            QVERIFY(QRegularExpression("GUI registration refused from <10\\.77\\.0\\.1:\\d+>: account 65534, neither")
                        .match(LogText())
                        .hasMatch());
    }
}

} // namespace P1ControlRightsTest

ZEDI_TEST_OWN_MAIN(tst_p1controlrights)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(P1ControlRightsTest::InsideVariable)) {
        P1ControlRightsTest::TestP1ControlRightsInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    P1ControlRightsTest::TestP1ControlRights outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_p1controlrights.moc"
