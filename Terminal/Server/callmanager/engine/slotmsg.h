#pragma once

#include "radiosessionparams.h"
#include "slotcmd.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <memory>

namespace EngineNamespace {

class CCustomMediaSlot;

// A report of one slot (or of an engine, slot id 0) to the channel manager. It travels
// through the manager queue; the event that carries it owns it.
class SlotMSG
{
public:
    enum MessageType : int {
        Usb = 0,
        Resp = 1,
        Rtp = 2,
        Status = 3,
        Incoming = 4,
        RTPMustBeUp = 5,
        Player = 6,
        Address = 7,
        Dtmf = 8,
        Recorder = 9,
        CtlDev = 10,
        PowerMesure = 11,
        Vad = 12,
        Refer = 13,
        TolvanConfirm = 14,
        TolvanData = 15,
        Message = 16
    };

    virtual ~SlotMSG() = default;

    int Type() const { return m_type; }
    quint64 SlotId() const { return m_slotId; }

protected:
    SlotMSG(int type, quint64 slotId) : m_type(type), m_slotId(slotId) {}
    SlotMSG(const SlotMSG&) = delete;
    SlotMSG& operator=(const SlotMSG&) = delete;

private:
    int m_type;
    quint64 m_slotId;
};

// 0: USB device event.
class SlotUsbMSG : public SlotMSG
{
public:
    SlotUsbMSG(quint64 slotId, quint32 kind, quint8 handsetUp)
        : SlotMSG(Usb, slotId), kind(kind), handsetUp(handsetUp) {}

    quint32 kind;
    quint8 handsetUp;
};

// 1: answer to a command; owns the copy of the command it answers.
class SlotRespMSG : public SlotMSG
{
public:
    SlotRespMSG(quint64 slotId, SlotCMD* command) : SlotMSG(Resp, slotId), command(command) {}

    std::unique_ptr<SlotCMD> command;
};

// 2: radio state of an RTP slot; the fields are filled after construction.
class SlotRtpMSG : public SlotMSG
{
public:
    explicit SlotRtpMSG(quint64 slotId) : SlotMSG(Rtp, slotId) {}

    quint8 T = 0, P = 0, R = 0, S = 0, B = 0, Rv = 0, Sh = 0, Rs = 0, Pw = 0, x1 = 0, x2 = 0;
    quint16 liStatus = 0;
    float quality = 0.0f;
    float frequency = 0.0f;
    quint8 own = 0;
    quint32 radioChannel = 0;
    quint8 priority = 0;
    quint32 infoKind = 0; // 0 to 6
    QString selcalCallId;
    quint8 intf = 0;
    quint8 channel = 0;
    quint8 sql = 0;
    quint8 rte = 0;
    quint8 standbyC = 0;
    quint8 group = 0;
};

// 3: slot state change (built by CCustomMediaSlot::SetState).
class SlotStatusMSG : public SlotMSG
{
public:
    SlotStatusMSG(quint64 slotId, quint8 cause, quint32 state, quint8 holdStatus)
        : SlotMSG(Status, slotId), cause(cause), state(state), holdStatus(holdStatus) {}

    quint8 cause;
    quint32 state;
    quint8 holdStatus;
};

// 4: a new incoming call; the new slot is already in the engine's slot table.
class SlotIncomingMSG : public SlotMSG
{
public:
    SlotIncomingMSG(quint64 slotId, const QString& callerAddress, const QString& calledAddress,
                    quint8 modePresent, quint8 mode, CCustomMediaSlot* newSlot,
                    const QString& connectionName)
        : SlotMSG(Incoming, slotId), callerAddress(callerAddress), calledAddress(calledAddress),
          modePresent(modePresent), mode(mode), newSlot(newSlot), connectionName(connectionName) {}

    QString callerAddress;
    QString calledAddress;
    quint8 modePresent;
    quint8 mode;
    CCustomMediaSlot* newSlot;
    QString connectionName; // the signalling point that was called
};

// 5: the call's media must come up; params.text is the destination address and
// params.priority the activation mode for the media slot.
class SlotRTPMustBeUpMSG : public SlotMSG
{
public:
    SlotRTPMustBeUpMSG(quint64 slotId, quint16 srcPort, quint16 dstPort, const QString& srcAddress,
                       const RadioSessionParams& params)
        : SlotMSG(RTPMustBeUp, slotId), srcPort(srcPort), dstPort(dstPort), srcAddress(srcAddress),
          params(params) {}

    quint16 srcPort;
    quint16 dstPort;
    QString srcAddress;
    RadioSessionParams params;
};

// 6: voice-file playback state.
class SlotPlayerMSG : public SlotMSG
{
public:
    SlotPlayerMSG(quint64 slotId, quint8 state) : SlotMSG(Player, slotId), state(state) {}

    quint8 state;
};

// 7: presence notification of an address (slot id 0).
class NoSlotAddressMSG : public SlotMSG
{
public:
    NoSlotAddressMSG(const QString& contact, const QString& status, const QString& note,
                     const QString& resource, const QString& stat, const QString& extra)
        : SlotMSG(Address, 0), contact(contact), status(status), note(note), resource(resource),
          stat(stat), extra(extra) {}

    QString contact;
    QString status; // basic state, then "~" and the extension when one was received
    QString note;
    QString resource;
    QString stat;
    QString extra;
};

// 8: a DTMF digit heard.
class SlotDtmfMSG : public SlotMSG
{
public:
    SlotDtmfMSG(quint64 slotId, const QString& digit, quint16 duration, quint8 mode)
        : SlotMSG(Dtmf, slotId), digit(digit), duration(duration), mode(mode) {}

    QString digit;
    quint16 duration;
    quint8 mode;
};

// 9: voice-file recording progress.
class SlotRecorderMSG : public SlotMSG
{
public:
    SlotRecorderMSG(quint64 slotId, quint8 fileOperation, quint32 fileSizeMs, const QString& fileName)
        : SlotMSG(Recorder, slotId), fileOperation(fileOperation), fileSizeMs(fileSizeMs),
          fileName(fileName) {}

    quint8 fileOperation;
    quint32 fileSizeMs;
    QString fileName;
};

// 10: operator device control event; the fields are filled after construction.
class SlotCtlDevMSG : public SlotMSG
{
public:
    SlotCtlDevMSG(quint64 slotId, quint32 subKind) : SlotMSG(CtlDev, slotId), subKind(subKind) {}

    quint32 subKind; // 0 to 7
    quint8 flags = 0;
    quint8 red = 0, green = 0, blue = 0;
    quint32 value = 0;
    quint8 indicator = 0;
    QVector<quint16> buttons;
    QVector<std::array<quint8, 3>> encoders;
    quint8 buttonId = 0;
};

// 11: power measure of the sound-card slot.
class SlotPowerMesureMSG : public SlotMSG
{
public:
    SlotPowerMesureMSG(quint64 slotId, quint8 measure, quint16 level, quint8 value)
        : SlotMSG(PowerMesure, slotId), measure(measure), level(level), value(value) {}

    quint8 measure;
    quint16 level;
    quint8 value;
    // The range the level is measured in (the sound card's is 0 to 30).
    quint8 minimum = 0;
    quint8 maximum = 0;
};

// 12: voice activity (bit 0 receive, bit 1 transmit).
class SlotVadMSG : public SlotMSG
{
public:
    SlotVadMSG(quint64 slotId, quint32 activity) : SlotMSG(Vad, slotId), activity(activity) {}

    quint32 activity;
};

// 13: transfer progress.
class SlotReferMSG : public SlotMSG
{
public:
    SlotReferMSG(quint64 slotId, quint8 state, const QByteArray& address, const QByteArray& description)
        : SlotMSG(Refer, slotId), state(state), address(address), description(description) {}

    quint8 state;
    QByteArray address;
    QByteArray description;
};

// 14: TOLVAN confirmation; protocol 1 P1, 2 ACP, other none.
class SlotTolvanConfirmMSG : public SlotMSG
{
public:
    SlotTolvanConfirmMSG(quint64 slotId, quint16 port, quint16 id, const QString& ref, quint32 protocol)
        : SlotMSG(TolvanConfirm, slotId), port(port), id(id), ref(ref), protocol(protocol) {}

    quint16 port;
    quint16 id;
    QString ref;
    quint32 protocol;
};

// 15: TOLVAN voice data.
class SlotTolvanDataMSG : public SlotMSG
{
public:
    SlotTolvanDataMSG(quint64 slotId, const QByteArray& data) : SlotMSG(TolvanData, slotId), data(data) {}

    QByteArray data;
};

// 16: a text message received within a call.
class SlotMessageMSG : public SlotMSG
{
public:
    SlotMessageMSG(quint64 slotId, const QByteArray& data) : SlotMSG(Message, slotId), data(data) {}

    QByteArray data;
};

} // namespace EngineNamespace
