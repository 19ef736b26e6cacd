#include "protocols/p1/p1operatorcommands.h"

#include "log/onepassargs.h"

#include <QStringList>

#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1types.h"

namespace P1Protocol {

namespace {

template <typename Record>
QByteArray recordBytes(const Record& rec)
{
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

QByteArray controlPacket(P1ControlChannel& rec, quint32 cid, quint32 session, quint16 kind)
{
    rec.head = P1Header{P1_SP, cid, 0};
    rec.form = 1;
    rec.session = session;
    rec.param = kind;
    return recordBytes(rec);
}

QString spHead(quint32 cid, quint32 session, quint16 kind)
{
    return QStringLiteral("CMD: SP c=%1 s=%2, p=%3").arg(cid).arg(session).arg(ControlKindText(kind));
}

QString joined(const QVector<uint>& values)
{
    QStringList parts;
    for (uint v : values)
        parts << QString::number(v);
    return parts.join(',');
}

QVector<quint32> withoutDuplicates(const QVector<uint>& values)
{
    QVector<quint32> unique;
    for (uint v : values)
        if (!unique.contains(v))
            unique.append(v);
    return unique;
}

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

int PeerMessageBytes(const QString& text)
{
    int bytes = text.toUtf8().size();
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            bytes += 4; // &amp;
        else if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            bytes += 3; // &lt; &gt;
        else if (c == QLatin1Char('"'))
            bytes += 5; // &quot;, should an escaper write it
        else if (c == QLatin1Char('\r'))
            bytes += 4; // &#xd;
    }
    return bytes;
}

QByteArray Utf8Cut(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int end = maxBytes;
    // Step back over continuation bytes so that no character is split.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

P1OutgoingCommand ButtonRgbCommand(quint32 cid, quint32 session, quint8 button, quint8 red, quint8 green,
                                   quint8 blue)
{
    P1ControlChannel rec;
    rec.red = red;
    rec.green = green;
    rec.blue = blue;
    rec.button = button;
    const QString colour = QLatin1Char('#') + hexByte(red) + hexByte(green) + hexByte(blue);
    return {spHead(cid, session, SP_BUTTON_RGB) + QStringLiteral(", bt=%1, c=%2").arg(button).arg(colour),
            controlPacket(rec, cid, session, SP_BUTTON_RGB)};
}

P1OutgoingCommand EncoderValueCommand(quint32 cid, quint32 session, quint8 id, quint8 prm, quint8 firstValue,
                                      quint8 secondValue, quint8 thirdValue, bool display)
{
    const quint16 kind = display ? SP_ENCODER_VALUE_SHOW : SP_ENCODER_VALUE;
    P1ControlChannel rec;
    rec.encoder = quint8((id & 0x0F) << 4 | (prm & 0x0F));
    rec.encoderValue = {{secondValue, firstValue, thirdValue}};
    return {spHead(cid, session, kind)
                + QStringLiteral(", id=%1, prm=%2, val=%3-%4-%5, disp=%6")
                      .arg(id)
                      .arg(prm)
                      .arg(firstValue)
                      .arg(thirdValue)
                      .arg(secondValue)
                      .arg(display ? 1 : 0),
            controlPacket(rec, cid, session, kind)};
}

P1OutgoingCommand MuteCommand(quint32 cid, quint32 session)
{
    P1ControlChannel rec;
    return {spHead(cid, session, SP_MUTE), controlPacket(rec, cid, session, SP_MUTE)};
}

P1OutgoingCommand VadCommand(quint32 cid, quint32 session, bool rx, bool tx, bool configure, quint16 vad1,
                             quint16 vad2, quint8 vad3, quint8 vad4)
{
    // The block count is the 7 bytes that follow (not 8): a count past the end is refused as cut.
    P1ControlChannel rec;
    rec.vadFlags = (rx ? 0x01 : 0) | (tx ? 0x20 : 0) | (configure ? 0x1E : 0);
    if (configure) {
        rec.vadParam1 = vad1;
        rec.vadParam2 = vad2;
        rec.vadParam3 = vad3;
        rec.vadParam4 = vad4;
    }
    const QString cfg = configure ? QStringLiteral("%1/%2/%3/%4").arg(vad1).arg(vad2).arg(vad3).arg(vad4)
                                  : QStringLiteral("-");
    const QString on = QStringLiteral("on");
    const QString off = QStringLiteral("off");
    return {spHead(cid, session, SP_VAD)
                + QStringLiteral(", f=%1(rx_%2,tx_%3), cfg=%4").arg(rec.vadFlags).arg(rx ? on : off, tx ? on : off, cfg),
            controlPacket(rec, cid, session, SP_VAD)};
}

P1OutgoingCommand MuxChannel1Command(quint32 cid, quint32 session, const QVector<uint>& listen,
                                     const QVector<uint>& talk)
{
    P1MuxChannel rec;
    rec.head.cid = cid;
    rec.form = 1;
    rec.session = session;
    rec.levelA = 100;
    rec.levelB = 100;
    rec.listen = withoutDuplicates(listen);
    rec.talk = withoutDuplicates(talk);
    const QVector<uint> l(rec.listen.begin(), rec.listen.end());
    const QVector<uint> t(rec.talk.begin(), rec.talk.end());
    return {QStringLiteral("CMD: MUX1 c=%1 s=%2, l=%3, t=%4").arg(cid).arg(session).arg(joined(l), joined(t)),
            recordBytes(rec)};
}

P1OutgoingCommand RadioInfoCommand(quint32 cid, quint8 radioFlags, const QByteArray& address, quint16 port,
                                   float frequency)
{
    P1CMDRadioInfo rec;
    rec.head.cid = cid;
    rec.radioFlags = radioFlags;
    rec.frequency = frequency;
    rec.port = port;
    rec.address = address;
    return {QStringLiteral("CMD: RADIO_INFO c=%1 radio_flags=%2 radio_freq=%3 port=%4 address=%5")
                .arg(cid)
                .arg(radioFlags)
                .arg(double(frequency), 0, 'f', 3)
                .arg(port)
                .arg(utf8TextFromZeroPadded(address)),
            recordBytes(rec)};
}

quint8 StatisticFlags(bool incomingOrCreated, bool indirectOrAnswered, bool radioOrConfirmed, bool alarm,
                      bool alarmCancelled)
{
    if (alarm)
        return incomingOrCreated ? 240 : indirectOrAnswered ? 241 : radioOrConfirmed ? 242 : alarmCancelled ? 243 : 0;
    if (radioOrConfirmed)
        return incomingOrCreated ? 9 : 1;
    return (incomingOrCreated ? 2 : 0) | (indirectOrAnswered ? 4 : 0);
}

P1OutgoingCommand StatisticCommand(const QString& name, quint32 cid, quint8 flags, quint32 channel, quint64 time,
                                   quint32 duration, const QByteArray& button, const QByteArray& address)
{
    P1StatisticFix rec;
    rec.head.cid = cid;
    rec.flags = flags;
    rec.chan_id = channel;
    rec.start = time;
    rec.dur = duration;
    rec.button = button;
    rec.called = address;
    return { OnePass(QStringLiteral("CMD: %1 c=%2 flags=%3 chan=%4 stime=%5 dur=%6 btn=%7 addr=%8"), name, cid, flags,
                     channel, time, duration, utf8TextFromZeroPadded(button), utf8TextFromZeroPadded(address)),
             recordBytes(rec) };
}

P1OutgoingCommand DevCtlChangeCommand(quint32 cid, const QByteArray& device, quint8 event, quint8 first,
                                      quint8 second, quint8 third, quint8 fourth)
{
    // Event 0 carries an encoder's number, minimum, maximum and value and events 1 and 2 a colour
    // and position, as the server reads them; the count ahead of the four bytes is 4, the number
    // that follows, like every other value count of this protocol.
    P1CMDDevCtlChange rec;
    rec.head.cid = cid;
    rec.device = device;
    rec.event = event;
    QString values;
    if (event == 0) {
        rec.no = first;
        rec.min = second;
        rec.max = third;
        rec.val = fourth;
        values = QStringLiteral("no=%1, min=%2, max=%3, val=%4").arg(first).arg(second).arg(third).arg(fourth);
    } else if (event == 1 || event == 2) {
        rec.r = first;
        rec.g = second;
        rec.b = third;
        rec.pos = fourth;
        values = QStringLiteral("r=%1, g=%2, b=%3, pos=%4").arg(first).arg(second).arg(third).arg(fourth);
    }
    return { OnePass(QStringLiteral("CMD: DEV_CTL c=%1, dev=%2, event=%3, "), cid, utf8TextFromZeroPadded(device),
                     event)
                 + values,
             recordBytes(rec) };
}

} // namespace P1Protocol
