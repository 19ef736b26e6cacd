// The process runners with real children, rsync against a real daemon, the local database tools
// with a fake sudo, and the remote database tools against the real collector.
#include "appstate.h"
#include "testsupport/timeoutscale.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "cp3monitoringclient.h"
#include "dbtools.h"
#include "dbtoolsremote.h"
#include "mainwindow/mainwindow.h"
#include "fbtestsupport.h"
#include "csemonitoringstatusholder.h"
#include "fakesnmpdevice.h"
#include "rsyncrunner.h"
#include "scriptrunner.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"
#include "testsupport/evaluatorfolders.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only its presence counts, not its value. runInNamespace() sets it for the child, and a test that
// needs the private network or mounts looks for it first. Without it the child would take itself
// for the parent and start a further child of its own.
const char* const NamespaceFlag = "ZEDI_TEST_IN_NAMESPACE";
// Set beside the first flag when the parent is not root. Inside a user namespace geteuid() gives 0
// as well, so the child could not tell by itself that it is only root in there. The tests whose
// rsync daemon has to switch groups skip on it.
const char* const UserNamespaceFlag = "ZEDI_TEST_IN_USER_NAMESPACE";

// Every signal of a runner, as text, in arrival order.
struct RunnerLog
{
    // The lambdas write through `this` and the connections end only with the runner, so a runner
    // must not signal any more once its log is gone. The arrival order is the point of the log:
    // tests compare the whole list, not just the presence of single entries.
    explicit RunnerLog(ScriptRunner* runner)
    {
        QObject::connect(runner, &ScriptRunner::scriptStarted, [this] { events << "started"; });
        QObject::connect(runner, &ScriptRunner::outputDataAvailable, [this](const QString& t) { events << "out:" + t; });
        QObject::connect(runner, &ScriptRunner::errorDataAvailable, [this](const QString& t) { events << "err:" + t; });
        // scriptFinished is overloaded, so QOverload picks the form. This one gives
        // "finished:<exit code>:<exit status>", where status 0 is QProcess::NormalExit and 1 is
        // CrashExit. "finished:3:0" is a child that ended by itself with code 3.
        QObject::connect(runner, QOverload<int, QProcess::ExitStatus>::of(&ScriptRunner::scriptFinished),
                         [this](int code, QProcess::ExitStatus status) {
                             events << QStringLiteral("finished:%1:%2").arg(code).arg(int(status));
                         });
        // The form with the gathered bytes, used when collectOutput is set. The data is logged as
        // hex, so NUL bytes and separators stay visible: the output "a|b" of a clean run becomes
        // "collected:0:0:617c62".
        QObject::connect(runner, QOverload<int, QProcess::ExitStatus, QByteArray>::of(&ScriptRunner::scriptFinished),
                         [this](int code, QProcess::ExitStatus status, const QByteArray& data) {
                             events << QStringLiteral("collected:%1:%2:%3").arg(code).arg(int(status))
                                           .arg(QString::fromLatin1(data.toHex()));
                         });
        // The number is QProcess::ProcessError: 0 is FailedToStart, 1 is Crashed.
        QObject::connect(runner, &ScriptRunner::scriptError,
                         [this](QProcess::ProcessError e) { events << QStringLiteral("error:%1").arg(int(e)); });
    }
    // An "error" entry does not count as the end. A crash logs its error before "finished", a
    // program that cannot start logs it after. A test that also needs that late entry has to wait
    // for more than this.
    bool finished() const
    {
        for (const QString& e : events)
            if (e.startsWith("finished") || e.startsWith("collected"))
                return true;
        return false;
    }
    QStringList events;
};

// Replaces an existing file, but the folder must be there already. A short write gives false.
// `executable` adds the owner's execute bit to whatever mode the file was created with, which is
// what lets the fake scripts be run directly.
bool writeFile(const QString& path, const QByteArray& data, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    // QFile buffers, so a full write count only says that the bytes were accepted. Closing hands
    // them to the system before the mode is changed.
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A real rsync daemon with the module "bk" (user "collector", password "907318").
class RsyncDaemon
{
public:
    // The daemon runs with --no-detach, so it is a direct child and the kill reaches the process
    // that listens. It is waited for here, before the members and with them its folder go away.
    ~RsyncDaemon()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QString moduleDir() const { return m_moduleDir; }
    // Port 0 takes a free test port; an empty module folder one of its own.
    bool start(quint16 port = 0, const QString& moduleDir = QString())
    {
        // A folder given by the caller is not removed with this object. The default one lies in
        // m_dir and disappears with it.
        m_moduleDir = moduleDir.isEmpty() ? m_dir.filePath("module") : moduleDir;
        // The daemon runs as the user of the test, so uploaded files belong to that user and can
        // be read back and removed. An ordinary user may not chroot, hence "use chroot = false".
        // %1 stands twice, for the pid file and the secrets file, and one arg() call fills both
        // places.
        const QByteArray conf = QStringLiteral("pid file = %1/rsyncd.pid\nuse chroot = false\nuid = %2\ngid = %3\n"
                                               "[bk]\npath = %4\nread only = false\nauth users = collector\n"
                                               "secrets file = %1/rsyncd.secrets\n")
                                    .arg(m_dir.path()).arg(::getuid()).arg(::getgid()).arg(m_moduleDir).toUtf8();
        return run(port, conf);
    }
    // The collector host's shipped set-up as written, with only its files moved into the test's
    // folders (root only: it changes to its own user).
    bool startFromSample(quint16 port, const QString& moduleDir)
    {
        m_moduleDir = moduleDir;
        QFile sample(QStringLiteral(ZEDI_RSYNCD_SAMPLE));
        if (!sample.open(QIODevice::ReadOnly))
            return false;
        // Only the lines that `set` finds below are changed, and all the others reach rsync as
        // shipped. A setting spoiled in the sample therefore shows up in the test that runs on it.
        QString conf = QString::fromUtf8(sample.readAll());
        // Rewrites a whole "key = value" line and keeps its indentation through group 1: "    path
        // = /x" becomes "    path = <module folder>". The multiline option makes ^ and $ work per
        // line. A key the sample does not have is not added, and a line commented out with # does
        // not match.
        const auto set = [&conf](const char* key, const QString& value) {
            conf.replace(QRegularExpression(QStringLiteral("^(\\s*)%1\\s*=.*$").arg(QLatin1String(key)),
                                            QRegularExpression::MultilineOption),
                         QStringLiteral("\\1%1 = %2").arg(QLatin1String(key), value));
        };
        set("pid file", m_dir.filePath("rsyncd.pid"));
        set("path", m_moduleDir);
        set("secrets file", m_dir.filePath("rsyncd.secrets"));
        // Put in front of everything, before the first [module] header, so that it holds as the
        // default for the modules. Appended at the end it would belong to the last module only.
        conf.prepend(QStringLiteral("lock file = %1\n").arg(m_dir.filePath("rsyncd.lock")));
        return run(port, conf.toUtf8());
    }
    quint16 port() const { return m_port; }
    QByteArray output() { return m_process.readAll(); }

private:
    bool run(quint16 port, const QByteArray& conf)
    {
        // FreeTcpPort() gives 0 when it finds none, and the start fails then. A caller that passes
        // a fixed port gets exactly that one or a failure.
        if (port == 0 && (port = FreeTcpPort()) == 0)
            return false;
        m_port = port;
        QDir().mkpath(m_moduleDir);
        if (!writeFile(m_dir.filePath("rsyncd.conf"), conf) || !writeFile(m_dir.filePath("rsyncd.secrets"), "collector:907318\n"))
            return false;
        // With its usual strict modes rsync refuses a secrets file that other users can read, and
        // each login would then fail. The file is therefore cut down to owner access before the
        // daemon starts.
        QFile::setPermissions(m_dir.filePath("rsyncd.secrets"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start("rsync", {"--daemon", "--no-detach", "--config=" + m_dir.filePath("rsyncd.conf"),
                                  "--address=127.0.0.1", QStringLiteral("--port=%1").arg(port)});
        if (!m_process.waitForStarted(5000))
            return false;
        // waitForStarted() only tells that the program runs, not that it listens. Connecting until
        // a connection is accepted closes that gap, so a client started right after a true result
        // does not run into a refused connection. Each try takes at most 200 ms.
        return QTest::qWaitFor([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        }, TestSupport::ScaledMs(5000));
    }

    // Declared before m_process and so destroyed after it: the configuration, the secrets and the
    // default module folder outlive the process that uses them.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_moduleDir;
    quint16 m_port = 0;
};


// Runs one test function of this program again inside a private network and mount namespace
// with the loopback up: as root directly, otherwise in a user namespace of its own where this
// user is root. Skips when namespaces are refused here.
void runInNamespace(const char* function)
{
    // QVERIFY and QSKIP return only from this helper. Callers therefore write "return
    // runInNamespace(...)" as their first step, so that the parent does nothing of the test's body
    // itself. The child is this same binary with the function's name as its argument, so it runs
    // initTestCase() and that one function.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(NamespaceFlag, "1");
    const bool root = ::geteuid() == 0;
    if (!root)
        env.insert(UserNamespaceFlag, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A fresh network namespace has its loopback down, and the local connections of the tests
    // would fail, hence the ip call. The path and the function name go in as $0 and $1, so spaces
    // in them do no harm. exec puts the test program in the shell's place, so its exit code is the
    // one seen here.
    child.start("unshare", {root ? "-nm" : "-Urnm", "sh", "-c", "ip link set lo up && exec \"$0\" \"$1\"",
                            QCoreApplication::applicationFilePath(), QString::fromLatin1(function)});
    QVERIFY(child.waitForStarted(TestSupport::ScaledMs(5000)));
    // Before scaling this stays under the five minutes Qt Test allows a test function by default,
    // so a child that hangs gives an ordinary failure here and not an aborted program.
    QVERIFY(child.waitForFinished(TestSupport::ScaledMs(280000)));
    const QByteArray output = child.readAll();
    // A failed child without a single Qt Test result line never got as far as the tests: unshare,
    // sh or ip gave up. That is a matter of the machine and becomes a skip. As soon as a PASS or
    // FAIL line is there, the exit code is taken seriously below.
    if (child.exitCode() != 0 && !output.contains("PASS   : ") && !output.contains("FAIL!  : "))
        QSKIP(qPrintable("private namespaces refused here: " + QString::fromUtf8(output.left(300))));
    // A skipped test ends with exit code 0, so without this step the parent would report a pass
    // for something that did not run. The class name is part of the searched text and has to
    // follow if the class is renamed. The child's reason is passed on, cut to 300 bytes.
    if (output.contains(QByteArray("SKIP   : TestDbTools::") + function))
        QSKIP(qPrintable(QString::fromUtf8(output.mid(output.indexOf("SKIP")).left(300))));
    // The child's whole output becomes the failure message, as its own report is not seen anywhere
    // else.
    QVERIFY2(child.exitCode() == 0, output.constData());
}

// Both dialogs write to the same log widget in each of their modes, restore and file manager
// included. findChild() gives null when there is no such widget, so this is only for a dialog that
// has one.
QString logText(QWidget* dialog)
{
    return dialog->findChild<QTextEdit*>("edBackupLog")->toPlainText();
}

// The built collector copied into `dir`, on its embedded database "db/REZE.FDB" there, serving
// P3 on `port`. SIGINT at the end lets it end its own children (gbak) before it goes.
struct CollectorRun
{
    QProcess process;
    // A fresh patched database in `dir` first, the collector on a free port.
    bool startOnNewDatabase(const QTemporaryDir& dir)
    {
        // The steps depend on each other and stop at the first that fails: "db/backup" brings "db"
        // with it, the database file needs "db", and the collector needs the file.
        // makePatchedDatabase() gives an empty text on success and the error otherwise. The
        // settings fields must have their values before this call, as start() writes them out.
        port = FreeTcpPort();
        return port != 0 && QDir().mkpath(dir.filePath("db/backup"))
            && FbTest::makePatchedDatabase(dir.filePath("db/REZE.FDB")).isEmpty() && start(dir, port);
    }
    // A monitoring client of the control GUI connected to it.
    bool connect(CP3MonitoringClient& client)
    {
        // start() only knows that the process runs. Whether the collector is ready shows here,
        // when the client gets its connection, which may take a while on a new database.
        client.connectToCollector(QStringLiteral("127.0.0.1:%1").arg(port), nullptr);
        if (QTest::qWaitFor([&] { return client.isConnected(); }, TestSupport::ScaledMs(60000)))
            return true;
        // The caller's QVERIFY only says that connecting failed, so the end of the collector's
        // output goes to the test log. Reading takes it out of the process buffer, and a later
        // readAll() gives only what came after.
        qWarning().noquote() << process.readAll().right(3000);
        return false;
    }
    // 0 until start() has been called. connect() uses it, so it makes sense only afterwards.
    quint16 port = 0;
    // Lines of the [MAIN] group besides the test's own, and groups after the test's own, set
    // before start; the port of its own trap receiver.
    QString moreMain;
    // Added to the settings after all placeholders are filled, so a percent sign in it is
    // harmless. It must begin with a group header of its own, otherwise its lines would fall into
    // [P3].
    QString moreGroups;
    // Two collectors in one network cannot share this port, so the pair test gives its standby
    // another one.
    quint16 trapPort = 1162;
    // The database server ("" the embedded engine) and its login.
    QString dbServer;
    // The embedded engine takes the user name and does not check the password, which is why
    // dbRows() gets by with an empty one there. With a database server both are replaced by that
    // server's own login.
    QString dbLogin = QStringLiteral("SYSDBA");
    QString dbPassword = QStringLiteral("chosen");
    bool start(const QTemporaryDir& dir, quint16 p3Port)
    {
        port = p3Port;
        // Each arg() fills the lowest placeholder left: file, P3 port, moreMain and trap port go
        // to %1 to %4, and the last call fills %5 to %7 in one go. moreMain stands directly before
        // "[DB]", so each of its lines has to end in a newline, and a percent sign followed by a
        // digit in it would be filled by a later value.
        const QString settings = QStringLiteral("[MAIN]\nLogLevel=12\nTrapACLs=\n%3[DB]\nServer=%5\nFile=%1\nLogin=%6\nPassword=%7\n"
                                                "[TRAP]\nForwardPort=%4\n[P3]\nPort=%2\n")
                                     .arg(dir.filePath("db/REZE.FDB"))
                                     .arg(p3Port)
                                     .arg(moreMain)
                                     .arg(trapPort)
                                     .arg(dbServer, dbLogin, dbPassword)
                                 + moreGroups;
        QFile conf(dir.filePath("status-collector.conf"));
        // QFile::copy() does not overwrite, so a second start in the same folder returns false.
        // The copy keeps the execute permission of the built program. The settings lie beside it
        // under its own name, and the working directory is the same folder.
        if (!QFile::copy(STATUS_COLLECTOR_BINARY, dir.filePath("status-collector")) || !conf.open(QIODevice::WriteOnly)
            || conf.write(settings.toUtf8()) < 0)
            return false;
        // Without closing, the settings could still sit in the buffer of QFile while the collector
        // already reads an empty file.
        conf.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(dir.path());
        process.start(dir.filePath("status-collector"), {"--run"});
        return process.waitForStarted(TestSupport::ScaledMs(10000));
    }
    // Also runs when a QVERIFY has left the test early, so no collector stays behind. The folder
    // passed to start() must outlive this object, because the collector still works in it while it
    // stops.
    ~CollectorRun()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGINT);
        if (!process.waitForFinished(20000)) {
            // What its own stop would have removed: its evaluator's folder.
            const QStringList folders = TestSupport::EvaluatorFoldersOf(process.processId());
            // The folders are looked up before the kill because QProcess gives 0 as process id
            // once the child has ended, and they are removed after it so that nothing writes to
            // them any more.
            process.kill();
            process.waitForFinished(TestSupport::ScaledMs(5000));
            TestSupport::RemoveFolders(folders);
        }
    }
};

// The rows a query gives on a connection of its own to a database file (embedded, beside the
// collector that runs on it), each row its values in order; a statement that fails gives none.
QList<QVariantList> dbRows(const QString& file, const QString& sql, QString* error = nullptr, const QString& password = QString())
{
    // Qt keeps connections in a program-wide list by name, and adding a name again replaces the
    // older connection. Counting gives each call a name of its own.
    static int serial = 0;
    const QString name = QStringLiteral("dbtools-check-%1").arg(++serial);
    QList<QVariantList> rows;
    {
        // The inner block ends before removeDatabase(). The QSqlDatabase and QSqlQuery objects
        // must be gone by then, or Qt warns that the connection is still in use. The values in
        // `rows` are copies and survive it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(file);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(password);
        // A transaction of its own, committed: the driver leaves a procedure's work uncommitted.
        if (db.open() && db.transaction()) {
            QSqlQuery query(db);
            // A statement without a result set, such as an insert, skips the loop and returns no
            // rows although it worked. Callers that run such statements have to look at `error`,
            // which is written only on a failure. The limit of 10000 rows keeps a runaway query
            // from filling the memory.
            if (query.exec(sql)) {
                // A statement's result set (a procedure's output) is read once.
                while (query.isSelect() && query.next() && rows.size() < 10000) {
                    QVariantList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i);
                    rows << row;
                }
            } else if (error) {
                *error = query.lastError().text();
            }
            // The query is finished first, so that no open result set stands in the way of the
            // commit. Each call has a new connection and transaction, so a test that polls with
            // this function sees what the collector has committed in the meantime.
            query.finish();
            db.commit();
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Shared by the row of the fake device, the parameter record and the unit's logic. The logic
// compares it as text, leading dot included, so all three must hold exactly the same spelling.
const char* const PositionStateOid = ".1.3.6.1.4.1.120312.3.1.1.0";

// The element 500 at the device's address: its unit 501 "works" for a polled state of 2 or
// more, and the indicator 700 over the same value says "state <n>", an alarm below 2.
QStringList MonitoredElement(quint16 devicePort)
{
    const QString oid = QLatin1String(PositionStateOid);
    // PHP text that the collector evaluates. A polled "3" gives intval 3 >= 2, so status 0 and the
    // text for a working unit. A polled "0" gives status 3 and the text for one that does not
    // work. monitoringStatusesAgainstCollector() expects exactly these numbers and texts.
    const QString unitLogic = QStringLiteral("foreach ($IN_DATA as $oid => $v) { if ($oid === '%1') { $up = intval($v['VALUE']) >= 2; "
                                             "compareStatus($v['RE'], $up ? 0 : 3, $up ? 'Позиция работает' : 'Позиция не работает', "
                                             "$v['RE_STATUS']); } }")
                                  .arg(oid);
    // Goes by the value alone and does not look at the OID. "3" gives status 0 with "state 3", "0"
    // gives status 2 with "state 0". Its failure status differs from the unit's 3, so a mix-up of
    // the two reports would be noticed.
    const QString indicatorLogic = QStringLiteral("foreach ($IN_DATA as $oid => $v) { $n = intval($v['VALUE']); "
                                                  "returnINDStatus($v['IND'], $n >= 2 ? 0 : 2, 'state ' . $n); }");
    // Both PHP texts are full of single quotes and go into SQL literals, where a quote is written
    // twice. The text is taken by value because replace() changes it in place.
    const auto quoted = [](QString text) { return text.replace(QLatin1Char('\''), QStringLiteral("''")); };
    // The order matters, as each statement is run and committed by itself. The types come before
    // the element, the element before its unit, and the procedure after the unit it is called for.
    // The last insert copies parameter numbers from the status rows of unit 501. If there are none
    // it inserts nothing and reports no error, so the test counts the result afterwards.
    return {
        "insert into tb_sys_element_types (se_type_id, se_type_desc) values (901, 'Position')",
        "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, "
        "is_trap_oid, method, timeout, retry_count, description) "
        "values (9101, '" + oid + "', 901, 1, 0, 1, 0, 'get', 1, 1, 'state')",
        "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 901, 'Position 1')",
        "insert into tb_ip_address (host_id, host_ip) values (500, '127.0.0.1')",
        QStringLiteral("insert into tb_snmp_comunity (se_id, comunity, port) values (500, 'tuxedo', %1)").arg(devicePort),
        "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (501, 1, 500, 0, 'Unit')",
        "execute procedure SNMP_RE_ELEMENT_CREATED(501)",
        "insert into tb_snmp_logic (se_type_id, logic_text) values (901, '" + quoted(unitLogic) + "')",
        "insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (1, 'State', '" + quoted(indicatorLogic) + "')",
        "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) values (700, 1, 500, 0, '')",
        "insert into tb_snmp_indicators (indicator_id, param_id) select 700, param_id from tb_snmp_param_statuses where re_id = 501",
    };
}

} // namespace

// The functions that need fixed ports, mounts or the embedded database check the namespace flag
// first. In the parent they do nothing but start the child, and the child runs the real body.
// m_fbSkip is filled only in that child, and any text in it means that the database tests are to
// be skipped.
class TestDbTools : public QObject
{
    Q_OBJECT

    QString m_fbSkip;

private slots:
    void initTestCase()
    {
        initControlGuiResources();
        qputenv("USER", "zedi-test");
        // The embedded engine is prepared only in the child, as the parent never opens a database
        // itself. When the preparation fails without giving a reason, a general text is put in,
        // because an empty m_fbSkip counts as usable.
        if (qEnvironmentVariableIsSet(NamespaceFlag) && (!FbTest::prepareEmbedded(&m_fbSkip) && m_fbSkip.isEmpty()))
            m_fbSkip = "embedded Firebird not usable";
    }

    void runnerSignals_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("collect");
        QTest::addColumn<QStringList>("expected");
        // The expected lists are in the notation of RunnerLog and must match entry by entry, the
        // order included. The line break of echo belongs to the output text.
        QTest::newRow("echo") << "/bin/echo" << QStringList{"hello"} << false
                              << QStringList{"started", "out:hello\n", "finished:0:0"};
        QTest::newRow("stderr and exit code") << "/bin/sh" << QStringList{"-c", "printf oops >&2; exit 3"} << false
                                              << QStringList{"started", "err:oops", "finished:3:0"};
        // The C++ text reaches printf as \000, so the child writes five bytes: a, b, NUL, c, d.
        // Only the two before the NUL arrive as text.
        QTest::newRow("text ends at NUL") << "/bin/sh" << QStringList{"-c", "printf 'ab\\000cd'"} << false
                                          << QStringList{"started", "out:ab", "finished:0:0"};
        // There is no "started" entry. The runner first reports an end with code -1 and status 1,
        // then error 0 (FailedToStart). The dialogs show their two messages in this same order.
        QTest::newRow("missing program") << "/nonexistent/zedi-prog" << QStringList{} << false
                                         << QStringList{"finished:-1:1", "error:0"};
        // Collect mode changes nothing here: the end comes in the form without data, as nothing
        // has run that could have given any.
        QTest::newRow("missing program, collect mode") << "/nonexistent/zedi-prog" << QStringList{} << true
                                                       << QStringList{"finished:-1:1", "error:0"};
        // Stdout gathered, stderr still passed on piece by piece.
        QTest::newRow("collect mode") << "/bin/sh" << QStringList{"-c", "printf 'a|b'; printf warn >&2"} << true
                                      << QStringList{"started", "err:warn", "collected:0:0:617c62"};
        // The signal with the data comes even when there is none, so a receiver in collect mode
        // can rely on it after a program that ran. The entry then ends in a bare colon.
        QTest::newRow("collect mode, no output") << "/bin/true" << QStringList{} << true
                                                 << QStringList{"started", "collected:0:0:"};
        // A child that asks a question (a sudo wanting a password) reads the end of its input.
        QTest::newRow("asks for input") << "/bin/sh" << QStringList{"-c", "read answer; echo \"read:$?\""} << false
                                        << QStringList{"started", "out:read:1\n", "finished:0:0"};
        // Here the error comes before the end, the other way round than for a missing program.
        // runnerSignals() replaces the middle field of the last entry before it compares:
        // "finished:139:1" would become "finished:11:1", so only the name, the status and the
        // order are really checked.
        QTest::newRow("crash") << "/bin/sh" << QStringList{"-c", "kill -SEGV $$"} << false
                               << QStringList{"started", "error:1", "finished:11:1"};
    }

    void runnerSignals()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, collect);
        QFETCH(QStringList, expected);
        ScriptRunner runner(program, arguments, QDir::tempPath(), nullptr);
        runner.collectOutput = collect;
        RunnerLog log(&runner);
        runner.start();
        QTRY_VERIFY_WITH_TIMEOUT(log.finished(), TestSupport::ScaledMs(5000));
        // finished() may already be true while an entry is still to come: a missing program logs
        // "error:0" after its end. Waiting for the expected number of entries covers that, and the
        // comparison of the full lists below catches a wrong one.
        QTRY_COMPARE(log.events.size(), expected.size());
        // The crash's exit code is whatever the process layer reports; the order and status matter.
        if (QByteArray(QTest::currentDataTag()) == "crash")
            log.events.last() = log.events.last().section(':', 0, 0) + ":11:" + log.events.last().section(':', 2);
        QCOMPARE(log.events, expected);
        QVERIFY(!runner.isRunning());
    }

    void runnerWorkingDirectoryAndCommandChange()
    {
        QTemporaryDir dir;
        ScriptRunner runner("/bin/echo", {"first"}, QString(), nullptr);
        RunnerLog log(&runner);
        // Replaces everything the constructor was given, program, arguments and folder. If any of
        // the old command were left, the output would hold "first" and not a path.
        runner.setCommand("/bin/pwd", {}, dir.path());
        runner.start();
        QTRY_VERIFY(log.finished());
        // The temporary folder may be reached through a symbolic link while pwd prints the real
        // path, so the expected path is resolved first.
        QCOMPARE(log.events.at(1), "out:" + QFileInfo(dir.path()).canonicalFilePath() + "\n");
        // A second run of the same runner.
        log.events.clear();
        runner.start();
        QTRY_VERIFY(log.finished());
        QCOMPARE(log.events.first(), QStringLiteral("started"));
    }

    void stopKillsChildIgnoringTerm()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath("term");
        // The shell ignores SIGTERM and so does the sleep it becomes.
        ScriptRunner runner("/bin/sh", {"-c", "trap '' TERM; echo up; exec sleep 30"}, QString(), nullptr);
        RunnerLog log(&runner);
        runner.start();
        // The trap is in place only once "up" has been printed. A stop before that could end the
        // shell with the plain SIGTERM and the test would measure nothing. An ignored signal stays
        // ignored across exec, and the sleep keeps the shell's process id, so the final kill hits
        // it and leaves no orphan.
        QTRY_VERIFY(log.events.contains("out:up\n"));
        QElapsedTimer clock;
        clock.start();
        // stop() blocks: it asks with SIGTERM, waits about three seconds and then kills. The
        // limits below hold both sides of this. Less than 2900 ms would mean the child was given
        // no time, 6000 ms or more that the kill came too late.
        runner.stop();
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 2900 && took < 6000, qPrintable(QString::number(took)));
        QVERIFY(!runner.isRunning());
        // Nothing after stop(), not even for a later run.
        runner.start();
        // The event loop needs to run for late signals to be delivered. Without this pause the
        // comparison would pass even if the runner did report something.
        QTest::qWait(300);
        QCOMPARE(log.events, (QStringList{"started", "out:up\n"}));
    }

    void deletingRunnerTerminatesChildSilently()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath("term");
        // With sh -c the first argument after the script text is $0, here the marker file. The
        // shell runs a trap only when its current command has ended, so it loops over short
        // sleeps. A single long sleep would hold the handler back beyond the runner's patience.
        auto* runner = new ScriptRunner("/bin/sh",
                                        {"-c", "trap 'echo x > \"$0\"; exit 0' TERM; echo up; while :; do sleep 0.05; done",
                                         marker},
                                        QString(), nullptr);
        RunnerLog log(runner);
        runner->start();
        QTRY_VERIFY(log.events.contains("out:up\n"));
        QElapsedTimer clock;
        clock.start();
        // The destructor ends the child and waits for it, so the marker that the handler writes
        // must exist as soon as delete returns. The log lives longer than the runner here, and
        // would therefore catch a signal sent during destruction.
        delete runner;
        QVERIFY(clock.elapsed() < 2900);  // ended by SIGTERM, not by the kill
        QVERIFY(QFile::exists(marker));
        QCOMPARE(log.events, (QStringList{"started", "out:up\n"}));
    }

    void rsyncCommandLine_data()
    {
        QTest::addColumn<QString>("remotePath");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QStringList>("arguments");
        // rsync takes the source first and the target last, so the direction shows only in the
        // order of the two: a download has the URL first, an upload has it last.
        QTest::newRow("download") << "reze1.fbk.xz" << "collector" << 5 << false
                                  << QStringList{"-avz", "--compress-level=5", "rsync://collector@10.0.0.5/bk/reze1.fbk.xz", "/media/D"};
        QTest::newRow("upload") << "reze1.fbk.xz" << "collector" << 5 << true
                                << QStringList{"-avz", "--compress-level=5", "/media/D", "rsync://collector@10.0.0.5/bk/reze1.fbk.xz"};
        // An empty remote path leaves the URL ending in a slash, which names the top of the
        // module. Level 0 is passed on like any other level and not dropped as if it were unset.
        QTest::newRow("module top, level 0") << "" << "collector" << 0 << true
                                             << QStringList{"-avz", "--compress-level=0", "/media/D", "rsync://collector@10.0.0.5/bk/"};
        // "%2" in a user name must arrive unchanged. Building the URL with chained arg() calls
        // would put the next value into it.
        QTest::newRow("placeholder in a value") << "f" << "u%2" << 9 << false
                                                << QStringList{"-avz", "--compress-level=9", "rsync://u%2@10.0.0.5/bk/f", "/media/D"};
    }

    void rsyncCommandLine()
    {
        QFETCH(QString, remotePath);
        QFETCH(QString, user);
        QFETCH(int, level);
        QFETCH(bool, upload);
        QFETCH(QStringList, arguments);
        // The password is given to the runner but occurs in none of the expected argument lists.
        // Where it goes is checked in rsyncTransfersWithDaemon().
        rsyncRunner runner("/media/D", "10.0.0.5", "bk", remotePath, user, "907318", level, upload, nullptr);
        QCOMPARE(runner.program(), QStringLiteral("rsync"));
        QCOMPARE(runner.arguments(), arguments);
        QVERIFY(runner.workingDirectory().isEmpty());
    }

    // Upload and download through a recording wrapper in front of the real rsync: the password
    // travels only in the environment.
    void rsyncTransfersWithDaemon()
    {
        if (QStandardPaths::findExecutable("rsync").isEmpty())
            QSKIP("rsync is not installed");
        // The real program is looked up, and the daemon started, before the recording wrapper
        // exists. From then on the plain name leads to the wrapper, which must call the real one
        // by its full path or it would call itself.
        const QString realRsync = QStandardPaths::findExecutable("rsync");
        RsyncDaemon daemon;
        QVERIFY(daemon.start());
        CguiTest::FakeTools tools;
        // The wrapper appends, so the two files gather all three transfers, the one with the wrong
        // password included. exec hands over to the real rsync with the same arguments, so output
        // and exit code are its own.
        QVERIFY(tools.writeScript("rsync", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + tools.path("rsync.argv").toUtf8()
                                               + "'\nenv >> '" + tools.path("rsync.env").toUtf8() + "'\nexec '"
                                               + realRsync.toUtf8() + "' \"$@\"\n"));
        QTemporaryDir local;
        const QByteArray content(70000, 'z');
        QVERIFY(writeFile(local.filePath("reze20240102030405.fbk.xz"), content));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(daemon.port());

        QStringList texts;
        // Runs one transfer to its end and gives its last log entry, or "timeout". All text of the
        // runs is also gathered in `texts`, which is searched for the password at the end.
        auto run = [&](rsyncRunner* runner) {
            RunnerLog log(runner);
            QObject::connect(runner, &ScriptRunner::outputDataAvailable, [&](const QString& t) { texts << t; });
            QObject::connect(runner, &ScriptRunner::errorDataAvailable, [&](const QString& t) { texts << t; });
            runner->start();
            const bool done = QTest::qWaitFor([&] { return log.finished(); }, TestSupport::ScaledMs(20000));
            return done ? log.events.last() : QString("timeout");
        };
        // The empty remote path uploads to the top of the module, where the file keeps its own
        // name. The bytes are then compared on the daemon's side, so an exit code of 0 alone is
        // not enough.
        rsyncRunner up(local.filePath("reze20240102030405.fbk.xz"), host, "bk", QString(), "collector", "907318", 5, true,
                       nullptr);
        QCOMPARE(run(&up), QStringLiteral("finished:0:0"));
        QFile uploaded(daemon.moduleDir() + "/reze20240102030405.fbk.xz");
        QVERIFY(uploaded.open(QIODevice::ReadOnly));
        QCOMPARE(uploaded.readAll(), content);

        QTemporaryDir drive;
        rsyncRunner down(drive.path(), host, "bk", "reze20240102030405.fbk.xz", "collector", "907318", 5, false, nullptr);
        QCOMPARE(run(&down), QStringLiteral("finished:0:0"));
        QCOMPARE(QFileInfo(drive.filePath("reze20240102030405.fbk.xz")).size(), qint64(content.size()));

        // A wrong password is rsync's own failure: a non-zero exit code.
        rsyncRunner wrong(drive.path(), host, "bk", "reze20240102030405.fbk.xz", "collector", "bad", 5, false, nullptr);
        QVERIFY(run(&wrong) != QStringLiteral("finished:0:0"));

        QFile argv(tools.path("rsync.argv"));
        QVERIFY(argv.open(QIODevice::ReadOnly));
        const QByteArray arguments = argv.readAll();
        QVERIFY(arguments.contains("rsync://collector@" + host.toUtf8() + "/bk/"));
        // Other users of a machine can usually see the arguments of a process, so the password
        // must not be among them. rsync reads it from RSYNC_PASSWORD, and the check of the
        // environment below shows that it does travel that way.
        QVERIFY(!arguments.contains("907318"));
        QFile env(tools.path("rsync.env"));
        QVERIFY(env.open(QIODevice::ReadOnly));
        QVERIFY(env.readAll().contains("RSYNC_PASSWORD=907318\n"));
        QVERIFY(!texts.join('\n').contains("907318"));
    }

    // The URL without a port reaches the daemon on rsync's own port, in a private network.
    void rsyncPortlessUrl()
    {
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("rsyncPortlessUrl");
        if (QStandardPaths::findExecutable("rsync").isEmpty())
            QSKIP("rsync is not installed");
        if (qEnvironmentVariableIsSet(UserNamespaceFlag))
            QSKIP("an rsync daemon run as root cannot switch groups in a user namespace: run as root");
        RsyncDaemon daemon;
        // Ports below 1024 are reserved for root, and the host may have a daemon of its own on
        // this one. Being root in a private network settles both.
        QVERIFY(daemon.start(873));
        QVERIFY(writeFile(daemon.moduleDir() + "/abcd.fbk", "data"));
        QTemporaryDir drive;
        rsyncRunner down(drive.path(), "127.0.0.1", "bk", "abcd.fbk", "collector", "907318", 5, false, nullptr);
        RunnerLog log(&down);
        down.start();
        QTRY_VERIFY_WITH_TIMEOUT(log.finished(), TestSupport::ScaledMs(20000));
        QCOMPARE(log.events.last(), QStringLiteral("finished:0:0"));
        QVERIFY(QFile::exists(drive.filePath("abcd.fbk")));
    }

    void localBackupThroughSudo()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        CguiTest::FakeTools tools;
        // The fake sudo simply runs what it is given and keeps a record of each call, so the
        // script really runs, only without a change of user.
        QVERIFY(tools.setBehaviour("sudo", "exec \"$@\""));
        const QString scripts = program.dir() + "/scripts/";
        QDir().mkpath(scripts);
        QVERIFY(writeFile(scripts + "fdb_backup_v2.sh", "#!/bin/sh\necho \"backup in $(pwd)\"\necho progress >&2\n", true));
        // Written before the dialog is made, so the dialog finds these folders from the start.
        // They end in a slash, as the expected script path is simply folder plus file name.
        program.writeConfig("control-gui.conf", ("[MAIN]\nDbScriptsFolder=" + scripts + "\nDbBackupFolder=" + program.dir()
                                                 + "/bk/\nDbRestoreFolder=" + program.dir() + "/restore/\n").toUtf8());
        dbtools dialog(nullptr);
        dialog.show();
        QCOMPARE(dialog.mode(), 0);
        auto* tabs = dialog.findChild<QTabWidget*>("tabsMain");
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Резервное копирование БД"));
        QVERIFY(!dialog.findChild<QToolButton*>("btBackupTerminate")->isVisible());

        dialog.findChild<QToolButton*>("btBackupStart")->click();
        // The closing line is waited for, so the text read afterwards is complete. The script's
        // output and its error output come through separate pipes, so the test asks only that both
        // are there and not which one is first.
        QTRY_VERIFY(logText(&dialog).contains(QStringLiteral("\nCкрипт завершен. Код 0, статус 0.\n")));
        const QString log = logText(&dialog);
        QVERIFY2(log.startsWith(QStringLiteral("\nCкрипт запущен\n")), qPrintable(log));
        // The script prints its working directory, and this shows that it was run in the scripts
        // folder.
        QVERIFY(log.contains("backup in " + QFileInfo(scripts).canonicalFilePath()));
        QVERIFY(log.contains("progress"));
        // One call with the full path of the script and no further arguments, so the list of calls
        // has exactly one entry.
        QCOMPARE(tools.calls("sudo"), QStringList{scripts + "fdb_backup_v2.sh"});
        QVERIFY(dialog.findChild<QToolButton*>("btBackupStart")->isEnabled());
        QVERIFY(dialog.findChild<QTextEdit*>("edBackupLog")->textInteractionFlags() & Qt::TextSelectableByMouse);
        CguiTest::writeScreenshot(&dialog, "dbtools-backup.png");

        // Closing while nothing runs asks nothing.
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void localBackupWithoutSudo()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        program.writeConfig("control-gui.conf", "[MAIN]\nSudoProgram=/nonexistent/sudo\n");
        dbtools dialog(nullptr);
        dialog.show();
        dialog.findChild<QToolButton*>("btBackupStart")->click();
        // The error line is the later of the two, as the runner reports the end (-1, status 1)
        // before the error 0. Once it is there, the line checked next must be there too. The start
        // button has to be free again after a failed start, or the dialog would have to be
        // reopened for another try.
        QTRY_VERIFY(logText(&dialog).contains(QStringLiteral("Ошибка выполнения скрипта 0.")));
        QVERIFY(logText(&dialog).contains(QStringLiteral("Cкрипт завершен. Код -1, статус 1.")));
        QVERIFY(dialog.findChild<QToolButton*>("btBackupStart")->isEnabled());
    }

    // Restore: the restore folder is emptied and the chosen copy put there before the script runs.
    void localRestore()
    {
        // Needs a namespace for the bind mount below: it takes root rights, and a mount left over
        // by a failed check vanishes together with the namespace.
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("localRestore");
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        CguiTest::FakeTools tools;
        QVERIFY(tools.setBehaviour("sudo", "exec \"$@\""));
        const QString scripts = program.dir() + "/scripts/", bk = program.dir() + "/bk/", restore = program.dir() + "/restore/";
        for (const QString& d : {scripts, bk + "sub", restore})
            QDir().mkpath(d);
        // Lists the restore folder at the moment the script runs, which shows that the copy was in
        // place by then. It finds the folder from its own path, so "scripts" and "restore" must
        // stay side by side.
        QVERIFY(writeFile(scripts + "fdb_restore.sh", "#!/bin/sh\nls \"$(dirname \"$0\")/../restore\"\n", true));
        QVERIFY(writeFile(bk + "reze20240102030405.fbk.xz", "copy"));
        QVERIFY(writeFile(bk + "notes.txt", "x"));
        QVERIFY(writeFile(restore + "Old.fbk", "old"));
        program.writeConfig("control-gui.conf", ("[MAIN]\nDbScriptsFolder=" + scripts + "\nDbBackupFolder=" + bk
                                                 + "\nDbRestoreFolder=" + restore + "\n").toUtf8());
        dbtools dialog(nullptr);
        // The mode is set before the dialog is shown and leaves the restore page as the only one.
        // There is no separate restore log: the messages go to the widget that logText() reads.
        dialog.setMode(1);
        dialog.show();
        auto* tabs = dialog.findChild<QTabWidget*>("tabsMain");
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Восстановление БД из резервной копии"));
        QVERIFY(!dialog.findChild<QPlainTextEdit*>("edRestoreLog"));
        auto* tree = dialog.findChild<QTreeView*>("treeBackups");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        // QFileSystemModel reads folders in the background, so the rows have to be waited for. The
        // backup folder has three entries, and notes.txt is the one that is not offered.
        QTRY_COMPARE(model->rowCount(tree->rootIndex()), 2);  // the folder and the .xz file
        auto* start = dialog.findChild<QToolButton*>("btRestoreStart");
        // A folder can be selected but not restored, so the button stays off until a backup file
        // is chosen.
        tree->setCurrentIndex(model->index(bk + "sub"));
        QVERIFY(!start->isEnabled());
        tree->setCurrentIndex(model->index(bk + "reze20240102030405.fbk.xz"));
        QVERIFY(start->isEnabled());

        // A file of the restore folder that cannot be removed (a mount point): no script.
        QVERIFY(writeFile(restore + "stale.fbk", "stale"));
        // A file that is a mount point cannot be removed, not even by root, for whom plain file
        // permissions would be no obstacle. That makes it a dependable way to get a failed
        // removal.
        QCOMPARE(QProcess::execute("mount", {"--bind", "/dev/null", restore + "stale.fbk"}), 0);
        start->click();
        // Read right after the click without waiting: the emptying of the folder is done inside
        // the click itself. Only the script runs in the background.
        QString log = logText(&dialog);
        QVERIFY2(log.contains(QStringLiteral("Для восстановления выбран файл reze20240102030405.fbk")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("\n  файл Old.fbk удален")));
        QVERIFY(log.contains(QStringLiteral("\n  файл stale.fbk не может быть удален!")));
        QVERIFY(log.contains(QStringLiteral("Восстановление не запущено")));
        // Gives a script started in spite of the failed removal time to show up. Without the pause
        // the empty list of calls would prove little.
        QTest::qWait(200);
        QVERIFY(tools.calls("sudo").isEmpty());
        QVERIFY(!logText(&dialog).contains(QStringLiteral("Cкрипт запущен")));
        QVERIFY(start->isEnabled());

        // With the folder emptied the copy lands there and the restore script runs on it.
        QCOMPARE(QProcess::execute("umount", {restore + "stale.fbk"}), 0);
        start->click();
        QTRY_VERIFY(logText(&dialog).contains(QStringLiteral("Cкрипт завершен. Код 0, статус 0.")));
        log = logText(&dialog);
        QVERIFY(log.contains(QStringLiteral("Подготовка файла резервной копии...OK")));
        QCOMPARE(tools.calls("sudo"), QStringList{scripts + "fdb_restore.sh"});
        // Exactly one file is left, so the stale file, removable again after the unmount, has gone
        // and nothing but the chosen copy was put there.
        QCOMPARE(QDir(restore).entryList(QDir::Files), QStringList{"reze20240102030405.fbk.xz"});
        QVERIFY(log.endsWith(QStringLiteral("reze20240102030405.fbk.xz\n\nCкрипт завершен. Код 0, статус 0.\n")));
        CguiTest::writeScreenshot(&dialog, "dbtools-restore.png");
    }

    void remoteToolsWithoutCollector()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        // No client at all stands for switched-off monitoring. The dialog must still open and take
        // clicks: it says why nothing happens and sends no record of a backup, as none was asked
        // for.
        dbtoolsremote backup(nullptr, nullptr);
        backup.show();
        QCOMPARE(backup.findChild<QTabWidget*>("tabsMain")->count(), 1);
        QSignalSpy records(&backup, &dbtoolsremote::monitoringMessage);
        backup.findChild<QToolButton*>("btBackupStart")->click();
        QVERIFY(logText(&backup).contains(QStringLiteral("Подсистема мониторинга отключена")));
        QVERIFY(logText(&backup).startsWith("\n"));
        QCOMPARE(records.count(), 0);

        dbtoolsremote restore(nullptr, nullptr);
        restore.setMode(1);
        auto* tree = restore.findChild<QTreeWidget*>("treeBackups");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Подсистема мониторинга отключена"));
        restore.findChild<QToolButton*>("btRestoreStart")->click();  // disabled: nothing
        // Operation reports of jobs started elsewhere are shown all the same.
        restore.onDB_BackupOperationStatus("/backup/reze20240102030405.fbk", P3Protocol::DbOperationType(0),
                                           P3Protocol::DbOperationStatus(0));
        // The time comes from the file name: "reze20240102030405.fbk" is read as year 2024, month
        // 01, day 02 and 03:04:05, and shown day first. A report that an operation has started
        // also locks the controls, even in a dialog that did not start it.
        QVERIFY(logText(&restore).contains(QStringLiteral("Резервное копирование '02.01.2024 03:04:05': процесс стартовал")));
        QVERIFY(!restore.findChild<QWidget*>("widgetRestoreToolbar")->isEnabled());
        // A refused option write (the main window's event list reports it) neither writes here
        // nor releases the controls of the running job.
        const QString running = logText(&restore);
        restore.onDB_BackupOperationStatus("ScanInterval: вне диапазона", P3Protocol::dbOpOptionRefused,
                                           P3Protocol::dbStStartFailed);
        QCOMPARE(logText(&restore), running);
        QVERIFY(!restore.findChild<QWidget*>("widgetRestoreToolbar")->isEnabled());
        QVERIFY(!restore.findChild<QWidget*>("widgetBackupToolbar")->isEnabled());
        restore.onDB_BackupOperationStatus("/backup/reze20240102030405.fbk", P3Protocol::DbOperationType(3),
                                           P3Protocol::DbOperationStatus(3));
        // The operation code 3 has no wording here and is shown as its number. The end of the
        // operation, though it failed, frees the controls again, otherwise they would stay locked
        // after any failed job.
        QVERIFY(logText(&restore).contains(QStringLiteral("3 '02.01.2024 03:04:05': процесс завершен с ошибками")));
        QVERIFY(restore.findChild<QWidget*>("widgetRestoreToolbar")->isEnabled());
        P3Protocol::P3DBStatus st;
        st.state = P3Protocol::dbsRegeneration;
        st.detail = 7;
        restore.onDB_StatusChanged(st);
        QVERIFY(logText(&restore).contains(QStringLiteral("Регенерация: 7")));
        // A list nobody asked for is ignored.
        restore.onDB_BackupList("reze20240102030405.xz|1");
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Подсистема мониторинга отключена"));
    }

    void collectorFileNames_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("fetched");
        // The collector lists names without ".fbk", and the file on disk has it. It is put in
        // before a final ".xz", added at the end of a plain name, and not added a second time when
        // it is there already.
        QTest::newRow("packed") << "reze20240102030405.xz" << "reze20240102030405.fbk.xz";
        QTest::newRow("plain") << "reze20240102030405" << "reze20240102030405.fbk";
        QTest::newRow("already .fbk") << "abcd.fbk" << "abcd.fbk";
    }

    void collectorFileNames()
    {
        QFETCH(QString, listed);
        QFETCH(QString, fetched);
        QCOMPARE(dbtoolsremote::collectorFileName(listed), fetched);
    }

    // Drives through the fake mount program: listing, mounting, a failed mount and its record.
    void fileManagerDrives()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        CguiTest::FakeTools tools;
        // These two globals fill the last two fields of the records, so the expected text below
        // ends in "tech|42".
        currentUserName = "tech";
        currentUserId = 42;
        // Mounted some folders down, as under /run/media/<user>/: the path is shown from the name on.
        QTemporaryDir mounts;
        const QDir media(mounts.filePath("run/media/tech/BACKUP-1"));
        const QString driveName = media.dirName();
        QVERIFY(QDir().mkpath(media.filePath("db")));
        QVERIFY(writeFile(media.filePath("db/reze20240102030405.fbk"), "x"));
        QVERIFY(writeFile(media.filePath("db/readme.txt"), "x"));
        const QString listing = tools.path("drives");
        // The fields are device, name and mount point. The first line is a mounted drive. The
        // second has no mount point. The third has no device and is passed over. The fourth has
        // the device alone and gets the last part of its path as its name. Four lines therefore
        // give the three entries that are waited for.
        QVERIFY(writeFile(listing, ("/dev/sdb1|" + driveName + "|" + media.path() + "\n/dev/sdc1|BACKUP|\n|skipped|/x\n/dev/sdd1\n").toUtf8()));
        // "mount" fails with exit code 32, "list" prints the file, and both are told apart by the
        // first argument alone.
        QVERIFY(tools.setBehaviour("zedimounter", "case \"$1\" in list) cat '" + listing.toUtf8()
                                                      + "';; mount) exit 32;; esac"));
        dbtoolsremote dialog(nullptr, nullptr);
        dialog.setMode(2);
        dialog.show();
        auto* flash = dialog.findChild<QComboBox*>("cbFlash");
        QVERIFY(!flash->isEnabled());
        dialog.runFlashMounter("list", QString());
        QTRY_COMPARE(flash->count(), 3);
        // The expected text ends in a space because the empty drive name is still passed on as a
        // second argument.
        QCOMPARE(tools.calls("zedimounter"), QStringList{"list "});
        QCOMPARE(flash->itemText(0), driveName);
        QCOMPARE(flash->itemData(0).toString(), media.path());
        // The device alone: not mounted, not a folder named by the device path.
        QCOMPARE(flash->itemText(2), QStringLiteral("sdd1"));
        QCOMPARE(flash->itemData(2).toString(), QString());
        QVERIFY(logText(&dialog).contains(QStringLiteral("zedimounter list: Процесс завершен, код 0, статус 0")));

        auto* tree = dialog.findChild<QTreeView*>("treeFlash");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        QVERIFY(model && tree->isEnabled());
        QVERIFY(dialog.findChild<QToolButton*>("btPull")->isEnabled());
        // isHidden() asks only whether the widget itself was hidden. isVisible() would also depend
        // on the page and window around it.
        QVERIFY(dialog.findChild<QToolButton*>("btFlashMount")->isHidden());
        // The model loads a folder only on demand, so fetchMore() asks for it and the row count is
        // waited for.
        const QModelIndex dbFolder = model->index(media.filePath("db"));
        model->fetchMore(dbFolder);
        QTRY_COMPARE(model->rowCount(dbFolder), 1);  // readme.txt is hidden
        tree->setCurrentIndex(model->index(media.filePath("db/reze20240102030405.fbk")));
        QCOMPARE(dialog.findChild<QLineEdit*>("edFlashPath")->text(), driveName + "/db/reze20240102030405.fbk");
        dialog.findChild<QToolButton*>("btFlashRoot")->click();
        QCOMPARE(dialog.findChild<QLineEdit*>("edFlashPath")->text(), driveName);

        // The drive without a mount point: only the mount button.
        flash->setCurrentIndex(1);
        QVERIFY(!tree->isEnabled());
        QVERIFY(!dialog.findChild<QToolButton*>("btPull")->isEnabled());
        QVERIFY(!dialog.findChild<QToolButton*>("btPush")->isEnabled());
        QVERIFY(!dialog.findChild<QToolButton*>("btFlashMount")->isHidden());
        QSignalSpy records(&dialog, &dbtoolsremote::monitoringMessage);
        dialog.findChild<QToolButton*>("btFlashMount")->click();
        // The failed mount is told in a record and not in the dialog's log. Its fields are the
        // number 325, the drive, the text with exit code 32 and exit status 0, the user's name and
        // the user's number.
        QTRY_COMPARE(records.count(), 1);
        QCOMPARE(records.first().at(0).toString(),
                 QStringLiteral("325|BACKUP|ошибка подключения накопителя, код 32, статус 0|tech|42"));
        QVERIFY(!logText(&dialog).contains(QStringLiteral("ошибка подключения")));
        // The drives are listed again shortly after.
        QTRY_COMPARE(tools.calls("zedimounter"), (QStringList{"list ", "mount BACKUP", "list "}));
        // Listing again fills the box anew, so the choice goes back to the first drive and the
        // panel is usable again. A failed mount must not leave it locked.
        QTRY_COMPARE(flash->currentIndex(), 0);
        QTRY_VERIFY(dialog.findChild<QWidget*>("pFileman")->isEnabled());
    }

    void fileManagerMounterMissing()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        program.writeConfig("control-gui.conf", "[MAIN]\nMounterProgram=/nonexistent/zedimounter\n");
        dbtoolsremote dialog(nullptr, nullptr);
        dialog.setMode(2);
        QSignalSpy records(&dialog, &dbtoolsremote::monitoringMessage);
        dialog.runFlashMounter("mount", "BACKUP");
        // Compared without waiting: a program that cannot be started is reported while
        // runFlashMounter() is still running. Code -1 with status 1 is the runner's way to say so.
        QCOMPARE(records.count(), 1);
        QVERIFY(records.first().at(0).toString().startsWith(
            QStringLiteral("325|BACKUP|ошибка подключения накопителя, код -1, статус 1|")));
        const QString log = logText(&dialog);
        QVERIFY(log.indexOf(QStringLiteral("zedimounter mount: Процесс завершен, код -1, статус 1"))
                < log.indexOf(QStringLiteral("zedimounter mount: Ошибка процесса: 0")));
        // One more listing after 100 ms, which fails the same way and is not retried.
        QTRY_VERIFY(logText(&dialog).contains(QStringLiteral("zedimounter list: Ошибка процесса: 0")));
        // Three times the delay of the follow-up listing, so a dialog that kept retrying would
        // have written its message again by now.
        QTest::qWait(300);
        QCOMPARE(logText(&dialog).count(QStringLiteral("zedimounter list: Ошибка процесса")), 1);
    }

    // The collector's backup list, a backup and the file manager's transfers against the real
    // collector and an rsync daemon on rsync's own port, in a private network.
    // The options dialog's writes through the real collector: an option in its bounds is saved and
    // announced to the control GUI; a value past its bound and a name the dialog does not offer
    // are refused, and the control GUI's event line names the option and the reason.
    void optionWritesAgainstCollector()
    {
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("optionWritesAgainstCollector");
        if (!m_fbSkip.isEmpty())
            QSKIP(qPrintable(m_fbSkip));
        // The order of the declarations is the order of the clean-up in reverse: the client goes
        // first, then the collector is stopped, and its folder is removed last. The other
        // collector tests keep to the same order.
        QTemporaryDir collectorDir;
        CollectorRun collector;
        QVERIFY(collector.startOnNewDatabase(collectorDir));
        CP3MonitoringClient client;
        QVERIFY(collector.connect(client));
        QList<QPair<QString, QString>> options; // name and value of each announcement
        connect(&client, &CP3MonitoringClient::DB_OptionsChanged, this, [&](P3Protocol::P3DBOptions rec) {
            options << qMakePair(QString::fromUtf8(rec.name), QString::fromUtf8(rec.value));
        });
        QSignalSpy statuses(&client, &CP3MonitoringClient::DB_BackupOperationStatus);

        for (int round = 0; round < 2; ++round) {
            // 20 in the first round, 21 in the second. The value differs each time, so the second
            // announcement cannot be a leftover of the first.
            const QString count = QString::number(20 + round);
            options.clear();
            client.dbSaveOption(QStringLiteral("DB_BACKUP_COUNT"), count, QStringLiteral("int"));
            QVERIFY2(QTest::qWaitFor([&] { return !options.isEmpty(); }, TestSupport::ScaledMs(20000)),
                     collector.process.readAll().right(2000).constData());
            QCOMPARE(options.last(), qMakePair(QStringLiteral("DB_BACKUP_COUNT"), count));

            // Two kinds of refusal: a known option with a value under its lower bound, and a name
            // that may not be written at all. Both have to come back as the same kind of answer.
            for (const auto& refused : {qMakePair(QStringLiteral("DB_BACKUP_COUNT"), QStringLiteral("0")),
                                        qMakePair(QStringLiteral("TIMEZONE_DIFF"), QStringLiteral("3"))}) {
                statuses.clear();
                options.clear();
                client.dbSaveOption(refused.first, refused.second, QStringLiteral("int"));
                // The answer comes in through the event loop, which runs only inside wait(), so it
                // cannot slip by between the request and this line.
                QVERIFY(statuses.wait(TestSupport::ScaledMs(20000)));
                const QString text = statuses.last().at(0).toString();
                const auto operation = statuses.last().at(1).value<P3Protocol::DbOperationType>();
                const auto status = statuses.last().at(2).value<P3Protocol::DbOperationStatus>();
                QCOMPARE(int(status), int(P3Protocol::dbStStartFailed));
                // The text starts with the option's name and a colon, followed by the reason. The
                // main window puts its own words in front and leaves the text as it is.
                QVERIFY2(text.startsWith(refused.first + QStringLiteral(": ")), qPrintable(text));
                QCOMPARE(MainWindow::dbOperationLine(text, quint8(operation), int(status)),
                         QStringLiteral("Мониторинг: параметр не сохранен: ") + text);
                // A refused value must not be announced as if it had been saved.
                QCOMPARE(options.size(), 0);
            }
        }
    }

    // An element changed in one control program reaches the others through the real collector
    // (it tells every program but the one that asked); the asking program hears nothing of its
    // own change. Both ways, twice.
    void elementChangesAgainstCollector()
    {
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("elementChangesAgainstCollector");
        if (!m_fbSkip.isEmpty())
            QSKIP(qPrintable(m_fbSkip));
        QTemporaryDir collectorDir;
        CollectorRun collector;
        QVERIFY(collector.startOnNewDatabase(collectorDir));
        CP3MonitoringClient first, second;
        QList<QPair<CP3MonitoringClient*, QString>> heard;
        // Both programs are listened to under their own pointer, so an entry says who heard what.
        // "900/5" is element 900 with operation 5.
        for (CP3MonitoringClient* client : {&first, &second}) {
            connect(client, &CP3MonitoringClient::REMOTE_SEOperation, this, [&heard, client](int, uint se, uchar op) {
                heard << qMakePair(client, QStringLiteral("%1/%2").arg(se).arg(op));
            });
            QVERIFY(collector.connect(*client));
        }
        for (int round = 0; round < 2; ++round) {
            for (CP3MonitoringClient* asking : {&first, &second}) {
                CP3MonitoringClient* other = asking == &first ? &second : &first;
                heard.clear();
                const uint se = 900 + uint(round);
                asking->sendElementOperation(int(se), 5);
                QVERIFY2(QTest::qWaitFor([&] { return !heard.isEmpty(); }, TestSupport::ScaledMs(20000)),
                         collector.process.readAll().right(2000).constData());
                QCOMPARE(heard.first(), qMakePair(other, QStringLiteral("%1/5").arg(se)));
                // The other's change, then, is the first the asking program hears.
                heard.clear();
                other->sendElementOperation(int(se), 6);
                QVERIFY(QTest::qWaitFor([&] { return !heard.isEmpty(); }, TestSupport::ScaledMs(20000)));
                // The whole list is compared, not just its first entry. If the collector also sent
                // the asking program its own operation 5, that would arrive on the same connection
                // ahead of the 6 and stand in front of it here.
                QCOMPARE(heard, (QList<QPair<CP3MonitoringClient*, QString>>{qMakePair(asking, QStringLiteral("%1/6").arg(se))}));
            }
        }
    }

    // The statuses the real collector finds on a polled device reach the control GUI's monitoring
    // client as its database holds them: the unit's status and text, the element's status, the
    // indicator's status and value, and the journal entry each one names. The device's state
    // goes down and up again, twice.
    void monitoringStatusesAgainstCollector()
    {
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("monitoringStatusesAgainstCollector");
        if (!m_fbSkip.isEmpty())
            QSKIP(qPrintable(m_fbSkip));
        if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
            QSKIP("php is not installed");
        // Declared before the collector and so destroyed after it: the device keeps answering
        // until the polling has ended.
        FakeSnmpDevice device;
        device.addRow(QLatin1String(PositionStateOid), QStringLiteral("integer"), QStringLiteral("0"));
        if (!device.startForTest())
            QSKIP("the fake SNMP device does not come up here");

        QTemporaryDir collectorDir;
        const QString file = collectorDir.filePath("db/REZE.FDB");
        QVERIFY(QDir().mkpath(collectorDir.filePath("db/backup")));
        QCOMPARE(FbTest::makePatchedDatabase(file), QString());
        // The element is in the database before the collector starts, so it is there from the
        // collector's first look. dbRows() returns no rows for these statements, so only the error
        // text shows whether one failed.
        for (const QString& sql : MonitoredElement(device.port())) {
            QString error;
            dbRows(file, sql, &error);
            QVERIFY2(error.isEmpty(), qPrintable(sql + ": " + error));
        }
        // Catches the last statement of MonitoredElement(), which does nothing without an error
        // when the unit has no status row. The wait for the indicator would otherwise run into its
        // time limit without a hint at the cause.
        QCOMPARE(dbRows(file, "select indicator_id from tb_snmp_indicators i join tb_snmp_param_statuses p "
                              "on p.param_id = i.param_id where p.re_id = 501").size(), 1);
        CollectorRun collector;
        QVERIFY(collector.start(collectorDir, FreeTcpPort()));
        CP3MonitoringClient client;
        QVERIFY(collector.connect(client));
        // One shape for both kinds of report: `item` is the unit or the indicator. A report on an
        // indicator carries no status of the element, and -1 stands in its place.
        struct Heard
        {
            uint se, item;
            int seStatus, status;
            qulonglong logId;
            QString text;
        };
        QList<Heard> units, indicators;
        connect(&client, &CP3MonitoringClient::RE_StatusChanged, this,
                [&](uint se, uint re, uchar seStatus, uchar reStatus, bool, qulonglong logId, QString text) {
                    units << Heard{se, re, seStatus, reStatus, logId, text};
                });
        connect(&client, &CP3MonitoringClient::INDICATOR_StatusChanged, this,
                [&](uint se, uint ind, uchar status, QString value, qulonglong logId) {
                    indicators << Heard{se, ind, -1, status, logId, value};
                });
        const int waitMs = TestSupport::ScaledMs(30000);
        // Each step: the state set on the device (down before the client connects), then the
        // unit's and the indicator's report.
        const QList<QPair<QString, int>> steps{{"3", 0}, {"0", 3}, {"3", 0}, {"0", 3}};
        // The device starts at 0 and each step differs from the one before, so each brings a real
        // change. The numbers are the unit's statuses, and the indicator's are worked out from
        // them below.
        for (const auto& step : steps) {
            units.clear();
            indicators.clear();
            QVERIFY(device.set(QLatin1String(PositionStateOid), QStringLiteral("i"), step.first));
            // Looks at the last report only, so reports in between do no harm. What was heard
            // before the step was cleared first.
            QVERIFY2(QTest::qWaitFor([&] { return !units.isEmpty() && units.last().status == step.second; }, waitMs),
                     collector.process.readAll().right(3000).constData());
            QVERIFY(QTest::qWaitFor([&] { return !indicators.isEmpty() && indicators.last().text == "state " + step.first; },
                                    waitMs));
            const Heard unit = units.last();
            QCOMPARE(unit.se, 500u);
            QCOMPARE(unit.item, 501u);
            // Read over a connection of its own, past the collector and the client. The test thus
            // compares what was stored with what was told, and an error common to both ends of the
            // connection cannot hide.
            const QList<QVariantList> unitRow = dbRows(file, "select status, status_desc from tb_removable_elements where re_id = 501");
            QCOMPARE(unitRow.size(), 1);
            QCOMPARE(unitRow.first().at(0).toInt(), unit.status);
            QCOMPARE(unitRow.first().at(1).toString(), unit.text);
            QCOMPARE(unit.text, step.second == 0 ? QStringLiteral("Позиция работает") : QStringLiteral("Позиция не работает"));
            // The entry the report names (the element's own change shares its number).
            const QList<QVariantList> unitLog = dbRows(
                file, QStringLiteral("select description, status from tb_sys_monitoring_log where log_id = %1 and re_id = 501")
                          .arg(unit.logId));
            QCOMPARE(unitLog.size(), 1);
            QCOMPARE(unitLog.first().at(0).toString(), unit.text);
            QCOMPARE(unitLog.first().at(1).toInt(), unit.status);
            const QList<QVariantList> element = dbRows(file, "select status from tb_sys_elements where host_id = 500");
            QCOMPARE(element.size(), 1);
            QCOMPARE(element.first().at(0).toInt(), unit.seStatus);

            const Heard indicator = indicators.last();
            QCOMPARE(indicator.se, 500u);
            QCOMPARE(indicator.item, 700u);
            const QList<QVariantList> indicatorRow =
                dbRows(file, "select ind_status, ind_value from tb_snmp_indicators_value where ind_id = 700");
            QCOMPARE(indicatorRow.size(), 1);
            QCOMPARE(indicatorRow.first().at(0).toInt(), indicator.status);
            QCOMPARE(indicatorRow.first().at(1).toString(), indicator.text);
            // The unit goes to 3 and the indicator to 2 for the same polled 0, as their two pieces
            // of logic have it.
            QCOMPARE(indicator.status, step.second == 0 ? 0 : 2);
            // Each change has a journal entry of its own. With a shared number one of the two
            // reports would point at the wrong line.
            QVERIFY(indicator.logId != unit.logId);
            const QList<QVariantList> indicatorLog = dbRows(
                file, QStringLiteral("select status from tb_sys_monitoring_log where log_id = %1 and ind_id = 700").arg(indicator.logId));
            QCOMPARE(indicatorLog.size(), 1);
            QCOMPARE(indicatorLog.first().at(0).toInt(), indicator.status);

            // The client's own picture of the element is the one it was told.
            CSEMonitoringData* data = client.statusHolder()->elementData(500, false);
            QVERIFY(data);
            QCOMPARE(data->removableElement(501)->status, unit.status);
            QCOMPARE(data->removableElement(501)->statusText, unit.text);
            QCOMPARE(data->indicator(700)->status, indicator.status);
            QCOMPARE(data->indicator(700)->statusText, indicator.text);
        }
    }

    // A restore asked for through the real collector puts its database back as the backup holds
    // it (an option written since is undone), and every control program hears how it went; a
    // name with folder parts is refused at once. A resync asked of a collector without a peer is
    // refused with that reason, to the asking program and to the others. Twice.
    void restoreAndResyncAgainstCollector()
    {
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("restoreAndResyncAgainstCollector");
        if (!m_fbSkip.isEmpty())
            QSKIP(qPrintable(m_fbSkip));
        QTemporaryDir collectorDir;
        const QString file = collectorDir.filePath("db/REZE.FDB");
        CollectorRun collector;
        collector.moreMain = QStringLiteral("RestoreIntervalMs=100\n");
        QVERIFY(collector.startOnNewDatabase(collectorDir));
        CP3MonitoringClient asking, other;
        QVERIFY(collector.connect(asking));
        QVERIFY(collector.connect(other));
        struct Operation
        {
            CP3MonitoringClient* client;
            QString text;
            int op, status;
        };
        QList<Operation> operations;
        QList<QPair<CP3MonitoringClient*, QPair<int, int>>> resyncs;
        QList<QPair<CP3MonitoringClient*, int>> dbStates;
        for (CP3MonitoringClient* client : {&asking, &other}) {
            connect(client, &CP3MonitoringClient::DB_BackupOperationStatus, this,
                    [&operations, client](QString text, P3Protocol::DbOperationType op, P3Protocol::DbOperationStatus status) {
                        operations << Operation{client, text, int(op), int(status)};
                    });
            connect(client, &CP3MonitoringClient::DB_ResyncStatus, this, [&resyncs, client](P3Protocol::P3DBReSYNCStatus rec) {
                resyncs << qMakePair(client, qMakePair(int(rec.result), int(rec.error)));
            });
            connect(client, &CP3MonitoringClient::DB_StatusChanged, this, [&dbStates, client](P3Protocol::P3DBStatus rec) {
                // Only the one flag is kept, so 0 means that no synchronisation is shown as
                // running, whatever the other flags say.
                dbStates << qMakePair(client, int(rec.flags & P3Protocol::P3DBFlagSyncRunning));
            });
        }
        // Reads the option straight from the file. -1 stands for no row and also for a database
        // that cannot be opened just then, as may happen during a restore. The waits below take it
        // as not there yet and go on polling.
        const auto option = [&] {
            const QList<QVariantList> rows = dbRows(file, "select int_value from db_options where option_name = 'DB_BACKUP_COUNT'");
            return rows.isEmpty() ? -1 : rows.first().at(0).toInt();
        };
        // Any status but "started" counts as the end, a failure included. A failed operation thus
        // stops the wait at once and is judged by the checks after it, not by the time limit.
        const auto ended = [&](CP3MonitoringClient* client, int op) {
            for (const Operation& o : qAsConst(operations))
                if (o.client == client && o.op == op && o.status != P3Protocol::dbStStarted)
                    return true;
            return false;
        };
        const int waitMs = TestSupport::ScaledMs(120000);
        for (int round = 0; round < 2; ++round) {
            // A backup holding the option as it is now.
            const int kept = option();
            // Rules out the -1 of a failed read. If the option is K at first, the first round
            // leaves K+1 and the second, starting from there, leaves K+3, so each round works on a
            // value of its own.
            QVERIFY(kept > 0);
            operations.clear();
            // Asked for as "backup only" but reported as a plain backup, so the waits and checks
            // look for the latter code.
            asking.sendBackupStart(P3Protocol::dbOpBackupOnly);
            // Told, to every program, as a backup.
            QVERIFY2(QTest::qWaitFor([&] { return ended(&asking, P3Protocol::dbOpBackup) && ended(&other, P3Protocol::dbOpBackup); },
                                     waitMs),
                     collector.process.readAll().right(3000).constData());
            QString backup;
            for (const Operation& o : qAsConst(operations)) {
                QVERIFY2(o.op == P3Protocol::dbOpBackup, qPrintable(QStringLiteral("%1 %2 %3").arg(o.op).arg(o.status).arg(o.text)));
                if (o.client == &asking && o.status == P3Protocol::dbStFinishedOk)
                    backup = QFileInfo(o.text).fileName();
            }
            QVERIFY2(backup.endsWith(QLatin1String(".fbk")), qPrintable(backup));
            // The collector reports the full path of the finished file, but a restore is asked for
            // by the bare name: no folder and no ".fbk".
            backup.chop(4);

            // The option changed since, then the restore.
            asking.dbSaveOption(QStringLiteral("DB_BACKUP_COUNT"), QString::number(kept + 7), QStringLiteral("int"));
            // The new value must be in the database before the restore is asked for. If it were
            // written later it could land in the restored database, and the comparison with the
            // old value would fail for the wrong reason.
            QVERIFY(QTest::qWaitFor([&] { return option() == kept + 7; }, waitMs));
            operations.clear();
            asking.sendRestoreStart(backup);
            QVERIFY2(QTest::qWaitFor([&] { return ended(&asking, P3Protocol::dbOpRestore) && ended(&other, P3Protocol::dbOpRestore); },
                                     waitMs),
                     collector.process.readAll().right(3000).constData());
            for (const Operation& o : qAsConst(operations))
                if (o.op == P3Protocol::dbOpRestore)
                    QVERIFY2(o.status == P3Protocol::dbStStarted || o.status == P3Protocol::dbStFinishedOk,
                             qPrintable(QStringLiteral("%1: %2").arg(o.status).arg(o.text)));
            // Polled, as the restored file may not be readable at the moment its end is announced.
            // Getting `kept` back and not kept + 7 proves that the backup's content is in place.
            QTRY_COMPARE_WITH_TIMEOUT(option(), kept, waitMs);
            // The collector works on the restored database: an option written now is kept.
            asking.dbSaveOption(QStringLiteral("DB_BACKUP_COUNT"), QString::number(kept + round + 1), QStringLiteral("int"));
            QVERIFY(QTest::qWaitFor([&] { return option() == kept + round + 1; }, waitMs));

            // A name that leaves the backup folder: refused, nothing restored.
            operations.clear();
            asking.sendRestoreStart(QStringLiteral("../REZE"));
            QVERIFY(QTest::qWaitFor([&] { return !operations.isEmpty(); }, waitMs));
            QCOMPARE(operations.first().op, int(P3Protocol::dbOpRestore));
            QCOMPARE(operations.first().status, int(P3Protocol::dbStStartFailed));
            // The option written just before still stands, so the refused request has not touched
            // the database.
            QCOMPARE(option(), kept + round + 1);

            // The resync: refused, there is no peer; no synchronisation is shown running.
            resyncs.clear();
            dbStates.clear();
            asking.sendResync();
            // One refusal for each of the two programs, and at least one database state from each.
            // Counting alone could be satisfied by one program twice, so the loop below looks for
            // each by its pointer.
            QVERIFY(QTest::qWaitFor([&] { return resyncs.size() == 2 && dbStates.size() >= 2; }, waitMs));
            for (CP3MonitoringClient* client : {&asking, &other}) {
                QVERIFY(resyncs.contains(qMakePair(client, qMakePair(int(P3Protocol::rsFailed), int(P3Protocol::rsErrNoRedundancy)))));
                QVERIFY(dbStates.contains(qMakePair(client, 0)));
            }
        }
    }

    // A main/standby pair of real collectors (each on a database of a local Firebird server on a
    // port of its own, the main's backups served by rsync on its usual port as the pair's hosts
    // serve them): a resync asked of the main by one control program runs, and its completion
    // (code 8, completed) reaches both programs; the standby then holds what the main held when
    // it was asked (an option written just before). Twice.
    void resyncOfAPairAgainstCollectors()
    {
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("resyncOfAPairAgainstCollectors");
        if (!m_fbSkip.isEmpty())
            QSKIP(qPrintable(m_fbSkip));
        if (QStandardPaths::findExecutable("rsync").isEmpty())
            QSKIP("rsync is not installed");
        // Each collector of a pair works through the database server of its host.
        FbTest::PrivateServer server;
        // The server is created before the two collectors and so outlives them. Where none can be
        // had the test is skipped with the server's own reason.
        const FbTest::ServerInfo info = server.Start();
        if (!info.available)
            QSKIP(qPrintable(info.skipReason));
        QTemporaryDir dirA, dirB;
        CollectorRun main, standby;
        // Has to be called before the collector starts, as start() writes these fields to its
        // settings. The ports are given crosswise: what is `own` for one is `other` for its
        // partner. Both get the same key.
        const auto pair = [&info](CollectorRun& run, quint16 own, quint16 other, int priority) {
            run.dbServer = info.host;
            run.dbLogin = info.user;
            run.dbPassword = info.password;
            run.moreGroups = QStringLiteral("[P5]\nPort=%1\nPoints=127.0.0.1:%2\nPriority=%3\nKeepAliveInterval=300\n"
                                            "KeepAliveTimeOut=1000\nSharedKey=pair-key\n")
                                 .arg(own)
                                 .arg(other)
                                 .arg(priority);
        };
        pair(main, 50501, 50502, 0);
        pair(standby, 50502, 50501, 1);
        // Both run in the same private network and cannot listen for traps on one port.
        standby.trapPort = 1163;
        QVERIFY(main.startOnNewDatabase(dirA));
        // The main host's rsync module over its backup folder, on rsync's own port, set up as the
        // shipped sample sets it up.
        RsyncDaemon daemon;
        // After the main has been started, because that makes the backup folder, and before the
        // standby, whose first synchronisation fetches a copy through this daemon.
        QVERIFY(daemon.startFromSample(873, dirA.filePath("db/backup")));
        QVERIFY(standby.startOnNewDatabase(dirB));
        // What each has said so far.
        QByteArray mainOut, standbyOut;
        // readAll() empties the process buffer, so the text is gathered in `out`. A message that
        // arrives in two pieces is still found, and earlier ones can be searched later. With an
        // empty text the call just takes in what is new and gives true.
        const auto says = [](CollectorRun& run, QByteArray& out, const char* text) {
            out += run.process.readAll();
            return out.contains(text);
        };
        const int waitMs = TestSupport::ScaledMs(120000);
        QVERIFY2(QTest::qWaitFor([&] { return says(main, mainOut, "SNMP SCANNER ON"); }, waitMs), mainOut.right(3000).constData());
        // No further wait is needed: the output gathered so far already reaches up to the
        // scanner's start. The main must have taken its role before the standby is judged.
        QVERIFY2(mainOut.contains("P5: CHANGE STATUS [psINIT->psMAIN]"), mainOut.right(3000).constData());
        const bool standing = QTest::qWaitFor([&] { return says(standby, standbyOut, "->psSTANDBY]"); }, waitMs);
        // Where the first synchronisation stopped, in short (the test's message is cut at about 1000 characters).
        QVERIFY2(standing, qPrintable(QString::fromUtf8(standbyOut).split('\n').filter(QRegularExpression("FAIL|rsync.*error")).mid(0, 4).join('\n')));
        CP3MonitoringClient asking, other;
        QVERIFY(main.connect(asking));
        QVERIFY(main.connect(other));
        QList<QPair<CP3MonitoringClient*, QPair<int, int>>> resyncs;
        for (CP3MonitoringClient* client : {&asking, &other})
            connect(client, &CP3MonitoringClient::DB_ResyncStatus, this, [&resyncs, client](P3Protocol::P3DBReSYNCStatus rec) {
                resyncs << qMakePair(client, qMakePair(int(rec.result), int(rec.error)));
            });
        const auto completed = [&](CP3MonitoringClient* client) {
            return resyncs.contains(qMakePair(client, qMakePair(int(P3Protocol::rsCompleted), int(P3Protocol::rsErrNone))));
        };
        const auto optionIn = [&info](const QTemporaryDir& dir) {
            // "host:path" makes the connection go through the server that both collectors use, so
            // the check needs the server's password too.
            const QList<QVariantList> rows = dbRows(info.host + ':' + dir.filePath("db/REZE.FDB"),
                                                    "select int_value from db_options where option_name = 'DB_BACKUP_COUNT'", nullptr,
                                                    info.password);
            return rows.isEmpty() ? -1 : rows.first().at(0).toInt();
        };
        const int kept = optionIn(dirA);
        QVERIFY(kept > 0);
        for (int round = 1; round <= 2; ++round) {
            asking.dbSaveOption(QStringLiteral("DB_BACKUP_COUNT"), QString::number(kept + round), QStringLiteral("int"));
            // The resync copies what the main holds when it is asked, so the new value has to be
            // stored there first. With kept = K the rounds write K+1 and K+2, and a standby still
            // on the first round's copy would fail in the second.
            QVERIFY(QTest::qWaitFor([&] { return optionIn(dirA) == kept + round; }, waitMs));
            resyncs.clear();
            asking.sendResync();
            // Started at once or queued behind a synchronisation already running, then completed.
            if (!QTest::qWaitFor([&] { return completed(&asking) && completed(&other); }, waitMs)) {
                // The pair's own lines say where the synchronisation stopped.
                says(main, mainOut, "");
                // The output is long and a failure message is limited, so only the lines of the
                // pair's own protocol are kept, followed by the result and error numbers the
                // programs were told.
                const QStringList lines = QString::fromUtf8(mainOut).split('\n').filter(QStringLiteral("P5"));
                QString told;
                for (const auto& r : qAsConst(resyncs))
                    told += QStringLiteral(" %1/%2").arg(r.second.first).arg(r.second.second);
                QFAIL(qPrintable(lines.join('\n').right(4000) + "\ntold:" + told));
            }
            // The first word must go to the program that asked, and must say that the resync has
            // started or waits in the queue. The numeric order of the codes is used here, so both
            // must stay at or below rsQueued.
            QVERIFY2(resyncs.first().first == &asking && resyncs.first().second.first <= int(P3Protocol::rsQueued),
                     qPrintable(QStringLiteral("%1 %2").arg(resyncs.first().second.first).arg(resyncs.first().second.second)));
            for (const auto& r : qAsConst(resyncs))
                QVERIFY2(r.second.first != int(P3Protocol::rsFailed), qPrintable(QString::number(r.second.second)));
            // The standby has taken the main's database.
            QVERIFY2(QTest::qWaitFor([&] { return optionIn(dirB) == kept + round; }, waitMs),
                     qPrintable(QString::number(optionIn(dirB)) + '\n' + (says(standby, standbyOut, ""), standbyOut.right(3000))));
        }
    }

    void remoteToolsAgainstCollector()
    {
        if (!qEnvironmentVariableIsSet(NamespaceFlag))
            return runInNamespace("remoteToolsAgainstCollector");
        if (!m_fbSkip.isEmpty())
            QSKIP(qPrintable(m_fbSkip));
        if (QStandardPaths::findExecutable("rsync").isEmpty())
            QSKIP("rsync is not installed");
        if (qEnvironmentVariableIsSet(UserNamespaceFlag))
            QSKIP("an rsync daemon run as root cannot switch groups in a user namespace: run as root");
        QTemporaryDir collectorDir;
        const QString backupDir = collectorDir.filePath("db/backup");
        QVERIFY(QDir().mkpath(backupDir));
        QCOMPARE(FbTest::makePatchedDatabase(collectorDir.filePath("db/REZE.FDB")), QString());
        // Exactly one mebibyte, so the size column has a known text. The next two files cover the
        // other cases: a synchronisation copy that must not be listed, and an empty file whose
        // name holds no date.
        QVERIFY(writeFile(backupDir + "/reze20240102030405.fbk.xz", QByteArray(1048576, 'b')));
        QVERIFY(writeFile(backupDir + "/p5operative.fbk", QByteArray(123, 'p')));
        QVERIFY(writeFile(backupDir + "/abcd.fbk", QByteArray()));

        // The daemon serves the collector's backup folder as "bk".
        RsyncDaemon daemon;
        QVERIFY(daemon.start(873, backupDir));

        const quint16 port = FreeTcpPort();
        QVERIFY(port != 0);
        CollectorRun collector;
        QVERIFY(collector.start(collectorDir, port));

        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        CguiTest::FakeTools tools;
        currentUserName = "tech";
        currentUserId = 42;
        // The names of days and months and the decimal comma in the expected texts depend on the
        // locale, so it is fixed and not taken from the machine.
        appLocale = QLocale(QLocale::Russian, QLocale::Russia);
        CP3MonitoringClient client;
        client.connectToCollector(QStringLiteral("127.0.0.1:%1").arg(port), nullptr);
        QVERIFY2(QTest::qWaitFor([&] { return client.isConnected(); }, TestSupport::ScaledMs(60000)), collector.process.readAll().constData());

        // The list: one day row, the skipped synchronisation copy, the unreadable name.
        dbtoolsremote restore(&client, nullptr);
        restore.setMode(1);
        restore.show();
        auto* tree = restore.findChild<QTreeWidget*>("treeBackups");
        // The list is asked for when the dialog is set up, and its answer needs the event loop. Up
        // to here that has not run, so the placeholder row must still be there.
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("...."));
        QTRY_VERIFY_WITH_TIMEOUT(tree->topLevelItemCount() == 2, TestSupport::ScaledMs(20000));
        QTreeWidgetItem* day = tree->topLevelItem(0);
        // Which of the two rows comes first is not part of the test, so they are told apart by
        // their text and swapped when needed.
        QTreeWidgetItem* unknown = tree->topLevelItem(1);
        if (day->text(0) == QStringLiteral("?????"))
            std::swap(day, unknown);
        QCOMPARE(day->text(0), QStringLiteral("02 января 2024, вторник"));
        QCOMPARE(day->childCount(), 1);
        QCOMPARE(day->child(0)->text(0), QStringLiteral("03:04:05"));
        QCOMPARE(day->child(0)->text(1), appLocale.formattedDataSize(1048576, 2, QLocale::DataSizeTraditionalFormat));
        QVERIFY(day->child(0)->text(1).startsWith(QStringLiteral("1,00")));
        // The row shows only the time and keeps the name as the collector listed it in its user
        // data. The file manager part below finds its file by that same value.
        QCOMPARE(day->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("reze20240102030405.xz"));
        QCOMPARE(unknown->text(0), QStringLiteral("?????"));
        QCOMPARE(unknown->childCount(), 1);
        QCOMPARE(unknown->child(0)->text(0), QStringLiteral("abcd"));
        QCOMPARE(unknown->child(0)->text(1), QString());
        auto* restoreStart = restore.findChild<QToolButton*>("btRestoreStart");
        // A day row only groups backups. Selecting it must not make a restore possible.
        day->setSelected(true);
        QVERIFY(!restoreStart->isEnabled());

        // A backup: record 333, the code 6 sequence, a new entry in the list.
        dbtoolsremote backup(&client, nullptr);
        backup.show();
        QSignalSpy records(&backup, &dbtoolsremote::monitoringMessage);
        backup.findChild<QComboBox*>("cbBackupOp")->setCurrentIndex(0);  // no archiving afterwards
        backup.findChild<QToolButton*>("btBackupStart")->click();
        QCOMPARE(records.count(), 1);
        QCOMPARE(records.first().at(0).toString(), QStringLiteral("333|tech|42"));
        // The controls lock with the click and not only with the collector's first report, so a
        // second click cannot ask for another backup in between.
        QVERIFY(!backup.findChild<QWidget*>("widgetBackupToolbar")->isEnabled());
        QVERIFY2(QTest::qWaitFor([&] { return logText(&backup).contains(QStringLiteral("процесс завершен")); }, TestSupport::ScaledMs(90000)),
                 qPrintable(logText(&backup)));
        const QString log = logText(&backup);
        QVERIFY2(log.indexOf(QStringLiteral("Резервное копирование '")) >= 0
                     && log.indexOf(QStringLiteral("': процесс стартовал"))
                            < log.indexOf(QStringLiteral("': процесс завершен успешно")),
                 qPrintable(log));
        QVERIFY(backup.findChild<QWidget*>("widgetBackupToolbar")->isEnabled());
        CguiTest::writeScreenshot(&backup, "dbtoolsremote-backup.png");
        restore.requestBackupList();
        // Today's backup opens a new day, so three rows are left to see: the day in 2024, today
        // and the row for names without a date.
        QTRY_VERIFY_WITH_TIMEOUT(tree->topLevelItemCount() == 3, TestSupport::ScaledMs(20000));
        CguiTest::writeScreenshot(&restore, "dbtoolsremote-restore.png");

        // File manager: pull the packed copy onto the drive, push a file back.
        QTemporaryDir media;
        QVERIFY(writeFile(tools.path("drives"), ("/dev/sdb1|DRIVE|" + media.path() + "\n").toUtf8()));
        QVERIFY(tools.setBehaviour("zedimounter", "cat '" + tools.path("drives").toUtf8() + "'"));
        dbtoolsremote files(&client, nullptr);
        files.setMode(2);
        files.show();
        files.runFlashMounter("list", QString());
        auto* flash = files.findChild<QComboBox*>("cbFlash");
        QTRY_COMPARE(flash->count(), 1);
        auto* right = files.findChild<QTreeWidget*>("treeBackups2");
        QTRY_VERIFY_WITH_TIMEOUT(right->topLevelItemCount() == 3, TestSupport::ScaledMs(20000));
        QTreeWidgetItem* packed = nullptr;
        // Walks through all levels, as the file sits below its day row and not at the top.
        for (QTreeWidgetItemIterator it(right); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == QStringLiteral("reze20240102030405.xz"))
                packed = *it;
        QVERIFY(packed);
        right->setCurrentItem(packed);
        files.findChild<QToolButton*>("btPull")->click();
        QTRY_VERIFY_WITH_TIMEOUT(logText(&files).contains(QStringLiteral("rsync: Процесс завершен")), TestSupport::ScaledMs(20000));
        QVERIFY2(logText(&files).contains(QStringLiteral("rsync: Процесс завершен, код 0, статус 0")),
                 qPrintable(logText(&files)));
        // The list says ".xz" and the file on the drive is ".fbk.xz" in full size: the name was
        // turned into the real one before the transfer.
        QCOMPARE(QFileInfo(media.filePath("reze20240102030405.fbk.xz")).size(), qint64(1048576));

        QVERIFY(writeFile(media.filePath("reze20230505050505.fbk"), "pushed"));
        auto* flashTree = files.findChild<QTreeView*>("treeFlash");
        auto* model = qobject_cast<QFileSystemModel*>(flashTree->model());
        // The model learns of the new file by watching the folder, which takes a moment. The index
        // must be valid before it can be made the current one.
        QTRY_VERIFY(model->index(media.filePath("reze20230505050505.fbk")).isValid());
        flashTree->setCurrentIndex(model->index(media.filePath("reze20230505050505.fbk")));
        files.findChild<QToolButton*>("btPush")->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(backupDir + "/reze20230505050505.fbk"), TestSupport::ScaledMs(20000));
        // The finished push lists the collector's backups again, with the new day.
        QTRY_VERIFY_WITH_TIMEOUT(right->topLevelItemCount() == 4, TestSupport::ScaledMs(20000));
        CguiTest::writeScreenshot(&files, "dbtoolsremote-fileman.png");

        // A name from the list that would leave the drive folder is refused.
        files.startPull("../escape.xz", media.path());
        // Read straight after the call: the name is judged before any transfer begins, so the
        // message is there without waiting.
        QVERIFY(logText(&files).contains(QStringLiteral("Недопустимое имя файла: ../escape.xz")));
    }
};

ZEDI_TEST_MAIN(TestDbTools)
#include "tst_dbtools.moc"
