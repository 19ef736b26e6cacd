#include "protocols/p1/p1clientcommands.h"

namespace P1Protocol {

namespace {

QByteArray UpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// Fixed-size text field: cut or padded with zero bytes.
QByteArray FixedField(const QByteArray& text, int size)
{
    QByteArray field = text.left(size);
    field.append(QByteArray(size - field.size(), '\0'));
    return field;
}

} // namespace

// ---- PING ----

bool P1Ping::Read(const QByteArray& packet, P1Ping& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head))
        return false;
    if (!ReadUInt16(data, rec.timeout))
        return true;
    if (!ReadUInt8(data, rec.flags))
        return true;
    if (!ReadString(data, rec.oper))
        return true;
    ReadString(data, rec.roles);
    return true;
}

void P1Ping::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt16(timeout, packet);
    AppendUInt8(flags, packet);
    AppendString(oper, packet);
    if (!roles.isEmpty())
        AppendString(roles, packet);
}

// ---- panel form request ----

bool P1UISetupRequest::Read(const QByteArray& packet, P1UISetupRequest& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head))
        return false;
    rec.hasReceived = packet.size() == P1HeaderSize + 4;
    rec.received = rec.hasReceived ? readUInt32LE(packet, P1HeaderSize) : 0;
    return true;
}

void P1UISetupRequest::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    if (hasReceived)
        AppendUInt32(received, packet);
}

// ---- setup apply ----

bool P1SetupApply::Read(const QByteArray& packet, P1SetupApply& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt8(data, rec.setupType);
}

void P1SetupApply::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(setupType, packet);
}

// ---- SYS_MSG ----

bool P1MSGAddress::Read(const QByteArray& packet, P1MSGAddress& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadString(data, rec.address) && ReadString(data, rec.text);
}

void P1MSGAddress::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendString(address, packet);
    AppendString(text, packet);
}

// ---- CFG ----

bool P1OperIndicatorCMD::Read(const QByteArray& packet, P1OperIndicatorCMD& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head))
        return false;
    rec.set = ReadUInt8(data, rec.indicator) ? 1 : 0;
    return true;
}

void P1OperIndicatorCMD::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    if (set)
        AppendUInt8(indicator, packet);
}

// ---- SA ----

bool P1ActivateChannel::Read(const QByteArray& packet, P1ActivateChannel& rec)
{
    QByteArray data = packet;
    rec.mode = 0;
    rec.reserved = 0;
    rec.rst = 0;
    rec.frequency.clear();
    rec.tolvan1 = rec.tolvan2 = rec.tolvan3 = 0;
    rec.payloads.fill(255);
    rec.last = 0;
    rec.newSession = false;
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.form) || !ReadUInt32(data, rec.session)
        || !ReadUInt32(data, rec.channel) || !ReadString(data, rec.caller) || !ReadString(data, rec.called))
        return false;

    if (rec.form == 1) {
        // Every part of this tail is optional: a missing one keeps its default.
        if (!ReadUInt8(data, rec.mode))
            return true;
        rec.newSession = rec.session == 0;
        const int extension = rec.mode & 7;
        if (extension == 5) {
            if (!ReadUInt8(data, rec.rst))
                return true;
            QByteArray freq;
            if (ReadBytes(data, 7, freq))
                rec.frequency = UpToZero(freq);
        } else if (extension == 7) {
            if (!ReadUInt16(data, rec.tolvan1) || !ReadUInt16(data, rec.tolvan2))
                return true;
            data.remove(0, qMin(16, data.size()));
            ReadUInt16(data, rec.tolvan3);
        }
        return true;
    }
    if (rec.form == 2) {
        QByteArray freq;
        QByteArray payloads;
        if (!ReadUInt8(data, rec.mode) || !ReadUInt16(data, rec.reserved) || !ReadUInt8(data, rec.rst)
            || !ReadBytes(data, 7, freq) || !ReadUInt16(data, rec.tolvan1) || !ReadUInt16(data, rec.tolvan2)
            || !ReadUInt16(data, rec.tolvan3) || !ReadBytes(data, 10, payloads) || !ReadUInt32(data, rec.last))
            return false;
        rec.frequency = UpToZero(freq);
        for (int i = 0; i < 10; ++i)
            rec.payloads[size_t(i)] = quint8(payloads.at(i));
        rec.newSession = rec.session == 0;
        return true;
    }
    return true;
}

void P1ActivateChannel::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(form, packet);
    AppendUInt32(session, packet);
    AppendUInt32(channel, packet);
    AppendString(caller, packet);
    AppendString(called, packet);
    if (form == 1) {
        if (mode == 0 && !ised)
            return;
        AppendUInt8(mode, packet);
        const int extension = mode & 7;
        if (extension == 5 && ised) {
            AppendUInt8(rst, packet);
            if (frequency.size() == 7)
                packet.append(frequency);
        } else if (extension == 7) {
            AppendUInt16(tolvan1, packet);
            AppendUInt16(tolvan2, packet);
            packet.append(QByteArray(16, '\0'));
            if (tolvan3 != 0)
                AppendUInt16(tolvan3, packet);
        }
    } else if (form == 2) {
        AppendUInt8(mode, packet);
        AppendUInt16(reserved, packet);
        AppendUInt8(rst, packet);
        packet.append(FixedField(frequency, 7));
        AppendUInt16(tolvan1, packet);
        AppendUInt16(tolvan2, packet);
        AppendUInt16(tolvan3, packet);
        for (quint8 p : payloads)
            AppendUInt8(p, packet);
        AppendUInt32(last, packet);
    }
}

// ---- SD ----

bool P1DeactivateChannel::Read(const QByteArray& packet, P1DeactivateChannel& rec)
{
    QByteArray data = packet;
    rec.releaseCause = 0;
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.form) || !ReadUInt32(data, rec.session))
        return false;
    ReadUInt8(data, rec.releaseCause);
    return true;
}

void P1DeactivateChannel::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(form, packet);
    AppendUInt32(session, packet);
    AppendUInt8(releaseCause, packet);
}

// ---- SP ----

bool P1ControlChannel::Read(const QByteArray& packet, P1ControlChannel& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.form) || !ReadUInt32(data, rec.session)
        || !ReadUInt16(data, rec.param))
        return false;
    if (!rec.HasValue())
        return true;

    QByteArray v;
    if (!ReadString(data, v))
        return false;

    switch (rec.param) {
    case SP_DTMF_TRANSLATE:
        return ReadUInt8(v, rec.dtmfCode) && ReadUInt8(v, rec.dtmfMode) && ReadUInt16(v, rec.dtmfDuration);
    case SP_TANGENTA:
    case SP_RADIO_POWER:
    case SP_RADIO_QUALITY:
    case SP_RADIO_SELF:
    case SP_RADIO_FLAGS_10:
    case SP_RADIO_RS:
        return ReadUInt8(v, rec.radioFlags);
    case SP_RADIO_MODIFY:
        return ReadUInt32(v, rec.radioChan) && ReadFloat(v, rec.radioFreq);
    case SP_MEDIA_MODIFY:
        return ReadUInt8(v, rec.mediaFlags);
    case SP_REFER:
        return ReadString(v, rec.forwardAddr);
    case SP_VOICE_LEVEL:
        return ReadFloat(v, rec.playLevel) && ReadFloat(v, rec.talkLevel);
    case SP_RADIO_RESERVE:
        return ReadUInt8(v, rec.intf) && ReadUInt8(v, rec.chan);
    case SP_RADIO_SELCAL:
        return ReadUInt8(v, rec.radioFlags) && ReadString(v, rec.forwardAddr);
    case SP_FILE_OPERATION:
        return ReadString(v, rec.fileName);
    case SP_FILE_SEEK:
        return ReadUInt32(v, rec.filePos);
    case SP_RADIO_SQL:
    case SP_RADIO_RTE:
        return ReadUInt8(v, rec.mode);
    case SP_RADIO_STANDBY:
        return ReadUInt8(v, rec.standby);
    case SP_BUTTON_RGB:
        if (!ReadUInt8(v, rec.red) || !ReadUInt8(v, rec.green) || !ReadUInt8(v, rec.blue))
            return false;
        rec.button = 0;
        ReadUInt8(v, rec.button);
        return true;
    case SP_ENCODER_VALUE:
    case SP_ENCODER_VALUE_SHOW:
        return ReadUInt8(v, rec.encoder) && ReadUInt8(v, rec.encoderValue[0]) && ReadUInt8(v, rec.encoderValue[1])
            && ReadUInt8(v, rec.encoderValue[2]);
    case SP_MUTE:
        return true;
    case SP_VAD:
        return ReadUInt8(v, rec.vadFlags) && ReadUInt16(v, rec.vadParam1) && ReadUInt16(v, rec.vadParam2)
            && ReadUInt8(v, rec.vadParam3) && ReadUInt8(v, rec.vadParam4);
    case SP_PCM: {
        if (!ReadUInt8(v, rec.pcmOn))
            return false;
        quint16 duration = 20;
        ReadUInt16(v, duration);
        rec.pcmDuration = qBound<quint16>(20, duration, 2000);
        return true;
    }
    case SP_MSG:
        return ReadString(v, rec.msg);
    case SP_ECHO:
        return ReadUInt8(v, rec.echoMode);
    default:
        return true;
    }
}

void P1ControlChannel::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(form, packet);
    AppendUInt32(session, packet);
    AppendUInt16(param, packet);
    if (!HasValue())
        return;

    QByteArray v;
    switch (param) {
    case SP_DTMF_TRANSLATE:
        AppendUInt8(dtmfCode, v);
        AppendUInt8(dtmfMode, v);
        AppendUInt16(dtmfDuration, v);
        break;
    case SP_TANGENTA:
    case SP_RADIO_POWER:
    case SP_RADIO_QUALITY:
    case SP_RADIO_SELF:
    case SP_RADIO_FLAGS_10:
    case SP_RADIO_RS:
        AppendUInt8(radioFlags, v);
        break;
    case SP_RADIO_MODIFY:
        AppendUInt32(radioChan, v);
        AppendFloat(radioFreq, v);
        break;
    case SP_MEDIA_MODIFY:
        AppendUInt8(mediaFlags, v);
        break;
    case SP_REFER:
        AppendString(forwardAddr, v);
        break;
    case SP_VOICE_LEVEL:
        AppendFloat(playLevel, v);
        AppendFloat(talkLevel, v);
        break;
    case SP_RADIO_RESERVE:
        AppendUInt8(intf, v);
        AppendUInt8(chan, v);
        break;
    case SP_RADIO_SELCAL:
        AppendUInt8(radioFlags, v);
        AppendString(forwardAddr, v);
        break;
    case SP_FILE_OPERATION:
        AppendString(fileName, v);
        break;
    case SP_FILE_SEEK:
        AppendUInt32(filePos, v);
        break;
    case SP_RADIO_SQL:
    case SP_RADIO_RTE:
        AppendUInt8(mode, v);
        break;
    case SP_RADIO_STANDBY:
        AppendUInt8(standby, v);
        break;
    case SP_BUTTON_RGB:
        AppendUInt8(red, v);
        AppendUInt8(green, v);
        AppendUInt8(blue, v);
        AppendUInt8(button, v);
        break;
    case SP_ENCODER_VALUE:
    case SP_ENCODER_VALUE_SHOW:
        AppendUInt8(encoder, v);
        for (quint8 b : encoderValue)
            AppendUInt8(b, v);
        break;
    case SP_MUTE:
        break;
    case SP_VAD:
        AppendUInt8(vadFlags, v);
        AppendUInt16(vadParam1, v);
        AppendUInt16(vadParam2, v);
        AppendUInt8(vadParam3, v);
        AppendUInt8(vadParam4, v);
        break;
    case SP_PCM:
        AppendUInt8(pcmOn, v);
        AppendUInt16(pcmDuration, v);
        break;
    case SP_MSG:
        AppendString(msg, v);
        break;
    case SP_ECHO:
        AppendUInt8(echoMode, v);
        break;
    default:
        break;
    }
    AppendString(v, packet);
}

// ---- MUX ----

bool P1MuxChannel::Read(const QByteArray& packet, P1MuxChannel& rec)
{
    QByteArray data = packet;
    rec.entries.clear();
    rec.operation = 0;
    rec.listen.clear();
    rec.talk.clear();
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.form) || !ReadUInt32(data, rec.session))
        return false;
    if (rec.form == 2) {
        quint16 count = 0;
        if (!ReadUInt16(data, count))
            return false;
        for (int i = 0; i < count; ++i) {
            P1MuxEntry entry;
            if (!ReadUInt32(data, entry.session) || !ReadFloat(data, entry.gain))
                return false;
            rec.entries.append(entry);
        }
        ReadUInt8(data, rec.operation);
        return true;
    }
    if (rec.form == 1)
        return ReadUInt8(data, rec.levelA) && ReadUInt8(data, rec.levelB) && ReadIdList(data, rec.listen)
            && ReadIdList(data, rec.talk);
    return true;
}

void P1MuxChannel::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(form, packet);
    AppendUInt32(session, packet);
    if (form == 2) {
        const int count = entries.size() & 0xFFFF;
        AppendUInt16(quint16(count), packet);
        for (int i = 0; i < count; ++i) {
            AppendUInt32(entries.at(i).session, packet);
            AppendFloat(entries.at(i).gain, packet);
        }
        if (operation == 1 || operation == 2)
            AppendUInt8(operation, packet);
    } else if (form == 1) {
        AppendUInt8(levelA, packet);
        AppendUInt8(levelB, packet);
        AppendIdList(listen, packet);
        AppendIdList(talk, packet);
    }
}

// ---- RADIO_INFO ----

bool P1CMDRadioInfo::Read(const QByteArray& packet, P1CMDRadioInfo& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt8(data, rec.radioFlags) && ReadFloat(data, rec.frequency)
        && ReadUInt16(data, rec.port) && ReadString(data, rec.address);
}

void P1CMDRadioInfo::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(radioFlags, packet);
    AppendFloat(frequency, packet);
    AppendUInt16(port, packet);
    AppendString(address, packet);
}

// ---- STATS ----

bool P1StatisticFix::Read(const QByteArray& packet, P1StatisticFix& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt32(data, rec.chan_id) && ReadUInt8(data, rec.flags)
        && ReadUInt64(data, rec.start) && ReadUInt32(data, rec.dur) && ReadString(data, rec.button)
        && ReadString(data, rec.called);
}

void P1StatisticFix::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt32(chan_id, packet);
    AppendUInt8(flags, packet);
    AppendUInt64(start, packet);
    AppendUInt32(dur, packet);
    AppendString(button, packet);
    AppendString(called, packet);
}

// ---- DEV_CTL ----

bool P1CMDDevCtlChange::Read(const QByteArray& packet, P1CMDDevCtlChange& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head) || !ReadString(data, rec.device) || !ReadUInt8(data, rec.event)
        || !ReadUInt16(data, rec.count))
        return false;
    if (rec.event == 1 || rec.event == 2)
        return ReadUInt8(data, rec.r) && ReadUInt8(data, rec.g) && ReadUInt8(data, rec.b) && ReadUInt8(data, rec.pos);
    if (rec.event == 0) {
        if (!ReadUInt8(data, rec.no) || !ReadUInt8(data, rec.min) || !ReadUInt8(data, rec.max))
            return false;
        rec.val = 0;
        ReadUInt8(data, rec.val);
    }
    return true;
}

void P1CMDDevCtlChange::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendString(device, packet);
    AppendUInt8(event, packet);
    if (event == 1 || event == 2) {
        AppendUInt16(4, packet);
        AppendUInt8(r, packet);
        AppendUInt8(g, packet);
        AppendUInt8(b, packet);
        AppendUInt8(pos, packet);
    } else if (event == 0) {
        AppendUInt16(4, packet);
        AppendUInt8(no, packet);
        AppendUInt8(min, packet);
        AppendUInt8(max, packet);
        AppendUInt8(val, packet);
    } else {
        AppendUInt16(0, packet);
    }
}

// ---- VER ----

bool P1CMDGuiVersion::Read(const QByteArray& packet, P1CMDGuiVersion& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt8(data, rec.major) && ReadUInt8(data, rec.minor)
        && ReadUInt8(data, rec.patch) && ReadUInt16(data, rec.build) && ReadUInt8(data, rec.is64bit)
        && ReadUInt8(data, rec.debug) && ReadUInt8(data, rec.status);
}

void P1CMDGuiVersion::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(major, packet);
    AppendUInt8(minor, packet);
    AppendUInt8(patch, packet);
    AppendUInt16(build, packet);
    AppendUInt8(is64bit, packet);
    AppendUInt8(debug, packet);
    AppendUInt8(status, packet);
}

// ---- P2 forward ----

bool P1CMDP2ForwardDynVar::Read(const QByteArray& packet, P1CMDP2ForwardDynVar& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head))
        return false;
    rec.body = data;
    return true;
}

void P1CMDP2ForwardDynVar::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    packet.append(body);
}

} // namespace P1Protocol
