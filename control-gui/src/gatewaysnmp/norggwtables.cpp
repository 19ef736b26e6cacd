#include "norggwtables.h"

namespace {

const SnmpRecordColumn peerColumns[] = {{2, 0, "Number"}, {3, 0, "Enable"}, {5, 2, "RURI"},
                                        {4, 2, "TURI"},   {6, 0, "TURISubscribe"}, {7, 0, "SignalSubType"}};
const SnmpRecordColumn soundFileColumns[] = {{2, 0, "Number"}, {3, 0, "Enable"}, {4, 2, "FileName"}};
const SnmpRecordColumn patternColumns[] = {{2, 0, "Number"},        {3, 0, "Enable"},       {4, 2, "ChannelName"},
                                           {5, 2, "Called"},        {6, 2, "Caller"},       {7, 2, "TargetChannelName"},
                                           {8, 2, "TargetCalled"}, {9, 2, "TargetCaller"}};
const SnmpRecordColumn standbyColumns[] = {{2, 0, "Number"},     {3, 0, "Mode"},      {5, 0, "ServiceID"},
                                           {4, 0, "HostID"},     {6, 0, "Group"},     {10, 0, "PriorityMode"},
                                           {7, 0, "Priority"},   {8, 0, "HelloTime"}, {9, 0, "HoldTime"},
                                           {11, 2, "Transport"}};
const SnmpRecordColumn standbyStatusColumns[] = {{2, 0, "Number"}, {3, 0, "Mode"},  {5, 0, "ServiceID"},
                                                 {4, 0, "HostID"}, {6, 0, "State"}, {7, 0, "DynamicPriority"}};

} // namespace

CNORGGWVoipPeersTableRecord::CNORGGWVoipPeersTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.4.5.1"),
                        QStringLiteral(".1.3.6.1.4.1.120312.4.5.2"), parent)
{
    addRecordColumns(peerColumns, row);
}

CNORGGWSoundFilesTableRecord::CNORGGWSoundFilesTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.4.6.1"),
                        QStringLiteral(".1.3.6.1.4.1.120312.4.6.2"), parent)
{
    addRecordColumns(soundFileColumns, row);
}

CNORGGWPatternsTableRecord::CNORGGWPatternsTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.4.7.1"),
                        QStringLiteral(".1.3.6.1.4.1.120312.4.7.2"), parent)
{
    addRecordColumns(patternColumns, row);
}

CNORGGWStandbyTableRecord::CNORGGWStandbyTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral("%1.%2").arg(QLatin1String(".1.3.6.1.4.1.120312.1.11")).arg(3),
                        QStringLiteral("%1.%2").arg(QLatin1String(".1.3.6.1.4.1.120312.1.11")).arg(4), parent)
{
    addRecordColumns(standbyColumns, row);
}

CNORGGWStandbyStatusTableRecord::CNORGGWStandbyStatusTableRecord(const QString& address, int row, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.1.4.22"),
                        QStringLiteral(".1.3.6.1.4.1.120312.1.4.22"), parent)
{
    addRecordColumns(standbyStatusColumns, row);
}

GW_TABLE_HOLDER(CNORGGWVoipPeersTable, CNORGGWVoipPeersTableRecord)
GW_TABLE_HOLDER(CNORGGWSoundFilesTable, CNORGGWSoundFilesTableRecord)
GW_TABLE_HOLDER(CNORGGWPatternsTable, CNORGGWPatternsTableRecord)
GW_TABLE_HOLDER(CNORGGWStandbyTable, CNORGGWStandbyTableRecord)
GW_TABLE_HOLDER(CNORGGWStandbyStatusTable, CNORGGWStandbyStatusTableRecord)
