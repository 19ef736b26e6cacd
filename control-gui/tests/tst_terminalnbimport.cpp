/*
 * Drives TerminalNBImporter at three depths: CSV text into rows, rows into the preview tree, and a
 * whole importFile call that writes into a Firebird database. importFile blocks while its windows
 * are open, so the database tests put a ModalDriver on the stack first and read afterwards what it
 * recorded. For those tests init creates a new patched database with one host, and cleanup closes
 * the connection before it deletes the file. The parser, encoding and preview tests need no
 * database and still run where the embedded server is missing.
 */
#include "cguidbtestutil.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "appstate.h"
#include "terminalnbimporter.h"
#include "zurvdatabase.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextCodec>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/testmain.h"

using Rows = TerminalNBImporter::Rows;

// Answers the modal windows of one import as they open: the file dialog, the preview and the
// result boxes, each once.
class ModalDriver : public QObject
{
public:
    QString file;          // empty: cancel the file dialog
    bool removeChosen = false; // deletes the file once chosen, so that opening it fails
    bool importIt = true;  // false: cancel the preview
    // Top-level captions of the preview, read before its button is clicked, so they are filled for
    // a cancelled import too.
    QStringList previewTexts;
    // The three box lists grow together, one entry per message box, so the same index in each
    // describes the same box.
    QStringList boxTexts;
    QStringList boxInfos;
    QList<QMessageBox::Icon> boxIcons;

    // The timer fires inside the nested event loops of the modal windows, which is how poll gets
    // to run while the test itself waits in importFile.
    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(5);
    }

private:
    QTimer m_timer;
    // A QPointer turns null when its window is destroyed, so a later window at the same address is
    // not mistaken for one already answered.
    QList<QPointer<QWidget>> m_done;

    // Takes the topmost modal window, answers it according to its type and leaves the next one to
    // a later tick. A window of another type is marked as done and otherwise ignored.
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        // Clicks are queued, so an answered window can still be the active one on the next tick.
        // Without the m_done check its texts would be recorded twice.
        if (!w || !w->isVisible() || m_done.contains(QPointer<QWidget>(w)))
            return;
        // Marked before it is answered, so that an event loop started by the answer cannot bring
        // the same window here again.
        m_done << w;
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            if (file.isEmpty()) {
                QMetaObject::invokeMethod(fd, "reject");
            } else {
                fd->selectFile(file);
                // Called by name because QFileDialog declares accept as protected. The call is
                // direct, so the dialog takes the file while it still exists, and a removal below
                // happens before importFile gets control back.
                QMetaObject::invokeMethod(fd, "accept");
                if (removeChosen)
                    QFile::remove(file);
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            boxTexts << box->text();
            boxInfos << box->informativeText();
            boxIcons << box->icon();
            QMetaObject::invokeMethod(box->button(QMessageBox::Ok), "click", Qt::QueuedConnection);
        } else if (auto* dlg = qobject_cast<TerminalNBImporter*>(w)) {
            auto* tree = dlg->findChild<QTreeWidget*>(QStringLiteral("twNB"));
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                previewTexts << tree->topLevelItem(i)->text(0);
            auto* buttons = dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            // Queued: the import opens its result box inside the click, and this timer must keep running.
            QMetaObject::invokeMethod(buttons->button(importIt ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), "click",
                                      Qt::QueuedConnection);
        }
    }
};

// The notebook import: the CSV reader, the preview and the import into a patched database with
// a fixture position.
class TestTerminalNBImport : public QObject
{
    Q_OBJECT

    CguiTest::ScratchProgram m_program;
    QTemporaryDir m_dir;
    // Stays empty in tests that create no database, and cleanup relies on that.
    QString m_file;
    int m_copy = 0;
    std::unique_ptr<ZURVDatabase> m_db;
    // The host_id that init gets from add_sys_element. The imports run for this host and stored
    // filters by it.
    int m_terminal = 0;
    bool m_haveDb = false;

    static QString fixture(const QString& name)
    {
        return QStringLiteral(ZEDI_NB_FIXTURES "/") + name;
    }
    // Gives one "group|name|number|description" string per record, in rec_id order. The coalesce
    // calls matter because joining text with a null in SQL gives null, which would hide the whole
    // record.
    QStringList stored()
    {
        return CguiDbTest::column(*m_db,
                                  "select g.group_name || '|' || n.rec_name"
                                  " || '|' || coalesce(n.rec_dialstring, '') || '|' || coalesce(n.rec_description, '')"
                                  " from tb_terminal_nb n join tb_terminal_nb_groups g on g.group_id = n.group_id"
                                  " where g.host_id = ? order by n.rec_id",
                                  {m_terminal});
    }
    // Builds the dialog without showing it and flattens its tree: a group gives its caption, a
    // child gives two blanks and its first three columns joined by "|". The two pointers are
    // optional outputs.
    static QStringList previewOf(const Rows& rows, QStringList* header = nullptr, bool* canImport = nullptr)
    {
        TerminalNBImporter dlg(1, nullptr, rows);
        auto* tree = dlg.findChild<QTreeWidget*>(QStringLiteral("twNB"));
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* g = tree->topLevelItem(i);
            out << g->text(0);
            for (int c = 0; c < g->childCount(); ++c)
                out << QStringLiteral("  %1|%2|%3").arg(g->child(c)->text(0), g->child(c)->text(1), g->child(c)->text(2));
        }
        if (header) {
            // Callers pass the same list again, so the headings of the previous dialog have to go
            // first.
            header->clear();
            for (int c = 0; c < tree->columnCount(); ++c)
                *header << tree->headerItem()->text(c);
        }
        if (canImport)
            *canImport = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_program.isValid());
        m_program.useSettingsPaths();
        applicationTitle = QStringLiteral("ЗУРВ");
        QString reason;
        // A missing embedded server is no failure here: the reason goes out as a warning and the
        // database tests skip themselves.
        m_haveDb = FbTest::prepareEmbedded(&reason);
        if (!m_haveDb)
            qWarning("database tests skip: %s", qPrintable(reason));
    }

    void parseCsv_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("separators alike") << "a,b;c\td\n" << Rows{{"a", "b", "c", "d"}};
        QTest::newRow("comma in semicolon file needs quotes") << "a;\"b,c\";d,e\n" << Rows{{"a", "b,c", "d", "e"}};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x\n" << Rows{{"say \"hi\"", "x"}};
        QTest::newRow("line feed in quotes") << "\"a\nb\",c\nd\n" << Rows{{"a\nb", "c"}, {"d"}};
        // Text behind the closing quote joins the same field up to the next separator, so "ab" and
        // cd give abcd.
        QTest::newRow("text after closing quote") << "\"ab\"cd,e\n" << Rows{{"abcd", "e"}};
        // A quote in the middle of a field also opens a quoted stretch: the comma between y and z
        // is text, and both quotes disappear.
        QTest::newRow("quote inside a field") << "x\"y,z\"w\n" << Rows{{"xy,zw"}};
        QTest::newRow("no final line feed") << "a,b" << Rows{{"a", "b"}};
        // An empty line is a row with one empty field, not a row without fields.
        QTest::newRow("empty line in the middle") << "a\n\nb\n" << Rows{{"a"}, {""}, {"b"}};
        // The unclosed quote swallows everything to the end of the text, so the row that began
        // with c is lost together with its first field.
        QTest::newRow("unclosed quote drops the last row") << "a,b\nc,\"d\ne\n" << Rows{{"a", "b"}};
        QTest::newRow("fields not trimmed, trailing separator") << " a ,b,\n" << Rows{{" a ", "b", ""}};
        QTest::newRow("lone carriage return is text") << "a\rb\n" << Rows{{"a\rb"}};
        QTest::newRow("empty input") << "" << Rows{};
    }
    void parseCsv()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        QCOMPARE(TerminalNBImporter::parseCsv(text), rows);
    }

    // CR LF reads as LF; a byte-order mark overrides the locale encoding.
    void readCsvEncodings()
    {
        // The locale codec belongs to the whole process, so it is saved here and put back at the
        // end.
        QTextCodec* saved = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("Windows-1251"));
        const Rows expected{{"h"}, {QStringLiteral("Иванов"), QStringLiteral("Пётр")}};
        const QString text = QStringLiteral("h\r\nИванов;Пётр\r\n");
        QByteArray utf16 = QByteArray("\xff\xfe");
        // Writes each code unit with its low byte first, as the mark FF FE announces. The text has
        // no character outside the basic plane, so one QChar is one character.
        for (QChar c : text)
            utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
        // The first file has no mark and can be read only through the locale codec. The other two
        // would come out garbled if that codec won over their mark.
        const QList<QByteArray> files{QTextCodec::codecForName("Windows-1251")->fromUnicode(text),
                                      QByteArray("\xef\xbb\xbf") + text.toUtf8(), utf16};
        for (const QByteArray& bytes : files) {
            QFile f(m_dir.filePath(QStringLiteral("enc.csv")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();
            QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
            const Rows rows = TerminalNBImporter::readCsv(&f);
            // Restored before the comparison, because a failing QCOMPARE leaves the function at
            // once and would pass the changed codec on to later tests. It is set again below for
            // the next file.
            QTextCodec::setCodecForLocale(saved);
            QCOMPARE(rows, expected);
            QTextCodec::setCodecForLocale(QTextCodec::codecForName("Windows-1251"));
        }
        QTextCodec::setCodecForLocale(saved);
    }

    void preview()
    {
        QStringList header;
        bool canImport = false;
        // Groups by the exact caption; short rows hidden; extra fields not shown; "|", "," and "-->" blanked.
        const QStringList tree = previewOf(
            {{"g", "gd", "gdesc", "name", "num", "note", "extra"},
             {"Tower", "100", "a", "Иванов, И.И.", "101", "x", "7th"},
             {"Tower", "100", "a", "Bert", "102", ""},
             {"Tower", "", "", "Cid", "103", "c|d-->e"},
             {"tower", "100", "a", "Dan", "104", "d"},
             {"short", "row"}},
            &header, &canImport);
        // The first three headings describe the group and are not columns of the tree. The seven
        // headings therefore leave four.
        QCOMPARE(header, (QStringList{"name", "num", "note", "extra"}));
        // Each blanked character becomes one blank, so the comma in "Иванов, И.И." leaves two,
        // while "-->" as a whole becomes a single one. Empty group fields drop out of the caption,
        // which makes the second "Tower" a group of its own.
        QCOMPARE(tree, (QStringList{"Tower / 100 / a", "  Иванов  И.И.|101|x", "  Bert|102|", "Tower", "  Cid|103|c d e",
                                    "tower / 100 / a", "  Dan|104|d"}));
        QVERIFY(canImport);

        previewOf({{"a", "b", "c"}, {"1", "2", "3", "4", "5", "6"}}, &header, &canImport);
        // A heading row of three fields is shown whole instead of losing its first three.
        QCOMPARE(header, (QStringList{"a", "b", "c"}));
        QVERIFY(canImport);
        // Only a header, or no row of six fields: the "no data" line, disabled.
        for (const Rows& rows : {Rows{{"h1", "h2", "h3", "h4", "h5", "h6"}}, Rows{{"h"}, {""}, {"a", "b"}}, Rows{}}) {
            TerminalNBImporter dlg(1, nullptr, rows);
            auto* t = dlg.findChild<QTreeWidget*>();
            QCOMPARE(t->topLevelItemCount(), 1);
            QCOMPARE(t->topLevelItem(0)->text(0), QStringLiteral("Файл не содержит данных или имеет некорректный формат"));
            QCOMPARE(t->topLevelItem(0)->flags(), Qt::NoItemFlags);
            QVERIFY(!dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
        }
        QFile::remove(geoConfigFile); // no stored geometry: the form's own size
        TerminalNBImporter dlg(1, nullptr, {});
        QCOMPARE(dlg.size(), QSize(860, 500));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("ЗУРВ - импорт записной книжки терминала"));
    }

    // Qt Test calls this before every data row as well, so without the early return parseCsv would
    // create a database for each of its rows.
    void init()
    {
        if (!m_haveDb || QTest::currentTestFunction() == QByteArray("parseCsv")
            || QTest::currentTestFunction() == QByteArray("readCsvEncodings")
            || QTest::currentTestFunction() == QByteArray("preview"))
            return;
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("nb-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // A failed query converts to 0, which the check below catches before a test uses the id.
        m_terminal = CguiDbTest::value(*m_db, "select host_id from add_sys_element('10.1.1.21', 1, 'Пульт')").toInt();
        QVERIFY(m_terminal > 0);
    }
    // The connection is closed first, so that the file is no longer in use when it is removed.
    void cleanup()
    {
        m_db.reset();
        if (!m_file.isEmpty())
            QFile::remove(m_file);
        m_file.clear();
    }

    // Quoted names with commas, doubled quotes and line feeds, a BOM and CR LF: one call per row.
    void importSemicolonFile()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        // Attached before the import, so that the statements can be counted afterwards: four
        // records must give four add_terminal_nb calls.
        QSignalSpy log(m_db.get(), &ZURVDatabase::LogMsg);
        ModalDriver driver;
        driver.file = fixture("notebook-semicolon.csv");
        QVERIFY(TerminalNBImporter::importFile(uint(m_terminal), m_db.get(), nullptr));
        QCOMPARE(driver.previewTexts, (QStringList{"Диспетчеры / 100 / Зал 1", "Диспетчеры", "Техники / 200"}));
        // Groups are found by name: the three "Диспетчеры" rows share one.
        QCOMPARE(stored(), (QStringList{"Диспетчеры|Иванов  И.И.|101|Старший \"смены\"", "Диспетчеры|Петров|102|две\nстроки",
                                        "Диспетчеры|Сидоров|103|", "Техники|Орлов Козлов|201|вход выход"}));
        // Three captions in the preview end as two stored groups, since two of them differ only in
        // number and description.
        QCOMPARE(CguiDbTest::value(*m_db, "select count(*) from tb_terminal_nb_groups where host_id = ?", {m_terminal}).toInt(), 2);
        int calls = 0;
        for (const auto& args : log)
            calls += args.at(0).toString().contains("add_terminal_nb") ? 1 : 0;
        QCOMPARE(calls, 4);
        QCOMPARE(driver.boxIcons, (QList<QMessageBox::Icon>{QMessageBox::Information}));
        QCOMPARE(driver.boxTexts.value(0), QStringLiteral("Импорт успешно завершен."));
        QVERIFY(driver.boxInfos.value(0).contains(": 4\n"));

        // The folder is remembered for the next choice.
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        QCOMPARE(settings.value("TerminalEditor/LastNBImport").toString(), fixture("notebook-semicolon.csv"));
    }

    // Trailing separators give seven fields: the six shown are bound. A refused row fails alone.
    void importWithRefusedRow()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        QString e;
        // The exception has to exist before the trigger whose body names it.
        QVERIFY2(m_db->dbExecuteInTransaction("create exception ex_nb_refused 'refused'", std::nullopt, e), qPrintable(e));
        QVERIFY2(m_db->dbExecuteInTransaction("create trigger tr_nb_refuse for tb_terminal_nb before insert as begin"
                                              " if (new.rec_name = 'REFUSE') then exception ex_nb_refused; end",
                                              std::nullopt, e),
                 qPrintable(e));
        ModalDriver driver;
        driver.file = fixture("notebook-trailing.csv");
        // The result is true although a row was refused: it tells that the import ran, and the box
        // tells how it went.
        QVERIFY(TerminalNBImporter::importFile(uint(m_terminal), m_db.get(), nullptr));
        QCOMPARE(stored(), (QStringList{"Tower|Anna|101|x", "Ground|Bert|201|z"}));
        QCOMPARE(driver.boxIcons, (QList<QMessageBox::Icon>{QMessageBox::Critical}));
        QCOMPARE(driver.boxTexts.value(0), QStringLiteral("При импорте возникли ошибки."));
        // The count of stored rows stands on a line of its own, and the text ends with the count
        // of refused ones.
        QVERIFY(driver.boxInfos.value(0).contains(": 2\n"));
        QVERIFY(driver.boxInfos.value(0).endsWith(": 1"));
    }

    // Tab file with an unclosed quote: the rows before it go in; cancel and unreadable files write nothing.
    void importTabFileCancelAndErrors()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        {
            // Each driver lives in its own block, since two live drivers would both answer the
            // same window.
            ModalDriver cancel;
            cancel.file = fixture("notebook-tab.csv");
            cancel.importIt = false;
            QVERIFY(!TerminalNBImporter::importFile(uint(m_terminal), m_db.get(), nullptr));
            QCOMPARE(cancel.previewTexts, (QStringList{"Tower / 100 / a"}));
            QVERIFY(stored().isEmpty());
        }
        {
            ModalDriver ok;
            ok.file = fixture("notebook-tab.csv");
            QVERIFY(TerminalNBImporter::importFile(uint(m_terminal), m_db.get(), nullptr));
            QCOMPARE(stored(), (QStringList{"Tower|Anna|101|x\ny"}));
        }
        {
            ModalDriver none;
            QVERIFY(!TerminalNBImporter::importFile(uint(m_terminal), m_db.get(), nullptr));
            QVERIFY(none.boxTexts.isEmpty());
        }
        // A file gone after the choice: the error box names it; the path is still remembered.
        const QString gone = m_dir.path() + "/gone.csv";
        {
            ModalDriver bad;
            bad.file = gone;
            bad.removeChosen = true;
            // The copy makes the chosen file exist when the dialog accepts it. The driver deletes
            // it right afterwards.
            QVERIFY(QFile::copy(fixture("notebook-tab.csv"), gone));
            QVERIFY(!TerminalNBImporter::importFile(uint(m_terminal), m_db.get(), nullptr));
            QCOMPARE(bad.boxTexts.size(), 1);
            QVERIFY(bad.boxTexts[0].startsWith("Ошибка при открытии файла!\n\nФайл:" + gone + "\nОшибка:"));
        }
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        QCOMPARE(settings.value("TerminalEditor/LastNBImport").toString(), gone);
    }
};

// The include below brings in the generated meta-object code, which is needed because the Q_OBJECT
// class is declared in this source file.
ZEDI_TEST_MAIN(TestTerminalNBImport)
#include "tst_terminalnbimport.moc"
