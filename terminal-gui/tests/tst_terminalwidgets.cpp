/*
 * Exercises three parts of the terminal GUI with Qt Test: the alignable text item of the diagram
 * scene, the style sheet tester and the screensaver. Each slot builds its own objects, so the
 * slots share only application-wide state such as the style sheet, which the style tester case
 * clears at its end. The screensaver cases feed it made-up mouse and key events and call its timer
 * slots by name instead of waiting for the timers. The screenshot case needs a folder named in the
 * environment and is skipped without one.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include "testsupport/testmain.h"

#include "gui/diagramalignabletextitem.h"
#include "gui/screensaverex.h"
#include "widgets/styletester.h"

namespace {

// Alignment is stored per text block, so a document can hold several. A block number past the end
// gives an invalid block that reads as left aligned, so callers must pass numbers that exist.
Qt::Alignment BlockAlignment(const QTextDocument* document, int block)
{
    return document->findBlockByNumber(block).blockFormat().alignment();
}

// Delivers the event synchronously. The local and window positions stay at (1, 1) and only the
// screen position varies, so a reaction to movement can come only from the screen position.
void SendMouse(QWidget* target, QEvent::Type type, const QPointF& screenPos)
{
    // The held buttons describe the state after the event: a press leaves the left button down, a
    // release or a plain move leaves none.
    QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), screenPos, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// Qt Test runs the private slots in the order declared. saverSetText_data is no test of its own:
// it supplies the rows for which saverSetText is run.
class TestTerminalWidgets : public QObject
{
    Q_OBJECT
private slots:
    void textItemCentresAndFitsItsText();
    void textItemRightAlignedKeepsRightEdge();
    void textItemEditingOnlyWhenEditable();
    void styleTesterFindsAndApplies();
    void saverSetText_data();
    void saverSetText();
    void saverStatusLines();
    void saverStopsOnReleaseAndRealMoves();
    void saverStartStopReturnValues();
    void saverCoversModalDialog();
    void saverTextPositionStaysInView();
    void saverScreenshots();
};

void TestTerminalWidgets::textItemCentresAndFitsItsText()
{
    QGraphicsScene scene;
    auto* item = new DiagramAlignableTextItem();
    scene.addItem(item);
    // QGraphicsItem::UserType is 65536, so this is UserType + 1. Casts that go by type number
    // depend on the value staying as it is.
    QCOMPARE(item->type(), 65537);
    // 0x84 is AlignHCenter (0x04) together with AlignVCenter (0x80), which is Qt::AlignCenter.
    QCOMPARE(int(item->alignment), 0x84);
    QCOMPARE(BlockAlignment(item->document(), 0), Qt::AlignCenter);
    QSignalSpy updated(item, &DiagramAlignableTextItem::geometryUpdated);
    // The item starts empty, so the new text changes its size; a centred item must still keep its
    // position.
    const QPointF before = item->pos();
    item->setPlainText("short\na much longer second line");
    QVERIFY(updated.count() >= 1);
    QCOMPARE(item->pos(), before);
    // Exactly as wide as the longest line, every block centred.
    QGraphicsTextItem natural("short\na much longer second line");
    // The reference item has no text width set, so its width is that of its longest line. It needs
    // the same font, or the two widths could not be compared.
    natural.setFont(item->font());
    QCOMPARE(item->textWidth(), natural.boundingRect().width());
    QCOMPARE(item->boundingRect().width(), natural.boundingRect().width());
    QCOMPARE(BlockAlignment(item->document(), 0), Qt::AlignCenter);
    QCOMPARE(BlockAlignment(item->document(), 1), Qt::AlignCenter);

    // In Qt the br stays inside a block while the p opens a new one, so this gives two blocks. The
    // alignment has to reach both, not just the first.
    item->setHtml("<b>one</b><br>two<p>three</p>");
    item->setAlignment(Qt::AlignLeft);
    for (int i = 0; i < item->document()->blockCount(); ++i)
        QCOMPARE(BlockAlignment(item->document(), i), Qt::AlignLeft);
}

void TestTerminalWidgets::textItemRightAlignedKeepsRightEdge()
{
    QGraphicsScene scene;
    auto* item = new DiagramAlignableTextItem("abc");
    scene.addItem(item);
    item->setPos(200, 50);
    item->setAlignment(Qt::AlignRight);
    // The edges are taken after setAlignment, so a shift made by that call does not enter the
    // comparison.
    const qreal right = item->sceneBoundingRect().right();
    const qreal top = item->sceneBoundingRect().top();
    item->setPlainText("a considerably longer text");
    // Proves that the text really became wide; otherwise an item that ignored the new text would
    // pass the edge check.
    QVERIFY(item->sceneBoundingRect().width() > 50);
    QCOMPARE(item->sceneBoundingRect().right(), right);
    QCOMPARE(item->sceneBoundingRect().top(), top);
    // The rule holds for shrinking too: the item has to move right by the width it loses.
    item->setPlainText("x");
    QCOMPARE(item->sceneBoundingRect().right(), right);

    // Left-aligned: the left edge stays, the item grows to the right.
    auto* left = new DiagramAlignableTextItem("abc");
    scene.addItem(left);
    left->setPos(10, 10);
    left->setAlignment(Qt::AlignLeft);
    left->setPlainText("a considerably longer text");
    QCOMPARE(left->pos(), QPointF(10, 10));
}

void TestTerminalWidgets::textItemEditingOnlyWhenEditable()
{
    QGraphicsScene scene;
    auto* item = new DiagramAlignableTextItem("text");
    scene.addItem(item);
    QSignalSpy lost(item, &DiagramAlignableTextItem::lostFocus);
    // The click and the focus event are sent straight to the item, with no view involved. The same
    // two event objects serve both halves of the test, so the editable flag is the only difference
    // between them.
    QGraphicsSceneMouseEvent click(QEvent::GraphicsSceneMouseDoubleClick);
    click.setButton(Qt::LeftButton);
    scene.sendEvent(item, &click);
    QCOMPARE(item->textInteractionFlags(), Qt::NoTextInteraction);
    QFocusEvent out(QEvent::FocusOut);
    scene.sendEvent(item, &out);
    QCOMPARE(lost.count(), 0);

    item->editable = true;
    scene.sendEvent(item, &click);
    QCOMPARE(item->textInteractionFlags(), Qt::TextEditorInteraction);
    scene.sendEvent(item, &out);
    QCOMPARE(lost.count(), 1);
    // The signal carries the item itself, so one receiver can serve several items.
    QCOMPARE(lost.at(0).at(0).value<DiagramAlignableTextItem*>(), item);
    QCOMPARE(item->textInteractionFlags(), Qt::NoTextInteraction);

    QSignalSpy selected(item, &DiagramAlignableTextItem::selectedChange);
    // QGraphicsItem ignores setSelected until the item is selectable, so the flag has to come
    // first.
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    item->setSelected(true);
    QCOMPARE(selected.count(), 1);
}

void TestTerminalWidgets::styleTesterFindsAndApplies()
{
    // The sheet holds three hits for "qslider" in any case: the first rule, the lower-case handle
    // rule and the middle of MyQSliderX. It is set before the tester is built, because the editor
    // is expected to open with it.
    qApp->setStyleSheet("QSlider { color: red; }\nZURVRadioStation{}\nqslider::handle { width: 3px; }\n"
                        "MyQSliderX {}\n");
    StyleTester tester;
    QCOMPARE(tester.windowTitle(), QString("Style Tester"));
    QCOMPARE(tester.size(), QSize(964, 745));
    auto* edStyle = tester.findChild<QPlainTextEdit*>("edStyle");
    auto* edFind = tester.findChild<QComboBox*>("edFind");
    auto* btFind = tester.findChild<QPushButton*>("btFind");
    auto* btNext = tester.findChild<QPushButton*>("btFindNext");
    auto* btPrev = tester.findChild<QPushButton*>("btFindPrev");
    auto* btApply = tester.findChild<QPushButton*>("btApply");
    // findChild gives null for an unknown name. QVERIFY then leaves the slot before a null pointer
    // is used.
    QVERIFY(edStyle && edFind && btFind && btNext && btPrev && btApply);
    QCOMPARE(edFind->count(), 4);
    QCOMPARE(edStyle->toPlainText(), qApp->styleSheet());

    edFind->setCurrentText("QSlider");
    btFind->click();
    // Case-insensitive and inside words.
    QCOMPARE(edStyle->extraSelections().size(), 3);
    QCOMPARE(edStyle->extraSelections().at(0).format.background().color(), QColor(170, 0, 0));
    QCOMPARE(edStyle->extraSelections().at(0).format.foreground().color(), QColor(Qt::white));
    // Searching for an empty text removes the old marks, and the next button must not add any for
    // it either.
    edFind->setCurrentText("");
    btFind->click();
    QVERIFY(edStyle->extraSelections().isEmpty());
    btNext->click();
    QVERIFY(edStyle->extraSelections().isEmpty());

    edFind->setCurrentText("qslider");
    // The forward search goes on from the cursor, so it has to start at the top to meet all three
    // hits.
    edStyle->moveCursor(QTextCursor::Start);
    for (int i = 0; i < 4; ++i)
        btNext->click();
    // Three hits, and the fourth press at the end changed nothing.
    QCOMPARE(edStyle->extraSelections().size(), 3);
    const int afterLast = edStyle->textCursor().position();
    // Going back from the last hit lands on an earlier one that is marked already. The count still
    // rises from 3 to 4, so marks are added per successful press and not merged.
    btPrev->click();
    QCOMPARE(edStyle->extraSelections().size(), 4);
    QVERIFY(edStyle->textCursor().position() < afterLast);

    edStyle->setPlainText("QPushButton { color: blue; }");
    btApply->click();
    QCOMPARE(qApp->styleSheet(), QString("QPushButton { color: blue; }"));
    QVERIFY(btApply->isEnabled());
    // The sheet belongs to the application, so leaving it set would restyle the widgets of the
    // tests that follow.
    qApp->setStyleSheet(QString());
}

void TestTerminalWidgets::saverSetText_data()
{
    // With oneLine, runs of white space shrink to one space before the cut at 20 characters:
    // "Position seven of the..." becomes "Position seven of th". With lines kept, each is cut
    // first and trimmed after: the second one has 3 leading spaces, so only 17 letters and spaces
    // remain, "second line padde". Blank lines vanish there, and with neither flag the text is
    // stored untouched.
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<bool>("shorten");
    QTest::addColumn<QString>("title");
    QTest::newRow("one line, short") << "   Position   seven  of the western sector" << true << true
                                     << "Position seven of th";
    QTest::newRow("one line") << "  a \n b  " << true << false << "a b";
    QTest::newRow("lines, short") << "first line that is  long\n\n   second line padded at the end" << false << true
                                  << "first line that is<br>second line padde";
    QTest::newRow("unchanged") << " a\n\nb " << false << false << " a\n\nb ";
}

void TestTerminalWidgets::saverSetText()
{
    QFETCH(QString, input);
    QFETCH(bool, oneLine);
    QFETCH(bool, shorten);
    QFETCH(QString, title);
    // The parent is declared before the saver so that it is destroyed after it. The other way
    // round, the parent would delete a child that lives on the stack.
    QWidget home;
    ScreensaverEx saver(QLocale::c(), &home);
    saver.setText(input, oneLine, shorten);
    QCOMPARE(saver.title(), title);
}

void TestTerminalWidgets::saverStatusLines()
{
    QWidget home;
    // The C locale fixes the day name as "Wed", whatever the settings of the machine.
    ScreensaverEx saver(QLocale::c(), &home);
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString clock = "Wed 04.03.2026<br>05:06:07";
    QCOMPARE(saver.composeHtml(now), clock);
    saver.reserve = true;
    QCOMPARE(saver.composeHtml(now), clock + QString::fromUtf8("<br><span style='color:#9bbed9'>РЕЗЕРВ</span>"));
    // Reserve was set first, yet unattended is shown before it: the order is fixed by composeHtml.
    // The two share one line, separated by two spaces.
    saver.unattended = true;
    QCOMPARE(saver.composeHtml(now), clock + QString::fromUtf8("<br><span style='color:#9bbed9'>ОСТАВЛЕНО</span>  "
                                                               "<span style='color:#9bbed9'>РЕЗЕРВ</span>"));
    saver.unattended = saver.reserve = false;
    saver.forwardTarget = "1002";
    saver.maintenance = true;
    // The title goes above the clock, while forwarding and maintenance follow below it, each on a
    // line of its own.
    saver.setText("Pos", true, false);
    QCOMPARE(saver.composeHtml(now),
             QString::fromUtf8("<span style='color:#7d7d7d'>Pos</span><br>") + clock
                 + QString::fromUtf8("<br><span style='color:#9bbed9'>ПЕРЕАДРЕСОВАНО НА<br>1002</span>"
                                     "<br><span style='color:#c0c0c0'>НА ТЕХОБСЛУЖИВАНИИ</span>"));
    // A stored title holding markup reads as typed, over the lines setText made.
    saver.maintenance = false;
    saver.forwardTarget.clear();
    saver.setText("<b>P1</b>\n<img src=x>", false, true);
    QCOMPARE(saver.composeHtml(now),
             "<span style='color:#7d7d7d'>&lt;b&gt;P1&lt;/b&gt;<br>&lt;img src=x&gt;</span><br>" + clock);
}

void TestTerminalWidgets::saverStopsOnReleaseAndRealMoves()
{
    QWidget home;
    ScreensaverEx saver(QLocale::c(), &home);
    QSignalSpy stoppedSpy(&saver, &ScreensaverEx::saverStopped);
    QVERIFY(saver.startSaver());
    SendMouse(&saver, QEvent::MouseButtonPress, QPointF(10, 10));
    // A stop is carried out later from the event loop, so the loop has to run before it can be
    // said that the press caused none.
    QTest::qWait(20);
    QVERIFY(saver.isRunning());
    SendMouse(&saver, QEvent::MouseButtonRelease, QPointF(10, 10));
    QVERIFY(saver.isRunning()); // the stop is deferred
    QVERIFY(stoppedSpy.wait(1000));
    QCOMPARE(stoppedSpy.at(0).at(0).value<QEvent::Type>(), QEvent::MouseButtonRelease);
    QVERIFY(!saver.isRunning());
    QVERIFY(!saver.isVisible());

    QVERIFY(saver.startSaver());
    // The two positions lie less than a pixel apart and both round to (100, 200), so the second is
    // no real move. The first move after the start must not stop the saver either.
    SendMouse(&saver, QEvent::MouseMove, QPointF(100.2, 200.4));
    SendMouse(&saver, QEvent::MouseMove, QPointF(99.8, 199.6));
    QTest::qWait(20);
    QVERIFY(saver.isRunning());
    // Three pixels to the right is a real move.
    SendMouse(&saver, QEvent::MouseMove, QPointF(103, 200));
    QVERIFY(stoppedSpy.wait(1000));
    QCOMPARE(stoppedSpy.at(1).at(0).value<QEvent::Type>(), QEvent::MouseMove);

    // A key release stops it; several queued stops give one signal.
    QVERIFY(saver.startSaver());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    // Both releases arrive before the event loop runs, so the second one still finds the saver
    // running and can ask for a stop as well.
    QCoreApplication::sendEvent(&saver, &release);
    QCoreApplication::sendEvent(&saver, &release);
    QVERIFY(stoppedSpy.wait(1000));
    // Gives a second queued stop time to run before the count. The spy has collected since the
    // start of the test: release, move and key make three.
    QTest::qWait(20);
    QCOMPARE(stoppedSpy.count(), 3);
}

void TestTerminalWidgets::saverStartStopReturnValues()
{
    QWidget home;
    ScreensaverEx saver(QLocale::c(), &home);
    QSignalSpy started(&saver, &ScreensaverEx::saverStarted);
    QSignalSpy stopped(&saver, &ScreensaverEx::saverStopped);
    // Stopping a saver that does not run returns false and gives no signal; the count of one
    // further down proves the latter.
    QVERIFY(!saver.stopSaver(QEvent::None));
    QVERIFY(saver.startSaver());
    QVERIFY(!saver.startSaver());
    QCOMPARE(started.count(), 1);
    QCOMPARE(saver.item()->opacity(), 1.0);
    QVERIFY(saver.isFullScreen());
    QCOMPARE(saver.geometry(), home.screen()->geometry());
    QVERIFY(saver.stopSaver(QEvent::None));
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).value<QEvent::Type>(), QEvent::None);
    QCOMPARE(saver.item()->opacity(), 0.0);
    QCOMPARE(saver.parentWidget(), &home);
    // The limit itself belongs to the small size: a width of 1024 gives 44 points, 1920 gives 72.
    const int expected = QGuiApplication::primaryScreen()->geometry().width() > 1024 ? 72 : 44;
    QCOMPARE(saver.item()->font().pointSize(), expected);
    QVERIFY(saver.item()->font().bold());
}

void TestTerminalWidgets::saverCoversModalDialog()
{
    QWidget home;
    home.show();
    ScreensaverEx saver(QLocale::c(), &home);
    QDialog dialog(&home);
    dialog.setModal(true);
    dialog.show();
    // The saver is expected to find the active modal dialog when it starts, so the dialog must be
    // active by then.
    QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
    QVERIFY(saver.startSaver());
    // A modal dialog blocks input to windows that are not its children. As a child of the dialog
    // the running saver still gets the mouse and key events that stop it.
    QCOMPARE(saver.parentWidget(), &dialog);
    // Changing the parent of a widget can cost it its window flag, and it would then be drawn
    // inside the dialog.
    QVERIFY(saver.isWindow());
    QVERIFY(saver.stopSaver(QEvent::None));
    // The saver must leave the dialog again, since a dialog deletes its children when it is
    // destroyed.
    QCOMPARE(saver.parentWidget(), &home);
}

void TestTerminalWidgets::saverTextPositionStaysInView()
{
    // No room or negative room gives 0; otherwise the offset is the remainder, so 12345 in a room
    // of 100 gives 45.
    QCOMPARE(ScreensaverEx::offsetIn(12345, 0), 0);
    QCOMPARE(ScreensaverEx::offsetIn(12345, -40), 0);
    QCOMPARE(ScreensaverEx::offsetIn(12345, 100), 45);
    // The remainder has to be taken while the value is unsigned: 4294967295 % 7 is 3, whereas the
    // same bits as an int are -1 and would give a negative offset.
    QCOMPARE(ScreensaverEx::offsetIn(0xFFFFFFFFu, 7), int(0xFFFFFFFFu % 7));

    QWidget home;
    ScreensaverEx saver(QLocale::c(), &home);
    QVERIFY(saver.startSaver());
    QGraphicsView* view = saver.graphicsView();
    // One call could land inside the view by luck, so the position is checked over twenty moves.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(QMetaObject::invokeMethod(&saver, "moveTimer_timeout"));
        const QPointF pos = saver.item()->pos();
        QVERIFY(pos.x() >= 0 && pos.y() >= 0);
        QVERIFY(int(saver.item()->sceneBoundingRect().right()) <= view->width());
        QVERIFY(int(saver.item()->sceneBoundingRect().bottom()) <= view->height());
    }
    // A text larger than the view sits at the origin.
    saver.setText(QString(60, QLatin1Char('W')) + "\n" + QString(30, QLatin1Char('\n')), false, false);
    QVERIFY(QMetaObject::invokeMethod(&saver, "timeTimer_timeout"));
    saver.setText(QString(200, QLatin1Char('W')), true, false);
    // The time slot refreshes the item, so that the width measured next is that of the 200
    // letters.
    QVERIFY(QMetaObject::invokeMethod(&saver, "timeTimer_timeout"));
    // boundingRect is in the item's own units and ignores its scale, so it stays wider than the
    // view. The sceneBoundingRect checks below include the scale.
    QVERIFY(saver.item()->boundingRect().width() > view->width());
    QVERIFY(QMetaObject::invokeMethod(&saver, "moveTimer_timeout"));
    QCOMPARE(saver.item()->pos().x(), 0.0);
    // Scaled down to fit, not cut off.
    QVERIFY(saver.item()->scale() < 1.0);
    QVERIFY(saver.item()->sceneBoundingRect().width() <= view->width());
    QVERIFY(saver.item()->sceneBoundingRect().height() <= view->height());
    // Scene and view coordinates must agree, so a scene x of 0 is the left edge of the view and
    // the view is not scrolled.
    QCOMPARE(view->mapFromScene(saver.item()->pos()), QPoint(0, saver.item()->pos().y()));
    saver.stopSaver(QEvent::None);
}

void TestTerminalWidgets::saverScreenshots()
{
    const QString folder = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("ZEDI_SCREENSHOT_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    QWidget home;
    ScreensaverEx saver(QLocale(QLocale::Russian), &home);
    // A failed QVERIFY leaves only the lambda: the later pictures are still taken, and the test is
    // reported as failed.
    auto shoot = [&](const QString& name) {
        // The text is refreshed before the move, because the room left for the position depends on
        // the size of the text.
        QVERIFY(QMetaObject::invokeMethod(&saver, "timeTimer_timeout"));
        QVERIFY(QMetaObject::invokeMethod(&saver, "moveTimer_timeout"));
        QCoreApplication::processEvents();
        const QImage image = saver.grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(folder).filePath(name)));
    };
    saver.setText("Сектор Запад  Позиция 7", true, true);
    QVERIFY(saver.startSaver());
    shoot("screensaver-clock.png");
    saver.unattended = true;
    saver.reserve = true;
    shoot("screensaver-unattended-reserve.png");
    saver.unattended = saver.reserve = false;
    saver.forwardTarget = "sip:1002@10.0.0.2";
    saver.maintenance = true;
    shoot("screensaver-forwarded-maintenance.png");
    saver.stopSaver(QEvent::None);
}

ZEDI_TEST_MAIN(TestTerminalWidgets)
#include "tst_terminalwidgets.moc"
