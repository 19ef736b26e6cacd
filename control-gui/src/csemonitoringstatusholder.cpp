/*
 * Stores one heap-allocated CSEMonitoringData per element id and owns it: removing, replacing,
 * clearing and destroying the holder all delete the data. Pointers handed out by elementData and
 * elements are therefore valid only until one of these happens to that element.
 */
#include "csemonitoringstatusholder.h"

#include <algorithm>

CSEMonitoringStatusHolder::CSEMonitoringStatusHolder(QObject* parent)
    : QObject(parent)
{
}

CSEMonitoringStatusHolder::~CSEMonitoringStatusHolder()
{
    clear();
}

CSEMonitoringData* CSEMonitoringStatusHolder::elementData(int se_id, bool create)
{
    CSEMonitoringData* data = m_elements.value(se_id);
    if (!data && create) {
        data = new CSEMonitoringData(se_id);
        m_elements.insert(se_id, data);
    }
    return data;
}

bool CSEMonitoringStatusHolder::removeElement(int se_id)
{
    // take returns null for an unknown id, which makes the delete harmless and the result false.
    CSEMonitoringData* data = m_elements.take(se_id);
    delete data;
    return data != nullptr;
}

void CSEMonitoringStatusHolder::replaceElement(CSEMonitoringData* data)
{
    // The old object is deleted before the insert, so data must not be the one already stored.
    removeElement(data->seId());
    m_elements.insert(data->seId(), data);
}

void CSEMonitoringStatusHolder::clear()
{
    qDeleteAll(m_elements);
    m_elements.clear();
}

QList<CSEMonitoringData*> CSEMonitoringStatusHolder::elements(int se_id) const
{
    if (se_id < 0)
        return m_elements.values();
    if (CSEMonitoringData* data = m_elements.value(se_id))
        return {data};
    return {};
}

int CSEMonitoringStatusHolder::worstStatus(const QList<int>& excluded, bool useStored) const
{
    int worst = 0;
    for (const CSEMonitoringData* data : m_elements) {
        if (data->techStatus() != 0 || excluded.contains(data->seId()))
            continue;
        // Elements with a tech status were skipped above. A stored status may exceed 4, hence the
        // fold below.
        const int status = data->effectiveStatus(useStored, true);
        if (status > 3)
            return 4;
        worst = std::max(worst, status);
    }
    return worst;
}
