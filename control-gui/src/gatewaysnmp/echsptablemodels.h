#pragma once

#include "gwtablemodel.h"

// The HSP (hot standby) tables of the EC gateway editor and their value names, filled once by
// the first model made.
extern GwValueNames hspControlModeNames;
extern GwValueNames hspStateNames;
extern GwValueNames hspServiceNames;

class ECHSPTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit ECHSPTableModel(QObject* parent = nullptr);
};

class ECHSPStatusTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit ECHSPStatusTableModel(QObject* parent = nullptr);
};

class HSPTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit HSPTableItemDelegate(QObject* parent = nullptr);
};

class HSPStatusTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit HSPStatusTableItemDelegate(QObject* parent = nullptr);
};
