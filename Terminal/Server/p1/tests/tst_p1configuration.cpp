/*
 * Exercises uploads, installations and downloads with socket peers that act as control programs
 * (registered with P1_PING_L1) or as the GUI (P1_PING). Each test gets a folder of its own;
 * MakeServer puts a configuration, the settings object and the server on it, and cleanup takes
 * them down. A second MakeServer in one test stands for a restart, because configuration, staged
 * files and marker stay in the folder. Control and Chunk send one request and wait for its answer,
 * and Upload chains them into a whole transaction. The checks then look at answers, files,
 * versions, the marker and the collected log.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>
#include "testsupport/opendescriptors.h"
#include "testsupport/testmain.h"

#include "p1/ccfgchangemarker.h"
#include "p1/cp1serverprocessor.h"
#include "p1/qconfapplier.h"
#include "p1/quireceivetask.h"
#include "p1/tests/p1testpeer.h"
#include "testsupport/refusedforms.h"
#include "settings/serversettings.h"

using namespace P1Protocol;
using namespace P1ProtocolNamespace;
using namespace P1TestSupport;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so where the
// difference matters the tests also ask QFile::exists.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the content of an existing file, since WriteOnly truncates. The parent folder must
// exist: tests that write into "voices" create it first.
bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray Pattern(int size)
{
    // i * 7 alone repeats after 256 bytes; adding i / 251 breaks that period, so a chunk taken
    // from a wrong offset shows up. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1.
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

} // namespace

// Configuration upload, installation with and without the GUI's approval, the marker file and
// the panel form download, over real sockets against the P1 server.
class TestP1Configuration : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void versionQueriesAndBadOperations();
    void panelFormWithoutGuiIsInstalledAtOnce();
    void panelFormWaitsForTheGuisApproval();
    void refusedPanelFormIsNeitherHeldNorInstalled_data();
    void refusedPanelFormIsNeitherHeldNorInstalled();
    void stagedFormRefusedAtItsInstallation();
    void uploadsStageBesideATemporaryFolderGone();
    void voiceFilesAndTheirNames();
    void emptyUploads_data();
    void emptyUploads();
    void emptyStagedFileKeepsItsTarget_data();
    void emptyStagedFileKeepsItsTarget();
    void unknownAndForeignTransactions();
    void cancelLeavesNothing();
    void failedCommitIsReportedAndChangesNothing();
    void uploadSizeIsCapped();
    void uploadEndsWithItsConnection();
    void newerUploadReplacesTheWaitingOne();
    void channelSetupRestartsTheChannelManager();
    void channelSetupWaitsForALongRestart();
    void pendingSetupsSurviveARestart();
    void completeConfigurationIsAnnouncedOnce();
    void changeMarker();
    void applyWithUnknownType();
    void download();
    void downloadFailures();
    void downloadsOnePerConnectionAndCapped();
    void openTransactionsPerAddressAreCapped();
    void panelFormNameStaysInTheProgramFolder();

private:
    void MakeServer(const QByteArray& extraMain = QByteArray());
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    // Sends a packet and returns the first answer of the management codes.
    QByteArray Exchange(Peer& peer, const QByteArray& packet);
    QByteArray Control(Peer& peer, quint32 cid, quint8 type, quint8 operation, const QByteArray& name = QByteArray());
    QByteArray Chunk(Peer& peer, quint32 cid, quint8 type, quint32 version, const QByteArray& data);
    // Open, chunks of 4096, commit; true when every step was answered with a reply.
    bool Upload(Peer& peer, quint32 cid, quint8 type, quint32 version, const QByteArray& name, const QByteArray& data);
    static bool IsResult(const QByteArray& packet, quint32 result, const QString& text);

    // The folder holds the file the settings are loaded from, and the server gets a plain pointer
    // to the settings, so these three are built in this order and released in the reverse one.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CServerSettings> m_settings;
    std::unique_ptr<CP1ServerProcessor> m_server;
    QStringList m_log;
};

void TestP1Configuration::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_log.clear();
}

void TestP1Configuration::cleanup()
{
    // The server goes first because it was given a raw pointer to the settings; the folder goes
    // last, when neither object is left to use the files in it.
    m_server.reset();
    m_settings.reset();
    m_dir.reset();
}

void TestP1Configuration::MakeServer(const QByteArray& extraMain)
{
    // The configuration is written only when there is none. A second call in the same test
    // therefore finds what the first server installed, and extraMain takes effect only in the
    // first call. The versions 5, 7 and 9 are the starting values that later checks compare with.
    if (!QFile::exists(Path("zqv-terminal-server.conf")))
        QVERIFY(WriteFile(Path("zqv-terminal-server.conf"),
                          "[MAIN]\nMainInPort=0\nNetworkIFs=lo\nConfVersion=5\nUIConfVersion=7\nVoiceVersion=9\n" + extraMain));
    // The old server has to be gone before m_settings is replaced below, as that assignment
    // destroys the object the server points to.
    m_server.reset();
    m_settings = std::make_unique<CServerSettings>(Path("zqv-terminal-server.conf"));
    m_server = std::make_unique<CP1ServerProcessor>(nullptr, m_settings.get());
    QVERIFY(m_server->IsListening());
    // Entries are stored as "<level> <text>", which is why exact checks begin with a number, such
    // as "5 UI Setup transfer ...". Messages emitted while the server was being constructed come
    // before this connection and are not collected.
    connect(m_server.get(), &CP1ServerProcessor::DoLogMSG, this,
            [this](int level, QString msg) { m_log << QStringLiteral("%1 %2").arg(level).arg(msg); });
}

QByteArray TestP1Configuration::Exchange(Peer& peer, const QByteArray& packet)
{
    // Without this an answer left from an earlier request could be taken for the new one. It also
    // throws away queued announcements, so a test that wants one has to fetch it before its next
    // exchange on the same peer.
    peer.Packets().clear();
    peer.Send(packet);
    QByteArray found;
    WaitUntil([&] {
        for (const QByteArray& p : peer.Packets()) {
            const quint16 code = Peer::CodeOf(p);
            // Packets of other codes, a ping or a status for instance, are passed over. The match
            // is copied, not removed, so it stays queued until the next Exchange clears the list.
            if (code == P1_SETUP_CONTROL || code == P1_UPLOAD || code == P1_RESULT_L1 || code == P1_RESULT) {
                found = p;
                return true;
            }
        }
        return false;
    }, 5000);
    // Empty after a time-out. CodeOf then gives 0xFFFF, so comparisons with an expected code fail
    // without a special case.
    return found;
}

// Sends one setup control request. The types used here are 0 for the settings file, 1 for the
// panel form and 2 for voice files; the operations are 0 to query the version, 1 to open, 2 to
// cancel, 3 to commit and 4 to start the next file. The fixed MID 555 lets a test check that a
// refusal carries the request's own MID.
QByteArray TestP1Configuration::Control(Peer& peer, quint32 cid, quint8 type, quint8 operation, const QByteArray& name)
{
    return Exchange(peer, SetupControlPacket(cid, type, operation, name, 555));
}

// Declares the length of this chunk as the file size and leaves the chunk count at 1. A 5000 byte
// form is thus announced as 4096 and then 904 bytes, and the tests rely on the received count in
// the replies, not on the declared size.
QByteArray TestP1Configuration::Chunk(Peer& peer, quint32 cid, quint8 type, quint32 version, const QByteArray& data)
{
    return Exchange(peer, UploadChunkPacket(cid, type, version, data, quint32(data.size())));
}

// The version travels in the chunks and not in the open or commit request. With empty data no
// chunk goes out, so the helper is meant for uploads with content; the case without a chunk is
// tested step by step, where the commit answers version 0.
bool TestP1Configuration::Upload(Peer& peer, quint32 cid, quint8 type, quint32 version, const QByteArray& name,
                                 const QByteArray& data)
{
    if (Peer::CodeOf(Control(peer, cid, type, 1, name)) != P1_SETUP_CONTROL)
        return false;
    for (int at = 0; at < data.size(); at += 4096)
        if (Peer::CodeOf(Chunk(peer, cid, type, version, data.mid(at, 4096))) != P1_UPLOAD)
            return false;
    const QByteArray reply = Control(peer, cid, type, 3);
    return Peer::CodeOf(reply) == P1_SETUP_CONTROL && Decode<P1SetupControlReply>(reply).version == version;
}

bool TestP1Configuration::IsResult(const QByteArray& packet, quint32 result, const QString& text)
{
    const P1Result rec = Decode<P1Result>(packet);
    // Both result codes are accepted because control programs are answered with P1_RESULT_L1 and
    // the GUI with P1_RESULT. The text is compared in full, so a changed wording fails the tests
    // as well.
    if ((rec.head.code != P1_RESULT_L1 && rec.head.code != P1_RESULT) || rec.result != result
        || QString::fromUtf8(rec.text) != text) {
        // QVERIFY around this helper reports only that it was false; the warning adds what came
        // instead.
        qWarning() << "unexpected answer" << rec.head.code << rec.result << rec.text;
        return false;
    }
    return true;
}

void TestP1Configuration::refusedPanelFormIsNeitherHeldNorInstalled_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("refusal");
    // One row per form of the shared list, each with the reason expected in the answer. QtTest
    // runs init, the test and cleanup anew for each row.
    for (const TestSupport::RefusedForm& form : TestSupport::RefusedForms())
        QTest::newRow(form.name) << form.bytes << QString::fromLatin1(form.refusal);
}

// A form the position's GUI would refuse is refused at its commit, with the answer to the upload
// naming why: nothing is staged, held, announced or installed, so no start of the GUI downloads
// it; the next sound form of the same connection is taken.
void TestP1Configuration::refusedPanelFormIsNeitherHeldNorInstalled()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, refusal);
    MakeServer();
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "old form"));
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    // Whatever followed the registration is dropped, so an announcement found later can only come
    // from the upload.
    gui.Packets().clear();

    QCOMPARE(Peer::CodeOf(Control(control, 60, 1, 1)), quint16(P1_SETUP_CONTROL));
    // The chunks of a form that will be refused are still acknowledged as usual: the form is
    // judged as a whole at the commit.
    for (int at = 0; at < form.size(); at += 4096)
        QCOMPARE(Peer::CodeOf(Chunk(control, 60, 1, 12, form.mid(at, 4096))), quint16(P1_UPLOAD));
    // Times the commit alone. A form that is refused correctly but takes longer than the scaled
    // second to examine fails the test too.
    QElapsedTimer timer;
    timer.start();
    const QByteArray answer = Control(control, 60, 1, 3);
    QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(timer.elapsed())));
    QVERIFY(IsResult(answer, P1R_BAD_PARAMS,
                     QStringLiteral("Panel form refused in transaction 60: the form (%1 bytes) %2").arg(form.size()).arg(refusal)));
    QCOMPARE(m_log.filter(QStringLiteral("ERROR: panel form of transaction 60 from <")).size(), 1);
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("old form"));
    QVERIFY(!QFile::exists(Path("uiConfiguration.ui.12")));
    // Still the 7 that MakeServer wrote; the refused upload carried 12.
    QCOMPARE(m_settings->UIConfVersion(), 7u);
    QVERIFY(!m_server->Applier()->Held(1));
    QCOMPARE(m_server->TransactionCount(), 0);
    QVERIFY(!QSettings(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat).childGroups().contains("UI"));
    // Shows that nothing is announced by waiting the full 200 ms. The short time is enough to keep
    // the rows quick, and other packets arriving meanwhile are dropped by Next.
    QVERIFY(gui.Next(P1_CONFIGURE_OPERATION, 200).isEmpty());

    // The connection stays usable after the refusal. As a GUI is registered, the sound form is
    // held and announced with status 1, waiting for approval, instead of being installed.
    QVERIFY(Upload(control, 61, 1, 13, "", TestPanelForm("sound")));
    const auto waiting = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION));
    QCOMPARE(int(waiting.setupType), 1);
    QCOMPARE(int(waiting.status), 1);
}

// A form staged before the check (held across a restart by its marker) is refused when the GUI
// has it installed: the setup is dropped, the installed form and its version stay.
void TestP1Configuration::stagedFormRefusedAtItsInstallation()
{
    MakeServer();
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "old form"));
    {
        Peer control(m_server->ServerPort());
        QVERIFY(control.Register(P1_PING_L1));
        // This GUI never answers. Its registration alone makes the server hold the form instead of
        // installing it at once, which leaves a staged file and a marker for the restart.
        Peer waiting(m_server->ServerPort());
        QVERIFY(waiting.Register(P1_PING));
        QVERIFY(Upload(control, 70, 1, 14, "", TestPanelForm("staged")));
    }
    // What an earlier server staged without looking.
    QVERIFY(WriteFile(Path("uiConfiguration.ui.14"), TestSupport::DeepDesignerForm(300)));
    // The restart rebuilds the held setup from the names and the version in the marker. The
    // contents of the staged file are not looked at in that step, so the swapped form is held
    // first and refused only when it is applied.
    MakeServer();
    QVERIFY(m_server->Applier()->Held(1));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    P1SetupApply apply;
    apply.head.cid = 71;
    apply.setupType = 1;
    gui.SendRecord(apply);
    // SendRecord does not wait for the server, so the test polls until the setup is dropped; the
    // log, the form and the version are checked after that.
    QTRY_VERIFY(!m_server->Applier()->Held(1));
    QCOMPARE(m_log.filter(QStringLiteral("ERROR: panel form of setup [cid=71] refused: the form")).size(), 1);
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("old form"));
    QCOMPARE(m_settings->UIConfVersion(), 7u);
}

void TestP1Configuration::versionQueriesAndBadOperations()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));

    // Types 0, 1 and 2 pick ConfVersion 5, UIConfVersion 7 and VoiceVersion 9 from the file
    // MakeServer wrote. Queries need no open transaction, so the same id can be used again and
    // again.
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 1, 0, 0)).version, 5u);
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 1, 1, 0)).version, 7u);
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 1, 2, 0)).version, 9u);
    const QByteArray unknown = Control(control, 1, 7, 0);
    QVERIFY(IsResult(unknown, 3, "Unknown setup control type 7"));
    QCOMPARE(Decode<P1Result>(unknown).head.mid, 555u); // the request's own MID
    // A known type with an unknown operation names the operation. With type 7 the answer names the
    // type, both for a query and for an open.
    QVERIFY(IsResult(Control(control, 1, 1, 5), 3, "Unknown setup control operation code 5"));
    QVERIFY(IsResult(Control(control, 1, 7, 1, "x"), 3, "Unknown setup control type 7"));
}

void TestP1Configuration::panelFormWithoutGuiIsInstalledAtOnce()
{
    MakeServer();
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "old form"));
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    // Attached before the upload, since the spy records only what is emitted from now on.
    QSignalSpy operations(m_server.get(), &CP1ServerProcessor::ConfigOperation);

    const QByteArray form = TestPanelForm("pattern", 5000);
    // The reply to an open gives the installed version, 7; the reply to the commit gives the
    // uploaded one, 12. The name sent here has no effect for a panel form, which goes to
    // uiConfiguration.ui.
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 21, 1, 1, "ignored")).version, 7u);
    const auto first = Decode<P1UploadReply>(Chunk(control, 21, 1, 12, form.left(4096)));
    QCOMPARE(first.setupType, quint8(1));
    QCOMPARE(first.received, 4096u);
    QCOMPARE(first.fileIndex, 0u);
    // Staged beside its target under the version; the target is untouched meanwhile.
    QCOMPARE(m_server->TransactionCount(), 1);
    // The count covers the whole file so far: 4096 from the first chunk plus the remaining 904
    // make 5000.
    QCOMPARE(Decode<P1UploadReply>(Chunk(control, 21, 1, 12, form.mid(4096))).received, 5000u);
    // All bytes have arrived but nothing is committed yet, so the old form must still be in place.
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("old form"));
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 21, 1, 3)).version, 12u);

    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), form);
    QVERIFY(!QFile::exists(Path("uiConfiguration.ui.12")));
    // The staged copy is made readable by its owner only, and the rename keeps those permissions.
    // The mask leaves the group and other bits, none of which may be set.
    QCOMPARE(QFile::permissions(Path("uiConfiguration.ui"))
                 & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(m_settings->UIConfVersion(), 12u);
    // A second settings object reads the file again, which shows that version 12 was saved and not
    // just set in the server's own object.
    QCOMPARE(CServerSettings(Path("zqv-terminal-server.conf")).UIConfVersion(), 12u);
    QSettings marker(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat);
    QVERIFY(!marker.childGroups().contains("UI"));
    // Two signals even without a GUI: the first carries 1 and the second 0, the same values a GUI
    // sees as the status for waiting and for done.
    QCOMPARE(operations.count(), 2);
    QCOMPARE(operations.at(0).at(0).value<uchar>(), uchar(1));
    QCOMPARE(operations.at(1).at(0).value<uchar>(), uchar(0));
    QCOMPARE(m_server->TransactionCount(), 0);
}

void TestP1Configuration::panelFormWaitsForTheGuisApproval()
{
    MakeServer();
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "old form"));
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));

    QVERIFY(Upload(control, 33, 1, 12, "x", TestPanelForm("new form")));
    // Status 1 tells the GUI that a setup waits for it. The announcement carries 33, the id of the
    // upload, whereas the one that reports the end carries 34, the id of the GUI's own request.
    const auto waiting = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION));
    QCOMPARE(waiting.head.cid, 33u);
    QCOMPARE(int(waiting.setupType), 1);
    QCOMPARE(int(waiting.status), 1);
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("old form"));
    // While it waits, the new form lies beside its target under the uploaded version; the target
    // itself still has the old content.
    QCOMPARE(ReadFile(Path("uiConfiguration.ui.12")), TestPanelForm("new form"));
    QCOMPARE(QFile::permissions(Path("uiConfiguration.ui.12")) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    {
        QSettings marker(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat);
        // The marker must name everything a restarted server needs: the version and the full path
        // of each staged file, counted from file0. A missing file1 ends the list.
        QCOMPARE(marker.value("UI/version").toUInt(), 12u);
        QCOMPARE(marker.value("UI/file0").toString(), Path("uiConfiguration.ui.12"));
        QVERIFY(!marker.contains("UI/file1"));
    }

    P1SetupApply apply;
    apply.head.cid = 34;
    apply.setupType = 1;
    gui.SendRecord(apply);
    const auto done = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION));
    QCOMPARE(done.head.cid, 34u);
    QCOMPARE(int(done.status), 0);
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), TestPanelForm("new form"));
    QCOMPARE(m_settings->UIConfVersion(), 12u);
    QSettings marker(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat);
    // Once installed, the group has to leave the marker, or a restart would hold the setup again
    // although its staged file is gone.
    QVERIFY(!marker.childGroups().contains("UI"));
}

namespace {

// The open files of this process without a name in the root folder: QTemporaryFile's unnamed
// files (O_TMPFILE) there read "/#<inode> (deleted)".
int UnnamedFilesInRoot()
{
    int count = 0;
    // The folder has one link per open descriptor. QDir::System is needed because links whose
    // target does not resolve, such as those of deleted files, are not listed as plain files.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // hasMatch() adds 1 or 0. The pattern asks for a number directly under "/", so unnamed files
    // in other folders are not counted.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        count += QRegularExpression(QStringLiteral("^/#\\d+ \\(deleted\\)$")).match(QFile::symLinkTarget(fds.filePath(fd))).hasMatch();
    return count;
}

} // namespace

// A TMPDIR left naming a folder that is gone (a test's, a benchmark's) stages uploads in /tmp:
// Qt's temporary folder is then empty and the staging file lay in the root folder, which an
// account other than root may not write: no upload was taken.
void TestP1Configuration::uploadsStageBesideATemporaryFolderGone()
{
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(Path("gone")));
    // QVERIFY and QCOMPARE return from the test when they fail; the guard still restores TMPDIR
    // then, so later tests are not run with the missing folder. A null value means that the
    // variable was not set, which differs from set but empty.
    auto restore = qScopeGuard([&] {
        if (old.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old);
    });
    // Counted before the server exists, so unnamed files the process already has in the root
    // folder do not disturb the comparison below.
    const int before = UnnamedFilesInRoot();
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    QCOMPARE(Peer::CodeOf(Control(control, 45, 2, 1, "a.wav")), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Chunk(control, 45, 2, 12, "AAAA")), quint16(P1_UPLOAD));
    // Checked between the chunk and the commit, the time in which the staging file is open: it is
    // opened by the first chunk and replaced at the commit.
    QCOMPARE(UnnamedFilesInRoot(), before);
    QCOMPARE(Peer::CodeOf(Control(control, 45, 2, 3)), quint16(P1_SETUP_CONTROL));
    QCOMPARE(ReadFile(Path("voices/a.wav")), QByteArray("AAAA"));
}

void TestP1Configuration::voiceFilesAndTheirNames()
{
    MakeServer();
    QVERIFY(QDir().mkpath(Path("voices")));
    QVERIFY(WriteFile(Path("voices/old.wav"), "old voice"));
    // Lies beside the "voices" folder, exactly where "../outside" would lead. Its content is
    // checked again at the end.
    QVERIFY(WriteFile(Path("outside"), "keep"));
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));

    // Names that leave the "voices" folder are refused.
    for (const QByteArray& name : {QByteArray("../outside"), QByteArray("a/b"), QByteArray(".."), QByteArray("a\\b")})
        QVERIFY2(IsResult(Control(control, 50, 2, 1, name), 3, "Unknown setup control type 2"), name.constData());

    QCOMPARE(Peer::CodeOf(Control(control, 51, 2, 1, "a.wav")), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Decode<P1UploadReply>(Chunk(control, 51, 2, 12, "AAAA")).fileIndex, 0u);
    // Refusing the name of a next file does not end the transaction: id 51 goes on with another
    // name and is committed later.
    QVERIFY(IsResult(Control(control, 51, 2, 4, "../outside"), 12, "Cannot continue transaction 51 [../outside]"));
    // "Next file" names a file of the transaction's own type, whatever type the request says.
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 51, 0, 4, "b.wav")).version, 12u);
    // The received count starts again with each file, so it is 2 here and not 4 + 2 = 6, while
    // fileIndex moves from 0 to 1.
    const auto second = Decode<P1UploadReply>(Chunk(control, 51, 2, 12, "BB"));
    QCOMPARE(second.fileIndex, 1u);
    QCOMPARE(second.received, 2u);
    // Asking for the next file commits the current one, so a.wav is already staged as a.wav.12
    // while b.wav is still being received.
    QCOMPARE(ReadFile(Path("voices/a.wav.12")), QByteArray("AAAA"));
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 51, 2, 3)).version, 12u);

    QCOMPARE(ReadFile(Path("voices/a.wav")), QByteArray("AAAA"));
    QCOMPARE(ReadFile(Path("voices/b.wav")), QByteArray("BB"));
    QCOMPARE(ReadFile(Path("outside")), QByteArray("keep"));
    QCOMPARE(ReadFile(Path("zqv-terminal-server.conf")).contains("VoiceVersion=12"), true);
    // The exact list shows that no staged ".12" file is left and that old.wav, which was not part
    // of the upload, is still there.
    QCOMPARE(QDir(Path("voices")).entryList(QDir::Files), (QStringList{"a.wav", "b.wav", "old.wav"}));

    // An empty voice file removes its target.
    QCOMPARE(Peer::CodeOf(Control(control, 52, 2, 1, "old.wav")), quint16(P1_SETUP_CONTROL));
    // No chunk was sent, so the transaction never learned a version and answers 0. The file is
    // staged empty as old.wav.0, and installing an empty voice file removes the voice it names.
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 52, 2, 3)).version, 0u);
    QVERIFY(!QFile::exists(Path("voices/old.wav")));
}

void TestP1Configuration::emptyUploads_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("target");
    // Voice files have no row here: for them an empty upload is a valid request to remove the
    // voice.
    QTest::newRow("settings file") << 0 << "zqv-terminal-server.conf";
    QTest::newRow("panel form") << 1 << "uiConfiguration.ui";
}

void TestP1Configuration::emptyUploads()
{
    QFETCH(int, type);
    QFETCH(QString, target);
    MakeServer();
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "form"));
    // The content is read after MakeServer, so the comparison at the end starts from the file as
    // the running server left it.
    const QByteArray before = ReadFile(Path(target));
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));

    // Without a chunk, and with one empty chunk: neither may empty the target.
    QCOMPARE(Peer::CodeOf(Control(control, 60, quint8(type), 1)), quint16(P1_SETUP_CONTROL));
    QVERIFY(IsResult(Control(control, 60, quint8(type), 3), 3, "Empty file in transaction 60"));
    QCOMPARE(Peer::CodeOf(Control(control, 61, quint8(type), 1)), quint16(P1_SETUP_CONTROL));
    // An empty chunk is acknowledged like others. That the file is empty is decided at the commit,
    // so both ways end with the same refusal.
    QCOMPARE(Peer::CodeOf(Chunk(control, 61, quint8(type), 4, QByteArray())), quint16(P1_UPLOAD));
    QVERIFY(IsResult(Control(control, 61, quint8(type), 3), 3, "Empty file in transaction 61"));

    QCOMPARE(ReadFile(Path(target)), before);
    // The exact list proves three things at once: no staged file, no marker file and no other
    // leftover beside the two known files.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), (QStringList{"uiConfiguration.ui", "zqv-terminal-server.conf"}));
    QCOMPARE(m_server->TransactionCount(), 0);
}

void TestP1Configuration::emptyStagedFileKeepsItsTarget_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("kept");
    // The last column tells whether the target must survive an empty staged file: settings file
    // and panel form do, a voice is removed.
    QTest::newRow("settings file") << 0 << "CHAN" << "zqv-terminal-server.conf" << true;
    QTest::newRow("panel form") << 1 << "UI" << "uiConfiguration.ui" << true;
    QTest::newRow("voice file") << 2 << "VOICE" << "voices/old.wav" << false;
}

// A setup held from before a restart whose staged file is empty (it was staged so, or emptied
// since): an empty voice file removes its voice, an empty settings file or form installs nothing.
void TestP1Configuration::emptyStagedFileKeepsItsTarget()
{
    QFETCH(int, type);
    QFETCH(QString, group);
    QFETCH(QString, target);
    QFETCH(bool, kept);
    // This first server only supplies the configuration. The files and the marker are then written
    // by hand, and the second MakeServer below picks them up.
    MakeServer();
    QVERIFY(QDir().mkpath(Path("voices")));
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "form"));
    QVERIFY(WriteFile(Path("voices/old.wav"), "voice"));
    const QByteArray before = ReadFile(Path(target));
    // Indexed by the setup type: the versions MakeServer wrote for settings file, panel form and
    // voices. The staged version 20 differs from all three.
    const quint32 versions[] = {5, 7, 9};
    const QString staged = Path(target + ".20");
    QVERIFY(WriteFile(staged, QByteArray()));
    {
        // The block ends before the server starts again, and the destructor of QSettings writes
        // the keys to disk; the server would otherwise find no marker to restore from.
        QSettings marker(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat);
        marker.setValue(group + "/version", 20);
        marker.setValue(group + "/file0", staged);
    }
    MakeServer();
    QVERIFY(m_server->Applier()->Held(quint8(type)));
    bool restarted = false;
    // The lambda returns true, which tells the server that the channel manager has restarted. For
    // an empty settings file it must not be called at all.
    connect(m_server.get(), &CP1ServerProcessor::RestartChannelManager, this, [&restarted] { return restarted = true; });

    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    // A setup restored from the marker is announced with status 1 to a GUI that registers, without
    // a new upload.
    QCOMPARE(int(Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION)).status), 1);
    P1SetupApply apply;
    apply.setupType = quint8(type);
    gui.SendRecord(apply);
    QTRY_VERIFY(!m_server->Applier()->Held(quint8(type)));

    const quint32 version = type == 0 ? m_settings->ConfVersion() : type == 1 ? m_settings->UIConfVersion()
                                                                              : m_settings->VoiceVersion();
    QVERIFY(!QFile::exists(staged));
    QVERIFY(!QSettings(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat).childGroups().contains(group));
    if (kept) {
        QCOMPARE(ReadFile(Path(target)), before);
        // The failed installation leaves the version alone, so it still matches the target that is
        // in place: 5 for the settings file, 7 for the form.
        QCOMPARE(version, versions[type]);
        QVERIFY(!restarted);
        QCOMPARE(m_log.filter("ERROR: cannot install setup").size(), 1);
    } else {
        QVERIFY(!QFile::exists(Path(target)));
        // Removing the voice counts as a successful installation, so the version moves on to 20.
        QCOMPARE(version, 20u);
    }
}

void TestP1Configuration::unknownAndForeignTransactions()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    Peer other(m_server->ServerPort());
    QVERIFY(other.Register(P1_PING_L1));

    // Nothing was opened under these ids. Chunk, cancel, commit and next file each get result 2
    // with the id in the text, and none of them opens a transaction.
    QVERIFY(IsResult(Chunk(control, 77, 1, 1, "x"), 2, "Transaction is not exist 77"));
    QVERIFY(IsResult(Control(control, 78, 1, 2), 2, "Transaction is not exist 78"));
    QVERIFY(IsResult(Control(control, 78, 1, 3), 2, "Transaction is not exist 78"));
    QVERIFY(IsResult(Control(control, 78, 2, 4, "b"), 2, "Transaction is not exist 78"));
    // Another connection cannot feed or commit an upload it did not open.
    QCOMPARE(Peer::CodeOf(Control(control, 79, 1, 1)), quint16(P1_SETUP_CONTROL));
    QVERIFY(IsResult(Chunk(other, 79, 1, 1, "x"), 2, "Transaction is not exist 79"));
    QVERIFY(IsResult(Control(other, 79, 1, 3), 2, "Transaction is not exist 79"));
    // The other connection's attempts did not end the upload either: 79 is still open for its
    // owner.
    QCOMPARE(m_server->TransactionCount(), 1);
}

void TestP1Configuration::cancelLeavesNothing()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    QCOMPARE(Peer::CodeOf(Control(control, 70, 2, 1, "a")), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Chunk(control, 70, 2, 3, "AAA")), quint16(P1_UPLOAD));
    QCOMPARE(Peer::CodeOf(Control(control, 70, 2, 4, "b")), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Chunk(control, 70, 2, 3, "BBB")), quint16(P1_UPLOAD));
    // File a was staged when b was started, so at this point the cancel has both a file on disk
    // and one in its temporary file to clean up.
    QVERIFY(QFile::exists(Path("voices/a.3")));
    // The cancel is answered with the version the chunks brought, 3.
    QCOMPARE(Decode<P1SetupControlReply>(Control(control, 70, 2, 2)).version, 3u);
    QCOMPARE(QDir(Path("voices")).entryList(QDir::Files), QStringList());
    QCOMPARE(m_server->TransactionCount(), 0);

    // Opening an id again discards what the earlier upload under it had staged.
    QCOMPARE(Peer::CodeOf(Control(control, 71, 2, 1, "a")), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Chunk(control, 71, 2, 3, "AAA")), quint16(P1_UPLOAD));
    QCOMPARE(Peer::CodeOf(Control(control, 71, 2, 4, "b")), quint16(P1_SETUP_CONTROL));
    // The new upload under id 71 even has another type, the panel form. The staged voice a.3 of
    // the earlier one must still go.
    QCOMPARE(Peer::CodeOf(Control(control, 71, 1, 1)), quint16(P1_SETUP_CONTROL));
    QCOMPARE(QDir(Path("voices")).entryList(QDir::Files), QStringList());
}

void TestP1Configuration::failedCommitIsReportedAndChangesNothing()
{
    MakeServer();
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "old form"));
    // The staged name is taken by a folder, so the copy at commit fails.
    QVERIFY(QDir().mkpath(Path("uiConfiguration.ui.12")));
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    QCOMPARE(Peer::CodeOf(Control(control, 80, 1, 1)), quint16(P1_SETUP_CONTROL));
    // Chunks go to a temporary file, so this one succeeds; the folder named uiConfiguration.ui.12
    // gets in the way only when the commit copies the data to that name.
    QCOMPARE(Peer::CodeOf(Chunk(control, 80, 1, 12, TestPanelForm("new form"))), quint16(P1_UPLOAD));
    QVERIFY(IsResult(Control(control, 80, 1, 3), 12, "Cannot save data in transaction 80"));
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("old form"));
    QCOMPARE(m_settings->UIConfVersion(), 7u);
    QVERIFY(!m_server->Applier()->Held(1));
    // A commit that fails closes its transaction as well, so the client has to open a new one to
    // try again.
    QCOMPARE(m_server->TransactionCount(), 0);
}

void TestP1Configuration::uploadSizeIsCapped()
{
    MakeServer();
    // The first 4096 bytes fit below 6000. The second chunk would bring the upload to 8192,
    // although file b by itself would hold just 4096.
    m_server->SetUploadLimit(6000);
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    QCOMPARE(Peer::CodeOf(Control(control, 90, 2, 1, "a")), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Chunk(control, 90, 2, 1, Pattern(4096))), quint16(P1_UPLOAD));
    QCOMPARE(Peer::CodeOf(Control(control, 90, 2, 4, "b")), quint16(P1_SETUP_CONTROL));
    // The cap counts the whole upload, not one file.
    QVERIFY(IsResult(Chunk(control, 90, 2, 1, Pattern(4096)), 12, "Cannot save data in transaction 90"));
    QCOMPARE(m_server->TransactionCount(), 0);
    // Reaching the cap ends the transaction and takes back file a too, which had already been
    // staged.
    QCOMPARE(QDir(Path("voices")).entryList(QDir::Files), QStringList());
}

void TestP1Configuration::uploadEndsWithItsConnection()
{
    MakeServer();
    // Held by pointer so that the test can close the connection in the middle of the upload.
    auto control = std::make_unique<Peer>(m_server->ServerPort());
    QVERIFY(control->Register(P1_PING_L1));
    QCOMPARE(Peer::CodeOf(Control(*control, 95, 2, 1, "a")), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Chunk(*control, 95, 2, 1, "AAA")), quint16(P1_UPLOAD));
    QCOMPARE(Peer::CodeOf(Control(*control, 95, 2, 4, "b")), quint16(P1_SETUP_CONTROL));
    // Makes sure there is a staged file to lose; without it the empty folder at the end would
    // prove nothing.
    QVERIFY(QFile::exists(Path("voices/a.1")));
    control.reset();
    // The server notices the closed connection in the event loop, which QTRY_COMPARE keeps running
    // while it waits.
    QTRY_COMPARE(m_server->TransactionCount(), 0);
    QCOMPARE(QDir(Path("voices")).entryList(QDir::Files), QStringList());
}

void TestP1Configuration::newerUploadReplacesTheWaitingOne()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));

    QVERIFY(Upload(control, 100, 2, 3, "a", "first"));
    QCOMPARE(int(Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION)).status), 1);
    QVERIFY(QFile::exists(Path("voices/a.3")));
    QVERIFY(Upload(control, 101, 2, 4, "b", "second"));
    // Only one setup per type can wait. The second upload has another file name, yet a.3 is
    // removed and the held list names b.4 alone.
    QVERIFY(!QFile::exists(Path("voices/a.3")));
    QCOMPARE(m_server->Applier()->Held(2)->stagedNames, QStringList{Path("voices/b.4")});

    P1SetupApply apply;
    apply.setupType = 2;
    gui.SendRecord(apply);
    QTRY_VERIFY(QFile::exists(Path("voices/b")));
    // The approval covers the newer upload only: a was never installed.
    QVERIFY(!QFile::exists(Path("voices/a")));
    QCOMPARE(m_settings->VoiceVersion(), 4u);
}

void TestP1Configuration::channelSetupRestartsTheChannelManager()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    QByteArray seenByManager;
    // Within one thread the lambda runs inside the emit and its return value goes back to the
    // server; true means the manager has restarted, so the setup can be finished during the
    // commit. The copy it takes shows which file was in place at that moment.
    connect(m_server.get(), &CP1ServerProcessor::RestartChannelManager, this, [&] {
        // The manager reloads the new file when it restarts.
        seenByManager = ReadFile(Path("zqv-terminal-server.conf"));
        return true;
    });
    QSignalSpy operations(m_server.get(), &CP1ServerProcessor::ConfigOperation);

    // The uploaded file has a ConfVersion of its own, 1. After the installation the version of the
    // upload, 21, must stand there instead.
    const QByteArray channels = "[MAIN]\nMainInPort=0\nConfVersion=1\n[SIP.a]\nAddress=1\n[CHANNEL.5]\nConnection=SIP.a\n";
    QVERIFY(Upload(control, 110, 0, 21, "", channels));
    QVERIFY(seenByManager.startsWith("[MAIN]\nMainInPort=0\nConfVersion="));
    QVERIFY(seenByManager.contains("[CHANNEL.5]"));
    CServerSettings installed(Path("zqv-terminal-server.conf"));
    QCOMPARE(installed.ConfVersion(), 21u);
    // Counted by a fresh settings object from the one [CHANNEL.5] section of the uploaded file.
    QCOMPARE(installed.ChannelCount(), 1);
    QCOMPARE(QFile::permissions(Path("zqv-terminal-server.conf")) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    QCOMPARE(operations.count(), 2);
    QCOMPARE(operations.last().at(0).value<uchar>(), uchar(0));
    // With no GUI and an immediate restart nothing may stay held, unlike the long restart tested
    // next.
    QVERIFY(!m_server->Applier()->AnyHeld());
}

void TestP1Configuration::channelSetupWaitsForALongRestart()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    QSignalSpy restarts(m_server.get(), &CP1ServerProcessor::RestartChannelManager);

    QVERIFY(Upload(control, 120, 0, 22, "", "[MAIN]\nMainInPort=0\n"));
    QCOMPARE(int(Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION)).status), 1);
    // While the GUI has not agreed, the channel manager must not be disturbed.
    QCOMPARE(restarts.count(), 0);
    P1SetupApply apply;
    apply.head.cid = 121;
    apply.setupType = 0;
    gui.SendRecord(apply);
    // Nobody answers the restart (false): the manager restarts later.
    const auto installing = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION));
    // Status 2 reports an installation that has begun and is not finished. It carries 121, the id
    // of the GUI's request.
    QCOMPARE(int(installing.status), 2);
    QCOMPARE(installing.head.cid, 121u);
    QTRY_COMPARE(restarts.count(), 1);
    QCOMPARE(CServerSettings(Path("zqv-terminal-server.conf")).ConfVersion(), 22u);
    // The new file is in place, but setup and marker stay until the manager has really restarted.
    QVERIFY(m_server->Applier()->Held(0));
    QVERIFY(QSettings(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat).childGroups().contains("CHAN"));

    // Called by hand in the role of the channel manager. Only now does the server report status 0,
    // under 120, the id of the upload, and let go of setup and marker.
    m_server->onLongChannelManagerRestarted();
    const auto done = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION));
    QCOMPARE(int(done.status), 0);
    QCOMPARE(done.head.cid, 120u);
    QVERIFY(!m_server->Applier()->Held(0));
    QVERIFY(!QSettings(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat).childGroups().contains("CHAN"));
}

void TestP1Configuration::pendingSetupsSurviveARestart()
{
    MakeServer();
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "old form"));
    {
        Peer control(m_server->ServerPort());
        QVERIFY(control.Register(P1_PING_L1));
        Peer gui(m_server->ServerPort());
        QVERIFY(gui.Register(P1_PING));
        QVERIFY(Upload(control, 130, 1, 14, "", TestPanelForm("new form")));
        // A second type is held beside the panel form, so the restart has to bring back two
        // setups.
        QVERIFY(Upload(control, 131, 2, 15, "v1", "voice"));
        QVERIFY(!gui.Next(P1_CONFIGURE_OPERATION).isEmpty());
    }
    // A stale group, a group without files and an entry that points elsewhere.
    {
        QSettings marker(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat);
        // Added after the valid file0. Its target "outside" is not in the voices folder, so this
        // name alone is refused and v1.15 stays in the list.
        marker.setValue("VOICE/file1", Path("outside.3"));
        // A version without any usable name restores nothing, and the group is removed from the
        // marker.
        marker.setValue("CHAN/version", 3);
        marker.setValue("CHAN/file0", "");
    }
    MakeServer();
    QVERIFY(m_server->Applier()->Held(1));
    QCOMPARE(m_server->Applier()->Held(1)->version, 14u);
    QCOMPARE(m_server->Applier()->Held(2)->stagedNames, QStringList{Path("voices/v1.15")});
    QVERIFY(!m_server->Applier()->Held(0));
    QVERIFY(!QSettings(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat).childGroups().contains("CHAN"));

    QSignalSpy operations(m_server.get(), &CP1ServerProcessor::ConfigOperation);
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    // The held setups are announced in the order of their types, 1 before 2. Their id is 0 because
    // the marker does not keep the transaction id of the upload.
    const auto ui = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION));
    QCOMPARE(int(ui.setupType), 1);
    QCOMPARE(int(ui.status), 1);
    QCOMPARE(ui.head.cid, 0u);
    QCOMPARE(int(Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION)).setupType), 2);
    // Two setups wait, but the signal comes once, when the GUI registers.
    QTRY_COMPARE(operations.count(), 1);
    QCOMPARE(operations.at(0).at(0).value<uchar>(), uchar(1));
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("old form"));

    P1SetupApply apply;
    apply.setupType = 1;
    gui.SendRecord(apply);
    apply.setupType = 2;
    gui.SendRecord(apply);
    // Both requests went over one connection, so they arrive in order: once the voice is there,
    // the panel form sent before it has been dealt with too.
    QTRY_COMPARE(ReadFile(Path("voices/v1")), QByteArray("voice"));
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), TestPanelForm("new form"));
    QCOMPARE(m_settings->UIConfVersion(), 14u);
    QCOMPARE(m_settings->VoiceVersion(), 15u);
    QCOMPARE(QSettings(Path("zqv-terminal-server.conf.apply"), QSettings::IniFormat).childGroups(), QStringList());
}

void TestP1Configuration::completeConfigurationIsAnnouncedOnce()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    // Answering true lets the channel setup finish within its commit, so the count can be checked
    // right after Upload returns.
    connect(m_server.get(), &CP1ServerProcessor::RestartChannelManager, this, [] { return true; });
    QSignalSpy completed(m_server.get(), &CP1ServerProcessor::ChangeConfigCompleted);
    // Version 7 equals the configured one. It still counts as the panel form's part of the set;
    // that something changed comes from the voices, which go from 9 to 10.
    QVERIFY(Upload(control, 140, 1, 7, "", TestPanelForm("form")));      // same version as before
    QVERIFY(Upload(control, 141, 2, 10, "v", "voice"));   // changed
    QCOMPARE(completed.count(), 0);
    QVERIFY(Upload(control, 142, 0, 5, "", "[MAIN]\nMainInPort=0\n"));
    // The settings file is the last of the three types, and its version 5 is unchanged. The set is
    // complete and at least one version differs, so the signal comes now.
    QCOMPARE(completed.count(), 1);
    QVERIFY(Upload(control, 143, 1, 8, "", TestPanelForm("form 2")));
    // After the announcement the counting starts over: a single new panel form does not complete
    // another set.
    QCOMPARE(completed.count(), 1);
}

void TestP1Configuration::changeMarker()
{
    // The order of an installation: voices, channels, panel form.
    CCFGChangeMarker changed(nullptr, 5, 7, 9);
    // The starting versions 5, 7 and 9 belong to channels, panel form and voices, so this report
    // of 10 is a change, while the two that follow repeat the known values.
    changed.ReportVoiceVersion(10);
    QVERIFY(!changed.TakeCompleted());
    changed.ReportChannelVersion(5);
    QVERIFY(!changed.TakeCompleted());
    changed.ReportUiVersion(7);
    QVERIFY(changed.TakeCompleted()); // only the voices changed
    // Starts over: one more installation alone completes nothing.
    changed.ReportUiVersion(8);
    QVERIFY(!changed.TakeCompleted());

    CCFGChangeMarker same(nullptr, 5, 7, 9);
    same.ReportVoiceVersion(9);
    same.ReportChannelVersion(5);
    same.ReportUiVersion(7);
    // All three were reported but none differs from its start, so there is nothing to announce.
    QVERIFY(!same.TakeCompleted());
    // A push without voice files: channels and panel form complete it.
    same.ReportChannelVersion(6);
    QVERIFY(!same.TakeCompleted());
    same.ReportUiVersion(7);
    // The channels went from 5 to 6 and the panel form closed the round, so a set without voices
    // is complete as well.
    QVERIFY(same.TakeCompleted());
}

void TestP1Configuration::applyWithUnknownType()
{
    MakeServer();
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    P1SetupApply apply;
    apply.head.cid = 150;
    apply.setupType = 5;
    gui.SendRecord(apply);
    const P1Result answer = Decode<P1Result>(gui.Next(P1_RESULT));
    // The refusal does not cost the GUI its connection: the next request on the same peer is
    // answered normally.
    QCOMPARE(answer.result, 3u);
    QCOMPARE(QString::fromUtf8(answer.text), QString("Unknown setup type 5"));
    // A type with nothing held only answers status 0.
    apply.setupType = 2;
    gui.SendRecord(apply);
    const auto none = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION));
    QCOMPARE(int(none.setupType), 2);
    QCOMPARE(int(none.status), 0);
}

void TestP1Configuration::download()
{
    MakeServer();
    // 70000 bytes need three chunks: 30720 + 30720 + 8560. The bytes are not a valid form, which
    // is no obstacle, as a download serves the file without judging it.
    const QByteArray form = Pattern(70000);
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), form));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));

    QByteArray received;
    QList<int> sizes;
    // A request without a received count starts the download. Later requests carry the count and
    // ask for the next chunk.
    gui.Send(BuildPacket(P1_UI_SETUP, 160, 0));
    P1UISetupChunk chunk = Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP));
    // A form installed meanwhile does not change a download in progress.
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "changed"));
    // A chunk without data is the final reply and ends the loop.
    while (!chunk.data.isEmpty()) {
        // Numbers start at 1 and the size is appended below, so before the first append
        // sizes.size() + 1 is 1.
        QCOMPARE(chunk.chunkNumber, quint32(sizes.size() + 1));
        QCOMPARE(chunk.chunkCount, 3u);
        QCOMPARE(chunk.totalSize, 70000u);
        sizes << chunk.data.size();
        received += chunk.data;
        // After the first chunk the GUI reports less than it got: the next chunk still comes.
        const quint32 count = sizes.size() == 1 ? 30000 : quint32(received.size());
        QByteArray ack;
        P1UISetupRequest request;
        request.head.cid = 160;
        request.hasReceived = true;
        request.received = count;
        request.Write(ack);
        QCOMPARE(ack.size(), 14);
        gui.Send(ack);
        chunk = Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP));
    }
    QCOMPARE(sizes, (QList<int>{30720, 30720, 8560}));
    QCOMPARE(received, form);
    // The final reply repeats the number of the last chunk, 3, rather than counting itself as a
    // fourth.
    QCOMPARE(chunk.chunkNumber, 3u);
    QCOMPARE(chunk.chunkCount, 3u);
    QCOMPARE(chunk.totalSize, 70000u);
    QVERIFY(m_log.contains("5 UI Setup transfer successfully completed [70000 bytes transfered]"));
    QCOMPARE(m_server->DownloadCount(), 0);

    // An empty form: the final reply at once.
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), QByteArray()));
    gui.Send(BuildPacket(P1_UI_SETUP, 161, 0));
    chunk = Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP));
    // All three fields are zero for an empty form; the sum checks them in one comparison.
    QCOMPARE(chunk.chunkNumber + chunk.chunkCount + chunk.totalSize, 0u);
    QVERIFY(chunk.data.isEmpty());
}

void TestP1Configuration::downloadFailures()
{
    MakeServer();
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    auto ack = [&](quint32 cid, quint32 count) {
        P1UISetupRequest request;
        request.head.cid = cid;
        request.hasReceived = true;
        request.received = count;
        gui.SendRecord(request);
    };

    // No test step has written a form yet, so the start itself fails: result 1 to the GUI and a
    // log entry of level 0 with the full path.
    gui.Send(BuildPacket(P1_UI_SETUP, 170, 0));
    P1Result answer = Decode<P1Result>(gui.Next(P1_RESULT));
    QCOMPARE(answer.result, 1u);
    QCOMPARE(QString::fromUtf8(answer.text), QString("File not found"));
    QVERIFY(m_log.contains("0 UI Setup file is not found [" + Path("uiConfiguration.ui") + "]"));

    // A count for an id that was never started gets result 2, not a new download.
    ack(171, 10);
    answer = Decode<P1Result>(gui.Next(P1_RESULT));
    QCOMPARE(answer.result, 2u);
    QCOMPARE(QString::fromUtf8(answer.text), QString("Transaction is not found"));

    // After the last chunk a count that does not match: result 3, then the final reply.
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), "12345"));
    gui.Send(BuildPacket(P1_UI_SETUP, 172, 0));
    // Five bytes fit into one chunk. The server then waits for the closing count, which has to be
    // 5.
    QCOMPARE(Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP)).data, QByteArray("12345"));
    gui.Packets().clear();
    ack(172, 4);
    // Two packets are expected and their order matters, so the queue is read directly: Next would
    // drop packets of another code that came before the wanted one.
    QVERIFY(WaitUntil([&] { return gui.Packets().size() >= 2; }, 5000));
    answer = Decode<P1Result>(gui.Packets().at(0));
    QCOMPARE(answer.result, 3u);
    QCOMPARE(QString::fromUtf8(answer.text), QString("Transaction is in wait close status [size is 4, must be 5]"));
    const auto final = Decode<P1UISetupChunk>(gui.Packets().at(1));
    QCOMPARE(final.head.code, quint16(P1_UI_SETUP));
    QCOMPARE(final.chunkNumber, 1u);
    QVERIFY(final.data.isEmpty());
    // A wrong count still closes the download, so the GUI does not have to clear it up.
    QCOMPARE(m_server->DownloadCount(), 0);

    // Control programs may not download; a GUI that leaves ends its download.
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    control.Send(BuildPacket(P1_UI_SETUP, 173, 0));
    QCOMPARE(Decode<P1Result>(control.Next(P1_RESULT_L1)).result, 4u);
    gui.Packets().clear();
    gui.Send(BuildPacket(P1_UI_SETUP, 174, 0));
    QVERIFY(!gui.Next(P1_UI_SETUP).isEmpty());
    QCOMPARE(m_server->DownloadCount(), 1);
    // The chunk was never acknowledged, so the download is still open at this point and can end
    // only with its connection.
    gui.Socket().disconnectFromHost();
    QTRY_COMPARE(m_server->DownloadCount(), 0);
}

void TestP1Configuration::downloadsOnePerConnectionAndCapped()
{
    // Set only while the server is constructed and removed again at once, so servers of other
    // tests are not affected.
    qputenv("ZEDI_P1_MAX_PER_ADDRESS", "200");
    MakeServer();
    qunsetenv("ZEDI_P1_MAX_PER_ADDRESS");
    const QByteArray form = Pattern(70000);
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), form));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    auto ack = [&](quint32 cid, quint32 count) {
        P1UISetupRequest request;
        request.head.cid = cid;
        request.hasReceived = true;
        request.received = count;
        gui.SendRecord(request);
    };

    // A new start replaces the running download: the old one is gone.
    gui.Send(BuildPacket(P1_UI_SETUP, 180, 0));
    QCOMPARE(Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP)).chunkNumber, 1u);
    gui.Send(BuildPacket(P1_UI_SETUP, 181, 0));
    QCOMPARE(Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP)).chunkNumber, 1u);
    QCOMPARE(m_server->DownloadCount(), 1);
    // The count belongs to the replaced download 180 and is refused with result 2, while 181 goes
    // on undisturbed with its second chunk.
    ack(180, 30720);
    QCOMPARE(Decode<P1Result>(gui.Next(P1_RESULT)).result, 2u);
    ack(181, 30720);
    const P1UISetupChunk second = Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP));
    QCOMPARE(second.chunkNumber, 2u);
    QCOMPARE(second.data, form.mid(30720, 30720));

    // Two thousand starts hold one download and no descriptor.
    QVERIFY(WriteFile(Path("uiConfiguration.ui"), Pattern(100)));
    // Taken with the GUI connected, so what is compared later is the effect of the starts alone.
    const int descriptors = TestSupport::OpenDescriptors();
    for (quint32 cid = 1000; cid < 3000; ++cid)
        gui.Send(BuildPacket(P1_UI_SETUP, cid, 0));
    // The starts were sent without waiting for answers. Requests of one connection are answered in
    // order, so when the last packet belongs to 2999 the others have been handled.
    QVERIFY(WaitUntil([&] {
        return !gui.Packets().isEmpty() && Peer::CodeOf(gui.Packets().last()) == P1_UI_SETUP
            && Decode<P1UISetupChunk>(gui.Packets().last()).head.cid == 2999;
    }, 30000));
    QCOMPARE(m_server->DownloadCount(), 1);
    const int after = TestSupport::OpenDescriptors();
    QVERIFY2(after <= descriptors + 2, qPrintable(QStringLiteral("%1 -> %2").arg(descriptors).arg(after)));

    // Downloads in progress over all connections are capped.
    std::vector<std::unique_ptr<Peer>> others;
    // Begins at 1 because the first GUI still holds a download; together they reach exactly
    // MaxDownloads.
    for (int i = 1; i < CP1ServerProcessor::MaxDownloads; ++i) {
        others.push_back(std::make_unique<Peer>(m_server->ServerPort()));
        QVERIFY(others.back()->Register(P1_PING));
        others.back()->Send(BuildPacket(P1_UI_SETUP, 7, 0));
        QVERIFY(!others.back()->Next(P1_UI_SETUP).isEmpty());
    }
    QCOMPARE(m_server->DownloadCount(), CP1ServerProcessor::MaxDownloads);
    Peer late(m_server->ServerPort());
    QVERIFY(late.Register(P1_PING));
    late.Send(BuildPacket(P1_UI_SETUP, 8, 0));
    const P1Result busy = Decode<P1Result>(late.Next(P1_RESULT));
    QCOMPARE(busy.result, 1u);
    QCOMPARE(QString::fromUtf8(busy.text), QString("Too many downloads in progress"));
    // One that ends makes room.
    others.back()->Socket().disconnectFromHost();
    QTRY_COMPARE(m_server->DownloadCount(), CP1ServerProcessor::MaxDownloads - 1);
    late.Send(BuildPacket(P1_UI_SETUP, 9, 0));
    // The same connection that was refused gets its download now, which shows that the refusal was
    // for the moment only.
    QCOMPARE(Decode<P1UISetupChunk>(late.Next(P1_UI_SETUP)).totalSize, 100u);
}

void TestP1Configuration::openTransactionsPerAddressAreCapped()
{
    MakeServer();
    const int cap = CP1ServerProcessor::MaxTransactionsPerAddress;
    // Taken before any peer connects. Client and server live in this process, so a connection adds
    // two descriptors, one for each end.
    const int descriptors = TestSupport::OpenDescriptors();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    Peer sameHost(m_server->ServerPort());
    QVERIFY(sameHost.Register(P1_PING_L1));
    // Even ids go over control and odd ones over sameHost, so the uploads of both connections fill
    // one shared cap. The ids 200 and 202 used below therefore belong to control.
    for (quint32 cid = 200; cid < 200 + quint32(cap); ++cid)
        QCOMPARE(Peer::CodeOf(Control(cid % 2 ? sameHost : control, cid, 2, 1, "a")), quint16(P1_SETUP_CONTROL));
    // Open uploads that sent nothing hold no staging file (two descriptors: the connections).
    QCOMPARE(TestSupport::OpenDescriptors(), descriptors + 2 * 2);
    // The host's connections share its places.
    for (Peer* peer : {&control, &sameHost})
        QVERIFY(IsResult(Control(*peer, 210, 2, 1, "a"), 12, QStringLiteral("Too many open transactions (%1)").arg(cap)));
    QCOMPARE(m_server->TransactionCount(), cap);
    // Reopening one of its own replaces it; another host has places of its own, under ids the
    // first host uses too, and neither ends the other's upload.
    QCOMPARE(Peer::CodeOf(Control(control, 200, 2, 1, "a")), quint16(P1_SETUP_CONTROL));
    // Another loopback address makes this peer a different host for the server, although
    // everything runs on one machine.
    Peer otherHost(m_server->ServerPort(), QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(otherHost.Register(P1_PING_L1));
    QCOMPARE(Peer::CodeOf(Control(otherHost, 200, 2, 1, "b")), quint16(P1_SETUP_CONTROL));
    // Reopening 200 added nothing; the one above the cap is the other host's upload under the same
    // id.
    QCOMPARE(m_server->TransactionCount(), cap + 1);
    QCOMPARE(Peer::CodeOf(Chunk(control, 200, 2, 12, "from a")), quint16(P1_UPLOAD));
    // Three connections with both ends here make 3 * 2, and the chunk just sent opened one staging
    // file.
    QCOMPARE(TestSupport::OpenDescriptors(), descriptors + 3 * 2 + 1);
    // Cancels the other host's 200. The commit that follows must still find control's own upload
    // under that id.
    QCOMPARE(Peer::CodeOf(Control(otherHost, 200, 2, 2)), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Control(control, 200, 2, 3)), quint16(P1_SETUP_CONTROL));
    QTRY_VERIFY(QFile::exists(Path("voices/a")));
    // A closed transaction frees its place.
    QCOMPARE(Peer::CodeOf(Control(control, 202, 2, 2)), quint16(P1_SETUP_CONTROL));
    QCOMPARE(Peer::CodeOf(Control(sameHost, 211, 2, 1, "a")), quint16(P1_SETUP_CONTROL));
}

void TestP1Configuration::panelFormNameStaysInTheProgramFolder()
{
    // The extra line is appended to the [MAIN] section that MakeServer writes, so it is read as
    // one of the server's settings.
    MakeServer("UIFileName=../../etc/evil.ui\n");
    QCOMPARE(m_server->UIFilePath(), Path("uiConfiguration.ui"));
    // For the panel form the name in a request plays no part: "x" gives the same path as the one
    // above.
    QCOMPARE(m_server->TargetPath(1, "x"), Path("uiConfiguration.ui"));
}

ZEDI_TEST_GUILESS_MAIN(TestP1Configuration)
#include "tst_p1configuration.moc"
