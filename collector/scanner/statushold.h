#pragma once

namespace StatusHold {

// A unit that fails from working is filed only once the failure has lasted this long
// ("MAIN/StatusHoldMs" of the collector's settings, this by default; 0 files it at once): a
// restart of a position's server or GUI, or a panel it loads, is over within it. A GUI that lost
// an established link dials again only at its next 10 s keep-alive tick, so a server's restart
// lasts up to about 11 s. The one default of the collector and its scanner.
constexpr int DefaultMs = 15000;
// Beyond a minute a failure would be filed too late to act on.
constexpr int MaxMs = 60000;

} // namespace StatusHold
