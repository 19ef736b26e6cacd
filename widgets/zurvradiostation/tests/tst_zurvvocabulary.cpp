/*
 * Exercises the shared radio-station widget code through Qt Test: the logic states of a button,
 * the marker interfaces, and the in-place editing of widgets. EditableWidget stands in for a
 * station; it hands its mouse events to a ZURVEditorSupport and re-emits that object's signals, so
 * the tests can drive real events and count what comes out. The grid and corner rules are tested
 * as pure functions from data tables, then again through whole drags. Geometry modes are compared
 * as integers: 0 is off, 1 is move, 2 is resize.
 */
#include "zurveditorsupport.h"
#include "zurvlogicstate.h"
#include "zurvradiobuttonbase.h"
#include "zurvwidgetabstract.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// A panel widget that follows the editor convention the way the stations do.
class EditableWidget : public QWidget, public ZURVWidgetAbstract, public ZURVRadioStationAbstract
{
    Q_OBJECT
    Q_INTERFACES(ZURVWidgetAbstract ZURVRadioStationAbstract)
public:
    // The support object is created as a child of the widget, so the widget's destruction also
    // ends it. The four connections chain signal to signal: a host listens to the widget and needs
    // no knowledge of the editor object.
    explicit EditableWidget(QWidget *parent = nullptr) : QWidget(parent), editor(new ZURVEditorSupport(this))
    {
        // handleMousePress() reads this property and emits selected() while it is false, so it has
        // to start false for the first press to report a selection.
        setProperty("selectedInDesigner", false);
        connect(editor, &ZURVEditorSupport::selected, this, &EditableWidget::selected);
        connect(editor, &ZURVEditorSupport::geometryChanged, this, &EditableWidget::geometryChanged);
        connect(editor, &ZURVEditorSupport::editorCopyRequested, this, &EditableWidget::editorCopyRequested);
        connect(editor, &ZURVEditorSupport::editorCutRequested, this, &EditableWidget::editorCutRequested);
    }
    ZURVEditorSupport *editor;
    // Counts the presses that the editor declined, which is how the tests see that an event
    // reached the widget's normal handling.
    int ordinaryPresses = 0;

public slots:
    // setDesignerMode() connects to this slot by its text signature, ShowContextMenu(QPoint).
    // Renaming it or changing its argument would still compile, but the connection would fail at
    // run time.
    void ShowContextMenu(QPoint pos)
    {
        editor->showContextMenu(pos, "EditableWidget", "&Удалить кнопку радиостанции");
    }

signals:
    void selected();
    void geometryChanged();
    void editorCopyRequested();
    void editorCutRequested();

protected:
    // A false result means that geometry editing is off, and the press then belongs to the widget
    // itself.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (!editor->handleMousePress(e))
            ++ordinaryPresses;
    }
    void mouseMoveEvent(QMouseEvent *e) override { editor->handleMouseMove(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { editor->handleMouseRelease(e); }
};

// Sends a press or release straight to the widget. The button state differs by type, as Qt defines
// it: the left button counts as held during a press and is no longer held in the release event.
void sendButton(QWidget *w, QEvent::Type type, const QPoint &local)
{
    // QTest reads a press at (0, 0) as "the centre of the widget"; this one means the corner.
    QMouseEvent event(type, local, w->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The held buttons are an explicit argument because handleMouseMove() branches on them: LeftButton
// drags, NoButton hovers and picks the mode from the pointer's place.
void sendMove(QWidget *w, const QPoint &local, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once per row of
// that table, and QFETCH reads the row's columns by name.
class TestZurvVocabulary : public QObject
{
    Q_OBJECT
private slots:
    void logicStates_data();
    void logicStates();
    void sameStateChangesNothing();
    void markerBasesCastByName();
    void moveGrid_data();
    void moveGrid();
    void cornerZone_data();
    void cornerZone();
    void dragMovesOnGridAndReportsOnce();
    void pressAtOriginIsADrag();
    void designerModeWiring();
    void contextMenu();
};

// No row raises more than one flag. States 0, 4, 7, 9, 10 and 11 raise none, so they differ in
// short name but share the idle colour. The colours must stay equal to those in the style sheet of
// logicStates().
void TestZurvVocabulary::logicStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("shortName");
    // Flags in the order wsessionactivate, insession, inerror, wmux, inmux, inmuxother.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QColor>("colour");

    const QColor idle(40, 40, 40);
    QTest::newRow("0") << 0 << "None" << "000000" << idle;
    QTest::newRow("1") << 1 << "Err" << "001000" << QColor(200, 0, 0);
    QTest::newRow("2") << 2 << "WSA" << "100000" << QColor(200, 200, 0);
    QTest::newRow("3") << 3 << "S" << "010000" << QColor(0, 200, 0);
    QTest::newRow("4") << 4 << "WSD" << "000000" << idle;
    QTest::newRow("5") << 5 << "WM" << "000100" << QColor(0, 200, 200);
    QTest::newRow("6") << 6 << "M" << "000010" << QColor(0, 0, 200);
    QTest::newRow("7") << 7 << "WD" << "000000" << idle;
    QTest::newRow("8") << 8 << "MO" << "000001" << QColor(200, 0, 200);
    QTest::newRow("9") << 9 << "IN" << "000000" << idle;
    QTest::newRow("10") << 10 << "IA" << "000000" << idle;
    QTest::newRow("11") << 11 << "AR" << "000000" << idle;
}

// Follows a state through its three visible results: the short name, the six properties, and the
// colour the style sheet draws from them. The colour check catches a state that sets its
// properties without the style being applied again.
void TestZurvVocabulary::logicStates()
{
    QFETCH(int, state);
    QFETCH(QString, shortName);
    QFETCH(QString, flags);
    QFETCH(QColor, colour);

    QCOMPARE(ZURV::logicStateShortName(state), shortName);

    QWidget window;
    // Each property selector has its own colour and the plain rule supplies the idle one, so a
    // single pixel tells which property took effect.
    window.setStyleSheet(QStringLiteral(
        "ZURVRadioButtonBase { background-color: rgb(40,40,40); border: none; }"
        "ZURVRadioButtonBase[logic_inerror=\"true\"] { background-color: rgb(200,0,0); }"
        "ZURVRadioButtonBase[logic_wsessionactivate=\"true\"] { background-color: rgb(200,200,0); }"
        "ZURVRadioButtonBase[logic_insession=\"true\"] { background-color: rgb(0,200,0); }"
        "ZURVRadioButtonBase[logic_wmux=\"true\"] { background-color: rgb(0,200,200); }"
        "ZURVRadioButtonBase[logic_inmux=\"true\"] { background-color: rgb(0,0,200); }"
        "ZURVRadioButtonBase[logic_inmuxother=\"true\"] { background-color: rgb(200,0,200); }"));
    auto *button = new ZURVRadioButtonBase(&window);
    button->setGeometry(0, 0, 60, 40);
    window.resize(60, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Pass through another styled state first, so that the state must also clear a property.
    button->setLogicState(state == 3 ? ZURV::LogicErr : ZURV::LogicS);
    // Row 3 comes here from LogicErr instead of LogicS, since setting LogicS twice would be a
    // repeat and would test no change. Row 1, for example, goes from LogicS to LogicErr and must
    // drop logic_insession while raising logic_inerror.
    button->setLogicState(ZURV::ButtonLogicState(state));
    QCOMPARE(int(button->logicState()), state);

    // The order must match the digits of the flags column: for state 5 only the fourth name,
    // logic_wmux, is true, which gives "000100".
    const char *names[] = {"logic_wsessionactivate", "logic_insession", "logic_inerror",
                           "logic_wmux", "logic_inmux", "logic_inmuxother"};
    QString actual;
    for (const char *name : names) {
        const QVariant v = button->property(name);
        // An unset property would also read as false through toBool(), so the type is checked
        // first to prove that the property really exists as a bool.
        QCOMPARE(v.userType(), int(QMetaType::Bool));
        actual += v.toBool() ? QLatin1Char('1') : QLatin1Char('0');
    }
    QCOMPARE(actual, flags);
    // Renders the button and samples the centre of its 60 by 40 area, away from the edges.
    QCOMPARE(button->grab().toImage().pixelColor(30, 20), colour);
}

// Setting the state a button already has must return early. The property is altered behind the
// button's back; had the second call rewritten the properties, it would be true again.
void TestZurvVocabulary::sameStateChangesNothing()
{
    ZURVRadioButtonBase button;
    button.setLogicState(ZURV::LogicS);
    button.setProperty("logic_insession", false); // tampered: a repeated state must not touch it
    button.setLogicState(ZURV::LogicS);
    QCOMPARE(button.property("logic_insession").toBool(), false);
}

// Marker interfaces are found at run time by name, through Q_INTERFACES in the widget class. A
// class that inherits the base but omits that macro entry would fail these casts.
void TestZurvVocabulary::markerBasesCastByName()
{
    EditableWidget widget;
    QObject *object = &widget;
    // Both sides are converted to the interface base before they become void pointers, because
    // with multiple inheritance that base can sit at another address than the QObject.
    QCOMPARE(object->qt_metacast("ZURVWidgetAbstract"), static_cast<void *>(static_cast<ZURVWidgetAbstract *>(&widget)));
    QVERIFY(qobject_cast<ZURVWidgetAbstract *>(object) != nullptr);
    QVERIFY(qobject_cast<ZURVRadioStationAbstract *>(object) != nullptr);
    QLabel plain;
    QVERIFY(qobject_cast<ZURVWidgetAbstract *>(&plain) == nullptr);
}

// The offset is rounded to the nearest multiple of 4, then the new position is cut down to one.
// From 16, an offset of 5 gives 1.25 steps, so 4 and x 20; an offset of 6 gives 1.5 steps, rounded
// up to 8 and x 24. From 13, an offset of 4 gives 17, cut to 16. Negative results become 0.
void TestZurvVocabulary::moveGrid_data()
{
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("result");
    QTest::newRow("16 by 5") << QPoint(16, 8) << QPoint(5, 0) << QPoint(20, 8);
    QTest::newRow("16 by 6") << QPoint(16, 8) << QPoint(6, 0) << QPoint(24, 8);
    QTest::newRow("13 by 4") << QPoint(13, 8) << QPoint(4, 0) << QPoint(16, 8);
    QTest::newRow("off the left edge") << QPoint(1, 8) << QPoint(-4, 0) << QPoint(0, 8);
    QTest::newRow("off the top edge") << QPoint(8, 4) << QPoint(0, -12) << QPoint(8, 0);
    QTest::newRow("small jitter stays") << QPoint(16, 8) << QPoint(1, -1) << QPoint(16, 8);
}

void TestZurvVocabulary::moveGrid()
{
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, result);
    QCOMPARE(ZURVEditorSupport::snappedMovePosition(topLeft, offset), result);
}

// The rows sit on both sides of the limit: 109 - 99 = 10 still resizes, while 109 - 98 = 11 moves.
// Both axes must be near the corner, so one distance of 11 is enough for move mode.
void TestZurvVocabulary::cornerZone_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("mode");
    // Widget at (10, 20), 100 x 50: right edge x 109, bottom edge y 69.
    QTest::newRow("10 from both edges") << QPoint(99, 59) << 2;
    QTest::newRow("on the corner pixel") << QPoint(109, 69) << 2;
    QTest::newRow("11 from the right") << QPoint(98, 59) << 1;
    QTest::newRow("11 from the bottom") << QPoint(99, 58) << 1;
    QTest::newRow("middle") << QPoint(50, 40) << 1;
}

void TestZurvVocabulary::cornerZone()
{
    QFETCH(QPoint, pointer);
    QFETCH(int, mode);
    QCOMPARE(int(ZURVEditorSupport::zoneMode(QRect(10, 20, 100, 50), pointer)), mode);
}

// Walks one widget through a move, a resize, a mode reset and the return to ordinary presses. Each
// stage starts from the geometry and mode the previous one left, so the order of the blocks
// matters and the signal counts add up.
void TestZurvVocabulary::dragMovesOnGridAndReportsOnce()
{
    QWidget parent;
    parent.resize(300, 200);
    auto *widget = new EditableWidget(&parent);
    widget->setGeometry(16, 8, 100, 50);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy selected(widget, &EditableWidget::selected);
    QSignalSpy changed(widget, &EditableWidget::geometryChanged);
    // The host editor marks the widget it selected.
    connect(widget, &EditableWidget::selected, widget, [widget] { widget->setProperty("selectedInDesigner", true); });

    // The return value says whether the mode changed, so the second identical call returns false.
    // Entering designer mode also starts move mode.
    QVERIFY(widget->editor->setDesignerMode(true));
    QVERIFY(!widget->editor->setDesignerMode(true));
    QCOMPARE(int(widget->editor->changeGeometryMode()), 1);

    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(widget->ordinaryPresses, 0);
    QCOMPARE(widget->editor->pressPos(), QPoint(20, 20));
    // The pointer is 6 right of the press point, which rounds to 8, so the widget goes from x 16
    // to x 24.
    sendMove(widget, QPoint(26, 20), Qt::LeftButton);
    QCOMPARE(widget->pos(), QPoint(24, 8));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(changed.count(), 1);
    // The release resets the press position to the default point, (0, 0).
    QCOMPARE(widget->editor->pressPos(), QPoint());

    // Hovering picks move or resize by the corner zone; a drag in resize mode resizes.
    sendMove(widget, QPoint(95, 45), Qt::NoButton);
    // The widget is now at (24, 8), so its edges are at x 123 and y 57. The hover at local (95,
    // 45) is (119, 53) in the parent, 4 from each edge and thus in the corner zone.
    QCOMPARE(int(widget->editor->changeGeometryMode()), 2);
    QCOMPARE(widget->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(95, 45));
    // Resizing takes the pointer's distance from the top-left corner as the new size, without
    // rounding to the grid.
    sendMove(widget, QPoint(120, 60), Qt::LeftButton);
    QCOMPARE(widget->size(), QSize(120, 60));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(120, 60));
    QCOMPARE(changed.count(), 2);
    // Switched on while resizing (the page container switching its widgets): move mode again.
    sendMove(widget, QPoint(110, 50), Qt::NoButton);
    // With a size of 120 by 60, local (110, 50) lies 9 from the right and bottom edges, which is
    // again the corner zone.
    QCOMPARE(int(widget->editor->changeGeometryMode()), 2);
    widget->editor->setInChangeGeometryMode(true);
    QCOMPARE(int(widget->editor->changeGeometryMode()), 1);
    QCOMPARE(widget->cursor().shape(), Qt::ArrowCursor);
    // The next hover replaces the arrow with the move cursor, as (10, 10) is far from the corner.
    sendMove(widget, QPoint(10, 10), Qt::NoButton);
    QCOMPARE(int(widget->editor->changeGeometryMode()), 1);
    QCOMPARE(widget->cursor().shape(), Qt::SizeAllCursor);

    // Outside change-geometry mode presses pass on to the widget.
    widget->editor->setInChangeGeometryMode(false);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Designer mode is still on, but the lambda above has marked the widget as selected, so a
    // press does not announce it again. The release reports no geometry either, as no drag was
    // begun.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(widget->ordinaryPresses, 1);
    QCOMPARE(changed.count(), 2);
}

// The press position (0, 0) equals the value a release resets to, so it can't tell whether a drag
// is running. This test holds the separate drag flag in place.
void TestZurvVocabulary::pressAtOriginIsADrag()
{
    QWidget parent;
    parent.resize(300, 200);
    auto *widget = new EditableWidget(&parent);
    widget->setGeometry(40, 40, 100, 50);
    parent.show();
    widget->editor->setDesignerMode(true);
    QSignalSpy changed(widget, &EditableWidget::geometryChanged);
    sendButton(widget, QEvent::MouseButtonPress, QPoint(0, 0));
    QCOMPARE(widget->editor->pressPos(), QPoint(0, 0));
    sendMove(widget, QPoint(8, 0), Qt::LeftButton);
    sendButton(widget, QEvent::MouseButtonRelease, QPoint(8, 0));
    QCOMPARE(widget->pos(), QPoint(48, 40));
    // A drag that starts at the widget's top-left pixel is still reported once.
    QCOMPARE(changed.count(), 1);
}

// Mouse tracking is what delivers moves with no button held, without which hovering could not
// choose between move and resize. Leaving designer mode must undo the tracking, the menu policy
// and the geometry mode together.
void TestZurvVocabulary::designerModeWiring()
{
    EditableWidget widget;
    widget.editor->setDesignerMode(true);
    QVERIFY(widget.hasMouseTracking());
    QCOMPARE(widget.contextMenuPolicy(), Qt::CustomContextMenu);
    widget.editor->setDesignerMode(false);
    QVERIFY(!widget.hasMouseTracking());
    QCOMPARE(widget.contextMenuPolicy(), Qt::DefaultContextMenu);
    QCOMPARE(int(widget.editor->changeGeometryMode()), 0);
}

// The menu's exec() blocks in its own event loop, so each choice is queued on a zero timer before
// the menu opens and fires inside that loop. The widget is held in a QPointer because the last
// step deletes it.
void TestZurvVocabulary::contextMenu()
{
    QWidget parent;
    parent.resize(300, 200);
    QPointer<EditableWidget> widget = new EditableWidget(&parent);
    widget->setGeometry(10, 10, 100, 50);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy copy(widget.data(), &EditableWidget::editorCopyRequested);
    QSignalSpy cut(widget.data(), &EditableWidget::editorCutRequested);

    // Outside designer mode no menu opens (exec would block until the timer picks an entry).
    bool menuSeen = false;
    QTimer::singleShot(0, [&] { menuSeen = QApplication::activePopupWidget() != nullptr; });
    widget->ShowContextMenu(QPoint(5, 5));
    // With no menu loop to run the timer, it is run here; it must then find no open popup.
    QCoreApplication::processEvents();
    QVERIFY(!menuSeen);

    widget->editor->setDesignerMode(true);
    // The timer fires after choose() has returned, so text and the list pointer are captured by
    // value. The list itself has to outlive the menu.
    auto choose = [](const QString &text, QStringList *seen) {
        QTimer::singleShot(0, [=] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions()) {
                if (!a->isSeparator())
                    seen->append(a->text());
                if (a->text() == text)
                    menu->setActiveAction(a);
            }
            // Return triggers the active entry, which closes the menu and lets exec() return that
            // action.
            QTest::keyClick(menu, Qt::Key_Return);
        });
    };
    QStringList entries;
    choose(QStringLiteral("&Копировать"), &entries);
    widget->ShowContextMenu(QPoint(5, 5));
    // Separators were skipped, so this fixes the order of the real entries. The later calls append
    // to the same list, which is why it is compared here.
    QCOMPARE(entries, (QStringList{"&Изменить размеры и расположение", "&Удалить кнопку радиостанции",
                                   "&Вырезать", "&Копировать"}));
    QCOMPARE(copy.count(), 1);

    choose(QStringLiteral("&Вырезать"), &entries);
    widget->ShowContextMenu(QPoint(5, 5));
    QCOMPARE(cut.count(), 1);

    // The entry is checkable and opens checked, since designer mode switched move mode on.
    // Choosing it clears the check and so turns geometry editing off.
    choose(QStringLiteral("&Изменить размеры и расположение"), &entries);
    widget->ShowContextMenu(QPoint(5, 5));
    QCOMPARE(int(widget->editor->changeGeometryMode()), 0);

    choose(QStringLiteral("&Удалить кнопку радиостанции"), &entries);
    widget->ShowContextMenu(QPoint(5, 5));
    // Deletion is deferred with deleteLater(), so events must run until the QPointer becomes null.
    QTRY_VERIFY(widget.isNull());
}

ZEDI_TEST_MAIN(TestZurvVocabulary)
#include "tst_zurvvocabulary.moc"
