#include "protocols/p1/p1eventlog.h"

#include "log/onepassargs.h"


namespace P1Protocol {

namespace {

QString text(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

QString status(quint8 code)
{
    return code > 12 ? QStringLiteral("(%1)").arg(code) : ChannelStatusText(code, true);
}

template <typename List> QString numbers(const List& list)
{
    QString out;
    for (const auto n : list)
        out += QString::number(n) + QLatin1Char(',');
    out.chop(1);
    return out;
}

// A codec list ends at its first 255.
QString codecs(const std::array<quint8, 10>& list)
{
    QString out;
    for (quint8 value : list) {
        if (value == 255)
            break;
        out += QString::number(value);
    }
    return out;
}

quint8 byteAt(const QByteArray& bytes, int index)
{
    return index < bytes.size() ? quint8(bytes.at(index)) : 0;
}

QString infoPart(const P1InfoChannel& rec)
{
    const QString name = InfoKindText(rec.kind);
    switch (rec.kind) {
    case INFO_DTMF:
        return OnePass(QStringLiteral("%1, dtmf=%2, mode=%3, dur=%4"), name, rec.dtmf, rec.dtmfMode, rec.dtmfDur);
    case INFO_RADIO_FLAGS:
        return OnePass(QStringLiteral("%1, f=%2+%3, li=%4"), name, rec.radioFlags, rec.radioFlags2, rec.li);
    case INFO_RADIO_INFO:
        return OnePass(QStringLiteral("%1, ch=%2, frq=%3, sql=%4, rte=%5"), name, rec.ch,
                       QStringLiteral("%1").arg(double(rec.frq), 0, 'f', 3), rec.sql, rec.rte);
    case INFO_RADIO_QUALITY:
        return OnePass(QStringLiteral("%1, q=%2"), name, double(rec.q));
    case INFO_PLAYER:
        return OnePass(QStringLiteral("%1, f=%2"), name, rec.playerFlags);
    case INFO_HOLD:
        return OnePass(QStringLiteral("%1, m=%2"), name, rec.hold);
    case INFO_MEDIA_POWER:
        return OnePass(QStringLiteral("%1, plr=%2dB, tlr=%3dB"), name, double(rec.plr), double(rec.tlr));
    case INFO_GW_RC:
        return OnePass(QStringLiteral("%1, intf=%2, ch=%3"), name, rec.rcIntf, rec.rcChan);
    case INFO_RADIO_SELCAL:
        return QStringLiteral("%1, callid=%2").arg(name, text(rec.callid));
    case INFO_FILE:
        return OnePass(QStringLiteral("%1, fop=%2, fname=%3, fsize=%4ms(%5b)"), name, rec.fileOperation, text(rec.fileName),
                       rec.fileSize, quint64(rec.fileSize) * 8);
    case INFO_STANDBY:
        return OnePass(QStringLiteral("%1, c=%2, grp=%3"), name, rec.standbyC, rec.standbyGrp);
    case INFO_BUTTON_SET: {
        QString part = name + QStringLiteral(", info=");
        for (int i = 0; i + 1 < rec.buttonEntries.size(); i += 2)
            part += QStringLiteral("%1:%2 ").arg(byteAt(rec.buttonEntries, i)).arg(byteAt(rec.buttonEntries, i + 1));
        return part;
    }
    case INFO_ENCODER_SET: {
        QString part = name + QStringLiteral(", info=");
        for (int i = 0; i + 2 < rec.encoderEntries.size(); i += 3) {
            const quint8 second = byteAt(rec.encoderEntries, i + 1);
            part += QStringLiteral("{%1: model=%2 params=%3 caps=%4} ")
                        .arg(byteAt(rec.encoderEntries, i))
                        .arg(second & 0x0F)
                        .arg(second >> 4)
                        .arg(byteAt(rec.encoderEntries, i + 2));
        }
        return part;
    }
    case INFO_BUTTON_STATUS:
        return OnePass(QStringLiteral("%1, id=%2, flags=%3, rgb=%4"), name, rec.buttonId, rec.buttonFlags,
                       rec.colourPresent ? QStringLiteral("#%1%2%3")
                                               .arg(rec.r, 2, 16, QLatin1Char('0'))
                                               .arg(rec.g, 2, 16, QLatin1Char('0'))
                                               .arg(rec.b, 2, 16, QLatin1Char('0'))
                                         : QStringLiteral("-"));
    case INFO_ENCODER_STATUS:
        return OnePass(QStringLiteral("%1, id=%2, prm=%3, val=%4-%5-%6"), name, rec.encoderStatus[0] >> 4,
                       rec.encoderStatus[0] & 0x0F, rec.encoderStatus[1], rec.encoderStatus[2], rec.encoderStatus[3]);
    case INFO_POWER_STATUS:
        return OnePass(QStringLiteral("%1, ind=%2"), name, rec.powerInd);
    case INFO_DISPLAY_STATUS:
        return OnePass(QStringLiteral("%1, ind=%2"), name, rec.displayInd);
    case INFO_DEV_PLACE_STATUS:
        return OnePass(QStringLiteral("%1, ind=%2"), name, rec.placeInd);
    case INFO_ENCODER_CLICK:
        return OnePass(QStringLiteral("%1, id=%2"), name, rec.encoderClick >> 4);
    case INFO_MUTE_CLICK:
        return OnePass(QStringLiteral("%1, mute=%2"), name, rec.muteClick);
    case INFO_VAD:
        return OnePass(QStringLiteral("%1, f=%2 rx=%3 tx=%4"), name, rec.vad,
                       (rec.vad & 1) ? QStringLiteral("on") : QStringLiteral("off"),
                       (rec.vad & 2) ? QStringLiteral("on") : QStringLiteral("off"));
    case INFO_REFER_STATUS:
        return OnePass(QStringLiteral("%1, f=%2 addr=%3 desc=%4"), name, rec.referState,
                       text(rec.referAddr).simplified(), text(rec.referDesc).simplified());
    case INFO_PCM_VOICE:
        return OnePass(QStringLiteral("%1, sz=%2"), name, rec.voice.size());
    case INFO_TOLVAN_USER: {
        const bool prot = rec.tolvanProtocolPresent;
        QString pid;
        if (rec.tolvanProtocol == 1)
            pid = QStringLiteral("ACP");
        else if (rec.tolvanProtocol == 0)
            pid = prot ? QStringLiteral("P1") : QStringLiteral("0");
        else
            pid = QString::number(rec.tolvanProtocol);
        return OnePass(QStringLiteral("%1, id=%2 prot=%3 pid=%4 port=%5 ref=%6"), name, rec.tolvanId,
                       prot ? QStringLiteral("y") : QStringLiteral("n"), pid, QString::number(rec.tolvanPort),
                       text(rec.tolvanRef).simplified());
    }
    case INFO_MSG:
        return OnePass(QStringLiteral("%1, sz=%2, d=%3"), name, rec.msg.size(), text(rec.msg));
    default:
        return QStringLiteral("%1<unknown>").arg(rec.kind);
    }
}

} // namespace

QString ErrorLogText(uint cmdID, uint errorCode, const QString& errorMsg)
{
    return QStringLiteral("< P1%1: cmd=%2 errorcode=%3 msg='%4'")
        .arg(errorCode != 0 ? QStringLiteral("Error") : QStringLiteral("OK"))
        .arg(cmdID)
        .arg(errorCode)
        .arg(errorMsg);
}

QString AddressStatusLogText(uint cmdID, const P1StatusAddress& rec)
{
    return QStringLiteral("< P1AddressStatus: c=%1, adr=%2, st=%3, note=%4, tuple=%5, stat=%6, cid=%7")
        .arg(cmdID)
        .arg(text(rec.address), AddressStatusText(rec.status), text(rec.texts[0]), text(rec.texts[1]),
             text(rec.texts[2]), text(rec.texts[3]));
}

QString SessionStatusLogText(uint cmdID, const P1StatusChannel& rec)
{
    QString extra;
    if (rec.form == 1) {
        extra = QStringLiteral(", listen='%1', talk='%2'").arg(numbers(rec.listen), numbers(rec.talk));
    } else if (rec.form == 2) {
        QString mix;
        for (const P1MuxEntry& entry : rec.mixer)
            mix += QStringLiteral("%1:%2,").arg(entry.session).arg(double(entry.gain), 0, 'f', 1);
        mix.chop(1);
        extra = QStringLiteral(", m='%1'").arg(mix);
    }
    const QString codecList = rec.form == 2 ? codecs(rec.list1) + QLatin1Char(':') + codecs(rec.list2)
                                            : QStringLiteral(":");
    // mp: whether the record carried its mode byte; mode: that byte (0 when absent).
    // QString::arg takes at most nine placeholders at once.
    return QStringLiteral("< P1SessionStatus: c=%1, s=%2, ch=%3, med=%4, sig=%5, me=%6, rc=%7, mp=%8, mode=%9")
               .arg(cmdID)
               .arg(rec.session)
               .arg(rec.channel)
               .arg(status(rec.mediaStatus), status(rec.sigStatus), text(rec.me), QString::number(rec.cause),
                    QString::number(rec.hasMode ? 1 : 0), QString::number(rec.mode)) +
           QStringLiteral(", clr=%1, cld=%2%3, cdc=%4").arg(text(rec.caller), text(rec.called), extra, codecList);
}

QString SessionInfoLogText(uint cmdID, const P1InfoChannel& rec)
{
    return QStringLiteral("< P1SessionInfo: c=%1, s=%2, code=").arg(cmdID).arg(rec.session) + infoPart(rec);
}

QString DevCtlStatusLogText(uint cmdID, const P1MSGDevCtlStatus& rec)
{
    return QStringLiteral("< P1DevCtlStatus: c=%1 status=%2 devname=%3").arg(cmdID).arg(rec.status).arg(text(rec.device));
}

QString DevCtlInfoLogText(uint cmdID, const P1MSGDevCtlInfo& rec)
{
    const QByteArray& v = rec.values;
    QString part;
    switch (rec.event) {
    case 0:
        part = QStringLiteral("%1, status=%2, pos=%3, rgb=%4,%5,%6")
                   .arg(QStringLiteral("PTT"))
                   .arg(byteAt(v, 0))
                   .arg(byteAt(v, 1))
                   .arg(byteAt(v, 2))
                   .arg(byteAt(v, 3))
                   .arg(byteAt(v, 4));
        break;
    case 1:
        part = QStringLiteral("%1, no=%2, min=%3, max=%4, val=%5")
                   .arg(QStringLiteral("INDICATOR"))
                   .arg(byteAt(v, 0))
                   .arg(byteAt(v, 1))
                   .arg(byteAt(v, 2))
                   .arg(byteAt(v, 3));
        break;
    case 2:
        part = QStringLiteral("%1, status=%2").arg(QStringLiteral("POWER")).arg(byteAt(v, 0));
        break;
    default:
        part = QStringLiteral("%1<unknown>").arg(rec.event);
        break;
    }
    return QStringLiteral("< P1DevCtlInfo: c=%1, devname=%2, event=").arg(cmdID).arg(text(rec.device)) + part;
}

} // namespace P1Protocol
