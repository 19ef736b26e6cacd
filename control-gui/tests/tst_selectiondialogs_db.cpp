// The voice library dialog and the list picker on an embedded database restored from the
// built-in backup and patched, with the real ffmpeg converting.
#include "appstate.h"
#include "ceditsedetail.h"
#include "channelselectordialog.h"
#include "terminalselectordialog.h"
#include "uiconfselectordialog.h"
#include "cguitestsupport.h"
#include "eventlanguagedictionary.h"
#include "fbtestsupport.h"
#include "simplelistselectdialog.h"
#include "voicepcmfile.h"
#include "voiceselectdialog.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QSettings>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

namespace {

// A 16-bit mono WAV file of the given samples at 8 kHz.
QByteArray wavBytes(const QVector<qint16>& samples)
{
    // The RIFF size field counts what follows its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data header, hence 36 plus the samples. For 800 samples the data is 1600
    // bytes, the field holds 1636 and the file is 1644 bytes long.
    QByteArray data;
    QDataStream s(&data, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while WAV fields and samples are little-endian.
    // The tags go through writeRawData because it adds no length prefix.
    s.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataSize = quint32(samples.size() * 2);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + dataSize);
    s.writeRawData("WAVEfmt ", 8);
    // PCM format 1, one channel, 8000 samples a second. The byte rate 16000 and the block size 2
    // both follow from the 16-bit mono sample, so they have to change together with the rate or
    // width.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << dataSize;
    for (qint16 v : samples)
        s << v;
    return data;
}

// Answers every modal box as it appears: input prompts are accepted, message boxes get the
// chosen button; their texts are kept.
class ModalAnswerer
{
public:
    ModalAnswerer()
    {
        // A modal exec() blocks its caller but still runs an event loop, so a timer can find and
        // close the box from inside it. The lambda needs no disconnecting: the connection ends
        // with m_timer, which is declared last and so is destroyed before the texts it fills.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                // button() returns null when the box does not offer the chosen answer. Rejecting
                // it then keeps the test from hanging in the box's event loop.
                if (QAbstractButton* b = box->button(answer))
                    b->click();
                else
                    box->reject();
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                texts << input->labelText();
                input->accept();
            }
        });
        m_timer.start(20);
    }
    // Texts gather in the order the boxes appear and are not reset here. A test clears the list
    // before a step whose exact prompts it compares.
    QStringList texts;
    // Read at the moment a box is answered, so it has to be set before the click that opens the
    // box.
    QMessageBox::StandardButton answer = QMessageBox::Ok;

private:
    QTimer m_timer;
};

} // namespace

// Qt Test runs the slots in the order of declaration, and they share one database that is not
// reset between them. Each fixture therefore uses ids of its own in the 9xxx and 99xxx ranges, and
// rows left by an earlier slot are still there in later ones. Checks look up their own ids or
// texts where other rows may be present.
class TestSelectionDialogsDb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CguiTest::ScratchProgram m_program;
    // Declared after m_dir, so the database object is destroyed before the temporary folder that
    // holds its file is removed.
    std::unique_ptr<ZURVDatabase> m_db;

    // Gives the first column of the first row. A null query and an empty result both give an
    // invalid QVariant, which reads as 0 or as an empty string, so a check against 0 cannot tell a
    // missing row from a stored zero.
    QVariant value(const QString& sql, const QVariantList& binds = {})
    {
        // The returned query belongs to the caller; the unique_ptr frees it on both return paths.
        std::unique_ptr<QSqlQuery> q(m_db->dbExec(sql, binds));
        return q && q->next() ? q->value(0) : QVariant();
    }
    // Creates or overwrites a file in the test's own folder and returns its full path, or an empty
    // string if it cannot be opened. The file is flushed and closed when f goes out of scope, so
    // the caller can pass the path straight on.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return f.fileName();
    }
    // Returns the first row with exactly this text, or null. Where two rows share a text, as the
    // two "tone" files in voiceLibrary do, the row has to be picked by its id instead.
    static QListWidgetItem* rowOf(QListWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

private slots:
    void initTestCase()
    {
        QString reason;
        // A skip inside initTestCase skips the whole class, so a machine that cannot run the
        // embedded database reports a skip with the reason and no failures.
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        const QString file = m_dir.filePath(QStringLiteral("REZE.FDB"));
        // The result is an error text, and an empty one means success. It has to be checked before
        // the database is opened on that file.
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        m_program.useSettingsPaths();
        QVERIFY(QDir().mkpath(m_program.dir() + "/tmp"));
        // tmpDir and applicationTitle are program-wide globals that the dialogs read. The
        // converter and the preview write into tmpDir, which is why the folder is created first,
        // and the window titles compared below start with this "RAVA".
        tmpDir = m_program.dir() + "/tmp";
        applicationTitle = QStringLiteral("RAVA");
    }

    void listPicker()
    {
        // The rows arrive as 3, 2, 1, NULL, 4, so the expected Alpha to Gamma order shows that the
        // picker sorts. 'After' has a valid id but follows the NULL, so it must be missing too.
        // The casts matter because Firebird literals are fixed-length CHAR, and a union would pad
        // the shorter ones with blanks.
        const QString sql = QStringLiteral(
            "select 3, cast('Gamma' as varchar(16)) from rdb$database union all select 2, cast('Beta' as varchar(16)) from rdb$database "
            "union all select 1, cast('Alpha' as varchar(16)) from rdb$database union all select null, cast('Hidden' as varchar(16)) from rdb$database "
            "union all select 4, cast('After' as varchar(16)) from rdb$database");
        auto* dialog = new SimpleListSelectDialog(m_db.get(), "Версии", sql, nullptr);
        auto* list = dialog->findChild<QListWidget*>("list");
        QCOMPARE(list->count(), 3);  // the NULL id ends the list
        QCOMPARE(list->item(0)->text(), QStringLiteral("Alpha"));
        QCOMPARE(list->item(2)->text(), QStringLiteral("Gamma"));
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        // Nothing is chosen at first, so Ok stays disabled until a row becomes current.
        QVERIFY(!ok->isEnabled());
        dialog->show();
        list->setCurrentItem(list->item(1));
        QVERIFY(ok->isEnabled());
        // The spy has to exist before the double-click is emitted, or the acceptance could be
        // missed. QTRY_COMPARE runs the event loop, so the check also holds if the dialog accepts
        // a little later.
        QSignalSpy accepted(dialog, &QDialog::accepted);
        emit list->itemDoubleClicked(list->item(1));
        QTRY_COMPARE(accepted.count(), 1);
        QCOMPARE(dialog->selectedId, 2);
        QCOMPARE(dialog->selectedText, QStringLiteral("Beta"));
        delete dialog;

        // The condition 1 = 0 gives a valid query without rows. The picker then shows one
        // explanatory row with no item flags: it can be seen but not selected.
        SimpleListSelectDialog empty(m_db.get(), "Версии", "select 1, 'x' from rdb$database where 1 = 0", nullptr);
        auto* emptyList = empty.findChild<QListWidget*>("list");
        QCOMPARE(emptyList->count(), 1);
        QCOMPARE(emptyList->item(0)->text(), QStringLiteral("Список выбора пуст"));
        QCOMPARE(emptyList->item(0)->flags(), Qt::NoItemFlags);
        // Emitting the signal by hand goes past the item flags, so this checks that the dialog's
        // own handler refuses the placeholder. The id must stay at -1, the value for no choice.
        emit emptyList->itemDoubleClicked(emptyList->item(0));
        QVERIFY(!empty.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        QCOMPARE(empty.selectedId, -1);
    }

    // The composition editor against the real procedures: add with a refused position, a
    // cancelled add, a refused move, visibility, the gain marker and what a hide reports.
    void compositionEditor()
    {
        // The element's type 9950 allows two boards and one audio unit. One board (99002) and the
        // audio unit (99003, hidden) are already fitted, so exactly one board is free. 'яCPU'
        // sorts after the Latin type names, and 'CPU' after 'BRD_#3', so 99001 coming first cannot
        // be the result of a plain sort by type name or description.
        const QStringList fixture = {
            "insert into tb_sys_element_types (se_type_id, se_type_desc) values (9950, 'Test gateway')",
            "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (9951, 'Board', 'BRD_#')",
            "update or insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (1, 'яCPU', '') matching (re_type_id)",
            "update or insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (23, 'Audio', '  ') matching (re_type_id)",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (9950, 9951, 2, 0)",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (9950, 23, 1, 0)",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9901, 9950, ' Gateway   A ')",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, re_hidden) values (99001, 1, 9901, 0, 'CPU', 0)",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, re_hidden) values (99002, 9951, 9901, 1, 'BRD_#3', 0)",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, re_hidden) values (99003, 23, 9901, 0, 'in~mic~left', 1)",
        };
        for (const QString& sql : fixture)
            QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));
        // Finds a row by the element id kept in the user role of column 0, or returns null once it
        // is gone. Looking it up again at each step avoids holding an item pointer across an add
        // or a delete.
        auto row = [](QTreeWidget* tree, int id) -> QTreeWidgetItem* {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                    return tree->topLevelItem(i);
            return nullptr;
        };
        // A column name cannot be a bound parameter, so it is put into the SQL text, while the id
        // is bound. Everything is compared as text, so a stored 0 reads as "0".
        auto dbText = [this](const QString& column, int id) {
            return value(QStringLiteral("select %1 from tb_removable_elements where re_id = ?").arg(column), {id}).toString();
        };

        EventLanguageDictionary dictionary(nullptr);
        ceditsedetail editor(9901, m_db.get(), &dictionary, nullptr);
        // The stored ' Gateway   A ' has outer blanks and a run of three; the title shows it with
        // single blanks.
        QCOMPARE(editor.windowTitle(), QStringLiteral("RAVA - Состав системного объекта: Gateway A"));
        QCOMPARE(editor.property("hostid").toInt(), 9901);
        auto* tree = editor.findChild<QTreeWidget*>("treeRE");
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 99001);  // type 1 first
        // The tick means visible, the reverse of the stored flag: re_hidden = 1 gives an unticked
        // row.
        QCOMPARE(row(tree, 99003)->checkState(0), Qt::Unchecked);
        QCOMPARE(row(tree, 99002)->foreground(1).color(), QColor(Qt::red));  // _#3 at position 1
        QSignalSpy changed(&editor, &ceditsedetail::configChanged);
        editor.show();

        // Add: a taken position reopens the prompt, then the database chooses.
        QList<int> positions{1, -1, -5};
        QStringList shown;
        QTimer handler;
        // The lambda uses positions and shown by reference. Both are declared before the timer, so
        // they outlive it. The prompts run their own event loops inside trigger() and click(), so
        // those calls return after the boxes have been answered and the lines that follow can
        // check the final state.
        connect(&handler, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                // An empty list also counts as a cancel, so an extra prompt gets closed and cannot
                // hang the test.
                const int next = positions.isEmpty() ? -5 : positions.takeFirst();
                if (next == -5) {
                    input->reject();
                } else {
                    input->setIntValue(next);
                    input->accept();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown << box->text();
                // A question offers Yes and gets it; an error box has no such button and is simply
                // accepted.
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            }
        });
        handler.start(20);
        auto* add = editor.findChild<QToolButton*>("btREAdd");
        // The audio type's one place is taken: only the board is free.
        QCOMPARE(add->menu()->actions().size(), 1);
        QAction* board = add->menu()->actions().first();
        QCOMPARE(board->data().toInt(), 9951);
        QCOMPARE(board->text(), QStringLiteral("Board  /  BRD_#"));
        board->trigger();
        // Exactly one message: 1 was refused, the prompt came back, and -1 went through without
        // another box.
        QCOMPARE(shown, QStringList{"Ошибка при добавлении элемента в конфигурацию.\n\nПозиция 1 уже занята."});
        QCOMPARE(tree->topLevelItemCount(), 4);
        // With the second board fitted, all places of type 9950 are taken, so the button is
        // disabled and the label explaining it appears.
        QVERIFY(!add->isEnabled());
        QVERIFY(editor.findChild<QLabel*>("lNoFreeRE")->isVisible());
        editor.hide();
        // The editor saves while it is open but reports on hide: one signal for the whole session.
        // The vertrig property is true here because an element was added.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(editor.property("vertrig").toBool(), true);

        // Cancelled add (after deleting the new board): nothing to report at the hide.
        editor.show();
        // Showing the editor again resets the flag, so what it says covers the current session.
        QCOMPARE(editor.property("vertrig").toBool(), false);
        // The database chose the id of the new board, so it is found as the board of this host
        // that is not 99002.
        const int newBoard = value("select re_id from tb_removable_elements where host_id = 9901 and re_type_id = 9951 and re_id <> 99002").toInt();
        QVERIFY(newBoard > 0);
        // The delete button acts on the selection, so whatever is left selected is dropped first.
        tree->clearSelection();
        row(tree, newBoard)->setSelected(true);
        editor.findChild<QToolButton*>("btREDel")->click();  // answered Yes; the type is free again
        QVERIFY(!row(tree, newBoard));
        editor.hide();
        // The hide just before ended a session with a delete in it. Clearing the spy leaves the
        // cancelled add alone in the next count.
        changed.clear();
        editor.show();
        QCOMPARE(add->menu()->actions().size(), 1);
        add->menu()->actions().first()->trigger();  // positions is empty: the prompt is cancelled
        editor.hide();
        QCOMPARE(changed.count(), 0);

        // Visibility only: vertrig false.
        editor.show();
        row(tree, 99003)->setCheckState(0, Qt::Checked);
        // Ticking the box writes to the database at once, without waiting for the hide. Visible is
        // stored as re_hidden = 0.
        QCOMPARE(dbText("re_hidden", 99003), QStringLiteral("0"));
        // Type 1 stays shown, without a database call.
        row(tree, 99001)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(row(tree, 99001)->checkState(0), Qt::Checked);
        editor.hide();
        // The spy was cleared before the cancelled add and that session reported nothing, so this
        // one signal belongs to the visibility change. The change is reported, but vertrig stays
        // false, unlike after an add.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(editor.property("vertrig").toBool(), false);

        // The gain marker goes in after the second "~" and comes out again.
        editor.show();
        auto* agc = editor.findChild<QToolButton*>("btAGC");
        // The gain button depends on the selected row: hidden for the type 1 element, shown for
        // the audio unit of type 23. The selection is cleared in between so that one row counts at
        // a time.
        row(tree, 99001)->setSelected(true);
        QVERIFY(agc->isHidden());
        tree->clearSelection();
        row(tree, 99003)->setSelected(true);
        QVERIFY(!agc->isHidden());
        // The same button works both ways: 'in~mic~left' becomes 'in~mic~:AGC:left', and a second
        // click restores the first text. Both results are read from the database, so the clicks
        // also save.
        agc->click();
        QCOMPARE(dbText("re_desc", 99003), QStringLiteral("in~mic~:AGC:left"));
        agc->click();
        QCOMPARE(dbText("re_desc", 99003), QStringLiteral("in~mic~left"));

        // A move: saved and coloured; a position that is not a number sends the stored one.
        row(tree, 99002)->setText(2, "2");
        // Setting the item's text stands in for an edit by the user and is saved at once. Column 1
        // is the name and column 2 the position.
        QCOMPARE(dbText("place", 99002), QStringLiteral("2"));
        QCOMPARE(row(tree, 99002)->foreground(2).color(), QColor(Qt::black));
        row(tree, 99002)->setText(2, "x");
        QCOMPARE(row(tree, 99002)->text(2), QStringLiteral("2"));

        // A typed name stops at its column's 128 characters and is stored.
        tree->editItem(row(tree, 99001), 1);
        // The line edit that editItem opens is a child of the tree, which is how it can be found
        // while the edit is running.
        auto* name = tree->findChild<QLineEdit*>();
        QVERIFY(name);
        name->clear();
        // The loop runs 129 times, one more than the limit, so the last letter must be refused. A
        // Cyrillic letter takes two bytes in UTF-8, so storing 128 of them shows that the limit
        // counts characters and not bytes. Qt has no key code for the letter, so it is sent as the
        // event's text.
        for (int i = 0; i <= 128; ++i)
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(QChar(0x0416)), Qt::NoModifier);
        QTest::keyClick(name, Qt::Key_Return);
        // The item delegate commits on Return through a queued call, so the stored name is polled
        // for.
        QTRY_COMPARE(dbText("re_desc", 99001), QString(128, QChar(0x0416)));

        // A refused move shows the stored position and name again.
        QVERIFY(m_db->dbExecute("delete from tb_removable_elements where re_id = 99002"));
        shown.clear();
        // The row is gone from the database but still in the tree, so saving fails. The editor
        // must show one error and put back the name it had before, 'BRD_#3'; the same follows for
        // the position, which returns from 0 to 2.
        row(tree, 99002)->setText(1, "Renamed");
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith("Ошибка при сохранении изменений в БД!"));
        QCOMPARE(row(tree, 99002)->text(1), QStringLiteral("BRD_#3"));
        shown.clear();
        row(tree, 99002)->setText(2, "0");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(row(tree, 99002)->text(2), QStringLiteral("2"));

        // Delete asks first and removes the row.
        tree->clearSelection();
        row(tree, 99003)->setSelected(true);
        shown.clear();
        editor.findChild<QToolButton*>("btREDel")->click();
        QCOMPARE(shown, QStringList{"Удалить выделенный элемент из конфигурации?"});
        QVERIFY(!row(tree, 99003));
        // The tree row alone would not prove the delete, so the table is checked as well.
        QVERIFY(value("select count(*) from tb_removable_elements where re_id = 99003").toInt() == 0);
        CguiTest::writeScreenshot(&editor, "ceditsedetail.png");
    }

    // The SIP endpoints of one terminal sorted by description; the terminal picker over all
    // terminals with an excluded channel, tick buttons and row clicks.
    void channelAndTerminalPickers()
    {
        // Host 9911 has two endpoints, 9912 has one and 9913 none. 'Alpha line' has the higher id
        // 9922, so seeing it first shows a sort by description and not by id.
        const QStringList fixture = {
            "insert into tb_sys_elements (host_id, se_desc) values (9911, ' Пульт   1 ')",
            "insert into tb_sys_elements (host_id, se_desc) values (9912, 'Пульт 2')",
            "insert into tb_sys_elements (host_id, se_desc) values (9913, 'Пустой')",
            "insert into tb_terminal_channels (channel_id, channel_desc) values (9921, 'Zeta line')",
            "insert into tb_terminal_channels (channel_id, channel_desc) values (9922, 'Alpha line')",
            "insert into tb_terminal_channels (channel_id, channel_desc) values (9923, 'Other')",
            "insert into tb_terminal_sip_endp (endp_channel_id, port) values (9921, 5070)",
            "insert into tb_terminal_sip_endp (endp_channel_id, port) values (9922, 5080)",
            "insert into tb_terminal_sip_endp (endp_channel_id, port) values (9923, 5090)",
            "insert into tb_terminal_sip_ip (endp_channel_id, host_id, host_sip_ip) values (9921, 9911, '10.0.0.11')",
            "insert into tb_terminal_sip_ip (endp_channel_id, host_id, host_sip_ip) values (9922, 9911, '10.0.0.12')",
            "insert into tb_terminal_sip_ip (endp_channel_id, host_id, host_sip_ip) values (9923, 9912, '10.0.0.13')",
        };
        for (const QString& sql : fixture)
            QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));

        auto* channels = new ChannelSelectorDialog(m_db.get(), 9911, 0, nullptr);
        QCOMPARE(channels->windowTitle(), QStringLiteral("RAVA - Выбор устройства"));
        auto* tree = channels->findChild<QTreeWidget*>("devicesTree");
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Alpha line"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("5080"));
        auto* ok = channels->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        channels->show();
        QSignalSpy accepted(channels, &QDialog::accepted);
        // Row 1 is 'Zeta line', channel 9921. Selecting it enables Ok, and the double-click then
        // accepts the dialog with that id.
        tree->topLevelItem(1)->setSelected(true);
        QVERIFY(ok->isEnabled());
        emit tree->itemDoubleClicked(tree->topLevelItem(1), 1);
        QTRY_COMPARE(accepted.count(), 1);
        QCOMPARE(channels->selectedChannelId, 9921);
        delete channels;

        // Host 9913 has no endpoint, so the dialog shows one explanatory row that cannot be
        // selected. Cancel leaves the id at -1.
        ChannelSelectorDialog none(m_db.get(), 9913, 0, nullptr);
        auto* noneTree = none.findChild<QTreeWidget*>("devicesTree");
        QCOMPARE(noneTree->topLevelItemCount(), 1);
        QCOMPARE(noneTree->topLevelItem(0)->flags(), Qt::NoItemFlags);
        QVERIFY(noneTree->topLevelItem(0)->text(0).startsWith("В системе не настроено каналов"));
        none.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(none.selectedChannelId, -1);

        TerminalSelectorDialog terminals(m_db.get(), 1, 9922, nullptr);
        QCOMPARE(terminals.windowTitle(), QStringLiteral("RAVA - Выбор терминала"));
        auto* list = terminals.findChild<QTreeWidget*>("treeTerminals");
        QTreeWidgetItem* first = nullptr;
        QTreeWidgetItem* second = nullptr;
        // The restored database may bring terminals of its own, so rows are found by channel id
        // and no total is checked. 9922 must not turn up, although it belongs to the same host as
        // 9921, which stays: the exclusion works by channel and not by host.
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            QVERIFY(item->data(0, Qt::UserRole).toInt() != 9922);  // excluded
            if (item->data(0, Qt::UserRole).toInt() == 9921)
                first = item;
            if (item->data(0, Qt::UserRole).toInt() == 9923)
                second = item;
        }
        QVERIFY(first && second);
        QCOMPARE(first->text(0), QStringLiteral("Пульт 1"));
        QCOMPARE(first->text(1), QStringLiteral("10.0.0.11"));
        QCOMPARE(first->text(2), QStringLiteral("5070"));
        auto* termOk = terminals.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(!termOk->isEnabled());
        terminals.findChild<QToolButton*>("btCheckAll")->click();
        QVERIFY(termOk->isEnabled());
        // Ticking all may include terminals from the restored database, so the test asks for its
        // own two with contains() and does not compare the whole list.
        QVERIFY(terminals.selectedTerminals().contains(9921));
        QVERIFY(terminals.selectedTerminals().contains(9923));
        terminals.findChild<QToolButton*>("btCheckNone")->click();
        QVERIFY(!termOk->isEnabled());
        QVERIFY(terminals.selectedTerminals().isEmpty());
        // A click on the address column ticks the row, a second one unticks it.
        emit list->itemClicked(second, 1);
        // An exact comparison works here because btCheckNone has just emptied the ticks.
        QCOMPARE(terminals.selectedTerminals(), QList<int>{9923});
        QVERIFY(termOk->isEnabled());
        emit list->itemClicked(second, 1);
        QVERIFY(!termOk->isEnabled());
    }

    // The history of one configuration: runs of equal name and description show once, newest
    // first as the procedure returns them; the time column sorts by timestamp.
    void uiConfHistory()
    {
        // Newest first the descriptions are A (9965), B (9964), A (9963), A (9962), A (9961). The
        // last three form one run and show once, as its newest version 9963. 9965 has the same
        // text but is separated from them by B, so it stays as a row of its own.
        const QStringList fixture = {
            "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9961, 'Hist', 'A', '2024-01-01 10:00:00')",
            "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9962, 'Hist', 'A', '2024-01-02 10:00:00')",
            "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9963, 'Hist', 'A', '2024-01-03 09:00:00')",
            "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9964, 'Hist', 'B', '2024-01-04 10:00:00')",
            "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9965, 'Hist', 'A', '2024-01-05 10:00:00')",
        };
        for (const QString& sql : fixture)
            QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));
        // With 1 as the second argument the third one is a configuration name;
        // uiConfTerminalVersions passes 2 there and a host id.
        UIConfSelectorDialog dialog(m_db.get(), 1, "Hist", nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("RAVA - Выбор конфигурации интерфейса терминала"));
        auto* tree = dialog.findChild<QTreeWidget*>("devicesTree");
        QSet<int> versions;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            versions << tree->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        // A set is compared, so this check covers which versions are listed and leaves their order
        // open.
        QCOMPARE(versions, (QSet<int>{9965, 9964, 9963}));
        tree->sortItems(2, Qt::AscendingOrder);
        QCOMPARE(tree->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 9963);
        QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("03.01.2024 09:00:00"));
        dialog.show();
        auto* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        // After the ascending sort the rows are 9963, 9964, 9965, so this selects and then accepts
        // 9964.
        tree->topLevelItem(1)->setSelected(true);
        ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedVersion, tree->topLevelItem(1)->data(0, Qt::UserRole).toInt());

        // An unknown name gives the one explanatory row. Even made current it must not enable Ok,
        // since it stands for no version.
        UIConfSelectorDialog empty(m_db.get(), 1, "Nothing", nullptr);
        auto* emptyTree = empty.findChild<QTreeWidget*>("devicesTree");
        QCOMPARE(emptyTree->topLevelItemCount(), 1);
        QCOMPARE(emptyTree->topLevelItem(0)->text(0), QStringLiteral("Список конфигураций терминалов пуст."));
        QCOMPARE(emptyTree->topLevelItem(0)->flags(), Qt::NoItemFlags);
        emptyTree->setCurrentItem(emptyTree->topLevelItem(0));
        QVERIFY(!empty.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
    }

    // The versions the terminals hold: one terminal left out by its host id, none without a
    // version, addresses sorted by their numbers.
    void uiConfTerminalVersions()
    {
        // Host 9933 has an address but no row in tb_terminal_settings, so it must not be listed.
        // The addresses end in .10 and .9 to tell a numeric sort from a text sort.
        const QStringList fixture = {
            "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9971, 'Зал', 'A', '2024-02-01 10:00:00')",
            "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9972, 'Вышка', '', '2024-02-02 10:00:00')",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9931, 1, ' Пульт   A ')",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9932, 16, 'Пульт B')",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9933, 1, 'Пульт без версии')",
            "insert into tb_ip_address (host_id, host_ip) values (9931, '10.0.0.10')",
            "insert into tb_ip_address (host_id, host_ip) values (9932, '10.0.0.9')",
            "insert into tb_ip_address (host_id, host_ip) values (9933, '10.0.0.8')",
            "insert into tb_terminal_settings (host_id, ui_conf_version) values (9931, 9971)",
            "insert into tb_terminal_settings (host_id, ui_conf_version) values (9932, 9972)",
        };
        for (const QString& sql : fixture)
            QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));
        // Builds "name|address|version" for the rows that start with "Пульт" and ignores others
        // the restored database may hold. 'Пульт 1' and 'Пульт 2' from channelAndTerminalPickers
        // would pass this filter too, so the exact comparisons also show that they are left out
        // for want of a version.
        auto rows = [](QTreeWidget* tree) {
            QStringList texts;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i)->text(0).startsWith(QStringLiteral("Пульт")))
                    texts << tree->topLevelItem(i)->text(0) + '|' + tree->topLevelItem(i)->text(1) + '|'
                                 + tree->topLevelItem(i)->data(0, Qt::UserRole).toString();
            return texts;
        };
        UIConfSelectorDialog all(m_db.get(), 2, QString(), nullptr);
        auto* tree = all.findChild<QTreeWidget*>("devicesTree");
        QCOMPARE(tree->columnCount(), 6);
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Адрес терминала"));
        tree->sortItems(1, Qt::AscendingOrder);
        QCOMPARE(rows(tree), (QStringList{"Пульт B|10.0.0.9|9972", "Пульт A|10.0.0.10|9971"}));

        UIConfSelectorDialog others(m_db.get(), 2, QStringLiteral("9931"), nullptr);
        QCOMPARE(rows(others.findChild<QTreeWidget*>("devicesTree")), QStringList{"Пульт B|10.0.0.9|9972"});
    }

    // The chooser: cancelling stores nothing and keeps the saved "LastFile"; a chosen file is
    // stored and becomes the saved "LastFile".
    void voiceChooser()
    {
        const QString raw = writeFile("Chime.alaw", QByteArray(80, '\x55'));
        {
            // The inner block ends the QSettings object, which writes the value to the file before
            // a dialog reads it. old.wav does not have to exist: the check on startDir concerns
            // its folder.
            QSettings settings(mainConfigFile, QSettings::IniFormat);
            settings.setValue("VoiceSelectDialog/LastFile", m_dir.filePath("old.wav"));
        }
        const int before = value("select count(*) from tb_voice_files").toInt();
        QString choose;  // empty: cancel the chooser
        QString startDir;
        QStringList unexpected;
        QTimer handler;
        connect(&handler, &QTimer::timeout, [&] {
            // The order of the casts matters: file, input and message dialogs are all QDialog
            // classes, so the general branch has to come last or it would reject them as
            // unexpected.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                startDir = chooser->directory().absolutePath();
                if (choose.isEmpty()) {
                    chooser->reject();
                } else {
                    chooser->selectFile(choose);
                    // accept() is protected in QFileDialog but public in QDialog, hence the cast.
                    // The call is virtual, so the file dialog's own version still runs.
                    static_cast<QDialog*>(chooser)->accept();
                }
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                input->setTextValue("Колокол");
                input->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->accept();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                // Nothing else may ask: closed, so that the test fails here instead of waiting.
                unexpected << QString::fromLatin1(other->metaObject()->className()) + QLatin1Char(' ') + other->windowTitle();
                other->reject();
            }
        });
        handler.start(20);
        {
            VoiceSelectDialog dialog(m_db.get(), false, nullptr);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("RAVA - Звуковые файлы системы"));
            dialog.show();
            // Calls the slot by name, as a click on the button would. It runs directly in this
            // thread and returns once the chooser and any prompt have been closed, so the results
            // can be checked on the next line.
            QMetaObject::invokeMethod(&dialog, "on_btAdd_clicked");
            QCOMPARE(startDir, QDir(m_dir.path()).absolutePath());
        }
        // The cancelled chooser must leave both the table and the saved path as they were. The
        // setting is read through a new QSettings object.
        QCOMPARE(value("select count(*) from tb_voice_files").toInt(), before);
        QCOMPARE(QSettings(mainConfigFile, QSettings::IniFormat).value("VoiceSelectDialog/LastFile").toString(),
                 m_dir.filePath("old.wav"));

        choose = raw;
        {
            VoiceSelectDialog dialog(m_db.get(), false, nullptr);
            dialog.show();
            QMetaObject::invokeMethod(&dialog, "on_btAdd_clicked");
            auto* list = dialog.findChild<QListWidget*>("lwFiles");
            // The new file becomes the current row, and its text joins the file name without
            // extension and the description typed into the prompt.
            QVERIFY(list->currentItem());
            QCOMPARE(list->currentItem()->text(), QStringLiteral("Chime  /  Колокол"));
        }
        QCOMPARE(value("select count(*) from tb_voice_files").toInt(), before + 1);
        QCOMPARE(QSettings(mainConfigFile, QSettings::IniFormat).value("VoiceSelectDialog/LastFile").toString(), raw);
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void pcmExpansion()
    {
        // A-law holds one sample in a byte, with alternate bits inverted. 0xD5 xor 0x55 is 0x80:
        // positive, segment 0, step 0, which gives +8. 0xAA xor 0x55 is 0xFF: positive, segment 7,
        // step 15, which gives (15 * 16 + 8 + 256) * 64 = 32256. The other two bytes are the same
        // values with a minus sign.
        const QString source = writeFile("voice.alaw", QByteArray("\xD5\x55\xAA\x2A", 4));
        const QString pcm = makeVoicePcmTempFile(source, false, false);
        // A result equal to the source path means that nothing was converted, as the last check of
        // this test shows, so the two paths have to differ here.
        QVERIFY(pcm != source);
        QVERIFY(pcm.startsWith(tmpDir + "/voicepcm_"));
        QFile f(pcm);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The length 8 has to be given because the expected bytes contain zeros; without it the
        // array would end at the first one. The samples are little-endian, so 08 00 is 8.
        QCOMPARE(f.readAll(), QByteArray("\x08\x00\xF8\xFF\x00\x7E\x00\x82", 8));  // +8, -8, +32256, -32256
        // With both flags set, 4 samples of 2 bytes each are written for 2 channels, 16 bytes in
        // all, and the source file is removed.
        const QString stereo = makeVoicePcmTempFile(source, true, true);
        QCOMPARE(QFileInfo(stereo).size(), 16);
        QVERIFY(!QFile::exists(source));
        QCOMPARE(makeVoicePcmTempFile(source, false, false), source);  // gone: the path comes back
    }

    // A batch: a WAV converted by ffmpeg, an .ALAW stored as it is and a broken file that is
    // reported with its exit code; then extract and the guarded delete.
    void voiceLibrary()
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            QSKIP("ffmpeg is not installed");
        // The preview test above leaves its files; this one checks that the add leaves none.
        for (const QString& name : QDir(tmpDir).entryList(QDir::Files))
            QFile::remove(tmpDir + "/" + name);
        QVector<qint16> samples;
        // A sawtooth of 40 samples a period, 200 Hz at 8 kHz, from -12000 to 11400, which stays
        // inside the 16-bit range.
        for (int i = 0; i < 800; ++i)
            samples << qint16((i % 40 - 20) * 600);
        const QString wav = writeFile("tone.wav", wavBytes(samples));
        // The upper-case extension checks that a raw file is recognised whatever its case; its
        // stored name keeps ".ALAW".
        const QString raw = writeFile("Track.ALAW", QByteArray(160, '\xD5'));
        const QString broken = writeFile("broken.wav", "not a sound file");

        // What ffmpeg makes of the WAV, for comparison.
        const QString expectedPath = m_dir.filePath("expected.alaw");
        // The expected bytes come from the installed ffmpeg itself, so the test does not depend on
        // how one particular build rounds. execute() waits for the process and returns its exit
        // code.
        QCOMPARE(QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", wav, "-ar", "8000",
                                              "-ac", "1", "-acodec", "pcm_alaw", "-f", "alaw", expectedPath}),
                 0);
        QFile expectedFile(expectedPath);
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        const QByteArray expected = expectedFile.readAll();
        // A-law takes one byte a sample, so 800 samples at the unchanged rate of 8 kHz give 800
        // bytes.
        QCOMPARE(expected.size(), samples.size());

        VoiceSelectDialog dialog(m_db.get(), true, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("RAVA - Выбор звукового файла"));
        auto* list = dialog.findChild<QListWidget*>("lwFiles");
        dialog.show();
        ModalAnswerer answerer;
        // wait() notices a signal emitted while it is waiting, so addFinished has to come from the
        // event loop after addFiles has returned. The 20 seconds are an upper limit for the ffmpeg
        // runs.
        QSignalSpy finished(&dialog, &VoiceSelectDialog::addFinished);
        dialog.addFiles({wav, raw, broken});
        QVERIFY(finished.wait(20000));
        // One box for the whole batch. The broken file does not stop the others: "tone" and
        // "Track" are looked up in the list below.
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.texts.first().startsWith("Ошибка при загрузке файлов!\n\n"), qPrintable(answerer.texts.first()));
        QVERIFY2(answerer.texts.first().contains(broken + ": ошибка преобразования, код завершения ffmpeg"),
                 qPrintable(answerer.texts.first()));
        QVERIFY(!answerer.texts.first().contains(wav));
        // No conversion output stays behind in the shared temporary folder.
        QTRY_VERIFY(QDir(tmpDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

        QListWidgetItem* tone = rowOf(list, "tone");
        QVERIFY(tone);
        QVERIFY(rowOf(list, "Track"));
        QVERIFY(!rowOf(list, "broken"));
        const int toneId = tone->data(Qt::UserRole).toInt();
        // The converted file is stored under its base name with the extension .aud, while the raw
        // one keeps its full name.
        QCOMPARE(value("select vc_file_name from tb_voice_files where vc_file_id = ?", {toneId}).toString(),
                 QStringLiteral("tone.aud"));
        QCOMPARE(value("select vc_file_content from tb_voice_files where vc_file_id = ?", {toneId}).toByteArray(),
                 expected);
        const int trackId = rowOf(list, "Track")->data(Qt::UserRole).toInt();
        QCOMPARE(value("select vc_file_name from tb_voice_files where vc_file_id = ?", {trackId}).toString(),
                 QStringLiteral("Track.ALAW"));
        QString error;
        const QString extracted = m_db->dbExtractVoiceFile(toneId, tmpDir, true, error);
        QFile extractedFile(extracted);
        QVERIFY(extractedFile.open(QIODevice::ReadOnly));
        QCOMPARE(extractedFile.readAll(), expected);
        // The extracted copy lies in tmpDir and has to go, because the preview step later waits
        // for that folder to be empty.
        extractedFile.remove();

        // One file: the description prompt, then the new row is current.
        answerer.texts.clear();
        dialog.addFiles({wav});
        QVERIFY(finished.wait(20000));
        QCOMPARE(answerer.texts, QStringList{"Задайте описание файла"});
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(), QStringLiteral("tone"));
        // Adding the same file again creates a second row and does not replace the first, so two
        // rows now read "tone" and the newer one has the higher id.
        QVERIFY(list->currentItem()->data(Qt::UserRole).toInt() > toneId);
        auto* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(ok->isEnabled());
        CguiTest::writeScreenshot(&dialog, "voiceselectdialog.png");

        // Used by two versions: the question names both; a failing second delete keeps both rows.
        QVERIFY(m_db->dbExecute("insert into tb_voice_events (vc_event_id, vc_event_name) values (9301, 'Alarm')"));
        QVERIFY(m_db->dbExecute("insert into tb_voice_version (vc_version_id, vc_version_info) values (9401, 'Зима')"));
        QVERIFY(m_db->dbExecute("insert into tb_voice_version (vc_version_id, vc_version_info) values (9402, 'Лето')"));
        for (int version : {9401, 9402})
            QVERIFY(m_db->dbExecute("insert into tb_voice_version_events (vc_version_id, vc_event_id, vc_file_id) "
                                    "values (?, 9301, ?)",
                                    QVariantList{version, toneId}));
        // The exception has to exist before the trigger that raises it. The trigger makes any
        // delete from tb_voice_files fail, so the links to the versions must be restored or kept
        // when the file cannot be removed.
        QVERIFY(m_db->dbExecute("create exception e_test_nodelete 'kept'"));
        QVERIFY(m_db->dbExecute("create trigger t_test_nodelete for tb_voice_files before delete as begin "
                                "exception e_test_nodelete; end"));
        // Two rows read "tone", and the older one is the file the versions use, so it is picked by
        // id.
        for (QListWidgetItem* item : list->findItems("tone", Qt::MatchExactly)) {
            if (item->data(Qt::UserRole).toInt() == toneId)
                list->setCurrentItem(item);
        }
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toInt(), toneId);
        auto* del = dialog.findChild<QToolButton*>("btDel");
        QVERIFY(del->isVisible());
        const int rows = list->count();
        answerer.texts.clear();
        answerer.answer = QMessageBox::Yes;
        del->click();
        QCOMPARE(answerer.texts.size(), 1);
        // The order of the two version names is not fixed, so both are accepted.
        QVERIFY2(answerer.texts.first().contains("<b>Зима, Лето</b>") || answerer.texts.first().contains("<b>Лето, Зима</b>"),
                 qPrintable(answerer.texts.first()));
        // Both links and the file are still there, and the list keeps its row. Losing the links
        // alone would leave two versions without their sound.
        QCOMPARE(value("select count(*) from tb_voice_version_events where vc_file_id = ?", {toneId}).toInt(), 2);
        QCOMPARE(value("select count(*) from tb_voice_files where vc_file_id = ?", {toneId}).toInt(), 1);
        QCOMPARE(list->count(), rows);

        QVERIFY(m_db->dbExecute("drop trigger t_test_nodelete"));
        // The answer is still Yes and the same row is still current, so the one difference from
        // the failed attempt is the dropped trigger. Now the links, the file and the list row all
        // go.
        del->click();
        QCOMPARE(value("select count(*) from tb_voice_version_events where vc_file_id = ?", {toneId}).toInt(), 0);
        QCOMPARE(value("select count(*) from tb_voice_files where vc_file_id = ?", {toneId}).toInt(), 0);
        QCOMPARE(list->count(), rows - 1);

        // Cancel keeps an unused file.
        answerer.texts.clear();
        answerer.answer = QMessageBox::Cancel;
        list->setCurrentItem(rowOf(list, "Track"));
        del->click();
        // A file that no version uses gets a shorter question without version names.
        QCOMPARE(answerer.texts, QStringList{"Удалить выбранный файл из системы?"});
        QCOMPARE(value("select count(*) from tb_voice_files where vc_file_id = ?", {trackId}).toInt(), 1);

        // Preview: the extracted copy and its PCM file do not stay behind once stopped.
        auto* play = dialog.findChild<QToolButton*>("btPlay");
        QVERIFY(play->isEnabled());
        play->click();
        // The button is disabled as soon as it is clicked, which keeps a quick second click from
        // starting another preview.
        QVERIFY(!play->isEnabled());
        QTRY_VERIFY(play->isEnabled());  // again after 500 ms
        dialog.findChild<QToolButton*>("btStop")->click();
        // The files may be removed a little after the stop, so the folder is polled. Its earlier
        // contents were cleared at the start and after the extraction, so anything left would come
        // from the preview.
        QTRY_VERIFY(QDir(tmpDir).entryList(QDir::Files).isEmpty());

        // Accepting returns the current row.
        ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Track stayed current through the cancelled delete and the preview, so its id is
        // returned. The name is the row's text, without the extension.
        QCOMPARE(dialog.selectedFileId, trackId);
        QCOMPARE(dialog.selectedFileName, QStringLiteral("Track"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
ZEDI_TEST_MAIN(TestSelectionDialogsDb)
#include "tst_selectiondialogs_db.moc"
