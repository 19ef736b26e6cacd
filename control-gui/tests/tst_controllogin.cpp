#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "fbtestsupport.h"
#include "gui/screensaverex.h"
#include "logindialog.h"
#include "newpassworddialog.h"
#include "appstate.h"
#include "controlsettings.h"
#include "cp3monitoringclient.h"
#include "gui/screensaverex.h"
#include "mainwindow.h"
#include "systemsetupdialog.h"
#include "mainwindowform.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "elementtypes.h"
#include "eventlanguagedictionary.h"
#include "textformat.h"
#include "terminaleditor.h"
#include "terminaleditorfixture.h"
#include "terminaleditorwindow.h"
#include "toolwindowfactory.h"
#include "namespacerun.h"
#include "testsupport/eventwait.h"
#include "testsupport/xvfbrun.h"
#include "terminalserverrun.h"
#include "testsupport/guiprogramrun.h"
#include "../../terminal-gui/tests/panelforms.h"
#include "zurvdatabase.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include "diagramview.h"
#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QStandardItemModel>
#include "eventlogsqlquerymodel.h"
#include "journalpages.h"
#include "mainwindowjournals.h"
#include "fakep3collector.h"
#include "flashdrives.h"
#include "journaloutput.h"
#include <QToolButton>
#include "faketerminalpeer.h"
#include "schemestore.h"
#include "diagramtextitem.h"
#include "arrow.h"
#include "geoitem.h"
#include <QSettings>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include "testsupport/testmain.h"
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QToolBar>

#include <csignal>
#include <sys/types.h>

#include "cguidbtestutil.h"
#include "protocols/p3/p3protocol.h"

// Start-up run in this process from a scratch program folder, one application object per run;
// a timer armed when the application exists plays the user (cancels or fills the login dialog,
// closes the main window once it is shown).
namespace {

QStringList g_log;
void collectLog(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

struct Script
{
    bool cancelDialog = true;
    QString user;
    QString password;
    int dialogsSeen = 0;
    bool mainWindowShown = false;
    QStringList profilesListed;
    bool fieldsEnabled = false;
    bool restart = false;   // the shown window is restarted, not closed
    QString newPassword;    // typed into the new-password dialog when it comes
    int newPasswordDialogs = 0;
    bool mismatchRefused = false;
    CguiTest::UdpLogListener* log = nullptr;   // drained on every tick
};

int runWith(const CguiTest::ScratchProgram& program, Script& script, const QString& argument = QString())
{
    setControlGuiStartupHook([&script](QApplication& app) {
        auto* timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, [&script] {
            if (script.log)
                script.log->lines();
            if (auto* dialog = qobject_cast<NewPasswordDialog*>(QApplication::activeModalWidget())) {
                // Played with keys and a click, as the user does.
                ++script.newPasswordDialogs;
                auto* first = dialog->findChild<QLineEdit*>("newPasswordEdit");
                auto* second = dialog->findChild<QLineEdit*>("repeatPasswordEdit");
                auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                QTest::keyClicks(first, script.newPassword);
                QTest::keyClicks(second, script.newPassword + "x");
                script.mismatchRefused = !ok->isEnabled();
                CguiTest::writeScreenshot(dialog, "control-gui-new-password-mismatch.png");
                QTest::keyClick(second, Qt::Key_Backspace);
                CguiTest::writeScreenshot(dialog, "control-gui-new-password.png");
                QTest::mouseClick(ok, Qt::LeftButton);
                return;
            }
            if (auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget())) {
                ++script.dialogsSeen;
                auto* list = dialog->findChild<QListWidget*>("cbDatabase");
                script.profilesListed.clear();
                for (int i = 0; i < list->count(); ++i)
                    script.profilesListed << list->item(i)->text();
                auto* user = dialog->findChild<QLineEdit*>("userEdit");
                script.fieldsEnabled = user->isEnabled();
                if (script.cancelDialog) {
                    dialog->reject();
                } else {
                    user->setText(script.user);
                    dialog->findChild<QLineEdit*>("passwordEdit")->setText(script.password);
                    dialog->accept();
                }
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<MainWindow*>(w); window && window->isVisible()) {
                    script.mainWindowShown = true;
                    // Asked for at the first sight of the window, even while start-up still
                    // runs a nested loop before the main one.
                    if (script.restart) {
                        window->form()->acPowerRestartApp->trigger();
                        return;
                    }
                    // Only an administrator may close the window unasked.
                    window->setCloseWithoutConfirmation(true);
                    window->close();
                }
            }
        });
        timer->start(50);
    });
    // Start-up cleans this program's tmp folder, not the one an earlier test pointed the process at.
    tmpDir = program.dir() + "/tmp";
    QByteArray path = program.programPath().toLocal8Bit();
    QByteArray arg = argument.toLocal8Bit();
    char* argv[] = {path.data(), arg.data(), nullptr};
    g_log.clear();
    // QtTest has its own handler while a test runs: collect the program's log lines around the run.
    const QtMessageHandler previous = qInstallMessageHandler(collectLog);
    const int rc = runControlGui(argument.isEmpty() ? 1 : 2, argv);
    qInstallMessageHandler(previous);
    setControlGuiStartupHook(nullptr);
    return rc;
}

QString g_database;

// The scratch program's configuration with the test database as its only profile.
void useTestDatabase(const CguiTest::ScratchProgram& program, const QByteArray& mainConf)
{
    program.writeConfig("control-gui.conf", mainConf);
    program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database));
    program.useSettingsPaths();
}

// A patched database of the test's own under the given profile titles, where the traces of its
// logins cannot reach the shared one; empty, or the reason it could not be made.
QString useOwnDatabase(const CguiTest::ScratchProgram& program, const QString& file, const QStringList& titles)
{
    const QString error = FbTest::makePatchedDatabase(file);
    if (!error.isEmpty())
        return error;
    program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowGeoFeatures=true\n");
    QByteArray profiles;
    for (int i = 0; i < titles.size(); ++i)
        profiles += CguiTest::profileText(i, titles.at(i), "", file);
    program.writeConfig("control-gui_db.conf", profiles);
    program.useSettingsPaths();
    return QString();
}

// The test database's profile as the current one (no user logged in), behind the fake collector
// when its port is given.
bool useTestProfile(quint16 p3Port = 0)
{
    resetCurrentUser();
    bool found = false;
    currentDbProfile = loadDbProfile(0, &found);
    if (p3Port) {
        currentDbProfile.p3Host = "127.0.0.1";
        currentDbProfile.p3Port = p3Port;
    }
    return found;
}

// A private Firebird server of this test alone, started by the fixture program, that the test
// can stop and start again on the same port with the same password.
struct OwnServer
{
    QTemporaryDir dir;
    QString skipReason;
    int port = 0;
    QString password;

    bool start()
    {
        QProcess fixture;
        fixture.start(QStringLiteral(ZEDI_FBSERVER_FIXTURE), {"start", dir.path()});
        if (!fixture.waitForFinished(TestSupport::ScaledMs(60000)) || fixture.exitCode() != 0) {
            skipReason = "the private Firebird server did not start: " + QString::fromLocal8Bit(fixture.readAllStandardError());
            return false;
        }
        QFile skip(dir.filePath("skip.txt"));
        if (skip.open(QIODevice::ReadOnly)) {
            skipReason = QString::fromUtf8(skip.readAll());
            return false;
        }
        QSettings ini(dir.filePath("server.ini"), QSettings::IniFormat);
        port = ini.value("server/port").toInt();
        password = ini.value("server/password").toString();
        return port > 0;
    }
    QString dataDir() const { return dir.filePath("data"); }
    qint64 pid() const
    {
        QFile f(dir.filePath("server.pid"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }
    bool listening() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        return socket.waitForConnected(200);
    }
    void kill() const
    {
        const qint64 p = pid();
        if (p > 0)
            ::kill(pid_t(p), SIGKILL);
        QElapsedTimer t;
        t.start();
        while (listening() && t.elapsed() < TestSupport::EventWaitMs)
            QThread::msleep(20);
    }
    // The same configuration again: same port, security database and password.
    bool restart() const
    {
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", dir.path());
        env.insert("FIREBIRD_LOCK", dir.filePath("lock"));
        server.setProcessEnvironment(env);
        server.setProgram("/usr/sbin/firebird");
        server.setWorkingDirectory(dir.path());
        server.setStandardOutputFile(dir.filePath("server.log"), QIODevice::Append);
        server.setStandardErrorFile(dir.filePath("server.log"), QIODevice::Append);
        qint64 p = 0;
        if (!server.startDetached(&p))
            return false;
        QFile f(dir.filePath("server.pid"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray::number(p));
        QElapsedTimer t;
        t.start();
        while (!listening() && t.elapsed() < TestSupport::EventWaitMs)
            QThread::msleep(50);
        return listening();
    }
    ~OwnServer()
    {
        QProcess::execute(QStringLiteral(ZEDI_FBSERVER_FIXTURE), {"stop", dir.path()});
    }
};

// Two sound events with files, saved as the terminal editor saves them: the voice configuration's
// id and the files by the names the terminal gets them under; -1 and the error text on failure.
int addVoiceConfiguration(ZURVDatabase* db, const QString& dir, QMap<QString, QByteArray>& voices, QString& error)
{
    QStringList eventFiles;
    QSqlQuery events(db->db);
    if (!events.exec("select first 2 vc_event_id from tb_voice_events order by vc_event_id")) {
        error = events.lastError().text();
        return -1;
    }
    while (events.next()) {
        const int event = events.value(0).toInt();
        const QByteArray pcm = QByteArray(64, char(event)) + "voice of event " + QByteArray::number(event);
        const QString path = dir + QStringLiteral("/event%1.pcm").arg(event);
        QFile pcmFile(path);
        if (!pcmFile.open(QIODevice::WriteOnly) || pcmFile.write(pcm) != pcm.size()) {
            error = pcmFile.errorString();
            return -1;
        }
        pcmFile.close();
        const int fileId = db->dbAddVoiceFile(path, "Сигнал", error);
        if (fileId <= 0)
            return -1;
        voices.insert(QStringLiteral("event%1").arg(event), pcm);
        eventFiles << QStringLiteral("%1=%2").arg(event).arg(fileId);
    }
    if (voices.size() != 2) {
        error = "fewer than two sound events";
        return -1;
    }
    return db->dbSaveVoiceConf(-1, eventFiles.join(','), "Сигналы", error);
}


using CguiTest::clickMenuEntry;
using CguiTest::openMenuBarMenu;

// The chain of menus from `menu` down to the entry carrying `data`, the entry last.
bool menuPath(QMenu* menu, const QVariant& data, QList<QAction*>& path)
{
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            path << action;
            if (menuPath(action->menu(), data, path))
                return true;
            path.removeLast();
        } else if (!action->isSeparator() && action->data() == data) {
            path << action;
            return true;
        }
    }
    return false;
}

// Every command of a menu and of its submenus that shows, with its enabled state; a submenu's
// entries are named "submenu/entry". Submenus built when they open are listed by their own entry.
void shownCommands(QMenu* menu, const QString& prefix, QMap<QString, bool>& commands)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString name = prefix + action->text();
        commands.insert(name, action->isEnabled());
        if (action->menu())
            shownCommands(action->menu(), name + QLatin1Char('/'), commands);
    }
}

QMap<QString, bool> shownCommands(QMenu* menu)
{
    QMap<QString, bool> commands;
    shownCommands(menu, QString(), commands);
    return commands;
}

// Every command of a menu and its submenus, shown or not, with its enabled state.
QMap<QString, bool> allCommands(QMenu* menu, const QString& prefix = QString())
{
    QMap<QString, bool> commands;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString name = prefix + action->text();
        commands.insert(name, action->isEnabled());
        // A disabled submenu cannot be opened: its entries are out of reach.
        if (action->menu() && action->isEnabled())
            commands.unite(allCommands(action->menu(), name + QLatin1Char('/')));
    }
    return commands;
}

// A picture of the window with an open popup menu painted where it shows.
void writeScreenshotWithMenu(QWidget* window, QMenu* menu, const QString& fileName)
{
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), menu->grab());
    painter.end();
    picture.save(QDir(dir).filePath(fileName));
}

// A context menu asked for by the mouse at a point of a widget, answered by `inspect` while the
// menu shows; false when no menu opened.
bool contextMenuAt(QWidget* widget, const QPoint& pos, const std::function<void(QMenu*)>& inspect)
{
    bool seen = false;
    QTimer player;
    QObject::connect(&player, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        seen = true;
        inspect(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    player.start(20);
    QTest::mouseMove(widget, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    // The menu runs its own loop inside the event; it has closed when we are back.
    player.stop();
    return seen;
}


// A position's panel form for the push test: a block of one colour that shows on the position's
// screen when the form is up, and the toolbar section that makes the operator accept updates.
QByteArray colourPanel(const QByteArray& name, const QByteArray& colour)
{
    using namespace PanelForms;
    const QByteArray block = "<widget class=\"QLabel\" name=\"" + name + "\">" + geometry(100, 100, 320, 140) +
                             prop("styleSheet", "string", "background-color: " + colour + "; border: none;") +
                             prop("text", "string", "") + "</widget>\n";
    return plainForm(block, {{"toolbar", "btConfigUpdate=2"}});
}

int pixelsOf(const QImage& screen, QRgb colour)
{
    int count = 0;
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return count;
}

// The bounding box of the largest group of 8 x 8 cells that differ between two frames, and the
// number of its cells.
QRect largestChange(const QImage& first, const QImage& second, int* cellCount)
{
    const int cell = 8;
    *cellCount = 0;
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || a.size() != b.size())
        return QRect();
    const int cols = a.width() / cell, rows = a.height() / cell;
    QVector<char> changed(cols * rows, 0);
    for (int y = 0; y < rows * cell; ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < cols * cell; ++x)
            if (la[x] != lb[x])
                changed[(y / cell) * cols + x / cell] = 1;
    }
    QRect best;
    QVector<char> seen(changed.size(), 0);
    for (int start = 0; start < changed.size(); ++start) {
        if (!changed[start] || seen[start])
            continue;
        QRect box;
        int cells = 0;
        QList<int> todo{start};
        seen[start] = 1;
        while (!todo.isEmpty()) {
            const int at = todo.takeLast();
            const int cx = at % cols, cy = at / cols;
            box |= QRect(cx * cell, cy * cell, cell, cell);
            ++cells;
            for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const int nx = cx + d.x(), ny = cy + d.y();
                if (nx < 0 || ny < 0 || nx >= cols || ny >= rows)
                    continue;
                const int n = ny * cols + nx;
                if (changed[n] && !seen[n]) {
                    seen[n] = 1;
                    todo << n;
                }
            }
        }
        if (cells > *cellCount) {
            *cellCount = cells;
            best = box;
        }
    }
    return best;
}

// The centre of the widget that flashes on the X screen: the largest change between two frames
// a little more than half a flash apart; a null point when nothing flashes.
QPoint flashingSpot(const XvfbRun& xvfb)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QImage a = xvfb.Screen();
        QTest::qWait(170);
        int cells = 0;
        const QRect box = largestChange(a, xvfb.Screen(), &cells);
        // The update button covers some 80 cells; the clock's seconds change fewer than 10.
        if (cells >= 30)
            return box.center();
    }
    return QPoint();
}

bool xTool(const QString& display, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(TestSupport::ScaledMs(10000)) && tool.exitCode() == 0;
}

// The operator presses the flashing update button and answers the question that follows with
// "Да" (Tab from the default "Отмена", then the space key).
bool acceptOfferedUpdate(const XvfbRun& xvfb, QPoint* pressedAt)
{
    const QPoint button = flashingSpot(xvfb);
    *pressedAt = button;
    if (button.isNull())
        return false;
    const QImage before = xvfb.Screen();
    if (!xTool(xvfb.Display(), {"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"}))
        return false;
    // The question box has the panel's background: what changed outside the tool bars is its
    // text and buttons.
    const QRect panelArea(0, 110, button.x() - 60, before.height() - 110);
    QRect dialog;
    const bool shown = QTest::qWaitFor([&] {
        int cells = 0;
        dialog = largestChange(before.copy(panelArea), xvfb.Screen().copy(panelArea), &cells).translated(panelArea.topLeft());
        return cells > 0;
    }, TestSupport::EventWaitMs);
    if (!shown)
        return false;
    // On a loaded host the box shows before it is whole (and before it has the keyboard): keys
    // sent then went to the panel and the box stayed. Its picture must hold still first.
    QImage last = xvfb.Screen().copy(panelArea);
    const bool still = QTest::qWaitFor([&] {
        QTest::qWait(150);
        const QImage now = xvfb.Screen().copy(panelArea);
        const bool same = now == last;
        last = now;
        int cells = 0;
        if (same)
            dialog = largestChange(before.copy(panelArea), now, &cells).translated(panelArea.topLeft());
        return same && cells > 0;
    }, TestSupport::EventWaitMs);
    if (!still)
        return false;
    return xTool(xvfb.Display(), {"mousemove", QString::number(dialog.center().x()), QString::number(dialog.center().y())})
        && xTool(xvfb.Display(), {"key", "Tab"}) && xTool(xvfb.Display(), {"key", "space"});
}

// Lines of the UDP log of a program, gathered as they come.
struct UdpLines
{
    QUdpSocket socket;
    QByteArray text;
    // Read whenever the event loop runs: a program's burst (a panel load opens its signal
    // players) would overflow the socket while the test is busy elsewhere.
    bool open()
    {
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] { drain(); });
        return socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    }
    void drain()
    {
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(int(socket.pendingDatagramSize()), 0);
            socket.readDatagram(datagram.data(), datagram.size());
            text += datagram + '\n';
        }
    }
    bool waitFor(const QByteArray& line, int count, int timeoutMs)
    {
        return QTest::qWaitFor([&] {
            drain();
            return text.count(line) >= count;
        }, timeoutMs);
    }
};

int appliedLoadings(ZURVDatabase* db, int host, int fromLoad)
{
    QSqlQuery rows(db->db);
    if (!rows.exec(QString("select count(*) from tb_terminal_loading where host_id = %1 and load_id > %2 and "
                           "apply_time is not null").arg(host).arg(fromLoad)) || !rows.next())
        return -1;
    return rows.value(0).toInt();
}

int lastLoading(ZURVDatabase* db, int host)
{
    QSqlQuery rows(db->db);
    if (!rows.exec(QString("select coalesce(max(load_id), 0) from tb_terminal_loading where host_id = %1").arg(host))
        || !rows.next())
        return -1;
    return rows.value(0).toInt();
}

bool eventListHas(MainWindow& window, const QString& text)
{
    QListWidget* list = window.form()->messageLog;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(text))
            return true;
    return false;
}

const char InsideVariable[] = "ZEDI_CONTROLLOGIN_INSIDE";
// Set for an inner run on a private X server: the run keeps the xcb platform.
const char XcbVariable[] = "ZEDI_CONTROLLOGIN_XCB";

// Runs this program again as the inner run of the given role on a private 1280 x 1024 Xvfb
// without a window manager.
void runOnSmallXScreen(const QString& role)
{
    int argc = 1;
    char name[] = "control-gui";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    XvfbRun xvfb;
    if (!xvfb.Start(QSize(1280, 1024)))
        QSKIP("Xvfb is not available");
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DISPLAY"), xvfb.Display());
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    extra.insert(QString::fromLatin1(XcbVariable), QStringLiteral("1"));
    const auto run = NamespaceTestSupport::RunSelfWith(InsideVariable, role, extra, 170000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

// The whole X screen as a PNG in the screenshot folder, when one is given.
void saveXScreen(const QString& fileName)
{
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    QDir().mkpath(dir);
    // Every window painted now, not at the next pass of the event loop.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(fileName));
}

// Runs this program again in a private network namespace (embedded Firebird refuses a user
// namespace) as the inner run of the given role, beside a real terminal server.
void runWithRealServerInNamespace(const QString& role)
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("zqv-terminal-server is not built");
    // The inner run is this program again, found through the application object.
    int argc = 1;
    char name[] = "control-gui";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, InsideVariable, role, 170000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

// A technician's road through the element menu of the real main window, by input events only:
// an administrator logs in, creates a position through "&Инструменты" -> create menu, selects it
// with a click on the scheme, finds it selected in the element tree and every shown command of
// "&Объект" enabled (in the menu bar, the scheme's context menu and the tree's), and nothing
// enabled once a click on the empty scheme clears the selection. With a terminal server at the
// given address (standard P1 port) the position's link comes up and "&Обновить конфигурацию"
// delivers its configuration there.
void elementMenuRoad(const QString& positionAddress, TerminalServerRun* server)
{
    int argc = 1;
    char name[] = "control-gui";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CguiTest::ScratchProgram program;
    // The site shows the technical control console.
    useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowProber=true\n");
    tmpDir = program.dir() + "/tmp";
    QVERIFY(QDir().mkpath(tmpDir));
    QVERIFY(useTestProfile());
    MainWindow window;
    QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
    QString error;
    QVERIFY2(window.database()->dbAddUser(-1, "admin87", "Secret-87", 1, 0, 0, false, error) > 0, qPrintable(error));
    QCOMPARE(window.loginAndLoad("admin87", "Secret-87"), QString());
    QCOMPARE(currentUserRole, 1);
    window.applyUserRole(false);
    window.resize(1280, 1024);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
    window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
    QMenuBar* bar = window.form()->menuBar;
    QMenu* elementMenu = window.elementMenu();

    // Nothing selected yet: the element menu and its commands are out of reach.
    QVERIFY(!elementMenu->menuAction()->isEnabled());

    // The create menu: "&Инструменты", "&Создать системный объект", the type's group, the type.
    bool dialogSeen = false;
    QTimer player;
    QObject::connect(&player, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != "CreateSysElementDialog" || dialogSeen)
            return;
        dialogSeen = true;
        auto* address = modal->findChild<QLineEdit*>("edIPAddress");
        auto* title = modal->findChild<QLineEdit*>("edDesc");
        address->setFocus();
        QTest::keyClicks(address, positionAddress);
        title->selectAll();
        QTest::keyClicks(title, "RM 87");
        auto* box = modal->findChild<QDialogButtonBox*>("buttonBox");
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    player.start(30);
    QVERIFY(openMenuBarMenu(bar, window.toolsMenu()));
    QList<QAction*> path;
    QAction* createEntry = window.toolsMenu()->actions().value(0);
    QVERIFY(createEntry && createEntry->menu());
    QVERIFY(clickMenuEntry(window.toolsMenu(), createEntry));
    QVERIFY2(menuPath(createEntry->menu(), 1, path), "no position type in the create menu");
    QMenu* current = createEntry->menu();
    for (QAction* step : path) {
        QVERIFY2(clickMenuEntry(current, step), qPrintable(step->text()));
        current = step->menu();
    }
    QTRY_VERIFY_WITH_TIMEOUT(dialogSeen, TestSupport::EventWaitMs);
    player.stop();
    // The new element is on the scheme, selected.
    QTRY_VERIFY_WITH_TIMEOUT(!window.scene()->selectedItems().isEmpty(), TestSupport::EventWaitMs);
    QCOMPARE(window.scene()->selectedItems().size(), 1);
    auto* item = qgraphicsitem_cast<DiagramItem*>(window.scene()->selectedItems().first());
    QVERIFY(item);
    QCOMPARE(item->title().simplified(), QString("RM 87"));
    const int host = item->hostId;
    QVERIFY(host > 0);

    DiagramView* view = window.view();
    view->centerOn(item);
    const auto clickScene = [view](const QPointF& at) {
        const QPoint pos = view->mapFromScene(at);
        QTest::mouseMove(view->viewport(), pos);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
    };
    const QPointF itemCentre = item->sceneBoundingRect().center();
    const QPointF emptyPlace = itemCentre + QPointF(-200, -150);
    QVERIFY(window.scene()->items(emptyPlace).isEmpty());

    // A click on the empty scheme: nothing selected, nothing of "&Объект" enabled.
    clickScene(emptyPlace);
    QTRY_VERIFY(window.scene()->selectedItems().isEmpty());
    QVERIFY(!elementMenu->isEnabled());
    QVERIFY(!elementMenu->menuAction()->isEnabled());
    for (auto [text, enabled] : allCommands(elementMenu).toStdMap())
        QVERIFY2(!enabled, qPrintable(text));
    QTreeWidgetItem* row = window.typeTreeItemOfHost(host);
    QVERIFY(row);
    QVERIFY(!row->isSelected());

    if (!server) {
        // The technical control console from "&Инструменты": its element groups carry the
        // names and icons of the database's element types.
        QVERIFY(openMenuBarMenu(bar, window.toolsMenu()));
        QVERIFY(clickMenuEntry(window.toolsMenu(), window.form()->acProber));
        QWidget* prober = nullptr;
        QTRY_VERIFY((prober = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("Prober") && w->isVisible())
                    return w;
            return static_cast<QWidget*>(nullptr);
        }()) != nullptr);
        auto* tree = prober->findChild<QTreeWidget*>("treeSE");
        QVERIFY(tree);
        QTreeWidgetItem* group = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 1)
                group = tree->topLevelItem(i);
        QVERIFY(group);
        QVERIFY(!elementTypes.value(1).desc.isEmpty());
        QCOMPARE(group->text(0), elementTypes.value(1).desc);
        const QImage icon = group->icon(0).pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                opaque += qAlpha(icon.pixel(x, y)) > 0 ? 1 : 0;
        QVERIFY2(opaque > 20, "the group has no icon");
        prober->close();
    }

    // With a terminal server the link comes up first, so the position's commands all show.
    if (server)
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::EventWaitMs);

    // A click on the element selects it, and its rows in the trees.
    clickScene(itemCentre);
    QTRY_VERIFY(item->isSelected());
    QVERIFY(row->isSelected());
    QVERIFY(elementMenu->menuAction()->isEnabled());

    // The element menu from the menu bar: every command it shows is enabled.
    QVERIFY(openMenuBarMenu(bar, elementMenu));
    // Entries that may be shown and need a moment: the update waits 2 s after the link came up.
    QTRY_VERIFY_WITH_TIMEOUT(window.updateConfigAction()->isEnabled() || !server, TestSupport::EventWaitMs);
    const QMap<QString, bool> shown = shownCommands(elementMenu);
    QStringList expected{"&Удалить объект", "&Состав объекта", "&Параметры мониторинга", "&Конфигурация объекта"};
    if (server)
        expected << "&Обновить конфигурацию" << "Обновить конфигурацию (без подтверждения)" << "Сменить роль"
                 << "Резервный режим" << "Включить переадресацию ГГС" << "Управление"
                 << "Управление/Выполнить &перезагрузку" << "Управление/Завершение работы вычислительного модуля"
                 << "&Поставить на техобслуживание";
    for (const QString& entry : expected)
        QVERIFY2(shown.contains(entry), qPrintable(entry + " missing from " + QStringList(shown.keys()).join(" ; ")));
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QVERIFY2(it.value(), qPrintable(it.key() + " is disabled"));
    writeScreenshotWithMenu(&window, elementMenu, "controlgui-element-menu.png");
    QTest::keyClick(elementMenu, Qt::Key_Escape);
    QTRY_VERIFY(!elementMenu->isVisible());

    // The same menu as the element's context menu on the scheme and on its tree row.
    QMap<QString, bool> fromScheme;
    QVERIFY(contextMenuAt(view->viewport(), view->mapFromScene(itemCentre),
                          [&](QMenu* menu) { fromScheme = menu == elementMenu ? shownCommands(menu) : QMap<QString, bool>(); }));
    QCOMPARE(fromScheme, shown);
    QVERIFY(item->isSelected());
    QTreeWidget* tree = window.form()->treeSE;
    tree->scrollToItem(row);
    QMap<QString, bool> fromTree;
    QVERIFY(contextMenuAt(tree->viewport(), tree->visualItemRect(row).center(),
                          [&](QMenu* menu) { fromTree = menu == elementMenu ? shownCommands(menu) : QMap<QString, bool>(); }));
    QCOMPARE(fromTree, shown);

    // Choosing another row of the tree moves the scheme's selection; an empty click clears all.
    clickScene(emptyPlace);
    QTRY_VERIFY(!elementMenu->menuAction()->isEnabled());
    QVERIFY(!row->isSelected());
    QVERIFY(!row->parent()->isExpanded());
    // The user opens the type's group (a click on it, the right arrow key) and picks the row.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row->parent()).center());
    QTest::keyClick(tree, Qt::Key_Right);
    QTRY_VERIFY(row->parent()->isExpanded());
    QVERIFY(window.scene()->selectedItems().isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    QTRY_VERIFY(item->isSelected());
    QVERIFY(elementMenu->menuAction()->isEnabled());

    if (server) {
        // A panel configuration to deliver, then "&Обновить конфигурацию" from the menu bar.
        ZURVDatabase* db = window.database();
        const QByteArray form = "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"RM87\"/></ui>";
        const int version = db->dbCreateUIConfVersion(form, "Комплекс", QString(), QString(), 0, 0, error);
        QVERIFY2(version > 0, qPrintable(error));
        QVERIFY2(db->dbSetTerminalConfVersions(host, uint(version), 1, 0, error), qPrintable(error));
        QSignalSpy success(&window, &MainWindow::terminalUpdateSuccess);
        QVERIFY(openMenuBarMenu(bar, elementMenu));
        QTRY_VERIFY_WITH_TIMEOUT(window.updateConfigAction()->isEnabled(), TestSupport::EventWaitMs);
        QVERIFY(clickMenuEntry(elementMenu, window.updateConfigAction()));
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, TestSupport::EventWaitMs);
        QCOMPARE(success.at(0).at(0).toInt(), host);
        QCOMPARE(item->terminalVersions.value(1), quint32(version));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(server->Path("uiConfiguration.ui")), TestSupport::EventWaitMs);
        QFile stored(server->Path("uiConfiguration.ui"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(qUncompress(stored.readAll()).startsWith(form));
        QSqlQuery rows(db->db);
        QVERIFY(rows.exec(QString("select count(*) from tb_snmp_event_log where se_id = %1 and "
                                  "description starting with '323|'").arg(host)));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 1);
    }
    window.setCloseWithoutConfirmation(true);
}


} // namespace

class TestControlLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (g_database.isEmpty())
            QSKIP("embedded Firebird is not usable here");
    }

    void cancelledLoginExits2()
    {
        CguiTest::ScratchProgram program;
        QDir(program.dir()).mkpath("tmp");
        for (const char* name : {"tmp/a.tmp", "tmp/b.ui", "tmp/c.ch", "tmp/keep.txt"}) {
            QFile f(program.dir() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The built-in profile points at 127.0.0.1, where no database server answers in tests.
        program.writeConfig("control-gui.conf", "[MAIN]\nLang=\n");
        Script script;
        const int rc = runWith(program, script);
        QCOMPARE(rc, 2);
        QCOMPARE(script.dialogsSeen, 1);
        QVERIFY(!script.mainWindowShown);
        QCOMPARE(script.profilesListed, QStringList{"Основная"});
        QVERIFY(!script.fieldsEnabled);

        const QString dbConf = program.configPath("control-gui_db.conf");
        QSettings db(dbConf, QSettings::IniFormat);
        db.setIniCodec("UTF-8");
        QCOMPARE(db.value("DB/host").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(db.value("DB/title").toString(), QStringLiteral("Основная"));
        QCOMPARE(QFile(dbConf).permissions() & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);  // 0600
        // The database did not answer: the language stays unset.
        QSettings main(program.configPath("control-gui.conf"), QSettings::IniFormat);
        QVERIFY(main.value("MAIN/Lang").toString().isEmpty());
        QCOMPARE(QDir(program.dir() + "/tmp").entryList(QDir::Files), QStringList{"keep.txt"});
    }

    void technicianLogsIn()
    {
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database));
        CguiTest::UdpLogListener udp;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLogAddress=" + udp.address().toLatin1() + "\n");
        Script script;
        script.log = &udp;
        const int rc = runWith(program, script);
        QCOMPARE(rc, 0);
        QVERIFY(script.mainWindowShown);
        QCOMPARE(script.dialogsSeen, 0);

        // The program log: the load's splash steps in order, then the orderly end.
        QStringList splash;
        for (const QString& line : udp.lines()) {
            const int at = line.indexOf("splash: ");
            if (at >= 0)
                splash << line.mid(at + 8).section(", prev_op_dur", 0, 0);
        }
        QStringList expected{"Инициализация....", "Авторизация....", "Загрузка...."};
        for (const char* step : {"5%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "75%", "80%", "83%",
                                 "85%", "90%", "95%", "100%"})
            expected << QStringLiteral("Загрузка....") + step;
        expected << "OFF" << "Инициализация....OK" << "OFF";
        QCOMPARE(splash, expected);
        QVERIFY(udp.lines().last().endsWith("LOGGING STOPPED"));

        QSettings main(program.configPath("control-gui.conf"), QSettings::IniFormat);
        QCOMPARE(main.value("MAIN/Lang").toString(), QStringLiteral("ru"));
        QCOMPARE(QFile(program.configPath("control-gui.conf")).permissions() & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);  // 0600

        // The statement log goes to the program log, with the password masked.
        const QString log = udp.lines().join('\n');
        QVERIFY2(log.contains("select * from user_login('vivu_derudar'," + ZURVDatabase::secretMask()), qPrintable(log));
        QVERIFY(!log.contains("'vivu_derudar','vivu_derudar'"));
        QVERIFY(!log.contains(ZURVDatabase::userPasswordDigest("vivu_derudar", "vivu_derudar")));
    }

    void autoLoginSwitchedOff()
    {
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLang=ru\n[Debug]\nAutoLogin=false\n");
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database));
        Script script;
        script.cancelDialog = false;
        script.user = "vivu_derudar";
        script.password = "vivu_derudar";
        const int rc = runWith(program, script);
        QCOMPARE(rc, 0);
        QCOMPARE(script.dialogsSeen, 1);
        QVERIFY(script.fieldsEnabled);
        QVERIFY(script.mainWindowShown);
    }

    // A fresh database's "root" has the empty password: its first login asks for a new one
    // (twice, equal, not empty) before the main window opens, and stores its digest.
    void firstRootLoginSetsAPassword()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath("FRESH.FDB");
        QVERIFY(FbTest::makePatchedDatabase(fresh).isEmpty());
        auto digest = [&] {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "fresh-root");
            db.setDatabaseName(fresh);
            db.setUserName("SYSDBA");
            QString value;
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec("select user_password from tb_users where user_name = 'root'") && q.next())
                    value = q.value(0).toString().trimmed();
                q.finish();
                db.close();
            }
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("fresh-root");
            return value;
        };
        QCOMPARE(digest(), ZURVDatabase::userPasswordDigest("root", ""));

        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLang=ru\n[Debug]\nAutoLogin=false\n");
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", fresh));
        Script script;
        script.cancelDialog = false;
        script.user = "root";
        script.password = "";
        script.newPassword = "Tower-7 new";
        const int rc = runWith(program, script);
        QCOMPARE(rc, 0);
        QCOMPARE(script.dialogsSeen, 1);
        QCOMPARE(script.newPasswordDialogs, 1);
        QVERIFY(script.mismatchRefused);
        QVERIFY(script.mainWindowShown);
        const QString stored = digest();
        QCOMPARE(stored, QString::fromLatin1(QCryptographicHash::hash("root:Tower-7 new", QCryptographicHash::Sha3_224).toHex()));
        // The new password never reaches the log.
        QVERIFY(!g_log.join('\n').contains("Tower-7 new"));
    }

    void userChangeOnTheWindow()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n");
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database)
                                                       + CguiTest::profileText(1, "Gone", "", program.dir() + "/none.fdb"));
        program.useSettingsPaths();
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "wrong"), QStringLiteral("Неизвестное имя пользователя или неверный пароль."));
        QCOMPARE(currentUserId, qint64(-1));
        QVERIFY(!window.dbReconnectTimer()->isActive());
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QCOMPARE(currentUserId, qint64(1));
        QCOMPARE(currentUserRole, 3);
        QVERIFY(window.dbReconnectTimer()->isActive());
        QVERIFY(window.userLabel()->text().endsWith("<b>ПО УМОЛЧАНИЮ</b>"));
        QVERIFY(window.monitoringClient());
        QVERIFY2(window.dbStatusText()->text().startsWith("Подключен к БД Local - :" + g_database + " #"),
                 qPrintable(window.dbStatusText()->text()));

        // A connection that went away is reported once, then found again by the check, with no box.
        QListWidget* events = window.form()->messageLog;
        const int before = events->count();
        window.database()->db.close();
        window.onDbReconnectTimer_Timeout();
        QCOMPARE(events->count(), before + 2);
        QVERIFY(events->item(before)->text().endsWith("БД: потеряна связь, переподключение...."));
        QVERIFY(events->item(before + 1)->text().endsWith("БД: связь восстановлена"));
        QVERIFY(window.database()->db.isOpen());
        window.onDbReconnectTimer_Timeout();
        QCOMPARE(events->count(), before + 2);

        // The user change to a database that does not open: refused with a message, the dialog
        // comes again (then cancelled), the technician stays.
        QStringList messages;
        int dialogs = 0;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->windowTitle() + " / " + box->text();
                box->accept();
            } else if (auto* dialog = qobject_cast<LoginDialog*>(modal)) {
                if (++dialogs > 1) {
                    dialog->reject();
                    return;
                }
                auto* list = dialog->findChild<QListWidget*>("cbDatabase");
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->text() == "Gone")
                        list->setCurrentRow(i);
                dialog->findChild<QLineEdit*>("userEdit")->setText("vivu_derudar");
                dialog->findChild<QLineEdit*>("passwordEdit")->setText("vivu_derudar");
                dialog->accept();
            }
        });
        player.start(30);
        window.form()->acUserChange->trigger();
        QCOMPARE(dialogs, 2);
        QCOMPARE(messages, QStringList{applicationTitle + " - Авторизация / Неизвестное имя пользователя или неверный пароль."});
        QCOMPARE(currentUserId, qint64(1));
        QCOMPARE(currentDbProfile.index, quint16(0));

        // The setup dialog's change of the user's own data shows in the event list and the label.
        window.form()->miSetup->trigger();
        auto* setup = window.findChild<SystemSetupDialog*>();
        QVERIFY(setup);
        currentUserName = "vivu_renamed";
        emit setup->currentUsernameChanged();
        QVERIFY(events->item(events->count() - 1)->text().endsWith("Изменены параметры текущего пользователя."));
        QVERIFY(window.userLabel()->text().endsWith("<b>vivu_renamed</b>"));
        currentUserName = "vivu_derudar";
        setup->close();

        // Exit to the technician account logs the current user out and in again; the tool
        // windows the previous login opened close with it.
        window.form()->acResources->trigger();
        QPointer<QWidget> tool = window.findChild<QWidget*>("ResourcesEditor");
        QVERIFY(tool && tool->isVisible());
        window.form()->acExitToTech->trigger();
        QVERIFY(!tool || !tool->isVisible());
        QCOMPARE(currentUserId, qint64(1));
        QCOMPARE(currentUserName, QStringLiteral("vivu_derudar"));
        window.setCloseWithoutConfirmation(true);
    }

    // Without the branding the texts that name it say "Терминал" instead, the journal filters too.
    void unbrandedTexts()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowBranding=false\n");
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database));
        program.useSettingsPaths();
        QVERIFY(useTestProfile());
        const QString title = applicationTitle;
        auto restore = qScopeGuard([&] { applicationTitle = title; });
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("RAVA"));
        QTabWidget* tabs = window.form()->mainTabs;
        QCOMPARE(tabs->tabText(tabs->indexOf(window.form()->tbStats)), QStringLiteral("Статистика по Терминалам"));
        QCOMPARE(tabs->tabText(tabs->indexOf(window.form()->tbOperatorActions)), QStringLiteral("Журнал Терминалов"));
        QCOMPARE(window.form()->acTrainerUpdater->text(), QStringLiteral("Конфигурация терминалов Тренажера"));
        JournalPagesForm* pages = window.journals()->pages()->form();
        QCOMPARE(pages->lEventFilterSeId_Stat->text(), QStringLiteral("Терминал"));
        QCOMPARE(pages->lEventFilterSeId_Actions->text(), QStringLiteral("Терминал"));
        window.resize(1280, 1024);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
        tabs->setCurrentWidget(window.form()->tbStats);
        QCOMPARE(CguiTest::clippedText(pages->lEventFilterSeId_Stat), QString());
        CguiTest::writeScreenshot(&window, "control-gui-unbranded-stats.png");
        window.setCloseWithoutConfirmation(true);
    }

    // A second login in the same window, through "Сменить пользователя" of the file menu to the
    // other profile of the same database, loads the scheme again, now from its stored rows: the
    // element still shows its address in its information panel and on its row of the area tree.
    void secondLoginKeepsElementAddresses()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QTemporaryDir dir;
        const QString file = dir.filePath("SECOND.FDB");
        CguiTest::ScratchProgram program;
        QCOMPARE(useOwnDatabase(program, file, {"Local", "Reserve"}), QString());
        QVERIFY(useTestProfile());
        const QString address = "10.79.2.44";
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QString error;
        const int host = window.database()->dbAddSystemElement(2, address, "АРМ 44", error);
        QVERIFY2(host > 0, qPrintable(error));
        // The first load puts it on the scheme, which stores it.
        window.rebuildElementTree(-1);
        QVERIFY(window.findDiagramItem(host));
        QCOMPARE(window.findDiagramItem(host)->address(), address);
        // The tool windows the first user opened, none of them an element's editor.
        window.form()->miSetup->trigger();
        window.form()->acProber->trigger();
        window.form()->acMediaBroadcaster->trigger();
        QList<QPointer<QWidget>> tools;
        for (const char* className : {"SystemSetupDialog", "Prober", "MediaBroadcaster"})
            for (QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (w->inherits(className) && w->isVisible())
                    tools << w;
        QCOMPARE(tools.size(), 3);
        QVERIFY(CguiDbTest::value(*window.database(), "select item_id from tb_scheme_items where host_id = ?", {host}).toInt() > 0);
        window.resize(1280, 1024);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);

        // The user logs in again on the other profile: picks it, types name and password, OK.
        bool dialogSeen = false;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialogSeen || !dialog->isVisible())
                return;
            dialogSeen = true;
            auto* list = dialog->findChild<QListWidget*>("cbDatabase");
            const QList<QListWidgetItem*> reserve = list->findItems("Reserve", Qt::MatchExactly);
            if (reserve.size() != 1)
                return;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(reserve.first()).center());
            QTest::keyClicks(dialog->findChild<QLineEdit*>("userEdit"), "vivu_derudar");
            QTest::keyClicks(dialog->findChild<QLineEdit*>("passwordEdit"), "vivu_derudar");
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        player.start(30);
        QMenu* fileMenu = window.form()->miFile;
        QVERIFY(openMenuBarMenu(window.form()->menuBar, fileMenu));
        QVERIFY(clickMenuEntry(fileMenu, window.form()->acUserChange));
        QTRY_VERIFY_WITH_TIMEOUT(dialogSeen, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(currentDbProfile.index, quint16(1), TestSupport::EventWaitMs);
        player.stop();
        QCOMPARE(currentUserName, QStringLiteral("vivu_derudar"));
        // They closed with the user who opened them.
        for (const QPointer<QWidget>& tool : tools)
            QTRY_VERIFY_WITH_TIMEOUT(!tool, TestSupport::EventWaitMs);

        // The element, clicked on the scheme: its panel and its area tree row give the address.
        DiagramItem* item = window.findDiagramItem(host);
        QVERIFY(item);
        DiagramView* view = window.view();
        view->centerOn(item);
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(item->isSelected());
        QTRY_VERIFY_WITH_TIMEOUT(window.form()->pSystemElementProps->isVisible(), TestSupport::EventWaitMs);
        QTRY_VERIFY2(window.form()->lTmp->text().contains("<b>" + address + "</b>"),
                     qPrintable(window.form()->lTmp->text()));
        QTreeWidgetItem* geoRow = window.geoTreeItemOfHost(host);
        QVERIFY(geoRow);
        // The row's tip is the address, or the element's own tip once that was updated.
        QVERIFY2(geoRow->toolTip(0).contains(address), qPrintable(geoRow->toolTip(0)));
        CguiTest::writeScreenshot(&window, "control-gui-second-login.png");
        // The panel settles on its final text and size: all of it readable, no scroll bars.
        QScrollArea* area = window.form()->scrollArea;
        QTRY_VERIFY_WITH_TIMEOUT(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible(), TestSupport::EventWaitMs);
        CguiTest::writeScreenshot(window.form()->pSystemElementProps, "control-gui-second-login-element.png");
        window.setCloseWithoutConfirmation(true);
    }

    // The scheme on a loaded window: the element type table with its icons, and an element's
    // editor opened by double click under the editing lock, which its closing drops.
    void schemeOnTheDatabase()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        schemeImagesDir = program.dir() + "/config/images/scheme";
        QVERIFY(QDir().mkpath(schemeImagesDir));
        {
            QFile icon(schemeImagesDir + "/setype5.png");
            QVERIFY(icon.open(QIODevice::WriteOnly));
            icon.write("local PNG icon");
        }
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());

        QVERIFY(elementTypes.size() > 40);
        QCOMPARE(elementTypes.size(), elementTypeList.size());
        QCOMPARE(elementTypes.value(5).icon, QByteArray("local PNG icon"));
        QCOMPARE(elementTypes.value(2).desc, QStringLiteral("АРМ управления"));
        for (int i = 0; i < elementTypeList.size(); ++i) {
            QVERIFY2(elementTypeList.at(i).icon.startsWith("\x89PNG") || elementTypeList.at(i).id == 5,
                     qPrintable(QString::number(elementTypeList.at(i).id)));
            if (i > 0) {
                const ElementTypeInfo& a = elementTypeList.at(i - 1);
                const ElementTypeInfo& b = elementTypeList.at(i);
                QVERIFY(elementSortKey(a.id) < elementSortKey(b.id)
                        || (elementSortKey(a.id) == elementSortKey(b.id) && a.desc <= b.desc));
            }
        }
        // The scheme's items take their icon through the window's table.
        QCOMPARE(DiagramItem::storedIconBytes(5), QByteArray("local PNG icon"));

        QString error;
        const int host = window.database()->dbAddSystemElement(2, "10.77.0.2", "АРМ 2", error);
        QVERIFY2(host > 0, qPrintable(error));
        DiagramItem* item = window.scene()->createDiagramItem(2, "АРМ 2", host, "10.77.0.2");
        QListWidget* events = window.form()->messageLog;
        currentUserRole = 3;
        window.itemDoubleClicked(item);
        QVERIFY(events->item(events->count() - 1)->text().endsWith("У пользователя недостаточно прав для этой функции"));
        QVERIFY(!ToolWindowFactory::find("ControlEditorNoWeb", host, &window));

        currentUserRole = 1;
        const auto lockOwner = [&] {
            int editorHost = 0, editorUser = 0;
            QDateTime since;
            QString lockError;
            window.database()->dbGetEditorLock(host, editorHost, editorUser, since, lockError);
            return editorHost;
        };
        window.itemDoubleClicked(item);
        QPointer<QWidget> editor = ToolWindowFactory::find("ControlEditorNoWeb", host, &window);
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(lockOwner(), host);   // no own element: the element itself stands for the position
        QCOMPARE(window.database()->dbGetElementTechStatus(host, false, error), 2);
        // A second double click raises the same editor.
        window.itemDoubleClicked(item);
        QCOMPARE(ToolWindowFactory::find("ControlEditorNoWeb", host, &window), editor.data());
        // The item shows the lock; closing the editor reloads it, so the lock text goes.
        window.schemeStore()->refreshSchemeItemFromDb(item);
        QVERIFY(!item->editorInfo.isEmpty());
        editor->close();
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(lockOwner(), -1);
        QVERIFY2(item->editorInfo.isEmpty(), qPrintable(item->editorInfo));
        QCOMPARE(window.database()->dbGetElementTechStatus(host, false, error), 0);
        // Another position holds the lock: no editor, a line instead.
        const int other = window.database()->dbAddSystemElement(2, "10.77.0.3", "АРМ 3", error);
        QVERIFY2(other > 0, qPrintable(error));
        QVERIFY2(window.database()->dbLockEditor(host, other, 1, error), qPrintable(error));
        window.itemDoubleClicked(item);
        QVERIFY(!ToolWindowFactory::find("ControlEditorNoWeb", host, &window));
        QVERIFY(events->item(events->count() - 1)->text().endsWith("Объект уже конфигурируется другим пользователем"));
        window.database()->dbUnlockEditor(host, error);
        // An editor's change report stores the item only when its name or address changed: a
        // stored name with a double blank equals the title as it is, blanks and all.
        const int spaced = window.database()->dbAddSystemElement(2, "10.77.0.4", "АРМ  4", error);
        QVERIFY2(spaced > 0, qPrintable(error));
        DiagramItem* spacedItem = window.scene()->createDiagramItem(2, "АРМ  4", spaced, "10.77.0.4");
        QCOMPARE(spacedItem->itemId, 0);
        window.editorConfigChanged(spaced, 2);
        QCOMPARE(spacedItem->itemId, 0);
        spacedItem->setTitle("АРМ 4");
        window.editorConfigChanged(spaced, 2);
        QCOMPARE(spacedItem->title(), QStringLiteral("АРМ  4"));
        QVERIFY(spacedItem->itemId > 0);
        // Every editor class an element type maps to has its window (the web ones too).
        for (int type : {2, 3, 4, 23, 36, 101, 111, 126, 7})
            QVERIFY2(ToolWindowFactory::instance().isRegistered(MainWindow::editorClassForType(type)),
                     qPrintable(MainWindow::editorClassForType(type)));
        window.setCloseWithoutConfirmation(true);
    }

    // The state road through a real server: the server goes away and comes back (one line each,
    // no box), a regeneration closes the database and its end logs the user in again, and the
    // collector leaving its active state closes the database and reports the loss.
    void stateRoadThroughServer()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        OwnServer server;
        if (!server.start())
            QSKIP(qPrintable(server.skipReason));
        const QString file = server.dataDir() + "/REZE.FDB";
        QCOMPARE(FbTest::makePatchedDatabase(file), QString());
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n");
        program.writeConfig("control-gui_db.conf",
                            CguiTest::profileText(0, "Server", QStringLiteral("127.0.0.1/%1").arg(server.port), file,
                                                  "SYSDBA", server.password));
        program.useSettingsPaths();
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QVERIFY(window.dbStatusText()->text().startsWith("Подключен к БД Server - 127.0.0.1"));
        QListWidget* events = window.form()->messageLog;
        const auto lastLine = [events] { return events->item(events->count() - 1)->text(); };

        server.kill();
        int before = events->count();
        window.onDbReconnectTimer_Timeout();
        QCOMPARE(events->count(), before + 1);
        QVERIFY(lastLine().endsWith("БД: потеряна связь, переподключение...."));
        QVERIFY(window.dbStatusText()->text().startsWith("Не подключен к БД!"));
        window.onDbReconnectTimer_Timeout();
        QCOMPARE(events->count(), before + 1);

        QVERIFY(server.restart());
        window.onDbReconnectTimer_Timeout();
        QVERIFY(lastLine().endsWith("БД: связь восстановлена"));
        QCOMPARE(events->count(), before + 2);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window.database()->db.isOpen());
        QVERIFY(window.dbStatusText()->text().startsWith("Подключен к БД"));

        // Regeneration: stage 2 closes the database and the check leaves it closed; stage 3
        // reopens it and the load runs again for the same user.
        const auto logins = [&window] {
            return CguiDbTest::value(*window.database(),
                                     "select count(*) from tb_users_login where user_id=1 and op_event=1").toInt();
        };
        const int loginsBefore = logins();
        P3Protocol::P3DBStatus regen;
        regen.state = 2;
        regen.detail = 2;
        window.onDB_StatusChanged(regen);
        QVERIFY(!window.database()->db.isOpen());
        QVERIFY(window.dbStatusText()->text().startsWith("РЕГЕНЕРАЦИЯ  Не подключен к БД!"));
        window.onDbReconnectTimer_Timeout();
        QVERIFY(!window.database()->db.isOpen());
        regen.detail = 3;
        window.onDB_StatusChanged(regen);
        QVERIFY(window.database()->db.isOpen());
        QTRY_COMPARE(logins(), loginsBefore + 1);
        QCOMPARE(currentUserId, qint64(1));

        // The collector goes from leading to reserve: the database closes and the loss is reported.
        QSignalSpy lost(&window, &MainWindow::p3ConnectionLost);
        window.onMonitoring_CollectorStatus(2);
        window.onMonitoring_CollectorStatus(4);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.at(0).at(0).toBool(), false);
        QVERIFY(lastLine().endsWith("БД: потеряна связь, переподключение...."));
        window.setCloseWithoutConfirmation(true);
    }

    // The GUI restart ends the program with 1 under the service manager (which starts it again),
    // else with 0 after starting a new instance itself.
    void restartExitCode_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("code");
        QTest::newRow("service") << "--service" << 1;
        QTest::newRow("short service") << "-s" << 1;
        QTest::newRow("other argument") << "--other" << 0;
    }

    void restartExitCode()
    {
        QFETCH(QString, argument);
        QFETCH(int, code);
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database));
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\n");
        // The program path names a script that notes the arguments it is started with.
        const QString started = program.dir() + "/started.args";
        {
            QFile fake(program.programPath());
            QVERIFY(fake.open(QIODevice::WriteOnly));
            fake.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + started.toUtf8() + ".part'\nmv '"
                       + started.toUtf8() + ".part' '" + started.toUtf8() + "'\n");
            fake.close();
            QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        Script script;
        script.restart = true;
        QCOMPARE(runWith(program, script, argument), code);
        QVERIFY(script.mainWindowShown);
        // Under the service manager, which starts the program again, nothing is started here.
        if (code == 1)
            return;
        // Started again with its own arguments, not with its path among them.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), TestSupport::EventWaitMs);
        QFile args(started);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()), "1\n" + argument + "\n");
    }

    // Each start-up's login leaves an event-1 row of the technician and its exit an event-0 row;
    // counted over this test's own start-ups, whichever tests ran before.
    void loginRowsWritten()
    {
        const auto count = [](int event) {
            int argc = 1;
            char name[] = "check";
            char* argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            int rows = -1;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "check");
                db.setDatabaseName(g_database);
                db.setUserName("SYSDBA");
                if (db.open()) {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("select count(*) from tb_users_login where user_id=1 and op_event=%1")
                                   .arg(event))
                        && q.next())
                        rows = q.value(0).toInt();
                }
            }
            QSqlDatabase::removeDatabase("check");
            return rows;
        };
        const int loginsBefore = count(1);
        const int logoutsBefore = count(0);
        QVERIFY(loginsBefore >= 0 && logoutsBefore >= 0);
        // Two start-ups, each logging in and out once.
        for (int run = 0; run < 2; ++run) {
            CguiTest::ScratchProgram program;
            program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database));
            program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\n");
            Script script;
            QCOMPARE(runWith(program, script), 0);
            QVERIFY(script.mainWindowShown);
        }
        QCOMPARE(count(1) - loginsBefore, 2);
        QCOMPARE(count(0) - logoutsBefore, 2);
    }
    // The stored scheme and the element trees after a login: an element of the database without an
    // item gets one (stored, with its error line) and a tree row; another position's deletion
    // removes item and row.
    void schemeTreesOnTheDatabase()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowGeoFeatures=true\nShowStatistics=true\n");
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QString error;
        QCOMPARE(window.database()->dbGetIntOption("SCHEME_VERSION", error), 2);
        // Every element with an address has an item and a row after the load.
        for (auto it = window.treeSERows.constBegin(); it != window.treeSERows.constEnd(); ++it)
            QVERIFY2(window.findDiagramItem(it.key()), qPrintable(QString::number(it.key())));

        const int host = window.database()->dbAddSystemElement(2, "10.79.1.33", "  АРМ   9 ", error);
        QVERIFY2(host > 0, qPrintable(error));
        QListWidget* events = window.form()->messageLog;
        const int before = events->count();
        window.rebuildElementTree(host);
        QVERIFY(events->count() > before);
        QVERIFY2(events->item(events->count() - 1)->text().endsWith(
                     QStringLiteral("На схеме не обнаружен объект 'АРМ 9' (идентификатор %1, адрес '10.79.1.33')! Добавлен.").arg(host)),
                 qPrintable(events->item(events->count() - 1)->text()));
        DiagramItem* item = window.findDiagramItem(host);
        QVERIFY(item);
        QVERIFY(item->itemId > 0);
        QTreeWidgetItem* row = window.treeSERows.value(host);
        QVERIFY(row);
        QCOMPARE(row->text(0), QStringLiteral("АРМ 9"));
        QCOMPARE(row->parent()->text(0), QStringLiteral("АРМ управления"));
        QVERIFY(row->isSelected());
        QCOMPARE(row->data(0, Qt::UserRole + 2).toString(), QStringLiteral("10.79.1.33"));
        if (window.form()->tabsSchemeTrees->count() > 1) {
            QVERIFY(window.treeSEGeoRows.contains(host));
            QVERIFY(window.treeSEGeoRows.value(host)->isSelected());
        }
        QCOMPARE(CguiDbTest::value(*window.database(), "select count(*) from tb_scheme_items where host_id = ?", {host}).toInt(), 1);

        // The statistics filter lists it under its type, checkable, as an element row.
        window.buildStatisticsElementModel();
        QStandardItemModel* stats = window.journals()->pages()->statisticsTreeModel();
        const QList<QStandardItem*> hits = stats->findItems("  АРМ   9 ", Qt::MatchRecursive);
        QCOMPARE(hits.size(), 1);
        QVERIFY(hits.first()->isCheckable());
        QCOMPARE(hits.first()->parent()->text(), QStringLiteral("АРМ управления"));
        const QModelIndex idCell = hits.first()->index().siblingAtColumn(1);
        QCOMPARE(idCell.data().toInt(), host);
        QCOMPARE(hits.first()->index().siblingAtColumn(5).data().toString(), QStringLiteral("1"));
        QCOMPARE(stats->columnCount(), 6);

        // Deleted at another position: the row went with the element; the item and rows follow here.
        QVERIFY(window.database()->dbDeleteSystemElement(host, error) > 0);
        window.onREMOTE_SEOperation(0, uint(host), 1);
        QVERIFY(!window.findDiagramItem(host));
        QVERIFY(!window.treeSERows.contains(host));
        QVERIFY(!window.treeSEGeoRows.contains(host));
        window.setCloseWithoutConfirmation(true);
        window.close();
    }

    // The own element (an address of this computer) names the window; removing its item drops the
    // position's editor locks and the name. The trees drive the scene's selection.
    void ownPositionAndTreeSlots()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        // A database of its own: every later login there would find this computer's element.
        QTemporaryDir dir;
        const QString file = dir.filePath("OWN.FDB");
        CguiTest::ScratchProgram program;
        QCOMPARE(useOwnDatabase(program, file, {"Local"}), QString());
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        ZURVDatabase* db = window.database();
        QString error;
        const int other = db->dbAddSystemElement(1, "10.79.1.40", "Desk 40", error);
        const int own = db->dbAddSystemElement(2, "127.0.0.1", "  АРМ   127 ", error);
        QVERIFY2(own > 0 && other > 0, qPrintable(error));
        window.rebuildElementTree(-1);
        DiagramItem* ownItem = window.findDiagramItem(own);
        DiagramItem* otherItem = window.findDiagramItem(other);
        QVERIFY(ownItem && otherItem);
        QVERIFY(db->dbExecuteInTransaction(
            "insert into tb_se_editors (host_id, editorhost_id, editoruser_id, edit_starttime) values (?, ?, 0, current_timestamp)",
            QVariantList{other, own}, error));

        // A foreign address is not the own position.
        const int before = ownHostId;
        window.checkOwnPosition(otherItem);
        QCOMPARE(ownHostId, before);
        window.schemeStore()->refreshSchemeItemFromDb(ownItem);
        QCOMPARE(ownHostId, own);
        QCOMPARE(window.windowTitle(), QStringLiteral("АРМ 127"));
        QCOMPARE(window.screensaver()->shownText(), QStringLiteral("АРМ 127"));
        QVERIFY(CguiDbTest::value(*db, "select count(*) from tb_mac_address where host_id = ?", {own}).toInt() > 0);
        // The lock of the other element now names this position.
        window.schemeStore()->refreshSchemeItemFromDb(otherItem);
        QVERIFY2(otherItem->editorInfo.startsWith(QStringLiteral("АРМ 127")), qPrintable(otherItem->editorInfo));

        // Link mode 1: the information window of an element shows exactly its links; a stored link
        // not yet on the scheme is added.
        QVERIFY(db->dbExecuteInTransaction(
            "insert into tb_sys_links (link_id, host1_id, host2_id) values (990001, ?, ?)", QVariantList{other, own}, error));
        window.form()->acSchemeArrowView->setData(1);
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
        auto* stray = new Arrow(ownItem, otherItem);
        stray->setLinkID(990002);
        ownItem->addArrow(stray);
        otherItem->addArrow(stray);
        window.scene()->addItem(stray);
        window.scene()->clearSelection();
        otherItem->setSelected(true);
        window.updateSystemElementPropsWindow();
        QVERIFY(window.form()->pSystemElementProps->isVisible());
        QStringList visible;
        for (QGraphicsItem* item : window.scene()->items())
            if (item->type() == Arrow::Type)
                visible << QStringLiteral("%1:%2").arg(static_cast<Arrow*>(item)->linkID()).arg(item->isVisible());
        visible.sort();
        QCOMPARE(visible, (QStringList{"990001:1", "990002:0"}));
        window.form()->acSchemeArrowView->setData(0);
        window.scene()->clearSelection();

        // Current rows of both trees select their item on the scheme; a type row selects nothing.
        QTreeWidgetItem* row = window.treeSERows.value(other);
        QVERIFY(row);
        window.form()->treeSE->setCurrentItem(row->parent());
        window.form()->treeSE->setCurrentItem(row);
        QCOMPARE(window.scene()->selectedItems(), (QList<QGraphicsItem*>{otherItem}));
        // The tree that chose keeps its row selected.
        QCOMPARE(window.form()->treeSE->selectedItems(), QList<QTreeWidgetItem*>{row});
        if (window.form()->tabsSchemeTrees->count() > 1) {
            window.form()->treeSEGeo->setCurrentItem(window.treeSEGeoRows.value(own));
            QCOMPARE(window.scene()->selectedItems(), (QList<QGraphicsItem*>{ownItem}));
        }
        // Regrouping an element into a new area moves its row in the area tree at once.
        if (window.form()->tabsSchemeTrees->count() > 1) {
            auto* area = new GeoItem(nullptr, 300, 200);
            window.scene()->addSchemeItem(area);
            area->setItemId(0);
            QVERIFY(area->itemId > 0);
            otherItem->setParentItem(area);
            QTreeWidgetItem* geoRow = window.treeSEGeoRows.value(other);
            QVERIFY(geoRow && geoRow->parent());
            QCOMPARE(geoRow->parent()->data(0, Qt::UserRole + 1).toInt(), area->itemId);
            // With only an area selected, the rebuilt tree shows the area's row.
            window.scene()->clearSelection();
            area->setSelected(true);
            ownItem->setParentItem(area);
            QList<QTreeWidgetItem*> selectedRows = window.form()->treeSEGeo->selectedItems();
            QCOMPARE(selectedRows.size(), 1);
            QCOMPARE(selectedRows.first(), window.findGeoTreeItem(area->itemId));
            ownItem->setParentItem(nullptr);
        }
        window.treeSE_ItemDoubleClicked(nullptr, 0);
        window.treeSE_ItemDoubleClicked(row->parent(), 0);

        // The own item leaves the scheme: locks, id and name go.
        ownItem->removeArrows();
        window.scene()->removeItem(ownItem);
        QCOMPARE(ownHostId, -1);
        QCOMPARE(CguiDbTest::value(*db, "select count(*) from tb_se_editors where editorhost_id = ?", {own}).toInt(), 0);
        const QString expected = featureSettings.value("ShowBranding").toBool() ? QStringLiteral("ЗУРВ RAVA")
                                                                                  : QStringLiteral("RAVA");
        QCOMPARE(window.windowTitle(), expected);
        delete ownItem;

        // Deleting elements: the question lists the titles; the element, its row and its item go;
        // one that vanished from the database meanwhile (-2) goes without a message.
        const int gone = db->dbAddSystemElement(1, "10.79.1.41", "Desk 41", error);
        window.rebuildElementTree(-1);
        DiagramItem* goneItem = window.findDiagramItem(gone);
        QVERIFY(goneItem);
        QVERIFY(db->dbDeleteSystemElement(gone, error) > 0);
        QStringList asked;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text() + " / " + box->informativeText();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QStringLiteral("Да"))
                        b->click();
            }
        });
        player.start(20);
        const qint32 role = currentUserRole;
        currentUserRole = 1;
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
        window.scene()->clearSelection();
        otherItem->setSelected(true);
        goneItem->setSelected(true);
        window.deleteItem();
        player.stop();
        currentUserRole = role;
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().endsWith(" / Desk 40\nDesk 41") || asked.first().endsWith(" / Desk 41\nDesk 40"),
                 qPrintable(asked.first()));
        QVERIFY(!window.findDiagramItem(other));
        QVERIFY(!window.findDiagramItem(gone));
        QVERIFY(!window.treeSERows.contains(other));
        QCOMPARE(CguiDbTest::value(*db, "select count(*) from tb_sys_elements where host_id = ?", {other}).toInt(), 0);
        QCOMPARE(CguiDbTest::value(*db, "select count(*) from tb_scheme_items where host_id in (?, ?)", {other, gone}).toInt(), 0);

        // A lock by the root account (user 0) names the user, and the role as the database names it.
        QVERIFY2(db->dbExecuteInTransaction("update tb_user_roles set role_name = ? where role_id = 1",
                                            QVariantList{QStringLiteral("Администратор смены")}, error),
                 qPrintable(error));
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        const int locked = db->dbAddSystemElement(1, "10.79.1.42", "Desk 42", error);
        QVERIFY2(locked > 0, qPrintable(error));
        window.rebuildElementTree(-1);
        DiagramItem* lockedItem = window.findDiagramItem(locked);
        QVERIFY(lockedItem && window.findDiagramItem(own));
        QVERIFY(db->dbExecuteInTransaction("insert into tb_se_editors (host_id, editorhost_id, editoruser_id, "
                                           "edit_starttime) values (?, ?, 0, timestamp '2024-03-05 14:07:00')",
                                           QVariantList{locked, own}, error));
        window.schemeStore()->refreshSchemeItemFromDb(lockedItem);
        QCOMPARE(lockedItem->editorInfo, QStringLiteral("АРМ 127, root (Администратор смены), 05.03.2024 14:07"));
        window.setCloseWithoutConfirmation(true);
        window.close();
    }

    // Two positions on one database: this test is position A (the wrapper and the store), the
    // window is position B behind a collector. A's move reaches B as operation 8 and B shows the
    // stored place; B's own move is stored and sent to the collector as operation 8.
    void schemeBetweenPositions()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        QVERIFY(useTestProfile(fake.port()));
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(fake.clientCount() == 1, TestSupport::EventWaitMs);

        // Position A stores a new text; B is told with operation 6 and shows it.
        ZURVDatabase dbA(QString(), g_database, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        DiagramScene sceneA(nullptr, nullptr, nullptr, nullptr, nullptr);
        SchemeStore storeA(&dbA, &sceneA);
        auto* text = new DiagramTextItem();
        text->setPlainText("shared note");
        sceneA.addSchemeItem(text);
        QVERIFY(storeA.saveSchemeItem(text) > 0);
        auto push = [&](quint32 id, quint8 code) {
            P3Protocol::P3SEOperation op;
            op.seId = id;
            op.changeCode = code;
            QByteArray payload;
            op.Write(payload);
            fake.push(payload);
        };
        push(text->itemId, 6);
        QTRY_VERIFY_WITH_TIMEOUT(window.schemeStore()->findSchemeItem(text->itemId), TestSupport::EventWaitMs);
        QGraphicsItem* shown = window.schemeStore()->findSchemeItem(text->itemId);

        text->setPos(-1, 321);   // stored by A's store
        push(text->itemId, 8);
        QTRY_COMPARE_WITH_TIMEOUT(shown->pos(), QPointF(-1, 321), TestSupport::EventWaitMs);

        // B moves it: stored, and announced to the collector.
        fake.clearRequests();
        shown->setPos(70, 80);
        QCOMPARE(storeA.reloadSchemeItem(text, false), text->itemId);
        QCOMPARE(text->pos(), QPointF(70, 80));
        auto sent = [&] {
            for (const QByteArray& request : fake.requestsBesidesKeepAlive()) {
                P3Protocol::P3RebuildRequest op;
                if (P3Protocol::P3RebuildRequest::Read(request, op) && int(op.seId) == text->itemId && op.changeCode == 8)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sent(), TestSupport::EventWaitMs);

        // A removes it: B drops it and deletes no row of its own.
        const int id = text->itemId;
        sceneA.removeItem(text);
        delete text;
        push(id, 7);
        QTRY_VERIFY_WITH_TIMEOUT(!window.schemeStore()->findSchemeItem(id), TestSupport::EventWaitMs);

        // Three faults of one element acknowledged here: three records, one operation 4. The
        // element is the test's own, whichever tests ran before.
        QString error;
        const int host = dbA.dbAddSystemElement(1, "10.79.1.60", "Desk 60", error);
        QVERIFY2(host > 0, qPrintable(error));
        window.rebuildElementTree(-1);
        QVERIFY(window.findDiagramItem(host));
        fake.clearRequests();
        const QString records = "select count(*) from tb_sys_monitoring_log where se_id = ? and description starting with '320|'";
        const int recordsBefore = CguiDbTest::value(dbA, records, {host}).toInt();
        for (int i = 0; i < 3; ++i)
            window.onMonitoring_AlarmSnoozed(uint(host), 0, false, QStringLiteral("M%1").arg(i), "fault");
        auto acknowledgements = [&] {
            int n = 0;
            for (const QByteArray& request : fake.requestsBesidesKeepAlive()) {
                P3Protocol::P3RebuildRequest op;
                if (P3Protocol::P3RebuildRequest::Read(request, op) && int(op.seId) == host && op.changeCode == 4)
                    ++n;
            }
            return n;
        };
        QCOMPARE(acknowledgements(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(acknowledgements(), 1, TestSupport::EventWaitMs);
        QTest::qWait(300);
        QCOMPARE(acknowledgements(), 1);
        QCOMPARE(CguiDbTest::value(dbA, records, {host}).toInt(), recordsBefore + 3);

        // Another position acknowledged: the event list says so for the element.
        QListWidget* events = window.form()->messageLog;
        push(uint(host), 4);
        QTRY_VERIFY_WITH_TIMEOUT(events->count() > 0
                                     && events->item(events->count() - 1)->text().contains(
                                         QStringLiteral("на другом RAVA подтверждена неисправность системного объекта %1")
                                             .arg(window.findDiagramItem(host)->title().simplified())),
                                 TestSupport::EventWaitMs);

        // B draws an area and a text with the mouse: each is stored at once and announced with
        // operation 6 under its new id, and the pointer tool is back.
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
        const qint32 loggedRole = currentUserRole;
        currentUserRole = 1;   // only an administrator draws
        window.applyUserRole(false);
        const QString rows = QStringLiteral("select count(*) from tb_scheme_items where item_type = ?");
        for (const int kind : {int(GeoItem::Type), int(DiagramTextItem::Type)}) {
            const int before = CguiDbTest::value(dbA, rows, {kind}).toInt();
            fake.clearRequests();
            window.modeButtonGroup()->button(kind == GeoItem::Type ? DiagramScene::GeoAreaMode
                                                                    : DiagramScene::TextMode)->click();
            QCOMPARE(window.scene()->mode(), kind == GeoItem::Type ? DiagramScene::GeoAreaMode : DiagramScene::TextMode);
            QWidget* canvas = window.view()->viewport();
            QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center() + QPoint(kind == GeoItem::Type ? -200 : 150, 0));
            QCOMPARE(window.scene()->mode(), DiagramScene::PointerMode);
            QCOMPARE(CguiDbTest::value(dbA, rows, {kind}).toInt(), before + 1);
            const int drawn = CguiDbTest::value(dbA, "select max(item_id) from tb_scheme_items where item_type = ?", {kind}).toInt();
            QVERIFY(window.schemeStore()->findSchemeItem(drawn));
            auto announced = [&] {
                for (const QByteArray& request : fake.requestsBesidesKeepAlive()) {
                    P3Protocol::P3RebuildRequest op;
                    if (P3Protocol::P3RebuildRequest::Read(request, op) && int(op.seId) == drawn && op.changeCode == 6)
                        return true;
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(announced(), TestSupport::EventWaitMs);
        }
        window.form()->messageLog->setFocus();
        currentUserRole = loggedRole;
        window.applyUserRole(false);
        window.setCloseWithoutConfirmation(true);
        window.close();
        QVERIFY2(dbA.dbDeleteSystemElement(host, error) > 0, qPrintable(error));
    }

    // A position's item on the scheme: its link to the terminal brings the versions and the
    // database's comparison; wake-on-LAN goes through the fake sudo (a bad MAC never does), and
    // maintenance from the prober is stored, sent to the terminal and recorded.
    void elementCommandsOnTheDatabase()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        CguiTest::FakeTools tools;
        QVERIFY(tools.isValid());
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        peer.SetVersion(0, 5);
        peer.SetVersion(1, 7);
        peer.SetVersion(2, 3);
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QString error;
        const int host = window.database()->dbAddSystemElement(1, peer.Address(), "РМ 1", error);
        QVERIFY2(host > 0, qPrintable(error));
        DiagramItem* item = window.scene()->createDiagramItem(1, "РМ 1", host, peer.Address());
        item->databaseVersions[1] = 99;
        item->delayedActivate();
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::EventWaitMs);
        // All three versions known: the window compares them with what the database holds.
        QTRY_COMPARE_WITH_TIMEOUT(item->terminalVersions.value(2), 3u, TestSupport::EventWaitMs);
        const QHash<int, int> stored = window.database()->dbGetActualVersionNumbers(host, error);
        QTRY_COMPARE_WITH_TIMEOUT(item->databaseVersions.value(1), quint32(stored.value(1, -1)), TestSupport::EventWaitMs);

        QListWidget* events = window.form()->messageLog;
        const auto lastLines = [events](int n) {
            QStringList lines;
            for (int i = qMax(0, events->count() - n); i < events->count(); ++i)
                lines << events->item(i)->text();
            return lines.join('\n');
        };
        item->addMacAddresses({"aa:bb:cc:dd:ee:01", "-i", "AA-BB-CC-DD-EE-02"});
        window.scene()->clearSelection();
        item->setSelected(true);
        window.poweronItem();
        QTRY_COMPARE_WITH_TIMEOUT(tools.calls("sudo"), QStringList{"ether-wake -i bond0 -b aa:bb:cc:dd:ee:01"}, TestSupport::EventWaitMs);
        QVERIFY2(lastLines(4).contains("Некорректный MAC адрес объекта 'РМ 1': -i"), qPrintable(lastLines(4)));
        QSqlQuery records(window.database()->db);
        const auto recordCount = [&](const QString& start) {
            records.prepare("select count(*) from tb_snmp_event_log where se_id = ? and description starting with ?");
            records.addBindValue(host);
            records.addBindValue(start);
            return records.exec() && records.next() ? records.value(0).toInt() : -1;
        };
        QCOMPARE(recordCount("329|РМ 1|" + peer.Address() + "|aa:bb:cc:dd:ee:01|"), 1);
        // An element whose only MAC is refused starts nothing and records nothing.
        const int other = window.database()->dbAddSystemElement(1, "127.0.0.1:1", "РМ 2", error);
        DiagramItem* second = window.scene()->createDiagramItem(1, "РМ 2", other, "127.0.0.1:1");
        second->addMacAddress("-b");
        window.scene()->clearSelection();
        second->setSelected(true);
        window.poweronItem();
        QTest::qWait(200);
        QCOMPARE(tools.calls("sudo").size(), 1);

        // Maintenance asked by the prober's console: stored, type 7 "1" to the terminal, record 331.
        window.form()->acProber->trigger();
        QWidget* prober = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("Prober"))
                prober = w;
        QVERIFY(prober);
        QVERIFY(QMetaObject::invokeMethod(prober, "maintenanceRequired", Q_ARG(int, host), Q_ARG(bool, true)));
        QCOMPARE(window.database()->dbGetElementTechStatus(host, false, error), 1);
        QCOMPARE(item->techStatus, 1);
        QCOMPARE(recordCount("331|РМ 1|"), 1);
        QVERIFY(peer.WaitFor(0x8003, TestSupport::EventWaitMs) >= 0);
        const QByteArray reboot = peer.ReceivedFromCode(0x8003).last();
        QCOMPARE(int(quint8(reboot.at(10))), 7);
        QVERIFY2(reboot.endsWith("1"), reboot.toHex().constData());
        // The same state again does nothing.
        const int lines = events->count();
        window.setMaintenanceFromProber(host, true);
        QCOMPARE(events->count(), lines);
        window.setMaintenanceFromProber(host, false);
        QCOMPARE(window.database()->dbGetElementTechStatus(host, false, error), 0);
        QTRY_COMPARE_WITH_TIMEOUT(peer.ReceivedFromCode(0x8003).size(), 2, TestSupport::EventWaitMs);
        QVERIFY(peer.ReceivedFromCode(0x8003).last().endsWith("0"));
        QCOMPARE(recordCount("332|РМ 1|"), 1);
        window.setCloseWithoutConfirmation(true);
    }

    // A user and an element whose stored names hold "|" (made before the editors refused it): the
    // action record carries a blank there, so the journal and the event list show every field in
    // its place, not the user's second half as the next field.
    void actionRecordFieldsWithBars()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        // A database of its own: the user made here would reach the positions' files of later tests.
        QTemporaryDir dir;
        CguiTest::ScratchProgram program;
        QCOMPARE(useOwnDatabase(program, dir.filePath("BARS.FDB"), {"Local"}), QString());
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QVERIFY(window.database()->dbExecute("update db_options set str_value = 'ru' where option_name = 'LANGUAGE'"));
        QString error;
        const int user = window.database()->dbAddUser(-1, "Иван|Петров", "Secret-1|", 1, 0, 0, false, error);
        QVERIFY2(user > 0, qPrintable(error));
        QCOMPARE(window.loginAndLoad("Иван|Петров", "Secret-1|"), QString());
        const QString address = "10.77.1.5";
        const int host = window.database()->dbAddSystemElement(1, address, "РМ|10.0.0.9", error);
        QVERIFY2(host > 0, qPrintable(error));
        window.scene()->createDiagramItem(1, "РМ|10.0.0.9", host, address);
        window.setMaintenanceFromProber(host, true);
        const QString record = QStringLiteral("331|РМ 10.0.0.9|%1|Иван Петров|%2").arg(address).arg(user);
        QCOMPARE(CguiDbTest::column(*window.database(), "select description from tb_snmp_event_log where se_id = ?", {host}),
                 QStringList{record});
        const QString shown = QStringLiteral("РМ 10.0.0.9 (%1) поставлен на техобслуживание, пользователь Иван Петров (%2)")
                                  .arg(address).arg(user);
        QListWidget* events = window.form()->messageLog;
        QVERIFY2(events->item(events->count() - 1)->text().endsWith(shown), qPrintable(events->item(events->count() - 1)->text()));

        // The journal page, refreshed as its user does.
        window.resize(1280, 1024);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
        window.form()->mainTabs->setCurrentWidget(window.form()->tbLog);
        JournalPages* pages = window.journals()->pages();
        QVERIFY(pages->eventLogModel);
        QTest::mouseClick(pages->form()->log.refresh, Qt::LeftButton);
        QAbstractItemModel* table = pages->form()->log.table->model();
        const auto row = [&] {
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->index(r, 7).data().toString() == shown)
                    return r;
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!pages->eventLogModel->isLoading() && row() >= 0, TestSupport::EventWaitMs);
        QCOMPARE(table->index(row(), 4).data().toString(), QStringLiteral("РМ|10.0.0.9"));
        window.setCloseWithoutConfirmation(true);
    }

    // A position's terminal editor opened from the scheme under the editing lock: its save reaches
    // the window (action record, database versions, update mark back on the editor's button), its
    // update request delivers through the item's link and the progress reaches the editor.
    void terminalEditorFromTheScheme()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        CguiTest::UdpLogListener udp;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\nLogAddress=" + udp.address().toLatin1() + "\n");
        tmpDir = program.dir() + "/tmp";
        QVERIFY(QDir().mkpath(tmpDir));
        TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        registerTerminalEditorWindow();
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        ZURVDatabase* db = window.database();
        QString error;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(*db, &error, peer.Address());
        QVERIFY2(pos.hostId > 0, qPrintable(error));
        const int host = pos.hostId;
        // The position runs what the database holds for it, whatever earlier tests stored.
        const QHash<int, int> stored = db->dbGetActualVersionNumbers(host, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(stored.value(1), pos.version);
        for (quint8 type : {0, 1, 2})
            peer.SetVersion(type, quint32(stored.value(type, 0)));
        DiagramItem* item = window.scene()->createDiagramItem(1, "РМ 7", host, peer.Address());
        item->delayedActivate();
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(item->databaseVersions.value(1), quint32(pos.version), TestSupport::EventWaitMs);
        // The terminal's own version too: the save's mark compares the new version with it.
        QTRY_COMPARE_WITH_TIMEOUT(item->terminalVersions.value(1), quint32(pos.version), TestSupport::EventWaitMs);
        const auto versions = [item] {
            QStringList out;
            for (quint8 type : {0, 1, 2})
                out << QStringLiteral("%1:%2/%3").arg(type).arg(item->databaseVersions.value(type)).arg(item->terminalVersions.value(type));
            return out.join(' ');
        };
        QVERIFY2(!item->configUpdateNeeded, qPrintable(versions()));

        currentUserRole = 1;
        window.itemDoubleClicked(item);
        QPointer<QWidget> opened = ToolWindowFactory::find("TerminalEditor", host, &window);
        auto* editor = qobject_cast<TerminalEditor*>(opened.data());
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        int editorHost = 0, editorUser = 0;
        QDateTime since;
        QVERIFY(db->dbGetEditorLock(host, editorHost, editorUser, since, error));
        // The lock names this station: its own control position when the scheme (loaded at login,
        // with what earlier tests left) holds one on a local address, else the position itself.
        QCOMPARE(editorHost, ownHostId == -1 ? host : ownHostId);
        auto* update = editor->findChild<QAbstractButton*>("btUpdateConfig");
        QVERIFY(update);
        QVERIFY(!update->property("changed").toBool());
        // A second double click raises the same editor.
        window.itemDoubleClicked(item);
        QCOMPARE(ToolWindowFactory::find("TerminalEditor", host, &window), opened.data());

        // The save: record 305 for the position, and the new version marks the item and the button.
        QCOMPARE(editor->saveUiConfiguration(), QString());
        QSqlQuery records(db->db);
        QVERIFY(records.exec(QString("select max(conf_version) from tb_terminal_loading where host_id = %1 "
                                     "and conf_type = 1").arg(host)));
        QVERIFY(records.next());
        const int saved = records.value(0).toInt();
        QVERIFY(saved > pos.version);
        QVERIFY(records.exec(QString("select count(*) from tb_snmp_event_log where se_id = %1 and "
                                     "description starting with '305|'").arg(host)));
        QVERIFY(records.next());
        QCOMPARE(records.value(0).toInt(), 1);
        QCOMPARE(item->databaseVersions.value(1), quint32(saved));
        QVERIFY(item->configUpdateNeeded);
        QVERIFY(update->property("changed").toBool());

        // The editor's log lines go to the program log.
        emit editor->logMsg("terminal editor line 4711");
        QTRY_VERIFY_WITH_TIMEOUT(udp.lines().join('\n').contains("terminal editor line 4711"), TestSupport::EventWaitMs);

        // A gateway editor's resource change reaches the open editor after the emitting handler
        // (queued): its radio station boxes are filled anew.
        QComboBox* radioBox = editor->findChildren<QComboBox*>(QRegularExpression("^cbChannel_Radio_")).value(0);
        QVERIFY(radioBox);
        radioBox->addItem("stale station");
        emit window.editorGwResourceChanged();
        QVERIFY(radioBox->findText("stale station") >= 0);
        QTRY_COMPARE(radioBox->findText("stale station"), -1);

        // The update without confirmation: the progress locks the button, the success frees it.
        QSignalSpy success(&window, &MainWindow::terminalUpdateSuccess);
        bool lockedDuringUpdate = false;
        connect(&window, &MainWindow::terminalUpdateProgress, editor,
                [&] { lockedDuringUpdate = lockedDuringUpdate || !update->isEnabled(); }, Qt::DirectConnection);
        emit editor->configUpdateRequested(host, 4);
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, TestSupport::EventWaitMs);
        QVERIFY(lockedDuringUpdate);
        QTRY_VERIFY(update->isEnabled());
        QCOMPARE(item->terminalVersions.value(1), quint32(saved));
        QVERIFY(!item->configUpdateNeeded);
        QVERIFY(!update->property("changed").toBool());

        // Closing drops the lock, and the terminal's versions are compared with the database's
        // again: a version made meanwhile marks the item.
        QVERIFY2(db->dbTriggerUIConfVersion(host, 0, error), qPrintable(error));
        opened->close();
        QTRY_VERIFY(opened.isNull());
        editorHost = 0;
        db->dbGetEditorLock(host, editorHost, editorUser, since, error);
        QCOMPARE(editorHost, -1);
        QTRY_VERIFY_WITH_TIMEOUT(item->databaseVersions.value(1) > quint32(saved), TestSupport::EventWaitMs);
        QVERIFY(item->configUpdateNeeded);
        // Another position holds the lock: no editor, a line instead.
        const int other = db->dbAddSystemElement(2, "10.77.0.19", "АРМ 19", error);
        QVERIFY2(other > 0, qPrintable(error));
        QVERIFY2(db->dbLockEditor(host, other, 1, error), qPrintable(error));
        window.itemDoubleClicked(item);
        QVERIFY(!ToolWindowFactory::find("TerminalEditor", host, &window));
        QListWidget* events = window.form()->messageLog;
        QVERIFY(events->item(events->count() - 1)->text().endsWith("Объект уже конфигурируется другим пользователем"));
        db->dbUnlockEditor(host, error);
        window.setCloseWithoutConfirmation(true);
    }

    // A position stored on the scheme opens its terminal link at login: the scheme's items come
    // from their table without addresses, so the login reloads them from the database (before,
    // such a position never connected and stayed grey with its state unshown).
    void storedPositionConnectsAtLogin()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        const FbTest::ToolResult stored = FbTest::runTool(
            QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), g_database},
            QStringLiteral("SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE H INTEGER; DECLARE D VARCHAR(128); "
                           "DECLARE R VARCHAR(64); DECLARE I INTEGER; BEGIN\n"
                           "UPDATE OR INSERT INTO DB_OPTIONS (OPTION_NAME, INT_VALUE) VALUES ('SCHEME_VERSION', 2) "
                           "MATCHING (OPTION_NAME);\n"
                           "EXECUTE PROCEDURE ADD_SYS_ELEMENT('%1', 1, 'РМ 8') RETURNING_VALUES :H, :D, :R;\n"
                           "EXECUTE PROCEDURE SCHEME_CREATE_ITEM(NULL, 65551, 100, 100, 0, NULL, NULL, NULL, 1, :H, "
                           "'РМ 8', NULL, NULL, NULL, NULL, NULL) RETURNING_VALUES :I;\nEND^\nCOMMIT^\n")
                .arg(peer.Address())
                .toUtf8());
        QVERIFY2(stored.started && stored.exitCode == 0, stored.output.constData());
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        DiagramItem* item = nullptr;
        for (QGraphicsItem* i : window.scene()->items())
            if (i->type() == DiagramItem::Type && static_cast<DiagramItem*>(i)->title().simplified() == "РМ 8")
                item = static_cast<DiagramItem*>(i);
        QVERIFY(item);
        QCOMPARE(item->address(), peer.Address());
        // Connected on its own after the spread-out start delay (3 to 6 s).
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, 6000 + TestSupport::EventWaitMs);
        window.setCloseWithoutConfirmation(true);
    }

    // A position's configuration update from the database: the export (form and twenty sections,
    // one warning for a stored name holding a separator), the upload through the item's link,
    // the records of what the terminal took, and nothing of the update left in "tmp/".
    void configurationUpdateOnTheDatabase()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        CguiTest::UdpLogListener udp;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\nLogAddress=" + udp.address().toLatin1() + "\n");
        tmpDir = program.dir() + "/tmp";
        QVERIFY(QDir().mkpath(tmpDir));
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        for (quint8 type : {0, 1, 2})
            peer.SetVersion(type, 0);
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        ZURVDatabase* db = window.database();
        QString error;
        const int host = db->dbAddSystemElement(1, peer.Address(), "РМ 5", error);
        QVERIFY2(host > 0, qPrintable(error));
        // Two sound events with files, saved as the terminal editor saves them, under the form.
        QMap<QString, QByteArray> voices;
        const int voiceConf = addVoiceConfiguration(db, program.dir(), voices, error);
        QVERIFY2(voiceConf > 0, qPrintable(error));
        const QByteArray form = "<ui version=\"4.0\"><widget class=\"QWidget\"/></ui>";
        const int version = db->dbCreateUIConfVersion(form, "Комплекс", QString(), QString(), uint(voiceConf), 0, error);
        QVERIFY2(version > 0, qPrintable(error));
        QVERIFY2(db->dbSetTerminalConfVersions(host, uint(version), 1, 0, error), qPrintable(error));
        QVERIFY(db->dbExecute("insert into tb_terminal_nb_groups (group_id, host_id, group_name, group_dialstring) "
                              "values (?, ?, 'Дежурные', '100')", QVariantList{90000 + host, host}));
        QVERIFY(db->dbExecute("insert into tb_terminal_nb (group_id, rec_id, rec_name, rec_dialstring) "
                              "values (?, 1, 'Иванов, И.И.', '101')", QVariantList{90000 + host}));
        QVERIFY(db->dbExecute("insert into tb_terminal_nb (group_id, rec_id, rec_name, rec_dialstring) "
                              "values (?, 2, 'Петров', '102')", QVariantList{90000 + host}));

        // The export alone: the form, then the twenty sections in their order.
        int voiceVersion = -1;
        const QString uiFile = window.exportTerminalUi(host, uint(version), voiceVersion, error);
        QVERIFY2(!uiFile.isEmpty() && error.isEmpty(), qPrintable(error));
        QVERIFY(uiFile.startsWith(tmpDir + "/host_" + QString::number(host) + "_"));
        QFile file(uiFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray plain = qUncompress(file.readAll());
        file.close();
        QVERIFY(plain.startsWith(form));
        QString rest = QString::fromUtf8(plain.mid(form.size()));
        static const QRegularExpression section("^\n<!--\n<(\\w+)>(.*?)</\\1>\n-->", QRegularExpression::DotMatchesEverythingOption);
        QStringList names;
        QHash<QString, QString> contents;
        while (!rest.isEmpty()) {
            const QRegularExpressionMatch match = section.match(rest);
            QVERIFY2(match.hasMatch(), qPrintable(rest.left(200)));
            names << match.captured(1);
            contents.insert(match.captured(1), match.captured(2));
            rest = rest.mid(match.capturedLength());
        }
        QCOMPARE(names, (QStringList{"vexachannels", "outergws", "pbg", "pb", "alarms", "alarmpaths", "resources",
                                     "agents", "sips", "aons", "radios", "theme", "lang", "logs", "codecs",
                                     "reserveinfo", "reserves", "emenu", "emenubt", "opers"}));
        QVERIFY2(contents.value("pb").contains("|1|Иванов, И.И.|101"), qPrintable(contents.value("pb")));
        QVERIFY(contents.value("logs").startsWith("LogLevel="));
        QVERIFY(contents.value("codecs").endsWith("|Video="));
        QTRY_VERIFY_WITH_TIMEOUT(udp.lines().join('\n').contains("Иванов, И.И."), TestSupport::EventWaitMs);
        int warnings = 0;
        for (const QString& line : udp.lines())
            warnings += line.contains("WARNING: panel configuration of host") ? 1 : 0;
        QCOMPARE(warnings, 1);
        QFile::remove(uiFile);

        // The channel file: the database's settings text byte for byte and one line feed more.
        int sysVersion = -1;
        const QString channelFile = window.exportTerminalChannels(host, uint(version), sysVersion, error);
        QVERIFY2(!channelFile.isEmpty() && error.isEmpty(), qPrintable(error));
        QVERIFY(channelFile.startsWith(tmpDir + "/host_" + QString::number(host) + "_"));
        QVERIFY(channelFile.endsWith(".ch"));
        int storedSysVersion = -1;
        const QByteArray settings = db->dbGetTerminalSystemConfig(host, uint(version), storedSysVersion, error);
        QVERIFY(settings.contains("[Channel.2147483647]"));
        QCOMPARE(sysVersion, storedSysVersion);
        QFile channels(channelFile);
        QVERIFY(channels.open(QIODevice::ReadOnly));
        QCOMPARE(channels.readAll(), settings + '\n');
        channels.close();
        QFile::remove(channelFile);
        // A version the database does not hold: no file, the refusal named.
        QVERIFY(window.exportTerminalChannels(host, uint(version) + 1000, sysVersion, error).isNull());
        QVERIFY2(error.startsWith("dbGetTerminalSystemConfig. "), qPrintable(error));
        QCOMPARE(sysVersion, 0);

        // The update: form, voices and channels through the item's link, recorded in the database.
        DiagramItem* item = window.scene()->createDiagramItem(1, "РМ 5", host, peer.Address());
        item->delayedActivate();
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(item->databaseVersions.value(1), quint32(version), TestSupport::EventWaitMs);
        QVERIFY(item->configUpdateNeeded);
        QSignalSpy success(&window, &MainWindow::terminalUpdateSuccess);
        window.scene()->clearSelection();
        item->setSelected(true);
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
        const QStringList before = QDir(tmpDir).entryList(QDir::Files);
        window.startTerminalConfigUpload(item, false);
        QVERIFY(!window.updateFiles(host).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, TestSupport::EventWaitMs);
        QCOMPARE(success.count(), 1);
        QVERIFY(!item->configUpdateNeeded);
        QCOMPARE(item->terminalVersions.value(1), quint32(version));
        QVERIFY(window.updateFiles(host).isEmpty());
        QCOMPARE(QDir(tmpDir).entryList(QDir::Files), before);
        QSqlQuery rows(db->db);
        QVERIFY(rows.exec(QString("select conf_type, conf_version, apply_time from tb_terminal_loading where host_id = %1 "
                                  "order by load_id").arg(host)));
        QList<int> types;
        QHash<int, int> versions;
        int applied = 0;
        while (rows.next()) {
            types << rows.value(0).toInt();
            versions.insert(rows.value(0).toInt(), rows.value(1).toInt());
            applied += rows.value(2).isNull() ? 0 : 1;
        }
        // The assignment of the test, then what the terminal took: the form, the voices and the
        // channels.
        QCOMPARE(types, (QList<int>{1, 1, 2, 0}));
        QCOMPARE(versions.value(2), voiceConf);
        QVERIFY(applied >= 1);
        QCOMPARE(peer.Closed().value(QString()).isEmpty(), false);
        for (auto it = voices.cbegin(); it != voices.cend(); ++it)
            QCOMPARE(peer.Closed().value(it.key()), it.value());
        QCOMPARE(item->terminalVersions.value(2), quint32(voiceConf));

        // The trainer tool's way: files for a chosen version, then their upload through the item.
        QSignalSpy prepared(&window, &MainWindow::trainerUpdateFilesPrepared);
        QSignalSpy trainerDone(&window, &MainWindow::trainerUpdateSuccess);
        window.trainerUpdater_prepareUpdateFiles(host + 1000, uint(version)); // no item: nothing
        QCOMPARE(prepared.count(), 0);
        window.trainerUpdater_prepareUpdateFiles(host, uint(version));
        QCOMPARE(prepared.count(), 1);
        const auto info = prepared.at(0).at(0).value<ZURVTerminalConfigFilesInfo>();
        QCOMPARE(info.hostId, host);
        QCOMPARE(info.uiversion, uint(version));
        QVERIFY(QFile::exists(info.uifilename) && QFile::exists(info.sysfilename));
        window.trainerUpdater_updateTerminalConfig(host, info);
        QVERIFY(trainerDone.wait(TestSupport::EventWaitMs));
        QCOMPARE(trainerDone.at(0).at(0).toInt(), host);
        QCOMPARE(QDir(tmpDir).entryList(QDir::Files), before);
        // A position never configured, asked for no version: one line, no files.
        const int bare = db->dbAddSystemElement(1, "127.0.0.1:1", "РМ 6", error);
        window.scene()->createDiagramItem(1, "РМ 6", bare, "127.0.0.1:1");
        window.trainerUpdater_prepareUpdateFiles(bare, uint(-1));
        QCOMPARE(prepared.count(), 1);
        QVERIFY(window.form()->messageLog->item(window.form()->messageLog->count() - 1)->text().contains(
            "Для 'РМ 6' ещё не было создано конфигурации."));

        // The position refuses the channel file: the push shows as not applied, with the reason,
        // and the database keeps it unapplied.
        peer.SetRefusedSetupType(0);
        const int beforeRefused = lastLoading(db, host);
        const int succeeded = success.count();
        window.startTerminalConfigUpload(item, false);
        QTRY_VERIFY(eventListHas(window, "РМ 5: конфигурация не применена: Cannot save data in transaction (5)"));
        QVERIFY(!window.configApplyPending(host));
        QCOMPARE(success.count(), succeeded);
        QCOMPARE(appliedLoadings(db, host, beforeRefused), 0);
        QVERIFY(item->toolTip().contains("Конфигурация не применена"));
        window.setCloseWithoutConfirmation(true);
    }

    // The same update to the real terminal server, run again in a private network namespace: the
    // channel file the server takes names the addresses it then opens.
    void configurationUpdateToRealServer()
    {
        runWithRealServerInNamespace(QStringLiteral("updateToRealServer"));
    }

    // A push to a position of its own with a real terminal GUI, whose operator accepts it.
    void configurationPushToPosition()
    {
        runWithRealServerInNamespace(QStringLiteral("pushToPosition"));
    }

    // The event list shows the control GUI's action records as texts, not as bare records.
    void actionRecordTexts_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("backup") << "333|root|0" << "Запущено резервное копирование БД, пользователь root (0)";
        QTest::newRow("restore") << "334|reze1.fbk|root|0" << "Запущено восстановление БД из файла reze1.fbk, пользователь root (0)";
        QTest::newRow("option") << "336|Язык|ru|en|root|0" << "Изменен параметр БД, Язык, ru -> en, пользователь root (0)";
        QTest::newRow("maintenance") << "331|РМ 1|10.0.0.1|root|0" << "РМ 1 (10.0.0.1) поставлен на техобслуживание, пользователь root (0)";
        QTest::newRow("update") << "323|Терминал|РМ 1|10.0.0.1|root|0"
                                << "Выдана команда на обновление конфигурации Терминал РМ 1 (10.0.0.1), пользователь root (0)";
    }
    void actionRecordTexts()
    {
        QFETCH(QString, record);
        QFETCH(QString, text);
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        QVERIFY(useTestProfile());
        ZURVDatabase db(currentDbProfile.host, currentDbProfile.file, currentDbProfile.user, currentDbProfile.password);
        QVERIFY(db.dbExecute("update db_options set str_value = 'ru' where option_name = 'LANGUAGE'"));
        EventLanguageDictionary dictionary(&db);
        QCOMPARE(dictionary.translate(record), text);
    }

    // "Состав комплекса" (Ctrl+F) opens the reports window; its "Экспорт" button drops down the
    // drive menu while a drive is listed, its "Печать" button the print menu while a printer is set.
    void reportsWindowMenus()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QString error;
        QVERIFY2(window.database()->dbAddUser(-1, "admin88", "Secret-88", 1, 0, 0, false, error) > 0, qPrintable(error));
        QCOMPARE(window.loginAndLoad("admin88", "Secret-88"), QString());
        window.applyUserRole(false);
        window.resize(1280, 1024);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
        window.activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == &window);
        window.journals()->flashDrives()->parseUSBDevices("/dev/sdb1|STICK|/media/sdb1\n");
        window.journals()->output()->setupPrintMenu("lp0");
        // "&Инструменты" -> "Состав комплекса".
        QAction* contents = nullptr;
        for (QAction* a : window.toolsMenu()->actions())
            if (a->text() == "Состав комплекса")
                contents = a;
        QVERIFY(contents);
        const auto openReports = [&] {
            QVERIFY(openMenuBarMenu(window.form()->menuBar, window.toolsMenu()));
            QVERIFY(clickMenuEntry(window.toolsMenu(), contents));
        };
        openReports();
        QWidget* reports = nullptr;
        QTRY_VERIFY((reports = ToolWindowFactory::find("ReportTool", -1, &window)) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(reports, TestSupport::EventWaitMs));
        auto* exportButton = reports->findChild<QToolButton*>("btReportExport_Dir");
        auto* printButton = reports->findChild<QToolButton*>("btReportPrint_Dir");
        QVERIFY(exportButton && printButton);
        QCOMPARE(exportButton->menu(), window.journals()->flashDrives()->usbDeviceMenu());
        QCOMPARE(printButton->menu(), window.journals()->output()->printMenu());
        QVERIFY(exportButton->isVisible());
        QVERIFY(printButton->isVisible());
        QMenu* drives = exportButton->menu();
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(drives->isVisible());
            QStringList entries;
            for (QAction* a : drives->actions())
                entries << a->text();
            QCOMPARE(entries, QStringList{"STICK"});
            QAction* stick = drives->actions().first();
            QTest::mouseClick(drives, Qt::LeftButton, {}, drives->actionGeometry(stick).center());
            QTRY_VERIFY(stick->menu()->isVisible());
            QStringList commands;
            for (QAction* a : stick->menu()->actions())
                if (!a->isSeparator())
                    commands << a->text();
            QCOMPARE(commands, (QStringList{"Все записи", "Выделенные записи", "Отключить накопитель"}));
            // The picture: the window with the drop-down and its drive entry open.
            const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                QPixmap picture = reports->grab();
                QPainter painter(&picture);
                for (QMenu* m : {drives, stick->menu()})
                    painter.drawPixmap(m->mapToGlobal(QPoint(0, 0)) - reports->mapToGlobal(QPoint(0, 0)), m->grab());
                painter.end();
                picture.save(QDir(dir).filePath("controlgui-reports-export.png"));
            }
            QTest::keyClick(stick->menu(), Qt::Key_Escape);
            QTest::keyClick(drives, Qt::Key_Escape);
        });
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QTRY_VERIFY(!drives->isVisible());
        QPointer<QWidget> open = reports;
        reports->close();
        QTRY_VERIFY(open.isNull());
        // Without drives and printer, a reports window opened later hides both buttons.
        window.journals()->flashDrives()->parseUSBDevices(QString());
        window.journals()->output()->setupPrintMenu(QString());
        openReports();
        QTRY_VERIFY((reports = ToolWindowFactory::find("ReportTool", -1, &window)) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(reports, TestSupport::EventWaitMs));
        QVERIFY(!reports->findChild<QToolButton*>("btReportExport_Dir")->isVisible());
        QVERIFY(!reports->findChild<QToolButton*>("btReportPrint_Dir")->isVisible());
        CguiTest::writeScreenshot(reports, QStringLiteral("controlgui-reports-no-output.png"));
        window.setCloseWithoutConfirmation(true);
    }

    // The element menu as a technician reaches it, on a position no terminal answers for.
    void elementMenuByInput()
    {
        elementMenuRoad(QStringLiteral("127.0.0.2"), nullptr);
    }

    // The same road to a real terminal server on the standard P1 port of a private network,
    // ending with "&Обновить конфигурацию" delivered there.
    void elementMenuToRealServer()
    {
        runWithRealServerInNamespace(QStringLiteral("elementMenuToRealServer"));
    }

    // The main window and a position's terminal editor on a 1280 x 1024 X screen.
    void smallScreenWindows()
    {
        runOnSmallXScreen(QStringLiteral("smallScreenWindows"));
    }

    // What the scheme's items and the database report reaches the trees, the database and the
    // collector through the real window: a position's status from its terminal link becomes the
    // tool tip of its tree row, the MAC address it reports is stored, a finished configuration
    // update and an address change ask the collector to check the element again.
    void constructionTableWirings()
    {
        if (g_database.isEmpty())
            QSKIP("embedded Firebird is not usable here");
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        FakeP3Collector fake;
        QVERIFY(fake.start());
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        // A database of its own: what the other tests stored (voice files, positions) stays out of
        // the update.
        QTemporaryDir dir;
        const QString file = dir.filePath("REZE.FDB");
        QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n");
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", file));
        program.useSettingsPaths();
        tmpDir = program.dir() + "/tmp";
        QVERIFY(QDir().mkpath(tmpDir));
        // The position exists before the window loads, as one made at another position.
        TerminalEditorFixture::Position pos;
        {
            ZURVDatabase other(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            pos = TerminalEditorFixture::create(other, &error, peer.Address());
            // An administrator, who may update the position.
            if (pos.hostId > 0 && other.dbAddUser(-1, "admin86", "Secret-86", 1, 0, 0, false, error) <= 0)
                pos.hostId = -1;
        }
        QVERIFY2(pos.hostId > 0, qPrintable(error));
        const int host = pos.hostId;
        for (quint8 type : {0, 1, 2})
            peer.SetVersion(type, type == 1 ? quint32(pos.version) : 0);
        QVERIFY(useTestProfile(fake.port()));
        MainWindow window;
        QCOMPARE(window.loginAndLoad("admin86", "Secret-86"), QString());
        window.applyUserRole(false);
        QTRY_VERIFY_WITH_TIMEOUT(fake.clientCount() >= 1, TestSupport::EventWaitMs);
        window.resize(1280, 1024);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
        DiagramItem* item = window.findDiagramItem(host);
        QVERIFY(item);
        QTreeWidgetItem* row = window.typeTreeItemOfHost(host);
        QVERIFY(row);
        item->delayedActivate();
        QTRY_VERIFY2_WITH_TIMEOUT(item->updaterConnected,
                                  qPrintable(item->address() + " / " + peer.Address() + " / "
                                             + CguiDbTest::value(*window.database(),
                                                                 "select host_ip from tb_ip_address where host_id = ?",
                                                                 {host}).toString()),
                                  TestSupport::EventWaitMs);

        // The terminal's status: the item's tool tip, and the tree row's with it.
        // Sent again on a link that came back meanwhile: the status is the terminal's news on
        // each link, and a dropped link takes what it had with it.
        const QByteArray status = FakeTerminalPeer::GuiStatus(1, "osac>Дежурство 77\nop>Иванов", QByteArray(), true);
        QVERIFY(peer.Inject(status));
        int sentOnLink = peer.Connections();
        const bool shown = QTest::qWaitFor(
            [&] {
                if (peer.Connections() != sentOnLink && peer.ClientCount() > 0 && item->updaterConnected) {
                    sentOnLink = peer.Connections();
                    peer.Inject(status);
                }
                return item->toolTip().contains("Дежурство 77");
            },
            TestSupport::EventWaitMs);
        QVERIFY2(shown, qPrintable(QStringLiteral("tool tip \"%1\"; link %2, %3 connections, %4 open")
                                       .arg(item->toolTip(), item->updaterConnected ? "up" : "down")
                                       .arg(peer.Connections())
                                       .arg(peer.ClientCount())));
        QTRY_COMPARE_WITH_TIMEOUT(row->toolTip(0), item->toolTip(), TestSupport::EventWaitMs);

        // The MAC address the terminal reports is stored for the position and shown (in capitals).
        QVERIFY(peer.Inject(FakeTerminalPeer::NetworkStatus("aa:bb:cc:00:00:77", "eth0", 1)));
        const QString macs = "select count(*) from tb_mac_address where host_id = ? and host_mac = 'AA:BB:CC:00:00:77'";
        QTRY_VERIFY_WITH_TIMEOUT(row->toolTip(0).contains("AA:BB:CC:00:00:77"), TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(CguiDbTest::value(*window.database(), macs, {host}).toInt(), 1, TestSupport::EventWaitMs);

        const auto sentCount = [&](quint8 code) {
            int n = 0;
            for (const QByteArray& request : fake.requestsBesidesKeepAlive()) {
                P3Protocol::P3RebuildRequest op;
                if (P3Protocol::P3RebuildRequest::Read(request, op) && int(op.seId) == host && op.changeCode == code)
                    ++n;
            }
            return n;
        };
        // "&Обновить конфигурацию" of the selected position: at the update's end the collector is
        // asked to check the element, and once more by the item 20 s later, when the terminal has
        // restarted its parts.
        DiagramView* view = window.view();
        view->centerOn(item);
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(item->isSelected());
        fake.clearRequests();
        QSignalSpy success(&window, &MainWindow::terminalUpdateSuccess);
        QVERIFY(openMenuBarMenu(window.form()->menuBar, window.elementMenu()));
        QTRY_VERIFY_WITH_TIMEOUT(window.updateConfigAction()->isEnabled(), TestSupport::EventWaitMs);
        QVERIFY(clickMenuEntry(window.elementMenu(), window.updateConfigAction()));
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, TestSupport::EventWaitMs);
        QElapsedTimer sinceUpdate;
        sinceUpdate.start();
        QTRY_COMPARE_WITH_TIMEOUT(sentCount(2), 1, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sentCount(2), 2, 20000 + TestSupport::EventWaitMs);
        QVERIFY(sinceUpdate.elapsed() > 15000);

        // A new address in the database: the collector checks the element with it.
        fake.clearRequests();
        QVERIFY2(window.database()->dbSetHostIp(host, "127.0.0.77", error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(sentCount(5), 1, TestSupport::EventWaitMs);
        window.setCloseWithoutConfirmation(true);
    }

    // Status events of the collector: the event line with the status's severity, and the item
    // takes the status at the refresh 200 ms after the last event.
    // The collector stops answering its keep-alives: a fresh client connects from scratch. With
    // "IgnoreLostMonitoring" only the database check follows; otherwise, on a position with a
    // second database profile, the tool windows close and the user change opens in its
    // self-closing form, which the monitoring's return closes.
    void monitoringConnectionLost()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n");
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", g_database)
                                                       + CguiTest::profileText(1, "Second", "", program.dir() + "/none.fdb"));
        program.useSettingsPaths();
        QVERIFY(useTestProfile(fake.port()));
        const QVariant ignoreLost = featureSettings.value("IgnoreLostMonitoring");
        auto restore = qScopeGuard([&] { featureSettings.insert("IgnoreLostMonitoring", ignoreLost); });
        MainWindow window;
        window.setMonitoringTiming(100, 100, 400);
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(window.monitoringClient() && window.monitoringClient()->isConnected(), TestSupport::EventWaitMs);
        QListWidget* events = window.form()->messageLog;
        const auto lines = [events](const QString& text) {
            int n = 0;
            for (int i = 0; i < events->count(); ++i)
                n += events->item(i)->text().contains(text) ? 1 : 0;
            return n;
        };

        // Every modal login dialog is seen by the player; a self-closing one gets the monitoring
        // back a second after it showed (the dialog ignores a quicker return).
        // The dialog's own show and hide are timed by an event filter: the player below polls, and
        // on a busy machine it may first see the dialog well after it showed.
        // The filter also records each dialog as it shows: a dialog whose monitoring came back
        // after its first second may close before the player's first look.
        struct DialogLife : QObject
        {
            QElapsedTimer shown;
            qint64 lifeMs = -1;
            std::function<void(LoginDialog*)> onShow;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (auto* dialog = qobject_cast<LoginDialog*>(watched)) {
                    if (event->type() == QEvent::Show) {
                        shown.start();
                        onShow(dialog);
                    } else if (event->type() == QEvent::Hide && shown.isValid() && lifeMs < 0) {
                        lifeMs = shown.elapsed();
                    }
                }
                return false;
            }
        } life;
        QList<QPointer<LoginDialog>> dialogs;
        QList<bool> autohide;
        life.onShow = [&](LoginDialog* dialog) {
            if (dialogs.contains(dialog))
                return;
            dialogs << dialog;
            autohide << dialog->autohide;
            fake.setSilent(false);
        };
        app.installEventFilter(&life);
        QElapsedTimer& shown = life.shown;
        bool dropped = false;
        // The monitoring's returns already counted when the player dropped the clients: a drop
        // before the first return (a busy machine) cuts no connection that was back.
        int returnsAtDrop = 0;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            if (!dialog || !shown.isValid())
                return;
            if (!dropped && shown.elapsed() > 1100) {
                dropped = true;
                returnsAtDrop = lines("Подсистема мониторинга подключена");
                fake.dropClients();
            }
            if (shown.elapsed() > 8000)
                dialog->reject();
        });
        player.start(20);

        featureSettings.insert("IgnoreLostMonitoring", true);
        CP3MonitoringClient* first = window.monitoringClient();
        fake.setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(window.monitoringClient() != first, TestSupport::EventWaitMs);
        fake.setSilent(false);
        QTRY_VERIFY_WITH_TIMEOUT(window.monitoringClient()->isConnected(), TestSupport::EventWaitMs);
        QVERIFY(lines("Подсистема мониторинга отключена") >= 1);
        QVERIFY(dialogs.isEmpty());
        QVERIFY(window.database()->db.isOpen());

        featureSettings.insert("IgnoreLostMonitoring", false);
        QPointer<QWidget> tool = window.openToolWindow("ResourcesEditor", 0, true);
        QVERIFY(tool && tool->isVisible());
        first = window.monitoringClient();
        const int reconnections = lines("Подсистема мониторинга подключена");
        fake.setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.isEmpty() && !QApplication::activeModalWidget(),
                                 TestSupport::EventWaitMs);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(autohide, QList<bool>({true}));
        QStringList seen;
        for (int i = 0; i < events->count(); ++i)
            seen << events->item(i)->text();
        // It closed itself on the monitoring's return, never on a return within its first second
        // (on an idle machine the first return is that quick, and the player's drop brings the
        // second; on a busy one the first return may already come after the second).
        QVERIFY2(life.lifeMs > 1000 && life.lifeMs < TestSupport::ScaledMs(8000),
                 qPrintable(QStringLiteral("%1 ms\n").arg(life.lifeMs) + seen.join('\n')));
        QVERIFY(window.monitoringClient() != first);
        // The return that closed it came after the drop, whichever came first (its line may reach
        // the event list a moment after the dialog closed).
        QTRY_VERIFY2_WITH_TIMEOUT(lines("Подсистема мониторинга подключена") >= qMax(reconnections, returnsAtDrop) + 1,
                                  qPrintable(QStringLiteral("%1 returns before the silence, %2 at the drop\n")
                                                 .arg(reconnections).arg(returnsAtDrop) + seen.join('\n')),
                                  TestSupport::EventWaitMs);
        QTRY_VERIFY(!tool);
        // The operator's own user change later keeps its dialog.
        QVERIFY(!window.form()->acUserChange->property("autohide").toBool());
        // The user stays: the dialog closed without a login.
        QCOMPARE(currentUserId, qint64(1));
        player.stop();
        window.setCloseWithoutConfirmation(true);
    }

    void monitoringEventsOnTheScheme()
    {
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        QVERIFY(useTestProfile(fake.port()));
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(fake.clientCount() == 1, TestSupport::EventWaitMs);
        QListWidget* events = window.form()->messageLog;
        const auto hasLine = [events](const QString& text) {
            for (int i = 0; i < events->count(); ++i)
                if (events->item(i)->text().contains(text))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasLine("Подсистема мониторинга подключена"), TestSupport::EventWaitMs);
        QString error;
        const int host = window.database()->dbAddSystemElement(3, "10.77.0.9", "Шлюз 9", error);
        QVERIFY2(host > 0, qPrintable(error));
        DiagramItem* item = window.scene()->createDiagramItem(3, "Шлюз 9", host, "10.77.0.9");
        const int before = events->count();
        for (quint8 status : {quint8(1), quint8(2), quint8(3)}) {
            P3Protocol::P3REStatus rec;
            rec.seId = quint32(host);
            rec.reId = 1;
            rec.seStatus = status;
            rec.reStatus = status;
            rec.description = "Блок питания";
            rec.logId = 77;
            QByteArray payload;
            rec.Write(payload);
            QVERIFY(fake.push(payload));
        }
        QTRY_COMPARE_WITH_TIMEOUT(events->count(), before + 3, TestSupport::EventWaitMs);
        QVERIFY2(events->item(before + 2)->text().contains("Мониторинг: "), qPrintable(events->item(before + 2)->text()));
        QTRY_COMPARE_WITH_TIMEOUT(item->monitoringStatus, 3, TestSupport::EventWaitMs);
        // An element under maintenance takes no event.
        item->setTechStatus(1);
        const int quiet = events->count();
        P3Protocol::P3REStatus rec;
        rec.seId = quint32(host);
        rec.reId = 1;
        rec.reStatus = 0;
        QByteArray payload;
        rec.Write(payload);
        QVERIFY(fake.push(payload));
        QTest::qWait(300);
        QCOMPARE(events->count(), quiet);
        window.setCloseWithoutConfirmation(true);
    }
};

// Runs inside "unshare -n" with only the loopback up: a position's update delivered to the real
// terminal server, voice files included.
class TestControlLoginInside : public QObject
{
    Q_OBJECT

private slots:
    // On the X screen of 1280 x 1024 (no window manager, so no frame: the window's own geometry
    // is its frame): the monitoring status reads whole in the main window, and a position's
    // terminal editor, opened by a double click on the scheme, fits with room for a title bar
    // of 40 and borders of 4 pixels.
    void smallScreenWindows()
    {
        if (g_database.isEmpty())
            QSKIP("embedded Firebird is not usable here");
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(screen.size(), QSize(1280, 1024));
        CguiTest::ScratchProgram program;
        // Every main page, with the longer unbranded titles: the widest tab bar there is.
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowGeoFeatures=true\nShowStatistics=true\n"
                                 "ShowSao=true\nShowBranding=false\n");
        tmpDir = program.dir() + "/tmp";
        QVERIFY(QDir().mkpath(tmpDir));
        TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        registerTerminalEditorWindow();
        FakeP3Collector fake;
        QVERIFY(fake.start());
        QVERIFY(useTestProfile(fake.port()));
        // With the drawing tools of the geographic scheme, the widest tool bar row there is.
        featureSettings.insert("ShowGeoFeatures", true);
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        // An administrator: every tool bar of the window shows.
        QString error;
        QVERIFY2(window.database()->dbAddUser(-1, "admin85", "Secret-85", 1, 0, 0, false, error) > 0, qPrintable(error));
        QCOMPARE(window.loginAndLoad("admin85", "Secret-85"), QString());
        window.applyUserRole(false);
        QTRY_VERIFY_WITH_TIMEOUT(fake.clientCount() >= 1, TestSupport::EventWaitMs);
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(*window.database(), &error, "127.0.0.9");
        QVERIFY2(pos.hostId > 0, qPrintable(error));
        DiagramItem* item = window.scene()->createDiagramItem(1, "РМ 5", pos.hostId, "127.0.0.9");
        window.resize(1280, 1024);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);

        // The collector goes away: the label says so, in full, on its tool bar inside the window.
        auto* label = window.findChild<QLabel*>("lMonStatus");
        QVERIFY(label);
        QTRY_COMPARE(label->text(), QStringLiteral("МОНИТОРИНГ\nВКЛЮЧЕН"));
        fake.stop();
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("МОНИТОРИНГ\nВЫКЛЮЧЕН"), TestSupport::EventWaitMs);
        QTRY_VERIFY(label->isVisible());
        auto* bar = window.findChild<QToolBar*>("monToolBar");
        QVERIFY(bar);
        QVERIFY2(label->width() >= label->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->width()).arg(label->sizeHint().width())));
        const QRect shown(label->mapTo(&window, QPoint(0, 0)), label->size());
        QVERIFY2(window.rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                                             .arg(shown.width()).arg(shown.height())));
        saveXScreen("controlgui-monitoring-label-1280.png");

        // Every main page's tab is in sight at 1280 px: none hides behind the tab bar's arrows.
        QTabBar* tabs = window.form()->mainTabs->tabBar();
        const QRect last = tabs->tabRect(tabs->count() - 1);
        QVERIFY2(last.right() < tabs->width(), qPrintable(QStringLiteral("%1 tabs, the last ends at %2 of %3 px")
                                                             .arg(tabs->count()).arg(last.right()).arg(tabs->width())));

        // The editor of the position, by a double click on it.
        currentUserRole = 1;
        DiagramView* view = window.view();
        view->centerOn(item);
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QWidget* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = ToolWindowFactory::find("TerminalEditor", pos.hostId, &window)) != nullptr,
                                 TestSupport::EventWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(editor, TestSupport::EventWaitMs));
        QTest::qWaitForWindowActive(editor);
        // The placement runs a moment after the window shows.
        QTRY_VERIFY_WITH_TIMEOUT(screen.contains(editor->frameGeometry()), TestSupport::EventWaitMs);
        const QRect frame = editor->frameGeometry();
        const QString measured = QStringLiteral("frame %1,%2 %3x%4, least %5x%6")
                                     .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                     .arg(editor->minimumSizeHint().width()).arg(editor->minimumSizeHint().height());
        qInfo("terminal editor: %s", qPrintable(measured));
        QVERIFY2(screen.contains(frame), qPrintable(measured));
        QVERIFY2(frame.width() + 8 <= screen.width() && frame.height() + 44 <= screen.height(), qPrintable(measured));
        const QSize least = editor->minimumSizeHint().expandedTo(editor->minimumSize());
        QVERIFY2(least.width() + 8 <= screen.width() && least.height() + 44 <= screen.height(), qPrintable(measured));
        saveXScreen("terminaleditor-window-1280x1024.png");
        editor->close();
        window.setCloseWithoutConfirmation(true);
    }

    void updateToRealServer()
    {
        if (g_database.isEmpty())
            QSKIP("embedded Firebird is not usable here");
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up"}), 0);
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(server.P1Port());
        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        tmpDir = program.dir() + "/tmp";
        QVERIFY(QDir().mkpath(tmpDir));
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        ZURVDatabase* db = window.database();
        QString error;
        const int host = db->dbAddSystemElement(1, address, "РМ 8", error);
        QVERIFY2(host > 0, qPrintable(error));
        QMap<QString, QByteArray> voices;
        const int voiceConf = addVoiceConfiguration(db, program.dir(), voices, error);
        QVERIFY2(voiceConf > 0, qPrintable(error));
        const QByteArray form = "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"RM8\"/></ui>";
        const int version = db->dbCreateUIConfVersion(form, "Комплекс", QString(), QString(), uint(voiceConf), 0, error);
        QVERIFY2(version > 0, qPrintable(error));
        QVERIFY2(db->dbSetTerminalConfVersions(host, uint(version), 1, 0, error), qPrintable(error));

        DiagramItem* item = window.scene()->createDiagramItem(1, "РМ 8", host, address);
        item->delayedActivate();
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(item->databaseVersions.value(1), quint32(version), TestSupport::EventWaitMs);
        QVERIFY(item->configUpdateNeeded);
        QSignalSpy success(&window, &MainWindow::terminalUpdateSuccess);
        window.scene()->clearSelection();
        item->setSelected(true);
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
        window.startTerminalConfigUpload(item, false);
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, TestSupport::EventWaitMs);
        QCOMPARE(item->terminalVersions.value(1), quint32(version));
        QCOMPARE(item->terminalVersions.value(2), quint32(voiceConf));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(server.Path("uiConfiguration.ui")), TestSupport::EventWaitMs);
        QFile stored(server.Path("uiConfiguration.ui"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The server keeps the file as delivered: the export's compressed form and sections.
        const QByteArray storedForm = qUncompress(stored.readAll());
        QVERIFY2(storedForm.startsWith(form), storedForm.left(200).constData());
        for (auto it = voices.cbegin(); it != voices.cend(); ++it) {
            QFile voice(server.Path("voices/" + it.key()));
            QVERIFY2(voice.open(QIODevice::ReadOnly), qPrintable(voice.fileName()));
            QCOMPARE(voice.readAll(), it.value());
        }
        QSqlQuery rows(db->db);
        QVERIFY(rows.exec(QString("select conf_type, conf_version from tb_terminal_loading where host_id = %1 "
                                  "order by load_id").arg(host)));
        QHash<int, int> loaded;
        while (rows.next())
            loaded.insert(rows.value(0).toInt(), rows.value(1).toInt());
        QCOMPARE(loaded.value(2), voiceConf);
        QCOMPARE(loaded.value(1), version);
        QVERIFY(loaded.contains(0));
        window.setCloseWithoutConfirmation(true);
    }

    // The position: a real terminal server and a real terminal GUI on an X screen of its own,
    // whose operator accepts updates. Three pushes through "&Обновить конфигурацию" of the
    // element menu: without voice files, accepted by the operator with a click on the flashing
    // update button (the new panel shows; the database marks it applied only then); one the
    // operator leaves (not applied once the wait ends); one with voice files, accepted.
    void pushToPosition()
    {
#ifndef TERMINAL_GUI_PATH
        QSKIP("the terminal GUI is not built");
#else
        if (g_database.isEmpty())
            QSKIP("embedded Firebird is not usable here");
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up"}), 0);
        int argc = 1;
        char name[] = "control-gui";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        XvfbRun xvfb;
        if (!xvfb.Start(QSize(1280, 1024)))
            QSKIP("Xvfb is not available");
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        const auto shoot = [&](const QString& file, const QImage& image) {
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                image.save(QDir(shots).filePath(file));
            }
        };

        const QRgb oldColour = qRgb(0x00, 0xc0, 0xff), newColour = qRgb(0xff, 0x00, 0xff);
        const QRgb leftColour = qRgb(0xff, 0xa0, 0x00), voicedColour = qRgb(0x20, 0xd0, 0x20);
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        QVERIFY(server.WriteFile("uiConfiguration.ui", colourPanel("oldPanel", "#00c0ff")));
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(server.P1Port());

        QTemporaryDir guiDir;
        QVERIFY(QDir(guiDir.path()).mkpath("config"));
        UdpLines guiLog;
        QVERIFY(guiLog.open());
        {
            QSettings settings(guiDir.filePath("config/terminal-gui.conf"), QSettings::IniFormat);
            settings.setValue("MAIN/ServerAddress", address);
            settings.setValue("MAIN/LogAddress", QStringLiteral("127.0.0.1:%1").arg(guiLog.socket.localPort()));
        }
        QProcess gui;
        auto endGui = qScopeGuard([&] {
            gui.terminate();
            if (!gui.waitForFinished(TestSupport::ScaledMs(10000)))
                gui.kill();
        });
        QVERIFY(StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), guiDir.path(),
                                QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR), QStringLiteral("xcb"), xvfb.Display()));
        QVERIFY2(guiLog.waitFor("CONFIG: Reloading UI...done", 1, TestSupport::ProgramStartMs), guiLog.text.right(3000).constData());
        QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(xvfb.Screen(), oldColour) > 30000, TestSupport::EventWaitMs);

        CguiTest::ScratchProgram program;
        useTestDatabase(program, "[MAIN]\nLogLevel=0\nLang=ru\nConfigApplyTimeout=300\n");
        tmpDir = program.dir() + "/tmp";
        QVERIFY(QDir().mkpath(tmpDir));
        QVERIFY(useTestProfile());
        MainWindow window;
        QCOMPARE(window.loginAndLoad("vivu_derudar", "vivu_derudar"), QString());
        ZURVDatabase* db = window.database();
        QString error;
        QVERIFY2(db->dbAddUser(-1, "admin88", "Secret-88", 1, 0, 0, false, error) > 0, qPrintable(error));
        QCOMPARE(window.loginAndLoad("admin88", "Secret-88"), QString());
        window.applyUserRole(false);
        db = window.database();
        const int host = db->dbAddSystemElement(1, address, "РМ 9", error);
        QVERIFY2(host > 0, qPrintable(error));
        window.resize(1280, 1024);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::EventWaitMs));
        window.form()->mainTabs->setCurrentWidget(window.form()->tbScheme);
        DiagramItem* item = window.scene()->createDiagramItem(1, "РМ 9", host, address);
        item->delayedActivate();
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::EventWaitMs);
        DiagramView* view = window.view();
        view->centerOn(item);

        // Assigns a form (with voice files or none), then "&Обновить конфигурацию" by input events.
        const auto push = [&](const QByteArray& form, int voiceConf) -> int {
            const int version = db->dbCreateUIConfVersion(form, "Комплекс", QString(), QString(), uint(voiceConf), 0, error);
            if (version <= 0 || !db->dbSetTerminalConfVersions(host, uint(version), 1, 0, error))
                return -1;
            const int from = lastLoading(db, host);
            window.checkIfTerminalUpdateNeeded(item);
            const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
            QTest::mouseMove(view->viewport(), at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            if (!QTest::qWaitFor([&] { return item->isSelected(); }, TestSupport::EventWaitMs))
                return -1;
            if (!openMenuBarMenu(window.form()->menuBar, window.elementMenu()))
                return -1;
            if (!QTest::qWaitFor([&] { return window.updateConfigAction()->isEnabled(); }, TestSupport::EventWaitMs))
                return -1;
            if (!clickMenuEntry(window.elementMenu(), window.updateConfigAction()))
                return -1;
            return from;
        };
        QSignalSpy success(&window, &MainWindow::terminalUpdateSuccess);

        // 1. No voice files: the files go over, the position offers the update, nothing applied yet.
        const int first = push(colourPanel("newPanel", "#ff00ff"), 0);
        QVERIFY2(first >= 0, qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(window.configApplyPending(host), TestSupport::EventWaitMs);
        QVERIFY(eventListHas(window, "РМ 9: конфигурация передана, ожидается её применение на терминале"));
        QVERIFY2(guiLog.waitFor("CONFIG: New configuration available, update mode is MANUAL", 1, TestSupport::EventWaitMs),
                 guiLog.text.right(3000).constData());
        QVERIFY(window.updateFiles(host).isEmpty());
        QTest::qWait(2500); // two rounds of version questions: still not applied
        QVERIFY(window.configApplyPending(host));
        QCOMPARE(success.count(), 0);
        QCOMPARE(appliedLoadings(db, host, first), 0);
        QVERIFY(!eventListHas(window, "РМ 9: вся конфигурация получена успешно"));
        QVERIFY(item->toolTip().contains("ожидает применения"));
        QVERIFY(!eventListHas(window, "Запрос версии невозможен"));
        window.form()->messageLog->scrollToBottom();
        shoot("push-pending-control.png", window.grab().toImage());
        shoot("push-offered-position.png", xvfb.Screen());
        // The operator presses the flashing update button and confirms.
        QPoint button;
        QVERIFY2(acceptOfferedUpdate(xvfb, &button), "no flashing update button or no question on the position's screen");
        QVERIFY2(QTest::qWaitFor([&] { return pixelsOf(xvfb.Screen(), newColour) > 30000; }, TestSupport::EventWaitMs),
                 qPrintable(QStringLiteral("pressed at %1,%2; ").arg(button.x()).arg(button.y())
                            + QString::fromUtf8(guiLog.text.right(1500))));
        QCOMPARE(pixelsOf(xvfb.Screen(), oldColour), 0);
        shoot("push-applied-position.png", xvfb.Screen());
        // The position may report the new versions before its new panel is seen on the screen.
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, TestSupport::EventWaitMs);
        QCOMPARE(success.at(0).at(0).toInt(), host);
        QVERIFY(!window.configApplyPending(host));
        QVERIFY(eventListHas(window, "РМ 9: вся конфигурация получена успешно"));
        QVERIFY(appliedLoadings(db, host, first) >= 2);
        QVERIFY(!item->toolTip().contains("ожидает применения"));
        QVERIFY(!QFile::exists(server.Path("voices")) || QDir(server.Path("voices")).isEmpty());

        // 2. The operator leaves the offer: once the wait ends the push shows as not applied.
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\nConfigApplyTimeout=4\n");
        const int second = push(colourPanel("leftPanel", "#ffa000"), 0);
        QVERIFY2(second >= 0, qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(window.configApplyPending(host), TestSupport::EventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(eventListHas(window, "РМ 9: конфигурация не применена: терминал не применил её за 4 с"),
                                 TestSupport::EventWaitMs);
        QVERIFY(!window.configApplyPending(host));
        QCOMPARE(success.count(), 1);
        QCOMPARE(appliedLoadings(db, host, second), 0);
        QVERIFY(item->toolTip().contains("Конфигурация не применена"));
        QCOMPARE(pixelsOf(xvfb.Screen(), leftColour), 0);
        window.form()->messageLog->scrollToBottom();
        shoot("push-not-applied-control.png", window.grab().toImage());

        // 3. With voice files: the operator accepts (the update button still flashes).
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\nConfigApplyTimeout=300\n");
        QMap<QString, QByteArray> voices;
        const int voiceConf = addVoiceConfiguration(db, program.dir(), voices, error);
        QVERIFY2(voiceConf > 0, qPrintable(error));
        const int third = push(colourPanel("voicedPanel", "#20d020"), voiceConf);
        QVERIFY2(third >= 0, qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(window.configApplyPending(host), TestSupport::EventWaitMs);
        QCOMPARE(appliedLoadings(db, host, third), 0);
        QPoint again;
        QVERIFY2(acceptOfferedUpdate(xvfb, &again), "no flashing update button or no question on the position's screen");
        QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(xvfb.Screen(), voicedColour) > 30000, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 2, TestSupport::EventWaitMs);
        QVERIFY(appliedLoadings(db, host, third) >= 3);
        QCOMPARE(item->terminalVersions.value(2), quint32(voiceConf));
        for (auto it = voices.cbegin(); it != voices.cend(); ++it) {
            QFile voice(server.Path("voices/" + it.key()));
            QVERIFY2(voice.open(QIODevice::ReadOnly), qPrintable(voice.fileName()));
            QCOMPARE(voice.readAll(), it.value());
        }
        shoot("push-voices-applied-position.png", xvfb.Screen());
        window.form()->messageLog->scrollToBottom();
        shoot("push-applied-control.png", window.grab().toImage());
        window.setCloseWithoutConfirmation(true);
#endif
    }

    void elementMenuToRealServer()
    {
        if (g_database.isEmpty())
            QSKIP("embedded Firebird is not usable here");
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up"}), 0);
        TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        server.SetP1Port(37000);
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        elementMenuRoad(QStringLiteral("127.0.0.1"), &server);
    }
};

ZEDI_TEST_OWN_MAIN(tst_controllogin)
{
    if (!qEnvironmentVariableIsSet(XcbVariable))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // CI runs as root, which the program refuses.
    qputenv("USER", "tester");
    {
        QCoreApplication app(argc, argv);
        QString reason;
        static QTemporaryDir dir;
        if (FbTest::prepareEmbedded(&reason)) {
            const QString file = dir.filePath("REZE.FDB");
            if (FbTest::makePatchedDatabase(file).isEmpty())
                g_database = file;
        }
    }
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        // The outer test names the inner one to run.
        TestControlLoginInside inside;
        QStringList arguments{QString::fromLocal8Bit(argv[0]), qEnvironmentVariable(InsideVariable)};
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return QTest::qExec(&inside, arguments);
    }
    TestControlLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controllogin.moc"
