/*
 * Pairs a record class, whose objects are single table rows as property groups, with a holder
 * class that keeps the rows of one table together. Creating a holder also creates its records, all
 * for the same address and interface k, so no separate fill step is needed. The URI classes take a
 * table number too, because a line interface has two URI tables.
 */
#pragma once

#include "norggwtables.h"

// The URI and signalling tables of a NORG line interface: one record (group) per row.

class CNORGGWLineInterfaceURITableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    // The arguments k and table together choose the identifier branches; row only selects the
    // entry within them.
    CNORGGWLineInterfaceURITableRecord(const QString& address, int k, quint8 table, int row, QObject* parent);
};

class CNORGGWLineInterfaceIVATableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    // The branches depend on k alone, since an interface has one table of this kind.
    CNORGGWLineInterfaceIVATableRecord(const QString& address, int k, int row, QObject* parent);
};

class CNORGGWLineInterfaceDTMFTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceDTMFTableRecord(const QString& address, int k, int row, QObject* parent);
};

class CNORGGWLineInterfaceMBTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceMBTableRecord(const QString& address, int k, int row, QObject* parent);
};

class CNORGGWLineInterfaceFXOTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceFXOTableRecord(const QString& address, int k, int row, QObject* parent);
};

class CNORGGWLineInterfaceFXSTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceFXSTableRecord(const QString& address, int k, int row, QObject* parent);
};

// The records are siblings of this object in the Qt object tree, so findChildren on the holder
// does not find them; reach them through the records member.
class CNORGGWLineInterfaceURITable : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceURITable(const QString& address, int k, quint8 table, QObject* parent);
    // A URI table has 32 rows, while the signalling tables below have 8 each.
    OwnedRecords<CNORGGWLineInterfaceURITableRecord, 32> records;
};

class CNORGGWLineInterfaceIVATable : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceIVATable(const QString& address, int k, QObject* parent);
    OwnedRecords<CNORGGWLineInterfaceIVATableRecord, 8> records;
};

class CNORGGWLineInterfaceDTMFTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceDTMFTable(const QString& address, int k, QObject* parent);
    OwnedRecords<CNORGGWLineInterfaceDTMFTableRecord, 8> records;
};

class CNORGGWLineInterfaceMBTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceMBTable(const QString& address, int k, QObject* parent);
    OwnedRecords<CNORGGWLineInterfaceMBTableRecord, 8> records;
};

class CNORGGWLineInterfaceFXOTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceFXOTable(const QString& address, int k, QObject* parent);
    OwnedRecords<CNORGGWLineInterfaceFXOTableRecord, 8> records;
};

class CNORGGWLineInterfaceFXSTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceFXSTable(const QString& address, int k, QObject* parent);
    OwnedRecords<CNORGGWLineInterfaceFXSTableRecord, 8> records;
};

