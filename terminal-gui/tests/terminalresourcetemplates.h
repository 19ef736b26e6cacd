/*
 * Maps resource path patterns to the values that can replace their %1, so that a caller can expand
 * them into concrete paths. Short value lists are written in place, while the call status names
 * are combined in loops first. The table is built anew on each call.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The values the terminal and conference windows fill into the resource paths they build.
inline QHash<QString, QStringList> terminalResourceTemplates()
{
    const QStringList onOff{QStringLiteral("on"), QStringLiteral("off")};
    QStringList callStatus;
    // Four results, two directions and two suffixes give 16 values, such as
    // "missed/callstatus_incoming_indirect". Each holds a slash, so it spans a folder and a file
    // name once put into its pattern.
    for (const char* result : {"unknown", "answered", "rejected", "missed"})
        for (const char* kind : {"incoming", "outgoing"})
            for (const char* indirect : {"", "_indirect"})
                callStatus << QStringLiteral("%1/callstatus_%2%3").arg(QLatin1String(result), QLatin1String(kind),
                                                                       QLatin1String(indirect));
    // An empty value stands for the path with nothing inserted: the pause pattern yields pause.png
    // and pause_off.png, and the handset24 pattern just handset24.png. A pattern given an empty
    // list instead would yield no path at all.
    return {
        {QStringLiteral(":/images/network/network-%1.png"), onOff},
        {QStringLiteral(":/images/power/power2_%1.png"),
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
        {QStringLiteral(":/images/incoming_call_mute_%1.png"), onOff},
        {QStringLiteral(":/images/lock_%1.png"), {QStringLiteral("red"), QStringLiteral("green")}},
        {QStringLiteral(":/images/dualheadset-%1.png"), {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
        {QStringLiteral(":/images/vexa/handset24%1.png"), {QString()}},
        {QStringLiteral(":/images/vexa/headset24%1.png"), {QString()}},
        {QStringLiteral(":/images/split_%1.png"), onOff},
        {QStringLiteral(":/images/log/pause%1.png"), {QString(), QStringLiteral("_off")}},
        {QStringLiteral(":/images/microphone24_%1.png"), onOff},
        {QStringLiteral(":/images/playback-%1.png"), {QStringLiteral("start"), QStringLiteral("pause")}},
        {QStringLiteral(":/images/call/status/%1.png"), callStatus},
        {QStringLiteral(":/images/call/%1.png"),
         {QStringLiteral("radio"), QStringLiteral("answered"), QStringLiteral("call_incoming"),
          QStringLiteral("call_outgoing"), QStringLiteral("call_incoming_indirect"),
          QStringLiteral("call_outgoing_indirect"), QStringLiteral("radio_incoming"),
          QStringLiteral("radio_outgoing")}},
    };
}
