// The SNMP daemon's pass-through for the agent's subtree: relays GET and GETNEXT to the
// agent's text bridge on 127.0.0.1 and prints the daemon's three answer lines (daemonline.h).
//
//   pass_persist .1.3.6.1.4.1.120312.3 /usr/local/bin/status-agent-pass        (persistent)
//   pass         .1.3.6.1.4.1.120312.3 /usr/local/bin/status-agent-pass        (one call each)
//   either with "-p <port>" when the bridge is not on port 39039.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "daemonline.h"

namespace {

const int AnswerTimeoutMs = 1000;
const int Attempts = 2;

class Bridge
{
public:
    explicit Bridge(unsigned short port)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connected: only datagrams from the bridge's own address and port arrive.
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~Bridge()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    // The bridge's answer text, or an empty text when none came.
    std::string Ask(const std::string& request)
    {
        if (m_fd < 0)
            return std::string();
        char buffer[65536];
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            // A late answer to an earlier request must not pass for this one.
            while (recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT) >= 0) {
            }
            if (send(m_fd, request.data(), request.size(), 0) < 0)
                continue;
            pollfd p {m_fd, POLLIN, 0};
            if (poll(&p, 1, AnswerTimeoutMs) <= 0)
                continue;
            const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
            if (n >= 0)
                return std::string(buffer, size_t(n));
        }
        return std::string();
    }

private:
    int m_fd = -1;
};

unsigned long valuesCut = 0;

// Answer lines for the daemon: "NONE", or OID, type and value on three lines, none longer than
// the daemon takes whole (DaemonLine). A text with a line end goes as "octet": the line end then
// reaches the reader as itself, where a line of its own would end the value.
std::string Lines(const std::string& answer)
{
    const size_t bar1 = answer.find('|');
    const size_t bar2 = bar1 == std::string::npos ? std::string::npos : answer.find('|', bar1 + 1);
    if (bar2 == std::string::npos)
        return "NONE\n";
    const std::string oid = answer.substr(0, bar1);
    const std::string type = answer.substr(bar1 + 1, bar2 - bar1 - 1);
    const std::string value = answer.substr(bar2 + 1);
    if (oid.empty() || oid == "NONE" || type.empty())
        return "NONE\n";
    if (oid.size() > DaemonLine::LineBytes || DaemonLine::HasLineEnd(oid.data(), oid.size())
        || type.size() > DaemonLine::LineBytes || DaemonLine::HasLineEnd(type.data(), type.size()))
        return "NONE\n";
    // The agent serves its texts within the line already; this holds for any answer.
    const size_t text = DaemonLine::Fit(value.data(), value.size(), std::string::npos);
    const size_t fit = DaemonLine::Fit(value.data(), text,
                                       DaemonLine::HasLineEnd(value.data(), text) ? DaemonLine::OctetValueBytes
                                                                                   : DaemonLine::LineBytes);
    if (fit < text)
        std::fprintf(stderr, "status-agent-pass: a value cut from %zu to %zu bytes (%lu values cut so far)\n", text, fit,
                     ++valuesCut);
    bool octet = false;
    const std::string line = DaemonLine::ValueLine(value.substr(0, fit), &octet);
    if (octet && type != "string")
        return "NONE\n";
    return oid + "\n" + (octet ? std::string("octet") : type) + "\n" + line + "\n";
}

std::string Relay(Bridge& bridge, const std::string& oid, bool get)
{
    return Lines(bridge.Ask(oid + (get ? "|get" : "|getnext")));
}

void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool ReadLine(std::string& line)
{
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

int Usage(const char* program)
{
    std::fprintf(stderr, "Usage: %s [-p port] [-g OID | -n OID | -s OID TYPE VALUE]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long port = 39039;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "-p") == 0) {
        char* end = nullptr;
        port = std::strtoul(argv[i + 1], &end, 10);
        if (!end || *end || port == 0 || port > 65535)
            return Usage(argv[0]);
        i += 2;
    }
    Bridge bridge(static_cast<unsigned short>(port));

    // One call of the plain "pass" directive.
    if (i < argc) {
        const std::string option = argv[i];
        if ((option == "-g" || option == "-n") && i + 1 < argc) {
            const std::string lines = Relay(bridge, argv[i + 1], option == "-g");
            if (lines != "NONE\n")
                Print(lines);
            return 0;
        }
        if (option == "-s") {
            Print("not-writable\n");
            return 0;
        }
        return Usage(argv[0]);
    }

    // "pass_persist": commands on stdin until an empty line or the end.
    std::string command, oid, ignored;
    while (ReadLine(command)) {
        if (command.empty())
            break;
        if (command == "PING") {
            Print("PONG\n");
        } else if (command == "get" || command == "getnext") {
            if (!ReadLine(oid))
                break;
            Print(Relay(bridge, oid, command == "get"));
        } else if (command == "set") {
            if (!ReadLine(oid) || !ReadLine(ignored))
                break;
            Print("not-writable\n");
        } else {
            Print("NONE\n");
        }
    }
    return 0;
}
