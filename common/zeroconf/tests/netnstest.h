#ifndef ZEROCONF_NETNSTEST_H
#define ZEROCONF_NETNSTEST_H

// Helpers for tests that run inside a private network namespace with a veth pair named "bond0".

#include <QCoreApplication>
#include "testsupport/timeoutscale.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkInterface>
#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <netinet/if_ether.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace netns {

// Set in the copy of the test that runs inside its own network namespace.
const char* const InsideVariable = "ZEDI_ZEROCONF_TEST_IN_NETNS";

inline bool Inside()
{
    return qEnvironmentVariableIsSet(InsideVariable);
}

struct ChildRun
{
    QString skip;
    bool passed = false;
    QString output;
};

// Runs one test function (and data row) of this binary again under `unshare` with the given
// namespace options (a private network namespace by default).
inline ChildRun RunInNamespace(const char* function, const char* dataTag,
                               const QStringList& unshareOptions = {QStringLiteral("--net")}, int timeoutMs = -1)
{
    // Three minutes on a quiet host, grown with the time-out scale: a loaded host's run of the
    // same test takes longer, and a run cut short tells nothing of the test.
    if (timeoutMs < 0)
        timeoutMs = TestSupport::ScaledMs(180000);
    ChildRun run;
    QString selector = QString::fromLatin1(function);
    if (dataTag && *dataTag)
        selector += QLatin1Char(':') + QString::fromLatin1(dataTag);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(InsideVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                unshareOptions + QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath(), selector});
    // A missing program fails at once; a busy host may take long to start one that exists.
    if (!child.waitForStarted(60000)) {
        run.skip = QStringLiteral("unshare is not available to make a network namespace");
        return run;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(TestSupport::ScaledMs(5000));
        run.output = QString::fromLocal8Bit(child.readAll())
                     + QStringLiteral("\n(the run in the namespace did not end within %1 ms and was killed)").arg(timeoutMs);
        return run;
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    if (!run.output.contains(QLatin1String("Start testing of"))) {
        run.skip = QStringLiteral("cannot make a network namespace (needs root): ") + run.output.trimmed();
        return run;
    }
    const QStringList skips = run.output.split(QLatin1Char('\n')).filter(QStringLiteral("SKIP   : "));
    if (!skips.isEmpty()) {
        run.skip = skips.join(QLatin1Char(' ')).trimmed();
        return run;
    }
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.output.contains(QLatin1String("PASS   : "));
    return run;
}

// Runs the rest of the calling test function inside a fresh network namespace.
#define ZEROCONF_IN_OWN_NAMESPACE()                                                                      \
    do {                                                                                                 \
        if (!netns::Inside()) {                                                                          \
            const netns::ChildRun run = netns::RunInNamespace(QTest::currentTestFunction(),              \
                                                              QTest::currentDataTag());                  \
            if (!run.skip.isEmpty())                                                                     \
                QSKIP(qPrintable(run.skip));                                                             \
            if (!run.passed)                                                                             \
                qWarning().noquote() << run.output;                                                      \
            QVERIFY2(run.passed, "the test failed inside its network namespace");                        \
            return;                                                                                      \
        }                                                                                                \
    } while (false)

// Runs `ip` with the arguments; true on exit code 0.
inline bool Ip(const QStringList& arguments, QString* output = nullptr)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(10000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(ip.readAll());
    return ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

#define ZEROCONF_IP(...)                                                                                 \
    do {                                                                                                 \
        const QStringList ipArguments{__VA_ARGS__};                                                      \
        if (!netns::Ip(ipArguments))                                                                     \
            QSKIP(qPrintable(QStringLiteral("cannot set up the test link: ip ") +                       \
                             ipArguments.join(QLatin1Char(' '))));                                       \
    } while (false)

// Waits until the interface is up with a carrier.
inline bool RunningWithin(const QString& name, int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QNetworkInterface entry = QNetworkInterface::interfaceFromName(name);
        if (entry.isValid() && (entry.flags() & QNetworkInterface::IsRunning))
            return true;
        if (clock.elapsed() > waitMs)
            return false;
        QTest::qWait(20);
    }
}

// The veth pair "bond0" - "peer0", both ends up and bond0 running.
#define ZEROCONF_BOND0_PAIR_UP()                                                                         \
    do {                                                                                                 \
        ZEROCONF_IP("link", "add", "bond0", "type", "veth", "peer", "name", "peer0");                    \
        ZEROCONF_IP("link", "set", "bond0", "up");                                                       \
        ZEROCONF_IP("link", "set", "peer0", "up");                                                       \
        QVERIFY2(netns::RunningWithin(QStringLiteral("bond0"), TestSupport::ScaledMs(30000)),           \
                 "bond0 did not come up");                                                               \
    } while (false)

// The IPv4 lines `ip -4 -o addr show dev <name>` prints.
inline QString Addresses(const QString& device)
{
    QString output;
    Ip({QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("addr"), QStringLiteral("show"),
        QStringLiteral("dev"), device},
       &output);
    return output;
}

inline QByteArray HardwareAddress(const QString& device)
{
    QByteArray hardware(6, '\0');
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    std::strncpy(request.ifr_name, device.toLatin1().constData(), IFNAMSIZ - 1);
    if (socket >= 0 && ::ioctl(socket, SIOCGIFHWADDR, &request) == 0)
        std::memcpy(hardware.data(), request.ifr_hwaddr.sa_data, 6);
    if (socket >= 0)
        ::close(socket);
    return hardware;
}

inline int OpenDescriptors()
{
    int count = 0;
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        while (::readdir(directory))
            ++count;
        ::closedir(directory);
    }
    return count;
}

// A second network namespace standing for another host on the link; its process is a child of
// this test and ends with the object.
class OtherHost
{
public:
    OtherHost()
    {
        // It lives as long as the object; the sleep only bounds a test that crashed.
        m_process.start(QStringLiteral("unshare"),
                        {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sleep"), QStringLiteral("600")});
        if (!m_process.waitForStarted(60000))
            return;
        // The process runs unshare first: its namespace is a new one only once that call is
        // made, and a link moved to its pid before then stays here.
        const QByteArray own = NamespaceOf(QByteArrayLiteral("self"));
        const QByteArray pid = QByteArray::number(m_process.processId());
        QElapsedTimer clock;
        clock.start();
        while (m_process.state() == QProcess::Running && clock.elapsed() < 60000) {
            const QByteArray theirs = NamespaceOf(pid);
            if (!theirs.isEmpty() && theirs != own) {
                m_ready = true;
                return;
            }
            QTest::qWait(10);
        }
    }
    ~OtherHost()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(TestSupport::ScaledMs(5000));
        }
    }
    bool IsRunning() const { return m_ready && m_process.state() == QProcess::Running; }
    QString Pid() const { return QString::number(m_process.processId()); }
    // Runs `ip` inside the other host's namespace.
    bool Ip(const QStringList& arguments)
    {
        QProcess ip;
        ip.setProcessChannelMode(QProcess::MergedChannels);
        ip.start(QStringLiteral("nsenter"),
                 QStringList{QStringLiteral("-t"), Pid(), QStringLiteral("-n"), QStringLiteral("ip")} + arguments);
        return ip.waitForFinished(TestSupport::ScaledMs(10000)) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    }

private:
    static QByteArray NamespaceOf(const QByteArray& process)
    {
        char target[64] = {};
        const QByteArray path = "/proc/" + process + "/ns/net";
        const ssize_t length = ::readlink(path.constData(), target, sizeof(target) - 1);
        return length > 0 ? QByteArray(target, int(length)) : QByteArray();
    }

    QProcess m_process;
    bool m_ready = false;
};

struct CapturedFrame
{
    QByteArray bytes;
    qint64 atMs = 0;
    bool outgoing = false;
};

// A packet socket on one interface that sees every ARP frame passing it, with its time.
class ArpTap
{
public:
    explicit ArpTap(const QString& device)
    {
        m_socket = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ARP));
        if (m_socket < 0)
            return;
        // Stamps every frame as it arrives, not when it is read.
        const int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on));
        sockaddr_ll address;
        std::memset(&address, 0, sizeof(address));
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_ARP);
        address.sll_ifindex = int(if_nametoindex(device.toLatin1().constData()));
        m_index = address.sll_ifindex;
        if (address.sll_ifindex == 0 ||
            ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~ArpTap()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    ArpTap(const ArpTap&) = delete;
    ArpTap& operator=(const ArpTap&) = delete;

    bool IsOpen() const { return m_socket >= 0; }

    // Waits up to waitMs for one frame.
    bool Next(CapturedFrame& frame, int waitMs)
    {
        pollfd readable{m_socket, POLLIN, 0};
        if (::poll(&readable, 1, waitMs) <= 0)
            return false;
        char buffer[1600];
        sockaddr_ll from;
        std::memset(&from, 0, sizeof(from));
        iovec data{buffer, sizeof(buffer)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
        msghdr message;
        std::memset(&message, 0, sizeof(message));
        message.msg_name = &from;
        message.msg_namelen = sizeof(from);
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t length = ::recvmsg(m_socket, &message, 0);
        if (length < 0)
            return false;
        timeval stamp{};
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMP)
                std::memcpy(&stamp, CMSG_DATA(header), sizeof(stamp));
        }
        frame.bytes = QByteArray(buffer, int(length));
        frame.atMs = qint64(stamp.tv_sec) * 1000 + stamp.tv_usec / 1000;
        frame.outgoing = from.sll_pkttype == PACKET_OUTGOING;
        return true;
    }
    // Every frame that came in from the link and is waiting now.
    QList<CapturedFrame> DrainIncoming()
    {
        QList<CapturedFrame> frames;
        CapturedFrame frame;
        while (Next(frame, 0)) {
            if (!frame.outgoing)
                frames << frame;
        }
        return frames;
    }
    bool Send(const QByteArray& frame)
    {
        sockaddr_ll address;
        std::memset(&address, 0, sizeof(address));
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_ARP);
        address.sll_ifindex = m_index;
        address.sll_halen = 6;
        std::memcpy(address.sll_addr, frame.constData(), 6);
        return ::sendto(m_socket, frame.constData(), size_t(frame.size()), 0,
                        reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == frame.size();
    }

private:
    int m_socket = -1;
    int m_index = 0;
};

// Answers every ARP probe arriving on a device with a frame made from that probe, on a thread
// of its own while the caller blocks in the checker.
class ArpResponder
{
public:
    using Answer = std::function<QByteArray(const QByteArray& probe)>;
    ArpResponder(const QString& device, Answer answer)
        : m_tap(device), m_answer(std::move(answer))
    {
        m_thread = std::thread([this] {
            CapturedFrame frame;
            while (!m_stop) {
                if (!m_tap.Next(frame, 20) || frame.outgoing || frame.bytes.size() < 42)
                    continue;
                const uchar* bytes = reinterpret_cast<const uchar*>(frame.bytes.constData());
                const bool probe = bytes[21] == 1 && std::memcmp(bytes + 28, "\0\0\0\0", 4) == 0;
                if (probe && m_tap.Send(m_answer(frame.bytes))) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_answered;
                    m_answeredChanged.notify_all();
                }
            }
        });
    }
    ~ArpResponder()
    {
        m_stop = true;
        m_thread.join();
    }
    bool IsOpen() const { return m_tap.IsOpen(); }
    int Answered() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answered;
    }
    // The answer reaches the link before the count goes up, so a caller that saw the reply
    // arrive waits here for the count rather than reading it at once.
    bool WaitAnswered(int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_answeredChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return m_answered >= count; });
    }

private:
    ArpTap m_tap;
    Answer m_answer;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_answeredChanged;
    int m_answered = 0;
    std::thread m_thread;
};

// Collects the lines written to Qt's message log.
class MessageCapture
{
public:
    MessageCapture()
    {
        QMutexLocker lock(&Mutex());
        Lines().clear();
        Previous() = qInstallMessageHandler(&MessageCapture::Handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(Previous());
        QMutexLocker lock(&Mutex());
        Hook() = nullptr;
    }
    // Called with every line on the thread that wrote it, before that thread goes on: a test
    // can hold the code under test at a point it logs until the event it needs has happened.
    void OnLine(std::function<void(const QString&)> hook)
    {
        QMutexLocker lock(&Mutex());
        Hook() = std::move(hook);
    }
    QStringList All() const
    {
        QMutexLocker lock(&Mutex());
        return Lines();
    }
    void Clear()
    {
        QMutexLocker lock(&Mutex());
        Lines().clear();
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        std::function<void(const QString&)> hook;
        {
            QMutexLocker lock(&Mutex());
            Lines() << text;
            hook = Hook();
        }
        if (hook)
            hook(text);
        // Information lines are only kept: the searches write hundreds of them.
        if (type != QtInfoMsg && type != QtDebugMsg && Previous())
            Previous()(type, context, text);
    }
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }
    static std::function<void(const QString&)>& Hook()
    {
        static std::function<void(const QString&)> hook;
        return hook;
    }
    static QtMessageHandler& Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
};

} // namespace netns

#endif // ZEROCONF_NETNSTEST_H
