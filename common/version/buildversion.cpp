/*
 * Builds the version and build-info strings from two text resources and from compile-time macros.
 * GetSystemVersion reads each resource, parses it if it opened and joins the results; GetBuildInfo
 * puts target, build time, compiler and Qt versions behind that. The parsing and formatting
 * functions work only on the text they are given, so they can be tested without resources.
 */
#include "version/buildversion.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QtGlobal>

// The resource lives in the static library: without this call the linker may drop it.
static void InitVersionResource()
{
    // Q_INIT_RESOURCE declares a global function and does not work inside a namespace, so this
    // wrapper has to stay at file scope.
    Q_INIT_RESOURCE(zediversion);
}

namespace {

std::optional<QString> ReadResource(const QString& path)
{
    // Must come before the open, as the path is found only once the resource is registered.
    InitVersionResource();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

namespace BuildVersion {

std::optional<QString> ParseVersionResource(const QString& text)
{
    QString value = text.trimmed();
    // For #define SYSTEMVER_STR "3.2.0\000" the cut after the quote leaves 3.2.0\000" and the cut
    // at the end mark leaves 3.2.0.
    const int quote = value.indexOf(QLatin1Char('"'));
    if (quote >= 0)
        value = value.mid(quote + 1);
    // The written-out NUL and the closing quote end the text.
    const int end = value.indexOf(QLatin1String("\\000\""));
    // Without the end mark the rest is kept as it stands.
    if (end >= 0)
        value.truncate(end);
    return value;
}

std::optional<QString> ParseBuildResource(const QString& text)
{
    static const QString name = QStringLiteral("SYSTEMVER_BLD");
    QString value = text.trimmed();
    // If the name is absent the whole text counts as the build number, so " 81\n" gives "81".
    const int at = value.indexOf(name);
    if (at >= 0)
        value = value.mid(at + name.size());
    return value.trimmed();
}

QString ComposeSystemVersion(const std::optional<QString>& version, const std::optional<QString>& build)
{
    QString result = version ? *version : QStringLiteral("?");
    if (build)
        result += QLatin1Char('.') + *build;
    return result;
}

QString FormatBuildDate(const QString& compilerDate)
{
    // simplified() folds the two blanks before a one-digit day into one to match the format; the C
    // locale keeps month names English whatever the user's locale.
    const QDate date = QLocale::c().toDate(compilerDate.simplified(), QStringLiteral("MMM d yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : compilerDate;
}

} // namespace BuildVersion

QString GetSystemVersion()
{
    std::optional<QString> version;
    if (const auto text = ReadResource(QStringLiteral(":/version/buildver-str.rc")))
        version = BuildVersion::ParseVersionResource(*text);
    std::optional<QString> build;
    if (const auto text = ReadResource(QStringLiteral(":/version/buildver-bld.rc")))
        build = BuildVersion::ParseBuildResource(*text);
    return BuildVersion::ComposeSystemVersion(version, build);
}

QString GetBuildInfo()
{
    // The multi-argument arg() fills its places in one pass, so a percent sign inside a value is
    // not taken for a place. QT_VERSION_STR is the Qt compiled against, qVersion() the one loaded
    // at run time.
    return QStringLiteral("%1 %2 %3").arg(GetSystemVersion(), QStringLiteral("x64"), QStringLiteral("release"))
         + QStringLiteral(" %1 %2").arg(BuildVersion::FormatBuildDate(QStringLiteral(__DATE__)),
                                        QStringLiteral(__TIME__))
         + QStringLiteral(" %1 libs %2 (%3)").arg(QStringLiteral("gcc " __VERSION__),
                                                  QStringLiteral(QT_VERSION_STR),
                                                  QString::fromLatin1(qVersion()));
}
