/*
 * Keeps conference sources in ordered groups and converts them to and from two texts, one for
 * groups and one for sources, with commas between records and pipes between fields. Groups have to
 * be loaded before sources, because a source record is attached to a group found by its id.
 * Whether there is something to save is decided by serialising the current lists and comparing
 * them with the texts last loaded or marked as saved. A group reports added and removed sources
 * through a signal that makes the configuration repeat this comparison.
 */
#include "sources/conferencesourceconfig.h"

#include "zurvidentifiers.h"

#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

namespace {

// Used for fields whose bad value should not cost the record: "12" gives 12, while "x" or an empty
// field gives 0. Ids are parsed directly instead, so that a failure can be noticed.
int toInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

template <typename T>
bool moveItem(QList<T>& list, int from, int to)
{
    // QList::move needs both positions inside the list, so they are checked first. Moving 0 to 2
    // in a, b, c gives b, c, a.
    if (from < 0 || to < 0 || std::max(from, to) >= list.size())
        return false;
    list.move(from, to);
    return true;
}

} // namespace

// The group owns its sources through plain pointers, so deleting a group also frees them.
ConferenceSourceGroup::~ConferenceSourceGroup()
{
    qDeleteAll(sources);
}

QString ConferenceSourceGroup::addSource(int type, const QString& name)
{
    auto* source = new ConferenceSource;
    source->groupId = id;
    source->type = type;
    source->name = name;
    source->id = createUuid(false);
    sources << source;
    // Emitted only once the source is complete and in the list, because the connected check
    // serialises the list at once.
    emit dataChanged();
    return source->id;
}

bool ConferenceSourceGroup::removeSource(const QString& sourceId)
{
    bool found = false;
    for (int i = 0; i < sources.size(); ++i)
        if (sources.at(i)->id == sourceId) {
            // Taking the pointer out as it is deleted keeps the list free of dangling entries when
            // the signal below has it serialised.
            delete sources.takeAt(i);
            found = true;
            break;
        }
    emit dataChanged();
    return found;
}

bool ConferenceSourceGroup::moveSource(int from, int to)
{
    return moveItem(sources, from, to);
}

ConferenceSourceGroup* ConferenceSourceConfig::makeGroup(int id, int type, const QString& name)
{
    auto* group = new ConferenceSourceGroup(this);
    group->id = id;
    group->type = type;
    group->name = name;
    connect(group, &ConferenceSourceGroup::dataChanged, this, &ConferenceSourceConfig::checkChanged);
    groups << group;
    return group;
}

void ConferenceSourceConfig::loadGroups(const QString& text)
{
    // Loading must not announce a change, so the configuration's own signals stay blocked until
    // this returns.
    const QSignalBlocker blocker(this);
    // Deleting the groups frees their sources too, so loadSources has to follow each loadGroups.
    qDeleteAll(groups);
    groups.clear();
    // The text is kept exactly as given, not as it would be written back. If a record is dropped
    // below, isChanged is true right after loading.
    savedGroupsText = text;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char('|'));
        bool ok = false;
        // A record with fewer than three fields never reaches toInt, so ok stays false and it is
        // skipped like one with a bad id. "1|2|A" becomes group 1 of type 2 named A; "x|2|A" is
        // dropped.
        const int id = fields.size() >= 3 ? fields.at(0).toInt(&ok) : 0;
        if (ok)
            makeGroup(id, toInt(fields.at(1)), fields.at(2));
    }
}

// Sources are appended to the groups already present; nothing is cleared here, so a repeated call
// without loadGroups would add them twice.
void ConferenceSourceConfig::loadSources(const QString& text)
{
    const QSignalBlocker blocker(this);
    savedSourcesText = text;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char('|'));
        bool ok = false;
        const int groupId = f.size() >= 6 ? f.at(0).toInt(&ok) : 0;
        if (!ok)
            continue;
        const auto group = std::find_if(groups.cbegin(), groups.cend(),
                                        [groupId](const ConferenceSourceGroup* g) { return g->id == groupId; });
        // A source whose group is not loaded is dropped. Where two groups share an id, the first
        // one gets the source.
        if (group == groups.cend())
            continue;
        auto* s = new ConferenceSource;
        s->groupId = groupId;
        s->type = toInt(f.at(1));
        s->id = f.at(2);
        s->name = f.at(3);
        s->calledOrRx = f.at(4);
        s->callerOrTx = f.at(5);
        // The fields from here on are optional, and a shorter record leaves the members' initial
        // values. It is written back with all twelve fields, so it then counts as changed.
        if (f.size() > 6)
            s->isTetra = f.at(6) == QLatin1String("1");
        if (f.size() > 7)
            s->radioCaller = f.at(7);
        if (f.size() > 8)
            s->freePttEvent = toInt(f.at(8));
        if (f.size() > 9)
            s->channelId = toInt(f.at(9));
        if (f.size() > 10)
            s->requireRxVad = f.at(10) == QLatin1String("1");
        if (f.size() > 11)
            s->halfduplex = f.at(11) == QLatin1String("1");
        (*group)->sources << s;
    }
}

QString ConferenceSourceConfig::serialiseGroups() const
{
    QStringList records;
    // The name goes in last, so a percent sign followed by a digit in it is not taken for a
    // placeholder.
    for (const ConferenceSourceGroup* g : groups)
        records << QStringLiteral("%1|%2|%3").arg(g->id).arg(g->type).arg(g->name);
    return records.join(QLatin1Char(','));
}

QString ConferenceSourceConfig::serialiseSources() const
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList records;
    // Output follows group order, then source order within the group, so reordering either list
    // changes the text. Fields are written unescaped, which reserves the comma and the pipe as
    // separators.
    for (const ConferenceSourceGroup* g : groups)
        for (const ConferenceSource* s : g->sources)
            records << QStringList({QString::number(s->groupId), QString::number(s->type), s->id, s->name,
                                    s->calledOrRx, s->callerOrTx, flag(s->isTetra), s->radioCaller,
                                    QString::number(s->freePttEvent), QString::number(s->channelId),
                                    flag(s->requireRxVad), flag(s->halfduplex)})
                           .join(QLatin1Char('|'));
    return records.join(QLatin1Char(','));
}

bool ConferenceSourceConfig::isChanged() const
{
    // Comparing texts rather than setting a flag means that an edit which is undone counts as
    // unchanged again.
    return serialiseGroups() != savedGroupsText || serialiseSources() != savedSourcesText;
}

void ConferenceSourceConfig::checkChanged()
{
    emit configChanged(isChanged());
}

// Stores nothing outside this object; it only makes the current state the new reference, so
// listeners are told false.
void ConferenceSourceConfig::markSaved()
{
    savedGroupsText = serialiseGroups();
    savedSourcesText = serialiseSources();
    checkChanged();
}

int ConferenceSourceConfig::addGroup(const QString& name, int type)
{
    int id = 0;
    // The new id is one above the highest: ids 3 and 1 give 4, and an empty list gives 0.
    for (int i = 0; i < groups.size(); ++i)
        id = i == 0 ? groups.at(i)->id + 1 : std::max(id, groups.at(i)->id + 1);
    makeGroup(id, type, name);
    checkChanged();
    return id;
}

bool ConferenceSourceConfig::removeGroup(int id)
{
    bool found = false;
    for (int i = 0; i < groups.size(); ++i)
        if (groups.at(i)->id == id) {
            delete groups.takeAt(i);
            found = true;
            break;
        }
    // Deleting a group does not emit its dataChanged, so the check is called directly.
    checkChanged();
    return found;
}

bool ConferenceSourceConfig::moveGroup(int from, int to)
{
    return moveItem(groups, from, to);
}
