#pragma once

// Helpers the telephone dialogs share.
class QLineEdit;
class QObject;

// Stamps "lastactiontime" with the current time, or with int 0 (exempt from idle closing) on reset.
void markLastAction(QObject* object, bool reset = false);
// Whether the object name less its two-letter prefix is a decimal number ("bt7"); the digit on success.
bool digitKey(const QObject* object, int* digit = nullptr);
// The read-only number field of the pads: no focus, no menu, no drops.
void setUpNumberField(QLineEdit* field);
