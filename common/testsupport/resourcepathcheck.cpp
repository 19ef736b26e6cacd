/*
 * Checks a program's resource paths in two steps: the build's tab-separated list becomes path
 * records, and each record is then tested against the resources registered in the running program.
 * Plain paths are looked up directly. Templates are filled from the caller's values, or matched as
 * a pattern against the names in their folder when the caller has none.
 */
#include "resourcepathcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

// A file that cannot be opened gives the same empty list as an empty file. Lines without a tab, or
// with nothing before it, are skipped.
QVector<NamedResourcePath> readNamedResourcePaths(const QString& listFile)
{
    QVector<NamedResourcePath> paths;
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return paths;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        paths.append({line.left(tab), line.mid(tab + 1)});
    }
    return paths;
}

namespace {

// Works from the highest number down, so that "%1" does not eat the start of "%10". With "a|b",
// "%1_%2.png" becomes "a_b.png".
QString fill(QString path, const QString& value)
{
    const QStringList args = value.split(QLatin1Char('|'));
    for (int i = args.size(); i >= 1; --i)
        path.replace(QStringLiteral("%%1").arg(i), args.at(i - 1));
    return path;
}

// Some resource matches the template with every "%N" standing for any text.
bool anyMatch(const QString& path)
{
    const QFileInfo info(path);
    // Only the file name may hold placeholders, since the folder is listed literally.
    if (info.path().contains(QLatin1Char('%')))
        return false;
    QStringList parts = info.fileName().split(QRegularExpression(QStringLiteral("%\\d")));
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    // The literal parts are escaped already, so "icon%1.png" matches as "icon.*\.png" over the
    // whole name.
    const QString pattern = parts.join(QStringLiteral(".*"));
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    for (const QString& name : QDir(info.path()).entryList(QDir::Files))
        if (re.match(name).hasMatch())
            return true;
    return false;
}

} // namespace

QStringList unresolvedResourcePaths(const QVector<NamedResourcePath>& paths,
                                    const QHash<QString, QStringList>& templateValues)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    QStringList missing;
    for (const NamedResourcePath& named : paths) {
        const QString where = QStringLiteral(" (%1)").arg(named.sources);
        if (!named.path.contains(placeholder)) {
            if (!QFile::exists(named.path))
                missing << named.path + where;
            continue;
        }
        // The key is the unfilled template, exactly as the list spells it.
        const auto values = templateValues.constFind(named.path);
        if (values == templateValues.constEnd()) {
            if (!anyMatch(named.path))
                missing << named.path + where;
            continue;
        }
        for (const QString& value : *values) {
            const QString filled = fill(named.path, value);
            if (!QFile::exists(filled))
                missing << filled + where;
        }
    }
    return missing;
}
