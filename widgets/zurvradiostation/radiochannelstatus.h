#ifndef RADIOCHANNELSTATUS_H
#define RADIOCHANNELSTATUS_H

#include <QtGlobal>

// What a standard radio station knows about one of its server channels (subchannels). The
// station keeps one record per distinct channel id of its receive and transmit lists; the
// terminal GUI's channel object writes the logic state, the sessionless report and the power
// flag directly.
struct RadioChannelStatus {
    quint32 channelId = 0;
    qint32 calledStatus = 0;  // called-party status; 1 = unavailable
    qint32 logicState = 0;    // written by the GUI
    bool seslessValid = false; // a sessionless report has arrived
    qint64 seslessTime = 0;   // time of the last sessionless report (GUI's clock); -1 none
    // Sessionless flags: bit 0 receive activity, bit 1 transmit activity, bit 2 shown as state 8
    // on the main sub-button while idle, (flags & 24) == 8 the channel is not active, bit 5 power.
    quint8 seslessFlags = 0;
    bool standbyValid = false;
    quint8 standby = 0;       // bit 0 transmit side in standby, bit 1 receive side in standby
    // When a side last left standby, on the station's monotonic clock (ms); -1 while in
    // standby, 0 when never reported. Only compared with each other.
    qint64 txActiveTime = 0;
    qint64 rxActiveTime = 0;
    bool powerOn = false;
    quint16 liStatus = 0;
};

#endif // RADIOCHANNELSTATUS_H
