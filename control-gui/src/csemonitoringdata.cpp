#include "csemonitoringdata.h"

#include <algorithm>

CSEMonitoringData::CSEMonitoringData(int se_id)
    : m_seId(se_id)
{
}

CSEMonitoringData::~CSEMonitoringData()
{
    qDeleteAll(m_removables);
    qDeleteAll(m_indicators);
}

void CSEMonitoringData::recalcStatus()
{
    int worst = 0;
    for (const CSEMonitoringItem* item : qAsConst(m_removables))
        if (item->hidden != 1)
            worst = std::max(worst, item->status);
    m_status = worst;
}

int CSEMonitoringData::effectiveStatus(bool useStored, bool force) const
{
    if (useStored)
        return m_status;
    if (!force && m_techStatus != 0)
        return 0;
    int worst = 0;
    for (const auto* map : {&m_removables, &m_indicators}) {
        for (const CSEMonitoringItem* item : *map) {
            if (item->hidden == 1 || item->snoozed)
                continue;
            if (item->status > 3)
                return 4;
            worst = std::max(worst, item->status);
        }
    }
    return worst;
}

int CSEMonitoringData::mainUnitStatus() const
{
    for (const CSEMonitoringItem* item : m_removables)
        if (item->typeId == 1)
            return item->status;
    return -1;
}

int CSEMonitoringData::removableCount(const QList<int>& types) const
{
    if (types.isEmpty())
        return m_removables.size();
    return int(std::count_if(m_removables.cbegin(), m_removables.cend(),
                             [&types](const CSEMonitoringItem* item) { return types.contains(item->typeId); }));
}

void CSEMonitoringData::insertRemovableElement(CSEMonitoringItem* item)
{
    m_removables.insert(item->id, item);
}

void CSEMonitoringData::insertIndicator(CSEMonitoringItem* item)
{
    item->isIndicator = true;
    m_indicators.insert(item->id, item);
}

CSEMonitoringItem* CSEMonitoringData::firstUnsnoozedAlarm() const
{
    for (const auto* map : {&m_removables, &m_indicators})
        for (CSEMonitoringItem* item : *map)
            if (item->status > 0 && !item->snoozed)
                return item;
    return nullptr;
}

QList<CSEMonitoringItem*> CSEMonitoringData::indicators() const
{
    QList<CSEMonitoringItem*> list = m_indicators.values();
    std::sort(list.begin(), list.end(), [](const CSEMonitoringItem* a, const CSEMonitoringItem* b) {
        return a->name + a->desc < b->name + b->desc;
    });
    return list;
}

QList<CSEMonitoringItem*> CSEMonitoringData::removableElements() const
{
    QList<CSEMonitoringItem*> list = m_removables.values();
    std::sort(list.begin(), list.end(), [](const CSEMonitoringItem* a, const CSEMonitoringItem* b) {
        if ((a->typeId == 1) != (b->typeId == 1))
            return a->typeId < b->typeId;
        if (a->typeDesc == b->typeDesc && !a->typeDesc.isEmpty()) {
            if (a->place != -1 && b->place != -1)
                return a->place < b->place;
            if (a->desc != b->desc)
                return a->desc < b->desc;
            return a->name < b->name;
        }
        return a->name + a->desc < b->name + b->desc;
    });
    return list;
}
