/*
 * Checks two operator device helpers table by table: the hardware lookup runs against a folder
 * tree built afresh in a temporary directory for each row, and the echo canceller is constructed
 * once per sample rate.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/usb/checkvexahardware.h"

class TestOperatorDevices : public QObject
{
    Q_OBJECT
private slots:
    void checkVexaHardware_data();
    void checkVexaHardware();
    void echoCancellerRates_data();
    void echoCancellerRates();
};

void TestOperatorDevices::checkVexaHardware_data()
{
    QTest::addColumn<QStringList>("nodes"); // "code/name"; a trailing "/" makes an empty folder
    QTest::addColumn<bool>("expected");

    QTest::newRow("aux control in 8020") << QStringList{"8020/Aux_Control_B"} << true;
    QTest::newRow("8020 among others") << QStringList{"8003/Headset_#1", "6001/Handset_#1", "8020/MHub_Control_3"}
                                       << true;
    // Expects a match by hexadecimal value, not by text: 08020 and 8020 are the same number.
    QTest::newRow("code written with leading zero") << QStringList{"08020/Aux_Control_C"} << true;
    QTest::newRow("only 8003") << QStringList{"8003/Headset_#2"} << false;
    QTest::newRow("8020 folder without devices") << QStringList{"8020/"} << false;
    // Without a slash the node becomes a plain file named 8020 directly under the root, which must
    // not count as a device folder.
    QTest::newRow("device file at top level") << QStringList{"8020"} << false;
    QTest::newRow("not hexadecimal") << QStringList{"zz/Headset_#1"} << false;
    QTest::newRow("empty tree") << QStringList{} << false;
}

void TestOperatorDevices::checkVexaHardware()
{
    QFETCH(QStringList, nodes);
    QFETCH(bool, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The tree sits one level down, so that its sibling "missing" is sure not to exist for the
    // last check.
    const QString root = dir.filePath("vexa");
    QVERIFY(QDir().mkpath(root));
    for (const QString& node : nodes) {
        const QString path = root + '/' + node;
        if (node.endsWith('/')) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // Creates the code folder first, since opening a file for writing does not create its
        // parents; mkpath also succeeds when the folder already exists.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QCOMPARE(CheckVexaHardware(root), expected);
    QVERIFY(!CheckVexaHardware(dir.filePath("missing")));
}

void TestOperatorDevices::echoCancellerRates_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("initialised");
    // Samples in 10 ms, rate / 100: 8000 gives 80 and 48000 gives 480. A refused rate must report
    // 0.
    QTest::addColumn<int>("frame");

    QTest::newRow("8000 Hz") << 8000 << true << 80;
    QTest::newRow("48000 Hz") << 48000 << true << 480;
    QTest::newRow("11025 Hz") << 11025 << false << 0;
    QTest::newRow("zero") << 0 << false << 0;
    QTest::newRow("negative") << -8000 << false << 0;
}

void TestOperatorDevices::echoCancellerRates()
{
    QFETCH(int, rate);
    QFETCH(bool, initialised);
    QFETCH(int, frame);

    EchoCanceller canceller(rate);
    QCOMPARE(canceller.isInitialised(), initialised);
    QCOMPARE(canceller.frameSamples(), frame);
}

QTEST_GUILESS_MAIN(TestOperatorDevices)
#include "tst_operatordevices.moc"
