#pragma once

#include "radioproperties.h"

// The Hytera repeater parameter frame (SNMPv1, branch .1.3.6.1.4.1.40297.1.2).
class CHYTProperty : public RadioProperty
{
    Q_OBJECT
public:
    using RadioProperty::RadioProperty;
};

class CHYTProperties : public RadioProperties
{
    Q_OBJECT
public:
    CHYTProperties(const QString& address, QObject* parent);
    CHYTProperty* property(int index) const { return static_cast<CHYTProperty*>(RadioProperties::property(index)); }

protected:
    RadioProperty* makeProperty(CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                const QString& help, bool readOnly) override;
    // One parameter per row that a walk of the column finds; the rows are named by the column
    // name in place of the column OID, or by their full OID (fullOidNames).
    void addWalkedColumn(const char* columnOid, int type, const char* name, const char* help, bool fullOidNames);
};

class CHYTrptRealTimeInfo : public CHYTProperties
{
    Q_OBJECT
public:
    CHYTrptRealTimeInfo(const QString& address, QObject* parent);
};

class CHYTrptControl : public CHYTProperties
{
    Q_OBJECT
public:
    CHYTrptControl(const QString& address, QObject* parent);
};

class CHYTrptLog : public CHYTProperties
{
    Q_OBJECT
public:
    CHYTrptLog(const QString& address, QObject* parent);
};

class CHYTrptSystemInfo : public CHYTProperties
{
    Q_OBJECT
public:
    CHYTrptSystemInfo(const QString& address, QObject* parent);
};

class CHYTrptConfiguration : public CHYTProperties
{
    Q_OBJECT
public:
    CHYTrptConfiguration(const QString& address, QObject* parent);
};

// The five groups of one repeater. Building it walks the channel and alarm log tables (seven
// tool runs); the groups' Qt parent is the setuper's parent and the setuper destroys them.
class CHyteraSetuper : public QObject
{
    Q_OBJECT
public:
    CHyteraSetuper(const QString& address, QObject* parent);
    ~CHyteraSetuper() override;

    CHYTrptRealTimeInfo* realTimeInfo = nullptr;
    CHYTrptControl* control = nullptr;
    CHYTrptLog* log = nullptr;
    CHYTrptSystemInfo* systemInfo = nullptr;
    CHYTrptConfiguration* configuration = nullptr;
};
