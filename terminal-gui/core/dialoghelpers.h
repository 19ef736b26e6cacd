#pragma once

#include <QSize>
#include <QString>

class QAbstractButton;
class QLabel;
class QListWidget;
class QObject;
class QPushButton;
class QWidget;

// Pieces the tool dialogs share: paged lists with arrow buttons and operator action reports.

// A display-only list: no focus, no horizontal scroll bar, no editing, whole rows, thin bar.
void setupPagedList(QListWidget* list, const QString& name);
// An auto-repeating arrow button that pages a list (200 ms delay, 100 ms interval).
QPushButton* listArrowButton(QWidget* parent, const QString& name, bool up);
// Moves the list one page up or down; each arrow is enabled only while it can move further.
void pageList(QListWidget* list, QAbstractButton* up, QAbstractButton* down, bool upward);
// Reports an operator action of a dialog through the channel manager's P1 client, if any.
void reportDialogAction(QObject* manager, unsigned char action, const QString& button, const QString& address);
// The enlarged bold font of a call button made at run time: 2 pixels or 3 points larger.
void enlargeRuntimeButtonFont(QWidget* button);
// Breaks a fixed-size button's text at its spaces into lines that fit the given text area; the
// font shrinks (not below minimumPixels) while a word or the lines do not fit, and what still
// does not fit is elided. Sets the font and returns the text to show.
QString fitButtonText(QWidget* button, const QString& text, const QSize& area, int minimumPixels = 9);
// Shows a fixed-size button's text of given lines: the font shrinks (from the button's own font,
// not below minimumPixels) until the first line fits the area's width, lines past the area's
// height are dropped, longer lines are elided; the whole text goes into the tool tip.
void showButtonLines(QWidget* button, const QString& text, const QSize& area, int minimumPixels = 9);
// Shows a name (a caller, a forwarding target, a radio) on a label of fixed size along a key's
// edge: whole in the largest pixel size up to maxPixels it fits in (0: the label's own size
// before its first fitting), not below 9, else with its middle left out; whole in the tool tip,
// as typed.
void showFittedName(QLabel* label, const QString& name, int maxPixels = 0);
