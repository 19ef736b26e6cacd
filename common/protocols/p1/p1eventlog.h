#pragma once

#include <QString>

#include "protocols/p1/p1servermessages.h"

// One log line per P1 record from the server, as the operator GUIs write them before they act
// on the record.
namespace P1Protocol {

QString ErrorLogText(uint cmdID, uint errorCode, const QString& errorMsg);
QString AddressStatusLogText(uint cmdID, const P1StatusAddress& rec);
QString SessionStatusLogText(uint cmdID, const P1StatusChannel& rec);
QString SessionInfoLogText(uint cmdID, const P1InfoChannel& rec);
QString DevCtlStatusLogText(uint cmdID, const P1MSGDevCtlStatus& rec);
QString DevCtlInfoLogText(uint cmdID, const P1MSGDevCtlInfo& rec);

} // namespace P1Protocol
