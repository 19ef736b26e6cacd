#pragma once

class QToolButton;
class QTreeWidget;
class QWidget;

// Pieces the pickers share.

// A read-only tree of choices: per-pixel scrolling, sortable, animated, rows of their own height.
void setupPickerTree(QTreeWidget* tree);

// The strip with "Отметить все" and "Снять все отметки" above a check list.
QWidget* makeCheckButtonStrip(QWidget* parent, QToolButton** checkAll, QToolButton** checkNone);
