#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real terminal server for a GUI's end-to-end test: copied into a scratch folder with
// settings of its own (a free P1 port, network interfaces no host has, an SNMP agent that
// refuses, the voice-file channel 2147483647 every position has), service control sent to a
// fake systemctl, started with --run.
class TerminalServerRun
{
public:
    explicit TerminalServerRun(const QString& binary);
    ~TerminalServerRun();

    // A file in the scratch folder, e.g. the panel form "uiConfiguration.ui" before Start.
    QString Path(const QString& name) const;
    QString Folder() const { return m_dir.path(); }
    // Before Start: a variable for the program that replaces or adds to the defaults.
    void SetEnvironment(const QString& name, const QString& value) { m_environment.insert(name, value); }
    // Before Start: the [SNMP] group's lines in place of an agent that refuses.
    void SetSnmpSettings(const QByteArray& lines) { m_snmpSettings = lines; }
    // Before Start: "MAIN/LogLevel" (0 by default; 8 and up add the log files under Logs).
    void SetLogLevel(int level) { m_logLevel = level; }
    // Before Start: "MAIN/NetworkIFs", the interfaces the server watches and reports (by default
    // two that no host has).
    void SetNetworkInterfaces(const QByteArray& names) { m_networkInterfaces = names; }
    // Before Start: a fixed P1 port (peers that dial the standard one) in place of a free one.
    void SetP1Port(quint16 port) { m_fixedP1Port = port; }
    // Before Start: the program's output and errors go to this file in place of the caller's.
    void SetOutputFile(const QString& path) { m_outputFile = path; }
    // Before Start: a listening socket handed to the program as systemd's socket units hand
    // theirs (descriptor 3, LISTEN_FDS=1, LISTEN_PID of the program); the caller keeps it, and
    // every later Start hands it again, as the service manager does across restarts.
    void PassListener(int descriptor) { m_process.passed = descriptor; }
    bool WriteFile(const QString& name, const QByteArray& data) const;
    // Before Start: a voice file for every acoustic signal ("voices/event1" .. "event25") and the
    // tone generator ("voices/gen"), each SignalTone().
    bool WriteSignalVoices() const;
    // 200 ms of a 1 kHz square wave of A-law codes (+6272 and -6272): continuous, so that a
    // looping player sounds without a gap.
    static QByteArray SignalTone();
    // Before Start: an ALSA output device of that name for the program, from a private ALSA
    // configuration: a file device (not paced) that keeps what is played, raw 16-bit PCM, in
    // the returned file of the scratch folder. No sound server is reached.
    QString AddAlsaFileOutput(const QString& pcmName);
    // Before Start: an ALSA output device of that name that plays to a sink of a PulseAudio server
    // reached at its socket: paced in real time, what is played is heard on the sink's monitor.
    void AddAlsaPulseOutput(const QString& pcmName, const QString& sink, const QString& serverSocket);
    // Before Start: an ALSA capture device of that name that records a source of that server (a
    // sink's monitor, "<sink>.monitor": what is played there is the program's microphone).
    void AddAlsaPulseInput(const QString& pcmName, const QString& source, const QString& serverSocket);
    // Lines appended to the settings file, e.g. "[MAIN]\nKey=value\n" groups of their own; lines
    // that name the point "FILE.2147483647" take the place of the default voice-file channel.
    // After Stop, Start runs the program again in the same folder (a fixed P1 port keeps it
    // where its GUI dials).
    // Returns once the program's own P1 port accepts.
    bool Start(const QByteArray& extraSettings = QByteArray());
    // The same without waiting for P1 (a test that holds the port meanwhile).
    bool Launch(const QByteArray& extraSettings = QByteArray());
    // Until the P1 port accepts and the kernel names the test's own account as the owner of
    // the listener (not another account's program on the port); false after timeoutMs.
    bool WaitListening(int timeoutMs);
    // An orderly end (SIGTERM) with exit code 0.
    bool Stop();
    // Until the program has ended by itself (an order it was given); false after timeoutMs.
    // exitCode gets its code (-1 for a crash).
    bool WaitEnded(int timeoutMs, int* exitCode = nullptr);

    quint16 P1Port() const { return m_p1Port; }
    // For signals a test sends itself (SIGSTOP to freeze the server).
    qint64 ProcessId() const { return m_process.processId(); }
    QString Error() const { return m_error; }

private:
    bool Fail(const QString& error);
    void AddAlsaPulseDevice(const QString& pcmName, const QString& device, const QString& serverSocket,
                            const QString& role);

    QString m_binary;
    QTemporaryDir m_dir;
    // Puts the passed listener at descriptor 3 of the child.
    class Process : public QProcess
    {
    public:
        int passed = -1;

    protected:
        void setupChildProcess() override;
    };
    Process m_process;
    quint16 m_p1Port = 0;
    quint16 m_fixedP1Port = 0;
    int m_logLevel = 0;
    QString m_error;
    QString m_outputFile;
    QProcessEnvironment m_environment;
    QByteArray m_snmpSettings = "AgentAddress=127.0.0.1:1\n";
    QByteArray m_networkInterfaces = "zedi-absent0,zedi-absent1";
    QByteArray m_alsaConfiguration;
    QString m_pulseServer;
};
