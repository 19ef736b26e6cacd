#include "files/privatefolder.h"
#include "testsupport/plantedtemp.h"
#include "testsupport/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Mode
{
    uid_t owner = uid_t(-1);
    int bits = -1;
};

Mode ModeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Mode();
    return Mode{st.st_uid, int(st.st_mode & 07777)};
}

QString ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestPrivateFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void takesOrPassesOver_data();
    void takesOrPassesOver();
    void recordBesideTheProgramWithoutAHome_data();
    void recordBesideTheProgramWithoutAHome();
    void forgedRecordIsNotFollowed_data();
    void forgedRecordIsNotFollowed();
    void refused_data();
    void refused();
    void startsAtOnceMeet();
    void existing_data();
    void existing();
    void temporaryFolder_data();
    void temporaryFolder();

private:
    std::unique_ptr<PlantedTemp> m_temp;
    QString m_home;
    QByteArray m_oldHome;
    QString Wanted() const { return m_temp->FilePath(QStringLiteral("zedi-x-0")); }
    QString Record() const { return m_home + QStringLiteral("/.zedi-x-0.folder"); }
    // The folder made in place of the wanted one: of this account, owner-only, beside it.
    void VerifyMadeBeside(const QString& path);
    // What stands at the wanted name first: what nobody made there, or a folder of this
    // account's of that mode (-1: none).
    void Plant(const QString& asNobody, int ownMode);
};

void TestPrivateFolder::init()
{
    m_temp = std::make_unique<PlantedTemp>();
    if (!m_temp->IsValid())
        QSKIP(qPrintable(m_temp->Error()));
    m_home = m_temp->PrivateFolder(QStringLiteral("home"));
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home));
}

void TestPrivateFolder::cleanup()
{
    if (!m_oldHome.isNull())
        qputenv("HOME", m_oldHome);
    m_temp.reset();
}

void TestPrivateFolder::VerifyMadeBeside(const QString& path)
{
    QVERIFY2(QRegularExpression(QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(Wanted())))
                 .match(path)
                 .hasMatch(),
             qPrintable(path));
    const Mode mode = ModeOf(path);
    QCOMPARE(mode.owner, ::geteuid());
    QCOMPARE(mode.bits, 0700);
}

void TestPrivateFolder::Plant(const QString& asNobody, int ownMode)
{
    if (!asNobody.isEmpty())
        QVERIFY(m_temp->AsNobody(asNobody));
    if (ownMode >= 0) {
        QVERIFY(QDir().mkdir(Wanted()));
        QCOMPARE(::chmod(QFile::encodeName(Wanted()).constData(), mode_t(ownMode)), 0);
    }
}

void TestPrivateFolder::takesOrPassesOver_data()
{
    QTest::addColumn<QString>("asNobody"); // what nobody does first, in the stand-in
    QTest::addColumn<int>("ownMode");      // else a folder of this account's of that mode (-1 none)
    QTest::addColumn<QString>("passedOver");
    QTest::newRow("missing") << "" << -1 << "";
    QTest::newRow("own, others may read") << "" << 0755 << "";
    QTest::newRow("own, sticky") << "" << 01700 << "";
    QTest::newRow("another account's") << "mkdir -m 700 zedi-x-0" << -1 << "zedi-x-0 belongs to nobody (uid 65534)";
    QTest::newRow("another account's, open to all") << "mkdir -m 777 zedi-x-0" << -1 << "zedi-x-0 belongs to nobody (uid 65534)";
    QTest::newRow("own, others may write") << "" << 0777 << "zedi-x-0 may be written by other accounts";
    QTest::newRow("own, sticky and open to all") << "" << 01777 << "zedi-x-0 may be written by other accounts";
    QTest::newRow("a link to a folder of ours") << "ln -s ../home zedi-x-0" << -1 << "zedi-x-0 is a link of nobody (uid 65534)";
    QTest::newRow("a file") << "touch zedi-x-0" << -1 << "zedi-x-0 is not a folder";
}

// Whatever another account left at the name: a private folder of this account's, the same on
// every later call, also once the name is free again.
void TestPrivateFolder::takesOrPassesOver()
{
    QFETCH(QString, asNobody);
    QFETCH(int, ownMode);
    QFETCH(QString, passedOver);
    Plant(asNobody, ownMode);
    if (QTest::currentTestFailed())
        return;
    const PrivateFolder::Place place = PrivateFolder::Prepare(Wanted(), QString());
    QVERIFY2(place.error.isEmpty(), qPrintable(place.error));
    if (passedOver.isEmpty()) {
        QCOMPARE(place.path, Wanted());
        QCOMPARE(place.passedOver, QString());
        QCOMPARE(ModeOf(Wanted()).bits & 0777, 0700);
        QVERIFY(!QFile::exists(Record()));
        return;
    }
    QVERIFY2(place.passedOver.endsWith(passedOver), qPrintable(place.passedOver));
    VerifyMadeBeside(place.path);
    QCOMPARE(ReadFile(Record()), place.path + QLatin1Char('\n'));
    QCOMPARE(ModeOf(Record()).bits, 0600);
    // The home, the target of the planted link, is left as it was.
    QCOMPARE(ModeOf(m_home).bits, 0700);

    QCOMPARE(PrivateFolder::Prepare(Wanted(), QString()).path, place.path);
    // Gone (as root removes it): later starts still meet where the running ones are.
    const QFileInfo planted(Wanted());
    QVERIFY(planted.isDir() && !planted.isSymLink() ? QDir(Wanted()).removeRecursively() : QFile::remove(Wanted()));
    QCOMPARE(PrivateFolder::Prepare(Wanted(), QString()).path, place.path);
    // Removed in turn: the free name is taken.
    QVERIFY(QDir(place.path).removeRecursively());
    QCOMPARE(PrivateFolder::Prepare(Wanted(), QString()).path, Wanted());
}

// An account without a home (nobody's is /nonexistent) keeps the record in the program's folder.
void TestPrivateFolder::recordBesideTheProgramWithoutAHome_data()
{
    QTest::addColumn<bool>("home"); // a home of the account's own that takes no file, else none
    QTest::newRow("no home") << false;
    QTest::newRow("a home that cannot be written") << true;
}

// Where the home cannot keep the record (there is none, or it is read-only), the program's folder
// keeps it.
void TestPrivateFolder::recordBesideTheProgramWithoutAHome()
{
    QFETCH(bool, home);
    QVERIFY(m_temp->AsNobody(QStringLiteral("mkdir zedi-x-0")));
    if (home) {
        // Immutable: not even root writes it.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_home}) != 0)
            QSKIP("no immutable attribute on this file system (chattr +i)");
    } else {
        qputenv("HOME", "/nonexistent");
    }
    auto writable = qScopeGuard([&] {
        if (home)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_home});
    });
    const QString program = m_temp->PrivateFolder(QStringLiteral("program"));
    const PrivateFolder::Place place = PrivateFolder::Prepare(Wanted(), program);
    QVERIFY2(place.error.isEmpty(), qPrintable(place.error));
    VerifyMadeBeside(place.path);
    QCOMPARE(ReadFile(program + QStringLiteral("/.zedi-x-0.folder")), place.path + QLatin1Char('\n'));
    QVERIFY(!QFile::exists(Record()));
    QCOMPARE(PrivateFolder::Prepare(Wanted(), program).path, place.path);
}

void TestPrivateFolder::forgedRecordIsNotFollowed_data()
{
    QTest::addColumn<QString>("asNobody");
    QTest::addColumn<QString>("recorded"); // relative to the stand-in
    QTest::newRow("another account's folder of the pattern") << "mkdir -m 700 zedi-x-0-AAAAAA" << "zedi-x-0-AAAAAA";
    QTest::newRow("a link of the pattern") << "ln -s ../home zedi-x-0-BBBBBB" << "zedi-x-0-BBBBBB";
    QTest::newRow("a folder of ours elsewhere") << "" << "../home";
    QTest::newRow("not of the pattern") << "" << "zedi-x-0-CC/CCCC";
}

// A record naming anything but a private folder of the pattern beside the wanted one (an old
// record whose folder another account made again, a record edited) is replaced.
void TestPrivateFolder::forgedRecordIsNotFollowed()
{
    QFETCH(QString, asNobody);
    QFETCH(QString, recorded);
    QVERIFY(m_temp->AsNobody(QStringLiteral("mkdir zedi-x-0")));
    if (!asNobody.isEmpty())
        QVERIFY(m_temp->AsNobody(asNobody));
    QDir().mkpath(m_temp->FilePath(QStringLiteral("zedi-x-0-CC")));
    QFile record(Record());
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.write(QFile::encodeName(QDir::cleanPath(m_temp->FilePath(recorded))) + '\n');
    record.close();
    const PrivateFolder::Place place = PrivateFolder::Prepare(Wanted(), QString());
    VerifyMadeBeside(place.path);
    QCOMPARE(ReadFile(Record()), place.path + QLatin1Char('\n'));
}

void TestPrivateFolder::refused_data()
{
    QTest::addColumn<QString>("asNobody");
    QTest::addColumn<QString>("wanted"); // relative to the stand-in
    QTest::addColumn<bool>("noRecord");  // neither a home nor a program's folder
    QTest::addColumn<QString>("error");
    QTest::newRow("below another account's folder") << "mkdir -m 777 theirs" << "theirs/zedi-x-0" << false
                                                    << "/tmp/theirs belongs to nobody (uid 65534)";
    QTest::newRow("through another account's link") << "ln -s .. up" << "up/zedi-x-0" << false
                                                    << "/tmp/up is a link of nobody (uid 65534)";
    QTest::newRow("nowhere to record another") << "mkdir zedi-x-0" << "zedi-x-0" << true
                                               << "/tmp/zedi-x-0 belongs to nobody (uid 65534), and no other folder can be recorded";
}

// Where no private folder can be had, nothing is made and the refusal names the folder and the
// account that has it.
void TestPrivateFolder::refused()
{
    QFETCH(QString, asNobody);
    QFETCH(QString, wanted);
    QFETCH(bool, noRecord);
    QFETCH(QString, error);
    QVERIFY(m_temp->AsNobody(asNobody));
    if (noRecord)
        qputenv("HOME", "/nonexistent");
    const QStringList before = QDir(m_temp->Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    const PrivateFolder::Place place = PrivateFolder::Prepare(m_temp->FilePath(wanted), noRecord ? QString() : m_home);
    QCOMPARE(place.path, QString());
    QVERIFY2(place.error.contains(error), qPrintable(place.error));
    QCOMPARE(QDir(m_temp->Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
}

// Two starts at once beside another account's folder make one folder between them.
void TestPrivateFolder::startsAtOnceMeet()
{
    QVERIFY(m_temp->AsNobody(QStringLiteral("mkdir zedi-x-0")));
    for (int round = 0; round < 20; ++round) {
        QFile::remove(Record());
        std::atomic<bool> go{false};
        QString a, b;
        std::thread first([&] {
            while (!go) {
            }
            a = PrivateFolder::Prepare(Wanted(), QString()).path;
        });
        std::thread second([&] {
            while (!go) {
            }
            b = PrivateFolder::Prepare(Wanted(), QString()).path;
        });
        go = true;
        first.join();
        second.join();
        QVERIFY(!a.isEmpty());
        QCOMPARE(b, a);
    }
}

void TestPrivateFolder::existing_data()
{
    QTest::addColumn<QString>("asNobody");
    QTest::addColumn<int>("ownMode");
    QTest::addColumn<QString>("error");
    QTest::newRow("own, owner-only") << "" << 0700 << "";
    QTest::newRow("own, others may enter") << "" << 0711 << "zedi-x-0 may be entered by other accounts";
    QTest::newRow("another account's") << "mkdir -m 700 zedi-x-0" << -1 << "zedi-x-0 belongs to nobody (uid 65534)";
    QTest::newRow("a link") << "ln -s ../home zedi-x-0" << -1 << "zedi-x-0 is a link of nobody (uid 65534)";
    QTest::newRow("missing") << "" << -1 << "zedi-x-0: No such file or directory";
}

// A runtime folder given (XDG_RUNTIME_DIR) is taken only when private, and never changed.
void TestPrivateFolder::existing()
{
    QFETCH(QString, asNobody);
    QFETCH(int, ownMode);
    QFETCH(QString, error);
    Plant(asNobody, ownMode);
    if (QTest::currentTestFailed())
        return;
    const PrivateFolder::Place place = PrivateFolder::Existing(Wanted());
    if (error.isEmpty()) {
        QCOMPARE(place.path, Wanted());
        return;
    }
    QCOMPARE(place.path, QString());
    QVERIFY2(place.error.endsWith(error), qPrintable(place.error));
    if (ownMode >= 0)
        QCOMPARE(ModeOf(Wanted()).bits, ownMode);
}

void TestPrivateFolder::temporaryFolder_data()
{
    QTest::addColumn<QString>("tmpdir"); // relative to the stand-in; "-" unsets it
    QTest::addColumn<bool>("taken");
    QTest::newRow("a folder") << "" << true;
    QTest::newRow("gone") << "gone" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("relative") << "." << false;
    QTest::newRow("unset") << "-" << false;
}

// TMPDIR where it names a folder, else the system's /tmp.
void TestPrivateFolder::temporaryFolder()
{
    QFETCH(QString, tmpdir);
    QFETCH(bool, taken);
    QVERIFY(m_temp->AsNobody(QStringLiteral("touch file")));
    const QByteArray old = qgetenv("TMPDIR");
    auto restore = qScopeGuard([&] {
        if (old.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old);
    });
    if (tmpdir == QLatin1String("-"))
        qunsetenv("TMPDIR");
    else if (tmpdir == QLatin1String("."))
        qputenv("TMPDIR", "tmp");
    else
        qputenv("TMPDIR", QFile::encodeName(tmpdir.isEmpty() ? m_temp->Path() : m_temp->FilePath(tmpdir)));
    QCOMPARE(PrivateFolder::TemporaryFolder(), taken ? m_temp->Path() : QStringLiteral("/tmp"));
}

ZEDI_TEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
