// The conference window on a small screen (1024 x 1024 under Xvfb), shown as the program shows
// it, in the grey theme: it fits with its title bar, the queue and the conference buttons are
// readable from the rendered pixels. Screenshots go to ZEDI_SCREENSHOT_DIR for review.

#include "conferencefixture.h"
#include "testsupport/testmain.h"
#include "core/terminalstartup.h"
#include "mainwindow/confermainform.h"
#include "testsupport/textcontrast.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

class TestConferenceScreen : public QObject, public ConferenceFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QVERIFY(SetUp()); }
    void cleanup()
    {
        TearDown();
        qApp->setStyleSheet(QString());
    }
    void fitsSmallScreenAndReadable();

private:
    QImage Shot(const QString& name);
};

void TestConferenceScreen::initTestCase()
{
    initTerminalResources();
}

QImage TestConferenceScreen::Shot(const QString& name)
{
    QApplication::processEvents();
    const QImage image = m_window->grab().toImage();
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        image.save(shots + QLatin1Char('/') + name);
    }
    return image;
}

void TestConferenceScreen::fitsSmallScreenAndReadable()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || screen->size() != QSize(1024, 1024))
        QSKIP("needs the 1024 x 1024 Xvfb screen of the test's CTest entry");
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(Open());
    showPanelWindow(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTest::qWait(200);
    const QRect area = screen->availableGeometry();
    QMargins frame = m_window->windowHandle()->frameMargins();
    if (frame.top() == 0)
        frame.setTop(m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_window));
    const QRect outer = m_window->geometry().marginsAdded(frame);
    QVERIFY2(area.contains(outer), qPrintable(QStringLiteral("window with title %1,%2 %3x%4 on %5x%6")
                                                  .arg(outer.x()).arg(outer.y()).arg(outer.width())
                                                  .arg(outer.height()).arg(area.width()).arg(area.height())));
    QImage image = Shot(QStringLiteral("conference-1024.png"));

    // The empty queue: its text on the window's own background.
    Ui_ConferMain* ui = m_window->conferForm();
    QVERIFY(ui->lQueueEmpty->isVisible());
    const QRect label(ui->lQueueEmpty->mapTo(m_window, QPoint(0, 0)), ui->lQueueEmpty->size());
    QColor text, back;
    double ratio = textContrast(image, label, &text, &back);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2, %3:1").arg(text.name(), back.name()).arg(ratio, 0, 'f', 2)));
    // No box of its own: the same colour as the window around the work panel.
    const QColor window = image.pixelColor(ui->pWorks->mapTo(m_window, QPoint(ui->pWorks->width() / 2, -1)));
    QCOMPARE(back.name(), window.name());

    // The create button checked: green, and its cross still stands out from it.
    QTest::mouseClick(ui->btConfCreate, Qt::LeftButton);
    QVERIFY(ui->btConfCreate->isChecked());
    image = Shot(QStringLiteral("conference-1024-create.png"));
    const QSize icon = ui->btConfCreate->iconSize();
    const QRect iconArea(ui->btConfCreate->mapTo(m_window, QPoint((ui->btConfCreate->width() - icon.width()) / 2,
                                                                   (ui->btConfCreate->height() - icon.height()) / 2)),
                         icon);
    ratio = textContrast(image, iconArea, &text, &back);
    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 on %2, %3:1").arg(text.name(), back.name()).arg(ratio, 0, 'f', 2)));
}

ZEDI_TEST_MAIN(TestConferenceScreen)
#include "tst_conferencescreen.moc"
