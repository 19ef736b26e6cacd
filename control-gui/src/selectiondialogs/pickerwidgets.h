#pragma once

class QString;
class QToolButton;
class QTreeWidget;
class QWidget;

// Pieces the pickers share.

// A read-only tree of choices: per-pixel scrolling, sortable, animated, rows of their own height.
void setupPickerTree(QTreeWidget* tree);

// The strip with the "check all" and "check none" buttons above a check list; the texts are
// the dialog's own, translated in its context.
QWidget* makeCheckButtonStrip(QWidget* parent, QToolButton** checkAll, const QString& checkAllText,
                              QToolButton** checkNone, const QString& checkNoneText);
