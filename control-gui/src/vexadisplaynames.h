#pragma once

#include <QString>

// Display texts of operator audio devices (VEXA USB devices and sound-card devices), memoised
// for the life of the process.

// Kind word of a sound-card device from its audio marker, lower case; "unknown" without one.
QString getVexaNameFromAudioAlias(const QString& name);
// Display text of an internal device name; a negative position takes the name's own.
QString getVexaDisplayName(const QString& name, int position);
// Display text of a device name in its stored form "<description> (<internal name>)".
QString getVexaDisplayNameDb(const QString& name, int position);
// Icon resource path of a device name in its stored form.
QString getVexaIconNameDb(const QString& name);
// Whether the device can capture speech (headset, handset, microphone); position receives its
// position, 0 when it is no such device.
bool isVexaTalkerDevice(const QString& name, int& position, bool prefixOnly);
