#pragma once

#include <QList>
#include <QObject>

#include <functional>

class CNORGGWProperties;
class ElementEditorFrame;
class GwTableModel;
class QModelIndex;
class QStandardItem;
class QStyledItemDelegate;
class QTreeView;
class CNORGGWProperty;

// One tree page of the NORG gateway editor: a node per line interface with one row per record
// of that interface's table. A node is read from the gateway (one get for all its rows) when it
// is first expanded; an edited cell is written back. The view's enabled state marks a loaded page.
class NorgGwTreePage : public QObject
{
    Q_OBJECT
public:
    // The record of row `row` in the table of line interface `iface`, or none.
    using RecordAt = std::function<CNORGGWProperties*(int iface, int row)>;

    NorgGwTreePage(QTreeView* view, GwTableModel* model, QStyledItemDelegate* delegate, int recordCount,
                   QList<int> checkColumns, const ElementEditorFrame* frame, bool& handleChanges, QObject* parent);

    static constexpr int InterfaceRole = Qt::UserRole + 1;
    static constexpr int ReadRole = Qt::UserRole + 2;

    QTreeView* view() const { return m_view; }
    GwTableModel* model() const { return m_model; }
    bool isLoaded() const;
    void reset();
    void clear();
    // Clears the model and enables the view (the page counts as loaded from here on).
    void start(const RecordAt& recordAt, bool current, bool editable);
    // Appends the node of line interface iface with rows rows; returns the node.
    QStandardItem* addInterface(int iface, int rows);
    void setDelegateEditable(bool editable);
    // Expands every node that has rows (each expansion reads it).
    void expandAll();
    // Runs after a node was read (the routes trees size their first columns).
    std::function<void()> afterRead;
    // Reads the properties with one get; set by the editor (its group of the current connection).
    std::function<void(const QList<CNORGGWProperty*>&, bool current)> readList;

private slots:
    void expanded(const QModelIndex& index);
    void itemChanged(QStandardItem* item);

private:
    void showRowValues(QStandardItem* parent, int row, CNORGGWProperties* record);

    QTreeView* m_view;
    GwTableModel* m_model;
    QStyledItemDelegate* m_delegate;
    int m_recordCount;
    QList<int> m_checkColumns;
    const ElementEditorFrame* m_frame;
    bool& m_handleChanges;
    RecordAt m_recordAt;
    bool m_current = false;
    bool m_editable = false;
};
