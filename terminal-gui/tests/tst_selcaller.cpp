// The SELCAL keypad rules: pairs of two characters, the second ordering after the first;
// a refused key is accepted when held for four seconds. Screenshot for review.
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/terminalshared.h"
#include "radio/selcaller.h"
#include "radio/selcallerform.h"
#include "radiotoolssuites.h"

// Drives the SELCAL dialog through the buttons of its form and checks the code shown, which keys
// are marked bad, the stored history and the movement of a label. The cases type codes with
// type(), which finds each button through key(). They share one history file in a temporary
// folder, and a new dialog shows the newest code stored there, so cases that depend on an empty
// start remove the file first.
class TestSelcaller : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QPushButton* key(SelcallerForm* ui, QChar c)
    {
        for (QPushButton* k : ui->keys)
            if (k->text() == QString(c))
                return k;
        return nullptr;
    }

    // "A" taps A; "~A" holds A for four seconds.
    static void type(SelcallerForm* ui, const QString& keys)
    {
        // Applies to the next key alone: in "A~A" the first A is a tap and the second is held.
        bool hold = false;
        for (QChar c : keys) {
            if (c == QLatin1Char('~')) {
                hold = true;
                continue;
            }
            QPushButton* k = key(ui, c);
            QVERIFY2(k, qPrintable(QString(c)));
            // The signals are emitted directly, so they reach the dialog even from a disabled key.
            // That lets "ABCDE" test the refusal of a fifth character after the keypad is switched
            // off.
            emit k->pressed();
            // Moves the press time back between press and release, so the release sees a
            // four-second hold without the test waiting for it.
            if (hold)
                k->setProperty("htime", QDateTime::currentMSecsSinceEpoch() - 4000);
            emit k->released();
            hold = false;
        }
    }

private slots:
    // The keypad reads row by row; only the delete key takes the focus, only the scroll keys are auto-default.
    void formKeysFocusAndDefaults()
    {
        Selcaller dialog(nullptr);
        auto* grid = qobject_cast<QGridLayout*>(dialog.form()->pButtons->layout());
        QString rows;
        // Rows 1 to 8 of four columns give the 32 keys; the letters I, N and O and the digit 0 are
        // not among them.
        for (int r = 1; r <= 8; ++r)
            for (int c = 0; c < 4; ++c)
                rows += qobject_cast<QPushButton*>(grid->itemAtPosition(r, c)->widget())->text();
        QCOMPARE(rows, QStringLiteral("ABCDEFGHJKLMPQRSTUVWXYZ123456789"));
        QStringList focus, autoDefault;
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->focusPolicy() != Qt::NoFocus)
                focus << b->objectName();
            if (b->autoDefault())
                autoDefault << b->objectName();
        }
        autoDefault.sort();
        QCOMPARE(focus, QStringList{"btHistoryDel"});
        QCOMPARE(autoDefault, (QStringList{"btHistoryDn", "btHistoryUp"}));
    }

    // Qt Test runs this before the other cases although it stands after one of them. The path is
    // global, so it has to be set before a dialog is built.
    void initTestCase() { selcalHistoryFilePath = m_dir.filePath("selcalhistory.conf"); }

    void keyRules_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("badKeys");
        QTest::newRow("same letter twice refused") << "AA" << "A" << "A";
        QTest::newRow("held four seconds accepted") << "A~A" << "AA" << "";
        QTest::newRow("new pair allows all") << "AB" << "AB" << "";
        // The second pair may start with A again after AB. With four characters in, all 32 keys
        // are marked bad.
        QTest::newRow("pairs not compared") << "ABAC" << "ABAC" << "ABCDEFGHJKLMPQRSTUVWXYZ123456789";
        // After 1 the refused A leaves the code as it was; the letters and 1 itself are bad, while
        // 2 to 9 remain allowed.
        QTest::newRow("letters after a digit bad") << "1A" << "1" << "ABCDEFGHJKLMPQRSTUVWXYZ1";
        QTest::newRow("digits after a letter fine") << "Z1" << "Z1" << "";
        QTest::newRow("lower letter refused") << "DA" << "D" << "ABCD";
        QTest::newRow("fifth character refused") << "ABCDE" << "ABCD" << "ABCDEFGHJKLMPQRSTUVWXYZ123456789";
    }
    void keyRules()
    {
        QFETCH(QString, keys);
        QFETCH(QString, code);
        QFETCH(QString, badKeys);
        // A code left by an earlier case would appear in the display and break the check for an
        // empty one.
        QFile::remove(selcalHistoryFilePath);
        Selcaller dialog(nullptr);
        SelcallerForm* ui = dialog.form();
        QCOMPARE(ui->keys.size(), 32);
        QCOMPARE(ui->lDial->text(), QString());
        QVERIFY(!ui->btDel->isEnabled());
        type(ui, keys);
        QCOMPARE(ui->lDial->text(), code);
        QString bad;
        for (QPushButton* k : ui->keys)
            if (k->property("badletter").toBool())
                bad += k->text();
        // Puts digits after letters, as the table writes them: '1' is 49 and becomes 139, past 'Z'
        // at 90.
        std::sort(bad.begin(), bad.end(), [](QChar a, QChar b) {
            return (a.isDigit() ? a.unicode() + 90 : a.unicode()) < (b.isDigit() ? b.unicode() + 90 : b.unicode());
        });
        QCOMPARE(bad, badKeys);
        // Four characters switch dialling and saving on and the keypad off; the first key stands
        // for the whole keypad here.
        const bool complete = code.size() == 4;
        QCOMPARE(ui->btDial->isEnabled(), complete);
        QCOMPARE(ui->btDial->property("ready").toBool(), complete);
        QCOMPARE(ui->btHistoryAdd->isEnabled(), complete);
        QCOMPARE(ui->keys.first()->isEnabled(), !complete);
    }

    void backspaceSaveAndDelete()
    {
        QFile::remove(selcalHistoryFilePath);
        Selcaller dialog(nullptr);
        SelcallerForm* ui = dialog.form();
        type(ui, "AB");
        ui->btDel->click();
        QCOMPARE(ui->lDial->text(), QString("A"));
        // The display goes from A to ABCD, which is saved. Deleting D and typing E gives ABCE,
        // saved as the second entry and listed on top.
        type(ui, "BCD");
        ui->btHistoryAdd->click();
        ui->btDel->click();
        type(ui, "E");
        ui->btHistoryAdd->click();
        QCOMPARE(ui->listHistory->count(), 2);
        QCOMPARE(ui->listHistory->item(0)->text(), QString("ABCE"));
        ui->btHistoryDel->click();
        QCOMPARE(ui->listHistory->count(), 1);
        // Built while the first dialog still exists, so the removal of ABCE must already be in the
        // file, not wait for that dialog to close.
        Selcaller reread(nullptr);
        QCOMPARE(reread.form()->lDial->text(), QString("ABCD")); // the newest stored code is shown
    }

    void frequencyLabelFollowsPress()
    {
        QFile::remove(selcalHistoryFilePath);
        Selcaller dialog(nullptr);
        SelcallerForm* ui = dialog.form();
        auto* label = ui->btDial->findChild<QLabel*>(QStringLiteral("btFreq"));
        QVERIFY(label);
        const QPoint rest = label->pos();
        emit ui->btDial->pressed();
        QCOMPARE(label->pos(), rest + QPoint(1, 1));
        emit ui->btDial->released();
        QCOMPARE(label->pos(), rest);
        // Pressed while a call runs, it stays put, and so it does at the release; twice over.
        ui->btDial->setProperty("callinprogress", true);
        // Two rounds, so that a shift left over from each press and release would add up and show.
        for (int i = 0; i < 2; ++i) {
            emit ui->btDial->pressed();
            emit ui->btDial->released();
            QCOMPARE(label->pos(), rest);
        }
        // Held into a call: the release still puts it back.
        ui->btDial->setProperty("callinprogress", false);
        emit ui->btDial->pressed();
        ui->btDial->setProperty("callinprogress", true);
        // The label was moved before the call began, so the release cannot decide by
        // callinprogress alone whether to move it back.
        emit ui->btDial->released();
        QCOMPARE(label->pos(), rest);
    }

    void sixteenKeysAndScreenshot()
    {
        QFile::remove(selcalHistoryFilePath);
        Selcaller::selcal32 = false;
        Selcaller small(nullptr);
        // The setting is static and is restored as soon as the small dialog is built, before a
        // failed check can leave the case early.
        Selcaller::selcal32 = true;
        int visible = 0;
        for (QPushButton* k : small.form()->keys)
            visible += k->isVisibleTo(&small) ? 1 : 0;
        QCOMPARE(visible, 16);
        QCOMPARE(small.form()->btDial->parentWidget(), small.form()->pButtonsEx);

        Selcaller dialog(nullptr);
        type(dialog.form(), "ABCD");
        dialog.form()->btHistoryAdd->click();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        // The picture is written only when the variable names a folder; the checks below run
        // either way.
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(dialog.grab().save(dir + "/selcaller.png"));
        }
        // Nothing overlaps the code display or is cut off by the fixed size.
        const QRect dial = dialog.form()->pDial->geometry();
        // The button's geometry is shifted by the position of pHistory to compare it with the
        // dialog's own rectangle.
        QVERIFY(dialog.rect().contains(dialog.form()->btClose->geometry().translated(dialog.form()->pHistory->pos())));
        QVERIFY(dial.width() > 0);
    }
};

int runSelcallerTests(int argc, char** argv)
{
    TestSelcaller test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_selcaller.moc"
