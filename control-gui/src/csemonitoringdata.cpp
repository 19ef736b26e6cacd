/*
 * Derives one system element's statuses, counts and sorted lists from two hashes keyed by record
 * id. Inserting a record leaves the stored status alone: it starts at 4 and changes only through
 * setStatus or recalcStatus. effectiveStatus returns that stored value or works out a fresh one
 * from both hashes. The sorted lists are rebuilt on each call and point at the same records the
 * hashes own.
 */
#include "csemonitoringdata.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <tuple>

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
    // Indicators have no part in the stored status, and it is not capped at 4.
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
    // An element with a tech status reports 0 unless force is set; the stored value above is
    // returned regardless of both.
    if (!force && m_techStatus != 0)
        return 0;
    int worst = 0;
    for (const auto* map : {&m_removables, &m_indicators}) {
        for (const CSEMonitoringItem* item : *map) {
            if (item->hidden == 1 || item->snoozed)
                continue;
            // Statuses 1 and 3 give 3, while 2 and 6 give 4, as anything above 3 ends the search.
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
    // QHash::insert overwrites the pointer of an id already present without deleting its record,
    // which would leak.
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

namespace {

int rankOf(const CSEMonitoringItem* item)
{
    return item->typeId < 1 ? 0 : item->typeId == 1 ? 1 : 2;
}

} // namespace

RemovableOrder::RemovableOrder(const QList<CSEMonitoringItem*>& records)
{
    for (const CSEMonitoringItem* it : records) {
        if (it->typeDesc.isEmpty())
            continue;
        const QPair<int, QString> group(rankOf(it), it->typeDesc);
        const QString own = it->name + it->desc;
        // The smallest name and description becomes the group's block: records "B1" and "A2" give
        // "A2", so the whole group sorts before a lone "A5".
        auto found = m_blocks.find(group);
        if (found == m_blocks.end())
            m_blocks.insert(group, own);
        else if (own < *found)
            *found = own;
    }
}

RemovableOrder::Key RemovableOrder::keyOf(const CSEMonitoringItem* it) const
{
    const int rank = rankOf(it);
    const QString block = it->typeDesc.isEmpty() ? it->name + it->desc : m_blocks.value(qMakePair(rank, it->typeDesc));
    // false sorts before true, so unplaced records follow the placed ones; place alone would put
    // -1 ahead of 1.
    return {rank, block, it->place == -1, it->place};
}

bool RemovableOrder::operator()(const CSEMonitoringItem* a, const CSEMonitoringItem* b) const
{
    // std::tie binds references, so both keys must be named locals. typeDesc follows block to keep
    // two groups with equal blocks from mixing.
    const Key x = keyOf(a);
    const Key y = keyOf(b);
    return std::tie(x.rank, x.block, a->typeDesc, x.unplaced, x.place, a->desc, a->name)
         < std::tie(y.rank, y.block, b->typeDesc, y.unplaced, y.place, b->desc, b->name);
}

QList<CSEMonitoringItem*> CSEMonitoringData::removableElements() const
{
    QList<CSEMonitoringItem*> list = m_removables.values();
    std::sort(list.begin(), list.end(), RemovableOrder(list));
    return list;
}
