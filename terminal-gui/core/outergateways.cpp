#include "core/outergateways.h"

#include "protocols/p1/p1protocol.h"

#include <QRegularExpression>
#include <QStringList>

QHash<int, OuterGateway> outerGateways;

int parseOuterGateways(QHash<int, OuterGateway>& table, const QString& text)
{
    table.clear();
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& part : parts) {
        const QStringList fields = part.split(QLatin1Char('|'));
        if (fields.size() < 4)
            continue;
        bool ok = false;
        OuterGateway gw;
        gw.outer_gw_id = fields.at(0).toInt(&ok);
        if (!ok)
            continue;
        gw.gw_name = fields.at(1);
        gw.gw_dialstring = fields.at(2);
        gw.caller_id = fields.at(3);
        if (fields.size() >= 6) {
            gw.gw_code = fields.at(4).toInt();
            gw.ui_access = fields.at(5).toInt() > 0;
        }
        table.insert(gw.outer_gw_id, gw);
    }
    return table.size();
}

namespace {

const QRegularExpression& ipv4AtEnd()
{
    static const QRegularExpression re(QStringLiteral(
        "((?:(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
        "(?:[0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5]))(?:\\:(\\d{1,5}))?$"));
    return re;
}

// The dial string without a default port and without "sip:": the gateway's line and host.
QString userPartOf(const QString& dialString)
{
    static const QRegularExpression port(QStringLiteral("(\\:\\d{1,5})$"));
    QString text = dialString;
    const QRegularExpressionMatch m = port.match(text);
    if (m.hasMatch() && m.captured(0) == QLatin1String(":5060"))
        text.truncate(m.capturedStart(0));
    if (!text.isEmpty() && text.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        text.remove(0, 4);
    return text;
}

} // namespace

bool updateOuterGatewayStatus(QHash<int, OuterGateway>& table, const P1Protocol::P1StatusAddress& report)
{
    const QString address = textFromZeroPadded(report.address);
    // The line address travels in the record's second text (the "tuple").
    const QString line = textFromZeroPadded(report.texts[1]);
    const QRegularExpressionMatch reported = ipv4AtEnd().match(address);
    bool changed = false;
    for (auto it = table.begin(); it != table.end(); ++it) {
        OuterGateway& gw = it.value();
        const QRegularExpressionMatch own = ipv4AtEnd().match(gw.gw_dialstring);
        if (!own.hasMatch() || own.captured(1).isEmpty())
            continue;
        if (!reported.hasMatch() || reported.captured(1) != own.captured(1))
            continue;
        bool concerned = line.isEmpty() || line == QLatin1String("operator");
        if (!concerned) {
            int kind = 0;
            QString name, number;
            const QString user = userPartOf(gw.gw_dialstring);
            concerned = parseBoardTrunkAddress(line, kind, name, number)
                     && (user.startsWith(line + QLatin1Char('~'), Qt::CaseInsensitive)
                         || user.startsWith(line + QLatin1Char('@'), Qt::CaseInsensitive)
                         || user.startsWith(line + QLatin1Char('-'), Qt::CaseInsensitive));
        }
        if (concerned && gw.status != report.status) {
            gw.status = report.status;
            changed = true;
        }
    }
    return changed;
}

int outerGatewayIdByCode(const QHash<int, OuterGateway>& table, int code)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.value().gw_code == code)
            return it.value().outer_gw_id;
    return -1;
}

bool parseBoardTrunkAddress(const QString& text, int& kind, QString& name, QString& number)
{
    static const QRegularExpression re(QStringLiteral("^(\\w+)\\-(\\w+|\\d+)(?:\\-(\\d+))?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString head = m.captured(1);
    if (head != QLatin1String("BOARD") && head != QLatin1String("TRUNK"))
        return false;
    kind = head == QLatin1String("BOARD") ? 3 : 2;
    name = m.captured(2);
    number = m.captured(3);
    return true;
}
