#pragma once

#include <QVector>

// The order in which a GUI client has its terminal server install a new configuration, from
// the per-type statuses the server reported (index = setup type; 1 = pending, 0 = applied).
// A configuration is complete once its panel form and its channels are pending: a push sends
// the channel file last, and it carries voice files only when the position has some.
namespace P1Protocol {

bool SetupReloadDue(const QVector<uchar>& states);
// The first type to apply: the voices when pending, then the channels, then the panel form;
// -1 when nothing is pending.
int FirstSetupToApply(const QVector<uchar>& states);
// The type to apply once `applied` has been applied (the panel form ends the chain): -1 for none.
int NextSetupToApply(const QVector<uchar>& states, int applied);

} // namespace P1Protocol
