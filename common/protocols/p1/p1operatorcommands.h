#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The operator commands that both GUIs' P1 clients send the same way: each builder gives the
// "CMD:" log line and the whole packet, so the two clients cannot drift apart. The callers
// check the link and the session before building.
namespace P1Protocol {

// The UTF-8 of a text as a P1 text carries it: at most maxBytes, no character split.
QByteArray Utf8Cut(const QString& text, int maxBytes = 65535);

// A message to other positions reaches them in a presence document that each reads up to
// 32 KiB, its text escaped for XML and the envelope (a few hundred bytes and twice the contact
// the watcher addressed, which the server cuts to 512 bytes as written) included: the longest
// text that gets there, and a text's size counted so.
constexpr int PeerMessageRoom = 30 * 1024;
int PeerMessageBytes(const QString& text);

struct P1OutgoingCommand
{
    QString line;
    QByteArray packet;
};

// SP kind 17.
P1OutgoingCommand ButtonRgbCommand(quint32 cid, quint32 session, quint8 button, quint8 red, quint8 green,
                                   quint8 blue);
// SP kind 18, or 19 when the value is to be shown.
P1OutgoingCommand EncoderValueCommand(quint32 cid, quint32 session, quint8 id, quint8 prm, quint8 firstValue,
                                      quint8 secondValue, quint8 thirdValue, bool display);
// SP kind 20.
P1OutgoingCommand MuteCommand(quint32 cid, quint32 session);
// SP kind 21; the parameters travel only with configure. Its count field says 7, the bytes that
// follow: a count of 8 over seven bytes would make a reader take a byte of whatever comes next.
P1OutgoingCommand VadCommand(quint32 cid, quint32 session, bool rx, bool tx, bool configure, quint16 vad1,
                             quint16 vad2, quint8 vad3, quint8 vad4);
// MUX1: listen and talk lists, each without repeated sessions.
P1OutgoingCommand MuxChannel1Command(quint32 cid, quint32 session, const QVector<uint>& listen,
                                     const QVector<uint>& talk);
P1OutgoingCommand RadioInfoCommand(quint32 cid, quint8 radioFlags, const QByteArray& address, quint16 port,
                                   float frequency);
// The STATS flags of a call statistic.
quint8 StatisticFlags(bool incomingOrCreated, bool indirectOrAnswered, bool radioOrConfirmed, bool alarm,
                      bool alarmCancelled);
// STATS, named "STATS" for a call statistic and "STATS OA" for an operator action.
P1OutgoingCommand StatisticCommand(const QString& name, quint32 cid, quint8 flags, quint32 channel, quint64 time,
                                   quint32 duration, const QByteArray& button, const QByteArray& address);
// DEV_CTL: event 0 carries number, minimum, maximum, value; events 1 and 2 red, green, blue,
// position; other events no values.
P1OutgoingCommand DevCtlChangeCommand(quint32 cid, const QByteArray& device, quint8 event, quint8 first,
                                      quint8 second, quint8 third, quint8 fourth);

} // namespace P1Protocol
