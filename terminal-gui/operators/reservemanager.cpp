#include "operators/reservemanager.h"

ReserveManager* reserveManager = nullptr;

bool ReserveManager::updatePeerStatus(const QString& address, const QString& record)
{
    partnerStatusReceived = true;
    const bool known = peerRecords.contains(address);
    peerRecords.insert(address, record);
    return !known;
}

void ReserveManager::setPeerUnavailable(const QString& address)
{
    peerRecords.remove(address);
}
