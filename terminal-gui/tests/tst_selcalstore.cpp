// The SELCAL code history on real files: both layouts, the conversion and the cut at 50.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "radio/selcalcodestore.h"
#include "radiotoolssuites.h"

class TestSelcalStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    // The QFile closes when the helper returns, so the text is on disk before a store opens the
    // file. A failed QVERIFY leaves this helper alone; the calling test goes on.
    void writeFile(const QByteArray& text)
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    // QtTest calls this before each test function and data row, so the "missing file" row really
    // finds no file.
    void init() { m_file = m_dir.filePath(QStringLiteral("selcalhistory.conf")); QFile::remove(m_file); }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("wrong lengths skipped") << QByteArray("[codes]\n0=ABCD\n1=XY\n2=EFGH\n")
                                               << QStringList{"ABCD", "EFGH"};
        // Reading stops at the first absent number: key 2 is present, but without key 1 it is
        // never reached.
        QTest::newRow("gap ends the list") << QByteArray("[codes]\n0=ABCD\n2=EFGH\n") << QStringList{"ABCD"};
        QTest::newRow("missing file") << QByteArray() << QStringList{};
    }
    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, codes);
        if (!file.isEmpty())
            writeFile(file);
        // The arguments are the file, the group, the longest list kept and the layout number: 1 is
        // the older N_selcal layout, 2 the plain numbered one.
        SelcalCodeStore store(m_file, "codes", 50, 2);
        QCOMPARE(store.codes(), codes);
    }

    void convertsOlderLayout()
    {
        // ABCD stands in both groups and must come out once. Afterwards the old groups are gone
        // and "codes" alone remains.
        writeFile("[R1]\n0_selcal=ABCD\n\n[R2]\n0_selcal=ABCD\n1_selcal=EFGH\n");
        SelcalCodeStore store(m_file, "codes", 50, 2);
        QCOMPARE(store.codes(), (QStringList{"ABCD", "EFGH"}));
        QSettings s(m_file, QSettings::IniFormat);
        QCOMPARE(s.childGroups(), QStringList{"codes"});
        QCOMPARE(s.value("codes/1").toString(), QString("EFGH"));
    }

    void updateMovesRemovesAndCuts()
    {
        {
            SelcalCodeStore store(m_file, "codes", 50, 2);
            store.update("ABCD", false);
            store.update("EFGH", false);
            store.update("JKLM", false);
            QVERIFY(store.update("EFGH", false)); // called again: to the top, not twice
            QCOMPARE(store.codes(), (QStringList{"EFGH", "JKLM", "ABCD"}));
            store.update("JKLM", true); // from the middle
            store.update("ABCD", true); // the last one
        }
        SelcalCodeStore reread(m_file, "codes", 50, 2);
        QCOMPARE(reread.codes(), QStringList{"EFGH"});
        QSettings s(m_file, QSettings::IniFormat);
        // Three codes shrank to one, so the higher keys must be deleted too, or the next load
        // would bring removed codes back.
        QVERIFY(!s.contains("codes/1"));

        SelcalCodeStore many(m_file, "codes", 50, 2);
        for (int i = 0; i < 51; ++i)
            many.update(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), false);
        // EFGH was already stored, so 51 additions make 52 codes. The cut drops the two oldest,
        // EFGH and A000, leaving A050 down to A001.
        QCOMPARE(many.codes().size(), 50);
        QCOMPARE(many.codes().first(), QString("A050"));
        QCOMPARE(many.codes().last(), QString("A001"));
        QCOMPARE(SelcalCodeStore(m_file, "codes", 50, 2).codes().size(), 50);
    }

    void olderLayoutKept()
    {
        writeFile("[hist]\n0_selcal=ABCD\n1_selcal=EF\n");
        SelcalCodeStore store(m_file, "hist", 50, 1);
        QCOMPARE(store.codes(), (QStringList{"ABCD", "EF"})); // no length check in this layout
        store.update("WXYZ", false);
        QSettings s(m_file, QSettings::IniFormat);
        QCOMPARE(s.value("hist/0_selcal").toString(), QString("WXYZ"));
        // EF had number 1 and moves to 2 because WXYZ goes in front.
        QCOMPARE(s.value("hist/2_selcal").toString(), QString("EF"));

        SelcalCodeStore other(m_file, "hist", 50, 3); // unknown layout: nothing read or written
        QVERIFY(other.codes().isEmpty());
        other.update("QRST", false);
        QCOMPARE(QSettings(m_file, QSettings::IniFormat).value("hist/0_selcal").toString(), QString("WXYZ"));
    }
};

int runSelcalStoreTests(int argc, char** argv)
{
    TestSelcalStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_selcalstore.moc"
