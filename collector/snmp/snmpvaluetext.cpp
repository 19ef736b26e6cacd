#include "snmpvaluetext.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>

namespace SnmpValueText {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("QSnmpRequestInt", text);
}

// The trap daemon prints a text value between quotes with backslashes before quotes and
// backslashes: the value without them.
QString Unescape(const QString& quoted)
{
    QString text;
    text.reserve(quoted.size());
    for (int i = 0; i < quoted.size(); ++i) {
        if (quoted.at(i) == QLatin1Char('\\') && i + 1 < quoted.size()
            && (quoted.at(i + 1) == QLatin1Char('\\') || quoted.at(i + 1) == QLatin1Char('"')))
            ++i;
        text += quoted.at(i);
    }
    return text;
}

// The library prints an octet string in hexadecimal only when a byte of it is neither printable
// nor white space (in the C locale): such bytes tell a hexadecimal print from a text that merely
// looks like one.
bool PrintedAsHex(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if ((b < 0x20 || b > 0x7E) && !(b == ' ' || (b >= '\t' && b <= '\r')))
            return true;
    }
    return false;
}

} // namespace

Value FromBinding(const netsnmp_variable_list* var)
{
    Value v;
    auto* binding = const_cast<netsnmp_variable_list*>(var);
    switch (var->type) {
    case ASN_INTEGER:
        v.text = QString::number(qlonglong(*var->val.integer));
        break;
    case ASN_OCTET_STR:
    case ASN_IPADDRESS:
    case ASN_OPAQUE: {
        u_char* buf = nullptr;
        size_t bufLen = 0, outLen = 0;
        if (sprint_realloc_by_type(&buf, &bufLen, &outLen, 1, binding, nullptr, nullptr, nullptr)) {
            // A quoted print is text (with quick printing a hexadecimal print too); inside it the
            // library escapes quotes and backslashes, so the text is taken from the value's own bytes.
            if (var->type == ASN_OCTET_STR && outLen > 1 && buf[0] == '"' && buf[outLen - 1] == '"')
                v.text = Stored(QString::fromUtf8(reinterpret_cast<const char*>(var->val.string), int(var->val_len)));
            else
                v.text = QString::fromUtf8(reinterpret_cast<const char*>(buf), int(outLen));
        } else {
            v.printFailed = true;
            v.text = QString::fromLatin1(reinterpret_cast<const char*>(var->val.string), int(var->val_len));
        }
        free(buf);
        break;
    }
    case ASN_NULL:
        v.text = QStringLiteral("NULL");
        break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
        v.text = QString::number(quint32(*var->val.integer & 0xFFFFFFFFul));
        break;
    case ASN_COUNTER64:
        v.text = QString::number(
            qint64((quint64(var->val.counter64->high) << 32) | quint64(var->val.counter64->low & 0xFFFFFFFFul)));
        break;
    case ASN_OBJECT_ID: {
        // The numeric dotted form of the polled OIDs.
        const size_t count = var->val_len / sizeof(oid);
        for (size_t i = 0; i < count; ++i)
            v.text += QLatin1Char('.') + QString::number(qulonglong(var->val.objid[i]));
        break;
    }
    case SNMP_NOSUCHOBJECT:
        v.text = Tr("Неизвестный объект");
        v.received = false;
        break;
    case SNMP_NOSUCHINSTANCE:
        v.text = Tr("Неизвестный параметр");
        v.received = false;
        break;
    case SNMP_ENDOFMIBVIEW:
        v.text = Tr("Неизвестный параметр (достигнут конец списка)");
        v.received = false;
        break;
    case 0xC2:
    case 0xC3:
        v.text = Tr("Получен неизвестный тип параметра [%1]").arg(int(var->type));
        break;
    default:
        v.text = Tr("Получен неизвестный тип параметра [%1]").arg(int(var->type));
        v.received = false;
        break;
    }
    return v;
}

QString FromPrinted(const QString& printed)
{
    if (printed.startsWith(QLatin1Char('"')) && printed.endsWith(QLatin1Char('"'))) {
        if (printed.size() < 2)
            return QString();
        const QString inner = printed.mid(1, printed.size() - 2);
        static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-F]{2}\\s*)+$"));
        if (hex.match(inner).hasMatch()) {
            const QByteArray bytes = QByteArray::fromHex(inner.toLatin1());
            if (PrintedAsHex(bytes))
                return Stored(QString::fromUtf8(bytes));
        }
        return Stored(Unescape(inner));
    }
    // A time the daemon prints as days:hours:minutes:seconds.hundredths is stored as a poll
    // stores it, in hundredths.
    static const QRegularExpression ticks(QStringLiteral("^(\\d+):(\\d{1,2}):(\\d{2}):(\\d{2})\\.(\\d{2})$"));
    const QRegularExpressionMatch m = ticks.match(printed);
    if (m.hasMatch()) {
        const quint64 hundredths = ((m.captured(1).toULongLong() * 24 + m.captured(2).toULongLong()) * 60
                                    + m.captured(3).toULongLong()) * 6000
            + m.captured(4).toULongLong() * 100 + m.captured(5).toULongLong();
        if (hundredths <= 0xFFFFFFFFull)
            return QString::number(hundredths);
    }
    return Stored(printed);
}

} // namespace SnmpValueText
