// Screenshots of the main states for review: the about dialog with branding on and off,
// the log window with highlighted lines, the switch on, off and disabled.

#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "gui/aboutdialog.h"
#include "dialogs/logwindow.h"
#include "mainwindow/terminalmainform.h"
#include "widgets/textslider.h"
#include "ui_aboutdialog.h"
#include "widgets/switchbutton.h"

#include <QtTest>
#include "testsupport/testmain.h"
#include <QDir>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>

// Renders the about box, the log window, a row of switches and the main form with fixed content
// and writes each as a PNG. initTestCase chooses the folder and sets the global title and style
// sheet before the cases run. Each case builds its widgets, shows them and hands them to save,
// which grabs the picture. The pictures are not compared with anything.
class TestScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aboutDialog_data();
    void aboutDialog();
    void logWindow();
    void switches();
    void mainForm();

private:
    void save(QWidget* w, const QString& name);
    QDir m_dir;
};

void TestScreenshots::initTestCase()
{
    QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath("screenshots");
    QDir().mkpath(dir);
    m_dir = QDir(dir);
    applicationTitle = QStringLiteral("ЗУРВ ВЕЛК");
    qApp->setStyleSheet(themeStyleSheet(QString()));
}

// The widget must already be shown, or the wait for exposure fails. A failed check returns from
// save alone: the failure is recorded, but the calling case goes on.
void TestScreenshots::save(QWidget* w, const QString& name)
{
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(100);
    const QPixmap shot = w->grab();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(m_dir.filePath(name + ".png")));
}

void TestScreenshots::aboutDialog_data()
{
    QTest::addColumn<bool>("branding");
    QTest::newRow("branding on") << true;
    QTest::newRow("branding off") << false;
}

void TestScreenshots::aboutDialog()
{
    QFETCH(bool, branding);
    // The switch is static, so it is set before the dialog is built, and a full run leaves it off.
    AboutDialog::setShowBranding(branding);
    AboutDialog dialog;
    dialog.show();
    save(&dialog, branding ? "about_branding_on" : "about_branding_off");
    if (branding) {
        dialog.form()->tabsInfo->setCurrentIndex(1);
        save(&dialog, "about_modules");
        // The same box in the control GUI, named by its title.
        dialog.hide();
        // The title is global, so it is kept and put back after the shot. A failure inside save
        // does not skip that.
        const QString title = applicationTitle;
        applicationTitle = QStringLiteral("ЗУРВ RAVA");
        dialog.show();
        save(&dialog, "about_control");
        applicationTitle = title;
    }
}

void TestScreenshots::logWindow()
{
    LogWindow w;
    const QStringList lines{
        "CMD: SA ses=12 ch=3 rc=16",
        "< P1: P1SessionStatus s=12 ch=3 sig=Up(2)",
        "GUI: call to sip:100@10.0.0.21:5060 FAILED with error 503",
        "CONF: operator \"Иванов\" logged in",
        "DBG: applyRadioFlags(ch=7) yacp link up",
        "RADIO_INFO frq=118.100 sql=1",
    };
    for (const QString& line : lines)
        w.appendLogLine(line);
    // Set when six lines are already in and before the seventh, which contains neither CMD nor
    // GUI.
    w.setFilterText("CMD|GUI");
    w.appendLogLine("STANDBY_INFO dropped by the filter");
    w.show();
    QTest::qWait(400);
    save(&w, "log_window");
}

void TestScreenshots::switches()
{
    QWidget panel;
    panel.setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(&panel);
    auto* off = new SwitchButton(&panel, "ВКЛ", "ВЫКЛ", 1);
    auto* on = new SwitchButton(&panel, "ВКЛ", "ВЫКЛ", 1);
    auto* disabled = new SwitchButton(&panel, "ВКЛ", "ВЫКЛ", 1);
    auto* square = new SwitchButton(&panel, "ВКЛ", "ВЫКЛ", 0);
    on->setValue(true);
    disabled->setSwitchEnabled(false);
    square->setValue(true);
    for (SwitchButton* s : {off, on, disabled, square}) {
        s->setFixedSize(120, 32);
        layout->addWidget(s);
    }
    panel.setObjectName("panel");
    // The selector names the panel, so the white background does not spread to the switches inside
    // it.
    panel.setStyleSheet("#panel { background: white; }");
    panel.show();
    save(&panel, "switch_states");
}

ZEDI_TEST_MAIN(TestScreenshots)
void TestScreenshots::mainForm()
{
    QMainWindow window;
    Ui_TerminalMain ui;
    ui.setupUi(&window);
    // The main window shows the tools as a window of their own.
    ui.widgetTools->setParent(nullptr);
    ui.sliderVolume->setValue(6);
    // A position's toolbar shows the buttons its configuration names, as many as fit.
    for (QWidget* page : {ui.toolbar0, ui.toolbar1}) {
        const QList<QPushButton*> buttons = page->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        // The first eleven direct child buttons stay, indexes 0 to 10. A page with 14 buttons
        // loses 11, 12 and 13; one with eleven or fewer loses none.
        for (int i = 11; i < buttons.size(); ++i)
            buttons.at(i)->hide();
    }
    window.show();
    save(&window, "main_form_toolbar0");
    ui.wToolbars->setCurrentIndex(1);
    save(&window, "main_form_toolbar1");
    ui.wToolbars->setCurrentIndex(2);
    save(&window, "main_form_toolbar2");
    ui.widgetTools->show();
    save(ui.widgetTools, "main_form_tools");
    // Without a parent the tools widget is no longer deleted along with the window, so it is
    // deleted by hand.
    delete ui.widgetTools;
}

#include "tst_screenshots.moc"
