// Page container in the panel editor: designer mode, creating, copying and pasting widgets,
// pages, the context menu, and moving and resizing the container.
#include "modalanswer.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabbar.h"
#include "zurvtabwidget.h"

#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// A shown container inside a window, as on the editor's canvas.
struct Canvas {
    // Owns the container by parentage, except where a test has the container delete itself; Qt
    // then takes it off the window's child list.
    QWidget window;
    ZURVTabWidget *tabs;

    explicit Canvas(const QStringList &titles)
    {
        tabs = new ZURVTabWidget(&window);
        for (const QString &title : titles)
            tabs->addTab(new QWidget, title);
        window.resize(800, 600);
        // The move and resize rows calculate with exactly this position and size, so changing the
        // numbers here changes their expected rectangles.
        tabs->setGeometry(40, 40, 600, 400);
        // Set-up runs inside the constructor, in normal mode. Widgets that tests add later are
        // therefore reached by entering designer mode, not by the alert wiring.
        window.show();
        QCoreApplication::processEvents();
    }
};

// Counts buttonCreated of every widget kind, with its fromCopyPaste flag, and the
// selected() of each created widget.
struct CreatedSpy {
    // Entries stand in the order of creation, and tests pick widgets out by index.
    QList<QPair<QWidget *, bool>> created;
    int selected = 0;

    explicit CreatedSpy(ZURVTabWidget *tabs)
    {
        // One generic lambda serves four widget types. It captures this, so the spy has to stay at
        // its address while the signals can still fire.
        auto record = [this](auto *widget, bool fromCopyPaste) {
            created.append({widget, fromCopyPaste});
            // This connection is made while buttonCreated is being delivered, so only a selected()
            // emitted after that is counted. The expected count of 1 thus also fixes the order:
            // announce the widget first, select it second. The type expression strips the pointer
            // to name the widget's own class.
            QObject::connect(widget, &std::remove_pointer_t<decltype(widget)>::selected, [this]() { ++selected; });
        };
        // Four signals share the name buttonCreated, and QOverload picks one by its parameters;
        // the bare address would be ambiguous.
        QObject::connect(tabs, QOverload<ZURVButton *, bool>::of(&ZURVTabWidget::buttonCreated), record);
        QObject::connect(tabs, QOverload<ZURVRadioStation *, bool>::of(&ZURVTabWidget::buttonCreated), record);
        QObject::connect(tabs, QOverload<ZURVRadioStationGgs *, bool>::of(&ZURVTabWidget::buttonCreated), record);
        QObject::connect(tabs, QOverload<ZURVRadioStationEd137 *, bool>::of(&ZURVTabWidget::buttonCreated), record);
    }
};

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The position is in the target's own coordinates and the global one is derived from it. The
    // argument button is the one that caused the event, none for a move, while buttons holds those
    // still down afterwards.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // Sending straight to the target skips hit testing, so a page or tab bar lying under the point
    // cannot take the event first. The handler has finished when this returns.
    QApplication::sendEvent(target, &event);
}

QStringList menuTexts(QWidget *popup)
{
    QStringList texts;
    // Separators appear as a dash so that comparisons also check the grouping of the entries.
    // Hidden actions are listed too.
    for (QAction *a : popup->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    return texts;
}

void choose(QWidget *popup, const QString &text)
{
    auto *menu = qobject_cast<QMenu *>(popup);
    // The text must match in full, including the ampersand that marks the shortcut letter.
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            menu->setActiveAction(a);
    }
    // Return triggers the highlighted entry as a user's key press would, which also closes the
    // menu and lets a blocking call to it come back.
    QTest::keyClick(menu, Qt::Key_Return);
}

// Answers the next message box with the given button and keeps its title and text.
struct BoxAnswer {
    QString title;
    QString text;
    // Declared after title and text because its callback writes to them: members are built in this
    // order and destroyed in reverse, so both strings exist as long as the answer does.
    ModalAnswer answer;

    // Create it before the call that opens the box. The box is modal, so the opening call does not
    // return until somebody has answered.
    explicit BoxAnswer(QMessageBox::StandardButton choice)
        : answer([this, choice](QWidget *window) {
              auto *box = qobject_cast<QMessageBox *>(window);
              // Inside the callback a failed QVERIFY leaves only the lambda; the test is marked as
              // failed but its own code continues.
              QVERIFY(box);
              title = box->windowTitle();
              text = box->text();
              QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
              box->button(choice)->click();
          })
    {
    }
};

} // namespace

// Each test sets up a container of its own, so clipboard, pages and the position of the next
// widget do not carry over. Slots of the container are often called by name through the
// meta-object, which ties the tests to the exact slot names.
class TestZurvTabWidgetEditor : public QObject
{
    Q_OBJECT
private slots:
    void designerModeSwitchesEditorObjectsOnce();
    void toolButtonsFollowTabSide_data();
    void toolButtonsFollowTabSide();
    void leavingKeepsOtherConnections();
    void createsWidgetsFromActions_data();
    void createsWidgetsFromActions();
    void nextWidgetPositionWalksAGrid();
    void createsNothingWithoutAPage_data();
    void createsNothingWithoutAPage();
    void copiesThePage();
    void pastesCopiedAndCutWidgets();
    void contextMenuEntries();
    void closingPages_data();
    void closingPages();
    void closingTheLastPageAddsAFreshOne();
    void deletingThePanelAsksFirst();
    void movesAndResizesTheContainer_data();
    void movesAndResizesTheContainer();
    void designerPaintingShowsGrid();
};

void TestZurvTabWidgetEditor::designerModeSwitchesEditorObjectsOnce()
{
    Canvas c({"Alpha"});
    // Both widgets exist before designer mode is entered, which shows that the switch reaches
    // widgets already on the pages and not just those the editor creates.
    auto *button = new ZURVButton(c.tabs->widget(0));
    auto *station = new ZURVRadioStationEd137(c.tabs->widget(0));

    c.tabs->setDesignerMode(true);
    // Guarded pointers turn null by themselves when the tool buttons are destroyed, which is how
    // the check after leaving the mode works.
    QPointer<QToolButton> newTab = c.tabs->newTabButton();
    QPointer<QToolButton> newButton = c.tabs->newButtonButton();
    QVERIFY(newTab && newButton);
    QCOMPARE(newTab->objectName(), QString("newTabButton"));
    QCOMPARE(newButton->objectName(), QString("newButtonButton"));
    QCOMPARE(newButton->toolTip(), QString("Добавить новую кнопку на активную страницу"));
    QCOMPARE(newTab->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(newTab->defaultAction()->text(), QString("Добавить новую страницу"));
    QCOMPARE(newButton->defaultAction()->text(), QString("Добавить кнопку ГГС"));
    QCOMPARE(menuTexts(newTab->menu()),
             (QStringList{"Добавить новую страницу", "Добавить копию активной страницы", "-", "Удалить эту панель"}));
    QCOMPARE(menuTexts(newButton->menu()),
             (QStringList{"Добавить кнопку ГГС", "-", "Добавить кнопку радиостанции",
                          "Добавить кнопку радиостанции (ZUD)", "Добавить кнопку радиостанции (ED-137)", "-",
                          "Добавить кнопку Аварийного Оповещения"}));
    QVERIFY(c.tabs->isMovable() && c.tabs->tabsClosable() && c.tabs->usesScrollButtons());
    QVERIFY(static_cast<ZURVTabBar *>(c.tabs->tabBar())->designerMode());
    // As the tests here use it, the value is 0 when geometry cannot be changed, 1 when it can, and
    // 2 while the corner is being dragged.
    QCOMPARE(c.tabs->changeGeometryMode(), quint8(1));
    QVERIFY(button->designerMode() && station->designerMode());
    QCOMPARE(button->changeGeometryMode(), quint8(1));
    QCOMPARE(c.tabs->contextMenuPolicy(), Qt::CustomContextMenu);
    // The style decides on which side of a tab the close button sits, so both sides are tried.
    QWidget *close = c.tabs->tabBar()->tabButton(0, QTabBar::RightSide);
    if (!close)
        close = c.tabs->tabBar()->tabButton(0, QTabBar::LeftSide);
    QVERIFY(close);
    QCOMPARE(close->toolTip(), QString("Удалить страницу"));

    // Entering a mode that is already on must build nothing: one button of that name remains, and
    // it is the same object as before.
    c.tabs->setDesignerMode(true);
    QCOMPARE(c.tabs->findChildren<QToolButton *>("newTabButton").size(), 1);
    QCOMPARE(c.tabs->newTabButton(), newTab.data());

    // setSaoEnabled hides the alarm entry while the actions exist, and does nothing after.
    c.tabs->setSaoEnabled(false);
    QVERIFY(!newButton->menu()->actions().last()->isVisible());

    c.tabs->setDesignerMode(false);
    // No event loop runs between the switch and this check, so the buttons have to be gone when
    // setDesignerMode returns; deletion put off until later would fail here.
    QVERIFY(newTab.isNull() && newButton.isNull());
    QCOMPARE(c.tabs->cornerWidget(Qt::TopLeftCorner), nullptr);
    QCOMPARE(c.tabs->cornerWidget(Qt::TopRightCorner), nullptr);
    QVERIFY(!c.tabs->isMovable() && !c.tabs->tabsClosable());
    QCOMPARE(c.tabs->changeGeometryMode(), quint8(0));
    QVERIFY(!button->designerMode() && !station->designerMode());
    QCOMPARE(c.tabs->contextMenuPolicy(), Qt::DefaultContextMenu);
    // The menu actions no longer exist at this point, so the call has to cope with their absence.
    c.tabs->setSaoEnabled(true);
    c.tabs->setDesignerMode(false);
    QCOMPARE(c.tabs->findChildren<QToolButton *>("newTabButton").size(), 0);

    // Each entry creates the alarm action visible again.
    c.tabs->setDesignerMode(true);
    QVERIFY(c.tabs->newButtonButton()->menu()->actions().last()->isVisible());
}

void TestZurvTabWidgetEditor::toolButtonsFollowTabSide_data()
{
    QTest::addColumn<QTabWidget::TabPosition>("position");
    QTest::addColumn<bool>("atBottom");
    QTest::newRow("tabs at the top") << QTabWidget::North << false;
    QTest::newRow("tabs at the bottom") << QTabWidget::South << true;
}

void TestZurvTabWidgetEditor::toolButtonsFollowTabSide()
{
    QFETCH(QTabWidget::TabPosition, position);
    QFETCH(bool, atBottom);
    Canvas c({"Alpha", "Bravo"});
    // The tab side is set before designer mode is entered, since the tool buttons are placed
    // according to the side found then.
    c.tabs->setTabPosition(position);
    c.tabs->setDesignerMode(true);
    // Lets pending layout work finish, so that the geometries read below are final.
    QCoreApplication::processEvents();
    QToolButton *left = c.tabs->newTabButton();
    QToolButton *right = c.tabs->newButtonButton();
    QVERIFY(left->isVisible() && right->isVisible());
    // Button geometry is in the container's coordinates, so with a height of 400 the border
    // between top and bottom is at 200.
    const int middle = c.tabs->height() / 2;
    QCOMPARE(left->geometry().center().y() > middle, atBottom);
    QCOMPARE(right->geometry().center().y() > middle, atBottom);
    QVERIFY(left->geometry().center().x() < c.tabs->width() / 2);
    QVERIFY(right->geometry().center().x() > c.tabs->width() / 2);
}

void TestZurvTabWidgetEditor::leavingKeepsOtherConnections()
{
    Canvas c({"Alpha", "Bravo", "Charlie"});
    // The spies are connected before the editor mode is first entered and stand for outside
    // listeners. Dropping every connection of the container on leaving would silence them.
    QSignalSpy current(c.tabs, &ZURVTabWidget::currentTabChanged);
    QSignalSpy baseCurrent(c.tabs, &QTabWidget::currentChanged);
    QSignalSpy closeRequests(c.tabs, &QTabWidget::tabCloseRequested);
    QSignalSpy params(c.tabs, &ZURVTabWidget::tabParamsChanged);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);

    c.tabs->setDesignerMode(true);
    c.tabs->setDesignerMode(false);
    // The mode is entered a second time on purpose: a connection left over from the first round
    // would open or report the dialog twice.
    c.tabs->setDesignerMode(true);

    // One accepted page parameters dialog gives one notice, however often the mode was entered.
    QTabBar *bar = c.tabs->tabBar();
    // Accept is queued so that it runs after this callback has returned, inside the dialog's own
    // event loop. Calling it by name avoids depending on the dialog's class.
    ModalAnswer accept([](QWidget *dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); });
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QVERIFY(accept.answered());
    QCOMPARE(params.count(), 1);
    QCOMPARE(params.at(0).at(0).toInt(), 0);

    c.tabs->setCurrentIndex(1);
    // Switching the page counts as a change of the form in designer mode. The count stays at 1
    // after the mode is left, although the page is switched again.
    QCOMPARE(geometry.count(), 1);
    c.tabs->setDesignerMode(false);

    // The forwarding to currentTabChanged and everyone else's connections survive the editor.
    c.tabs->setCurrentIndex(2);
    // Two switches took place, 0 to 1 in the editor and 1 to 2 outside it, so two notices also
    // show that the forwarding was not doubled.
    QCOMPARE(current.count(), 2);
    QCOMPARE(current.last().at(0).toInt(), 2);
    QCOMPARE(current.last().at(1).toString(), QString("Charlie"));
    QCOMPARE(baseCurrent.count(), 2);
    QCOMPARE(geometry.count(), 1);
    // The listener still receives the request, while the page count of 3 shows that the container
    // itself no longer acts on it.
    emit c.tabs->tabCloseRequested(0);
    QCOMPARE(closeRequests.count(), 1);
    QCOMPARE(c.tabs->count(), 3); // the editor no longer closes pages
}

void TestZurvTabWidgetEditor::createsWidgetsFromActions_data()
{
    // Slots are given by name, so one test body can drive five different actions.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("call button") << "on_newButtonButtonClicked" << "ZURVButton" << QSize(140, 90) << "Новая\nкнопка";
    QTest::newRow("alarm button") << "on_newAlarmButtonButtonClicked" << "ZURVButton" << QSize(140, 90)
                                  << "Оповещение";
    QTest::newRow("radio station") << "on_newRadioButtonClicked" << "ZURVRadioStation" << QSize(170, 70) << "Радио";
    QTest::newRow("training-intercom station")
        << "on_newRadioGgsButtonClicked" << "ZURVRadioStationGgs" << QSize(170, 70) << "Радио";
    QTest::newRow("ED-137 station") << "on_newRadioEd137ButtonClicked" << "ZURVRadioStationEd137" << QSize(170, 70)
                                    << "Радио";
}

void TestZurvTabWidgetEditor::createsWidgetsFromActions()
{
    QFETCH(QString, slot);
    QFETCH(QString, className);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    Canvas c({"Alpha", "Bravo"});
    // Page 1 is made current so that the parent check tells the active page from the first one.
    c.tabs->setCurrentIndex(1);
    c.tabs->setDesignerMode(true);
    CreatedSpy spy(c.tabs);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);

    // invokeMethod returns false when no slot has that name, so a renamed slot fails here and not
    // in a later comparison.
    QVERIFY(QMetaObject::invokeMethod(c.tabs, slot.toLatin1().constData()));
    QCOMPARE(spy.created.size(), 1);
    QWidget *w = spy.created.at(0).first;
    QCOMPARE(spy.created.at(0).second, false);
    QCOMPARE(QString(w->metaObject()->className()), className);
    QCOMPARE(w->parentWidget(), c.tabs->widget(1));
    QCOMPARE(w->geometry(), QRect(QPoint(16, 4), size));
    QVERIFY(w->isVisible());
    QVERIFY(w->property("designerMode").toBool());
    const QString id = w->property("buttonID").toString();
    QCOMPARE(id.size(), 38);
    QCOMPARE(geometry.count(), 1);
    // Creating a widget also selects it once, in contrast to copying a page, where no copy is
    // selected.
    QCOMPARE(spy.selected, 1);
    if (auto *b = qobject_cast<ZURVButton *>(w)) {
        QCOMPARE(b->text(), text);
        // The alarm button is of the same class as the call button and differs by this flag; the
        // expected text tells which row is running.
        QCOMPARE(b->isAlarmButton(), text == "Оповещение");
        QCOMPARE(b->font(), ZURVButton::fontDefault());
    } else {
        QCOMPARE(w->property("radioTitle").toString(), text);
        QCOMPARE(w->font().pointSize(), 16);
        QCOMPARE(w->font().weight(), 75);
    }

    // The next one lands 10 pixels further right, with a fresh identifier.
    QVERIFY(QMetaObject::invokeMethod(c.tabs, slot.toLatin1().constData()));
    QCOMPARE(spy.created.size(), 2);
    // From (16, 4) one step of 10 leads to (26, 4), so a new widget does not fully cover the one
    // before it.
    QCOMPARE(spy.created.at(1).first->pos(), QPoint(26, 4));
    QVERIFY(spy.created.at(1).first->property("buttonID").toString() != id);
}

void TestZurvTabWidgetEditor::nextWidgetPositionWalksAGrid()
{
    ZURVTabWidget tabs;
    QList<QPoint> positions;
    // Twenty-one calls go just past the end of the first row. X starts at 16 and grows by 10,
    // reaching 16 + 18 * 10 = 196 at index 18. Index 19 wraps to x = 6 with y raised from 4 to 14,
    // and index 20 is at 16 again. The wrapped row starts one step further left than the first.
    for (int i = 0; i < 21; ++i)
        positions << tabs.getNewButtonPosUpdated();
    QCOMPARE(positions.at(0), QPoint(16, 4));
    QCOMPARE(positions.at(18), QPoint(196, 4));
    QCOMPARE(positions.at(19), QPoint(6, 14));
    QCOMPARE(positions.at(20), QPoint(16, 14));
}

void TestZurvTabWidgetEditor::createsNothingWithoutAPage_data()
{
    QTest::addColumn<QString>("slot");
    QTest::newRow("call button") << "on_newButtonButtonClicked";
    QTest::newRow("alarm button") << "on_newAlarmButtonButtonClicked";
    QTest::newRow("radio station") << "on_newRadioButtonClicked";
    QTest::newRow("training-intercom station") << "on_newRadioGgsButtonClicked";
    QTest::newRow("ED-137 station") << "on_newRadioEd137ButtonClicked";
}

void TestZurvTabWidgetEditor::createsNothingWithoutAPage()
{
    QFETCH(QString, slot);
    // Without titles there are no pages, so the container has no current page to serve as a
    // parent.
    Canvas c({});
    c.tabs->setDesignerMode(true);
    CreatedSpy spy(c.tabs);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);
    // A widget built with a null parent would be a top-level widget. Comparing the number of these
    // before and after shows that none was created and left behind.
    const int windows = QApplication::topLevelWidgets().size();

    QVERIFY(QMetaObject::invokeMethod(c.tabs, slot.toLatin1().constData()));
    QCOMPARE(spy.created.size(), 0);
    QCOMPARE(geometry.count(), 0);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    // The create functions are also called directly, because they have to refuse a null parent
    // themselves whatever the slots check beforehand.
    QCOMPARE(c.tabs->createButton(nullptr), nullptr);
    QCOMPARE(c.tabs->createRadioButton(nullptr), nullptr);
    QCOMPARE(c.tabs->createRadioGgsButton(nullptr), nullptr);
    QCOMPARE(c.tabs->createRadioEd137Button(nullptr), nullptr);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

void TestZurvTabWidgetEditor::copiesThePage()
{
    Canvas c({"Alpha", "Bravo"});
    QWidget *alpha = c.tabs->widget(0);
    auto *call = new ZURVButton(alpha);
    call->setGeometry(12, 8, 120, 80);
    call->setText("Диспетчер");
    // Fixed identifiers make it possible to tell that a copy received one of its own and did not
    // take over the source's.
    call->setButtonID("{call}");
    call->setCalled("201,202");
    call->setCaller("100");
    call->setChannelID(17);
    call->setDTMF("55");
    call->setVexaListener(1);
    call->setVexaTalkVolume(0.5);
    call->setCircularList({"201", "202"});
    call->setButtonKind(ZURVButton::NoFixationKind);
    auto *alarm = new ZURVButton(alpha);
    alarm->setGeometry(140, 8, 100, 60);
    alarm->setIsAlarmButton(true);
    alarm->setButtonID("{alarm}");
    alarm->setAlarmId(4);
    auto *station = new ZURVRadioStation(alpha);
    station->setGeometry(20, 120, 300, 64);
    station->setRadioTitle("ТНГ");
    auto *ggs = new ZURVRadioStationGgs(alpha);
    ggs->setGeometry(20, 200, 200, 64);
    ggs->setRadioTitle("ZUD");
    c.tabs->setDesignerMode(true);
    // Comes after designer mode is on, because entering the mode puts widgets into change-geometry
    // mode. Call and alarm button now differ, 1 against 0, and each copy has to follow its own
    // source.
    alarm->setInChangeGeometryMode(false);
    CreatedSpy spy(c.tabs);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);

    // Page 0 is current, so Alpha is the page that gets copied, and the asterisk is added to its
    // title.
    c.tabs->on_newTabCopyButtonClicked();
    QCOMPARE(c.tabs->count(), 3);
    QCOMPARE(c.tabs->tabText(2), QString("Alpha*"));
    QCOMPARE(c.tabs->currentIndex(), 2);
    QCOMPARE(geometry.count(), 2); // the page switch and the copy
    QCOMPARE(spy.created.size(), 4);
    for (const auto &created : spy.created) {
        // The flag marks these widgets as copies, while those made by the create actions carry
        // false.
        QVERIFY(created.second);
        QCOMPARE(created.first->parentWidget(), c.tabs->widget(2));
    }
    QCOMPARE(spy.selected, 0);

    // The copies are expected in the order in which the sources were put on the page: call button,
    // alarm button, then the two stations.
    auto *callCopy = qobject_cast<ZURVButton *>(spy.created.at(0).first);
    auto *alarmCopy = qobject_cast<ZURVButton *>(spy.created.at(1).first);
    auto *stationCopy = qobject_cast<ZURVRadioStation *>(spy.created.at(2).first);
    auto *ggsCopy = qobject_cast<ZURVRadioStationGgs *>(spy.created.at(3).first);
    QVERIFY(callCopy && alarmCopy && stationCopy && ggsCopy);
    QCOMPARE(callCopy->geometry(), call->geometry());
    QCOMPARE(alarmCopy->geometry(), alarm->geometry());
    // Only the position is compared for stations, whereas the buttons are compared by their whole
    // rectangle.
    QCOMPARE(stationCopy->pos(), station->pos());
    QCOMPARE(ggsCopy->pos(), ggs->pos());
    QVERIFY(callCopy->buttonID() != call->buttonID() && !callCopy->buttonID().isEmpty());
    QVERIFY(alarmCopy->buttonID() != alarm->buttonID() && !alarmCopy->buttonID().isEmpty());
    QCOMPARE(callCopy->text(), QString("Диспетчер"));
    QCOMPARE(callCopy->called(), QString("201,202"));
    QCOMPARE(callCopy->caller(), QString("100"));
    // QCOMPARE wants both sides of one type, hence the unsigned literal.
    QCOMPARE(callCopy->channelID(), 17u);
    QCOMPARE(callCopy->DTMF(), QString("55"));
    QCOMPARE(callCopy->vexaListener(), 1);
    QCOMPARE(callCopy->vexaTalkVolume(), 0.5);
    QCOMPARE(callCopy->circularList(), (QStringList{"201", "202"}));
    QCOMPARE(callCopy->buttonKind(), ZURVButton::NoFixationKind);
    QCOMPARE(callCopy->font(), call->font());
    QVERIFY(alarmCopy->isAlarmButton());
    QCOMPARE(alarmCopy->alarmId(), 4);
    QCOMPARE(stationCopy->radioTitle(), QString("ТНГ"));
    QCOMPARE(ggsCopy->radioTitle(), QString("ZUD"));
    // Copies stay in designer mode and take the source's change-geometry mode.
    QVERIFY(callCopy->designerMode());
    QCOMPARE(callCopy->changeGeometryMode(), quint8(1));
    QCOMPARE(alarmCopy->changeGeometryMode(), quint8(0));

    // Missing pages copy nothing.
    const int before = spy.created.size();
    // Either page may be missing, and both cases have to return before any widget is created.
    c.tabs->cloneTab(nullptr, c.tabs->widget(1));
    c.tabs->cloneTab(alpha, nullptr);
    QCOMPARE(spy.created.size(), before);
}

void TestZurvTabWidgetEditor::pastesCopiedAndCutWidgets()
{
    Canvas c({"Alpha", "Bravo"});
    // Guarded, because the test later asks whether the source outlived two pastes.
    QPointer<ZURVButton> source = new ZURVButton(c.tabs->widget(0));
    source->setText("Старший");
    source->setCalled("300");
    source->resize(110, 70);
    auto *station = new ZURVRadioStationEd137(c.tabs->widget(0));
    station->setRadioTitle("ED");
    c.tabs->setDesignerMode(true);
    c.tabs->setCurrentIndex(1);
    QWidget *bravo = c.tabs->widget(1);
    CreatedSpy spy(c.tabs);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);
    auto paste = [&](const QPoint &local) {
        // The slot expects a global position, as a pointer would give, so the page position is
        // converted first and the container has to convert it back.
        QVERIFY(QMetaObject::invokeMethod(c.tabs, "pasteClipboardControl", Q_ARG(QPoint, bravo->mapToGlobal(local))));
    };

    paste(QPoint(30, 30)); // empty clipboard
    QCOMPARE(spy.created.size(), 0);

    // A copied widget pastes any number of times, where the pointer is.
    c.tabs->setClipboardControl(source, false);
    paste(QPoint(30, 40));
    paste(QPoint(200, 100));
    QCOMPARE(spy.created.size(), 2);
    QCOMPARE(spy.selected, 2);
    QCOMPARE(geometry.count(), 2);
    auto *first = qobject_cast<ZURVButton *>(spy.created.at(0).first);
    QVERIFY(first && spy.created.at(0).second);
    QCOMPARE(first->parentWidget(), bravo);
    // The widget's top-left corner goes exactly where the pointer was, once that point is mapped
    // back to the page.
    QCOMPARE(first->pos(), QPoint(30, 40));
    QCOMPARE(first->size(), QSize(110, 70));
    QCOMPARE(first->called(), QString("300"));
    QCOMPARE(spy.created.at(1).first->pos(), QPoint(200, 100));
    QVERIFY(!source.isNull());

    // A cut widget pastes once and is gone.
    QPointer<QWidget> cut = station;
    c.tabs->setClipboardControl(station, true);
    paste(QPoint(10, 150));
    QCOMPARE(spy.created.size(), 3);
    auto *moved = qobject_cast<ZURVRadioStationEd137 *>(spy.created.at(2).first);
    QVERIFY(moved);
    QCOMPARE(moved->radioTitle(), QString("ED"));
    // The clipboard is empty as soon as the paste returns, but the cut widget itself may vanish
    // later through the event loop, which is why the next check waits.
    QCOMPARE(c.tabs->clipboardControl(), nullptr);
    QTRY_VERIFY(cut.isNull());
    paste(QPoint(10, 150));
    QCOMPARE(spy.created.size(), 3);

    // A clipboard widget destroyed elsewhere is forgotten.
    c.tabs->setClipboardControl(first, false);
    // Destroyed without telling the container, so the clipboard has to notice it by itself and
    // must not hand out a stale pointer.
    delete first;
    QCOMPARE(c.tabs->clipboardControl(), nullptr);
    paste(QPoint(10, 10));
    QCOMPARE(spy.created.size(), 3);

    // No current page: nothing.
    c.tabs->setClipboardControl(source, false);
    // clear() removes the pages without deleting them, so the source still exists and the
    // clipboard is filled. The missing current page is the one reason left for nothing to happen.
    c.tabs->clear();
    paste(QPoint(10, 10));
    QCOMPARE(spy.created.size(), 3);
}

void TestZurvTabWidgetEditor::contextMenuEntries()
{
    Canvas c({"Alpha"});
    {
        // Armed to close a menu should one open after all, so that a failure shows as an answered
        // popup and not as a test that hangs.
        ModalAnswer none([](QWidget *popup) { popup->close(); });
        c.tabs->ShowContextMenu(QPoint(100, 100)); // outside designer mode: no menu
        QCoreApplication::processEvents();
        QVERIFY(!none.answered());
    }
    c.tabs->setDesignerMode(true);
    QStringList entries;
    {
        // Entries are read before choosing, while the menu is still open. The call to
        // ShowContextMenu returns only after the choice has been made.
        ModalAnswer take([&entries](QWidget *popup) {
            entries = menuTexts(popup);
            choose(popup, "&Изменить размеры и расположение");
        });
        c.tabs->ShowContextMenu(QPoint(100, 100));
        QVERIFY(take.answered());
    }
    QCOMPARE(entries,
             (QStringList{"Добавить кнопку ГГС", "-", "Добавить кнопку радиостанции",
                          "Добавить кнопку радиостанции (ZUD)", "Добавить кнопку радиостанции (ED-137)", "-",
                          "Добавить кнопку Аварийного Оповещения", "-", "Добавить новую страницу",
                          "Добавить копию активной страницы", "-", "Удалить эту панель", "-",
                          "&Изменить размеры и расположение"}));
    QCOMPARE(c.tabs->changeGeometryMode(), quint8(0)); // the checked entry was unchecked

    // With a clipboard widget the menu ends with paste, which pastes at the menu's position.
    auto *source = new ZURVButton(c.tabs->widget(0));
    source->move(0, 0);
    // Filled after the first menu was checked, so the two lists differ just by a separator and the
    // paste entry.
    c.tabs->setClipboardControl(source, false);
    CreatedSpy spy(c.tabs);
    {
        ModalAnswer take([&entries](QWidget *popup) {
            entries = menuTexts(popup);
            choose(popup, "&Вставить");
        });
        c.tabs->ShowContextMenu(QPoint(100, 100));
        QVERIFY(take.answered());
    }
    QCOMPARE(entries.mid(entries.size() - 3), (QStringList{"&Изменить размеры и расположение", "-", "&Вставить"}));
    QCOMPARE(spy.created.size(), 1);
    // The menu position is in the container's coordinates while the new widget is placed in its
    // page's, so the corner is mapped up to the container before comparing.
    QCOMPARE(spy.created.at(0).first->mapTo(c.tabs, QPoint(0, 0)), QPoint(100, 100));

    // The other entries run their actions.
    {
        ModalAnswer take([](QWidget *popup) { choose(popup, "Добавить новую страницу"); });
        c.tabs->ShowContextMenu(QPoint(100, 100));
        QVERIFY(take.answered());
    }
    QCOMPARE(c.tabs->count(), 2);
    // A new page is numbered by its place: one page was there, so this one is number 2.
    QCOMPARE(c.tabs->tabText(1), QString("# 2"));
}

void TestZurvTabWidgetEditor::closingPages_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    // The answer would be No, yet the page closes, which it can do only if no question was put.
    QTest::newRow("empty page, no question") << "" << int(QMessageBox::No) << false << true;
    QTest::newRow("call button, yes") << "button" << int(QMessageBox::Yes) << true << true;
    QTest::newRow("call button, no") << "button" << int(QMessageBox::No) << true << false;
    QTest::newRow("call button, cancel") << "button" << int(QMessageBox::Cancel) << true << false;
    // Stations count as content just as call buttons do, so a page without any call button still
    // asks.
    QTest::newRow("only a radio station, yes") << "station" << int(QMessageBox::Yes) << true << true;
    QTest::newRow("only a radio station, no") << "station" << int(QMessageBox::No) << true << false;
}

void TestZurvTabWidgetEditor::closingPages()
{
    QFETCH(QString, content);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    Canvas c({"Alpha", "Bravo"});
    // Guarded pointer that shows whether the page object was really destroyed and not merely taken
    // out of the tabs.
    QPointer<QWidget> page = c.tabs->widget(1);
    if (content == "button")
        new ZURVButton(page);
    else if (content == "station")
        new ZURVRadioStation(page);
    c.tabs->setDesignerMode(true);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);

    // Armed for the row without a question too, where it has to stay unanswered.
    BoxAnswer box{QMessageBox::StandardButton(answer)};
    emit c.tabs->tabCloseRequested(1); // the tab's close button
    QCOMPARE(box.answer.answered(), asked);
    if (asked) {
        QCOMPARE(box.title, QString("Редактор интерфейса"));
        QCOMPARE(box.text, QString("Удаляемая страница содержит кнопки!\n"
                                   "Удалить страницу без возможности восстановления?"));
    }
    QCOMPARE(c.tabs->count(), closed ? 1 : 2);
    // A closed page has to give at least one notice, and a refused closing none at all, since
    // nothing has changed.
    QVERIFY(geometry.count() >= (closed ? 1 : 0));
    if (!closed)
        QCOMPARE(geometry.count(), 0);
    if (closed)
        QTRY_VERIFY(page.isNull());
    else
        QVERIFY(!page.isNull());
}

void TestZurvTabWidgetEditor::closingTheLastPageAddsAFreshOne()
{
    Canvas c({"Alpha"});
    // The button makes the page non-empty, so the question is asked and the box below has
    // something to answer.
    new ZURVButton(c.tabs->widget(0));
    c.tabs->setDesignerMode(true);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);
    QSignalSpy current(c.tabs, &ZURVTabWidget::currentTabChanged);
    BoxAnswer box(QMessageBox::Yes);
    c.tabs->on_tabCloseRequested(0);
    QVERIFY(box.answer.answered());
    QCOMPARE(c.tabs->count(), 1);
    // The old page is gone before the new one is numbered; counted the other way round it would
    // have become number 2.
    QCOMPARE(c.tabs->tabText(0), QString("# 1"));
    QCOMPARE(c.tabs->currentIndex(), 0);
    QVERIFY(geometry.count() >= 1);
    // The container passes through a state with no page at all, index -1 and an empty title,
    // before the fresh page becomes current. Listeners have to accept that.
    QCOMPARE(current.first().at(0).toInt(), -1);
    QCOMPARE(current.first().at(1).toString(), QString(""));
    QCOMPARE(current.last().at(1).toString(), QString("# 1"));
    QTRY_COMPARE(c.tabs->widget(0)->findChildren<QWidget *>().size(), 0);
}

void TestZurvTabWidgetEditor::deletingThePanelAsksFirst()
{
    Canvas c({"Alpha"});
    // The container deletes itself on Yes, after which the plain pointer in the canvas must not be
    // used. The test works through this guarded one.
    QPointer<ZURVTabWidget> tabs = c.tabs;
    tabs->setDesignerMode(true);
    QSignalSpy geometry(tabs.data(), &ZURVTabWidget::geometryChanged);
    {
        BoxAnswer box(QMessageBox::No);
        tabs->on_acDelPanel_triggered();
        QVERIFY(box.answer.answered());
        QCOMPARE(box.text, QString("Удалить панель со всем содержимым без возможности восстановления?"));
        QCOMPARE(box.title, QString("Редактор интерфейса"));
    }
    QCoreApplication::processEvents();
    QVERIFY(!tabs.isNull());
    QCOMPARE(geometry.count(), 0);
    {
        BoxAnswer box(QMessageBox::Yes);
        tabs->on_acDelPanel_triggered();
        QVERIFY(box.answer.answered());
    }
    // The notice arrives while the container still exists, so a listener can react to the removal.
    QCOMPARE(geometry.count(), 1);
    QTRY_VERIFY(tabs.isNull());
}

void TestZurvTabWidgetEditor::movesAndResizesTheContainer_data()
{
    QTest::addColumn<QPoint>("press"); // offset from the container's bottom-right pixel, or a plain position
    QTest::addColumn<bool>("fromCorner");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("expected");
    // The container stands at (40, 40), 600 x 400: bottom-right pixel (639, 439) in the window.
    QTest::newRow("move from the top-left pixel") << QPoint(0, 0) << false << QPoint(30, 20)
                                                  << QRect(70, 60, 600, 400);
    // Dragging by (-25, 12) takes the corner from (40, 40) to (15, 52), and the size stays the
    // same.
    QTest::newRow("move from inside") << QPoint(200, 150) << false << QPoint(-25, 12) << QRect(15, 52, 600, 400);
    // The press is at (589, 389) inside the container. In resizing, the new size is the pointer's
    // position: 589 + 40 = 629 and 389 + 30 = 419, not the old size plus the drag.
    QTest::newRow("10 pixels into the corner resizes") << QPoint(-10, -10) << true << QPoint(40, 30)
                                                       << QRect(40, 40, 629, 419);
    // Twenty pixels left of the corner lies outside the resize area although the height would fit,
    // so the container moves by the whole drag to (80, 70).
    QTest::newRow("20 pixels left of the corner moves") << QPoint(-20, -10) << true << QPoint(40, 30)
                                                        << QRect(80, 70, 600, 400);
}

void TestZurvTabWidgetEditor::movesAndResizesTheContainer()
{
    QFETCH(QPoint, press);
    QFETCH(bool, fromCorner);
    QFETCH(QPoint, drag);
    QFETCH(QRect, expected);
    Canvas c({"Alpha"});
    c.tabs->setDesignerMode(true);
    QSignalSpy geometry(c.tabs, &ZURVTabWidget::geometryChanged);
    // The bottom-right pixel of a 600 x 400 widget is (599, 399), as counting starts at 0.
    const QPoint start = fromCorner ? QPoint(599, 399) + press : press;

    sendMouse(c.tabs, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // The kind of drag is read from the expected rectangle: a changed size means resizing.
    const bool resizing = expected.size() != QSize(600, 400);
    QCOMPARE(c.tabs->changeGeometryMode(), quint8(resizing ? 2 : 1));
    QCOMPARE(c.tabs->cursor().shape(), resizing ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    // The pointer moves in two steps (window coordinates); each event arrives in the
    // container's coordinates of that moment.
    const QPoint startInWindow = c.tabs->pos() + start;
    // The container's position is read anew for each step because the container moves under the
    // pointer. For a drag of (30, 20) the first event is at (15, 10); with the container then at
    // (55, 50), the second is at (15, 10) again. Using the old position would count the first half
    // twice.
    for (const QPoint &step : {drag / 2, drag})
        sendMouse(c.tabs, QEvent::MouseMove, startInWindow + step - c.tabs->pos(), Qt::NoButton, Qt::LeftButton);
    // Intermediate steps are not reported; a drag gives a single notice on release.
    QCOMPARE(geometry.count(), 0);
    sendMouse(c.tabs, QEvent::MouseButtonRelease, startInWindow + drag - c.tabs->pos(), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(c.tabs->geometry(), expected);
    QCOMPARE(geometry.count(), 1);
    QCOMPARE(c.tabs->changeGeometryMode(), quint8(1));
    QCOMPARE(c.tabs->cursor().shape(), Qt::SizeAllCursor);

    // Outside change-geometry mode the container stays where it is.
    c.tabs->setInChangeGeometryMode(false);
    sendMouse(c.tabs, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    sendMouse(c.tabs, QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
    sendMouse(c.tabs, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(c.tabs->geometry(), expected);
    QCOMPARE(geometry.count(), 1);
}

void TestZurvTabWidgetEditor::designerPaintingShowsGrid()
{
    Canvas c({"Alpha"});
    // A pane without border or background leaves what the container paints visible in the grabbed
    // picture.
    c.tabs->setStyleSheet("ZURVTabWidget::pane { border: none; background: transparent; }");
    // Grid dots are looked for where both coordinates divide by 4. That holds for 200, while 202
    // leaves a remainder of 2.
    const QPoint gridPoint(200, 200);
    const QPoint offGrid(202, 202);
    QImage plain = c.tabs->grab().toImage();
    // Makes sure the pixel is not light gray to begin with, or the check in designer mode would
    // prove nothing.
    QVERIFY(QColor(plain.pixel(gridPoint)) != QColor(Qt::lightGray));
    c.tabs->setDesignerMode(true);
    QImage editor = c.tabs->grab().toImage();
    QCOMPARE(QColor(editor.pixel(gridPoint)), QColor(Qt::lightGray));
    // Between the dots the picture must stay as it was, so the grid does not repaint the
    // background.
    QCOMPARE(QColor(editor.pixel(offGrid)), QColor(plain.pixel(offGrid)));
    // The resize corner image sits in the bottom-right 16 x 16 square while geometry mode is on.
    const QRect corner(c.tabs->width() - 16, c.tabs->height() - 16, 16, 16);
    auto cornerDiffers = [&](const QImage &image) {
        // QRect::right() and bottom() name the last pixel inside, 599 and 399 here, hence the
        // inclusive limits. Pixels on possible grid dots are skipped, because they differ from the
        // plain picture through the grid alone.
        for (int x = corner.left(); x <= corner.right(); ++x)
            for (int y = corner.top(); y <= corner.bottom(); ++y)
                if ((x % 4 || y % 4) && image.pixel(x, y) != plain.pixel(x, y))
                    return true;
        return false;
    };
    QVERIFY(cornerDiffers(editor));
    c.tabs->setInChangeGeometryMode(false);
    // Designer mode is still on and so is its grid; only the corner image has to disappear along
    // with change-geometry mode.
    QVERIFY(!cornerDiffers(c.tabs->grab().toImage()));
}

ZEDI_TEST_MAIN(TestZurvTabWidgetEditor)
#include "tst_zurvtabwidgeteditor.moc"
