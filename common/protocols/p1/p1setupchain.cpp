/*
 * Walks one fixed order of setup types over the reported statuses. The caller applies the first
 * type, then passes each applied type back until it gets -1; nothing is remembered between calls.
 */
#include "protocols/p1/p1setupchain.h"

#include "protocols/p1/p1types.h"

namespace P1Protocol {

namespace {

const int chainOrder[] = {SETUP_VOICES, SETUP_CHANNELS, SETUP_UI_FORM};

// A type beyond the end of a short or empty list counts as not pending.
bool pending(const QVector<uchar>& states, int type) { return type < states.size() && states.at(type) == 1; }

int pendingFrom(const QVector<uchar>& states, int position)
{
    for (int i = position; i < int(sizeof(chainOrder) / sizeof(chainOrder[0])); ++i)
        if (pending(states, chainOrder[i]))
            return chainOrder[i];
    return -1;
}

} // namespace

bool SetupReloadDue(const QVector<uchar>& states)
{
    return pending(states, SETUP_CHANNELS) && pending(states, SETUP_UI_FORM);
}

int FirstSetupToApply(const QVector<uchar>& states) { return pendingFrom(states, 0); }

int NextSetupToApply(const QVector<uchar>& states, int applied)
{
    // With {1, 1, 0} the chain gives 0, then 1, then -1.
    if (applied == SETUP_VOICES)
        return pendingFrom(states, 1);
    if (applied == SETUP_CHANNELS)
        return pendingFrom(states, 2);
    return -1;
}

} // namespace P1Protocol
