#pragma once

#include <QString>
#include <QVector>

#include "protocols/p1/p1servermessages.h"

// The control GUI's log lines of the P1 status records its diagnostic client receives.
// Name of a P1 channel status ("Up"; empty past 12), with "(n)" appended when withNumber is set.
QString p1ChannelStatusName(quint8 status, bool withNumber);
// The numbers in decimal joined with ",".
QString joinUintVector(const QVector<uint>& list);

namespace P1StatusLog {

QString AddressStatusName(quint8 status);
QString ChannelStatusName(quint8 status);
QString Error(uint cmdID, uint errorCode, const QString& errorMsg);
QString AddressStatus(uint cmdID, const P1Protocol::P1StatusAddress& rec);
QString NetworkStatus(uint cmdID, const P1Protocol::P1MSGNetworkStatus& rec);
QString GuiStatus(uint cmdID, const P1Protocol::P1MSGGuiStatusIndicator& rec);
QString DevCtlStatus(uint cmdID, const P1Protocol::P1MSGDevCtlStatus& rec);
QString DevCtlInfo(uint cmdID, const P1Protocol::P1MSGDevCtlInfo& rec);
QString SessionStatus(uint cmdID, const P1Protocol::P1StatusChannel& rec);
// Empty for the PCM voice info, which is never logged.
QString SessionInfo(uint cmdID, const P1Protocol::P1InfoChannel& rec);

} // namespace P1StatusLog
