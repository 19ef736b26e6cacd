// The built terminal GUI and the real terminal server of a position, a control host and a caller
// on the LAN (a network namespace of the test's own): a push of a panel form behind each refusal,
// followed by the settings, in the AUTO and MANUAL update modes. The server refuses each form
// the GUI would refuse before it installs it (told in its answer to the upload), and a form the
// GUI cannot store (its folder on a full file system) ends the update as a failed one: in every
// case the position serves again within 30 s on its old panel, a LAN caller's INVITE rings and
// the GUI's PINGs carry their own time-out, not the locked one.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

#include "Terminal/Server/callmanager/tests/sippeer.h"
#include "Terminal/Server/p1/tests/p1testpeer.h"
#include "guisettings.h"
#include "panelforms.h"
#include "pinglog.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/freeports.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/mediaports.h"
#include "testsupport/namespacerun.h"
#include "testsupport/refusedforms.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/udploglistener.h"

using namespace P1Protocol;
using namespace P1TestSupport;
using namespace PanelForms;

namespace {

const char* const InsideVariable = "ZEDI_REFUSED_UPDATE_INSIDE";
const QString HostLan = QStringLiteral("10.77.0.1");
const QString LanHost = QStringLiteral("10.77.0.2"); // the control host and the caller
const QString ready = QStringLiteral("CONFIG: Configuration updated. Setting GUI ready.");
constexpr int pingTimeout = 8000;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The answer to one request of the control host.
// The answer to the packet's command (by its command id): a ping or status the server sends
// meanwhile is not taken for it, as it was on a slow host in the middle of a long upload.
QByteArray Exchange(Peer& peer, const QByteArray& packet)
{
    peer.Packets().clear();
    peer.Send(packet);
    return peer.AnswerTo(Peer::CidOf(packet), TestSupport::ScaledMs(10000));
}

// A setup upload as the control GUI sends it; the answer to its commit.
QByteArray Push(Peer& control, quint32 cid, quint8 type, quint32 version, const QByteArray& data)
{
    if (Peer::CodeOf(Exchange(control, SetupControlPacket(cid, type, 1))) != P1_SETUP_CONTROL)
        return QByteArray();
    for (int at = 0; at < data.size(); at += 4096)
        if (Peer::CodeOf(Exchange(control, UploadChunkPacket(cid, type, version, data.mid(at, 4096), quint32(data.size()), 0)))
            != P1_UPLOAD)
            return QByteArray();
    return Exchange(control, SetupControlPacket(cid, type, 3));
}

} // namespace

class TestRefusedUpdate : public QObject
{
    Q_OBJECT
private slots:
    void pushesInPrivateNamespaces();
};

// The cases need a LAN address of the host and a file system of their own to fill.
void TestRefusedUpdate::pushesInPrivateNamespaces()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal GUI or server is not built");
#else
    if (::geteuid() != 0)
        QSKIP("needs root for a private network and mount namespace (unshare -mn): a LAN host and a full file system");
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-m"), QStringLiteral("-n")}, InsideVariable,
                                                              QStringLiteral("1"), TestSupport::ScaledMs(900000));
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
#endif
}

class TestRefusedUpdateInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedPushLeavesThePositionServing_data();
    void refusedPushLeavesThePositionServing();
};

void TestRefusedUpdateInside::initTestCase()
{
    // Mounts stay in the test's own namespace.
    QVERIFY(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    bool unsupported = false;
    const QString error = NamespaceTestSupport::AddPrivateAddresses({HostLan + "/24", LanHost + "/24"}, &unsupported);
    if (unsupported)
        QSKIP("neither dummy nor veth interfaces in this namespace");
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestRefusedUpdateInside::refusedPushLeavesThePositionServing_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("refusal"); // the server's words, empty where it takes the form
    QTest::addColumn<bool>("fullDisk");   // the GUI's folder on a full file system
    for (const bool manual : {false, true}) {
        const QString mode = manual ? QStringLiteral("MANUAL") : QStringLiteral("AUTO");
        for (const TestSupport::RefusedForm& refused : TestSupport::RefusedForms())
            QTest::newRow(qPrintable(mode + ", " + refused.name))
                << manual << refused.bytes << QString::fromLatin1(refused.refusal) << false;
        QTest::newRow(qPrintable(mode + ", saved into a full file system"))
            << manual << plainForm(callButton("c2", "New", 10, 10)) << QString() << true;
    }
}

void TestRefusedUpdateInside::refusedPushLeavesThePositionServing()
{
#if defined(TERMINAL_GUI_PATH) && defined(ZQV_TERMINAL_SERVER_BINARY)
    QFETCH(bool, manual);
    QFETCH(QByteArray, form);
    QFETCH(QString, refusal);
    QFETCH(bool, fullDisk);
    UdpLogListener guiLog;
    QVERIFY(guiLog.Start());
    const QStringList& lines = guiLog.Lines();

    // The position: its panel has a call key, and in MANUAL mode the update key.
    Sections sections;
    if (manual)
        sections << qMakePair(QByteArray("toolbar"), QByteArray("btConfigUpdate=2"));
    const QByteArray oldForm = plainForm(callButton("c1", "Old", 10, 10), sections);
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"), oldForm));
    MediaPortBlock media(100);
    QVERIFY2(media.IsValid(), "no free block of media ports");
    const quint16 sipPort = FreeUdpPort();
    const QByteArray point = QStringLiteral("[SIP.1]\nType=udp\nReceiverAddress=0.0.0.0:%1\nMediaAddress=%2\nMediaPorts=%3\n"
                                            "[CHANNEL.1]\nConnection=SIP.1\n")
                                 .arg(sipPort)
                                 .arg(HostLan, media.Range(0, 50))
                                 .toUtf8();
    QVERIFY2(server.Start(point), qPrintable(server.Error()));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("config"));
    if (fullDisk) {
        QVERIFY(QDir().mkpath(config));
        QVERIFY2(::mount("tmpfs", QFile::encodeName(config).constData(), "tmpfs", 0, "size=512k,mode=0755") == 0,
                 "cannot mount a small tmpfs for the GUI's folder");
    }
    auto unmount = qScopeGuard([&] {
        if (fullDisk)
            ::umount2(QFile::encodeName(config).constData(), MNT_DETACH);
    });
    QVERIFY(WriteGuiSettings(folder.path(), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), guiLog.Address(),
                             pingTimeout));
    GuiProgramProcess gui;
    QVERIFY(StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), folder.path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                            QStringLiteral("offscreen")));
    QVERIFY2(guiLog.WaitFor(ready, TestSupport::ProgramStartMs), qPrintable(guiLog.Tail()));
    const QString stored = folder.filePath(QStringLiteral("config/terminalgui.ui"));
    QCOMPARE(ReadAll(stored), oldForm);
    if (fullDisk) {
        // Whatever room is left goes.
        QFile filler(folder.filePath(QStringLiteral("config/filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) {
        }
        filler.close();
        QCOMPARE(QStorageInfo(config).bytesAvailable(), qint64(0));
    }

    // The control host pushes the form, then the running settings under a new version.
    const int from = lines.size();
    Peer control(server.P1Port(), QHostAddress(LanHost), QHostAddress(HostLan));
    QVERIFY(control.Register(P1_PING_L1));
    const QByteArray formAnswer = Push(control, 300, SETUP_UI_FORM, 21, form);
    if (refusal.isEmpty()) {
        QCOMPARE(Peer::CodeOf(formAnswer), quint16(P1_SETUP_CONTROL));
    } else {
        const auto result = Decode<P1Result>(formAnswer);
        QCOMPARE(int(result.result), int(P1R_BAD_PARAMS));
        QVERIFY2(QString::fromUtf8(result.text).contains(refusal), result.text.constData());
        QVERIFY(!QFile::exists(server.Path(QStringLiteral("uiConfiguration.ui.21"))));
    }
    const QByteArray settings = ReadAll(server.Path(QStringLiteral("zqv-terminal-server.conf")));
    QVERIFY(!settings.isEmpty());
    QCOMPARE(Peer::CodeOf(Push(control, 301, SETUP_CHANNELS, 22, settings)), quint16(P1_SETUP_CONTROL));
    QVERIFY2(guiLog.WaitFor(QStringLiteral("Setup changed, type=0, status=1"), TestSupport::EventWaitMs, from),
             qPrintable(guiLog.Tail()));
    QElapsedTimer sincePush;
    sincePush.start();

    if (refusal.isEmpty()) {
        // The form reaches the GUI, which cannot store it: the update ends as a failed one.
        if (manual) {
            QVERIFY2(guiLog.WaitFor(QStringLiteral("update mode is MANUAL"), TestSupport::EventWaitMs, from),
                     qPrintable(guiLog.Tail()));
            P1AppControlRequest order;
            order.head.cid = 302;
            order.action = 4;
            QByteArray packet;
            order.Write(packet);
            QCOMPARE(int(Decode<P1Result>(Exchange(control, packet)).result), int(P1R_SUCCESS));
        }
        const QString failed = QStringLiteral("CONFIG: Configuration update failed (Receiving config: error saving to ");
        if (!guiLog.WaitFor(failed, TestSupport::ScaledMs(30000), from)) {
            QFile dump(QStringLiteral("/tmp/panel-guilog.txt"));
            dump.open(QIODevice::WriteOnly);
            dump.write(lines.mid(from).join('\n').toUtf8());
            QFAIL("no failure");
        }
        const int failedAt = lines.indexOf(QRegularExpression(QRegularExpression::escape(failed)), from);
        QVERIFY2(guiLog.WaitFor(ready, TestSupport::ScaledMs(30000), failedAt), qPrintable(guiLog.Tail()));
    }

    // A LAN caller rings the position.
    SipPeer caller{QHostAddress(LanHost)};
    const QString callId = QStringLiteral("refused-push-%1").arg(QTest::currentDataTag()).replace(' ', '-').replace(',', '-');
    const QByteArray invite = caller.OutOfDialog(QStringLiteral("INVITE"), QHostAddress(HostLan), sipPort, callId, 1, {},
                                                 caller.AudioOffer(40000));
    const auto answered = [&](int status) {
        for (const SipMessage& m : caller.Responses())
            if (m.Header(QStringLiteral("Call-ID")) == callId && m.Status() == status)
                return true;
        return false;
    };
    bool rang = false;
    // Sent again while the position is still locked (refused with 403): it must ring within 30 s.
    while (!rang && sincePush.elapsed() < TestSupport::ScaledMs(30000)) {
        caller.received.clear();
        caller.SendTo(invite, QHostAddress(HostLan), sipPort);
        rang = QTest::qWaitFor([&] { return answered(180) || answered(403); }, TestSupport::ScaledMs(3000)) && answered(180);
        if (!rang)
            QTest::qWait(500);
    }
    QVERIFY2(rang, qPrintable(QStringLiteral("the position did not ring %1 ms after the push\n").arg(sincePush.elapsed()) +
                              guiLog.Tail()));
    qInfo("rings %lld ms after the push", sincePush.elapsed());
    QVERIFY2(guiLog.WaitFor(QStringLiteral("sig=Incoming"), TestSupport::EventWaitMs, from), qPrintable(guiLog.Tail()));
    caller.SendTo(caller.OutOfDialog(QStringLiteral("CANCEL"), QHostAddress(HostLan), sipPort, callId, 1),
                  QHostAddress(HostLan), sipPort);

    // Its PINGs carry their own time-out (a keep-alive goes every third of it), and its panel is
    // the old one.
    const int rung = lines.size();
    QVERIFY2(QTest::qWaitFor([&] { return LastPingTimeout(lines, rung) >= 0; }, TestSupport::ScaledMs(pingTimeout)),
             qPrintable(guiLog.Tail()));
    QCOMPARE(LastPingTimeout(lines, rung), pingTimeout);
    QCOMPARE(ReadAll(stored), oldForm);
    QVERIFY2(lines.mid(from).filter(QStringLiteral("P1 Receiving config: error")).size() == (refusal.isEmpty() ? 1 : 0),
             qPrintable(guiLog.Tail()));
    QCOMPARE(ReadAll(server.Path(QStringLiteral("uiConfiguration.ui"))), refusal.isEmpty() ? form : oldForm);
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestRefusedUpdateInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestRefusedUpdate outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_refusedupdate.moc"
