#pragma once

#include "cnorggwproperties.h"

// Scalar blocks of an EC gateway (enterprise branch .1.3.6.1.4.1.48468.100).

// Writing 1 makes the gateway apply the written configuration.
class ECApplyParams : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECApplyParams(const QString& address, QObject* parent);
};

// Writing 1 restarts the gateway.
class ECRestarter : public CNORGGWProperties
{
    Q_OBJECT
public:
    ECRestarter(const QString& address, QObject* parent);
};

class DIRuNetwork : public CNORGGWProperties
{
    Q_OBJECT
public:
    DIRuNetwork(const QString& address, QObject* parent);
};

class DIRuHSP : public CNORGGWProperties
{
    Q_OBJECT
public:
    DIRuHSP(const QString& address, QObject* parent);
};

// State block at baseOid: ".1.3.6.1.4.1.48468.100.100.1.2" (exactly) is the remote gateway,
// without versions but with its network addresses.
class DIRuStatus : public CNORGGWProperties
{
    Q_OBJECT
public:
    DIRuStatus(const QString& address, const QString& baseOid, QObject* parent);
};
