// Dynamic variables as P2 brings them (forwarded from P1): decoded, stored, and sent as traps
// through net-snmp to the discard port of the loopback, as the agent does.
#include "cp2server.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>

namespace {

cp2server* Server()
{
    static int argc = 1;
    static char name[] = "fuzz_p2_dynvar";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static std::unique_ptr<cp2server> server = [] {
        auto s = std::make_unique<cp2server>();
        s->setBridgePort(0);
        s->start(0); // initialises the SNMP library as the agent does
        return s;
    }();
    return server.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cp2server* server = Server();
    P2Protocol::P2DynVar request;
    if (!P2Protocol::P2DynVar::Read(QByteArray(reinterpret_cast<const char*>(data), int(size)), request))
        return 0;
    server->processDynVar(request);
    for (const SNMPTrap& trap : server->dynamicTraps())
        server->sendTrapTo(trap, QStringLiteral("127.0.0.1:9"));
    P2Protocol::P2DynVar clear;
    server->processDynVar(clear);
    return 0;
}
