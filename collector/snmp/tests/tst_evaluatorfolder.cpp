#include "evaluatorfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes = "keep\n")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every path below root, relative to it, links not followed.
QStringList Tree(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

// A folder of someone else's, with a file and a folder in it.
QStringList MakeVictim(const QString& path)
{
    QDir().mkpath(path + "/sub");
    WriteFile(path + "/keep");
    WriteFile(path + "/sub/keep");
    return Tree(path);
}

// A folder as a killed owner left it: 0700, holding just the script, both of this account.
bool MakeStale(const QString& path)
{
    return QDir().mkpath(path) && WriteFile(path + "/" + EvaluatorFolder::ScriptName, "<?php\n")
        && ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace

// The folder is removed by the collector, as root, while the evaluator's account owns it and may
// change it: what goes is only what lies in the folder the collector made.
class TestEvaluatorFolder : public QObject
{
    Q_OBJECT

private slots:
    // The evaluator's own files go with the folder, links among them removed, not followed.
    void removeTakesTheEvaluatorsFiles()
    {
        QTemporaryDir parent;
        const QStringList victim = MakeVictim(parent.filePath("victim"));
        EvaluatorFolder folder;
        QString error;
        QVERIFY2(folder.create(parent.path(), &error), qPrintable(error));
        QVERIFY2(folder.writeScript("<?php\n", uid_t(-1), gid_t(-1), &error), qPrintable(error));
        const QString path = folder.path();
        QVERIFY(QDir().mkpath(path + "/a/b/c"));
        QVERIFY(WriteFile(path + "/a/b/c/file"));
        QVERIFY(QFile::link(parent.filePath("victim"), path + "/a/link"));
        QVERIFY(QFile::link(parent.filePath("victim/keep"), path + "/filelink"));
        folder.remove();
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
        QCOMPARE(Tree(parent.filePath("victim")), victim);
        QVERIFY(!folder.isValid());
        folder.remove();
    }

    // Nested past the bound the rest stays (and with it the folder) rather than the collector
    // spending a descriptor for every level; at the bound everything goes.
    void removeIsBoundedInDepth_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("removed");
        QTest::newRow("at the bound") << EvaluatorFolder::MaxDepth << true;
        QTest::newRow("one past it") << EvaluatorFolder::MaxDepth + 1 << false;
    }
    void removeIsBoundedInDepth()
    {
        QFETCH(int, levels);
        QFETCH(bool, removed);
        QTemporaryDir parent;
        EvaluatorFolder folder;
        QString error;
        QVERIFY2(folder.create(parent.path(), &error), qPrintable(error));
        const QString path = folder.path();
        QString deepest = path;
        for (int level = 0; level < levels; ++level)
            deepest += "/d";
        QVERIFY(QDir().mkpath(deepest));
        folder.remove();
        QCOMPARE(!QFileInfo::exists(path), removed);
        if (!removed)
            QVERIFY(QFileInfo(deepest).isDir());
    }

    // The owner account swapped the folder for a link to another folder, or put another folder of
    // its own at the name: neither is followed nor removed; the folder made, wherever it went, is
    // emptied.
    void removeLeavesWhatIsPutInItsPlace_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to another folder") << true;
        QTest::newRow("another folder at the name") << false;
    }
    void removeLeavesWhatIsPutInItsPlace()
    {
        QFETCH(bool, link);
        QTemporaryDir parent;
        const QString victimPath = parent.filePath("victim");
        const QStringList victim = MakeVictim(victimPath);
        EvaluatorFolder folder;
        QString error;
        QVERIFY2(folder.create(parent.path(), &error), qPrintable(error));
        QVERIFY2(folder.writeScript("<?php\n", uid_t(-1), gid_t(-1), &error), qPrintable(error));
        const QString path = folder.path();
        const QString moved = parent.filePath("moved");
        QVERIFY(QFile::rename(path, moved));
        if (link)
            QVERIFY(QFile::link(victimPath, path));
        else
            QVERIFY(QFile::rename(victimPath, path));
        const QString there = link ? victimPath : path;
        folder.remove();
        QCOMPARE(QFileInfo(path).isSymLink(), link);
        QCOMPARE(Tree(there), victim);
        QCOMPARE(Tree(moved), QStringList());
    }

    // Only names exactly as ours are swept, and a folder an evaluator still runs from is kept
    // however the temporary folder is spelt.
    void removeStaleKeeps_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("removed");
        QTest::newRow("stale") << QByteArray("zedi-php-Ab12Cd") << false << false << true;
        QTest::newRow("stale, parent through a link") << QByteArray("zedi-php-Ab12Cd") << true << false << true;
        QTest::newRow("a line feed after the six") << QByteArray("zedi-php-Ab12Cd\n") << false << false << false;
        QTest::newRow("seven after the prefix") << QByteArray("zedi-php-Ab12Cde") << false << false << false;
        QTest::newRow("a dot among the six") << QByteArray("zedi-php-Ab12C.") << false << false << false;
        QTest::newRow("an evaluator names it by the real path") << QByteArray("zedi-php-Ab12Cd") << true << true << false;
    }
    void removeStaleKeeps()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, throughLink);
        QFETCH(bool, named);
        QFETCH(bool, removed);
        QTemporaryDir parent;
        const QString real = parent.filePath("real");
        QVERIFY(QDir().mkpath(real));
        const QString path = real + "/" + QFile::decodeName(name);
        QVERIFY(MakeStale(path));
        QString sweptParent = real;
        if (throughLink) {
            sweptParent = parent.filePath("spelt");
            QVERIFY(QFile::link(real, sweptParent));
        }
        QProcess namer;
        const auto endNamer = qScopeGuard([&] {
            namer.kill();
            namer.waitForFinished();
        });
        if (named) {
            namer.start("sh", {"-c", "read line", "sh", "open_basedir=" + path});
            QVERIFY(namer.waitForStarted());
            // Named once its command line is there to read.
            const auto namesIt = [&] {
                QFile line(QStringLiteral("/proc/%1/cmdline").arg(namer.processId()));
                return line.open(QIODevice::ReadOnly) && line.readAll().contains(QFile::encodeName(path));
            };
            QTRY_VERIFY(namesIt());
        }
        const QStringList swept = EvaluatorFolder::removeStale(sweptParent, geteuid());
        QCOMPARE(swept, removed ? QStringList{QFile::decodeName(name)} : QStringList());
        QCOMPARE(QFileInfo::exists(path), !removed);
        if (!removed)
            QCOMPARE(Tree(path), QStringList{EvaluatorFolder::ScriptName});
    }
};

QObject* NewTestEvaluatorFolder()
{
    return new TestEvaluatorFolder;
}

#include "tst_evaluatorfolder.moc"
