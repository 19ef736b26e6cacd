/*
 * Drives a TerminalEditor as an administrator would, by changing its widgets, calling its slots
 * and answering its dialogs, then compares widgets, message boxes and database rows with exact
 * expected values. Database tests build their own Firebird file through makeSite, fill it before
 * the editor is created and read results back with separate queries. A modal dialog blocks the
 * slot that opened it, so a timer or hook has to be armed beforehand to answer it from the nested
 * event loop; BoxRecorder does this for message boxes. initTestCase sets the plug-in path and the
 * database flag that the later tests rely on.
 */
#include "addressresourceitemdelegate.h"
#include "appstate.h"
#include "cguidbtestutil.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "getparamsdialog.h"
#include "sipentrydialogs.h"
#include "terminaleditor.h"
#include "terminaleditordelegates.h"
#include "terminaleditorfixture.h"
#include "terminaleditorform.h"
#include "terminaleditorsip.h"
#include "terminalselectordialog.h"
#include "uiconfselectordialog.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvtabwidget.h"

#include <QImage>
#include <QPainter>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableWidget>
#include <QTableView>
#include <QSqlTableModel>
#include <QValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/eventwait.h"
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

// The editor's version side and its SIP tab against a real (embedded) central database.
class TerminalEditorSipTest : public QObject
{
    Q_OBJECT

    CguiTest::ScratchProgram m_program;
    // Holds the database files of the run. The sites are local to the test functions, so their
    // connections are closed before the directory is removed together with the test object.
    QTemporaryDir m_dir;
    // Stays false until initTestCase has prepared the embedded engine. Database tests look at it
    // before makeSite and skip instead of failing.
    bool m_haveDb = false;
    // Number of the last database file. It goes up before use, so the first file is tes-1.fdb, and
    // a test that makes two sites gets two separate files.
    int m_copy = 0;

    // One database together with the position created in it. Tests declare it before the editor:
    // locals are destroyed in reverse order, so the editor, which was given a plain pointer to the
    // database, goes first.
    struct Site
    {
        // Owns the connection; editors and helpers just borrow the pointer or a reference.
        std::unique_ptr<ZURVDatabase> db;
        // Ids that the fixture handed out. Tests compare with hostId and version from here,
        // because the actual numbers depend on the database.
        TerminalEditorFixture::Position pos;
        // Path kept for isqlCount, which takes the file instead of the open connection.
        QString file;
    };

    // A fresh patched database with the fixture position.
    bool makeSite(Site& site)
    {
        const QString file = m_dir.filePath(QStringLiteral("tes-%1.fdb").arg(++m_copy));
        // The helper answers with an error text, and an empty one means success. The caller gets
        // false and fails at its own QVERIFY, while the reason stands in the test log.
        const QString error = FbTest::makePatchedDatabase(file);
        if (!error.isEmpty()) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        site.file = file;
        site.db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString e;
        // Failure shows as a host id that is not positive, with the reason in e.
        site.pos = TerminalEditorFixture::create(*site.db, &e);
        if (site.pos.hostId <= 0) {
            qWarning("%s", qPrintable(e));
            return false;
        }
        // Has to happen before an editor is made, because tests count endpoints and pick them by
        // row, starting from an empty list.
        clearEndpoints(*site.db, site.pos.hostId);
        // Delivered by a user: the version history starts with the fixture's version.
        if (!site.db->dbSetTerminalConfVersions(site.pos.hostId, uint(site.pos.version), 1, 1, e))
            qWarning("%s", qPrintable(e));
        return true;
    }

    // Returns the new channel id, or a value that is not positive after logging the database's
    // reason; the callers check for that. The address is passed twice, before the port and again
    // after the URI scheme, so one argument sets both.
    static int addEndpoint(ZURVDatabase& db, int host, int port, const QString& name,
                           const QString& address = QStringLiteral("10.1.1.21"))
    {
        QString e;
        const int id = db.dbAddSipEndpoint(-1, host, QStringLiteral("udp"), address, port,
                                           QStringLiteral("sip"), address,
                                           QStringLiteral("9000-9029"), 40, name, false, e);
        if (id <= 0)
            qWarning("endpoint: %s", qPrintable(e));
        return id;
    }

    // A new position comes with an endpoint of its own; the tests start from none.
    static void clearEndpoints(ZURVDatabase& db, int host)
    {
        // The ids are collected first and deleted afterwards. A failing QVERIFY leaves just this
        // helper, not the test that called it; the failure is still recorded against the running
        // test.
        for (const QString& id : CguiDbTest::column(db, QStringLiteral("select channel_id from get_sip_endpoints(?)"), {host}))
            QVERIFY(db.dbExecute(QStringLiteral("execute procedure del_sip_endpoint(?)"), QVariantList{id.toInt()}));
    }

    // Writes straight to the database, past the editor. The tests call it before makeEditor, so
    // that the rows are there when the editor fills its tree.
    static void addSubscription(ZURVDatabase& db, int endpoint, const QString& contact)
    {
        QVERIFY(db.dbExecute(QStringLiteral("execute procedure add_sip_subscription(?, ?, ?, ?, ?)"),
                             QVariantList{QVariant(QVariant::Int), endpoint, QStringLiteral("presence"), 3600, contact}));
    }

    // The database pointer may be null: the tests of the version label, the codec list and the
    // address table work that way. The editor does not own the database, so it must not outlive
    // it.
    static std::unique_ptr<TerminalEditor> makeEditor(ZURVDatabase* db, int host)
    {
        return std::make_unique<TerminalEditor>(host, db);
    }

    // Column 0 of the direct children from top to bottom. Comparing the whole list therefore
    // checks the order of the rows as well as their content.
    static QStringList childTexts(QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }

    // Every message box text until the handler is stopped; boxes are accepted (Yes where offered).
    struct BoxRecorder
    {
        // In the order of appearance. Tests compare the complete list or its size, so an
        // unexpected extra box fails them too.
        QStringList texts;
        // A member, so polling ends with the recorder's scope. The extra braces around recorders
        // in the tests keep them from answering boxes that belong to a later step.
        QTimer timer;
        // The answer is the button to press. deleteKeyInSipTree passes No, so that the row it asks
        // about survives for the next round.
        explicit BoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Yes)
        {
            timer.setInterval(5);
            // The lambda uses this without a context object. That holds because the timer is a
            // member: it is destroyed with the recorder, and the connection goes with it.
            QObject::connect(&timer, &QTimer::timeout, [this, answer] {
                // Another kind of modal window gives null here and is left alone, so a recorder
                // can run next to a timer that answers a different dialog.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                // The text has to be taken before the click, which ends the box's event loop and
                // may let its owner destroy it.
                texts << box->text();
                // button() returns null when the box does not offer this answer, as with a plain
                // notice that has just OK; accept() closes such a box.
                if (QAbstractButton* b = box->button(answer))
                    b->click();
                else
                    box->accept();
            });
            // Runs from construction on, so the recorder must exist before the action that opens a
            // box. The ticks are then delivered by the event loop of the box itself.
            timer.start();
        }
    };

private slots:
    // Qt Test runs this once before the other test functions. If a QVERIFY fails here, the
    // remaining tests are not run.
    void initTestCase()
    {
        QVERIFY(m_program.isValid());
        m_program.useSettingsPaths();
        applicationTitle = QStringLiteral("ЗУРВ");
        // Without this path the loaded forms get base classes in place of the panel widgets, which
        // saveRefusedWithoutWidgetPlugins brings about on purpose by removing it for a while.
        TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QString reason;
        currentUserId = 1;
        // An engine that cannot be prepared is no failure. The reason goes to the log, and the
        // tests that need no database still run.
        m_haveDb = FbTest::prepareEmbedded(&reason);
        if (!m_haveDb)
            qWarning("database tests skip: %s", qPrintable(reason));
    }

    // Works without a database: the versions are set by hand for position 1.
    void versionLabel()
    {
        auto e = makeEditor(nullptr, 1);
        // Kinds 1, 2 and 0 appear as Интерфейс, Звук and Каналы in this fixed order; a QHash has
        // no order of its own to rely on.
        e->setConfigVersions(QHash<int, int>{{1, 12}, {2, 3}, {0, 7}}, -1);
        QCOMPARE(e->ui->lVersionsInfo->text(),
                 QStringLiteral("Версии конфигурации:  Интерфейс 12   Звук 3   Каналы 7"));
        // A version of -1 is shown as a question mark, and the numbers of the other two kinds stay
        // as they were.
        e->setConfigVersion(2, -1);
        QCOMPARE(e->ui->lVersionsInfo->text(),
                 QStringLiteral("Версии конфигурации:  Интерфейс 12   Звук ?   Каналы 7"));
        // Delivery reports: only for this position; progress locks the update button, success frees it.
        e->terminalUpdateProgress(2, 1, 50);
        QVERIFY(e->ui->btUpdateConfig->isEnabled());
        e->terminalUpdateProgress(1, 1, 50);
        QVERIFY(!e->ui->btUpdateConfig->isEnabled());
        e->terminalUpdateSuccess(1);
        QVERIFY(e->ui->btUpdateConfig->isEnabled());
        e->terminalUpdateNeededChanged(true);
        // A property that was not set reads as an invalid QVariant, and toBool() turns that into
        // false, so this fails unless the call above set the mark.
        QVERIFY(e->ui->btUpdateConfig->property("changed").toBool());
    }

    // Qt Test calls a function with the suffix _data first and then runs the test of the same name
    // once for each row added here.
    void rejectedChannelIds_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("ids");
        // A text without the mark "ERROR:" names no channel, so the list is empty.
        QTest::newRow("none") << "voice missing" << QList<int>{};
        QTest::newRow("list") << "text\nERROR: 5, 7" << QList<int>{5, 7};
        // The last mark wins, so the 1 in the first line is dropped. The rest splits into 9, a
        // blank, 9, x and 12; the blank, the x and the second 9 fall out, which leaves 9 and 12.
        QTest::newRow("last mark, duplicates, blanks")
            << "ERROR: 1\nERROR:  9 ,, 9, x, 12 " << QList<int>{9, 12};
    }

    void rejectedChannelIds()
    {
        QFETCH(QString, error);
        QFETCH(QList<int>, ids);
        QCOMPARE(TerminalEditor::rejectedChannelIds(error), ids);
    }

    void subscriptionOrder_data()
    {
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("last address part numeric")
            << QStringList{"sip:1@10.0.0.10", "sip:1@10.0.0.2"} << QStringList{"sip:1@10.0.0.2", "sip:1@10.0.0.10"};
        // The port outranks the user: 9 at port 5070 comes last although 9 is below 20. Within
        // port 5062 the users are compared as numbers, since as text "20" would precede "3".
        QTest::newRow("same host: port, then user")
            << QStringList{"sip:9@10.0.0.1:5070", "sip:20@10.0.0.1:5062", "sip:3@10.0.0.1:5062"}
            << QStringList{"sip:3@10.0.0.1:5062", "sip:20@10.0.0.1:5062", "sip:9@10.0.0.1:5070"};
        // A host name has no numeric last part and sorts ahead of the address. The two contacts on
        // the same host gw are then ordered by user, a before b.
        QTest::newRow("names among addresses")
            << QStringList{"sip:a@gw", "sip:a@10.0.0.1", "sip:b@gw"}
            << QStringList{"sip:a@gw", "sip:b@gw", "sip:a@10.0.0.1"};
    }

    void subscriptionOrder()
    {
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, sorted);
        QList<SipSubscriptionRow> rows;
        for (const QString& c : contacts) {
            SipSubscriptionRow row;
            row.contact = c;
            rows << row;
        }
        std::sort(rows.begin(), rows.end(), subscriptionContactLess);
        QStringList out;
        for (const SipSubscriptionRow& r : rows)
            out << r.contact;
        QCOMPARE(out, sorted);
        // std::sort needs a strict ordering in which no element is less than itself. A comparison
        // that answers true for equal rows makes the sort undefined, and it may run past the ends
        // of the list.
        for (const SipSubscriptionRow& r : rows)
            QVERIFY(!subscriptionContactLess(r, r));
    }

    // Without the widget plug-ins the form loader puts base classes where the panel widgets were,
    // and the export leaves them out: the save is refused with the reason and nothing is stored.
    void saveRefusedWithoutWidgetPlugins()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const QString versions = QStringLiteral("select count(*) from tb_ui_conf");
        // Taken before the save, because the fixture has already stored a version. The check at
        // the end is that this count has not moved.
        const int stored = CguiDbTest::value(db, versions).toInt();
        // Has to precede makeEditor, which loads the form and so decides which classes the widgets
        // get.
        TerminalEditor::removeWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        // A failing QVERIFY returns from the middle of the test. The guard puts the path back in
        // that case too; otherwise the tests after this one would load their forms without the
        // panel widgets.
        auto restore = qScopeGuard([] { TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR)); });
        auto editor = makeEditor(&db, site.pos.hostId);
        QVERIFY(editor->ui->guiContainer->findChildren<ZURVTabWidget*>().isEmpty());
        // Shows that the form was loaded with base classes in it. An empty container would satisfy
        // the check above as well.
        QVERIFY(editor->ui->guiContainer->findChildren<QTabWidget*>().size() > 0);
        // The test presses the save button with mouse events, so the window is shown and exposed
        // first.
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        int changes = 0;
        connect(editor.get(), &TerminalEditor::configChanged, this, [&changes] { ++changes; });
        {
            // The box as the administrator sees it, before the recorder accepts it.
            QTimer::singleShot(0, this, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    CguiTest::writeScreenshot(box, QStringLiteral("terminaleditor-save-refused.png"));
            });
            // Created after the zero-delay shot was queued. That shot is due at once, the
            // recorder's first tick 5 ms later, so the picture is taken while the box is still
            // open.
            BoxRecorder boxes;
            QTest::mouseClick(editor->ui->btEditorFileSave, Qt::LeftButton);
            // QTRY_COMPARE keeps the event loop running while it waits, so the check holds whether
            // the box opens during the click or a little later.
            QTRY_COMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().startsWith(QStringLiteral(
                         "Ошибка при сохранении конфигурации!\n\nпанель не может быть сохранена: не найдены модули виджетов ")),
                     qPrintable(boxes.texts.first()));
            QVERIFY2(boxes.texts.first().contains(QStringLiteral("ZURVTabWidget")), qPrintable(boxes.texts.first()));
        }
        // The refusal must leave no trace in three places: the stored versions, the version the
        // editor believes current, and the listeners of configChanged.
        QCOMPARE(CguiDbTest::value(db, versions).toInt(), stored);
        QCOMPARE(editor->configVersions.value(1), site.pos.version);
        QCOMPARE(changes, 0);
    }

    // A save stores the export as a new version, delivers it to the position and tells the main
    // window; a save the database refuses marks the widgets on the unknown channel only.
    void saveVersion()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int host = site.pos.hostId;
        // Both endpoints have to exist before the editor is made, so that its tree lists them and
        // the two buttons can be bound to known ids.
        const int first = addEndpoint(db, host, 5060, QStringLiteral("Main"));
        const int second = addEndpoint(db, host, 5061, QStringLiteral("Spare"));
        QVERIFY(first > 0 && second > 0);

        QStringList order; // outlives the editor, whose destructor still reports
        auto editor = makeEditor(&db, host);
        QCOMPARE(editor->configVersions.value(1), site.pos.version);
        // The fixture's version has a name and no comment: the name and one blank.
        QCOMPARE(editor->ui->lUiConfigName->text(), QStringLiteral("Fixture "));
        QCOMPARE(editor->ui->treeSips->topLevelItemCount(), 2);
        const QList<ZURVButton*> buttons = editor->ui->guiContainer->findChildren<ZURVButton*>();
        QVERIFY(buttons.size() >= 2);
        // The first button keeps a valid channel to the end of the test. The second one is bound
        // to the endpoint that is removed later and is then expected to be marked.
        buttons.at(0)->setChannelID(uint(first));
        buttons.at(1)->setChannelID(uint(second));
        buttons.at(0)->setText(QStringLiteral("Сохранено"));
        // Set by hand, so that the check after the save proves that saving clears the mark.
        editor->setDatabaseChanged(true);

        // The lambda records the difference to the own host id. For the right position that is 0,
        // so the expected text needs no number from the database.
        connect(editor.get(), &TerminalEditor::monitoringConfigChange, this,
                [&order, host](int h) { order << QStringLiteral("monitoring %1").arg(h - host); });
        // The uchar is promoted to int in arg(), so operation 2 is written as the digit "2" and
        // not as a character.
        connect(editor.get(), &TerminalEditor::configChanged, this,
                [&order, host](int h, uchar op) { order << QStringLiteral("changed %1 %2").arg(h - host).arg(op); });
        {
            BoxRecorder boxes;
            editor->ui->acEditorFileSave->trigger();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Новая версия конфигурации сохранена")});
        }
        // Checks the order as well as the content: the monitoring signal goes out before
        // configChanged.
        QCOMPARE(order, (QStringList{"monitoring 0", "changed 0 2"}));
        const int saved = editor->configVersions.value(1);
        QVERIFY(saved > site.pos.version);
        QVERIFY(!editor->databaseChanged());
        // The stored bytes equal an export made after the save. So the form is written as
        // exported, and exporting it again gives the same text.
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select ui_conf_cfg from tb_ui_conf where ui_conf_version = ?"),
                                   {saved})
                     .toByteArray(),
                 editor->exportFormText());
        // The highest version of kind 1 recorded for the position is the one just saved, so the
        // save has also delivered it.
        QCOMPARE(CguiDbTest::value(db,
                                   QStringLiteral("select max(conf_version) from tb_terminal_loading "
                                                  "where host_id = ? and conf_type = 1"),
                                   {host})
                     .toInt(),
                 saved);
        // The version's channels are recorded beside the form. The test looks for the two bound
        // ids with contains(), so other channels in the form do not matter.
        const QStringList channels = CguiDbTest::column(
            db, QStringLiteral("select channel_id from tb_ui_channels where ui_conf_version = ?"), {saved});
        QVERIFY(channels.contains(QString::number(first)));
        QVERIFY(channels.contains(QString::number(second)));
        // The saved version is the newest one assigned: there is something older to step back to
        // and nothing newer to step forward to.
        QVERIFY(editor->ui->btEditorLoadUiVersionLeft->isEnabled());
        QVERIFY(!editor->ui->btEditorLoadUiVersionRight->isEnabled());

        // Another administrator removes the spare endpoint; the editor's tree still lists it, so the
        // database names it in its refusal.
        QVERIFY(db.dbExecute(QStringLiteral("execute procedure del_sip_endpoint(?)"), QVariantList{second}));
        const QString versions = QStringLiteral("select count(*) from tb_ui_conf");
        const int stored = CguiDbTest::value(db, versions).toInt();
        // Cleared so that a signal sent during the refused save would stand alone in the list.
        order.clear();
        {
            BoxRecorder boxes;
            editor->ui->acEditorFileSave->trigger();
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("Ошибка при сохранении конфигурации!\n\n")),
                     qPrintable(boxes.texts.first()));
        }
        // A refused save sends no signal, keeps the version saved before as the current one and
        // adds no row.
        QCOMPARE(order, QStringList());
        QCOMPARE(editor->configVersions.value(1), saved);
        QCOMPARE(CguiDbTest::value(db, versions).toInt(), stored);
        // Compares each button's mark with whether it is the one on the removed endpoint, so a
        // missing mark and a surplus mark both fail. Comparing pointers relies on the refused save
        // leaving the same button objects in place.
        for (ZURVButton* b : editor->ui->guiContainer->findChildren<ZURVButton*>())
            QCOMPARE(b->invalidHw(), b == buttons.at(1));
    }

    // Save as asks again while a field is empty and keeps the typed values.
    void saveAs()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        auto editor = makeEditor(site.db.get(), site.pos.hostId);
        // One list for both kinds of window, so that the expected value also fixes the order in
        // which dialogs and boxes alternate.
        QStringList seen;
        int round = 0;
        QTimer driver;
        driver.setInterval(5);
        connect(&driver, &QTimer::timeout, [&] {
            // One timer answers both the parameter dialog and the message boxes; the casts tell
            // them apart. With neither on top the tick does nothing.
            QWidget* w = QApplication::activeModalWidget();
            if (auto* params = qobject_cast<GetParamsDialog*>(w)) {
                // Read before the fields are edited, so it shows what the dialog was opened with:
                // first the stored name, the second time the name typed in the first round.
                seen << params->value(0) + QLatin1Char('|') + params->value(1);
                // The first round types a name and clears the comment, which brings the notice
                // that something is missing. The second round adds just the comment, so the name
                // has to come from the round before.
                if (round++ == 0) {
                    params->edit(0)->setText(QStringLiteral("Смена А"));
                    params->edit(1)->clear();
                } else {
                    params->edit(1)->setText(QStringLiteral("ночь"));
                }
                params->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                seen << box->text();
                box->accept();
            }
        });
        driver.start();
        // Returns after the last of the four windows has closed. The driver therefore has to be
        // running before the call and can be stopped right after it.
        editor->on_acEditorFileSaveAs_triggered();
        driver.stop();
        QCOMPARE(seen, (QStringList{"Fixture|", "Должны быть заданы все параметры!", "Смена А|",
                                    "Новая версия конфигурации сохранена"}));
        QCOMPARE(editor->ui->lUiConfigName->text(), QStringLiteral("Смена А  (ночь)"));
        // Name and comment are stored in separate columns. The brackets shown in the label are not
        // part of the data.
        QCOMPARE(CguiDbTest::value(*site.db, QStringLiteral("select ui_conf_name || '/' || add_info from tb_ui_conf "
                                                            "where ui_conf_version = ?"),
                                   {editor->configVersions.value(1)})
                     .toString(),
                 QStringLiteral("Смена А/ночь"));
    }

    // 40 older versions: 30 menu entries and "....". The arrows step in assignment order.
    void historyAndStepping()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int host = site.pos.hostId;
        const QByteArray form = TerminalEditorFixture::formText();
        // Version numbers in order of creation, starting with V1 at index 0, so made.at(39) is V40
        // and made.at(37) is V38.
        QList<int> made;
        QString e;
        for (int i = 1; i <= 41; ++i) {
            // Odd versions get a comment such as "c39", even ones none. This gives the menu check
            // further down one entry of both kinds.
            const int v = db.dbCreateUIConfVersion(form, QStringLiteral("V%1").arg(i), QString(),
                                                   i % 2 ? QStringLiteral("c%1").arg(i) : QString(), 0, 0, e);
            QVERIFY2(v > 0, qPrintable(e));
            QVERIFY2(db.dbSetTerminalConfVersions(host, uint(v), 1, 1, e), qPrintable(e));
            made << v;
        }
        // The deliveries are recorded one by one and applied together here, before the editor
        // reads which version is current. That is then the last one, V41.
        QVERIFY(db.dbApplyUploadedTerminalConfigs(host, e));

        auto editor = makeEditor(&db, host);
        QCOMPARE(editor->configVersions.value(1), made.last());
        QMenu* previous = editor->ui->btEditorLoadUiVersionLeft->menu();
        QVERIFY(previous);
        // The entries are read after aboutToShow, emitted here by hand because the test does not
        // pop the menu up.
        emit previous->aboutToShow();
        const QList<QAction*> entries = previous->actions();
        // Helps to explain a failure: with an empty menu the last database error and the delivery
        // rows go to the log before the next check stops the test.
        if (entries.isEmpty())
            qWarning("history: %s %s", qPrintable(db.lastError.text()),
                     qPrintable(CguiDbTest::column(db, QStringLiteral("select conf_version || '/' || coalesce(load_time, '-') || '/' || load_id from tb_terminal_loading where host_id = ?"), {host}).join(' ')));
        // Thirty versions plus the closing entry "....", which stands for the older ones and
        // cannot be chosen.
        QCOMPARE(entries.size(), 31);
        QCOMPARE(entries.last()->text(), QStringLiteral("...."));
        QVERIFY(!entries.last()->isEnabled());
        // The newest older version comes first. V41 is the current one and is left out, so the
        // list starts with V40 at index 39.
        QCOMPARE(entries.first()->data().toInt(), made.at(39));
        QCOMPARE(entries.first()->toolTip(), QString::number(made.at(39)));
        // The second name is the version's comment alone: none for V40, "c39" for V39.
        QVERIFY2(entries.first()->text().endsWith(QStringLiteral("   V40 / ")), qPrintable(entries.first()->text()));
        QVERIFY2(entries.at(1)->text().endsWith(QStringLiteral("   V39 / c39")), qPrintable(entries.at(1)->text()));
        emit editor->ui->btEditorLoadUiVersionRight->menu()->aboutToShow();
        // Nothing was assigned after the current version, so the menu for newer ones stays empty.
        QCOMPARE(editor->ui->btEditorLoadUiVersionRight->menu()->actions().size(), 0);

        // Choosing an entry loads that version and marks the form unsaved.
        entries.at(2)->trigger();
        // Entries 0, 1 and 2 are V40, V39 and V38, and V38 is at index 37.
        QCOMPARE(editor->configVersions.value(1), made.at(37));
        QVERIFY(editor->uiForcedChanged);
        // The history is changed below, so this editor is dropped and a new one reads the rows
        // afresh.
        editor.reset();

        // The fixture's version delivered again last: its predecessor is the newest number.
        QVERIFY(db.dbSetTerminalConfVersions(host, uint(site.pos.version), 1, 1, e));
        QVERIFY(db.dbApplyUploadedTerminalConfigs(host, e));
        editor = makeEditor(&db, host);
        // The fixture's version is older than V41 by creation, but it was assigned last and is
        // therefore current again.
        QCOMPARE(editor->configVersions.value(1), site.pos.version);
        QVERIFY(editor->ui->btEditorLoadUiVersionLeft->isEnabled());
        QVERIFY(!editor->ui->btEditorLoadUiVersionRight->isEnabled());
        QVERIFY(!editor->uiForcedChanged);
        // The tail of the assignment order is now V40, V41, fixture. Two steps back give V41 and
        // V40, and the two steps forward below return to the fixture's version.
        editor->on_btEditorLoadUiVersionLeft_clicked();
        QCOMPARE(editor->configVersions.value(1), made.last());
        QVERIFY(editor->uiForcedChanged);
        editor->on_btEditorLoadUiVersionLeft_clicked();
        QCOMPARE(editor->configVersions.value(1), made.at(39));
        editor->on_btEditorLoadUiVersionRight_clicked();
        editor->on_btEditorLoadUiVersionRight_clicked();
        QCOMPARE(editor->configVersions.value(1), site.pos.version);
        // Back at the end of the history the forward arrow is off again, as it was before the
        // first step.
        QVERIFY(!editor->ui->btEditorLoadUiVersionRight->isEnabled());
        QVERIFY(editor->ui->btEditorLoadUiVersionLeft->isEnabled());
    }

    // Edits made with setText on a tree row go through the editor's change handling and reach the
    // database, so the test needs no item editor to change an address or a port.
    void sipEndpoints()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int host = site.pos.hostId;
        auto editor = makeEditor(&db, host);
        QTreeWidget* tree = editor->ui->treeSips;
        Ui::TerminalEditor* ui = editor->ui;
        // No endpoints: empty tree, buttons off, both choosers say so.
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(!ui->btDelSomeSIP->isEnabled());
        QVERIFY(!ui->btEndpRegAdd->isEnabled());
        QVERIFY(!ui->btAddSubscribe->isEnabled());
        // With no endpoint both choosers hold one placeholder entry. Its data of -1 tells it apart
        // from a real channel id.
        for (QComboBox* chooser : {ui->cbIndirectChannelID, ui->edConfSourceChannelId}) {
            QCOMPARE(chooser->count(), 1);
            QCOMPARE(chooser->itemText(0), QStringLiteral("Для данного терминала не настроены SIP-подключения"));
            QCOMPARE(chooser->itemData(0).toInt(), -1);
        }
        // The position's address from this field is what a new endpoint gets, as column 2 shows
        // below.
        ui->edIPAddress->setText(QStringLiteral("10.1.1.21"));
        const QString ports = QStringLiteral("select port from get_sip_endpoints(?) order by port");
        {
            // The recorder keeps an unexpected error box from blocking the test, and the empty
            // list proves that none appeared.
            BoxRecorder boxes;
            editor->on_btSIPEndpAdd_clicked();
            QCOMPARE(boxes.texts, QStringList());
        }
        QCOMPARE(tree->topLevelItemCount(), 1);
        // The first endpoint of a position starts at port 5060.
        QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("5060"));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Новое подключение"));
        QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("10.1.1.21"));
        QCOMPARE(childTexts(tree->topLevelItem(0)), (QStringList{"Регистрации", "Подписки"}));
        // The placeholder is gone, and the new endpoint's title has taken its place.
        QCOMPARE(ui->cbIndirectChannelID->itemText(0), QStringLiteral("Новое подключение"));
        // The only endpoint cannot be deleted.
        QVERIFY(!ui->btDelSomeSIP->isEnabled());
        QVERIFY(ui->btEndpRegAdd->isEnabled());

        // 5060 and 5062 give 5063.
        QTreeWidgetItem* endpoint = tree->topLevelItem(0);
        {
            BoxRecorder boxes;
            endpoint->setText(3, QStringLiteral("5062"));
            editor->on_btSIPEndpAdd_clicked();
            QCOMPARE(tree->topLevelItemCount(), 2);
            tree->topLevelItem(1)->setText(3, QString()); // edited to empty: stored as 5060
            QCOMPARE(tree->topLevelItem(1)->text(3), QStringLiteral("5060"));
            // The highest port in use is 5062, so the new one gets 5063. The gap at 5061 is not
            // filled.
            editor->on_btSIPEndpAdd_clicked();
            QCOMPARE(boxes.texts, QStringList());
        }
        // The query sorts by port, so the result does not depend on the order of the rows in the
        // tree.
        QCOMPARE(CguiDbTest::column(db, ports, {host}), (QStringList{"5060", "5062", "5063"}));

        // Address edits: "0.0.0.0", "abc" and an empty text take the position's address; blanks go.
        ui->edIPAddress->setText(QStringLiteral("10.1.1.99"));
        // Read from the table by channel id, to check the stored value and not just the text the
        // row shows.
        const QString address = QStringLiteral("select host_sip_ip from tb_terminal_sip_ip where endp_channel_id = ?");
        QTreeWidgetItem* row = tree->topLevelItem(0);
        // The channel id is kept in Qt::UserRole of column 0, and it ties a tree row to its
        // database row.
        const int id = row->data(0, Qt::UserRole).toInt();
        for (const QString& typed : {QStringLiteral("0.0.0.0"), QStringLiteral("abc"), QString()}) {
            row->setText(2, typed);
            QCOMPARE(row->text(2), QStringLiteral("10.1.1.99"));
            QCOMPARE(CguiDbTest::value(db, address, {id}).toString(), QStringLiteral("10.1.1.99"));
        }
        // The blank at the end is removed before storing.
        row->setText(2, QStringLiteral("192.168.5.5 "));
        QCOMPARE(CguiDbTest::value(db, address, {id}).toString(), QStringLiteral("192.168.5.5"));
        // Text that is no number is handled like the empty text earlier and gives 5060.
        row->setText(3, QStringLiteral("x"));
        QCOMPARE(row->text(3), QStringLiteral("5060"));
        row->setText(0, QStringLiteral("Главное"));
        // The editor's own title for the channel follows the new name, not just the tree row.
        QCOMPARE(editor->channelTitle(id), QStringLiteral("Главное"));

        // With several endpoints an endpoint row and a group row can be deleted.
        tree->setCurrentItem(tree->topLevelItem(1));
        // The delete button depends on the row chosen and on how many endpoints there are: with a
        // single endpoint it was off, with three it is on.
        QVERIFY(ui->btDelSomeSIP->isEnabled());
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        QVERIFY(ui->btDelSomeSIP->isEnabled());
        QVERIFY(!ui->btEndpRegAdd->isEnabled());
        editor->on_btDelSomeSIP_clicked(); // the registration group: nothing happens
        QCOMPARE(tree->topLevelItemCount(), 3);
        tree->setCurrentItem(tree->topLevelItem(2));
        {
            BoxRecorder boxes;
            editor->on_btDelSomeSIP_clicked();
            // One box means the question alone; an error from the database would have added a
            // second.
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY(boxes.texts.first().contains(QStringLiteral("целиком?")));
        }
        QCOMPARE(tree->topLevelItemCount(), 2);
        QVERIFY(editor->databaseChanged());

        // A single endpoint on 4000: the next one takes 5060.
        Site lone;
        // A second database gives a position with no other ports in use, which the first site no
        // longer offers.
        QVERIFY(makeSite(lone));
        QVERIFY(addEndpoint(*lone.db, lone.pos.hostId, 4000, QStringLiteral("Low")) > 0);
        auto low = makeEditor(lone.db.get(), lone.pos.hostId);
        {
            BoxRecorder boxes;
            low->on_btSIPEndpAdd_clicked();
            QCOMPARE(boxes.texts, QStringList());
        }
        // The port after the highest one would be 4001, but the numbering does not start below
        // 5060.
        QCOMPARE(CguiDbTest::column(*lone.db, ports, {lone.pos.hostId}), (QStringList{"4000", "5060"}));
    }

    // Registrations and subscriptions: texts, numeric order, group deletion stopped by the database.
    void sipRegistrationsAndSubscriptions()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int endpoint = addEndpoint(db, site.pos.hostId, 5060, QStringLiteral("Main"));
        QVERIFY(endpoint > 0);
        QVERIFY(db.dbExecute(QStringLiteral("execute procedure add_sip_registration(?, ?, ?, ?, ?, ?, ?, ?)"),
                             QVariantList{QVariant(QVariant::Int), endpoint, QStringLiteral("100"),
                                          QStringLiteral("secret"), QVariant(QVariant::Int),
                                          QStringLiteral("10.0.0.1"), QStringLiteral("Reg A"), 1}));
        // Stored in neither numeric nor text order, so the sorted tree below cannot come from the
        // order of insertion. As text, the contact ending in 10 would come first.
        for (int last : {10, 2, 5, 3, 4})
            addSubscription(db, endpoint, QStringLiteral("sip:7@10.0.0.%1").arg(last));

        auto editor = makeEditor(&db, site.pos.hostId);
        QTreeWidget* tree = editor->ui->treeSips;
        QTreeWidgetItem* registrations = tree->topLevelItem(0)->child(0);
        QTreeWidgetItem* subscriptions = tree->topLevelItem(0)->child(1);
        QCOMPARE(registrations->childCount(), 1);
        // The row keeps the complete record in Qt::UserRole + 1. The 60 in it was not supplied by
        // the call above, which passes null between the password and the address.
        QCOMPARE(registrations->child(0)->data(0, Qt::UserRole + 1).toString(),
                 QStringLiteral("100:secret:60@10.0.0.1;publish=yes"));
        // The tooltip shows the same record with the password replaced by asterisks.
        QCOMPARE(registrations->child(0)->toolTip(0), QStringLiteral("100:******:60@10.0.0.1;publish=yes"));
        QCOMPARE(childTexts(subscriptions),
                 (QStringList{"presence:3600:sip:7@10.0.0.2", "presence:3600:sip:7@10.0.0.3",
                              "presence:3600:sip:7@10.0.0.4", "presence:3600:sip:7@10.0.0.5",
                              "presence:3600:sip:7@10.0.0.10"}));
        // The only endpoint: its non-empty subscription group can be deleted.
        tree->setCurrentItem(subscriptions);
        QVERIFY(editor->ui->btDelSomeSIP->isEnabled());
        tree->setCurrentItem(registrations);
        // The registration group stays locked although it holds a row, unlike the subscription
        // group of the same endpoint.
        QVERIFY(!editor->ui->btDelSomeSIP->isEnabled());

        // Double clicks on group and endpoint rows open nothing; on a subscription the dialog.
        bool opened = false;
        // Armed before the double clicks. The ones on the group and the endpoint must leave the
        // hook unused, so that the one on a subscription can still trigger it.
        CguiDbTest::onModal(editor.get(), [&opened](QWidget* w) {
            opened = true;
            static_cast<QDialog*>(w)->reject();
        });
        tree->setCurrentItem(subscriptions);
        // The slot goes by the current tree item, so an empty index will do, and the row has to be
        // made current first.
        editor->on_treeSips_doubleClicked(QModelIndex());
        tree->setCurrentItem(tree->topLevelItem(0));
        editor->on_treeSips_doubleClicked(QModelIndex());
        // That nothing opens cannot be waited for, so the event loop runs for a moment in which a
        // wrongly opened dialog would reach the hook.
        QTest::qWait(30);
        QVERIFY(!opened);
        tree->setCurrentItem(subscriptions->child(0));
        editor->on_treeSips_doubleClicked(QModelIndex());
        QVERIFY(opened);
        // The dialog was rejected, so the position has nothing new to deliver.
        QVERIFY(!editor->databaseChanged());

        // Deletion runs from the last row: 10 and 5 go, the database refuses the third (4).
        QVERIFY(db.dbExecute(QStringLiteral("create exception ex_keep_sub 'kept by test'")));
        // Refuses a single contact, so the deletion of the group fails in the middle instead of at
        // its first row.
        QVERIFY(db.dbExecute(QStringLiteral("create trigger tg_keep_sub for tb_terminal_sip_subs before delete as "
                                            "begin if (old.contact = 'sip:7@10.0.0.4') then exception ex_keep_sub; end")));
        // The rows are looked up again in case the tree was filled anew since the pointers were
        // taken.
        tree = editor->ui->treeSips;
        subscriptions = tree->topLevelItem(0)->child(1);
        tree->setCurrentItem(subscriptions);
        {
            BoxRecorder boxes;
            editor->on_btDelSomeSIP_clicked();
            // The question before the deletion and one error after it. A run that went on past the
            // refused row could bring more.
            QCOMPARE(boxes.texts.size(), 2);
            QVERIFY(boxes.texts.at(0).startsWith(QStringLiteral("Удалить все подписки подключения <b>Main</b>?")));
            QVERIFY2(boxes.texts.at(1).startsWith(QStringLiteral("Ошибка в БД при удалении подписки!\n\n")),
                     qPrintable(boxes.texts.at(1)));
        }
        // Five rows minus the contacts ending in 10 and 5 leave three. The rows deleted before the
        // refusal stay deleted; the error does not bring them back.
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select count(*) from tb_terminal_sip_subs where endp_channel_id = ?"),
                                   {endpoint})
                     .toInt(),
                 3);
        // The tree shows what is still stored, including the refused row, so it was brought in
        // line with the database after the failure.
        QCOMPARE(childTexts(editor->ui->treeSips->topLevelItem(0)->child(1)),
                 (QStringList{"presence:3600:sip:7@10.0.0.2", "presence:3600:sip:7@10.0.0.3",
                              "presence:3600:sip:7@10.0.0.4"}));
        // Part of the group is gone, so the position counts as changed even though the action
        // ended with an error.
        QVERIFY(editor->databaseChanged());
    }

    // The Delete key in the SIP tree clicks the delete button, and only while that button is on.
    void deleteKeyInSipTree()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        const int endpoint = addEndpoint(*site.db, site.pos.hostId, 5060, QStringLiteral("Main"));
        QVERIFY(endpoint > 0);
        addSubscription(*site.db, endpoint, QStringLiteral("sip:7@10.0.0.2"));
        auto editor = makeEditor(site.db.get(), site.pos.hostId);
        // The tree can take the focus just while its tab is the current one.
        editor->ui->mainTabs->setCurrentWidget(editor->ui->tabSIPs);
        editor->show();
        QTreeWidget* tree = editor->ui->treeSips;
        // The second round shows that the key still works after a message box has had the focus.
        for (int round = 0; round < 2; ++round) {
            editor->activateWindow(); // the message box of the round before took the focus
            // Keyboard focus depends on the window being active, and activation is asynchronous,
            // so it is awaited before the focus is checked.
            QVERIFY(QTest::qWaitForWindowActive(editor.get()));
            tree->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
            tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // registrations: nothing to delete
            QVERIFY(!editor->ui->btDelSomeSIP->isEnabled());
            // Answering No keeps the subscription, so the second round finds the same row and the
            // count at the end is still 1.
            BoxRecorder boxes(QMessageBox::No);
            QTest::keyClick(tree, Qt::Key_Delete);
            // Gives a box opened by mistake time to be seen. Unlike the wait for one box below,
            // the absence of a box cannot be polled for.
            QTest::qWait(300);
            QVERIFY(boxes.texts.isEmpty());
            // The first subscription under the second group. Here the button is on, and the key
            // brings the question.
            tree->setCurrentItem(tree->topLevelItem(0)->child(1)->child(0));
            QVERIFY(editor->ui->btDelSomeSIP->isEnabled());
            QTest::keyClick(tree, Qt::Key_Delete);
            QTRY_COMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.at(0).startsWith(QStringLiteral("Удалить подписку <b>")), qPrintable(boxes.texts.at(0)));
        }
        QCOMPARE(CguiDbTest::value(*site.db, QStringLiteral("select count(*) from tb_terminal_sip_subs where endp_channel_id = ?"),
                                   {endpoint})
                     .toInt(),
                 1);
    }

    // Bulk presence subscriptions: addresses already subscribed are left alone, a repeated run
    // adds nothing, a failed read shows the database's error.
    void bulkSubscriptions()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        QString e;
        // A second position, so that there are endpoints to subscribe to that do not belong to the
        // edited one.
        const TerminalEditorFixture::Position other =
            TerminalEditorFixture::create(db, &e, QStringLiteral("10.1.1.30"), QByteArray());
        QVERIFY2(other.hostId > 0, qPrintable(e));
        clearEndpoints(db, other.hostId);
        // Added before the spare one, and expected as the first row of the tree: the counts below
        // are taken for this id.
        const int own = addEndpoint(db, site.pos.hostId, 5060, QStringLiteral("Own"));
        const int spare = addEndpoint(db, site.pos.hostId, 5061, QStringLiteral("Spare"));
        QVERIFY(addEndpoint(db, other.hostId, 5060, QStringLiteral("Other"), QStringLiteral("10.1.1.30")) > 0);
        QVERIFY(addEndpoint(db, other.hostId, 5070, QStringLiteral("Third"), QStringLiteral("10.1.1.31")) > 0);
        QVERIFY(own > 0 && spare > 0);
        // The other position's address without port already counts; a contact with a user part does not.
        addSubscription(db, own, QStringLiteral("10.1.1.30"));
        addSubscription(db, own, QStringLiteral("sip:9@10.1.1.31:5070"));

        auto editor = makeEditor(&db, site.pos.hostId);
        QTreeWidget* tree = editor->ui->treeSips;
        const QString count = QStringLiteral("select count(*) from tb_terminal_sip_subs where endp_channel_id = ?");
        // Group rows: nothing happens.
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        editor->on_acCreateAutoSubscriptions();
        QCOMPARE(CguiDbTest::value(db, count, {own}).toInt(), 2);

        tree->setCurrentItem(tree->topLevelItem(0));
        {
            BoxRecorder boxes;
            editor->on_acCreateAutoSubscriptions();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Добавлено подписок: <b>3</b>.")});
        }
        // Counts through the file and not through the editor's connection, so rows that were added
        // but not committed would be missing. Two earlier rows plus three new ones make 5.
        QCOMPARE(TerminalEditorFixture::isqlCount(site.file, QStringLiteral("select count(*) from tb_terminal_sip_subs where endp_channel_id = %1")
                                          .arg(own)),
                 5);
        QCOMPARE(CguiDbTest::column(db, QStringLiteral("select contact from tb_terminal_sip_subs where endp_channel_id = ? "
                                                       "order by contact"),
                                    {own}),
                 (QStringList{"10.1.1.21:5060", "10.1.1.21:5061", "10.1.1.30", "10.1.1.31:5070",
                              "sip:9@10.1.1.31:5070"}));
        QVERIFY(editor->databaseChanged());
        // Reset, so that the repeated run can be seen to leave the mark alone when it adds
        // nothing.
        editor->setDatabaseChanged(false);
        // The endpoint row is chosen again, as the first run may have rebuilt the tree.
        tree->setCurrentItem(tree->topLevelItem(0));
        {
            BoxRecorder boxes;
            editor->on_acCreateAutoSubscriptions();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Добавлено подписок: <b>0</b>.<br>"
                                                             "Все указанные подписки уже существуют.")});
        }
        QCOMPARE(TerminalEditorFixture::isqlCount(site.file, QStringLiteral("select count(*) from tb_terminal_sip_subs where endp_channel_id = %1")
                                          .arg(own)),
                 5);
        QVERIFY(!editor->databaseChanged());

        // Chosen endpoints: only those ticked; the mark is set even when nothing was added.
        const int third = CguiDbTest::value(db, QStringLiteral("select endp_channel_id from tb_terminal_sip_ip "
                                                               "where host_sip_ip = '10.1.1.31'")).toInt();
        QTimer ticker;
        // Answers the endpoint chooser while the recorder looks after message boxes. Both poll the
        // active modal widget, and their casts keep them from touching each other's windows.
        connect(&ticker, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TerminalSelectorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* list = dialog->findChild<QTreeWidget*>();
            // The chooser's rows carry the channel id in Qt::UserRole. Ticking by id does not
            // depend on the order of the rows.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == third)
                    list->topLevelItem(i)->setCheckState(0, Qt::Checked);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        tree->setCurrentItem(tree->topLevelItem(0));
        {
            BoxRecorder boxes;
            ticker.start(5);
            editor->on_acCreateAutoSubscriptionsSelect();
            ticker.stop();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Добавлено подписок:<b>0</b>.<br>"
                                                             "Все указанные подписки уже существуют.")});
        }
        QVERIFY(editor->databaseChanged());
        editor->setDatabaseChanged(false);

        // Picked addresses go to the first endpoint, once, and only with an IPv4 address in them.
        editor->createPresenceSubscriptions({QStringLiteral("sip:5@10.1.1.40"), QStringLiteral("gw.local"),
                                             QStringLiteral("sip:5@10.1.1.40"), QStringLiteral("10.1.1.30")});
        QCOMPARE(CguiDbTest::value(db, count, {own}).toInt(), 6);
        // createPresenceSubscriptions leaves the mark to its caller, unlike the menu actions
        // tested above.
        QVERIFY(!editor->databaseChanged());
        QVERIFY(childTexts(tree->topLevelItem(0)->child(1)).contains(QStringLiteral("presence:3600:sip:5@10.1.1.40")));
        // A contact the table cannot hold is not stored, and the administrator is told which.
        const QString tooLong = QStringLiteral("sip:") + QString(130, QChar(0x0416)) + QStringLiteral("@10.1.1.41");
        {
            // The contact has 4 + 130 + 10 = 144 characters. The second address in the call is
            // valid, so the test also shows that one refused contact does not stop the others.
            BoxRecorder boxes;
            editor->createPresenceSubscriptions({tooLong, QStringLiteral("10.1.1.42")});
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("Не выполнено запросов: 1 (sip:")),
                     qPrintable(boxes.texts.first()));
            // The end of the long contact is still in the message, so the name was not cut short.
            QVERIFY(boxes.texts.first().contains(QStringLiteral("@10.1.1.41)")));
        }
        // The valid address was stored next to the refused one: 6 + 1 = 7.
        QCOMPARE(CguiDbTest::value(db, count, {own}).toInt(), 7);
        {
            // An address that exists already is passed over silently here, without the notice that
            // the menu actions give.
            BoxRecorder boxes;
            editor->createPresenceSubscriptions({QStringLiteral("10.1.1.42")});
            QVERIFY(boxes.texts.isEmpty());
        }
        QCOMPARE(CguiDbTest::value(db, count, {own}).toInt(), 7);

        // A second add of the same subscription updates the stored one and answers its id negated.
        const int existing = CguiDbTest::value(db, QStringLiteral("select subscription_id from tb_terminal_sip_subs "
                                                                  "where contact = 'sip:5@10.1.1.40'")).toInt();
        // The negative sign is how a caller tells an updated subscription from a new one, and the
        // id itself still says which row it was.
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select subscription_id from add_sip_subscription(null, ?, "
                                                      "'presence', 600, 'sip:5@10.1.1.40')"),
                                   {own})
                     .toInt(),
                 -existing);
        // The row was created with 3600, so 600 shows that the second call replaced the interval.
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select renew_interval from tb_terminal_sip_subs "
                                                      "where subscription_id = ?"),
                                   {existing})
                     .toInt(),
                 600);

        // The radio station list cannot be read: the error, not "all exist".
        QVERIFY(db.dbExecute(QStringLiteral("create exception ex_no_radios 'radio list unavailable'")));
        // Keeps the output columns, so a query on the procedure still fits and fails with the
        // exception alone. The suspend after it is not reached, but it makes this a procedure that
        // can be selected from.
        QVERIFY(db.dbExecute(QStringLiteral(
            "create or alter procedure get_radio_stations returns (channel_id integer, host_id integer, "
            "li_number integer, li_channel integer, localaddress varchar(64), localport integer, "
            "remoteaddress varchar(64), remoteport integer, channel_desc varchar(128)) "
            "as begin exception ex_no_radios; suspend; end")));
        tree->setCurrentItem(tree->topLevelItem(0));
        {
            BoxRecorder boxes;
            editor->on_acCreateAutoSubscriptionsNORGGw();
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().contains(QStringLiteral("radio list unavailable")), qPrintable(boxes.texts.first()));
            // An empty list and an unreadable one both give nothing to add. This makes sure that
            // the second case is not reported as the first.
            QVERIFY(!boxes.texts.first().contains(QStringLiteral("уже существуют")));
        }
    }

    // Caller identities: stored at once; an identity in use is recorded once when its value
    // changes and removed from the buttons when deleted.
    void callerIdentities()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int host = site.pos.hostId;
        QList<int> ids;
        for (const char* name : {"Main", "Spare", "Night"}) {
            QVERIFY(db.dbExecute(QStringLiteral("insert into tb_terminal_aons (host_id, aon_name, aon_data) values (?, ?, ?)"),
                                 QVariantList{host, QString::fromLatin1(name), QStringLiteral("sip:1@10.0.0.1")}));
            // Reads the id back as the highest one, which works because nothing else adds
            // identities between the insert and this query.
            ids << CguiDbTest::value(db, QStringLiteral("select max(aon_id) from tb_terminal_aons")).toInt();
        }
        auto editor = makeEditor(&db, host);
        QTableWidget* table = editor->ui->tableAONs;
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Night"));
        // The table keeps the identity's id in Qt::UserRole + 4 of column 1. The button lists
        // refer to identities by this id and not by name.
        QCOMPARE(table->item(2, 1)->data(Qt::UserRole + 4).toInt(), ids.at(2));
        const QList<ZURVButton*> buttons = editor->ui->guiContainer->findChildren<ZURVButton*>();
        const QString used = QString::number(ids.at(2));
        // The third identity is entered twice in one list, to show that its deletion clears both
        // places. With the entry added below the list reads third, second, third, first.
        buttons.at(0)->setCaller(QStringLiteral("%1,%2,%1").arg(used).arg(ids.at(1)));
        buttons.at(1)->setCaller(used);
        buttons.at(0)->setCaller(buttons.at(0)->caller() + QLatin1Char(',') + QString::number(ids.at(0)));

        const QString data = QStringLiteral("select aon_name || '|' || aon_data from tb_terminal_aons where aon_id = ?");
        // A blank name goes back to the stored one.
        table->item(0, 0)->setText(QStringLiteral("   "));
        // A name of blanks is not stored; the cell goes back to the text in the database.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Main"));
        QCOMPARE(CguiDbTest::value(db, data, {ids.at(0)}).toString(), QStringLiteral("Main|sip:1@10.0.0.1"));
        // A name change is stored and records nothing; a value change of a used identity once.
        table->item(0, 0)->setText(QStringLiteral("Главный"));
        // Buttons refer to an identity by id, so a new name changes nothing in the form and needs
        // no delivery.
        QVERIFY(editor->changedAonsInUse.isEmpty());
        table->item(0, 1)->setText(QStringLiteral("sip:2@10.0.0.1"));
        table->item(0, 1)->setText(QStringLiteral("sip:3@10.0.0.1"));
        QCOMPARE(CguiDbTest::value(db, data, {ids.at(0)}).toString(), QStringLiteral("Главный|sip:3@10.0.0.1"));
        // Two value changes were made, but the set holds the id once.
        QCOMPARE(editor->changedAonsInUse, QSet<int>{ids.at(0)});
        // The mark is awaited because it is set a little later, after the event loop has run.
        QTRY_VERIFY(editor->ui->btSaveMainSettings->property("changed").toBool());

        // Too long for the column: the database's error and the old text.
        table->item(1, 1)->setText(QString(80, QLatin1Char('7')));
        // This box does not block the edit, so no recorder is used. It is looked up among the
        // editor's children and closed by hand.
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = editor->findChild<QMessageBox*>()) != nullptr);
        QCOMPARE(box->text(), QStringLiteral("Ошибка при сохранении изменений!"));
        // The headline is fixed; the database's own message stands in the informative text.
        QVERIFY(!box->informativeText().isEmpty());
        box->close();
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("sip:1@10.0.0.1"));
        QCOMPARE(CguiDbTest::value(db, data, {ids.at(1)}).toString(), QStringLiteral("Spare|sip:1@10.0.0.1"));

        // Deleting the identity two buttons use clears its entries in place.
        table->setCurrentCell(2, 0);
        editor->tableAONs_del();
        // The list third, second, third, first becomes blank, second, blank, first. The commas
        // stay because an identity belongs to the called address at the same position; closing the
        // gaps would shift the others to wrong addresses.
        QCOMPARE(buttons.at(0)->caller(), QStringLiteral(",%1,,%2").arg(ids.at(1)).arg(ids.at(0)));
        // A list that held just the deleted identity becomes an empty text.
        QCOMPARE(buttons.at(1)->caller(), QString());
        QCOMPARE(table->rowCount(), 2);
        // The deleted row was the last one, so the selection moves up to the new last row.
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select count(*) from tb_terminal_aons where host_id = ?"), {host})
                     .toInt(),
                 2);
        // Deleting an identity in use is recorded like a change of its value, since the buttons of
        // the form have changed as well.
        QCOMPARE(editor->changedAonsInUse, (QSet<int>{ids.at(0), ids.at(2)}));

        // A new identity comes last and selected.
        editor->tableAONs_add();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->currentRow(), 2);
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Новый"));
        // The panel is sized to its rows: row height plus 2 for each row and the header on top,
        // but not less than 64 pixels.
        const int rowHeight = table->rowHeight(0) + 2;
        QCOMPARE(editor->ui->pAONs->height(), std::max(3 * rowHeight + table->horizontalHeader()->height(), 64));
        // An identity whose value change was recorded loses its button references when deleted too.
        table->setCurrentCell(0, 0);
        // Makes sure that row 0 is the identity whose value change was recorded earlier, before it
        // is deleted.
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole + 4).toInt(), ids.at(0));
        editor->tableAONs_del();
        QCOMPARE(buttons.at(0)->caller(), QStringLiteral(",%1,,").arg(ids.at(1)));
        // Its id was in the set already, so the deletion adds nothing.
        QCOMPARE(editor->changedAonsInUse, (QSet<int>{ids.at(0), ids.at(2)}));

        // Saving the main settings delivers the changed identities in use with a new form version.
        const int versions = CguiDbTest::value(db, QStringLiteral("select count(*) from tb_ui_conf")).toInt();
        {
            BoxRecorder boxes;
            editor->on_btSaveMainSettings_clicked();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Новая версия конфигурации сохранена")});
        }
        // Two recorded identities lead to one new version, not to one each.
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select count(*) from tb_ui_conf")).toInt(), versions + 1);
        QVERIFY(editor->changedAonsInUse.isEmpty());
        // After the save the form and the database agree again, so there is nothing left to store.
        QVERIFY(!editor->mainSettingsChanged(true));
    }

    // The notebook: a row the database refuses is reported and stays for correction; only stored
    // rows mark the position for a new version on closing.
    void notebook()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int host = site.pos.hostId;
        QVERIFY(db.dbExecute(QStringLiteral("create exception ex_nb_refused 'group refused by test'")));
        // Refuses just the name that a new group starts with. The corrected name passes the same
        // trigger later.
        QVERIFY(db.dbExecute(QStringLiteral("create trigger tg_nb_refuse for tb_terminal_nb_groups before insert as "
                                            "begin if (new.group_name = 'Новая группа') then exception ex_nb_refused; end")));
        auto editor = makeEditor(&db, host);
        Ui::TerminalEditor* ui = editor->ui;
        // The notebook's models do not exist until its tab is opened for the first time.
        QVERIFY(!editor->nbGroupsModel);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        ui->mainTabs->setCurrentWidget(ui->tabNotebook);
        QVERIFY(editor->nbGroupsModel);
        QCOMPARE(editor->nbGroupsModel->rowCount(), 0);
        // Records belong to a group, so their part of the tab is off while no group is selected.
        QVERIFY(!ui->gbNB->isEnabled());
        editor->on_btNBAdd_clicked(); // no group selected: nothing
        QCOMPARE(editor->nbRecordsModel->rowCount(), 0);

        const QString loads = QStringLiteral("select count(*) from tb_terminal_loading where host_id = ?");
        // The number of deliveries so far. Whether closing the editor adds one is the measure of
        // what counts as a change.
        const int loaded = CguiDbTest::value(db, loads, {host}).toInt();
        const QString groups = QStringLiteral("select count(*) from tb_terminal_nb_groups where host_id = ?");
        {
            BoxRecorder boxes;
            editor->on_btNBGAdd_clicked();
            QCOMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("Ошибка при сохранении изменений!\n\n")),
                     qPrintable(boxes.texts.first()));
            QVERIFY2(boxes.texts.first().contains(QStringLiteral("group refused by test")), qPrintable(boxes.texts.first()));
        }
        // The refused row is in the model but not in the table, so the administrator can correct
        // it instead of typing it again.
        QCOMPARE(editor->nbGroupsModel->rowCount(), 1);
        QCOMPARE(editor->nbGroupsModel->index(0, 2).data().toString(), QStringLiteral("Новая группа"));
        QCOMPARE(CguiDbTest::value(db, groups, {host}).toInt(), 0);
        QVERIFY(!editor->databaseChanged());
        // Closing does not destroy the editor. The model with the refused row is still there
        // afterwards and is edited next.
        editor->close();
        QCOMPARE(CguiDbTest::value(db, loads, {host}).toInt(), loaded);

        // The corrected name is written and the mark set; the next close delivers a version.
        {
            BoxRecorder boxes;
            QVERIFY(editor->nbGroupsModel->setData(editor->nbGroupsModel->index(0, 2), QStringLiteral("Дежурные")));
            // The edit is written after the event loop has run, so the mark is awaited. If it does
            // not come, the texts of the boxes shown meanwhile explain why.
            QTRY_VERIFY2(editor->databaseChanged(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
            QCOMPARE(boxes.texts, QStringList());
        }
        QCOMPARE(CguiDbTest::column(db, QStringLiteral("select group_name from tb_terminal_nb_groups where host_id = ?"),
                                    {host}),
                 QStringList{QStringLiteral("Дежурные")});
        QCOMPARE(editor->nbGroupsModel->rowCount(), 1);
        editor->close();
        // Exactly one delivery more, as against none at the close before, when nothing had been
        // stored.
        QCOMPARE(CguiDbTest::value(db, loads, {host}).toInt(), loaded + 1);

        // A record goes to the selected group; names refuse the export's separators.
        ui->tableNBG->selectRow(0);
        QVERIFY(ui->gbNB->isEnabled());
        editor->on_btNBAdd_clicked();
        QCOMPARE(editor->nbRecordsModel->rowCount(), 1);
        QCOMPARE(editor->nbRecordsModel->index(0, 2).data().toString(), QStringLiteral("Новая запись"));
        QWidget parent;
        // Groups and records both hold their name in column 2, and both delegates must refuse the
        // separators.
        for (QTableView* view : {ui->tableNBG, ui->tableNB}) {
            // The cell editor is created directly through the delegate. It is freed at the end of
            // each pass, before its parent goes.
            std::unique_ptr<QWidget> editorWidget(view->itemDelegateForColumn(2)->createEditor(
                &parent, QStyleOptionViewItem(), view->model()->index(0, 2)));
            auto* line = qobject_cast<QLineEdit*>(editorWidget.get());
            QVERIFY(line && line->validator());
            // Invalid means that the line edit does not even let the character be typed, so these
            // names cannot reach the database from the table.
            for (QString typed : {QStringLiteral("a|b"), QStringLiteral("a,b"), QStringLiteral("a\nb")}) {
                int at = 0;
                QCOMPARE(line->validator()->validate(typed, at), QValidator::Invalid);
            }
            QString fine = QStringLiteral("Смена 2");
            int at = 0;
            QCOMPARE(line->validator()->validate(fine, at), QValidator::Acceptable);
        }

        // Leaving the tab drops the models; coming back reads the database again.
        ui->mainTabs->setCurrentWidget(ui->tabEditor);
        // The models are gone after leaving the tab, so code outside it has to expect null here.
        QVERIFY(!editor->nbGroupsModel);
        // The window was closed further up and has to be shown again before the tab is opened.
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        ui->mainTabs->setCurrentWidget(ui->tabNotebook);
        QCOMPARE(editor->nbGroupsModel->rowCount(), 1);
        // Reading the tables again does not restore the selection, so the record part is off once
        // more.
        QVERIFY(!ui->gbNB->isEnabled());
    }

    // Expected items are written as "+" or "-" for checked or unchecked, then the text, then "="
    // and the stored number for the checked ones.
    void codecList_data()
    {
        QTest::addColumn<QString>("payloads");
        QTest::addColumn<QStringList>("items");
        // Standard types that none of the rows selects. They follow at the end in this order,
        // unchecked.
        const QStringList standardRest{"-PCM 8 кГц", "-PCM 16 кГц", "-PCM 48 кГц", "-Telephone Event", "-R2S"};
        // From "8,0,x,8,200" come 8 as a-Law and 0 as u-Law in stored order. The x is no number
        // and the second 8 is a repeat, so both are dropped; 200 has no name and is shown by its
        // number.
        QTest::newRow("skips and duplicates")
            << "8,0,x,8,200"
            << QStringList{"+G.711 a-Law=8", "+G.711 u-Law=0", "+Payload type 200=200"} + standardRest;
        // With nothing stored the standard order shows, u-Law before a-Law, whereas stored entries
        // keep the order they were stored in.
        QTest::newRow("empty") << ""
                               << QStringList{"-G.711 u-Law", "-G.711 a-Law"} + standardRest;
        // 264 is 256 + 8, so its low 8 bits name a-Law while 264 itself is kept as data. The 8
        // after it means the same codec and is dropped, and u-Law stays unchecked.
        QTest::newRow("low 8 bits name, whole number kept")
            << "264,8" << QStringList{"+G.711 a-Law=264", "-G.711 u-Law"} + standardRest;
    }

    // The codec list: checked entries in stored order, then the standard types unchecked.
    void codecList()
    {
        QFETCH(QString, payloads);
        QFETCH(QStringList, items);
        auto editor = makeEditor(nullptr, 1);
        editor->fillCodecList(payloads);
        QStringList shown;
        for (int i = 0; i < editor->ui->lwCodecsDefault->count(); ++i) {
            QListWidgetItem* item = editor->ui->lwCodecsDefault->item(i);
            // Puts the check state, the text and the number into one string, so a single list
            // comparison covers them together with the order.
            QString text = (item->checkState() == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-")) + item->text();
            if (item->checkState() == Qt::Checked)
                text += QLatin1Char('=') + item->data(Qt::UserRole).toString();
            shown << text;
        }
        QCOMPARE(shown, items);
    }

    // Position settings: loaded from the database, written back only where changed.
    void systemSettings()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int host = site.pos.hostId;
        QString e;
        // 13 is 5 + 8: the level 5 appears in the number field and the 8 as the checked box beside
        // it.
        QVERIFY2(db.dbSetElementSetting(host, QStringLiteral("LOG_LEVEL"), 13, e), qPrintable(e));
        QVERIFY2(db.dbSetElementSetting(host, QStringLiteral("PAYLOADS_AUDIO"), QStringLiteral("8,0"), e), qPrintable(e));
        auto editor = makeEditor(&db, host);
        Ui::TerminalEditor* ui = editor->ui;
        QCOMPARE(ui->edLOG_LEVEL->value(), 5);
        QVERIFY(ui->cbLOG_LEVEL->isChecked());
        // The position has a list of its own, "8,0", so the box for the system's list is off and
        // a-Law, number 8, comes first.
        QVERIFY(!ui->cbCodecsSystem->isChecked());
        QCOMPARE(ui->lwCodecsDefault->item(0)->text(), QStringLiteral("G.711 a-Law"));
        QCOMPARE(ui->edIPAddress->text(), QStringLiteral("10.1.1.21"));
        QCOMPARE(ui->edDeviceID->text(), QString::number(host));
        // No MAC entries: only the editable additional-addresses row.
        QCOMPARE(ui->tbMACs->rowCount(), 1);
        QCOMPARE(ui->tbMACs->item(0, 0)->text(), QStringLiteral("Дополнительные адреса"));
        QVERIFY(ui->tbMACs->item(0, 1)->flags() & Qt::ItemIsEditable);
        // Filling the fields must not count as an edit, or each freshly opened editor would ask to
        // be saved.
        QVERIFY(!editor->mainSettingsChanged(true));
        // An edited additional address marks the main settings; the loaded text clears the mark.
        for (int round = 0; round < 2; ++round) {
            // Two rounds show that the mark follows the comparison with the loaded text in both
            // directions and does not wear out after the first change.
            ui->tbMACs->item(0, 1)->setText(QStringLiteral("00:11:22:33:44:55"));
            QTRY_VERIFY(ui->btSaveMainSettings->property("changed").toBool());
            ui->tbMACs->item(0, 1)->setText(QString());
            QTRY_VERIFY(!ui->btSaveMainSettings->property("changed").toBool());
        }

        // The placeholder is a column name, which cannot be passed as a query parameter; the host
        // id is.
        const QString setting = QStringLiteral("select %1 from tb_se_settings where host_id = ?");
        // Only the address: stored, "Изменения сохранены", no new version.
        const int versions = CguiDbTest::value(db, QStringLiteral("select count(*) from tb_ui_conf")).toInt();
        ui->edIPAddress->setText(QStringLiteral("10.1.1.77"));
        {
            BoxRecorder boxes;
            editor->on_btSaveMainSettings_clicked();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Изменения сохранены")});
        }
        QString error;
        // Read from the database again, since the box alone does not prove that the address was
        // stored.
        QCOMPARE(db.dbGetHostIp(host, error), QStringLiteral("10.1.1.77"));
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select count(*) from tb_ui_conf")).toInt(), versions);

        // A "|" in the name would move the fields of the position's action records: refused
        // before anything is stored, the address typed with it too.
        const QString storedName = CguiDbTest::value(db, QStringLiteral("select se_desc from tb_sys_elements where host_id = ?"), {host}).toString();
        // A bar in the name is typed together with a valid new address, to see whether the refusal
        // also holds the address back.
        ui->edDescription->setPlainText(QStringLiteral("Пульт|2"));
        ui->edIPAddress->setText(QStringLiteral("10.1.1.78"));
        {
            BoxRecorder boxes;
            editor->on_btSaveMainSettings_clicked();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Название не может содержать символы \"|\", \",\" и \"-->\".")});
        }
        // Still the address saved before, so the name is checked ahead of the first write.
        QCOMPARE(db.dbGetHostIp(host, error), QStringLiteral("10.1.1.77"));
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select se_desc from tb_sys_elements where host_id = ?"), {host}).toString(),
                 storedName);
        // Both fields go back to the stored values. Otherwise the saves below would be refused or
        // would store more than the log level and the codecs.
        ui->edDescription->setPlainText(storedName);
        ui->edIPAddress->setText(QStringLiteral("10.1.1.77"));

        // Level 3 without the flag, codecs back to the system's list: stored, then the form is saved.
        ui->edLOG_LEVEL->setValue(3);
        // Without the box nothing is added to the level, so 3 is stored as 3.
        ui->cbLOG_LEVEL->setChecked(false);
        ui->cbCodecsSystem->setChecked(true);
        {
            BoxRecorder boxes;
            editor->on_btSaveMainSettings_clicked();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Новая версия конфигурации сохранена")});
        }
        QCOMPARE(CguiDbTest::value(db, setting.arg(QStringLiteral("log_level")), {host}).toInt(), 3);
        // Using the system's list is stored as NULL.
        QVERIFY(CguiDbTest::value(db, setting.arg(QStringLiteral("payloads_audio")), {host}).isNull());
        QVERIFY(!editor->mainSettingsChanged(true));
        ui->edLOG_LEVEL->setValue(5);
        ui->cbLOG_LEVEL->setChecked(true);
        {
            BoxRecorder boxes;
            editor->on_btSaveMainSettings_clicked();
        }
        // The level 5 and the box's 8 are put together again: 5 + 8 = 13, the value the test began
        // with.
        QCOMPARE(CguiDbTest::value(db, setting.arg(QStringLiteral("log_level")), {host}).toInt(), 13);

        // An own list with nothing checked is an empty list, not the system's (NULL).
        ui->cbCodecsSystem->setChecked(false);
        for (int i = 0; i < ui->lwCodecsDefault->count(); ++i)
            ui->lwCodecsDefault->item(i)->setCheckState(Qt::Unchecked);
        {
            BoxRecorder boxes;
            editor->on_btSaveMainSettings_clicked();
        }
        const QVariant none = CguiDbTest::value(db, setting.arg(QStringLiteral("payloads_audio")), {host});
        // NULL and an empty text both become an empty QString, so the text comparison below cannot
        // tell them apart; this check does.
        QVERIFY(!none.isNull());
        QCOMPARE(none.toString(), QString());
        QVERIFY(!ui->cbCodecsSystem->isChecked());
    }

    void forwardAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("forward");
        QTest::newRow("standard port cut") << "10.0.0.3" << "5060" << "sip:3@10.0.0.3";
        QTest::newRow("other port kept") << "10.0.0.3" << "5070" << "sip:3@10.0.0.3:5070";
        // A name without a dot has no last number to take, so it is returned as it is and the port
        // is not used.
        QTest::newRow("no dot") << "gateway" << "5060" << "gateway";
    }

    void forwardAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        // QTEST compares the result with the column "forward" of the current row.
        QTEST(TerminalEditor::forwardAddress(address, port), "forward");
    }

    // Forwarding choosers: other positions' endpoints between "Переадресация отключена" and
    // "Внешний абонент"; the text field shows only for the external entry.
    void forwardTargets()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        {
            // No other position exists yet, so the chooser has just its two fixed entries.
            auto lonely = makeEditor(&db, site.pos.hostId);
            QComboBox* chooser = lonely->ui->cbAutoReferBusyAddress;
            QCOMPARE(chooser->count(), 2);
            QCOMPARE(chooser->itemText(0), QStringLiteral("Переадресация отключена"));
            QCOMPARE(chooser->itemText(1), QStringLiteral("Внешний абонент"));
            // The stored form names no target: the "general" reader selects the entry whose data is
            // that empty text, forwarding off, and the field stays hidden.
            QCOMPARE(chooser->currentIndex(), 0);
            QVERIFY(lonely->ui->edAutoReferBusyAddress->isHidden());
        }
        QString e;
        const TerminalEditorFixture::Position other =
            TerminalEditorFixture::create(db, &e, QStringLiteral("10.1.1.3"), QByteArray());
        QVERIFY2(other.hostId > 0, qPrintable(e));
        clearEndpoints(db, other.hostId);
        QVERIFY(addEndpoint(db, other.hostId, 5060, QStringLiteral("Other"), QStringLiteral("10.1.1.3")) > 0);
        QVERIFY(addEndpoint(db, site.pos.hostId, 5060, QStringLiteral("Own")) > 0);
        auto editor = makeEditor(&db, site.pos.hostId);
        QComboBox* chooser = editor->ui->cbAutoReferNoAnswerAddress;
        QLineEdit* field = editor->ui->edAutoReferNoAnswerAddress;
        // Forwarding off, the other position's endpoint and the external entry make three. The
        // position's own endpoint, added above, is not offered.
        QCOMPARE(chooser->count(), 3);
        QCOMPARE(chooser->itemData(1).toString(), QStringLiteral("sip:3@10.1.1.3"));
        // A typed external address is put in first, to show that choosing an entry replaces it.
        field->setText(QStringLiteral("sip:77@10.9.9.9"));
        chooser->setCurrentIndex(1);
        QCOMPARE(field->text(), QStringLiteral("sip:3@10.1.1.3"));
        // isHidden() asks for the field's own state. isVisible() would be false in any case, as
        // the editor window is not shown in this test.
        QVERIFY(field->isHidden());
        chooser->setCurrentIndex(0);
        QCOMPARE(field->text(), QString());
        QVERIFY(field->isHidden());
        editor->selectForwardTarget(chooser, QStringLiteral("sip:3@10.1.1.3"));
        QCOMPARE(chooser->currentIndex(), 1);
        // An address that belongs to no entry selects the last one, the external subscriber, and
        // its text field appears.
        editor->selectForwardTarget(chooser, QStringLiteral("sip:5@10.2.2.2"));
        QCOMPARE(chooser->currentIndex(), 2);
        QVERIFY(!field->isHidden());
    }

    // The called-address table: rows from the button's lists, in-place classification, adding.
    void addressTable()
    {
        auto editor = makeEditor(nullptr, 1);
        editor->ui->mainTabs->setCurrentWidget(editor->ui->tabEditor); // a new form gets its first panel there
        QVERIFY(editor->loadConfiguration(-1));
        // Filled by hand, as there is no database to read the agents and identities from.
        editor->agentNames = {{7, QStringLiteral("Диспетчер")}, {9, QStringLiteral("Старший")}};
        editor->terminalAons = {{5, AonRecord{5, QStringLiteral("Город"), QStringLiteral("sip:5@10.0.0.5")}}};
        QTableWidget* table = editor->ui->tableAddresses;
        // The three texts become an address (kind 0), the agent with id 7 (kind 2) and a resource
        // (kind 1). The single identity 5 is used for all three rows and shown by its name Город.
        editor->populateAddressTable(QStringLiteral("sip:1,a:7,Res1"), QStringLiteral("5"), QString());
        QCOMPARE(table->rowCount(), 3);
        QStringList texts, kinds, aons;
        for (int row = 0; row < 3; ++row) {
            texts << table->item(row, 0)->text();
            kinds << table->item(row, 0)->data(Qt::UserRole + 1).toString();
            aons << table->item(row, 2)->text();
            QCOMPARE(table->item(row, 1)->text(), QString());
        }
        QCOMPARE(texts, (QStringList{"sip:1", "Диспетчер", "Res1"}));
        QCOMPARE(kinds, (QStringList{"0", "2", "1"}));
        QCOMPARE(aons, (QStringList{"Город", "Город", "Город"}));
        QCOMPARE(table->item(1, 0)->data(Qt::UserRole + 2).toInt(), 7);
        // Two identities for three destinations: the third has none.
        editor->populateAddressTable(QStringLiteral("sip:1,sip:2,sip:3"), QStringLiteral("5,x"), QString());
        // An entry that is no known identity is shown as its own text.
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("x"));
        QCOMPARE(table->item(2, 2)->text(), QString());
        editor->populateAddressTable(QString(), QString(), QString());
        QCOMPARE(table->rowCount(), 0);
        // With no rows there is nothing to delete or move.
        QVERIFY(!editor->ui->btAddrDel->isEnabled());
        QVERIFY(!editor->ui->btAddrUp->isEnabled());

        // In place: blanks restore, an agent's name makes an agent row, other text a resource row.
        ZURVButton* button = editor->roleStack()->findChild<ZURVButton*>();
        QVERIFY(button);
        // Set directly instead of by a click in the panel, so that edits in the table have a
        // button to go to.
        editor->selectedButton = button;
        editor->populateAddressTable(QStringLiteral("sip:1,sip:2"), QString(), QString());
        table->item(0, 0)->setText(QStringLiteral("   "));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("sip:1"));
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole + 1).toInt(), 0);
        // The name belongs to agent 9, so the row changes from an address to an agent and takes
        // over the id.
        table->item(0, 0)->setText(QStringLiteral("Старший"));
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole + 1).toInt(), 2);
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole + 2).toInt(), 9);
        table->item(1, 0)->setText(QStringLiteral("Неизвестный"));
        QCOMPARE(table->item(1, 0)->data(Qt::UserRole + 1).toInt(), 1);
        // An agent goes back into the button's list as "a:" and the id, a resource as its plain
        // text.
        QCOMPARE(editor->addressTableLists().value(0), QStringLiteral("a:9,Неизвестный"));
        // Adding a plain address appends "sip:" and selects it; moving and deleting follow.
        editor->ui->btAddrAdd->click();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("sip:"));
        QCOMPARE(table->currentRow(), 2);
        QVERIFY(editor->ui->btAddrUp->isEnabled());
        // The new row is the last one, so it can be moved up but not down.
        QVERIFY(!editor->ui->btAddrDn->isEnabled());
        editor->ui->btAddrUp->click();
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("sip:"));
        // The selection moves with the row, so a second click would move the same row again.
        QCOMPARE(table->currentRow(), 1);
        editor->ui->btAddrDel->click();
        QCOMPARE(table->rowCount(), 2);
        // The row that followed the deleted one takes its place and becomes current.
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(editor->addressTableLists().value(0), QStringLiteral("a:9,Неизвестный"));
    }

    // Cell editors of the identity column and of the SIP tree.
    void itemDelegates()
    {
        // Identity 4 has no name, to see what the list shows in that case.
        const QMap<int, AonRecord> aons{{4, AonRecord{4, QString(), QStringLiteral("sip:4@h")}},
                                        {6, AonRecord{6, QStringLiteral("Шесть"), QStringLiteral("sip:6@h")}}};
        // The delegate is given the map by pointer, so the map must live as long as the delegate.
        Address_AONItemDelegate aonDelegate(&aons);
        QStandardItemModel model(1, 3);
        model.setItem(0, 2, new QStandardItem(QStringLiteral("99")));
        // 99 is not in the map. It stands for an identity that the cell refers to but the list
        // does not offer.
        model.item(0, 2)->setData(99, Qt::UserRole + 4);
        QWidget parent;
        const QModelIndex cell = model.index(0, 2);
        auto* combo = qobject_cast<QComboBox*>(aonDelegate.createEditor(&parent, QStyleOptionViewItem(), cell));
        QVERIFY(combo && combo->isEditable());
        // One empty entry for no identity, then the two known ones.
        QCOMPARE(combo->count(), 3);
        // Without a name the identity is shown by its address.
        QCOMPARE(combo->itemText(1), QStringLiteral("sip:4@h"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Шесть"));
        aonDelegate.setEditorData(combo, cell);
        // An unknown id selects no entry and stays visible as text, so opening and closing the
        // editor does not lose it.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QStringLiteral("99"));
        combo->setCurrentText(QStringLiteral("sip:typed@h"));
        aonDelegate.setModelData(combo, &model, cell);
        // Typed text goes into both roles as it stands, so the cell holds a string here and a
        // number for a known identity.
        QCOMPARE(cell.data(Qt::UserRole + 4).toString(), QStringLiteral("sip:typed@h"));
        QCOMPARE(cell.data().toString(), QStringLiteral("sip:typed@h"));
        // Index 2 is identity 6: its id is stored in Qt::UserRole + 4 and its name is displayed.
        combo->setCurrentIndex(2);
        aonDelegate.setModelData(combo, &model, cell);
        QCOMPARE(cell.data(Qt::UserRole + 4).toInt(), 6);
        QCOMPARE(cell.data().toString(), QStringLiteral("Шесть"));
        combo->setCurrentIndex(0);
        aonDelegate.setModelData(combo, &model, cell);
        // The empty entry leaves no value at all, which differs from an id of 0.
        QVERIFY(!cell.data(Qt::UserRole + 4).isValid());
        QCOMPARE(cell.data().toString(), QString());

        // Resource column: the stored id is chosen; an agent row with its own list opens the
        // list at once; one choice commits and closes once, however often the editor was set.
        const QHash<int, QString> resources{{21, QStringLiteral("Город")}, {22, QStringLiteral("Аэродром")}};
        // Agent 7 may use resource 22, while the table of resources holds 21 and 22.
        const QHash<int, QString> agentLists{{7, QStringLiteral("22")}};
        Address_ResourceItemDelegate resourceDelegate(&resources, &agentLists);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("Диспетчер")));
        // The column beside it decides what is offered: kind 2 in Qt::UserRole + 1 marks an agent,
        // and the next role holds the agent's id.
        model.item(0, 0)->setData(2, Qt::UserRole + 1);
        model.item(0, 0)->setData(7, Qt::UserRole + 2);
        model.setItem(0, 1, new QStandardItem(QStringLiteral("Аэродром")));
        model.item(0, 1)->setData(22, Qt::UserRole + 3);
        // A popup can become visible just when the window it belongs to is shown.
        parent.show();
        auto* resource = qobject_cast<QComboBox*>(
            resourceDelegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
        QVERIFY(resource);
        // The agent's one resource plus one more entry. The row of kind 0 further down has three.
        QCOMPARE(resource->count(), 2);
        QSignalSpy commits(&resourceDelegate, &QAbstractItemDelegate::commitData);
        QList<int> closes;
        connect(&resourceDelegate, &QAbstractItemDelegate::closeEditor,
                [&closes](QWidget*, QAbstractItemDelegate::EndEditHint hint) { closes << int(hint); });
        resourceDelegate.setEditorData(resource, model.index(0, 1));
        QCOMPARE(resource->currentData().toInt(), 22);
        // The list opens after the event loop has run, so its appearance is awaited.
        QTRY_VERIFY(resource->view()->isVisible());
        resource->hidePopup();
        // A view may fill the same editor more than once. Doing so here must not connect the
        // choice a second time.
        resourceDelegate.setEditorData(resource, model.index(0, 1));
        resource->hidePopup();
        emit resource->activated(1);
        // One activation gives one commit and one close although setEditorData ran twice.
        QCOMPARE(commits.size(), 1);
        QCOMPARE(closes, QList<int>{int(QAbstractItemDelegate::NoHint)});
        // A caller row offers every resource, by name.
        model.item(0, 0)->setData(0, Qt::UserRole + 1);
        std::unique_ptr<QWidget> all(resourceDelegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
        auto* allResources = qobject_cast<QComboBox*>(all.get());
        QCOMPARE(allResources->count(), 3);
        // Sorted by name: Аэродром comes before Город although its id 22 is the higher one.
        QCOMPARE(allResources->itemText(1), QStringLiteral("Аэродром"));
        resourceDelegate.setEditorData(allResources, model.index(0, 1));
        // Filling the editor of a row that is no agent does not open its list.
        QVERIFY(!allResources->view()->isVisible());

        SIPEndpointItemDelegate sipDelegate;
        QStandardItemModel tree(1, 8);
        auto* transport = qobject_cast<QComboBox*>(
            sipDelegate.createEditor(&parent, QStyleOptionViewItem(), tree.index(0, 1)));
        QVERIFY(transport && !transport->isEditable());
        auto* items = qobject_cast<QStandardItemModel*>(transport->model());
        // The first transport can be chosen; the other two are listed but switched off, which is
        // done through the items of the combo box's model.
        QVERIFY(items->item(0)->isEnabled());
        QVERIFY(!items->item(1)->isEnabled());
        QVERIFY(!items->item(2)->isEnabled());
        auto* address = qobject_cast<QLineEdit*>(sipDelegate.createEditor(&parent, QStyleOptionViewItem(), tree.index(0, 5)));
        QVERIFY(address && address->validator());
        // 256 is above the range of a part, "10.0.0" has one part too few, and "01" starts with a
        // zero. Unfinished input may be Intermediate, so the check is just that it is not
        // Acceptable.
        for (QString typed : {QStringLiteral("10.0.0.256"), QStringLiteral("10.0.0"), QStringLiteral("10.01.0.1")}) {
            int at = 0;
            QVERIFY2(address->validator()->validate(typed, at) != QValidator::Acceptable, qPrintable(typed));
        }
        QString good = QStringLiteral("10.0.0.255");
        int at = 0;
        QCOMPARE(address->validator()->validate(good, at), QValidator::Acceptable);
    }

    // Toolbar functions show their number as three dark green digits at the right edge; 0 shows none.
    void toolbarFunctionNumbers()
    {
        ToolbarFunctionItemDelegate delegate;
        QStandardItemModel model(2, 1);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("Удержание")));
        // The function's number is read from Qt::UserRole + 2. The two rows have the same text and
        // differ in the number alone, 7 and 0.
        model.item(0, 0)->setData(7, Qt::UserRole + 2);
        model.setItem(1, 0, new QStandardItem(QStringLiteral("Удержание")));
        model.item(1, 0)->setData(0, Qt::UserRole + 2);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 22);
        // Font and pixel size are fixed, because the limits below are given in pixels.
        option.font = QFont(QStringLiteral("DejaVu Sans"));
        option.font.setPixelSize(12);
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)).height(), 22);
        // Paints one row on a white image and returns the x positions that hold a dark green
        // pixel, from left to right. The break after the first hit in a column keeps an x from
        // being listed twice.
        auto greenColumns = [&](int row) {
            QImage image(300, 22, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(row, 0));
            // Ends the painting before the image is read, so that nothing is still pending.
            painter.end();
            QList<int> columns;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    // Green must be more than double both red and blue. White, black and the grey
                    // edges of smoothed text have equal parts and fail this, so the item's own
                    // text does not count.
                    if (c.green() > 60 && c.red() < c.green() / 2 && c.blue() < c.green() / 2) {
                        columns << x;
                        break;
                    }
                }
            return columns;
        };
        const QList<int> seven = greenColumns(0);
        QVERIFY(!seven.isEmpty());
        // The image is 300 pixels wide, so the digits have to end between 3 and 15 pixels from its
        // right edge.
        QVERIFY2(seven.last() <= 297 && seven.last() >= 285, qPrintable(QString::number(seven.last())));
        // "007" is three digits wide, not one.
        QVERIFY2(seven.last() - seven.first() > 16, qPrintable(QString::number(seven.last() - seven.first())));
        QVERIFY(greenColumns(1).isEmpty());
    }

    // The dialogs of the SIP tab: a registration's password reaches the database but no log
    // line; a cancelled dialog sets no mark; a route dialog without change writes nothing.
    void sipDialogs()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int endpoint = addEndpoint(db, site.pos.hostId, 5060, QStringLiteral("Main"));
        QVERIFY(endpoint > 0);
        // Stored before the editor is made, so that its route tree has a row to open.
        QVERIFY(db.dbExecute(QStringLiteral("insert into tb_outer_gw (outer_gw_id, gw_name, gw_dialstring, gw_desc, "
                                            "gw_callerid) values (2, 'City', '9XXXXXXX', 'PSTN', '4951234567')")));
        auto editor = makeEditor(&db, site.pos.hostId);
        QTreeWidget* tree = editor->ui->treeSips;
        QStringList log;
        // Connected after the editor has been built, so the list starts with the actions of the
        // dialogs.
        connect(&db, &ZURVDatabase::LogMsg, this, [&log](const QString& line) { log << line; });

        // Arms the answer for the next modal dialog. It has to be called before the slot that
        // opens the dialog, because the slot does not return until the dialog is closed.
        auto answer = [](std::function<void(QDialog*)> fill) {
            CguiDbTest::onModal(qApp, [fill](QWidget* w) { fill(static_cast<QDialog*>(w)); });
        };
        tree->setCurrentItem(tree->topLevelItem(0));
        answer([](QDialog* d) { d->reject(); });
        editor->on_btEndpRegAdd_clicked();
        QVERIFY(!editor->databaseChanged());

        answer([](QDialog* d) {
            // Finds the fields by their object names in the form, so renaming them there means
            // renaming them here.
            d->findChild<QLineEdit*>(QStringLiteral("edRegDesc"))->setText(QStringLiteral("Reg B"));
            d->findChild<QLineEdit*>(QStringLiteral("edPasswd"))->setText(QStringLiteral("s3cr3t-pw"));
            d->findChild<QLineEdit*>(QStringLiteral("edRegAddress"))->setText(QStringLiteral("10.0.0.9"));
            d->accept();
        });
        editor->on_btEndpRegAdd_clicked();
        QVERIFY(editor->databaseChanged());
        QCOMPARE(CguiDbTest::value(db, QStringLiteral("select reg_password from tb_terminal_sip_regs where endp_channel_id = ?"),
                                   {endpoint})
                     .toString(),
                 QStringLiteral("s3cr3t-pw"));
        // With an empty log the loop below would check nothing and still pass.
        QVERIFY(!log.isEmpty());
        for (const QString& line : log)
            QVERIFY2(!line.contains(QStringLiteral("s3cr3t-pw")), qPrintable(line));
        QTreeWidgetItem* registration = tree->topLevelItem(0)->child(0)->child(0);
        QCOMPARE(registration->text(0), QStringLiteral("Reg B"));
        QVERIFY(!registration->toolTip(0).contains(QStringLiteral("s3cr3t-pw")));

        // A subscription through its dialog; a second one with the same contact stays single.
        editor->setDatabaseChanged(false);
        // The same dialog is filled in twice with the same contact. The hook answers one dialog,
        // so it is armed again in each round.
        for (int i = 0; i < 2; ++i) {
            tree->setCurrentItem(tree->topLevelItem(0));
            answer([](QDialog* d) {
                d->findChild<QLineEdit*>(QStringLiteral("edSubAddress"))->setText(QStringLiteral("sip:7@10.0.0.7"));
                d->accept();
            });
            editor->on_btAddSubscribe_clicked();
        }
        QVERIFY(editor->databaseChanged());
        QCOMPARE(childTexts(tree->topLevelItem(0)->child(1)), QStringList{QStringLiteral("presence:3600:sip:7@10.0.0.7")});

        // Routes: unchanged → nothing stored; a new caller id → stored with a new version.
        QTreeWidget* routes = editor->ui->treeSIPRoutes;
        QCOMPARE(routes->topLevelItemCount(), 1);
        const int version = editor->configVersions.value(1);
        const QString versions = QStringLiteral("select count(*) from tb_ui_conf");
        const int stored = CguiDbTest::value(db, versions).toInt();
        routes->setCurrentItem(routes->topLevelItem(0));
        // Accepted with OK but without an edit: the slot compares the values and stores nothing.
        answer([](QDialog* d) { d->accept(); });
        editor->on_treeSIPRoutes_doubleClicked(QModelIndex());
        QCOMPARE(CguiDbTest::value(db, versions).toInt(), stored);
        answer([](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("edAON"))->setText(QStringLiteral("4957654321"));
            d->findChild<QCheckBox*>(QStringLiteral("cbEnabledRoute"))->setChecked(true);
            d->accept();
        });
        {
            // Unlike a save of the form by hand, this one creates its version without a message.
            BoxRecorder boxes;
            editor->on_treeSIPRoutes_doubleClicked(QModelIndex());
            QCOMPARE(boxes.texts, QStringList());
        }
        QVERIFY(editor->configVersions.value(1) != version);
        QCOMPARE(routes->topLevelItem(0)->text(3), QStringLiteral("4957654321"));
        QCOMPARE(routes->topLevelItem(0)->text(4), QStringLiteral("да"));
    }

    // The pin shows the stored protection; a stored version opened through the chooser counts
    // as unsaved even when it is the current one.
    void protectionAndOpening()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        auto editor = makeEditor(&db, site.pos.hostId);
        QVERIFY(!editor->ui->btEditorProtectUI->isChecked());
        editor->ui->btEditorProtectUI->click();
        QVERIFY(editor->ui->btEditorProtectUI->isChecked());
        QString e;
        // Asks the database as well, because the pin's look alone does not show that the state was
        // stored.
        QCOMPARE(db.dbGetUIVersionProtection(uint(site.pos.version), e), 1);
        editor->ui->btEditorProtectUI->click();
        QCOMPARE(db.dbGetUIVersionProtection(uint(site.pos.version), e), 0);
        QVERIFY(!editor->ui->btEditorProtectUI->isChecked());

        QVERIFY(!editor->uiForcedChanged);
        QTimer chooser;
        // Picks the row by the version in Qt::UserRole and presses OK. It chooses the version that
        // is loaded already, which is the case under test.
        connect(&chooser, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<UIConfSelectorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* tree = dialog->findChild<QTreeWidget*>();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == site.pos.version)
                    tree->setCurrentItem(tree->topLevelItem(i));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        chooser.start(5);
        editor->on_btEditorLoadUiVersion_clicked();
        chooser.stop();
        QCOMPARE(editor->configVersions.value(1), site.pos.version);
        QVERIFY(editor->uiForcedChanged);
        // Carries the forced mark over to the save button. It is called directly, so the next
        // check need not wait.
        editor->checkUIChanges();
        QVERIFY(editor->ui->btEditorFileSave->property("changed").toBool());
    }

    // Endpoints that cannot be read leave the widgets' bindings alone (no blanket rebinding).
    void unreadableEndpoints()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        Site site;
        QVERIFY(makeSite(site));
        ZURVDatabase& db = *site.db;
        const int endpoint = addEndpoint(db, site.pos.hostId, 5060, QStringLiteral("Main"));
        QVERIFY(endpoint > 0);
        QVERIFY(db.dbExecute(QStringLiteral("create exception ex_no_endpoints 'endpoints unavailable'")));
        // Keeps the parameter and the columns of the procedure, so the editor's query is still
        // valid and fails when it runs. The endpoint was added before, while the list was
        // readable.
        QVERIFY(db.dbExecute(QStringLiteral(
            "create or alter procedure get_sip_endpoints (host_id integer) returns (channel_id integer, "
            "channel_desc varchar(128), transporttype varchar(10), host_sip_ip varchar(64), port integer, "
            "urischeme varchar(10), mediaaddress varchar(64), mediaports varchar(128), capacity integer) "
            "as begin exception ex_no_endpoints; suspend; end")));
        auto editor = makeEditor(&db, site.pos.hostId);
        // An unreadable list looks like an empty one in the tree; sipEndpointsRead, checked below,
        // is what tells the two apart.
        QCOMPARE(editor->ui->treeSips->topLevelItemCount(), 0);
        ZURVButton* button = editor->ui->guiContainer->findChild<ZURVButton*>();
        QVERIFY(button);
        button->setChannelID(uint(endpoint));
        // Confirms the binding first, so that the last check compares with a value known to have
        // been set.
        QCOMPARE(button->channelID(), uint(endpoint));
        QVERIFY(!editor->sipEndpointsRead);
        // With the endpoint absent from the tree its channel looks unknown. The check must not
        // replace it while the list could not be read.
        editor->validateWidgetChannels();
        QCOMPARE(button->channelID(), uint(endpoint));
    }
};

// The test class is declared in this source file, so the moc output for Q_OBJECT has to be
// included after it.
ZEDI_TEST_MAIN(TerminalEditorSipTest)
#include "tst_terminaleditorsip.moc"
