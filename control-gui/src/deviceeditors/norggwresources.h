#pragma once

#include <QList>
#include <QString>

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
