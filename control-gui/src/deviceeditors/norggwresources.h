#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// One registration of a gateway channel or VoIP peer as a system resource.
struct NorgGwResource
{
    int li_channel = 0;
    int resource_id = -1;
    QString ruri;
    QString turi;
    QString resource_desc;
    int state = 2; // 2 until a comparison with the gateway finds it equal (1)
    int li_type = 0;
    bool matched = false; // Pelo radios: a radio row was found for the record
};

// At most one record per channel number.
class NorgGwResourceList
{
public:
    NorgGwResource* find(int channel)
    {
        for (NorgGwResource& r : m_records)
            if (r.li_channel == channel)
                return &r;
        return nullptr;
    }
    void replace(const NorgGwResource& record)
    {
        for (int i = 0; i < m_records.size(); ++i)
            if (m_records.at(i).li_channel == record.li_channel) {
                m_records.removeAt(i);
                break;
            }
        m_records.append(record);
    }
    void clear() { m_records.clear(); }
    QList<NorgGwResource>::iterator begin() { return m_records.begin(); }
    QList<NorgGwResource>::iterator end() { return m_records.end(); }
    int size() const { return m_records.size(); }

private:
    QList<NorgGwResource> m_records;
};

class QMenu;
class ZURVDatabase;

// The gateway resource registry of the central database, as the gateway editors use it.
namespace GwResourceRegistry {

// Every registration of the host: records of line interface li (0..3), or of li -1 (VoIP
// peers and radios), one per channel, the later row winning.
void load(ZURVDatabase* db, int hostID, int li, NorgGwResourceList& list);
void loadLines(ZURVDatabase* db, int hostID, NorgGwResourceList (&lines)[4]);
// add_norg_gw_resource: a null id creates the entry. The procedure's result, -1 on any failure.
int add(ZURVDatabase* db, const QVariant& id, int hostID, int li, int channel, int type, const QString& ruri,
        const QString& turi, const QString& name);
// del_gw_resource; its outcome is not examined.
void remove(ZURVDatabase* db, int resourceId);

// The menu entries of a registration state: register (0), remove (1 and, for radios, 3), or
// synchronise and remove (2). Returns false when the state offers nothing.
bool fillMenu(QMenu* menu, int state, bool removeForState3, const std::function<void()>& registerIt,
              const std::function<void()>& sync, const std::function<void()>& unregister);

} // namespace GwResourceRegistry
