// Device lookups and the mixing layer of the manager.
#include "manager/terminalchannelmanager.h"

#include "log/onepassargs.h"

#include <QTimer>

#include <cmath>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/logtexts.h"
#include "manager/operativesetup.h"
#include "vexadevicehelpers.h"
#include "zurvradiostation.h"

using namespace P1Protocol;

namespace {

// Accepts null, so the result of a lookup can be passed in directly.
bool isUp(const TerminalChannel* channel)
{
    return channel && channel->lastStatus.sigStatus == CS_UP;
}

bool noLevel(float level)
{
    return std::fabs(level + 127.0f) * 100000.0f <= std::min(std::fabs(level), 127.0f);
}

float playLevel(const TerminalChannel* c)
{
    return c->heardPlayVolume();
}

// While BSS is on, the group's switch radio supplies the volumes in place of the radio itself;
// without such a radio the channel's own ones count.
const TerminalChannel* bssOf(const TerminalChannel* c)
{
    return c->bssGroupSwitchRadio && c->isBssOn() ? c->bssGroupSwitchRadio : c;
}

// The cast yields null for a missing widget or one of another class, and the answer is then false.
bool pttOnAll(const TerminalChannel* radio)
{
    auto* station = qobject_cast<ZURVRadioStation*>(radio->widget);
    return station && station->pttOnAllChannels();
}

bool isCallKind(const TerminalChannel* c)
{
    return c->kind == CT_SIP || isRadioKind(c);
}

} // namespace

// ---- devices --------------------------------------------------------------------------------

TerminalChannel* TerminalChannelManager::findDeviceChannel(int id, int fallback) const
{
    // Tries the channel with the given id, then the first default device, then a device by class
    // and last the configured name. An id that is unknown, disconnected or no device only leads on
    // to these steps when the fallback is 1 (playback) or 2 (talk); with another value the result
    // is null.
    TerminalChannel* own = channelById(id);
    if (own && own->isDeviceChannel() && isUp(own))
        return own;
    if (fallback != 1 && fallback != 2)
        return nullptr;
    const bool play = fallback == 1;
    // An empty default list gives id -1, so the lookup simply moves on to the next step.
    TerminalChannel* first = channelById((play ? defaultPlayDeviceIds : defaultTalkDeviceIds).value(0, -1));
    if (first && first->isDeviceChannel() && isUp(first))
        return first;
    if (TerminalChannel* device = classDevice(play, true))
        return device;
    return findDeviceChannelByName(play ? terminalSettings.VexaListenerName : terminalSettings.VexaTalkerName,
                                   QString());
}

// Searches in order of preference, each time among connected channels only: first CT_VEXA devices
// of the wanted class, then CT_AUDIO devices with the marker in their name, and with fallback on
// any listener or talker device.
TerminalChannel* TerminalChannelManager::classDevice(bool speaker, bool fallback) const
{
    const QList<TerminalChannel*> all = channelList();
    const auto vexaClass = [speaker](const TerminalChannel* c) {
        // A speaker is known by the channel's own test, a microphone only by its device name, so
        // the names matter here.
        if (speaker)
            return c->isSpeaker();
        const QString name = c->deviceName();
        return name.contains(QLatin1String("Table_microphone"), Qt::CaseInsensitive) ||
               name.contains(QLatin1String("Microphone"), Qt::CaseInsensitive);
    };
    for (TerminalChannel* c : all)
        if (c->kind == CT_VEXA && isUp(c) && vexaClass(c))
            return c;
    const QLatin1String marker = speaker ? QLatin1String("~audio-speaker~") : QLatin1String("~audio-mic~");
    for (TerminalChannel* c : all)
        if (c->kind == CT_AUDIO && isUp(c) && c->deviceName().contains(marker, Qt::CaseInsensitive))
            return c;
    if (fallback)
        for (TerminalChannel* c : all)
            if (isUp(c) && (speaker ? c->isListenerDevice() : c->isTalkerDevice()))
                return c;
    return nullptr;
}

TerminalChannel* TerminalChannelManager::speakerChannel(bool fallback) const
{
    return classDevice(true, fallback);
}

TerminalChannel* TerminalChannelManager::microphoneChannel(bool fallback) const
{
    return classDevice(false, fallback);
}

// Position -1 accepts any position. With connectedOnly off, a speaker that is not up can be
// returned too.
TerminalChannel* TerminalChannelManager::deviceChannelAtPosition(int position, bool connectedOnly) const
{
    for (TerminalChannel* c : channelList())
        if (c->kind == CT_VEXA && (!connectedOnly || isUp(c)) && c->isSpeaker() &&
            (position == -1 || getVexaDevicePosition(c->deviceName(), false) == position))
            return c;
    return nullptr;
}

TerminalChannel* TerminalChannelManager::encoderChannel(int position, bool connectedOnly) const
{
    for (TerminalChannel* c : channelList())
        if (c->kind == CT_VEXA && (!connectedOnly || isUp(c)) &&
            c->deviceName().contains(QLatin1String("Encoder"), Qt::CaseInsensitive) &&
            (position == -1 || getVexaDevicePosition(c->deviceName(), false) == position))
            return c;
    return nullptr;
}

// Only the pointer value is compared and the channel is never dereferenced, so callers can ask
// about a pointer they are not sure of. An entry stored under key 0 does not count as known.
bool TerminalChannelManager::isKnownChannel(TerminalChannel* channel) const
{
    if (!channel)
        return false;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it)
        if (it.value() == channel)
            return it.key() != 0;
    return false;
}

// Whether the handset is lifted plays no part here, unlike in handsetChannel().
TerminalChannel* TerminalChannelManager::connectedHandsetChannel() const
{
    for (TerminalChannel* c : channelList())
        if (c->kind == CT_VEXA && c->isHandset() && isUp(c))
            return c;
    return nullptr;
}

TerminalChannel* TerminalChannelManager::headsetChannel() const
{
    for (TerminalChannel* c : channelList())
        if (c->kind == CT_VEXA && c->isHeadset() && isUp(c))
            return c;
    return nullptr;
}

// Headset halves are paired four positions apart: 1 to 4 are the primary ones, 5 to 8 the
// secondary ones. Offset 4 turns "Headset_#2" into "Headset_#6" and offset -4 goes back. A channel
// that already is the wanted half falls outside the range and gives null.
TerminalChannel* TerminalChannelManager::headsetHalf(TerminalChannel* channel, int offset) const
{
    if (!channel)
        return nullptr;
    const QString name = channel->deviceName();
    if (!name.startsWith(QLatin1String("Headset_#")))
        return nullptr;
    const int position = getVexaDevicePosition(name, false);
    const int low = offset > 0 ? 1 : 5;
    if (position < low || position > low + 3)
        return nullptr;
    return findDeviceChannelByName(QStringLiteral("Headset_#%1").arg(position + offset), QString());
}

TerminalChannel* TerminalChannelManager::primaryHeadsetChannel(TerminalChannel* channel) const
{
    return headsetHalf(channel, -4);
}

TerminalChannel* TerminalChannelManager::secondaryHeadsetChannel(TerminalChannel* channel) const
{
    return headsetHalf(channel, 4);
}

// Returns the second half of the first pair, counted from position 1, whose halves are both
// connected. With #1, #2 and #6 up, pair 1/5 is passed over and #6 is returned.
TerminalChannel* TerminalChannelManager::stereoHeadsetSecondChannel() const
{
    for (int n = 1; n <= 4; ++n) {
        TerminalChannel* first = findDeviceChannelByName(QStringLiteral("Headset_#%1").arg(n), QString());
        TerminalChannel* second = findDeviceChannelByName(QStringLiteral("Headset_#%1").arg(n + 4), QString());
        if (isUp(first) && isUp(second))
            return second;
    }
    return nullptr;
}

// The first radio with a matching address wins. side becomes 0 if it matches for both receive and
// transmit, 1 for receive only and 2 for transmit only; it is left untouched when nothing is
// found, so callers must check the result first.
TerminalChannel* TerminalChannelManager::findEd137RadioByAddress(const QString& address, int* side) const
{
    for (TerminalChannel* c : channels) {
        if (c->kind != CT_ED137)
            continue;
        const bool rx = !c->ed137CalledIndexes(address, true, true).isEmpty();
        const bool tx = !c->ed137CalledIndexes(address, false, true).isEmpty();
        if (!rx && !tx)
            continue;
        if (side)
            *side = rx && tx ? 0 : rx ? 1 : 2;
        return c;
    }
    return nullptr;
}

TerminalChannel* TerminalChannelManager::findEd137RadioForStatus(const P1StatusChannel& rec, int* side) const
{
    return findEd137RadioByAddress(latin1UpToZero(rec.caller), side);
}

bool TerminalChannelManager::hasOutgoingAlarmRecorder() const
{
    for (TerminalChannel* c : channels)
        if (c->kind == CT_FILE && isUp(c) && c->deviceName().startsWith(QLatin1String("alarm_out_")) &&
            c->callerAddress(false, -1, false) == QLatin1String("recorder"))
            return true;
    return false;
}

void TerminalChannelManager::sendChannelMessage(TerminalChannel* channel, const QString& text)
{
    if (!channel || !p1)
        return;
    const uint cmdId = p1->nextCommandId();
    // The command id is noted with its channel before the message goes out, so the entry is
    // already there when sendMsg() runs.
    pendingCommands.insert(cmdId, channel);
    p1->sendMsg(cmdId, channelSessionId(channel, true, false), text.toUtf8());
}

// File channels are compared by ownCalled, devices by their device name. A non-empty filter must
// also equal the caller address, and an empty name finds nothing.
TerminalChannel* TerminalChannelManager::deviceChannelByName(const QString& name, bool withFiles,
                                                             const QString& filter) const
{
    if (name.isEmpty())
        return nullptr;
    for (TerminalChannel* channel : channelList()) {
        const bool kindMatches = channel->kind == CT_VEXA || channel->kind == CT_AUX_DEVICE ||
                                 (withFiles && channel->kind == CT_FILE);
        if (!kindMatches)
            continue;
        if (!filter.isEmpty() && channel->callerAddress(false, -1, false) != filter)
            continue;
        const QString deviceName = channel->kind == CT_FILE ? channel->ownCalled : channel->deviceName();
        if (deviceName == name)
            return channel;
    }
    return nullptr;
}

TerminalChannel* TerminalChannelManager::handsetChannel() const
{
    // Lifted: bit 0 of the device place status (255 until the device reported one).
    for (TerminalChannel* channel : channelList())
        if (channel->kind == CT_VEXA && channel->isHandset() && isUp(channel)) {
            // 255 has bit 0 set as well, so without its own test a handset that has not reported
            // yet would count as lifted.
            const quint8 place = channel->infoOf(INFO_DEV_PLACE_STATUS).placeInd;
            if (place != 255 && (place & 0x01))
                return channel;
        }
    return nullptr;
}

// Keeps the given list, null entries included, and appends the secondary half of each headset at
// position 1 to 4: "Headset_#3" brings in "Headset_#7". Halves already listed are not added twice,
// and the halves appended are not expanded again.
QList<TerminalChannel*> TerminalChannelManager::secondaryHeadsetChannels(const QList<TerminalChannel*>& devices) const
{
    QList<TerminalChannel*> result = devices;
    for (TerminalChannel* device : devices) {
        if (!device)
            continue;
        const QString name = getVexaInternalName(device->calledAddress(false, -1, true));
        if (!name.startsWith(QLatin1String("Headset"), Qt::CaseInsensitive))
            continue;
        const int position = getVexaDevicePosition(name, false);
        if (position < 1 || position > 4)
            continue;
        const QString second = QStringLiteral("Headset_#%1").arg(position + 4);
        for (TerminalChannel* channel : channelList())
            if (channel->isDeviceChannel() && getVexaInternalName(channel->calledAddress(false, -1, true)) == second &&
                !result.contains(channel))
                result << channel;
    }
    return result;
}

// The setting depends on the kind: GDocR for radios, GDocO for CT_SIP. Other kinds give an empty
// name, for which the lookup returns null, and a device that is not up is not returned either.
TerminalChannel* TerminalChannelManager::documentationDeviceChannel(TerminalChannel* channel) const
{
    if (!channel)
        return nullptr;
    const QString name = isRadioKind(channel) ? generalSettings.GDocR : channel->kind == CT_SIP ? generalSettings.GDocO : QString();
    TerminalChannel* device = deviceChannelByName(name, true, QString());
    return isUp(device) ? device : nullptr;
}

// ---- session sets ------------------------------------------------------------------------------

QList<uint> TerminalChannelManager::sessionsOfChannel(TerminalChannel* channel, bool followOwner, int side) const
{
    // Side 1 asks for receive sessions and side 2 for transmit sessions. Duplicates are dropped,
    // but a 0 for a subchannel or member without a session can remain, so callers have to filter
    // it out as muxChannel2() does.
    QList<uint> result;
    if (!channel)
        return result;
    auto add = [&result](uint s) {
        if (!result.contains(s))
            result << s;
    };
    if (channel->kind == CT_RADIO) {
        for (P1CID id : channel->channelIDs(0, side))
            add(sessionOfSubchannel(channel, id));
        return result;
    }
    if (channel->kind == CT_ED137) {
        // A radio with linked calls has no single session of its own to offer: the sessions of the
        // members on the wanted side stand in for it.
        const bool linked = hasLinkedCalls(channel);
        if (linked) {
            for (TerminalChannel* member : side == 1 ? channel->linkedRx : channel->linkedTx)
                add(channelSessionId(member, true, side == 1));
        } else {
            add(ed137SubchannelSession(channel, side == 1, -1));
        }
        return result;
    }
    TerminalChannel* chosen = channel;
    // A simultaneous call is heard through the helper that answered, and a channel that is not a
    // session channel through its parent. Without followOwner the channel's own sessions are
    // taken.
    if (followOwner) {
        if (channel->isSimultaneousCall() && channel->helperChannel)
            chosen = channel->helperChannel;
        else if (!channel->isSessionChannel && channel->parentChannel)
            chosen = channel->parentChannel;
    }
    // The map goes from session to channel, so it is searched by value; one channel may own
    // several sessions.
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it)
        if (it.value() == chosen)
            add(it.key());
    return result;
}

// Normally only the active transmit subchannel of a radio is keyed; with PTT on all channels each
// transmit subchannel adds its session once. Other kinds use their transmit sessions, with the
// owner followed.
QList<uint> TerminalChannelManager::pttSessionsOfChannel(TerminalChannel* channel) const
{
    QList<uint> result;
    if (!channel)
        return result;
    if (channel->kind == CT_RADIO) {
        if (!pttOnAll(channel)) {
            result << sessionOfSubchannel(channel, channel->activeSubchannelId(true));
        } else {
            for (P1CID id : channel->channelIDs(0, 2)) {
                const uint s = sessionOfSubchannel(channel, id);
                if (!result.contains(s))
                    result << s;
            }
        }
        return result;
    }
    return sessionsOfChannel(channel, true, 2);
}

// Returns 0 for anything but CT_ED137. The session is found under a key made of caller address,
// "#" and the receive or transmit address at the index; with linked calls the index is ignored and
// the first member of that side decides.
uint TerminalChannelManager::ed137SubchannelSession(TerminalChannel* channel, bool rx, int index) const
{
    if (!channel || channel->kind != CT_ED137)
        return 0;
    const bool linked = hasLinkedCalls(channel);
    if (!linked)
        return sessionForChannelKey(channel, channel->callerAddress(false, -1, true) + QLatin1Char('#') +
                                                 channel->ed137Address(rx, index, true));
    const QList<TerminalChannel*>& list = rx ? channel->linkedRx : channel->linkedTx;
    return list.isEmpty() ? 0 : channelSessionId(list.first(), true, rx);
}

// ---- mixing ------------------------------------------------------------------------------------

bool TerminalChannelManager::talkRule(TerminalChannel* source, TerminalChannel* listener) const
{
    // True when the talk volumes set the level: for documentation targets and eavesdroppers
    // whatever the source, and for calls and radios only when the source is a talker device.
    return listener->isDocumentationTarget() || listener->isEavesdrop() ||
           (isCallKind(listener) && source->isTalkerDevice());
}

// Adds up the volumes along one route from source c to listener l. For a talker device with
// talkVolume -3 into a radio with talkVolume 2 the result is -1.
float TerminalChannelManager::computedLevel(TerminalChannel* c, TerminalChannel* l) const
{
    float level = 0;
    // With LSHV on, a speaker's own volume is left out, so only the source side sets how loud it
    // plays.
    const bool lshvSpeaker = generalSettings.LSHV && l->isSpeaker();
    if (talkRule(c, l)) {
        if (c->isTalkerDevice())
            level += c->talkVolume;
        level += bssOf(l)->talkVolume;
    } else if (isRadioKind(c) && l->isListenerDevice()) {
        // With listener -6, radio -4, offset 2 and extraVolume 0 the level is -8; for a speaker
        // with LSHV on it is -2.
        if (!lshvSpeaker)
            level += playLevel(l);
        level += playLevel(bssOf(c));
        level += radioVolumeOffset + extraVolume;
    } else {
        level += playLevel(c);
        // The test for l != c keeps a device that hears itself from having its volume counted
        // twice.
        if (l != c && l->isListenerDevice() && !lshvSpeaker)
            level += playLevel(l);
        if (c->isTalkerDevice())
            level += c->talkVolume;
        if (isRadioKind(c))
            level += radioVolumeOffset + extraVolume;
        else if (c->kind == CT_SIP)
            level += telephoneVolumeOffset + extraVolume;
    }
    return level;
}

// Builds one entry per listener session and sends the same entries for each source session; op 1
// adds and op 2 removes. False means there was nothing to send: no channel, no source session, or
// no entries for op 1 or 2. Other ops may go out with an empty list. The other mux methods that
// work on channels end up here.
bool TerminalChannelManager::muxChannel2(TerminalChannel* channel, const QList<TerminalChannel*>& listeners, uchar op,
                                         bool sourceRx, bool listenerRx, float level, int levelMode)
{
    if (!channel)
        return false;
    // A CT_RADIO source contributes a single session, whereas other kinds may contribute several.
    QList<uint> sources = channel->kind == CT_RADIO ? QList<uint>{channelSessionId(channel, true, sourceRx)}
                                                    : sessionsOfChannel(channel, true, sourceRx ? 1 : 2);
    // 0 marks a missing session and must not reach the mixer.
    sources.removeAll(0u);
    if (sources.isEmpty()) {
        log(QStringLiteral("muxChannel2: empty session list for chan %1").arg(channel->calledAddress(false, -1, true)));
        return false;
    }
    QVector<P1MuxEntry> entries;
    for (TerminalChannel* listener : uniqueChannelList(listeners)) {
        if (!listener)
            continue;
        // A talker reaches only the radio's own transmit session; without one, none of its sessions.
        const bool restricted = listener->kind == CT_RADIO && !pttOnAll(listener) && channel->isTalkerDevice();
        const uint only = restricted ? channelSessionId(listener, false, false) : 0;
        for (uint s : sessionsOfChannel(listener, true, listenerRx ? 1 : 2)) {
            if (s == 0) {
                log(QStringLiteral("muxChannel2: unknown session for listenchan %1").arg(listener->calledAddress(false, -1, true)));
                continue;
            }
            if (restricted && s != only)
                continue;
            float entryLevel;
            // With a computed level of -5 and a given level of 3, mode 0 sends -5, mode 1 sends 3
            // and mode 2 sends -2. A level of -127 falls back to the computed value in all modes,
            // which is why callers without a wish of their own pass it.
            if (levelMode == 1 && !noLevel(level)) {
                entryLevel = level;
            } else {
                entryLevel = computedLevel(channel, listener);
                if (levelMode == 2 && !noLevel(level))
                    entryLevel += level;
            }
            entries << P1MuxEntry{s, entryLevel};
        }
    }
    if (entries.isEmpty() && (op == 1 || op == 2)) {
        log(QStringLiteral("muxChannel2: empty listenlist for chan %1").arg(channel->calledAddress(false, -1, true)));
        return false;
    }
    if (p1)
        for (uint s : qAsConst(sources))
            p1->sendMuxChannel(p1->nextCommandId(), s, entries, op);
    // Routing changes trigger an eavesdrop update, except those of the shortdoc_player file
    // channels.
    if (!channel->fileName.startsWith(QLatin1String("shortdoc_player")))
        eavesdropUpdateTimer->start();
    return true;
}

// Counterpart of muxChannel2() for callers that already hold session numbers. The source session
// must belong to a known channel, otherwise nothing is sent.
void TerminalChannelManager::muxChangeListener(uint session, const QList<uint>& listenerSessions, bool remove)
{
    if (session == 0 || listenerSessions.isEmpty())
        return;
    TerminalChannel* c = channelBySession(0xFFFFFFFFu, session);
    if (!c)
        return;
    QVector<P1MuxEntry> entries;
    QList<uint> seen;
    for (uint s : listenerSessions) {
        if (s == 0 || seen.contains(s))
            continue;
        seen << s;
        // Removing needs no level and no channel behind the listener session, so a listener can be
        // taken out even if its channel is no longer found.
        if (remove) {
            entries << P1MuxEntry{s, 0};
            continue;
        }
        TerminalChannel* l = channelBySession(0xFFFFFFFFu, s);
        if (!l)
            continue;
        // The cases are chosen in the same order as in computedLevel(), but a listening device's
        // own play volume does not enter the sum here.
        float level;
        if (talkRule(c, l))
            level = bssOf(l)->talkVolume;
        else if (isRadioKind(c) && l->isListenerDevice())
            level = playLevel(bssOf(c)) + radioVolumeOffset + extraVolume;
        else
            level = playLevel(c) + (isRadioKind(c)      ? radioVolumeOffset + extraVolume
                                    : c->kind == CT_SIP ? telephoneVolumeOffset + extraVolume
                                                        : 0.0f);
        entries << P1MuxEntry{s, level};
    }
    if (entries.isEmpty()) {
        log(QStringLiteral("muxChangeListener: empty listenlist for chan %1").arg(c->calledAddress(false, -1, true)));
        return;
    }
    if (p1)
        p1->sendMuxChannel(p1->nextCommandId(), session, entries, remove ? 2 : 1);
    eavesdropUpdateTimer->start();
}

// Channels without a session yield 0, which muxChangeListener() drops together with duplicates.
void TerminalChannelManager::muxSessionToChannels(uint session, const QList<TerminalChannel*>& list, bool remove)
{
    QList<uint> sessions;
    for (TerminalChannel* channel : list)
        sessions << channelSessionId(channel, true, false);
    muxChangeListener(session, sessions, remove);
}

bool TerminalChannelManager::muxChannelToChannel(TerminalChannel* source, TerminalChannel* listener, uchar op,
                                                 bool sourceRx, bool listenerRx, float level, int levelMode)
{
    if (!source || !listener)
        return false;
    QList<TerminalChannel*> list{listener};
    // Secondary headset halves follow their primary half, unless split mode is on and the source
    // may be split; then only the device named is used.
    if (!(splitMode && source->splitAllowed()))
        list = secondaryHeadsetChannels(list);
    return muxChannel2(source, list, op, sourceRx, listenerRx, level, levelMode);
}

// The channel is the source here and the device the listener; muxSetTalker() works the other way
// round.
bool TerminalChannelManager::muxSetListener(TerminalChannel* channel, TerminalChannel* listenerDevice, bool remove,
                                            bool rx, int levelMode, float level)
{
    log(QStringLiteral("DBG: MUX: CHANGE LISTENER: s=%1, ls=%2, %3")
            .arg(channelSessionId(channel, true, rx))
            .arg(channelSessionId(listenerDevice, false, false))
            .arg(remove ? QStringLiteral("REM") : QStringLiteral("ADD")));
    if (!channel || !listenerDevice)
        return false;
    QList<TerminalChannel*> list{listenerDevice};
    // In dual headset mode 2 both headsets of the pair hear calls and radios, whichever of the two
    // was named. The channel's routes must therefore be added and removed for both together.
    if (dualHeadsetMode == 2 && isCallKind(channel) &&
        (listenerDevice == muxPairA || listenerDevice == muxPairB) && muxPairA &&
        muxPairB)
        list = {muxPairA, muxPairB};
    if (!(splitMode && channel->splitAllowed()))
        list = secondaryHeadsetChannels(list);
    return muxChannel2(channel, list, remove ? 2 : 1, rx, rx, level, levelMode);
}

// Routes the device into the channel and, while the channel is talking, repeats the same change
// for those who follow the conversation: eavesdroppers, the documentation device and the recorder.
// True means the arguments were valid, not that each route was sent.
bool TerminalChannelManager::muxSetTalker(TerminalChannel* channel, TerminalChannel* talkerDevice, bool remove, bool rx)
{
    log(QStringLiteral("DBG: MUX: CHANGE TALKER: s=%1, ts=%2, %3")
            .arg(channelSessionId(channel, true, rx))
            .arg(channelSessionId(talkerDevice, false, false))
            .arg(remove ? QStringLiteral("REM") : QStringLiteral("ADD")));
    if (!channel || !talkerDevice)
        return false;
    const uchar op = remove ? 2 : 1;
    muxChannelToChannel(talkerDevice, channel, op, rx, rx, -127.0f, 0);
    // A channel that is not talking has no followers to update.
    if (!channel->talksNow())
        return true;
    for (TerminalChannel* e : monitoringSessionChannels()) {
        log(QStringLiteral("DBG: EAVESDROPPER MUX: CHANGE TALKER: eaves=%1, ts=%2, rem=%3")
                .arg(channelSessionId(e, false, false))
                .arg(channelSessionId(talkerDevice, false, false))
                .arg(remove ? QStringLiteral("Y") : QStringLiteral("N")));
        muxChannelToChannel(talkerDevice, e, op, rx, rx, -127.0f, 0);
    }
    if (TerminalChannel* doc = documentationDeviceChannel(channel))
        muxChannelToChannel(talkerDevice, doc, op, rx, rx, -127.0f, 0);
    // Radios are recorded on docChannel2 and CT_SIP calls on docChannel1; other kinds have no
    // recorder.
    TerminalChannel* recorder = isRadioKind(channel) ? docChannel2 : channel->kind == CT_SIP ? docChannel1 : nullptr;
    if (isUp(recorder))
        muxChannelToChannel(talkerDevice, recorder, op, rx, rx, -127.0f, 0);
    return true;
}

// Holds back the listeners of a receiving radio for the time its station sets. The conditions
// apply to a cancel as well: once reception has ended a running timer is left alone, and
// onDelayedListenerAdd() checks the state again when it fires.
void TerminalChannelManager::muxAddListenerDelayed(TerminalChannel* radio, bool cancel)
{
    if (generalSettings.MuteRxOnRadioPtt <= 0 || !radio || !isRadioKind(radio) ||
        radio->logicStateRx() != ZURV::LogicM || radio->selfListening())
        return;
    if (cancel) {
        // take() clears the map entry along with the timer, so the next start creates a new one
        // instead of finding a deleted object.
        if (QObject* timer = delayedListenerTimers.take(radio)) {
            log(QStringLiteral("DBG: muxAddListenerDelayed(%1)->cancel").arg(radio->title(true, true)));
            delete timer;
        }
        return;
    }
    // Without a station, or with a subchannel index outside its list, the delay stays 0 and the
    // timer fires as soon as the event loop runs again.
    int delay = 0;
    if (auto* station = qobject_cast<ZURVRadioStation*>(radio->widget)) {
        const int index = radio->activeSubchannelIndexRx();
        const QVector<uint> values = station->rxDelayedMuxValues();
        delay = index >= 0 && index < values.size() ? int(values.at(index)) : 0;
    }
    // There is at most one timer per radio: a second start within the delay begins the wait anew
    // rather than adding the listeners twice.
    auto* timer = qobject_cast<QTimer*>(delayedListenerTimers.value(radio, nullptr));
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // The timer keeps the bare radio pointer, so the radio has to live until the timeout or
        // the cancel.
        connect(timer, &QTimer::timeout, this, [this, radio] { onDelayedListenerAdd(radio); });
        delayedListenerTimers.insert(radio, timer);
        log(OnePass(QStringLiteral("DBG: muxAddListenerDelayed(%1)->start(%2)"), radio->title(true, true), delay));
    } else {
        log(OnePass(QStringLiteral("DBG: muxAddListenerDelayed(%1)->restart(%2)"), radio->title(true, true), delay));
    }
    timer->start(delay);
}

void TerminalChannelManager::onDelayedListenerAdd(TerminalChannel* radio)
{
    // Reception may have ended or self listening may have begun during the delay, so the state is
    // tested again. A radio with BSS on must also be the active one of its group.
    const bool mux = radio->logicStateRx() == ZURV::LogicM && !radio->selfListening() &&
                     (!radio->isBssOn() || radio->radioBssActive());
    log(QStringLiteral("DBG: muxAddListenerDelayed(%1)->mux->%2").arg(radio->title(true, true), mux ? "y" : "n"));
    if (mux) {
        // Eavesdroppers and the documentation device get the audio along with the operator's own
        // devices. The headset rules below apply to the devices only, so the two groups are joined
        // afterwards.
        QList<TerminalChannel*> listeners = monitoringSessionChannels();
        TerminalChannel* doc = deviceChannelByName(generalSettings.GDocR, true, QString());
        if (isUp(doc))
            listeners << doc;
        QList<TerminalChannel*> devices;
        if (TerminalChannel* device = findDeviceChannel(radio->vexaListener(), 1))
            devices << device;
        if (dualHeadsetMode == 2 && !devices.isEmpty() && muxPairA && muxPairB &&
            (devices.first() == muxPairA || devices.first() == muxPairB))
            devices = {muxPairA, muxPairB};
        if (!(splitMode && radio->splitAllowed()))
            devices = secondaryHeadsetChannels(devices);
        listeners += devices;
        // Only the active receive subchannel is connected, not all sessions of the radio.
        const uint session = radio->kind == CT_ED137 ? ed137SubchannelSession(radio, true, -1)
                                                     : sessionOfSubchannel(radio, radio->activeSubchannelIdRx(true, true));
        muxSessionToChannels(session, listeners, false);
        radio->radioRxCallForcedStart();
    }
    // This runs inside the timer's own timeout signal, so the timer may not be deleted on the
    // spot; deleteLater() waits until control is back in the event loop.
    if (QObject* timer = delayedListenerTimers.take(radio))
        timer->deleteLater();
}

void TerminalChannelManager::setDualHeadsetPair(TerminalChannel* first, TerminalChannel* second)
{
    // The old pair hears each other through two crossed routes. They have to go before the
    // pointers are overwritten, because afterwards the old devices are no longer known here. No
    // routes are set up for the new pair.
    if (muxPairA && muxPairB) {
        muxSetTalker(muxPairB, muxPairA, true, false);
        muxSetTalker(muxPairA, muxPairB, true, false);
    }
    muxPairA = first;
    muxPairB = second;
}

// Takes the generator off the channel and gives it back the operator's talker device, but only for
// a call in LogicS or a radio that is transmitting. A channel in another state is left without a
// talker.
void TerminalChannelManager::remuxTalker(TerminalChannel* channel)
{
    if (!channel || !generatorChannel)
        return;
    generatorChannels.removeAll(channel);
    muxChannelToChannel(generatorChannel, channel, 2, false, false, -127.0f, 0);
    if ((channel->kind == CT_SIP && channel->logicState() == ZURV::LogicS) ||
        (isRadioKind(channel) && channel->logicStateTx() == ZURV::LogicM))
        muxSetTalker(channel, findDeviceChannel(channel->vexaTalker(), 2), false, false);
}

// ---- display brightness and echo cancellation ---------------------------------------------------

TerminalChannel* TerminalChannelManager::auxControlChannel(bool connectedOnly) const
{
    for (TerminalChannel* channel : channelList())
        if (channel->isDeviceChannel() && channel->isAuxControl() && (!connectedOnly || isUp(channel)))
            return channel;
    return nullptr;
}

void TerminalChannelManager::sendDisplayControl(TerminalChannel* channel, const std::array<quint8, 4>& word)
{
    if (!p1 || !channel)
        return;
    // The first byte is sent as two halves: 0x31 goes out as 3 and 1. The other three bytes are
    // passed unchanged.
    p1->sendEncoderValue(p1->nextCommandId(), channelSessionId(channel, false, false),
                                  quint8(word[0] >> 4), quint8(word[0] & 0x0F), word[1], word[2], word[3], false);
}

// The lowest byte becomes the first of the four: 0x40640031 gives 0x31, 0x00, 0x64 and 0x40, which
// on_displayBrightnessAvailable() reads as minimum 0, maximum 100 and current 64.
void TerminalChannelManager::sendDeviceControl(TerminalChannel* channel, quint32 word)
{
    // On the device's session, as the stored brightness is applied at start: the terminal server
    // carries that to the device, and takes a DEV_CTL to nobody.
    sendDisplayControl(channel, {{quint8(word), quint8(word >> 8), quint8(word >> 16), quint8(word >> 24)}});
}

// Brings the display to the stored brightness once the control is connected, then announces the
// control. Without a usable stored value the device's current brightness is kept.
void TerminalChannelManager::on_displayBrightnessAvailable()
{
    TerminalChannel* channel = auxControlChannel(true);
    if (!channel)
        return;
    std::array<quint8, 4> word = channel->auxEncoderStatus;
    const int minimum = word[1];
    const int maximum = word[2];
    const int current = word[3];
    // A maximum of 0 means the device has not given its range yet, and a stored value could not be
    // limited to it.
    if (maximum == 0) {
        log(QStringLiteral("DBG: brightness control not initialized"));
        return;
    }
    bool ok = false;
    const int saved = miscValue(QStringLiteral("dispbr")).toInt(&ok);
    log(OnePass(QStringLiteral("DBG: brightness control available. sender=%1, saved=%2, active=%3"),
                sender() ? QString::fromLatin1(sender()->metaObject()->className()) : QStringLiteral("io"), saved,
                current));
    int b = current;
    if (ok) {
        // Only the low byte counts, and 255 stands for the minimum. With a range of 10 to 100, a
        // stored 255 gives 10, 120 gives 100 and 5 gives 10.
        b = saved & 0xFF;
        if (b == 255)
            b = minimum;
        // std::max keeps the upper bound from falling below the lower one, which qBound()
        // requires.
        b = qBound(minimum, b, std::max(minimum, maximum));
    }
    channel->auxEncoderStatus[3] = quint8(b);
    emit channel->displayBrightnessChanged(b);
    // The device is only addressed when the value really differs; the signal above goes out in
    // either case.
    if (b != current) {
        word[3] = quint8(b);
        sendDisplayControl(channel, word);
    }
    emit displayBrightnessControlAvailable(channel);
}

// Writes the same key that on_displayBrightnessAvailable() reads back.
void TerminalChannelManager::on_displayBrightnessChanged(int value)
{
    setMiscValue(QStringLiteral("dispbr"), QString::number(value));
}

// Keeps echo cancellation on the pair of devices the first active call uses for hearing and
// talking. The pair is read from the mixer lists, so the routes have to be in place before this
// runs. With EC at 0 nothing is done at all.
void TerminalChannelManager::updateEchoCancellation()
{
    if (generalSettings.EC == 0)
        return;
    // A single device serving both roles is switched off once only. Clearing both pointers makes a
    // second call harmless and lets the next pair count as new.
    auto switchOff = [this] {
        if (echoListener)
            setEchoCancel(echoListener, false, -1);
        if (echoTalker && echoTalker != echoListener)
            setEchoCancel(echoTalker, false, -1);
        echoListener = nullptr;
        echoTalker = nullptr;
    };
    const QList<TerminalChannel*> calls = activeCallChannels(false, false);
    if (calls.isEmpty()) {
        switchOff();
        return;
    }
    TerminalChannel* call = calls.first();
    const uint session = channelSessionId(call, true, false);
    TerminalChannel* playback = nullptr;
    TerminalChannel* capture = nullptr;
    // Listeners of a session are in its mixer list: the call's list holds the devices that
    // hear it, a device's list holds the call when the call hears that device.
    for (P1CID s : call->mixedSessionsOfSession(session)) {
        TerminalChannel* device = sessionChannels.value(s, nullptr);
        if (device && device->isDeviceChannel() && device->isListenerDevice()) {
            playback = device;
            break;
        }
    }
    // Here the search runs the other way: among the talker devices, the one whose own list
    // contains the call's session is wanted.
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend() && !capture; ++it) {
        TerminalChannel* device = it.value();
        if (device && device->isDeviceChannel() && device->isTalkerDevice() &&
            device->mixedSessionsOfSession(it.key()).contains(session))
            capture = device;
    }
    // Cancellation needs both ends, so one missing device switches it off for the other too.
    if (!playback || !capture) {
        switchOff();
        return;
    }
    // An unchanged pair is not sent again; otherwise each update would switch cancellation off and
    // on during the call.
    if (playback == echoListener && capture == echoTalker)
        return;
    switchOff();
    echoListener = playback;
    echoTalker = capture;
    // Two separate devices get 1 for the playback side and 2 for the capture side. A single device
    // gets 0, but a handset or headset only when EC is 2. The pair is remembered even if nothing
    // is switched on.
    if (playback != capture) {
        setEchoCancel(playback, true, 1);
        setEchoCancel(capture, true, 2);
    } else if (generalSettings.EC == 2 || (!playback->isHandset() && !playback->isHeadset())) {
        setEchoCancel(playback, true, 0);
    }
}
