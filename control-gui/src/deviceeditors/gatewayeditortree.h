#pragma once

#include <QByteArray>
#include <QString>

class CNORGGWProperties;
class ElementEditorFrame;
class QStandardItem;
class QStandardItemModel;
class QProgressBar;
class QWidget;
class QTreeView;
class QTableView;

// The property rows the SNMP gateway editors share: building, filling and writing back one
// value cell per gateway property.
namespace GatewayEditorTree {

constexpr int HelpKindRole = Qt::UserRole + 5;
constexpr int HelpTextRole = Qt::UserRole + 6;
constexpr int ReadOnlyRole = Qt::UserRole + 7;
// The property's index in its group, so that a read finds its row again.
constexpr int PropertyIndexRole = Qt::UserRole + 20;
// The table record a row was built from: rows and records differ where a loader skips records.
constexpr int RecordIndexRole = Qt::UserRole + 21;

enum class RowClass { State, Parameter, Description, Fixed };

QStandardItem* groupRow(QStandardItem* parent, const QString& text);
// Appends the name and value cells of property index; returns the name cell.
QStandardItem* propertyRow(QStandardItem* parent, CNORGGWProperties* group, int index, RowClass rowClass,
                           const QString& shownName = QString());

// Reads the group (current or new values) and puts the texts into the value cells under parent;
// handleChanges is cleared around each cell update.
void fillGroupValues(QStandardItem* parent, CNORGGWProperties* group, bool current, bool editable,
                     bool& handleChanges);

// Writes the value cell's text as the property's new value. A refused write is shown and the
// value the gateway holds is read back into the cell.
void writeProperty(CNORGGWProperties* group, QStandardItem* item, const ElementEditorFrame* frame,
                   bool& handleChanges);

// Sets the trigger property 0 of the group to 1 and writes it; a refusal is shown.
bool writeTrigger(CNORGGWProperties* group, const ElementEditorFrame* frame, const QString& failureText);

// Empties the tree and shows one row "connecting to the gateway at address" spanning the columns;
// returns that row. handleChanges is cleared while the model changes.
QStandardItem* showConnectingRow(QStandardItemModel* model, QTreeView* view, const QString& address,
                                 bool& handleChanges);

// The 64 bytes of a pattern file the operator picks in the patterns directory; empty when the
// dialog is cancelled or the file cannot be read or is not exactly 64 bytes long.
QByteArray choosePatternFile(QWidget* parent, const QString& filter);

// Shows the bar at value + 1 of total + 1 while the two differ, else full.
void showProgress(QProgressBar* bar, int value, int total);

// The view settings every gateway table shares; a state table gets no edit triggers.
void setUpTableView(QTableView* view, bool stateTable);

} // namespace GatewayEditorTree
