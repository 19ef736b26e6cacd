// Pictures and texts of the terminal window as the operator sees them in each theme: the dial pad,
// the queue, the volume scale and the login page are read from the rendered pixels (text against
// background at least 4.5:1), the window title and the log window carry no debug noise.
// Screenshots go to ZEDI_SCREENSHOT_DIR for review.

#include "channel/terminalchannel.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "dialer/dialer.h"
#include "dialogs/logwindow.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/operativesetup.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatorlogindialog.h"
#include "operators/operatormanager.h"
#include "panelforms.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/textcontrast.h"
#include "widgets/textslider.h"
#include "zurvbutton.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

using namespace P1Protocol;
using namespace PanelForms;

namespace {

// The same panel serves every test here; start() combines it with the sections that the test asks
// for.
const QByteArray panel = tabs("tabs", {{"Phone", callButton("c1", "Director", 10, 10) + callButton("c2", "Fire", 170, 10)}});

const double minimumContrast = 4.5;

// Gives the rectangle of w in the coordinates of top, which are also the pixel coordinates of a
// picture that shot() takes of top at a device pixel ratio of 1. The inset cuts the same margin
// off all four sides to keep frames out of the measurement: a 60x40 widget at (100, 50) with inset
// 4 gives 52x32 at (104, 54).
QRect areaIn(QWidget* top, QWidget* w, int inset = 0)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size()).adjusted(inset, inset, -inset, -inset);
}

} // namespace

// QTest calls init() and cleanup() around each data row, so every theme gets its own directory,
// peer and window. A test calls start() first, since m_window is null until then.
class TestLegibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialPadAndQueue_data();
    void dialPadAndQueue();
    void volumeScale_data();
    void volumeScale();
    void networkIndicator();
    void loginPage_data();
    void loginPage();
    void titleAndLogWindow();

private:
    bool start(const Sections& sections, const QString& theme);
    QImage shot(QWidget* w, const QString& name);
    void themes();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<P1ScriptedPeer> m_peer;
    // Guarded pointer: it turns null when the window is deleted, so cleanup() can delete it even
    // if start() never got as far as creating one.
    QPointer<TerminalMain> m_window;
    QString m_shots;
};

void TestLegibility::initTestCase()
{
    initTerminalResources();
    // A known title that titleAndLogWindow() later compares with the window's title.
    applicationTitle = QStringLiteral("ЗУРВ ВЕЛК");
    m_shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!m_shots.isEmpty())
        QDir().mkpath(m_shots);
}

// Prepares what the window needs before it is created: empty configuration directories and a
// listening peer whose address goes into the settings file. The peer has to listen before its
// address is written. The local QSettings object writes its values to the file when it is
// destroyed at the end of this function, so they are on disk before start() runs.
void TestLegibility::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkpath(QStringLiteral("config"));
    fillGlobalPaths(m_dir->path() + QStringLiteral("/config/"), QStringLiteral("terminal-gui"));
    COperativeSetup::directoryOverride = m_dir->path() + QStringLiteral("/config");
    m_peer = std::make_unique<P1ScriptedPeer>();
    QVERIFY(m_peer->Listen());
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setValue(QStringLiteral("MAIN/ServerAddress"), m_peer->Address());
    settings.setValue(QStringLiteral("Misc/FullscreenOn"), false);
}

// The window goes first, while the peer and the directory it was set up with still exist. The
// style sheet belongs to the whole application and would otherwise carry over into the next row.
void TestLegibility::cleanup()
{
    delete m_window;
    qApp->setStyleSheet(QString());
    m_peer.reset();
    m_dir.reset();
}

// The rows shared by the tests that run once per theme. The grey theme is the empty string, which
// the tests also use to leave the suffix off its screenshot names.
void TestLegibility::themes()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("grey") << QString();
    QTest::newRow("green") << QStringLiteral("green");
    QTest::newRow("quorvel") << QStringLiteral("quorvel");
}

// Brings up a window in the given theme, connected to the peer. The style sheet and the form are
// set before the window exists, so it is built with both in place. It returns false instead of
// using QVERIFY, which cannot leave a function that returns a value; callers wrap the call in
// QVERIFY themselves.
bool TestLegibility::start(const Sections& sections, const QString& theme)
{
    qApp->setStyleSheet(themeStyleSheet(theme));
    m_peer->SetForm(plainForm(panel, sections));
    m_window = new TerminalMain;
#ifdef ZEDI_WIDGET_PLUGIN_DIR
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
#endif
    if (m_peer->WaitFor(P1_PING, TestSupport::EventWaitMs) < 0)
        return false;
    // The ping shows that the connection is up, the request that the window has asked for its
    // configuration. Both must have happened before the window is shown and measured.
    if (!QTest::qWaitFor([&] { return m_peer->ConfigurationRequested(); }, TestSupport::ProgramStartMs))
        return false;
    // A fixed size keeps the layout, and with it the measured areas, the same from theme to theme.
    m_window->resize(1280, 1024);
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window);
}

// Pending events are handled first so that outstanding layout and style changes are in the
// picture. The image is returned whether or not it is saved. Names must differ between themes, or
// a later row overwrites the file of an earlier one.
QImage TestLegibility::shot(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    if (!m_shots.isEmpty())
        image.save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

void TestLegibility::dialPadAndQueue_data()
{
    themes();
}

// The dial pad's digits and the queue's texts, in the dialer the toolbar opens.
void TestLegibility::dialPadAndQueue()
{
    QFETCH(QString, theme);
    const QString suffix = theme.isEmpty() ? QString() : QLatin1Char('-') + theme;
    QVERIFY(start({{"toolbar", "btDialer=2|btIndirect=2"}, {"indirectchannels", "60"}}, theme));
    Dialer* dialer = m_window->dialer();
    QVERIFY(dialer);
    dialer->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialer));
    QTest::mouseClick(dialer->findChild<QPushButton*>(QStringLiteral("btOpenDialer")), Qt::LeftButton);
    QImage image = shot(dialer, QStringLiteral("legibility-dialpad") + suffix);
    for (const char* name : {"bt1", "bt2", "bt3", "bt4", "bt5", "bt6", "bt7", "bt8", "bt9", "bt0"}) {
        auto* key = dialer->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(key && key->isVisible(), name);
        QColor text, back;
        // The inset of 4 pixels leaves the key's frame out, so that it is not taken for text or
        // background. The two colours come back through the pointers and go into the failure
        // message.
        const double ratio = textContrast(image, areaIn(dialer, key, 4), &text, &back);
        QVERIFY2(ratio >= minimumContrast, qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                                          .arg(QLatin1String(name), text.name(), back.name())
                                                          .arg(ratio, 0, 'f', 2)));
    }

    // The call key while there is nothing to call: grey, not the green receiver of a ready key.
    const auto greenPixels = [dialer](const QImage& picture) {
        const QRect r = areaIn(dialer, dialer->dialButton(), 2);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A pixel counts as green when that channel leads both others by more than 60:
                // (40, 160, 60) counts, while a grey has equal channels and never does.
                n += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
            }
        return n;
    };
    QVERIFY(!dialer->dialButton()->isEnabled());
    QCOMPARE(greenPixels(image), 0);

    // The empty queue lies on the dialog's own background and says so readably.
    QTest::mouseClick(dialer->findChild<QPushButton*>(QStringLiteral("btOpenQueue")), Qt::LeftButton);
    image = shot(dialer, QStringLiteral("legibility-queue-empty") + suffix);
    auto* empty = dialer->findChild<QLabel*>(QStringLiteral("lQueueEmpty"));
    QVERIFY(empty && empty->isVisible());
    QColor text, back;
    double ratio = textContrast(image, areaIn(dialer, empty), &text, &back);
    QVERIFY2(ratio >= minimumContrast,
             qPrintable(QStringLiteral("%1 on %2, %3:1").arg(text.name(), back.name()).arg(ratio, 0, 'f', 2)));
    auto* area = dialer->findChild<QScrollArea*>(QStringLiteral("queueScrollArea"));
    // Samples the background two pixels inside the scroll area's corner, clear of its edge. The
    // comparison below uses colour names, which leave alpha out.
    const QColor dialog = image.pixelColor(areaIn(dialer, area).topLeft() + QPoint(2, 2));
    QCOMPARE(back.name(), dialog.name());

    // A waiting call: the window puts its button in the queue and the caller on the toolbar's
    // indirect-call button.
    TerminalChannelManager* manager = m_window->channelManager();
    // No call arrives over the connection: the test builds the channel, enters it in the manager's
    // map and emits incomingCall itself, so what follows depends on the slots connected to that
    // signal.
    auto* incoming = new TerminalChannel(nullptr, 0, CT_SIP, manager, 0);
    incoming->isSessionChannel = true;
    incoming->lastStatus.caller = "sip:5060@127.0.0.1:5060";
    manager->channels.insert(970, incoming);
    emit manager->incomingCall(incoming);
    QTRY_COMPARE(dialer->queueEntryCount(), 1);
    image = shot(dialer, QStringLiteral("legibility-queue-call") + suffix);
    auto* call = area->widget()->findChild<ZURVButton*>();
    QVERIFY(call && call->isVisible());
    ratio = textContrast(image, areaIn(dialer, call, 6), &text, &back);
    QVERIFY2(ratio >= minimumContrast,
             qPrintable(QStringLiteral("%1 on %2, %3:1").arg(text.name(), back.name()).arg(ratio, 0, 'f', 2)));

    Ui_TerminalMain* ui = m_window->form();
    auto* caller = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indAddr"));
    QVERIFY(caller);
    QTRY_VERIFY(!caller->text().isEmpty());
    // The indirect-call button may lie on a toolbar page that is not current. Its page is brought
    // to the front so that the button is laid out and visible in the screenshot.
    for (int i = 0; i < ui->wToolbars->count(); ++i)
        if (ui->wToolbars->widget(i)->isAncestorOf(ui->btIndirect))
            ui->wToolbars->setCurrentIndex(i);
    image = shot(m_window, QStringLiteral("legibility-indirect-button") + suffix);
    // The whole name fits its label, and the label keeps clear of the button's icon.
    const QRect label = caller->geometry();
    QVERIFY2(caller->fontMetrics().horizontalAdvance(caller->text()) <= caller->contentsRect().width(),
             qPrintable(caller->text()));
    QVERIFY(ui->btIndirect->rect().contains(label));
    // The push button draws its icon in its middle.
    const QSize icon = ui->btIndirect->iconSize();
    // Works out the centred icon position: a 32x32 icon on a 100x80 button starts at (34, 24). The
    // label must not touch this rectangle.
    const QRect iconRect(QPoint((ui->btIndirect->width() - icon.width()) / 2, (ui->btIndirect->height() - icon.height()) / 2),
                         icon);
    QVERIFY2(!label.intersects(iconRect), qPrintable(QStringLiteral("label %1,%2 %3x%4")
                                                         .arg(label.x()).arg(label.y())
                                                         .arg(label.width()).arg(label.height())));
}

void TestLegibility::volumeScale_data()
{
    themes();
}

// The volume slider's numbers and its "РАДИО"/"ГГС" letters.
void TestLegibility::volumeScale()
{
    QFETCH(QString, theme);
    QVERIFY(start({{"toolbar", "btVolume=2"}}, theme));
    TextSlider* slider = m_window->form()->sliderVolume;
    QVERIFY(slider->isVisible());
    slider->setText(QStringLiteral("РАДИО"));
    const QImage image = shot(m_window, QStringLiteral("legibility-volume") + (theme.isEmpty() ? QString() : QLatin1Char('-') + theme));
    const QRect whole = areaIn(m_window, slider);
    // The strip width is worked out here from a 12 pixel bold font and the text "-8" plus 2
    // pixels; it is not asked of the slider.
    QFont font = slider->font();
    font.setPixelSize(12);
    font.setBold(true);
    const int column = QFontMetrics(font).horizontalAdvance(QStringLiteral("-8")) + 2;
    // One strip along each edge, measured separately so that good contrast on one side cannot hide
    // poor contrast on the other. QRect::right() is the last pixel inside, so with a width of 100
    // and a column of 20 the right strip covers pixels 79 to 98.
    for (const QRect& strip : {QRect(whole.left(), whole.top(), column, whole.height()),
                               QRect(whole.right() - column, whole.top(), column, whole.height())}) {
        QColor text, back;
        const double ratio = textContrast(image, strip, &text, &back);
        QVERIFY2(ratio >= minimumContrast,
                 qPrintable(QStringLiteral("%1 on %2, %3:1").arg(text.name(), back.name()).arg(ratio, 0, 'f', 2)));
    }
}

// The network indicator: one picture per interface, green for a link, red without one.
void TestLegibility::networkIndicator()
{
    QVERIFY(start({}, QString()));
    // Builds the status message as the peer sends it, serialized to bytes for Inject().
    const auto network = [](const QByteArray& name, const QByteArray& mac, quint8 flags) {
        P1MSGNetworkStatus rec;
        rec.head.cid = 78;
        rec.name = name;
        rec.hwAddress = mac;
        rec.flags = flags;
        QByteArray packet;
        rec.Write(packet);
        return packet;
    };
    QToolButton* button = m_window->form()->btNetworkStatus;
    // The interface's picture, up and then down.
    for (const quint8 flags : {quint8(3), quint8(0)}) {
        const bool up = flags == 3;
        QVERIFY(m_peer->Inject(network("eth0", "aa:bb", flags)));
        QLabel* label = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            // Cleared on every attempt, because the search is repeated while events are handled
            // and a label found earlier may no longer match.
            label = nullptr;
            for (QLabel* l : button->findChildren<QLabel*>())
                if (l->property("net_indicator").toBool()
                    && l->property("net_status").toString() == QLatin1String(up ? "on" : "off"))
                    label = l;
            return label != nullptr;
        }, TestSupport::EventWaitMs));
        const QImage image = shot(m_window, QStringLiteral("legibility-network-%1").arg(up ? "on" : "off"));
        const QRect r = areaIn(m_window, label);
        int green = 0, red = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Blue only has to trail by more than 40 here, so that a bluish green still
                // counts: (30, 150, 100) passes, but would not with a margin of 60. Red below
                // keeps 60 on both sides.
                green += c.green() > c.red() + 60 && c.green() > c.blue() + 40;
                red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        // More than 40 pixels of the expected colour are needed, and not one of the other, so a
        // picture mixing both states fails.
        QVERIFY2(up ? green > 40 && red == 0 : red > 40 && green == 0,
                 qPrintable(QStringLiteral("%1: %2 green, %3 red").arg(up ? "on" : "off").arg(green).arg(red)));
    }
}

void TestLegibility::loginPage_data()
{
    themes();
}

// The operator login page: both fields readable, and the marked field follows the keys.
void TestLegibility::loginPage()
{
    QFETCH(QString, theme);
    // The operator record carries the digest of the password and not the password itself, so it is
    // computed with the program's own function.
    const QByteArray digest = OperatorManager::passwordDigest(QStringLiteral("ab1")).toLatin1();
    QVERIFY(start({{"toolbar", "btLogin=2"}, {"opers", "7|Смирнов|smirnov|" + digest + "|3"}}, theme));
    Ui_TerminalMain* ui = m_window->form();
    QTRY_COMPARE(ui->stackMain->currentWidget(), ui->pageLogin);
    auto* dialog = m_window->findChild<OperatorLoginDialog*>();
    QVERIFY(dialog);
    auto* login = dialog->findChild<QLineEdit*>(QStringLiteral("edLogin"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("edPwd"));
    QVERIFY(login && password);
    // Clicks the on-screen key whose kbkey property equals the code. Hidden buttons with the same
    // code are passed over, and buttons without the property read as 0, which none of the codes
    // used here equals. QFAIL leaves only this lambda: the failure is recorded, but the test
    // carries on.
    const auto press = [&](int code) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->property("kbkey").toInt() == code && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no key %1").arg(code)));
    };
    for (int code : {Qt::Key_S, Qt::Key_M, Qt::Key_I})
        press(code);
    QVERIFY(!login->text().isEmpty());
    QVERIFY(login->property("active").toBool());
    // Enter moves the mark and the keyboard focus from the login to the password field. The
    // lengths checked further down, 3 and 2, prove that the later keys went to the password and
    // left the login as it was.
    press(Qt::Key_Enter);
    QVERIFY(password->property("active").toBool());
    QVERIFY(!login->property("active").toBool());
    QVERIFY(password->hasFocus());
    for (int code : {Qt::Key_A, Qt::Key_B})
        press(code);
    QCOMPARE(password->text().size(), 2);
    QCOMPARE(login->text().size(), 3);
    // Taken while the password field is marked and the login field is not, so one picture covers
    // both looks of a field.
    const QImage image = shot(m_window, QStringLiteral("legibility-login") + (theme.isEmpty() ? QString() : QLatin1Char('-') + theme));
    // The emblem fills the left half.
    bool picture = false;
    // Any visible label that holds a pixmap satisfies this; its position is not measured.
    for (QLabel* l : dialog->findChildren<QLabel*>())
        picture = picture || (!l->pixmap(Qt::ReturnByValue).isNull() && l->isVisible());
    QVERIFY(picture);
    for (QWidget* field : {static_cast<QWidget*>(login), static_cast<QWidget*>(password)}) {
        QColor text, back;
        const double ratio = textContrast(image, areaIn(m_window, field, 4), &text, &back);
        QVERIFY2(ratio >= minimumContrast, qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                                          .arg(field->objectName(), text.name(), back.name())
                                                          .arg(ratio, 0, 'f', 2)));
    }
}

// No window and panel sizes in the title unless asked for; one time stamp per log line.
void TestLegibility::titleAndLogWindow()
{
    QVERIFY(start({}, QString()));
    // Differs from the 1280x1024 set in start(), so that a title showing sizes would have had a
    // resize to report.
    m_window->resize(1100, 900);
    QApplication::processEvents();
    QCOMPARE(m_window->windowTitle(), applicationTitle);
    LogWindow* log = m_window->logWindow();
    QVERIFY(log);
    log->show();
    QVERIFY(QTest::qWaitForWindowExposed(log));
    m_window->writeLog(QStringLiteral("CHECK line"), 1);
    auto* view = log->findChild<QPlainTextEdit*>(QStringLiteral("edLog"));
    QVERIFY(view);
    // Stays empty if the log has no such line; the count below is then 0 and the test fails.
    QString line;
    for (const QString& l : view->toPlainText().split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("CHECK line")))
            line = l;
    // Matches a time with milliseconds such as 12:34:56.789. Requiring exactly one match catches a
    // missing stamp as well as a doubled one.
    static const QRegularExpression stamp(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d"));
    QCOMPARE(line.count(stamp), 1);
}

ZEDI_TEST_MAIN(TestLegibility)
#include "tst_legibility.moc"
