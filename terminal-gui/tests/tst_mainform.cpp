/*
 * Checks the main window's form and the small widgets around it: the volume slider, the event
 * detectors and the two overlays. Each test builds its own window or widgets, so none depends on
 * what another left behind. The form tests run setupUi on a bare window and read the result back
 * without showing it. The widget tests send clicks and events, or paint into an image and judge
 * the pixels. runMainFormTests hands the whole set to QTest and returns its result.
 */
#include "testsuites.h"

#include "mainwindow/terminalmainform.h"
#include "widgets/hideeventdetector.h"
#include "widgets/loadingoverlay.h"
#include "widgets/pinchgesturedetector.h"
#include "widgets/showeventdetector.h"
#include "widgets/textslider.h"
#include "widgets/unattendedoverlay.h"

#include <QGestureEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPinchGesture>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QtTest>

namespace {

// A window with the slot the form ties to the volume slider by name.
class FormWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Empty until a test calls setupUi on the window; the pointers in it are not to be read before
    // that.
    Ui_TerminalMain ui;
    // Every value the slot received, in order, so a test sees repeated calls as well as the last
    // value.
    QList<int> volumes;

public slots:
    // Qt matches this slot by its name alone, as on_, the object name, then the signal. Renaming
    // the slot or the slider still compiles, but the connection is gone and volumes stays empty.
    void on_sliderVolume_valueChanged(int value) { volumes << value; }
};

// Counts strongly red pixels: red above 190 with green and blue both below 60. Grey, white and
// pale edge pixels fail the green and blue limits, so groove, ticks and text in neutral colours
// add nothing.
int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 190 && c.green() < 60 && c.blue() < 60)
                ++count;
        }
    return count;
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
    void treeAndTitle();
    void slotsConnectedByName();
    void valuePosition_data();
    void valuePosition();
    void clickJumps();
    void boostZone();
    void detectorsPassEventsOn();
    void overlaysLetClicksThrough();
    void loadingPictureCentred();
    void unattendedNoticeDrawn();
};

// One row for each key checked. A repeatDelay of 0 means that the key must not repeat while held;
// any other number is the expected delay in milliseconds before the first repeat.
void TestMainForm::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessible");
    QTest::addColumn<int>("repeatDelay");
    // QSize(-1, -1) is invalid to Qt, and buttons() uses that to tell a key of free size from one
    // fixed at 80 by 68.
    const QSize fixed(80, 68), free(-1, -1);
    QTest::newRow("hold") << "btHold" << "toolbar0" << true << fixed << "УДЕРЖ" << "" << 0;
    QTest::newRow("conf") << "btConf" << "toolbar0" << false << fixed << "КОНФ" << "" << 100;
    QTest::newRow("handset") << "btGlobalHandset" << "toolbar0" << true << fixed << ""
                             << "Быстрая телефонная трубка" << 0;
    QTest::newRow("split") << "btSplit" << "toolbar0" << true << fixed << "" << "Режим СПЛИТ" << 0;
    QTest::newRow("radio to tel single") << "btRadioToTelSingle" << "toolbar1" << true << fixed << "Р <> T" << ""
                                         << 0;
    QTest::newRow("retrans") << "btRetrans" << "toolbar1" << false << fixed << "РЕТР" << "" << 50;
    QTest::newRow("lock") << "btLockTerminal" << "toolbar1" << false << fixed << "" << "Блокировка Терминала"
                          << 200;
    QTest::newRow("alarm large") << "btAlarmInLarge" << "toolbar2" << false << free << "ТРЕВОГА" << "" << 0;
    QTest::newRow("vexas") << "btVexas" << "widgetToolbarRight" << false << free << "" << "Выбор РП" << 200;
    QTest::newRow("volume") << "btVolume" << "widgetToolbarRight" << true << fixed << "РАДИО\n0 дБ" << "" << 0;
    QTest::newRow("hang-up") << "btGlobalHangup" << "widgetToolbarRight" << false << fixed << "ОТБОЙ" << "" << 0;
    QTest::newRow("log") << "btLog" << "widgetTools" << true << free << "Протокол" << "" << 0;
    QTest::newRow("login") << "btLogin" << "widgetTools" << false << free << "" << "Смена оператора" << 0;
    QTest::newRow("exit") << "btExit" << "widgetTools" << false << free << "Выход" << "" << 0;
}

// Builds a new form for each row and finds the key by object name at any depth. The parent is then
// compared as well, so a key moved to another toolbar fails even though it is still found.
void TestMainForm::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(bool, checkable);
    QFETCH(QSize, size);
    QFETCH(QString, caption);
    QFETCH(QString, accessible);
    QFETCH(int, repeatDelay);
    FormWindow window;
    window.ui.setupUi(&window);
    auto* b = window.findChild<QPushButton*>(name);
    QVERIFY(b);
    QCOMPARE(b->parentWidget()->objectName(), parentName);
    QCOMPARE(b->isCheckable(), checkable);
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    // A fixed key has equal minimum and maximum sizes, so a layout cannot stretch it. A free key
    // passes when the two differ or when no minimum is set.
    if (size.isValid())
        QVERIFY(b->minimumSize() == size && b->maximumSize() == size);
    else
        QVERIFY(b->minimumSize() != b->maximumSize() || b->minimumSize() == QSize(0, 0));
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->accessibleName(), accessible);
    // The delay is compared only for repeating keys, because Qt keeps a non-zero default delay
    // even when repeating is off.
    QCOMPARE(b->autoRepeat(), repeatDelay > 0);
    if (repeatDelay > 0)
        QCOMPARE(b->autoRepeatDelay(), repeatDelay);
}

// Pins the form's structure and its starting state: the page shown first, the counts, the size
// limits and the slider's range. Adding or removing a key on these toolbars means changing the
// counts here too.
void TestMainForm::treeAndTitle()
{
    FormWindow window;
    window.ui.setupUi(&window);
    QCOMPARE(window.objectName(), QStringLiteral("TerminalMain"));
    QCOMPARE(window.windowTitle(), QStringLiteral("ВЕЛК"));
    QCOMPARE(window.size(), QSize(1146, 903));
    QCOMPARE(window.centralWidget(), window.ui.centralWidget);
    QCOMPARE(window.ui.stackMain->count(), 2);
    QCOMPARE(window.ui.stackMain->currentWidget(), window.ui.pageGui);
    QCOMPARE(window.ui.wToolbars->count(), 3);
    QCOMPARE(window.ui.wToolbars->currentIndex(), 0);
    // findChildren searches at every depth, so keys inside nested containers count towards the 17.
    QCOMPARE(window.ui.toolbar0->findChildren<QPushButton*>().size(), 17);
    QCOMPARE(window.ui.toolbar1->findChildren<QPushButton*>().size(), 17);
    QCOMPARE(window.ui.widgetTools->findChildren<QPushButton*>().size(), 10);
    QCOMPARE(window.ui.widgetToolbarTop->maximumHeight(), 76);
    QCOMPARE(window.ui.widgetToolbarRight->maximumWidth(), 86);
    QCOMPARE(window.ui.btToolbarSwitcher->size(), QSize(70, 70));
    QVERIFY(!window.ui.btToolbarSwitcher->icon().isNull());
    QVERIFY(!window.ui.lPowerStatus->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(window.ui.btNetworkStatus->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(window.ui.sliderVolume->minimum(), -40);
    QCOMPARE(window.ui.sliderVolume->maximum(), 20);
    QCOMPARE(window.ui.sliderVolume->tickPosition(), QSlider::TicksBothSides);
    QCOMPARE(window.ui.label->font().pointSize(), 48);
    QCOMPARE(window.ui.btIndirect->font().pointSize(), 10);
    QVERIFY(window.ui.btIndirect->font().bold());
    QCOMPARE(window.ui.pageLogin->layout(), window.ui.layoutLogin);
    for (QLabel* l : {window.ui.lTerminalName, window.ui.lTerminalNameEx, window.ui.lClockDate, window.ui.lClockTime})
        QVERIFY(l->text().isEmpty());
    // Every icon the form names is built in; the configuration update key names none (it flashes).
    QVERIFY(window.ui.btConfigUpdate->icon().isNull());
    // Walks all push buttons of the window, not just the toolbars. The keys named here and those
    // with a 16 by 16 icon size are passed over; any other key without a picture fails, and the
    // message gives its name.
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->objectName() != QLatin1String("btShortDoc")
            && b->objectName() != QLatin1String("btVolume") && b->objectName() != QLatin1String("btLogin")
            && b != window.ui.btConfigUpdate && b->iconSize() != QSize(16, 16))
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
}

// setValue emits valueChanged only on a real change, so 7 has to differ from the value the form
// starts with. Comparing the whole list also catches a slot connected twice, which would give 7,
// 7.
void TestMainForm::slotsConnectedByName()
{
    FormWindow window;
    window.ui.setupUi(&window);
    window.ui.sliderVolume->setValue(7);
    QCOMPARE(window.volumes, QList<int>{7});
}

void TestMainForm::valuePosition_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");
    // x = h - (h - 40) * (v - min) / (max - min) - 40 / 3, rounded half up, minus 1 (range -40..20).
    QTest::newRow("minimum") << 640 << -40 << 626;  // 640 - 0 - 13.33 = 626.67 -> 627 - 1
    QTest::newRow("maximum") << 640 << 20 << 26;    // 640 - 600 - 13.33 = 26.67 -> 27 - 1
    QTest::newRow("zero") << 640 << 0 << 226;       // 640 - 400 - 13.33 = 226.67 -> 227 - 1
    QTest::newRow("half rounds up") << 100 << -10 << 56; // 100 - 30 - 13.33 = 56.67 -> 57 - 1
}

void TestMainForm::valuePosition()
{
    QFETCH(int, height);
    QFETCH(int, value);
    QFETCH(int, position);
    TextSlider slider(Qt::Vertical);
    slider.setRange(-40, 20);
    slider.resize(80, height);
    // The expected positions are worked out with a handle of 40, so this is checked first: another
    // thickness would shift them all.
    QCOMPARE(slider.handleThickness(), 40);
    QCOMPARE(slider.valuePosition(value), position);
}

// Follows one slider through a series of clicks, each starting from the value the last one left,
// so the order of the steps matters.
void TestMainForm::clickJumps()
{
    TextSlider slider(Qt::Vertical);
    slider.setRange(-40, 20);
    slider.resize(60, 400);
    slider.setValue(-10);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // Near the top a jump would land close to 20, so an unchanged -10 shows that the right button
    // does not move the slider.
    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(30, 2));
    QCOMPARE(slider.value(), -10);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(30, 0));
    QCOMPARE(slider.value(), 20); // max + 1, clamped
    // round(20 - 200 / (400 / 60)) + 1; the handle then sits under the pointer.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(30, 200));
    // 400 pixels over 60 steps is 6.67 pixels a step, so y = 200 is 30 steps below the top: 20 -
    // 30 + 1 = -9. The previous click left the handle at the top, so this one lands clear of it.
    QCOMPARE(slider.value(), -9);
    // 399 / 6.67 is 59.85 steps, and 20 - 59.85 rounds to -40, plus 1 gives -39.
    QCOMPARE(slider.valueAtPosition(QPoint(30, 399)), -39); // min + 1 at the bottom end
    // A press on the handle itself starts a drag and never jumps.
    const int before = slider.value();
    // QSlider's own initStyleOption is protected, so the option is filled in by hand. It must
    // agree with the slider's range, value and direction, or the style would report the handle
    // somewhere else.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Vertical;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = option.sliderValue = slider.value();
    // An upright vertical slider has its maximum at the top, which the style knows as upside down.
    // With false the handle would be looked for at the mirrored height.
    option.upsideDown = true;
    const QPoint handle = slider.style()
                              ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
                              .center();
    QTest::mousePress(&slider, Qt::LeftButton, {}, handle);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, handle);
    QCOMPARE(slider.value(), before);
}

// Red appears at 15 and not at 0, so the zone begins somewhere between them; the exact limit is
// not pinned here. grab() paints the slider without showing it.
void TestMainForm::boostZone()
{
    TextSlider slider(Qt::Vertical);
    slider.setRange(-40, 20);
    slider.setTickPosition(QSlider::TicksBothSides);
    slider.resize(60, 400);
    slider.setValue(0);
    QCOMPARE(redPixels(slider.grab().toImage()), 0);
    slider.setValue(15);
    const int red = redPixels(slider.grab().toImage());
    QVERIFY2(red > 50, qPrintable(QString::number(red)));
    // The value is still 15, so the red can only have gone because the slider is disabled.
    slider.setEnabled(false);
    QCOMPARE(redPixels(slider.grab().toImage()), 0);
}

// Qt calls the filter installed last first, and one that returns true stops the rest. The show
// detector, installed first, therefore hears an event only if the pinch and hide detectors both
// let it through.
void TestMainForm::detectorsPassEventsOn()
{
    QWidget widget;
    ShowEventDetector show;
    HideEventDetector hide;
    PinchGestureDetector pinch;
    widget.installEventFilter(&show);
    widget.installEventFilter(&hide);
    widget.installEventFilter(&pinch);
    QSignalSpy shown(&show, &ShowEventDetector::showEventDetected);
    QSignalSpy hidden(&hide, &HideEventDetector::hideEventDetected);
    // Two rounds show that the detectors report every time and not just on the first event.
    for (int i = 0; i < 2; ++i) {
        widget.show();
        QVERIFY(widget.isVisible());
        widget.hide();
        QVERIFY(!widget.isVisible());
    }
    QCOMPARE(shown.count(), 2);
    QCOMPARE(hidden.count(), 2);
    QCOMPARE(shown.at(0).at(0).value<QObject*>(), &widget);

    QSignalSpy gestures(&pinch, &PinchGestureDetector::gestureDetected);
    // The gesture event is built by hand and given straight to the filter, so no touch device or
    // gesture recognition is involved.
    QPinchGesture gesture;
    QGestureEvent withPinch({&gesture});
    // False means not consumed: the detector reports the pinch, yet the event would still go on to
    // the widget.
    QVERIFY(!pinch.eventFilter(&widget, &withPinch));
    QCOMPARE(gestures.count(), 1);
    QCOMPARE(gestures.at(0).at(0).value<Qt::GestureState>(), gesture.state());
    // A gesture event without a pinch must add no signal, so the count stays at 1.
    QTapGesture tap;
    QGestureEvent withTap({&tap});
    QVERIFY(!pinch.eventFilter(&widget, &withTap));
    QCOMPARE(gestures.count(), 1);
}

void TestMainForm::overlaysLetClicksThrough()
{
    QWidget window;
    window.resize(400, 300);
    auto* below = new QPushButton(QStringLiteral("below"), &window);
    below->setGeometry(150, 120, 100, 60);
    auto* loading = new LoadingOverlay(QString(), Qt::green, QStringLiteral(":/images/loading.png"), &window);
    auto* unattended = new UnattendedOverlay(QStringLiteral("РАБОЧЕЕ\n\nМЕСТО\n\nОСТАВЛЕНО"), Qt::red, &window);
    // The two overlays have different pointer types, and a braced list in a loop needs a single
    // one, hence the casts to QWidget.
    for (QWidget* overlay : {static_cast<QWidget*>(loading), static_cast<QWidget*>(unattended)}) {
        overlay->setGeometry(window.rect());
        overlay->show();
        // Raised above the button, so that the button can be found only if both overlays let the
        // mouse through.
        overlay->raise();
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // childAt skips widgets that are transparent for mouse events. The point (200, 150) lies in
    // the button, which starts at (150, 120), and is (50, 30) in its own coordinates, as used for
    // the click below.
    QCOMPARE(window.childAt(200, 150), below);
    QSignalSpy clicked(below, &QPushButton::clicked);
    QTest::mouseClick(window.childAt(200, 150), Qt::LeftButton, {}, QPoint(50, 30));
    QCOMPARE(clicked.count(), 1);
}

void TestMainForm::loadingPictureCentred()
{
    LoadingOverlay overlay(QString(), Qt::green, QStringLiteral(":/images/loading.png"), nullptr);
    // This is the overlay's own size field, a number, which hides QWidget::size().
    QCOMPARE(overlay.size, 128);
    QVERIFY(overlay.text.isEmpty());
    // Painted content: only the picture, in a square of its width around the centre.
    auto paintedBox = [&overlay](QSize size) {
        overlay.resize(size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves the widget's background out, so pixels
        // that nothing painted stay transparent and do not widen the box.
        overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // The same overlay is resized from one size to the next, so the picture has to be placed anew
    // and not stay where it first was.
    for (const QSize size : {QSize(400, 300), QSize(900, 500)}) {
        const QRect box = paintedBox(size);
        // Checked first because an empty box would meet the 128 pixel limit below without any
        // picture being drawn.
        QVERIFY(!box.isEmpty());
        QVERIFY2(QRect(QPoint(0, 0), size).center().x() - box.center().x() <= 2
                     && qAbs(QRect(QPoint(0, 0), size).center().y() - box.center().y()) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(box.center().x()).arg(box.center().y())));
        QVERIFY(box.width() <= 128 && box.height() <= 128);
    }
}

void TestMainForm::unattendedNoticeDrawn()
{
    UnattendedOverlay overlay(QStringLiteral("РАБОЧЕЕ\n\nМЕСТО\n\nОСТАВЛЕНО"), Qt::red, nullptr);
    overlay.resize(1000, 700);
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int reddish = 0, whitish = 0;
    // Every second pixel each way is enough: 500 by 350 samples, 175000 in all, against limits of
    // 1000 and 100.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            // The image starts black, so a translucent red counts too: at 40 percent it gives 102,
            // just over the limit. A pixel is counted once, as reddish or as whitish, since green
            // below 40 rules out the second case.
            if (c.red() > 100 && c.green() < 40)
                ++reddish;
            else if (c.red() > 100 && c.green() > 100 && c.blue() > 100)
                ++whitish;
        }
    QVERIFY2(reddish > 1000 && whitish > 100, qPrintable(QStringLiteral("%1 %2").arg(reddish).arg(whitish)));
}

// A QApplication must exist before the call, since the tests create widgets and qExec does not
// make one. The result is 0 when every test passed.
int runMainFormTests(int argc, char** argv)
{
    TestMainForm t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mainform.moc"
