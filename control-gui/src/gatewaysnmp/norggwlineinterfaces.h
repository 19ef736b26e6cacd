#pragma once

#include "cnorggwproperties.h"
#include "norggwlinetables.h"

// Type and pattern of NORG line interface k (0..3).
class CNORGGWLineInterfaceDesc : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceDesc(const QString& address, int k, QObject* parent);
};

// Module versions, channel counts, state code and alarms of line interface k.
class CNORGGWLineInterfaceStatus : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceStatus(const QString& address, int k, QObject* parent);
};

// Parameters of channel ch (0..7) of line interface k, sorted by display name.
class CNORGGWLineInterfaceChannel : public CNORGGWProperties
{
    Q_OBJECT
public:
    CNORGGWLineInterfaceChannel(const QString& address, int k, quint8 ch, QObject* parent);
};

// One line interface; its groups and tables carry the holder's parent as Qt parent.
class CNORGGWLineInterface : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterface(const QString& address, int k, QObject* parent);
    ~CNORGGWLineInterface() override;

    CNORGGWLineInterfaceDesc* desc = nullptr;
    CNORGGWLineInterfaceStatus* status = nullptr;
    CNORGGWLineInterfaceChannel* channels[8] = {};
    CNORGGWLineInterfaceURITable* uriTables[2] = {};
    CNORGGWLineInterfaceIVATable* ivaTable = nullptr;
    CNORGGWLineInterfaceDTMFTable* dtmfTable = nullptr;
    CNORGGWLineInterfaceMBTable* mbTable = nullptr;
    CNORGGWLineInterfaceFXOTable* fxoTable = nullptr;
    CNORGGWLineInterfaceFXSTable* fxsTable = nullptr;
};

class CNORGGWLineInterfaces : public QObject
{
    Q_OBJECT
public:
    CNORGGWLineInterfaces(const QString& address, QObject* parent);
    ~CNORGGWLineInterfaces() override;

    CNORGGWLineInterface* interfaces[4] = {};
};
