#pragma once

#include "radiosessionparams.h"
#include "slotcmdcounter.h"
#include "tolvanactivateparams.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace EngineNamespace {

class CCustomMediaSlot;

// A command for one slot of one engine, or for an engine as a whole (slot id 0).
// Whoever hands a command to the channel manager gives it away; engines use it during
// the call only and keep a Clone of what they must answer with.
class SlotCMD
{
public:
    enum CommandType : int {
        Create = 0,
        Destroy = 1,
        Activate = 2,
        Tangenta = 3,
        Frequency = 4,
        Continue = 5,
        Address = 6,
        DTMF = 7,
        Refer = 8,
        Radio = 9,
        ReserveRadio = 10,
        SelCal = 11,
        File = 12,
        Seek = 13,
        DelFile = 14,
        RTPKeepAlive = 15,
        CtlDevice = 16,
        AudioDeviceCtl = 17,
        MesureAudio = 18,
        RadioGWStandby = 19,
        Vad = 20,
        PCMAudioControl = 21,
        SendMSG = 22,
        EchoCanceller = 23
    };

    virtual ~SlotCMD() = default;
    // A heap copy with the same type, slot id, command id and fields; owned by the caller.
    virtual SlotCMD* Clone() const = 0;

    int Type() const { return m_type; }
    quint64 SlotId() const { return m_slotId; }
    int CommandId() const { return m_cmdId; }

protected:
    SlotCMD(int type, quint64 slotId, SlotCMDCounter& counter)
        : m_slotId(slotId), m_type(type), m_cmdId(counter.Next()) {}
    SlotCMD(const SlotCMD&) = default;
    SlotCMD& operator=(const SlotCMD&) = delete;

private:
    quint64 m_slotId;
    int m_type;
    int m_cmdId;
};

// 0: the engine of the kind creates a slot and answers with a SlotRespMSG.
class SlotCMDCreate : public SlotCMD
{
public:
    SlotCMDCreate(SlotCMDCounter& counter, quint8 engineKind)
        : SlotCMD(Create, 0, counter), engineKind(engineKind) {}
    SlotCMD* Clone() const override { return new SlotCMDCreate(*this); }

    quint8 engineKind;
    CCustomMediaSlot* createdSlot = nullptr; // filled in by the engine that creates the slot
};

// 1: the slot's engine removes and deletes the slot.
class SlotCMDDestroy : public SlotCMD
{
public:
    SlotCMDDestroy(SlotCMDCounter& counter, quint64 slotId) : SlotCMD(Destroy, slotId, counter) {}
    SlotCMD* Clone() const override { return new SlotCMDDestroy(*this); }
};

// 2: start (activate true) or end a slot. Owns deep copies of both parameter records.
class SlotCMDActivate : public SlotCMD
{
public:
    SlotCMDActivate(SlotCMDCounter& counter, quint64 slotId, const QString& connectionName,
                    bool activate, const QString& callerAddress, const QString& calledAddress,
                    quint8 mode, const RadioSessionParams* radioParams,
                    const TolvanActivateParams* tolvanParams, quint32 sessionId, quint32 channelId);
    SlotCMDActivate(const SlotCMDActivate& other);
    SlotCMD* Clone() const override { return new SlotCMDActivate(*this); }

    QString connectionName;
    bool activate;
    QString callerAddress;
    QString calledAddress;
    quint8 mode; // when ending: the release cause
    std::unique_ptr<RadioSessionParams> radioParams;     // may be null
    std::unique_ptr<TolvanActivateParams> tolvanParams;  // may be null
    quint32 sessionId;
    quint32 channelId;
};

// 3: PTT of a radio slot.
class SlotCMDTangenta : public SlotCMD
{
public:
    SlotCMDTangenta(SlotCMDCounter& counter, quint64 slotId, quint8 pttOn, quint8 priority)
        : SlotCMD(Tangenta, slotId, counter), pttOn(pttOn), priority(priority) {}
    SlotCMD* Clone() const override { return new SlotCMDTangenta(*this); }

    quint8 pttOn;    // bit 0 of the P1 radio flags
    quint8 priority; // bits 4 to 7 of the P1 radio flags
};

// 4: radio channel and frequency.
class SlotCMDFrequency : public SlotCMD
{
public:
    SlotCMDFrequency(SlotCMDCounter& counter, quint64 slotId, quint32 radioChannel, float frequency)
        : SlotCMD(Frequency, slotId, counter), radioChannel(radioChannel), frequency(frequency) {}
    SlotCMD* Clone() const override { return new SlotCMDFrequency(*this); }

    quint32 radioChannel;
    float frequency;
};

// 5: media continue/pause (a voice-file slot pauses on 0 and plays on any other value).
class SlotCMDContinue : public SlotCMD
{
public:
    SlotCMDContinue(SlotCMDCounter& counter, quint64 slotId, quint8 value)
        : SlotCMD(Continue, slotId, counter), value(value) {}
    SlotCMD* Clone() const override { return new SlotCMDContinue(*this); }

    quint8 value; // 0 to 3
};

// 6: engine-wide: a text message ("MSG") or the position's presence.
class NoSlotCMDAddress : public SlotCMD
{
public:
    NoSlotCMDAddress(SlotCMDCounter& counter, const QString& address, const QString& kind,
                     const QString& text)
        : SlotCMD(Address, 0, counter), address(address), kind(kind), text(text) {}
    SlotCMD* Clone() const override { return new NoSlotCMDAddress(*this); }

    QString address;
    QString kind;
    QString text;
};

// 7: send a DTMF digit.
class SlotCMDDTMF : public SlotCMD
{
public:
    SlotCMDDTMF(SlotCMDCounter& counter, quint64 slotId, const QString& digit, quint16 duration,
                quint8 mode)
        : SlotCMD(DTMF, slotId, counter), digit(digit), duration(duration), mode(mode) {}
    SlotCMD* Clone() const override { return new SlotCMDDTMF(*this); }

    QString digit;
    quint16 duration; // milliseconds
    quint8 mode;
};

// 8: transfer the call.
class SlotCMDRefer : public SlotCMD
{
public:
    SlotCMDRefer(SlotCMDCounter& counter, quint64 slotId, const QString& target)
        : SlotCMD(Refer, slotId, counter), target(target) {}
    SlotCMD* Clone() const override { return new SlotCMDRefer(*this); }

    QString target;
};

// 9: radio control.
class SlotCMDRadio : public SlotCMD
{
public:
    enum RadioCommand : int {
        RadioQuality = 0,
        RadioKind10 = 1,
        RadioSelf = 2,
        RadioPower = 3,
        RadioRS = 4,
        RadioSQL = 5,
        RadioRTE = 6
    };

    SlotCMDRadio(SlotCMDCounter& counter, quint64 slotId, bool on, int radioCommand, quint8 value)
        : SlotCMD(Radio, slotId, counter), on(on), radioCommand(radioCommand), value(value) {}
    SlotCMD* Clone() const override { return new SlotCMDRadio(*this); }

    bool on;
    int radioCommand; // RadioCommand
    quint8 value;
};

// 10: reserve a radio interface and channel.
class SlotCMDReserveRadio : public SlotCMD
{
public:
    SlotCMDReserveRadio(SlotCMDCounter& counter, quint64 slotId, quint8 intf, quint8 channel)
        : SlotCMD(ReserveRadio, slotId, counter), intf(intf), channel(channel) {}
    SlotCMD* Clone() const override { return new SlotCMDReserveRadio(*this); }

    quint8 intf;
    quint8 channel;
};

// 11: selective calling.
class SlotCMDSelCal : public SlotCMD
{
public:
    SlotCMDSelCal(SlotCMDCounter& counter, quint64 slotId, quint8 on, quint8 priority,
                  const QByteArray& callCode)
        : SlotCMD(SelCal, slotId, counter), on(on), priority(priority), callCode(callCode) {}
    SlotCMD* Clone() const override { return new SlotCMDSelCal(*this); }

    quint8 on;
    quint8 priority;
    QByteArray callCode;
};

// 12: the file a global streamer slot plays.
class SlotCMDFile : public SlotCMD
{
public:
    SlotCMDFile(SlotCMDCounter& counter, quint64 slotId, const QString& fileName)
        : SlotCMD(File, slotId, counter), fileName(fileName) {}
    SlotCMD* Clone() const override { return new SlotCMDFile(*this); }

    QString fileName;
};

// 13: playback position of a voice-file slot.
class SlotCMDSeek : public SlotCMD
{
public:
    SlotCMDSeek(SlotCMDCounter& counter, quint64 slotId, quint32 position)
        : SlotCMD(Seek, slotId, counter), position(position) {}
    SlotCMD* Clone() const override { return new SlotCMDSeek(*this); }

    quint32 position;
};

// 14: engine-wide: delete a voice file.
class NoSlotCMDDelFile : public SlotCMD
{
public:
    NoSlotCMDDelFile(SlotCMDCounter& counter, const QString& fileName)
        : SlotCMD(DelFile, 0, counter), fileName(fileName) {}
    SlotCMD* Clone() const override { return new NoSlotCMDDelFile(*this); }

    QString fileName;
};

// 15: keep an RTP stream alive.
class SlotCMDRTPKeepAlife : public SlotCMD
{
public:
    SlotCMDRTPKeepAlife(SlotCMDCounter& counter, quint64 slotId) : SlotCMD(RTPKeepAlive, slotId, counter) {}
    SlotCMD* Clone() const override { return new SlotCMDRTPKeepAlife(*this); }
};

// 16: drive an operator device. Sub-kind 0: value16 holds red (low byte) and green (high
// byte), value8 blue, the low byte of value32 the button; sub-kinds 1 and 2: value32 holds
// the four encoder bytes; sub-kind 3: no values. For an AUX control device the manager sends
// sub-kind 2 with a level in value16, a byte in value8 and 3 in value32.
class SlotCMDCtlDevice : public SlotCMD
{
public:
    SlotCMDCtlDevice(SlotCMDCounter& counter, quint64 slotId, quint32 subKind, quint16 value16,
                     quint8 value8, quint32 value32)
        : SlotCMD(CtlDevice, slotId, counter), subKind(subKind), value16(value16), value8(value8),
          value32(value32) {}
    SlotCMD* Clone() const override { return new SlotCMDCtlDevice(*this); }

    quint32 subKind;
    quint16 value16;
    quint8 value8;
    quint32 value32;
};

// 17: engine-wide: sound-card control; the low byte of the value is the sub-kind.
class NoSlotCMDAudioDeviceCtl : public SlotCMD
{
public:
    NoSlotCMDAudioDeviceCtl(SlotCMDCounter& counter, quint32 value)
        : SlotCMD(AudioDeviceCtl, 0, counter), value(value) {}
    SlotCMD* Clone() const override { return new NoSlotCMDAudioDeviceCtl(*this); }

    quint32 value;
};

// 18: audio measurement setting of the sound-card slot (no part of the system builds it yet).
class SlotCMDMesureAudio : public SlotCMD
{
public:
    SlotCMDMesureAudio(SlotCMDCounter& counter, quint64 slotId, quint8 value, quint8 set)
        : SlotCMD(MesureAudio, slotId, counter), value(value), set(set) {}
    SlotCMD* Clone() const override { return new SlotCMDMesureAudio(*this); }

    quint8 value;
    quint8 set;
};

// 19: radio gateway standby.
class SlotCMDRadioGWStandby : public SlotCMD
{
public:
    SlotCMDRadioGWStandby(SlotCMDCounter& counter, quint64 slotId, quint8 standby)
        : SlotCMD(RadioGWStandby, slotId, counter), standby(standby) {}
    SlotCMD* Clone() const override { return new SlotCMDRadioGWStandby(*this); }

    quint8 standby;
};

// 20: voice activity detection settings.
class SlotVadCMD : public SlotCMD
{
public:
    SlotVadCMD(SlotCMDCounter& counter, quint64 slotId, quint8 flags, quint16 setting, quint32 settings)
        : SlotCMD(Vad, slotId, counter), flags(flags), setting(setting), settings(settings) {}
    SlotCMD* Clone() const override { return new SlotVadCMD(*this); }

    quint8 flags;
    quint16 setting;
    quint32 settings; // the second setting and the two setting bytes
};

// 21: PCM audio blocks of an RTP slot.
class SlotCMDPCMAudioControl : public SlotCMD
{
public:
    SlotCMDPCMAudioControl(SlotCMDCounter& counter, quint64 slotId, quint8 on, quint16 blockDuration)
        : SlotCMD(PCMAudioControl, slotId, counter), on(on), blockDuration(blockDuration) {}
    SlotCMD* Clone() const override { return new SlotCMDPCMAudioControl(*this); }

    quint8 on;
    quint16 blockDuration; // milliseconds
};

// 22: send a message within the call.
class SlotCMDSendMSG : public SlotCMD
{
public:
    SlotCMDSendMSG(SlotCMDCounter& counter, quint64 slotId, const QByteArray& data)
        : SlotCMD(SendMSG, slotId, counter), data(data) {}
    SlotCMD* Clone() const override { return new SlotCMDSendMSG(*this); }

    QByteArray data;
};

// 23: echo canceller mode (carried out by the sound-card engine).
class SlotEcCMD : public SlotCMD
{
public:
    SlotEcCMD(SlotCMDCounter& counter, quint64 slotId, quint8 mode)
        : SlotCMD(EchoCanceller, slotId, counter), mode(mode) {}
    SlotCMD* Clone() const override { return new SlotEcCMD(*this); }

    quint8 mode;
};

} // namespace EngineNamespace
