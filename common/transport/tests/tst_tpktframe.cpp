/*
 * Replays byte-count reports against TPKTFrame::TakeWritten and checks that a payload comes back
 * only once its whole frame has been counted. Each row pairs payloads with reports and the totals
 * expected after them. The test encodes the payloads into one buffer, then lets the calls share
 * that buffer and a running counter, which must both end up drained.
 */
#include "transport/tpktframe.h"

#include <QtTest>
#include "testsupport/testmain.h"

// Sent reports arrive in arbitrary pieces; only whole frames may be reported as sent.
class TestTPKTFrame : public QObject
{
    Q_OBJECT
private slots:
    void takeWritten_data();
    void takeWritten();
};

void TestTPKTFrame::takeWritten_data()
{
    QTest::addColumn<QByteArrayList>("payloads");
    QTest::addColumn<QList<int>>("reports");
    // Running totals, one per report, not the number finished by that report alone.
    QTest::addColumn<QList<int>>("doneAfterReport");

    // Frame sizes: "abc" 7 bytes, "hello" 9 bytes, "" 4 bytes.
    QTest::newRow("one report covers three frames") << QByteArrayList{"abc", "hello", ""} << QList<int>{20} << QList<int>{3};
    QTest::newRow("frame reported in three parts") << QByteArrayList{"abc"} << QList<int>{2, 3, 2} << QList<int>{0, 0, 1};
    // The length is read from the buffer, not from the counted bytes, so counts of 1 and 2 are
    // simply below 9 and finish nothing.
    QTest::newRow("head reported in two parts") << QByteArrayList{"hello"} << QList<int>{1, 1, 7} << QList<int>{0, 0, 1};
    // 10 finishes "abc" and carries 3 over; 5 more makes 8, still short of 9; the last 1 completes
    // "hello".
    QTest::newRow("report ends inside the second frame") << QByteArrayList{"abc", "hello"} << QList<int>{10, 5, 1}
                                                         << QList<int>{1, 1, 2};
    // An empty payload still needs its 4 head bytes counted: 3 is not enough, 3 + 1 adds an empty
    // entry to the result.
    QTest::newRow("empty frame right after a full one") << QByteArrayList{"abc", ""} << QList<int>{7, 3, 1}
                                                        << QList<int>{1, 1, 2};
}

void TestTPKTFrame::takeWritten()
{
    QFETCH(QByteArrayList, payloads);
    QFETCH(QList<int>, reports);
    QFETCH(QList<int>, doneAfterReport);

    QByteArray sent;
    for (const QByteArray& payload : payloads) {
        QByteArray frame;
        QVERIFY(TPKTFrame::Encode(payload, frame));
        sent.append(frame);
    }
    qint64 writtenCount = 0;
    QByteArrayList done;
    for (int i = 0; i < reports.size(); ++i) {
        done += TPKTFrame::TakeWritten(sent, writtenCount, reports.at(i));
        QCOMPARE(done.size(), doneAfterReport.at(i));
    }
    // The reports of a row must add up to its frame sizes, or bytes or counts remain here.
    QCOMPARE(done, payloads);
    QVERIFY(sent.isEmpty());
    QCOMPARE(writtenCount, qint64(0));
}

ZEDI_TEST_GUILESS_MAIN(TestTPKTFrame)
#include "tst_tpktframe.moc"
