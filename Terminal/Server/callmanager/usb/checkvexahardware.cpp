#include "callmanager/usb/checkvexahardware.h"

#include <QDir>

namespace {
const uint HardwareDeviceCode = 0x8020;
}

bool CheckVexaHardware()
{
    return CheckVexaHardware(QStringLiteral("/dev/vexa"));
}

bool CheckVexaHardware(const QString& folder)
{
    const QDir root(folder);
    const QStringList codes = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& code : codes) {
        bool ok = false;
        if (code.toUInt(&ok, 16) != HardwareDeviceCode || !ok)
            continue;
        // Device nodes are character devices, which QDir counts as system files.
        const QDir nodes(root.filePath(code));
        if (!nodes.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            return true;
    }
    return false;
}
