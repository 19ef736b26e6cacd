#pragma once

#include "radioproperties.h"

// The ED-137 radio parameter frame (SNMPv2c, branch .1.3.6.1.4.1.2363.6.1).
class CED137Property : public RadioProperty
{
    Q_OBJECT
public:
    using RadioProperty::RadioProperty;
};

class CED137Properties : public RadioProperties
{
    Q_OBJECT
public:
    CED137Properties(const QString& address, QObject* parent);
    CED137Property* property(int index) const { return static_cast<CED137Property*>(RadioProperties::property(index)); }

protected:
    RadioProperty* makeProperty(CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                const QString& help, bool readOnly) override;
};

class CED137common : public CED137Properties
{
    Q_OBJECT
public:
    CED137common(const QString& address, QObject* parent);
};

class CED137rx : public CED137Properties
{
    Q_OBJECT
public:
    CED137rx(const QString& address, QObject* parent);
};

class CED137tx : public CED137Properties
{
    Q_OBJECT
public:
    CED137tx(const QString& address, QObject* parent);
};

// The three groups of one ED-137 radio. The groups' Qt parent is the setuper's parent; the
// setuper owns and destroys them. Building it sends nothing to the radio.
class CED137RadioSetuper : public QObject
{
    Q_OBJECT
public:
    CED137RadioSetuper(const QString& address, QObject* parent);
    ~CED137RadioSetuper() override;

    CED137common* common = nullptr;
    CED137rx* rx = nullptr;
    CED137tx* tx = nullptr;
};
