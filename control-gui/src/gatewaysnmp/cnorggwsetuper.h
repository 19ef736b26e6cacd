#pragma once

#include "norggwlineinterfaces.h"
#include "norggwscalargroups.h"
#include "norggwtables.h"

// Root of the property tree of one NORG gateway. Selects the gateway's MIB variant for the
// process (gatewayVersion) before building; groups and holders take the given parent as Qt
// parent and are owned by the root, which the editor deletes before that parent goes.
class CNorgGWSetuper : public QObject
{
    Q_OBJECT
public:
    CNorgGWSetuper(const QString& address, int version, QObject* parent);
    ~CNorgGWSetuper() override;

    CNORGGWEthernet* ethernet = nullptr;
    CNORGGWGlobalRestarter* restarter = nullptr;
    CNORGGWGlobals* globals = nullptr;
    CNORGGWNetworks* networks = nullptr;
    CNORGGWLineInterfaces* lineInterfaces = nullptr;
    CNORGGWVersionInfo* versionInfo = nullptr;
    CNORGGWVoipPeersTable* voipPeersTable = nullptr;
    CNORGGWSoundFilesTable* soundFilesTable = nullptr;
    CNORGGWPatternsTable* patternsTable = nullptr;
    CNORGGWStandbyTable* standbyTable = nullptr;
    CNORGGWStandbyStatusTable* standbyStatusTable = nullptr;
};
