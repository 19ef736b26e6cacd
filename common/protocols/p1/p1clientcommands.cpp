#include "protocols/p1/p1clientcommands.h"

#include "protocols/p1/p1recordfields.h"

namespace P1Protocol {

// ---- PING ----

bool P1Ping::Read(const QByteArray& packet, P1Ping& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head))
        return false;
    rec.hasFlags = false;
    rec.hasOperator = false;
    if (!r.readUInt16(rec.timeout) || !r.readUInt8(rec.flags))
        return true;
    rec.hasFlags = true;
    if (r.atEnd())
        return true;
    if (!r.readCounted(rec.oper))
        return false;
    rec.hasOperator = true;
    return r.readOptionalCounted(rec.roles);
}

void P1Ping::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt16(timeout);
    w.writeUInt8(flags);
    w.writeCounted(oper);
    if (!roles.isEmpty())
        w.writeCounted(roles);
}

// ---- panel form request ----

bool P1UISetupRequest::Read(const QByteArray& packet, P1UISetupRequest& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head))
        return false;
    rec.hasReceived = packet.size() == P1HeaderSize + 4;
    rec.received = 0;
    if (rec.hasReceived)
        r.readUInt32(rec.received);
    return true;
}

void P1UISetupRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    if (hasReceived)
        w.writeUInt32(received);
}

// ---- setup apply ----

bool P1SetupApply::Read(const QByteArray& packet, P1SetupApply& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readUInt8(rec.setupType);
}

void P1SetupApply::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(setupType);
}

// ---- SYS_MSG ----

bool P1MSGAddress::Read(const QByteArray& packet, P1MSGAddress& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readCounted(rec.address) && r.readCounted(rec.text);
}

void P1MSGAddress::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeCounted(address);
    w.writeCounted(text);
}

// ---- CFG ----

bool P1OperIndicatorCMD::Read(const QByteArray& packet, P1OperIndicatorCMD& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head))
        return false;
    rec.set = r.readUInt8(rec.indicator) ? 1 : 0;
    return true;
}

void P1OperIndicatorCMD::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    if (set)
        w.writeUInt8(indicator);
}

// ---- SA ----

bool P1ActivateChannel::Read(const QByteArray& packet, P1ActivateChannel& rec)
{
    ByteReader r(packet);
    rec.mode = 0;
    rec.reserved = 0;
    rec.rst = 0;
    rec.frequency.clear();
    rec.tolvan1 = rec.tolvan2 = rec.tolvan3 = 0;
    rec.payloads.fill(255);
    rec.last = 0;
    rec.newSession = false;
    if (!ReadSessionHead(r, rec) || !r.readUInt32(rec.channel) || !r.readCounted(rec.caller)
        || !r.readCounted(rec.called))
        return false;

    if (rec.form == 1) {
        // Every part of this tail is optional: a missing one keeps its default.
        if (!r.readUInt8(rec.mode))
            return true;
        rec.newSession = rec.session == 0;
        const int extension = rec.mode & 7;
        if (extension == 5) {
            if (r.readUInt8(rec.rst))
                r.readZeroPadded(7, rec.frequency);
        } else if (extension == 7) {
            if (!r.readUInt16(rec.tolvan1) || !r.readUInt16(rec.tolvan2))
                return true;
            r.skip(16);
            r.readUInt16(rec.tolvan3);
        }
        return true;
    }
    if (rec.form == 2) {
        // Frequency and payloads are taken only once the whole form is there.
        QByteArray frequency;
        std::array<quint8, 10> payloads;
        if (!r.readUInt8(rec.mode) || !r.readUInt16(rec.reserved) || !r.readUInt8(rec.rst)
            || !r.readZeroPadded(7, frequency) || !r.readUInt16(rec.tolvan1) || !r.readUInt16(rec.tolvan2)
            || !r.readUInt16(rec.tolvan3) || !r.readBytes(payloads) || !r.readUInt32(rec.last))
            return false;
        rec.frequency = frequency;
        rec.payloads = payloads;
        rec.newSession = rec.session == 0;
        return true;
    }
    return true;
}

void P1ActivateChannel::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteSessionHead(w, *this);
    w.writeUInt32(channel);
    w.writeCounted(caller);
    w.writeCounted(called);
    if (form == 1) {
        if (mode == 0 && !ised)
            return;
        w.writeUInt8(mode);
        const int extension = mode & 7;
        if (extension == 5 && ised) {
            w.writeUInt8(rst);
            if (frequency.size() == 7)
                w.writeBytes(frequency);
        } else if (extension == 7) {
            w.writeUInt16(tolvan1);
            w.writeUInt16(tolvan2);
            w.writeZeros(16);
            if (tolvan3 != 0)
                w.writeUInt16(tolvan3);
        }
    } else if (form == 2) {
        w.writeUInt8(mode);
        w.writeUInt16(reserved);
        w.writeUInt8(rst);
        w.writeZeroPadded(frequency, 7);
        w.writeUInt16(tolvan1);
        w.writeUInt16(tolvan2);
        w.writeUInt16(tolvan3);
        w.writeBytes(payloads);
        w.writeUInt32(last);
    }
}

// ---- SD ----

bool P1DeactivateChannel::Read(const QByteArray& packet, P1DeactivateChannel& rec)
{
    ByteReader r(packet);
    rec.releaseCause = 0;
    if (!ReadSessionHead(r, rec))
        return false;
    r.readUInt8(rec.releaseCause);
    return true;
}

void P1DeactivateChannel::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteSessionHead(w, *this);
    if (releaseCause != 0 || !omitZeroCause)
        w.writeUInt8(releaseCause);
}

// ---- SP ----

bool P1ControlChannel::Read(const QByteArray& packet, P1ControlChannel& rec)
{
    ByteReader r(packet);
    QByteArray block;
    if (!ReadKindAndBlock(r, rec, rec.param, block))
        return false;

    ByteReader v(block);
    switch (rec.param) {
    case SP_DTMF_TRANSLATE:
        return v.readUInt8(rec.dtmfCode) && v.readUInt8(rec.dtmfMode) && v.readUInt16(rec.dtmfDuration);
    case SP_TANGENTA:
    case SP_RADIO_POWER:
    case SP_RADIO_QUALITY:
    case SP_RADIO_SELF:
    case SP_RADIO_FLAGS_10:
    case SP_RADIO_RS:
        return v.readUInt8(rec.radioFlags);
    case SP_RADIO_MODIFY:
        return v.readUInt32(rec.radioChan) && v.readFloat(rec.radioFreq);
    case SP_MEDIA_MODIFY:
        return v.readUInt8(rec.mediaFlags);
    case SP_REFER:
        return v.readCounted(rec.forwardAddr);
    case SP_VOICE_LEVEL:
        return v.readFloat(rec.playLevel) && v.readFloat(rec.talkLevel);
    case SP_RADIO_RESERVE:
        return v.readUInt8(rec.intf) && v.readUInt8(rec.chan);
    case SP_RADIO_SELCAL:
        return v.readUInt8(rec.radioFlags) && v.readCounted(rec.forwardAddr);
    case SP_FILE_OPERATION:
        return v.readCounted(rec.fileName);
    case SP_FILE_SEEK:
        return v.readUInt32(rec.filePos);
    case SP_RADIO_SQL:
    case SP_RADIO_RTE:
        return v.readUInt8(rec.mode);
    case SP_RADIO_STANDBY:
        return v.readUInt8(rec.standby);
    case SP_BUTTON_RGB:
        if (!v.readUInt8(rec.red) || !v.readUInt8(rec.green) || !v.readUInt8(rec.blue))
            return false;
        rec.button = 0;
        v.readUInt8(rec.button);
        return true;
    case SP_ENCODER_VALUE:
    case SP_ENCODER_VALUE_SHOW:
        return v.readUInt8(rec.encoder) && v.readUInt8(rec.encoderValue[0]) && v.readUInt8(rec.encoderValue[1])
            && v.readUInt8(rec.encoderValue[2]);
    case SP_MUTE:
        return true;
    case SP_VAD:
        return v.readUInt8(rec.vadFlags) && v.readUInt16(rec.vadParam1) && v.readUInt16(rec.vadParam2)
            && v.readUInt8(rec.vadParam3) && v.readUInt8(rec.vadParam4);
    case SP_PCM: {
        if (!v.readUInt8(rec.pcmOn))
            return false;
        quint16 duration = 20;
        v.readUInt16(duration);
        rec.pcmDuration = qBound<quint16>(20, duration, 2000);
        return true;
    }
    case SP_MSG:
        return v.readCounted(rec.msg);
    case SP_ECHO:
        return v.readUInt8(rec.echoMode);
    default:
        return true;
    }
}

void P1ControlChannel::Write(QByteArray& packet) const
{
    QByteArray block;
    ByteWriter v(block);
    switch (param) {
    case SP_DTMF_TRANSLATE:
        v.writeUInt8(dtmfCode);
        v.writeUInt8(dtmfMode);
        v.writeUInt16(dtmfDuration);
        break;
    case SP_TANGENTA:
    case SP_RADIO_POWER:
    case SP_RADIO_QUALITY:
    case SP_RADIO_SELF:
    case SP_RADIO_FLAGS_10:
    case SP_RADIO_RS:
        v.writeUInt8(radioFlags);
        break;
    case SP_RADIO_MODIFY:
        v.writeUInt32(radioChan);
        v.writeFloat(radioFreq);
        break;
    case SP_MEDIA_MODIFY:
        v.writeUInt8(mediaFlags);
        break;
    case SP_REFER:
        v.writeCounted(forwardAddr);
        break;
    case SP_VOICE_LEVEL:
        v.writeFloat(playLevel);
        v.writeFloat(talkLevel);
        break;
    case SP_RADIO_RESERVE:
        v.writeUInt8(intf);
        v.writeUInt8(chan);
        break;
    case SP_RADIO_SELCAL:
        v.writeUInt8(radioFlags);
        v.writeCounted(forwardAddr);
        break;
    case SP_FILE_OPERATION:
        v.writeCounted(fileName);
        break;
    case SP_FILE_SEEK:
        v.writeUInt32(filePos);
        break;
    case SP_RADIO_SQL:
    case SP_RADIO_RTE:
        v.writeUInt8(mode);
        break;
    case SP_RADIO_STANDBY:
        v.writeUInt8(standby);
        break;
    case SP_BUTTON_RGB:
        v.writeUInt8(red);
        v.writeUInt8(green);
        v.writeUInt8(blue);
        v.writeUInt8(button);
        break;
    case SP_ENCODER_VALUE:
    case SP_ENCODER_VALUE_SHOW:
        v.writeUInt8(encoder);
        v.writeBytes(encoderValue);
        break;
    case SP_VAD:
        v.writeUInt8(vadFlags);
        v.writeUInt16(vadParam1);
        v.writeUInt16(vadParam2);
        v.writeUInt8(vadParam3);
        v.writeUInt8(vadParam4);
        break;
    case SP_PCM:
        v.writeUInt8(pcmOn);
        v.writeUInt16(pcmDuration);
        break;
    case SP_MSG:
        v.writeCounted(msg);
        break;
    case SP_ECHO:
        v.writeUInt8(echoMode);
        break;
    default: // SP_MUTE and kinds without a value
        break;
    }
    ByteWriter w(packet);
    WriteKindAndBlock(w, *this, param, block);
}

// ---- MUX ----

bool P1MuxChannel::Read(const QByteArray& packet, P1MuxChannel& rec)
{
    ByteReader r(packet);
    rec.entries.clear();
    rec.operation = 0;
    rec.listen.clear();
    rec.talk.clear();
    if (!ReadSessionHead(r, rec))
        return false;
    if (rec.form == 2) {
        if (!ReadMuxEntries(r, rec.entries))
            return false;
        r.readUInt8(rec.operation);
        return true;
    }
    if (rec.form == 1)
        return r.readUInt8(rec.levelA) && r.readUInt8(rec.levelB) && r.readIdList(rec.listen)
            && r.readIdList(rec.talk);
    return true;
}

void P1MuxChannel::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteSessionHead(w, *this);
    if (form == 2) {
        WriteMuxEntries(w, entries);
        if (operation == 1 || operation == 2)
            w.writeUInt8(operation);
    } else if (form == 1) {
        w.writeUInt8(levelA);
        w.writeUInt8(levelB);
        w.writeIdList(listen);
        w.writeIdList(talk);
    }
}

// ---- RADIO_INFO ----

bool P1CMDRadioInfo::Read(const QByteArray& packet, P1CMDRadioInfo& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readUInt8(rec.radioFlags) && r.readFloat(rec.frequency)
        && r.readUInt16(rec.port) && r.readCounted(rec.address);
}

void P1CMDRadioInfo::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(radioFlags);
    w.writeFloat(frequency);
    w.writeUInt16(port);
    w.writeCounted(address);
}

// ---- STATS ----

bool P1StatisticFix::Read(const QByteArray& packet, P1StatisticFix& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && ReadStatisticFields(r, rec);
}

void P1StatisticFix::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    WriteStatisticFields(w, *this);
}

// ---- DEV_CTL ----

bool P1CMDDevCtlChange::Read(const QByteArray& packet, P1CMDDevCtlChange& rec)
{
    ByteReader r(packet);
    if (!ReadDeviceEvent(r, rec))
        return false;
    if (rec.event == 1 || rec.event == 2)
        return r.readUInt8(rec.r) && r.readUInt8(rec.g) && r.readUInt8(rec.b) && r.readUInt8(rec.pos);
    if (rec.event == 0) {
        if (!r.readUInt8(rec.no) || !r.readUInt8(rec.min) || !r.readUInt8(rec.max))
            return false;
        rec.val = 0;
        r.readUInt8(rec.val);
    }
    return true;
}

void P1CMDDevCtlChange::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteDeviceEvent(w, *this);
    if (event == 1 || event == 2) {
        w.writeUInt16(4);
        w.writeUInt8(r);
        w.writeUInt8(g);
        w.writeUInt8(b);
        w.writeUInt8(pos);
    } else if (event == 0) {
        w.writeUInt16(4);
        w.writeUInt8(no);
        w.writeUInt8(min);
        w.writeUInt8(max);
        w.writeUInt8(val);
    } else {
        w.writeUInt16(0);
    }
}

// ---- VER ----

bool P1CMDGuiVersion::Read(const QByteArray& packet, P1CMDGuiVersion& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && ReadVersionFields(r, rec);
}

void P1CMDGuiVersion::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    WriteVersionFields(w, *this);
}

// ---- P2 forward ----

bool P1CMDP2ForwardDynVar::Read(const QByteArray& packet, P1CMDP2ForwardDynVar& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head))
        return false;
    rec.body = r.readRest();
    return true;
}

void P1CMDP2ForwardDynVar::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeBytes(body);
}

} // namespace P1Protocol
