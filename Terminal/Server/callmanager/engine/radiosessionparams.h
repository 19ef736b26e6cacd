#pragma once

#include <QString>
#include <QtGlobal>

// The ED-137 radio session parameters: one record in each channel session, copied into
// slot activations and carried by the SIP engine's media-up message. The SIP engine fills
// the SDP attributes from the peer; absent attributes keep these defaults.
struct RadioSessionParams
{
    // Session: frequency text of a mode-5 activation. Media-up message: the destination address.
    QString text;
    // Session: rst byte of a new session, else 255. Media-up message: the media slot's activation mode.
    quint8 priority = 255;
    quint8 sharedRadio = 0;       // set by the SIP engine; enables the shared radio table
    QString sharedRadioKey;       // key of the shared radio table
    QString ls_pl = QStringLiteral("LSDeletionDisabled");
    QString ls_execute = QStringLiteral("KeepLS");
    QString type = QStringLiteral("Radio-TxRx");
    QString txrxmode = QStringLiteral("TxRx");
    QString bss = QStringLiteral("No BSS");
    quint8 rtphe = 255;           // RTP header-extension version, 255 when absent
    QString Fid;
    quint32 sigtime = 1;
    quint32 ptt_rep = 0;
    quint8 ptt_id = 0;            // 1 to 63 when set
    quint32 r2sKeepAlivePeriod = 200;   // milliseconds
    quint32 r2sKeepAliveMultiplier = 10;

    bool operator==(const RadioSessionParams& o) const
    {
        return text == o.text && priority == o.priority && sharedRadio == o.sharedRadio
            && sharedRadioKey == o.sharedRadioKey && ls_pl == o.ls_pl && ls_execute == o.ls_execute
            && type == o.type && txrxmode == o.txrxmode && bss == o.bss && rtphe == o.rtphe
            && Fid == o.Fid && sigtime == o.sigtime && ptt_rep == o.ptt_rep && ptt_id == o.ptt_id
            && r2sKeepAlivePeriod == o.r2sKeepAlivePeriod
            && r2sKeepAliveMultiplier == o.r2sKeepAliveMultiplier;
    }
    bool operator!=(const RadioSessionParams& o) const { return !(*this == o); }
};
