/*
 * Runs the terminal server as a child process inside a scratch folder and controls its whole life
 * for a test. The setters and the AddAlsa functions only collect values; Launch() turns them into
 * a settings file, an ALSA configuration and an environment, then starts the program. Start() adds
 * the wait for the P1 port to that. Failures go through Fail(), which keeps the text for Error()
 * and returns false. Files, the placed program and the collected values outlive Stop(), so a later
 * Start() builds on them.
 */
#include "testsupport/terminalserverrun.h"
#include "timeoutscale.h"
#include "testsupport/freeports.h"
#include "testsupport/programplacement.h"
#include "transport/localpeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const int StartTimeoutMs = TestSupport::ScaledMs(20000);
const QString ProgramName = QStringLiteral("zqv-terminal-server");
const QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Must stay in upper case, because Launch() looks for it in the upper-cased extra settings.
const QByteArray VoiceFilePoint = "FILE.2147483647";

} // namespace

TerminalServerRun::TerminalServerRun(const QString& binary)
    : m_binary(binary)
{
}

// Ends a program that is still running with SIGKILL, without the orderly end of Stop(). The wait
// makes sure that it is gone before the scratch folder is removed.
TerminalServerRun::~TerminalServerRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString TerminalServerRun::Path(const QString& name) const
{
    return m_dir.filePath(name);
}

// Creates missing parent folders, so that names such as "voices/gen" work, and replaces the
// content of an existing file.
bool TerminalServerRun::WriteFile(const QString& name, const QByteArray& data) const
{
    QDir().mkpath(QFileInfo(Path(name)).absolutePath());
    QFile file(Path(name));
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray TerminalServerRun::SignalTone()
{
    QByteArray alaw;
    // Four samples of one sign and four of the other make a period of 8. The 1600 samples hold
    // exactly 200 periods, so the end joins the beginning without a jump.
    for (int i = 0; i < 1600; ++i)
        alaw.append(char((i / 4) % 2 ? 0x8D : 0x0D));
    return alaw;
}

bool TerminalServerRun::WriteSignalVoices() const
{
    const QByteArray tone = SignalTone();
    for (int id = 1; id <= 25; ++id)
        if (!WriteFile(QStringLiteral("voices/event%1").arg(id), tone))
            return false;
    return WriteFile(QStringLiteral("voices/gen"), tone);
}

QString TerminalServerRun::AddAlsaFileOutput(const QString& pcmName)
{
    const QString file = Path(pcmName + QStringLiteral(".raw"));
    // Both values go into one arg() call, so a percent sign in the path is not taken for a place
    // marker.
    m_alsaConfiguration += QStringLiteral("pcm.%1 {\n type file\n slave.pcm \"null\"\n file \"%2\"\n format \"raw\"\n"
                                          " hint { show on description \"ZEDI test output %1\" }\n}\n")
                               .arg(pcmName, file)
                               .toUtf8();
    return file;
}

void TerminalServerRun::AddAlsaPulseOutput(const QString& pcmName, const QString& sink, const QString& serverSocket)
{
    AddAlsaPulseDevice(pcmName, sink, serverSocket, QStringLiteral("output"));
}

void TerminalServerRun::AddAlsaPulseInput(const QString& pcmName, const QString& source, const QString& serverSocket)
{
    AddAlsaPulseDevice(pcmName, source, serverSocket, QStringLiteral("input"));
}

void TerminalServerRun::AddAlsaPulseDevice(const QString& pcmName, const QString& device, const QString& serverSocket,
                                           const QString& role)
{
    m_alsaConfiguration += QStringLiteral("pcm.%1 {\n type pulse\n device \"%2\"\n"
                                          " hint { show on description \"ZEDI test %3 %1\" }\n}\n")
                               .arg(pcmName, device, role)
                               .toUtf8();
    // There is one server address for the whole program: the last call sets it for all Pulse
    // devices of the run, so they have to share a server.
    m_pulseServer = QStringLiteral("unix:") + serverSocket;
}

bool TerminalServerRun::Fail(const QString& error)
{
    m_error = error;
    return false;
}

bool TerminalServerRun::Start(const QByteArray& extraSettings)
{
    if (!Launch(extraSettings))
        return false;
    // WaitListening() leaves a reason when the program has ended, but none on a timeout; the
    // general text fills that gap.
    if (!WaitListening(StartTimeoutMs))
        return Fail(m_error.isEmpty() ? QStringLiteral("P1 port never opened") : m_error);
    return true;
}

bool TerminalServerRun::Launch(const QByteArray& extraSettings)
{
    if (!m_dir.isValid())
        return Fail(QStringLiteral("no scratch folder"));
    const QString program = Path(ProgramName);
    // A start after Stop runs the program placed by the first.
    if (!QFile::exists(program) && !PlaceProgram(m_binary, program))
        return Fail(QStringLiteral("cannot copy %1").arg(m_binary));
    // Every service command ends with code 3 and changes nothing on the host. WriteFile() sets no
    // execute permission, so it is added here.
    if (!QDir().mkpath(Path("units")) || !WriteFile("systemctl", "#!/bin/sh\nexit 3\n")
        || !QFile::setPermissions(Path("systemctl"), Executable))
        return Fail(QStringLiteral("cannot write the fake systemctl"));
    // Without a fixed port each launch picks a new one, so P1Port() has to be read again after a
    // restart.
    m_p1Port = m_fixedP1Port != 0 ? m_fixedP1Port : FreeTcpPort();
    if (m_p1Port == 0)
        return Fail(QStringLiteral("no free port"));
    // The SNMP lines follow directly on the "[SNMP]" header at the end of this text and so belong
    // to that group.
    QByteArray settings = QStringLiteral("[MAIN]\nLogLevel=%2\nMainInPort=%1\nNetworkIFs=%3\n[SNMP]\n")
                              .arg(m_p1Port)
                              .arg(m_logLevel)
                              .arg(QString::fromUtf8(m_networkInterfaces))
                              .toUtf8()
                          + m_snmpSettings;
    // Every position's channel file ends with the voice-file point and its channel, on which the
    // GUI opens the players of its acoustic signals and alarm messages: without them the server
    // refuses each of them.
    if (!extraSettings.toUpper().contains(VoiceFilePoint))
        settings += "\n[" + VoiceFilePoint + "]\nCapacity=925\n\n[Channel.2147483647]\nConnection=" + VoiceFilePoint + "\n";
    if (!WriteFile(ProgramName + ".conf", settings + extraSettings))
        return Fail(QStringLiteral("cannot write the settings"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without an added device the program keeps the caller's ALSA and PulseAudio environment. With
    // one, the private file is loaded after the system's configuration, and if no Pulse device was
    // added, PULSE_SERVER names a socket path in the scratch folder, which keeps the program off
    // the user's sound server.
    if (!m_alsaConfiguration.isEmpty()) {
        if (!WriteFile("asound-test.conf", m_alsaConfiguration))
            return Fail(QStringLiteral("cannot write the ALSA configuration"));
        env.insert("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + Path("asound-test.conf"));
        env.insert("PULSE_SERVER", m_pulseServer.isEmpty() ? "unix:" + Path("no-sound-server") : m_pulseServer);
    }
    env.insert("ZEDI_SYSTEMCTL", Path("systemctl"));
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", Path("units"));
    // Inserted after the defaults, so that a test's own value wins over them.
    for (const QString& name : m_environment.keys())
        env.insert(name, m_environment.value(name));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_dir.path());
    // Sanitizer reports of the program show in the test's output.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!m_outputFile.isEmpty()) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_outputFile);
    }
    if (m_process.passed >= 0) {
        // The shell's own process id is the program's after its exec.
        env.insert("LISTEN_FDS", "1");
        // An inherited list of names would describe other descriptors than the one passed here.
        env.remove("LISTEN_FDNAMES");
        m_process.setProcessEnvironment(env);
        // With "sh -c" the first argument after the script becomes $0, here the program, and the
        // rest "$@", here "--run". LISTEN_PID can only be set this way because the process id is
        // not known before the start.
        m_process.start("/bin/sh", {"-c", "LISTEN_PID=$$ exec \"$0\" \"$@\"", program, "--run"});
    } else {
        m_process.start(program, {"--run"});
    }
    if (!m_process.waitForStarted())
        return Fail(m_process.errorString());
    return true;
}

// Runs in the child between fork and exec, so it may only make async-signal-safe calls such as
// these two.
void TerminalServerRun::Process::setupChildProcess()
{
    if (passed < 0)
        return;
    // dup2() clears the close-on-exec flag of the new descriptor, but onto itself it does nothing
    // and leaves the flag set. For a listener that already is descriptor 3, the fcntl() call
    // clears it; otherwise exec would close the socket.
    if (passed != 3)
        ::dup2(passed, 3);
    ::fcntl(3, F_SETFD, 0);
}

bool TerminalServerRun::WaitListening(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Checked before each probe, so a program that dies early fails at once instead of using
        // up the timeout.
        if (m_process.state() != QProcess::Running)
            return Fail(QStringLiteral("the program ended during its start"));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), m_p1Port);
        uid_t owner = 0;
        // A successful connection alone does not count: the listener must also belong to this
        // account, otherwise the loop goes on probing.
        if (probe.waitForConnected(200) && LocalPeer::OwnerUid(int(probe.socketDescriptor()), &owner)
            && owner == ::geteuid())
            return true;
        // Tested after the probe, so even a timeout of 0 makes one attempt, and the wait can
        // overrun by about one probe.
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

bool TerminalServerRun::WaitEnded(int timeoutMs, int* exitCode)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return false;
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    if (exitCode)
        *exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    return true;
}

bool TerminalServerRun::Stop()
{
    // Stopping twice is no error. The check also matters for kill(): processId() is 0 once the
    // program has ended, and signalling 0 would hit the test's own process group.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(StartTimeoutMs))
        return Fail(QStringLiteral("the program did not end"));
    // A program that dies from SIGTERM without handling it counts as crashed and fails here; it
    // has to catch the signal and exit with 0.
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return Fail(QStringLiteral("the program ended with code %1").arg(m_process.exitCode()));
    return true;
}
