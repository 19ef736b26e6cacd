/*
 * Maps numeric states and results to short texts, mostly with the number appended so that values
 * sharing a name, or having none, can still be told apart.
 */
#include "statustexts.h"

#include <array>

QString logicStateShortName(ZURV::ButtonLogicState state, bool emptyForIdle)
{
    if (state == ZURV::LogicNone && emptyForIdle)
        return QString();
    return ZURV::logicStateShortName(int(state));
}

QString addressStatusName(int status)
{
    static const std::array<const char*, 11> names = {"Ready",        "Unavailable",  "OutgoingUp", "IncomingUp",
                                                      "OutgoingCall", "IncomingCall", "IncomingMsg", "Blocked",
                                                      "OnRadio",      "Alarm",        "Alarmed"};
    const QString number = QStringLiteral("(%1)").arg(status);
    // The range is checked before the array is indexed: 3 gives "IncomingUp(3)", while 11 and -1
    // give just "(11)" and "(-1)".
    if (status < 0 || status >= int(names.size()))
        return number;
    return QLatin1String(names[size_t(status)]) + number;
}

QString reserveStatusName(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Active");
    case 1:
        return QStringLiteral("Passive");
    case 2:
        return QStringLiteral("ActiveNone");
    default:
        return QString();
    }
}

QString callResultName(int result, bool lowerCase)
{
    QString name;
    switch (result) {
    case 0:
        name = QStringLiteral("Unknown");
        break;
    // Several results share a name, and only the appended number separates them: 1 gives
    // "Answered(1)", 4 gives "Answered(4)", but both are "answered" in lower case.
    case 1:
    case 4:
        name = QStringLiteral("Answered");
        break;
    case 2:
    case 5:
    case 9:
        name = QStringLiteral("Rejected");
        break;
    case 3:
    case 6:
        name = QStringLiteral("Missed");
        break;
    default:
        // A result without a name stands for itself, so 7 gives "7" with lowerCase and "7(7)"
        // without.
        name = QString::number(result);
    }
    if (lowerCase)
        return name.toLower();
    return name + QStringLiteral("(%1)").arg(result);
}
