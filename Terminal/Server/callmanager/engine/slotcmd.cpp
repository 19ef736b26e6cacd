/*
 * Builds activation commands that hold their own copies of the two optional parameter records, so
 * the caller keeps its records and may change or free them once the constructor returns.
 */
#include "slotcmd.h"

namespace EngineNamespace {

namespace {

// Null in gives null out, so a command built without a record still has none after being copied.
template <class T>
std::unique_ptr<T> CopyOf(const T* source)
{
    return source ? std::make_unique<T>(*source) : nullptr;
}

} // namespace

SlotCMDActivate::SlotCMDActivate(SlotCMDCounter& counter, quint64 slotId,
                                 const QString& connectionName, bool activate,
                                 const QString& callerAddress, const QString& calledAddress,
                                 quint8 mode, const RadioSessionParams* radioParams,
                                 const TolvanActivateParams* tolvanParams, quint32 sessionId,
                                 quint32 channelId)
    : SlotCMD(Activate, slotId, counter), connectionName(connectionName), activate(activate),
      callerAddress(callerAddress), calledAddress(calledAddress), mode(mode),
      radioParams(CopyOf(radioParams)), tolvanParams(CopyOf(tolvanParams)), sessionId(sessionId),
      channelId(channelId)
{
}

// Copies the records themselves, so changing them in one command leaves the other untouched. A
// member added to the class must be listed here too, or copies silently lose its value.
SlotCMDActivate::SlotCMDActivate(const SlotCMDActivate& other)
    : SlotCMD(other), connectionName(other.connectionName), activate(other.activate),
      callerAddress(other.callerAddress), calledAddress(other.calledAddress), mode(other.mode),
      radioParams(CopyOf(other.radioParams.get())), tolvanParams(CopyOf(other.tolvanParams.get())),
      sessionId(other.sessionId), channelId(other.channelId)
{
}

} // namespace EngineNamespace
