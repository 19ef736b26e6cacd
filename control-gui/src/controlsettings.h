#pragma once

#include "dbprofile.h"

#include <QString>

class QObject;
class QSettings;
class QWidget;

// The control GUI's settings files. Each function opens its own settings object (INI, UTF-8)
// and closes it before returning; nothing is cached between calls.

// Opens an INI file with the UTF-8 codec.
void openIniSettings(QSettings& settings);

// Writes the settings to disk and leaves the file readable and writable by its owner only:
// the profile file holds database passwords, the main file may hold the technician login.
// QSettings replaces the file on every write, so the mode is set after each one.
bool syncPrivateSettings(QSettings& settings);

// One profile of the profile file; found is false (and the profile empty) when it has no host key.
DbProfile loadDbProfile(quint16 index, bool* found);
// The profile group: "DB" for profile 0, "DB<n>" otherwise.
QString dbProfileGroup(quint16 index);

// Moves older settings out of the main configuration file, once.
void migrateSettings();

// Reads the feature groups "NORGGW", "DIRU" and "Debug" of the main configuration file.
void loadFeatureSettings();

void saveWindowGeometry(QWidget* window, const QString& suffix);
bool restoreWindowGeometry(QWidget* window, const QString& suffix);

void saveSplitterSizes(QWidget* widget);
void restoreSplitterSizes(QWidget* widget);

// A table view's header state or a main window's bars and docks under "Controls/<name><suffix>"
// of the geometry file; other controls are left alone (the save still syncs the file). The
// restore is true when a stored state was applied.
void saveControlsState(QObject* control, const QString& suffix);
bool restoreControlsState(QObject* control, const QString& suffix);

// The path of a fresh temporary file that proved writable (deleted again), or empty with errorText.
QString makeWritableTempFile(const QString& nameTemplate, QString& errorText);

// A text of the main configuration file, or the default when the key is absent or empty.
QString mainSettingText(const QString& key, const QString& defaultValue);

// The technician account: "Debug/AutoLoginUser", by default the built-in database's own (the
// build option ZEDI_DB_TECHNICIAN). A stored user name is that account whatever its letter case.
QString technicianUserName();
bool isTechnicianAccount(const QString& userName);

// Folders and programs of the database tools; settings so that they can be moved (and tests run
// without root). The programs are names looked up in PATH unless the setting holds a path.
QString dbScriptsFolder();
QString dbBackupFolder();
QString dbRestoreFolder();
QString sudoProgram();
// Wake-on-LAN through sudo: "MAIN/EtherWakeProgram" ("ether-wake"), "MAIN/WakeOnLanInterface" ("bond0").
QString etherWakeProgram();
QString wakeOnLanInterface();
QString mounterProgram();
