#pragma once

#include <QStringList>

// User, host and port of a SIP address as an operator types it ("sip:" and parameters dropped,
// port 5060 when none is given). At least three parts; more when the text holds more separators.
QStringList splitSipUri(const QString& address);
