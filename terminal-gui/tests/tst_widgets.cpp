/*
 * Tests the switch button, the log highlighter, the log window and the about dialog as one suite,
 * which runWidgetTests hands to Qt Test. The switch cases press the button and follow its value,
 * its geometry and the signal at the end of the slide. The log window cases work through its form,
 * so they see what the operator would see. The cases that open the about dialog depend on two
 * global settings, the application title and the branding flag: they set both before building the
 * dialog and clear the title at the end.
 */
#include "testsuites.h"
#include "testsupport/timeoutscale.h"

#include "core/terminalshared.h"
#include "gui/versioninfo.h"
#include "gui/aboutdialog.h"
#include "dialogs/logwindow.h"
#include "ui_aboutdialog.h"
#include "ui_logwindow.h"
#include "gui/loghighlighter.h"
#include "widgets/switchbutton.h"

#include <QtTest>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>

// A slot ending in _data supplies the rows for the slot it is named after. The other slots are
// tests, run in the order declared.
class TestWidgets : public QObject
{
    Q_OBJECT
private slots:
    void switchTexts();
    void switchGeometry();
    void switchSlideReportsAtEnd();
    void switchSecondPressReverses();
    void switchIgnoredPresses_data();
    void switchIgnoredPresses();
    void switchSetValueIsSilent();
    void switchCorners();
    void highlighterRules_data();
    void highlighterRules();
    void logWindowKeepsLastLines();
    void logWindowFilterAndStatus();
    void logWindowPauseAndInvalidFilter();
    void logWindowFollowsEndOnlyAtEnd();
    void logWindowNotifications();
    void aboutDialogBrandingOn();
    void aboutDialogBrandingOff();
    void aboutDialogKeepsItsPage();
    void aboutDialogYear();
};

namespace {

// QImage compares equal only if the format matches as well as the pixels, so both sides are
// brought to ARGB32. QIcon does not enlarge its images, so one smaller than 32 by 32 keeps its
// size.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void TestWidgets::switchTexts()
{
    // An empty off text falls back to the on text, so both labels read the same and only grey
    // against white tells the states apart.
    SwitchButton onlyOn(nullptr, "ВКЛ", "", 1);
    QCOMPARE(onlyOn.offLabel()->text(), QStringLiteral("ВКЛ"));
    QCOMPARE(onlyOn.onLabel()->text(), QStringLiteral("ВКЛ"));
    QVERIFY(onlyOn.offLabel()->styleSheet().contains("rgb(120, 120, 120)"));
    QVERIFY(onlyOn.onLabel()->styleSheet().contains("rgb(255, 255, 255)"));
    SwitchButton both(nullptr, "ON", "OFF", 1);
    QCOMPARE(both.offLabel()->text(), QStringLiteral("OFF"));
    QVERIFY(!both.value());
    // The slide time of 100 ms is what the waits of 90 and 150 ms in the later tests are measured
    // against.
    QCOMPARE(both.duration(), 100);
    QCOMPARE(both.minimumSize(), QSize(45, 24));
    // The minimum size wins over the request: 10 by 10 becomes 45 by 24.
    both.resize(10, 10);
    QCOMPARE(both.size(), QSize(45, 24));
}

void TestWidgets::switchGeometry()
{
    SwitchButton sw(nullptr, "ON", "OFF", 1);
    sw.resize(60, 30);
    sw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sw));
    // A margin of 2 pixels runs round the switch, so at a height of 30 the circle measures 30 - 4
    // = 26.
    QCOMPARE(sw.circle()->size(), QSize(26, 26));
    QCOMPARE(sw.circle()->pos(), QPoint(2, 2));
    QCOMPARE(sw.background()->size(), QSize(26, 26));
    sw.setValue(true);
    // Switched on, the circle stands at the right margin: 60 - 2 - 26 = 32. The background
    // stretches to the full inner width, 60 - 4 = 56.
    QCOMPARE(sw.circle()->pos(), QPoint(32, 2));
    QCOMPARE(sw.background()->size(), QSize(56, 26));
    // A resize must place everything anew and keep the state: the circle becomes 40 - 4 = 36 and
    // stands at 100 - 2 - 36 = 62.
    sw.resize(100, 40);
    QCOMPARE(sw.circle()->size(), QSize(36, 36));
    QCOMPARE(sw.circle()->pos(), QPoint(62, 2));
    QCOMPARE(sw.onLabel()->geometry(), sw.rect());
}

void TestWidgets::switchSlideReportsAtEnd()
{
    SwitchButton sw(nullptr, "ON", "OFF", 1);
    sw.resize(60, 30);
    sw.show();
    QSignalSpy spy(&sw, &SwitchButton::valueChanged);
    QElapsedTimer clock;
    clock.start();
    // There is no release here: the press alone works the switch.
    QTest::mousePress(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The value changes at once, while the labels and the signal wait for the end of the slide.
    // Code that reads value() during the slide sees the new state before valueChanged has reported
    // it.
    QVERIFY(sw.value());
    QVERIFY(sw.offLabel()->isVisible());
    QVERIFY(!sw.onLabel()->isVisible());
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::ScaledMs(2000));
    // Slightly less than the 100 ms of the slide, since a Qt timer may fire a little early.
    QVERIFY(clock.elapsed() >= 90);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(sw.onLabel()->isVisible());
    QVERIFY(!sw.offLabel()->isVisible());
    QCOMPARE(sw.circle()->pos(), QPoint(32, 2));
    QCOMPARE(sw.background()->size(), QSize(56, 26));
}

void TestWidgets::switchSecondPressReverses()
{
    SwitchButton sw(nullptr, "ON", "OFF", 1);
    sw.resize(60, 30);
    // A slower slide, so that the second press falls in the middle of the first slide and not
    // after it.
    sw.setDuration(400);
    sw.show();
    QSignalSpy spy(&sw, &SwitchButton::valueChanged);
    QTest::mousePress(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::qWait(100);
    // Strictly between the two end positions 2 and 32, which proves that the first slide is still
    // under way.
    QVERIFY(sw.circle()->x() > 2 && sw.circle()->x() < 32);
    QTest::mousePress(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!sw.value());
    // The second slide starts from the end of the first one.
    QTRY_VERIFY_WITH_TIMEOUT(sw.circle()->x() > 2, TestSupport::ScaledMs(200));
    // At an even pace, 30 ms of a 400 ms slide over 30 pixels is about 2 pixels, so a start from
    // 32 leaves the circle near 30. Had it started from where the second press caught it, about 9
    // after 100 ms, it would be far below 20.
    QTest::qWait(30);
    QVERIFY2(sw.circle()->x() >= 20, qPrintable(QString::number(sw.circle()->x())));
    // The slide that was cut short reports nothing; only the second one does, with the final value
    // false.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::ScaledMs(2000));
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(sw.circle()->pos(), QPoint(2, 2));
    // Leaves time for a late second signal, which the count would then show.
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
}

void TestWidgets::switchIgnoredPresses_data()
{
    // The button travels as a plain int and is cast back to Qt::MouseButton when the event is
    // made.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("right") << int(Qt::RightButton) << true;
    QTest::newRow("middle") << int(Qt::MiddleButton) << true;
    QTest::newRow("left while disabled") << int(Qt::LeftButton) << false;
}

void TestWidgets::switchIgnoredPresses()
{
    QFETCH(int, button);
    QFETCH(bool, enabled);
    SwitchButton sw(nullptr, "ON", "OFF", 1);
    sw.resize(60, 30);
    sw.setSwitchEnabled(enabled);
    sw.show();
    QSignalSpy spy(&sw, &SwitchButton::valueChanged);
    // The press goes directly to the widget, in the disabled case too, where QWidget itself drops
    // mouse presses.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::MouseButton(button), Qt::MouseButton(button),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&sw, &press);
    // Longer than the default slide of 100 ms, so a slide started by mistake would have ended and
    // sent its signal by now.
    QTest::qWait(150);
    QVERIFY(!sw.value());
    QCOMPARE(sw.circle()->pos(), QPoint(2, 2));
    QVERIFY(sw.offLabel()->isVisible());
    QCOMPARE(spy.count(), 0);
}

void TestWidgets::switchSetValueIsSilent()
{
    SwitchButton sw(nullptr, "ON", "OFF", 1);
    sw.resize(60, 30);
    sw.show();
    QSignalSpy spy(&sw, &SwitchButton::valueChanged);
    sw.setValue(true);
    QVERIFY(sw.value());
    // Checked without any wait: setValue puts the circle at its end position at once instead of
    // sliding.
    QCOMPARE(sw.circle()->pos(), QPoint(32, 2));
    QVERIFY(sw.onLabel()->isVisible());
    sw.setValue(true);
    sw.setSwitchEnabled(false);
    QVERIFY(!sw.isEnabled());
    // The program can still change the value of a disabled switch, and doing so must not enable it
    // again.
    sw.setValue(false);
    QVERIFY(!sw.isEnabled());
    QCOMPARE(sw.circle()->pos(), QPoint(2, 2));
    // A signal sent at the end of a slide would come late, so the count is taken only after the
    // time a slide needs.
    QTest::qWait(150);
    QCOMPARE(spy.count(), 0);
}

void TestWidgets::switchCorners()
{
    // Square style: the outer corner pixel carries the border colour; rounded: it stays clear.
    for (int style : {0, 1}) {
        SwitchButton sw(nullptr, "", "", style);
        sw.resize(60, 30);
        QCOMPARE(sw.cornerRadius(), style == 0 ? 0 : 12);
        QCOMPARE(sw.circle()->isSquare(), style == 0);
        QCOMPARE(sw.background()->isSquare(), style == 0);
        QImage image(sw.size(), QImage::Format_ARGB32);
        // The image starts out clear, so an alpha of 0 in the corner means that nothing was
        // painted there.
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // corner in both styles.
        sw.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor corner = image.pixelColor(0, 0);
        if (style == 0)
            QCOMPARE(corner, QColor(120, 120, 120));
        else
            QCOMPARE(corner.alpha(), 0);
    }
}

void TestWidgets::highlighterRules_data()
{
    // Each row names one character by its index in the line and the colour expected there. A
    // default QColor is invalid and stands for no colour at all.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QColor>("color");
    const QColor none;
    QTest::newRow("time") << "12:34:56.789 x" << 0 << QColor(Qt::darkGray);
    // Index 9 is the first digit after the comma, so the match goes on past a separator other than
    // a dot.
    QTest::newRow("time any separator") << "12:34:56,789 x" << 9 << QColor(Qt::darkGray);
    QTest::newRow("time not at start") << "x 12:34:56.789 y" << 2 << none;
    QTest::newRow("tag") << "< P1: go" << 2 << QColor(Qt::darkMagenta);
    // Index 20 is the first digit of the port, so the port belongs to the coloured part.
    QTest::newRow("sip") << "to sip:100@10.0.0.1:5060 now" << 20 << QColor(Qt::darkGreen);
    QTest::newRow("sip host name") << "to sip:alice@host.x now" << 4 << none;
    QTest::newRow("FAILED") << "FAILED" << 3 << QColor(Qt::red);
    // The colour ends within the word: index 3, the L, is red, and index 4, the E, is not.
    QTest::newRow("FAILED tail") << "FAILED" << 4 << none;
    QTest::newRow("yacp") << "yacp" << 0 << QColor(Qt::red);
    QTest::newRow("CMD") << "x CMD: y" << 2 << QColor(Qt::darkBlue);
    QTest::newRow("(ses)= paren") << "(ses)=1" << 0 << none;
    QTest::newRow("(ses)= ses") << "(ses)=1" << 5 << none;
    // Index 5 is the equals sign, which is coloured along with the name before it.
    QTest::newRow("ses=") << "a ses=1" << 5 << QColor(Qt::darkBlue);
    // Index 4 is the b between the two quoted parts. The match runs from the first quote to the
    // last one in the line, so the text between them is coloured too.
    QTest::newRow("quotes greedy") << "\"a\" b \"c\"" << 4 << QColor(Qt::darkGreen);
    // Index 6 is the g of go. It lies inside the quotes as well, so the function colour has to win
    // over the quote colour.
    QTest::newRow("function in quotes") << "\"call go(1)\"" << 6 << QColor(Qt::blue);
}

void TestWidgets::highlighterRules()
{
    QFETCH(QString, line);
    QFETCH(int, pos);
    QFETCH(QColor, color);
    QTextDocument doc;
    doc.documentLayout(); // a document reports its changes (and so is highlighted) once it has a layout
    new LogHighlighter(&doc);
    // The text is set after the highlighter is attached: the change itself triggers the colouring,
    // and no event loop is needed.
    doc.setPlainText(line);
    const QTextBlock block = doc.firstBlock();
    QColor found;
    // A QSyntaxHighlighter keeps its colours in the layout of the block and not in the document's
    // own formats. If ranges overlap here, the last one counts.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (pos >= r.start && pos < r.start + r.length)
            found = r.format.foreground().color();
    QCOMPARE(found, color);
    if (QTest::currentDataTag() == QLatin1String("(ses)= ses")) {
        // Only "ses=" is coloured: the parenthesis before it is not.
        QCOMPARE(doc.toPlainText(), line);
    }
}

void TestWidgets::logWindowKeepsLastLines()
{
    LogWindow w;
    for (int i = 1; i <= 151; ++i)
        w.appendLogLine(QStringLiteral("line %1").arg(i));
    QTextDocument* doc = w.form()->edLog->document();
    QCOMPARE(doc->blockCount(), 150);
    QVERIFY(doc->firstBlock().text().endsWith(" line 2"));
    QVERIFY(doc->lastBlock().text().endsWith(" line 151"));
    // Each line gets the time with milliseconds in front, in the form that the highlighter colours
    // at the start of a line.
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} line 151$").match(doc->lastBlock().text()).hasMatch());
    // The wait lets the event loop run, so a list that is removed with a deferred delete also
    // counts as gone.
    QTRY_VERIFY(!w.findChild<QListWidget*>("lbLog"));
}

void TestWidgets::logWindowFilterAndStatus()
{
    LogWindow w;
    QCOMPARE(w.form()->edFilter->count(), 44);
    QCOMPARE(w.form()->edFilter->itemText(1), QStringLiteral("CMD:"));
    QCOMPARE(w.filterText(), QString());
    auto* status = w.statusBar()->findChild<QLabel*>();
    QVERIFY(status);
    // The filter ignores case. In each round one line passes and one is held back, so after two
    // rounds there are two lines in the log and a filtered count of 2.
    for (const QString filter : {"CMD:", "cmd:"}) {
        w.setFilterText(filter);
        QCOMPARE(w.filterText(), filter);
        w.appendLogLine("CMD: SA ses=1");
        w.appendLogLine("GUI: nothing");
    }
    QCOMPARE(w.form()->edLog->document()->blockCount(), 2);
    QCOMPARE(w.filteredCount(), 2);
    // The count is up to date at once, but the status text follows later, so it is still empty
    // here. The check below expects a delay of at least 250 ms.
    QCOMPARE(status->text(), QString());
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Событий отфильтровано 2  "), TestSupport::ScaledMs(2000));
    QVERIFY(clock.elapsed() >= 250);
    // Clearing the log also resets the count and writes the status at once, without the delay.
    w.form()->btLogClear->click();
    QCOMPARE(w.filteredCount(), 0);
    QCOMPARE(status->text(), QStringLiteral("Событий отфильтровано 0  "));
    QVERIFY(w.form()->edLog->toPlainText().isEmpty());
    w.form()->btFilterClear->click();
    QCOMPARE(w.filterText(), QString());
}

void TestWidgets::logWindowPauseAndInvalidFilter()
{
    LogWindow w;
    QCOMPARE(imageOf(w.form()->btLogPause->icon()), QImage(":/images/log/pause_off.png").convertToFormat(QImage::Format_ARGB32));
    w.setPaused(true);
    QVERIFY(w.isPaused());
    QCOMPARE(imageOf(w.form()->btLogPause->icon()), QImage(":/images/log/pause.png").convertToFormat(QImage::Format_ARGB32));
    // A line that comes in during a pause is lost: it is not counted as filtered, and the log is
    // still empty after the pause has ended.
    w.appendLogLine("dropped");
    QCOMPARE(w.filteredCount(), 0);
    QVERIFY(w.form()->edLog->toPlainText().isEmpty());
    w.setPaused(false);
    QCOMPARE(imageOf(w.form()->btLogPause->icon()), QImage(":/images/log/pause_off.png").convertToFormat(QImage::Format_ARGB32));
    // This is not a valid regular expression. Such a filter lets nothing through, not even a line
    // that holds the same characters, and the line counts as filtered.
    w.setFilterText("([");
    w.appendLogLine("([ anything");
    QCOMPARE(w.filteredCount(), 1);
    QVERIFY(w.form()->edLog->toPlainText().isEmpty());
}

void TestWidgets::logWindowFollowsEndOnlyAtEnd()
{
    LogWindow w;
    // Low enough that 60 lines do not fit, or there would be no scroll range to test.
    w.resize(600, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QScrollBar* bar = w.form()->edLog->verticalScrollBar();
    for (int i = 0; i < 60; ++i)
        w.appendLogLine(QString::number(i));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    // Any place away from the end will do. A reader who has scrolled up must not be pulled down by
    // a new line.
    bar->setValue(3);
    w.appendLogLine("more");
    QCOMPARE(bar->value(), 3);
    w.form()->btToBottom->click();
    QCOMPARE(bar->value(), bar->maximum());
    // The button has brought the view back to the end, so it follows new lines again.
    w.appendLogLine("again");
    QCOMPARE(bar->value(), bar->maximum());
}

void TestWidgets::logWindowNotifications()
{
    LogWindow w;
    w.show();
    QSignalSpy moved(&w, &LogWindow::windowMoved);
    QSignalSpy closed(&w, &LogWindow::closed);
    w.setPaused(true);
    // Despite its name, windowMoved also reports a change of the pause state, of the filter and of
    // the window size.
    QCOMPARE(moved.count(), 1);
    w.form()->edFilter->setEditText("HOLD");
    QCOMPARE(moved.count(), 2);
    w.form()->btFilterClear->click();
    // A lower bound, because clearing the filter may report more than once.
    QVERIFY(moved.count() >= 3);
    const int before = moved.count();
    w.resize(700, 300);
    QTRY_VERIFY(moved.count() > before);
    w.close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.isVisible());
}

void TestWidgets::aboutDialogBrandingOn()
{
    // The title is a global that the dialog splits: the first word goes to the group label, the
    // rest to the product label.
    applicationTitle = QStringLiteral("ЗУРВ ВЕЛК");
    AboutDialog::setShowBranding(true);
    AboutDialog dialog;
    Ui::AboutDialog* ui = dialog.form();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(ui->tabsInfo->count(), 2);
    QCOMPARE(ui->tabsInfo->currentIndex(), 0);
    QCOMPARE(ui->tabsInfo->tabText(0), QStringLiteral("Продукт"));
    QCOMPARE(ui->tabsInfo->tabText(1), QStringLiteral("Модули"));
    QStringList headers;
    for (int c = 0; c < ui->tableModules->columnCount(); ++c)
        headers << ui->tableModules->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{QStringLiteral("Модуль"), QStringLiteral("Производитель"),
                                   QStringLiteral("Интеллектуальное право"), QStringLiteral("Лицензия")}));
    // The gap between the product names and the tabs is a fixed 10 pixels.
    QCOMPARE(ui->verticalSpacer->sizeHint(), QSize(20, 10));
    QCOMPARE(ui->verticalSpacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // Row 0 is the test program itself, rows 1 to 7 are modules that share its vendor, rights and
    // licence, and rows 8 to 11 are the Qt libraries, which share theirs.
    QCOMPARE(ui->tableModules->rowCount(), 12);
    const auto cell = [&](int r, int c) { return ui->tableModules->item(r, c)->text(); };
    QCOMPARE(cell(0, 0), QStringLiteral("tst_terminalgui"));
    QCOMPARE(cell(0, 3), QStringLiteral("Проприетарная"));
    QVERIFY(cell(0, 2).startsWith(QStringLiteral("© ") + AboutDialog::yearText(QDate::currentDate())));
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(cell(r, c), cell(0, c));
    QCOMPARE(cell(7, 0), QStringLiteral("status-agent"));
    QCOMPARE(cell(8, 1), QStringLiteral("Qt Group Plc"));
    for (int r = 9; r <= 11; ++r)
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(cell(r, c), cell(8, c));
    QCOMPARE(cell(11, 0), QStringLiteral("Qt5Network"));
    QVERIFY(!(ui->tableModules->item(0, 0)->flags() & Qt::ItemIsEditable));

    QSignalSpy moved(&dialog, &AboutDialog::windowMoved);
    // Taken before show(), so the time that the dialog stores in its property when shown cannot be
    // earlier.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    dialog.show();
    QVERIFY(dialog.property("lastactiontime").toLongLong() >= before);
    // A child counts as visible only while its window is shown, so these checks have to follow
    // show().
    QVERIFY(ui->lProductGroup->isVisible());
    QVERIFY(ui->lProductGroup->text().contains(QStringLiteral("ЗУРВ")));
    QCOMPARE(ui->lProduct->text(), QStringLiteral("ВЕЛК"));
    QVERIFY(ui->edLicense->isVisible());
    QVERIFY(ui->edLicense->toHtml().contains(QStringLiteral("margin-top:40px")));
    const QString info = ui->edInfo->toPlainText();
    QVERIFY(info.contains(QStringLiteral("Версия")));
    QVERIFY(info.contains(buildDetails(true).details));
    QVERIFY(info.contains(QStringLiteral("Правообладатель")));
    QVERIFY(info.contains(AboutDialog::makerName()));
    // Equal minimum and maximum sizes mean that the operator cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    dialog.move(dialog.pos() + QPoint(10, 10));
    // The window system may report the move later, hence the wait.
    QTRY_VERIFY(moved.count() >= 1);
    ui->btClose->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // Another title (the conference GUI's) shows the other product rows.
    applicationTitle = QStringLiteral("ЗУРВ КОНФ ВЕЛК");
    // The same dialog object is shown again and must pick up the new title, so the product rows
    // are filled in on showing and not just once on construction.
    dialog.show();
    QCOMPARE(ui->lProduct->text(), QStringLiteral("КОНФ ВЕЛК"));
    QVERIFY(ui->edLicense->toHtml().contains(QStringLiteral("margin-top:22px")));
    dialog.hide();
    applicationTitle.clear();
}

void TestWidgets::aboutDialogBrandingOff()
{
    applicationTitle = QStringLiteral("ЗУРВ ВЕЛК");
    // Set before the dialog is built. Without branding the dialog has only the product page and
    // hides the product group and the licence text.
    AboutDialog::setShowBranding(false);
    AboutDialog dialog;
    Ui::AboutDialog* ui = dialog.form();
    dialog.show();
    QCOMPARE(ui->tabsInfo->count(), 1);
    QCOMPARE(ui->tabsInfo->widget(0), ui->tabProduct);
    QVERIFY(!ui->lProductGroup->isVisible());
    QVERIFY(!ui->edLicense->isVisible());
    // The last row of the table is the blank owner row.
    QTextBlock last = ui->edInfo->document()->lastBlock();
    // An HTML table leaves an empty block behind it, so the search steps back to the last block
    // with text. The owner row is made of no-break spaces, which are not empty, so the search
    // stops there.
    while (last.isValid() && last.text().isEmpty())
        last = last.previous();
    QCOMPARE(last.text(), QString(22, QChar(0xA0)));
    QVERIFY(!ui->edInfo->toPlainText().contains(QStringLiteral("Правообладатель")));
    QVERIFY(ui->edInfo->toPlainText().contains(buildDetails(true).version));
    dialog.hide();
    // The flag is static and would otherwise stay off for the dialogs of later tests.
    AboutDialog::setShowBranding(true);
    applicationTitle.clear();
}

// The program keeps one about box: shown again, it opens on the page the operator left it on.
void TestWidgets::aboutDialogKeepsItsPage()
{
    applicationTitle = QStringLiteral("ЗУРВ ВЕЛК");
    AboutDialog::setShowBranding(true);
    AboutDialog dialog;
    Ui::AboutDialog* ui = dialog.form();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* tabs = ui->tabsInfo->findChild<QTabBar*>();
    QVERIFY(tabs);
    // Both pages are tried, and the second round shows that the page is still kept after several
    // openings.
    for (int round = 0; round < 2; ++round) {
        // The page is changed by a real click on the tab, as the operator does it, and not by
        // setting the index.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(ui->tabsInfo->currentWidget(), ui->tabModules);
        dialog.hide();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(ui->tabsInfo->currentWidget(), ui->tabModules);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        dialog.hide();
        dialog.show();
        QCOMPARE(ui->tabsInfo->currentWidget(), ui->tabProduct);
    }
    dialog.hide();
    applicationTitle.clear();
}

void TestWidgets::aboutDialogYear()
{
    // Years before 2000 give the fixed text 2023. The limit itself passes: 1 January 2000 gives
    // 2000, one day earlier gives 2023.
    QCOMPARE(AboutDialog::yearText(QDate(1999, 12, 31)), QStringLiteral("2023"));
    QCOMPARE(AboutDialog::yearText(QDate(2000, 1, 1)), QStringLiteral("2000"));
    QCOMPARE(AboutDialog::yearText(QDate(2031, 5, 1)), QStringLiteral("2031"));
}

// The caller must have created a QApplication, since the tests build widgets. The result is 0 if
// all tests passed, so callers can add up the results of several suites.
int runWidgetTests(int argc, char** argv)
{
    TestWidgets t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_widgets.moc"
