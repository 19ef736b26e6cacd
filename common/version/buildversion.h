#pragma once

#include <optional>
#include <QString>

// Version of the whole system: "<version>.<build>" from the built-in version resources.
QString GetSystemVersion();
// Version, target, build date and time, compiler and Qt versions, for start lines and --version.
QString GetBuildInfo();

namespace BuildVersion {

// The version resource defines SYSTEMVER_STR as "x.y.z\000": the text after the first double
// quote up to the written-out NUL. Nothing when the text holds no quoted version.
std::optional<QString> ParseVersionResource(const QString& text);
// The build resource defines SYSTEMVER_BLD: the text after that name, trimmed.
std::optional<QString> ParseBuildResource(const QString& text);
// "?" stands for a missing version; a missing build number leaves out the point too.
QString ComposeSystemVersion(const std::optional<QString>& version, const std::optional<QString>& build);
// The compiler's date text ("May  7 2025") as "07.05.2025"; unchanged when it does not read.
QString FormatBuildDate(const QString& compilerDate);

} // namespace BuildVersion
