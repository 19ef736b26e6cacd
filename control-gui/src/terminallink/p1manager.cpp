/*
 * Runs a local terminal server as a child process while panels are registered, and drives the P1
 * client that talks to it. The constructor prepares the server's configuration and picks a
 * channel; the first panel then launches the server, whose start brings up the client, with a
 * short-step timer dialling until the link is up. The last panel to leave stops both. A server
 * told to stop moves from m_process to m_stopping until it exits, and a start requested meanwhile
 * waits in m_startPending. createClient must have run before a client start has any effect; what
 * the client reports then ends up as log lines.
 */
#include "p1manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QResource>
#include <QSettings>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

#include "appstate.h"
#include "controlguistartup.h"
#include "controlsettings.h"
#include "p1statuslog.h"
#include "process/childprocess.h"

static void initTerminalLinkResources()
{
    initControlGuiResources();
}

namespace {

const QString ProgramName = QStringLiteral("zqv-terminal-server");
const QString DefaultServer = QStringLiteral("127.0.0.1:37004");

// A file that cannot be opened and an empty one both give an empty array, which
// generateConfiguration takes as no template.
QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A failed write returns -1 and so never equals the size, while an
// empty array succeeds with 0 and leaves an empty file.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

P1Manager::P1Manager(QObject* parent, const QString& programDir)
    : QObject(parent)
    , m_server(DefaultServer)
{
    // Comes first because generateConfiguration reads its template and tone from resource paths.
    initTerminalLinkResources();
    QString dir = programDir;
    // The explicit directory wins, then the parent of the main configuration's directory, then the
    // application's own. With /opt/x/etc/main.ini this gives /opt/x/etc/.., cleaned below to
    // /opt/x, so the server directory becomes /opt/x/server/.
    if (dir.isEmpty() && !mainConfigFile.isEmpty())
        dir = QFileInfo(mainConfigFile).absoluteDir().absoluteFilePath(QStringLiteral(".."));
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir::cleanPath(dir);
    m_serverDir = dir + QStringLiteral("/server/");
    m_confPath = m_serverDir + ProgramName + QStringLiteral(".conf");
    // Has to precede the channel choice below, since smallestSipPoint reads the file this may
    // create.
    generateConfiguration();

    if (!mainConfigFile.isEmpty()) {
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        openIniSettings(settings);
        settings.beginGroup(QStringLiteral("P1Manager"));
        m_server = settings.value(QStringLiteral("Server"), DefaultServer).toString();
        m_channel = settings.value(QStringLiteral("Channel"), 0).toInt();
    }
    // Zero, a negative number and text that is not a number all mean no usable choice was stored.
    if (m_channel <= 0)
        m_channel = smallestSipPoint();
}

P1Manager::~P1Manager()
{
    stopClient(true);
    stopServer();
    // Leaving: the server gets its grace time here, blocking, so no child outlives the GUI.
    for (QProcess* process : qAsConst(m_stopping)) {
        // Without this, the finished signal raised during the wait would run onProcessFinished,
        // which removes the entry from the list being iterated and could launch a pending server.
        process->disconnect(this);
        if (!process->waitForFinished(StopGraceMs))
            process->kill();
        process->waitForFinished(1000);
        delete process;
    }
    m_stopping.clear();
}

// Goes by the process objects held, not by their state: a server that exits unasked stays in
// m_process until stopServer, and one that is winding down still counts.
bool P1Manager::serverRunning() const
{
    return m_process || !m_stopping.isEmpty();
}

bool P1Manager::dialling() const
{
    // The timer is created by the first launch that finds the program, so it may still be null.
    return m_dialTimer && m_dialTimer->isActive();
}

// Returns 0 when the file or a matching group is absent, which callers read as no SIP point.
int P1Manager::smallestSipPoint() const
{
    if (!QFile::exists(m_confPath))
        return 0;
    QSettings settings(m_confPath, QSettings::IniFormat);
    openIniSettings(settings);
    static const QRegularExpression sip(QStringLiteral("^SIP.(\\d+)$"));
    int result = 0;
    for (const QString& group : settings.childGroups()) {
        const QRegularExpressionMatch match = sip.match(group);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        // Compares as numbers, because in text order SIP.10 comes before SIP.2; from those two
        // groups the result goes 0, 10, 2. A number too large for int fails the conversion and is
        // passed over.
        if (ok)
            result = result == 0 ? number : qMin(result, number);
    }
    return result;
}

QString P1Manager::localPrivateAddress()
{
    static const QPair<QHostAddress, int> ranges[] = {
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
    };
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address == QHostAddress(QHostAddress::LocalHost) || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        for (const auto& range : ranges)
            if (address.isInSubnet(range))
                return address.toString();
    }
    return QString();
}

void P1Manager::generateConfiguration()
{
    // A configuration that already has a numbered SIP group is kept as it is, so edits such as
    // those of setChannelAudioDevice survive the next start.
    if (smallestSipPoint() > 0)
        return;
    QDir().mkpath(m_serverDir);
    writeBytes(m_serverDir + ProgramName + QStringLiteral("-disable.p7"), QByteArray());
    writeBytes(m_serverDir + QStringLiteral("uiConfiguration.ui"), QByteArray());
    const QString address = localPrivateAddress();
    QByteArray conf = resourceBytes(QStringLiteral(":/files/server_min.conf"));
    if (conf.isEmpty())
        return;
    // Must agree with the port in DefaultServer, or a client using the default address would dial
    // where the server does not listen.
    conf.replace("%CONTROLPORT%", "37004");
    // The media broadcaster plays its stored files by their full path.
    QString files = QDir::cleanPath(m_serverDir + QStringLiteral("../broadcasts/_files"));
    // A line break would split the value over two lines of the ini file, so a path holding one of
    // these characters is dropped whole, not shortened.
    if (files.contains(QLatin1Char(';')) || files.contains(QLatin1Char('\n')) || files.contains(QLatin1Char('\r')))
        files.clear();
    conf.replace("%PLAYERFOLDERS%", files.toUtf8());
    // With no private address found, the placeholder is replaced by nothing.
    conf.replace("%SIPLOCALIP%", address.toLatin1());
    conf.replace("%SIPLOCALPORT%", "5064");
    // Removing first means a symbolic link at this path is replaced by a regular file, not written
    // through.
    QFile::remove(m_confPath);
    writeBytes(m_confPath, conf);
    // The tone the generator session "gen" plays.
    QDir().mkpath(m_serverDir + QStringLiteral("voices"));
    writeBytes(m_serverDir + QStringLiteral("voices/gen"), resourceBytes(QStringLiteral(":/files/gen")));
}

void P1Manager::createClient()
{
    if (m_client)
        m_client->stop();
    emit logMsg(QStringLiteral("Creating P1 client"));
    // Created without a parent, so the object tree does not delete it; stopClient(true) does.
    m_client = new P1Client(nullptr, m_server);
    connect(m_client, &P1Client::logMsg, this, [this](int, QString msg) { emit logMsg(QStringLiteral("P1C: ") + msg); });
    connect(m_client, &P1Client::netDisconnected, this, &P1Manager::P1NetDisconnected);
    connect(m_client, &P1Client::connectionStateChanged, this, &P1Manager::P1ConnectionStateChanged);
    connect(m_client, &P1Client::p1Error, this, &P1Manager::P1Error);
    connect(m_client, &P1Client::p1AddressStatus, this, &P1Manager::P1AddressStatus);
    connect(m_client, &P1Client::p1NetworkStatus, this, &P1Manager::P1NetworkStatus);
    // Direct connections run in the order they were made, so the log line comes before the second
    // handler. The session info pair below works the same way.
    connect(m_client, &P1Client::p1SessionStatus, this, &P1Manager::P1SessionStatusLog);
    connect(m_client, &P1Client::p1SessionStatus, this, &P1Manager::P1SessionStatus);
    connect(m_client, &P1Client::p1SessionInfo, this, &P1Manager::P1SessionInfoLog);
    connect(m_client, &P1Client::p1SessionInfo, this, &P1Manager::P1SessionInfo);
    connect(m_client, &P1Client::p1GuiStatus, this, &P1Manager::P1GuiStatus);
    connect(m_client, &P1Client::p1DevCtlStatus, this, &P1Manager::P1DevCtlStatus);
    connect(m_client, &P1Client::p1DevCtlInfo, this, &P1Manager::P1DevCtlInfo);
}

void P1Manager::startClient(bool fullRestart)
{
    if (!m_client)
        return;
    emit logMsg(QStringLiteral("Starting P1 client"));
    m_client->start(fullRestart);
}

void P1Manager::stopClient(bool destroy)
{
    if (!m_client)
        return;
    emit logMsg(QStringLiteral("Stopping P1 client"));
    if (destroy) {
        // Cuts every connection from the client first, so nothing it emits while stopping reaches
        // a manager that may be in its destructor. The other branch keeps the object and its
        // connections for a later start.
        m_client->disconnect();
        m_client->stop();
        delete m_client;
        m_client = nullptr;
    } else {
        m_client->stop();
    }
}

void P1Manager::startServer()
{
    // The new server may take the ports only once the old one has let them go.
    if (!m_stopping.isEmpty()) {
        // onProcessFinished picks this up once the last stopping server has exited.
        m_startPending = true;
        return;
    }
    launch();
}

QString P1Manager::serverProgram() const
{
    return m_serverDir + ProgramName;
}

void P1Manager::launch()
{
    // Cleared on entry so that one request leads to one launch.
    m_startPending = false;
    // Without the program nothing is started and the panels say so at once; the client still
    // dials, for a server started by other means.
    const QFileInfo program(serverProgram());
    if (!program.isFile() || !program.isExecutable()) {
        emit logMsg(QStringLiteral("Terminal server program missing: %1").arg(program.filePath()));
        emit serverMissing(program.filePath());
        // This path returns before the dial timer is set up, so the client's own redial is all
        // that follows. With this as context, the call lapses if the manager is destroyed within
        // the 300 ms.
        QTimer::singleShot(300, this, [this] { startClient(false); });
        return;
    }
    // An object left by a server that exited on its own is used again, with its connections and
    // environment intact; making new connections for it would run each handler twice.
    if (!m_process) {
        // The server stops with the program, also when the program is killed or crashes.
        auto* child = new ChildProcess(this);
        child->setParentDeathSignal(SIGINT);
        m_process = child;
        connect(m_process, &QProcess::started, this, [this] { startClient(false); });
        // The handler needs its own copy of the pointer, because stopServer has already set
        // m_process to null by the time a stopped server finishes.
        QProcess* process = m_process;
        connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, process] { onProcessFinished(process); });
        m_process->setWorkingDirectory(m_serverDir);
        // A test server for this desk only: nobody else on the network may reach it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEDI_P1_LISTEN_ADDRESS"), QStringLiteral("127.0.0.1"));
        environment.insert(QStringLiteral("ZEDI_P1_CONTROL_NETWORKS"), QStringLiteral("127.0.0.0/8"));
        m_process->setProcessEnvironment(environment);
        // The server keeps its own log files; its console copy held in pipes nobody reads would
        // grow this program's memory with every line its peers make it write.
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
    }
    m_process->start(serverProgram(), {QStringLiteral("--run")}, QIODevice::ReadWrite);
    // The server listens only once it has started its parts, seconds later on a busy host: the
    // client's own redial would reach it up to 10 s after that.
    if (!m_dialTimer) {
        m_dialTimer = new QTimer(this);
        m_dialTimer->setInterval(StartDialStepMs);
        connect(m_dialTimer, &QTimer::timeout, this, &P1Manager::dialWhileStarting);
    }
    // Restarted on every launch, so the dialling window counts from the latest start.
    m_dialClock.start();
    m_dialTimer->start();
}

// One tick of the start-up dialling. It ends when the client or process is gone, the link is up or
// the window has run out; from then on the client's slower timer is on its own.
void P1Manager::dialWhileStarting()
{
    if (!m_client || !m_process || m_client->isConnected() || m_dialClock.hasExpired(m_dialWindowMs)) {
        m_dialTimer->stop();
        return;
    }
    // A tick can find the client not started yet, for instance while the process is still coming
    // up; dialling needs a started client, so it is started first.
    if (m_client->isStarted())
        m_client->dialNow();
    else
        startClient(false);
}

void P1Manager::stopServer()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    // Released before the exit, so that a later launch builds a fresh object and does not touch
    // the one shutting down.
    m_process = nullptr;
    const qint64 pid = process->processId();
    // The pid must be positive: ::kill with 0 signals the caller's whole process group, and a
    // negative value addresses other groups or, for -1, every process it may signal.
    if (pid <= 0 || process->state() == QProcess::NotRunning) {
        process->disconnect(this);
        process->deleteLater();
        return;
    }
    // The orderly stop takes the server well over a second: it gets SIGINT straight from here (no
    // "kill" program to start) and is killed only after the grace time, not after 100 ms.
    ::kill(pid_t(pid), SIGINT);
    m_stopping << process;
    // The process object is normally deleted by onProcessFinished before the grace time ends; the
    // guarded pointer then reads null and the timer does nothing.
    QPointer<QProcess> guard(process);
    QTimer::singleShot(StopGraceMs, this, [guard] {
        if (guard && guard->state() != QProcess::NotRunning)
            guard->kill();
    });
}

void P1Manager::onProcessFinished(QProcess* process)
{
    // Sent for requested stops and unasked exits alike, with -1 for a crash or a death by signal.
    // It goes out before the list is updated, so a receiver asking serverRunning at this point
    // still gets true.
    emit serverFinished(process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1);
    // Nothing is removed when the server exited unasked; its object then stays in m_process for
    // reuse.
    if (m_stopping.removeAll(process) > 0) {
        process->disconnect(this);
        // Deletion is deferred because this code runs inside a signal of the very object being
        // deleted.
        process->deleteLater();
        if (m_stopping.isEmpty() && m_startPending)
            launch();
    }
}

// With a server running, stopServer puts it in m_stopping, so startServer merely records the
// request and the launch follows from onProcessFinished. With none running or stopping, the launch
// happens at once.
void P1Manager::restartServer()
{
    stopServer();
    startServer();
}

bool P1Manager::addClient(QObject* panel)
{
    // Tested before the panel is added, so only the step from none to one starts a server.
    if (m_clients.isEmpty())
        startServer();
    // Adding the same panel twice keeps one entry, so a single removeClient is enough to release
    // it.
    m_clients.removeAll(panel);
    m_clients.append(panel);
    return true;
}

bool P1Manager::removeClient(QObject* panel)
{
    m_clients.removeAll(panel);
    if (m_clients.isEmpty()) {
        stopClient(false);
        stopServer();
        // Drops a restart still waiting for the old server to exit; otherwise onProcessFinished
        // would launch one with no panel left to use it.
        m_startPending = false;
    }
    // True tells the caller that no panel is left and the server has been told to stop.
    return m_clients.isEmpty();
}

// Follows two steps in the server's configuration: the channel names a connection group, and that
// group's Location holds the device. No connection gives an empty string.
QString P1Manager::channelAudioDevice(int channel) const
{
    QSettings settings(m_confPath, QSettings::IniFormat);
    openIniSettings(settings);
    const QString connection = settings.value(QStringLiteral("Channel.%1/Connection").arg(channel)).toString();
    if (connection.isEmpty())
        return QString();
    const QString location = settings.value(QStringLiteral("%1/Location").arg(connection)).toString();
    // Takes the part between the last tilde and the numbered suffix: ~audio-speaker~USB Card_#1
    // gives USB Card. A location of another shape is returned unchanged.
    static const QRegularExpression device(QStringLiteral("^~.*~(.*)_#\\d+$"));
    const QRegularExpressionMatch match = device.match(location);
    return match.hasMatch() ? match.captured(1) : location;
}

void P1Manager::setChannelAudioDevice(int channel, const QString& device, bool microphone)
{
    QSettings settings(m_confPath, QSettings::IniFormat);
    openIniSettings(settings);
    const QString key = QStringLiteral("Channel.%1/Connection").arg(channel);
    QString connection = settings.value(key).toString();
    // A channel without a connection gets one named after its number, so channel 3 is linked to
    // AUDIO.3.
    if (connection.isEmpty()) {
        connection = QStringLiteral("AUDIO.%1").arg(channel);
        settings.setValue(key, connection);
    }
    // Both values go into one arg call, which substitutes them in a single pass, so a percent sign
    // followed by a digit in a device name is not taken for a placeholder.
    const QString value = QStringLiteral("%1%2_#1")
                              .arg(microphone ? QStringLiteral("~audio-mic~") : QStringLiteral("~audio-speaker~"), device);
    settings.setValue(QStringLiteral("%1/%2Device").arg(connection, microphone ? QStringLiteral("In") : QStringLiteral("Out")),
                      value);
    // Location is shared by both directions, so it holds whichever device was set last, and that
    // is the one channelAudioDevice reports.
    settings.setValue(QStringLiteral("%1/Location").arg(connection), value);
    // Writes the file out now, so the server, a separate process, can read the new values.
    settings.sync();
}

void P1Manager::P1NetDisconnected()
{
    emit logMsg(QStringLiteral("< P1: disconnected"));
}

// Connected by createClient but takes no action; only the disconnection is logged, through
// P1NetDisconnected.
void P1Manager::P1ConnectionStateChanged(bool) {}

void P1Manager::P1Error(uint cmdID, uint errorCode, QString errorMsg)
{
    emit logMsg(P1StatusLog::Error(cmdID, errorCode, errorMsg));
}

void P1Manager::P1AddressStatus(uint cmdID, P1Protocol::P1StatusAddress rec)
{
    emit logMsg(P1StatusLog::AddressStatus(cmdID, rec));
}

void P1Manager::P1NetworkStatus(uint cmdID, P1Protocol::P1MSGNetworkStatus rec)
{
    emit logMsg(P1StatusLog::NetworkStatus(cmdID, rec));
}

void P1Manager::P1SessionStatusLog(uint cmdID, P1Protocol::P1StatusChannel rec)
{
    emit logMsg(P1StatusLog::SessionStatus(cmdID, rec));
}

// Does nothing with the record, as the log slot connected ahead of it has already reported it.
void P1Manager::P1SessionStatus(uint, P1Protocol::P1StatusChannel) {}

void P1Manager::P1SessionInfoLog(uint cmdID, P1Protocol::P1InfoChannel rec)
{
    const QString line = P1StatusLog::SessionInfo(cmdID, rec);
    // The formatter can return an empty line for a record, and then nothing is logged.
    if (!line.isEmpty())
        emit logMsg(line);
}

void P1Manager::P1SessionInfo(uint, P1Protocol::P1InfoChannel) {}

void P1Manager::P1GuiStatus(uint cmdID, P1Protocol::P1MSGGuiStatusIndicator rec)
{
    emit logMsg(P1StatusLog::GuiStatus(cmdID, rec));
}

void P1Manager::P1DevCtlStatus(uint cmdID, P1Protocol::P1MSGDevCtlStatus rec)
{
    emit logMsg(P1StatusLog::DevCtlStatus(cmdID, rec));
}

void P1Manager::P1DevCtlInfo(uint cmdID, P1Protocol::P1MSGDevCtlInfo rec)
{
    emit logMsg(P1StatusLog::DevCtlInfo(cmdID, rec));
}
