/*
 * Turns status codes and modes into short texts and sorts channels and device names into kinds.
 * The functions keep no state, and codes outside the known ranges get a fallback text instead of
 * failing. The device name tests share nameHas, which matches case-sensitively at the start of the
 * name or anywhere in it.
 */
#include "manager/logtexts.h"

#include "vexadevicehelpers.h"

namespace {

bool nameHas(const QString& name, const char* word, bool prefix)
{
    return prefix ? name.startsWith(QLatin1String(word)) : name.contains(QLatin1String(word));
}

} // namespace

QString p1ChannelStatusName(quint8 status, bool withNumber)
{
    static const char* const names[] = {"None",     "Down",  "Up",      "Outgoing",  "OutgoingFree", "Incoming",    "IncomingFree",
                                        "Downing",  "Error", "Unknown", "Destroyed", "Forward",      "AreForwarded"};
    // The range test guards the table of 13 names. Status 5 with its number gives "Incoming(5)",
    // while 13 gives "(13)", or an empty text without the number.
    QString text = status <= 12 ? QLatin1String(names[status]) : QString();
    if (withNumber)
        text += QStringLiteral("(%1)").arg(status);
    return text;
}

QString rxTxModeName(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("rxtx");
    case 1:
        return QStringLiteral("rx");
    case 2:
        return QStringLiteral("tx");
    // -1 is a mode of its own here, kept apart from unknown values, which give "?".
    case -1:
        return QStringLiteral("none");
    default:
        return QStringLiteral("?");
    }
}

QString vexaButtonStatusSuffix(quint8 logicState)
{
    switch (logicState) {
    case 1:
    case 8:
        return QStringLiteral("-red");
    case 2:
        return QStringLiteral("-green");
    case 6:
        return QStringLiteral("-free");
    // Other states give an empty suffix, so appending the result leaves a name unchanged.
    default:
        return QString();
    }
}

QString joinCallerCalled(const QString& caller, const QString& called)
{
    return caller + QLatin1Char('#') + called;
}

bool isRadioKind(const TerminalChannel* channel)
{
    // A null channel is of no radio kind, so callers need no test of their own.
    return channel && (channel->kind == 1 || channel->kind == 7 || channel->kind == 6);
}

bool logicStateIn(const TerminalChannel* channel, const QVector<ZURV::ButtonLogicState>& states)
{
    return channel && states.contains(channel->logicState());
}

bool vexaNameIsHandset(const QString& name, bool prefix)
{
    return nameHas(name, "Handset", prefix);
}

bool vexaNameIsEncoder(const QString& name, bool prefix)
{
    return nameHas(name, "Encoder", prefix);
}

bool vexaNameIsAuxControl(const QString& name, bool prefix)
{
    return nameHas(name, "Aux_Control_B", prefix) || nameHas(name, "Aux_Control_C", prefix);
}

bool vexaNameIsHeadset(const QString& name, bool prefix)
{
    // The word test comes first, because the speaker names ruled out below contain the word as
    // well.
    if (!nameHas(name, "Headset", prefix))
        return false;
    // The second half of a stereo headset (positions 5 to 8) is no headset of its own.
    return !isVexaHeadsetSpeakerName(name, Qt::CaseSensitive);
}

bool isVexaAudioDeviceName(const QString& name)
{
    // The tildes belong to the marker: "~audio-mic~" matches within a longer name, a bare
    // "audio-mic" does not.
    for (const char* marker : {"~audio-hand~", "~audio-head~", "~audio-mic~", "~audio-speaker~", "~audio-rec~"})
        if (name.contains(QLatin1String(marker)))
            return true;
    return false;
}

QString latin1UpToZero(const QByteArray& bytes)
{
    // Without a zero byte the whole field is text; a zero in first place gives an empty string.
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}
