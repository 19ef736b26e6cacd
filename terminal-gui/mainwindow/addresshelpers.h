#pragma once

#include <QString>

// Call-mode keywords put in front of the user part of a caller address ("PRIO_100@host").
// Inserts keyword + "_" (+ "@" when the address has none) after the first "sip:" (any case),
// or at the start.
QString insertCallModePrefix(const QString& address, const QString& keyword);
// Removes the call-mode words ("PRIO_", "ALARM17_", "INTERCEPT1a2B_" ...) from the start of the user
// part, repeatedly; with cutAtSemicolon the URI parameters go first.
QString stripCallModePrefix(const QString& text, bool cutAtSemicolon = false);
