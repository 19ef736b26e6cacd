/*
 * Exercises the monitoring client end to end: byte payloads built by hand go through a scripted
 * collector on a loopback link, and the tests compare the signals that come out and the state left
 * in the status holder. In the other direction, calls on the client are compared with the exact
 * bytes the collector received. Further tests work without a link on element status, display
 * order, name translation and the line printer. Many tests are data-driven, with a "_data" slot
 * filling the rows that the slot of the same name fetches. Spies and logs have to exist before the
 * step they observe, and anything set process-wide, such as the print device, is put back at the
 * end of its test.
 */
#include "cp3monitoringclient.h"
#include "testsupport/timeoutscale.h"
#include "cp3server.h"
#include "csemonitoringstatusholder.h"
#include "eventlanguagedictionary.h"
#ifdef ZEDI_TEST_CUPS
#include "fakeippprinter.h"
#endif
#include "fakep3collector.h"
#include "rawprinter.h"
#include "vexadisplaynames.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

using namespace P3Protocol;

namespace {

// Builds a record on the heap and returns a bare pointer. Tests mostly hand it straight to a
// CSEMonitoringData; displayOrder keeps its records, inserts copies and deletes the originals
// itself.
CSEMonitoringItem* item(int id, int status, int typeId = -1, int hidden = 0, bool snoozed = false)
{
    auto* it = new CSEMonitoringItem(id);
    it->status = status;
    it->typeId = typeId;
    it->hidden = hidden;
    it->snoozed = snoozed;
    return it;
}

// Spaces are allowed so that an expected frame can be written field by field, for example "01
// 00000000 00000000 2A000000 07".
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Writes a head with the given code and its other fields at their defaults; payload fields are
// then appended to the result.
QByteArray headOf(quint8 code)
{
    QByteArray p;
    P3Head h;
    h.code = code;
    h.Write(p);
    return p;
}

// Encodes a counted string: a 16-bit length, low byte first, then the bytes, so "fan" becomes 03
// 00 66 61 6E. Passing count writes a length that differs from the real one, which is how rows
// build frames whose count runs past the end.
QByteArray text(const QByteArray& bytes, int count = -1)
{
    const quint16 n = quint16(count < 0 ? bytes.size() : count);
    return QByteArray(1, char(n & 0xFF)) + char(n >> 8) + bytes;
}

// Low byte first whatever the machine's own byte order: 77 becomes 4D 00 00 00.
QByteArray u32(quint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// The low half goes first, so the eight bytes are little-endian as a whole, like u32.
QByteArray u64(quint64 v)
{
    return u32(quint32(v)) + u32(quint32(v >> 32));
}

// Signals of a client, by name and arguments, in the order they came.
struct SignalLog : QObject
{
    // names and args grow together in add, so entry i of one belongs to entry i of the other.
    // effectOf clears both for the same reason.
    QStringList names;
    QList<QVariantList> args;
    // Each connection uses this log as its context object, so Qt drops the connections when the
    // log is destroyed and a client that outlives it cannot call into a dead object.
    explicit SignalLog(CP3MonitoringClient* c)
    {
        const auto add = [this](const char* name, QVariantList a) {
            names << QString::fromLatin1(name);
            args << a;
        };
        connect(c, &CP3MonitoringClient::RE_StatusChanged, this,
                [add](uint se, uint re, uchar ses, uchar res, bool ch, qulonglong log, QString d) {
                    add("RE", {se, re, ses, res, ch, log, d});
                });
        connect(c, &CP3MonitoringClient::INDICATOR_StatusChanged, this,
                [add](uint se, uint id, uchar st, QString v, qulonglong log) { add("IND", {se, id, st, v, log}); });
        connect(c, &CP3MonitoringClient::REMOTE_SEOperation, this,
                [add](uchar op, uint se, uchar ch) { add("REMOTE", {op, se, ch}); });
        // Just three fields of the record are kept; the seven 64-bit values of a kind 0 message
        // are therefore not compared by the rows.
        connect(c, &CP3MonitoringClient::DB_StatusChanged, this,
                [add](P3DBStatus r) { add("DBSTATUS", {r.state, r.detail, r.flags}); });
        connect(c, &CP3MonitoringClient::DB_OptionsChanged, this,
                [add](P3DBOptions r) { add("OPTIONS", {r.name, r.value, r.type}); });
        // The enums are stored as int so that rows can state plain numbers such as 3 and 2 and
        // still compare equal as QVariants.
        connect(c, &CP3MonitoringClient::DB_BackupOperationStatus, this,
                [add](QString f, DbOperationType op, DbOperationStatus st) { add("BACKUP", {f, int(op), int(st)}); });
        connect(c, &CP3MonitoringClient::DB_BackupList, this, [add](QString l) { add("LIST", {l}); });
        connect(c, &CP3MonitoringClient::DB_ResyncStatus, this,
                [add](P3DBReSYNCStatus r) { add("RESYNC", {r.result, r.error}); });
        connect(c, &CP3MonitoringClient::Monitoring_CollectorStatus, this,
                [add](uchar s) { add("COLLECTOR", {s}); });
    }
};

} // namespace

// The element monitoring state, the P3 client against a scripted collector and the collector's
// real P3 server, device display names and the raw printer.
class TestP3Monitoring : public QObject
{
    Q_OBJECT

private:
    // A connected client; the fake answers its keep-alives.
    bool connectClient(CP3MonitoringClient& client, FakeP3Collector& fake)
    {
        // Both spies are made before the connect call, because a signal emitted earlier than its
        // spy would not be counted.
        QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
        QSignalSpy answered(&client, &CP3MonitoringClient::Monitoring_CollectorStatus);
        // Tests that use this helper run without a database, hence the null second argument. The
        // counts are checked before wait() below, since wait() sees just emissions that come after
        // it is called and would time out on one already recorded.
        client.connectToCollector(fake.hostPort(), nullptr);
        // Settled once the collector has answered the first keep-alive: what a test pushes then
        // is all that follows.
        return (up.count() == 1 || up.wait(5000)) && (answered.count() > 0 || answered.wait(5000));
    }

    // Pushes payload and then a backup list "END": what was logged before it is the payload's effect.
    QStringList effectOf(FakeP3Collector& fake, SignalLog& log, const QByteArray& payload)
    {
        // Old entries go first, so one log can serve several pushes in a row, as in statusRecords.
        log.names.clear();
        log.args.clear();
        // Both frames travel over the same connection and arrive in order, so once the "END" list
        // is reported the payload has been dealt with. A payload that must cause no signal is
        // thereby checked without a fixed waiting time.
        fake.push(payload);
        fake.push(headOf(P3_DB_BACKUP_LIST) + text("END"));
        // The single name "timeout" matches no expected list, so a lost marker shows up as a
        // readable difference in the caller's comparison.
        if (!QTest::qWaitFor([&] { return log.names.contains(QStringLiteral("LIST")); }, 5000))
            return {QStringLiteral("timeout")};
        // Works on a copy: the marker's name is taken off here, while log.args keeps the marker's
        // arguments too. Callers therefore look at args.first() and not at its size.
        QStringList names = log.names;
        names.removeLast();
        // Keep-alive answers may come in between; they count only when the payload is one.
        if (!payload.startsWith(char(P3_COLLECTOR_STATUS)))
            names.removeAll(QStringLiteral("COLLECTOR"));
        return names;
    }

private slots:
    // useStored and force are the two arguments of effectiveStatus(); techStatus is the
    // maintenance state set on the element beforehand.
    void effectiveStatus_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("techStatus");
        QTest::addColumn<bool>("useStored");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QList<int>{} << 0 << false << false << 0;
        // With no records the computed status is 0, while the stored status is still the 4 an
        // element is created with.
        QTest::newRow("empty stored") << QList<int>{} << 0 << true << false << 4;
        QTest::newRow("worst of 1 3 2") << QList<int>{1, 3, 2} << 0 << false << false << 3;
        // Statuses above 3 count as 4: the worst of 1, 3, 2 and 7 is 7, reported as 4.
        QTest::newRow("above 3 folds") << QList<int>{1, 3, 2, 7} << 0 << false << false << 4;
        // A tech status of 2 masks the alarm of 3 and gives 0; the next row sets force, which
        // looks past the maintenance state and gives 3 again.
        QTest::newRow("maintenance") << QList<int>{3} << 2 << false << false << 0;
        QTest::newRow("maintenance forced") << QList<int>{3} << 2 << false << true << 3;
    }
    void effectiveStatus()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, techStatus);
        QFETCH(bool, useStored);
        QFETCH(bool, force);
        QFETCH(int, expected);
        CSEMonitoringData data(1);
        // A new element starts at 4, not at 0. Inserting records does not go through
        // recalcStatus() here, so the "empty stored" row relies on this start value.
        QCOMPARE(data.status(), 4);
        int id = 0;
        for (int s : statuses)
            data.insertRemovableElement(item(++id, s));
        data.setTechStatus(techStatus);
        QCOMPARE(data.effectiveStatus(useStored, force), expected);
    }

    // Separates two calculations that are easy to mix up: effectiveStatus() looks at removables
    // and indicators and leaves out snoozed and hidden records, while recalcStatus() stores a
    // value taken from the removables and does count snoozed ones.
    void statusRules()
    {
        CSEMonitoringData data(1);
        data.insertRemovableElement(item(1, 1));
        data.insertIndicator(item(2, 3));
        data.insertIndicator(item(3, 5, -1, 0, true));  // snoozed
        data.insertRemovableElement(item(4, 5, -1, 1)); // hidden
        // The insert call sets isIndicator; item() leaves it alone, so the flag follows from which
        // list a record was put in.
        QVERIFY(data.indicator(2)->isIndicator);
        QVERIFY(!data.removableElement(1)->isIndicator);
        // The two records with status 5 are left out, one snoozed and one hidden, so the worst of
        // the remaining 1 and 3 is 3.
        QCOMPARE(data.effectiveStatus(false, false), 3);
        // Recalculation: removables only, hidden ones out, snoozed ones in.
        data.recalcStatus();
        // Indicator 2 with status 3 does not count here and removable 4 is hidden, which leaves
        // removable 1 with status 1.
        QCOMPARE(data.status(), 1);
        CSEMonitoringData snoozed(2);
        snoozed.insertRemovableElement(item(1, 3, -1, 0, true));
        snoozed.recalcStatus();
        QCOMPARE(snoozed.status(), 3);
        // Hiding the one record leaves nothing to count, and the stored status falls from 3 to 0
        // although the record itself still says 3.
        snoozed.removableElement(1)->hidden = 1;
        snoozed.recalcStatus();
        QCOMPARE(snoozed.status(), 0);

        // No record of type 1 exists yet, which is reported as -1 so that it cannot be taken for
        // status 0. Record 5, added next, has type 1 and becomes the main unit.
        QCOMPARE(data.mainUnitStatus(), -1);
        data.insertRemovableElement(item(5, 2, 1));
        QCOMPARE(data.mainUnitStatus(), 2);
        // An empty type list means no filter: records 1, 4 and 5 count, the hidden one included.
        // With types 1 and 7 just record 5 matches.
        QCOMPARE(data.removableCount({}), 3);
        QCOMPARE(data.removableCount({1, 7}), 1);
        QCOMPARE(data.indicatorCount(), 2);

        // First unsnoozed alarm: removables first, normal and snoozed ones skipped.
        QList<int> alarms;
        // Each alarm is snoozed as soon as it is returned. That is what ends the loop, since the
        // call would otherwise return the same record again.
        while (CSEMonitoringItem* a = data.firstUnsnoozedAlarm()) {
            alarms << a->id;
            a->snoozed = true;
        }
        std::sort(alarms.begin(), alarms.end());
        // Record 3 is missing because it was snoozed from the start; record 4 is present, so being
        // hidden does not keep an alarm from being returned. The list is sorted first because just
        // the set matters here.
        QCOMPARE(alarms, (QList<int>{1, 2, 4, 5}));
    }

    // The second argument of elementData() decides whether a missing element is created. With
    // false the call is a pure lookup and returns null for an unknown id.
    void holder()
    {
        CSEMonitoringStatusHolder holder;
        QVERIFY(!holder.elementData(5, false));
        CSEMonitoringData* five = holder.elementData(5, true);
        // Asking again with create set must return the existing object; a second one would lose
        // the records already stored.
        QCOMPARE(holder.elementData(5, true), five);
        five->insertRemovableElement(item(1, 3));
        CSEMonitoringData* six = holder.elementData(6, true);
        six->insertIndicator(item(1, 2));
        // A negative id selects all elements, a known id just that one, and an unknown id gives an
        // empty list.
        QCOMPARE(holder.elements(-5).size(), 2);
        QCOMPARE(holder.elements(6), QList<CSEMonitoringData*>{six});
        QVERIFY(holder.elements(99).isEmpty());
        QCOMPARE(holder.worstStatus({}, false), 3);
        // The list names elements to leave out: without element 5 and its 3, element 6 with its 2
        // is the worst. An empty list leaves out nothing.
        QCOMPARE(holder.worstStatus({5}, false), 2);
        // Folding applies across elements too: the 9 of an indicator comes out as 4.
        six->indicator(1)->status = 9;
        QCOMPARE(holder.worstStatus({}, false), 4);
        // With both elements in maintenance no status is left to report, so the result is 0
        // despite the 3 and the 9 stored in them.
        five->setTechStatus(1);
        six->setTechStatus(1);
        QCOMPARE(holder.worstStatus({}, false), 0);
        QVERIFY(!holder.removeElement(99));
        QCOMPARE(holder.count(), 2);
        auto* fresh = new CSEMonitoringData(5);
        // The new object takes the place of the one with the same id. The pointer five is not used
        // from here on.
        holder.replaceElement(fresh);
        QCOMPARE(holder.elementData(5, false), fresh);
        QVERIFY(holder.removeElement(5));
        QCOMPARE(holder.count(), 1);
        holder.clear();
        QCOMPARE(holder.count(), 0);
    }

    // Removable records as "type|type description|place|name", record k gets id k + 1.
    void displayOrder_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<bool>("cycle");
        // Traced: record 4 has type 1 and leads; the two "Board" records follow by place, so
        // record 2 (place 1) comes before record 1 (place 2); "Fan" is last by name.
        QTest::newRow("type 1 first, one description by place")
            << QStringList{"2|Board|2|Board 2", "2|Board|1|Board 1", "5|Fan|-1|Fan", "1|Unit|-1|Unit"}
            << QList<int>{4, 2, 1, 3} << false;
        // Type 1 does not come before everything: a type below 1 precedes it, even though the name
        // "b" sorts after "a".
        QTest::newRow("type -1 before type 1") << QStringList{"1||-1|a", "-1||-1|b"} << QList<int>{2, 1} << false;
        // Taken pair by pair the rules go round: z (type 0) before m (type 1) before a (type 2),
        // and a before z by name. Types below 1, type 1, the others.
        QTest::newRow("cycle of type classes") << QStringList{"0||-1|z", "1||-1|m", "2||-1|a"} << QList<int>{1, 2, 3}
                                               << true;
        // Place 1 before place 2, place 2 (a) before the unplaced m, m before place 1 (z): the
        // placed records of a description first, by place.
        QTest::newRow("cycle of places") << QStringList{"2|Board|1|z", "2|Board|2|a", "2|Board|-1|m"}
                                         << QList<int>{1, 2, 3} << true;
        // A description group stays together where its first name falls among the names.
        QTest::newRow("cycle of a group against names")
            << QStringList{"0||-1|z", "1||-1|m", "2||-1|a", "2|Board|2|b", "2|Board|1|d", "2||-1|c"}
            << QList<int>{1, 2, 3, 5, 4, 6} << true;
    }

    // Checks RemovableOrder against the pairwise rules it is derived from. Those rules can form a
    // cycle, and sorting with such a comparison is undefined, so the test first finds the cycles,
    // then checks that the real order is a valid one, and last that it departs from the rules just
    // inside a cycle.
    void displayOrder()
    {
        QFETCH(QStringList, records);
        QFETCH(QList<int>, order);
        QFETCH(bool, cycle);
        const int n = records.size();
        QVector<CSEMonitoringItem*> rec;
        for (int k = 0; k < n; ++k) {
            // Fields are type, type description, place and name. The id is the index plus one,
            // which the pair check at the end undoes.
            const QStringList f = records.at(k).split('|');
            CSEMonitoringItem* it = item(k + 1, 0, f.at(0).toInt());
            it->typeDesc = f.at(1);
            it->place = f.at(2).toInt();
            it->name = f.at(3);
            rec << it;
        }
        // The rules as written, pair by pair, and where they lead by several steps.
        auto literal = [](const CSEMonitoringItem* a, const CSEMonitoringItem* b) {
            // Applies when exactly one of the two is type 1: type 0 goes before it and type 2
            // after it. Two records of type 1 fall through to the rules below.
            if ((a->typeId == 1) != (b->typeId == 1))
                return a->typeId < b->typeId;
            // An empty description forms no group, so records without one are compared by name
            // even when both are empty.
            if (!a->typeDesc.isEmpty() && a->typeDesc == b->typeDesc) {
                // Place decides just when both records have one, -1 meaning unplaced. Mixing
                // placed and unplaced records is what makes the "cycle of places" row circular.
                if (a->place != -1 && b->place != -1)
                    return a->place < b->place;
                return a->desc != b->desc ? a->desc < b->desc : a->name < b->name;
            }
            return a->name + a->desc < b->name + b->desc;
        };
        // reach[i][j] starts as "rule puts i directly before j" and is then widened to "before j
        // through any chain of rules".
        QVector<QVector<bool>> reach(n, QVector<bool>(n));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                reach[i][j] = literal(rec[i], rec[j]);
        // Transitive closure after Warshall: k, the record passed through, has to be the outermost
        // loop, or longer chains would be missed.
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    reach[i][j] = reach[i][j] || (reach[i][k] && reach[k][j]);
        // A record that reaches itself lies on a cycle. Comparing this with the row's flag proves
        // that a row named as a cycle really is one.
        bool circular = false;
        for (int i = 0; i < n; ++i)
            circular = circular || reach[i][i];
        QCOMPARE(circular, cycle);

        // The order used is a strict weak ordering: irreflexive, transitive, and so is being
        // equivalent.
        const RemovableOrder less(QList<CSEMonitoringItem*>(rec.begin(), rec.end()));
        // Goes through each triple of records, repeats included, so that a violation involving
        // equal indexes is found as well.
        for (int a = 0; a < n; ++a) {
            QVERIFY(!less(rec[a], rec[a]));
            for (int b = 0; b < n; ++b)
                for (int c = 0; c < n; ++c) {
                    if (less(rec[a], rec[b]) && less(rec[b], rec[c]))
                        QVERIFY(less(rec[a], rec[c]));
                    // Two records are equivalent when neither goes before the other; a sort needs
                    // this relation to be transitive too.
                    const auto equal = [&](int x, int y) { return !less(rec[x], rec[y]) && !less(rec[y], rec[x]); };
                    if (equal(a, b) && equal(b, c))
                        QVERIFY(equal(a, c));
                }
        }

        // Whatever order the records come in, the same order comes out, and it goes against a
        // rule only between records that the rules put in one cycle.
        QVector<int> perm(n);
        // next_permutation() stops after the last arrangement in ascending order, so starting from
        // 0, 1, 2 ... is what makes it visit all of them: 720 for the row with six records.
        std::iota(perm.begin(), perm.end(), 0);
        do {
            CSEMonitoringData data(1);
            for (int k : perm) {
                // A copy goes in because the originals are needed again for the next permutation
                // and for the rule checks below.
                data.insertRemovableElement(new CSEMonitoringItem(*rec[k]));
            }
            QList<int> got;
            for (const CSEMonitoringItem* it : data.removableElements())
                got << it->id;
            QCOMPARE(got, order);
        } while (std::next_permutation(perm.begin(), perm.end()));
        // For each pair in the expected order, looks for a rule that wants it the other way round.
        // That is accepted just when first also reaches second through other rules, which puts the
        // two on one cycle.
        for (int x = 0; x < n; ++x)
            for (int y = x + 1; y < n; ++y) {
                const int first = order.at(x) - 1;
                const int second = order.at(y) - 1;
                if (literal(rec[second], rec[first]))
                    QVERIFY2(reach[first][second], qPrintable(records.at(first) + " / " + records.at(second)));
            }
        // Just copies were inserted above, so the originals still belong to this test.
        qDeleteAll(rec);
    }

    // Indicators are sorted by name and description joined into one string, which is why record 2
    // is compared as "az".
    void indicatorOrder()
    {
        CSEMonitoringData data(1);
        auto ind = [&](int id, const QString& name, const QString& desc) {
            CSEMonitoringItem* it = item(id, 0);
            it->name = name;
            it->desc = desc;
            data.insertIndicator(it);
        };
        ind(1, "b", "");
        ind(2, "a", "z");
        ind(3, "B", "");
        QList<int> inds;
        for (const CSEMonitoringItem* it : data.indicators())
            inds << it->id;
        QCOMPARE(inds, (QList<int>{3, 2, 1}));  // case-sensitive: "B" < "az" < "b"
    }

    // Without a database there is nothing to look numbers up in: text passes through unchanged,
    // except that tokens of the form %number% are cut out.
    void dictionaryWithoutDatabase_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("number") << "12" << "12";
        QTest::newRow("piped") << "12|a|b" << "12|a|b";
        // Just the tokens go and the spaces around them stay, which leaves two spaces after "x"
        // and one at the end.
        QTest::newRow("tokens removed") << "x %12% y %3%" << "x  y ";
        QTest::newRow("number with text") << "12a" << "12a";
    }
    void dictionaryWithoutDatabase()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        EventLanguageDictionary dict(nullptr);
        QCOMPARE(dict.translate(in), out);
    }

    // The expected names are in Russian. The rows cover the model name before the first "~", the
    // AGC mark, the number after "#" and a name with a position given.
    void vexaNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        QTest::newRow("agc headset") << "Гарнитура (Jabra~audio-head~:AGC:_#2)" << -1 << "Гарнитура (Jabra, АРУ) #2";
        QTest::newRow("headset") << "Гарнитура (Jabra~audio-head~_#2)" << -1 << "Гарнитура (Jabra) #2";
        // The AGC mark adds a note to a headset, as in the first row, but not to a speaker. With
        // no number in the name, #1 is used.
        QTest::newRow("speaker no agc mark") << "Динамик (Box~audio-speaker~:AGC:)" << -1 << "Динамик (Box) #1";
        QTest::newRow("vexa handset") << "Трубка #1 (Handset_#1)" << -1 << "Трубка #1";
        QTest::newRow("headspeaker") << "Headset_#6" << -1 << "Гарнитурный динамик #2";
        QTest::newRow("encoder own suffix") << "Encoder" << 5 << "Регулятор";
    }
    void vexaNames()
    {
        QFETCH(QString, name);
        QFETCH(int, position);
        QFETCH(QString, expected);
        QCOMPARE(getVexaDisplayNameDb(name, position), expected);
        // The call is repeated because the second answer takes another path than the first and
        // must not differ from it.
        QCOMPARE(getVexaDisplayNameDb(name, position), expected);  // from the cache
    }

    // Walks one client through three connections: the first is lost to silence, the second to a
    // dropped link, the third stays up. The spies live through the whole test, so their counts add
    // up: up goes 1, 2, 3 and lost goes 0, 1, 2.
    void keepAliveAndSilence()
    {
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        // The fake answers in this process: an answer time-out of seconds keeps a busy
        // machine's late answers from counting as silence.
        const int answerTimeoutMs = 3000;
        client.setTiming(150, 100, answerTimeoutMs);
        QSignalSpy lost(&client, &CP3MonitoringClient::P3Disconnected);
        QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
        QVERIFY(connectClient(client, fake));
        QVERIFY(client.statusHolder());
        QTRY_VERIFY(!fake.requests().isEmpty());
        // The first request is a keep-alive the client sends by itself: the nine-byte head with
        // code 0, followed by a two-byte value.
        QCOMPARE(fake.requests().first(), hex("00 00000000 00000000 204E"));
        QTRY_VERIFY(fake.keepAliveCount() >= 4);
        QCOMPARE(lost.count(), 0);  // answered keep-alives hold the link

        // Made before the collector falls silent, so that a quick new dial is not missed.
        QSignalSpy dialled(&fake, &FakeP3Collector::clientConnected);
        fake.setSilent(true);
        QElapsedTimer silent;
        silent.start();
        // The generous limit serves slow machines; the line that follows checks the lower bound,
        // that the client did not give up before its answer time-out. The 100 taken off there
        // equals the second argument of setTiming().
        QVERIFY(lost.count() == 1 || lost.wait(30000));
        // The last answer may have come up to one keep-alive period before the silence began.
        QVERIFY(silent.elapsed() > answerTimeoutMs - 100);
        // The argument tells the kinds of loss apart: true for a collector that stopped answering,
        // false for a link that was closed, as checked further down.
        QCOMPARE(lost.first().at(0).toBool(), true);
        // The client dials again and comes back up.
        fake.setSilent(false);
        QVERIFY(dialled.count() == 1 || dialled.wait(30000));
        QTRY_COMPARE_WITH_TIMEOUT(up.count(), 2, TestSupport::ScaledMs(30000));
        QCOMPARE(lost.count(), 1);

        // A collector that drops the link: the loss is reported once, and the client already
        // counts as disconnected when it reports it.
        QList<bool> connectedAtLoss;
        // The slot runs while the signal is being emitted and records what isConnected() says at
        // that moment; reading it after the wait would be too late, as the client may be up again.
        QObject::connect(&client, &CP3MonitoringClient::P3Disconnected, &client,
                         [&] { connectedAtLoss << client.isConnected(); });
        fake.dropClients();
        QTRY_COMPARE(lost.count(), 2);
        QCOMPARE(lost.last().at(0).toBool(), false);
        // One entry shows that the loss was reported once, and its value that the state had
        // changed before the signal.
        QCOMPARE(connectedAtLoss, QList<bool>({false}));
        QTRY_COMPARE(up.count(), 3);
        QVERIFY(client.isConnected());
        // Coming back up must not add another loss report.
        QCOMPARE(lost.count(), 2);
    }

    void secondConnectStartsAfresh()
    {
        FakeP3Collector first;
        FakeP3Collector second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, first));
        // Leaves a trace in the current holder, so that the check after the second connect can
        // tell a new holder from the old one.
        client.statusHolder()->elementData(5, true);
        QSignalSpy lost(&client, &CP3MonitoringClient::P3Disconnected);
        QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
        client.connectToCollector(second.hostPort(), nullptr);
        // statusHolder() has to be asked again: a pointer kept from before the second connect
        // would refer to the replaced holder.
        QVERIFY(!client.statusHolder()->elementData(5, false));  // a fresh holder
        QVERIFY(up.wait(5000));
        // The client must close its old link itself and not merely open another one.
        QTRY_COMPARE(first.clientCount(), 0);
        QTRY_COMPARE(second.clientCount(), 1);
        // Changing collectors on request is not a loss, so nothing may be reported for the old
        // link.
        QCOMPARE(lost.count(), 0);
    }

    // Address forms a user may type into a profile: IPv6 literals with and without brackets.
    void collectorPort_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("port named") << QString() << "127.0.0.1:39555" << "127.0.0.1" << 39555;
        // 39001 is the default used when no valid port was ever named. Port 0, text and numbers
        // past 65535 fall back to it as well.
        QTest::newRow("no port") << QString() << "127.0.0.1" << "127.0.0.1" << 39001;
        QTest::newRow("not a number") << QString() << "127.0.0.1:x" << "127.0.0.1" << 39001;
        QTest::newRow("past 65535") << QString() << "127.0.0.1:65536" << "127.0.0.1" << 39001;
        // An address without a port keeps the port in use, so just the host changes here.
        QTest::newRow("no port keeps the one named before") << "127.0.0.1:39555" << "127.0.0.2" << "127.0.0.2" << 39555;
        QTest::newRow("empty port") << QString() << "127.0.0.1:" << "127.0.0.1" << 39001;
        QTest::newRow("port 0") << QString() << "127.0.0.1:0" << "127.0.0.1" << 39001;
        QTest::newRow("port 65535") << QString() << "127.0.0.1:65535" << "127.0.0.1" << 65535;
        // Without brackets an IPv6 literal is taken whole: ":3900" is its last group and not a
        // port, so the default port applies.
        QTest::newRow("IPv6 without brackets") << QString() << "fe80::1:3900" << "fe80::1:3900" << 39001;
        QTest::newRow("IPv6 in brackets") << QString() << "[::1]" << "::1" << 39001;
        QTest::newRow("IPv6 in brackets with port") << QString() << "[::1]:39555" << "::1" << 39555;
        // A colon with nothing after it is not the same as no colon: here the port goes back to
        // 39001, while "[::1]" alone in the next row keeps 39555.
        QTest::newRow("IPv6 in brackets, empty port") << "[::1]:39555" << "[::1]:" << "::1" << 39001;
        QTest::newRow("IPv6 in brackets keeps the port named before") << "127.0.0.1:39555" << "[::1]" << "::1" << 39555;
        // What collectorHostPort() builds must be read back as the same address and port. For IPv6
        // a plain join with ":" would not do, as the row "IPv6 without brackets" shows.
        QTest::newRow("IPv6 made with a port")
            << QString() << CP3MonitoringClient::collectorHostPort("fe80::1", 3900) << "fe80::1" << 3900;
        QTest::newRow("IPv4 made with a port")
            << QString() << CP3MonitoringClient::collectorHostPort("10.0.0.7", 39002) << "10.0.0.7" << 39002;
    }

    void collectorPort()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, address);
        QFETCH(int, port);
        CP3MonitoringClient client;
        // Periods of a minute keep the timers from firing during the test. Address and port are
        // known as soon as the connect call returns, so no link is needed.
        client.setTiming(60000, 60000, 60000);
        if (!first.isEmpty())
            client.connectToCollector(first, nullptr);
        client.connectToCollector(second, nullptr);
        QCOMPARE(client.collectorAddress(), QHostAddress(address));
        QCOMPARE(int(client.collectorPort()), port);
        client.disconnectFromCollector();
    }

    void reconnectPeriod()
    {
        // Nobody listens: the client dials every reconnect period and reports nothing.
        FakeP3Collector fake;
        // Starting and stopping the fake yields an address on which nobody listens any more. Other
        // tests below use the same trick to get a client that stays offline.
        QVERIFY(fake.start());
        const QString where = fake.hostPort();
        fake.stop();
        CP3MonitoringClient client;
        client.setTiming(100, 100, 300);
        QSignalSpy lost(&client, &CP3MonitoringClient::P3Disconnected);
        client.connectToCollector(where, nullptr);
        // Having a transport means just that the client is trying; isConnected() needs a link that
        // is really up.
        QVERIFY(client.hasTransport());
        QVERIFY(!client.isConnected());
        // With a period of 100 ms this spans several attempts. A link that never came up cannot be
        // lost, so the count stays at 0.
        QTest::qWait(350);
        QCOMPARE(lost.count(), 0);
        client.disconnectFromCollector();
        // Disconnecting also gives up the holder, so holder and data pointers must not be used
        // after it.
        QVERIFY(!client.hasTransport());
        QVERIFY(!client.statusHolder());
    }

    // Row names begin with the message code. An empty signal list means the frame must be ignored
    // without any signal; most such rows are cut short or carry a wrong count or an unexpected
    // code.
    void receivedFrames_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("signalNames");
        QTest::addColumn<QVariantList>("firstArgs");

        const QByteArray h0 = headOf(P3_COLLECTOR_STATUS);
        // A missing status byte is read as 1, but the head itself must be complete: the next row
        // sends just the code byte and gets no signal.
        QTest::newRow("0 head only") << h0 << QStringList{"COLLECTOR"} << QVariantList{uchar(1)};
        QTest::newRow("0 code byte only") << QByteArray(1, '\0') << QStringList{} << QVariantList{};
        QTest::newRow("0 with status") << h0 + char(4) << QStringList{"COLLECTOR"} << QVariantList{uchar(4)};

        // Field order: element id 77, record id 9, element status 3, record status 2; the text and
        // a 64-bit log id follow in the rows.
        const QByteArray re = headOf(P3_RE_STATUS) + u32(77) + u32(9) + char(3) + char(2);
        QTest::newRow("1 unknown element") << re + text(QByteArray("fan\0x", 5)) + u64(55) << QStringList{"RE"}
                                           << QVariantList{77u, 9u, uchar(3), uchar(2), false, 55ull, "fan"};
        // Just four of the eight bytes of the log id are present, so the whole frame is refused
        // and no partly filled signal comes out.
        QTest::newRow("1 missing log id") << re + text("fan") + u32(1) << QStringList{} << QVariantList{};
        QTest::newRow("1 count larger than frame") << re + text("abc", 10) << QStringList{} << QVariantList{};

        // The status byte comes last on the wire but third in the signal, so the expected
        // arguments are not in frame order.
        const QByteArray ind = headOf(P3_INDICATOR_STATUS) + u32(77) + u32(4) + text("12 ch") + u64(8);
        QTest::newRow("2 indicator") << ind + char(1) << QStringList{"IND"}
                                     << QVariantList{77u, 4u, uchar(1), "12 ch", 8ull};
        QTest::newRow("2 without status") << ind << QStringList{} << QVariantList{};

        const QByteArray op3 = headOf(P3_SE_OPERATION);
        // text("", 5) writes just the length 05 00. It announces the five bytes that follow, a
        // four-byte element id and one change byte, so a length of 4 is refused in the next row.
        // Operation 1 is ignored even though its frame is well formed.
        QTest::newRow("3 op 1") << op3 + char(1) + text("", 5) + u32(7) + char(2) << QStringList{} << QVariantList{};
        QTest::newRow("3 length 4") << op3 + char(0) + text("", 4) + u32(7) + char(2) << QStringList{}
                                    << QVariantList{};
        QTest::newRow("3 too short") << op3 + char(0) + text("", 5) + u32(7) << QStringList{} << QVariantList{};
        // The id 0xFFFFFFFF is handed on as it came; the client does not expand it into single
        // elements.
        QTest::newRow("3 all elements") << op3 + char(0) + text("", 5) + u32(0xFFFFFFFF) + char(3)
                                        << QStringList{"REMOTE"} << QVariantList{uchar(0), 0xFFFFFFFFu, uchar(3)};
        QTest::newRow("3 change 7") << op3 + char(0) + text("", 5) + u32(12) + char(7) << QStringList{"REMOTE"}
                                    << QVariantList{uchar(0), 12u, uchar(7)};

        // The byte after the head selects the layout: kind 0 carries seven 64-bit values and two
        // bytes, kinds 1 and 2 carry one byte that ends up in detail, and kind 3 is refused.
        const QByteArray h4 = headOf(P3_DB_STATUS);
        QByteArray kind0 = h4 + char(0);
        for (int i = 0; i < 7; ++i)
            kind0 += u64(i);
        QTest::newRow("4 kind 0") << kind0 + char(9) + char(0) << QStringList{"DBSTATUS"}
                                  << QVariantList{quint8(0), quint8(0), quint8(9)};
        // One byte short of the full layout, so the message is dropped although the flags value 9
        // has already arrived.
        QTest::newRow("4 kind 0 short") << kind0 + char(9) << QStringList{} << QVariantList{};
        QTest::newRow("4 kind 1") << h4 + char(1) + char(42) << QStringList{"DBSTATUS"}
                                  << QVariantList{quint8(1), quint8(42), quint8(0)};
        QTest::newRow("4 kind 2") << h4 + char(2) + char(3) << QStringList{"DBSTATUS"}
                                  << QVariantList{quint8(2), quint8(3), quint8(0)};
        QTest::newRow("4 kind 3") << h4 + char(3) + char(3) << QStringList{} << QVariantList{};

        // Text stops at a zero byte, so the value of eight bytes arrives as "Eng". The type after
        // it is still read correctly because the count, not the zero, says where the field ends.
        QTest::newRow("5 options") << headOf(P3_DB_OPTIONS) + text("LANGUAGE") + text(QByteArray("Eng\0lish", 8)) + text("string")
                                   << QStringList{"OPTIONS"}
                                   << QVariantList{QByteArray("LANGUAGE"), QByteArray("Eng"), QByteArray("string")};
        QTest::newRow("6 operation") << headOf(P3_DB_OPERATION_STATUS) + char(3) + char(2) + text("b.fbk")
                                     << QStringList{"BACKUP"} << QVariantList{"b.fbk", 3, 2};
        // The count of 3 ends exactly at the end of the frame, the largest value that is still
        // accepted.
        QTest::newRow("7 list up to the end") << headOf(P3_DB_BACKUP_LIST) + text("a|1", 3) << QStringList{"LIST"}
                                              << QVariantList{"a|1"};
        // A count past the end refuses the message: a cut list would name other backups.
        QTest::newRow("7 list, count one past") << headOf(P3_DB_BACKUP_LIST) + text("a|1", 4) << QStringList{}
                                                << QVariantList{};
        // The error is optional and read as 0 when absent; the result byte is not, as the next row
        // shows.
        QTest::newRow("8 without error text") << headOf(P3_DB_RESYNC_STATUS) + char(3) << QStringList{"RESYNC"}
                                              << QVariantList{quint8(3), quint8(0)};
        QTest::newRow("8 head only") << headOf(P3_DB_RESYNC_STATUS) << QStringList{} << QVariantList{};
        QTest::newRow("9 version ignored") << headOf(P3_VERSION) + text("1.0") << QStringList{} << QVariantList{};
        QTest::newRow("200 ignored") << headOf(200) + char(1) << QStringList{} << QVariantList{};
    }
    void receivedFrames()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, signalNames);
        QFETCH(QVariantList, firstArgs);
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, fake));
        // Attached after the connection is up, so the signals of connecting are not in the log.
        SignalLog log(&client);
        // The hello keep-alive answer first, so that it is not taken for the payload's effect.
        QTRY_VERIFY(fake.keepAliveCount() >= 1);
        QTest::qWait(20);
        const QStringList names = effectOf(fake, log, payload);
        QCOMPARE(names, signalNames);
        // Rows that expect no signal have no arguments to compare, and the log may then hold
        // nothing but the marker.
        if (!firstArgs.isEmpty())
            QCOMPARE(log.args.first(), firstArgs);
    }

    // Follows one element through a series of messages and checks what the client writes into the
    // holder. The pointers data and rec are fetched once, so the test also relies on records being
    // updated in place and not replaced.
    void statusRecords()
    {
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, fake));
        SignalLog log(&client);
        CSEMonitoringStatusHolder* holder = client.statusHolder();
        // Takes the element's status and the record's status separately: the message carries both
        // and the client stores each in its own place.
        const auto re = [](quint8 seStatus, quint8 status) {
            return headOf(P3_RE_STATUS) + u32(77) + u32(9) + char(seStatus) + char(status) + text("x") + u64(5);
        };
        QCOMPARE(effectOf(fake, log, re(3, 3)), QStringList{"RE"});
        // Looked up without creating, which proves that the message itself brought element 77 into
        // the holder.
        CSEMonitoringData* data = holder->elementData(77, false);
        QVERIFY(data);
        QCOMPARE(data->status(), 3);
        CSEMonitoringItem* rec = data->removableElement(9);
        QVERIFY(rec);
        QCOMPARE(rec->status, 3);
        QCOMPARE(rec->logId, quint64(5));
        QCOMPARE(rec->place, -1);
        rec->snoozed = true;
        // Going from 3 to 2 is still an alarm, so the snooze holds. The return to 0 further down
        // ends it, and a later alarm would then be seen again.
        QCOMPARE(effectOf(fake, log, re(3, 2)), QStringList{"RE"});
        QVERIFY(rec->snoozed);
        QCOMPARE(effectOf(fake, log, re(0, 0)), QStringList{"RE"});
        QVERIFY(!rec->snoozed);
        QCOMPARE(data->status(), 0);

        const QByteArray ind = headOf(P3_INDICATOR_STATUS) + u32(77) + u32(4) + text("5") + u64(8) + char(2);
        QCOMPARE(effectOf(fake, log, ind), QStringList{"IND"});
        QVERIFY(data->indicator(4)->isIndicator);
        QCOMPARE(data->indicator(4)->statusText, QStringLiteral("5"));
        QCOMPARE(data->status(), 0);  // indicators leave the element status alone

        client.setElementTechStatus(77, 2);
        QCOMPARE(data->techStatus(), 2);
        // A tech status for an unknown element is dropped; creating the element here would show
        // one that the collector never reported.
        client.setElementTechStatus(78, 2);
        QVERIFY(!holder->elementData(78, false));
        // The holder stays and just its contents go, so holder is still valid here while data and
        // rec must not be touched.
        client.clearMonitoringData();
        QCOMPARE(holder->count(), 0);
    }

    // The expected bytes are spelled out by hand, so a change in the client's own frame writer
    // cannot pass unnoticed.
    void requests_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("option save") << 0 << hex("02 00000000 00000000") + text("LANGUAGE") + text("English") + text("string");
        QTest::newRow("backup 0") << 1 << hex("03 00000000 00000000 00");
        QTest::newRow("backup 3") << 2 << hex("03 00000000 00000000 03");
        QTest::newRow("list") << 3 << hex("04 00000000 00000000");
        // The length counts encoded bytes and not characters: five Cyrillic letters of two bytes
        // each and ".fbk" make 14 for a name of 9 characters.
        QTest::newRow("restore") << 4 << hex("05 00000000 00000000") + text("архив.fbk");
        QTest::newRow("resync") << 5 << hex("06 00000000 00000000");
        // Element 42 goes out as 2A 00 00 00, low byte first, followed by the operation byte 7.
        QTest::newRow("element operation") << 6 << hex("01 00000000 00000000 2A000000 07");
    }
    void requests()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, fake));
        switch (kind) {
        case 0: client.dbSaveOption("LANGUAGE", "English", "string"); break;
        case 1: client.sendBackupStart(0); break;
        case 2: client.sendBackupStart(3); break;
        case 3: client.sendBackupListRequest(); break;
        case 4: client.sendRestoreStart(QStringLiteral("архив.fbk")); break;
        case 5: client.sendResync(); break;
        case 6: client.sendElementOperation(42, 7); break;
        }
        // Keep-alives go on over the same link, so they are filtered out before counting; exactly
        // one other request may have been sent.
        QTRY_COMPARE(fake.requestsBesidesKeepAlive().size(), 1);
        QCOMPARE(fake.requestsBesidesKeepAlive().first(), bytes);
    }

    // Requests made with no holder or no link must do no harm, yet their local effect still has to
    // happen.
    void offlineRequests()
    {
        CP3MonitoringClient client;
        // Nothing to touch before the first connect.
        client.sendElementOperation(42, 1);
        client.snoozeAlarm(-1);
        QVERIFY(!client.hasActiveChannels(42));

        FakeP3Collector fake;
        QVERIFY(fake.start());
        const QString where = fake.hostPort();
        fake.stop();
        client.connectToCollector(where, nullptr);
        CSEMonitoringStatusHolder* holder = client.statusHolder();
        holder->elementData(42, true);
        // Operation 7 leaves the element in the holder, while operation 1 below removes it at
        // once, without waiting for a link or an answer.
        client.sendElementOperation(42, 7);
        QVERIFY(holder->elementData(42, false));
        client.sendElementOperation(42, 1);
        QVERIFY(!holder->elementData(42, false));
        client.dbSaveOption("LANGUAGE", "English", "string");  // no database, no link: nothing
    }

    void oversizedRequestIsLogged()
    {
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, fake));
        QSignalSpy log(&client, &CP3MonitoringClient::LogMsg);
        // The name alone still fits a 16-bit length, but the frame does not: a 9-byte head, a
        // 2-byte count and 65530 bytes make 65541, the size the log message has to name.
        client.sendRestoreStart(QString(65530, QLatin1Char('a')));
        QCOMPARE(log.count(), 1);
        QVERIFY2(log.first().at(0).toString().contains("65541"), qPrintable(log.first().at(0).toString()));
        // Sending a normal request afterwards shows that the link survived. As it is the first one
        // the collector sees, nothing of the oversized request went out.
        client.sendResync();
        QTRY_COMPARE(fake.requestsBesidesKeepAlive().size(), 1);
        QCOMPARE(quint8(fake.requestsBesidesKeepAlive().first().at(0)), quint8(P3_REQ_RESYNC));
    }

    // Snoozing must work on the holder's data alone and report each record it changed.
    void snoozeWithoutDatabase()
    {
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, fake));
        CSEMonitoringData* data = client.statusHolder()->elementData(3, true);
        data->insertRemovableElement(item(1, 3));
        data->insertRemovableElement(item(2, 0));
        CSEMonitoringItem* ind = item(5, 2);
        ind->name = "Temp";
        ind->statusText = "80";
        data->insertIndicator(ind);
        QSignalSpy snoozed(&client, &CP3MonitoringClient::alarmSnoozed);
        // -1 stands for all elements. Removable 1 and indicator 5 are alarms and give one signal
        // each; removable 2 has status 0 and is left as it is.
        client.snoozeAlarm(-1);
        QCOMPARE(snoozed.count(), 2);
        // The arguments are element id, record id, whether it is an indicator, name and status
        // text. The indicator is reported after the removable.
        QCOMPARE(snoozed.last(), (QVariantList{3u, 5u, true, "Temp", "80"}));
        QVERIFY(!data->removableElement(2)->snoozed);
        // Both alarms are snoozed already, so a second call finds nothing to change and sends no
        // signal.
        client.snoozeAlarm(3);
        QCOMPARE(snoozed.count(), 2);
    }

    void activeChannels_data()
    {
        // -1 means that no main unit record is inserted; other values are the status of that
        // record.
        QTest::addColumn<int>("mainUnit");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("active");
        // A digit in the text is what counts, not its value, so "0" is active while the empty text
        // two rows down is not.
        QTest::newRow("type 161 value 0") << 0 << 161 << "0" << 0 << 0 << true;
        QTest::newRow("digits inside") << -1 << 182 << "ch: 12" << 0 << 1 << true;
        QTest::newRow("empty text") << 0 << 161 << "" << 0 << 0 << false;
        QTest::newRow("other type") << 0 << 160 << "3" << 0 << 0 << false;
        // A main unit with status 4 makes the element inactive whatever its indicators say.
        // Without a main unit, as in the row "digits inside", the indicator decides.
        QTest::newRow("main unit unknown") << 4 << 161 << "3" << 0 << 0 << false;
        // An indicator with hidden set to 2 counts just while it is in alarm: status 0 here gives
        // false, status 3 in the next row gives true.
        QTest::newRow("hidden 2 normal") << 0 << 161 << "3" << 2 << 0 << false;
        QTest::newRow("hidden 2 alarm") << 0 << 161 << "3" << 2 << 3 << true;
    }
    void activeChannels()
    {
        QFETCH(int, mainUnit);
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(int, hidden);
        QFETCH(int, status);
        QFETCH(bool, active);
        FakeP3Collector fake;
        QVERIFY(fake.start());
        const QString where = fake.hostPort();
        fake.stop();
        CP3MonitoringClient client;
        client.connectToCollector(where, nullptr);
        CSEMonitoringData* data = client.statusHolder()->elementData(8, true);
        // Type 1 is what makes this record the main unit.
        if (mainUnit >= 0)
            data->insertRemovableElement(item(1, mainUnit, 1));
        CSEMonitoringItem* ind = item(2, status, type, hidden);
        ind->statusText = value;
        data->insertIndicator(ind);
        QCOMPARE(client.hasActiveChannels(8), active);
        // Element 9 was never created, and asking about it has to give false.
        QVERIFY(!client.hasActiveChannels(9));
    }

    void realCollector()
    {
        // The collector's own P3 server in this process.
        cp3server server;
        server.setListenAddress(QStringLiteral("127.0.0.1"));
        server.setCollectorStatus(csMain);
        // Port 0 lets the system pick a free port, so that parallel runs do not collide; the real
        // number is read back for the client.
        QVERIFY(server.Start(0, QString(), QString()));
        const quint16 port = server.serverPort();
        CP3MonitoringClient client;
        // The answer time-out of 10 s is far longer than the test needs, so the loss checked below
        // comes from the server's stop and not from silence.
        client.setTiming(100, 200, 10000);
        QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
        QSignalSpy lost(&client, &CP3MonitoringClient::P3Disconnected);
        QSignalSpy status(&client, &CP3MonitoringClient::Monitoring_CollectorStatus);
        QSignalSpy options(&client, &CP3MonitoringClient::DB_OptionsChanged);
        client.connectToCollector(QStringLiteral("127.0.0.1:%1").arg(port), nullptr);
        QVERIFY(up.count() == 1 || up.wait(5000));
        QTRY_VERIFY(!status.isEmpty());
        QCOMPARE(status.first().at(0).value<uchar>(), uchar(csMain));

        // Here server and client each use their own frame code, so this checks that the two agree
        // on the format and not just with bytes written in this test.
        server.onDBOptionsChange("LANGUAGE", "English", "string");
        QTRY_COMPARE(options.count(), 1);
        const auto rec = options.first().at(0).value<P3DBOptions>();
        QCOMPARE(rec.name, QByteArray("LANGUAGE"));
        QCOMPARE(rec.value, QByteArray("English"));

        server.Stop();
        QTRY_COMPARE(lost.count(), 1);
        QCOMPARE(lost.first().at(0).toBool(), false);
        // The same port is given this time and not 0, because the client goes on dialling the
        // address it was told.
        QVERIFY(server.Start(port, QString(), QString()));
        QTRY_COMPARE_WITH_TIMEOUT(up.count(), 2, TestSupport::ScaledMs(5000));
    }

    // 401 waiting lines are still accepted; the next one makes the queue shrink to 300 in one
    // step. The counts are exact because no thread is taking lines away.
    void printerTrimsTheQueue()
    {
        RawPrinter printer;  // never started: the lines wait
        for (int i = 0; i < 401; ++i)
            printer.enqueue(QByteArray::number(i));
        QCOMPARE(printer.waitingLines(), 401);
        printer.enqueue("new");
        QCOMPARE(printer.waitingLines(), 300);
    }

    // Lines go in as UTF-8 and come out in Windows-1251, one byte per letter: "П" becomes CF.
    void printerConversion_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cyrillic") << QList<QByteArray>{QString("Привет\n").toUtf8()} << hex("CFF0E8E2E5F20A");
        // From the zero byte on, the rest of the line is dropped but its line feed is kept, so
        // "a", zero, "b" prints as "a" and the following line still starts on a new one.
        QTest::newRow("zero byte drops only its line's rest")
            << QList<QByteArray>{QByteArray("a\0b\n", 4), QByteArray("c\n")} << QByteArray("a\nc\n");
        // The batch is a plain join. Callers have to supply their own line feeds, or lines run
        // together.
        QTest::newRow("no separator added") << QList<QByteArray>{"a", "b"} << QByteArray("ab");
    }
    void printerConversion()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, bytes);
        QCOMPARE(RawPrinter::convertBatch(lines), bytes);
    }

    void printerToFifo()
    {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath("lp0"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Opened for reading before the printer starts: a writer's open on a FIFO blocks or fails
        // while no reader exists. O_NONBLOCK lets this open return at once although there is no
        // writer yet.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        // The device is a static setting shared by all printers in the process, so it is set
        // before the thread starts and reset at the end for the tests that follow.
        RawPrinter::setPrintDevice(QString::fromLocal8Bit(fifo));
        RawPrinter printer;
        printer.enqueue(QString("Авария\n").toUtf8());
        printer.enqueue(QByteArray("x\0y\n", 4));
        printer.enqueue("ok\n");
        printer.start();
        QByteArray got;
        const QByteArray want = hex("C0E2E0F0E8FF0A") + "x\nok\n";
        (void)QTest::qWaitFor([&] {
            char buf[256];
            const ssize_t n = ::read(reader, buf, sizeof buf);
            // A non-blocking read gives 0 when no writer has the FIFO open and -1 when it is
            // empty; both just mean trying again at the next poll.
            if (n > 0)
                got.append(buf, int(n));
            return got.size() >= want.size();
        }, TestSupport::ScaledMs(5000));
        QCOMPARE(got, want);

        // The printer is idle and waiting for lines at this point, so a quick end shows that
        // requestStop() wakes it.
        QElapsedTimer stopping;
        stopping.start();
        printer.requestStop();
        QVERIFY(printer.wait(TestSupport::ScaledMs(2000)));
        QVERIFY(stopping.elapsed() < TestSupport::ScaledMs(1000));
        ::close(reader);
        RawPrinter::setPrintDevice(QString());
    }

    void printerBatchesLines()
    {
        // A regular file is rewritten by every batch: all three lines there means one batch.
        QTemporaryDir dir;
        const QString file = dir.filePath("out.txt");
        RawPrinter::setPrintDevice(file);
        RawPrinter printer;
        printer.enqueue("one\n");
        printer.enqueue("two\n");
        printer.enqueue("three\n");
        // Started after the three lines are queued, so that the first batch can take them all.
        printer.start();
        // The file is opened anew at each attempt; until the printer has created it, the result is
        // empty and the wait goes on.
        QTRY_COMPARE([&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }(), QByteArray("one\ntwo\nthree\n"));
        QTest::qWait(250);  // the two spare semaphore counts print nothing
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("one\ntwo\nthree\n"));
        // A batch stops growing past 65535 bytes: the next line goes out on its own.
        printer.enqueue(QByteArray(70000, 'a'));
        printer.enqueue("tail\n");
        // Five bytes are "tail\n" alone, written over the long line. Had both gone out in one
        // batch, the size would be 70005.
        QTRY_COMPARE(QFileInfo(file).size(), qint64(5));
        printer.requestStop();
        QVERIFY(printer.wait(2000));
        RawPrinter::setPrintDevice(QString());
    }

    // A name without "/" is a print queue: each batch is one raw job titled "zedi"; a batch whose
    // job the server refuses is dropped and the next one still goes out.
    void printerToCupsQueue()
    {
#ifndef ZEDI_TEST_CUPS
        QSKIP("built without the CUPS client library");
#else
        FakeIppPrinter server;
        QVERIFY(server.start());
        const QByteArray previous = qgetenv("CUPS_SERVER");
        // Points the CUPS library at the fake server. It has to be set before the printer thread
        // starts and makes its first connection.
        qputenv("CUPS_SERVER", server.server().toLatin1());
        RawPrinter::setPrintDevice(QStringLiteral("zedi-line"));
        RawPrinter printer;
        // The test macros return from the function on failure. The guard stops the thread on that
        // path as well, since destroying a QThread that is still running aborts the program.
        const auto stop = qScopeGuard([&printer] {
            printer.requestStop();
            printer.wait();
        });
        // Armed before the start, so that the job holding "lost" is the one refused.
        server.refuseNextJob();
        printer.enqueue("lost\n");
        printer.start();
        // The next lines are queued after the refusal is seen; queued earlier, they could join the
        // refused batch and be dropped with it.
        QTRY_COMPARE_WITH_TIMEOUT(server.refusedJobs(), 1, TestSupport::ScaledMs(5000));
        printer.enqueue(QString("Авария\n").toUtf8());
        printer.enqueue("ok\n");
        // The worker may take the second line in a batch of its own: the bytes count, in order.
        const auto printed = [&server] {
            QByteArray all;
            for (const FakeIppPrinter::Document& d : server.documents())
                all += d.data;
            return all;
        };
        // "lost" must not show up here, which proves that a refused batch is not printed later.
        QTRY_COMPARE_WITH_TIMEOUT(printed(), hex("C0E2E0F0E8FF0A") + "ok\n", TestSupport::ScaledMs(5000));
        for (const FakeIppPrinter::Document& job : server.documents()) {
            QVERIFY2(job.queueUri.endsWith("/printers/zedi-line"), qPrintable(job.queueUri));
            QCOMPARE(job.jobName, QStringLiteral("zedi"));
            QCOMPARE(job.format, QStringLiteral("application/vnd.cups-raw"));
            QVERIFY(job.last);
        }
        printer.requestStop();
        QVERIFY(printer.wait(TestSupport::ScaledMs(2000)));
        // Still one refusal after the thread has ended: the dropped batch was not sent again.
        QCOMPARE(server.refusedJobs(), 1);
        RawPrinter::setPrintDevice(QString());
        // A null value means that the variable was not set before. It is then removed, as an empty
        // value would not be the same state.
        if (previous.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", previous);
#endif
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it is included
// below, after the full class definition; without it the slots could not be found or run.
ZEDI_TEST_GUILESS_MAIN(TestP3Monitoring)
#include "tst_p3monitoring.moc"
