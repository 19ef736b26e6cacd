#include "core/sipaddresses.h"

QStringList splitSipAddresses(const QString& address)
{
    QString text = address.section(QLatin1Char(';'), 0, 0);
    if (text.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        text.remove(0, 4);
    if (!text.contains(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    if (!text.contains(QLatin1Char(':')))
        text.append(QLatin1String(":5060"));
    const int at = text.indexOf(QLatin1Char('@'));
    QStringList parts;
    parts << text.left(at);
    parts << text.mid(at + 1).split(QLatin1Char(':'));
    while (parts.size() < 3)
        parts << QString();
    return parts;
}
