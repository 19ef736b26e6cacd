/*
 * Parses the "resources" text into one vector of records and answers lookups by name, id, short
 * number and SIP address. Three hashes hold positions in that vector rather than copies, so they
 * are only valid as long as load is what changes it. A lookup that finds nothing yields a default
 * record, and callers recognise that by its empty res_name. The list translations build on these
 * lookups: resolveList goes from addresses to names, addressList from names to addresses.
 */
#include "core/resourcedirectory.h"

#include <QRegularExpression>
#include <QStringList>

ResourceDirectory* resourceDirectory = nullptr;

// The list and its three indexes are emptied together, because positions left from an earlier load
// would point at the wrong records. When a name, id or short number occurs twice, all the records
// stay in the list but the index keeps the last one.
int ResourceDirectory::load(const QString& sectionText)
{
    resources.clear();
    m_byName.clear();
    m_byId.clear();
    m_byShortNumber.clear();
    const QStringList records = sectionText.split(QLatin1Char(','));
    for (const QString& record : records) {
        const QStringList f = record.split(QLatin1Char('|'));
        if (f.size() < 6)
            continue;
        bool ok = false;
        ResourceRecord r;
        r.res_type = f.at(3).toInt(&ok, 10);
        // A type that is not a number drops the record, since 0 is itself a valid type; a bad host
        // id or id merely becomes 0.
        if (!ok)
            continue;
        r.res_name = f.at(0);
        r.res_hostid = f.at(1).toInt(nullptr, 10);
        r.res_hostip = f.at(2);
        r.res_desc = f.at(4);
        r.res_sipname = f.at(5);
        r.res_shortnum = f.value(6);
        r.res_id = f.value(7).toInt(nullptr, 10);
        const int position = resources.size();
        resources.append(r);
        if (!r.res_name.isEmpty())
            m_byName.insert(r.res_name, position);
        // Id 0 stands for "no id" and is not indexed, so containsId(0) is false.
        if (r.res_id > 0)
            m_byId.insert(r.res_id, position);
        if (!r.res_shortnum.isEmpty())
            m_byShortNumber.insert(r.res_shortnum, position);
    }
    return resources.size();
}

ResourceRecord ResourceDirectory::at(int position) const
{
    // The index lookups pass -1 for an unknown key, which the range check turns into a default
    // record.
    return position >= 0 && position < resources.size() ? resources.at(position) : ResourceRecord();
}

ResourceRecord ResourceDirectory::find(const QString& name) const
{
    return at(m_byName.value(name, -1));
}

ResourceRecord ResourceDirectory::findById(int id) const
{
    return at(m_byId.value(id, -1));
}

ResourceRecord ResourceDirectory::findByShortNumber(const QString& number) const
{
    return at(m_byShortNumber.value(number, -1));
}

int ResourceDirectory::idOf(const QString& name) const
{
    const ResourceRecord r = find(name);
    // -1 means the name is unknown, while 0 means the resource is known but has no id.
    return r.res_name.isEmpty() ? -1 : r.res_id;
}

QString ResourceDirectory::withSipScheme(const QString& address)
{
    if (address.isEmpty() || address.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        return address;
    return QStringLiteral("sip:") + address;
}

namespace {
// The scheme in one letter case, so that "SIP:" and "sip:" addresses compare equal.
QString lowerScheme(const QString& address)
{
    return address.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ? QStringLiteral("sip:") + address.mid(4)
                                                                           : address;
}
} // namespace

QString ResourceDirectory::streamPrefix(const ResourceRecord& record)
{
    QString prefix;
    if (record.res_type == 3)
        prefix = QStringLiteral("BOARD-");
    else if (record.res_type == 2)
        prefix = QStringLiteral("TRUNK-");
    else
        return QString();
    // replace changes its string in place, so it works on a copy; a type 3 record with description
    // "dev:1" gives "BOARD-dev-1".
    return prefix + QString(record.res_desc).replace(QLatin1Char(':'), QLatin1Char('-'));
}

ResourceRecord ResourceDirectory::findByAddress(const QString& address) const
{
    QString query = address;
    static const QRegularExpression portRe(QStringLiteral(":(\\d{1,5})$"));
    const QRegularExpressionMatch m = portRe.match(query);
    if (m.hasMatch() && m.captured(0) == QLatin1String(":5060"))
        query.chop(5);
    query = lowerScheme(withSipScheme(query));
    for (const ResourceRecord& r : resources) {
        // The record's address is built in the same form as the query, with "user@" only when it
        // has a SIP name. Apart from the scheme the comparison is case-sensitive, and the first
        // match in list order wins.
        const QString own = lowerScheme(withSipScheme(r.res_sipname + (r.res_sipname.isEmpty() ? QString() : QStringLiteral("@"))
                                          + r.res_hostip));
        if (own == query)
            return r;
    }
    return ResourceRecord();
}

bool ResourceDirectory::isTerminalAddress(const QString& address) const
{
    const ResourceRecord r = findByAddress(address);
    // The name has to be tested too, because the default record of a failed lookup also has type
    // 0.
    return !r.res_name.isEmpty() && r.res_type == 0;
}

QList<ResourceRecord> ResourceDirectory::findByHostAndDescription(const QString& host, const QString& hostPort,
                                                                  int type, const QString& desc,
                                                                  const QString& descPort) const
{
    QList<ResourceRecord> found;
    for (const ResourceRecord& r : resources) {
        if (r.res_type != type)
            continue;
        const bool hostOk = hostPort.isEmpty()
                                ? (r.res_hostip == host || r.res_hostip == host + QStringLiteral(":5060"))
                                : r.res_hostip == QStringLiteral("%1:%2").arg(host, hostPort);
        if (!hostOk)
            continue;
        // Without a port, "dev" matches "dev" and "dev:3" but not "dev2"; with port "3" only
        // "dev:3" matches.
        const bool descOk = descPort.isEmpty()
                                ? (r.res_desc == desc || r.res_desc.startsWith(desc + QLatin1Char(':')))
                                : r.res_desc == desc + QLatin1Char(':') + descPort;
        if (descOk)
            found.append(r);
    }
    return found;
}

QString ResourceDirectory::resolveList(const QString& list) const
{
    QStringList out;
    const QStringList entries = list.split(QLatin1Char(','));
    for (const QString& entry : entries) {
        const ResourceRecord r = findByAddress(entry);
        // An entry without a named match passes through unchanged, so the result keeps the number
        // and order of the entries.
        out << (r.res_name.isEmpty() ? entry : r.res_name);
    }
    return out.join(QLatin1Char(','));
}

QString ResourceDirectory::addressList(const QString& names) const
{
    QStringList out;
    const QStringList entries = names.split(QLatin1Char(','));
    for (const QString& entry : entries) {
        const ResourceRecord r = find(entry);
        if (r.res_name.isEmpty()) {
            out << entry;
            continue;
        }
        const QString prefix = streamPrefix(r);
        QString address;
        if (!prefix.isEmpty())
            address = prefix + QStringLiteral("%1%2@%3").arg(r.res_sipname.isEmpty() ? QString() : QStringLiteral("~"),
                                                             r.res_sipname, r.res_hostip);
        else
            address = QStringLiteral("%1%2%3").arg(r.res_sipname,
                                                   r.res_sipname.isEmpty() ? QString() : QStringLiteral("@"),
                                                   r.res_hostip);
        out << withSipScheme(address);
    }
    return out.join(QLatin1Char(','));
}
