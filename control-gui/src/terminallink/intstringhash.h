#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

// Voice number to local voice file; registered under this name at start-up for queued calls.
typedef QHash<int, QString> IntStringHash;
Q_DECLARE_METATYPE(IntStringHash)
