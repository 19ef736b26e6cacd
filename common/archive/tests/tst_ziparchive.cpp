/*
 * Checks the zip reader and writer against each other and against archives built by the fixtures.
 * Qt Test calls init() before a test runs, so the fixed file names used below never meet a file
 * left by another test. A function ending in _data fills a table of rows, and the function of the
 * same name without that ending runs once per row and fetches its columns by name. ReadAll() is
 * the common path on the reading side: it opens a file under given limits and reads it through, so
 * a fault found at opening and one found while reading data both come out as false with a text.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include "archive/ziparchive.h"
#include "zipfixtures.h"

using namespace ZipArchive;

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a caller that
// needs to tell them apart must check the size or content.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens and reads every entry; false at the first failure.
bool ReadAll(const QString& path, QString* error, const Limits& limits = Limits())
{
    CZipArchiveReader reader(limits);
    bool ok = reader.Open(path);
    // The condition tests ok first, so after a failed Open the list is not walked, and after a
    // failed Read the loop ends with that entry's error still in the reader.
    for (int i = 0; ok && i < reader.Entries().size(); ++i) {
        QByteArray data;
        // Directories count as read without calling Read, as they carry no data to check.
        ok = reader.Entries().at(i).isDir || reader.Read(i, data);
    }
    *error = reader.ErrorString();
    return ok;
}

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void writesWhatPeersRead();
    void emptyArchiveIsAFile();
    void lyingArchivesAreRefusedQuickly_data();
    void lyingArchivesAreRefusedQuickly();
    void limits_data();
    void limits();
    void writerAndReaderAgreeOnNames_data();
    void writerAndReaderAgreeOnNames();
    void writerKeepsWithinTheReadersLimits_data();
    void writerKeepsWithinTheReadersLimits();

private:
    // Replaced by init(); replacing or destroying the old object removes its folder with all the
    // archives written there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test runs this before every test function and again before every data row, so rows that share
// a path such as a.zip start with an empty folder.
void TestZipArchive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Writes four entries, reads them back by index, and then checks that the output depends on the
// input and the given times alone. Entries come back in the order they were added, which is what
// the fixed indexes 0 to 3 rely on.
void TestZipArchive::writesWhatPeersRead()
{
    const QString path = m_dir->filePath("a.zip");
    const QFileDevice::Permissions rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    const QFileDevice::Permissions rwx = rw | QFile::ExeOwner | QFile::ExeGroup;
    // Longer than the reader's 64 KiB chunk, so reading it takes more than one pass of the loop in
    // Read: 100000 is 65536 + 34464. A run of one letter also deflates to far less than a tenth.
    const QByteArray big(100000, 'z');
    auto write = [&](qint64 mtime) {
        CZipArchiveWriter writer;
        QVERIFY(writer.Open(path));
        QVERIFY(writer.AddDirectory("voices", rwx, mtime));
        QVERIFY(writer.AddFile("voices/tone.raw", big, rw, mtime));
        QVERIFY(writer.AddFile("zqv-terminal-server.conf", "[MAIN]\n", rw | QFile::ReadOther, mtime));
        QVERIFY(writer.AddFile("empty", QByteArray(), rw, mtime));
        QVERIFY(writer.Close());
    };
    write(1600000000);
    const QByteArray first = ReadFile(path);
    // Compressed where that helps.
    QVERIFY(first.size() < big.size() / 10);

    CZipArchiveReader reader;
    QVERIFY2(reader.Open(path), qPrintable(reader.ErrorString()));
    QCOMPARE(reader.Entries().size(), 4);
    const Entry& dir = reader.Entries().at(0);
    // The name was added without a slash; AddDirectory puts exactly one at the end.
    QCOMPARE(dir.name, QString("voices/"));
    QVERIFY(dir.isDir && !dir.isSymLink);
    // The reader sets the User flags together with the Owner flags, so they must be added to the
    // expected value although the writer was given Owner flags alone.
    QCOMPARE(dir.permissions, rwx | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QByteArray data;
    QVERIFY(reader.Read(1, data));
    QCOMPARE(data, big);
    QCOMPARE(reader.Entries().at(2).permissions, rw | QFile::ReadOther | QFile::ReadUser | QFile::WriteUser);
    QVERIFY(reader.Read(2, data));
    QCOMPARE(data, QByteArray("[MAIN]\n"));
    QVERIFY(reader.Read(3, data));
    QVERIFY(data.isEmpty());
    reader.Close();

    // The same input with the same times gives the same bytes.
    write(1600000000);
    QCOMPARE(ReadFile(path), first);
    // Zip keeps times in steps of two seconds, so a difference of one second could vanish in
    // rounding and leave the bytes equal.
    write(1600000002);
    QVERIFY(ReadFile(path) != first);
}

void TestZipArchive::emptyArchiveIsAFile()
{
    const QString path = m_dir->filePath("empty.zip");
    CZipArchiveWriter writer;
    QVERIFY(writer.Open(path));
    QVERIFY(writer.Close());
    // The end record alone, without a comment, takes 22 bytes. It is also the smallest size the
    // reader accepts.
    QCOMPARE(QFileInfo(path).size(), qint64(22));
    CZipArchiveReader reader;
    QVERIFY(reader.Open(path));
    QVERIFY(reader.Entries().isEmpty());
}

// Each row changes one field of the honest entry; e is reset from honest before each change, so
// lies do not add up. The sizes and the CRC are written alike in the local and the central header,
// so comparing the two headers with each other cannot reveal the lie.
void TestZipArchive::lyingArchivesAreRefusedQuickly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    using ZipFixtures::Raw;
    using ZipFixtures::RawEntry;
    RawEntry honest;
    QTest::newRow("honest") << Raw(honest) << true;
    // The honest row has to be readable, or the refusals below could come from a mistake in the
    // hand-made layout instead of the lie.
    RawEntry e = honest;
    e.compressedSize = 0xFFFFFFFF;
    QTest::newRow("compressed size 0xFFFFFFFF") << Raw(e) << false;
    e = honest;
    e.size = 0xFFFFFFFF;
    QTest::newRow("size 0xFFFFFFFF") << Raw(e) << false;
    e = honest;
    e.compressedSize = 5000;
    QTest::newRow("compressed size beyond the data") << Raw(e) << false;
    e = honest;
    e.size = 1000;
    QTest::newRow("size larger than the data") << Raw(e) << false;
    e = honest;
    e.size = 3;
    QTest::newRow("size smaller than the data") << Raw(e) << false;
    e = honest;
    e.badCrc = true;
    QTest::newRow("wrong CRC") << Raw(e) << false;
    // The whole archive takes 141 bytes: 55 for the local header, name and data, 64 for the
    // central directory and 22 for the end record. The first 100 bytes end inside the central
    // directory, so the end record is gone.
    QTest::newRow("truncated") << Raw(honest).left(100) << false;
    QTest::newRow("not an archive") << QByteArray(300, 'x') << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

// Runs each row twice, from a file and from memory, and expects the same verdict. Whether the
// refusal comes from opening or from reading is left open, as either makes the result false.
void TestZipArchive::lyingArchivesAreRefusedQuickly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString path = m_dir->filePath("zurv-config.00000001.0000000000000001.zip");
    QVERIFY(ZipFixtures::WriteBytes(path, bytes));

    QElapsedTimer timer;
    timer.start();
    QString error;
    const bool ok = ReadAll(path, &error);
    QVERIFY2(ok == readable, qPrintable(error));
    QVERIFY(ok || !error.isEmpty());
    // The time covers opening and reading. A reader that believed a declared size of 4 GiB and
    // worked through it would show up here.
    QVERIFY(timer.elapsed() < TestSupport::ScaledMs(1000));

    // The same from memory.
    CZipArchiveReader memory;
    bool memoryOk = memory.OpenData(bytes);
    for (int i = 0; memoryOk && i < memory.Entries().size(); ++i) {
        QByteArray data;
        memoryOk = memory.Read(i, data);
    }
    QCOMPARE(memoryOk, readable);
}

void TestZipArchive::limits_data()
{
    QTest::addColumn<qint64>("maxEntry");
    QTest::addColumn<qint64>("maxArchive");
    QTest::addColumn<bool>("readable");

    // Two entries of 600 bytes each, compressed into a file of a few hundred bytes.
    QTest::newRow("within") << qint64(600) << qint64(1200) << true;
    // The archive bound is generous here so that only the entry bound can refuse: 600 is one more
    // than 599.
    QTest::newRow("entry too large") << qint64(599) << qint64(100000) << false;
    // Each entry fits by itself; the sum of 1200 is one byte past the bound.
    QTest::newRow("entries together too large") << qint64(600) << qint64(1199) << false;
    QTest::newRow("file too large") << qint64(600) << qint64(100) << false;
}

void TestZipArchive::limits()
{
    QFETCH(qint64, maxEntry);
    QFETCH(qint64, maxArchive);
    QFETCH(bool, readable);
    const QString path = m_dir->filePath("a.zip");
    QVERIFY(ZipFixtures::Write(path, {ZipFixtures::File("a", QByteArray(600, 'a')),
                                      ZipFixtures::File("b", QByteArray(600, 'b'))}));
    // Ties the file size to the rows: above 100, so the last row is refused for the file itself,
    // and below 1199, so the row before it gets past that check and is refused for the sum of its
    // entries.
    QVERIFY(QFileInfo(path).size() > 100 && QFileInfo(path).size() < 1199);
    Limits limits;
    limits.maxEntrySize = maxEntry;
    limits.maxArchiveSize = maxArchive;
    QString error;
    // error stays empty when everything was read, so its text is looked at for refused rows alone.
    QCOMPARE(ReadAll(path, &error, limits), readable);
    if (!readable)
        QVERIFY2(error.contains("larger") || error.contains("more than"), qPrintable(error));
}

// One rule for names: what the writer refuses the reader refuses, and a name refused leaves the
// archive as it was.
void TestZipArchive::writerAndReaderAgreeOnNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << "voices/tone.wav" << true;
    QTest::newRow("Cyrillic, blanks and punctuation") << QStringLiteral("voices/Тревога: полоса 2, борт ЁЖ-1234.wav") << true;
    QTest::newRow("backslash") << "voices/..\\..\\x.wav" << false;
    QTest::newRow("tab") << "voices/a\tb.wav" << false;
    QTest::newRow("line feed") << "voices/a\nb.wav" << false;
    // The literal is split because a hex escape takes all the hex digits that follow: written in
    // one piece, \x01b would be the single character 0x1B.
    QTest::newRow("control character") << "voices/a\x01" "b.wav" << false;
    QTest::newRow("delete") << "voices/a\x7f" "b.wav" << false;
    QTest::newRow("absolute") << "/etc/x" << false;
    QTest::newRow("parent") << "voices/../../x" << false;
    QTest::newRow("dot") << "voices/./x" << false;
    QTest::newRow("empty part") << "voices//x" << false;
    QTest::newRow("empty") << "" << false;
}

// Puts the tested name between two plain entries. The first shows that a refusal does not lose
// what was already added, the last that the writer still takes entries after one.
void TestZipArchive::writerAndReaderAgreeOnNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(EntryNameIsSafe(name), safe);

    const QString path = m_dir->filePath("a.zip");
    const QFileDevice::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
    CZipArchiveWriter writer;
    QVERIFY(writer.Open(path));
    QVERIFY(writer.AddFile("kept", "kept", rw));
    QCOMPARE(writer.AddFile(name, "row", rw), safe);
    // Open cleared the error and a successful add does not touch it, so text here can only come
    // from the add just above.
    QCOMPARE(writer.ErrorString().isEmpty(), safe);
    // The slash is stripped again before the name is judged, so a directory gets the same verdict
    // as the file of that name. For the empty row the name is a lone slash, which strips down to
    // nothing and is refused.
    QCOMPARE(writer.AddDirectory(name + "/", rw), safe);
    QVERIFY(writer.AddFile("after", "after", rw));
    QVERIFY(writer.Close());

    CZipArchiveReader reader;
    QVERIFY2(reader.Open(path), qPrintable(reader.ErrorString()));
    QStringList names;
    for (const Entry& entry : reader.Entries())
        names << entry.name;
    QCOMPARE(names, safe ? QStringList({"kept", name, name + "/", "after"}) : QStringList({"kept", "after"}));
}

// An entry the reader would refuse for its size, the archive's or the count is refused by the
// writer; what it took reads back whole with the same limits.
void TestZipArchive::writerKeepsWithinTheReadersLimits_data()
{
    QTest::addColumn<qint64>("maxEntry");
    QTest::addColumn<qint64>("maxArchive");
    QTest::addColumn<qint64>("maxEntries");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<bool>>("added");

    // The last entry of one byte shows that the refused 601 bytes were not charged to the archive.
    QTest::newRow("an entry at its bound and one a byte past")
        << qint64(600) << qint64(100000) << qint64(10) << QList<int>{600, 601, 1} << QList<bool>{true, false, true};
    QTest::newRow("one entry past the count")
        << qint64(600) << qint64(100000) << qint64(2) << QList<int>{1, 1, 1} << QList<bool>{true, true, false};
    // With names of two bytes, an entry of 600 costs 600 + 256 + 4 = 860. With the end record's
    // 22, two come to 1742 and a third would make 2602, past 2100; the entry of one byte costs 261
    // and brings the total to 2003, which fits.
    QTest::newRow("entries past the archive's bound")
        << qint64(600) << qint64(2100) << qint64(10) << QList<int>{600, 600, 600, 1} << QList<bool>{true, true, false, true};
}

void TestZipArchive::writerKeepsWithinTheReadersLimits()
{
    QFETCH(qint64, maxEntry);
    QFETCH(qint64, maxArchive);
    QFETCH(qint64, maxEntries);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<bool>, added);
    Limits limits;
    limits.maxEntrySize = maxEntry;
    limits.maxArchiveSize = maxArchive;
    limits.maxEntries = maxEntries;

    const QString path = m_dir->filePath("a.zip");
    CZipArchiveWriter writer(limits);
    QVERIFY(writer.Open(path));
    QList<bool> taken;
    // Goes on after a refusal, so that taken has one answer per size and later entries are tried
    // too.
    for (int i = 0; i < sizes.size(); ++i) {
        // Stored, so that the file is as large as its entries.
        taken << writer.AddFile(QStringLiteral("e%1").arg(i), QByteArray(sizes.at(i), char('a' + i)),
                                QFile::ReadOwner | QFile::WriteOwner, 0, false);
        if (!taken.last())
            QVERIFY2(writer.ErrorString().contains("more than") || writer.ErrorString().contains("entries already"),
                     qPrintable(writer.ErrorString()));
    }
    QCOMPARE(taken, added);
    QVERIFY(writer.Close());
    QString error;
    // The reader gets the very limits the writer had; a writer that counted too little would
    // produce a file refused here.
    QVERIFY2(ReadAll(path, &error, limits), qPrintable(error));
}

ZEDI_TEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
