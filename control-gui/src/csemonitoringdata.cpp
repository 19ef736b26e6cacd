#include "csemonitoringdata.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <tuple>
#include <vector>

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
    // The pairwise rules (type 1 against the others by type id; one type description by place,
    // else by description or name; the rest by name and description) form cycles among three
    // records, and std::sort with such a rule is undefined. Each record gets a key that keeps
    // those rules wherever they agree: types below 1, then type 1, then the others; within them
    // each group of one non-empty type description stays together, where the smallest name and
    // description of the group fall, its placed records first by place, then by description and
    // name; a record without type description stands alone, by name and description.
    struct Keyed
    {
        int rank;
        QString block;
        QString typeDesc;
        bool unplaced;
        int place;
        QString desc;
        QString name;
        CSEMonitoringItem* item;
    };
    auto rankOf = [](const CSEMonitoringItem* it) { return it->typeId < 1 ? 0 : it->typeId == 1 ? 1 : 2; };
    QHash<QPair<int, QString>, QString> blocks;
    for (const CSEMonitoringItem* it : m_removables) {
        if (it->typeDesc.isEmpty())
            continue;
        const QPair<int, QString> group(rankOf(it), it->typeDesc);
        const QString own = it->name + it->desc;
        auto found = blocks.find(group);
        if (found == blocks.end())
            blocks.insert(group, own);
        else if (own < *found)
            *found = own;
    }
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(m_removables.size()));
    for (CSEMonitoringItem* it : m_removables) {
        const int rank = rankOf(it);
        const QString block = it->typeDesc.isEmpty() ? it->name + it->desc : blocks.value(qMakePair(rank, it->typeDesc));
        keyed.push_back({rank, block, it->typeDesc, it->place == -1, it->place, it->desc, it->name, it});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.rank, a.block, a.typeDesc, a.unplaced, a.place, a.desc, a.name)
             < std::tie(b.rank, b.block, b.typeDesc, b.unplaced, b.place, b.desc, b.name);
    });
    QList<CSEMonitoringItem*> list;
    list.reserve(int(keyed.size()));
    for (const Keyed& k : keyed)
        list << k.item;
    return list;
}
