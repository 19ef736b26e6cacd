#pragma once

#include <QString>
#include <QtGlobal>

#include "protocols/p1/p1clientcommands.h"

// This program's version numbers from the built-in version resources, as they travel in
// the P1 VER record and in P2: true when all three resources were read and parsed.
bool ReadBuildVersion(quint8& major, quint8& minor, quint8& patch, quint16& build, quint8& debug,
                      quint8& is64bit, quint8& status);
bool ReadBuildVersion(P1Protocol::P1CMDGuiVersion& version);

namespace P1Protocol {

// The parsing steps, apart from the resources, so that they can be checked on their own.
bool ParseVersionText(const QString& text, quint8& major, quint8& minor, quint8& patch);
bool ParseBuildText(const QString& text, quint16& build);
bool ParseStatusText(const QString& text, quint8& status);

} // namespace P1Protocol
