#pragma once

// The scratch folder of a main window test and the scripted P1 peer that serves the window: the
// program's paths point into the folder, its settings file at the peer, without full screen.
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "core/terminalshared.h"
#include "testsupport/p1scriptedpeer.h"

inline bool PrepareWindowTest(std::unique_ptr<QTemporaryDir>& dir, std::unique_ptr<P1ScriptedPeer>& peer)
{
    dir = std::make_unique<QTemporaryDir>();
    QDir(dir->path()).mkpath(QStringLiteral("config"));
    fillGlobalPaths(dir->path() + QStringLiteral("/config/"), QStringLiteral("terminal-gui"));
    peer = std::make_unique<P1ScriptedPeer>();
    if (!dir->isValid() || !peer->Listen())
        return false;
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setValue(QStringLiteral("MAIN/ServerAddress"), peer->Address());
    settings.setValue(QStringLiteral("Misc/FullscreenOn"), false);
    return true;
}
