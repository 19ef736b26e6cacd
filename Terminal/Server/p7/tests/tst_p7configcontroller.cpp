/*
 * Drives a CP7ConfigController against a throwaway program folder and checks, on disk and in its
 * log signal, how it packs the configuration into a zip, finds and compares the autoconfig
 * archive, and applies one. Most tests follow one path: write files, build a controller on the
 * folder, call Init, then read the resulting archive back with the zip reader rather than rely on
 * the controller's own word. The spy on DoLogMsg has to exist before Init, since Init already
 * logs. Archives that must be refused are made with the zip fixtures, which can hold names and
 * links the normal writer would not store. Two tests work one level lower, calling CFGArchiver and
 * extractArchive directly. Each test function and each data row gets its own folder.
 */
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>
#include "testsupport/refusedforms.h"
#include "testsupport/testmain.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "testsupport/timeoutscale.h"

#include "archive/tests/zipfixtures.h"
#include "archive/ziparchive.h"
#include "p7/cfgarchiver.h"
#include "p7/cp7configcontroller.h"

using P7ProtocolNamespace::CP7ConfigController;

namespace {

// Creates missing parent folders first, so a caller can write "voices/sub/tone.wav" in one call.
// QVERIFY here returns from this helper only: a failed open marks the test as failed, but the
// calling test runs on.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened reads as empty, the same as an empty file. Tests therefore compare
// with content that is not empty, or check existence separately.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty list when the archive does not open, so a comparison with the expected names
// also proves that the archive is readable.
QStringList EntryNames(const QString& archive)
{
    ZipArchive::CZipArchiveReader reader;
    QStringList names;
    if (reader.Open(archive)) {
        for (const ZipArchive::Entry& entry : reader.Entries())
            names << entry.name;
    }
    // Sorted so that the result does not depend on the order of storage. Expected lists have to be
    // written in the same order, a folder before its contents: "voices/", "voices/alarm.wav",
    // "voices/sub/".
    names.sort();
    return names;
}

// Entries are read by index, so the name is searched for first. An unreadable archive and a name
// that is not in it both give an empty array, which the link-swapping test uses to count an entry
// left out.
QByteArray EntryData(const QString& archive, const QString& name)
{
    ZipArchive::CZipArchiveReader reader;
    QByteArray data;
    if (reader.Open(archive)) {
        for (int i = 0; i < reader.Entries().size(); ++i)
            if (reader.Entries().at(i).name == name)
                reader.Read(i, data);
    }
    return data;
}

// Everything below a folder: each path with its kind, link target and contents.
QStringList Snapshot(const QString& root)
{
    QStringList lines;
    // Hidden and System are needed to list dot files and dangling links as well. Links are listed
    // but not entered, as FollowSymlinks is not set, so a link to a parent folder cannot make the
    // walk endless.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Paths are cut to start below the root with their slash: a file "kept.txt" holding "kept"
        // in "outside" gives "/outside/kept.txt = 6b657074".
        QString line = path.mid(root.size());
        // The link test comes first because isDir() and reading both follow a link; the other way
        // round, a link to a folder would look like a plain folder.
        if (info.isSymLink())
            line += " -> " + info.symLinkTarget();
        else if (info.isDir())
            line += "/";
        else
            line += " = " + QString::fromLatin1(ReadFile(path).toHex());
        lines << line;
    }
    // The iterator promises no order, and two snapshots are compared as whole lists.
    lines.sort();
    return lines;
}

// The lines the controller logged so far that tell items left out of the archive; the rest are
// dropped with them.
QStringList TakeLeftOutLines(QSignalSpy& log)
{
    // Argument 0 of the signal is the level and argument 1 the text. The spy is emptied at the
    // end, so each call covers only what was logged since the previous one.
    QStringList lines;
    for (const QList<QVariant>& args : log)
        if (args.at(1).toString().contains(" left out of the archive"))
            lines << args.at(1).toString();
    log.clear();
    return lines;
}

} // namespace

// Lets a QList of fixture items travel as a test data column through QVariant.
Q_DECLARE_METATYPE(ZipFixtures::Item)

class TestP7ConfigController : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each test function, and again for each row of
    // its data, so rows cannot see each other's files.
    void init();
    void cleanup();

    void archiveLayout();
    void emptyVoicesDirectory();
    void rebuildLeavesOutWhatCannotBeCarried_data();
    void rebuildLeavesOutWhatCannotBeCarried();
    void fileSwappedForALinkIsNeverFollowed();
    void entriesPastTheArchivesCountAreToldOnce();
    void namesHoldingTheFoldersOwnPath();
    void unchangedConfigurationStaysSynchronized();
    void autoconfigSearch();
    void applyUnpacksTheConfiguration();
    void applyRefusesARefusedPanelForm_data();
    void applyRefusesARefusedPanelForm();
    void applyRefusesForeignEntries_data();
    void applyRefusesForeignEntries();
    void extractionStaysInsideTheDestination_data();
    void extractionStaysInsideTheDestination();
    void corruptAutoconfigArchiveIsRefusedQuickly();
    void saveAsAutoconfigKeepsOrRemovesSource();

private:
    // Only joins the name to the folder; the file need not exist, and ".." in the name is not
    // resolved.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    void WriteConfiguration();

    // Replaced by init() and emptied by cleanup(), so it is valid only while a test function runs;
    // the _data functions must not use it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestP7ConfigController::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function, so no test runs on a folder that was
    // never created.
    QVERIFY(m_dir->isValid());
}

void TestP7ConfigController::cleanup()
{
    // Deletes the folder with all its contents. The controllers are locals of the test functions
    // and are gone by then.
    m_dir.reset();
}

// Gives the six entries most tests expect: the two files, "voices/", "voices/sub/" and a sound in
// each of these. "other.txt" is there to show that a file beside them is not packed.
void TestP7ConfigController::WriteConfiguration()
{
    WriteFile(Path("zqv-terminal-server.conf"), "[MAIN]\nLogLevel=3\n");
    WriteFile(Path("uiConfiguration.ui"), "<ui/>");
    WriteFile(Path("voices/alarm.wav"), QByteArray(3000, 'a'));
    WriteFile(Path("voices/sub/tone.wav"), "tone");
    WriteFile(Path("other.txt"), "not part of the configuration");
}

void TestP7ConfigController::archiveLayout()
{
    WriteConfiguration();
    CP7ConfigController controller(m_dir->path());
    // Connected before Init, whose messages are checked below; a spy made afterwards would miss
    // them.
    QSignalSpy log(&controller, &CP7ConfigController::DoLogMsg);
    controller.Init();

    QCOMPARE(controller.CurrentArchivePath(), Path("zurv-config.2save.zip"));
    QCOMPARE(EntryNames(controller.CurrentArchivePath()),
             QStringList({"uiConfiguration.ui", "voices/", "voices/alarm.wav", "voices/sub/", "voices/sub/tone.wav",
                          "zqv-terminal-server.conf"}));
    QCOMPARE(EntryData(controller.CurrentArchivePath(), "voices/alarm.wav"), QByteArray(3000, 'a'));
    ZipArchive::CZipArchiveReader reader;
    QVERIFY(reader.Open(controller.CurrentArchivePath()));
    int directories = 0;
    for (const ZipArchive::Entry& entry : reader.Entries()) {
        directories += entry.isDir ? 1 : 0;
        // Peers read the permissions of what was stored.
        QCOMPARE(entry.permissions & QFile::ReadOwner, QFile::ReadOwner);
    }
    // "voices/" and "voices/sub/": folders have entries of their own, not just the files in them.
    QCOMPARE(directories, 2);

    QStringList lines;
    for (const QList<QVariant>& args : log) {
        // Every line logged by an Init without trouble carries level 1; a single line of another
        // level fails the test.
        QCOMPARE(args.at(0).value<uchar>(), uchar(1));
        lines << args.at(1).toString();
    }
    QVERIFY(lines.contains("Register config file <" + Path("zqv-terminal-server.conf") + ">"));
    QVERIFY(lines.contains("Register config dir <" + Path("voices") + ">"));
    QVERIFY(lines.contains("Rebuild current config <" + Path("zurv-config.2save.zip") + "> - OK"));
    // No autoconfig archive: nothing to agree with.
    QVERIFY(!controller.IsSynchronized());
    QVERIFY(controller.AutoconfigArchivePath().isEmpty());
}

void TestP7ConfigController::emptyVoicesDirectory()
{
    WriteFile(Path("uiConfiguration.ui"), "<ui/>");
    QVERIFY(QDir().mkpath(Path("voices")));
    CP7ConfigController controller(m_dir->path());
    controller.Init();
    // Missing settings file left out, empty directory kept as one directory entry.
    QCOMPARE(EntryNames(controller.CurrentArchivePath()), QStringList({"uiConfiguration.ui", "voices/"}));
}

// Links are not followed, and what the reader would refuse is left out: the archive holds the
// rest, and the left-out item is told once while it stays, again once it comes back.
void TestP7ConfigController::rebuildLeavesOutWhatCannotBeCarried_data()
{
    // "kind" picks the branch of make() in the test, and "reason" is only the beginning of the
    // text in brackets, so the row does not fix the rest of the wording.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("item"); // what is left out, in the program folder
    QTest::addColumn<QString>("reason");

    // The four link rows cover a target outside the folder, a file and a folder inside it, and the
    // voices folder itself. All are treated alike: where a link leads makes no difference.
    QTest::newRow("link to a file outside") << "outside" << "voices/secret.wav" << "a link, not followed";
    QTest::newRow("link to a file inside") << "file" << "voices/alias.wav" << "a link, not followed";
    QTest::newRow("link to a folder inside") << "folder" << "voices/again" << "a link, not followed";
    QTest::newRow("voices a link") << "voices" << "voices" << "a link, not followed";
    QTest::newRow("a file a byte past an entry's bound")
        << "large" << "voices/long.wav" << QString::number(ZipArchive::Limits().maxEntrySize + 1) + " bytes, more than";
    // The collector takes an upload of at most 64 MiB: an archive past it would carry nothing.
    QTest::newRow("a file the collector's upload cannot carry")
        << "upload" << "voices/long.wav" << "the archive would come to more than 67108864 bytes";
    // Not a file at all: a reader of a FIFO waits for a writer that never comes (the position's
    // server stopped in its start), a device may never end.
    QTest::newRow("a FIFO") << "fifo" << "voices/pipe.wav" << "not a regular file";
    QTest::newRow("a device file") << "device" << "voices/null.wav" << "not a regular file";
}

void TestP7ConfigController::rebuildLeavesOutWhatCannotBeCarried()
{
    QFETCH(QString, kind);
    QFETCH(QString, item);
    QFETCH(QString, reason);
    WriteConfiguration();
    QStringList kept{"uiConfiguration.ui", "voices/", "voices/alarm.wav", "voices/sub/", "voices/sub/tone.wav",
                     "zqv-terminal-server.conf"};
    // Holds what links may point to, apart from the program folder, and in the "voices" row the
    // real folder while a link stands in its place.
    QTemporaryDir outside;
    // A writer that lets a reader blocked on the FIFO go on, so that the fault shows as a wrong
    // archive and not as a hang of the test.
    std::atomic<bool> stop{false};
    // Declared before the guard that joins them. Locals are destroyed in reverse order, so the
    // guard runs first, and no std::thread is destroyed while joinable, which would end the
    // process.
    std::vector<std::thread> writers;
    // Runs on every way out, including the early return of a failed QVERIFY.
    const auto stopWriters = qScopeGuard([&] {
        stop = true;
        for (std::thread& writer : writers)
            writer.join();
    });
    // Puts the unpackable item in place and is called twice, before Init and again after the item
    // was removed. It returns a bool for the caller to check, as QVERIFY returns without a value
    // and cannot stand in a lambda that returns one.
    const auto make = [&] {
        if (kind == "fifo") {
            const QByteArray name = QFile::encodeName(Path(item));
            if (::mkfifo(name.constData(), 0644) != 0)
                return false;
            // The name is captured by value because the array ends with this call while the thread
            // goes on; "stop" is a local of the test and outlives the thread. The second call of
            // make() adds a second writer on the same path.
            writers.emplace_back([name, &stop] {
                while (!stop) {
                    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of
                    // waiting, so the loop gets to look at "stop". Without O_CREAT, a removed FIFO
                    // is not replaced by a plain file.
                    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                    // Tries every 20 ms until a reader turns up, then pauses for a second. Joining
                    // can therefore take up to about a second after a successful open.
                    QThread::msleep(fd >= 0 ? 1000 : 20);
                }
            });
            return true;
        }
        if (kind == "device") {
            if (::mknod(QFile::encodeName(Path(item)).constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
                return false;
            return true;
        }
        if (kind == "outside") {
            WriteFile(outside.filePath("secret"), "secret");
            return QFile::link(outside.filePath("secret"), Path(item));
        }
        // A relative target is resolved from the link's own folder, so "alarm.wav" means
        // "voices/alarm.wav"; the same goes for "sub" below.
        if (kind == "file")
            return QFile::link("alarm.wav", Path(item));
        if (kind == "folder")
            return QFile::link("sub", Path(item));
        // Moves the real folder out and links to it from the old place, so the contents can still
        // be reached, but only through the link.
        if (kind == "voices")
            return QDir().rename(Path("voices"), outside.filePath("voices")) && QFile::link(outside.filePath("voices"), Path(item));
        // resize() sets the length without writing the bytes. "large" is one byte over the bound
        // of a single entry; "upload" is exactly at it, so it passes that check and is stopped by
        // the limit on the whole archive.
        QFile large(Path(item));
        return large.open(QIODevice::WriteOnly)
            && large.resize(ZipArchive::Limits().maxEntrySize + (kind == "upload" ? 0 : 1));
    };
    // Checked before make(), as mknod fails for ordinary users and the row would otherwise count
    // as failed instead of skipped.
    if (kind == "device" && ::geteuid() != 0)
        QSKIP("making a device file needs root");
    QVERIFY(make());
    // With the folder replaced by a link nothing below it is packed, not even a "voices/" entry,
    // so only the two files remain.
    if (kind == "voices")
        kept = QStringList{"uiConfiguration.ui", "zqv-terminal-server.conf"};

    CP7ConfigController controller(m_dir->path());
    QSignalSpy log(&controller, &CP7ConfigController::DoLogMsg);
    const auto told = [&] { return TakeLeftOutLines(log); };
    controller.Init();
    QCOMPARE(EntryNames(controller.CurrentArchivePath()), kept);
    const QStringList lines = told();
    QCOMPARE(lines.size(), 1);
    // The controller names the item by its full path and gives the reason in brackets.
    QVERIFY2(lines.first().startsWith("Config item <" + Path(item) + "> left out of the archive [" + reason), qPrintable(lines.first()));
    // Leaving an item out does not make Rebuild fail, and the second time with the same item it
    // logs nothing about it.
    QVERIFY(controller.Rebuild());
    QVERIFY(told().isEmpty());

    // Gone: nothing to tell; back: told again.
    if (kind == "voices") {
        // Removing a link removes the link itself, not the folder behind it, which is then moved
        // back.
        QVERIFY(QFile::remove(Path(item)));
        QVERIFY(QDir().rename(outside.filePath("voices"), Path("voices")));
    } else {
        QVERIFY(QFile::remove(Path(item)));
    }
    QVERIFY(controller.Rebuild());
    QVERIFY(told().isEmpty());
    // All rows are back to the full configuration of six entries here, also the "voices" row,
    // whose list in "kept" has just two.
    QCOMPARE(EntryNames(controller.CurrentArchivePath()).size(), 6);
    QVERIFY(make());
    QVERIFY(controller.Rebuild());
    QCOMPARE(told().size(), 1);
    QCOMPARE(EntryNames(controller.CurrentArchivePath()), kept);
}

// A file of the folder turned into a link between the listing and the read (another process
// renaming one over it, again and again): the archive holds the file or leaves it out, never what
// the link names.
void TestP7ConfigController::fileSwappedForALinkIsNeverFollowed()
{
    WriteConfiguration();
    QTemporaryDir outside;
    WriteFile(outside.filePath("secret"), "secret");
    // The name that changes between file and link. Both forms are prepared under the dot names
    // below and renamed over it; rename replaces its target in one step, so the name never goes
    // missing once it exists.
    const QString swapped = Path("voices/swapped.wav");
    const QByteArray asFile = QFile::encodeName(Path("voices/.file")), asLink = QFile::encodeName(Path("voices/.link"));
    const QByteArray target = QFile::encodeName(swapped);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Alternates between a plain file and a link. The preceding rename has taken the dot name
        // away, so it is free again when QFile::link needs it, which does not overwrite an
        // existing name.
        for (bool link = false; !stop; link = !link) {
            if (link)
                QFile::link(outside.filePath("secret"), QFile::decodeName(asLink));
            else
                WriteFile(QFile::decodeName(asFile), "plain");
            ::rename(link ? asLink.constData() : asFile.constData(), target.constData());
        }
    });
    // Declared after everything the thread uses by reference, so the thread has ended before any
    // of that is destroyed.
    const auto stopSwapper = qScopeGuard([&] {
        stop = true;
        swapper.join();
    });
    QElapsedTimer clock;
    clock.start();
    int rounds = 0, carried = 0;
    // Ends after 3000 rounds or 20 seconds, whichever comes first, so a slow machine runs fewer
    // rounds instead of timing out.
    for (; rounds < 3000 && clock.elapsed() < 20000; ++rounds) {
        CFGArchiver archiver;
        archiver.addDirectory(Path("voices"));
        // Writing has to succeed in each round: an item that changes under the archiver costs that
        // item at most, not the archive.
        QVERIFY(archiver.write(Path("round.zip")));
        const QByteArray data = EntryData(Path("round.zip"), "voices/swapped.wav");
        QVERIFY2(!data.contains("secret"), qPrintable(QStringLiteral("round %1").arg(rounds)));
        // Counted but not checked, because how often the plain file is caught depends on timing.
        // The count shows in the output whether the rounds met the file at all.
        carried += data == "plain" ? 1 : 0;
    }
    qInfo() << rounds << "rounds," << carried << "carried the file";
}

// A folder of more voice files than an archive holds (65,535 entries, the folders' and the two
// files' included): the archive holds as many as it takes, and the items left out are told once,
// in a few lines, not one line each at every rebuild.
void TestP7ConfigController::entriesPastTheArchivesCountAreToldOnce()
{
    WriteFile(Path("zqv-terminal-server.conf"), "[MAIN]\n");
    WriteFile(Path("uiConfiguration.ui"), "<ui/>");
    const int entries = int(ZipArchive::Limits().maxEntries);
    // With 65535 entries this makes 65532 + 2000 = 67532 files. Together with the three others
    // 67535 items are offered, 2000 more than fit.
    const int files = entries - 3 + 2000; // beside the two files and "voices/"
    QVERIFY(QDir().mkpath(Path("voices")));
    for (int i = 0; i < files; ++i) {
        // Zero-padded to six digits so that the order by name is the order by number: "000000.wav"
        // to "067531.wav". The files stay empty, as only their count matters.
        QFile file(Path(QStringLiteral("voices/%1.wav").arg(i, 6, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    CP7ConfigController controller(m_dir->path());
    QSignalSpy log(&controller, &CP7ConfigController::DoLogMsg);
    const auto told = [&] { return TakeLeftOutLines(log); };
    QElapsedTimer clock;
    clock.start();
    controller.Init();
    qInfo() << "init of" << files << "files in" << clock.elapsed() << "ms";
    ZipArchive::CZipArchiveReader reader;
    QVERIFY2(reader.Open(controller.CurrentArchivePath()), qPrintable(reader.ErrorString()));
    QCOMPARE(reader.Entries().size(), entries);
    QStringList lines = told();
    // One line for each of the first LeftOutLines items and one that sums up the rest: 2000 left
    // out less 1980 not named makes 20 named.
    QCOMPARE(lines.size(), CP7ConfigController::LeftOutLines + 1);
    // Two files, "voices/" and the sounds 000000 to 065531 make 3 + 65532 = 65535 entries, so
    // 065532 is the first without a place.
    QVERIFY2(lines.first().startsWith("Config item <" + Path("voices/065532.wav") + "> left out of the archive [the archive "
                                      "holds its 65535 entries already]"), qPrintable(lines.first()));
    QCOMPARE(lines.last(), QStringLiteral("Config: 2000 items left out of the archive, 1980 of them newly and not named above"));
    QVERIFY(controller.Rebuild());
    QVERIFY(told().isEmpty());
    // One more left out: that one is told, not all of them again.
    QFile more(Path("voices/999999.wav"));
    // The name sorts after "067531.wav", so the new file is itself the one left out and does not
    // push another out of the archive.
    QVERIFY(more.open(QIODevice::WriteOnly));
    more.close();
    QVERIFY(controller.Rebuild());
    QCOMPARE(told(), QStringList{"Config item <" + Path("voices/999999.wav") + "> left out of the archive [the archive "
                                 "holds its 65535 entries already]"});
}

// An entry is named from the program folder on: a folder in "voices" named like that folder's own
// path stays in the name (it was taken out wherever it stood, "voices/x.wav" became "voicesx.wav").
void TestP7ConfigController::namesHoldingTheFoldersOwnPath()
{
    WriteConfiguration();
    // The temporary path starts with a slash, so a folder "/tmp/abc" gives "voices/tmp/abc/x.wav",
    // a nested folder inside "voices".
    const QString inner = "voices" + m_dir->path() + "/x.wav";
    WriteFile(Path(inner), "x");
    CP7ConfigController controller(m_dir->path());
    controller.Init();
    QCOMPARE(EntryData(controller.CurrentArchivePath(), inner), QByteArray("x"));
}

void TestP7ConfigController::unchangedConfigurationStaysSynchronized()
{
    WriteConfiguration();
    CP7ConfigController controller(m_dir->path());
    controller.Init();
    // Called without a source path and with the last argument false: the current archive becomes
    // the autoconfig archive and stays in place itself, as the byte comparison below relies on.
    controller.SaveAsAutoconfig(QString(), 0x1A, 0x2B, false);
    // Version and hash are part of the file name, in lower-case hex padded to 8 and 16 digits:
    // 0x1A becomes "0000001a".
    const QString autoconfig = Path("zurv-config.0000001a.000000000000002b.zip");
    QCOMPARE(controller.AutoconfigArchivePath(), autoconfig);
    QVERIFY(QFile::exists(autoconfig));

    // Unchanged files rebuild into the same bytes; a file touched without a change of
    // content changes an entry time but still agrees.
    CP7ConfigController restarted(m_dir->path());
    // A second controller on the same folder stands for a restart: it has only the files to go by
    // and takes version and hash back from the archive's name.
    restarted.Init();
    QCOMPARE(restarted.AutoconfigArchivePath(), autoconfig);
    QCOMPARE(restarted.Version(), 0x1Au);
    QCOMPARE(restarted.Hash(), quint64(0x2B));
    QCOMPARE(ReadFile(autoconfig), ReadFile(restarted.CurrentArchivePath()));
    QVERIFY(restarted.IsSynchronized());
    {
        QFile touched(Path("uiConfiguration.ui"));
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // An hour is far more than the two-second steps of a zip time, so the entry's time is sure
        // to change.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    restarted.Rebuild();
    // Compare follows each Rebuild, so that the state asked for next belongs to the archive just
    // built.
    restarted.Compare();
    // Shows that the touch did reach the archive. Without this check, the agreement below could
    // just mean that nothing had changed.
    QVERIFY(ReadFile(autoconfig) != ReadFile(restarted.CurrentArchivePath()));
    QVERIFY(restarted.IsSynchronized());

    // Any change of content, a file of another directory left aside, is a difference.
    WriteFile(Path("other.txt"), "changed");
    restarted.Rebuild();
    restarted.Compare();
    QVERIFY(restarted.IsSynchronized());
    // Same length as "tone", so sizes alone would not show the difference; the contents have to be
    // compared.
    WriteFile(Path("voices/sub/tone.wav"), "tonf");
    restarted.Rebuild();
    restarted.Compare();
    QVERIFY(!restarted.IsSynchronized());
    // An archive that cannot be opened agrees with nothing.
    QVERIFY(!CP7ConfigController::SameContent(autoconfig, Path("missing.zip")));
}

void TestP7ConfigController::autoconfigSearch()
{
    WriteConfiguration();
    WriteFile(Path("zurv-config.00000002.0000000000000003.zip"), "first");
    WriteFile(Path("voices/zurv-config.00000005.0000000000000006.zip"), "second");
    // The lengths are right but "g" is no hex digit: the search takes it as found, then rejects
    // and deletes it. The two names below do not match at all and are left alone.
    WriteFile(Path("zurv-config.0000000g.0000000000000001.zip"), "bad version digits");
    WriteFile(Path("zurv-config.00000001.000000000000000.zip"), "hash one digit short: no match");
    WriteFile(Path("ZURV-CONFIG.00000001.0000000000000001.zip"), "other case: no match");

    CP7ConfigController controller(m_dir->path());
    QSignalSpy log(&controller, &CP7ConfigController::DoLogMsg);
    controller.Init();

    // One of the two well-formed archives remains, the other and the malformed one go.
    const bool firstKept = QFile::exists(Path("zurv-config.00000002.0000000000000003.zip"));
    const bool secondKept = QFile::exists(Path("voices/zurv-config.00000005.0000000000000006.zip"));
    QVERIFY(firstKept != secondKept);
    QCOMPARE(controller.Version(), firstKept ? 2u : 5u);
    QCOMPARE(controller.Hash(), quint64(firstKept ? 3 : 6));
    QVERIFY(!QFile::exists(Path("zurv-config.0000000g.0000000000000001.zip")));
    QVERIFY(QFile::exists(Path("zurv-config.00000001.000000000000000.zip")));
    QVERIFY(QFile::exists(Path("ZURV-CONFIG.00000001.0000000000000001.zip")));
    QVERIFY(!controller.IsSynchronized()); // not a zip at all

    int found = 0;
    for (const QList<QVariant>& args : log)
        found += args.at(1).toString().endsWith(" - found") ? 1 : 0;
    // The two well-formed names and the one with the bad digit are reported; the short hash and
    // the upper-case name are not.
    QCOMPARE(found, 3);

    // Only a malformed archive: it goes and the version reads 0.
    QFile::remove(firstKept ? Path("zurv-config.00000002.0000000000000003.zip")
                            : Path("voices/zurv-config.00000005.0000000000000006.zip"));
    WriteFile(Path("zurv-config.0000000z.0000000000000001.zip"), "bad");
    // Init may be called again on the same controller: it searches afresh and drops the version
    // taken from the archive that is now gone.
    controller.Init();
    QCOMPARE(controller.Version(), 0u);
    QVERIFY(controller.AutoconfigArchivePath().isEmpty());
    QVERIFY(!QFile::exists(Path("zurv-config.0000000z.0000000000000001.zip")));
}

void TestP7ConfigController::applyUnpacksTheConfiguration()
{
    // The collector's configuration, built from another folder.
    QTemporaryDir source;
    WriteFile(source.filePath("zqv-terminal-server.conf"), "[MAIN]\nConfVersion=7\n");
    WriteFile(source.filePath("uiConfiguration.ui"), "<?xml version=\"1.0\"?>\n<ui><widget class=\"QWidget\" name=\"new\"/></ui>");
    WriteFile(source.filePath("voices/new.wav"), QByteArray(5000, 'n'));
    // Entry names start at the folder the items come from, not at its full path, which is why this
    // archive fits another program folder.
    CFGArchiver archiver;
    archiver.addFile(source.filePath("zqv-terminal-server.conf"));
    archiver.addFile(source.filePath("uiConfiguration.ui"));
    archiver.addDirectory(source.filePath("voices"));
    QVERIFY(archiver.write(source.filePath("download.zip")));

    WriteConfiguration();
    CP7ConfigController controller(m_dir->path());
    controller.Init();
    QVERIFY(!controller.Apply()); // no autoconfig archive yet

    // The last argument is true here: the download is gone once it has been taken over.
    controller.SaveAsAutoconfig(source.filePath("download.zip"), 3, 4, true);
    QVERIFY(!QFile::exists(source.filePath("download.zip")));
    QVERIFY(controller.Apply());
    QCOMPARE(ReadFile(Path("zqv-terminal-server.conf")), QByteArray("[MAIN]\nConfVersion=7\n"));
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("<?xml version=\"1.0\"?>\n<ui><widget class=\"QWidget\" name=\"new\"/></ui>"));
    QCOMPARE(ReadFile(Path("voices/new.wav")), QByteArray(5000, 'n'));
    // Local voice files the archive does not name stay, so the two now differ.
    QVERIFY(QFile::exists(Path("voices/alarm.wav")));
    QVERIFY(!controller.IsSynchronized());
}

void TestP7ConfigController::applyRefusesARefusedPanelForm_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("refusal");
    // The rows come from a shared table of forms, each with the refusal text expected for it.
    for (const TestSupport::RefusedForm& form : TestSupport::RefusedForms())
        QTest::newRow(form.name) << form.bytes << QString::fromLatin1(form.refusal);
}

// A collector's archive whose panel form the GUI would refuse is installed in no part: the
// position keeps its settings, form and voices, and the refusal is logged at level 0.
void TestP7ConfigController::applyRefusesARefusedPanelForm()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, refusal);
    WriteConfiguration();
    const QString archive = Path("zurv-config.00000001.0000000000000001.zip");
    // The settings entry is fine by itself; it is there to show that a refused form also keeps
    // back the other parts.
    QVERIFY(ZipFixtures::Write(archive, {ZipFixtures::File("uiConfiguration.ui", form),
                                         ZipFixtures::File("zqv-terminal-server.conf", "[MAIN]\nConfVersion=8\n")}));
    CP7ConfigController controller(m_dir->path());
    QSignalSpy log(&controller, &CP7ConfigController::DoLogMsg);
    controller.Init();
    QCOMPARE(controller.AutoconfigArchivePath(), archive);
    QVERIFY(!controller.Apply());
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("<ui/>"));
    QCOMPARE(ReadFile(Path("zqv-terminal-server.conf")), QByteArray("[MAIN]\nLogLevel=3\n"));
    bool logged = false;
    // The whole line is compared, including the archive's path and the size of the form in bytes,
    // and any line of the log may be the one.
    for (const QList<QVariant>& line : qAsConst(log))
        logged = logged || (line.at(0).toInt() == 0 &&
                            line.at(1).toString() == QStringLiteral("ERROR: autoconfig <%1> refused: its panel form (%2 bytes) %3")
                                                         .arg(archive)
                                                         .arg(form.size())
                                                         .arg(refusal));
    QVERIFY(logged);
}

void TestP7ConfigController::applyRefusesForeignEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("symlink");

    QTest::newRow("parent directory") << "../escaped.txt" << false;
    QTest::newRow("parent inside voices") << "voices/../../escaped.txt" << false;
    QTest::newRow("absolute path") << QDir::temp().filePath("p7-escaped-by-zip.txt") << false;
    // Only files of the configuration may be replaced. The program's name is the settings file's
    // without ".conf", and the next row merely begins with the settings file's name; neither is
    // accepted.
    QTest::newRow("program file") << "zqv-terminal-server" << false;
    QTest::newRow("settings as a prefix") << "zqv-terminal-server.conf.d/x" << false;
    QTest::newRow("link in voices") << "voices/link" << true;
    // Names the writer leaves out, from another writer.
    QTest::newRow("backslash in voices") << "voices/..\\..\\escaped.txt" << false;
    QTest::newRow("line feed in a name") << "voices/a\nb.wav" << false;
}

void TestP7ConfigController::applyRefusesForeignEntries()
{
    QFETCH(QString, entry);
    QFETCH(bool, symlink);

    WriteConfiguration();
    const QString archive = Path("zurv-config.00000001.0000000000000001.zip");
    // The acceptable form comes before the foreign entry. Code that unpacked entry by entry would
    // have replaced the form before it met the bad one.
    QVERIFY(ZipFixtures::Write(archive, {ZipFixtures::File("uiConfiguration.ui", "<?xml version=\"1.0\"?>\n<ui><widget class=\"QWidget\" name=\"replaced\"/></ui>"),
                                         symlink ? ZipFixtures::Link(entry, "/etc/passwd")
                                                 : ZipFixtures::File(entry, "payload")}));
    CP7ConfigController controller(m_dir->path());
    controller.Init();
    QCOMPARE(controller.AutoconfigArchivePath(), archive);
    QVERIFY(!controller.Apply());
    // All or nothing: not even the sound entry was written.
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), QByteArray("<ui/>"));
    QVERIFY(!QFile::exists(Path("escaped.txt")));
    // Both rows that climb with ".." would land here, beside the temporary folder:
    // "voices/../../escaped.txt" goes up once to leave "voices" and once more to leave the program
    // folder.
    QVERIFY(!QFile::exists(m_dir->filePath("../escaped.txt")));
    QVERIFY(!QFile::exists(QDir::temp().filePath("p7-escaped-by-zip.txt")));
    // Asks for the link itself, as exists() would follow it and answer for its target.
    QVERIFY(!QFileInfo(Path("voices/link")).isSymLink());
}

void TestP7ConfigController::extractionStaysInsideTheDestination_data()
{
    using namespace ZipFixtures;
    // "@OUTSIDE@" in a name, a link target or "diskLink" stands for a folder that exists only when
    // the test runs; the test puts the real path in.
    QTest::addColumn<QList<ZipFixtures::Item>>("items");
    QTest::addColumn<QString>("diskLink"); // a link "voices/out" already on disk, to this target

    // "voices/L" is "voices" itself on disk, so each "L" in "E" climbs one level more than the
    // text says.
    QTest::newRow("link chain") << QList<Item>{Link("voices/L", "."), Link("voices/E", "L/../.."),
                                              File("voices/E/x", "escaped")}
                                << QString();
    // By the text, three ".." cancel the three "L" and the fourth leads from "voices" to the
    // program folder. On disk "L" adds no depth, so all four climb from "voices": four levels up
    // instead of one.
    QTest::newRow("deeper link chain")
        << QList<Item>{Link("voices/L", "."), Link("voices/E", "L/L/L/../../../.."), File("voices/E/x", "escaped")}
        << QString();
    QTest::newRow("absolute link") << QList<Item>{Link("voices/A", "@OUTSIDE@"), File("voices/A/x", "escaped")}
                                   << QString();
    // Even a link to a neighbouring file is refused: extraction accepts no links, wherever they
    // lead.
    QTest::newRow("harmless link") << QList<Item>{File("voices/tone.wav", "t"), Link("voices/alias.wav", "tone.wav")}
                                   << QString();
    QTest::newRow("parent name") << QList<Item>{File("voices/ok.wav", "ok"), File("../x", "escaped")} << QString();
    QTest::newRow("parent inside voices") << QList<Item>{File("voices/../../x", "escaped")} << QString();
    QTest::newRow("dot name") << QList<Item>{File("voices/./x", "escaped")} << QString();
    QTest::newRow("absolute name") << QList<Item>{File("@OUTSIDE@/x", "escaped")} << QString();
    // Here the archive holds no link; the one already on disk would carry the file outside. In the
    // next row its target does not exist yet, so writing through it would create a file there.
    QTest::newRow("link already on disk") << QList<Item>{File("voices/out/x", "escaped")} << QString("@OUTSIDE@");
    QTest::newRow("dangling link on disk") << QList<Item>{File("voices/out", "escaped")} << QString("@OUTSIDE@/none");
}

void TestP7ConfigController::extractionStaysInsideTheDestination()
{
    QFETCH(QList<ZipFixtures::Item>, items);
    QFETCH(QString, diskLink);

    // The folder around the destination, watched as a whole.
    const QString around = Path("around");
    const QString dest = around + "/program";
    const QString outside = around + "/outside";
    QVERIFY(QDir().mkpath(dest + "/voices"));
    QVERIFY(QDir().mkpath(outside));
    WriteFile(dest + "/uiConfiguration.ui", "<ui/>");
    WriteFile(dest + "/voices/alarm.wav", "alarm");
    WriteFile(outside + "/kept.txt", "kept");
    if (!diskLink.isEmpty())
        QVERIFY(QFile::link(diskLink.replace("@OUTSIDE@", outside), dest + "/voices/out"));
    // QFETCH gives local copies, so they can be changed in place. A link's target is stored as the
    // entry's data, hence the replacement in both fields.
    for (ZipFixtures::Item& item : items) {
        item.name.replace("@OUTSIDE@", outside);
        item.data.replace("@OUTSIDE@", outside.toUtf8());
    }
    const QString archive = Path("archive.zip");
    QVERIFY(ZipFixtures::Write(archive, items));

    CP7ConfigController controller(dest);
    controller.Init();
    // Taken after Init, which writes the current archive into the program folder; taken earlier,
    // that file would count as a change.
    const QStringList before = Snapshot(around);
    // Run once with the controller's filter on names and once without: extraction has to refuse
    // these archives by its own checks too.
    QVERIFY(!extractArchive(archive, dest + "/",
                            [&controller](const QString& path, bool isDir) {
                                return controller.IsConfigurationEntry(path, isDir);
                            }));
    QVERIFY(!extractArchive(archive, dest + "/"));
    QStringList after = Snapshot(around);
    QCOMPARE(after, before);
    // One level above "around", where the snapshots do not reach.
    QVERIFY(!QFile::exists(Path("x")));
}

void TestP7ConfigController::corruptAutoconfigArchiveIsRefusedQuickly()
{
    WriteConfiguration();
    ZipFixtures::RawEntry lying;
    // The entry claims 4294967295 compressed bytes in a file of 141. A reader that reserved memory
    // or looped by the claimed size would take long or fail, which the time limits below would
    // show.
    lying.compressedSize = 0xFFFFFFFF;
    const QByteArray bytes = ZipFixtures::Raw(lying);
    // Makes sure the fixture is still the tiny file this test is about.
    QCOMPARE(bytes.size(), 141);
    const QString archive = Path("zurv-config.00000004.0000000000000005.zip");
    QVERIFY(ZipFixtures::WriteBytes(archive, bytes));
    const QString settingsBefore = QString::fromLatin1(ReadFile(Path("uiConfiguration.ui")));

    QElapsedTimer timer;
    timer.start();
    CP7ConfigController controller(m_dir->path());
    QSignalSpy log(&controller, &CP7ConfigController::DoLogMsg);
    controller.Init(); // compares
    QVERIFY(timer.elapsed() < TestSupport::ScaledMs(1000));
    QCOMPARE(controller.AutoconfigArchivePath(), archive);
    // Version and hash come from the file name, so they are known even though the contents cannot
    // be read.
    QCOMPARE(controller.Version(), 4u);
    QVERIFY(!controller.IsSynchronized());
    bool reported = false;
    for (const QList<QVariant>& args : log)
        reported = reported || args.at(1).toString().startsWith("Archive <" + archive + "> cannot be read");
    QVERIFY(reported);

    timer.restart();
    QVERIFY(!controller.Apply());
    QVERIFY(timer.elapsed() < TestSupport::ScaledMs(1000));
    QCOMPARE(QString::fromLatin1(ReadFile(Path("uiConfiguration.ui"))), settingsBefore);
    // A refused archive stays on disk, in contrast to one with malformed digits in its name, which
    // the search deletes.
    QVERIFY(QFile::exists(archive));
}

void TestP7ConfigController::saveAsAutoconfigKeepsOrRemovesSource()
{
    WriteConfiguration();
    CP7ConfigController controller(m_dir->path());
    controller.Init();
    controller.SaveAsAutoconfig(QString(), 1, 2, false);
    QVERIFY(QFile::exists(controller.CurrentArchivePath()));
    QVERIFY(QFile::exists(Path("zurv-config.00000001.0000000000000002.zip")));

    // A new one replaces the old one; a missing source changes nothing.
    controller.SaveAsAutoconfig(QString(), 0xABCDEF01, 0xFFFFFFFFFFFFFFFFULL, false);
    QVERIFY(!QFile::exists(Path("zurv-config.00000001.0000000000000002.zip")));
    QCOMPARE(controller.AutoconfigArchivePath(), Path("zurv-config.abcdef01.ffffffffffffffff.zip"));
    // The source does not exist, so the call must not remove the old archive before it has a
    // replacement, although the last argument asks for the source to go.
    controller.SaveAsAutoconfig(Path("nothing.zip"), 9, 9, true);
    QCOMPARE(controller.AutoconfigArchivePath(), Path("zurv-config.abcdef01.ffffffffffffffff.zip"));
    // The stored version waits for the next search.
    QCOMPARE(controller.Version(), 0u);
}

// The Q_OBJECT class is defined in this source file, so the code moc generates for it is included
// below; Qt Test finds the private slots through it.
ZEDI_TEST_GUILESS_MAIN(TestP7ConfigController)
#include "tst_p7configcontroller.moc"
