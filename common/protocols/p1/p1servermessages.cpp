/*
 * Turns the records of the terminal server into packet bytes and back. A Read walks a ByteReader
 * over the packet in wire order and stops at the first required field that is not there, so after
 * false the fields before it have already been overwritten. The matching Write puts the fields in
 * the same order, and a field added to one side needs the same place in the other. Optional fields
 * stand at the end of their packet or block, where their absence is noticed as running out of
 * bytes. Session information goes through a separate value block, whose layout depends on the
 * kind.
 */
#include "protocols/p1/p1servermessages.h"

#include "protocols/p1/p1recordfields.h"

namespace P1Protocol {

// ---- result ----

bool P1Result::Read(const QByteArray& packet, P1Result& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head) || !r.readUInt32(rec.result))
        return false;
    // No count guards the text, so a packet that ends right after the result code is still a good
    // result.
    rec.text = r.readRest();
    return true;
}

void P1Result::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt32(result);
    w.writeBytes(text);
}

// ---- panel form chunk ----

bool P1UISetupChunk::Read(const QByteArray& packet, P1UISetupChunk& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head) || !r.readUInt32(rec.chunkNumber) || !r.readUInt32(rec.chunkCount)
        || !r.readUInt32(rec.totalSize))
        return false;
    // Whatever follows the three numbers is the chunk's data. The numbers are passed on as sent
    // and are not compared with each other or with the data's size.
    rec.data = r.readRest();
    return true;
}

void P1UISetupChunk::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt32(chunkNumber);
    w.writeUInt32(chunkCount);
    w.writeUInt32(totalSize);
    w.writeBytes(data);
}

// ---- configure operation ----

bool P1ConfigureOperation::Read(const QByteArray& packet, P1ConfigureOperation& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readUInt8(rec.setupType) && r.readUInt8(rec.status);
}

void P1ConfigureOperation::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(setupType);
    w.writeUInt8(status);
}

// ---- address status ----

bool P1StatusAddress::Read(const QByteArray& packet, P1StatusAddress& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head) || !r.readCounted(rec.address) || !r.readUInt8(rec.status))
        return false;
    // All four texts are required, and they are known only by their position, so a packet that
    // carries just three fails here with those three already stored.
    for (QByteArray& text : rec.texts)
        if (!r.readCounted(text))
            return false;
    return true;
}

void P1StatusAddress::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeCounted(address);
    w.writeUInt8(status);
    // Empty texts are written too, each as a bare count: leaving one out would shift the later
    // texts and make Read fail.
    for (const QByteArray& text : texts)
        w.writeCounted(text);
}

// ---- network status ----

bool P1MSGNetworkStatus::Read(const QByteArray& packet, P1MSGNetworkStatus& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readCounted(rec.hwAddress) && r.readCounted(rec.name)
        && r.readUInt8(rec.flags);
}

void P1MSGNetworkStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeCounted(hwAddress);
    w.writeCounted(name);
    w.writeUInt8(flags);
}

// ---- session status ----

bool P1StatusChannel::Read(const QByteArray& packet, P1StatusChannel& rec)
{
    ByteReader r(packet);
    // A record may be reused, so everything that this packet might not carry is reset before
    // reading. ReadMuxEntries appends, and without the clear a second status would add its entries
    // to those of the first.
    rec.listen.clear();
    rec.talk.clear();
    rec.mixer.clear();
    rec.hasMode = false;
    rec.mode = 0;
    rec.list1.fill(255);
    rec.list2.fill(255);
    rec.value1 = rec.value2 = 0;
    if (!ReadSessionHead(r, rec) || !r.readUInt32(rec.channel) || !r.readUInt8(rec.mediaStatus)
        || !r.readCounted(rec.me, CountSize::OneByte) || !r.readUInt8(rec.sigStatus) || !r.readUInt8(rec.cause)
        || !r.readCounted(rec.caller) || !r.readCounted(rec.called))
        return false;

    // The lists end the record for any form but 2, and here both must be present; the mixer stays
    // empty and hasMode false from the reset above.
    if (rec.form != 2)
        return r.readIdList(rec.listen) && r.readIdList(rec.talk);

    if (!ReadMuxEntries(r, rec.mixer))
        return false;
    // Everything after the entries is optional; no mode byte means the session has no mode.
    if (!r.readUInt8(rec.mode))
        return true;
    // Set as soon as the mode byte is there, even if the packet ends before the lists or the two
    // values.
    rec.hasMode = true;
    // A list cut by the packet's end keeps what came; its missing bytes stay 255 (unused).
    for (auto* list : {&rec.list1, &rec.list2})
        for (quint8& b : *list)
            if (!r.readUInt8(b))
                return true;
    // The second value is tried only after the first came. Either may be missing and the record
    // still counts as read.
    if (r.readUInt32(rec.value1))
        r.readUInt32(rec.value2);
    return true;
}

void P1StatusChannel::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteSessionHead(w, *this);
    w.writeUInt32(channel);
    w.writeUInt8(mediaStatus);
    w.writeCounted(me, CountSize::OneByte);
    w.writeUInt8(sigStatus);
    w.writeUInt8(cause);
    w.writeCounted(caller);
    w.writeCounted(called);
    // The same test as in Read picks one of the two layouts. The lists not chosen are dropped
    // silently, so a mixer filled in a form 1 record does not travel.
    if (form != 2) {
        w.writeIdList(listen);
        w.writeIdList(talk);
        return;
    }
    WriteMuxEntries(w, mixer);
    // The tail always travels; a session without a mode sends mode 0.
    w.writeUInt8(hasMode ? mode : quint8(0));
    // The lists go as ten raw bytes each, without a count, because Read takes their length from
    // the arrays. Mode, lists and the two values make a tail of 1 + 10 + 10 + 4 + 4 = 29 bytes. A
    // record sent without a mode therefore reads back with hasMode true and mode 0.
    w.writeBytes(list1);
    w.writeBytes(list2);
    w.writeUInt32(value1);
    w.writeUInt32(value2);
}

// ---- session information ----

bool P1InfoChannel::Read(const QByteArray& packet, P1InfoChannel& rec)
{
    // This r is the packet's reader; the colour field of the same name is reached as rec.r.
    ByteReader r(packet);
    QByteArray block;
    if (!ReadKindAndBlock(r, rec, rec.kind, block))
        return false;

    // A second reader over the block alone keeps a kind's values within their counted size: a
    // short block fails even if more packet bytes follow, and surplus bytes at the block's end are
    // ignored.
    ByteReader v(block);
    switch (rec.kind) {
    case INFO_DTMF:
        return v.readUInt8(rec.dtmf) && v.readUInt8(rec.dtmfMode) && v.readUInt16(rec.dtmfDur);
    case INFO_RADIO_FLAGS:
        if (!v.readUInt8(rec.radioFlags))
            return false;
        // Other forms carry only the first flags byte. The other two fields take their defaults,
        // so a reused record does not keep values from an earlier form 2 report.
        if (rec.form != 2) {
            rec.radioFlags2 = 1;
            rec.li = 0;
            return true;
        }
        return v.readUInt8(rec.radioFlags2) && v.readUInt16(rec.li);
    case INFO_RADIO_INFO:
        return v.readUInt32(rec.ch) && v.readFloat(rec.frq) && v.readUInt8(rec.sql) && v.readUInt8(rec.rte);
    case INFO_RADIO_QUALITY:
        return v.readFloat(rec.q);
    case INFO_PLAYER:
        return v.readUInt8(rec.playerFlags);
    case INFO_HOLD:
        return v.readUInt8(rec.hold);
    case INFO_MEDIA_POWER:
        return v.readFloat(rec.plr) && v.readFloat(rec.tlr);
    case INFO_GW_RC:
        return v.readUInt8(rec.rcIntf) && v.readUInt8(rec.rcChan);
    case INFO_RADIO_SELCAL:
        return v.readCounted(rec.callid);
    case INFO_FILE:
        return v.readUInt32(rec.fileSize) && v.readUInt8(rec.fileOperation) && v.readCounted(rec.fileName);
    case INFO_STANDBY:
        return v.readUInt8(rec.standbyC) && v.readUInt8(rec.standbyGrp);
    // The count is in entries, not bytes, and && makes sure it is read before 2 * k is worked out:
    // a count of 3 takes 6 bytes.
    case INFO_BUTTON_SET: {
        quint8 k = 0;
        return v.readUInt8(k) && v.readBytes(2 * k, rec.buttonEntries);
    }
    // As with the buttons, but three bytes per entry: a count of 3 takes 9 bytes, and the largest
    // count, 255, takes 765.
    case INFO_ENCODER_SET: {
        quint8 k = 0;
        return v.readUInt8(k) && v.readBytes(3 * k, rec.encoderEntries);
    }
    case INFO_BUTTON_STATUS:
        if (!v.readUInt8(rec.buttonId) || !v.readUInt8(rec.buttonFlags))
            return false;
        // The colour comes whole or not at all; one or two of its bytes make the record unreadable.
        rec.colourPresent = !v.atEnd();
        // Without a colour the record's r, g and b keep their former values, so look at
        // colourPresent before using them.
        return !rec.colourPresent || (v.readUInt8(rec.r) && v.readUInt8(rec.g) && v.readUInt8(rec.b));
    case INFO_ENCODER_STATUS:
        for (quint8& b : rec.encoderStatus)
            if (!v.readUInt8(b))
                return false;
        return true;
    case INFO_POWER_STATUS:
        return v.readUInt8(rec.powerInd);
    case INFO_DISPLAY_STATUS:
        return v.readUInt8(rec.displayInd);
    case INFO_DEV_PLACE_STATUS:
        return v.readUInt8(rec.placeInd);
    case INFO_ENCODER_CLICK:
        return v.readUInt8(rec.encoderClick);
    case INFO_MUTE_CLICK:
        return v.readUInt8(rec.muteClick);
    case INFO_VAD:
        return v.readUInt8(rec.vad);
    case INFO_REFER_STATUS:
        return v.readUInt8(rec.referState) && v.readCounted(rec.referAddr) && v.readCounted(rec.referDesc);
    case INFO_PCM_VOICE:
        return v.readCounted(rec.voice);
    case INFO_TOLVAN_USER:
        if (!v.readCounted(rec.tolvanRef) || !v.readUInt16(rec.tolvanId))
            return false;
        // Protocol and port are an optional pair, and the flag is true only if both came. A block
        // that ends after the protocol byte is still accepted with the flag false, so check the
        // flag before using either value.
        rec.tolvanProtocolPresent = v.readUInt8(rec.tolvanProtocol) && v.readUInt16(rec.tolvanPort);
        return true;
    case INFO_MSG:
        return v.readCounted(rec.msg);
    // A kind without a case is no error: the caller still gets head, form, session and kind.
    default:
        return true;
    }
}

void P1InfoChannel::Write(QByteArray& packet) const
{
    // The values are gathered in their own array first, because their count goes out ahead of them
    // and is known only when the block is complete.
    QByteArray block;
    ByteWriter v(block);
    switch (kind) {
    case INFO_DTMF:
        v.writeUInt8(dtmf);
        v.writeUInt8(dtmfMode);
        v.writeUInt16(dtmfDur);
        break;
    case INFO_RADIO_FLAGS:
        v.writeUInt8(radioFlags);
        // Only form 2 has these two fields; Read fills in 1 and 0 for the other forms.
        if (form == 2) {
            v.writeUInt8(radioFlags2);
            v.writeUInt16(li);
        }
        break;
    case INFO_RADIO_INFO:
        v.writeUInt32(ch);
        v.writeFloat(frq);
        v.writeUInt8(sql);
        v.writeUInt8(rte);
        break;
    case INFO_RADIO_QUALITY:
        v.writeFloat(q);
        break;
    case INFO_PLAYER:
        v.writeUInt8(playerFlags);
        break;
    case INFO_HOLD:
        v.writeUInt8(hold);
        break;
    case INFO_MEDIA_POWER:
        v.writeFloat(plr);
        v.writeFloat(tlr);
        break;
    case INFO_GW_RC:
        v.writeUInt8(rcIntf);
        v.writeUInt8(rcChan);
        break;
    case INFO_RADIO_SELCAL:
        v.writeCounted(callid);
        break;
    case INFO_FILE:
        v.writeUInt32(fileSize);
        v.writeUInt8(fileOperation);
        v.writeCounted(fileName);
        break;
    case INFO_STANDBY:
        v.writeUInt8(standbyC);
        v.writeUInt8(standbyGrp);
        break;
    case INFO_BUTTON_SET: {
        // The count must fit one byte, so entries past the 255th are dropped, and so is an
        // incomplete last one: 5 bytes give k = 2, and 4 bytes are written.
        const int k = qMin(buttonEntries.size() / 2, 255);
        v.writeUInt8(quint8(k));
        v.writeBytes(buttonEntries.left(2 * k));
        break;
    }
    case INFO_ENCODER_SET: {
        // The same limits with three bytes per entry: 8 bytes give k = 2, and 6 bytes are written.
        const int k = qMin(encoderEntries.size() / 3, 255);
        v.writeUInt8(quint8(k));
        v.writeBytes(encoderEntries.left(3 * k));
        break;
    }
    case INFO_BUTTON_STATUS:
        v.writeUInt8(buttonId);
        v.writeUInt8(buttonFlags);
        // All three bytes or none, since Read takes any byte after the flags as the start of a
        // whole colour.
        if (colourPresent) {
            v.writeUInt8(r);
            v.writeUInt8(g);
            v.writeUInt8(b);
        }
        break;
    case INFO_ENCODER_STATUS:
        v.writeBytes(encoderStatus);
        break;
    case INFO_POWER_STATUS:
        v.writeUInt8(powerInd);
        break;
    case INFO_DISPLAY_STATUS:
        v.writeUInt8(displayInd);
        break;
    case INFO_DEV_PLACE_STATUS:
        v.writeUInt8(placeInd);
        break;
    case INFO_ENCODER_CLICK:
        v.writeUInt8(encoderClick);
        break;
    case INFO_MUTE_CLICK:
        v.writeUInt8(muteClick);
        break;
    case INFO_VAD:
        v.writeUInt8(vad);
        break;
    case INFO_REFER_STATUS:
        v.writeUInt8(referState);
        v.writeCounted(referAddr);
        v.writeCounted(referDesc);
        break;
    case INFO_PCM_VOICE:
        v.writeCounted(voice);
        break;
    case INFO_TOLVAN_USER:
        v.writeCounted(tolvanRef);
        v.writeUInt16(tolvanId);
        // Left out together, which Read reports as tolvanProtocolPresent false.
        if (tolvanProtocolPresent) {
            v.writeUInt8(tolvanProtocol);
            v.writeUInt16(tolvanPort);
        }
        break;
    case INFO_MSG:
        v.writeCounted(msg);
        break;
    default:
        break;
    }
    ByteWriter w(packet);
    // HasValue() decides here whether the block travels, so a record with a kind above INFO_LAST
    // ends right after its kind.
    WriteKindAndBlock(w, *this, kind, block);
}

// The switch has to follow those of Read and Write: a kind without a case here would be assigned
// with its number but without its values. Copy construction differs, as it takes every field
// whatever the kind.
P1InfoChannel& P1InfoChannel::operator=(const P1InfoChannel& o)
{
    if (this == &o)
        return *this;
    head = o.head;
    form = o.form;
    session = o.session;
    kind = o.kind;
    switch (o.kind) {
    case INFO_DTMF:
        dtmf = o.dtmf;
        dtmfMode = o.dtmfMode;
        dtmfDur = o.dtmfDur;
        break;
    case INFO_RADIO_FLAGS:
        radioFlags = o.radioFlags;
        // Copied whatever the form. After a Read of another form they hold 1 and 0, so such a
        // report also resets the values stored from an earlier form 2 report.
        radioFlags2 = o.radioFlags2;
        li = o.li;
        break;
    case INFO_RADIO_INFO:
        ch = o.ch;
        frq = o.frq;
        sql = o.sql;
        rte = o.rte;
        break;
    case INFO_RADIO_QUALITY:
        q = o.q;
        break;
    case INFO_PLAYER:
        playerFlags = o.playerFlags;
        break;
    case INFO_HOLD:
        hold = o.hold;
        break;
    case INFO_MEDIA_POWER:
        plr = o.plr;
        tlr = o.tlr;
        break;
    case INFO_GW_RC:
        rcIntf = o.rcIntf;
        rcChan = o.rcChan;
        break;
    case INFO_RADIO_SELCAL:
        callid = o.callid;
        break;
    case INFO_FILE:
        fileSize = o.fileSize;
        fileOperation = o.fileOperation;
        fileName = o.fileName;
        break;
    case INFO_STANDBY:
        standbyC = o.standbyC;
        standbyGrp = o.standbyGrp;
        break;
    case INFO_BUTTON_SET:
        buttonEntries = o.buttonEntries;
        break;
    case INFO_ENCODER_SET:
        encoderEntries = o.encoderEntries;
        break;
    case INFO_BUTTON_STATUS:
        buttonId = o.buttonId;
        buttonFlags = o.buttonFlags;
        // The flag goes along with the colour, so a status without one marks the stored colour as
        // absent.
        colourPresent = o.colourPresent;
        r = o.r;
        g = o.g;
        b = o.b;
        break;
    case INFO_ENCODER_STATUS:
        encoderStatus = o.encoderStatus;
        break;
    case INFO_POWER_STATUS:
        powerInd = o.powerInd;
        break;
    case INFO_DISPLAY_STATUS:
        displayInd = o.displayInd;
        break;
    case INFO_DEV_PLACE_STATUS:
        placeInd = o.placeInd;
        break;
    case INFO_ENCODER_CLICK:
        encoderClick = o.encoderClick;
        break;
    case INFO_MUTE_CLICK:
        muteClick = o.muteClick;
        break;
    case INFO_VAD:
        vad = o.vad;
        break;
    case INFO_REFER_STATUS:
        referState = o.referState;
        referAddr = o.referAddr;
        referDesc = o.referDesc;
        break;
    case INFO_PCM_VOICE:
        voice = o.voice;
        break;
    case INFO_TOLVAN_USER:
        tolvanRef = o.tolvanRef;
        tolvanId = o.tolvanId;
        tolvanProtocolPresent = o.tolvanProtocolPresent;
        tolvanProtocol = o.tolvanProtocol;
        tolvanPort = o.tolvanPort;
        break;
    case INFO_MSG:
        msg = o.msg;
        break;
    default:
        break;
    }
    return *this;
}

// ---- device control status and info ----

bool P1MSGDevCtlStatus::Read(const QByteArray& packet, P1MSGDevCtlStatus& rec)
{
    ByteReader r(packet);
    // The status stands before the device name here, while the device control info has the name
    // first.
    return ReadHeader(r, rec.head) && r.readUInt8(rec.status) && r.readCounted(rec.device);
}

void P1MSGDevCtlStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(status);
    w.writeCounted(device);
}

bool P1MSGDevCtlInfo::Read(const QByteArray& packet, P1MSGDevCtlInfo& rec)
{
    ByteReader r(packet);
    // Events without values, and packets that fail early, leave the list empty instead of showing
    // the bytes of a previous packet.
    rec.values.clear();
    if (!ReadDeviceEvent(r, rec))
        return false;
    // The event, not the count read just before, decides how many bytes are taken.
    switch (rec.event) {
    case 0: {
        if (!r.readBytes(4, rec.values))
            return false;
        QByteArray fifth;
        // The fifth byte is read apart from the required four, so its absence does not fail the
        // record: values ends up with 4 or 5 bytes.
        if (r.readBytes(1, fifth))
            rec.values.append(fifth);
        return true;
    }
    case 1:
        return r.readBytes(4, rec.values);
    case 2:
        return r.readBytes(1, rec.values);
    default:
        return true;
    }
}

void P1MSGDevCtlInfo::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteDeviceEvent(w, *this);
    // WriteDeviceEvent stops before the count because writeCounted puts it in front of the bytes;
    // ReadDeviceEvent picks it up as the count field.
    w.writeCounted(values);
}

// ---- GUI status indicator ----

bool P1MSGGuiStatusIndicator::Read(const QByteArray& packet, P1MSGGuiStatusIndicator& rec)
{
    ByteReader r(packet);
    // The second text may be missing from the packet, and a reused record would otherwise still
    // show the previous one.
    rec.text2.clear();
    return ReadHeader(r, rec.head) && r.readUInt8(rec.kind) && r.readCounted(rec.text)
        && r.readOptionalCounted(rec.text2);
}

void P1MSGGuiStatusIndicator::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(kind);
    w.writeCounted(text);
    // As the last field it can be left out without moving another. After Read, a missing text and
    // an empty one look the same.
    if (!text2.isEmpty())
        w.writeCounted(text2);
}

// ---- GUI status ----

bool P1MSGGuiStatus::Read(const QByteArray& packet, P1MSGGuiStatus& rec)
{
    ByteReader r(packet);
    // Cleared for the same reason as the indicator's second text: a status without roles must not
    // inherit those of the operator before.
    rec.roles.clear();
    return ReadHeader(r, rec.head) && r.readUInt8(rec.status) && r.readCounted(rec.oper)
        && r.readOptionalCounted(rec.roles);
}

void P1MSGGuiStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(status);
    w.writeCounted(oper);
    // Leaving out empty roles loses nothing, since Read starts from an empty text.
    if (!roles.isEmpty())
        w.writeCounted(roles);
}

} // namespace P1Protocol
