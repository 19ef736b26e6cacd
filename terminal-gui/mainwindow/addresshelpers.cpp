#include "mainwindow/addresshelpers.h"

#include <QRegularExpression>

QString insertCallModePrefix(const QString& address, const QString& keyword)
{
    // Without an address of its own (no "DefaultAON") the keyword is the whole user part: the
    // server puts its own host after it, and the called side still reads the keyword.
    if (address.isEmpty())
        return keyword + QLatin1Char('_');
    const QString text = keyword + QLatin1Char('_') + (address.contains(QLatin1Char('@')) ? QString() : QStringLiteral("@"));
    const int sip = address.indexOf(QLatin1String("sip:"), 0, Qt::CaseInsensitive);
    QString result = address;
    result.insert(sip < 0 ? 0 : sip + 4, text);
    return result;
}

QString stripCallModePrefix(const QString& text, bool cutAtSemicolon)
{
    // Only at the start of the user part: a user part that merely contains a word stays intact.
    static const QRegularExpression keyword(QStringLiteral(
        "^(EAVESDROP|SIMPLEX|CONF|INTRUSIONDUP|INTRUSION|PRIO|INTERCEPT[0-9a-fA-F]*|ALARM\\d*)_"));
    const QString address = cutAtSemicolon ? text.section(QLatin1Char(';'), 0, 0) : text;
    const int sip = address.indexOf(QLatin1String("sip:"), 0, Qt::CaseInsensitive);
    const int start = sip < 0 ? 0 : sip + 4;
    QString head = address.left(start);
    QString rest = address.mid(start);
    for (;;) {
        const QRegularExpressionMatch m = keyword.match(rest);
        if (!m.hasMatch())
            break;
        rest = rest.mid(m.capturedLength());
    }
    // A keyword that stood in front of a bare host left an "@" with no user part.
    if (rest.startsWith(QLatin1Char('@')) && rest.size() != address.size() - start)
        rest = rest.mid(1);
    return head + rest;
}
