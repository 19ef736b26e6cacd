/*
 * Builds the property groups behind the rows of a line interface's URI and signalling tables. A
 * table constructor gives fillTableRecords a function that creates the record for a row; the
 * record derives two identifier branches from the interface number k and adds its columns for that
 * row. The branch numbers come from formulas, so a changed factor or offset would make a record
 * address another table or interface.
 */
#include "norggwlinetables.h"

namespace {

// Appends one number to a base identifier: branch(uriBase, 11) gives ".1.3.6.1.4.1.120312.1.3.11".
QString branch(const char* base, int number)
{
    return QStringLiteral("%1.%2").arg(QLatin1String(base)).arg(number);
}

const char* const uriBase = ".1.3.6.1.4.1.120312.1.3";
const char* const signallingBase = ".1.3.6.1.4.1.120312.1.9";

// The first value is the column number, counting from 2 without a gap; it ties the name beside it
// to the gateway's column. The second is 2 for the caller ID and the URI, 0 for the other two.
const SnmpRecordColumn uriColumns[] = {{2, 0, "URIEnable"}, {3, 0, "URIChannel"}, {4, 2, "URICallerID"}, {5, 2, "URI"}};
const SnmpRecordColumn ivaColumns[] = {{2, 0, "Number"}, {3, 0, "TransInterval"}, {4, 0, "DetectInterval"}};
const SnmpRecordColumn dtmfColumns[] = {{2, 0, "Number"}, {3, 0, "Mark"}, {4, 0, "Space"}, {5, 0, "Detector"}};
const SnmpRecordColumn mbColumns[] = {{2, 0, "Number"},  {3, 0, "RingForm"}, {4, 0, "RingDet"},
                                      {5, 0, "RingOff"}, {6, 0, "RingFirst"}, {7, 0, "RingNext"}};
const SnmpRecordColumn fxoColumns[] = {{2, 0, "Number"}, {3, 0, "PulseMake"}, {4, 0, "PulseBreak"},
                                       {5, 0, "PulsePause"}, {6, 0, "Flash"}, {7, 0, "Seize"},
                                       {8, 0, "RingDet"}, {9, 0, "RingOff"}};
const SnmpRecordColumn fxsColumns[] = {{2, 0, "Number"},  {3, 0, "PulseMakeDet"}, {4, 0, "PulseBreakDet"},
                                       {5, 0, "PulsePauseDet"}, {6, 0, "FlashDet"}, {7, 0, "SeizeDet"},
                                       {8, 0, "RingSeq"}, {9, 0, "RingFrom"}, {10, 0, "PulseDetector"}};

} // namespace

CNORGGWLineInterfaceURITableRecord::CNORGGWLineInterfaceURITableRecord(const QString& address, int k, quint8 table,
                                                                       int row, QObject* parent)
    : CNORGGWProperties(address, branch(uriBase, 2 * k + 10 * table + 11), branch(uriBase, 2 * k + 10 * table + 12),
                        parent)
{
    addRecordColumns(uriColumns, row);
}

CNORGGWLineInterfaceIVATableRecord::CNORGGWLineInterfaceIVATableRecord(const QString& address, int k, int row,
                                                                       QObject* parent)
    : CNORGGWProperties(address, branch(signallingBase, 2 * k + 1), branch(signallingBase, 2 * k + 2), parent)
{
    addRecordColumns(ivaColumns, row);
}

CNORGGWLineInterfaceDTMFTableRecord::CNORGGWLineInterfaceDTMFTableRecord(const QString& address, int k, int row,
                                                                         QObject* parent)
    : CNORGGWProperties(address, branch(signallingBase, 2 * k + 11), branch(signallingBase, 2 * k + 12), parent)
{
    addRecordColumns(dtmfColumns, row);
}

CNORGGWLineInterfaceMBTableRecord::CNORGGWLineInterfaceMBTableRecord(const QString& address, int k, int row,
                                                                     QObject* parent)
    : CNORGGWProperties(address, branch(signallingBase, 2 * k + 21), branch(signallingBase, 2 * k + 22), parent)
{
    addRecordColumns(mbColumns, row);
}

CNORGGWLineInterfaceFXOTableRecord::CNORGGWLineInterfaceFXOTableRecord(const QString& address, int k, int row,
                                                                       QObject* parent)
    : CNORGGWProperties(address, branch(signallingBase, 2 * k + 31), branch(signallingBase, 2 * k + 32), parent)
{
    addRecordColumns(fxoColumns, row);
}

CNORGGWLineInterfaceFXSTableRecord::CNORGGWLineInterfaceFXSTableRecord(const QString& address, int k, int row,
                                                                       QObject* parent)
    : CNORGGWProperties(address, branch(signallingBase, 2 * k + 41), branch(signallingBase, 2 * k + 42), parent)
{
    addRecordColumns(fxsColumns, row);
}

// The records get the holder's parent, not the holder, as their Qt parent, so QObject's deletion
// of children does not reach them through the holder. The lambda captures the arguments by
// reference and must therefore be finished with before the constructor returns.
CNORGGWLineInterfaceURITable::CNORGGWLineInterfaceURITable(const QString& address, int k, quint8 table,
                                                           QObject* parent)
    : QObject(parent)
{
    fillTableRecords(this, [&](int row) { return new CNORGGWLineInterfaceURITableRecord(address, k, table, row, parent); });
}

// Defines the constructor of a signalling table. The URI table stays outside the macro because its
// records take a table number as well.
#define GW_SIGNALLING_TABLE(Holder, Record)                                                                         \
    Holder::Holder(const QString& address, int k, QObject* parent) : QObject(parent)                                 \
    {                                                                                                                \
        fillTableRecords(this, [&](int row) { return new Record(address, k, row, parent); });                           \
    }

// No semicolon follows these lines, as the macro expands to a complete function body.
GW_SIGNALLING_TABLE(CNORGGWLineInterfaceIVATable, CNORGGWLineInterfaceIVATableRecord)
GW_SIGNALLING_TABLE(CNORGGWLineInterfaceDTMFTable, CNORGGWLineInterfaceDTMFTableRecord)
GW_SIGNALLING_TABLE(CNORGGWLineInterfaceMBTable, CNORGGWLineInterfaceMBTableRecord)
GW_SIGNALLING_TABLE(CNORGGWLineInterfaceFXOTable, CNORGGWLineInterfaceFXOTableRecord)
GW_SIGNALLING_TABLE(CNORGGWLineInterfaceFXSTable, CNORGGWLineInterfaceFXSTableRecord)
