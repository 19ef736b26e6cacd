// The database options model, delegate and dialog on embedded Firebird; saves go through the
// P3 client to the fake collector, whose option notice reloads the dialog.
#include "appstate.h"
#include "baseparamdialog.h"
#include "cguitestsupport.h"
#include "tooltipproxystyle.h"
#include "cp3monitoringclient.h"
#include "dboptionstableitemdelegate.h"
#include "dboptionstablemodel.h"
#include "fakep3collector.h"
#include "fbtestsupport.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

using namespace P3Protocol;

namespace {

// One row per value column that is set: the text option also holds an integer.
const QStringList Fixture = {
    "update db_options set int_value = 12345678 where option_name = 'DB_BACKUP_COUNT'",
    "update db_options set str_value = '  two  words ', int_value = 7 where option_name = 'DB_ARCHIVE_PATH'",
    "insert into db_options (option_name, int_value, param_type, param_name) values ('ZZ_SWITCH', 2, 5, 0)",
    "insert into db_options (option_name, str_value, param_type, param_name) values ('ZZ_LANG', 'de', 4, 0)",
};

// One dbOptionChanged emission. editsEveryKind appends them as they arrive, so an index in its
// list also checks the order in which options are sent.
struct Saved
{
    QString name, value, type;
};

// Writes a picture of the widget only when ZEDI_SCREENSHOT_DIR is set; otherwise it returns before
// touching the disk. No check depends on the pictures, so an ordinary run behaves the same without
// the variable.
void writeShot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name));
}

} // namespace

// Each test works on its own copy of one prepared database, so an option changed by one test is
// not seen by the next. initTestCase() builds the template once, init() copies and opens it, and
// cleanup() closes and deletes the copy. The tests then drive the dialog's widgets directly and
// watch its signals, its model, or the bytes that reach the fake collector.
class TestDbOptions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around every test function, and around each row of
    // displayTexts as well.
    void init();
    void cleanup();

    void displayTexts_data();
    void displayTexts();
    void modelRolesAndDelegate();

    void loadsKinds();
    void selectingSendsNothing();
    void editsEveryKind();
    void twoChangesInTableOrder();
    void languageChange();
    void noticeDropsUnsavedEdits();
    void noticeAfterSaveChangesNothing();
    void failedLoad();

private:
    int rowOf(BaseParamDialog& dialog, const QString& name, const QString& type = QString());
    void select(BaseParamDialog& dialog, int row);

    CguiTest::ScratchProgram m_program;
    // Declared before m_db, so it is destroyed after it: the folder is still there while the
    // database object goes away.
    QTemporaryDir m_dir;
    // Written only in initTestCase(); afterwards it is just the source of the copies. A test that
    // changed it would change the starting point of all later tests.
    QString m_template;
    QString m_file;
    std::unique_ptr<ZURVDatabase> m_db;
};

// A QSKIP here skips the whole class, not just this function, so a machine where embedded Firebird
// cannot be prepared reports a skip instead of a row of failures.
void TestDbOptions::initTestCase()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid() && m_program.isValid());
    m_program.useSettingsPaths();
    m_template = m_dir.filePath(QStringLiteral("template.fdb"));
    const QString error = FbTest::makePatchedDatabase(m_template);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Local to this function, so the object is gone before init() copies the template file for the
    // first time.
    ZURVDatabase db(QString(), m_template, QStringLiteral("SYSDBA"), QString());
    for (const QString& statement : Fixture) {
        QString text;
        QVERIFY2(db.dbExecuteInTransaction(statement, std::nullopt, text), qPrintable(statement + ": " + text));
    }
    // The dialog's messages end with this name and id: editsEveryKind expects "|admin|5" at the
    // end of the texts it checks.
    currentUserName = QStringLiteral("admin");
    currentUserId = 5;
    // The program's own style, as start-up installs it.
    qApp->setStyle(new TooltipProxyStyle(qApp->style()));
}

// Gives the test a fresh database under the same path each time.
void TestDbOptions::init()
{
    m_file = m_dir.filePath(QStringLiteral("options.fdb"));
    // QFile::copy refuses to overwrite, so a copy left behind by an earlier test would make the
    // next line fail.
    QFile::remove(m_file);
    QVERIFY(QFile::copy(m_template, m_file));
    m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QString());
}

void TestDbOptions::cleanup()
{
    // The database object must go before its file is removed, otherwise the file would be deleted
    // under an open connection.
    m_db.reset();
    QFile::remove(m_file);
}

// Finds an option by its name in hidden column 0 and returns the first match, or -1. Pass the type
// as well (column 4, "string" or "int") where one option has two rows, as DB_ARCHIVE_PATH does.
// With -1 the model gives an invalid index, whose data is empty, so a misspelt name shows up as a
// failed comparison and not as a crash.
int TestDbOptions::rowOf(BaseParamDialog& dialog, const QString& name, const QString& type)
{
    QAbstractItemModel* model = dialog.model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == name
            && (type.isEmpty() || model->index(r, 4).data().toString() == type))
            return r;
    return -1;
}

// Makes the row current, as a click would; the dialog answers by switching the editor page and
// filling it. Column 2 is used because it is visible, while column 0 is hidden.
void TestDbOptions::select(BaseParamDialog& dialog, int row)
{
    dialog.tableDBOptions->setCurrentIndex(dialog.model()->index(row, 2));
}

// Stored values and the texts the table shows for them. A schedule is "time|hours|days", where
// days is a bit mask with Monday as bit 0: 5 = 1 + 4 gives days 1 and 3, Monday and Wednesday, and
// 127 gives all seven. Day names are taken from the current locale, so the rows hold under any
// language.
void TestDbOptions::displayTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    const QLocale l;
    auto day = [&l](int d) { return l.standaloneDayName(d, QLocale::ShortFormat); };
    // A mask of 0 counts as not set even though the time and the hours are there.
    QTest::newRow("schedule no days") << "1" << "02:00|24|0" << "<не задано>";
    QTest::newRow("schedule two fields") << "1" << "02:00|24" << "<не задано>";
    QTest::newRow("schedule empty") << "1" << "" << "<не задано>";
    QTest::newRow("schedule Mon Wed") << "1" << "03:30|24|5" << "03:30 +24  " + day(1) + "," + day(3);
    // 256 is bit 8, beyond the seven days. The mask is not zero, so the schedule still counts as
    // set, but no day name follows the two blanks.
    QTest::newRow("schedule high bits") << "1" << "03:30|12|256" << "03:30 +12  ";
    QStringList all;
    for (int d = 1; d <= 7; ++d)
        all << day(d);
    QTest::newRow("schedule all days") << "1" << "01:00|6|127" << "01:00 +6  " + all.join(',');
    QTest::newRow("language known") << "4" << "en" << "English";
    QTest::newRow("language unknown") << "4" << "de" << "de";
    // Any number but 0 would be lost as a plain "1" comparison: 2 must read as yes, while text
    // that is no number reads as no.
    QTest::newRow("yes 2") << "5" << "2" << "Да";
    QTest::newRow("no 0") << "5" << "0" << "Нет";
    QTest::newRow("no text") << "5" << "abc" << "Нет";
    QTest::newRow("integer") << "2" << "12" << "12";
    // The bars look like a schedule, but the kind in column 1 decides how a value is shown, not
    // its content, so kind 3 leaves it alone.
    QTest::newRow("text") << "3" << "a|b|1" << "a|b|1";
}

// Builds one row by hand in the column order the model expects: option name, kind, title, value,
// type, and the value a second time. Columns 3 and 5 are translated for display and tooltip.
void TestDbOptions::displayTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    DBOptionsTableModel model;
    model.languageNames.insert(QStringLiteral("ru"), QStringLiteral("Russian"));
    model.languageNames.insert(QStringLiteral("en"), QStringLiteral("English"));
    QList<QStandardItem*> items;
    for (const QString& text : {QStringLiteral("OPT"), kind, QStringLiteral("Name"), stored, QStringLiteral("string"),
                                stored})
        items << new QStandardItem(text);
    model.appendRow(items);
    QCOMPARE(model.index(0, 3).data().toString(), shown);
    QCOMPARE(model.index(0, 3).data(Qt::ToolTipRole).toString(), shown);
    QCOMPARE(model.index(0, 5).data().toString(), shown);
    // The edit role must keep the raw text: it is what gets compared and sent, while the display
    // role holds only the readable form.
    QCOMPARE(model.index(0, 3).data(Qt::EditRole).toString(), stored);
    QCOMPARE(model.index(0, 1).data().toString(), kind);
}

void TestDbOptions::modelRolesAndDelegate()
{
    DBOptionsTableModel model;
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Параметр"));
    QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Значение"));
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(3, Qt::Vertical).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
    DBOptionsTableItemDelegate delegate;
    // A plain model without any texts shows that the widths depend on the column alone.
    QStandardItemModel plain(1, 6);
    QStyleOptionViewItem option;
    const int widths[] = {50, 50, 350, 90, 50, 50};
    for (int c = 0; c < 6; ++c)
        QCOMPARE(delegate.sizeHint(option, plain.index(0, c)).width(), widths[c]);
    QWidget parent;
    // No editor is created in the table itself, so a value can be changed only through the pages
    // beside it.
    QVERIFY(!delegate.createEditor(&parent, option, plain.index(0, 3)));
}

void TestDbOptions::loadsKinds()
{
    BaseParamDialog dialog(m_db.get());
    QCOMPARE(dialog.property("hostid").toInt(), -1);
    QVERIFY(dialog.windowTitle().endsWith(QStringLiteral(" - параметры БД")));
    QAbstractItemModel* model = dialog.model();
    // Fourteen options with a kind; the archive path gives a text and an integer row.
    QCOMPARE(model->rowCount(), 15);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("DB_ARCHIVE_COUNT"));
    QCOMPARE(dialog.tableDBOptions->currentIndex().row(), 0);
    QVERIFY(dialog.gbOptionEdit->isEnabled());
    {
        // The whole group title is drawn: its label is as wide as the text.
        QStyleOptionGroupBox option;
        // initFrom copies the widget's general state only; the title, the wanted parts and the
        // flat look have to be set by hand before the style can work out the label's rectangle.
        option.initFrom(dialog.gbOptionEdit);
        option.text = dialog.gbOptionEdit->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.features = QStyleOptionFrame::Flat;
        const QRect label = dialog.gbOptionEdit->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                         QStyle::SC_GroupBoxLabel, dialog.gbOptionEdit);
        QVERIFY(label.width() > dialog.gbOptionEdit->fontMetrics().horizontalAdvance(option.text));
        QVERIFY(label.right() < dialog.gbOptionEdit->width());
    }
    QVERIFY(dialog.tableDBOptions->isColumnHidden(0) && dialog.tableDBOptions->isColumnHidden(5));
    QVERIFY(!dialog.tableDBOptions->isColumnHidden(2));
    const int text = rowOf(dialog, "DB_ARCHIVE_PATH", "string");
    const int number = rowOf(dialog, "DB_ARCHIVE_PATH", "int");
    QVERIFY(text >= 0 && number >= 0);
    // The fixture stores '  two  words ': the outer blanks are trimmed on loading, the two inner
    // ones are kept.
    QCOMPARE(model->index(text, 3).data().toString(), QStringLiteral("two  words"));
    QCOMPARE(model->index(number, 3).data().toString(), QStringLiteral("7"));
    QCOMPARE(model->index(text, 2).data().toString(), model->index(number, 2).data().toString());
    QVERIFY(!model->index(text, 2).data().toString().isEmpty());
    QCOMPARE(model->index(rowOf(dialog, "LANGUAGE"), 3).data().toString(), QStringLiteral("Russian"));
    QCOMPARE(model->index(rowOf(dialog, "DB_BACKUP_PERIOD"), 3).data().toString(), QStringLiteral("<не задано>"));
    QCOMPARE(model->index(rowOf(dialog, "ZZ_SWITCH"), 3).data().toString(), QStringLiteral("Да"));

    // Each kind opens its page with the stored value.
    const struct
    {
        // The page index in stackOptionEdit for each kind; page 0, the plain text, is checked
        // after the loop.
        const char* name;
        int page;
    } pages[] = {{"DB_BACKUP_PERIOD", 1}, {"DB_BACKUP_COUNT", 2}, {"LANGUAGE", 3}, {"ZZ_SWITCH", 4}};
    for (const auto& p : pages) {
        select(dialog, rowOf(dialog, p.name));
        QCOMPARE(dialog.stackOptionEdit->currentIndex(), p.page);
    }
    select(dialog, text);
    QCOMPARE(dialog.stackOptionEdit->currentIndex(), 0);
    QCOMPARE(dialog.edValueStr->text(), QStringLiteral("two  words"));
    select(dialog, rowOf(dialog, "DB_BACKUP_PERIOD"));
    // The table calls this schedule not set, yet its editors open with 03:30, 24 hours and no day
    // ticked. editsEveryKind relies on that time when it expects "03:30|12|5".
    QCOMPARE(dialog.edPeriodTime->time(), QTime(3, 30));
    QCOMPARE(dialog.edPeriod->value(), 24);
    for (QCheckBox* box : dialog.pWeekDays->findChildren<QCheckBox*>())
        QVERIFY(!box->isChecked());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    writeShot(&dialog, QStringLiteral("dboptions-schedule.png"));
    select(dialog, rowOf(dialog, "LANGUAGE"));
    // The language is named in English, whatever language the texts are in.
    auto* languageLabel = dialog.findChild<QLabel*>(QStringLiteral("label_6"));
    // isVisible() is true only when the dialog is shown and the language page is the current one,
    // so both steps above are needed first.
    QVERIFY(languageLabel && languageLabel->isVisible());
    QCOMPARE(languageLabel->text(), QStringLiteral("Language"));
    writeShot(&dialog, QStringLiteral("dboptions-language.png"));
}

void TestDbOptions::selectingSendsNothing()
{
    // Selecting rows whose editors cannot hold the value (an integer above the range, a language
    // outside the list, a yes/no of 2) must not turn them into changes.
    BaseParamDialog dialog(m_db.get());
    QSignalSpy changed(&dialog, &BaseParamDialog::dbOptionChanged);
    QSignalSpy messages(&dialog, &BaseParamDialog::monitoringMessage);
    // Down and then up again, so that rows are entered and left from both sides; a value written
    // back while the editors change over would be caught in either direction.
    for (int r = 0; r < dialog.model()->rowCount(); ++r)
        select(dialog, r);
    for (int r = dialog.model()->rowCount() - 1; r >= 0; --r)
        select(dialog, r);
    // Columns 3 and 5 start with the same stored value, so a difference means that an editor wrote
    // into the row. The raw values are compared because the shown ones could hide it: a yes/no of
    // 2 turned into 1 would read "Да" both times.
    for (int r = 0; r < dialog.model()->rowCount(); ++r)
        QCOMPARE(dialog.model()->index(r, 3).data(Qt::EditRole).toString(),
                 dialog.model()->index(r, 5).data(Qt::EditRole).toString());
    dialog.btSave->click();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(messages.count(), 0);
    // Saving without changes still closes the dialog as accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDbOptions::editsEveryKind()
{
    BaseParamDialog dialog(m_db.get());
    QList<Saved> saved;
    QStringList messages;
    connect(&dialog, &BaseParamDialog::dbOptionChanged, this,
            [&saved](const QString& n, const QString& v, const QString& t) { saved << Saved{n, v, t}; });
    connect(&dialog, &BaseParamDialog::monitoringMessage, this, [&messages](const QString& m) { messages << m; });

    select(dialog, rowOf(dialog, "DB_BACKUP_PERIOD"));
    // Box 0 is Monday and box 2 is Wednesday, so the mask becomes 1 + 4 = 5.
    dialog.pWeekDays->findChild<QCheckBox*>(QStringLiteral("edPeriodWD0"))->setChecked(true);
    dialog.pWeekDays->findChild<QCheckBox*>(QStringLiteral("edPeriodWD2"))->setChecked(true);
    dialog.edPeriod->setValue(12);
    select(dialog, rowOf(dialog, "DB_LOGCLEANUP_DAYS"));
    dialog.edValueInt->setValue(45);
    select(dialog, rowOf(dialog, "DB_ARCHIVE_PATH", "string"));
    dialog.edValueStr->clear();
    // Simulated key presses take the same path as a user's typing, including QLineEdit's
    // textEdited signal, which setText does not emit.
    QTest::keyClicks(dialog.edValueStr, QStringLiteral("/mnt/arc"));
    select(dialog, rowOf(dialog, "ZZ_SWITCH"));
    dialog.edValueBool->setChecked(false);
    // Back to an edited row: its editors show the edit, nothing else changes.
    select(dialog, rowOf(dialog, "DB_BACKUP_PERIOD"));
    QCOMPARE(dialog.edPeriod->value(), 12);
    dialog.btSave->click();

    // One entry per changed row: the schedule had three widgets changed but is sent once. The
    // entries follow the table, not the order of editing, so the archive path comes first although
    // it was edited third.
    QCOMPARE(saved.size(), 4);
    const QLocale l;
    QCOMPARE(saved.at(0).name, QStringLiteral("DB_ARCHIVE_PATH"));
    QCOMPARE(saved.at(0).value, QStringLiteral("/mnt/arc"));
    QCOMPARE(saved.at(0).type, QStringLiteral("string"));
    QCOMPARE(saved.at(1).name, QStringLiteral("DB_BACKUP_PERIOD"));
    QCOMPARE(saved.at(1).value, QStringLiteral("03:30|12|5"));
    QCOMPARE(saved.at(2).name, QStringLiteral("DB_LOGCLEANUP_DAYS"));
    QCOMPARE(saved.at(2).value, QStringLiteral("45"));
    QCOMPARE(saved.at(2).type, QStringLiteral("int"));
    QCOMPARE(saved.at(3).name, QStringLiteral("ZZ_SWITCH"));
    QCOMPARE(saved.at(3).value, QStringLiteral("0"));
    QCOMPARE(messages.size(), 4);
    QVERIFY2(messages.at(1).startsWith(QStringLiteral("336|")), qPrintable(messages.at(1)));
    // A message carries the old and the new value as the table shows them, whereas dbOptionChanged
    // carries the raw text "03:30|12|5".
    QVERIFY(messages.at(1).endsWith(QStringLiteral("|<не задано>|03:30 +12  %1,%2|admin|5")
                                        .arg(l.standaloneDayName(1, QLocale::ShortFormat),
                                             l.standaloneDayName(3, QLocale::ShortFormat))));
    QVERIFY(messages.at(3).endsWith(QStringLiteral("|Да|Нет|admin|5")));
}

void TestDbOptions::twoChangesInTableOrder()
{
    BaseParamDialog dialog(m_db.get());
    // Both signals write into one list, because two separate spies could not show that each option
    // is followed by its own message before the next option is sent.
    QStringList order;
    connect(&dialog, &BaseParamDialog::dbOptionChanged, this,
            [&order](const QString& n) { order << QStringLiteral("option ") + n; });
    // Field 3, counted from 0, is the new value: the old one stands before it, the user name and
    // id after it.
    connect(&dialog, &BaseParamDialog::monitoringMessage, this,
            [&order](const QString& m) { order << QStringLiteral("message ") + m.section(QLatin1Char('|'), 3, 3); });
    // Edited bottom-up; sent top-down.
    select(dialog, rowOf(dialog, "DB_STATISTIC_PERIOD"));
    dialog.edValueInt->setValue(11);
    select(dialog, rowOf(dialog, "DB_BACKUP_COUNT"));
    dialog.edValueInt->setValue(3);
    dialog.btSave->click();
    QCOMPARE(order, (QStringList{"option DB_BACKUP_COUNT", "message 3", "option DB_STATISTIC_PERIOD", "message 11"}));
}

void TestDbOptions::languageChange()
{
    FakeP3Collector fake;
    QVERIFY(fake.start());
    CP3MonitoringClient client;
    QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
    client.connectToCollector(fake.hostPort(), m_db.get());
    // The signal may already have come during the connect call; wait() alone would then look for a
    // second one and time out.
    QVERIFY(up.count() == 1 || up.wait(5000));

    BaseParamDialog dialog(m_db.get());
    connect(&dialog, &BaseParamDialog::dbOptionChanged, &client, &CP3MonitoringClient::dbSaveOption);
    select(dialog, rowOf(dialog, "LANGUAGE"));
    QCOMPARE(dialog.cbLanguage->currentText(), QStringLiteral("Russian"));
    // Looked up by the stored code, not by the visible name, so the test does not depend on the
    // order of the list.
    dialog.cbLanguage->setCurrentIndex(dialog.cbLanguage->findData(QStringLiteral("en")));
    QCOMPARE(dialog.model()->index(rowOf(dialog, "LANGUAGE"), 3).data().toString(), QStringLiteral("English"));
    // Created after the edit, so the single emission counted below comes from the save and not
    // from the choice in the list.
    QSignalSpy changed(&dialog, &BaseParamDialog::dbOptionChanged);
    dialog.btSave->click();
    QCOMPARE(dialog.property("langchanged").toString(), QStringLiteral("English"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0), (QVariantList{"LANGUAGE", "en", "string"}));
    P3DBOptions expected;
    expected.code = 2; // the save request
    expected.name = "LANGUAGE";
    expected.value = "en";
    expected.type = "string";
    QByteArray bytes;
    // Serialised with the same class as the client's request, so the comparison covers the whole
    // packet and not only the option's value.
    expected.Write(bytes);
    // The request travels through a socket and needs the event loop, so it is polled for;
    // keep-alive packets are left out because their number depends on timing.
    QTRY_COMPARE(fake.requestsBesidesKeepAlive().size(), 1);
    QCOMPARE(fake.requestsBesidesKeepAlive().first(), bytes);

    // An unknown language in the database selects nothing and is not rewritten.
    BaseParamDialog second(m_db.get());
    select(second, rowOf(second, "ZZ_LANG"));
    QCOMPARE(second.cbLanguage->currentIndex(), -1);
    QCOMPARE(second.model()->index(rowOf(second, "ZZ_LANG"), 3).data(Qt::EditRole).toString(), QStringLiteral("de"));
}

void TestDbOptions::noticeDropsUnsavedEdits()
{
    FakeP3Collector fake;
    QVERIFY(fake.start());
    CP3MonitoringClient client;
    QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
    client.connectToCollector(fake.hostPort(), m_db.get());
    QVERIFY(up.count() == 1 || up.wait(5000));
    BaseParamDialog dialog(m_db.get());
    connect(&client, &CP3MonitoringClient::DB_OptionsChanged, &dialog, &BaseParamDialog::onDB_OptionsChanged,
            Qt::UniqueConnection);
    const int row = rowOf(dialog, "DB_LOGCLEANUP_DAYS");
    select(dialog, row);
    dialog.edValueInt->setValue(99);
    QCOMPARE(dialog.model()->index(row, 3).data().toString(), QStringLiteral("99"));
    // Another control GUI saved an option: the database holds it and the collector tells everyone.
    QString error;
    // The database is changed before the notice is pushed, since the dialog reloads from it: in
    // the reverse order it could read the old count.
    QVERIFY(m_db->dbExecuteInTransaction(
        QStringLiteral("update db_options set int_value = 10 where option_name = 'DB_BACKUP_COUNT'"), std::nullopt, error));
    P3DBOptions notice;
    notice.name = "DB_BACKUP_COUNT";
    notice.value = "10";
    notice.type = "int";
    QByteArray bytes;
    notice.Write(bytes);
    QSignalSpy noticed(&client, &CP3MonitoringClient::DB_OptionsChanged);
    QVERIFY(fake.push(bytes));
    QVERIFY(noticed.wait(5000));
    // The unsaved 99 is gone and the stored 31 is back, which shows that the whole table was read
    // again and not just the option named in the notice.
    QCOMPARE(dialog.model()->index(rowOf(dialog, "DB_LOGCLEANUP_DAYS"), 3).data().toString(), QStringLiteral("31"));
    QCOMPARE(dialog.model()->index(rowOf(dialog, "DB_BACKUP_COUNT"), 3).data().toString(), QStringLiteral("10"));
    QCOMPARE(dialog.tableDBOptions->currentIndex().row(), 0);
    QSignalSpy changed(&dialog, &BaseParamDialog::dbOptionChanged);
    dialog.btSave->click();
    QCOMPARE(changed.count(), 0);
}

// No collector is connected here, so the database still holds 31. If a notice during or after the
// save reloaded the table, the row would fall back from 99 to 31.
void TestDbOptions::noticeAfterSaveChangesNothing()
{
    BaseParamDialog dialog(m_db.get());
    const int row = rowOf(dialog, "DB_LOGCLEANUP_DAYS");
    select(dialog, row);
    dialog.edValueInt->setValue(99);
    // The save hands the option on; the collector's notice for it arrives while the dialog closes.
    connect(&dialog, &BaseParamDialog::dbOptionChanged, this,
            [&dialog] { dialog.onDB_OptionsChanged(P3DBOptions()); });
    // The connection is direct, so the notice runs inside this click, in the middle of the save
    // loop, where a reload would replace the rows being walked.
    dialog.btSave->click();
    QCOMPARE(dialog.model()->index(row, 3).data().toString(), QStringLiteral("99"));
    dialog.onDB_OptionsChanged(P3DBOptions());
    QCOMPARE(dialog.model()->index(row, 3).data().toString(), QStringLiteral("99"));
}

// A database that cannot be opened must leave a usable dialog: no rows, the editors disabled, and
// a save that sends nothing. The broken database is declared before the dialog and so outlives it.
void TestDbOptions::failedLoad()
{
    ZURVDatabase broken(QString(), m_dir.filePath(QStringLiteral("missing.fdb")), QStringLiteral("SYSDBA"), QString());
    BaseParamDialog dialog(&broken);
    QCOMPARE(dialog.model()->rowCount(), 0);
    QVERIFY(!dialog.gbOptionEdit->isEnabled());
    QSignalSpy changed(&dialog, &BaseParamDialog::dbOptionChanged);
    dialog.btSave->click();
    QCOMPARE(changed.count(), 0);
}

ZEDI_TEST_MAIN(TestDbOptions)
#include "tst_dboptions.moc"
