#include "ecsetuper.h"

ECSetuper::ECSetuper(const QString& address, int version, QObject* parent) : QObject(nullptr)
{
    Q_UNUSED(version)
    // Writes use the EC family's community, carried by each group's configurator.
    applyParams = new ECApplyParams(address, parent);
    restarter = new ECRestarter(address, parent);
    network = new DIRuNetwork(address, parent);
    hsp = new DIRuHSP(address, parent);
    localStatus = new DIRuStatus(address, QStringLiteral(".1.3.6.1.4.1.48468.100.100.1.1"), parent);
    remoteStatus = new DIRuStatus(address, QStringLiteral(".1.3.6.1.4.1.48468.100.100.1.2"), parent);
    hspTable = new ECHSPTable(address, parent);
    hspStatusTable = new ECHSPStatusTable(address, parent);
    btnTable = new ECBtnTable(address, parent);
    btnStatusTable = new ECBtnStatusTable(address, parent);
    pibTable = new ECPIBTable(address, parent);
    pibStatusTable = new ECPIBStatusTable(address, parent);
    lineInterfaces = new ECLineInterfaces(address, parent);
}

ECSetuper::~ECSetuper()
{
    delete lineInterfaces;
    delete pibStatusTable;
    delete pibTable;
    delete btnStatusTable;
    delete btnTable;
    delete hspStatusTable;
    delete hspTable;
    delete remoteStatus;
    delete localStatus;
    delete hsp;
    delete network;
    delete restarter;
    delete applyParams;
}
