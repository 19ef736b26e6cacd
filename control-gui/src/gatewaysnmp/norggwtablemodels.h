#pragma once

#include "gwtablemodel.h"

// Table models and delegates of the NORG gateway editor: URI tables, VoIP peers, sound files,
// call patterns and the standby (redundancy) tables.

// Value names of the standby tables, filled once by initStandbyNames.
extern GwValueNames standbyModeNames;
extern GwValueNames standbyPriorityModeNames;
extern GwValueNames standbyStateNames;
extern GwValueNames standbyServiceNames;
void initStandbyNames();

class NorgGwURITableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwURITableModel(QObject* parent = nullptr);
};

class URITableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit URITableItemDelegate(QObject* parent = nullptr);
};

class NorgGwPeerTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwPeerTableModel(QObject* parent = nullptr);
};

class PeerTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit PeerTableItemDelegate(QObject* parent = nullptr);
};

class NorgGwFilesTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwFilesTableModel(QObject* parent = nullptr);
};

class FilesTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit FilesTableItemDelegate(QObject* parent = nullptr);
};

class NorgGwPatternsTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwPatternsTableModel(QObject* parent = nullptr);
};

class PatternsTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit PatternsTableItemDelegate(QObject* parent = nullptr);
};

class NorgGwStandbyTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwStandbyTableModel(QObject* parent = nullptr);
};

class StandbyTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit StandbyTableItemDelegate(QObject* parent = nullptr);
};

class NorgGwStandbyStatusTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwStandbyStatusTableModel(QObject* parent = nullptr);
};

class StandbyStatusTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit StandbyStatusTableItemDelegate(QObject* parent = nullptr);
};
