#include "ectables.h"

namespace {

const SnmpRecordColumn hspColumns[] = {{5, 0, "Mode"},     {2, 1, "ServiceID"}, {3, 1, "HostID"},
                                       {4, 1, "Group"},    {6, 0, "PrioMode"},  {7, 0, "Priority"},
                                       {8, 1, "HelloTime"}, {9, 1, "HoldTime"}, {10, 2, "Transport"}};
const SnmpRecordColumn hspStatusColumns[] = {{2, 0, "ServiceID"}, {3, 0, "HostID"}, {4, 0, "State"},
                                             {5, 0, "DynamicPriority"}};
const SnmpRecordColumn btnColumns[] = {{2, 1, "PIBCratePos"}, {3, 1, "PIBPortNum"}, {4, 0, "Enable"},
                                       {5, 1, "PatternSize"}, {6, 4, "Pattern"}};
const SnmpRecordColumn btnStatusColumns[] = {{2, 1, "PIBCratePos"},    {3, 0, "PIBPortNum"},    {4, 2, "SoftVerFPGA"},
                                             {5, 2, "SoftVerMainAtm"}, {6, 2, "SoftVerPnlAtm"}, {7, 0, "State"},
                                             {8, 0, "MicState"},       {9, 0, "PwrSupply1"},    {10, 0, "PwrSupply2"}};
const SnmpRecordColumn pibColumns[] = {{2, 1, "CratePos"}, {3, 0, "Enable"}, {4, 0, "Port1"},
                                       {5, 0, "Port2"},    {6, 0, "Port3"},  {7, 0, "Port4"},
                                       {8, 1, "PatternSize"}, {9, 4, "Pattern"}};
const SnmpRecordColumn pibStatusColumns[] = {{2, 1, "CratePos"},       {3, 0, "Port1"},       {4, 0, "Port2"},
                                             {5, 0, "Port3"},          {6, 0, "Port4"},       {7, 0, "State"},
                                             {8, 2, "SoftVerFPGA"},    {9, 2, "SoftVerAtm"},  {10, 0, "ConfigPresence"},
                                             {11, 0, "PwrSupply1"},    {12, 0, "PwrSupply2"}, {13, 0, "StatusCode"}};

} // namespace

ECHSPTableRecord::ECHSPTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.200.1"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.200.2"), parent)
{
    addRecordColumns(hspColumns, row);
}

ECHSPStatusTableRecord::ECHSPStatusTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.100.100"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.100.100"), parent)
{
    addRecordColumns(hspStatusColumns, row);
}

ECBtnTableRecord::ECBtnTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.3.1"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.3.2"), parent)
{
    addRecordColumns(btnColumns, row);
}

ECBtnStatusTableRecord::ECBtnStatusTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.100.21.1"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.100.21.1"), parent)
{
    addRecordColumns(btnStatusColumns, row);
}

ECPIBTableRecord::ECPIBTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.4.1"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.4.2"), parent)
{
    addRecordColumns(pibColumns, row);
}

ECPIBStatusTableRecord::ECPIBStatusTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.100.31.1"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.100.31.1"), parent)
{
    addRecordColumns(pibStatusColumns, row);
}

GW_TABLE_HOLDER(ECHSPTable, ECHSPTableRecord)
GW_TABLE_HOLDER(ECHSPStatusTable, ECHSPStatusTableRecord)
GW_TABLE_HOLDER(ECBtnTable, ECBtnTableRecord)
GW_TABLE_HOLDER(ECBtnStatusTable, ECBtnStatusTableRecord)
GW_TABLE_HOLDER(ECPIBTable, ECPIBTableRecord)
GW_TABLE_HOLDER(ECPIBStatusTable, ECPIBStatusTableRecord)
