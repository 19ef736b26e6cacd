// The shared headers of the tests without widgets (see zedi_pch_core.h).
#include "zedi_pch_core.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
