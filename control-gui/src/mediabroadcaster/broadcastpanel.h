#pragma once

#include <QElapsedTimer>
#include <QMetaType>

// A broadcast panel keeps its elapsed timer in the dynamic property "etimer".
Q_DECLARE_METATYPE(QElapsedTimer*)
