#include "sipuri.h"

QStringList splitSipUri(const QString& address)
{
    QString text = address.section(QLatin1Char(';'), 0, 0);
    text.remove(QStringLiteral("sip:"), Qt::CaseInsensitive);
    if (!text.contains(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    if (!text.contains(QLatin1Char(':')))
        text.append(QStringLiteral(":5060"));
    text.replace(QLatin1Char('@'), QLatin1Char('|')).replace(QLatin1Char(':'), QLatin1Char('|'));
    QStringList parts = text.split(QLatin1Char('|'));
    while (parts.size() < 3)
        parts.append(QString());
    return parts;
}
