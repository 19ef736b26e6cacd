/*
 * Answers the SNMP daemon's polls from what the agent holds in memory. A datagram arrives in
 * onSNMPDDataReceived, bridgeAnswer splits it into OID and method, and the reply goes back to the
 * sender. GET looks the OID up in getValue; GETNEXT has nextCell work out the following cell's OID
 * and then reads it through the same getValue, so the two must agree on the columns and rows of
 * the tables. Device rows are indexes into m_channels, resolved afresh at each request. Dynamic
 * variables answer GET only, as the walk covers just the fixed scalars and tables.
 */
#include "cp2server.h"

#include "log/onepassargs.h"

#include "pass/daemonline.h"
#include "protocols/bytereader.h"
#include "protocols/p1/p1codec.h"
#include "transport/qudptransport.h"

using namespace P2Protocol;

namespace {

const QString Integer = QStringLiteral("integer");
const QString String = QStringLiteral("string");

QString P(const char* rest) { return cp2server::Prefix + QLatin1String(rest); }

// Device tables in the order GET tests them, with their device types.
struct DeviceTable
{
    const char* oid;
    int type;
};
const DeviceTable DeviceTables[] = {
    {".1.3.1", 1}, {".1.4.1", 5}, {".1.5.1", 6}, {".1.6.1", 4}, {".1.7.1", 3},
    {".1.8.1", 2}, {".1.9.1", 7}, {".1.15.1", 8}, {".1.16.1", 9},
};

// "column.row" after a table OID; a part that is not a number counts 0.
void CellReference(const QString& text, int& column, int& row)
{
    // A request for the table itself reads as its first cell.
    if (text.isEmpty()) {
        column = 1;
        row = 0;
        return;
    }
    // A lone number is a column: "2" reads as column 2, row 0, while "2.5" reads as column 2, row
    // 5.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        column = text.toInt();
        row = 0;
        return;
    }
    column = text.left(dot).toInt();
    row = text.mid(dot + 1).toInt();
}

using Arcs = QVector<quint64>;

// Sub-identifiers of a dotted OID; a part that is not a number counts 0.
Arcs ParseArcs(const QString& oid)
{
    Arcs arcs;
    // Skipping empty parts makes ".1.3" and "1.3" the same arcs, so a missing leading dot does not
    // upset the walk.
    const QVector<QStringRef> parts = oid.splitRef(QLatin1Char('.'), Qt::SkipEmptyParts);
    arcs.reserve(parts.size());
    for (const QStringRef& part : parts)
        arcs << part.toULongLong();
    return arcs;
}

int Compare(const Arcs& a, const Arcs& b)
{
    // Arcs compare as numbers, so .1.9 comes before .1.10; compared as text they would come the
    // other way round.
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    // When the common arcs are equal the shorter OID comes first, so a table's base precedes its
    // cells.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWith(const Arcs& oid, const Arcs& prefix)
{
    if (oid.size() < prefix.size())
        return false;
    for (int i = 0; i < prefix.size(); ++i) {
        if (oid[i] != prefix[i])
            return false;
    }
    return true;
}

// The view in OID order: scalars and tables (columns x rows) under the prefix. GETNEXT walks every
// cell of every table in this order and ends after .2.2.0. It departs from the older root-list
// walk (column 1 only, then .2.2.0 -> .1.18.0 ... .1.22.0 -> .2.2.0 again), whose walk never ends
// and which snmpwalk refuses as OIDs not increasing.
struct Segment
{
    const char* oid;
    int deviceType; // 0 scalar, 1..9 device table, -1 channel table
};
// nextCell takes the first entry that yields a cell after the request, so the entries must stay in
// ascending numeric order. Each entry also needs its answer in getValue: a cell found here that
// getValue cannot read ends the walk.
const Segment Walk[] = {
    {".1.1.0", 0},   {".1.2.0", 0},   {".1.3.1", 1},   {".1.4.1", 5},   {".1.5.1", 6},   {".1.6.1", 4},
    {".1.7.1", 3},   {".1.8.1", 2},   {".1.9.1", 7},   {".1.10.0", 0},  {".1.11.0", 0},  {".1.12.0", 0},
    {".1.13.0", 0},  {".1.14.0", 0},  {".1.15.1", 8},  {".1.16.1", 9},  {".1.17.0", 0},  {".1.18.0", 0},
    {".1.19.0", 0},  {".1.20.0", 0},  {".1.21.0", 0},  {".1.22.0", 0},  {".2.1.1", -1},  {".2.2.0", 0},
};

} // namespace

QString cp2server::deviceTableOid(int deviceType)
{
    for (const DeviceTable& t : DeviceTables) {
        if (t.type == deviceType)
            return P(t.oid);
    }
    // Types without a table, such as the control devices 10 to 12, get a null string.
    return QString();
}

QVector<int> cp2server::deviceList(int deviceType) const
{
    if (deviceType < 1 || deviceType > DeviceTypeCount)
        return {};
    return m_devices[deviceType - 1];
}

// The caller must pass a type of 1 to 9, as only the row is checked. Null means that the row is
// out of range or free (-1). The pointer leads into m_channels and holds only until that vector
// next changes.
const P2ChannelStatus* cp2server::deviceSession(int deviceType, int row) const
{
    const QVector<int>& list = m_devices[deviceType - 1];
    if (row < 0 || row >= list.size())
        return nullptr;
    const int at = list.at(row);
    if (at < 0 || at >= m_channels.size())
        return nullptr;
    return &m_channels.at(at);
}

bool cp2server::getValue(const QString& oid, QString& type, QString& value) const
{
    static const QString T1 = P(".1.1.0"), T2 = P(".1.2.0"), T10 = P(".1.10.0"), T11 = P(".1.11.0"),
                         T12 = P(".1.12.0"), T13 = P(".1.13.0"), T14 = P(".1.14.0"), T17 = P(".1.17.0"),
                         T18 = P(".1.18.0"), T19 = P(".1.19.0"), T20 = P(".1.20.0"), T21 = P(".1.21.0"),
                         T22 = P(".1.22.0"), Channels = P(".2.1.1"), Count = P(".2.2.0");

    const auto answer = [&](const QString& t, const QString& v) {
        type = t;
        value = v;
        return true;
    };

    if (oid == T1)
        return answer(Integer, QString::number(terminalState()));
    if (oid == T2)
        return answer(Integer, QString::number(operatorState()));

    for (const DeviceTable& t : DeviceTables) {
        const QString table = P(t.oid);
        if (!oid.startsWith(table))
            continue;
        int column = 0, row = 0;
        // The 1 steps over the dot: for the table OID followed by ".2.0" this passes "2.0". For
        // the bare table OID it passes an empty text.
        CellReference(oid.mid(table.size() + 1), column, row);
        // Rows count from 0 while device positions count from 1, so position 3 is row 2.
        if (row < 0 || row >= m_devices[t.type - 1].size() || column < 1 || column > 3)
            return false;
        const P2ChannelStatus* rec = deviceSession(t.type, row);
        switch (column) {
        case 1:
            return answer(Integer, QString::number(row));
        case 2: {
            // A free position below a used one still answers, with "NONE" here and status 0 in
            // column 3, so the rows of a table have no gaps.
            if (!rec)
                return answer(String, QStringLiteral("NONE"));
            // The called name is preferred; a field that is empty or starts with a zero byte gives
            // way to the caller's name.
            const QByteArray name = ByteReader::upToFirstZero(rec->called_id).isEmpty() ? rec->caller_id : rec->called_id;
            return answer(String, utf8TextFromZeroPadded(name));
        }
        default:
            return answer(Integer, QString::number(rec ? localDeviceStatus(*rec) : 0));
        }
    }

    if (oid == T10)
        return answer(String, m_p1100Value);
    if (oid == T11)
        return answer(String, m_lastStatistic);
    if (oid == T12)
        return answer(Integer, QString::number(m_termStatus.powerStatus));
    if (oid == T13)
        return answer(Integer, QString::number(m_termStatus.configStatus));
    if (oid == T14)
        return answer(Integer, QString::number(m_termStatus.displayStatus));
    if (oid == T17)
        return answer(Integer, QString::number(m_controlState));
    // The signed conversion keeps the value within SNMP's 32-bit INTEGER: the initial 0xFFFFFFFF
    // is served as -1.
    if (oid == T18)
        return answer(Integer, QString::number(qint32(m_hardwareId)));
    if (oid == T19)
        return answer(String, versionText(m_guiVersion));
    if (oid == T20)
        return answer(String, versionText(m_serverVersion));
    if (oid == T21)
        return answer(String, versionText(m_agentVersion));
    if (oid == T22)
        return answer(Integer, QString::number(m_controlStateC));

    if (oid.startsWith(Channels)) {
        int column = 0, row = 0;
        CellReference(oid.mid(Channels.size() + 1), column, row);
        if (row < 0 || row >= m_channels.size() || column < 1 || column > 13)
            return false;
        const P2ChannelStatus& rec = m_channels.at(row);
        switch (column) {
        case 1: return answer(Integer, QString::number(row));
        case 2: return answer(Integer, QString::number(rec.sid));
        case 3: return answer(Integer, QString::number(rec.cid));
        case 4: return answer(Integer, QString::number(rec.ctype));
        case 5: return answer(Integer, QString::number(rec.dir));
        case 6: return answer(Integer, QString::number(rec.s_status));
        case 7: return answer(Integer, QString::number(rec.m_status));
        case 8: return answer(String, idListText(rec.l_list));
        case 9: return answer(String, idListText(rec.t_list));
        case 10: return answer(Integer, QString::number(rec.flags));
        case 11: return answer(String, rec.flags_data);
        case 12: return answer(String, utf8TextFromZeroPadded(rec.caller_id));
        default: return answer(String, utf8TextFromZeroPadded(rec.called_id));
        }
    }

    if (oid == Count)
        return answer(Integer, QString::number(m_channels.size()));

    // Dynamic variables come last, so a fixed OID wins over a variable of the same OID. An OID
    // that matched a table has returned above, found or not.
    return dynamicValue(oid, type, value);
}

bool cp2server::nextCell(const QString& oid, QString& next) const
{
    // Parsed once and indexed like Walk: Bases[i] belongs to Walk[i].
    static const QVector<Arcs> Bases = [] {
        QVector<Arcs> bases;
        for (const Segment& s : Walk)
            bases << ParseArcs(Prefix + QLatin1String(s.oid));
        return bases;
    }();
    const Arcs req = ParseArcs(oid);

    for (int i = 0; i < int(sizeof(Walk) / sizeof(Walk[0])); ++i) {
        const Segment& s = Walk[i];
        const Arcs& base = Bases.at(i);
        if (s.deviceType == 0) {
            if (Compare(base, req) > 0) {
                next = Prefix + QLatin1String(s.oid);
                return true;
            }
            continue;
        }

        // These limits must match the column checks in getValue, or the walk would stop early or
        // leave columns out.
        const int columns = s.deviceType < 0 ? 13 : 3;
        const int rows = s.deviceType < 0 ? m_channels.size() : m_devices[s.deviceType - 1].size();
        // A table without rows has no cell to name, so the walk passes on to the next segment.
        if (rows == 0)
            continue;
        // The first cell stands for a request that lies before the table, names its base alone or
        // gives column 0.
        quint64 column = 1, row = 0;
        if (StartsWith(req, base)) {
            // Inside the table: the first cell after column.row.
            const int rest = req.size() - base.size();
            if (rest >= 1 && req[base.size()] >= 1) {
                column = req[base.size()];
                if (rest >= 2) {
                    // With 3 rows, 2.1 leads to 2.2, while 2.2 and 2.7 both lead to 3.0. Comparing
                    // before adding keeps the largest 64-bit arc from wrapping round to row 0.
                    const quint64 r = req[base.size() + 1];
                    row = r >= quint64(rows) ? quint64(rows) : r + 1;
                    if (row >= quint64(rows)) {
                        ++column;
                        row = 0;
                    }
                }
            }
            // Past the last column the search goes on with the next segment, whose first cell
            // follows.
            if (column > quint64(columns))
                continue;
        } else if (Compare(base, req) < 0) {
            continue; // the whole table lies before the request
        }
        next = OnePass(QStringLiteral("%1%2.%3.%4"), Prefix, QLatin1String(s.oid), column, row);
        return true;
    }
    return false;
}

bool cp2server::getNextValue(QString& oid, QString& type, QString& value) const
{
    QString next;
    if (!nextCell(oid, next))
        return false;
    if (!getValue(next, type, value))
        return false;
    // The caller's OID changes only once the value has been read, so a failed step leaves it as
    // requested.
    oid = next;
    return true;
}

QString cp2server::idListText(const QVector<quint32>& ids, int* bytes)
{
    // Whole numbers only: a number cut would name another session.
    QString text;
    // Below zero while all ids so far fit; from the first one that does not, it counts the length
    // that the whole list would have.
    int full = -1;
    for (quint32 id : ids) {
        const QString part = (text.isEmpty() && full < 0 ? QString() : QStringLiteral(",")) + QString::number(id);
        // The switch is final: a shorter id later in the list is not added even if it would fit,
        // so the text holds an unbroken run from the front. Digits and commas take one byte each,
        // so characters can be compared with a byte limit.
        if (full < 0 && size_t(text.size() + part.size()) > DaemonLine::TextBytes)
            full = text.size();
        if (full < 0)
            text += part;
        else
            full += part.size();
    }
    if (bytes)
        *bytes = full < 0 ? text.size() : full;
    return text;
}

void cp2server::noteTextCut(const QString& what, int from, int to)
{
    // snmpd reads its pass-through program's answers line by line into a buffer of fixed size: a
    // longer value would leave its rest in the pipe for the next answer. So the bridge's answer
    // holds the value cut, not whole; cut where the agent takes it, a trap of the same value
    // carries what a poll reads.
    ++m_textsCut;
    peerLog(ZEDI_LOG_SITE, 0,
            OnePass(QStringLiteral("SNMP text %1 cut from %2 to %3 bytes: snmpd takes at most %4 bytes of a text, %5 of "
                                   "one with a line end (%6 texts cut so far)"),
                    what, from, to, DaemonLine::TextBytes, DaemonLine::OctetValueBytes, m_textsCut));
}

QByteArray cp2server::servedText(const QString& what, const QByteArray& utf8)
{
    // Bytes behind the first zero are not part of the text, so dropping them is not counted as a
    // cut.
    const QByteArray text = ByteReader::upToFirstZero(utf8);
    const int fit = int(DaemonLine::FitText(text.constData(), size_t(text.size())));
    if (fit == text.size())
        return text;
    noteTextCut(what, text.size(), fit);
    return text.left(fit);
}

QString cp2server::servedText(const QString& what, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const QByteArray served = servedText(what, bytes);
    // An unchanged length means nothing was dropped, and the original string is returned without
    // decoding it again.
    return served.size() == bytes.size() ? text : QString::fromUtf8(served);
}

QByteArray cp2server::bridgeAnswer(const QByteArray& request, QString* method, QString* oidOut)
{
    const QStringList parts = QString::fromUtf8(ByteReader::upToFirstZero(request)).split(QLatin1Char('|'));
    const QString oid = parts.value(0);
    // Only an exact "get" in the second field is a GET; anything else, even a request without a
    // "|", is handled as GETNEXT.
    const bool isGet = parts.size() > 1 && parts.at(1) == QLatin1String("get");
    if (method)
        *method = isGet ? QStringLiteral("get") : QStringLiteral("getnext");
    if (oidOut)
        *oidOut = oid;

    // GET echoes the requested OID; getNextValue replaces it with that of the cell it found.
    QString answerOid = oid, type, value;
    bool ok = false;
    if (isGet)
        ok = getValue(oid, type, value);
    else
        ok = getNextValue(answerOid, type, value);
    // The failure answer keeps the three fields of a normal one, with OID|type|value becoming NONE
    // and two empty fields.
    if (!ok)
        return QByteArrayLiteral("NONE||");
    // UTF-8: operator and device names are often Cyrillic. The texts the agent serves are within
    // the daemon's line already; this holds for any answer.
    return answerOid.toUtf8() + '|' + type.toUtf8() + '|' + servedText(answerOid, value.toUtf8());
}

void cp2server::onSNMPDDataReceived(QByteArray data, QHostAddress Addr, ushort Port)
{
    QString method, oid;
    const QByteArray answer = bridgeAnswer(data, &method, &oid);
    // Any local process may ask: a flood of requests is folded into a count.
    peerLog(ZEDI_LOG_SITE, 1, QStringLiteral("REQUEST[method=%2, oid=%3] -> return answer [%1]")
                                  .arg(QString::fromUtf8(answer), method, oid));
    m_udp->Send(answer, Addr, Port);
}
