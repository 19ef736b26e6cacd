/*
 * Tests the terminal program mostly from outside: it copies the binary into a temporary program
 * folder, starts it as a child process and judges it by exit code, output and whether its local
 * socket answers. The instance's identity is derived from the program path, so tests sharing one
 * copy must end their instance before the next test begins, while tests that need separation
 * install another copy. A typical test starts the program, waits for the socket, starts it again
 * with an argument, and finally closes the first instance through a start with "--closeall" or
 * "-ca". Theme sheets and the translation folder are checked by direct calls instead.
 */
#include "testsuites.h"

#include "gui/singleinstance.h"
#include "core/terminalstartup.h"
#include "gui/versioninfo.h"
#include "testsupport/eventwait.h"
#include "testsupport/plantedtemp.h"

#include <QLocalSocket>
#include <QtTest>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void themeSheets_data();
    void themeSheets();
    void translationDirectory();
    void staleLockTakenOver();
    void versionQuery();
    void refusesRoot_data();
    void refusesRoot();
    void secondStartAndCloseAll();
    void closeAllWithoutInstance();
    void unreachableInstanceOpensNoSecondWindow();
    void serviceStartsNormally();
    void startsBesideAnotherAccountsFolder_data();
    void startsBesideAnotherAccountsFolder();
    void startsWhenTheTemporaryFolderNamedIsGone();

private:
    // Copies the program into a fresh program folder with "config/".
    QString installProgram(QTemporaryDir& dir);
    // The process is a child of the test object, so its exit code and output stay readable after
    // it ends and no test deletes it. The call does not wait for the program to come up; use
    // waitForServer() or waitForSocket() for that.
    QProcess* start(const QString& program, const QStringList& args, const QString& user = "op",
                    const QString& username = QString());
    bool waitForServer(const QString& program);
    // Takes the socket path directly, for tests whose environment makes the program choose another
    // folder than this test process would.
    bool waitForSocket(const QString& socket);
    // Variables start() sets for the program (an empty value removes one).
    QMap<QString, QString> m_environment;
    QTemporaryDir m_install;
    QString m_program;
};

namespace {

// The order counts: themeSheets() compares the file list and the joined text in exactly this
// sequence, and in a style sheet a later rule can override an earlier one of equal weight.
const QStringList sheetNames{
    "00_main.css", "10_tabs.css", "15_slider.css", "20_buttons.css", "21_buttons_vexa.css",
    "22_buttons_network.css", "25_conference.css", "30_dialer.css", "32_dialerdtmf.css", "40_indirect.css",
    "43_deviceselector.css", "44_devicetester.css", "45_voiceselector.css", "47_selcal.css", "48_freq.css",
    "49_shortdoc.css", "50_alarmer.css", "51_alarmerincoming.css", "52_roleselector.css", "53_intercept.css",
    "54_unattended.css", "55_about.css", "56_emergencymenu.css", "57_voiceeventselector.css", "58_login.css",
    "59_conferenceroom.css", "60_pttpanel.css"};

} // namespace

void TestStartup::initTestCase()
{
    initTerminalResources();
    QVERIFY(m_install.isValid());
    // This copy serves the tests that use m_program. It is made once, before the first test runs.
    m_program = installProgram(m_install);
}

QString TestStartup::installProgram(QTemporaryDir& dir)
{
    const QString target = dir.filePath("terminal-gui");
    // An existing copy is kept, because QFile::copy does not overwrite a file.
    if (!QFile::exists(target)) {
        QFile::copy(TERMINAL_GUI_PATH, target);
        QFile::setPermissions(target, QFile::permissions(TERMINAL_GUI_PATH));
        // The program gets an empty "config" folder, so a test that wants settings has to write
        // them there before the start.
        QDir(dir.path()).mkpath("config");
    }
    return target;
}

QProcess* TestStartup::start(const QString& program, const QStringList& args, const QString& user,
                             const QString& username)
{
    auto* p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USER", user);
    // Both account variables are set by the test alone. A USERNAME inherited from the machine
    // running the tests could otherwise decide the root check.
    env.remove("USERNAME");
    // Null and empty differ here: the default null leaves USERNAME out, while an empty string from
    // a data row still sets it to an empty value.
    if (!username.isNull())
        env.insert("USERNAME", username);
    // No display is needed with the offscreen platform, and leak reports of an address sanitizer
    // build cannot disturb the exit code or the error output.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // Applied last, so that m_environment wins over the values set above.
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    p->setProcessEnvironment(env);
    p->start(program, args);
    return p;
}

bool TestStartup::waitForServer(const QString& program)
{
    // The path is worked out in this process, with the test's own environment. It therefore does
    // not fit a program started with another TMPDIR through m_environment.
    return waitForSocket(SingleInstance::socketPath(SingleInstance::idForProgram(program)));
}

bool TestStartup::waitForSocket(const QString& socket)
{
    // A listening instance, not just its socket file: a killed one leaves the file behind.
    QElapsedTimer clock;
    clock.start();
    // The limit is checked between attempts, so a last attempt may run up to about a second past
    // it.
    while (clock.elapsed() < TestSupport::ProgramStartMs) {
        // A new socket for each attempt, so no state of a failed connection is carried over. A
        // successful probe sends nothing and disconnects at once when it goes out of scope.
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(1000))
            return true;
        // Pauses between attempts while still handling this process's events, instead of trying
        // again without a break.
        QTest::qWait(50);
    }
    return false;
}

void TestStartup::themeSheets_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty") << "" << ":/styles/";
    QTest::newRow("unknown") << "nosuchtheme" << ":/styles/";
    // Joined to ":/styles/" this name would resolve to ":/styles/quorvel", an existing theme. The
    // default folder is expected all the same, so a theme must be a plain folder name and not a
    // path.
    QTest::newRow("not a folder name") << "green/../../styles/quorvel" << ":/styles/";
    QTest::newRow("green") << "green" << ":/styles/green/";
    QTest::newRow("quorvel") << "quorvel" << ":/styles/quorvel/";
}

void TestStartup::themeSheets()
{
    QFETCH(QString, theme);
    QFETCH(QString, folder);
    QStringList expected;
    QString text;
    for (const QString& name : sheetNames) {
        expected << folder + name;
        QFile f(folder + name);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        text += QString::fromUtf8(f.readAll());
    }
    QCOMPARE(themeStyleSheetFiles(theme), expected);
    // The sheets are expected one after the other in list order, with nothing inserted between
    // them.
    QCOMPARE(themeStyleSheet(theme), text);
    // Each theme folder has its own look, and the sheets parse as one style sheet.
    QVERIFY(text.contains("#AboutDialog"));
    QWidget w;
    w.setStyleSheet(text);
    // Style sheets are applied when a widget is polished, which would normally happen on showing
    // it; this forces it without a window.
    w.ensurePolished();
}

void TestStartup::translationDirectory()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("translations");
    const QString name = "terminal-gui_en.qm";
    // With the file in neither place the result is an empty string.
    QCOMPARE(findTranslationDirectory(dir.path(), name), QString());
    QFile only(dir.filePath("translations/" + name));
    QVERIFY(only.open(QIODevice::WriteOnly));
    only.close();
    QCOMPARE(findTranslationDirectory(dir.path(), name), dir.path() + "/translations");
    QFile both(dir.filePath(name));
    QVERIFY(both.open(QIODevice::WriteOnly));
    both.close();
    // With the file in both places the folder itself wins over its "translations" subfolder. The
    // files are empty, so being there is enough.
    QCOMPARE(findTranslationDirectory(dir.path(), name), dir.path());
    // A folder of that name is not a translation file.
    QDir(dir.path()).mkpath("x/terminal-gui_de.qm");
    QCOMPARE(findTranslationDirectory(dir.filePath("x"), "terminal-gui_de.qm"), QString());
}

void TestStartup::staleLockTakenOver()
{
    // A killed instance leaves its lock and socket files; the next start takes them over and
    // serves later starts.
    QTemporaryDir dir;
    const QString program = installProgram(dir);
    QProcess* killed = start(program, {});
    QVERIFY(waitForServer(program));
    // On Unix kill() sends SIGKILL, which leaves the program no chance to tidy up. Waiting for its
    // end matters: until then it could still hold the lock and the next start would meet a live
    // instance.
    killed->kill();
    QVERIFY(killed->waitForFinished(TestSupport::ScaledMs(10000)));
    QProcess* next = start(program, {});
    QVERIFY(waitForServer(program));
    // The socket answers and the process is still alive, so the new start became the serving
    // instance rather than ending as a second one.
    QCOMPARE(next->state(), QProcess::Running);
    QProcess* closer = start(program, {"--closeall"});
    QVERIFY(closer->waitForFinished(TestSupport::ScaledMs(90000)));
    // The closing start and the instance it closes are separate processes, so the end of both is
    // awaited.
    QVERIFY(next->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(next->exitCode(), 0);
}

void TestStartup::versionQuery()
{
    QProcess* p = start(m_program, {"-v"});
    QVERIFY(p->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(p->exitCode(), 0);
    const QString err = QString::fromUtf8(p->readAllStandardError()).trimmed();
    QVERIFY2(err.startsWith("ZEDI Terminal GUI " + versionString() + " x64 release"), qPrintable(err));
    // The text was trimmed, so no newline inside it means exactly one line was printed.
    QCOMPARE(err.count('\n'), 0);

    // With a second argument it is no version query: the program starts; close it again.
    QProcess* q = start(m_program, {"-v", "x"});
    // The second process is expected to run on, so the test waits for its socket; waiting for its
    // end would run into the timeout.
    QVERIFY(waitForServer(m_program));
    QVERIFY(q->state() == QProcess::Running);
    QProcess* c = start(m_program, {"--closeall"});
    QVERIFY(c->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(c->exitCode(), 0);
    QVERIFY(q->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(q->exitCode(), 0);
    QVERIFY(!QString::fromUtf8(q->readAllStandardError()).contains("ZEDI Terminal GUI 3"));
}

void TestStartup::refusesRoot_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("refused");
    QTest::newRow("USER root") << "root" << "" << true;
    QTest::newRow("USERNAME root") << "" << "root" << true;
    // The comparison is case-sensitive: "Root" is an ordinary account name and the program must
    // start.
    QTest::newRow("Root") << "Root" << "" << false;
}

void TestStartup::refusesRoot()
{
    QFETCH(QString, user);
    QFETCH(QString, username);
    QFETCH(bool, refused);
    QProcess* p = start(m_program, {}, user, username);
    if (refused) {
        QVERIFY(p->waitForFinished(TestSupport::ScaledMs(90000)));
        // A refusal ends with code 0, like a normal exit, so only the message tells the two apart.
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p->readAllStandardError()).trimmed(),
                 QStringLiteral("ZEDI Terminal GUI should not be run as root!"));
        return;
    }
    QVERIFY(waitForServer(m_program));
    QCOMPARE(p->state(), QProcess::Running);
    // "-ca" is the short form of "--closeall". The instance must be gone before the next test uses
    // the same program copy.
    QProcess* c = start(m_program, {"-ca"});
    QVERIFY(c->waitForFinished(TestSupport::ScaledMs(90000)));
    QVERIFY(p->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(p->exitCode(), 0);
}

void TestStartup::secondStartAndCloseAll()
{
    QProcess* first = start(m_program, {});
    QVERIFY(waitForServer(m_program));
    // The first instance already answers on its socket, so this start has to hand over and end
    // with 0 while the first keeps running.
    QProcess* second = start(m_program, {});
    QVERIFY(second->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    // An argument that is no command, here with blanks around it, must neither close the running
    // instance nor make this start fail.
    QProcess* other = start(m_program, {"  something else  "});
    QVERIFY(other->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(other->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    QProcess* closer = start(m_program, {"--closeall"});
    QVERIFY(closer->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(closer->exitCode(), 0);
    QVERIFY(first->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(first->exitCode(), 0);
    // Read after the process has ended, so the log is complete. The message repeats the argument
    // as it was given, "--closeall" here and "-ca" in a later test.
    const QString log = QString::fromUtf8(first->readAllStandardError());
    QVERIFY2(log.contains("CONFIG: closing app on --closeall"), qPrintable(log));
}

void TestStartup::closeAllWithoutInstance()
{
    QElapsedTimer clock;
    clock.start();
    // With nobody to close, the start ends with 0 and must not become an instance itself, which
    // the missing "GUI: started" shows.
    QProcess* p = start(m_program, {"--closeall"});
    QVERIFY(p->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(p->exitCode(), 0);
    QVERIFY(!QString::fromUtf8(p->readAllStandardError()).contains("GUI: started"));
}

void TestStartup::unreachableInstanceOpensNoSecondWindow()
{
    // A live instance holds the lock but does not take the message (here: the test holds it and
    // listens nowhere): the later start ends with the reason instead of opening a second window.
    QTemporaryDir dir;
    const QString program = installProgram(dir);
    const QByteArray lockPath = QFile::encodeName(SingleInstance::socketPath(SingleInstance::idForProgram(program)) + ".lock");
    // O_CLOEXEC keeps the descriptor out of the program started below. An flock belongs to the
    // open file, so an inherited copy would keep the lock held even after this test closed its
    // own.
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    // Closing the descriptor releases the lock, also when a failed check leaves the function
    // early.
    auto release = qScopeGuard([held] { ::close(held); });
    // LOCK_NB makes the call fail at once if somebody else has the lock, instead of hanging the
    // test. The lock must be in place before the program starts.
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    QProcess* p = start(program, {});
    QVERIFY(p->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(p->exitCode(), 1);
    const QString log = QString::fromUtf8(p->readAllStandardError());
    QVERIFY2(log.contains("is already running but did not take the message"), qPrintable(log));
    QVERIFY2(!log.contains("GUI: started"), qPrintable(log));
}

void TestStartup::serviceStartsNormally()
{
    // A program folder of its own: its instance does not meet the other copy's.
    QTemporaryDir dir;
    const QString program = installProgram(dir);
    QFile conf(dir.filePath("config/terminal-gui.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Misc]\nTheme=green\n[Debug]\nScreenNum=5\n");
    // Closing flushes the settings to disk before the program reads them.
    conf.close();
    QProcess* p = start(program, {"--service"});
    QVERIFY(waitForServer(program));
    QCOMPARE(p->state(), QProcess::Running);
    QProcess* c = start(program, {"-ca"});
    QVERIFY(c->waitForFinished(TestSupport::ScaledMs(90000)));
    QVERIFY(p->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(p->exitCode(), 0);
    // Both channels are joined, so the check does not depend on which one carries the start
    // message.
    const QString output = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
    QVERIFY2(output.contains("SYSTEM STARTED [") && output.contains("] SERVICE MODE"), qPrintable(output.left(2000)));
}

void TestStartup::startsBesideAnotherAccountsFolder_data()
{
    QTest::addColumn<bool>("home");       // a home of the account's own, else none (as the demo's nobody has)
    QTest::addColumn<bool>("openFolder"); // the program's folder may be written by every account
    QTest::addColumn<QString>("record");  // where the other folder's name is kept: "home", "program"
    QTest::newRow("recorded in the home") << true << false << "home";
    QTest::newRow("recorded beside the program") << false << false << "program";
    QTest::newRow("nowhere to record") << false << true << "";
}

// Another account took the GUI's folder in the shared temporary folder first and left lock files
// naming a live process of its own there and in the temporary folder itself: the GUI starts in a
// private folder of its own, later starts find it there and hand it their argument. Where no
// other folder can be recorded it refuses to start, naming the folder and its owner.
void TestStartup::startsBesideAnotherAccountsFolder()
{
    QFETCH(bool, home);
    QFETCH(bool, openFolder);
    QFETCH(QString, record);
    PlantedTemp temp;
    if (!temp.IsValid())
        QSKIP(qPrintable(temp.Error()));
    QTemporaryDir dir;
    const QString program = installProgram(dir);
    const QString id = SingleInstance::idForProgram(program);
    // The name the program would choose itself, for uid 1000 "zedi-gui-1000"; that is why the
    // other account has to create it first.
    const QString own = QStringLiteral("zedi-gui-%1").arg(::getuid());
    const QByteArray held = PlantedTemp::LockFileNaming(temp.NobodyProcess(), QStringLiteral("sleep"));
    // Run as the other account: it creates the folder, writes the lock file in it and copies that
    // to the temporary folder, then adds plain files where the sockets would lie. The three texts
    // go into one arg() call, which fills all places in one pass, so a percent sign in the lock
    // text is not taken for another place.
    QVERIFY(temp.AsNobody(QStringLiteral("mkdir -m 755 %1 && printf '%s' '%2' >%1/%3.lock && cp %1/%3.lock %3.lock && touch %1/%3 %3")
                              .arg(own, QString::fromUtf8(held), id)));
    const QString homeFolder = home ? temp.PrivateFolder(QStringLiteral("home")) : QStringLiteral("/nonexistent");
    // The empty XDG_RUNTIME_DIR is removed by start(), so the program cannot pick that folder and
    // has to deal with the one in TMPDIR.
    m_environment = {{"TMPDIR", temp.Path()}, {"XDG_RUNTIME_DIR", ""}, {"HOME", homeFolder}};
    auto restore = qScopeGuard([&] { m_environment.clear(); });
    // 0x7777 gives read, write and execute to owner, user, group and others. With no usable home
    // either, this leaves no place for the record.
    if (openFolder)
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));

    QProcess* first = start(program, {});
    QVERIFY(first->waitForStarted(TestSupport::ScaledMs(10000)));
    if (record.isEmpty()) {
        QVERIFY(first->waitForFinished(TestSupport::ScaledMs(90000)));
        const QString log = QString::fromUtf8(first->readAllStandardError());
        QCOMPARE(first->exitCode(), 1);
        QVERIFY2(log.contains(QStringLiteral("ZEDI Terminal GUI cannot start: no private folder for its lock: %1 belongs to "
                                             "nobody (uid 65534), and no other folder can be recorded")
                                  .arg(temp.FilePath(own))),
                 qPrintable(log));
        QVERIFY2(!log.contains("SYSTEM STARTED"), qPrintable(log));
        return;
    }
    // For uid 1000 the record is ".zedi-gui-1000.folder", in the home or in the program's folder.
    // The latter is taken with symbolic links resolved.
    const QString recordFile = (record == "home" ? homeFolder : QFileInfo(dir.path()).canonicalFilePath()) + "/." + own + ".folder";
    // Also ends when the program exits, so an early failure is reported at once with its output
    // and not after the whole waiting time.
    QVERIFY(QTest::qWaitFor([&] { return first->state() != QProcess::Running || QFile::exists(recordFile); },
                            TestSupport::ProgramStartMs));
    QVERIFY2(first->state() == QProcess::Running,
             qPrintable(QStringLiteral("exit code %1: %2").arg(first->exitCode()).arg(QString::fromUtf8(first->readAll() + first->readAllStandardError()).right(2000))));
    QFile recorded(recordFile);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QString folder = QString::fromUtf8(recorded.readAll()).trimmed();
    // The private folder is the taken name plus a dash and six letters or digits, such as
    // "zedi-gui-1000-aB3x9Z". The path is escaped because it may hold characters with a meaning in
    // the pattern.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(temp.FilePath(own)) + "-[A-Za-z0-9]{6}$").match(folder).hasMatch(),
             qPrintable(folder));
    const QFileInfo info(folder);
    QCOMPARE(info.ownerId(), uint(::getuid()));
    // Qt keeps the rights of group and others in the two low hex digits, so zero here means that
    // nobody but the owner has access.
    QCOMPARE(int(info.permissions() & 0x0077), 0);
    QVERIFY(waitForSocket(folder + '/' + id));

    QProcess* second = start(program, {"something"});
    QVERIFY(second->waitForFinished(TestSupport::ScaledMs(90000)));
    // An end with 0 while the first still runs means this start found the same folder through the
    // record.
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QProcess* closer = start(program, {"-ca"});
    QVERIFY(closer->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(closer->exitCode(), 0);
    QVERIFY(first->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(first->exitCode(), 0);
    const QString log = QString::fromUtf8(first->readAllStandardError());
    QVERIFY2(log.contains(QStringLiteral("single instance: %1 belongs to nobody (uid 65534); using %2").arg(temp.FilePath(own), folder)),
             qPrintable(log));
    QVERIFY2(log.contains("CONFIG: closing app on -ca"), qPrintable(log));
}

// A TMPDIR left naming a folder that is gone (a test's or a benchmark's, removed when it ended)
// keeps no start from the lock: it lies in the shared temporary folder's private folder, where a
// second start meets it.
void TestStartup::startsWhenTheTemporaryFolderNamedIsGone()
{
    QTemporaryDir dir;
    const QString program = installProgram(dir);
    // The folder "gone" is never created, so TMPDIR names a path that does not exist.
    m_environment = {{"TMPDIR", dir.filePath(QStringLiteral("gone"))}, {"XDG_RUNTIME_DIR", ""}};
    auto restore = qScopeGuard([&] { m_environment.clear(); });
    QProcess* p = start(program, {});
    // Written out here, since the path has to be the one under /tmp, for uid 1000
    // "/tmp/zedi-gui-1000/" and the id.
    const QString socket = QStringLiteral("/tmp/zedi-gui-%1/%2").arg(::getuid()).arg(SingleInstance::idForProgram(program));
    QVERIFY2(waitForSocket(socket),
             qPrintable(QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError()).right(2000)));
    QCOMPARE(p->state(), QProcess::Running);
    QProcess* c = start(program, {"-ca"});
    QVERIFY(c->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(c->exitCode(), 0);
    QVERIFY(p->waitForFinished(TestSupport::ScaledMs(90000)));
    QCOMPARE(p->exitCode(), 0);
}

int runStartupTests(int argc, char** argv)
{
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_startup.moc"
