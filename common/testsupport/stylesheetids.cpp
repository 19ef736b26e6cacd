/*
 * Extracts the "#name" selectors from style sheets and reports the ones that match no object name,
 * so that a rule applying to nothing becomes visible. StyleSheetIds() does the parsing, and both
 * reporting functions run every sheet through it. The names they compare against come from the
 * caller, usually gathered with ObjectNamesOf() once the windows exist. An empty list means that
 * nothing was found to report.
 */
#include "stylesheetids.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QObject>
#include <QWidget>
#include <QRegularExpression>

namespace TestSupport {

QStringList StyleSheetIds(const QString& sheet)
{
    // Selector text only: everything outside comments, quotes and the braces of a rule.
    QString selectors;
    // Text counts as a selector only at depth 0: "#bar:hover { color: #ccc; }" leaves "#bar:hover"
    // and drops the colour.
    int depth = 0;
    for (int i = 0; i < sheet.size(); ++i) {
        const QChar c = sheet.at(i);
        if (c == QLatin1Char('/') && i + 1 < sheet.size() && sheet.at(i + 1) == QLatin1Char('*')) {
            // An unclosed comment swallows the rest of the sheet. The space put in its place keeps
            // the words on both sides from joining into one name.
            const int end = sheet.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sheet.size() : end + 1;
            selectors += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A backslash skips the character after it too, so an escaped quote does not end the
            // text.
            int end = i + 1;
            while (end < sheet.size() && sheet.at(end) != c)
                end += sheet.at(end) == QLatin1Char('\\') ? 2 : 1;
            i = end;
            selectors += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('{')) {
            ++depth;
            selectors += QLatin1Char(' ');
        } else if (c == QLatin1Char('}')) {
            // A stray closing brace must not take the depth below 0, or the selectors after it
            // would be dropped.
            depth = qMax(0, depth - 1);
            selectors += QLatin1Char(' ');
        } else if (depth == 0) {
            selectors += c;
        }
    }
    // A sheet of declarations alone ("color: #aaa;") styles its widget and has no selector.
    if (!sheet.contains(QLatin1Char('{')))
        return {};
    QStringList ids;
    static const QRegularExpression id(QStringLiteral("#([A-Za-z_][A-Za-z0-9_-]*)"));
    QRegularExpressionMatchIterator it = id.globalMatch(selectors);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!ids.contains(name))
            ids << name;
    }
    return ids;
}

QSet<QString> ObjectNamesOf(const QList<QObject*>& roots)
{
    QSet<QString> names;
    for (QObject* root : roots) {
        if (!root)
            continue;
        if (!root->objectName().isEmpty())
            names.insert(root->objectName());
        // findChildren() searches recursively by default, so grandchildren and deeper objects are
        // included.
        for (QObject* child : root->findChildren<QObject*>())
            if (!child->objectName().isEmpty())
                names.insert(child->objectName());
    }
    return names;
}

QStringList UnknownStyleSheetIds(const QStringList& folders, const QSet<QString>& names,
                                 const QSet<QString>& allowed, const QStringList& skippedFiles)
{
    QStringList unknown;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name)) {
            // Compared with the bare file name, so a skipped name is skipped in every folder.
            if (skippedFiles.contains(file))
                continue;
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) {
                // Reported as a line of its own, so that an unread file does not pass for one
                // without unknown ids.
                unknown << dir.filePath(file) + QStringLiteral(": unreadable");
                continue;
            }
            for (const QString& id : StyleSheetIds(QString::fromUtf8(f.readAll())))
                if (!names.contains(id) && !allowed.contains(id))
                    unknown << dir.filePath(file) + QStringLiteral(": #") + id;
        }
    }
    return unknown;
}

QStringList UnknownOwnSheetIds(const QSet<QString>& names, const QSet<QString>& allowed)
{
    QStringList unknown;
    // Widgets without a sheet yield no ids and drop out here.
    for (QWidget* w : QApplication::allWidgets())
        for (const QString& id : StyleSheetIds(w->styleSheet()))
            if (!names.contains(id) && !allowed.contains(id))
                unknown << QStringLiteral("the own sheet of %1: #%2").arg(w->objectName(), id);
    return unknown;
}

} // namespace TestSupport
