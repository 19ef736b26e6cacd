#pragma once

#include "cnorggwproperties.h"

// The HSP redundancy, button panel and PIB board tables of an EC gateway.

class ECHSPTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECHSPTableRecord(const QString& address, int row, QObject* parent);
};

class ECHSPStatusTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECHSPStatusTableRecord(const QString& address, int row, QObject* parent);
};

class ECBtnTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECBtnTableRecord(const QString& address, int row, QObject* parent);
};

class ECBtnStatusTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECBtnStatusTableRecord(const QString& address, int row, QObject* parent);
};

class ECPIBTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECPIBTableRecord(const QString& address, int row, QObject* parent);
};

class ECPIBStatusTableRecord : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECPIBStatusTableRecord(const QString& address, int row, QObject* parent);
};

class ECHSPTable : public QObject
{
    Q_OBJECT
public:
    ECHSPTable(const QString& address, QObject* parent);
    OwnedRecords<ECHSPTableRecord, 64> records;
};

class ECHSPStatusTable : public QObject
{
    Q_OBJECT
public:
    ECHSPStatusTable(const QString& address, QObject* parent);
    OwnedRecords<ECHSPStatusTableRecord, 64> records;
};

class ECBtnTable : public QObject
{
    Q_OBJECT
public:
    ECBtnTable(const QString& address, QObject* parent);
    OwnedRecords<ECBtnTableRecord, 28> records;
};

class ECBtnStatusTable : public QObject
{
    Q_OBJECT
public:
    ECBtnStatusTable(const QString& address, QObject* parent);
    OwnedRecords<ECBtnStatusTableRecord, 28> records;
};

class ECPIBTable : public QObject
{
    Q_OBJECT
public:
    ECPIBTable(const QString& address, QObject* parent);
    OwnedRecords<ECPIBTableRecord, 7> records;
};

class ECPIBStatusTable : public QObject
{
    Q_OBJECT
public:
    ECPIBStatusTable(const QString& address, QObject* parent);
    OwnedRecords<ECPIBStatusTableRecord, 7> records;
};
