#include "cnorggwsetuper.h"

#include "csnmpvalue.h"

CNorgGWSetuper::CNorgGWSetuper(const QString& address, int version, QObject* parent) : QObject(parent)
{
    gatewayVersion = version;
    // The groups made below pick their identifiers (and their write community) now.
    ethernet = new CNORGGWEthernet(address, parent);
    restarter = new CNORGGWGlobalRestarter(address, parent);
    globals = new CNORGGWGlobals(address, parent);
    networks = new CNORGGWNetworks(address, parent);
    lineInterfaces = new CNORGGWLineInterfaces(address, parent);
    versionInfo = new CNORGGWVersionInfo(address, parent);
    voipPeersTable = new CNORGGWVoipPeersTable(address, parent);
    soundFilesTable = new CNORGGWSoundFilesTable(address, parent);
    patternsTable = new CNORGGWPatternsTable(address, parent);
    standbyTable = new CNORGGWStandbyTable(address, parent);
    standbyStatusTable = new CNORGGWStandbyStatusTable(address, parent);
}

CNorgGWSetuper::~CNorgGWSetuper()
{
    delete standbyStatusTable;
    delete standbyTable;
    delete patternsTable;
    delete soundFilesTable;
    delete voipPeersTable;
    delete versionInfo;
    delete lineInterfaces;
    delete networks;
    delete globals;
    delete restarter;
    delete ethernet;
}
