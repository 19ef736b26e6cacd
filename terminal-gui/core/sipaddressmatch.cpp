/*
 * Brings addresses into comparable forms, which differ in whether they carry "sip:" and a port.
 * Own addresses are matched in the queue form, with both, and peer keys have a port but no scheme.
 * A text must therefore go through the same function as the one it is compared with.
 */
#include "core/sipaddressmatch.h"

#include <QRegularExpression>

#include "core/sipaddresses.h"
#include "mainwindow/addresshelpers.h"

QStringList ownAddressList;

namespace {

const QRegularExpression& portSuffix()
{
    static const QRegularExpression re(QStringLiteral("(\\:\\d{1,5})$"));
    return re;
}

} // namespace

QString normalizeSipPort(const QString& address, bool add, bool defaultOnly)
{
    const QRegularExpressionMatch m = portSuffix().match(address);
    if (add)
        return m.hasMatch() ? address : address + QStringLiteral(":5060");
    if (!m.hasMatch())
        return address;
    if (defaultOnly && m.captured(1) != QLatin1String(":5060"))
        return address;
    return address.left(m.capturedStart(1));
}

QString normalizeQueueAddress(const QString& address)
{
    QString text = normalizeSipPort(address, true);
    if (!text.isEmpty() && !text.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        text.prepend(QStringLiteral("sip:"));
    return text;
}

int compareSipAddresses(const QString& a, const QString& b, bool checkPort, bool ignoreUser)
{
    const QStringList x = splitSipAddresses(a);
    const QStringList y = splitSipAddresses(b);
    if (x.at(1) != y.at(1))
        return 0;
    if (checkPort && x.at(2) != y.at(2))
        return 0;
    if (ignoreUser || x.at(0) == y.at(0))
        return 2;
    return 1;
}

bool splitIpPort(const QString& address, QString* ip, QString* port)
{
    static const QRegularExpression re(
        QStringLiteral("((?:(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                       "(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5]))(?:\\:(\\d{1,5}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(address);
    // Either pointer may be null; without a match the given strings are set to empty.
    if (ip)
        *ip = m.captured(1);
    if (port)
        *port = m.captured(2);
    return m.hasMatch();
}

bool isOwnAddress(const QString& address)
{
    return ownAddressList.contains(normalizeQueueAddress(address), Qt::CaseInsensitive);
}

QString peerAddressKey(const QString& address)
{
    // An interceptor writes the id of the call it takes in hex behind its keyword.
    static const QRegularExpression intercept(QStringLiteral("INTERCEPT[0-9a-f]*_"));
    QString text = address.section(QLatin1Char(';'), 0, 0).trimmed();
    text.replace(intercept, QString());
    text = stripCallModePrefix(text);
    if (text.startsWith(QLatin1String("sip:@"), Qt::CaseInsensitive))
        text.remove(4, 1);
    if (text.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        text.remove(0, 4);
    return normalizeSipPort(text, true).toLower();
}
