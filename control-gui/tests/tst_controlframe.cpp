/*
 * Checks the control GUI's settings and start-up functions against INI files in a temporary
 * directory, along with its duration, HTML, code, sorting and LAN address helpers. The settings
 * tests follow one path: put text or keys into a file, call the function under test, then read the
 * result from global variables or through a new QSettings. The functions take their file paths
 * from globals such as mainConfigFile, dbConfigFile and geoConfigFile, so init() has to point
 * these at a new directory before a test writes anything. Other globals, such as applicationTitle,
 * are not reset there, and a test that changes them affects the tests that run later.
 */
#include "appstate.h"
#include "controlguistartup.h"
#include "controlsettings.h"
#include "textformat.h"

#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

// Qt Test calls init() before each test function and again before each data row, so no row sees
// the files of the one before it.
class TestControlFrame : public QObject
{
    Q_OBJECT

private:
    // Owned here. Deleting the object also removes the directory with the files in it, so paths
    // from an earlier test are dead after init().
    QTemporaryDir* m_dir = nullptr;

    // Replaces the whole file: a second call for the same path leaves just the second text. The
    // directory must exist, as QFile creates none. The QFile closes on return, so the text is on
    // disk before the tested function opens the path.
    QString writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }

private slots:
    void init()
    {
        // The pointer is null before the first test, and deleting null does nothing.
        delete m_dir;
        m_dir = new QTemporaryDir;
        QDir(m_dir->path()).mkpath(QStringLiteral("config"));
        // The argument is the path of the program, not a directory: the files are then expected in
        // "config" beside it, which is why that directory is made first.
        setConfigFilePaths(m_dir->filePath(QStringLiteral("control-gui")));
        currentDbProfile = defaultDbProfile();
    }
    void cleanupTestCase() { delete m_dir; }

    void configPaths()
    {
        // Path strings are compared here, so the directory need not exist. The next init() moves
        // the config paths back to a temporary directory.
        setConfigFilePaths(QStringLiteral("/opt/zedi/bin/control-gui"));
        QCOMPARE(mainConfigFile, QStringLiteral("/opt/zedi/bin/config/control-gui.conf"));
        QCOMPARE(dbConfigFile, QStringLiteral("/opt/zedi/bin/config/control-gui_db.conf"));
        QCOMPARE(geoConfigFile, QStringLiteral("/opt/zedi/bin/config/control-gui_geo.conf"));
        QCOMPARE(extToolsConfigFile, QStringLiteral("/opt/zedi/bin/config/control-gui_extools.conf"));
        makeWorkDirsAbsolute(QStringLiteral("/opt/zedi/bin"));
        QCOMPARE(tmpDir, QStringLiteral("/opt/zedi/bin/tmp"));
        QCOMPARE(schemeImagesDir, QStringLiteral("/opt/zedi/bin/config/images/scheme"));
        // Paths made absolute by the first call must stay as they are: voicesDir is still below
        // /opt/zedi/bin after a call with another base.
        makeWorkDirsAbsolute(QStringLiteral("/elsewhere"));
        QCOMPARE(voicesDir, QStringLiteral("/opt/zedi/bin/voices"));
    }

    void profiles()
    {
        // Profile 0 lives in the group "DB" without a number, profile n in "DBn". DB3 has a title
        // but no host, which is not enough to count as a profile.
        writeFile(dbConfigFile, "[DB]\nhost=10.0.0.5\nfile=/var/zedi/base/REZE.FDB\nuser=SYSDBA\npwd=secret\n"
                                "[DB1]\ntitle=Второй\nhost=10.0.0.6\n[DB3]\ntitle=no host\n");
        bool found = false;
        DbProfile p = loadDbProfile(0, &found);
        QVERIFY(found);
        QCOMPARE(p.host, QStringLiteral("10.0.0.5"));
        QCOMPARE(p.file, QStringLiteral("/var/zedi/base/REZE.FDB"));
        QCOMPARE(p.user, QStringLiteral("SYSDBA"));
        // With no separate P3 host stored, the database host is taken; the port has no such
        // substitute and reads 0.
        QCOMPARE(p.p3Host, p.host);
        QCOMPARE(p.password, QStringLiteral("secret"));
        QCOMPARE(int(p.p3Port), 0);
        p = loadDbProfile(1, &found);
        QVERIFY(found);
        QCOMPARE(p.index, quint16(1));
        QCOMPARE(p.title, QStringLiteral("Второй"));
        // A profile that is not found comes back with an empty title too, although the file has
        // one for DB3: nothing of the incomplete group leaks to the caller.
        p = loadDbProfile(3, &found);
        QVERIFY(!found);
        QVERIFY(p.title.isEmpty() && p.host.isEmpty());
    }

    void migration()
    {
        // One main file with everything in it: a profile, splitter and table sizes, window
        // geometry and plain settings. "@ByteArray(xyz)" is how QSettings writes a QByteArray, so
        // it reads back as the bytes xyz.
        writeFile(mainConfigFile, "[DB1]\nhost=10.1.1.1\ntitle=One\n[Controls]\nsplitRMain=1, 2\ntableX=3\nkeepMe=4\n"
                                  "splitResourcesH=5\n[Geometry]\nMainWindow=@ByteArray(xyz)\n[MAIN]\nLang=ru\n");
        migrateSettings();
        QSettings db(dbConfigFile, QSettings::IniFormat);
        QCOMPARE(db.value("DB1/host").toString(), QStringLiteral("10.1.1.1"));
        QCOMPARE(db.value("DB1/title").toString(), QStringLiteral("One"));
        // No profile 0 came along: the built-in one is written.
        QCOMPARE(db.value("DB/title").toString(), QStringLiteral("Основная"));
        QCOMPARE(db.value("DB/host").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(db.value("DB/file").toString(), QStringLiteral("/var/zedi/base/REZE.FDB"));
        QCOMPARE(db.value("DB/pwd").toString(), QStringLiteral("quiltbark"));
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        // The key is renamed on its way, from splitRMain to splitterRMain. Splitter sizes are
        // looked up by the widget's object name, so a size under the old key would not be found
        // for a splitter named in the new way.
        QVERIFY(geo.contains("Controls/splitterRMain"));
        QVERIFY(geo.contains("Controls/tableX"));
        QVERIFY(!geo.contains("Controls/keepMe"));
        QCOMPARE(geo.value("Geometry/MainWindow").toByteArray(), QByteArray("xyz"));
        QSettings main(mainConfigFile, QSettings::IniFormat);
        QVERIFY(!main.childGroups().contains("DB1"));
        QVERIFY(!main.childGroups().contains("Geometry"));
        QVERIFY(main.contains("Controls/keepMe"));
        QVERIFY(!main.contains("Controls/splitRMain"));
        // This key has to leave the main file as well; whether it arrives in the geometry file is
        // not checked here.
        QVERIFY(!main.contains("Controls/splitResourcesH"));
        QCOMPARE(main.value("MAIN/Lang").toString(), QStringLiteral("ru"));

        // The profile file holds passwords; the main file may hold the technician login.
        const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto anyGroupOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther;
        // permissions() also reports flags for the current user, so the value is masked before the
        // comparison. Equality then means that the owner can read and write and that neither group
        // nor others can do either.
        QCOMPARE(QFile(dbConfigFile).permissions() & (privateMode | anyGroupOther), privateMode);
        QCOMPARE(QFile(mainConfigFile).permissions() & (privateMode | anyGroupOther), privateMode);

        // A second start changes nothing.
        QFile dbFile(dbConfigFile);
        QVERIFY(dbFile.open(QIODevice::ReadOnly));
        const QByteArray dbText = dbFile.readAll();
        // Closed so that the open after the second migration reads the file then on disk from its
        // start.
        dbFile.close();
        // The new DB2 group is bait: the profile file exists by now, and its bytes must stay the
        // same, without a host "late" in it.
        writeFile(mainConfigFile, "[DB2]\nhost=late\n");
        migrateSettings();
        QVERIFY(dbFile.open(QIODevice::ReadOnly));
        QCOMPARE(dbFile.readAll(), dbText);
    }

    void startupProfile_data()
    {
        QTest::addColumn<QByteArray>("mainText");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        const QByteArray none;
        QTest::newRow("no index, no argument") << none << QString() << 0 << "h0" << 39010;
        // LastDbIndex=1 selects the group DB1 and so host h1. In the next row the argument wins
        // over the same stored index, and its letter case does not matter.
        QTest::newRow("last index") << QByteArray("[MAIN]\nLastDbIndex=1\n") << QString() << 1 << "h1" << 39010;
        QTest::newRow("argument in capitals") << QByteArray("[MAIN]\nLastDbIndex=1\n") << "DB2" << 2 << "h2" << 39010;
        // "DBx" has no group: the current (built-in) values stay, index 0.
        QTest::newRow("argument not a number") << none << "dbx" << 0 << "127.0.0.1" << 39010;
        // The index asked for is kept even though DB7 does not exist, while the host stays the
        // built-in one.
        QTest::newRow("missing profile") << none << "db7" << 7 << "127.0.0.1" << 39010;
    }
    void startupProfile()
    {
        QFETCH(QByteArray, mainText);
        QFETCH(QString, argument);
        QFETCH(int, index);
        QFETCH(QString, host);
        QFETCH(int, port);
        writeFile(mainConfigFile, mainText);
        // The port stands in [MAIN] of the profile file, not in a profile's group, so it is 39010
        // in all rows, even where the profile is missing.
        writeFile(dbConfigFile, "[MAIN]\nP3Port=39010\n[DB]\nhost=h0\n[DB1]\nhost=h1\n[DB2]\nhost=h2\ntitle=Two\n");
        QSettings main(mainConfigFile, QSettings::IniFormat);
        QSettings db(dbConfigFile, QSettings::IniFormat);
        readStartupProfile(main, db, argument, false);
        QCOMPARE(int(currentDbProfile.index), index);
        QCOMPARE(currentDbProfile.host, host);
        QCOMPARE(currentDbProfile.p3Host, host);
        QCOMPARE(int(currentDbProfile.p3Port), port);
        // None of the groups names a database file, so the built-in path must survive the reading
        // of a profile.
        QCOMPARE(currentDbProfile.file, QStringLiteral("/var/zedi/base/REZE.FDB"));
    }

    void startupPortNotANumber()
    {
        writeFile(dbConfigFile, "[MAIN]\nP3Port=abc\n");
        QSettings main(mainConfigFile, QSettings::IniFormat);
        QSettings db(dbConfigFile, QSettings::IniFormat);
        // A value different from the default, to show that an unreadable port is replaced by 39001
        // and does not leave the current port in place.
        currentDbProfile.p3Port = 40000;
        readStartupProfile(main, db, QString(), false);
        QCOMPARE(int(currentDbProfile.p3Port), 39001);
    }

    void featureSettingsTable()
    {
        writeFile(mainConfigFile, "[Debug]\nSchemeFileOps=true\nScreenNum=2\n[NORGGW]\nChannelCount=4\n");
        applicationTitle = QStringLiteral("ЗУРВ RAVA");
        loadFeatureSettings();
        // The setting is stored as SchemeFileOps but published as ShowSchemeFileOps; the stored
        // name must not appear in the table beside it.
        QCOMPARE(featureSettings.value("ShowSchemeFileOps").toBool(), true);
        QVERIFY(!featureSettings.contains("SchemeFileOps"));
        QCOMPARE(featureSettings.value("ScreenNum").toInt(), 2);
        QCOMPARE(featureSettings.value("AlwaysMaximize").toBool(), true);
        QCOMPARE(featureSettings.value("ShowSao").toBool(), true);
        // Counts the whole table, with the defaults of keys that the file lacks. Adding or
        // removing a feature setting means changing this number.
        QCOMPARE(featureSettings.size(), 26);
        QCOMPARE(norgGwChannelCount, 4);
        QCOMPARE(norgGwInterfaceCount, 1);
        // The file is the same, only the title differs: the default of ShowSao depends on the
        // application title.
        applicationTitle = QStringLiteral("ЗУРВ");
        loadFeatureSettings();
        QCOMPARE(featureSettings.value("ShowSao").toBool(), false);
        // init() does not restore the title, so it is put back here for the tests that follow.
        applicationTitle = defaultApplicationTitle();
    }

    void geometryRoundTrip()
    {
        QMainWindow w;
        w.resize(300, 200);
        w.move(40, 50);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        saveWindowGeometry(&w, QStringLiteral("x"));
        w.showMaximized();
        // Saving while maximized must set the _M key but keep 300 x 200 in _S, the size to return
        // to. The keys are built from the class name, the given suffix and the ending, as in
        // QMainWindowx_S.
        saveWindowGeometry(&w, QStringLiteral("x"));
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        QCOMPARE(geo.value("Geometry/QMainWindowx_M").toBool(), true);
        QCOMPARE(geo.value("Geometry/QMainWindowx_S").toSize(), QSize(300, 200));

        QMainWindow r;
        QVERIFY(restoreWindowGeometry(&r, QStringLiteral("x")));
        QVERIFY(r.windowState() & Qt::WindowMaximized);
        QCOMPARE(r.size(), QSize(300, 200));
        QMainWindow none;
        QVERIFY(!restoreWindowGeometry(&none, QStringLiteral("other")));
        QVERIFY(!restoreWindowGeometry(nullptr, QString()));
    }

    void geometryClamped()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        {
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            // Too large and too far right. On an area of 1000 x 800 at 0,0 the stored size is 2000
            // x 1700 and is cut to 900 x 700; x is then pulled back to 100, where the window's
            // right edge meets the area's, and y rises from -40 to 0.
            geo.setValue("Geometry/QMainWindow_S", QSize(area.width() + 1000, area.height() + 900));
            geo.setValue("Geometry/QMainWindow_P", QPoint(area.right() + 500, -40));
        }
        QMainWindow w;
        QVERIFY(restoreWindowGeometry(&w, QString()));
        QCOMPARE(w.size(), QSize(area.width() - 100, area.height() - 100));
        QCOMPARE(w.pos(), QPoint(area.left() + 100, area.top()));
        QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    }

    void geometryNegativeSizeIgnored()
    {
        // A size with one negative side is no size at all: the position is kept inside the
        // area as for a 600 x 400 window, not with the other side's stored length.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        {
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            geo.setValue("Geometry/QMainWindown_S", QSize(-5, 100));
            geo.setValue("Geometry/QMainWindown_P", QPoint(area.left() + 10, area.bottom() + 500));
        }
        QMainWindow w;
        QVERIFY(restoreWindowGeometry(&w, QStringLiteral("n")));
        // QRect::right() and bottom() are the last pixel inside, hence the + 1. On an area of 800
        // x 800 at 0,0, x is min(10, 799 - 600 + 1) = 10 and y is 799 - 400 + 1 = 400. Where the
        // area is smaller than the window, its left or top edge wins.
        QCOMPARE(w.pos(), QPoint(qMax(area.left(), qMin(area.left() + 10, area.right() - 600 + 1)),
                                 qMax(area.top(), area.bottom() - 400 + 1)));
    }

    void olderGeometryWins()
    {
        QMainWindow src;
        src.resize(320, 240);
        const QByteArray bytes = src.saveGeometry();
        {
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            // The key without an ending holds the bytes of QWidget::saveGeometry(). It is stored
            // beside a conflicting _S of 100 x 100 to show which of the two is used.
            geo.setValue("Geometry/QMainWindow", bytes);
            geo.setValue("Geometry/QMainWindow_S", QSize(100, 100));
        }
        QMainWindow w;
        QVERIFY(restoreWindowGeometry(&w, QString()));
        QCOMPARE(w.size(), QSize(320, 240));
        saveWindowGeometry(&w, QString());
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        // Saving has to remove the older key: it takes precedence on restore, so if it stayed,
        // sizes saved later would have no effect.
        QVERIFY(!geo.contains("Geometry/QMainWindow"));
        QCOMPARE(geo.value("Geometry/QMainWindow_S").toSize(), QSize(320, 240));
    }

    void splitters_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("applied");
        QTest::newRow("two numbers") << QStringList{"300", "200"} << true;
        // Two panes need two numbers. A list that is too short or holds a non-number is rejected
        // whole, so the valid 300 in it is not applied either.
        QTest::newRow("single entry") << QStringList{"300"} << false;
        QTest::newRow("not a number") << QStringList{"300", "abc"} << false;
    }
    void splitters()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, applied);
        QWidget top;
        top.resize(600, 400);
        // The splitter sits one level below a plain child widget, so the restore has to search
        // nested children, not just direct ones.
        auto* inner = new QWidget(&top);
        auto* splitter = new QSplitter(inner);
        splitter->setObjectName("splitterMain");
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        // With no handle the panes fill the full 500 px, and the stored 300 + 200 fits exactly;
        // otherwise QSplitter would rescale the sizes and the comparison would fail.
        splitter->setHandleWidth(0);
        splitter->resize(500, 100);
        splitter->setSizes({250, 250});
        {
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            geo.setValue("Controls/splitterMain", stored);
        }
        const QList<int> before = splitter->sizes();
        restoreSplitterSizes(&top);
        if (applied)
            QCOMPARE(splitter->sizes(), (QList<int>{300, 200}));
        else
            QCOMPARE(splitter->sizes(), before);
    }

    void splitterThreshold_data()
    {
        QTest::addColumn<int>("firstPane");
        QTest::addColumn<bool>("saved");
        // A first pane of 15 px counts as collapsed and is not stored; 16 px is the smallest width
        // that is.
        QTest::newRow("15 px") << 15 << false;
        QTest::newRow("16 px") << 16 << true;
    }
    void splitterThreshold()
    {
        QFETCH(int, firstPane);
        QFETCH(bool, saved);
        QWidget top;
        auto* splitter = new QSplitter(&top);
        splitter->setObjectName("splitterLeft");
        splitter->setHandleWidth(0);
        for (int i = 0; i < 2; ++i) {
            auto* pane = new QWidget;
            // Without a minimum size a pane can really be as narrow as 15 px.
            pane->setMinimumSize(0, 0);
            splitter->addWidget(pane);
        }
        splitter->setChildrenCollapsible(true);
        splitter->resize(400, 100);
        top.show();
        splitter->setSizes({firstPane, 400 - firstPane});
        // Makes sure the splitter took the width as given, so that the check below tests the
        // threshold and not a layout adjustment.
        QCOMPARE(splitter->sizes().first(), firstPane);
        saveSplitterSizes(&top);
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        QCOMPARE(geo.contains("Controls/splitterLeft"), saved);
        if (saved)
            QCOMPARE(geo.value("Controls/splitterLeft").toStringList().first(), QString::number(firstPane));
    }

    void writableTempFile()
    {
        // Starts with text in it to show that success clears the error.
        QString error = "stale";
        const QString path = makeWritableTempFile(m_dir->filePath("exportXXXXXX.ui"), error);
        QVERIFY(error.isEmpty());
        QVERIFY(path.startsWith(m_dir->filePath("export")));
        // What comes back is a free name, with the XXXXXX filled in, not a file: the caller
        // creates the file itself. A directory that cannot be written gives an empty path and a
        // reason.
        QVERIFY(!QFile::exists(path));
        QVERIFY(makeWritableTempFile("/nonexistent/dir/xXXXXXX", error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("flags"); // u: units, m: always minutes, h: always hours, z: zero pad, s: allow ms
        QTest::addColumn<QString>("text");
        QTest::newRow("59.5 s") << qint64(59500) << "u" << "59.5 сек";
        QTest::newRow("1 min 1 s") << qint64(61000) << "u" << "1 мин 01 сек";
        QTest::newRow("1 h 1 min 1 s") << qint64(3661000) << "u" << "1 ч 1 мин 01 сек";
        QTest::newRow("250 ms") << qint64(250) << "us" << "250 мс";
        // 125000 ms is 2 min 5 s. Zero padding widens the leading minutes to 02, but in the next
        // row the leading hour stays a single digit.
        QTest::newRow("2:05") << qint64(125000) << "mz" << "02:05";
        QTest::newRow("1:02:05") << qint64(3725000) << "mz" << "1:02:05";
        QTest::newRow("1 s") << qint64(1000) << "u" << "1 сек";
        // A tenth of exactly 1 is left out, so 1100 ms reads as a whole second.
        QTest::newRow("tenth 1 hidden") << qint64(1100) << "u" << "1 сек";
        QTest::newRow("1.15 up") << qint64(1150) << "u" << "1.2 сек";
        QTest::newRow("1.25 up") << qint64(1250) << "u" << "1.3 сек";
        // 1960 ms would round to 2.0, but the tenth is capped at 9 so that rounding does not carry
        // into the seconds. 999 ms without the ms flag gives 0.9 for the same reason.
        QTest::newRow("1.96 limited") << qint64(1960) << "u" << "1.9 сек";
        // 3605300 ms is 1 h, 0 min and 5.3 s: zero minutes are left out, and the seconds are then
        // neither padded nor stripped of their tenth.
        QTest::newRow("hours without minutes") << qint64(3605300) << "u" << "1 ч 5.3 сек";
        QTest::newRow("999 ms") << qint64(999) << "us" << "999 мс";
        QTest::newRow("999 ms no ms") << qint64(999) << "u" << "0.9 сек";
        QTest::newRow("padded ms") << qint64(7) << "zs" << "007";
        QTest::newRow("always hours") << qint64(5000) << "mhz" << "0:00:05";
    }
    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, flags);
        QFETCH(QString, text);
        // Five booleans in a row, in the order u, m, h, z, s; swapping two of them still compiles.
        QCOMPARE(formatDuration(ms, flags.contains('u'), flags.contains('m'), flags.contains('h'), flags.contains('z'),
                                flags.contains('s')),
                 text);
    }

    void codes()
    {
        // For severity 254 the icon name comes from the second argument, padded to three digits: 7
        // gives usage/007.
        QCOMPARE(severityIconName(254, 7), QStringLiteral("usage/007"));
        QCOMPARE(severityIconName(2, 0), QStringLiteral("alarm"));
        QVERIFY(severityIconName(99, 0).isEmpty());
        QCOMPARE(dbOperationName(0), QStringLiteral("резервное копирование"));
        // An operation code without a name is shown as its number, whereas an unknown severity
        // gives an empty text.
        QCOMPARE(dbOperationName(3), QStringLiteral("3"));
        QCOMPARE(dbOperationName(9), QStringLiteral("9"));
        QCOMPARE(dbOperationName(8), QStringLiteral("инициализация данных"));
        QCOMPARE(severityText(3), QStringLiteral("Авария"));
        QVERIFY(severityText(5).isEmpty());
        QCOMPARE(formatNumberHtml(1234567, true, QLocale(QLocale::Russian)), QStringLiteral("1&nbsp;234&nbsp;567"));
        QCOMPARE(formatNumberHtml(1234567, false, QLocale(QLocale::English)), QStringLiteral("1,234,567"));
    }

    void html()
    {
        // The 2 is the number of &nbsp; put after a cell's text, and the last cell gets none; the
        // 4 is the padding in pixels.
        QCOMPARE(htmlTableRow({"a", "b"}, 2, true, 4),
                 QStringLiteral("<tr style='vertical-align:middle;'><td style='padding:4px;'>a&nbsp;&nbsp;</td>"
                                "<td style='padding:4px;'>b</td></tr>"));
        QVERIFY(htmlTableRow({}, 2, true, 4).isEmpty());
        // Cell texts come from the database and peers: their markers stay as they are.
        QCOMPARE(htmlTableRow({"db%1", "%2%3"}, 0, false, 7),
                 QStringLiteral("<tr ><td style='padding:7px;'>db%1</td><td style='padding:7px;'>%2%3</td></tr>"));
        QCOMPARE(htmlTable({"x"}, 0, false, 1),
                 QStringLiteral("<table border='0' style='margin:0;padding:0;border-collapse:separate;border-spacing:0;'>"
                                "<tbody><tr ><td style='padding:1px;'>x</td></tr></tbody></table>"));
        QCOMPARE(htmlBold("t"), QStringLiteral("<b>t</b>"));
    }

    void elementOrder()
    {
        // The comparison accepts this local type, so it relies just on the members typeId and
        // name.
        struct Rec
        {
            int typeId;
            QString name;
        };
        QVector<Rec> recs = {{9999, "z"}, {40, "y"}, {102, "b"}, {16, "t"}, {101, "B"}, {3, "g"}};
        std::sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return lessByCategoryAndName(a, b); });
        QStringList order;
        for (const Rec& r : recs)
            order << r.name;
        // Category comes before name: "t" stands ahead of "g", and "y" after both, while the
        // unlisted type 9999 goes to the end.
        QCOMPARE(order, (QStringList{"t", "g", "B", "b", "y", "z"}));
        QCOMPARE(elementTypeCategory.size(), 62);
        QCOMPARE(elementCategoryNames.value(1000), QStringLiteral("Прочее"));
    }

    void lanAddresses()
    {
        const QList<QHostAddress> addrs = {QHostAddress("127.0.0.1"), QHostAddress("10.1.2.3"), QHostAddress("::1"),
                                           QHostAddress("8.8.8.8"),   QHostAddress("192.168.0.5"),
                                           QHostAddress("172.32.0.1"), QHostAddress("172.16.4.4"),
                                           QHostAddress("10.1.2.3")};
        QCOMPARE(filterLanAddresses(addrs, false), QStringLiteral("10.1.2.3,192.168.0.5,172.16.4.4"));
        // With true the result is the first matching address alone.
        QCOMPARE(filterLanAddresses(addrs, true), QStringLiteral("10.1.2.3"));
        QVERIFY(filterLanAddresses({QHostAddress("8.8.8.8")}, false).isEmpty());
        // This one reads the machine's real interfaces, so the addresses cannot be known here;
        // what can be checked is that loopback is left out.
        QVERIFY(!getLocalLanAddresses(false).contains("127.0.0.1"));
    }
};

ZEDI_TEST_MAIN(TestControlFrame)
#include "tst_controlframe.moc"
