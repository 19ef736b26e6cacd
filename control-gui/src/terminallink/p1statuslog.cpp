#include "p1statuslog.h"

#include <QStringList>

#include "log/onepassargs.h"
#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1types.h"

using namespace P1Protocol;

QString p1ChannelStatusName(quint8 status, bool withNumber)
{
    static const char* const names[] = {"None", "Down", "Up", "Outgoing", "OutgoingFree", "Incoming", "IncomingFree",
                                        "Downing", "Error", "Unknown", "Destroyed", "Forward", "AreForwarded"};
    const QString name = status < 13 ? QString::fromLatin1(names[status]) : QString();
    return withNumber ? name + QStringLiteral("(%1)").arg(status) : name;
}

QString joinUintVector(const QVector<uint>& list)
{
    QStringList parts;
    for (uint v : list)
        parts << QString::number(v);
    return parts.join(',');
}

namespace P1StatusLog {

namespace {

QString named(const char* const* names, int count, quint8 value)
{
    return (value < count ? QString::fromLatin1(names[value]) : QString()) + QStringLiteral("(%1)").arg(value);
}

QString text(P1StatusLog::Texts texts, const QByteArray& bytes)
{
    return texts == P1StatusLog::Utf8 ? utf8TextFromZeroPadded(bytes) : textFromZeroPadded(bytes);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

QString AddressStatusName(quint8 status)
{
    static const char* const names[] = {"Ready", "Unavailable", "OutgoingUp", "IncomingUp", "OutgoingCall", "IncomingCall",
                                        "IncomingMsg", "Blocked", "OnRadio", "Alarm", "Alarmed"};
    return named(names, 11, status);
}

QString ChannelStatusName(quint8 status)
{
    return p1ChannelStatusName(status, true);
}

QString Error(uint cmdID, uint errorCode, const QString& errorMsg)
{
    return OnePass(QStringLiteral("< P1%1: cmd=%2 errorcode=%3 msg='%4'"),
                   errorCode != 0 ? QStringLiteral("Error") : QStringLiteral("OK"), cmdID, errorCode, errorMsg);
}

QString AddressStatus(uint cmdID, const P1StatusAddress& rec, Texts texts)
{
    return OnePass(QStringLiteral("< P1AddressStatus: c=%1, adr=%2, st=%3, note=%4, tuple=%5, stat=%6, cid=%7"), cmdID,
                   text(texts, rec.address), AddressStatusName(rec.status), text(texts, rec.texts[0]), text(texts, rec.texts[1]),
                   text(texts, rec.texts[2]), text(texts, rec.texts[3]));
}

QString NetworkStatus(uint cmdID, const P1MSGNetworkStatus& rec, Texts texts)
{
    return OnePass(QStringLiteral("< P1NetworkStatus: c=%1, name='%2', mac=%3, flags=%4"), cmdID, text(texts, rec.name),
                   text(texts, rec.hwAddress), rec.flags);
}

QString GuiStatus(uint cmdID, const P1MSGGuiStatusIndicator& rec, Texts texts)
{
    return OnePass(QStringLiteral("< P1GuiStatus: c=%1 status=%2 refer=%3 desc=%4"), cmdID, rec.kind, text(texts, rec.text2),
                   text(texts, rec.text));
}

QString DevCtlStatus(uint cmdID, const P1MSGDevCtlStatus& rec, Texts texts)
{
    return OnePass(QStringLiteral("< P1DevCtlStatus: c=%1 status=%2 devname=%3"), cmdID, rec.status, text(texts, rec.device));
}

QString DevCtlInfo(uint cmdID, const P1MSGDevCtlInfo& rec, Texts texts)
{
    auto p = [&](int i) { return i < rec.values.size() ? quint8(rec.values.at(i)) : quint8(0); };
    QString event;
    switch (rec.event) {
    case 0:
        event = QStringLiteral("%1, status=%2, pos=%3, rgb=%4,%5,%6")
                    .arg(QStringLiteral("PTT"))
                    .arg(p(0))
                    .arg(p(4))
                    .arg(p(1))
                    .arg(p(2))
                    .arg(p(3));
        break;
    case 1:
        event = QStringLiteral("%1, no=%2, min=%3, max=%4, val=%5")
                    .arg(QStringLiteral("INDICATOR"))
                    .arg(p(0))
                    .arg(p(1))
                    .arg(p(2))
                    .arg(p(3));
        break;
    case 2:
        event = QStringLiteral("%1, status=%2").arg(QStringLiteral("POWER")).arg(p(0));
        break;
    default:
        event = QStringLiteral("%1<unknown>").arg(rec.event);
        break;
    }
    return QStringLiteral("< P1DevCtlInfo: c=%1, devname=%2, event=").arg(cmdID).arg(text(texts, rec.device)) + event;
}

QString SessionStatus(uint cmdID, const P1StatusChannel& rec, Texts texts)
{
    QString tail;
    if (rec.form == 1) {
        tail = QStringLiteral(", listen='%1', talk='%2'").arg(joinUintVector(rec.listen), joinUintVector(rec.talk));
    } else if (rec.form == 2) {
        QString levels;
        for (const P1MuxEntry& e : rec.mixer)
            levels += QStringLiteral("%1:%2,").arg(e.session).arg(double(e.gain), 0, 'f', 1);
        levels.chop(levels.isEmpty() ? 0 : 1);
        tail = QStringLiteral(", m='%1'").arg(levels);
    }
    // mp: 1 when the record carries the mode byte (it follows the level list), mode: that byte.
    return OnePass(QStringLiteral("< P1SessionStatus: c=%1, s=%2, ch=%3, med=%4, sig=%5, me=%6, rc=%7, mp=%8, mode=%9, "),
                   cmdID, rec.session, rec.channel, ChannelStatusName(rec.mediaStatus), ChannelStatusName(rec.sigStatus),
                   text(texts, rec.me), rec.cause, rec.hasMode ? 1 : 0, rec.hasMode ? rec.mode : 0)
        + OnePass(QStringLiteral("clr=%1, cld=%2%3"), text(texts, rec.caller), text(texts, rec.called), tail);
}

QString SessionInfo(uint cmdID, const P1InfoChannel& rec, Texts texts, bool messages)
{
    const QString kind = InfoKindText(rec.kind);
    QString info;
    switch (rec.kind) {
    case 0:
        info = QStringLiteral("%1, dtmf=%2, dtmf_mode=%3, dtmf_duration=%4").arg(kind).arg(rec.dtmf).arg(rec.dtmfMode).arg(rec.dtmfDur);
        break;
    case 1:
        info = QStringLiteral("%1, radio_flags=%2+%3, li_status=%4").arg(kind).arg(rec.radioFlags).arg(rec.radioFlags2).arg(rec.li);
        break;
    case 2:
        info = QStringLiteral("%1, radio_chan=%2, radio_freq=%3, sqlmode=%4, rtemode=%5")
                   .arg(kind)
                   .arg(rec.ch)
                   .arg(double(rec.frq), 0, 'f', 3)
                   .arg(rec.sql)
                   .arg(rec.rte);
        break;
    case 3:
        info = QStringLiteral("%1, radio_qual=%2").arg(kind).arg(double(rec.q), 0, 'g', 6);
        break;
    case 4:
        info = QStringLiteral("%1, player_flags=%2").arg(kind).arg(rec.playerFlags);
        break;
    case 5:
        info = QStringLiteral("%1, hold_mode=%2").arg(kind).arg(rec.hold);
        break;
    case 6:
        info = QStringLiteral("%1, player=%2dB, talker=%3dB").arg(kind).arg(double(rec.plr), 0, 'g', 6).arg(double(rec.tlr), 0, 'g', 6);
        break;
    case 7:
        info = QStringLiteral("%1, intf=%2, ch=%3").arg(kind).arg(rec.rcIntf).arg(rec.rcChan);
        break;
    case 8:
        info = QStringLiteral("%1, callid=%2").arg(kind, text(texts, rec.callid));
        break;
    case 9:
        info = OnePass(QStringLiteral("%1, fop=%2, fname=%3, fsize=%4ms(%5b)"), kind, rec.fileOperation,
                       text(texts, rec.fileName), qint32(rec.fileSize), qint64(qint32(rec.fileSize)) * 8);
        break;
    case 10:
        info = QStringLiteral("%1, code=%2, group=%3").arg(kind).arg(rec.standbyC).arg(rec.standbyGrp);
        break;
    case 11:
        info = kind + QStringLiteral(", info=");
        for (int i = 0; i + 1 < rec.buttonEntries.size(); i += 2)
            info += QStringLiteral("%1:%2 ").arg(quint8(rec.buttonEntries.at(i))).arg(quint8(rec.buttonEntries.at(i + 1)));
        break;
    case 12:
        info = kind + QStringLiteral(", info=");
        for (int i = 0; i + 2 < rec.encoderEntries.size(); i += 3) {
            const quint8 b1 = quint8(rec.encoderEntries.at(i + 1));
            info += QStringLiteral("{%1: model=%2 params=%3 caps=%4} ")
                        .arg(quint8(rec.encoderEntries.at(i)))
                        .arg(b1 & 0x0F)
                        .arg(b1 >> 4)
                        .arg(quint8(rec.encoderEntries.at(i + 2)));
        }
        break;
    case 13:
        info = QStringLiteral("%1, id=%2, flags=%3, rgb=%4")
                   .arg(kind)
                   .arg(rec.buttonId)
                   .arg(rec.buttonFlags)
                   .arg(rec.colourPresent ? QStringLiteral("#%1%2%3")
                                                .arg(rec.r, 2, 16, QLatin1Char('0'))
                                                .arg(rec.g, 2, 16, QLatin1Char('0'))
                                                .arg(rec.b, 2, 16, QLatin1Char('0'))
                                          : QStringLiteral("-"));
        break;
    case 14:
        info = QStringLiteral("%1, id=%2, prm=%3, val=%4-%5-%6")
                   .arg(kind)
                   .arg(rec.encoderStatus[0] >> 4)
                   .arg(rec.encoderStatus[0] & 0x0F)
                   .arg(rec.encoderStatus[1])
                   .arg(rec.encoderStatus[3])
                   .arg(rec.encoderStatus[2]);
        break;
    case 15:
        info = QStringLiteral("%1, ind=%2").arg(kind).arg(rec.powerInd);
        break;
    case 16:
        info = QStringLiteral("%1, ind=%2").arg(kind).arg(rec.displayInd);
        break;
    case 17:
        info = QStringLiteral("%1, ind=%2").arg(kind).arg(rec.placeInd);
        break;
    case 18:
        info = QStringLiteral("%1, id=%2").arg(kind).arg(rec.encoderClick >> 4);
        break;
    case 19:
        info = QStringLiteral("%1, mute=%2").arg(kind).arg(rec.muteClick);
        break;
    case 20:
        info = QStringLiteral("%1, f=%2 rx=%3 tx=%4").arg(kind).arg(rec.vad).arg(onOff(rec.vad & 1), onOff(rec.vad & 2));
        break;
    case 21:
        info = QStringLiteral("%1, f=%2 addr=%3 desc=%4")
                   .arg(kind)
                   .arg(rec.referState)
                   .arg(text(texts, rec.referAddr).simplified(), text(texts, rec.referDesc).simplified());
        break;
    case 22:
        if (texts == Latin1)
            return QString(); // the prober never logs the voice stream itself
        info = QStringLiteral("%1, sz=%2").arg(kind).arg(rec.voice.size());
        break;
    case 23: {
        const bool flag = rec.tolvanProtocolPresent;
        QString protocol;
        if (rec.tolvanProtocol == 0)
            protocol = flag ? QStringLiteral("P1") : QStringLiteral("0");
        else if (rec.tolvanProtocol == 1)
            protocol = QStringLiteral("ACP");
        else
            protocol = QString::number(rec.tolvanProtocol);
        info = OnePass(QStringLiteral("%1, id=%2 prot=%3 pid=%4 port=%5 ref=%6"), kind, rec.tolvanId,
                       flag ? QStringLiteral("y") : QStringLiteral("n"), protocol, rec.tolvanPort,
                       text(texts, rec.tolvanRef).simplified());
        break;
    }
    case 24:
        if (messages) {
            info = OnePass(QStringLiteral("%1, sz=%2, d=%3"), kind, rec.msg.size(), text(texts, rec.msg));
            break;
        }
        [[fallthrough]];
    default:
        info = QStringLiteral("%1<unknown>").arg(rec.kind);
        break;
    }
    return QStringLiteral("< P1SessionInfo: c=%1, s=%2, code=").arg(cmdID).arg(rec.session) + info;
}

} // namespace P1StatusLog
