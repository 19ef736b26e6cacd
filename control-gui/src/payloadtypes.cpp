/*
 * Fixed payload type numbers and their display names; a new type needs an entry in known() and a
 * case in name().
 */
#include "payloadtypes.h"

#include <QCoreApplication>

namespace PayloadTypes {

const QList<int>& known()
{
    static const QList<int> types{0, 8, 96, 97, 98, 100, 123};
    return types;
}

QString name(int number)
{
    // Higher bits are dropped first: 352 is 256 + 96, so it gets the name of 96. The fallback text
    // shows the reduced number too.
    const int type = number & 0xff;
    switch (type) {
    case 0: return QStringLiteral("G.711 u-Law");
    case 8: return QStringLiteral("G.711 a-Law");
    case 96: return QCoreApplication::translate("PayloadTypes", "PCM 8 кГц");
    case 97: return QCoreApplication::translate("PayloadTypes", "PCM 16 кГц");
    case 98: return QCoreApplication::translate("PayloadTypes", "PCM 48 кГц");
    case 100: return QStringLiteral("Telephone Event");
    case 123: return QStringLiteral("R2S");
    default: return QCoreApplication::translate("PayloadTypes", "Payload type %1").arg(type);
    }
}

} // namespace PayloadTypes
