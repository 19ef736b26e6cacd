/*
 * Keeps the list of conferences, their member channels and the active id, and announces each
 * change by signal. Membership changes go through setConferenceChannels(), which compares the
 * lists before and after, stamps the conference id on the channels and then emits the difference.
 * Listeners run inside these calls and may call back, so state is updated before a signal goes
 * out.
 */
#include "conference/conferencemanager.h"

#include "channel/terminalchannel.h"

bool ConferenceManager::Conference::isEmergencyMenuConference() const
{
    // One null member, or one with a negative first menu id, is enough for false.
    for (TerminalChannel* c : channels)
        if (!c || c->emergencyMenuIds[0] < 0)
            return false;
    return true;
}

ConferenceManager::ConferenceManager(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<TerminalChannel*>("TerminalChannelPtr");
    // Qt needs the type registered under the name used in the signals to pass a ChanList through a
    // queued connection.
    qRegisterMetaType<ChanList>("ChanList");
    reset();
}

ConferenceManager::~ConferenceManager()
{
    reset();
}

ConferenceManager* ConferenceManager::instance()
{
    static ConferenceManager manager;
    return &manager;
}

void ConferenceManager::setActiveConference(int confId)
{
    if (confId == activeId)
        return;
    // Stored before the signal, so listeners that ask for the active conference get the new id.
    // The id is not checked against the list.
    activeId = confId;
    emit activeConferenceChanged(confId);
}

ConferenceManager::Conference* ConferenceManager::findConference(int confId) const
{
    for (Conference* c : conferences)
        if (c->id == confId)
            return c;
    return nullptr;
}

ChanList ConferenceManager::members(int id) const
{
    const Conference* c = findConference(id);
    return c ? c->channels : ChanList();
}

ConferenceManager::Conference* ConferenceManager::buildConference(int confId, const ChanList& channels)
{
    auto* c = new Conference;
    c->id = confId;
    c->channels = uniqueChannelList(channels);
    if (c->channels.isEmpty())
        c->timer.invalidate();
    else
        c->timer.start();
    for (TerminalChannel* m : c->channels)
        if (m)
            m->setConferenceId(confId);
    conferences << c;
    return c;
}

int ConferenceManager::newConference(const ChanList& channels)
{
    QList<int> used;
    for (const Conference* c : conferences)
        used << c->id;
    // With lastId 3 and ids 4 and 5 taken, the counter moves on to 6.
    ++lastId;
    while (used.contains(lastId))
        ++lastId;
    const int id = lastId;
    buildConference(id, channels);
    emit conferenceChanged(id, channels, {});
    return id;
}

int ConferenceManager::createConference(int confId, const ChanList& channels)
{
    if (confId <= 0)
        return newConference(channels);
    // An existing conference is left as it is; the channels passed in are not added.
    if (findConference(confId))
        return confId;
    buildConference(confId, channels);
    emit conferenceChanged(confId, channels, {});
    return confId;
}

bool ConferenceManager::setConferenceChannels(int confId, const ChanList& channels, int mode)
{
    Conference* c = findConference(confId);
    if (!c)
        return false;
    // Setting {B, C} over {A, B} yields added {C} and removed {A}.
    const ChanList before = c->channels;
    switch (mode) {
    case SetChannels:
        c->channels = uniqueChannelList(channels);
        break;
    case AddChannels:
        c->channels = uniqueChannelList(c->channels + channels);
        break;
    case RemoveChannels:
        for (TerminalChannel* ch : channels)
            c->channels.removeAll(ch);
        break;
    default:
        break;
    }
    ChanList added;
    ChanList removed;
    for (TerminalChannel* ch : c->channels)
        if (!before.contains(ch))
            added << ch;
    for (TerminalChannel* ch : before)
        if (!c->channels.contains(ch))
            removed << ch;
    if (c->channels.isEmpty())
        c->timer.invalidate();
    else if (!c->timer.isValid())
        c->timer.start();
    for (TerminalChannel* m : c->channels)
        if (m)
            m->setConferenceId(confId);
    for (TerminalChannel* r : removed)
        if (r)
            r->setConferenceId(-1);
    if (added.isEmpty() && removed.isEmpty())
        return false;
    // The conference is not touched after this point, since a listener may have destroyed it.
    emit conferenceChanged(confId, added, removed);
    return true;
}

bool ConferenceManager::destroyConference(int confId)
{
    // Emptying it first gives the members back the id -1 and tells listeners which channels left.
    setConferenceChannels(confId, {}, SetChannels);
    // Listeners of the change may already have destroyed it.
    Conference* c = findConference(confId);
    if (!c)
        return false;
    conferences.removeOne(c);
    delete c;
    operatorIn.removeAll(confId);
    emit conferenceDestroyed(confId);
    return true;
}

void ConferenceManager::reset()
{
    setActiveConference(-1);
    // The list is read afresh on each pass because listeners may destroy conferences too.
    while (!conferences.isEmpty())
        destroyConference(conferences.first()->id);
    lastId = 3;
    operatorIn.clear();
    emit managerInitialized();
}

void ConferenceManager::forgetChannel(TerminalChannel* channel)
{
    for (Conference* c : conferences) {
        c->channels.removeAll(channel);
        if (c->channels.isEmpty())
            c->timer.invalidate();
    }
}

void ConferenceManager::setOperatorIn(int id, bool on)
{
    // Removing first keeps each id in the list at most once.
    operatorIn.removeAll(id);
    if (on)
        operatorIn << id;
}

qint64 ConferenceManager::elapsedMs(int confId) const
{
    const Conference* conference = findConference(confId);
    // elapsed() is undefined for an invalid timer, hence the check.
    return conference && conference->timer.isValid() ? conference->timer.elapsed() : 0;
}
