/*
 * Turns the "radios" text into an ordered list that the lookups scan from the front, so the first
 * of several records with the same id wins.
 */
#include "radioinfolist.h"

#include <QStringList>

RadioInfoList* radioInfoList = nullptr;

int RadioInfoList::setText(const QString& text)
{
    m_radios.clear();
    const QStringList records = text.split(QLatin1Char(','));
    for (const QString& record : records) {
        const QStringList fields = record.split(QLatin1Char('|'));
        // An empty text splits into one empty record, which ends here, so it gives an empty list
        // and 0.
        if (fields.size() < 2)
            continue;
        RadioInfo info;
        // An id that is not a number becomes 0 and the record stays.
        info.id = fields.at(0).toInt();
        info.name = fields.at(1);
        info.text = fields.value(2);
        info.number = fields.value(3).toInt();
        m_radios.append(info);
    }
    return m_radios.size();
}

QString RadioInfoList::name(int id) const
{
    for (const RadioInfo& info : m_radios)
        if (info.id == id)
            return info.name;
    return QString();
}

bool RadioInfoList::contains(int id) const
{
    for (const RadioInfo& info : m_radios)
        if (info.id == id)
            return true;
    return false;
}
