#include "appstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString mainConfigFile;
QString dbConfigFile;
QString geoConfigFile;
QString extToolsConfigFile;

QString tmpDir = QStringLiteral("tmp");
QString patternsDir = QStringLiteral("patterns");
QString schemeImagesDir = QStringLiteral("config/images/scheme");
QString voicesDir = QStringLiteral("voices");

DbProfile currentDbProfile;

qint64 currentUserId = -1;
qint32 currentUserRole = 0;
qint32 currentUserOptions = 0;
QString currentUserName;
QString currentUserPassword;

qint32 timeZoneDiffHours = 0;
bool trainerEnabled = false;
bool alerterEnabled = false;
qint32 screensaverMinutes = 0;

QString applicationTitle = defaultApplicationTitle();
QLocale appLocale;
QHash<QString, QVariant> featureSettings;
IdleDetector* idleDetector = nullptr;

int norgGwInterfaceCount = 1;
int norgGwChannelCount = 2;
bool norgGwShowMinor = true;
bool norgGwShowGgs = true;
bool norgGwShowRadioChan2 = false;
bool norgGwShowPatternLIv1 = true;
bool diRuShowTabPib = false;
bool diRuShowTabBtn = false;
bool diRuShowMinor = true;

QString defaultApplicationTitle()
{
    return QCoreApplication::translate("QObject", "ЗУРВ") + QLatin1Char(' ')
        + QCoreApplication::translate("QObject", "RAVA");
}

static QString configPrefix(const QString& programFile)
{
    const QFileInfo info(programFile);
    return info.absolutePath() + QStringLiteral("/config/") + info.completeBaseName();
}

QString mainConfigFileFor(const QString& programFile)
{
    return configPrefix(programFile) + QStringLiteral(".conf");
}

void setConfigFilePaths(const QString& programFile)
{
    const QString prefix = configPrefix(programFile);
    mainConfigFile = prefix + QStringLiteral(".conf");
    dbConfigFile = prefix + QStringLiteral("_db.conf");
    geoConfigFile = prefix + QStringLiteral("_geo.conf");
    extToolsConfigFile = prefix + QStringLiteral("_extools.conf");
}

void makeWorkDirsAbsolute(const QString& programDir)
{
    for (QString* dir : {&tmpDir, &patternsDir, &schemeImagesDir, &voicesDir}) {
        if (QDir::isRelativePath(*dir))
            *dir = programDir + QLatin1Char('/') + *dir;
    }
}

void resetCurrentUser()
{
    currentUserId = -1;
    currentUserRole = 0;
    currentUserOptions = 0;
    currentUserName.clear();
    currentUserPassword.clear();
}

DbProfile defaultDbProfile()
{
    DbProfile p;
    p.index = 0;
    p.title = QStringLiteral("DEFAULT");
    p.host = QStringLiteral("127.0.0.1");
    p.file = QStringLiteral("/var/zedi/base/REZE.FDB");
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("quiltbark");
    p.p3Host = QStringLiteral("127.0.0.1");
    p.p3Port = 39001;
    return p;
}
