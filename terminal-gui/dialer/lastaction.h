#pragma once

class QObject;

// Stamps "lastactiontime" with the current time, or with int 0 (exempt from idle closing) on reset.
void markLastAction(QObject* object, bool reset = false);
// Whether the object name less its two-letter prefix is a decimal number ("bt7"); the digit on success.
bool digitKey(const QObject* object, int* digit = nullptr);
