/*
 * Turns numeric protocol values into display texts. Most functions index a static table with the
 * value itself, so the order of the strings has to follow the enum values in the header; a name
 * inserted or dropped in the middle shifts all those after it. Values beyond a table are accepted
 * and give a null text, the bare number or a fallback sentence, depending on the function.
 */
#include "protocols/p1/p1types.h"

#include <iterator>

namespace P1Protocol {

namespace {

// The entry of a name table, or a null text outside it.
template <std::size_t N>
QString TableName(const char* const (&names)[N], quint32 index)
{
    // The index is unsigned, so this one comparison covers the whole range check.
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

} // namespace

QString ResultText(quint32 code)
{
    static const char* const texts[] = {
        "SUCCESS",
        "USER INTERFACE IS NOT ACCESSIBLE",
        "TRANSACTION DOES NOT EXIST",
        "BAD PARAMS",
        "WRONG PROTOCOL LEVEL",
        "CONTROL INTERFACE IS NOT ACCESSIBLE",
        "CID IDENTIFIER NOT FOUND",
        "SESSION IDENTIFIER NOT FOUND",
        "UNKNOWN CHANNEL TYPE",
        "NO MORE CHANNELS AVAILABLE",
        "SESSION IS ALREADY DOWNING",
        "FUNCTION NOT IMPLEMENTED",
    };
    // P1R_SYSTEM_FAILURE (12) lies just past the twelve texts and so gives "Unknown error code
    // 12".
    if (code < std::size(texts))
        return TableName(texts, code);
    return QStringLiteral("Unknown error code %1").arg(code);
}

QString ChannelStatusText(quint32 status, bool withNumber)
{
    static const char* const names[] = {
        "None", "Down", "Up", "Outgoing", "OutgoingFree", "Incoming", "IncomingFree",
        "Downing", "Error", "Unknown", "Destroyed", "Forward", "AreForwarded",
    };
    QString text = TableName(names, status);
    // The number is appended even when no name was found: status 2 gives "Up(2)", status 40 gives
    // "(40)".
    if (withNumber)
        text += QStringLiteral("(%1)").arg(status);
    return text;
}

QString AddressStatusText(quint32 status)
{
    static const char* const names[] = {
        "Ready", "Unavailable", "OutgoingUp", "IncomingUp", "OutgoingCall", "IncomingCall",
        "IncomingMsg", "Blocked", "OnRadio", "Alarm", "Alarmed",
    };
    return TableName(names, status) + QStringLiteral("(%1)").arg(status);
}

QString ChannelTypeText(quint32 type)
{
    // A switch, not a table, because the values jump from 7 to 123.
    switch (type) {
    case CT_VEXA: return QStringLiteral("<USB DEVICE v2>");
    case CT_RADIO: return QStringLiteral("<RTP RADIO v1>");
    case CT_H323: return QStringLiteral("<H.323 v3>");
    case CT_SIP: return QStringLiteral("<SIP 2.0>");
    case CT_FILE: return QStringLiteral("<AUDIO FILE g711a>");
    case CT_AUDIO: return QStringLiteral("<AUDIO DEVICE>");
    case CT_SIP_RADIO: return QStringLiteral("<RTP RADIO SIP>");
    case CT_ED137: return QStringLiteral("<RTP RADIO ED-137>");
    case CT_AUX_DEVICE: return QStringLiteral("<AUX DEVICE>");
    default: return QStringLiteral("Unknown channel type %1").arg(type);
    }
}

QString ControlKindText(quint32 kind)
{
    // Entry 10 only holds its place, so that RADIO_SELCAL stays at 11 and the later names stay
    // aligned. Kinds 18 and 19 share one name, so a kind cannot be told from its text.
    static const char* const names[] = {
        "DTMF_TRANSLATE", "TANGENTA", "RADIO_MODIFY", "MEDIA_MODIFY", "REFER", "VOICE_LEVEL",
        "RADIO_POWER", "RADIO_RESERVE", "RADIO_QUALITY", "RADIO_SELF", "", "RADIO_SELCAL",
        "FILE_OPERATION", "FILE_SEEK", "RADIO_SQL", "RADIO_RTE", "RADIO_STANDBY", "BUTTON_RGB",
        "ENCODER_VALUE", "ENCODER_VALUE", "MUTE", "VAD", "PCM", "MSG", "ECHO", "RADIO_RS",
    };
    return TableName(names, kind);
}

QString InfoKindText(quint32 kind)
{
    // The entries run from INFO_DTMF (0) to INFO_LAST (24); a new kind needs its name at the same
    // position.
    static const char* const names[] = {
        "DTMF_INFO", "RADIO_FLAGS", "RADIO_INFO", "RADIO_QUALITY", "PLAYER_INFO", "HOLD_INFO",
        "MEDIA_POWER", "GW_RC_INFO", "RADIO_SELCAL", "FILE_INFO", "STANDBY_INFO",
        "BUTTON_SET_INFO", "ENCODER_SET_INFO", "BUTTON_STATUS", "ENCODER_STATUS", "POWER_STATUS",
        "DISPLAY_STATUS", "DEV_PLACE_STATUS", "ENCODER_CLICK", "MUTE_CLICK", "VAD_INFO",
        "REFER_STATUS", "PCM_VOICE", "TOLVAN_USER", "MSG",
    };
    return TableName(names, kind);
}

} // namespace P1Protocol
