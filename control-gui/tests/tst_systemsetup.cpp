/*
 * Drives the system setup dialog page by page, and the create element dialog, by clicks and keys,
 * then compares the widgets with what SQL reads back. init() gives each test a fresh patched
 * database with three terminals and resets the program's global settings; a test sets role, flags
 * and rows before it constructs the dialog, which reads them then. Modal dialogs are answered by
 * handlers registered with onModal() before the click that opens them. What a dialog reports on
 * closing is read from its properties in the destroyed signal, or through a real main window.
 */
#include "appstate.h"
#include "testsupport/timeoutscale.h"
#include "cguidbtestutil.h"
#include "cguitestsupport.h"
#include "tooltipproxystyle.h"
#include "createsyselementdialog.h"
#include "fbtestsupport.h"
#include "getparamsdialog.h"
#include "mainwindow.h"
#include "resourceseditor.h"
#include "voicepcmfile.h"
#include "voiceselectdialog.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "faketerminalpeer.h"
#include "mainwindowform.h"
#include "rawprinter.h"
#include "zurvcontrolconfig.h"
#include "toolwindowfactory.h"
#include "setuphelpers.h"
#include "systemsetupdialog.h"
#include "systemsetupform.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QAudioDeviceInfo>
#include <QComboBox>
#include <QProcess>
#include <QScopeGuard>
#include <QCheckBox>
#include <QTabBar>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QColorDialog>
#include <QToolButton>
#include <QTreeWidget>
#include <QScrollArea>
#include <QAccessible>
#include <QtTest>
#include "testsupport/testmain.h"

#include <climits>
#include <functional>
#include <memory>

// Stands for the main window: receives the change report while the dialog is destroyed.
class FakeMainWindow : public QWidget
{
    Q_OBJECT
public:
    // A flat list: one report adds two entries, so a single report compares with a list of two
    // values. An entry is invalid when the dialog never set that property.
    QVariantList reports; // "vertrig" and "hostschanged" per report
public slots:
    // The dialog cannot know this class, so it finds the slot by name: name and signature have to
    // stay. When destroyed arrives, the dialog part of the object is already gone and just the
    // QObject is left, so the results are read as properties and not through a cast.
    void editorDestroyed(QObject* editor)
    {
        reports << editor->property("vertrig") << editor->property("hostschanged");
    }
};

// The system setup dialog's pages and the create element dialog on a patched database.
class TestSystemSetup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the running test's database. The number from m_copy makes it new each time, so a
    // test never opens a file that an earlier one still holds.
    QString m_file;
    int m_copy = 0;
    std::unique_ptr<ZURVDatabase> m_db;
    // Records the log messages of m_db. Declared after the connection, so it is destroyed before
    // it, the order cleanup() also follows.
    std::unique_ptr<QSignalSpy> m_log;
    // In the order the boxes appeared, which is why tests address them by index. Dialogs that are
    // no message boxes add nothing.
    QStringList m_seen; // texts of the message boxes answered
    // The host ids of "Пульт Б", "Пульт А" and "Пульт В", in this order. The names are out of
    // order on purpose: a list sorted by name shows index 1, then 0, then 2, which tells it from
    // one in creation order.
    int m_term[3] = {};

    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        return CguiDbTest::value(*m_db, sql, values);
    }
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        return CguiDbTest::column(*m_db, sql, values);
    }
    // Prints the statement with its error before returning false, since a failed QVERIFY(run(...))
    // would otherwise not tell why the database refused it.
    bool run(const QString& sql, const QVariantList& values = {})
    {
        QString e;
        const bool ok = m_db->dbExecuteInTransaction(sql, values, e);
        if (!ok)
            qWarning() << sql << e;
        return ok;
    }
    // Answers the next modal dialog; message box texts are noted.
    void onModal(std::function<void(QWidget*)> handler)
    {
        // The text is noted before the handler runs, so a handler may already look at it. A
        // handler that expects a further box registers the next one itself, which is how chains
        // such as question and then error are answered.
        CguiDbTest::onModal(this, [this, handler](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_seen << box->text();
            handler(modal);
        });
    }
    // The program's settings paths as the test found them, put back when the guard ends.
    static auto keepProgramPaths()
    {
        // The positions here have to match the indexes in the guard below; a path added to the
        // list needs a line there too.
        const QStringList saved{mainConfigFile, dbConfigFile, geoConfigFile, extToolsConfigFile, tmpDir};
        // The guard holds its own copy of the paths. The caller has to keep the returned object in
        // a named variable: a discarded one would end at once and restore the paths before the
        // test has begun. The feature flags are emptied rather than restored, which is the state
        // init() starts from.
        return qScopeGuard([saved] {
            mainConfigFile = saved[0];
            dbConfigFile = saved[1];
            geoConfigFile = saved[2];
            extToolsConfigFile = saved[3];
            tmpDir = saved[4];
            featureSettings.clear();
        });
    }

    // Ends the box without looking for a button, for messages that merely inform. The cast is
    // unchecked, so it fits modals that are dialogs.
    static void closeBox(QWidget* box)
    {
        static_cast<QDialog*>(box)->done(QMessageBox::Ok);
    }
    // Compares the button's whole text. Without a match nothing is clicked and the box stays open.
    // After a click the loop is left at once, because the click may end the dialog that owns the
    // remaining buttons.
    static void answer(QWidget* box, const QString& text)
    {
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->text() == text) {
                b->click();
                return;
            }
    }
    QStringList logText() const
    {
        QStringList out;
        for (const QList<QVariant>& call : *m_log)
            out << call.value(0).toString();
        return out;
    }
    static QStringList pageTitles(SystemSetupDialog& d)
    {
        QStringList out;
        for (int i = 0; i < d.form()->listTabs->count(); ++i)
            out << d.form()->listTabs->item(i)->text();
        return out;
    }
    // Searches the whole tree, since users are not necessarily top-level items, and compares
    // exactly with letter case, which technicianNotListed() needs to tell two spellings apart.
    // Returns null for a user that is not shown.
    static QTreeWidgetItem* userItem(SystemSetupDialog& d, const QString& name)
    {
        const auto found = d.form()->treeUsers->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Profiles "База 0" .. of hosts 10.0.0.0 ..., each with a file, user and password "pw<n>".
    void writeProfiles(int count)
    {
        QSettings f(dbConfigFile, QSettings::IniFormat);
        for (int i = 0; i < count; ++i) {
            // The first profile's group has no number: 0 gives "DB", 1 gives "DB1", 2 gives "DB2".
            // The program's own file is read and written in the same form, see profileList().
            f.beginGroup(i ? QStringLiteral("DB%1").arg(i) : QStringLiteral("DB"));
            f.setValue("title", QStringLiteral("База %1").arg(i));
            f.setValue("host", QStringLiteral("10.0.0.%1").arg(i));
            f.setValue("file", "/db/z.fdb");
            f.setValue("user", "SYSDBA");
            f.setValue("pwd", QStringLiteral("pw%1").arg(i));
            f.endGroup();
        }
    }
    // Clicks the row of the list with exactly this text, where the user sees it.
    static void clickRow(QListWidget* list, const QString& text)
    {
        // A failed check in here leaves this helper, not the test that called it; the test is
        // marked as failed but runs on.
        const auto found = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(text));
        // A row outside the visible part has its rectangle outside the viewport, and the click
        // would miss it; hence the scrolling first.
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        QCOMPARE(list->currentItem(), found.first());
    }
    // Matches by the beginning of the text and takes the first hit, so a prefix given here has to
    // be unique in its list. Returns null when there is none.
    static QListWidgetItem* listItem(QListWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchStartsWith);
        return found.isEmpty() ? nullptr : found.first();
    }

private slots:
    void initTestCase()
    {
        QString reason;
        // Without the embedded database engine none of these tests can run, so all of them are
        // skipped with the reason.
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        // Resources built into a static library are dropped by the linker unless something refers
        // to them; these calls register them by hand. They give the dialog its pictures.
        Q_INIT_RESOURCE(controlgui);
        Q_INIT_RESOURCE(scheme);
        // These two paths are the same for all tests and are set once. The main and the profile
        // settings files are set in init(), because tests redirect or fill them.
        geoConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("geo.conf"));
        tmpDir = QDir(m_dir.path()).filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmpDir);
        applicationTitle = QStringLiteral("ЗУРВ RAVA");
        // The program's own style, as start-up installs it.
        qApp->setStyle(new TooltipProxyStyle(qApp->style()));
    }

    void init()
    {
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("ss-%1.fdb").arg(++m_copy));
        // Returns an error text, empty on success, so a failure is reported with its reason.
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // Arguments are address, element type and name. Types 1 and 16 are both terminals; tests
        // use the one of type 16 where the two kinds have to behave alike. The addresses matter
        // too: createElement() expects the first to be taken.
        m_term[0] = value("select host_id from add_sys_element('10.1.1.21', 1, 'Пульт Б')").toInt();
        m_term[1] = value("select host_id from add_sys_element('10.1.1.22', 16, 'Пульт А')").toInt();
        m_term[2] = value("select host_id from add_sys_element('10.1.1.23', 1, 'Пульт В')").toInt();
        QVERIFY(m_term[0] > 0 && m_term[1] > 0 && m_term[2] > 0);
        dbConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("control-gui_db.conf"));
        QFile::remove(dbConfigFile);
        // Each test starts from no program settings, whichever tests ran before it.
        mainConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("control-gui.conf"));
        QFile::remove(mainConfigFile);
        featureSettings.clear();
        // User 0 with role 1, the administrator. Tests about rights change these before they
        // construct a dialog.
        currentUserId = 0;
        currentUserRole = 1;
        currentUserName = QStringLiteral("root");
        // Created after the elements above, so the statements of the set-up are not in the log a
        // test examines.
        m_log = std::make_unique<QSignalSpy>(m_db.get(), &ZURVDatabase::LogMsg);
        m_seen.clear();
    }

    void cleanup()
    {
        // The order matters: the spy refers to the connection, and the connection holds the
        // database file open until it is gone, so the file is removed last.
        m_log.reset();
        m_db.reset();
        QFile::remove(m_file);
    }

    // The page list follows the role and the feature flags; choosing a row shows its page.
    void pages_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QStringList>("titles");
        // Each of the four flags adds one page: the administrator has ten pages with all of them
        // and six with none.
        const QStringList all{"ShowReserves", "ShowOperatorFeatures", "ShowDBList", "ShowSao"};
        const QString options = "Настройки RAVA", monitoring = "Мониторинг", users = "Пользователи RAVA", gateways = "Внешние шлюзы", alarms = "Аварийное Оповещение",
                      emergency = "Аварийное Меню", misc = "Разное", list = "Список БД";
        QTest::newRow("admin, all flags") << 1 << all
                                          << QStringList{options, users, monitoring, gateways, alarms, emergency, "Операторы Терминалов",
                                                         "Резервирование Терминалов", misc, list};
        // ShowBranding adds no page; it changes the names of the operator and the reserve page.
        QTest::newRow("admin, branding") << 1 << (QStringList(all) << "ShowBranding")
                                         << QStringList{options, users, monitoring, gateways, alarms, emergency, "Операторы ВЕЛК",
                                                        "Резервирование ВЕЛК", misc, list};
        // The engineer lacks the users page and, even with its flag set, the operators page: eight
        // pages instead of ten.
        QTest::newRow("engineer, all flags")
            << 2 << all << QStringList{options, monitoring, gateways, alarms, emergency, "Резервирование Терминалов", misc, list};
        QTest::newRow("admin, no flags") << 1 << QStringList() << QStringList{options, users, monitoring, gateways, emergency, misc};
        QTest::newRow("engineer, no flags") << 2 << QStringList() << QStringList{options, monitoring, gateways, emergency, misc};
    }
    void pages()
    {
        QFETCH(int, role);
        QFETCH(QStringList, flags);
        QFETCH(QStringList, titles);
        // Role and flags are set before the construction because the dialog builds its pages then;
        // a later change would not show.
        currentUserRole = role;
        for (const QString& f : flags)
            featureSettings.insert(f, true);
        SystemSetupDialog d(m_db.get());
        QCOMPARE(pageTitles(d), titles);
        // One tab for each list row in the same order, so a row number can serve as a tab index.
        // Since the tab bar is hidden, the list is the user's way between the pages.
        QCOMPARE(d.form()->tabsMain->count(), titles.size());
        QCOMPARE(d.windowTitle(), QStringLiteral("ЗУРВ RAVA - основные системные настройки"));
        QVERIFY(d.form()->tabsMain->tabBar()->isHidden());
        QCOMPARE(d.form()->buttonBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Закрыть"));
        // The first title arrives with an event posted during construction, so it has to be waited
        // for. After the row change further down it is there at once.
        QTRY_COMPARE(d.form()->lPageTitle->text(), titles.first());
        const int last = titles.size() - 1;
        d.form()->listTabs->setCurrentRow(last);
        QCOMPARE(d.form()->tabsMain->currentIndex(), last);
        QCOMPARE(d.form()->lPageTitle->text(), titles.last());
        // From code: the list follows without its selection signal.
        QSignalSpy listSignal(d.form()->listTabs, &QListWidget::itemSelectionChanged);
        // The reverse direction: choosing a tab from code moves the list row too, but without the
        // list's selection signal, which would otherwise answer with another page change.
        d.form()->tabsMain->setCurrentIndex(0);
        QCOMPARE(d.form()->listTabs->currentRow(), 0);
        QCOMPARE(listSignal.count(), 0);
    }

    // Scripts and older forms address the dialog's slots by meta-object index: the signal first,
    // then the 41 slots in their fixed order.
    void slotIndexes()
    {
        const QMetaObject& mo = SystemSetupDialog::staticMetaObject;
        QStringList methods;
        // Starts at the methodOffset, so inherited methods are left out and the loop sees the
        // dialog's own in moc's order, signals before slots.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            methods << QString::fromLatin1(mo.method(i).methodSignature());
        const QStringList expected{
            "currentUsernameChanged()", "intAccept()", "treeGws_ItemSelectionChanged()",
            "outerGwItemChanged(QTreeWidgetItem*,int)", "on_btOuterGwAdd_clicked()", "on_btOuterGwDel_clicked()",
            "userItemChanged(QTreeWidgetItem*,int)", "treeUsers_ItemSelectionChanged()", "usersOption_Clicked(bool)",
            "usersOption_textEdited(QString)", "on_acAddUser()", "on_btUserDel_clicked()", "on_btUserEdit_clicked()",
            "on_btUserSave_clicked()", "alarmList_itemSelectionChanged()", "alarmPathsList_itemSelectionChanged()",
            "alarmPathsList_itemClicked(QListWidgetItem*)", "alarmPathsList_itemChanged(QListWidgetItem*)",
            "alarmPathsExternalAdd_clicked()", "alarmPathsExternalAddSe()", "alarmPathsExternalAddResource()",
            "alarmPathsExternalDel_clicked()", "alarmPathsExternal_editingFinished()",
            "alarmPathParams_editingFinished()", "alarmProp_editingFinished()", "alarmProp_signalTest()",
            "alarmPathsListCheckAll_clicked()", "on_btAlarmAdd_clicked()", "on_btAlarmClone_clicked()",
            "on_btAlarmDel_clicked()", "on_cbScreensaver_stateChanged(int)", "on_btApplyLogging_clicked()",
            "on_btCodecsApply_clicked()", "reserveGroupList_itemSelectionChanged()",
            "reserveGroupProp_editingFinished()", "reserveGroupMove_clicked()", "reserveMove_clicked()",
            "on_btReserveGroupAdd_clicked()", "on_btReserveGroupDel_clicked()", "on_btDBListAdd_clicked()",
            "on_btDBListCancel_clicked()", "alarmProp_signalUpload()"};
        // A slot inserted, removed or moved shifts the index of all that follow it, and this
        // comparison fails at the first difference. A changed argument type shows as well, since
        // the full signatures are compared.
        QCOMPARE(methods, expected);
    }

    // A second menu command brings the open dialog to the front; closing it reports to the window.
    void openOnce()
    {
        FakeMainWindow main;
        SystemSetupDialog* d = SystemSetupDialog::openFor(&main, m_db.get());
        QVERIFY(d->isVisible());
        QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
        d->hide();
        // The dialog is merely hidden here, not closed, so openFor() has to find the existing one,
        // show it and return the same pointer.
        QCOMPARE(SystemSetupDialog::openFor(&main, m_db.get()), d);
        QVERIFY(d->isVisible());
        QPointer<SystemSetupDialog> guard(d);
        d->close();
        // Delete-on-close destroys the dialog from the event loop, not inside close(), so the test
        // waits until the guarded pointer turns null.
        QTRY_VERIFY(guard.isNull());
        // One report for one closing: vertrig is set and false, while hostschanged was never set
        // and reads as an invalid value.
        QCOMPARE(main.reports, (QVariantList{false, QVariant()}));
    }

    void helpers()
    {
        QListWidget list;
        // Sorting as plain text would put "10" before "3". Numbers come first by value, the
        // negative one included, and a text that is no number goes to the end.
        for (const char* t : {"10", "abc", "9", "-5", "3"})
            list.addItem(new SimpleSortedListWidgetItem(QString::fromLatin1(t)));
        list.sortItems();
        QStringList order;
        for (int i = 0; i < list.count(); ++i)
            order << list.item(i)->text();
        QCOMPARE(order, (QStringList{"-5", "3", "9", "10", "abc"}));
        // Duplicates are dropped while the first occurrences keep their order.
        QCOMPARE(uniqueList({"1", "2", "1", "3", "2"}), (QStringList{"1", "2", "3"}));
        QCOMPARE(buttonGradientStyle(Qt::red, QColor(0, 0, 16), Qt::white),
                 QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ff0000, "
                                "stop: 1 #000010); color: #ffffff; font-weight: bold;"));
        QVERIFY(exportedNameError(QStringLiteral("Группа 1")).isEmpty());
        // The refused parts are the separators of exported lists. Of the arrows just the long one
        // is a separator, so "a->b" below is allowed.
        for (const char* bad : {"a|b", "a,b", "a-->b"})
            QVERIFY(!exportedNameError(QString::fromLatin1(bad)).isEmpty());
        QVERIFY(exportedNameError(QStringLiteral("a->b")).isEmpty());
    }

    // Add through the role menu, log in with it, edit, refuse a rename without password, delete;
    // no password or digest reaches the statement log.
    void users()
    {
        QString e0;
        // A second administrator who becomes the logged-in user, so that the tests on one's own
        // account run on a user whose password is known here.
        const int boss = m_db->dbAddUser(-1, "boss", "pw0", 1, 0, 0, false, e0);
        QVERIFY(boss > 0);
        currentUserId = boss;
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        // The built-in technician account exists in the database but is kept out of the tree.
        QVERIFY(!userItem(d, "vivu_derudar"));
        QVERIFY(userItem(d, "boss"));
        // Own account: not deletable.
        userItem(d, "boss")->setSelected(true);
        QVERIFY(!ui->btUserDel->isEnabled());
        QVERIFY(ui->btUserEdit->isEnabled());

        // The add button's menu has one entry for each role, with the role number in its data; 3
        // is the technician.
        QAction* technician = nullptr;
        for (QAction* a : ui->btUserAdd->menu()->actions())
            if (a->data().toInt() == 3)
                technician = a;
        QVERIFY(technician);
        // A "|" in the name is refused (it would move the fields of action records), the form
        // comes back and takes the name without it.
        onModal([this](QWidget* w) {
            auto* form = qobject_cast<GetParamsDialog*>(w);
            QVERIFY(form);
            form->edit(0)->setText("tech|2");
            form->edit(1)->setText("secret-1");
            // Three modals follow each other: the form, the message about the name, the form
            // again. Each handler registers the next one before it ends its own dialog, so that no
            // modal ever opens without an answer waiting.
            onModal([this](QWidget* box) {
                closeBox(box);
                onModal([](QWidget* again) {
                    auto* form = qobject_cast<GetParamsDialog*>(again);
                    QVERIFY(form);
                    // The name alone is corrected: the password typed in the first round has to
                    // have survived, and the login check below uses it.
                    form->edit(0)->setText("tech2");
                    form->accept();
                });
            });
            form->accept();
        });
        technician->trigger();
        // One text in spite of three modals, since forms are not noted in m_seen.
        QCOMPARE(m_seen, QStringList{"Название не может содержать символ \"|\"."});
        QCOMPARE(value("select count(*) from tb_users where user_name containing '|'").toInt(), 0);
        m_seen.clear();
        QTreeWidgetItem* tech = userItem(d, "tech2");
        QVERIFY(tech);
        QVERIFY(tech->isSelected());
        QString e;
        // Logging in is the actual proof that name, password and digest fit together; the wrong
        // password gives the user id -1.
        QCOMPARE(m_db->userLogin("tech2", "secret-1", "test", 1, e).userId, tech->data(0, Qt::UserRole).toInt());
        QCOMPARE(m_db->userLogin("tech2", "wrong", "test", 1, e).userId, -1);

        // Edit: the rights panel for a technician; save the reboot right with the password unchanged.
        ui->tabsMain->setCurrentWidget(ui->tabUsers);
        ui->btUserEdit->click();
        d.show();
        CguiTest::writeScreenshot(&d, QStringLiteral("systemsetup-users.png"));
        QVERIFY(ui->gbUserEdit->isVisibleTo(&d));
        QVERIFY(ui->pUserRights->isVisibleTo(&d));
        // The field is filled with a fixed text and not with the stored password. Leaving it
        // untouched means the password stays, which the comparison of the digests before and after
        // the save confirms.
        QCOMPARE(ui->edUserPwd->text(), QStringLiteral("jqslabta"));
        const QString digest = value("select user_password from tb_users where user_name='tech2'").toString();
        // Saves a right and nothing else: user_options becomes 1 and the digest must not move.
        ui->cbAllowTerminalReboot->click();
        QVERIFY(ui->btUserSave->isEnabled());
        ui->btUserSave->click();
        QCOMPARE(value("select user_options from tb_users where user_name='tech2'").toInt(), 1);
        QCOMPARE(value("select user_password from tb_users where user_name='tech2'").toString(), digest);

        // A rename needs the password (the digest covers the name).
        ui->edUserName->end(false);
        // The cursor is put at the end first, so the typed letter is appended and the name becomes
        // "tech2x".
        QTest::keyClicks(ui->edUserName, "x");
        onModal(closeBox);
        ui->btUserSave->click();
        QCOMPARE(m_seen.size(), 1);
        QCOMPARE(value("select count(*) from tb_users where user_name='tech2'").toInt(), 1);
        // Setting a line edit's text from code does not count as editing; typed keys do. The typed
        // digit marks the password as changed, then setText() puts the wanted value in both
        // fields.
        QTest::keyClicks(ui->edUserPwd, "9");
        QTest::keyClicks(ui->edUserPwd2, "9");
        ui->edUserPwd->setText("new-pw");
        ui->edUserPwd2->setText("new-pw");
        ui->btUserSave->click();
        QCOMPARE(tech->text(0), QStringLiteral("tech2x"));
        // The login works with the new name, so the digest was computed anew for it, and the user
        // id is still the one in the tree item.
        QCOMPARE(m_db->userLogin("tech2x", "new-pw", "test", 1, e).userId, tech->data(0, Qt::UserRole).toInt());

        // A "|" typed into the name is refused; the stored name stays.
        ui->edUserName->end(false);
        QTest::keyClicks(ui->edUserName, "|");
        onModal(closeBox);
        ui->btUserSave->click();
        QCOMPARE(m_seen.last(), QStringLiteral("Название не может содержать символ \"|\"."));
        QCOMPARE(value("select count(*) from tb_users where user_name containing '|'").toInt(), 0);
        QCOMPARE(tech->text(0), QStringLiteral("tech2x"));
        // Takes the refused character out again, so that the next save can fail for no other
        // reason than the passwords.
        QTest::keyClick(ui->edUserName, Qt::Key_Backspace);

        // Mismatching confirmation is refused.
        QTest::keyClicks(ui->edUserPwd, "a");
        // The mismatch shows while typing, as a red save button; the click then gives the message.
        QCOMPARE(ui->btUserSave->styleSheet(), QStringLiteral("color: red;"));
        onModal(closeBox);
        ui->btUserSave->click();
        QCOMPARE(m_seen.last(), QStringLiteral("Введенный пароль не совпадает с подтверждением!\nПроверьте правильность ввода."));

        // Delete after the question.
        const int techId = tech->data(0, Qt::UserRole).toInt();
        // The selection is dropped and made again to leave the editing mode: the delete button
        // needs a selected user, and the edit box has to be hidden by then.
        ui->treeUsers->clearSelection();
        tech->setSelected(true);
        QVERIFY(ui->btUserDel->isEnabled());
        QVERIFY(!ui->gbUserEdit->isVisibleTo(&d));
        // The button is found by its caption, so the box has to speak Russian, as the whole
        // program does.
        onModal([](QWidget* box) { answer(box, QStringLiteral("Да")); });
        ui->btUserDel->click();
        QCOMPARE(value("select count(*) from tb_users where user_id=?", {techId}).toInt(), 0);
        QVERIFY(!userItem(d, "tech2x"));

        for (const QString& line : logText()) {
            // Checks the two typed passwords and the first digest against each logged line. Values
            // bound to a statement must not be written out with it.
            QVERIFY2(!line.contains("secret-1") && !line.contains("new-pw") && !line.contains(digest), qPrintable(line));
        }

        // Own account: a new password alone emits nothing but is what a re-login after a
        // reconnect uses; a rename updates the logged-in record and is announced once.
        currentUserName = QStringLiteral("boss");
        currentUserPassword = QStringLiteral("pw0");
        QSignalSpy own(&d, &SystemSetupDialog::currentUsernameChanged);
        // Round 0 changes the password alone, round 1 the password and the name. The signal count
        // therefore equals the round number: none after the first save, one after the second.
        for (int round = 0; round < 2; ++round) {
            ui->treeUsers->clearSelection();
            userItem(d, currentUserName)->setSelected(true);
            ui->btUserEdit->click();
            const QString pw = QStringLiteral("own-%1").arg(round);
            // Selecting all lets the typed text replace the fixed filling, and typing is what
            // marks the field as edited.
            ui->edUserPwd->selectAll();
            QTest::keyClicks(ui->edUserPwd, pw);
            ui->edUserPwd2->selectAll();
            QTest::keyClicks(ui->edUserPwd2, pw);
            if (round == 1) {
                ui->edUserName->end(false);
                QTest::keyClicks(ui->edUserName, "2");
            }
            ui->btUserSave->click();
            // The global password follows the save at once, and the login below uses exactly the
            // two globals a reconnect would take.
            QCOMPARE(currentUserPassword, pw);
            QCOMPARE(own.count(), round);
            QCOMPARE(currentUserName, round ? QStringLiteral("boss2") : QStringLiteral("boss"));
            QCOMPARE(m_db->userLogin(currentUserName, currentUserPassword, "test", 1, e).userId, boss);
        }
    }

    // The last administrator cannot be deleted; the logged-in user is refused on its own.
    // The technician account is never listed, by the configured name and in any letter case;
    // under another configured name the built-in account is an ordinary user.
    void technicianNotListed_data()
    {
        QTest::addColumn<QByteArray>("configured");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("listed");
        // Nothing is configured, so the built-in name is in force, and a separate user whose name
        // differs from it by letter case is hidden as well.
        QTest::newRow("built-in, other letter case") << QByteArray() << "VIVU_DERUDAR"
                                                     << QStringList{"vivu_derudar", "VIVU_DERUDAR"} << QStringList();
        // The configured "Dienst" hides the user "dienst". The built-in account is then listed
        // like any other.
        QTest::newRow("configured name") << QByteArray("Dienst") << "dienst" << QStringList{"dienst"}
                                         << QStringList{"vivu_derudar"};
    }

    void technicianNotListed()
    {
        QFETCH(QByteArray, configured);
        QFETCH(QString, added);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, listed);
        const QString saved = mainConfigFile;
        // The setting lives in a file of its own, and the global path is put back however the test
        // ends.
        const auto restore = qScopeGuard([&] { mainConfigFile = saved; });
        mainConfigFile = QDir(m_dir.path()).filePath("technician.conf");
        QFile::remove(mainConfigFile);
        // The unnamed QSettings object is destroyed at the end of its statement and writes the
        // file then, so the dialog constructed further down finds the value.
        if (!configured.isEmpty())
            QSettings(mainConfigFile, QSettings::IniFormat).setValue("Debug/AutoLoginUser", QString(configured));
        QString e;
        QVERIFY2(m_db->dbAddUser(-1, added, "pw", 3, 0, 0, false, e) > 0, qPrintable(e));
        SystemSetupDialog d(m_db.get());
        for (const QString& name : hidden)
            QVERIFY2(!userItem(d, name), qPrintable(name));
        for (const QString& name : listed)
            QVERIFY2(userItem(d, name), qPrintable(name));
    }

    void lastAdministrator()
    {
        // Takes the role from the built-in administrator, which leaves the user added next as the
        // sole one.
        QVERIFY(run("update tb_users set user_role=2 where user_id=0"));
        QString e0;
        const int boss = m_db->dbAddUser(-1, "boss", "pw0", 1, 0, 0, false, e0);
        QVERIFY(boss > 0);
        // The logged-in user is another one, so the delete button is enabled and the refusal has
        // to come from the deletion itself.
        currentUserId = 0;
        SystemSetupDialog d(m_db.get());
        userItem(d, "boss")->setSelected(true);
        QVERIFY(d.form()->btUserDel->isEnabled());
        // The click ends the question, but the code behind it goes on after this handler has
        // returned. The second handler is therefore registered in time for the error message,
        // which becomes entry 1 of m_seen.
        onModal([this](QWidget* box) {
            answer(box, QStringLiteral("Да"));
            onModal(closeBox);
        });
        d.form()->btUserDel->click();
        QCOMPARE(m_seen.value(1), QStringLiteral("Ошибка при удалении!\n\nНевозможно удалить единственного Администратора!"));
        QVERIFY(userItem(d, "boss"));
        QCOMPARE(value("select count(*) from tb_users where user_id=?", {boss}).toInt(), 1);
    }

    // Add, edit in place (exit code padded), refused and failed edits put the stored row back,
    // deletion of a gateway in use names its terminals; closing asks for every terminal's update.
    void outerGateways()
    {
        // Gateway 40 belongs to configuration 7, and the first two terminals use that
        // configuration. This chain is what the refusal to delete has to resolve into terminal
        // names.
        QVERIFY(run("insert into tb_outer_gw (outer_gw_id, gw_name, gw_dialstring, gw_desc) values (40, 'Used', '8', 'x')"));
        QVERIFY(run("insert into tb_ui_conf (ui_conf_version, modify_time) values (7, current_timestamp)"));
        QVERIFY(run("insert into tb_outer_gw_conf (outer_gw_id, ui_conf_version, caller_id) values (40, 7, '1')"));
        for (int i = 0; i < 2; ++i)
            QVERIFY(run("update or insert into tb_terminal_settings (host_id, ui_conf_version) values (?, 7) "
                        "matching (host_id)", {m_term[i]}));
        // The exception text contains the words of a foreign key violation, so the dialog meets
        // the same message as with a real reference and goes to look for the users of the gateway.
        QVERIFY(run("create exception e_test_fk 'violation of FOREIGN KEY constraint (test)'"));
        QVERIFY(run("create trigger t_test_gw_del for tb_outer_gw before delete as begin "
                    "if (old.gw_name = 'Used') then exception e_test_fk; end"));
        // A second trigger refuses updates by the description "boom", which stands for any failing
        // write on this page.
        QVERIFY(run("create exception e_test_refused 'refused by test'"));
        QVERIFY(run("create trigger t_test_gw_upd for tb_outer_gw before update as begin "
                    "if (new.gw_desc = 'boom') then exception e_test_refused; end"));
        QVariant vertrig;
        // Created on the heap, so that the test decides when it is destroyed: the destroyed signal
        // is where the property can be read for the last time.
        auto* d = new SystemSetupDialog(m_db.get());
        connect(d, &QObject::destroyed, this, [&](QObject* o) { vertrig = o->property("vertrig"); });
        Ui_SystemSetupDialog* ui = d->form();
        QTreeWidget* t = ui->treeGws;
        QCOMPARE(t->topLevelItemCount(), 1);
        // A gateway without a code shows an empty cell, not "000".
        QCOMPARE(t->topLevelItem(0)->text(3), QString());
        QVERIFY(!ui->btOuterGwDel->isEnabled());
        QVERIFY(t->header()->highlightSections());
        QVERIFY(!t->header()->isSortIndicatorShown());

        onModal([](QWidget* w) {
            auto* form = qobject_cast<GetParamsDialog*>(w);
            QVERIFY(form);
            // Field 0 is the name, 2 the dial string with its prepared pattern, 3 the code.
            QCOMPARE(form->value(2), QStringLiteral("sip:%num%@192.168.12.1"));
            form->edit(0)->setText("City");
            form->edit(3)->setText("5");
            form->accept();
        });
        ui->btOuterGwAdd->click();
        QCOMPARE(t->topLevelItemCount(), 2);
        QTreeWidgetItem* city = t->findItems("City", Qt::MatchExactly).value(0);
        // The new gateway is selected right away, which also enables the delete button.
        QVERIFY(city && city->isSelected());
        // The padding to three digits is for display: 5 shows as "005", and the query further down
        // reads 7 back as a number after "007" was shown.
        QCOMPARE(city->text(3), QStringLiteral("005"));
        QVERIFY(ui->btOuterGwDel->isEnabled());
        const int id = city->data(0, Qt::UserRole).toInt();

        // Setting the text of a cell sends the same change signal as editing it, so each setText()
        // here is a complete edit with its store.
        city->setText(3, "7");
        QCOMPARE(city->text(3), QStringLiteral("007"));
        QCOMPARE(value("select gw_code from tb_outer_gw where outer_gw_id=?", {id}).toInt(), 7);
        // A code that is no number is the database's to refuse, not stored as 0; an empty code is none.
        onModal(closeBox);
        city->setText(3, "12a");
        QVERIFY(m_seen.value(0).startsWith("Ошибка при сохранении изменений в БД!\n\n"));
        QCOMPARE(city->text(3), QStringLiteral("007"));
        QCOMPARE(value("select gw_code from tb_outer_gw where outer_gw_id=?", {id}).toInt(), 7);
        // An empty code is stored as null. This is asked with isNull(), since converting a null to
        // a number would give 0 as well.
        city->setText(3, "");
        QVERIFY(value("select gw_code from tb_outer_gw where outer_gw_id=?", {id}).isNull());
        // Emptied so that the numbering of the messages below starts at 0 again.
        m_seen.clear();
        city->setText(3, "7");
        // Refused name and failing statement: message, stored row back.
        onModal(closeBox);
        city->setText(0, "a|b");
        QVERIFY(m_seen.value(0).contains("\"|\""));
        QCOMPARE(city->text(0), QStringLiteral("City"));
        onModal(closeBox);
        // The code read further down is still 7: the refused description left the other columns of
        // the row alone.
        city->setText(1, "boom");
        QVERIFY(m_seen.value(1).startsWith("Ошибка при сохранении изменений в БД!\n\n"));
        QVERIFY(m_seen.value(1).contains("refused by test"));
        QCOMPARE(city->text(1), QString());
        QCOMPARE(value("select gw_code from tb_outer_gw where outer_gw_id=?", {id}).toInt(), 7);

        // The gateway in use stays and its terminals are named.
        t->clearSelection();
        t->findItems("Used", Qt::MatchExactly).value(0)->setSelected(true);
        onModal([this](QWidget* box) {
            answer(box, QStringLiteral("Да"));
            onModal(closeBox);
        });
        ui->btOuterGwDel->click();
        // Entry 3, after the refused name, the failed write and the question. The names come
        // sorted, "Пульт А" first although "Пульт Б" was created before it.
        QCOMPARE(m_seen.value(3), QStringLiteral("Ошибка при удалении!\n\nШлюз используется в конфигурации следующих "
                                                 "терминалов:\nПульт А, Пульт Б."));
        QCOMPARE(t->topLevelItemCount(), 2);
        t->clearSelection();
        city->setSelected(true);
        onModal([](QWidget* box) { answer(box, QStringLiteral("Да")); });
        ui->btOuterGwDel->click();
        QCOMPARE(t->topLevelItemCount(), 1);
        QCOMPARE(value("select count(*) from tb_outer_gw where outer_gw_id=?", {id}).toInt(), 0);
        delete d;
        // Any stored change of a gateway sets the flag, even though the added one is gone again at
        // the end.
        QCOMPARE(vertrig, QVariant(true));
    }

    // Scenarios: add, tick and untick elements, external paths, clone, delete; refused and failing
    // edits show the stored values again; every stored change marks "saochanged".
    void alarms()
    {
        featureSettings.insert("ShowSao", true);
        featureSettings.insert("ShowResources", true);
        QVERIFY(run("create exception e_test_refused 'refused by test'"));
        // Refuses an update by the caller text "boom", so that all other edits of a path pass.
        QVERIFY(run("create trigger t_test_path for tb_alarm_paths before update as begin "
                    "if (new.custom_caller = 'boom') then exception e_test_refused; end"));
        // Types without a stored picture still get their icon in the element menu.
        QVERIFY(run("update tb_sys_element_types set se_type_icon = null"));
        // An element that is no terminal. It appears in the element menu under its own category
        // but not among the paths, of which there are three although four elements exist.
        QVERIFY(value("select host_id from add_sys_element('10.1.1.30', 3, 'Шлюз 1')").toInt() > 0);
        QVariant sao;
        auto* d = new SystemSetupDialog(m_db.get());
        connect(d, &QObject::destroyed, this, [&](QObject* o) { sao = o->property("saochanged"); });
        Ui_SystemSetupDialog* ui = d->form();
        QCOMPARE(ui->listAlarmPaths->count(), 3);
        // The buttons beside the paths show their pictures only but carry their names as text.
        for (QToolButton* b : {ui->btAlarmListCheckAll, ui->btAlarmListCheckNone, ui->btAlarmExternalAdd,
                               ui->btAlarmExternalDel}) {
            QCOMPARE(b->text(), b->toolTip());
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
        QCOMPARE(ui->btAlarmListCheckAll->text(), QStringLiteral("Отметить всех"));
        QCOMPARE(ui->btAlarmExternalDel->text(), QStringLiteral("Удалить внешнего абонента"));
        // The paths flow into columns and scroll smoothly both ways; the caller field tells what
        // an empty caller means.
        QVERIFY(ui->listAlarmPaths->isWrapping());
        QCOMPARE(ui->listAlarmPaths->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QCOMPARE(ui->listAlarmPaths->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QVERIFY(Qt::mightBeRichText(ui->edAlarmExternalCaller->toolTip()));
        QVERIFY(ui->edAlarmExternalCaller->toolTip().contains(QStringLiteral("АОН по умолчанию")));
        // The editor is disabled from the event loop after construction, hence the wait. Without a
        // scenario the colour buttons are plain grey.
        QTRY_VERIFY(!ui->gbAlarmEdit->isEnabled());
        const QString grey = buttonGradientStyle(Qt::lightGray, Qt::lightGray, Qt::lightGray);
        QCOMPARE(ui->btAlarmButtonColor->styleSheet(), grey);
        QCOMPARE(ui->btAlarmButtonTextColor->styleSheet(), grey);
        ui->btAlarmAdd->click();
        QCOMPARE(ui->listAlarms->count(), 1);
        QVERIFY(ui->gbAlarmEdit->isEnabled());
        // A new scenario has no colours stored: a red button with white text.
        QCOMPARE(ui->btAlarmButtonColor->styleSheet(),
                 buttonGradientStyle(QColor("#ff0000").lighter(160), QColor("#ff0000"), Qt::white));
        QCOMPARE(ui->btAlarmButtonTextColor->styleSheet(), buttonGradientStyle(Qt::white, Qt::white, Qt::white));
        QCOMPARE(ui->edAlarmName->text(), QStringLiteral("Оповещение"));
        const int alarm = ui->listAlarms->currentItem()->data(Qt::UserRole).toInt();
        // No Return and no save button: typing stores the name as it goes. The text is appended to
        // the default name because the cursor stands at its end.
        QTest::keyClicks(ui->edAlarmName, " 1");
        QCOMPARE(value("select alarm_name from tb_alarms where alarm_id=?", {alarm}).toString(),
                 QStringLiteral("Оповещение 1"));
        // A double click on the alarm gives its name the focus, the whole name selected.
        ui->tabsMain->setCurrentWidget(ui->tabAlarms);
        d->show();
        QVERIFY(QTest::qWaitForWindowActive(d));
        ui->listAlarms->setFocus();
        QListWidget* alarmList = ui->listAlarms;
        // The page lays out on the next turn of the event loop.
        QTRY_VERIFY(alarmList->viewport()->rect().contains(alarmList->visualItemRect(alarmList->item(0)).center()));
        // Through the window, a double click is a click and the second half of one.
        const QPoint onAlarm = alarmList->visualItemRect(alarmList->item(0)).center();
        QTest::mouseClick(alarmList->viewport(), Qt::LeftButton, {}, onAlarm);
        QTest::mouseDClick(alarmList->viewport(), Qt::LeftButton, {}, onAlarm);
        QTRY_VERIFY(ui->edAlarmName->hasFocus());
        QCOMPARE(ui->edAlarmName->selectedText(), QStringLiteral("Оповещение 1"));

        // Tick the type-16 position: a path with endless repeats; untick removes it.
        QListWidgetItem* position = listItem(ui->listAlarmPaths, "Пульт А");
        QVERIFY(position);
        position->setCheckState(Qt::Checked);
        // Read as text, because a null would also turn into the number 0. Endless repeating is a
        // stored 0.
        QCOMPARE(value("select repeat_count from tb_alarm_paths where alarm_id=? and host_id=?", {alarm, m_term[1]})
                     .toString(),
                 QStringLiteral("0"));
        position->setCheckState(Qt::Unchecked);
        QCOMPARE(value("select count(*) from tb_alarm_paths where alarm_id=?", {alarm}).toInt(), 0);
        // Ticked once more, so that the clone further down has a path of an element to copy.
        position->setCheckState(Qt::Checked);

        // An external path, edited; a refused name and a failing statement put the stored values back.
        ui->btAlarmExternalAdd->click();
        // The new external path becomes the current row and is selected, and the fields beside the
        // list show its default address.
        QListWidgetItem* external = ui->listAlarmPaths->currentItem();
        QVERIFY(external && external->isSelected());
        QCOMPARE(ui->edAlarmExternalAddress->text(), QStringLiteral("sip:123@192.168.12.1"));
        d->show();
        ui->tabsMain->setCurrentWidget(ui->tabAlarms);
        QTest::qWait(50); // the scroll area lays out on the next event loop turn
        CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-alarms.png"));
        // At the dialog's own size (its size on a 1280x1024 screen) the texts are whole.
        QCOMPARE(CguiTest::clippedText(ui->cbAlarmSignal, 0), QString());
        QCOMPARE(CguiTest::clippedText(ui->cbAlarmVoice, 0), QString());
        QCOMPARE(CguiTest::clippedText(ui->edAlarmExternalName), QString());
        QCOMPARE(CguiTest::clippedText(ui->edAlarmExternalAddress), QString());
        ui->edAlarmExternalAddress->clear();
        QTest::keyClicks(ui->edAlarmExternalAddress, "sip:77@10.0.0.9");
        // External paths are found by their missing element, while the ticked terminal has a host
        // id.
        QCOMPARE(value("select custom_address from tb_alarm_paths where alarm_id=? and host_id is null", {alarm})
                     .toString(),
                 QStringLiteral("sip:77@10.0.0.9"));
        onModal(closeBox);
        QTest::keyClicks(ui->edAlarmExternalName, "|");
        // Refused before any write: the field goes back to the default name and the message is
        // entry 0.
        QCOMPARE(ui->edAlarmExternalName->text(), QStringLiteral("Название"));
        onModal(closeBox);
        // The first three letters are set from code and store nothing; the one typed key then
        // sends "boom". Had the whole word been typed, "boo" would have been stored first and the
        // field would go back to that instead of to empty.
        ui->edAlarmExternalCaller->setText("boo");
        QTest::keyClicks(ui->edAlarmExternalCaller, "m");
        QVERIFY(m_seen.value(1).contains("refused by test"));
        QCOMPARE(ui->edAlarmExternalCaller->text(), QString());
        ui->edAlarmPathRepeatCount->setValue(4);
        QCOMPARE(value("select repeat_count from tb_alarm_paths where alarm_id=? and host_id is null", {alarm}).toInt(), 4);
        // A path to a network resource keeps its name only.
        onModal([](QWidget* w) {
            auto* selector = qobject_cast<ResourcesEditor*>(w);
            QVERIFY(selector);
            // The address stays null, which is how a path to a resource differs from one to a
            // typed subscriber.
            selector->setSelection({"Пожарная"});
            selector->accept();
        });
        ui->btAlarmExternalAddResource->click();
        QCOMPARE(ui->listAlarmPaths->currentItem()->text(), QStringLiteral("Пожарная"));
        QVERIFY(value("select custom_address from tb_alarm_paths where alarm_id=? and custom_name='Пожарная'", {alarm})
                    .isNull());
        QCOMPARE(value("select count(*) from tb_alarm_paths where alarm_id=? and host_id is null", {alarm}).toInt(), 2);
        // An element from the element menu becomes an external path to its address.
        QAction* element = nullptr;
        // The menu's actions are children of the dialog, so the element is found by its name
        // without opening the menu.
        for (QAction* a : d->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Пульт В"))
                element = a;
        QVERIFY(element);
        QVERIFY(!element->icon().isNull());
        // Each device category has one entry, in the element list's order: both kinds of
        // position (types 1 and 16, far apart by id) under one "Терминалы".
        QMenu* elementMenu = qobject_cast<QMenu*>(element->parent());
        QVERIFY(elementMenu && elementMenu->parent());
        QMenu* root = qobject_cast<QMenu*>(elementMenu->parent()->parent());
        QVERIFY(root);
        QCOMPARE(root->title(), ui->btAlarmExternalAddSe->toolTip());
        QStringList categories;
        QMenu* terminals = nullptr;
        for (QAction* a : root->actions()) {
            // Passes over entries without a submenu and over hidden ones, so the list holds just
            // the categories a user sees.
            if (!a->menu() || !a->isVisible())
                continue;
            categories << a->text();
            if (a->text() == QStringLiteral("Терминалы"))
                terminals = a->menu();
        }
        QCOMPARE(categories, (QStringList{"Терминалы", "Шлюзы, регистраторы"}));
        QStringList terminalTypes;
        for (QAction* a : terminals->actions())
            terminalTypes << a->text();
        // The expected order is asked from the database, since the types within a category are
        // sorted by their description.
        QCOMPARE(terminalTypes, column("select se_type_desc from tb_sys_element_types where se_type_id in (1, 16) "
                                       "order by se_type_desc"));
        element->trigger();
        // The path gets the element's address, with the scheme in front, as its tool tip and as
        // custom_address.
        QCOMPARE(ui->listAlarmPaths->currentItem()->toolTip(), QStringLiteral("sip:10.1.1.23"));
        QCOMPARE(value("select count(*) from tb_alarm_paths where alarm_id=? and custom_address='sip:10.1.1.23'", {alarm})
                     .toInt(),
                 1);
        // Adding re-shows the scenario: its external items are new.
        external = listItem(ui->listAlarmPaths, "Название");
        QVERIFY(external);
        // Unticking an external path keeps it, excluded.
        external->setCheckState(Qt::Unchecked);
        // This differs from the terminal above, whose row is deleted when it is unticked: an
        // external path has its name and address nowhere else, so its row stays with excluded set
        // to 1.
        QCOMPARE(value("select excluded from tb_alarm_paths where alarm_id=? and custom_name='Название'", {alarm}).toInt(),
                 1);

        // Clone: the copy has both paths; delete the original.
        ui->btAlarmClone->click();
        QCOMPARE(ui->listAlarms->count(), 2);
        const int copy = ui->listAlarms->currentItem()->data(Qt::UserRole).toInt();
        QVERIFY(copy != alarm);
        // Four rows: the ticked terminal, the typed subscriber, the resource and the element's
        // address. The excluded subscriber is copied too.
        QCOMPARE(value("select count(*) from tb_alarm_paths where alarm_id=?", {copy}).toInt(), 4);
        QVERIFY(listItem(ui->listAlarmPaths, "Пульт А")->checkState() == Qt::Checked);
        onModal([](QWidget* box) { answer(box, QStringLiteral("Да")); });
        ui->listAlarms->setCurrentRow(0);
        ui->btAlarmDel->click();
        QCOMPARE(ui->listAlarms->count(), 1);
        QCOMPARE(value("select count(*) from tb_alarms").toInt(), 1);

        // A long name shows whole in the list beside the editor, in a window of a screen's width.
        ui->listAlarms->setCurrentRow(0);
        ui->edAlarmName->selectAll();
        QTest::keyClicks(ui->edAlarmName, QStringLiteral("Alarm: position 1 calls position 2"));
        // Return finishes the edit and brings the stored name into the list.
        QTest::keyClick(ui->edAlarmName, Qt::Key_Return);
        QCOMPARE(ui->listAlarms->item(0)->text(), QStringLiteral("Alarm: position 1 calls position 2"));
        d->resize(1280, 1000);
        d->show();
        ui->tabsMain->setCurrentWidget(ui->tabAlarms);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // The right edge of the row has to lie inside the viewport; a wider row would be cut or
        // need sideways scrolling. The message gives both widths when it fails.
        QTRY_VERIFY2(ui->listAlarms->visualItemRect(ui->listAlarms->item(0)).right() < ui->listAlarms->viewport()->width(),
                     qPrintable(QStringLiteral("%1 px for %2").arg(ui->listAlarms->viewport()->width())
                                    .arg(ui->listAlarms->visualItemRect(ui->listAlarms->item(0)).width())));
        CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-alarms-long-name.png"));
        // In a window of 1020 pixels the editor keeps its right side: its rows scroll.
        d->resize(1020, 740);
        QTRY_COMPARE(d->width(), 1020);
        auto* editorArea = ui->gbAlarmEdit->findChild<QScrollArea*>();
        QVERIFY(editorArea);
        // The scroll area may scroll its rows up and down, but its content must not be wider than
        // what it shows.
        QTRY_VERIFY2(editorArea->widget()->width() <= editorArea->viewport()->width(),
                     qPrintable(QStringLiteral("%1 px in %2").arg(editorArea->widget()->width())
                                    .arg(editorArea->viewport()->width())));
        // The signal's "play once" text shows whole, its first letter too.
        QCOMPARE(ui->edAlarmSignalDur->value(), -1);
        // The signal length and the confirmation time-out explain themselves in their tool tips.
        QVERIFY(ui->edAlarmSignalDur->toolTip().startsWith(
            QStringLiteral("<p><b>Длительность воспроизведения сигнала оповещения перед запуском голосового сообщения</b>")));
        auto* signalInfo = d->findChild<QLabel*>(QStringLiteral("label_38"));
        QVERIFY(signalInfo && !signalInfo->pixmap()->isNull());
        QCOMPARE(signalInfo->toolTip(), ui->edAlarmSignalDur->toolTip());
        QVERIFY(ui->edAlarmPathConfirmTimeout->toolTip().startsWith(
            QStringLiteral("<p><b>Таймаут на подтверждение приёма вызова Аварийного Оповещения абонентом</b>")));
        auto* signalText = ui->edAlarmSignalDur->findChild<QLineEdit*>();
        QVERIFY(signalText);
        QCOMPARE(signalText->text(), QStringLiteral("Проиграть сигнал один раз"));
        // A line edit keeps a 2 pixel margin on each side of its text.
        const int textWidth = int(std::ceil(QFontMetricsF(signalText->font()).horizontalAdvance(signalText->text()))) + 4;
        QTRY_VERIFY2(signalText->contentsRect().width() >= textWidth,
                     qPrintable(QStringLiteral("%1 px for %2").arg(signalText->contentsRect().width()).arg(textWidth)));
        CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-alarms-1020.png"));

        // A name holding markup is asked about as typed; kept when the answer is no.
        const QString markup = QStringLiteral("<b>A</b><img src=':/images/info4.png'>");
        ui->edAlarmName->selectAll();
        QTest::keyClicks(ui->edAlarmName, markup);
        QTest::keyClick(ui->edAlarmName, Qt::Key_Return);
        QString asked;
        // Reads the question through the accessibility interface, which gives a label's text as
        // displayed, with any markup resolved. If the name were taken as markup, its tags would be
        // missing here; the box's own text would hold the source form instead.
        onModal([&asked](QWidget* box) {
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label))
                    asked = a->text(QAccessible::Name);
            // Declined, so the name read back afterwards is still the stored one.
            answer(box, QStringLiteral("Отмена"));
        });
        QTest::mouseClick(ui->btAlarmDel, Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("Удалить %1?").arg(markup));
        QCOMPARE(value("select alarm_name from tb_alarms").toString(), markup);
        delete d;
        // The flag is read while the dialog is being destroyed, after all the edits above.
        QCOMPARE(sao, QVariant(true));
    }

    // A write the database refuses is shown and its edit put back, and it still marks
    // "saochanged"; a name the page refuses before writing marks nothing.
    void alarmFailedWriteMarksChange()
    {
        featureSettings.insert("ShowSao", true);
        QVERIFY(run("insert into tb_alarms (alarm_name, signal_duration) values ('Пожар', -1)"));
        QVERIFY(run("create exception e_test_refused 'refused by test'"));
        // The row is inserted before the trigger exists, and the trigger refuses one particular
        // new name. A single typed "!" is enough to reach it.
        QVERIFY(run("create trigger t_test_alarm for tb_alarms before update as begin "
                    "if (new.alarm_name = 'Пожар!') then exception e_test_refused; end"));
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        QCOMPARE(ui->listAlarms->count(), 1);
        ui->listAlarms->setCurrentRow(0);
        QCOMPARE(d.property("saochanged"), QVariant(false));
        onModal(closeBox);
        // Refused by the page itself, so no statement is sent and the flag stays false.
        QTest::keyClicks(ui->edAlarmName, "|");
        QCOMPARE(m_seen.size(), 1);
        QCOMPARE(d.property("saochanged"), QVariant(false));
        onModal(closeBox);
        // This one does reach the database. The flag records that a write was attempted, not that
        // it succeeded, and so it is true at the end although the stored name is the old one.
        QTest::keyClicks(ui->edAlarmName, "!");
        QCOMPARE(m_seen.size(), 2);
        QVERIFY2(m_seen.at(1).contains("refused by test"), qPrintable(m_seen.at(1)));
        QCOMPARE(ui->edAlarmName->text(), QStringLiteral("Пожар"));
        QCOMPARE(value("select alarm_name from tb_alarms").toString(), QStringLiteral("Пожар"));
        QCOMPARE(d.property("saochanged"), QVariant(true));
    }

    // A clone the database refuses changes nothing and marks nothing; cloning a scenario that
    // another station deleted meanwhile shows the list without it.
    void alarmClone()
    {
        featureSettings.insert("ShowSao", true);
        QVERIFY(run("insert into tb_alarms (alarm_name, signal_duration) values ('Пожар', -1)"));
        QVERIFY(run("insert into tb_alarms (alarm_name, signal_duration) values ('Тревога', -1)"));
        QVERIFY(run("create exception e_test_refused 'refused by test'"));
        // Created after both scenarios are in the table, so it stops the clone alone.
        QVERIFY(run("create trigger t_test_clone for tb_alarms before insert as begin exception e_test_refused; end"));
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        QCOMPARE(ui->listAlarms->count(), 2);
        ui->listAlarms->setCurrentItem(listItem(ui->listAlarms, "Пожар"));
        // No handler is registered, so the refused clone has to pass without a message box. The
        // signs of the refusal are the unchanged list, the unchanged table and the flag.
        ui->btAlarmClone->click();
        QCOMPARE(ui->listAlarms->count(), 2);
        QCOMPARE(value("select count(*) from tb_alarms").toInt(), 2);
        QCOMPARE(d.property("saochanged"), QVariant(false));
        ui->listAlarms->setCurrentItem(listItem(ui->listAlarms, "Тревога"));
        // Deleted behind the dialog's back while the row is still selected in it.
        QVERIFY(run("delete from tb_alarms where alarm_name = 'Тревога'"));
        ui->btAlarmClone->click();
        // The list is read again after the clone found nothing to copy. This time the flag is set,
        // since the list the dialog started with is no longer true.
        QCOMPARE(ui->listAlarms->count(), 1);
        QCOMPARE(ui->listAlarms->item(0)->text(), QStringLiteral("Пожар"));
        QCOMPARE(value("select count(*) from tb_alarms").toInt(), 1);
        QCOMPARE(d.property("saochanged"), QVariant(true));
    }

    // The library buttons of the alarm page: a file chosen in the library becomes the alarm's
    // message; a cancelled library keeps the signal and still shows the files added meanwhile.
    void alarmVoiceLibrary()
    {
        // Fixed ids, so that the combo boxes can be checked by the id in their data instead of by
        // row.
        QVERIFY(run("insert into tb_voice_files (vc_file_id, vc_file_name, vc_file_info, vc_file_content) "
                    "values (5, 'tone.alaw', 'Тон', ?)", {QByteArray(80, '\x55')}));
        QVERIFY(run("insert into tb_voice_files (vc_file_id, vc_file_name, vc_file_info, vc_file_content) "
                    "values (6, 'bell.alaw', 'Колокол', ?)", {QByteArray(80, '\xD5')}));
        QVERIFY(run("insert into tb_alarms (alarm_name, signal_duration, signal_fileid) values ('Тест', -1, 5)"));
        featureSettings.insert("ShowSao", true);
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        ui->listAlarms->setCurrentRow(0);
        QCOMPARE(ui->cbAlarmSignal->currentData().toInt(), 5);
        QVERIFY(ui->btAlarmSignalUpload && ui->btAlarmVoiceUpload);

        // Set by the handler and checked after the click: without it a library that never opened
        // would go unnoticed.
        bool seen = false;
        onModal([&](QWidget* w) {
            auto* library = qobject_cast<VoiceSelectDialog*>(w);
            QVERIFY(library);
            seen = true;
            auto* list = library->findChild<QListWidget*>("lwFiles");
            // Looks for the row by the file id in its data, because the order of the list is not
            // part of this test.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->data(Qt::UserRole).toInt() == 6)
                    list->setCurrentRow(i);
            library->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        ui->btAlarmVoiceUpload->click();
        QVERIFY(seen);
        QCOMPARE(ui->cbAlarmVoice->currentData().toInt(), 6);
        QCOMPARE(value("select voice_fileid from tb_alarms").toInt(), 6);
        // The library was opened from the voice button, so the signal has to keep its own file.
        QCOMPARE(value("select signal_fileid from tb_alarms").toInt(), 5);

        seen = false;
        onModal([&](QWidget* w) {
            seen = qobject_cast<VoiceSelectDialog*>(w);
            // Stands for a file uploaded while the library is open. The library is then cancelled,
            // yet both combo boxes have to offer the new file.
            QVERIFY(run("insert into tb_voice_files (vc_file_id, vc_file_name, vc_file_info, vc_file_content) "
                        "values (7, 'siren.alaw', '', ?)", {QByteArray(8, '\x2A')}));
            static_cast<QDialog*>(w)->reject();
        });
        ui->btAlarmSignalUpload->click();
        QVERIFY(seen);
        QCOMPARE(ui->cbAlarmSignal->currentData().toInt(), 5);
        // Greater than 0 means found and not as the first entry. The file has no description and
        // is listed by its name without the extension.
        QVERIFY(ui->cbAlarmSignal->findText("siren") > 0);
        QVERIFY(ui->cbAlarmVoice->findText("siren") > 0);
        QCOMPARE(value("select signal_fileid from tb_alarms").toInt(), 5);
        QCOMPARE(ui->cbAlarmVoice->currentData().toInt(), 6);
    }

    // The main window turns the closed dialog's report into update marks: the reported terminal
    // only, then with a changed outer gateway every terminal in service.
    void mainWindowUpdateMarks()
    {
        // The main window works with the global settings paths, which point into the scratch
        // program for this test and have to be given back.
        const auto restore = keepProgramPaths();
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowReserves=true\n");
        program.useSettingsPaths();
        // Sends the main window to this test's database file. It opens a connection of its own, so
        // changes made through m_db are those of another station to it.
        currentDbProfile = DbProfile{0, QStringLiteral("Local"), QString(), m_file, QStringLiteral("SYSDBA"),
                                     QStringLiteral("masterkey")};
        trainerEnabled = false;
        auto window = std::make_unique<MainWindow>();
        // Without this, closing the window would ask a question that nobody answers.
        window->setCloseWithoutConfirmation(true);
        currentUserId = 0;
        currentUserRole = 1;
        currentUserName = QStringLiteral("root");
        ZURVDatabase* db = window->database();
        QVERIFY(db->checkConnection());
        // The first two terminals share a reserve group; the third is in none.
        QVERIFY(run("insert into tb_terminal_reservegroups (group_id, group_name) values (1, 'Г')"));
        for (int i = 0; i < 2; ++i)
            QVERIFY(run("insert into tb_terminal_reserves (group_id, host_id) values (1, ?)", {m_term[i]}));

        // Three terminals up to date on their link; the third is under maintenance. A check for
        // updates asks the terminals again for their versions.
        FakeTerminalPeer peers[3];
        DiagramItem* items[3];
        const int types[3] = {1, 16, 1};
        // The second terminal's panel carries an alarm button.
        const QVariant panel = value("select ui_conf_version from save_ui_conf('p', 'A', '', 0, null, 0, null)");
        const QVariant alarmPanel =
            value("select ui_conf_version from save_ui_conf('<w class=\"::AlarmModeTdo\"/>', 'B', '', 0, null, 0, null)");
        for (int i = 0; i < 3; ++i) {
            // The configuration is first assigned to the terminal and then applied, so that the
            // version numbers read next are those in force.
            QCOMPARE(value("select result from set_terminal_conf(?, ?, 1, 0)", {m_term[i], i == 1 ? alarmPanel : panel})
                         .toString(),
                     QStringLiteral("SUCCESS"));
            value("select udt_records from apply_terminal_conf(?)", {m_term[i]});
            QString error;
            // The fake terminal is given exactly the versions the database holds. When it reports
            // them, the item sees no difference and starts without an update mark.
            const QHash<int, int> versions = db->dbGetActualVersionNumbers(m_term[i], error);
            QVERIFY2(error.isEmpty() && versions.value(1) > 0, qPrintable(error));
            QVERIFY(peers[i].Listen());
            for (auto it = versions.begin(); it != versions.end(); ++it)
                peers[i].SetVersion(quint8(it.key()), quint32(it.value()));
            items[i] = window->scene()->createDiagramItem(types[i], QStringLiteral("Пульт %1").arg(i), m_term[i],
                                                          peers[i].Address());
            // The spy exists before the activation, so the answer cannot slip by. Waiting for it
            // means the marks below start from a known state.
            QSignalSpy reported(items[i], &DiagramItem::updaterReceivedVersionInfo);
            items[i]->delayedActivate();
            QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, TestSupport::ScaledMs(8000));
        }
        items[2]->techStatus = 1;
        // One digit for each terminal in the order of the items: "010" means that the second alone
        // needs an update.
        const auto marks = [&] {
            return QString("%1%2%3").arg(int(items[0]->configUpdateNeeded)).arg(int(items[1]->configUpdateNeeded))
                .arg(int(items[2]->configUpdateNeeded));
        };
        const auto openSetup = [&] {
            window->form()->miSetup->trigger();
            // The menu action returns nothing, so the dialog is looked for among the top-level
            // windows. Hidden ones are passed over, and without a match the pointer is null, which
            // the callers check.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<SystemSetupDialog*>(w); d && d->isVisible())
                    return QPointer<SystemSetupDialog>(d);
            return QPointer<SystemSetupDialog>();
        };

        // A priority change inside the reserve group reports that terminal only.
        QPointer<SystemSetupDialog> d = openSetup();
        QVERIFY(d);
        // Changed in the database while the dialog is open, not through its widgets: the dialog
        // compares the groups at closing with those at opening.
        QVERIFY(run("update tb_terminal_reserves set prio = 8 where host_id=?", {m_term[1]}));
        d->close();
        QTRY_VERIFY(d.isNull());
        QTRY_COMPARE(marks(), QStringLiteral("010"));

        // A new outer gateway renews every terminal in service, none under maintenance.
        items[1]->setConfigUpdateNeeded(false);
        const int before = value("select max(ui_conf_version) from tb_ui_conf").toInt();
        d = openSetup();
        QVERIFY(d);
        onModal([](QWidget* w) {
            auto* form = qobject_cast<GetParamsDialog*>(w);
            QVERIFY(form);
            form->edit(0)->setText("City");
            form->edit(3)->setText("5");
            form->accept();
        });
        d->form()->btOuterGwAdd->click();
        d->close();
        QTRY_VERIFY(d.isNull());
        // Both terminals in service are marked; the third stays at 0 because it is under
        // maintenance.
        QTRY_COMPARE(marks(), QStringLiteral("110"));
        // The renewal made new configuration versions, which is what the terminals are then
        // behind.
        QVERIFY(value("select max(ui_conf_version) from tb_ui_conf").toInt() > before);

        // A changed alarm renews the terminals whose panel has an alarm button.
        items[0]->setConfigUpdateNeeded(false);
        items[1]->setConfigUpdateNeeded(false);
        // Brings the items and the fake terminals to the renewed versions. Otherwise a version
        // report arriving later would set the marks again by itself.
        for (int i = 0; i < 2; ++i)
            for (auto it = items[i]->databaseVersions.begin(); it != items[i]->databaseVersions.end(); ++it) {
                items[i]->terminalVersions.insert(it.key(), it.value());
                peers[i].SetVersion(it.key(), it.value());
            }
        // The flag goes into the settings file and is written when the unnamed object ends, before
        // the dialog is opened; it is what makes the alarm page available.
        QSettings(mainConfigFile, QSettings::IniFormat).setValue("Debug/ShowSao", true);
        d = openSetup();
        QVERIFY(d);
        d->form()->btAlarmAdd->click();
        d->close();
        QTRY_VERIFY(d.isNull());
        QTRY_COMPARE(marks(), QStringLiteral("010"));

        // The composition editor from the element menu, under the editing lock its closing drops.
        const auto lockOwner = [&] {
            // Returns the host under whose id the element's editing lock is held, or -1 when
            // nobody holds it. It asks through the main window's own connection.
            int editorHost = 0, editorUser = 0;
            QDateTime since;
            QString error;
            db->dbGetEditorLock(m_term[0], editorHost, editorUser, since, error);
            return editorHost;
        };
        items[0]->setSelected(true);
        QAction* detail = nullptr;
        // The caption is compared with its "&", which marks the keyboard shortcut and belongs to
        // the action's text.
        for (QAction* a : window->elementMenu()->actions())
            if (a->text() == QStringLiteral("&Состав объекта"))
                detail = a;
        QVERIFY(detail);
        detail->trigger();
        QPointer<QWidget> editor = ToolWindowFactory::find("ceditsedetail", m_term[0], window.get());
        QVERIFY(editor && editor->isVisible());
        // Opening the editor takes the lock on the element and closing it has to give the lock
        // back, or the element would stay locked for everyone else.
        QCOMPARE(lockOwner(), m_term[0]);
        editor->close();
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(lockOwner(), -1);

        // The extended settings window: a further one on every trigger, without a parent.
        QPointer<QWidget> config = window->acZURVControlConfigTriggered();
        window->form()->acZURVControlConfig->trigger();
        int configs = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            configs += qobject_cast<ZURVControlConfig*>(w) && w->isVisible() && !w->parent() ? 1 : 0;
        QCOMPARE(configs, 2);
        // topLevelWidgets() returns a list of its own, so closing windows does not disturb the
        // loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ZURVControlConfig*>(w))
                w->close();
        QTRY_VERIFY(config.isNull());
        // Ends the window here and not at the end of the block: locals are destroyed in reverse
        // order, and the fake terminals, declared after the window, would go before it.
        window.reset();
    }

    // Paths stored without an element as 0 (as the alarm procedure reads them) or null are the
    // external subscribers of "Настройки системы" > "Основные" > "Аварийное Оповещение" in the
    // real window, by input events; switching one off and on again stores its own row.
    void alarmPathsWithoutElement()
    {
        const auto restore = keepProgramPaths();
        CguiTest::ScratchProgram program;
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowSao=true\n");
        program.useSettingsPaths();
        currentDbProfile = DbProfile{0, QStringLiteral("Local"), QString(), m_file, QStringLiteral("SYSDBA"),
                                     QStringLiteral("masterkey")};
        trainerEnabled = false;
        QVERIFY(run("insert into tb_alarms (alarm_name, signal_duration, signal_fileid, voice_fileid, voice_selfplay, "
                    "button_color) values ('Тревога', 3000, 0, 0, 0, '#c03030:#ffffff')"));
        const int alarm = value("select alarm_id from tb_alarms where alarm_name = 'Тревога'").toInt();
        // One statement for all three paths; the last parameter is the excluded flag.
        const QString insert = "insert into tb_alarm_paths (alarm_id, host_id, custom_address, custom_name, "
                               "confirm_timeout, options, repeat_count, excluded) values (?, ?, ?, ?, 30, 0, 1, ?)";
        // Three forms of a path: host id 0, a null host id and a real terminal. The first two have
        // a name and an address of their own; the third has neither, since the element supplies
        // them.
        QVERIFY(run(insert, {alarm, 0, "sip:102@127.0.0.1:5062", "Позиция 2", 0}));
        QVERIFY(run(insert, {alarm, QVariant(QVariant::Int), "sip:9@10.0.0.9", "Внешний", 1}));
        QVERIFY(run(insert, {alarm, m_term[0], QVariant(QVariant::String), QVariant(QVariant::String), 0}));
        // Kept to follow this very row: the test has to show that switching the subscriber changes
        // it and makes no other.
        const int zeroPath = value("select path_id from tb_alarm_paths where host_id = 0").toInt();

        auto window = std::make_unique<MainWindow>();
        window->setCloseWithoutConfirmation(true);
        currentUserId = 0;
        currentUserRole = 1;
        QVERIFY(window->database()->checkConnection());
        window->resize(1280, 984);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Through the menu bar by input events, the way a user gets there, instead of triggering
        // the action.
        QVERIFY(CguiTest::openMenuBarMenu(window->form()->menuBar, window->form()->miOptions));
        QVERIFY(CguiTest::clickMenuEntry(window->form()->miOptions, window->form()->miSetup));
        QPointer<SystemSetupDialog> d;
        // The macro evaluates the expression repeatedly, so each turn searches the windows again
        // and keeps the result in d. The cast of the null gives both returns of the lambda the
        // same type.
        QTRY_VERIFY((d = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<SystemSetupDialog*>(w); dialog && dialog->isVisible())
                    return dialog;
            return static_cast<SystemSetupDialog*>(nullptr);
        }()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(d.data()));
        Ui_SystemSetupDialog* ui = d->form();
        // Hides the helper of the same name within this test: it takes the item itself, because
        // the rows here are found by the beginning of their text.
        const auto clickRow = [](QListWidget* list, QListWidgetItem* item) {
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        };
        QListWidgetItem* page = listItem(ui->listTabs, "Аварийное Оповещение");
        QVERIFY(page);
        clickRow(ui->listTabs, page);
        QTRY_COMPARE(ui->tabsMain->currentWidget(), ui->tabAlarms);
        QListWidgetItem* alarmRow = listItem(ui->listAlarms, "Тревога");
        QVERIFY(alarmRow);
        clickRow(ui->listAlarms, alarmRow);
        QTRY_VERIFY(alarmRow->isSelected());

        QListWidgetItem* position = listItem(ui->listAlarmPaths, "Позиция 2");
        QListWidgetItem* outside = listItem(ui->listAlarmPaths, "Внешний");
        QListWidgetItem* terminal = listItem(ui->listAlarmPaths, "Пульт Б");
        QVERIFY(position && outside && terminal);
        // The tick is the opposite of the excluded column for external paths. For terminals it
        // says whether a row exists: "Пульт А" has none and is unticked.
        QCOMPARE(position->checkState(), Qt::Checked);
        QCOMPARE(position->toolTip(), QStringLiteral("sip:102@127.0.0.1:5062"));
        QCOMPARE(outside->checkState(), Qt::Unchecked);
        QCOMPARE(terminal->checkState(), Qt::Checked);
        QCOMPARE(listItem(ui->listAlarmPaths, "Пульт А")->checkState(), Qt::Unchecked);
        clickRow(ui->listAlarmPaths, position);
        QTRY_VERIFY(ui->edAlarmExternalName->isEnabled());
        QCOMPARE(ui->edAlarmExternalAddress->text(), QStringLiteral("sip:102@127.0.0.1:5062"));
        CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-alarm-paths.png"));

        // Off and on again with the space key on the selected subscriber: its own row, twice.
        for (int excluded : {1, 0}) {
            QTest::keyClick(ui->listAlarmPaths->viewport(), Qt::Key_Space);
            QTRY_COMPARE(value("select excluded from tb_alarm_paths where path_id = ?", {zeroPath}).toInt(), excluded);
            QCOMPARE(value("select count(*) from tb_alarm_paths where alarm_id = ?", {alarm}).toInt(), 3);
        }
        d->close();
        QTRY_VERIFY(d.isNull());
        window.reset();
    }

    // The scenario text tool bar: formats reach the text and follow the cursor; list styles move a
    // paragraph between lists; a formatted text is stored as HTML.
    void scenarioTextToolbar()
    {
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        ui->tabsMain->setCurrentWidget(ui->tabEmergencyMenu);
        // Sub-tab 1 holds the scenarios; 0 has the addressees and 2 the menus.
        ui->tabsEmergencyMenu->setCurrentIndex(1);
        // The sub-tab re-reads its entry first, as it does before any input reaches it.
        QCoreApplication::processEvents();
        ui->btEMScenarioAdd->click();
        // The lists of this page keep their ids under different roles: addressees under UserRole +
        // 1, scenarios under + 2, menus under + 3.
        const int id = ui->listEMScenarios->currentItem()->data(Qt::UserRole + 2).toInt();
        QTextEdit* edit = ui->edEMScnText;
        QCOMPARE(ui->cbEMScnText_Size->count(), 16);
        QCOMPARE(ui->cbEMScnText_Style->count(), 3);
        // Style, size, character formats and colour on the first row, the alignments on the second.
        QCOMPARE(ui->cbEMScnText_Style->toolTip(), QStringLiteral("Стиль"));
        QVERIFY(ui->cbEMScnText_Style->minimumWidth() >= 106);
        QCOMPARE(ui->cbEMScnText_Style->maxVisibleItems(), 16);
        QCOMPARE(ui->cbEMScnText_Size->width(), 48);
        QCOMPARE(ui->cbEMScnText_Size->maxVisibleItems(), 24);
        // The casts give the list one element type. The tool bar is built of nested row widgets,
        // and the parent's name tells which row a control is in.
        for (QWidget* w : {static_cast<QWidget*>(ui->cbEMScnText_Style), static_cast<QWidget*>(ui->cbEMScnText_Size),
                           static_cast<QWidget*>(ui->btEMScnText_Bold), static_cast<QWidget*>(ui->btEMScnText_Color)})
            QCOMPARE(w->parentWidget()->objectName(), QStringLiteral("pEMScenarioEditorToolbar11"));
        QCOMPARE(ui->btEMScnText_AlignJustify->parentWidget()->objectName(), QStringLiteral("pEMScenarioEditorToolbar22"));
        QCOMPARE(ui->btEMScnText_AlignJustify->parentWidget()->parentWidget(), ui->pEMScenarioEditorToolbar);

        // Three numbered items and a plain paragraph: blocks 0 to 3. The cursor goes into block 1,
        // so there is a neighbour on either side to stay unchanged.
        edit->setHtml("<ol><li>один</li><li>два</li><li>три</li></ol><p>текст</p>");
        QTextCursor c(edit->document()->findBlockByNumber(1));
        edit->setTextCursor(c);
        QCOMPARE(ui->cbEMScnText_Style->currentIndex(), 2);
        const int numberedIndent = c.currentList()->format().indent();
        // Changing the index from code does not emit activated, which is the signal of a user's
        // choice, so it is invoked here by name. Index 1 is the bulleted style, 2 the numbered and
        // 0 the plain one.
        QMetaObject::invokeMethod(ui->cbEMScnText_Style, "activated", Q_ARG(int, 1));
        c = edit->textCursor();
        QVERIFY(c.currentList());
        QCOMPARE(c.currentList()->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(c.currentList()->format().indent(), numberedIndent);
        // Taking the middle item out must not change the items before and after it.
        QCOMPARE(edit->document()->findBlockByNumber(0).textList()->format().style(), QTextListFormat::ListDecimal);
        QCOMPARE(edit->document()->findBlockByNumber(2).textList()->format().style(), QTextListFormat::ListDecimal);
        // "Обычный" takes the paragraph out of the list with a normal weight.
        edit->setFontWeight(QFont::Bold);
        // The text was made bold just before, so the normal weight afterwards is the work of the
        // style and not the state it started in.
        QMetaObject::invokeMethod(ui->cbEMScnText_Style, "activated", Q_ARG(int, 0));
        QVERIFY(!edit->textCursor().currentList());
        QCOMPARE(edit->fontWeight(), int(QFont::Normal));
        // Pasted square bullets leave the style box empty.
        edit->setHtml("<ul style=\"list-style-type: square\"><li>квадрат</li></ul>");
        edit->moveCursor(QTextCursor::End);
        // A list style that is not in the box selects nothing, so the box does not claim a style
        // the text does not have.
        QCOMPARE(ui->cbEMScnText_Style->currentIndex(), -1);

        // Size box: 13 points shows 12, no size shows 12, 100 shows 72; a choice sets the size.
        edit->setHtml("<p><span style=\"font-size:13pt\">a</span> <span style=\"font-size:100pt\">b</span> c</p>");
        // The format at a cursor is that of the character before it. In "a b c", position 1 stands
        // behind the "a" of 13 points and position 3 behind the "b" of 100.
        const auto sizeAt = [&](int pos) {
            QTextCursor at(edit->document());
            at.setPosition(pos);
            edit->setTextCursor(at);
            // Emitted by hand because the editor may stay silent when the cursor moves without a
            // change of format; the box then surely re-reads the size.
            emit edit->currentCharFormatChanged(edit->currentCharFormat());
            return ui->cbEMScnText_Size->currentText();
        };
        // 13 is not in the list and shows as 12; 100 is above the largest size and shows as 72.
        QCOMPARE(sizeAt(1), QStringLiteral("12"));
        QCOMPARE(sizeAt(3), QStringLiteral("72"));
        edit->selectAll();
        // Chosen by the size in the data, not by row. Here the change of index is enough to format
        // the selected text.
        ui->cbEMScnText_Size->setCurrentIndex(ui->cbEMScnText_Size->findData(20));
        QCOMPARE(int(edit->currentCharFormat().fontPointSize()), 20);

        // Bold, italic, alignment from the buttons; the buttons follow the text.
        edit->selectAll();
        ui->btEMScnText_Bold->click();
        ui->btEMScnText_Italic->click();
        ui->btEMScnText_AlignCenter->click();
        QCOMPARE(edit->alignment(), Qt::Alignment(Qt::AlignHCenter));
        QVERIFY(edit->currentCharFormat().fontItalic());
        // The plain text is "x yy" and "z". Position 1 is behind the "x", 4 behind the second bold
        // "y", and 6 behind the "z" of the right-aligned paragraph.
        edit->setHtml("<p>x <b>yy</b></p><p align=\"right\">z</p>");
        const auto moveTo = [&](int pos) {
            QTextCursor at(edit->document());
            at.setPosition(pos);
            edit->setTextCursor(at);
        };
        moveTo(1);
        QVERIFY(!ui->btEMScnText_Bold->isChecked());
        QVERIFY(ui->btEMScnText_AlignLeft->isChecked());
        moveTo(4);
        QVERIFY(ui->btEMScnText_Bold->isChecked());
        moveTo(6);
        QVERIFY(ui->btEMScnText_AlignRight->isChecked());

        // The colour dialog opens on red; its choice colours the text.
        onModal([](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            QVERIFY(dialog);
            // The starting colour is red whatever colour the text has.
            QCOMPARE(dialog->currentColor(), QColor(Qt::red));
            dialog->setCurrentColor(QColor(0, 0, 255));
            dialog->accept();
        });
        edit->selectAll();
        ui->btEMScnText_Color->click();
        QCOMPARE(edit->textColor(), QColor(0, 0, 255));
        // The store follows the edit with a delay, so the database is polled until the colour's
        // code appears in the saved HTML.
        QTRY_VERIFY(value("select scn_text from tb_emerg_scenarios where scn_id=?", {id}).toString().contains("#0000ff"));
        d.show();
        QTest::qWait(50);
        CguiTest::writeScreenshot(&d, QStringLiteral("systemsetup-scenariotext.png"));
    }

    // The A-law expansion at its ends and the PCM file: mono, stereo, source removed or kept.
    void voicePcm()
    {
        // A-law inverts every second bit: 0xD5 is the smallest positive step and 0xAA the largest.
        // Clearing the top bit gives the negative value of the same size, 0x55 and 0x2A.
        QCOMPARE(alawSampleToPcm(0xD5), qint16(8));
        QCOMPARE(alawSampleToPcm(0x55), qint16(-8));
        QCOMPARE(alawSampleToPcm(0xAA), qint16(32256));
        QCOMPARE(alawSampleToPcm(0x2A), qint16(-32256));
        const QString source = QDir(tmpDir).filePath("v.alaw");
        for (bool stereo : {false, true}) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromHex("d5aa"));
            f.close();
            // One flag serves both arguments, so the stereo round also removes the source and the
            // mono round keeps it; the last check of the loop relies on this pairing.
            const QString pcm = makeVoicePcmTempFile(source, stereo, stereo);
            QVERIFY(pcm != source);
            QVERIFY(QFileInfo(pcm).fileName().startsWith("voicepcm_"));
            QCOMPARE(QFileInfo(pcm).absolutePath(), QFileInfo(tmpDir).absoluteFilePath());
            QFile out(pcm);
            QVERIFY(out.open(QIODevice::ReadOnly));
            // Little-endian 16-bit samples: 8 is 0x0008 and reads "0800", 32256 is 0x7E00 and
            // reads "007e". In stereo each sample stands twice, once for either channel.
            QCOMPARE(out.readAll().toHex(), QByteArray(stereo ? "08000800007e007e" : "0800007e"));
            out.remove();
            QCOMPARE(QFile::exists(source), !stereo);
        }
        // A source that cannot be read gives its own path back, and no file is made.
        QCOMPARE(makeVoicePcmTempFile("/nonexistent/x.alaw", false, false), QStringLiteral("/nonexistent/x.alaw"));
    }

    // The signal of a scenario plays on a PulseAudio null sink (read back from its monitor) and
    // stops on the stop button, leaving no PCM file behind.
    void alarmTestPlayback()
    {
        CguiTest::NullSinkServer pulse;
        // Without PulseAudio, or when Qt sees no output through it, there is nothing to listen to
        // and the test is skipped.
        if (!pulse.start(QDir(m_dir.path()).filePath("pulse")))
            QSKIP("pulseaudio is not available");
        if (QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
            QSKIP("no audio output through the test server");

        // A loud 1 kHz square wave, two seconds of A-law.
        QByteArray tone;
        // Four samples high and four low make a period of eight, which is 1 kHz at 8000 samples a
        // second; 16000 samples last two seconds. The two bytes are the largest positive and
        // negative values checked in voicePcm().
        for (int i = 0; i < 16000; ++i)
            tone.append(char((i / 4) % 2 ? 0xAA : 0x2A));
        QVERIFY(run("insert into tb_voice_files (vc_file_id, vc_file_name, vc_file_info, vc_file_content) "
                    "values (5, 'tone.alaw', 'Тон', ?)", {tone}));
        QVERIFY(run("insert into tb_alarms (alarm_name, signal_duration) values ('Тест', -1)"));
        featureSettings.insert("ShowSao", true);
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        ui->listAlarms->setCurrentRow(0);
        // Without a chosen signal there is nothing to play, so the button is off until the combo
        // box has a file.
        QVERIFY(!ui->btAlarmSignalPlay->isEnabled());
        ui->cbAlarmSignal->setCurrentIndex(ui->cbAlarmSignal->findData(5));
        QCOMPARE(value("select signal_fileid from tb_alarms").toInt(), 5);
        QVERIFY(ui->btAlarmSignalPlay->isEnabled());

        // The recording starts before the playback, so the short tone cannot be over before anyone
        // listens.
        QVERIFY(pulse.startMonitor());
        ui->btAlarmSignalPlay->click();
        // The tone reaches about 32000, so a peak above 10000 is far from silence and still leaves
        // room for a lower volume or for resampling.
        QTRY_VERIFY_WITH_TIMEOUT(pulse.peak() > 10000, TestSupport::ScaledMs(5000));
        // During playback the converted file has to exist; the check after the stop is worth
        // something only because of this one.
        QVERIFY(!QDir(tmpDir).entryList({"voicepcm_*"}, QDir::Files).isEmpty());
        ui->btAlarmSignalStop->click();
        QTRY_VERIFY(QDir(tmpDir).entryList({"voicepcm_*"}, QDir::Files).isEmpty());
        // The pattern for the unconverted file does not match "voicepcm_", so both kinds of
        // temporary file are checked.
        QVERIFY(QDir(tmpDir).entryList({"voice_*"}, QDir::Files).isEmpty());
    }

    // A device without the 8000 Hz mono format (ALSA's default taking A-law only, in a child run
    // of its own: Qt keeps the first sound system it meets): one warning with both texts per start.
    void alarmTestOnUnsupportedDevice()
    {
        const char inside[] = "ZEDI_SYSTEMSETUP_ALAW_DEVICE";
        // The variable tells the two runs apart. The first, without it, writes the sound
        // configuration and starts this program again for this one test; the code after the block
        // runs in the child.
        if (!qEnvironmentVariableIsSet(inside)) {
            const QString conf = QDir(m_dir.path()).filePath("asound.conf");
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("pcm.nullsink { type null }\n"
                    "pcm.!default { type alaw slave { pcm \"nullsink\" format S16_LE } "
                    "hint { show on description \"A-law only\" } }\n");
            f.close();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Has to be in the environment when the process starts, as the sound library takes its
            // configuration from there. This is one more reason for a child.
            env.insert("ALSA_CONFIG_PATH", conf);
            env.insert(inside, "1");
            QProcess child;
            child.setProcessEnvironment(env);
            // Both output channels in one text, so the result lines are found wherever the test
            // library prints them.
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {"alarmTestOnUnsupportedDevice"});
            QVERIFY(child.waitForFinished(TestSupport::ScaledMs(120000)));
            const QString output = QString::fromLocal8Bit(child.readAll());
            // A skip in the child becomes a skip here with the child's reason, instead of counting
            // as a pass or a failure.
            if (output.contains("SKIP   : TestSystemSetup::alarmTestOnUnsupportedDevice"))
                QSKIP(qPrintable(output.section("alarmTestOnUnsupportedDevice() ", 2).section('\n', 0, 0)));
            // The exit code also carries the leak checker's verdict on the libraries: read the result.
            QVERIFY2(output.contains("PASS   : TestSystemSetup::alarmTestOnUnsupportedDevice()") && !output.contains("FAIL!"),
                     qPrintable(output.right(4000)));
            return;
        }
        // Qt's ALSA output alone: the PulseAudio plugin would take the default even without a server.
        const QString plugins = QDir(m_dir.path()).filePath("plugins");
        QVERIFY(QDir().mkpath(plugins + "/audio"));
        // Builds a plugin folder of links: every kind of plugin is linked whole, except for audio,
        // from which the ALSA plugin alone is taken. The others are needed, since the dialog's
        // windows and pictures depend on them.
        for (const QString& path : QCoreApplication::libraryPaths())
            for (const QFileInfo& kind : QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (kind.fileName() != "audio")
                    QFile::link(kind.absoluteFilePath(), plugins + "/" + kind.fileName());
                else if (QFile::exists(kind.absoluteFilePath() + "/libqtaudio_alsa.so"))
                    QFile::link(kind.absoluteFilePath() + "/libqtaudio_alsa.so", plugins + "/audio/libqtaudio_alsa.so");
            }
        // Before the first question about audio devices, because that question loads the audio
        // plugins.
        QCoreApplication::setLibraryPaths({plugins});
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        QAudioFormat mono;
        mono.setSampleRate(8000);
        mono.setChannelCount(1);
        mono.setSampleSize(16);
        mono.setCodec("audio/pcm");
        mono.setByteOrder(QAudioFormat::LittleEndian);
        mono.setSampleType(QAudioFormat::SignedInt);
        // The test needs a device that exists and refuses the 8000 Hz mono format. Where the
        // device is missing or takes the format, the warning would never come.
        if (device.isNull() || device.isFormatSupported(mono))
            QSKIP("Qt's ALSA output does not take the test's device");
        // Static, because a message handler is a plain function: the lambda must not capture, and
        // a static variable is the one kind of local it can still reach.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
        // Declared after the handler is installed, so the former one is back on every way out of
        // the test.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        QVERIFY(run("insert into tb_voice_files (vc_file_id, vc_file_name, vc_file_info, vc_file_content) "
                    "values (5, 'tone.alaw', 'Тон', ?)", {QByteArray(800, char(0xD5))}));
        QVERIFY(run("insert into tb_alarms (alarm_name, signal_duration) values ('Тест', -1)"));
        featureSettings.insert("ShowSao", true);
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        ui->listAlarms->setCurrentRow(0);
        ui->cbAlarmSignal->setCurrentIndex(ui->cbAlarmSignal->findData(5));
        for (int start = 1; start <= 2; ++start) {
            // The button is waited for, since the second start is possible only when the first has
            // ended.
            QTRY_VERIFY(ui->btAlarmSignalPlay->isEnabled());
            QTest::mouseClick(ui->btAlarmSignalPlay, Qt::LeftButton);
            const QStringList cannot = warnings.filter("Cannot play audio");
            // One warning for each start: one in total after the first click and two after the
            // second.
            QCOMPARE(cannot.size(), start);
            QVERIFY2(cannot.last().startsWith("Cannot play audio, supported: cod="), qPrintable(cannot.last()));
            QVERIFY2(cannot.last().contains(" Switched to "), qPrintable(cannot.last()));
            // Qt itself warns when a text and its arguments do not fit together, so this shows
            // that the message was put together completely.
            QVERIFY2(warnings.filter("QString::arg").isEmpty(), qPrintable(warnings.join('\n')));
        }
    }

    // Program options: database options only when changed, local ones in the main settings file,
    // the line printer and event printing in tb_stm_settings.
    void programOptions()
    {
        mainConfigFile = QDir(m_dir.path()).filePath("options.conf");
        QFile::remove(mainConfigFile);
        // Globals of the program that the dialog reads and writes; set here so that the first
        // checks do not depend on an earlier test.
        screensaverMinutes = 0;
        eventPrinterName.clear();
        eventPrintingEnabled = false;
        QVariant highDpi;
        auto* d = new SystemSetupDialog(m_db.get());
        connect(d, &QObject::destroyed, this, [&](QObject* o) { highDpi = o->property("highdpichanged"); });
        Ui_SystemSetupDialog* ui = d->form();
        QCOMPARE(pageTitles(*d).first(), QStringLiteral("Настройки RAVA"));
        auto* printersLabel = d->findChild<QLabel*>(QStringLiteral("lPrinters"));
        QVERIFY(printersLabel && printersLabel->buddy() == ui->cbPrinters);
        QCOMPARE(printersLabel->text(), QStringLiteral("Принтер"));
        d->show();
        CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-options.png"));
        QVERIFY(!ui->cbHighDpi->isChecked());
        QVERIFY(!ui->edScreensaverTo->isEnabled());
        QCOMPARE(ui->edScreensaverTo->value(), 10);
        // The loaded values are kept to be saved again at the end of the test.
        const int loadedZone = ui->edTimezoneDiff->value();
        const QString loadedPrinter = ui->edPrinter->text();
        // Picks a value that surely differs from the loaded one: 5, or 6 when 5 is already set. An
        // unchanged option would not be written, and the test would prove nothing.
        ui->edTimezoneDiff->setValue(ui->edTimezoneDiff->value() == 5 ? 6 : 5);
        const int zone = ui->edTimezoneDiff->value();
        ui->cbScreensaver->setChecked(true);
        QVERIFY(ui->edScreensaverTo->isEnabled());
        ui->cbHighDpi->setChecked(true);
        ui->edPrinter->setText("/dev/usb/lp1");
        ui->cbPrintEvents->setChecked(true);
        ui->btSaveControlMisc->click();
        QString e;
        QCOMPARE(m_db->dbGetIntOption("TIMEZONE_DIFF", e), zone);
        QCOMPARE(timeZoneDiffHours, zone);
        // The trainer option was not touched and must not have appeared in the table: saving
        // writes what has changed, not the whole page.
        QVERIFY(value("select count(*) from db_options where option_name='TRAINER_ENABLED'").toInt() == 0);
        {
            // A separate object in a block of its own reads the file as it is on the disk and is
            // closed before the dialog writes again.
            QSettings f(mainConfigFile, QSettings::IniFormat);
            QCOMPARE(f.value("MAIN/SSaver").toInt(), 10);
            QCOMPARE(f.value("MAIN/HighDPI").toString(), QStringLiteral("2"));
        }
        // Row 100 holds the printer's device and row 101 the switch for printing events. The
        // running program takes both over at once, as the checks between them show.
        QCOMPARE(value("select settings_data from tb_stm_settings where stm_settings_id=100").toByteArray(),
                 QByteArray("/dev/usb/lp1"));
        QCOMPARE(RawPrinter::printDevice(), QStringLiteral("/dev/usb/lp1"));
        QCOMPARE(value("select settings_data from tb_stm_settings where stm_settings_id=101").toByteArray(),
                 QByteArray("2"));
        QVERIFY(eventPrintingEnabled);
        // Back to the loaded zone and printer, saved again: both reach the database.
        ui->edTimezoneDiff->setValue(loadedZone);
        ui->edPrinter->setText(loadedPrinter);
        ui->btSaveControlMisc->click();
        QCOMPARE(m_db->dbGetIntOption("TIMEZONE_DIFF", e), loadedZone);
        QCOMPARE(value("select settings_data from tb_stm_settings where stm_settings_id=100").toByteArray(),
                 loadedPrinter.toUtf8());
        delete d;
        QCOMPARE(highDpi, QVariant(true));
        // The device is shared by the whole process and would otherwise still be set in the tests
        // that follow.
        RawPrinter::setPrintDevice(QString());
    }

    // Monitoring defaults: receivers stored quoted, levels with the file bit; saving and resetting the
    // terminals' logging reports the terminals whose effective settings changed.
    void monitoringPage()
    {
        QString e;
        // The stored form includes the quotation marks; the field shows the address without them,
        // and saving adds them again.
        QVERIFY(m_db->dbSetStrOption("SNMP_RECEIVER_ADDRESS", "\"10.0.0.1\"", e));
        // One number holds two settings: the level in the low part and 8 for writing to a file. 11
        // is 8 + 3, so the field shows 3 and the box is ticked.
        QVERIFY(m_db->dbSetIntOption("LOG_LEVEL", 11, e));
        // The second terminal has a level of its own. Applying the logging to all takes it away,
        // so this terminal is the one with a change to report.
        QVERIFY(m_db->dbSetElementSetting(m_term[1], "LOG_LEVEL", 2, e));
        QStringList hosts;
        auto* d = new SystemSetupDialog(m_db.get());
        connect(d, &QObject::destroyed, this, [&](QObject* o) { hosts = o->property("hostschanged").toStringList(); });
        Ui_SystemSetupDialog* ui = d->form();
        ui->tabsMain->setCurrentWidget(ui->tabSNMP);
        d->show();
        CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-monitoring.png"));
        for (QLabel* label : ui->tabSNMP->findChildren<QLabel*>())
            QCOMPARE(CguiTest::clippedText(label, -1), QString());
        // Flat tool buttons; a sunken line under the tool row of each page with a save button.
        QVERIFY(ui->btSaveMonitoring->autoRaise());
        QVERIFY(ui->btApplyLogging->autoRaise());
        // The line is expected as the second item of the page's layout, right under the row with
        // the save button.
        for (QWidget* page : {ui->tabSNMP, ui->tabControlMisc, ui->tabMisc, ui->tabExtended}) {
            QLayoutItem* under = page->layout()->itemAt(1);
            auto* line = under ? qobject_cast<QFrame*>(under->widget()) : nullptr;
            QVERIFY2(line && line->frameShape() == QFrame::HLine && line->frameShadow() == QFrame::Sunken,
                     qPrintable(page->objectName()));
        }
        QVERIFY(ui->tabSNMP->findChild<QFrame*>(QStringLiteral("line_4")));
        QCOMPARE(ui->edSNMP_RECEIVER_ADDRESS->text(), QStringLiteral("10.0.0.1"));
        QCOMPARE(ui->edLOG_LEVEL->value(), 3);
        QVERIFY(ui->cbLOG_LEVEL->isChecked());
        const int loadedGuiLevel = ui->edLOG_LEVEL_GUI->value();
        const bool loadedGuiFile = ui->cbLOG_LEVEL_GUI->isChecked();
        ui->edSNMP_RECEIVER_ADDRESS->setText("10.0.0.1,10.0.0.2");
        // One more than the loaded level, back to 0 after 7, so the value always differs and stays
        // within the range the file bit leaves free.
        ui->edLOG_LEVEL_GUI->setValue((loadedGuiLevel + 1) % 8);
        ui->cbLOG_LEVEL_GUI->setChecked(!loadedGuiFile);
        ui->btSaveMonitoring->click();
        QCOMPARE(m_db->dbGetStrOption("SNMP_RECEIVER_ADDRESS", e), QStringLiteral("\"10.0.0.1,10.0.0.2\""));
        // The file bit was switched over, so it is set exactly when it was not loaded as set. The
        // terminals' own option is still 11, as that field was not touched.
        QCOMPARE(m_db->dbGetIntOption("LOG_LEVEL_GUI", e), (loadedGuiFile ? 0 : 8) + ui->edLOG_LEVEL_GUI->value());
        QCOMPARE(m_db->dbGetIntOption("LOG_LEVEL", e), 11);
        // Back to the loaded values and saved again: the database follows, it does not keep the first save.
        ui->edSNMP_RECEIVER_ADDRESS->setText("10.0.0.1");
        ui->edLOG_LEVEL_GUI->setValue(loadedGuiLevel);
        ui->cbLOG_LEVEL_GUI->setChecked(loadedGuiFile);
        ui->btSaveMonitoring->click();
        QCOMPARE(m_db->dbGetStrOption("SNMP_RECEIVER_ADDRESS", e), QStringLiteral("\"10.0.0.1\""));
        QCOMPARE(m_db->dbGetIntOption("LOG_LEVEL_GUI", e), (loadedGuiFile ? 8 : 0) + loadedGuiLevel);
        ui->btApplyLogging->click();
        delete d;
        // The GUI level is back where it was: only the second terminal, which lost its own server
        // level, is reported.
        QCOMPARE(hosts, QStringList{QString::number(m_term[1])});
        // The terminal's own level is removed and not set to the common value, so later changes of
        // the default reach it too.
        QVERIFY(value("select log_level from tb_se_settings where host_id=?", {m_term[1]}).isNull());
    }

    // Feature flags: the file's values with the running ones as defaults, all written back; a main
    // settings file that cannot be written
    // is reported and keeps the dialog open.
    void extendedPage()
    {
        mainConfigFile = QDir(m_dir.path()).filePath("control-gui.conf");
        QFile::remove(mainConfigFile);
        {
            QSettings f(mainConfigFile, QSettings::IniFormat);
            // A key the page does not show; it has to survive the save.
            f.setValue("MAIN/LogLevel", 3);
            f.setValue("DIRU/ShowTabBtn", true);
        }
        // These two come from the running program and not from the file, while ShowTabBtn is in
        // the file alone. The page has to merge both sources.
        featureSettings.insert("ShowZURVControlConfig", true);
        featureSettings.insert("TerminalConferenceMode", 2);
        norgGwShowRadioChan2 = false;
        SystemSetupDialog d(m_db.get());
        d.show();
        Ui_SystemSetupDialog* ui = d.form();
        QCOMPARE(pageTitles(d).last(), QStringLiteral("Расширенные"));
        // Each group of flags under the title of what it switches, its flags inside it.
        const QList<QPair<QString, QString>> boxes{
            {"groupBox_1", "Доступность функций RAVA"},
            {"groupBox_2", "Доступность функций в конфигураторе ЖУЗ-А v.1 / ЖУЗ-А ZUD"},
            {"groupBox_3", "Доступность функций в конфигураторе Блока Аварийной Связи (ЮФА)"}};
        const QStringList firstFlags{"cbShowZURVControlConfig", "cbShowMinorNORGGW", "cbShowTabPib"};
        // The two lists run in parallel: the flag at an index has to be found inside the box at
        // the same index.
        for (int i = 0; i < boxes.size(); ++i) {
            auto* box = ui->tabExtended->findChild<QGroupBox*>(boxes[i].first);
            QVERIFY2(box, qPrintable(boxes[i].first));
            QCOMPARE(box->title(), boxes[i].second);
            QVERIFY(box->isFlat());
            QVERIFY(box->findChild<QCheckBox*>(firstFlags[i]));
        }
        auto* reserves = d.findChild<QCheckBox*>("cbShowReserves");
        auto* conference = d.findChild<QCheckBox*>("cbTerminalConferenceMode");
        QVERIFY(reserves && conference);
        QVERIFY(!reserves->isChecked());
        // A flag with three states: 2 is checked, 1 partially checked and 0 off, the numbers Qt
        // gives to these states. The save below turns partially checked into 1.
        QCOMPARE(conference->checkState(), Qt::Checked);
        QVERIFY(d.findChild<QCheckBox*>("cbShowTabBtn")->isChecked());
        reserves->setChecked(true);
        d.findChild<QCheckBox*>("cbShowRadioChan2")->setChecked(true);
        conference->setCheckState(Qt::PartiallyChecked);
        ui->btSaveExtended->click();
        {
            QSettings f(mainConfigFile, QSettings::IniFormat);
            QCOMPARE(f.value("Debug/ShowReserves").toString(), QStringLiteral("true"));
            QCOMPARE(f.value("NORGGW/ShowRadioChan2").toString(), QStringLiteral("true"));
            QCOMPARE(f.value("Debug/TerminalConferenceMode").toInt(), 1);
            // This flag was neither in the file nor changed here: all flags of the page are
            // written, with their current values.
            QVERIFY(f.contains("Debug/ShowDBList"));
            QCOMPARE(f.value("DIRU/ShowTabBtn").toString(), QStringLiteral("true"));
            QCOMPARE(f.value("MAIN/LogLevel").toInt(), 3);
        }
        // The mask keeps the permissions of user, group and others; the file has to be readable
        // and writable for its user alone.
        QCOMPARE(QFile::permissions(mainConfigFile) & 0x0777, QFile::ReadUser | QFile::WriteUser);

        const QString saved = mainConfigFile;
        mainConfigFile = QDir(m_dir.path()).filePath("blocked.conf");
        // A folder under the file's name makes the write fail for any user, even for one whom
        // permissions do not stop.
        QVERIFY(QDir().mkpath(mainConfigFile));
        reserves->setChecked(false);
        onModal(closeBox);
        // The slot is called by name, as the dialog's own button would reach it. It has to stop at
        // the failed write and not close the dialog.
        QMetaObject::invokeMethod(&d, "intAccept");
        QCOMPARE(m_seen.size(), 1);
        QVERIFY(m_seen.first().contains("blocked.conf"));
        QVERIFY(d.isVisible());
        QDir(mainConfigFile).removeRecursively();
        mainConfigFile = saved;
    }

    // Codec defaults: the stored order first, ticked; reorder and save; applying them to all
    // terminals clears their own lists and closing reports those terminals.
    void miscPage()
    {
        QString e;
        QVERIFY(m_db->dbSetStrOption("PAYLOADS_AUDIO", "8,0", e));
        // One terminal has a codec list of its own, and it is therefore the one whose effective
        // list changes when the default is applied to all.
        QVERIFY(m_db->dbSetElementSetting(m_term[0], "PAYLOADS_AUDIO", "0", e));
        QStringList hosts;
        auto* d = new SystemSetupDialog(m_db.get());
        connect(d, &QObject::destroyed, this, [&](QObject* o) { hosts = o->property("hostschanged").toStringList(); });
        Ui_SystemSetupDialog* ui = d->form();
        // A page chosen before the first event loop turn keeps its row and title after it.
        ui->tabsMain->setCurrentWidget(ui->tabMisc);
        d->show();
        QCoreApplication::processEvents(); // delivers the construction's queued page report
        QCOMPARE(ui->lPageTitle->text(), QStringLiteral("Разное"));
        QCOMPARE(ui->listTabs->currentRow(), ui->tabsMain->indexOf(ui->tabMisc));
        CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-misc.png"));
        QTRY_COMPARE(CguiTest::clippedText(ui->btCodecsApply, -1), QString());
        ui->btCodecsApply->click();
        // The own list is cleared, not overwritten, so the terminal follows the default from now
        // on.
        QVERIFY(value("select payloads_audio from tb_se_settings where host_id=?", {m_term[0]}).isNull());
        delete d;
        // Only the terminal that had its own list now uses another one.
        QCOMPARE(hosts, QStringList{QString::number(m_term[0])});

        // A new dialog, because the first had to be destroyed for its report. It shows the stored
        // default again.
        SystemSetupDialog d2(m_db.get());
        ui = d2.form();
        QListWidget* codecs = ui->lwCodecsDefault;
        QCOMPARE(codecs->count(), 7);
        QCOMPARE(codecs->item(0)->text(), QStringLiteral("G.711 a-Law"));
        // The stored "8,0" gives two ticked rows in that order; the other known codecs follow
        // unticked, seven in all.
        QCOMPARE(codecs->item(1)->checkState(), Qt::Checked);
        QCOMPARE(codecs->item(2)->checkState(), Qt::Unchecked);
        codecs->setCurrentRow(1);
        QVERIFY(ui->btCodecUp->isEnabled());
        ui->btCodecUp->click();
        codecs->item(2)->setCheckState(Qt::Checked); // PCM 8 kHz
        ui->cbColorThemeDefault->setCurrentIndex(1);
        ui->btSaveMisc->click();
        // The second codec was moved up, so 0 stands before 8, and the newly ticked 96 follows.
        // Unticked rows are not stored.
        QCOMPARE(m_db->dbGetStrOption("PAYLOADS_AUDIO", e), QStringLiteral("0,8,96"));
        QCOMPARE(m_db->dbGetStrOption("COLORTHEME_DEFAULT", e), QStringLiteral("green"));
    }

    // The default codec list: ticked types in stored order, then the other known ones; a type is
    // named by its low 8 bits and listed once per name, each row with the same blank icon.
    void defaultCodecList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("rows");
        // The known codecs that none of the rows but the last stores, in the order in which they
        // fill up the list.
        const QStringList rest{"-PCM 8 кГц=96", "-PCM 16 кГц=97", "-PCM 48 кГц=98", "-Telephone Event=100", "-R2S=123"};
        QTest::newRow("gaps and an unknown type")
            << "8,0,,101" << QStringList{"+G.711 a-Law=8", "+G.711 u-Law=0", "+Payload type 101=101"} + rest;
        QTest::newRow("empty") << "" << QStringList{"-G.711 u-Law=0", "-G.711 a-Law=8"} + rest;
        QTest::newRow("same type twice, not a number")
            << "264,x,8,96" << QStringList{"+G.711 a-Law=264", "+PCM 8 кГц=96", "-G.711 u-Law=0", "-PCM 16 кГц=97",
                                           "-PCM 48 кГц=98", "-Telephone Event=100", "-R2S=123"};
    }
    void defaultCodecList()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, rows);
        QString e;
        QVERIFY(m_db->dbSetStrOption("PAYLOADS_AUDIO", stored, e));
        SystemSetupDialog d(m_db.get());
        QListWidget* codecs = d.form()->lwCodecsDefault;
        QStringList shown;
        for (int i = 0; i < codecs->count(); ++i) {
            QListWidgetItem* item = codecs->item(i);
            // A row is written as tick, name and number, "+G.711 a-Law=8" for example, so one
            // comparison covers all three and the order.
            shown << QStringLiteral("%1%2=%3").arg(item->checkState() == Qt::Checked ? "+" : "-", item->text(),
                                                   item->data(Qt::UserRole).toString());
            QVERIFY(!item->icon().isNull());
        }
        QCOMPARE(shown, rows);
    }

    // The terminal defaults as the page "Разное" shows them, reached by a click on its row: the
    // stored colour scheme or the standard one, the default menu or the first one when it is gone,
    // and the placeholder when there is no menu.
    void terminalDefaults_data()
    {
        QTest::addColumn<QString>("theme");        // stored; empty: none stored
        QTest::addColumn<QStringList>("menus");    // the menus of the database, in order
        QTest::addColumn<int>("defaultMenu");      // index into menus; -1: a deleted menu; -2: none stored
        QTest::addColumn<QString>("shownTheme");
        QTest::addColumn<QString>("shownMenu");
        QTest::newRow("green, second menu") << "green" << QStringList{"Меню А", "Меню Б"} << 1 << "Зелёная" << "Меню Б";
        QTest::newRow("unknown scheme, deleted menu")
            << "blue" << QStringList{"Меню А", "Меню Б"} << -1 << "Стандартная" << "Меню А";
        QTest::newRow("nothing stored, no menu") << "" << QStringList() << -2 << "Стандартная" << "< Меню не настроены >";
    }
    void terminalDefaults()
    {
        QFETCH(QString, theme);
        QFETCH(QStringList, menus);
        QFETCH(int, defaultMenu);
        QFETCH(QString, shownTheme);
        QFETCH(QString, shownMenu);
        QString e;
        // The links between menus and scenarios go first and the menus after them, so no link
        // points to a deleted menu in between.
        QVERIFY(run("delete from tb_emerg_menuscenarios"));
        QVERIFY(run("delete from tb_emerg_menus"));
        QList<int> ids;
        for (const QString& name : menus) {
            ids << value("select menu_id from emerg_add_menu(?)", {name}).toInt();
            QVERIFY(ids.last() > 0);
        }
        if (!theme.isEmpty())
            QVERIFY(m_db->dbSetStrOption("COLORTHEME_DEFAULT", theme, e));
        // Three cases: an index from 0 stores that menu, -1 stores the id of a menu that no longer
        // exists, and -2 falls through both branches and stores nothing.
        if (defaultMenu >= 0) {
            QVERIFY(m_db->dbSetIntOption("EMERGENCYMENU_DEFAULT", ids.at(defaultMenu), e));
        } else if (defaultMenu == -1) {
            // The menu is really created and deleted again, so its id is a valid one that has
            // become stale and cannot belong to one of the listed menus.
            const int gone = value("select menu_id from emerg_add_menu(?)", {QStringLiteral("Удалённое")}).toInt();
            QVERIFY(run("delete from tb_emerg_menus where menu_id = ?", {gone}));
            QVERIFY(m_db->dbSetIntOption("EMERGENCYMENU_DEFAULT", gone, e));
        }
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        clickRow(ui->listTabs, QStringLiteral("Разное"));
        QCOMPARE(ui->tabsMain->currentWidget(), ui->tabMisc);
        QCOMPARE(ui->cbColorThemeDefault->currentText(), shownTheme);
        QCOMPARE(ui->cbEmergencyMenuDefault->currentText(), shownMenu);
        // Without menus one entry remains, the placeholder, and its data is 0.
        QCOMPARE(ui->cbEmergencyMenuDefault->count(), qMax(1, menus.size()));
        if (menus.isEmpty())
            QCOMPARE(ui->cbEmergencyMenuDefault->currentData().toInt(), 0);
    }

    // A menu made on "Аварийное Меню" is offered as the default once "Разное" is shown again.
    void terminalDefaultsFollowMenuEdits()
    {
        QVERIFY(run("delete from tb_emerg_menuscenarios"));
        QVERIFY(run("delete from tb_emerg_menus"));
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        clickRow(ui->listTabs, QStringLiteral("Разное"));
        QCOMPARE(ui->cbEmergencyMenuDefault->currentText(), QStringLiteral("< Меню не настроены >"));
        // The first round replaces the placeholder, so the count is 1 and not 2; the second adds
        // to it. The count therefore equals the round number.
        for (int round = 1; round <= 2; ++round) {
            clickRow(ui->listTabs, QStringLiteral("Аварийное Меню"));
            QCOMPARE(ui->tabsMain->currentWidget(), ui->tabEmergencyMenu);
            QTest::mouseClick(ui->btEMMenuAdd, Qt::LeftButton);
            clickRow(ui->listTabs, QStringLiteral("Разное"));
            // The page was already open before the menu was made, so the box has to be filled anew
            // each time the page is shown.
            QCOMPARE(ui->cbEmergencyMenuDefault->count(), round);
            QCOMPARE(ui->cbEmergencyMenuDefault->itemText(round - 1), QStringLiteral("Новое меню"));
            QVERIFY(ui->cbEmergencyMenuDefault->itemData(round - 1).toInt() > 0);
        }
    }

    // The codec arrows by mouse: neither goes past an end of the list, and each move keeps the
    // moved codec current.
    void codecOrderByMouse()
    {
        QString e;
        QVERIFY(m_db->dbSetStrOption("PAYLOADS_AUDIO", "8,0", e));
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        clickRow(ui->listTabs, QStringLiteral("Разное"));
        QListWidget* codecs = ui->lwCodecsDefault;
        // No row is current yet, so there is nothing to move either way.
        QVERIFY(!ui->btCodecUp->isEnabled() && !ui->btCodecDn->isEnabled());
        clickRow(codecs, QStringLiteral("G.711 a-Law"));
        QVERIFY(!ui->btCodecUp->isEnabled());
        QVERIFY(ui->btCodecDn->isEnabled());
        QTest::mouseClick(ui->btCodecDn, Qt::LeftButton);
        QCOMPARE(codecs->item(1)->text(), QStringLiteral("G.711 a-Law"));
        QCOMPARE(codecs->currentRow(), 1);
        QVERIFY(ui->btCodecUp->isEnabled() && ui->btCodecDn->isEnabled());
        QTest::mouseClick(ui->btCodecUp, Qt::LeftButton);
        QCOMPARE(codecs->item(0)->text(), QStringLiteral("G.711 a-Law"));
        QVERIFY(!ui->btCodecUp->isEnabled());
        // Taken from the list itself, so the test does not depend on which codec comes last.
        const QString last = codecs->item(codecs->count() - 1)->text();
        clickRow(codecs, last);
        QVERIFY(ui->btCodecUp->isEnabled());
        QVERIFY(!ui->btCodecDn->isEnabled());
        QTest::mouseClick(ui->btCodecUp, Qt::LeftButton);
        QCOMPARE(codecs->item(codecs->count() - 2)->text(), last);
        QVERIFY(ui->btCodecDn->isEnabled());
        QTest::mouseClick(ui->btCodecDn, Qt::LeftButton);
        QCOMPARE(codecs->item(codecs->count() - 1)->text(), last);
        QVERIFY(!ui->btCodecDn->isEnabled());
        QTest::mouseClick(ui->btSaveMisc, Qt::LeftButton);
        // All moves were undone, and the last codec is unticked and not stored at all, so the
        // saved text is the one the test began with.
        QCOMPARE(m_db->dbGetStrOption("PAYLOADS_AUDIO", e), QStringLiteral("8,0"));
        // A drop moves the row through the model: the arrows follow as the move is reported.
        clickRow(codecs, QStringLiteral("G.711 a-Law"));
        QVERIFY(!ui->btCodecUp->isEnabled());
        // The target is given as the row before which the moved one is put, counted before the
        // move: from 0 to before 3 means that it ends in row 2.
        QVERIFY(codecs->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
        QCOMPARE(codecs->currentItem()->text(), QStringLiteral("G.711 a-Law"));
        QCOMPARE(codecs->currentRow(), 2);
        QVERIFY(ui->btCodecUp->isEnabled() && ui->btCodecDn->isEnabled());
    }

    // The line printer's device field and its switch show for the line printer only, there and
    // back twice by keyboard.
    void printerFieldsFollowTheChoice()
    {
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        clickRow(ui->listTabs, QStringLiteral("Настройки RAVA"));
        QCOMPARE(ui->tabsMain->currentWidget(), ui->tabControlMisc);
        // A system printer beside the line printer, as CUPS would list it.
        ui->cbPrinters->addItem(QStringLiteral("Office"));
        QCOMPARE(ui->cbPrinters->currentIndex(), 0);
        const QList<QWidget*> lineFields{ui->lPrinter, ui->edPrinter, ui->cbPrintEvents};
        for (QWidget* w : lineFields)
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        ui->cbPrinters->setFocus();
        for (int round = 0; round < 2; ++round) {
            // The arrow key changes the choice of the closed box directly and acts as a user's
            // input.
            QTest::keyClick(ui->cbPrinters, Qt::Key_Down);
            QCOMPARE(ui->cbPrinters->currentText(), QStringLiteral("Office"));
            for (QWidget* w : lineFields)
                QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
            QTest::keyClick(ui->cbPrinters, Qt::Key_Up);
            QCOMPARE(ui->cbPrinters->currentIndex(), 0);
            for (QWidget* w : lineFields)
                QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        }
    }

    // The profile rows' own buttons by mouse: a delete and a move mark the list changed, and
    // "Отменить" brings back the stored list with the mark gone, twice.
    void profileRowsByMouse()
    {
        featureSettings.insert("ShowDBList", true);
        writeProfiles(3);
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        d.resize(1000, 700);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        clickRow(ui->listTabs, QStringLiteral("Список БД"));
        QTableWidget* t = ui->tableDBConf;
        // Column 0 of each row holds a small table of its own with the profile's fields; its first
        // line is the title, with the value in the second column. An empty text stands for a
        // missing inner table.
        auto title = [t](int row) {
            auto* view = qobject_cast<QTableView*>(t->cellWidget(row, 0));
            return view ? view->model()->index(0, 1).data().toString() : QString();
        };
        // Column 1 moves a profile up, 2 moves it down and 3 deletes it. The row is scrolled into
        // view first, as the click is delivered at the button's place.
        auto press = [t](int row, int column) {
            auto* button = qobject_cast<QToolButton*>(t->cellWidget(row, column));
            QVERIFY(button);
            t->scrollTo(t->model()->index(row, column));
            QTest::mouseClick(button, Qt::LeftButton);
        };
        // The three widgets that announce unsaved changes: the hint and the buttons to apply and
        // to cancel. They appear and vanish together.
        const QList<QWidget*> mark{ui->label_17, ui->btDBListApply, ui->btDBListCancel};
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(t->rowCount(), 3);
            for (QWidget* w : mark)
                QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
            // The first profile goes down, so the second takes its place; then the last row is
            // deleted, which leaves "База 1" and "База 0".
            press(0, 2); // down
            QCOMPARE(title(0), QStringLiteral("База 1"));
            QCOMPARE(title(1), QStringLiteral("База 0"));
            for (QWidget* w : mark)
                QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            press(2, 3); // delete
            QCOMPARE(t->rowCount(), 2);
            QCOMPARE(title(1), QStringLiteral("База 0"));
            // Cancelling reads the file again, so the order and the deleted row both come back.
            // The second round shows that the list still works after that.
            QTest::mouseClick(ui->btDBListCancel, Qt::LeftButton);
            QCOMPARE(t->rowCount(), 3);
            QCOMPARE((QStringList{title(0), title(1), title(2)}), (QStringList{"База 0", "База 1", "База 2"}));
        }
        for (QWidget* w : mark)
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }

    // An addressee's parameters keep their labels beside the address field in the dialog as it
    // opens: beside a list of 250 px and a field of at least 350 px "Адрес для исходящего вызова"
    // is cut in the fonts installed here.
    void emergencyAddresseeLabelsWhole()
    {
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        clickRow(ui->listTabs, QStringLiteral("Аварийное Меню"));
        QTest::mouseClick(ui->btEMButtonAdd, Qt::LeftButton);
        QTRY_VERIFY(ui->edEMBtnAddr->isEnabled() && ui->edEMBtnAddr->isVisible());
        QTest::mouseClick(ui->edEMBtnAddr, Qt::LeftButton);
        ui->edEMBtnAddr->selectAll();
        QTest::keyClicks(ui->edEMBtnAddr, QStringLiteral("sip:101@10.0.1.200"));
        QList<QWidget*> shown{ui->edEMBtnAddr};
        // Hidden labels and those without a text cannot be cut; on this page they belong to the
        // other sub-tabs, for example.
        for (QLabel* label : ui->tabEmergencyMenu->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                shown << label;
        // The field and at least two labels: without this check an empty selection would count as
        // success.
        QVERIFY(shown.size() >= 3);
        QCOMPARE(CguiTest::clippedTexts(shown), QStringList());
    }

    // Addressees, scenarios and menus round-trip; a refused or failing save shows the stored values again.
    void emergencyMenu()
    {
        QVERIFY(run("create exception e_test_refused 'refused by test'"));
        QVERIFY(run("create trigger t_test_menu for tb_emerg_menus before update as begin "
                    "if (new.menu_name = 'boom') then exception e_test_refused; end"));
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        ui->tabsMain->setCurrentWidget(ui->tabEmergencyMenu);
        QVERIFY(!ui->gbEMButtonParams->isEnabled());
        QCOMPARE(ui->lEMScenarioButtonsCount->text(), QString());
        ui->btEMButtonAdd->click();
        // Two addressees are made, and the second is the current one, which the edits below belong
        // to.
        ui->btEMButtonAdd->click();
        QCOMPARE(ui->listEMButtons->count(), 2);
        const int first = ui->listEMButtons->item(0)->data(Qt::UserRole + 1).toInt();
        const int second = ui->listEMButtons->item(1)->data(Qt::UserRole + 1).toInt();
        QVERIFY(ui->gbEMButtonParams->isEnabled());
        ui->edEMBtnName->setPlainText("Пожарные");
        ui->edEMBtnAddr->setText("101,102");
        d.show();
        QTest::qWait(50);
        CguiTest::writeScreenshot(&d, QStringLiteral("systemsetup-emergency.png"));
        for (QLabel* label : ui->gbEMButtonParams->findChildren<QLabel*>()) {
            QCOMPARE(CguiTest::clippedText(label), QString());
            // The labels have to end before the fields begin, and both fields start at the same
            // left edge, so the form keeps its two columns.
            QVERIFY(label->geometry().right() < ui->edEMBtnName->geometry().left());
        }
        QCOMPARE(ui->edEMBtnAddr->geometry().left(), ui->edEMBtnName->geometry().left());
        // The edits on this page are stored with a delay, so the database is polled. Both fields
        // are read in one query and have to have arrived together.
        QTRY_COMPARE(value("select btn_name || '/' || btn_address from tb_emerg_buttons where btn_id=?", {second})
                         .toString(),
                     QStringLiteral("Пожарные/101,102"));
        QCOMPARE(ui->listEMButtons->item(1)->text(), QStringLiteral("Пожарные"));
        // The resource selector starts with the typed addresses and hands back its list; it
        // only selects, it offers no subscriptions.
        onModal([](QWidget* w) {
            auto* selector = qobject_cast<ResourcesEditor*>(w);
            QVERIFY(selector);
            QVERIFY(!selector->findChild<QCheckBox*>("cbCreateSubs")->isVisible());
            QCOMPARE(selector->selectedResourceNames(INT_MAX), (QStringList{"101", "102"}));
            // The chosen resource is added to the typed addresses and does not replace them, as
            // the stored text afterwards shows.
            selector->setSelection({"Диспетчер"});
            selector->accept();
        });
        ui->btEMBtnAddr->click();
        QTRY_COMPARE(value("select btn_address from tb_emerg_buttons where btn_id=?", {second}).toString(),
                     QStringLiteral("101,102,Диспетчер"));
        onModal(closeBox);
        ui->edEMBtnName->setPlainText("a|b");
        // The refusal comes with the delayed store and not with the key, so the message is waited
        // for. The field then shows the stored name again.
        QTRY_COMPARE(m_seen.size(), 1);
        QCOMPARE(ui->edEMBtnName->toPlainText(), QStringLiteral("Пожарные"));

        // A scenario calls both addressees, the second first.
        ui->tabsEmergencyMenu->setCurrentIndex(1);
        ui->btEMScenarioAdd->click();
        const int scenario = ui->listEMScenarios->item(0)->data(Qt::UserRole + 2).toInt();
        QCOMPARE(ui->listEMScenarioButtonsAvail->count(), 2);
        // The second addressee is added first, so the order of calling differs from the order of
        // the list, and the query by prio can tell the two apart.
        ui->listEMScenarioButtonsAvail->item(1)->setSelected(true);
        ui->btEMScenarioButtonAdd->click();
        ui->listEMScenarioButtonsAvail->item(0)->setSelected(true);
        ui->btEMScenarioButtonAdd->click();
        QCOMPARE(ui->lEMScenarioButtonsCount->text(), QStringLiteral("2"));
        ui->edEMScnName->setPlainText("Пожар");
        QTRY_COMPARE(column("select button_id from tb_emerg_scnbuttons where scenario_id=? order by prio", {scenario}),
                     (QStringList{QString::number(second), QString::number(first)}));
        QCOMPARE(value("select scn_name from tb_emerg_scenarios where scn_id=?", {scenario}).toString(),
                 QStringLiteral("Пожар"));

        // A sub-tab shown again reads its entry again: what another station stored shows, a plain
        // text keeps its lines; an edit still waiting for its store is stored, not dropped.
        QTabBar* subTabs = ui->tabsEmergencyMenu->tabBar();
        auto clickSubTab = [subTabs](int index) {
            QTest::mouseClick(subTabs, Qt::LeftButton, {}, subTabs->tabRect(index).center());
        };
        // Stored through the test's own statement while the dialog is open, which is what another
        // station would do.
        QVERIFY(run("update tb_emerg_scenarios set scn_name = 'Пожар на складе', scn_text = 'Звонить\nЖдать' "
                    "where scn_id = ?", {scenario}));
        clickSubTab(0);
        QCOMPARE(ui->tabsEmergencyMenu->currentIndex(), 0);
        ui->edEMBtnName->moveCursor(QTextCursor::End);
        // Typed just before the sub-tab is changed, so the delayed store is still open at that
        // moment. The page must not lose the edit when it reads the entry again.
        QTest::keyClicks(ui->edEMBtnName, "2");
        clickSubTab(1);
        QTRY_COMPARE(ui->edEMScnName->toPlainText(), QStringLiteral("Пожар на складе"));
        QCOMPARE(ui->edEMScnText->toPlainText(), QStringLiteral("Звонить\nЖдать"));
        clickSubTab(0);
        QTRY_COMPARE(value("select btn_name from tb_emerg_buttons where btn_id=?", {second}).toString(),
                     QStringLiteral("Пожарные2"));
        QCOMPARE(ui->edEMBtnName->toPlainText(), QStringLiteral("Пожарные2"));
        clickSubTab(1);
        QTRY_COMPARE(ui->listEMScenarioButtons->count(), 2);
        // The order arrows follow the entry shown: none for a new scenario without a choice.
        ui->listEMScenarioButtons->setCurrentRow(1);
        QVERIFY(ui->btEMScenarioButtonUp->isEnabled());
        ui->btEMScenarioAdd->click();
        QTRY_VERIFY(!ui->btEMScenarioButtonUp->isEnabled());
        QVERIFY(!ui->btEMScenarioButtonDn->isEnabled());
        // A name typed just before another scenario is chosen goes to the scenario it was typed for.
        const int added = ui->listEMScenarios->item(1)->data(Qt::UserRole + 2).toInt();
        ui->edEMScnName->moveCursor(QTextCursor::End);
        // The dangerous order: text typed for one scenario, and another one chosen before the
        // delayed store has run. The store has to go to the scenario the text belongs to, so both
        // names are read back.
        QTest::keyClicks(ui->edEMScnName, " 2");
        QListWidget* scenarios = ui->listEMScenarios;
        QTest::mouseClick(scenarios->viewport(), Qt::LeftButton, {}, scenarios->visualItemRect(scenarios->item(0)).center());
        QCOMPARE(scenarios->currentRow(), 0);
        QTRY_COMPARE(ui->edEMScnName->toPlainText(), QStringLiteral("Пожар на складе"));
        QCOMPARE(value("select scn_name from tb_emerg_scenarios where scn_id=?", {added}).toString(),
                 QStringLiteral("Новый\nсценарий 2"));
        QCOMPARE(value("select scn_name from tb_emerg_scenarios where scn_id=?", {scenario}).toString(),
                 QStringLiteral("Пожар на складе"));
        QCOMPARE(scenarios->item(1)->text(), QStringLiteral("Новый\nсценарий 2"));

        // A menu with that scenario; a failing rename puts the stored name back.
        ui->tabsEmergencyMenu->setCurrentIndex(2);
        ui->btEMMenuAdd->click();
        const int menu = ui->listEMMenus->item(0)->data(Qt::UserRole + 3).toInt();
        ui->listEMMenuScenariosAvail->item(0)->setSelected(true);
        ui->btEMMenuScenarioAdd->click();
        QTRY_COMPARE(column("select scenario_id from tb_emerg_menuscenarios where menu_id=?", {menu}),
                     QStringList{QString::number(scenario)});
        ui->edEMMenuName->clear();
        // The word can be typed whole here because the store waits for the typing to pause: "boom"
        // arrives as one write. The fields of the alarm page store with each key and need another
        // way, see alarms().
        QTest::keyClicks(ui->edEMMenuName, "boom");
        onModal(closeBox);
        // The second message of this test, after the refused name of the addressee.
        QTRY_COMPARE(m_seen.size(), 2);
        QVERIFY(m_seen.last().contains("refused by test"));
        QCOMPARE(ui->edEMMenuName->text(), QStringLiteral("Новое меню"));
        // The failed rename must not have taken the menu's scenario out of the list when the entry
        // was shown again.
        QCOMPARE(ui->listEMMenuScenarios->count(), 1);
        QCOMPARE(value("select menu_name from tb_emerg_menus where menu_id=?", {menu}).toString(),
                 QStringLiteral("Новое меню"));

        // Deleting an addressee takes it out of the scenario too.
        ui->tabsEmergencyMenu->setCurrentIndex(0);
        ui->listEMButtons->setCurrentRow(0);
        onModal([](QWidget* box) { answer(box, QStringLiteral("Да")); });
        ui->btEMButtonDel->click();
        QCOMPARE(ui->listEMButtons->count(), 1);
        // The scenario called both; the addressee in row 0 was the first one created, so the
        // second is left.
        QCOMPARE(column("select button_id from tb_emerg_scnbuttons where scenario_id=?", {scenario}),
                 QStringList{QString::number(second)});
        // The row left in the deleted one's place is shown; deleting the last leaves the editor empty.
        QCOMPARE(ui->listEMButtons->currentRow(), 0);
        QVERIFY(ui->listEMButtons->currentItem()->isSelected());
        QCOMPARE(ui->edEMBtnName->toPlainText(), QStringLiteral("Пожарные2"));
        QVERIFY(ui->gbEMButtonParams->isEnabled());
        onModal([](QWidget* box) { answer(box, QStringLiteral("Да")); });
        ui->btEMButtonDel->click();
        QCOMPARE(ui->listEMButtons->count(), 0);
        QVERIFY(!ui->gbEMButtonParams->isEnabled());
        QCOMPARE(ui->edEMBtnName->toPlainText(), QString());
        QCOMPARE(ui->edEMBtnAddr->text(), QString());
    }

    // Generated names skip taken ones; passwords are digests; names with list separators are refused.
    void operators()
    {
        featureSettings.insert("ShowOperatorFeatures", true);
        QString e;
        // A new operator gets the first number free both as a name and as a login. 1 is taken as
        // both, 2 as a login and 3 as a name, so "Оператор 4" with "oper4" comes next.
        QVERIFY(m_db->dbAddOperator(-1, "Оператор 1", "oper1", "x", 0, 0, false, e) > 0);
        QVERIFY(m_db->dbAddOperator(-1, "Оператор 3", "oper2", "y", 0, 0, false, e) > 0);
        SystemSetupDialog d(m_db.get());
        Ui_SystemSetupDialog* ui = d.form();
        QCOMPARE(ui->tableOperators->rowCount(), 0); // filled on the first showing
        const QList<QLabel*> optionLabels = ui->pOperOptions->findChildren<QLabel*>();
        QCOMPARE(optionLabels.size(), 1);
        QCOMPARE(optionLabels.first()->text(), QStringLiteral("Дополнительные права"));
        QVERIFY(optionLabels.first()->font().bold());
        ui->tabsMain->setCurrentWidget(ui->tabOperators);
        QCOMPARE(ui->tableOperators->rowCount(), 2);
        // 24 px rows whatever the font: the header's own minimum would hold them higher.
        QCOMPARE(ui->tableOperators->rowHeight(0), 24);
        ui->btOperAdd->click();
        QCOMPARE(ui->tableOperators->rowCount(), 3);
        QTRY_COMPARE(ui->edOperName->text(), QStringLiteral("Оператор 4"));
        QCOMPARE(ui->edOperLogin->text(), QStringLiteral("oper4"));
        // The id is kept in the data of the row's first cell.
        const int id = ui->tableOperators->item(ui->tableOperators->currentRow(), 0)->data(Qt::UserRole).toInt();

        ui->edOperPwd->clear();
        QTest::keyClicks(ui->edOperPwd, "p4");
        ui->edOperPwd2->clear();
        QTest::keyClicks(ui->edOperPwd2, "p4");
        QVERIFY(ui->btOperSave->isEnabled());
        ui->btOperSave->click();
        // The digest of an operator depends on the password alone, unlike that of a user, so a
        // rename needs no password, as the test shows further down.
        QCOMPARE(value("select operator_password from tb_operators where operator_id=?", {id}).toString(),
                 ZURVDatabase::operatorPasswordDigest("p4"));

        // "a|b" is refused and nothing is stored; a clash with another login too.
        QTRY_VERIFY(!ui->btOperSave->isEnabled());
        ui->edOperName->clear();
        QTest::keyClicks(ui->edOperName, "a|b");
        onModal(closeBox);
        ui->btOperSave->click();
        QVERIFY(m_seen.value(0).contains("\"|\""));
        ui->edOperName->setText("Оператор 4");
        // The name is free this time and the login is not: one of the two is enough for a refusal,
        // and nothing of the entry is stored.
        ui->edOperLogin->setText("oper1");
        onModal(closeBox);
        ui->btOperSave->click();
        QCOMPARE(m_seen.value(1), QStringLiteral("Оператор с таким именем или логином уже существует!"));
        QCOMPARE(value("select operator_name || '/' || operator_login from tb_operators where operator_id=?", {id})
                     .toString(),
                 QStringLiteral("Оператор 4/oper4"));
        // A rename with the password untouched keeps the digest.
        ui->edOperLogin->setText("oper4");
        ui->edOperName->setText("Смена 4");
        ui->btOperSave->click();
        QCOMPARE(value("select operator_name || '/' || operator_password from tb_operators where operator_id=?", {id})
                     .toString(),
                 QStringLiteral("Смена 4/") + ZURVDatabase::operatorPasswordDigest("p4"));

        onModal([](QWidget* box) { answer(box, QStringLiteral("Да")); });
        ui->btOperDel->click();
        QCOMPARE(ui->tableOperators->rowCount(), 2);
        QCOMPARE(value("select count(*) from tb_operators where operator_id=?", {id}).toInt(), 0);
        // Neither the password nor its digest may be in a logged statement, also not in those for
        // the rename and the deletion.
        for (const QString& line : logText())
            QVERIFY2(!line.contains("p4") && !line.contains(ZURVDatabase::operatorPasswordDigest("p4")),
                     qPrintable(line));
    }

    // Groups: add, fill, reorder, rename (refused and failing names put the stored name back),
    // delete; closing reports the terminals whose membership changed.
    void reserves()
    {
        featureSettings.insert("ShowReserves", true);
        // The name is stored with two blanks and shown with one, as the comparison of the first
        // row below expects.
        QVERIFY(run("insert into tb_terminal_reservegroups (group_id, group_name) values (5, 'Зал  1')"));
        // The member carries a role, which later has to survive being taken out of the group and
        // put back.
        QVERIFY(run("insert into tb_terminal_reserves (group_id, host_id, role_name) values (5, ?, 'старший')",
                    {m_term[0]}));
        // A trigger that refuses one name stands for a failing statement.
        QVERIFY(run("create exception e_test_refused 'refused by test'"));
        QVERIFY(run("create trigger t_test_refuse for tb_terminal_reservegroups before update as begin "
                    "if (new.group_name = 'boom') then exception e_test_refused; end"));
        QStringList hosts;
        // Starts as true, so the false at the end has to come from the dialog and cannot be left
        // over from here.
        bool vertrig = true;
        {
            auto* d = new SystemSetupDialog(m_db.get());
            connect(d, &QObject::destroyed, this, [&](QObject* o) {
                hosts = o->property("hostschanged").toStringList();
                vertrig = o->property("vertrig").toBool();
            });
            Ui_SystemSetupDialog* ui = d->form();
            QCOMPARE(ui->listReserveGroups->count(), 1);
            QCOMPARE(ui->listReserveGroups->item(0)->text(), QStringLiteral("Зал 1"));
            auto* nameLabel = d->findChild<QLabel*>(QStringLiteral("lReserveGroupName"));
            QVERIFY(nameLabel && nameLabel->buddy() == ui->edReserveGroupName);
            // The box for the parameters is disabled from the event loop while no group is chosen.
            QTRY_VERIFY(!ui->gbReserveGroupParams->isEnabled());
            ui->btReserveGroupAdd->click();
            QCOMPARE(ui->listReserveGroups->count(), 2);
            QCOMPARE(ui->listReserveGroups->currentItem()->text(), QStringLiteral("Новая группа"));
            QVERIFY(ui->gbReserveGroupParams->isEnabled());
            QCOMPARE(ui->listReserveGroupContent->count(), 0);
            // Free terminals by name; the group's member is not among them.
            QCOMPARE(ui->listReserveGroupAvailable->count(), 2);
            QCOMPARE(ui->listReserveGroupAvailable->item(0)->text(), QStringLiteral("Пульт А"));
            for (int i = 0; i < 2; ++i) {
                // Row 0 each time: a moved terminal leaves the list of free ones, so the first
                // turn takes "Пульт А" and the second "Пульт В".
                ui->listReserveGroupAvailable->item(0)->setSelected(true);
                QVERIFY(ui->btReserveMoveToGroup->isEnabled());
                ui->btReserveMoveToGroup->click();
            }
            const int group = ui->listReserveGroups->currentItem()->data(Qt::UserRole).toInt();
            // The members are stored at once, with prio in the order in which they were added.
            QCOMPARE(column("select host_id from tb_terminal_reserves where group_id=? order by prio", {group}),
                     (QStringList{QString::number(m_term[1]), QString::number(m_term[2])}));
            d->show();
            ui->tabsMain->setCurrentWidget(ui->tabReserves);
            CguiTest::writeScreenshot(d, QStringLiteral("systemsetup-reserves.png"));
            // The two move buttons sit centred under the member list, not under the list and its
            // up/down column.
            {
                // Compares the middle of the button pair with the middle of the list; 2 pixels are
                // allowed for rounding.
                const int listCentre = ui->listReserveGroupContent->geometry().center().x();
                const int pairCentre =
                    (ui->btReserveMoveToGroup->geometry().left() + ui->btReserveMoveToFree->geometry().right()) / 2;
                QVERIFY2(qAbs(pairCentre - listCentre) <= 2,
                         qPrintable(QStringLiteral("%1 vs %2").arg(pairCentre).arg(listCentre)));
                QCOMPARE(ui->btReserveUp->size(), QSize(30, 30));
                QCOMPARE(ui->btReserveDn->size(), QSize(30, 30));
                QCOMPARE(ui->btReserveUp->parentWidget()->width(), 32);
            }
            ui->listReserveGroupContent->setCurrentRow(1);
            QVERIFY(ui->btReserveUp->isEnabled());
            QVERIFY(!ui->btReserveDn->isEnabled());
            // The moved terminal stays the current one, now in row 0, and the new order is in the
            // database without a save.
            ui->btReserveUp->click();
            QCOMPARE(ui->listReserveGroupContent->currentRow(), 0);
            QCOMPARE(column("select host_id from tb_terminal_reserves where group_id=? order by prio", {group}),
                     (QStringList{QString::number(m_term[2]), QString::number(m_term[1])}));

            // Rename: typed names go to the database; refused and failed ones are put back.
            ui->edReserveGroupName->clear();
            QTest::keyClicks(ui->edReserveGroupName, "Shift");
            QCOMPARE(value("select group_name from tb_terminal_reservegroups where group_id=?", {group}).toString(),
                     QStringLiteral("Shift"));
            onModal(closeBox);
            QTest::keyClicks(ui->edReserveGroupName, "|");
            QCOMPARE(ui->edReserveGroupName->text(), QStringLiteral("Shift"));
            QVERIFY(m_seen.value(0).contains("\"|\""));
            onModal(closeBox);
            // Set from code except for the last letter, so the database sees a single write with
            // the refused name; the name stored before it is still "Shift".
            ui->edReserveGroupName->setText("boo");
            QTest::keyClicks(ui->edReserveGroupName, "m");
            QVERIFY(m_seen.value(1).contains("refused by test"));
            QCOMPARE(ui->edReserveGroupName->text(), QStringLiteral("Shift"));
            QCOMPARE(ui->listReserveGroups->currentItem()->text(), QStringLiteral("Shift"));
            QCOMPARE(value("select group_name from tb_terminal_reservegroups where group_id=?", {group}).toString(),
                     QStringLiteral("Shift"));

            // The first group shows its member with its role; a rewrite of the group keeps the role.
            ui->listReserveGroups->setCurrentRow(0);
            QCOMPARE(ui->listReserveGroupContent->count(), 1);
            QCOMPARE(ui->listReserveGroupContent->item(0)->text(), QStringLiteral("Пульт Б / старший"));
            ui->listReserveGroupContent->item(0)->setSelected(true);
            // Taken out and put back through the lists, so the group is written anew. The free
            // list has just this one terminal at that moment, as the two others are in the other
            // group.
            ui->btReserveMoveToFree->click();
            ui->listReserveGroupAvailable->item(0)->setSelected(true);
            ui->btReserveMoveToGroup->click();
            QCOMPARE(column("select role_name from tb_terminal_reserves where group_id=5"),
                     QStringList{QStringLiteral("старший")});
            // Delete it: its terminal is free again.
            ui->btReserveGroupDel->click();
            QCOMPARE(ui->listReserveGroups->count(), 1);
            QCOMPARE(ui->listReserveGroupAvailable->count(), 1);
            QCOMPARE(ui->listReserveGroupAvailable->item(0)->text(), QStringLiteral("Пульт Б"));
            d->close();
            delete d;
        }
        // The order of the reported ids is not fixed, so both lists are sorted before they are
        // compared.
        hosts.sort();
        QStringList expected{QString::number(m_term[0]), QString::number(m_term[1]), QString::number(m_term[2])};
        expected.sort();
        // All three: two joined the new group, and the third lost its group by the deletion.
        // Reserve groups do not touch the flag for the gateways.
        QCOMPARE(hosts, expected);
        QVERIFY(!vertrig);
    }

    // Closing without changes reports nothing; a priority change reports that terminal; a terminal
    // that joins, leaves or changes group reports every member of its groups before and after,
    // since each member's configuration carries the member list, also when a group keeps its size.
    void changeReport_data()
    {
        // The statements name the terminals as :0, :1 and :2, because their host ids are known
        // only when the test runs. The second column uses the same numbers.
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QList<int>>("reported");
        QTest::newRow("nothing") << QStringList{} << QList<int>{};
        // The second statement changes the row that has no terminal; the report must neither
        // contain it nor be changed by it.
        QTest::newRow("a priority, and a row without a terminal")
            << QStringList{"update tb_terminal_reserves set prio = 8 where host_id = :1",
                           "update tb_terminal_reserves set prio = 9 where host_id is null"}
            << QList<int>{1};
        // At the start group 1 has terminals 0 and 1, group 2 has terminal 2. Afterwards group 1
        // has 2 and 1: still two members, but 1 has to learn that its partner is another one, so
        // all three are reported.
        QTest::newRow("a member replaced, same size")
            << QStringList{"delete from tb_terminal_reserves where host_id = :2",
                           "update tb_terminal_reserves set host_id = :2 where host_id = :0"}
            << QList<int>{0, 1, 2};
        // Terminals 1 and 2 change places: group 1 then has 0 and 2, group 2 has 1. Terminal 0
        // never moved, yet its list of members is a different one.
        QTest::newRow("a member moved to another group of the same size")
            << QStringList{"update tb_terminal_reserves set group_id = 2, prio = 20 where host_id = :1",
                           "update tb_terminal_reserves set group_id = 1, prio = 21 where host_id = :2"}
            << QList<int>{0, 1, 2};
    }
    void changeReport()
    {
        QFETCH(QStringList, statements);
        QFETCH(QList<int>, reported);
        featureSettings.insert("ShowReserves", true);
        QVERIFY(run("insert into tb_terminal_reservegroups (group_id, group_name) values (1, 'Г')"));
        QVERIFY(run("insert into tb_terminal_reservegroups (group_id, group_name) values (2, 'Д')"));
        QVERIFY(run("insert into tb_terminal_reserves (group_id, host_id) values (1, ?)", {m_term[0]}));
        QVERIFY(run("insert into tb_terminal_reserves (group_id, host_id) values (1, ?)", {m_term[1]}));
        QVERIFY(run("insert into tb_terminal_reserves (group_id, host_id) values (2, ?)", {m_term[2]}));
        // A row without a terminal is no terminal to report, whatever happens to it.
        QVERIFY(run("insert into tb_terminal_reserves (group_id, host_id) values (1, null)"));
        // A value that is neither valid as a report nor invalid: if the handler never ran, the
        // check for an invalid value would fail instead of passing unnoticed.
        QVariant hosts = QStringLiteral("unset");
        auto* d = new SystemSetupDialog(m_db.get());
        connect(d, &QObject::destroyed, this, [&](QObject* o) { hosts = o->property("hostschanged"); });
        // The text is taken by copy, as the placeholders are replaced in it. The changes are made
        // by SQL while the dialog is open, so the report has to come from comparing before and
        // after.
        for (QString sql : statements) {
            for (int i = 0; i < 3; ++i)
                sql.replace(QStringLiteral(":%1").arg(i), QString::number(m_term[i]));
            QVERIFY2(run(sql), qPrintable(sql));
        }
        delete d;
        if (reported.isEmpty()) {
            // Without a change the property is not set at all, which the main window can tell from
            // an empty list.
            QVERIFY(!hosts.isValid());
            return;
        }
        QStringList expected;
        for (int i : reported)
            expected << QString::number(m_term[i]);
        QStringList got = hosts.toStringList();
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // The profile list: delete, swap, add, save; the file stays 0600; a failed write is shown and
    // the dialog stays open.
    void profileList()
    {
        featureSettings.insert("ShowDBList", true);
        writeProfiles(3);
        {
            QSettings f(dbConfigFile, QSettings::IniFormat);
            // A key of the same file that belongs to no profile; rewriting the profiles must not
            // remove it.
            f.setValue("MAIN/P3Port", 7000);
        }
        SystemSetupDialog d(m_db.get());
        d.show();
        Ui_SystemSetupDialog* ui = d.form();
        QTableWidget* t = ui->tableDBConf;
        QCOMPARE(t->rowCount(), 3);
        QVERIFY(!ui->btDBListApply->isVisible());
        // Looks the inner table up each time, because a move or a deletion puts other widgets into
        // the rows and an older pointer could be stale.
        auto view = [t](int row) { return qobject_cast<QTableView*>(t->cellWidget(row, 0)); };
        ui->tabsMain->setCurrentWidget(ui->tabDB);
        QTRY_VERIFY(view(0)->isVisible());
        QCOMPARE(view(0)->model()->index(4, 1).data().toString(), QStringLiteral("pw0"));
        QCOMPARE(view(0)->rowHeight(0), 18);
        // The password is edited masked.
        view(0)->edit(view(0)->model()->index(4, 1));
        auto* editor = view(0)->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->echoMode(), QLineEdit::Password);
        QCOMPARE(editor->text(), QStringLiteral("pw0"));
        CguiTest::writeScreenshot(&d, QStringLiteral("systemsetup-dblist.png"));
        // Delete the middle, swap the other two, add one with a title.
        t->setCurrentCell(0, 0); // the buttons act on their own row
        // The current cell was set to row 0 just before, so a button acting on the current row
        // would delete the wrong profile.
        qobject_cast<QToolButton*>(t->cellWidget(1, 3))->click();
        QVERIFY(ui->btDBListApply->isVisible());
        QCOMPARE(view(1)->model()->index(0, 1).data().toString(), QStringLiteral("База 2"));
        qobject_cast<QToolButton*>(t->cellWidget(1, 1))->click();
        QCOMPARE(t->currentRow(), 0);
        // Both rows keep their widgets once the event loop has run, and a move down and back up
        // returns the profiles to their places.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view(0) && view(1));
        QCOMPARE(view(0)->model()->index(0, 1).data().toString(), QStringLiteral("База 2"));
        QCOMPARE(view(1)->model()->index(4, 1).data().toString(), QStringLiteral("pw0"));
        qobject_cast<QToolButton*>(t->cellWidget(0, 2))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(t->currentRow(), 1);
        QVERIFY(view(0) && view(1));
        QCOMPARE(view(1)->model()->index(0, 1).data().toString(), QStringLiteral("База 2"));
        qobject_cast<QToolButton*>(t->cellWidget(1, 1))->click();
        QCOMPARE(view(0)->model()->index(0, 1).data().toString(), QStringLiteral("База 2"));
        ui->btDBListAdd->click();
        QCOMPARE(t->rowCount(), 3);
        // Written through the model, as an editor would do when it closes.
        view(2)->model()->setData(view(2)->model()->index(0, 1), QStringLiteral("Новая"));
        ui->btDBListApply->click();
        QVERIFY(!ui->btDBListApply->isVisible());
        {
            QSettings f(dbConfigFile, QSettings::IniFormat);
            // The groups are numbered anew by the order of the rows: the profile now in front is
            // written to "DB" without a number, along with its own password.
            QCOMPARE(f.value("DB/title").toString(), QStringLiteral("База 2"));
            QCOMPARE(f.value("DB/pwd").toString(), QStringLiteral("pw2"));
            QCOMPARE(f.value("DB1/title").toString(), QStringLiteral("База 0"));
            QCOMPARE(f.value("DB2/title").toString(), QStringLiteral("Новая"));
            // The added profile has just a title, yet its other keys are written as well.
            QVERIFY(f.contains("DB2/host"));
            QCOMPARE(f.value("MAIN/P3Port").toInt(), 7000);
        }
        QCOMPARE(QFile::permissions(dbConfigFile) & 0x0777, QFile::ReadUser | QFile::WriteUser);
        // Delete all but one and save: the groups after it go.
        while (t->rowCount() > 1) {
            // Row 1 is deleted until one row is left, so the profile in front stays.
            qobject_cast<QToolButton*>(t->cellWidget(1, 3))->click();
        }
        ui->btDBListApply->click();
        {
            QSettings f(dbConfigFile, QSettings::IniFormat);
            QVERIFY(f.contains("DB/host"));
            // The old groups have to be removed from the file, or the deleted profiles would come
            // back at the next reading.
            QVERIFY(!f.contains("DB1/host") && !f.contains("DB2/title"));
        }

        // A write that cannot land: a folder where the file should go (root ignores modes).
        const QString saved = dbConfigFile;
        dbConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("blocked_db.conf"));
        QVERIFY(QDir().mkpath(dbConfigFile));
        ui->btDBListAdd->click();
        onModal(closeBox);
        QMetaObject::invokeMethod(&d, "intAccept");
        // Compares the list with its own first entry, which means that there was exactly one
        // message.
        QCOMPARE(m_seen, QStringList{m_seen.value(0)});
        QVERIFY2(m_seen.first().contains("blocked_db.conf"), qPrintable(m_seen.first()));
        QVERIFY(d.isVisible());
        // The result is still 0, so the dialog was not accepted, and the mark for unsaved changes
        // is still shown: the edit can be saved once the cause is gone.
        QCOMPARE(d.result(), 0);
        QVERIFY(ui->btDBListApply->isVisible());
        QDir(dbConfigFile).removeRecursively();
        // The folder is removed and the path put back, so that nothing of the blocked file reaches
        // what runs afterwards.
        dbConfigFile = saved;
    }

    // A used address is refused naming its element; a free one creates the element.
    void createElement()
    {
        CreateSysElementDialog d(1, QStringLiteral("Новый пульт"), m_db.get());
        QCOMPARE(d.windowTitle(), QStringLiteral("ЗУРВ RAVA - добавление нового объекта"));
        auto* ip = d.findChild<QLineEdit*>("edIPAddress");
        QTest::keyClicks(ip, "10.1.1.256");
        QCOMPARE(ip->text(), QStringLiteral("10.1.1.25"));
        ip->clear();
        // A part with a leading zero is refused as well: after the "0" a further digit is not
        // accepted.
        QTest::keyClicks(ip, "01");
        QCOMPARE(ip->text(), QStringLiteral("0"));
        ip->clear();
        QTest::keyClicks(ip, "10.1.1.21");
        onModal(closeBox);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(m_seen.value(0), QStringLiteral("В системе уже зарегистрировано устройство с IP адресом 10.1.1.21: 'Пульт Б'."));
        // After a refusal the dialog stays open without a result, and the host id keeps -1, which
        // stands for nothing created.
        QCOMPARE(d.result(), 0);
        QCOMPARE(d.hostId(), -1);
        ip->setText("10.1.1.30");
        // A "|" in the name would move the fields of the element's action records and of its
        // resource in the positions' lists.
        auto* name = d.findChild<QLineEdit*>("edDesc");
        QVERIFY(name);
        // The address is a free one now, so the name is the single reason for the refusal.
        name->setText("Новый|пульт");
        onModal(closeBox);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(m_seen.value(1), QStringLiteral("Название не может содержать символы \"|\", \",\" и \"-->\"."));
        QCOMPARE(d.result(), 0);
        // The name is checked before anything is written: no address without an element is left
        // behind.
        QCOMPARE(value("select count(*) from tb_ip_address where host_ip = '10.1.1.30'").toInt(), 0);
        name->setText("Новый пульт");
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // With both fields right the same button accepts the dialog, and the id it reports leads
        // to the stored element.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(d.hostId() > 0);
        QCOMPARE(value("select se_desc from tb_sys_elements where host_id=?", {d.hostId()}).toString(),
                 QStringLiteral("Новый пульт"));
        QCOMPARE(d.maximumHeight(), 131);
        QCOMPARE(d.maximumWidth(), 816);
    }
};

// The two classes with Q_OBJECT above are declared in this .cpp file, so the moc output is
// included after them; without it their signals and slots would not link.
ZEDI_TEST_MAIN(TestSystemSetup)
#include "tst_systemsetup.moc"
