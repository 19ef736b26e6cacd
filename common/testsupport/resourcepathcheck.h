#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// One ":/..." path that a program's sources name, and the files that name it.
struct NamedResourcePath
{
    QString path;
    QString sources;
};

// Reads the list the build writes with zedi_resource_paths() ("<path>\t<sources>" per line).
QVector<NamedResourcePath> readNamedResourcePaths(const QString& listFile);

// The named paths that do not resolve among the registered resources, each as
// "<path> (<sources>)". A path with "%1", "%2" is filled in from templateValues (one entry per
// filling, the arguments separated by "|"); a template without an entry needs at least one
// matching resource.
QStringList unresolvedResourcePaths(const QVector<NamedResourcePath>& paths,
                                    const QHash<QString, QStringList>& templateValues);
