#pragma once

#include <QRegularExpression>

class QWidget;

// The print and export buttons of the journals and reports, found by name: the rows' buttons
// ("btEventLogPrint", "btReportExport_Dir" ...) and the message boxes' ("btEventLogPri",
// "btEventLogExp_2" ...) share one menu each, so the patterns end at "Pri" and "Exp": left out of
// them, the message boxes' buttons would do nothing when pressed. Where the printer or the drive
// is missing the buttons are hidden and the window's output notice ("lOutputNotice...") says why,
// since a button that is only gone leaves the operator wondering where it went.
namespace JournalOutputButtons {

const QRegularExpression& printButtons();
const QRegularExpression& exportButtons();

// Marks the printer or the drives as missing (or present) on every notice of the window.
void setPrinterMissing(QWidget* window, bool missing);
void setDriveMissing(QWidget* window, bool missing);

} // namespace JournalOutputButtons
