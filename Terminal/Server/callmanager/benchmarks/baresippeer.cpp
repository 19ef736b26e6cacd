/*
 * Runs two baresip processes on the loopback address and lets one, A, call the other, B, to time
 * how long calls take to come up. The constructor writes each side's accounts and configuration
 * into its own directory, starts it and connects to its control port. Commands go out as JSON in
 * netstrings; replies and events are gathered in a buffer per side and picked apart by Take. Place
 * and HangUpOne send a command to A and then wait until both sides report the event. A failure is
 * kept in m_error, and once it is set WaitBoth gives up at once.
 */
#include "baresippeer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Modules = QStringLiteral("/usr/lib/baresip/modules");

using Clock = std::chrono::steady_clock;

// Calls one account of baresip holds at most: it numbers them in lines up to 255.
constexpr int CallsPerAgent = 250;

// Rounds up, so 250 calls need one account and 251 need two.
int Agents(int calls)
{
    return (calls + CallsPerAgent - 1) / CallsPerAgent;
}

// SIP (UDP and TCP, then TLS) and the control interface before the RTP ports.
constexpr int PortsBeforeRtp = 10;

// An RTP and an RTCP port per call, from a range twice as large: baresip draws its ports at
// random and gives up after some tries.
int RtpPorts(int calls)
{
    // For 10 calls this gives 72 ports: 20 in use at full load, doubled, with 32 spare so that
    // small counts also leave room for random draws.
    return 4 * (calls + 8);
}

// Returns -1 on failure; otherwise the caller owns the descriptor and has to close it.
int Connect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    // Each event is a small write of its own: without these a reply waits for a delayed ACK.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads the whole file again on each call, since the process keeps adding to it. A file that
// cannot be opened gives an empty result, which simply reads as not ready yet.
QByteArray Output(const QTemporaryDir& dir)
{
    QFile out(dir.filePath(QStringLiteral("baresip.out")));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

} // namespace

BaresipPeer::BaresipPeer(int calls)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("baresip"));
    if (program.isEmpty() || !QFile::exists(Modules + QStringLiteral("/ctrl_tcp.so"))) {
        m_error = QStringLiteral("baresip is not installed (scripts/install-deps.sh installs baresip-core)");
        return;
    }
    m_a = std::make_unique<Side>(PortsBeforeRtp + RtpPorts(calls));
    m_b = std::make_unique<Side>(PortsBeforeRtp + RtpPorts(calls));
    if (!m_a->media.IsValid() || !m_b->media.IsValid()) {
        m_error = QStringLiteral("no free block of media ports for baresip");
        return;
    }
    // The || skips A when B fails. What has been started by then is ended by the destructor.
    if (!Start(*m_b, "b", calls) || !Start(*m_a, "a", calls))
        return;
}

BaresipPeer::~BaresipPeer()
{
    for (Side* side : {m_a.get(), m_b.get()}) {
        // A side is null when the constructor returned before creating it.
        if (!side)
            continue;
        if (side->control >= 0)
            ::close(side->control);
        if (side->process.state() != QProcess::NotRunning) {
            side->process.kill();
            // Waits for the killed process to be gone, so that it is collected and no longer uses
            // the directory that goes away with its side.
            side->process.waitForFinished();
        }
    }
}

bool BaresipPeer::Start(Side& side, const QByteArray& user, int calls)
{
    QFile accounts(side.dir.filePath(QStringLiteral("accounts")));
    QByteArray lines;
    // The names a0, a1 and so on are the ones Place builds from the account number, so both must
    // change together. B answers by itself through answermode=auto and needs no command.
    for (int ua = 0; ua < Agents(calls); ++ua)
        lines += "<sip:" + user + QByteArray::number(ua) + "@127.0.0.1>;regint=0;answermode=auto;audio_codecs=PCMA\n";
    if (!accounts.open(QIODevice::WriteOnly) || accounts.write(lines) != lines.size()) {
        m_error = QStringLiteral("cannot write baresip's accounts");
        return false;
    }
    // The file is buffered, so it has to be closed before baresip starts and reads it; the same
    // holds for the configuration below.
    accounts.close();
    // Its block's first port for SIP on UDP and TCP, the next for SIP on TLS (baresip takes it
    // unasked), the one after for its control interface, the rest for RTP.
    const quint16 sip = side.media.First();
    const quint16 control = quint16(sip + 2);
    // With a block starting at 20000 and 10 calls, SIP uses 20000 and 20001, control 20002, and
    // RTP 20010 to 20081, the last port of the block.
    const int rtpFirst = sip + PortsBeforeRtp;
    QFile config(side.dir.filePath(QStringLiteral("config")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write baresip's configuration");
        return false;
    }
    // No audio source or player: the module named does not exist, and the calls carry no audio.
    config.write(QStringLiteral("poll_method epoll\nsip_listen 127.0.0.1:%1\naudio_player none,none\n"
                                "audio_source none,none\naudio_alert none,none\nmodule_path %2\nmodule g711.so\n"
                                "module account.so\nmodule menu.so\nmodule ctrl_tcp.so\nctrl_tcp_listen 127.0.0.1:%3\n"
                                "call_max_calls %4\nrtp_ports %5-%6\n")
                     .arg(sip)
                     .arg(Modules)
                     .arg(control)
                     .arg(calls + 16)
                     .arg(rtpFirst)
                     .arg(rtpFirst + RtpPorts(calls) - 1)
                     .toUtf8());
    config.close();
    side.process.setStandardOutputFile(side.dir.filePath(QStringLiteral("baresip.out")));
    // Both streams share one file. Append keeps opening it for errors from cutting off what is
    // there.
    side.process.setStandardErrorFile(side.dir.filePath(QStringLiteral("baresip.out")), QIODevice::Append);
    side.process.start(QStandardPaths::findExecutable(QStringLiteral("baresip")), {"-f", side.dir.path(), "-n", "127.0.0.1"});
    if (!side.process.waitForStarted()) {
        m_error = QStringLiteral("baresip did not start");
        return false;
    }
    // Ready once it says so (a probe of its ports could take one from it).
    const auto until = Clock::now() + std::chrono::seconds(10);
    // Ends early when the process exits, so a bad configuration does not cost the full ten
    // seconds.
    while (side.process.state() == QProcess::Running && Clock::now() < until
           && !Output(side.dir).contains("baresip is ready."))
        QThread::msleep(20);
    const QByteArray said = Output(side.dir);
    // The ready line alone is not enough: a port that could not be opened is reported in the same
    // output, and the side would then be unreachable.
    if (side.process.state() == QProcess::Running && said.contains("baresip is ready.") && !said.contains("failed to listen"))
        side.control = Connect(control);
    if (side.control < 0) {
        m_error = QStringLiteral("baresip did not come up: %1").arg(QString::fromUtf8(said.right(300)));
        return false;
    }
    side.sip = sip;
    return true;
}

bool BaresipPeer::Command(Side& side, const QByteArray& command, const QByteArray& params)
{
    QJsonObject object{{"command", QString::fromLatin1(command)}, {"params", QString::fromLatin1(params)},
                       {"token", "zedi"}};
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The length counts the bytes of the body alone, so a body of 40 bytes goes out as "40:", the
    // body and a comma.
    const QByteArray frame = QByteArray::number(body.size()) + ':' + body + ',';
    // True means only that the whole frame was handed to the socket. A refusal by baresip arrives
    // later and is found by Take. Without MSG_NOSIGNAL a closed connection would end the program
    // with SIGPIPE.
    return ::send(side.control, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
}

// Takes every complete frame out of the buffer, also after a match, and says whether the event was
// among them. Other events are discarded, so a later wait cannot find them.
bool BaresipPeer::Take(Side& side, const QByteArray& event)
{
    bool seen = false;
    for (;;) {
        const int colon = side.in.indexOf(':');
        if (colon <= 0)
            break;
        bool ok = false;
        const int length = side.in.left(colon).toInt(&ok);
        if (!ok) {
            m_error = QStringLiteral("baresip's control sent no netstring");
            side.in.clear();
            break;
        }
        // A frame may arrive in pieces and stays buffered until complete: "5:hello," needs 1 + 1 +
        // 5 + 1 = 8 bytes.
        if (side.in.size() < colon + 1 + length + 1)
            break;
        const QJsonObject object = QJsonDocument::fromJson(side.in.mid(colon + 1, length)).object();
        side.in.remove(0, colon + 1 + length + 1);
        if (object.value(QStringLiteral("response")).toBool() && !object.value(QStringLiteral("ok")).toBool())
            m_error = QStringLiteral("baresip refused a command: %1").arg(object.value(QStringLiteral("data")).toString());
        if (object.value(QStringLiteral("event")).toBool()
            && object.value(QStringLiteral("type")).toString().toLatin1() == event)
            seen = true;
    }
    return seen;
}

bool BaresipPeer::WaitBoth(const QByteArray& eventA, const QByteArray& eventB, int timeoutMs)
{
    bool seenA = false;
    bool seenB = false;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!(seenA && seenB) && m_error.isEmpty()) {
        // Worked out anew in each round, so that traffic with other events cannot stretch the
        // total wait beyond timeoutMs.
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        if (left <= 0)
            return false;
        pollfd fds[2] = {{m_a->control, POLLIN, 0}, {m_b->control, POLLIN, 0}};
        if (::poll(fds, 2, left) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Side& side = i == 0 ? *m_a : *m_b;
            char buffer[65536];
            const int one = 1;
            // Linux does not keep this option set, so it is renewed before each read; otherwise
            // delayed ACKs could creep into the measured times.
            setsockopt(side.control, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            const ssize_t got = ::recv(side.control, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0) {
                m_error = QStringLiteral("baresip closed its control connection: %1")
                              .arg(QString::fromUtf8(Output(side.dir).right(300)));
                return false;
            }
            if (got < 0)
                continue;
            side.in.append(buffer, int(got));
            if (Take(side, i == 0 ? eventA : eventB))
                (i == 0 ? seenA : seenB) = true;
        }
    }
    return seenA && seenB;
}

bool BaresipPeer::Place(double* seconds, int timeoutMs)
{
    // The calls fill one account after the other, each account of A calling its own of B.
    const int agent = m_placed / CallsPerAgent;
    if (agent != m_agent && !Command(*m_a, "uafind", "sip:a" + QByteArray::number(agent) + "@127.0.0.1"))
        return false;
    m_agent = agent;
    const auto start = Clock::now();
    if (!Command(*m_a, "dial", QStringLiteral("sip:b%1@127.0.0.1:%2").arg(agent).arg(m_b->sip).toLatin1()))
        return false;
    const bool up = WaitBoth("CALL_ESTABLISHED", "CALL_ESTABLISHED", timeoutMs);
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Only a call that came up is counted, so after a failure the next attempt uses the same
    // account. The time is stored even when the wait failed.
    m_placed += up ? 1 : 0;
    return up;
}

bool BaresipPeer::HangUpOne(int timeoutMs)
{
    // The current call of the account that placed the last one.
    const bool ended = Command(*m_a, "hangup", QByteArray()) && WaitBoth("CALL_CLOSED", "CALL_CLOSED", timeoutMs);
    m_placed -= ended ? 1 : 0;
    return ended;
}
