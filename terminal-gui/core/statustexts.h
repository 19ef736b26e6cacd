#pragma once

#include "zurvlogicstate.h"

#include <QString>

// Short names of states and results for log lines and lists.

// "None" ... "AR" for 0..11; idle gives an empty text when emptyForIdle is set.
QString logicStateShortName(ZURV::ButtonLogicState state, bool emptyForIdle);
// "Ready(0)" ... "Alarmed(10)"; above 10 only "(n)".
QString addressStatusName(int status);
// "Active", "Passive", "ActiveNone"; empty for other values.
QString reserveStatusName(int status);
// "Answered", "Rejected", "Missed", "Unknown" or the number; "(n)" appended unless lowerCase.
QString callResultName(int result, bool lowerCase);
