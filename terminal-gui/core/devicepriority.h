#pragma once

#include <QString>

// Order of an operator device in lists and indicators by the start of its name ("~audio-speaker~"
// -4 ... "Line" 9, 1000 for others); cached per name for the life of the process.
int getVexaDisplayNamePriority(const QString& name);
