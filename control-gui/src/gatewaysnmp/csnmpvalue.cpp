#include "csnmpvalue.h"

#include <QCoreApplication>

int gatewayVersion = 1;

namespace {

const QString branchV1 = QStringLiteral(".1.120312.1");
const QString branchV2 = QStringLiteral(".1.120312.4");

} // namespace

CSNMPValue::CSNMPValue(const QString& oid, int type) : m_oid(oid), m_type(type)
{
    if (gatewayVersion == 1)
        m_oid.replace(branchV2, branchV1);
    else
        m_oid.replace(branchV1, branchV2);
}

int CSNMPValue::toInt(bool* ok, int fallback) const
{
    bool good = false;
    const int number = m_value.toInt(&good, 10);
    if (ok)
        *ok = good;
    return good ? number : fallback;
}

void CSNMPValue::setInt(int value)
{
    setValue(QString::number(value), false);
}

QString CSNMPValue::typeLetter(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("i");
    case 1:
        return QStringLiteral("u");
    case 2:
        return QStringLiteral("s");
    case 4:
        return QStringLiteral("x");
    case 5:
        return QStringLiteral("a");
    default:
        return QStringLiteral("F");
    }
}

void CSNMPValue::setValue(const QString& text, bool fromTool)
{
    if (text.contains(QLatin1String("No Such Object"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("No Such Instance"), Qt::CaseInsensitive)) {
        m_value = QCoreApplication::translate("QObject", "<не поддерживается>");
        m_valid = false;
        return;
    }
    bool ok = false;
    switch (m_type) {
    case 0:
        text.toLongLong(&ok, 10);
        m_value = ok ? text : QStringLiteral("Error: value not integer (") + text + QLatin1Char(')');
        break;
    case 1:
        text.toULongLong(&ok, 10);
        m_value = ok ? text : QStringLiteral("Error: value not uinteger (") + text + QLatin1Char(')');
        break;
    case 3:
        text.toDouble(&ok);
        m_value = ok ? text : QStringLiteral("Error: value not float (") + text + QLatin1Char(')');
        break;
    case 2:
    case 4:
    case 5:
        ok = true;
        m_value = text;
        if (fromTool) {
            if (m_value.size() > 1 && m_value.startsWith(QLatin1Char('"')) && m_value.endsWith(QLatin1Char('"')))
                m_value = m_value.mid(1, m_value.size() - 2);
            if (m_type == 2 && !m_value.contains(QLatin1String("Object"))) {
                QByteArray hex = m_value.toLatin1();
                hex.replace(' ', QByteArray());
                QByteArray bytes = QByteArray::fromHex(hex);
                const int zero = bytes.indexOf('\0');
                if (zero >= 0)
                    bytes.truncate(zero);
                m_value = QString::fromUtf8(bytes);
            }
        }
        break;
    default:
        m_value = QStringLiteral("Error: unknown type");
        break;
    }
    m_valid = ok;
}
