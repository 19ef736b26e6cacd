// The SIP entry dialogs, the check list and parameter dialogs and the address resource editor,
// offscreen without a database.
#include "addressresourceitemdelegate.h"
#include "appstate.h"
#include "cguitestsupport.h"
#include "getparamsdialog.h"
#include "qdevicewatcher.h"
#include "simplechecklistselectdialog.h"
#include "sipentrydialogs.h"
#include "specialspinbox.h"
#include "terminalselectordialog.h"
#include "uiconfselectordialog.h"
#include "zurvcontrolconfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QMessageBox>
#include <QSettings>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>

#include <sys/socket.h>
#include <unistd.h>

namespace {
// The dialog must hold a QDialogButtonBox named "buttonBox" with an Ok button, because the lookup
// result is used without a null check.
QPushButton* okOf(QWidget* dialog)
{
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
}
// Runs the handler on each modal dialog that comes up while it lives.
class ModalHandler
{
public:
    // A click that ends in a modal exec() does not return until the dialog closes, so the answer
    // has to come from the timer, which still fires in the nested event loop. The handler runs
    // again on the next tick if the same dialog is still up, so it must bear repeated calls.
    explicit ModalHandler(std::function<void(QWidget*)> handler)
    {
        // The handler is captured by value because the constructor's parameter is gone when the
        // timer fires. The connection ends with m_timer, so whatever the handler refers to must be
        // declared before the ModalHandler object.
        QObject::connect(&m_timer, &QTimer::timeout, [handler] {
            if (QWidget* modal = QApplication::activeModalWidget())
                handler(modal);
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// A file that cannot be opened reads as empty, the same as an empty file. Callers that compare two
// reads should first check that the content is there.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the key's row current in the editor, or returns false if the section or key is not listed.
// The key is searched after the section's row becomes current, since the key table has to show
// that section's keys by then.
bool selectKey(QTableWidget* sections, QTableWidget* keys, const QString& section, const QString& key)
{
    const auto s = sections->findItems(section, Qt::MatchExactly);
    if (s.isEmpty())
        return false;
    sections->setCurrentCell(s.first()->row(), 0);
    const auto k = keys->findItems(key, Qt::MatchExactly);
    if (k.isEmpty())
        return false;
    keys->setCurrentCell(k.first()->row(), 0);
    return true;
}

// Texts come in index order with blank entries kept, so comparing the result checks the order and
// the count at once.
QStringList comboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}
} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each test from the slot
// with the same name plus "_data". The two config editor tests work on the same mainConfigFile, so
// each has to set up the content it relies on.
class TestSelectionDialogs : public QObject
{
    Q_OBJECT

    CguiTest::ScratchProgram m_program;

private slots:
    // Runs once before the tests. The title set here is the "RAVA" that later window title checks
    // expect in front of " - ".
    void initTestCase()
    {
        m_program.useSettingsPaths();
        applicationTitle = QStringLiteral("RAVA");
    }

    void registrationParse_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("publish");
        // The first colon ends the login and the last colon before the "@" starts the lifetime.
        // What lies between, "pa:ss", is the password with its own colon kept.
        QTest::newRow("password with colon") << "op:pa:ss:90@10.0.0.1;publish=no" << "op" << "pa:ss" << 90
                                             << "10.0.0.1" << false;
        QTest::newRow("publish yes") << "op:pw:120@reg.local;publish=yes" << "op" << "pw" << 120 << "reg.local" << true;
        // The colon after the "@" belongs to the address as its port. A value without a publish
        // part counts as publishing.
        QTest::newRow("no publish in host") << "op:pw:60@10.0.0.1:5060" << "op" << "pw" << 60 << "10.0.0.1:5060"
                                            << true;
        // Once a publish part is present, a word other than "yes" turns publishing off, here
        // "maybe" as well as "no" above.
        QTest::newRow("publish other word") << "op:pw:60@host;publish=maybe" << "op" << "pw" << 60 << "host" << false;
        // A number below the range is raised to 30, while text that is no number gives 60 in the
        // next row.
        QTest::newRow("lifetime below range") << "op:pw:10@host" << "op" << "pw" << 30 << "host" << true;
        QTest::newRow("lifetime not a number") << "op:pw:xx@host" << "op" << "pw" << 60 << "host" << true;
        // The last "@" separates the address, so an earlier one stays in the password.
        QTest::newRow("@ in password") << "op:p@ss:60@host" << "op" << "p@ss" << 60 << "host" << true;
        // Without separators the fields keep what the form holds: empty texts, 60 and unchecked.
        QTest::newRow("no separators") << "plain" << "" << "" << 60 << "" << false;
        // A colon without an "@" still yields the lifetime 75, but the text before it is not taken
        // as a login.
        QTest::newRow("only lifetime") << "plain:75" << "" << "" << 75 << "" << false;
    }
    void registrationParse()
    {
        QFETCH(QString, value);
        // The form gets false here and already knows the name "Main", which is the case of
        // changing an existing entry. The name check test passes true for a new one.
        createsipreg dialog(false, {"Main"}, nullptr);
        dialog.setRegistration("SIP 1", "Main", value);
        QString login, password, address, name;
        int interval = 0;
        bool publish = false;
        dialog.registration(login, password, address, interval, name, publish);
        // QTEST compares with the data column of the given name in the current row.
        QTEST(login, "login");
        QTEST(password, "password");
        QTEST(interval, "interval");
        QTEST(address, "address");
        QTEST(publish, "publish");
        QCOMPARE(name, QStringLiteral("Main"));
        QCOMPARE(dialog.findChild<QGroupBox*>("gbEndpName")->title(), QStringLiteral("SIP 1"));
        // Modifying keeps its own name allowed.
        QVERIFY(okOf(&dialog)->isEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("RAVA - Добавление/модификация регистрации"));
    }

    // Ok and the label's "invalid" property move together: an empty name is refused, "MAIN"
    // clashes with the existing "Main" whatever the letter case, and "Third" is accepted.
    void registrationNameCheck()
    {
        createsipreg dialog(true, {"Main", "Backup"}, nullptr);
        dialog.setRegistration("SIP 1", QString(), QString());
        auto* name = dialog.findChild<QLineEdit*>("edRegDesc");
        auto* label = dialog.findChild<QLabel*>("lRegDesc");
        QVERIFY(!okOf(&dialog)->isEnabled());
        QCOMPARE(label->property("invalid").toBool(), true);
        dialog.show();
        name->setFocus();
        QTest::keyClicks(name, "MAIN");
        QVERIFY(!okOf(&dialog)->isEnabled());
        QCOMPARE(label->property("invalid").toBool(), true);
        // Without clearing, the keys would be added to the old text and the checked name would be
        // "MAINThird".
        name->clear();
        QTest::keyClicks(name, "Third");
        QVERIFY(okOf(&dialog)->isEnabled());
        QCOMPARE(label->property("invalid").toBool(), false);
    }

    // Typed characters that would split the stored text are refused; the rest pass.
    void separatorsRefused_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Colon, "@" and comma are dropped from the login, while the semicolon stays: "a:b@c,d;e"
        // becomes "abcd;e".
        QTest::newRow("login") << "reg" << "edLogin" << "a:b@c,d;e" << "abcd;e";
        // The password may hold colons, because parsing takes the last colon before the "@" as the
        // start of the lifetime.
        QTest::newRow("password") << "reg" << "edPasswd" << "p:w@x,y;z" << "p:wxy;z";
        // The address keeps its colon for the port but loses ";", which starts the publish part,
        // along with "@" and the comma.
        QTest::newRow("address") << "reg" << "edRegAddress" << "h@o;s,t:5060" << "host:5060";
        // The event name ends at the first colon of a stored subscription, so a colon cannot be
        // typed into it.
        QTest::newRow("event name") << "sub" << "edSubName" << "pre:sen,ce" << "presence";
        // The address is the last part of a subscription and may hold ":", "@" and ";". The comma
        // alone is refused here.
        QTest::newRow("subscribed address") << "sub" << "edSubAddress" << "sip:1@h,x;y" << "sip:1@hx;y";
        QTest::newRow("calling number") << "route" << "edAON" << "sip:12@h,1" << "sip:12@h1";
    }
    void separatorsRefused()
    {
        QFETCH(QString, dialogName);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        std::unique_ptr<QDialog> dialog;
        // A dialogName other than "reg" or "sub" gives the route dialog, so a misspelt name in a
        // row shows up as a missing field below.
        if (dialogName == "reg")
            dialog = std::make_unique<createsipreg>(true, QStringList(), nullptr);
        else if (dialogName == "sub")
            dialog = std::make_unique<createsipsub>(nullptr);
        else
            dialog = std::make_unique<cmakerouteavalible>(nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(field);
        // findChild returns null when the chosen dialog has no such field. The check ends the test
        // before the pointer is used.
        QVERIFY(edit);
        dialog->show();
        // The text goes in as key presses because a validator acts on typed input, whereas
        // QLineEdit::setText() does not consult it.
        QTest::keyClicks(edit, typed);
        QTEST(edit->text(), "kept");
    }

    void subscriptionParse_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("contact");
        // The first two colons split off the event and the lifetime. The rest is the contact, so
        // the colons of the SIP URI and its port survive.
        QTest::newRow("sip uri") << "presence:600:sip:101@10.0.0.5:5060" << "presence" << 600
                                 << "sip:101@10.0.0.5:5060";
        // Without a colon the whole text is the contact, the event is empty and the lifetime is
        // 3600.
        QTest::newRow("no colon") << "sip101" << "" << 3600 << "sip101";
        // There are two different fallbacks: a lifetime that is present but not a number gives 60,
        // and one that is absent gives 3600, as in the next row.
        QTest::newRow("lifetime not a number") << "dialog:x:101" << "dialog" << 60 << "101";
        QTest::newRow("only event") << "dialog:101" << "dialog" << 3600 << "101";
    }
    void subscriptionParse()
    {
        QFETCH(QString, value);
        createsipsub dialog(nullptr);
        dialog.setSubscription(value, "SIP 2", true);
        QString event, contact;
        int interval = 0;
        dialog.subscription(event, contact, interval);
        QTEST(event, "event");
        QTEST(interval, "interval");
        QTEST(contact, "contact");
        // The address is left fully selected after loading, so the first key typed replaces it.
        QCOMPARE(dialog.findChild<QLineEdit*>("edSubAddress")->selectedText(), contact);
    }

    void routeParse_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("aon");
        QTest::addColumn<bool>("enabled");
        // The flag follows the last colon, which keeps the one in "sip:" inside the number. A "0"
        // means off.
        QTest::newRow("uri, off") << "sip:123@192.168.12.123:0" << "sip:123@192.168.12.123" << false;
        QTest::newRow("on") << "555:1" << "555" << true;
        // A flag other than "0" counts as on, while a value with no flag at all is off.
        QTest::newRow("other flag") << "555:yes" << "555" << true;
        QTest::newRow("no flag") << "555" << "555" << false;
    }
    void routeParse()
    {
        QFETCH(QString, value);
        QFETCH(QString, aon);
        cmakerouteavalible dialog(nullptr);
        dialog.setRoute(value, "Route");
        QString readAon;
        bool enabled = false;
        // route() fills both outputs and returns whether they differ from what setRoute() loaded.
        // Straight after loading the answer must be false.
        QVERIFY(!dialog.route(readAon, enabled));
        QCOMPARE(readAon, aon);
        QTEST(enabled, "enabled");

        auto* box = dialog.findChild<QCheckBox*>("cbEnabledRoute");
        auto* edit = dialog.findChild<QLineEdit*>("edAON");
        box->toggle();
        QVERIFY(dialog.route(readAon, enabled));
        // Toggling back restores the loaded state and the result is false again. The comparison is
        // with the loaded values, so a flag that merely remembers an edit would fail here and at
        // the number below.
        box->toggle();
        QVERIFY(!dialog.route(readAon, enabled));
        edit->setText(aon + "9");
        QVERIFY(dialog.route(readAon, enabled));
        edit->setText(aon);
        QVERIFY(!dialog.route(readAon, enabled));
    }

    void checkList()
    {
        // The items are given unsorted to show that the list sorts them: "c", "a", "b" appear as
        // "a", "b", "c". With true as the fourth argument they start ticked.
        auto* dialog = new SimpleCheckListSelectDialog("Роли", "Нет ролей", {"c", "a", "b"}, true, nullptr);
        auto* list = dialog->findChild<QListWidget*>("list");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QStringLiteral("a"));
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        dialog->findChild<QToolButton*>("btCheckNone")->click();
        // The third row is ticked before the first, yet checkedItems must read "a", "c". The
        // result follows the list order and not the order of ticking.
        list->item(2)->setCheckState(Qt::Checked);
        list->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("RAVA - Роли"));
        // The dialog is never shown or executed. Clicking Ok is enough to set the result and fill
        // checkedItems.
        okOf(dialog)->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->checkedItems, (QStringList{"a", "c"}));
        delete dialog;

        SimpleCheckListSelectDialog all("Роли", "Нет ролей", {"x", "y"}, false, nullptr);
        all.findChild<QToolButton*>("btCheckAll")->click();
        okOf(&all)->click();
        QCOMPARE(all.checkedItems, (QStringList{"x", "y"}));

        // The item starts ticked, so an empty checkedItems after Cancel shows that ticks are taken
        // over on Ok and not before.
        SimpleCheckListSelectDialog cancelled("Роли", "Нет ролей", {"x"}, true, nullptr);
        cancelled.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(cancelled.checkedItems.isEmpty());

        // With nothing to choose, the list shows the given text as one row without item flags, so
        // it can be neither selected nor ticked. Ok and both tick buttons are disabled to match.
        SimpleCheckListSelectDialog empty("Роли", "Нет ролей", {}, true, nullptr);
        auto* emptyList = empty.findChild<QListWidget*>("list");
        QCOMPARE(emptyList->count(), 1);
        QCOMPARE(emptyList->item(0)->text(), QStringLiteral("Нет ролей"));
        QCOMPARE(emptyList->item(0)->flags(), Qt::NoItemFlags);
        QVERIFY(!okOf(&empty)->isEnabled());
        QVERIFY(!empty.findChild<QToolButton*>("btCheckAll")->isEnabled());
        QVERIFY(!empty.findChild<QToolButton*>("btCheckNone")->isEnabled());

        // The tick buttons are the dialog's own texts: a translation of its context applies.
        struct DialogTranslation : QTranslator
        {
            // A QTranslator without a loaded file reports itself as empty, and installTranslator()
            // returns false for an empty one. This override makes it count as filled.
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* source, const char*, int) const override
            {
                const QByteArray c(context);
                // A null string means there is no translation here, so the lookup goes on and in
                // the end falls back to the source text.
                if (c != "SimpleCheckListSelectDialog" && c != "TerminalSelectorDialog")
                    return QString();
                // The context is put into the translated text, so the checks can tell under which
                // class name each dialog looked up its button.
                return QString::fromUtf8(source) == QStringLiteral("Отметить все") ? c + QStringLiteral(": all")
                                                                                   : QString();
            }
        } translation;
        // The button texts are looked up while the dialogs are built, so both constructors must
        // run between installing and removing the translator. The buttons keep their text after
        // the removal.
        QCoreApplication::installTranslator(&translation);
        SimpleCheckListSelectDialog translatedList("Роли", "Нет ролей", {"x"}, true, nullptr);
        TerminalSelectorDialog translatedTerminals(nullptr, 1, -1, nullptr);
        QCoreApplication::removeTranslator(&translation);
        QCOMPARE(translatedList.findChild<QToolButton*>("btCheckAll")->text(),
                 QStringLiteral("SimpleCheckListSelectDialog: all"));
        QCOMPARE(translatedTerminals.findChild<QToolButton*>("btCheckAll")->text(),
                 QStringLiteral("TerminalSelectorDialog: all"));
    }

    void paramsDialog()
    {
        // The field holds at most 126 characters, so the 130 given are cut to 126.
        const QString longText(130, QLatin1Char('x'));
        GetParamsDialog dialog("Шлюз", "Введите данные", {"Имя", "Адрес", "Порт"}, {"gw", longText, "5060"}, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("RAVA - Шлюз"));
        QCOMPARE(dialog.value(1).size(), 126);
        // There are three fields, 0 to 2. An index past them gives an empty string, as it does for
        // the dialog without fields below.
        QCOMPARE(dialog.value(3), QString());
        auto* second = dialog.findChild<QLineEdit*>("edit_1");
        second->setText("10.0.0.1");
        QCOMPARE(dialog.value(0), QStringLiteral("gw"));
        QCOMPARE(dialog.value(1), QStringLiteral("10.0.0.1"));
        QCOMPARE(dialog.value(2), QStringLiteral("5060"));
        QCOMPARE(dialog.findChildren<QLabel*>().size(), 4);  // information row and three labels
        // The height is fixed, and the width may grow to twice its minimum.
        QCOMPARE(dialog.maximumHeight(), dialog.minimumHeight());
        QCOMPARE(dialog.maximumWidth(), 2 * dialog.minimumWidth());
        dialog.show();
        // Focus arrives through the event loop after show(), so the check has to wait for it.
        QTRY_COMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>("edit_0"));
        CguiTest::writeScreenshot(&dialog, "getparamsdialog.png");

        // The information text is shown as given, even with "%1" in it.
        GetParamsDialog marked("Шлюз", "Шаблон sip:%1@%2", {"Имя"}, {"gw"}, nullptr);
        const QString info = marked.findChildren<QLabel*>().first()->text();
        QVERIFY2(info.contains("<td style='padding:0px;'><b>Шаблон sip:%1@%2</b></td>"), qPrintable(info));

        // With empty arguments the title has no " - " part and even the information row is left
        // out.
        GetParamsDialog bare(QString(), QString(), {}, {}, nullptr);
        QCOMPARE(bare.windowTitle(), QStringLiteral("RAVA"));
        QVERIFY(bare.findChildren<QLabel*>().isEmpty());
        QVERIFY(bare.findChildren<QLineEdit*>().isEmpty());
        QCOMPARE(bare.value(0), QString());
    }

    // Showing a value and saving it unchanged writes the file back byte for byte: zero bytes,
    // a list (an unquoted ",") and a quoted value with ",".
    void configEditorRoundTrip()
    {
        {
            // The inner block matters: QSettings writes its pending changes when it is destroyed,
            // and the file is read right after.
            QSettings settings(mainConfigFile, QSettings::IniFormat);
            // With this codec the Cyrillic value is stored as UTF-8 text and not as escapes. The
            // restoring object below sets the same codec, or the byte comparison could not hold.
            settings.setIniCodec("UTF-8");
            // The length is given because the data starts with a zero byte. Taken as a C string it
            // would be empty.
            settings.setValue("Controls/MainWindow", QByteArray("\0\x01\xff\0", 4));
            settings.setValue("MAIN/Servers", QStringList{"10.0.0.1", "10.0.0.2"});
            settings.setValue("MAIN/Title", "a,b");
            settings.setValue("MAIN/Plain", "Привет");
            settings.setValue("Sub/inner/key", 5);
        }
        const QByteArray before = fileBytes(mainConfigFile);
        // These checks fix the two stored forms the editor must keep apart, a list with a bare
        // comma and a single string in quotes. They also rule out that an unreadable file compares
        // equal as empty.
        QVERIFY(before.contains("Servers=10.0.0.1, 10.0.0.2"));
        QVERIFY(before.contains("Title=\"a,b\""));
        {
            ZURVControlConfig editor(nullptr);
            auto* sections = editor.findChild<QTableWidget*>("tableWidget_1");
            auto* keys = editor.findChild<QTableWidget*>("tableWidget_2");
            auto* value = editor.findChild<QTextEdit*>("textEdit_1");
            auto* save = editor.findChild<QPushButton*>("pushButton");
            QVERIFY(selectKey(sections, keys, "Controls", "MainWindow"));
            // Binary data is shown as hex, two digits a byte: 00 01 ff 00 becomes "0001ff00".
            // Saving has to turn it back into the same four bytes.
            QCOMPARE(value->toPlainText(), QStringLiteral("0001ff00"));
            save->click();
            QVERIFY(selectKey(sections, keys, "MAIN", "Servers"));
            QCOMPARE(value->toPlainText(), QStringLiteral("10.0.0.1, 10.0.0.2"));
            save->click();
            QVERIFY(selectKey(sections, keys, "MAIN", "Title"));
            // The quotes belong to the file format and are not shown. Saving must still write one
            // string here, although the text looks like a list of two.
            QCOMPARE(value->toPlainText(), QStringLiteral("a,b"));
            save->click();
            QVERIFY(selectKey(sections, keys, "MAIN", "Plain"));
            save->click();
            // The section ends at the first slash, and the deeper group stays in the key name. The
            // second column holds the full path.
            QVERIFY(selectKey(sections, keys, "Sub", "inner/key"));
            QCOMPARE(keys->item(keys->currentRow(), 1)->text(), QStringLiteral("Sub/inner/key"));
            // An edited list is written as a list again.
            QVERIFY(selectKey(sections, keys, "MAIN", "Servers"));
            // The space stands before the comma on purpose: the list must be read as two entries
            // without stray blanks.
            value->setPlainText("10.0.0.3 ,10.0.0.4");
            save->click();
        }
        QSettings reread(mainConfigFile, QSettings::IniFormat);
        QCOMPARE(reread.value("MAIN/Servers").toStringList(), (QStringList{"10.0.0.3", "10.0.0.4"}));
        {
            QSettings restore(mainConfigFile, QSettings::IniFormat);
            restore.setIniCodec("UTF-8");
            // Putting back the one edited value must give the first bytes again, which shows that
            // the editor's saves left the other entries as they were.
            restore.setValue("MAIN/Servers", QStringList{"10.0.0.1", "10.0.0.2"});
        }
        QCOMPARE(fileBytes(mainConfigFile), before);
    }

    // Add and delete act on the list that had the focus before the button.
    void configEditorAddDelete()
    {
        {
            QSettings settings(mainConfigFile, QSettings::IniFormat);
            // Removes what the previous test left in the shared file, so the row counts below
            // start from a single section with a single key.
            settings.clear();
            settings.setValue("MAIN/Alpha", "1");
        }
        ZURVControlConfig editor(nullptr);
        auto* sections = editor.findChild<QTableWidget*>("tableWidget_1");
        auto* keys = editor.findChild<QTableWidget*>("tableWidget_2");
        auto* add = editor.findChild<QPushButton*>("pushButton_2");
        auto* del = editor.findChild<QPushButton*>("pushButton_3");
        editor.show();
        // Focus changes take effect in an active window, and the add and delete buttons depend on
        // which list had the focus.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // The handler holds this by reference, so a new value set before the next click becomes
        // the next answer.
        QString typed = "NewSection";
        QStringList asked;
        // Answers both kinds of dialog the editor opens: it types into the name prompt and accepts
        // it, and it records the question of a message box before agreeing. It is declared after
        // typed and asked and so is destroyed before them.
        ModalHandler handler([&](QWidget* modal) {
            if (modal->objectName() == "ZURVControlConfigEdt") {
                modal->findChild<QLineEdit*>("lineEdit")->setText(typed);
                modal->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked << box->text();
                // The button is found by its label because the code relies on no standard button
                // role here.
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == "Да")
                        b->click();
            }
        });
        sections->setFocus();
        // The call returns after the prompt has been answered and closed, so the file and the
        // tables can be checked on the next line.
        QTest::mouseClick(add, Qt::LeftButton);
        // An INI section exists through its keys, so a new section is stored with a key
        // "temporary" whose value is one space.
        QCOMPARE(QSettings(mainConfigFile, QSettings::IniFormat).value("NewSection/temporary").toString(), " ");
        QCOMPARE(sections->rowCount(), 2);

        QVERIFY(selectKey(sections, keys, "MAIN", "Alpha"));
        // The closed prompt does not hand the activation back offscreen.
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        keys->setFocus();
        // The bold label marks the list that the buttons act on, so it must follow the focus.
        QCOMPARE(editor.findChild<QLabel*>("label_2")->styleSheet(), QStringLiteral("font-weight: bold; color: #1c32aa;"));
        QCOMPARE(editor.findChild<QLabel*>("label")->styleSheet(), QStringLiteral("font-weight: normal; color: black;"));
        typed = "Beta";
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(QSettings(mainConfigFile, QSettings::IniFormat).value("MAIN/Beta").toString(), " ");
        QCOMPARE(keys->rowCount(), 2);

        // Delete from the section list does nothing; from the key list it asks first.
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        sections->setFocus();
        QTest::mouseClick(del, Qt::LeftButton);
        // The empty record shows that no question was even asked while the section list had the
        // focus.
        QVERIFY(asked.isEmpty());
        keys->setFocus();
        keys->setCurrentCell(keys->findItems("Alpha", Qt::MatchExactly).first()->row(), 0);
        QTest::mouseClick(del, Qt::LeftButton);
        // Comparing the whole record also proves that the question came exactly once.
        QCOMPARE(asked, QStringList{"Удалить MAIN/Alpha?"});
        QVERIFY(!QSettings(mainConfigFile, QSettings::IniFormat).contains("MAIN/Alpha"));
        QCOMPARE(keys->rowCount(), 1);
        CguiTest::writeScreenshot(&editor, "zurvcontrolconfig.png");
    }

    // Terminal addresses sort part by part, a 0 (or a part that is not a number) like any other number.
    void uiConfAddressOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        QTest::newRow("9 before 10") << "10.0.0.9" << "10.0.0.10" << true;
        QTest::newRow("10 after 9") << "10.0.0.10" << "10.0.0.9" << false;
        QTest::newRow("first part decides") << "9.200.0.1" << "10.1.0.1" << true;
        // The second parts, 0 and 3, decide. If the zero were skipped, the third parts, 5 and 4,
        // would give the opposite answer.
        QTest::newRow("zero counts") << "10.0.5.1" << "10.3.4.1" << true;
        // Skipping zero parts ordered these in a cycle: 10.0.0.10 < 10.0.1.10 < 10.0.2.1 < 10.0.0.10.
        QTest::newRow("cycle a<c") << "10.0.0.10" << "10.0.2.1" << true;
        QTest::newRow("cycle c>a") << "10.0.2.1" << "10.0.0.10" << false;
        // Neither "x" nor "y" is a number, so the number parts are equal and the text decides.
        QTest::newRow("not a number, then text") << "x.1.1.1" << "y.1.1.1" << true;
    }
    void uiConfAddressOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QTreeWidget tree;
        tree.setColumnCount(6);
        auto* first = new UIConfTreeWidgetItem(&tree, {"t", a, "", "", "", ""}, 2);
        auto* second = new UIConfTreeWidgetItem(&tree, {"t", b, "", "", "", ""}, 2);
        // Sets the tree's sort column to the address column before the items are compared
        // directly. The pointers still stand for a and b, whichever order the rows end up in.
        tree.sortItems(1, Qt::AscendingOrder);
        QTEST(*first < *second, "less");
    }

    // Datagrams through a socket pair reach the watcher as the kernel's would: block devices
    // only, any letter case, at most 4096 bytes of a datagram.
    void deviceWatcherSocket()
    {
        int fds[2];
        // Datagram sockets keep message boundaries, so each send arrives as one message, as on a
        // netlink socket.
        QCOMPARE(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds), 0);
        QDeviceWatcher watcher;
        QSignalSpy added(&watcher, &QDeviceWatcher::deviceAdded);
        QSignalSpy removed(&watcher, &QDeviceWatcher::deviceRemoved);
        QSignalSpy changed(&watcher, &QDeviceWatcher::deviceChanged);
        // The watcher reads from fds[0], and the test keeps fds[1] as the sending end and closes
        // just that one itself.
        QVERIFY(watcher.startOnSocket(fds[0]));
        QVERIFY(watcher.isRunning());
        // Builds a message as a header "action@path" followed by fields separated by zero bytes.
        // The ACTION field holds a meaningless "x", so a correct signal shows that the action was
        // read from the header.
        auto send = [&](const QByteArray& header, const QByteArray& padding = QByteArray()) {
            const QByteArray path = header.mid(header.indexOf('@') + 1);
            const QByteArray datagram = header + '\0' + "ACTION=x" + '\0' + padding + "DEVPATH=" + path + '\0'
                                        + "SUBSYSTEM=block";
            return ::send(fds[1], datagram.constData(), size_t(datagram.size()), 0) == datagram.size();
        };
        QVERIFY(send("add@/devices/pci0/usb1/1-1/1-1:1.0"));  // a USB interface: nothing
        // Messages arrive in order. Once the signal for sdb below is in, this one and the USB
        // interface have been handled, and a count of 1 shows that they caused none.
        QVERIFY(send("add@/devices/virtual/net/veth0"));
        QVERIFY(send("add@/devices/pci0/usb1/1-1/host6/target6/6:0:0:0/block/sdb"));
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("/dev/sdb"));
        // Covers an action in capitals and a partition: the last part of the path, "sdb1", names
        // the device.
        QVERIFY(send("REMOVE@/devices/x/block/sdb/sdb1"));
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("/dev/sdb1"));
        // The header is read from the first 4096 bytes; the DEVPATH field beyond them is cut.
        QVERIFY(send("change@/devices/x/block/sdc", QByteArray(5000, 'p') + '\0'));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("/dev/sdc"));
        QCOMPARE(added.count(), 1);
        watcher.stop();
        QVERIFY(!watcher.isRunning());
        ::close(fds[1]);
    }

    // The kernel's own socket: as root it opens; nothing is plugged in here, so only the state.
    void deviceWatcherNetlink()
    {
        // Skipped without root, and also below if the system refuses the socket, so that the
        // outcome does not depend on where the tests run.
        if (::geteuid() != 0)
            QSKIP("the netlink uevent socket is tested as root");
        QDeviceWatcher watcher;
        if (!watcher.start())
            QSKIP("netlink uevent sockets are refused in this container");
        QVERIFY(watcher.isRunning());
        QVERIFY(watcher.start());  // a second start keeps the open socket
        watcher.stop();
        QVERIFY(!watcher.isRunning());
    }

    // A registered text stands for its value; other values show as numbers and typed numbers
    // still count.
    void specialSpinBox()
    {
        SpecialSpinBox box(nullptr);
        box.setRange(-1, 10000);
        box.setValueText(0, "first");
        // A second text for the same value replaces the first, so "first" must not show up below.
        box.setValueText(0, "Разрешен только симплекс, прио, вторж");
        box.setValue(0);
        QCOMPARE(box.text(), QStringLiteral("Разрешен только симплекс, прио, вторж"));
        // The minimum shows as a plain number. QSpinBox's built-in special text applies to the
        // minimum alone, while here the text belongs to 0 inside the range.
        box.setValue(-1);
        QCOMPARE(box.text(), QStringLiteral("-1"));
        box.setValue(1);
        QCOMPARE(box.text(), QStringLiteral("1"));
        box.show();
        // The typed digits must replace the shown "1", otherwise they would be added to it.
        box.selectAll();
        QTest::keyClicks(&box, "42");
        // Takes over the typed text at once, without waiting for Enter or a loss of focus.
        box.interpretText();
        QCOMPARE(box.value(), 42);
        box.setValue(0);
        box.interpretText();  // the shown text reads back as its value
        QCOMPARE(box.value(), 0);
    }

    void resourceEditor_data()
    {
        QTest::addColumn<uint>("kind");
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("noNames");
        QTest::addColumn<QStringList>("texts");
        const QStringList sorted{"", "Alpha", "Bravo", "Charlie"};
        // Kind 2 with id 5 uses the agent's list "12,,x,7" in its own order: 12 gives "Charlie"
        // and 7 gives "Alpha", while the empty part and "x" are dropped.
        QTest::newRow("agent list order") << 2u << 5u << false << QStringList{"", "Charlie", "Alpha"};
        // Neither 99 nor 100 has a name, so the list yields nothing and the editor offers every
        // name in sorted order.
        QTest::newRow("agent, unknown resources") << 2u << 6u << false << sorted;
        QTest::newRow("agent without list") << 2u << 7u << false << sorted;
        // Id 5 has an agent list, but the kind is 0, so that list is not used.
        QTest::newRow("plain address") << 0u << 5u << false << sorted;
        QTest::newRow("resource row") << 1u << 12u << false << sorted;
        // With no names at all the agent's list cannot be resolved, and the blank entry remains
        // alone.
        QTest::newRow("no resources") << 2u << 5u << true << QStringList{""};
    }
    void resourceEditor()
    {
        QFETCH(uint, kind);
        QFETCH(uint, id);
        QFETCH(bool, noNames);
        QHash<int, QString> names{{12, "Charlie"}, {7, "Alpha"}, {3, "Bravo"}};
        if (noNames)
            names.clear();
        const QHash<int, QString> agents{{5, "12,,x,7"}, {6, "99,100"}};
        QStandardItemModel model(1, 2);
        auto* item = new QStandardItem("sip:1@h");
        // Kind and id are stored on the item in column 0, although the editor is created for
        // column 1. The delegate has to read them from the neighbouring cell of the same row.
        item->setData(kind, Qt::UserRole + 1);
        item->setData(id, Qt::UserRole + 2);
        model.setItem(0, 0, item);
        Address_ResourceItemDelegate delegate(&names, &agents);
        QWidget parent;
        // The editor belongs to its parent widget.
        auto* combo = qobject_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1)));
        QVERIFY(combo);
        QTEST(comboTexts(combo), "texts");
        // The blank first entry carries no id, so choosing it can be told from choosing a
        // resource.
        QVERIFY(!combo->itemData(0).isValid());
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->maxVisibleItems(), 32);
        // Starts at 1 to pass over the blank entry. Each other entry must carry the id that
        // belongs to its text, which matters because the sorted order differs from the id order.
        for (int i = 1; i < combo->count(); ++i)
            QCOMPARE(names.value(combo->itemData(i).toInt()), combo->itemText(i));
    }
};

ZEDI_TEST_MAIN(TestSelectionDialogs)
#include "tst_selectiondialogs.moc"
