#pragma once

#include <QList>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QItemSelectionModel;
class QModelIndex;

// A journal on screen: its model, the view that may hide rows and columns, and its selection.
struct JournalView
{
    QAbstractItemModel* model = nullptr;
    QAbstractItemView* view = nullptr;
    QItemSelectionModel* selection = nullptr;
    bool eventLog = false; // the monitoring journal prints moment, element and event text only
};

// Text, HTML and CSV forms of a journal on screen, for printing and export.
namespace JournalText {

// Rows to print or export: those the view shows, only the selected ones when asked and there
// is a selection (nothing selected means all rows).
QList<int> rowsTaken(const JournalView& journal, bool selectedOnly);
QList<int> columnsTaken(const JournalView& journal);
// Display text, or the tool tip when that is empty.
QString cellText(const JournalView& journal, int row, int column);

using EventText = std::function<QString(const QModelIndex&)>;
QString journalText(const JournalView& journal, const QString& separator, bool selectedOnly, int* count,
                    const EventText& eventText);
// Cell texts are escaped: an event text with "<" prints as written.
QString journalHtml(const JournalView& journal, bool selectedOnly, int* count, const EventText& eventText);

// A CSV cell: quoted when it holds a comma, a double quote or a line break; inner quotes doubled.
QString csvCell(const QString& text);
QString csvHeader(const JournalView& journal);
QString csvRow(const JournalView& journal, int row);

} // namespace JournalText
