#pragma once

#include "snmptrapreceivers.h"

#include <QList>

// Input of one status-logic run: the variables of an element or an indicator, owned here.
struct SLogicVarList
{
    SLogicVarList() = default;
    SLogicVarList(const SLogicVarList&) = delete;
    SLogicVarList& operator=(const SLogicVarList&) = delete;
    ~SLogicVarList() { qDeleteAll(vars); }

    QList<QSnmpTrapVariable*> vars;
    int id = 0; // element id or indicator id
};
