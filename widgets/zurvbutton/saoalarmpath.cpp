/*
 * Compares paths member by member; a member added to the struct affects equality only once it is
 * listed here.
 */
#include "saoalarmpath.h"

bool SaoAlarmPath::operator==(const SaoAlarmPath &other) const
{
    return hostId == other.hostId && pathName == other.pathName && address == other.address
        && pathId == other.pathId && confirmTimeout == other.confirmTimeout && options == other.options
        && customCaller == other.customCaller && repeatCount == other.repeatCount;
}
