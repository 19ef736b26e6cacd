#include "database/fbsignals.h"

#include "service/signalhandler.h"

#include <QDebug>
#include <QLibrary>
#include <QString>

#include <cstdint>

namespace {

typedef int (*FbShutdownCallback)(const int reason, const int mask, void* arg);
typedef int (*FbShutdownCallbackRegister)(intptr_t* status, FbShutdownCallback callback, const int mask,
                                          void* arg);

// fb_shutrsn_signal and fb_shut_confirmation of the client library's header.
const int FbShutdownReasonSignal = -5;
const int FbShutdownConfirmation = 1;

int refuseSignalShutdown(const int reason, const int, void*)
{
    // Called on the client library's own shutdown thread, not in a signal handler.
    qDebug() << "fb_ignoreCtrlC" << reason;
    if (reason != FbShutdownReasonSignal)
        return 0;
    // The library took the signal for itself; refused here, it would be lost to the program's own
    // stop when the program's handler was not there before the library's (a signal outside its
    // mask, the default action kept until then).
    SignalHandler::TerminationTakenByLibrary();
    return 1;
}

} // namespace

QFunctionPointer fbClientSymbol(const char* name)
{
    QFunctionPointer symbol = QLibrary::resolve(QStringLiteral("fbclient"), 2, name);
    return symbol ? symbol : QLibrary::resolve(QStringLiteral("fbclient"), name);
}

bool keepDatabaseOnSignals()
{
    const auto registerFn = reinterpret_cast<FbShutdownCallbackRegister>(fbClientSymbol("fb_shutdown_callback"));
    if (!registerFn) {
        qWarning("ERROR FIND FB_SHUTDOWN_CALLBACK_REGISTER");
        return false;
    }
    intptr_t status[20] = {};
    if (registerFn(status, refuseSignalShutdown, FbShutdownConfirmation, nullptr) != 0) {
        qWarning("ERROR CALL FB_SHUTDOWN_CALLBACK_REGISTER");
        return false;
    }
    return true;
}
