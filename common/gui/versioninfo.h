#pragma once

#include <QString>

// Version, build date and time and build details, as the about box shows them.
struct BuildDetails
{
    QString version;
    QString dateTime;
    QString details;
};

// Release and build number from the built-in version resources, e.g. "3.2.0.80".
QString versionString();
// One line: version, target, build date and time, compiler, build and run-time Qt versions.
QString buildInfoString();
// The about box's texts; shortCompiler drops the parenthesised part of the compiler text.
BuildDetails buildDetails(bool shortCompiler);

// The details line from its parts (buildDetails with this build's values).
QString composeBuildDetails(const QString& compiler, const QString& buildQt, const QString& runQt,
                            bool shortCompiler);
