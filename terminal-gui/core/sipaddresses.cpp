/*
 * Takes SIP addresses apart for comparison and shortens them for display, where the resource
 * directory supplies names for known IPs.
 */
#include "core/sipaddresses.h"

#include "core/resourcedirectory.h"

#include <QRegularExpression>

QStringList splitSipAddresses(const QString& address)
{
    QString text = address.section(QLatin1Char(';'), 0, 0);
    text.remove(QLatin1String("sip:"), Qt::CaseInsensitive);
    if (!text.contains(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    if (!text.contains(QLatin1Char(':')))
        text.append(QLatin1String(":5060"));
    text.replace(QLatin1Char('@'), QLatin1Char('|'));
    text.replace(QLatin1Char(':'), QLatin1Char('|'));
    QStringList parts = text.split(QLatin1Char('|'));
    while (parts.size() < 3)
        parts << QString();
    return parts;
}

QString normalizeSipPrefix(const QString& address, bool add)
{
    if (address.isEmpty())
        return address;
    const bool has = address.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive);
    if (add && !has)
        return QStringLiteral("sip:") + address;
    if (!add && has)
        return address.mid(4);
    return address;
}

QString formatAddressForDisplay(const QString& address, bool singleLine)
{
    static const QRegularExpression ip(
        QStringLiteral("((?:(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                       "(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5]))(?:\\:(\\d{1,5}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral("^(\\d+)(@)(\\d{2,3}\\.|.+)"));

    QString text = normalizeSipPrefix(address, false);
    const QString host = ip.match(text).captured(1);
    // The lookup needs the complete IP, so it runs before the network prefixes are removed below.
    // resolveList returns an unknown host unchanged, and a port behind the IP stays in the text.
    if (!host.isEmpty() && resourceDirectory) {
        const QString name = resourceDirectory->resolveList(host);
        if (name != host)
            text.replace(host, name);
    }
    // Only an all-digit user at the very start matches, which is why "sip:" had to go first;
    // "12@Desk" becomes "12 @ Desk" on a single line.
    text.replace(number, singleLine ? QStringLiteral("\\1 \\2 \\3") : QStringLiteral("\\1\n\\2 \\3"));
    text.remove(QLatin1String("192.168."));
    text.remove(QLatin1String("10.110."));
    return text;
}
