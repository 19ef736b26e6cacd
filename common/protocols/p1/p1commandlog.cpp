#include "protocols/p1/p1commandlog.h"

#include "log/onepassargs.h"

#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1types.h"

namespace P1Protocol {

QString ControlChannelLogLine(quint32 cid, quint32 session, quint16 kind, const P1ControlChannel& value)
{
    const QString head = QStringLiteral("CMD: SP c=%1 s=%2, p=%3").arg(cid).arg(session).arg(ControlKindText(kind));
    switch (kind) {
    case SP_DTMF_TRANSLATE:
        return head + QStringLiteral(", dtmfCode=%1, dtmfMode=%2, dtmfDuration=%3")
                          .arg(value.dtmfCode)
                          .arg(value.dtmfMode)
                          .arg(value.dtmfDuration);
    case SP_TANGENTA:
    case SP_RADIO_POWER:
    case SP_RADIO_QUALITY:
        return head + QStringLiteral(", radioFlags=%1").arg(value.radioFlags);
    case SP_RADIO_MODIFY:
        return head
            + QStringLiteral(", radioChan=%1, radioFreq=%2").arg(value.radioChan).arg(value.radioFreq, 0, 'f', 3);
    case SP_MEDIA_MODIFY:
        return head + QStringLiteral(", mediaFlags=%1").arg(value.mediaFlags);
    case SP_REFER:
        return head + QStringLiteral(", forwardAddr=%1").arg(utf8TextFromZeroPadded(value.forwardAddr));
    case SP_VOICE_LEVEL:
        return head + QStringLiteral(", play=%1, talk=%2").arg(value.playLevel).arg(value.talkLevel);
    case SP_RADIO_RESERVE:
        return head + QStringLiteral(", intf=%1, chan=%2").arg(value.intf).arg(value.chan);
    case SP_RADIO_SELF:
        return head + QStringLiteral(", mode=%1").arg(value.radioFlags);
    case SP_RADIO_SELCAL:
        return head + QStringLiteral(", radioFlags=%1, forwardAddr=%2")
                          .arg(value.radioFlags)
                          .arg(utf8TextFromZeroPadded(value.forwardAddr));
    case SP_FILE_OPERATION:
        return head + QStringLiteral(", fileName=%1").arg(utf8TextFromZeroPadded(value.fileName));
    case SP_FILE_SEEK:
        return head + QStringLiteral(", filePos=%1").arg(value.filePos);
    case SP_RADIO_SQL:
    case SP_RADIO_RTE:
        return head + QStringLiteral(", mode=%1").arg(value.mode);
    case SP_RADIO_STANDBY:
        return head;
    default:
        return QString();
    }
}

QString ChannelMessageLogLine(quint32 cid, quint32 session, const QByteArray& data)
{
    return OnePass(QStringLiteral("CMD: SP c=%1 s=%2, p=%3, sz=%4, d=%5"), cid, session, ControlKindText(SP_MSG),
                   data.size(), utf8TextFromZeroPadded(data));
}

QString MuxLogLine(quint32 cid, quint32 session, const QVector<P1MuxEntry>& list, quint8 op)
{
    QString items;
    for (const P1MuxEntry& e : list)
        items += QStringLiteral("%1:%2,").arg(e.session).arg(double(e.gain));
    items.chop(items.isEmpty() ? 0 : 1);
    const QString opText = op == 0 ? QStringLiteral("*")
        : op == 1                  ? QStringLiteral("+")
        : op == 2                  ? QStringLiteral("-")
                                   : QString::number(op);
    return QStringLiteral("CMD: MUX c=%1 s=%2, l='%3', op=%4%5")
        .arg(cid)
        .arg(session)
        .arg(items, opText, session == 0 ? QStringLiteral(" BAD SESSION!") : QString());
}

} // namespace P1Protocol
