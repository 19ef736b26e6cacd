#pragma once

#include "cnorggwproperties.h"

// The scalar blocks of a NORG gateway. Identifiers are written for the first gateway version;
// CSNMPValue moves them to the second version's branch.

// Operational state of the eight network interfaces (standard interface table, both branches).
class CNORGGWEthernet : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWEthernet(const QString& address, QObject* parent);
};

// The apply command: writing 1 makes the gateway apply the parameters written before.
class CNORGGWGlobalRestarter : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWGlobalRestarter(const QString& address, QObject* parent);
};

class CNORGGWGlobals : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWGlobals(const QString& address, QObject* parent);
};

class CNORGGWNetworks : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWNetworks(const QString& address, QObject* parent);
};

class CNORGGWVersionInfo : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWVersionInfo(const QString& address, QObject* parent);
};

