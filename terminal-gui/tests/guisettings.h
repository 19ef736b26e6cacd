#pragma once

// The settings file of a built terminal GUI started in a test folder: the server it talks to,
// where its log goes, and the liveness time-out its PINGs give the server (0: the default).
#include <QDir>
#include <QSettings>
#include <QString>

inline bool WriteGuiSettings(const QString& folder, const QString& server, const QString& log, int pingTimeoutMs = 0)
{
    if (!QDir().mkpath(folder + QStringLiteral("/config")))
        return false;
    QSettings settings(folder + QStringLiteral("/config/terminal-gui.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("MAIN/ServerAddress"), server);
    settings.setValue(QStringLiteral("MAIN/LogAddress"), log);
    if (pingTimeoutMs > 0)
        settings.setValue(QStringLiteral("Debug/PingTimeout"), pingTimeoutMs);
    settings.setValue(QStringLiteral("Misc/FullscreenOn"), false);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
