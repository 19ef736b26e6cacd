#pragma once

#include <QList>
#include <QObject>

#include <functional>

class CNORGGWProperties;
class ElementEditorFrame;
class GwTableModel;
class QStandardItem;
class QStyledItemDelegate;
class QTableView;

// One table page of a gateway editor (NORG and EC): the records of one gateway table in a view,
// read in batches when the page is first shown after a connection, each edited cell written back.
// The view's enabled state marks a loaded page.
class NorgGwTablePage : public QObject
{
    Q_OBJECT
public:
    using RecordAt = std::function<CNORGGWProperties*(int row)>;

    NorgGwTablePage(QTableView* view, GwTableModel* model, QStyledItemDelegate* delegate, int recordCount,
                    QList<int> checkColumns, const ElementEditorFrame* frame, bool& handleChanges, QObject* parent);

    // Rows whose record this returns true for are left out (the standby states).
    std::function<bool(CNORGGWProperties*)> skipRecord;
    // The table ends before the first record this returns true for, and reading stops after
    // the batch that held it (the EC tables, whose unused records follow the used ones).
    std::function<bool(CNORGGWProperties*)> endRecord;
    // A batch is read as soon as it holds more properties than this.
    int readAbove = 49;
    QList<int> hiddenColumns = {0};
    // Columns that may be edited; empty: all of them.
    QList<int> editableColumns;
    bool resizeRows = false;
    // Cells appended to each row after the record's own (the peers' system name).
    int extraColumns = 0;
    // Whether an edited cell is written (false for the state tables).
    bool writable = true;
    // Reloaded every time, not once per connection.
    bool alwaysReload = false;
    // Runs after the page was filled, and after every handled edit.
    std::function<void()> refresh;
    // Handles an edit in place of the gateway write when it returns true (the peers' name).
    std::function<bool(QStandardItem*)> editHandler;

    // Reads the table when the page is not loaded yet (or always reloads); records come from
    // recordAt; current shows the gateway's current values, editable allows edits.
    void load(const RecordAt& recordAt, bool current, bool editable,
              const std::function<void(int, int)>& progress);
    void reset();

private slots:
    void itemChanged(QStandardItem* item);

private:
    bool endsWithin(int last) const;

    QTableView* m_view;
    GwTableModel* m_model;
    QStyledItemDelegate* m_delegate;
    int m_recordCount;
    QList<int> m_checkColumns;
    const ElementEditorFrame* m_frame;
    bool& m_handleChanges;
    RecordAt m_recordAt;
};
