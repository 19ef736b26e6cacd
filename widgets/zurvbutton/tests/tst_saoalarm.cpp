/*
 * Tests the alarm data types without any widgets: the two text parsers and the alarm list.
 * SaoAlarm::setAsText and SaoAlarmPathList::setAsText read different field layouts, so each has
 * its own table of texts and expected paths. Both parser tests load something first, which shows
 * that parsing replaces the old paths. The list test covers replacement, independence of copies
 * and removal.
 */
#include "saoalarm.h"
#include "saoalarmlist.h"
#include "saoalarmpathlist.h"

#include <QtTest>
#include "testsupport/testmain.h"

// The expected column carries this list type through QVariant, in addColumn as well as in QFETCH.
Q_DECLARE_METATYPE(QList<SaoAlarmPath>)

namespace {
// Builds an expected path. Nothing is converted here: the timeout is in milliseconds and the
// address is taken exactly as given, so each row states the finished result. The defaults equal
// those of SaoAlarmPath, which lets rows with short records leave the rest out.
SaoAlarmPath path(qint32 host, const QString &name, const QString &address, qint32 pathId = 0,
                  qint64 timeout = 0, quint8 options = 0, const QString &caller = QString(), quint8 repeat = 0)
{
    SaoAlarmPath p;
    p.hostId = host;
    p.pathName = name;
    p.address = address;
    p.pathId = pathId;
    p.confirmTimeout = timeout;
    p.options = options;
    p.customCaller = caller;
    p.repeatCount = repeat;
    return p;
}
} // namespace

class TestSaoAlarm : public QObject
{
    Q_OBJECT
private slots:
    void alarmPathText_data();
    void alarmPathText();
    void pathListText_data();
    void pathListText();
    void alarmListOwnsCopies();
};

void TestSaoAlarm::alarmPathText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<SaoAlarmPath>>("expected");

    // The fifth field is in minutes, so 2 becomes 120000 ms. The blanks around name, address and
    // caller disappear, unlike in the path list text tested further down.
    QTest::newRow("full record, blanks trimmed")
        << "12| Дежурный | sip:1001@10.0.0.1 |3|2|1| 2000 |5"
        << QList<SaoAlarmPath>{path(12, "Дежурный", "sip:1001@10.0.0.1", 3, 120000, 1, "2000", 5)};
    QTest::newRow("five fields") << "1|a|b|2|1" << QList<SaoAlarmPath>{path(1, "a", "b", 2, 60000)};
    // The sixth to eighth fields count only when all eight are present; with six, the 9 is dropped
    // and options stays 0.
    QTest::newRow("six fields ignore the sixth") << "1|a|b|2|1|9" << QList<SaoAlarmPath>{path(1, "a", "b", 2, 60000)};
    QTest::newRow("fields after the eighth ignored")
        << "1|a|b|2|1|4|c|6|x|y" << QList<SaoAlarmPath>{path(1, "a", "b", 2, 60000, 4, "c", 6)};
    // 300 does not fit into quint8 and wraps to 300 - 256 = 44.
    QTest::newRow("options and repeat cut to 8 bits")
        << "1|a|b|2|1|300|c|300" << QList<SaoAlarmPath>{path(1, "a", "b", 2, 60000, 44, "c", 44)};
    // Only the record with host "x" is lost; parsing goes on after the comma and still yields host
    // 7.
    QTest::newRow("host id not a number skips the record")
        << "x|a|b|2|1,7|c|d|8|2" << QList<SaoAlarmPath>{path(7, "c", "d", 8, 120000)};
    // Only a bad host id rejects a record. Path id "p" and minutes "m" become 0 and the record is
    // kept.
    QTest::newRow("path id and minutes not numbers read 0")
        << "1|a|b|p|m" << QList<SaoAlarmPath>{path(1, "a", "b", 0, 0)};
    QTest::newRow("too few fields skipped") << "1|a|b|2" << QList<SaoAlarmPath>{};
    QTest::newRow("empty records between commas skipped")
        << "1|a|b|2|1,,2|c|d|3|1" << QList<SaoAlarmPath>{path(1, "a", "b", 2, 60000), path(2, "c", "d", 3, 60000)};
    QTest::newRow("empty text") << "" << QList<SaoAlarmPath>{};
    // 40000 minutes are 2400000000 ms: past the 32-bit range.
    QTest::newRow("long timeout does not wrap")
        << "1|a|b|2|40000" << QList<SaoAlarmPath>{path(1, "a", "b", 2, Q_INT64_C(2400000000))};
}

void TestSaoAlarm::alarmPathText()
{
    QFETCH(QString, text);
    QFETCH(QList<SaoAlarmPath>, expected);
    SaoAlarm alarm;
    // This old path must vanish for every row, including those that expect an empty list.
    alarm.paths.append(path(99, "old", "old"));
    QCOMPARE(alarm.setAsText(text), expected.size());
    QCOMPARE(alarm.paths, expected);
}

void TestSaoAlarm::pathListText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<SaoAlarmPath>>("expected");

    QTest::newRow("TDO adds the sip scheme") << 1 << "5|Пост|1234|1" << QList<SaoAlarmPath>{path(5, "Пост", "sip:1234")};
    QTest::newRow("TDO keeps a scheme in capitals") << 1 << "5|n|SIP:1234|1" << QList<SaoAlarmPath>{path(5, "n", "SIP:1234")};
    QTest::newRow("FP removes the scheme") << 3 << "5|n|sip:1234|3" << QList<SaoAlarmPath>{path(5, "n", "1234")};
    QTest::newRow("FP keeps a plain address") << 3 << "5|n|1234|3" << QList<SaoAlarmPath>{path(5, "n", "1234")};
    QTest::newRow("other modes keep the address") << 2 << "5|n|1234|2" << QList<SaoAlarmPath>{path(5, "n", "1234")};
    // The first record has mode 3 and is skipped under mode 1; the second matches and gains the
    // scheme.
    QTest::newRow("records of another mode skipped")
        << 1 << "5|a|1|3,6|b|2|1" << QList<SaoAlarmPath>{path(6, "b", "sip:2")};
    // Blanks survive in both texts, and the fifth field is ignored.
    QTest::newRow("name and address not trimmed") << 3 << "5| n | 12 |3|x" << QList<SaoAlarmPath>{path(5, " n ", " 12 ")};
    // Four records, four reasons to skip: mode "x", host "y", an empty record, and one with only
    // three fields.
    QTest::newRow("mode or host not a number skipped") << 1 << "5|a|1|x,y|b|2|1,,7|c|3" << QList<SaoAlarmPath>{};
}

void TestSaoAlarm::pathListText()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QList<SaoAlarmPath>, expected);
    SaoAlarmPathList list;
    QCOMPARE(list.saoMode(), 1);
    list.setSaoMode(mode);
    // The stale record is written in the mode under test, so it is accepted at first and would
    // remain if the next call appended to the list.
    list.setAsText("1|stale|x|" + QString::number(mode));
    QCOMPARE(list.setAsText(text), expected.size());
    QCOMPARE(list.paths(), expected);
}

void TestSaoAlarm::alarmListOwnsCopies()
{
    SaoAlarmList list;
    SaoAlarm first;
    first.id = 4;
    first.alarmName = "Пожар";
    first.setAsText("1|a|b|2|1");
    list.insert(first);

    SaoAlarm replacement;
    replacement.id = 4;
    replacement.alarmName = "Тревога";
    list.insert(replacement);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.alarm(4)->alarmName, QString("Тревога"));
    // The first alarm had a path, so an empty list shows that insert replaces the whole alarm and
    // merges nothing.
    QVERIFY(list.alarm(4)->paths.isEmpty());

    // A copy is independent of the list it came from, both ways.
    SaoAlarmList copy = list;
    // The list is changed after the copy was taken, and the copy gets alarm 9 below; each side
    // must miss the other's change.
    list.alarm(4)->alarmName = "changed";
    SaoAlarm other;
    other.id = 9;
    copy.insert(other);
    QCOMPARE(copy.alarm(4)->alarmName, QString("Тревога"));
    QCOMPARE(list.ids(), QList<qint32>{4});
    QCOMPARE(copy.ids(), (QList<qint32>{4, 9}));

    QVERIFY(copy.remove(9));
    // Removing an id that is no longer there is allowed and reports false.
    QVERIFY(!copy.remove(9));
    QVERIFY(copy.alarm(9) == nullptr);
    copy.clear();
    QVERIFY(copy.isEmpty());
    QCOMPARE(list.size(), 1);
}

ZEDI_TEST_GUILESS_MAIN(TestSaoAlarm)
#include "tst_saoalarm.moc"
