#pragma once

#include <QStandardPaths>
#include <QString>

#include "fbtestsupport.h"
#include "testsupport/snmpfixtures.h"

namespace ScannerTest {

// Why a test of the scanner on the embedded database, the net-snmp tools and php cannot run
// here; empty when it can.
inline QString MissingPrerequisite()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        return reason;
    const QString missing = SnmpTestSupport::MissingPrograms();
    if (!missing.isEmpty())
        return QStringLiteral("net-snmp tools missing: %1").arg(missing);
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        return QStringLiteral("php is not installed");
    return QString();
}

} // namespace ScannerTest
