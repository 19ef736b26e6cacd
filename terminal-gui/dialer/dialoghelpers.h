#pragma once

// Helpers the telephone dialogs share.
#include <QString>

class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

// Stamps "lastactiontime" with the current time, or with int 0 (exempt from idle closing) on reset.
void markLastAction(QObject* object, bool reset = false);
// Whether the object name less its two-letter prefix is a decimal number ("bt7"); the digit on success.
bool digitKey(const QObject* object, int* digit = nullptr);
// The read-only number field of the pads: no focus, no menu, no drops.
void setUpNumberField(QLineEdit* field);
// A dialog button that takes no focus and is never a default button, with an optional icon.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text = QString(),
                        const char* icon = nullptr, int iconSize = 48);
