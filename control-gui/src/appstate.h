#pragma once

#include "dbprofile.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QVariant>

class IdleDetector;
class QObject;

// Process-wide values of the control GUI. Start-up gives them their values; the main window
// updates the user and the values that come from the database; all other code only reads them.
// Main thread only.

extern QString mainConfigFile;
extern QString dbConfigFile;
extern QString geoConfigFile;
extern QString extToolsConfigFile;

extern QString tmpDir;
extern QString patternsDir;
extern QString schemeImagesDir;
extern QString voicesDir;

extern DbProfile currentDbProfile;

extern qint64 currentUserId;
extern qint32 currentUserRole;
// Additional rights of the logged-in user (bit 0: may restart terminals).
extern qint32 currentUserOptions;
extern QString currentUserName;
extern QString currentUserPassword; // memory only, for the re-login after a reconnect

extern qint32 timeZoneDiffHours;
extern bool trainerEnabled;
extern bool alerterEnabled;
extern qint32 screensaverMinutes;

extern QString applicationTitle;
extern QLocale appLocale;
extern QHash<QString, QVariant> featureSettings;

// The user-inactivity detector, created at start-up with the application as parent.
extern IdleDetector* idleDetector;

// Feature variables of the groups "NORGGW" and "DIRU" of the main configuration file.
extern int norgGwInterfaceCount;
extern int norgGwChannelCount;
extern bool norgGwShowMinor;
extern bool norgGwShowGgs;
extern bool norgGwShowRadioChan2;
extern bool norgGwShowPatternLIv1;
extern bool diRuShowTabPib;
extern bool diRuShowTabBtn;
extern bool diRuShowMinor;

// tr("ЗУРВ") + " " + tr("RAVA") through the installed translators.
QString defaultApplicationTitle();

// Sets the four configuration file paths from the program file named on the command line:
// <absolute program directory>/config/<base name> + ".conf", "_db.conf", "_geo.conf", "_extools.conf".
void setConfigFilePaths(const QString& programFile);
// The main configuration file path alone (start-up needs it before the others).
QString mainConfigFileFor(const QString& programFile);

// Makes the four work directories absolute below the program directory (once).
void makeWorkDirsAbsolute(const QString& programDir);

// Resets the logged-in user values: nobody logged in.
void resetCurrentUser();
// The built-in profile start-up begins with.
DbProfile defaultDbProfile();
