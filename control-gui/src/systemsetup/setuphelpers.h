#pragma once

#include <QListWidgetItem>
#include <QString>
#include <QStringList>

class QColor;
class QMenu;
class QWidget;

// A list item that sorts numerically when both texts are integers, else by locale.
class SimpleSortedListWidgetItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override;
};

// Non-blocking, application-modal box, deleted on close; returns at once.
void showMessageBox(const QString& text, const QString& informativeText, bool critical, QWidget* parent);
// Modal critical box with one Ok button, titled like the parent's window. The pages that store
// each edit at once show a refused write with it: the page then shows the stored values again,
// and without the message the user would not know why the edit went.
void showCritical(QWidget* parent, const QString& text);
QString buttonGradientStyle(const QColor& top, const QColor& bottom, const QColor& text);
QStringList uniqueList(const QStringList& list);
void hideEmptySubmenus(QMenu* menu);

// "OValue" snapshot of a control's value and the comparison with it.
void storeOriginalValue(QWidget* widget);
bool isValueChanged(QWidget* widget);

// Names that are exported to positions are split there at "|", "," and "-->": empty when the
// name is usable, else the message naming the characters.
QString exportedNameError(const QString& name);
