#pragma once

#include <QRegularExpression>

// The print and export buttons of the journals and reports, found by name: the rows' buttons
// ("btEventLogPrint", "btReportExport_Dir" ...) and the message boxes' ("btEventLogPri",
// "btEventLogExp_2" ...) share one menu each, so the patterns end at "Pri" and "Exp": left out of
// them, the message boxes' buttons would do nothing when pressed. Where the printer or the drive
// is missing the buttons are hidden.
namespace JournalOutputButtons {

const QRegularExpression& printButtons();
const QRegularExpression& exportButtons();

} // namespace JournalOutputButtons
