#pragma once

#include <QString>
#include <QStringList>

// The one text of several alarms, as a monitoring variable carries it.
namespace AlarmText {

// The texts joined by "; " within maxBytes of UTF-8. Texts that do not fit are left out whole
// from the last on, and the text ends saying how many ("; 2 more alarms left out"); a first text
// that does not fit alone is cut at a character's end and marked "…" (where not even that goes
// beside the count, the text is the count of all: "2 alarms left out"). Empty texts are skipped.
QString Join(const QStringList& texts, int maxBytes);

} // namespace AlarmText
