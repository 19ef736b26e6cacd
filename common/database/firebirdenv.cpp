/*
 * Creates the folder, rewrites its firebird.conf and sets FIREBIRD last, so a failure before that
 * leaves the variable unset.
 */
#include "firebirdenv.h"

#include <QDir>
#include <QFile>

bool useEmbeddedClassicMode(const QString& folder)
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile conf(QDir(folder).filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    conf.write("ServerMode = Classic\n");
    conf.close();
    // Made absolute so that it still holds after a change of working directory.
    return qputenv("FIREBIRD", QDir(folder).absolutePath().toLocal8Bit());
}
