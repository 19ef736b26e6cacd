#include "protocols/p1/p1servermessages.h"

namespace P1Protocol {

// ---- result ----

bool P1Result::Read(const QByteArray& packet, P1Result& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head) || !ReadUInt32(data, rec.result))
        return false;
    rec.text = data;
    return true;
}

void P1Result::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt32(result, packet);
    packet.append(text);
}

// ---- panel form chunk ----

bool P1UISetupChunk::Read(const QByteArray& packet, P1UISetupChunk& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head) || !ReadUInt32(data, rec.chunkNumber) || !ReadUInt32(data, rec.chunkCount)
        || !ReadUInt32(data, rec.totalSize))
        return false;
    rec.data = data;
    return true;
}

void P1UISetupChunk::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt32(chunkNumber, packet);
    AppendUInt32(chunkCount, packet);
    AppendUInt32(totalSize, packet);
    packet.append(data);
}

// ---- configure operation ----

bool P1ConfigureOperation::Read(const QByteArray& packet, P1ConfigureOperation& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt8(data, rec.setupType) && ReadUInt8(data, rec.status);
}

void P1ConfigureOperation::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(setupType, packet);
    AppendUInt8(status, packet);
}

// ---- address status ----

bool P1StatusAddress::Read(const QByteArray& packet, P1StatusAddress& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head) || !ReadString(data, rec.address) || !ReadUInt8(data, rec.status))
        return false;
    for (QByteArray& text : rec.texts)
        if (!ReadString(data, text))
            return false;
    return true;
}

void P1StatusAddress::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendString(address, packet);
    AppendUInt8(status, packet);
    for (const QByteArray& text : texts)
        AppendString(text, packet);
}

// ---- network status ----

bool P1MSGNetworkStatus::Read(const QByteArray& packet, P1MSGNetworkStatus& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadString(data, rec.hwAddress) && ReadString(data, rec.name)
        && ReadUInt8(data, rec.flags);
}

void P1MSGNetworkStatus::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendString(hwAddress, packet);
    AppendString(name, packet);
    AppendUInt8(flags, packet);
}

// ---- session status ----

bool P1StatusChannel::Read(const QByteArray& packet, P1StatusChannel& rec)
{
    QByteArray data = packet;
    rec.listen.clear();
    rec.talk.clear();
    rec.mixer.clear();
    rec.hasMode = false;
    rec.mode = 0;
    rec.list1.fill(255);
    rec.list2.fill(255);
    rec.value1 = rec.value2 = 0;
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.form) || !ReadUInt32(data, rec.session)
        || !ReadUInt32(data, rec.channel) || !ReadUInt8(data, rec.mediaStatus) || !ReadString(data, rec.me, true)
        || !ReadUInt8(data, rec.sigStatus) || !ReadUInt8(data, rec.cause) || !ReadString(data, rec.caller)
        || !ReadString(data, rec.called))
        return false;

    if (rec.form != 2)
        return ReadIdList(data, rec.listen) && ReadIdList(data, rec.talk);

    quint16 count = 0;
    if (!ReadUInt16(data, count))
        return false;
    for (int i = 0; i < count; ++i) {
        P1MuxEntry entry;
        if (!ReadUInt32(data, entry.session) || !ReadFloat(data, entry.gain))
            return false;
        rec.mixer.append(entry);
    }
    // Everything after the entries is optional; no mode byte means the session has no mode.
    if (!ReadUInt8(data, rec.mode))
        return true;
    rec.hasMode = true;
    QByteArray l1, l2;
    if (ReadBytes(data, 10, l1)) {
        for (int i = 0; i < 10; ++i)
            rec.list1[size_t(i)] = quint8(l1.at(i));
        if (ReadBytes(data, 10, l2)) {
            for (int i = 0; i < 10; ++i)
                rec.list2[size_t(i)] = quint8(l2.at(i));
            if (ReadUInt32(data, rec.value1))
                ReadUInt32(data, rec.value2);
        }
    }
    return true;
}

void P1StatusChannel::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(form, packet);
    AppendUInt32(session, packet);
    AppendUInt32(channel, packet);
    AppendUInt8(mediaStatus, packet);
    AppendString(me, packet, true);
    AppendUInt8(sigStatus, packet);
    AppendUInt8(cause, packet);
    AppendString(caller, packet);
    AppendString(called, packet);
    if (form != 2) {
        AppendIdList(listen, packet);
        AppendIdList(talk, packet);
        return;
    }
    const int count = mixer.size() & 0xFFFF;
    AppendUInt16(quint16(count), packet);
    for (int i = 0; i < count; ++i) {
        AppendUInt32(mixer.at(i).session, packet);
        AppendFloat(mixer.at(i).gain, packet);
    }
    if (!hasMode)
        return;
    AppendUInt8(mode, packet);
    for (quint8 v : list1)
        AppendUInt8(v, packet);
    for (quint8 v : list2)
        AppendUInt8(v, packet);
    AppendUInt32(value1, packet);
    AppendUInt32(value2, packet);
}

// ---- session information ----

bool P1InfoChannel::Read(const QByteArray& packet, P1InfoChannel& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.form) || !ReadUInt32(data, rec.session)
        || !ReadUInt16(data, rec.kind))
        return false;
    if (!rec.HasValue())
        return true;

    QByteArray v;
    if (!ReadString(data, v))
        return false;

    switch (rec.kind) {
    case INFO_DTMF:
        return ReadUInt8(v, rec.dtmf) && ReadUInt8(v, rec.dtmfMode) && ReadUInt16(v, rec.dtmfDur);
    case INFO_RADIO_FLAGS:
        if (!ReadUInt8(v, rec.radioFlags))
            return false;
        if (rec.form != 2) {
            rec.radioFlags2 = 1;
            rec.li = 0;
            return true;
        }
        return ReadUInt8(v, rec.radioFlags2) && ReadUInt16(v, rec.li);
    case INFO_RADIO_INFO:
        return ReadUInt32(v, rec.ch) && ReadFloat(v, rec.frq) && ReadUInt8(v, rec.sql) && ReadUInt8(v, rec.rte);
    case INFO_RADIO_QUALITY:
        return ReadFloat(v, rec.q);
    case INFO_PLAYER:
        return ReadUInt8(v, rec.playerFlags);
    case INFO_HOLD:
        return ReadUInt8(v, rec.hold);
    case INFO_MEDIA_POWER:
        return ReadFloat(v, rec.plr) && ReadFloat(v, rec.tlr);
    case INFO_GW_RC:
        return ReadUInt8(v, rec.rcIntf) && ReadUInt8(v, rec.rcChan);
    case INFO_RADIO_SELCAL:
        return ReadString(v, rec.callid);
    case INFO_FILE:
        return ReadUInt32(v, rec.fileSize) && ReadUInt8(v, rec.fileOperation) && ReadString(v, rec.fileName);
    case INFO_STANDBY:
        return ReadUInt8(v, rec.standbyC) && ReadUInt8(v, rec.standbyGrp);
    case INFO_BUTTON_SET: {
        quint8 k = 0;
        return ReadUInt8(v, k) && ReadBytes(v, 2 * k, rec.buttonEntries);
    }
    case INFO_ENCODER_SET: {
        quint8 k = 0;
        return ReadUInt8(v, k) && ReadBytes(v, 3 * k, rec.encoderEntries);
    }
    case INFO_BUTTON_STATUS:
        if (!ReadUInt8(v, rec.buttonId) || !ReadUInt8(v, rec.buttonFlags))
            return false;
        rec.colourPresent = ReadUInt8(v, rec.r) && ReadUInt8(v, rec.g) && ReadUInt8(v, rec.b);
        return true;
    case INFO_ENCODER_STATUS:
        for (quint8& b : rec.encoderStatus)
            if (!ReadUInt8(v, b))
                return false;
        return true;
    case INFO_POWER_STATUS:
        return ReadUInt8(v, rec.powerInd);
    case INFO_DISPLAY_STATUS:
        return ReadUInt8(v, rec.displayInd);
    case INFO_DEV_PLACE_STATUS:
        return ReadUInt8(v, rec.placeInd);
    case INFO_ENCODER_CLICK:
        return ReadUInt8(v, rec.encoderClick);
    case INFO_MUTE_CLICK:
        return ReadUInt8(v, rec.muteClick);
    case INFO_VAD:
        return ReadUInt8(v, rec.vad);
    case INFO_REFER_STATUS:
        return ReadUInt8(v, rec.referState) && ReadString(v, rec.referAddr) && ReadString(v, rec.referDesc);
    case INFO_PCM_VOICE:
        return ReadString(v, rec.voice);
    case INFO_TOLVAN_USER:
        if (!ReadString(v, rec.tolvanRef) || !ReadUInt16(v, rec.tolvanId))
            return false;
        rec.tolvanProtocolPresent = ReadUInt8(v, rec.tolvanProtocol) && ReadUInt16(v, rec.tolvanPort);
        return true;
    case INFO_MSG:
        return ReadString(v, rec.msg);
    default:
        return true;
    }
}

void P1InfoChannel::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(form, packet);
    AppendUInt32(session, packet);
    AppendUInt16(kind, packet);
    if (!HasValue())
        return;

    QByteArray v;
    switch (kind) {
    case INFO_DTMF:
        AppendUInt8(dtmf, v);
        AppendUInt8(dtmfMode, v);
        AppendUInt16(dtmfDur, v);
        break;
    case INFO_RADIO_FLAGS:
        AppendUInt8(radioFlags, v);
        if (form == 2) {
            AppendUInt8(radioFlags2, v);
            AppendUInt16(li, v);
        }
        break;
    case INFO_RADIO_INFO:
        AppendUInt32(ch, v);
        AppendFloat(frq, v);
        AppendUInt8(sql, v);
        AppendUInt8(rte, v);
        break;
    case INFO_RADIO_QUALITY:
        AppendFloat(q, v);
        break;
    case INFO_PLAYER:
        AppendUInt8(playerFlags, v);
        break;
    case INFO_HOLD:
        AppendUInt8(hold, v);
        break;
    case INFO_MEDIA_POWER:
        AppendFloat(plr, v);
        AppendFloat(tlr, v);
        break;
    case INFO_GW_RC:
        AppendUInt8(rcIntf, v);
        AppendUInt8(rcChan, v);
        break;
    case INFO_RADIO_SELCAL:
        AppendString(callid, v);
        break;
    case INFO_FILE:
        AppendUInt32(fileSize, v);
        AppendUInt8(fileOperation, v);
        AppendString(fileName, v);
        break;
    case INFO_STANDBY:
        AppendUInt8(standbyC, v);
        AppendUInt8(standbyGrp, v);
        break;
    case INFO_BUTTON_SET: {
        const int k = qMin(buttonEntries.size() / 2, 255);
        AppendUInt8(quint8(k), v);
        v.append(buttonEntries.left(2 * k));
        break;
    }
    case INFO_ENCODER_SET: {
        const int k = qMin(encoderEntries.size() / 3, 255);
        AppendUInt8(quint8(k), v);
        v.append(encoderEntries.left(3 * k));
        break;
    }
    case INFO_BUTTON_STATUS:
        AppendUInt8(buttonId, v);
        AppendUInt8(buttonFlags, v);
        if (colourPresent) {
            AppendUInt8(r, v);
            AppendUInt8(g, v);
            AppendUInt8(b, v);
        }
        break;
    case INFO_ENCODER_STATUS:
        for (quint8 b : encoderStatus)
            AppendUInt8(b, v);
        break;
    case INFO_POWER_STATUS:
        AppendUInt8(powerInd, v);
        break;
    case INFO_DISPLAY_STATUS:
        AppendUInt8(displayInd, v);
        break;
    case INFO_DEV_PLACE_STATUS:
        AppendUInt8(placeInd, v);
        break;
    case INFO_ENCODER_CLICK:
        AppendUInt8(encoderClick, v);
        break;
    case INFO_MUTE_CLICK:
        AppendUInt8(muteClick, v);
        break;
    case INFO_VAD:
        AppendUInt8(vad, v);
        break;
    case INFO_REFER_STATUS:
        AppendUInt8(referState, v);
        AppendString(referAddr, v);
        AppendString(referDesc, v);
        break;
    case INFO_PCM_VOICE:
        AppendString(voice, v);
        break;
    case INFO_TOLVAN_USER:
        AppendString(tolvanRef, v);
        AppendUInt16(tolvanId, v);
        if (tolvanProtocolPresent) {
            AppendUInt8(tolvanProtocol, v);
            AppendUInt16(tolvanPort, v);
        }
        break;
    case INFO_MSG:
        AppendString(msg, v);
        break;
    default:
        break;
    }
    AppendString(v, packet);
}

// ---- device control status and info ----

bool P1MSGDevCtlStatus::Read(const QByteArray& packet, P1MSGDevCtlStatus& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt8(data, rec.status) && ReadString(data, rec.device);
}

void P1MSGDevCtlStatus::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(status, packet);
    AppendString(device, packet);
}

bool P1MSGDevCtlInfo::Read(const QByteArray& packet, P1MSGDevCtlInfo& rec)
{
    QByteArray data = packet;
    rec.values.clear();
    if (!ReadHeader(data, rec.head) || !ReadString(data, rec.device) || !ReadUInt8(data, rec.event)
        || !ReadUInt16(data, rec.count))
        return false;
    switch (rec.event) {
    case 0:
        if (!ReadBytes(data, 4, rec.values))
            return false;
        if (!data.isEmpty())
            rec.values.append(data.at(0));
        return true;
    case 1:
        return ReadBytes(data, 4, rec.values);
    case 2:
        return ReadBytes(data, 1, rec.values);
    default:
        return true;
    }
}

void P1MSGDevCtlInfo::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendString(device, packet);
    AppendUInt8(event, packet);
    AppendString(values, packet);
}

// ---- GUI status indicator ----

bool P1MSGGuiStatusIndicator::Read(const QByteArray& packet, P1MSGGuiStatusIndicator& rec)
{
    QByteArray data = packet;
    rec.text2.clear();
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.kind) || !ReadString(data, rec.text))
        return false;
    ReadString(data, rec.text2);
    return true;
}

void P1MSGGuiStatusIndicator::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(kind, packet);
    AppendString(text, packet);
    if (!text2.isEmpty())
        AppendString(text2, packet);
}

// ---- GUI status ----

bool P1MSGGuiStatus::Read(const QByteArray& packet, P1MSGGuiStatus& rec)
{
    QByteArray data = packet;
    rec.roles.clear();
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.status) || !ReadString(data, rec.oper))
        return false;
    ReadString(data, rec.roles);
    return true;
}

void P1MSGGuiStatus::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(status, packet);
    AppendString(oper, packet);
    if (!roles.isEmpty())
        AppendString(roles, packet);
}

} // namespace P1Protocol
