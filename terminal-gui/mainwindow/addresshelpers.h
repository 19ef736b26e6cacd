#pragma once

#include <QString>

// Call-mode keywords put in front of the user part of a caller address ("PRIO_100@host").
// Inserts keyword + "_" (+ "@" when the address has none) after the first "sip:" (any case),
// or at the start.
QString insertCallModePrefix(const QString& address, const QString& keyword);
// Removes every leading call-mode keyword ("WORD_" in capitals) from the user part.
QString stripCallModePrefix(const QString& address);
