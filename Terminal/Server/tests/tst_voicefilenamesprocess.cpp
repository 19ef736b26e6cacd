// Voice-file channels whose configured file names hold Cyrillic, in the real program: the name
// reaches the file engine as it was written in the settings, and the GUI sees it back as it
// sends it (UTF-8), whatever the caller's locale.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "protocols/p1/p1protocol.h"
#include "testsupport/p1gui.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

using namespace P1Protocol;
using namespace GatewayRadioTest;

#define CHECKED(expr)                                                                                                  \
    do {                                                                                                               \
        expr;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (0)

namespace {

// Made with the bytes as they stand, not through the test's own locale.
bool MakeVoiceFileAt(const QByteArray& path, const QByteArray& data)
{
    for (int slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        if (::mkdir(path.left(slash).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return ::close(fd) == 0 && written;
}

// An absolute path of exactly `bytes` UTF-8 bytes below the folder: Cyrillic folders as long as
// a name may be (254 bytes), then a Cyrillic file name that makes up the rest.
QByteArray LongCyrillicVoicePath(const QString& folder, int bytes)
{
    QByteArray path = QDir(folder).absolutePath().toUtf8() + '/';
    const QByteArray letter = QStringLiteral("Ж").toUtf8();
    while (bytes - path.size() > NAME_MAX) {
        // Room left for a file name of a few letters and ".wav".
        const int part = qMin(NAME_MAX - 1, (bytes - path.size() - 16) & ~1);
        path += letter.repeated(part / 2) + '/';
    }
    QByteArray name = bytes % 2 == path.size() % 2 ? QByteArray() : QByteArray("a");
    while (path.size() + name.size() + 4 < bytes)
        name += letter;
    return path + name + ".wav";
}

} // namespace

class TestVoiceFileNamesProcess : public QObject
{
    Q_OBJECT
private slots:
    void cyrillicNamesArePlayed_data();
    void cyrillicNamesArePlayed();
    void cyrillicSoundCardIsOpened();
    void namesPastTheLimitAreRefusedAndLogged();
};

void TestVoiceFileNamesProcess::cyrillicNamesArePlayed_data()
{
    QTest::addColumn<QByteArray>("configured"); // the point's "FileName"
    QTest::addColumn<QByteArray>("sent");       // the called address of the GUI's order
    QTest::addColumn<bool>("longest");          // configured: the longest path the system opens

    const QByteArray name = QStringLiteral("Тревога вышка.wav").toUtf8();
    QTest::newRow("configured name in voices") << name << QByteArray() << false;
    QTest::newRow("name the GUI sends") << QByteArray() << name << false;
    QTest::newRow("longest configured path") << QByteArray() << QByteArray() << true;
}

// Played (the slot is up), and played again after it was ended; the status carries the name as
// it was given.
void TestVoiceFileNamesProcess::cyrillicNamesArePlayed()
{
    QFETCH(QByteArray, configured);
    QFETCH(QByteArray, sent);
    QFETCH(bool, longest);

    TerminalServerRun run(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    if (longest) {
        configured = LongCyrillicVoicePath(run.Folder(), PATH_MAX - 1);
        QCOMPARE(configured.size(), PATH_MAX - 1);
    }
    const QByteArray fileName = configured.isEmpty() ? sent : configured;
    const QByteArray onDisk = longest ? fileName : run.Path(QStringLiteral("voices/")).toUtf8() + fileName;
    QVERIFY2(MakeVoiceFileAt(onDisk, TerminalServerRun::SignalTone()), qPrintable(QString::fromUtf8(onDisk)));
    // The program's own codec, not the caller's.
    run.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    run.SetEnvironment(QStringLiteral("LANG"), QStringLiteral("C"));
    QVERIFY2(run.Start("[FILE.1]\nFileName=" + configured + "\n[CHANNEL.1]\nConnection=FILE.1\n"), qPrintable(run.Error()));
    Gui gui;
    CHECKED(gui.Open(run.P1Port()));

    for (int round = 0; round < 2; ++round) {
        QByteArray called;
        quint8 status = CS_NONE;
        quint32 session = 0;
        CHECKED(gui.Send(Activate(1, QByteArray(), sent)));
        QVERIFY(gui.WaitFor([&](const QByteArray& p) {
            P1StatusChannel s;
            if (readUInt16LE(p, 0) != P1_SESSION_STATUS || !P1StatusChannel::Read(p, s) || s.channel != 1
                || (s.sigStatus != CS_UP && s.sigStatus != CS_ERROR))
                return false;
            status = s.sigStatus;
            session = s.session;
            called = s.called;
            return true;
        }, TestSupport::ScaledMs(GuiTimeoutMs)));
        QCOMPARE(status, quint8(CS_UP));
        QCOMPARE(called, fileName);
        CHECKED(gui.Send(Deactivate(session, 0x400 + round)));
        QVERIFY(gui.WaitForStatus(1, CS_DOWN, nullptr, TestSupport::ScaledMs(GuiTimeoutMs)));
    }
    CHECKED(QVERIFY2(run.Stop(), qPrintable(run.Error())));
}

// A sound-card output whose ALSA name is Cyrillic is found and opened under that name, again
// after the channel was ended.
void TestVoiceFileNamesProcess::cyrillicSoundCardIsOpened()
{
    TerminalServerRun run(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QString device = QStringLiteral("Наушники_вышки");
    const QString played = run.AddAlsaFileOutput(device);
    run.SetEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QVERIFY2(run.Start(QStringLiteral("[AUDIO.1]\nOutDevice=~audio-head~%1_#1\n[CHANNEL.1]\nConnection=AUDIO.1\n")
                           .arg(device)
                           .toUtf8()),
             qPrintable(run.Error()));
    Gui gui;
    CHECKED(gui.Open(run.P1Port()));
    for (int round = 0; round < 2; ++round) {
        quint32 session = 0;
        CHECKED(gui.Send(Activate(1)));
        QVERIFY2(gui.WaitForStatus(1, CS_UP, &session, TestSupport::ScaledMs(GuiTimeoutMs)), round ? "again" : "first");
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(played); }, TestSupport::ScaledMs(GuiTimeoutMs)));
        CHECKED(gui.Send(Deactivate(session, 0x400 + round)));
        QVERIFY(gui.WaitForStatus(1, CS_DOWN, nullptr, TestSupport::ScaledMs(GuiTimeoutMs)));
        QVERIFY(QFile::remove(played));
    }
    CHECKED(QVERIFY2(run.Stop(), qPrintable(run.Error())));
}

// One byte past the longest path: refused before a session is made (the channel stays free: the
// second order is refused the same way), with a line that says why. A file name one byte longer
// than a name may be: the player fails and says why.
void TestVoiceFileNamesProcess::namesPastTheLimitAreRefusedAndLogged()
{
    TerminalServerRun run(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QByteArray tooLong = LongCyrillicVoicePath(run.Folder(), PATH_MAX);
    QCOMPARE(tooLong.size(), PATH_MAX);
    const QByteArray longName = QStringLiteral("Ж").repeated(NAME_MAX / 2 - 2).toUtf8() + "ab.wav";
    QCOMPARE(longName.size(), NAME_MAX + 1);
    const QString output = run.Path(QStringLiteral("output.txt"));
    run.SetOutputFile(output);
    run.SetLogLevel(8);
    QVERIFY2(run.Start("[FILE.1]\nFileName=" + tooLong + "\n[CHANNEL.1]\nConnection=FILE.1\n[FILE.2]\nFileName="
                       + longName + "\n[CHANNEL.2]\nConnection=FILE.2\n"),
             qPrintable(run.Error()));
    Gui gui;
    CHECKED(gui.Open(run.P1Port()));

    for (int round = 0; round < 2; ++round) {
        quint32 error = 0;
        CHECKED(gui.Send(Activate(1)));
        QVERIFY(gui.WaitFor([&](const QByteArray& p) {
            P1Header head;
            QByteArray copy = p;
            if (!ReadHeader(copy, head) || head.code != P1_RESULT || head.cid != 0x101)
                return false;
            error = readUInt32LE(p, 10);
            return true;
        }, TestSupport::ScaledMs(GuiTimeoutMs)));
        QCOMPARE(error, quint32(P1R_BAD_PARAMS));

        CHECKED(gui.Send(Activate(2)));
        QVERIFY(gui.WaitForStatus(2, CS_ERROR, nullptr, TestSupport::ScaledMs(GuiTimeoutMs)));
        QVERIFY(gui.WaitForStatus(2, CS_DOWN, nullptr, TestSupport::ScaledMs(GuiTimeoutMs)));
    }
    const QByteArray refused = QStringLiteral("Activate Call (chan=1)- FAIL (address of %1 bytes, more than %2)")
                                   .arg(PATH_MAX)
                                   .arg(PATH_MAX - 1)
                                   .toUtf8();
    const QByteArray unopened = "/voices/" + longName + "] cannot be opened: ";
    QVERIFY(QTest::qWaitFor([&] {
        QFile log(output);
        if (!log.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = log.readAll();
        return text.count(refused) == 2 && text.count(unopened) == 2;
    }, TestSupport::ScaledMs(GuiTimeoutMs)));
    CHECKED(QVERIFY2(run.Stop(), qPrintable(run.Error())));
}

ZEDI_TEST_GUILESS_MAIN(TestVoiceFileNamesProcess)
#include "tst_voicefilenamesprocess.moc"
