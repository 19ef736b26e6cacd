#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include "testsupport/eventwait.h"

class QAction;
class QImage;
class QMenu;
class QMenuBar;
class QUdpSocket;
class QWidget;

// Helpers for control GUI tests: a scratch program folder with its config files, fake outside
// programs on PATH and a listener for the program log's UDP copy.
namespace CguiTest {

// A program folder with "config/", "tmp/" and "sounds/"; the tests write "control-gui.conf" and
// "control-gui_db.conf" into config/ with writeConfig.
class ScratchProgram
{
public:
    ScratchProgram();
    bool isValid() const { return m_dir.isValid(); }
    QString dir() const { return m_dir.path(); }
    // The program path that start-up derives its settings paths from.
    QString programPath() const;
    // Points the process-wide settings paths at this folder.
    void useSettingsPaths() const;
    // Writes a settings file of the config folder ("control-gui.conf", "control-gui_db.conf" ...).
    void writeConfig(const QString& fileName, const QByteArray& text) const;
    QString configPath(const QString& fileName) const;

private:
    QTemporaryDir m_dir;
};

// Waits, with the event loop running, until something accepts TCP connections on 127.0.0.1:port
// (a local terminal server that starts slowly on a loaded host); false after the time-out.
bool waitForLocalListener(quint16 port, int timeoutMs);
// The P1 port of the local server a P1Manager starts (in a test's own namespace); that start
// took over a minute on a loaded two-core run. Once it listens, the manager's dial reaches it
// within a step (300 ms); ClientDialMs leaves room for the client's own 10 s redial.
constexpr quint16 LocalServerPort = 37004;
constexpr int LocalServerStartMs = 150000;
constexpr int ClientDialMs = 20000;

// Opens a menu of the menu bar with a click on its title; true once it shows.
bool openMenuBarMenu(QMenuBar* bar, QMenu* menu);
// Clicks an entry of an open menu; an entry with a submenu opens it (true once it shows).
bool clickMenuEntry(QMenu* menu, QAction* action);
// The entry of the menu with this text (mnemonic marks included), or null.
QAction* menuEntry(QMenu* menu, const QString& text);

// Pixels that differ between two pictures of one widget (all of them when the sizes differ).
int differingPixels(const QImage& a, const QImage& b);

// Saves a grab of the widget as the named PNG in ZEDI_SCREENSHOT_DIR; nothing when that is unset.
void writeScreenshot(QWidget* widget, const QString& fileName);

// What of a widget's text its painting would cut, as "<object>: <text>"; empty when the whole text
// fits. Knows one-line labels, line edits, combo boxes (the given item, else the current one),
// buttons, group box titles, list widget items and the sections of a header view.
QString clippedText(QWidget* widget, int item = -1);
// clippedText of each widget, every item of a combo box; the cut ones only.
QStringList clippedTexts(const QList<QWidget*>& widgets);
// The form shown (its window exposed), then clippedTexts of its children whose object names match
// the pattern; "<n objects>" when there are not count of them.
QStringList shownClippedTexts(QWidget* form, const QString& pattern, int count);
// A row of a test with the columns "objects" (a pattern) and "count": the form shown, none of
// those objects' captions cut, then the form hidden.
void checkCaptionsWhole(QWidget* form);

// "[DB<n>]" profile groups for the profile file.
QByteArray profileText(int index, const QString& title, const QString& host, const QString& file,
                       const QString& user = QStringLiteral("SYSDBA"), const QString& password = QStringLiteral("masterkey"));

// Fake "sudo", "zedimounter" and "ether-wake" in a folder put first on PATH (restored by the
// destructor). Each appends its arguments as one line to "<name>.args" in that folder, then runs
// its behaviour, by default exit 0 (sudo never runs the command it is given unless told to).
class FakeTools
{
public:
    FakeTools();
    ~FakeTools();
    bool isValid() const { return m_dir.isValid(); }
    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Replaces what a tool does after logging; the shell text sees the arguments as "$@".
    bool setBehaviour(const QString& tool, const QByteArray& shellText) const;
    // Writes an executable shell script into the folder (also on PATH).
    bool writeScript(const QString& name, const QByteArray& shellText) const;
    // The logged argument lines of a tool, oldest first.
    QStringList calls(const QString& tool) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

// Receives the program log's UDP copy ("MAIN/LogAddress") on a free port of 127.0.0.1.
class UdpLogListener
{
public:
    UdpLogListener();
    ~UdpLogListener();
    quint16 port() const;
    // "127.0.0.1:<port>", the value for "MAIN/LogAddress".
    QString address() const;
    // Every datagram received so far, as text.
    QStringList lines();
    // Waits until a received line holds the text; false after the timeout.
    bool waitFor(const QString& text, int timeoutMs = TestSupport::EventWaitMs);

private:
    QUdpSocket* m_socket;
    QStringList m_lines;
};

// A private PulseAudio server with a null sink "zeditest", reached through PULSE_SERVER (set by
// start), and a recorder of the sink's monitor (8000 Hz mono s16le) for checking what was played.
class NullSinkServer
{
public:
    ~NullSinkServer();
    // Starts the server in the folder; false (a reason to skip) when it cannot run here.
    bool start(const QString& dir);
    // Starts recording the monitor.
    bool startMonitor();
    // The largest sample magnitude recorded so far.
    int peak();

private:
    QProcess m_pulse;
    QProcess m_monitor;
    QProcessEnvironment m_env;
    QString m_socket;
    QByteArray m_heard;
};

} // namespace CguiTest
