#pragma once

#include <QString>
#include <QStringList>

// User, host and port (at least three parts) of a SIP address: the text before ";", without
// "sip:", an empty user when there is no "@" and port 5060 when there is no ":".
QStringList splitSipAddresses(const QString& address);
