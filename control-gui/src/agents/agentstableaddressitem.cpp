#include "agentstableaddressitem.h"

#include "sipuri.h"

#include <QStringList>

#include <array>

namespace {

// Which block of the order a text falls in: numbers, then "sip:" addresses, then other texts.
enum class AddressKind { Number, Sip, Text };

AddressKind kindOf(const QString& text, qlonglong* number)
{
    bool ok = false;
    *number = text.toLongLong(&ok);
    if (ok)
        return AddressKind::Number;
    return text.startsWith(QLatin1String("sip:")) ? AddressKind::Sip : AddressKind::Text;
}

// The four octets of a dotted IPv4 host; false for a name or anything else.
bool hostOctets(const QString& host, std::array<int, 4>* octets)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
        (*octets)[i] = value;
    }
    return true;
}

// <0, 0 or >0. Empty user parts first, then numeric ones by value, then the others by locale.
int compareUsers(const QString& l, const QString& r)
{
    if (l.isEmpty() || r.isEmpty())
        return int(!l.isEmpty()) - int(!r.isEmpty());
    bool okL = false, okR = false;
    const qlonglong a = l.toLongLong(&okL);
    const qlonglong b = r.toLongLong(&okR);
    if (okL && okR)
        return a < b ? -1 : (a > b ? 1 : 0);
    if (okL != okR)
        return okL ? -1 : 1;
    return QString::localeAwareCompare(l, r);
}

// <0, 0 or >0 for two "sip:" addresses: hosts that are IPv4 addresses by their octets, numerically,
// before host names by locale; then the users; then the whole texts.
int compareSip(const QString& l, const QString& r)
{
    const QStringList sipL = splitSipUri(l);
    const QStringList sipR = splitSipUri(r);
    std::array<int, 4> octL{}, octR{};
    const bool ipL = hostOctets(sipL.at(1), &octL);
    const bool ipR = hostOctets(sipR.at(1), &octR);
    int c = 0;
    if (ipL != ipR)
        c = ipL ? -1 : 1;
    else if (ipL)
        c = octL < octR ? -1 : (octR < octL ? 1 : 0);
    else
        c = QString::localeAwareCompare(sipL.at(1), sipR.at(1));
    if (c == 0)
        c = compareUsers(sipL.at(0), sipR.at(0));
    return c != 0 ? c : QString::localeAwareCompare(l, r);
}

}

bool AgentsTableAddressItem::operator<(const QTableWidgetItem& other) const
{
    // A strict weak order: a sort over a mixed column must not depend on the rows' first order.
    const QString l = data(Qt::DisplayRole).toString();
    const QString r = other.data(Qt::DisplayRole).toString();
    qlonglong a = 0, b = 0;
    const AddressKind kindL = kindOf(l, &a);
    const AddressKind kindR = kindOf(r, &b);
    if (kindL != kindR)
        return kindL < kindR;
    switch (kindL) {
    case AddressKind::Number:
        return a < b;
    case AddressKind::Sip:
        return compareSip(l, r) < 0;
    case AddressKind::Text:
        break;
    }
    return QString::localeAwareCompare(l, r) < 0;
}
