// Session descriptions: a parsed description prints to text that parses back to the same print,
// or does not print at all.
#include "callmanager/sip/sipsdp.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SdpSession sdp;
    if (!SdpSession::Parse(QByteArray(reinterpret_cast<const char*>(data), int(size)), sdp))
        return 0;
    const QByteArray printed = sdp.Print();
    if (printed.isEmpty())
        return 0;
    SdpSession again;
    if (!SdpSession::Parse(printed, again) || again.Print() != printed)
        abort();
    return 0;
}
