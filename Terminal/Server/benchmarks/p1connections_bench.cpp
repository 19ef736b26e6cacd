// The real terminal server under many GUI connections on 127.0.0.1: how long 5000 GUIs take to
// connect and register with their first PING, what the server's CPU does while they stay
// connected, and how its memory develops over rounds of connections opened and closed.
#include <benchmark/benchmark.h>
#include "testsupport/freeports.h"

#include "benchcores.h"
#include "benchgui.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "protocols/p1/p1protocol.h"

namespace {

const QString ProgramName = QStringLiteral("zqv-terminal-server");

// Open files for thousands of sockets, here and (inherited) in the server.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t wanted = 65536;
    if (limit.rlim_max < wanted) {
        limit.rlim_max = wanted; // as root
        limit.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return;
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// CPU seconds of the server, or of its main thread (the P1 server's, without the mixer and
// engine threads).
using BenchGui::CpuSeconds;

// A line of /proc/<pid>/status in kB (VmRSS, VmHWM, ...).
double StatusKb(qint64 pid, const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble();
    return 0;
}

qint64 OpenFileLimitOf(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max open files"))
            return line.mid(14).simplified().split(' ').first().toLongLong();
    return 0;
}

// The real program in a scratch folder, with P1 on a free port and a high connection limit.
class Server
{
public:
    bool Start(int maxConnections)
    {
        // ZEDI_BENCH_PORT and ZEDI_BENCH_PID: a server started by hand (under a profiler, say).
        if (qEnvironmentVariableIsSet("ZEDI_BENCH_PORT")) {
            m_port = quint16(qEnvironmentVariableIntValue("ZEDI_BENCH_PORT"));
            m_externalPid = qEnvironmentVariableIntValue("ZEDI_BENCH_PID");
            return m_port != 0;
        }
        // ZEDI_BENCH_SERVER runs another build of the program (a sanitizer build, say).
        const QString binary = qEnvironmentVariable("ZEDI_BENCH_SERVER", QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        if (!m_dir.isValid() || !QFile::copy(binary, m_dir.filePath(ProgramName)))
            return false;
        QFile::setPermissions(m_dir.filePath(ProgramName), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_port = FreeTcpPort();
        if (m_port == 0)
            return false;
        QFile conf(m_dir.filePath(ProgramName + ".conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(QStringLiteral("[MAIN]\nLogLevel=0\nMainInPort=%1\nNetworkIFs=lo,zzabsent0\n"
                                  "[SNMP]\nAgentAddress=127.0.0.1:1\n")
                       .arg(m_port)
                       .toUtf8());
        conf.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEDI_P1_MAX_CONNECTIONS", QString::number(maxConnections));
        // Every GUI of the benchmark comes from 127.0.0.1.
        env.insert("ZEDI_P1_MAX_PER_ADDRESS", QString::number(maxConnections));
        // Nothing of the host is touched.
        for (const char* name : {"ZEDI_POWEROFF", "ZEDI_NMCLI", "ZEDI_SYSTEMCTL", "ZEDI_IFCFG_DIR", "ZEDI_SYSTEMD_UNIT_DIR"})
            env.insert(name, "/nonexistent");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(m_dir.filePath(ProgramName), {"--run"});
        if (!m_process.waitForStarted())
            return false;
        PinApart();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200)) {
                socket.disconnectFromHost();
                // Let the server see the probe go before measuring.
                QThread::msleep(200);
                // Again for the threads it started meanwhile; later ones inherit it.
                PinApart();
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }
    ~Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(20000))
                m_process.kill();
        }
    }
    qint64 Pid() const { return m_externalPid ? m_externalPid : m_process.processId(); }
    // The server's cores and the GUIs' ("" where they share the benchmark's).
    static QString CoresText() { return s_cores; }
    // The GUIs had cores apart from the server's.
    static bool Apart() { return !s_cores.isEmpty(); }
    quint16 Port() const { return m_port; }

private:
    // The GUIs stand for hosts of their own: where the benchmark may use four cores or more, the
    // server takes the first two of them and the GUIs' side the rest, so that what is measured is
    // the server on two cores (ZEDI_BENCH_SERVER_CORES and ZEDI_BENCH_GUI_CORES name others, on a
    // host of any size). Sets that share a core leave both unpinned, and the run says so.
    void PinApart()
    {
        // The cores the benchmark was given, before it pinned itself the first time.
        static const cpu_set_t given = [] {
            cpu_set_t set;
            CPU_ZERO(&set);
            sched_getaffinity(0, sizeof set, &set);
            return set;
        }();
        sched_setaffinity(0, sizeof given, &given);
        const int n = CPU_COUNT(&given);
        const QList<int> server = Cores("ZEDI_BENCH_SERVER_CORES", n - 2, 2);
        const QList<int> guis = Cores("ZEDI_BENCH_GUI_CORES", 0, n - 2);
        const bool named = qEnvironmentVariableIsSet("ZEDI_BENCH_SERVER_CORES") && qEnvironmentVariableIsSet("ZEDI_BENCH_GUI_CORES");
        if ((n < 4 && !named) || server.isEmpty() || guis.isEmpty())
            return;
        for (int c : guis)
            if (server.contains(c))
                return;
        Pin(m_process.processId(), server);
        Pin(QCoreApplication::applicationPid(), guis);
        s_cores = QStringLiteral("server on %1, GUIs on %2").arg(CoreText(server), CoreText(guis));
    }
    static inline QString s_cores;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    qint64 m_externalPid = 0;
};

// Many GUI connections on plain non-blocking sockets and one epoll, so that the client costs
// little next to the server.
class GuiCrowd
{
public:
    GuiCrowd() : m_epoll(epoll_create1(0)) {}
    ~GuiCrowd()
    {
        CloseAll();
        ::close(m_epoll);
    }

    // Starts n connections; each pings as soon as it is connected.
    bool Open(int n, quint16 port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < n; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return false;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
                ::close(fd);
                return false;
            }
            m_conns.push_back({fd, QByteArray(), false, false, false});
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLOUT;
            ev.data.u32 = quint32(m_conns.size() - 1);
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
        }
        return true;
    }

    // Runs until every connection has its first PING answered, or the time is up.
    bool WaitRegistered(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_registered < int(m_conns.size()) && timer.elapsed() < ms)
            Poll(50);
        return m_registered == int(m_conns.size());
    }

    // Pings every connection once, spread evenly over ms, reading all the while.
    void PingAllOver(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        size_t next = 0;
        while (timer.elapsed() < ms) {
            const size_t due = std::min(m_conns.size(), size_t(double(timer.elapsed()) / ms * double(m_conns.size())));
            for (; next < due; ++next)
                SendPing(m_conns[next]);
            Poll(5);
        }
        for (; next < m_conns.size(); ++next)
            SendPing(m_conns[next]);
    }

    void Drain(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            Poll(20);
    }

    void CloseAll()
    {
        for (Conn& c : m_conns)
            if (c.fd >= 0)
                ::close(c.fd);
        m_conns.clear();
        m_registered = 0;
        m_pongs = 0;
        m_closed = 0;
    }

    int Registered() const { return m_registered; }
    int Closed() const { return m_closed; }
    qint64 Pongs() const { return m_pongs; }

private:
    struct Conn
    {
        int fd;
        QByteArray in;
        bool connected;
        bool registered;
        bool closed;
    };

    void SendPing(Conn& c)
    {
        if (!c.connected || c.closed)
            return;
        P1Protocol::P1Ping ping;
        ping.head = {P1Protocol::P1_PING, 1, 0};
        ping.timeout = 30000;
        ping.flags = 0x01;
        QByteArray packet;
        ping.Write(packet);
        QByteArray frame;
        frame.append('\x03').append('\0').append(char((packet.size() + 4) >> 8)).append(char((packet.size() + 4) & 0xFF));
        frame += packet;
        (void)::send(c.fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
    }

    void Poll(int ms)
    {
        epoll_event events[256];
        const int n = epoll_wait(m_epoll, events, 256, ms);
        for (int i = 0; i < n; ++i) {
            Conn& c = m_conns[events[i].data.u32];
            if (c.closed)
                continue;
            if (!c.connected && (events[i].events & EPOLLOUT)) {
                int error = 0;
                socklen_t len = sizeof error;
                getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &len);
                if (error != 0) {
                    Close(c);
                    continue;
                }
                c.connected = true;
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u32 = events[i].data.u32;
                epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
                SendPing(c);
            }
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                Read(c);
        }
    }

    void Read(Conn& c)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                c.in.append(buffer, int(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                Close(c);
            break;
        }
        while (c.in.size() >= 4) {
            const int length = (quint8(c.in.at(2)) << 8) | quint8(c.in.at(3));
            if (length < 4 || c.in.size() < length)
                break;
            const QByteArray payload = c.in.mid(4, length - 4);
            c.in.remove(0, length);
            if (payload.size() >= 2 && quint8(payload.at(0)) == 0 && quint8(payload.at(1)) == 0) {
                ++m_pongs;
                if (!c.registered) {
                    c.registered = true;
                    ++m_registered;
                }
            }
        }
    }

    void Close(Conn& c)
    {
        c.closed = true;
        ++m_closed;
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    }

    int m_epoll;
    std::vector<Conn> m_conns;
    int m_registered = 0;
    int m_closed = 0;
    qint64 m_pongs = 0;
};

// 5000 GUIs connect at once and register; then they stay, first silent, then pinging every
// 10 s as the terminal GUI does.
void BM_RegisterManyGuis(benchmark::State& state)
{
    const int guis = int(state.range(0));
    for (auto _ : state) {
        Server server;
        if (!server.Start(guis + 100)) {
            state.SkipWithError("the terminal server did not start");
            return;
        }
        state.SetLabel(Server::CoresText().isEmpty() ? QByteArray("server and GUIs share the cores").toStdString()
                                                     : Server::CoresText().toStdString());
        // Two cores for the server, one for the GUIs' single thread.
        state.counters["cores_needed"] = 3;
        state.counters["far_end_apart"] = Server::Apart() ? 1 : 0;
        // What the server uses with nobody connected (its mixer thread runs all the time).
        QElapsedTimer timer;
        double cpu0 = CpuSeconds(server.Pid());
        double main0 = CpuSeconds(server.Pid(), true);
        timer.start();
        QThread::msleep(5000);
        auto percent = [&timer](double now, double before) { return 100.0 * (now - before) / (double(timer.elapsed()) / 1000.0); };
        state.counters["bare_cpu_percent"] = percent(CpuSeconds(server.Pid()), cpu0);
        state.counters["bare_main_cpu_percent"] = percent(CpuSeconds(server.Pid(), true), main0);

        GuiCrowd crowd;
        // Less sensitive to a loaded host than the time: what the registrations cost the server.
        main0 = CpuSeconds(server.Pid(), true);
        cpu0 = CpuSeconds(server.Pid());
        // The crowd's connects carry the handshakes (on the server's cores where it has none apart).
        const qint64 self = QCoreApplication::applicationPid();
        const double client0 = CpuSeconds(self);
        timer.restart();
        if (!crowd.Open(guis, server.Port())) {
            state.SkipWithError("cannot open the client sockets (open-file limit?)");
            return;
        }
        const bool all = crowd.WaitRegistered(120000);
        const double registerSeconds = double(timer.nsecsElapsed()) / 1e9;
        state.counters["registered"] = crowd.Registered();
        state.counters["closed_by_server"] = crowd.Closed();
        state.counters["register_all_s"] = registerSeconds;
        state.counters["register_main_cpu_us_per_gui"] = 1e6 * (CpuSeconds(server.Pid(), true) - main0) / guis;
        state.counters["register_cpu_us_per_gui"] = 1e6 * (CpuSeconds(server.Pid()) - cpu0) / guis;
        state.counters["register_client_cpu_us_per_gui"] = 1e6 * (CpuSeconds(self) - client0) / guis;
        state.counters["server_open_files_limit"] = double(OpenFileLimitOf(server.Pid()));
        if (!all) {
            state.SkipWithError("not every GUI registered");
            return;
        }

        // Silent: only the server's own housekeeping runs.
        crowd.Drain(1000);
        cpu0 = CpuSeconds(server.Pid());
        main0 = CpuSeconds(server.Pid(), true);
        timer.restart();
        crowd.Drain(10000);
        state.counters["idle_cpu_percent"] = percent(CpuSeconds(server.Pid()), cpu0);
        state.counters["idle_main_cpu_percent"] = percent(CpuSeconds(server.Pid(), true), main0);

        // Each GUI pings once in 10 s.
        cpu0 = CpuSeconds(server.Pid());
        main0 = CpuSeconds(server.Pid(), true);
        const qint64 pongs0 = crowd.Pongs();
        timer.restart();
        crowd.PingAllOver(10000);
        crowd.Drain(200);
        state.counters["pinging_cpu_percent"] = percent(CpuSeconds(server.Pid()), cpu0);
        state.counters["pinging_main_cpu_percent"] = percent(CpuSeconds(server.Pid(), true), main0);
        state.counters["pings_answered"] = double(crowd.Pongs() - pongs0);
        // Less sensitive to a loaded host than the percentages: the main thread's CPU per ping.
        state.counters["main_cpu_us_per_ping"]
            = 1e6 * (CpuSeconds(server.Pid(), true) - main0) / std::max(1.0, double(crowd.Pongs() - pongs0));
        state.counters["server_rss_MB"] = StatusKb(server.Pid(), "VmRSS") / 1024.0;
        state.counters["still_connected"] = guis - crowd.Closed();
    }
}
BENCHMARK(BM_RegisterManyGuis)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fifteen rounds of 1500 GUIs opened, registered and closed: the server's memory after each.
// Closed connections must leave nothing behind: round 15 ends within a few MB of round 2.
void BM_ConnectionRounds(benchmark::State& state)
{
    const int guis = 1500;
    const int rounds = 15;
    for (auto _ : state) {
        Server server;
        if (!server.Start(guis + 100)) {
            state.SkipWithError("the terminal server did not start");
            return;
        }
        state.counters["rss_start_MB"] = StatusKb(server.Pid(), "VmRSS") / 1024.0;
        double rssRound2 = 0;
        for (int round = 1; round <= rounds; ++round) {
            GuiCrowd crowd;
            if (!crowd.Open(guis, server.Port()) || !crowd.WaitRegistered(60000)) {
                state.SkipWithError("a round did not register");
                return;
            }
            crowd.CloseAll();
            // The server sees the closes and deletes the sockets on its next turns.
            QThread::msleep(1500);
            const double rss = StatusKb(server.Pid(), "VmRSS") / 1024.0;
            state.counters[QStringLiteral("rss_round%1_MB").arg(round, 2, 10, QLatin1Char('0')).toStdString()] = rss;
            if (round == 2)
                rssRound2 = rss;
            if (round == rounds)
                state.counters["rss_growth_round2_to_last_MB"] = rss - rssRound2;
        }
        state.counters["rss_peak_MB"] = StatusKb(server.Pid(), "VmHWM") / 1024.0;
    }
}
BENCHMARK(BM_ConnectionRounds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    RaiseOpenFileLimit();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
