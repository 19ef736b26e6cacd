// The SIP gate's reading of a datagram held against the stack's own: whatever the stack takes
// as a request the gate reads as that request (method, Call-ID, tags), a response as a
// response, a keep-alive as nothing the stack takes; the gate's own answer to a request reads
// as a response. The stack answers a bad request where its Via says, so the target runs in a
// network namespace of its own with only its loopback (as root).
#include "callmanager/sip/sipdatagram.h"
#include "callmanager/sip/sipgate.h"
#include "callmanager/tests/sipstackreader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool LoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0)
        close(fd);
    return up;
}

SipStackReader& Stack()
{
    static SipStackReader reader;
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (unshare(CLONE_NEWNET) != 0 || !LoopbackUp()) {
        std::fprintf(stderr, "fuzz_sip_gate: needs a network namespace of its own (root): %s\n", std::strerror(errno));
        std::exit(1);
    }
    if (!Stack().IsValid()) {
        std::fprintf(stderr, "fuzz_sip_gate: the stack's agent does not listen on 127.0.0.1\n");
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The gate drops a larger datagram unread.
    if (size > size_t(SipGateSettings::MaxMessageBytes))
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const SipDatagram gate = SipDatagram::Classify(text, int(size));
    const std::string disagreement = SipStackReader::Disagreement(gate, Stack().Read(text, size));
    if (!disagreement.empty()) {
        std::fprintf(stderr, "fuzz_sip_gate: %s\n", disagreement.c_str());
        std::abort();
    }
    if (gate.IsRequest() && gate.kind != SipDatagram::Unknown) {
        const QByteArray answer = SipDatagram::StatelessAnswer(text, int(size), 403, "Forbidden");
        if (!answer.isEmpty() && SipDatagram::Classify(answer.constData(), answer.size()).kind != SipDatagram::Response) {
            std::fprintf(stderr, "fuzz_sip_gate: the gate's answer does not read as one:\n%s\n", answer.constData());
            std::abort();
        }
    }
    return 0;
}
