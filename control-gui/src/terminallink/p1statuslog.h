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

// How record texts are read: the prober's lines as Latin-1, the media broadcaster's as UTF-8
// (its lines also show the voice stream's size).
enum Texts { Latin1, Utf8 };

QString AddressStatusName(quint8 status);
QString ChannelStatusName(quint8 status);
QString Error(uint cmdID, uint errorCode, const QString& errorMsg);
QString AddressStatus(uint cmdID, const P1Protocol::P1StatusAddress& rec, Texts texts = Latin1);
QString NetworkStatus(uint cmdID, const P1Protocol::P1MSGNetworkStatus& rec, Texts texts = Latin1);
QString GuiStatus(uint cmdID, const P1Protocol::P1MSGGuiStatusIndicator& rec, Texts texts = Latin1);
QString DevCtlStatus(uint cmdID, const P1Protocol::P1MSGDevCtlStatus& rec, Texts texts = Latin1);
QString DevCtlInfo(uint cmdID, const P1Protocol::P1MSGDevCtlInfo& rec, Texts texts = Latin1);
QString SessionStatus(uint cmdID, const P1Protocol::P1StatusChannel& rec, Texts texts = Latin1);
// Empty for the PCM voice info with Latin1 texts. The message info (code 24) is "24<unknown>" in
// the manager's log; the prober's console, with messages set, shows its size and text.
QString SessionInfo(uint cmdID, const P1Protocol::P1InfoChannel& rec, Texts texts = Latin1, bool messages = false);

} // namespace P1StatusLog
