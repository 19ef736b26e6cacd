#pragma once

#include <QString>

// Texts and tests the device dialogs share.

// The text of a device button: the position number for positions 2 and up (and a speaker at 1),
// with "*" and a trailing blank for sound-card devices.
QString deviceButtonText(const QString& deviceName);
// "-red", "-green", "-free" or nothing after the icon kind for a P1 channel status.
QString deviceStatusSuffix(int status);
// A volume in dB with one decimal and a sign, a line break and "дБ".
QString volumeLabelText(float volume);
// A signed value with one decimal ("+0.0", "-2.5").
QString signedOneDecimal(float value);
// Whether two volumes differ: |a - b| * 100 above the smaller magnitude.
bool volumesDiffer(float a, float b);
