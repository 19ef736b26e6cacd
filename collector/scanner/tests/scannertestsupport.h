#pragma once

#include <QStandardPaths>
#include <QString>
#include <QStringList>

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

const QString SysName = QStringLiteral(".1.3.6.1.2.1.1.5.0");

// The element 500 at 127.0.0.1:<port>: one part 501 whose sysName variable comes from the
// type's template; the logic sets the part normal once the name is known.
inline QStringList MonitoredElement(quint16 port)
{
    return {
        "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
        "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, "
        "is_trap_oid, method, timeout, retry_count, description) "
        "values (9001, '" + SysName + "', 900, 1, 0, 1, 0, 'get', 1, 0, 'sysName')",
        "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 900, 'G1')",
        "insert into tb_ip_address (host_id, host_ip) values (500, '127.0.0.1')",
        QStringLiteral("insert into tb_snmp_comunity (se_id, comunity, port) values (500, 'tuxedo', %1)").arg(port),
        "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (501, 1, 500, 0, 'U')",
        "execute procedure SNMP_RE_ELEMENT_CREATED(501)",
        "insert into tb_snmp_logic (se_type_id, logic_text) values (900, "
        "'foreach ($IN_DATA as $oid => $v) { if ($oid === ''" + SysName + "'') "
        "compareStatus($v[''RE''], $v[''VALUE''] !== '''' ? 0 : 3, ''1'', $v[''RE_STATUS'']); }')",
    };
}

} // namespace ScannerTest
