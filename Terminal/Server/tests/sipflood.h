#pragma once

// SIP requests from a set of source addresses on a thread of its own, for tests of the running
// terminal server from a private network namespace: each a transaction of its own, at a fixed
// rate in all for a fixed time, taking turns among the sources and, for each source, among the
// methods (so that each source sends every method at its share of the rate). A sender far behind
// does not catch up (flat out it would take the cores the program needs), it sends fewer. What
// the sources get back is counted on a thread of its own.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class SipFlood
{
public:
    struct Options
    {
        QStringList sources;
        QString to;
        quint16 port = 0;
        QStringList methods;
        int perSecond = 0;
        int seconds = 0;
        // Before each request (line ends the stack skips).
        QByteArray prefix;
        // The To header's value; "%2" is the host. Every "00000000" in it takes the request's number.
        QString toHeader = QStringLiteral("<sip:pos@%2>");
        // The Request-URI; "%2" is the host, "%3" the port.
        QString requestUri = QStringLiteral("sip:%2:%3");
        // A Call-ID and From tag of every request, in place of a new one for each: requests
        // that name one dialog.
        QString callId;
        QString fromTag;
        // Further header lines ("Name: value\r\n") and a body with its type.
        QByteArray headers;
        QByteArray body;
        QByteArray bodyType;
        // Sent as it is, the same for every source, from one socket that names each source as
        // the datagram's own (the sources need no socket of their own and read nothing: any
        // address of the namespace's local ranges).
        QByteArray raw;
        // A sender behind makes up all it owes: each source keeps its period (keep-alives).
        bool catchUp = false;
        // The request's number taken modulo this (when above 0): the same requests again, each
        // from the same source when it is a multiple of the sources (a second flood naming the
        // dialogs a first one opened).
        int cycle = 0;
    };

    // count hosts from "<network16>.<thirdOctet>.1" on, each /24 holding at most perNetwork of them.
    static QStringList Hosts(const QString& network16, int thirdOctet, int count, int perNetwork = 250)
    {
        QStringList hosts;
        for (int i = 0; i < count; ++i)
            hosts << QStringLiteral("%1.%2.%3").arg(network16).arg(thirdOctet + i / perNetwork).arg(1 + i % perNetwork);
        return hosts;
    }
    // Requests of one method from the sources to host:port, perSecond in all for the seconds.
    static Options To(const QStringList& sources, const QString& host, quint16 port, const QString& method,
                      int perSecond, int seconds)
    {
        Options o;
        o.sources = sources;
        o.to = host;
        o.port = port;
        o.methods = QStringList{method};
        o.perSecond = perSecond;
        o.seconds = seconds;
        return o;
    }

    explicit SipFlood(const Options& o)
        : m_perSecond(std::max(1, o.perSecond)), m_seconds(o.seconds), m_catchUp(o.catchUp), m_cycle(o.cycle)
    {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(o.port);
        inet_pton(AF_INET, o.to.toLatin1().constData(), &m_to.sin_addr);
        m_ok = !o.sources.isEmpty() && (!o.methods.isEmpty() || !o.raw.isEmpty());
        for (const QString& from : o.sources) {
            in_addr address{};
            m_ok = m_ok && inet_pton(AF_INET, from.toLatin1().constData(), &address) == 1;
            m_addresses.push_back(address);
            if (!o.raw.isEmpty())
                continue;
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr = address;
            socklen_t length = sizeof local;
            m_ok = m_ok && fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
                   && getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
            m_fds.push_back(fd);
            // The Via and Contact name the socket's own port: what the stack answers comes back.
            std::vector<Text> texts;
            for (const QString& method : o.methods)
                texts.push_back(Request(o, from, ntohs(local.sin_port), method));
            m_texts.push_back(texts);
        }
        if (!o.raw.isEmpty()) {
            m_raw = o.raw;
            m_fds.push_back(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0));
            m_ok = m_ok && m_fds.back() >= 0;
        }
    }
    ~SipFlood()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_reader.joinable())
            m_reader.join();
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    SipFlood(const SipFlood&) = delete;
    SipFlood& operator=(const SipFlood&) = delete;

    bool IsValid() const { return m_ok; }
    void Start()
    {
        m_thread = std::thread([this] { Run(); });
        if (m_raw.isEmpty())
            m_reader = std::thread([this] { Read(); });
    }
    bool Done() const { return m_done; }
    int Sent() const { return m_sent; }

    // The answers the sources got, by status, and the gate's own among them (the stack's carry
    // a User-Agent, the gate's none).
    struct Answers
    {
        QMap<int, int> byStatus;
        int fromGate = 0;
        int total = 0;
    };
    Answers Received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers;
    }

private:
    static constexpr const char* NumberMark = "00000000";
    static constexpr int PerTick = 10;
    static constexpr std::chrono::milliseconds MostBehind{50};
    struct Text
    {
        QByteArray text;
        std::vector<int> numberAt;
    };

    static Text Request(const Options& o, const QString& from, quint16 fromPort, const QString& method)
    {
        // Built once; the number (branch, tag, Call-ID) is written into its fixed-width places.
        Text t;
        // An INVITE with an offer of audio: it reaches the position's admission.
        const bool invite = method == QLatin1String("INVITE");
        QByteArray body = o.body;
        QByteArray type = o.bodyType;
        if (invite && body.isEmpty()) {
            body = QStringLiteral("v=0\r\no=- 1 1 IN IP4 %1\r\ns=-\r\nc=IN IP4 %1\r\nt=0 0\r\n"
                                  "m=audio 40000 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n").arg(from).toLatin1();
            type = "application/sdp";
        }
        const QString uri = QString(o.requestUri)
                                .replace(QLatin1String("%2"), o.to)
                                .replace(QLatin1String("%3"), QString::number(o.port));
        const QString callId = o.callId.isEmpty() ? QStringLiteral("flood-%1@%2").arg(QLatin1String(NumberMark), from) : o.callId;
        const QString fromTag = o.fromTag.isEmpty() ? QStringLiteral("t") + QLatin1String(NumberMark) : o.fromTag;
        t.text = o.prefix
                 + QStringLiteral("%5 %2 SIP/2.0\r\nVia: SIP/2.0/UDP %1:%7;branch=z9hG4bK-f%4\r\n"
                                  "Max-Forwards: 70\r\nFrom: <sip:flood@%1>;tag=%8\r\nTo: %6\r\n"
                                  "Call-ID: %3\r\nCSeq: %9 %5\r\nContact: <sip:flood@%1:%7>\r\n")
                       .arg(from, uri, callId)
                       .arg(QLatin1String(NumberMark), method, QString(o.toHeader).replace(QLatin1String("%2"), o.to))
                       .arg(fromPort)
                       .arg(fromTag)
                       // Requests of one dialog each with a CSeq of its own: one alike is a merged request.
                       .arg(o.callId.isEmpty() ? QStringLiteral("1") : QLatin1String(NumberMark))
                       .toLatin1()
                 + o.headers + (type.isEmpty() ? QByteArray() : "Content-Type: " + type + "\r\n")
                 + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        for (int at = t.text.indexOf(NumberMark); at >= 0; at = t.text.indexOf(NumberMark, at + 1))
            t.numberAt.push_back(at);
        return t;
    }

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        const auto tick = std::chrono::microseconds(qint64(PerTick) * 1000000 / m_perSecond);
        const auto end = Clock::now() + std::chrono::seconds(m_seconds);
        const size_t sources = m_addresses.size();
        int number = 0;
        for (auto next = Clock::now(); next < end && !m_stop; next += tick) {
            std::this_thread::sleep_until(next);
            // Woken late on a loaded machine: a short delay is made up, a long one is not.
            if (!m_catchUp)
                next = std::max(next, Clock::now() - MostBehind);
            for (int k = 0; k < PerTick; ++k, ++number) {
                const size_t source = size_t(number) % sources;
                if (Send(source, number))
                    ++m_sent;
            }
        }
        m_done = true;
    }

    bool Send(size_t source, int number)
    {
        if (!m_raw.isEmpty()) {
            // The source named as the datagram's own (its address is local to the namespace).
            in_pktinfo info{};
            info.ipi_spec_dst = m_addresses[source];
            char control[CMSG_SPACE(sizeof info)] = {};
            iovec vector{m_raw.data(), size_t(m_raw.size())};
            msghdr message{};
            message.msg_name = &m_to;
            message.msg_namelen = sizeof m_to;
            message.msg_iov = &vector;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = IPPROTO_IP;
            c->cmsg_type = IP_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof info);
            std::memcpy(CMSG_DATA(c), &info, sizeof info);
            return sendmsg(m_fds.front(), &message, MSG_DONTWAIT) > 0;
        }
        std::vector<Text>& texts = m_texts[source];
        Text& t = texts[(size_t(number) / m_addresses.size()) % texts.size()];
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08d", (m_cycle > 0 ? number % m_cycle : number) % 100000000);
        for (int at : t.numberAt)
            std::memcpy(t.text.data() + at, digits, 8);
        return sendto(m_fds[source], t.text.constData(), size_t(t.text.size()), MSG_DONTWAIT,
                      reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to)
               > 0;
    }

    void Read()
    {
        std::vector<pollfd> polls;
        for (int fd : m_fds)
            polls.push_back({fd, POLLIN, 0});
        char buffer[65536];
        while (!m_stop) {
            if (poll(polls.data(), polls.size(), 100) <= 0)
                continue;
            for (pollfd& p : polls) {
                if (!(p.revents & POLLIN))
                    continue;
                ssize_t n;
                while ((n = recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                    const QByteArray answer(buffer, int(n));
                    if (!answer.startsWith("SIP/2.0 "))
                        continue;
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_answers.byStatus[answer.mid(8, 3).toInt()];
                    ++m_answers.total;
                    if (!answer.contains("\r\nUser-Agent:"))
                        ++m_answers.fromGate;
                }
            }
        }
    }

    int m_perSecond;
    int m_seconds;
    bool m_catchUp;
    int m_cycle;
    bool m_ok = false;
    sockaddr_in m_to{};
    std::vector<in_addr> m_addresses;
    std::vector<int> m_fds;
    std::vector<std::vector<Text>> m_texts;
    QByteArray m_raw;
    std::thread m_thread;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
    mutable std::mutex m_mutex;
    Answers m_answers;
};
