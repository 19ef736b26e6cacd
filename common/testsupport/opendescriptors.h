#pragma once

#include <QDir>

namespace TestSupport {

// Descriptors this process holds: sockets, files and pipes alike.
inline int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace TestSupport
