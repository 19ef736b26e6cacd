// The shared headers of the widget tests (see zedi_pch_core.h).
#include "zedi_pch_gui.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
