#pragma once

#include <QString>
#include <QtGlobal>

#include "protocols/p1/p1clientcommands.h"

// This program's version numbers from the built-in version resources, as they travel in
// the P1 VER record and in P2: true when all three resources were read and parsed.
bool ReadBuildVersion(quint8& major, quint8& minor, quint8& patch, quint16& build, quint8& debug,
                      quint8& is64bit, quint8& status);
bool ReadBuildVersion(P1Protocol::P1CMDGuiVersion& version);
// "3.2.0.80 (release)": the word of status bits 0-1 ("release", "beta", "alpha", "test") with
// status / 8 appended above 7, then " x86" for a 32-bit and " debug" for a debug build.
QString FormatVersionText(quint8 major, quint8 minor, quint8 patch, quint16 build, quint8 status,
                          bool is64bit = true, bool debug = false);

namespace P1Protocol {

// The parsing steps, apart from the resources, so that they can be checked on their own.
bool ParseVersionText(const QString& text, quint8& major, quint8& minor, quint8& patch);
bool ParseBuildText(const QString& text, quint16& build);
bool ParseStatusText(const QString& text, quint8& status);

} // namespace P1Protocol
