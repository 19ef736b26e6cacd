// The conference position's log lines of session statuses and session information: the shared
// P1 event texts, with the conference log's own field names where they differ.
#include "mainwindow/confermain.h"

#include "log/onepassargs.h"

#include "protocols/p1/p1eventlog.h"
#include "protocols/p1/p1types.h"

#include "core/p1/terminalp1processor.h"

using namespace P1Protocol;

// The disconnects only remove links that already exist, so the terminal window's own connections
// have to be made before this runs. With no processor both signals are left as they are.
void ConferMain::connectConferenceP1Log()
{
    using TerminalP1Namespace::TerminalP1Processor;
    TerminalP1Processor* p1 = p1Processor();
    if (!p1)
        return;
    // The inherited slot comes off before the conference one goes on; with both connected, one
    // status signal would run two slots.
    disconnect(p1, &TerminalP1Processor::p1SessionStatus, this, &TerminalMain::P1SessionStatus);
    connect(p1, &TerminalP1Processor::p1SessionStatus, this, &ConferMain::P1SessionStatus);
    disconnect(p1, &TerminalP1Processor::p1SessionInfo, this, &TerminalMain::P1SessionInfo);
    connect(p1, &TerminalP1Processor::p1SessionInfo, this, &ConferMain::P1SessionInfo);
}

QString ConferMain::sessionStatusLogLine(uint cmdID, const P1StatusChannel& rec)
{
    // The conference log leaves out the codec lists, the shared text's last field.
    const QString line = SessionStatusLogText(cmdID, rec);
    // Searching from the end finds the last field even if an earlier value holds the same marker.
    // A line ending in "s=7, cdc=8" is cut to end in "s=7"; a line without the marker is kept
    // whole.
    const int codecs = line.lastIndexOf(QLatin1String(", cdc="));
    return codecs < 0 ? line : line.left(codecs);
}

QString ConferMain::sessionInfoLogLine(uint cmdID, const P1InfoChannel& rec)
{
    // Both inserted values are numbers, so chaining arg cannot bring in a new placeholder. Command
    // 2 and session 7 give "< P1SessionInfo: c=2, s=7, code=", and each case below appends its
    // kind and fields.
    const QString head = QStringLiteral("< P1SessionInfo: c=%1, s=%2, code=").arg(cmdID).arg(rec.session);
    const QString name = InfoKindText(rec.kind);
    switch (rec.kind) {
    case INFO_DTMF:
        return head
            + OnePass(QStringLiteral("%1, dtmf=%2, dtmf_mode=%3, dtmf_duration=%4"), name, rec.dtmf, rec.dtmfMode,
                      rec.dtmfDur);
    case INFO_RADIO_FLAGS:
        return head
            + OnePass(QStringLiteral("%1, radio_flags=%2+%3, li_status=%4"), name, rec.radioFlags, rec.radioFlags2,
                      rec.li);
    // The frequency is formatted beforehand to fix it at three decimals: 121.5 is logged as
    // 121.500.
    case INFO_RADIO_INFO:
        return head
            + OnePass(QStringLiteral("%1, radio_chan=%2, radio_freq=%3, sqlmode=%4, rtemode=%5"), name, rec.ch,
                      QStringLiteral("%1").arg(double(rec.frq), 0, 'f', 3), rec.sql, rec.rte);
    case INFO_RADIO_QUALITY:
        return head + OnePass(QStringLiteral("%1, radio_qual=%2"), name, double(rec.q));
    case INFO_PLAYER:
        return head + OnePass(QStringLiteral("%1, player_flags=%2"), name, rec.playerFlags);
    case INFO_HOLD:
        return head + OnePass(QStringLiteral("%1, hold_mode=%2"), name, rec.hold);
    case INFO_MEDIA_POWER:
        return head + OnePass(QStringLiteral("%1, player=%2dB, talker=%3dB"), name, double(rec.plr), double(rec.tlr));
    case INFO_STANDBY:
        return head + OnePass(QStringLiteral("%1, code=%2, group=%3"), name, rec.standbyC, rec.standbyGrp);
    // Byte 0 carries two values: 0x35 gives id 3 from the high half and prm 5 from the low half.
    // The val part then shows byte 1, byte 3 and byte 2, in that order.
    case INFO_ENCODER_STATUS:
        return head
            + OnePass(QStringLiteral("%1, id=%2, prm=%3, val=%4-%5-%6"), name, rec.encoderStatus[0] >> 4,
                      rec.encoderStatus[0] & 0x0F, rec.encoderStatus[1], rec.encoderStatus[3], rec.encoderStatus[2]);
    // Kinds without a case of their own leave the switch and are sorted out by number below. The
    // test relies on INFO_REFER_STATUS being the highest known value: a kind numbered above it is
    // logged as unknown until it gets its own case.
    default:
        break;
    }
    // Kinds the conference log does not know.
    if (rec.kind > INFO_REFER_STATUS)
        return head + QStringLiteral("%1<unknown>").arg(rec.kind);
    // The shared text replaces the whole line, so the head built above is not put in front of it.
    return SessionInfoLogText(cmdID, rec);
}

void ConferMain::P1SessionStatus(uint cmdID, P1StatusChannel rec)
{
    writeLog(sessionStatusLogLine(cmdID, rec), 8);
}

void ConferMain::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    writeLog(sessionInfoLogLine(cmdID, rec), 8);
}
