/*
 * Turns the rows and columns that a view shows into plain text, HTML or CSV. The view decides what
 * is hidden while the texts come from the model, so both must number rows and columns alike. Text
 * and HTML are built for the whole journal in one call and report their row count; CSV is built a
 * line at a time, and the caller picks the rows. Nothing is kept between calls, so hiding a column
 * in between changes what the next call gives.
 */
#include "journaltext.h"

#include "textformat.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

namespace JournalText {

namespace {

// A null view fails both casts, so a journal without a view counts as showing all its rows; the
// same goes for a view that is neither a table nor a tree.
bool rowHidden(const JournalView& journal, int row)
{
    if (auto* table = qobject_cast<QTableView*>(journal.view))
        return table->isRowHidden(row);
    // The invalid parent index means that only top-level rows of a tree are looked at.
    if (auto* tree = qobject_cast<QTreeView*>(journal.view))
        return tree->isRowHidden(row, QModelIndex());
    return false;
}

bool columnHidden(const JournalView& journal, int column)
{
    if (auto* table = qobject_cast<QTableView*>(journal.view))
        return table->isColumnHidden(column);
    if (auto* tree = qobject_cast<QTreeView*>(journal.view))
        return tree->isColumnHidden(column);
    return false;
}

// Gives exactly three cells, since the callers index 0 to 2 unchecked. The third is not read from
// a column: the callback makes it from the row's column 0 index, and without a callback it is
// empty.
QStringList eventCells(const JournalView& journal, int row, const EventText& eventText)
{
    const QAbstractItemModel* m = journal.model;
    return {m->index(row, 2).data().toString(), m->index(row, 4).data().toString().simplified(),
            eventText ? eventText(m->index(row, 0)) : QString()};
}

} // namespace

QList<int> rowsTaken(const JournalView& journal, bool selectedOnly)
{
    QList<int> rows;
    if (!journal.model)
        return rows;
    QList<int> selected;
    // selectedRows lists a row only when all its columns are selected, so a few selected cells do
    // not count as a selection.
    if (selectedOnly && journal.selection)
        for (const QModelIndex& index : journal.selection->selectedRows(0))
            selected << index.row();
    // Taken from the list and not from the flag, so that asking for selected rows with none
    // selected yields every visible row.
    const bool onlySelected = !selected.isEmpty();
    // Walking the model keeps the rows in journal order, whatever order they were selected in.
    for (int row = 0; row < journal.model->rowCount(); ++row) {
        if (rowHidden(journal, row) || (onlySelected && !selected.contains(row)))
            continue;
        rows << row;
    }
    return rows;
}

QList<int> columnsTaken(const JournalView& journal)
{
    QList<int> columns;
    if (!journal.model)
        return columns;
    for (int column = 0; column < journal.model->columnCount(); ++column)
        if (!columnHidden(journal, column))
            columns << column;
    return columns;
}

QString cellText(const JournalView& journal, int row, int column)
{
    // The model must not be null here; the callers in this namespace get their rows or columns
    // first, and those lists are empty without a model.
    const QModelIndex index = journal.model->index(row, column);
    const QString display = index.data(Qt::DisplayRole).toString();
    return display.isEmpty() ? index.data(Qt::ToolTipRole).toString() : display;
}

QString journalText(const JournalView& journal, const QString& separator, bool selectedOnly, int* count,
                    const EventText& eventText)
{
    *count = 0;
    QString result;
    if (!journal.model)
        return result;
    const QList<int> columns = columnsTaken(journal);
    for (int row : rowsTaken(journal, selectedOnly)) {
        QString line;
        if (journal.eventLog) {
            const QStringList cells = eventCells(journal, row, eventText);
            line = QStringLiteral("%1 %2 %3").arg(cells[0], cells[1], cells[2]);
        } else {
            for (int column : columns)
                line += cellText(journal, row, column) + separator;
            // Removes the separator left after the last cell: with ";" the cells "a" and "b" give
            // "a;b;" and then "a;b".
            line.chop(separator.size());
        }
        // Such a row is neither written nor counted. An event log line holds at least the two
        // spaces of its pattern, so this only concerns the column form.
        if (line == QLatin1String("-"))
            continue;
        // Line breaks inside a cell become spaces, which keeps each row on one line.
        result += line.simplified() + QLatin1Char('\n');
        ++*count;
    }
    return result;
}

QString journalHtml(const JournalView& journal, bool selectedOnly, int* count, const EventText& eventText)
{
    *count = 0;
    if (!journal.model)
        return QString();
    const QAbstractItemModel* m = journal.model;
    const QList<int> columns = columnsTaken(journal);
    QStringList header;
    // Column 7 lends only its title; the text below it comes from the eventText callback.
    const QList<int> headerColumns = journal.eventLog ? QList<int>{2, 4, 7} : columns;
    // Escaped before the bold markup is added, or the markup itself would be escaped.
    for (int column : headerColumns)
        header << htmlBold(m->headerData(column, Qt::Horizontal).toString().toHtmlEscaped());
    QString rows = htmlTableRow(header, 0, false, 2);
    for (int row : rowsTaken(journal, selectedOnly)) {
        QStringList cells;
        if (journal.eventLog) {
            const QStringList texts = eventCells(journal, row, eventText);
            cells = QStringList{texts[0], texts[1], texts[2].simplified()};
        } else {
            for (int column : columns)
                cells << cellText(journal, row, column);
        }
        // Escaped: a "<" or "&" in an element name or event text is printed as written, never
        // read as markup.
        for (QString& cell : cells)
            cell = cell.toHtmlEscaped();
        rows += htmlTableRow(cells, 0, false, 2);
        ++*count;
    }
    // The style is filled in before the rows are appended, so a "%3" in a cell text stays as it
    // is.
    return QStringLiteral("<table %3><tbody>")
               .replace(QLatin1String("%3"), QLatin1String("border='1' style='margin:0;padding:0;border-collapse:collapse;"
                                                           "border:1px solid #eeeeee;'"))
        + rows + QStringLiteral("</tbody></table>");
}

// Quoted as CSV readers expect: besides a comma, a quote or a line break also puts the text in
// quotes, with its quotes doubled. Quoting on a comma alone broke the row of a text holding both.
QString csvCell(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Doubled before the outer quotes go on, which must stay single: a "b", c becomes "a ""b"",
    // c".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvHeader(const JournalView& journal)
{
    QStringList cells;
    for (int column : columnsTaken(journal))
        cells << csvCell(journal.model->headerData(column, Qt::Horizontal).toString());
    return cells.join(QLatin1Char(','));
}

// Uses the same column choice as csvHeader, so the fields line up with the titles as long as no
// column is hidden or shown in between.
QString csvRow(const JournalView& journal, int row)
{
    QStringList cells;
    for (int column : columnsTaken(journal))
        cells << csvCell(cellText(journal, row, column));
    return cells.join(QLatin1Char(','));
}

} // namespace JournalText
