#pragma once

#include "modelxml.h"

#include <QList>

class ZURVDatabase;

// Loads parsed "system_elements" records into the database through the loading procedures,
// replacing the document's ids by those the database assigns.
class MonitoringModelImport
{
public:
    enum Action { CreateFree = 0, CreateTaken = 1, Skip = 3 };

    // actions[i] is the plan's choice for type i (missing entries create). Returns the number of
    // calls that failed; every call stands alone, so what was stored before a failure stays.
    static int load(ZURVDatabase* database, QList<SSysElementTypeData>& types, const QList<int>& actions);
};
