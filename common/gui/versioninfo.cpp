/*
 * Gathers the program's version, build time and build details as texts for display. buildDetails()
 * takes the values built into this file and the running Qt and lets composeBuildDetails() join
 * them.
 */
#include "gui/versioninfo.h"

#include "version/buildversion.h"

#include <QRegularExpression>

namespace {

QString compilerText()
{
    return QStringLiteral("gcc " __VERSION__).trimmed();
}

} // namespace

QString versionString()
{
    return GetSystemVersion();
}

QString buildInfoString()
{
    return GetBuildInfo();
}

QString composeBuildDetails(const QString& compiler, const QString& buildQt, const QString& runQt,
                            bool shortCompiler)
{
    QString shownCompiler = compiler;
    // Greedy: cuts from the first "(" to the last ")", so "x (a) y (b)" becomes "x".
    if (shortCompiler)
        shownCompiler = shownCompiler.remove(QRegularExpression(QStringLiteral("\\(.*\\)"))).trimmed();
    QString details = QStringLiteral("%1 %2").arg(QStringLiteral("x64"), QStringLiteral("release"))
                    + QStringLiteral(", %1, %2").arg(shownCompiler, buildQt);
    // Build Qt A and run-time Qt B show as "A/B", equal ones once.
    if (runQt.compare(buildQt, Qt::CaseInsensitive) != 0)
        details += QLatin1Char('/') + runQt;
    return details;
}

BuildDetails buildDetails(bool shortCompiler)
{
    BuildDetails result;
    result.version = versionString();
    // The time at which this file was compiled, not the whole program.
    result.dateTime = QStringLiteral("%1 %2").arg(BuildVersion::FormatBuildDate(QStringLiteral(__DATE__)),
                                                   QStringLiteral(__TIME__));
    result.details = composeBuildDetails(compilerText(), QStringLiteral(QT_VERSION_STR),
                                         QString::fromLatin1(qVersion()), shortCompiler);
    return result;
}
