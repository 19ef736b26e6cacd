#pragma once

// The id selectors ("#name") of style sheets against the object names of built windows: a rule
// under a name that no window carries applies to nothing, without a warning from Qt.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QObject;

namespace TestSupport {

// The names of the id selectors of a sheet, in order of first use; comments, quoted texts and
// declarations (colours such as "#ccc") are not selectors.
QStringList StyleSheetIds(const QString& sheet);

// The object names of the given objects and of all their descendants; empty names left out.
QSet<QString> ObjectNamesOf(const QList<QObject*>& roots);

// The ids of each resource file matching "*.css" directly under each folder (":/styles/",
// ":/styles/green/"...) that are neither among the names nor allowed, as "file: #id" lines.
QStringList UnknownStyleSheetIds(const QStringList& folders, const QSet<QString>& names,
                                 const QSet<QString>& allowed, const QStringList& skippedFiles = {});

// The same for the sheets the programs set on their own widgets: every widget of the
// application that has one, as "the own sheet of <object name>: #id" lines.
QStringList UnknownOwnSheetIds(const QSet<QString>& names, const QSet<QString>& allowed);

} // namespace TestSupport
