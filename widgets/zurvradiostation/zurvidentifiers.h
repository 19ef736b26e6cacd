#ifndef ZURVIDENTIFIERS_H
#define ZURVIDENTIFIERS_H

#include "zurvradiostation_global.h"

#include <QString>

// Identifier helpers shared by the widget libraries and the GUIs.

// Uniform random int from low to high, both included (secure process-wide generator).
ZURVRADIOSTATION_EXPORT int randInt(int low, int high);
// Random 32-bit number (secure process-wide generator).
ZURVRADIOSTATION_EXPORT quint32 createUniqueId();
// New random UUID in lower case: 36 characters without braces, 38 with them.
ZURVRADIOSTATION_EXPORT QString createUuid(bool withoutBraces);
// Fills buffer[0..length) with letters and digits from rand() and terminates it with a
// zero byte; the buffer holds length + 1 bytes. Not for secrets.
ZURVRADIOSTATION_EXPORT void gen_random(char *buffer, int length);
// count letters "A" to "Y" from rand(). Not for secrets.
ZURVRADIOSTATION_EXPORT QString randString(int count);

#endif // ZURVIDENTIFIERS_H
