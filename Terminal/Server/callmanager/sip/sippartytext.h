#pragma once

#include <QString>

// The caller and called texts the server takes from a call's From, To and Request-URI. They go
// to the GUIs in P1, to the agent in P2 and from there through snmpd, into the log and the call
// records: bounded here, every one of them carries the whole text.
namespace SipPartyText {

// The longest caller or called text, in bytes of UTF-8: the agent's longest text value.
constexpr int MaxBytes = 2048;

// Appends ";" and the header parameter to the text unless that would take it past MaxBytes; a
// parameter left out is logged and counted, false then.
bool AppendParam(QString& text, const QString& param, const char* what);

// The text within MaxBytes, cut at a character's end; a cut is logged and counted.
QString Bounded(const QString& text, const char* what);

} // namespace SipPartyText
