/*
 * Drives the access control window through clicks and ticks, then compares its widgets with the
 * stored rows and the database log. init gives every test method and data row a database file of
 * its own and leaves the ids of its records in members. The click that opens a modal dialog
 * returns only after the dialog has closed, so the answer is queued with onModal before the click
 * and runs from a timer inside the dialog's event loop. Window titles, questions and button texts
 * are compared literally, so a changed wording in the window needs the same change here.
 */
#include "cguidbtestutil.h"
#include "fbtestsupport.h"
#include "sarecordeditor.h"
#include "systemaccesscontrol.h"
#include "mainwindow/toolwindowfactory.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <functional>

// The access control window and its record editors on a patched database with a small fixture.
// A desktop whose dialogs put the no answer before the yes answer (as GNOME does).
class NoBeforeYesStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of its base, so it is given a fresh style from QStyleFactory,
    // not the one the application is still using.
    explicit NoBeforeYesStyle(QStyle* base) : QProxyStyle(base) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        // Only the button order is answered here; other hints go to the base style, so the test
        // changes nothing else in the look.
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

class TestAccessControl : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    // Counts up in init and so gives each database its own file name: ac-1.fdb, ac-2.fdb and so
    // on.
    int m_copy = 0;
    std::unique_ptr<ZURVDatabase> m_db;
    std::unique_ptr<QSignalSpy> m_log;
    // Ids of the records made in init, written anew for each test since the database is new as
    // well.
    int m_role = 0, m_group = 0, m_act1 = 0, m_act2 = 0, m_profile = 0, m_type = 0, m_host1 = 0, m_host2 = 0;
    QStringList m_seen; // texts of the message boxes answered

    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        // The statement runs in a transaction that is committed, so a select from a procedure that
        // stores something keeps its effect. A failed statement gives an invalid value, which
        // toInt turns into 0; init relies on this when it asks for ids above 0.
        return CguiDbTest::value(*m_db, sql, values);
    }
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        return CguiDbTest::column(*m_db, sql, values);
    }
    // Runs the handler on the next modal dialog; message box texts are noted.
    void onModal(std::function<void(QWidget*)> handler)
    {
        // The text is noted before the handler runs, as the handler usually closes the box. The
        // timer has stopped by then, so a handler may queue the answer to a further dialog with
        // another onModal.
        CguiDbTest::onModal(this, [this, handler](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_seen << box->windowTitle() + QLatin1Char('|') + box->text();
            handler(modal);
        });
    }
    static void fill(QWidget* dialog, const QString& name, const QString& text)
    {
        dialog->findChild<QLineEdit*>(name)->setText(text);
    }
    static void ok(QWidget* dialog)
    {
        // click() runs the dialog's accept code before it returns, including a message box opened
        // from there; the answer to such a box must be queued before this call.
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    static void answer(QWidget* box, const QString& text)
    {
        // Compares the whole button text. Without a match nothing is clicked and the box stays
        // open, which holds up the click that opened it.
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->text() == text) {
                b->click();
                return;
            }
    }
    int userLogin(const QString& name, const QString& password)
    {
        QString error;
        // The tests expect the user's id after a good login and -1 after a refused one.
        return m_db->userLogin(name, password, QStringLiteral("test"), 1, error).userId;
    }
    static int rowOf(QTableWidget* t, const QString& id)
    {
        // Compares the id column as text, so cells that hold integers match as well; -1 means that
        // no row has the id.
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == id)
                return r;
        return -1;
    }
    // Focus a table, then click the button: the click takes the focus, as a user's would.
    void focusAndClick(QWidget* w, QTableWidget* t, QPushButton* b)
    {
        // A widget gets the focus only in the active window, hence the activation first. If the
        // focus does not arrive, QTRY_VERIFY leaves this helper without the click, and the caller
        // goes on to its own checks.
        QApplication::setActiveWindow(w);
        t->setFocus();
        QTRY_VERIFY(t->hasFocus());
        QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QString reason;
        // A skip in initTestCase skips all the tests of the class, so a machine without the
        // embedded database engine reports no failures.
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
    }

    void init()
    {
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("ac-%1.fdb").arg(++m_copy));
        // An empty string stands for success; otherwise it holds the text shown with the failure.
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // The editing procedures are called with null in place of an id and return the id of the
        // record they made, which the tests then use to find its row.
        m_role = value("select out_role_id from SA_ROLE_EDT(null, 'Диспетчер')").toInt();
        m_group = value("select out_act_group_id from SA_ACT_GROUP_EDT(null, 'Журналы')").toInt();
        m_act1 = value("select out_act_id from SA_ACTION_EDT(null, ?, 'Журнал', 'miEventLog', '')", {m_group}).toInt();
        m_act2 = value("select out_act_id from SA_ACTION_EDT(null, ?, 'Отчёт', 'miReports', '')", {m_group}).toInt();
        m_profile = value("select out_profile_id from SA_PROFILE_EDT(null, 'Зал')").toInt();
        m_host1 = value("select host_id from add_sys_element('10.1.1.21', 1, 'Пульт 1')").toInt();
        m_host2 = value("select host_id from add_sys_element('10.1.1.22', 1, 'Пульт 2')").toInt();
        // Both elements were added with this type, so the cascades test finds two rows in the
        // element table when the type is selected.
        m_type = 1;
        // Gives the element type a picture; the cascades test checks that its row in the type
        // table carries a decoration.
        QImage icon(8, 8, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        icon.save(&buffer, "PNG");
        QString e;
        QVERIFY(m_db->dbExecuteInTransaction("update tb_sys_element_types set se_type_icon=? where se_type_id=1",
                                             QVariantList{png}, e));
        qDebug() << m_role << m_group << m_act1 << m_act2 << m_profile << m_host1 << m_host2;
        // Stops here if a record was not made, since an id of 0 would make later failures hard to
        // read. The order of the two functions matters too: cascades ticks the first row of the
        // function table and expects the right for m_act1.
        QVERIFY(m_role > 0 && m_group > 0 && m_act1 > 0 && m_act2 > m_act1 && m_profile > 0 && m_host1 > 0);
        // Created after the records above, so the log holds only what the test itself causes.
        m_log = std::make_unique<QSignalSpy>(m_db.get(), &ZURVDatabase::LogMsg);
        m_seen.clear();
    }

    void cleanup()
    {
        // The spy watches the database object and goes first; the database is closed before its
        // file is removed.
        m_log.reset();
        m_db.reset();
        QFile::remove(m_file);
    }

    // Add, log in, keep the digest on an edit, refuse a rename without password, duplicate name.
    void userEditor()
    {
        QWidget main;
        // Declared after its parent, so it is destroyed first and the parent does not try to
        // delete an object on the stack.
        SystemAccessControl w(m_db.get(), nullptr, &main);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const int before = w.table[1]->rowCount();

        onModal([](QWidget* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Добавление пользователя"));
            QCOMPARE(d->findChild<QLineEdit*>("lineEdit_2")->echoMode(), QLineEdit::Password);
            fill(d, "lineEdit", "alice");
            fill(d, "lineEdit_2", "x");
            ok(d);
        });
        // The dialog is answered and closed when this returns, so the list can be checked at once.
        focusAndClick(&w, w.table[1], w.button[1]);
        QCOMPARE(w.table[1]->rowCount(), before + 1);
        QCOMPARE(w.table[1]->item(w.table[1]->currentRow(), 1)->text(), QStringLiteral("alice"));
        const int alice = userLogin("alice", "x");
        QVERIFY(alice > 0);
        QCOMPARE(userLogin("alice", "y"), -1);
        const QString digest = value("select user_password from tb_users where user_id=?", {alice}).toString();
        // The digest is made from both name and password, which is why a rename needs the password
        // typed again in the steps below.
        QCOMPARE(digest, ZURVDatabase::userPasswordDigest("alice", "x"));

        // An edit without a rename and with an empty password keeps the digest; the field stays empty.
        onModal([](QWidget* d) {
            QCOMPARE(d->findChild<QLineEdit*>("lineEdit")->text(), QStringLiteral("alice"));
            QVERIFY(d->findChild<QLineEdit*>("lineEdit_2")->text().isEmpty());
            ok(d);
        });
        focusAndClick(&w, w.table[1], w.button[2]);
        QCOMPARE(value("select user_password from tb_users where user_id=?", {alice}).toString(), digest);
        QVERIFY(userLogin("alice", "x") > 0);

        // An edit keeps the user's role and options: an administrator stays an administrator.
        QVERIFY(m_db->dbExecute("update tb_users set user_role = 1, user_options = 1 where user_id = ?", QVariantList{alice}));
        // The role and options were set straight in the table; accepting the dialog unchanged must
        // leave both at 1.
        onModal([](QWidget* d) { ok(d); });
        focusAndClick(&w, w.table[1], w.button[2]);
        QCOMPARE(value("select user_role from tb_users where user_id=?", {alice}).toInt(), 1);
        QCOMPARE(value("select user_options from tb_users where user_id=?", {alice}).toInt(), 1);

        // A rename without a password is refused and the dialog stays open; Cancel stores nothing.
        onModal([this](QWidget* d) {
            fill(d, "lineEdit", "alicia");
            // Queued before ok, because the refusal box opens inside that call and blocks it until
            // it is answered.
            onModal([d](QWidget* box) {
                answer(box, "OK");
                // The zero timer puts the check off until the box has been answered. The reject is
                // needed as well: the editor stays open after the refusal, and the click that
                // opened it would otherwise not return.
                QTimer::singleShot(0, d, [d] { QVERIFY(d->isVisible()); static_cast<QDialog*>(d)->reject(); });
            });
            ok(d);
        });
        focusAndClick(&w, w.table[1], w.button[2]);
        // Only message boxes are noted, so the editor dialog itself does not count.
        QCOMPARE(m_seen.size(), 1);
        QVERIFY2(m_seen.at(0).startsWith("Редактирование пользователя|"), qPrintable(m_seen.at(0)));
        QCOMPARE(value("select user_name from tb_users where user_id=?", {alice}).toString(), QStringLiteral("alice"));
        QVERIFY(userLogin("alice", "x") > 0);

        // A rename with a password stores the new digest.
        onModal([](QWidget* d) {
            fill(d, "lineEdit", "alicia");
            fill(d, "lineEdit_2", "z");
            ok(d);
        });
        focusAndClick(&w, w.table[1], w.button[2]);
        // The same id under the new name and password shows that the record was changed and not
        // replaced by a new one.
        QCOMPARE(userLogin("alicia", "z"), alice);
        QCOMPARE(userLogin("alice", "x"), -1);

        // The duplicate name is shown and the list still refilled.
        m_seen.clear();
        onModal([this](QWidget* d) {
            fill(d, "lineEdit", "alicia");
            fill(d, "lineEdit_2", "q");
            // After this box the editor closes by itself, unlike the refused rename above, so no
            // reject is queued.
            onModal([](QWidget* box) { answer(box, "OK"); });
            ok(d);
        });
        focusAndClick(&w, w.table[1], w.button[1]);
        QCOMPARE(m_seen, QStringList{"Добавление пользователя|Пользователь \"alicia\" существует!"});
        QCOMPARE(column("select user_id from tb_users where user_name='alicia'").size(), 1);

        // No password or digest in the log; the user statements are logged masked.
        const QStringList secrets{ZURVDatabase::userPasswordDigest("alice", "x"),
                                  ZURVDatabase::userPasswordDigest("alicia", "z"),
                                  ZURVDatabase::userPasswordDigest("alicia", "q")};
        // Guards the loop below: with an empty log its checks would pass without having looked at
        // any statement.
        bool sawUserAdd = false;
        for (const auto& args : *m_log) {
            const QString line = args.at(0).toString();
            // The digests are searched for in every line, not only in those that name the user
            // procedures.
            for (const QString& s : secrets)
                QVERIFY2(!line.contains(s), qPrintable(line));
            if (line.contains("SA_USER_ADD")) {
                sawUserAdd = true;
                QVERIFY2(!line.contains("alicia") || line.contains(ZURVDatabase::secretMask()), qPrintable(line));
            }
        }
        QVERIFY(sawUserAdd);

        // Delete with "Нет" keeps the user, with "Да" removes it and selects the new last row.
        // The question shows "Да" before "Нет" also where the desktop puts no before yes.
        w.table[1]->selectRow(rowOf(w.table[1], QString::number(alice)));
        const QString styleName = QApplication::style()->objectName();
        QApplication::setStyle(new NoBeforeYesStyle(QStyleFactory::create(styleName)));
        QStringList order;
        onModal([&order](QWidget* box) {
            QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
            // findChildren gives no order on the screen, so the buttons are sorted by their left
            // edge within the box.
            std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
                return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
            });
            for (QAbstractButton* b : buttons)
                order << b->text();
            answer(box, "Нет");
        });
        focusAndClick(&w, w.table[1], w.button[3]);
        // Put back before the order is compared, so a failed comparison does not leave the other
        // style to the tests that follow.
        QApplication::setStyle(QStyleFactory::create(styleName));
        QCOMPARE(order, QStringList({"Да", "Нет"}));
        QVERIFY(rowOf(w.table[1], QString::number(alice)) >= 0);
        const int rows = w.table[1]->rowCount();
        w.table[1]->selectRow(rowOf(w.table[1], QString::number(alice)));
        onModal([](QWidget* box) { answer(box, "Да"); });
        focusAndClick(&w, w.table[1], w.button[3]);
        QCOMPARE(w.table[1]->rowCount(), rows - 1);
        // The last index after the deletion: with 3 rows before, 2 remain and row 1 is current.
        QCOMPARE(w.table[1]->currentRow(), rows - 2);
        QCOMPARE(value("select count(*) from tb_users where user_id=?", {alice}).toInt(), 0);
    }

    // Opened as the main window opens its tool windows, the users list has the focus, so
    // "Добавить" adds a user without a click into the list first.
    void addWithoutFocusingTheListFirst()
    {
        QWidget main;
        auto* field = new QLineEdit(&main);
        field->setObjectName(QStringLiteral("mainField"));
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The focus starts in the main window, so the users list can have it later only if opening
        // the tool window put it there.
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        ToolWindowFactory factory;
        factory.registerWindow(QStringLiteral("SystemAccessControl"),
                               [this](QWidget* parent, int) { return new SystemAccessControl(m_db.get(), nullptr, parent); });
        // The pointer turns null if the window is destroyed, so the checks on it do not touch a
        // deleted object.
        QPointer<SystemAccessControl> w =
            qobject_cast<SystemAccessControl*>(factory.open(QStringLiteral("SystemAccessControl"), -1, &main));
        QVERIFY(w);
        ToolWindowFactory::present(w);
        // The window system activates the shown window (offscreen drops a request made before
        // the window is exposed, so it is made again).
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w.data()));
        const int users = w->table[1]->rowCount();
        bool asked = false;
        onModal([&](QWidget* d) {
            asked = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Добавление пользователя"));
            static_cast<QDialog*>(d)->reject();
        });
        // Clicks without focusAndClick, since setting the focus on the list would hide what is
        // tested.
        QTest::mouseClick(w->button[1], Qt::LeftButton);
        // Needed beside the row count, which stays the same both when the dialog is rejected and
        // when none opens.
        QVERIFY(asked);
        QCOMPARE(w->table[1]->rowCount(), users);
        delete w;
    }

    // Role and profile checks of a user call their procedures; a refill shows the stored state.
    void userChecks()
    {
        // Added before the window is made, so the users list contains the record from its first
        // fill.
        const int bob = value("select out_user_id from SA_USER_ADD(null, 'bob', ?, null, null, null)", {ZURVDatabase::userPasswordDigest("bob", "b")}).toInt();
        if (bob <= 0) for (const auto& a : *m_log) qDebug() << a.at(0).toString();
        QVERIFY(bob > 0);
        QWidget main;
        SystemAccessControl w(m_db.get(), nullptr, &main);
        w.table[1]->selectRow(rowOf(w.table[1], QString::number(bob)));
        QCOMPARE(w.userId, QString::number(bob));
        const int roleRow = rowOf(w.table[2], QString::number(m_role));
        const int profileRow = rowOf(w.table[3], QString::number(m_profile));
        QVERIFY(roleRow >= 0 && profileRow >= 0);
        // Drops the lines logged while the window was filled; the count below then covers the two
        // ticks alone.
        m_log->clear();
        w.table[2]->item(roleRow, 2)->setCheckState(Qt::Checked);
        w.table[3]->item(profileRow, 2)->setCheckState(Qt::Checked);
        int rightCalls = 0;
        // contains gives 0 or 1, so the sum is the number of log lines that name the procedure.
        for (const auto& args : *m_log)
            rightCalls += args.at(0).toString().contains("SA_USER_RIGHT_EDT");
        QCOMPARE(rightCalls, 1); // the recolouring is no second change
        // Light green marks a granted row; after the tick is taken away the row is expected in
        // white again.
        QCOMPARE(w.table[2]->item(roleRow, 1)->background().color(), QColor(128, 255, 128));
        QCOMPARE(value("select count(*) from tb_user_right where user_id=? and role_id=?", {bob, m_role}).toInt(), 1);
        QCOMPARE(value("select count(*) from tb_user_access where user_id=? and profile_id=?", {bob, m_profile}).toInt(),
                 1);
        w.populate_tableWidget_1();
        w.table[1]->selectRow(rowOf(w.table[1], QString::number(bob)));
        QCOMPARE(w.table[2]->item(roleRow, 2)->checkState(), Qt::Checked);
        QCOMPARE(w.table[3]->item(profileRow, 2)->checkState(), Qt::Checked);
        w.table[2]->item(roleRow, 2)->setCheckState(Qt::Unchecked);
        QCOMPARE(w.table[2]->item(roleRow, 0)->background().color(), QColor(255, 255, 255));
        QCOMPARE(value("select count(*) from tb_user_right where user_id=? and role_id=?", {bob, m_role}).toInt(), 0);

        // The role tree shows only the sections in which the role grants a function.
        value("select result from SA_SYSTEM_RIGHT_EDT(?, ?, 1)", {m_role, m_act2});
        // The role was granted only the second of the section's two functions, so one section with
        // one child is expected and "Журнал" stays out.
        w.table[2]->setCurrentCell(roleRow, 1);
        QCOMPARE(w.treeWidget_2->topLevelItemCount(), 1);
        QCOMPARE(w.treeWidget_2->topLevelItem(0)->text(0), QStringLiteral("Журналы"));
        QCOMPARE(w.treeWidget_2->topLevelItem(0)->childCount(), 1);
        QCOMPARE(w.treeWidget_2->topLevelItem(0)->child(0)->text(0), QStringLiteral("Отчёт"));

        // Another user refills both check tables; the role tree keeps the role it shows until a
        // row of the role table is chosen.
        const int bobRow = rowOf(w.table[1], QString::number(bob));
        // Takes a row other than the user's own: row 1 if that is row 0, else row 0. The check
        // after it makes sure that the list has a second row.
        const int otherRow = bobRow == 0 ? 1 : 0;
        QVERIFY(otherRow < w.table[1]->rowCount());
        w.table[1]->selectRow(otherRow);
        QCOMPARE(w.userId, w.table[1]->item(otherRow, 0)->text());
        QCOMPARE(w.table[2]->item(roleRow, 2)->checkState(), Qt::Unchecked);
        QCOMPARE(w.treeWidget_2->headerItem()->text(0), QStringLiteral("Системные функции (Диспетчер)"));
        QCOMPARE(w.treeWidget_2->topLevelItemCount(), 1);

        // "Удалить" after the focus was in the user's role table asks nothing and deletes nothing.
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const int users = w.table[1]->rowCount();
        m_seen.clear();
        // This answer should find no dialog. "Да" is chosen so that a question asked all the same
        // would delete the user and fail the checks below.
        onModal([](QWidget* box) { answer(box, "Да"); });
        focusAndClick(&w, w.table[2], w.button[3]);
        // Ten rounds of the 5 ms timer, so that a box opened shortly after the click is still
        // answered and noted.
        QTest::qWait(50);
        // The unused answer would go on waiting as a child of the test object and press "Да" in
        // the next dialog of a later test.
        qDeleteAll(findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly));
        QVERIFY2(m_seen.isEmpty(), qPrintable(m_seen.join('\n')));
        QCOMPARE(w.table[1]->rowCount(), users);
        QCOMPARE(value("select count(*) from tb_users where user_id=?", {bob}).toInt(), 1);
    }

    // An edited record that could not be read is not written over with empty fields.
    void unreadRecordNotSaved_data()
    {
        // The value picks the class to create and is also the beginning of the expected log line.
        QTest::addColumn<QString>("editor");
        QTest::newRow("role") << "Sa_role_edt";
        QTest::newRow("section") << "Sa_act_group_edt";
        QTest::newRow("profile") << "Sa_profile_edt";
        QTest::newRow("function") << "Sa_act_edt";
        QTest::newRow("user") << "Sa_user_edt";
    }

    void unreadRecordNotSaved()
    {
        QFETCH(QString, editor);
        // The directory of this file does not exist, so the database cannot be opened and reading
        // the record fails. The one made in init plays no part.
        ZURVDatabase unreachable(QString(), QDir(m_dir.path()).filePath(QStringLiteral("missing/none.fdb")),
                                 QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // Attached before the editor is created, so that lines logged by its constructor are
        // caught as well.
        QSignalSpy log(&unreachable, &ZURVDatabase::LogMsg);
        std::unique_ptr<QDialog> d;
        if (editor == QLatin1String("Sa_role_edt"))
            d = std::make_unique<Sa_role_edt>(&unreachable, nullptr, 5);
        else if (editor == QLatin1String("Sa_act_group_edt"))
            d = std::make_unique<Sa_act_group_edt>(&unreachable, nullptr, 5);
        else if (editor == QLatin1String("Sa_profile_edt"))
            d = std::make_unique<Sa_profile_edt>(&unreachable, nullptr, 5);
        else if (editor == QLatin1String("Sa_act_edt"))
            d = std::make_unique<Sa_act_edt>(&unreachable, nullptr, 5, 1);
        else
            d = std::make_unique<Sa_user_edt>(&unreachable, nullptr, 5);
        d->show();
        // The editor was opened with show, so no event loop has to be left and ok can be called
        // directly.
        ok(d.get());
        // The dialog closes as accepted although nothing was stored; the refusal appears only in
        // the log.
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QStringList refusals;
        // The failed connection may log lines of its own, so only the refusals are compared; there
        // must be exactly one.
        for (const QList<QVariant>& line : log)
            if (line.first().toString().contains(QLatin1String("not saved")))
                refusals << line.first().toString();
        QCOMPARE(refusals, QStringList{editor + QStringLiteral(" record 5 not saved: it could not be read")});
    }

    // Column widths of every table in a wide window: the lists stretch their last column, the
    // check tables of users and profiles keep the check column narrow.
    void columnLayout_data()
    {
        QTest::addColumn<int>("index");
        // Of the visible columns, as set (the header widens one below its minimum section size); a
        // stretched last one is not compared.
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("stretched");
        // The index is the window's table number, 1 to 9. The 0 at the end of a stretched row only
        // keeps the list as long as the number of visible columns.
        QTest::newRow("users") << 1 << QList<int>{20, 0} << true;
        QTest::newRow("roles of a user") << 2 << QList<int>{20, 300, 20} << false;
        QTest::newRow("profiles of a user") << 3 << QList<int>{20, 300, 20} << false;
        QTest::newRow("roles") << 4 << QList<int>{40, 0} << true;
        QTest::newRow("sections") << 5 << QList<int>{20, 320, 20} << true;
        QTest::newRow("functions") << 6 << QList<int>{20, 200, 120, 20} << true;
        QTest::newRow("profiles") << 7 << QList<int>{40, 0} << true;
        QTest::newRow("element types") << 8 << QList<int>{20, 300, 20} << false;
        QTest::newRow("elements") << 9 << QList<int>{20, 300, 20} << false;
    }

    void columnLayout()
    {
        QFETCH(int, index);
        QFETCH(QList<int>, widths);
        QFETCH(bool, stretched);
        QWidget main;
        SystemAccessControl w(m_db.get(), nullptr, &main);
        // The widest unstretched tables need about 340 pixels, so in a window this wide a gap must
        // remain at their right.
        w.resize(2000, 700);
        // Each tab holds three tables: 1 to 3 lie on tab 0, 4 to 6 on tab 1, 7 to 9 on tab 2.
        // Table 5 gives (5 - 1) / 3 = 1.
        w.tabWidget->setCurrentIndex((index - 1) / 3);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableWidget* t = w.table[index];
        QHeaderView* header = t->horizontalHeader();
        // Widths are listed by visible position, while the header is asked by logical column; this
        // list leads from one to the other.
        QList<int> visible;
        for (int c = 0; c < t->columnCount(); ++c)
            if (!t->isColumnHidden(c))
                visible << c;
        QCOMPARE(visible.size(), widths.size());
        // The sizes settle only after the window is laid out. Until the viewport is wider than the
        // fixed columns, the gap at the right cannot be judged.
        QTRY_VERIFY(t->viewport()->width() > 400);
        // Leaves out a stretched last column: the function table has four visible columns, of
        // which three are compared.
        for (int i = 0; i < visible.size() - (stretched ? 1 : 0); ++i)
            QCOMPARE(header->sectionSize(visible.at(i)), qMax(widths.at(i), header->minimumSectionSize()));
        const int last = visible.last();
        // One reading of the edge, used for the unstretched tables. The stretched case asks the
        // header again on each try, as the stretch may come after a later layout.
        const int rightEdge = header->sectionViewportPosition(last) + header->sectionSize(last);
        if (stretched)
            QTRY_COMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), t->viewport()->width());
        else
            QVERIFY2(rightEdge < t->viewport()->width(), qPrintable(QString::number(rightEdge)));
    }

    // The two-level cascades of the roles and the profiles tabs.
    void cascades()
    {
        QWidget main;
        SystemAccessControl w(m_db.get(), nullptr, &main);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.tabWidget->setCurrentIndex(1);
        // The function list and its ticks depend on the role and on the section, so both are
        // selected before the rows are counted.
        w.table[4]->selectRow(rowOf(w.table[4], QString::number(m_role)));
        const int groupRow = rowOf(w.table[5], QString::number(m_group));
        w.table[5]->selectRow(groupRow);
        QCOMPARE(w.table[6]->rowCount(), 2);
        QCOMPARE(w.table[5]->item(groupRow, 2)->checkState(), Qt::Unchecked);

        // A function tick ticks the section, without a cascade back down.
        w.table[6]->setFocus();
        // The tick waits until the window has noted the focus, as a user's tick would come with
        // the focus in that table.
        QTRY_COMPARE(w.focusName, QStringLiteral("tableWidget_6"));
        w.table[6]->item(0, 5)->setCheckState(Qt::Checked);
        QCOMPARE(w.table[5]->item(groupRow, 2)->checkState(), Qt::Checked);
        // Only the ticked function may be stored. Had the section's new tick run back down, the
        // second function would be listed too.
        QCOMPARE(column("select act_id from tb_system_right where role_id=?", {m_role}),
                 QStringList{QString::number(m_act1)});
        w.table[6]->item(0, 5)->setCheckState(Qt::Unchecked);
        QCOMPARE(w.table[5]->item(groupRow, 2)->checkState(), Qt::Unchecked);

        // A section tick grants every function; the refilled list shows them ticked.
        w.table[5]->setFocus();
        QTRY_COMPARE(w.focusName, QStringLiteral("tableWidget_5"));
        w.table[5]->item(groupRow, 2)->setCheckState(Qt::Checked);
        // Both functions of the section are stored after the single tick.
        QCOMPARE(value("select count(*) from tb_system_right where role_id=?", {m_role}).toInt(), 2);
        QCOMPARE(w.table[6]->item(0, 5)->checkState(), Qt::Checked);
        QCOMPARE(w.table[6]->item(1, 5)->checkState(), Qt::Checked);
        w.table[5]->item(groupRow, 2)->setCheckState(Qt::Unchecked);
        QCOMPARE(value("select count(*) from tb_system_right where role_id=?", {m_role}).toInt(), 0);

        // Profiles: element tick ticks the type; the type tick covers all elements of the type.
        w.tabWidget->setCurrentIndex(2);
        w.table[7]->selectRow(rowOf(w.table[7], QString::number(m_profile)));
        const int typeRow = rowOf(w.table[8], QString::number(m_type));
        QVERIFY(!w.table[8]->item(typeRow, 1)->data(Qt::DecorationRole).isNull());
        w.table[8]->selectRow(typeRow);
        QCOMPARE(w.table[9]->rowCount(), 2);
        w.table[9]->setFocus();
        QTRY_COMPARE(w.focusName, QStringLiteral("tableWidget_9"));
        // With the focus in the element table, the buttons for adding (7) and deleting (9) are
        // off; they come back when the profile list has the focus.
        QVERIFY(!w.button[7]->isEnabled() && !w.button[9]->isEnabled());
        // One element of two is enough to tick the type, while only that element is stored.
        w.table[9]->item(1, 2)->setCheckState(Qt::Checked);
        QCOMPARE(w.table[8]->item(typeRow, 2)->checkState(), Qt::Checked);
        QCOMPARE(value("select count(*) from tb_profile_element where profile_id=?", {m_profile}).toInt(), 1);
        w.table[8]->setFocus();
        QTRY_COMPARE(w.focusName, QStringLiteral("tableWidget_8"));
        // The element's tick has already ticked the type, and setting the same state again would
        // signal no change. It is taken away first so that the next line is a real change, after
        // which both elements are stored.
        w.table[8]->item(typeRow, 2)->setCheckState(Qt::Unchecked);
        w.table[8]->item(typeRow, 2)->setCheckState(Qt::Checked);
        QCOMPARE(value("select count(*) from tb_profile_element where profile_id=?", {m_profile}).toInt(), 2);
        w.table[7]->setFocus();
        QTRY_VERIFY(w.button[7]->isEnabled());
        // The heading of the table that has the focus is set in bold and blue.
        QCOMPARE(w.label[7]->styleSheet(), QStringLiteral("font-weight: bold; color: #1c32aa;"));
    }

    // Roles, sections, functions and profiles through their editors; the buttons act on the table
    // focused last and do nothing otherwise.
    void recordEditors()
    {
        QWidget main;
        SystemAccessControl w(m_db.get(), nullptr, &main);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.tabWidget->setCurrentIndex(1);

        // Focus last on the Close button: Add does nothing.
        const int roles = w.table[4]->rowCount();
        // Set by hand and followed by a direct call of the slot, since a real click would record a
        // focus of its own. No answer is queued, so a dialog opened here would hold the test up.
        w.lastFocusName = QStringLiteral("buttonBox");
        w.on_pushButton_4_clicked();
        QCOMPARE(w.table[4]->rowCount(), roles);

        onModal([](QWidget* d) { fill(d, "lineEdit", "Старший"); ok(d); });
        focusAndClick(&w, w.table[4], w.button[4]);
        QCOMPARE(w.table[4]->rowCount(), roles + 1);
        QCOMPARE(w.table[4]->item(w.table[4]->currentRow(), 1)->text(), QStringLiteral("Старший"));
        // The role and profile lists hold their ids as integers.
        for (int t : {4, 7})
            for (int r = 0; r < w.table[t]->rowCount(); ++r)
                QVERIFY2(w.table[t]->item(r, 0)->data(Qt::DisplayRole).userType() == int(QMetaType::Int), qPrintable(QString("table %1 row %2 %3").arg(t).arg(r).arg(w.table[t]->item(r, 0)->text())));
        // Cancelling must leave the list as it was, hence the same count as after the first role.
        onModal([](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
        focusAndClick(&w, w.table[4], w.button[4]);
        QCOMPARE(w.table[4]->rowCount(), roles + 1);
        onModal([](QWidget* d) {
            QCOMPARE(d->findChild<QLineEdit*>("lineEdit")->text(), QStringLiteral("Старший"));
            fill(d, "lineEdit", "Старший смены");
            ok(d);
        });
        focusAndClick(&w, w.table[4], w.button[5]);
        // The pattern fits the old name and the new one, so a single result shows that the role
        // was renamed and no second one added.
        QCOMPARE(column("select role_name from tb_user_roles where role_name starting 'Старший'"),
                 QStringList{"Старший смены"});

        // A new function goes into the current section and is the last row; an alias edit keeps it there.
        w.table[4]->selectRow(rowOf(w.table[4], QString::number(m_role)));
        // The new function takes its section from this selection; the alias check below reads the
        // section id back.
        w.table[5]->selectRow(rowOf(w.table[5], QString::number(m_group)));
        onModal([](QWidget* d) {
            fill(d, "lineEdit", "Схема");
            fill(d, "lineEdit_2", "miScheme");
            ok(d);
        });
        focusAndClick(&w, w.table[6], w.button[4]);
        // Two functions from init and the new one make three rows, the new one at index 2.
        QCOMPARE(w.table[6]->rowCount(), 3);
        QCOMPARE(w.table[6]->currentRow(), 2);
        // Changes the alias alone; the name field keeps what the editor loaded, so the row is
        // still found under "Схема".
        onModal([](QWidget* d) { fill(d, "lineEdit_2", "miScheme2"); ok(d); });
        focusAndClick(&w, w.table[6], w.button[5]);
        // Joins section and alias in one text, so one comparison covers both: section 7 would give
        // "7:miScheme2".
        QCOMPARE(column("select group_id || ':' || act_alias from tb_system_action where act_name='Схема'"),
                 QStringList{QString::number(m_group) + ":miScheme2"});

        // Sections: add then delete with "Да".
        const int groups = w.table[5]->rowCount();
        onModal([](QWidget* d) { fill(d, "lineEdit", "Настройки"); ok(d); });
        focusAndClick(&w, w.table[5], w.button[4]);
        QCOMPARE(w.table[5]->rowCount(), groups + 1);
        // The new section is the last row, whose index equals the count before the addition: 3
        // sections before, so row 3.
        w.table[5]->selectRow(groups);
        onModal([](QWidget* box) { answer(box, "Да"); });
        focusAndClick(&w, w.table[5], w.button[6]);
        QCOMPARE(w.table[5]->rowCount(), groups);
        QCOMPARE(w.table[5]->currentRow(), groups - 1);

        // Delete a role: the question names it as id-name.
        w.table[4]->selectRow(rowOf(w.table[4], QString::number(m_role)));
        m_seen.clear();
        // "Нет" keeps the role; only the wording of the question is checked here.
        onModal([](QWidget* box) { answer(box, "Нет"); });
        focusAndClick(&w, w.table[4], w.button[6]);
        // Title and text are joined by "|"; with a role id of 4 the question names "4-Диспетчер".
        QCOMPARE(m_seen, QStringList{QString("права доступа|Удалить роль \"%1-Диспетчер\"?").arg(m_role)});

        // Profiles: add, edit, delete.
        w.tabWidget->setCurrentIndex(2);
        const int profiles = w.table[7]->rowCount();
        onModal([](QWidget* d) { fill(d, "lineEdit", "Резерв"); ok(d); });
        focusAndClick(&w, w.table[7], w.button[7]);
        QCOMPARE(w.table[7]->rowCount(), profiles + 1);
        onModal([](QWidget* d) { fill(d, "lineEdit", "Резерв 2"); ok(d); });
        // No row is selected in between: the addition left the new profile current, so the edit
        // applies to it.
        focusAndClick(&w, w.table[7], w.button[8]);
        QCOMPARE(w.table[7]->item(profiles, 1)->text(), QStringLiteral("Резерв 2"));
        w.table[7]->selectRow(profiles);
        onModal([](QWidget* box) { answer(box, "Да"); });
        focusAndClick(&w, w.table[7], w.button[9]);
        QCOMPARE(w.table[7]->rowCount(), profiles);
        // The row count shows the list only; this makes sure that the stored profile is gone too.
        QCOMPARE(value("select count(*) from tb_user_profiles where profile_name='Резерв 2'").toInt(), 0);

        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        // Pictures are saved only when the variable names a directory; otherwise the test ends
        // here with its checks done.
        if (!shots.isEmpty()) {
            w.resize(1000, 600);
            for (int i = 0; i < 3; ++i) {
                w.tabWidget->setCurrentIndex(i);
                w.grab().save(QDir(shots).filePath(QString("accesscontrol-%1.png").arg(i)));
            }
            // These editors are opened with show, so nothing blocks and no answer is queued; they
            // are destroyed at the end of the block, before the window that is their parent.
            Sa_act_edt act(m_db.get(), &w, -1, m_group);
            act.show();
            act.grab().save(QDir(shots).filePath("sa_act_edt.png"));
            Sa_user_edt user(m_db.get(), &w, -1);
            user.show();
            user.grab().save(QDir(shots).filePath("sa_user_edt.png"));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output is included below; through it
// QtTest finds the private slots to run.
ZEDI_TEST_MAIN(TestAccessControl)
#include "tst_accesscontrol.moc"
