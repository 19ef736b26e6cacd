#pragma once

#include "cnorggwproperties.h"

// The VoIP peer, sound file, pattern and standby tables of a NORG gateway.

class CNORGGWVoipPeersTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWVoipPeersTableRecord(const QString& address, int row, QObject* parent);
};

class CNORGGWSoundFilesTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWSoundFilesTableRecord(const QString& address, int row, QObject* parent);
};

class CNORGGWPatternsTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWPatternsTableRecord(const QString& address, int row, QObject* parent);
};

class CNORGGWStandbyTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWStandbyTableRecord(const QString& address, int row, QObject* parent);
};

class CNORGGWStandbyStatusTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWStandbyStatusTableRecord(const QString& address, int row, QObject* parent);
};

class CNORGGWVoipPeersTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWVoipPeersTable(const QString& address, QObject* parent);
    OwnedRecords<CNORGGWVoipPeersTableRecord, 256> records;
};

class CNORGGWSoundFilesTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWSoundFilesTable(const QString& address, QObject* parent);
    OwnedRecords<CNORGGWSoundFilesTableRecord, 256> records;
};

class CNORGGWPatternsTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWPatternsTable(const QString& address, QObject* parent);
    OwnedRecords<CNORGGWPatternsTableRecord, 256> records;
};

class CNORGGWStandbyTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWStandbyTable(const QString& address, QObject* parent);
    OwnedRecords<CNORGGWStandbyTableRecord, 64> records;
};

class CNORGGWStandbyStatusTable : public QObject
{
    Q_OBJECT
public:
    CNORGGWStandbyStatusTable(const QString& address, QObject* parent);
    OwnedRecords<CNORGGWStandbyStatusTableRecord, 64> records;
};

