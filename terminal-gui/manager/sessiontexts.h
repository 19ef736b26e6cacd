#pragma once

#include <QByteArray>
#include <QString>

// Small text helpers of the manager's session side.
namespace SessionTexts {

// A record's byte string as text, up to its first zero byte.
inline QString textOf(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

inline QString withoutSip(const QString& address)
{
    return address.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ? address.mid(4) : address;
}

// "<id>:<value>" with both sides unsigned numbers and the colon at position 1 or later.
inline bool parseIdValue(const QString& item, uint* id, uint* value)
{
    const int colon = item.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return false;
    bool okId = false;
    bool okValue = false;
    *id = item.left(colon).toUInt(&okId);
    *value = item.mid(colon + 1).toUInt(&okValue);
    return okId && okValue;
}

} // namespace SessionTexts
