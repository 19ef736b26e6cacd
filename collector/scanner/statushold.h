#pragma once

namespace StatusHold {

// A unit that fails from working is filed at once by default. A site may set a hold
// ("MAIN/StatusHoldMs" of the collector's settings): then such a failure is filed only once it
// has lasted that long, so that a restart of a position's server or GUI, or a panel it loads, is
// not filed; a GUI that lost an established link dials again only at its next 10 s keep-alive
// tick, so a server's restart lasts up to about 11 s (15000 ms covers it).
constexpr int DefaultMs = 0;
// The hold that covers a position's restart.
constexpr int RestartMs = 15000;
// Beyond a minute a failure would be filed too late to act on.
constexpr int MaxMs = 60000;

} // namespace StatusHold
