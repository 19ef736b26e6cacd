// The main window's form, the telephone dialogs (dialer, DTMF pad, PTT panel, intercept list)
// and the main window as its constructor leaves it, checked row by row against the tables in
// forms/mainwindow; what a table cannot say is checked here by hand.
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include "dialer/dialer.h"
#include "dialer/dialerdtmf.h"
#include "dialer/interceptlist.h"
#include "dialer/pttpanel.h"
#include "dialogs/logwindow.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "managertestbase.h"
#include "panelforms.h"
#include "testsupport/eventwait.h"
#include "widgets/loadingoverlay.h"
#include "widgets/textslider.h"
#include "widgets/unattendedoverlay.h"
#include "windowtestfolder.h"
#include "zurvbutton.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace formsmainwindow {

// The radio's key has an unusual font, 15 points and italic, so that pttButtonForm can tell a
// copied font from a default one.
const char* const panel = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="radio1">
   <property name="buttonID"><string>radio1</string></property>
   <property name="text"><string>R1</string></property>
   <property name="font"><font><pointsize>15</pointsize><italic>true</italic></font></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>
 </customwidgets>
</ui>)";

// The main window's form on a plain window, kept with it.
class FormWindow : public QMainWindow
{
public:
    // The class has no Q_OBJECT, so qobject_cast cannot tell it from a plain QMainWindow;
    // mainFormBeyondTable uses static_cast and relies on the name Ui_TerminalMain being registered
    // with this type.
    FormWindow() { ui.setupUi(this); }
    Ui_TerminalMain ui;
};

// Why the layout item is not a spacer of that size and those policies, or an empty text.
QString spacerMismatch(QLayoutItem* item, QSize size, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    // A null item is reported like an item of another kind, so callers can pass itemAt() or
    // itemAtPosition() straight in, even for an empty layout or an empty cell.
    QSpacerItem* spacer = item ? item->spacerItem() : nullptr;
    if (!spacer)
        return QStringLiteral("no spacer");
    const QSizePolicy p = spacer->sizePolicy();
    // The policies are printed as Qt's enum numbers, for example 7 for Expanding, 1 for Minimum
    // and 0 for Fixed. A 1 x 1 spacer that expands only sideways reads "spacer 1 x 1, policies 7,
    // 0".
    if (spacer->sizeHint() != size || p.horizontalPolicy() != horizontal || p.verticalPolicy() != vertical)
        return QStringLiteral("spacer %1 x %2, policies %3, %4")
            .arg(spacer->sizeHint().width())
            .arg(spacer->sizeHint().height())
            .arg(int(p.horizontalPolicy()))
            .arg(int(p.verticalPolicy()));
    return QString();
}

} // namespace formsmainwindow

// Two setups live side by side: the dialogs are built over the base class's rig, while the main
// window runs against a scripted server and a scratch folder of its own. Most checks take their
// form from m_forms by name; those that would change a dialog's state build a separate one.
class TestFormsMainwindow : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void dialerBeyondTable();
    void dialerShownAndEmbedded();
    void mainFormBeyondTable();
    void interceptListBeyondTable();
    void mainWindowBeyondTable();
    void toolDialogs_data();
    void toolDialogs();
    void pttButtonForm();
    void noKeyboardFocus_data();
    void noKeyboardFocus();

private:
    // The main window's own scratch folder and server; the window is built as the program builds it.
    QWidget* startWindow();
    // The folder and the server are filled in by startWindow() and must outlive the window.
    // cleanupTestCase keeps that order by hand, and the declaration order keeps it too, since
    // m_forms, declared last, is destroyed first.
    std::unique_ptr<QTemporaryDir> m_windowDir;
    std::unique_ptr<P1ScriptedPeer> m_windowPeer;
    FormTable::Forms m_forms;
};

QWidget* TestFormsMainwindow::startWindow()
{
    // The QVERIFY macros return without a value and cannot be used in a function that returns a
    // widget, so a failed preparation ends the whole program through qFatal.
    if (!PrepareWindowTest(m_windowDir, m_windowPeer))
        qFatal("no scratch folder or server for the main window");
    // The server gets its panel before the window exists, so the form is ready whenever the window
    // asks for it. Its single key, c1, is the sign that the wait below looks for.
    m_windowPeer->SetForm(PanelForms::plainForm(PanelForms::callButton("c1", "Director", 10, 10)));
    auto* window = new TerminalMain;
    // The plugin folder is added before the wait starts to run events, so the loader knows it by
    // the time the panel arrives during that wait.
    window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    // The panel is in once the configuration is applied: the toolbar settings are final then.
    const bool loaded = QTest::qWaitFor(
        [window] {
            // qWaitFor keeps events running between the tries, which lets the panel load. The key
            // is searched for inside guiContainer, so a button elsewhere in the window with the
            // same name would not end the wait.
            for (QObject* b : window->form()->guiContainer->findChildren<QPushButton*>())
                if (b->objectName() == QLatin1String("c1"))
                    return true;
            return false;
        },
        TestSupport::ProgramStartMs);
    // A timeout does not stop the run: the window is returned without its panel and a warning
    // explains the failures that may follow.
    if (!loaded)
        qWarning("the panel did not arrive: the rows of the main window are checked on the bare window");
    return window;
}

void TestFormsMainwindow::initTestCase()
{
    setUpConfigDirectory();
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    dialHistoryFilePath = m_dir.filePath("config/dialhistory.conf");
    setUpRig(formsmainwindow::panel);
    // These factories read m_manager when they run, so setUpRig() has to come before the first
    // call of any of them.
    m_forms.add("Dialer", [this] { return new Dialer(m_manager); });
    m_forms.add("DialerDTMF", [this] { return new DialerDTMF(m_manager); });
    m_forms.add("PTTPanel", [this] { return new PTTPanel(m_manager); });
    m_forms.add("interceptList", [this] { return new interceptList(m_manager); });
    // Ui_TerminalMain is the bare form as setupUi() leaves it; TerminalMain below is the working
    // window after its constructor and configuration. The same widget can differ between the two:
    // the volume slider has no text in the first and РАДИО in the second.
    m_forms.add("Ui_TerminalMain", [] { return new formsmainwindow::FormWindow; });
    m_forms.add("TerminalMain", [this] { return startWindow(); });
}

void TestFormsMainwindow::cleanupTestCase()
{
    // The window goes first, then its server and folder, then the dialogs' rig.
    m_forms.clear();
    m_windowPeer.reset();
    m_windowDir.reset();
    tearDownRig();
    // The phone book lists are static members of Dialer and outlive each dialer. Their items are
    // deleted here and the lists emptied at once, so that no dangling pointers stay in them.
    qDeleteAll(Dialer::phonebookItems);
    Dialer::phonebookItems.clear();
    qDeleteAll(Dialer::phonebookGroupItems);
    Dialer::phonebookGroupItems.clear();
}

void TestFormsMainwindow::properties_data()
{
    // QtTest needs the column before the rows. The folder macro has to be a string literal for
    // QStringLiteral.
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_MAINWINDOW_DIR)));
}

void TestFormsMainwindow::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// Empty grid rows, column stretches and the gateway menu's title.
void TestFormsMainwindow::dialerBeyondTable()
{
    QWidget* dialer = m_forms.get(QStringLiteral("Dialer"));
    auto* grid = dialer->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    // itemAtPosition() is null for a cell that nothing covers, including one touched by no
    // spanning item, so each of these rows has to be empty across its whole width. The message
    // names the cell that is not.
    for (int row : {0, 1, 2, 7})
        for (int column = 0; column < grid->columnCount(); ++column)
            QVERIFY2(!grid->itemAtPosition(row, column), qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
    // The queue layout's top margin is the style's own.
    auto* queue = dialer->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    QVERIFY(queue);
    // The top margin depends on the style in use, so the expected value is asked from the style of
    // the layout's own widget. With a style that answers 9, the margins must be 4, 9, 4, 4.
    const int top = queue->parentWidget()->style()->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, queue->parentWidget());
    const QMargins margins = queue->contentsMargins();
    QVERIFY2(margins == QMargins(4, top, 4, 4), qPrintable(QStringLiteral("%1, %2, %3, %4 (style: %5)").arg(margins.left()).arg(margins.top()).arg(margins.right()).arg(margins.bottom()).arg(top)));
    auto* history = dialer->findChild<QGridLayout*>(QStringLiteral("gridLayout_7"));
    QVERIFY(history);
    QCOMPARE(history->columnStretch(0), 1);
    QStringList menus;
    // Only menus parented directly to the dialer are gathered. Their order and number do not
    // matter, just that one of them has the title.
    for (QMenu* menu : dialer->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menus << menu->title();
    QVERIFY2(menus.contains(QStringLiteral("Выбор выхода")), qPrintable(menus.join('|')));

    // The queue's notice: three empty paragraphs, then three lines in 10-point bold.
    auto* notice = dialer->findChild<QLabel*>(QStringLiteral("lQueueEmpty"));
    QVERIFY(notice);
    // The label's text is rich text, so it is parsed into a document: paragraphs and character
    // formats can be read there but not from the label's own font.
    QTextDocument document;
    document.setHtml(notice->text());
    QCOMPARE(document.blockCount(), 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY(document.findBlockByNumber(i).text().isEmpty());
    const QTextBlock last = document.findBlockByNumber(3);
    // The three lines are one paragraph: a line break in rich text becomes the separator U+2028
    // inside the block, which is why the document has four blocks and not six.
    QCOMPARE(last.text(), QStringLiteral("В данный момент\u2028входящие вызовы\u2028отсутствуют"));
    const QTextCharFormat format = last.begin().fragment().charFormat();
    QCOMPARE(format.fontPointSize(), 10.0);
    QVERIFY(format.fontWeight() >= QFont::DemiBold);
}


// Shown, the dialog and its pages keep their size; embedded, it loses its page keys, code keys and
// close key, takes the gateway key into the dial row and may take any size.
void TestFormsMainwindow::dialerShownAndEmbedded()
{
    {
        // Showing and embedding change a dialer's sizes and visible keys, so both parts use
        // dialers of their own and leave the shared one as the tables expect it. The inner scope
        // ends the first before the second is made.
        Dialer dialer(m_manager);
        dialer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialer));
        auto* stack = dialer.findChild<QWidget*>(QStringLiteral("stackPages"));
        // A minimum and a maximum both equal to the present size mean that the size is fixed.
        QCOMPARE(dialer.minimumSize(), dialer.size());
        QCOMPARE(dialer.maximumSize(), dialer.size());
        QCOMPARE(stack->minimumSize(), stack->size());
        QCOMPARE(stack->maximumSize(), stack->size());
        QVERIFY(qobject_cast<CallHistoryItemDelegate*>(
            dialer.findChild<QListWidget*>(QStringLiteral("listHistory"))->itemDelegate()));
        // The queue count, counted on show: one digit's room in the key's lower-left corner.
        auto* queueKey = dialer.findChild<QWidget*>(QStringLiteral("btOpenQueue"));
        auto* count = queueKey->findChild<QLabel*>(QStringLiteral("indCnt"));
        const int h = queueKey->height();
        // QRect takes both corner points as inclusive. For a key 60 pixels high they are (2, 41)
        // and (14, 56), which makes a label 13 wide and 16 high.
        QCOMPARE(count->geometry(), QRect(QPoint(2, h - 19), QPoint(14, h - 4)));
        QCOMPARE(count->text(), QString());
        QCOMPARE(count->property("hasText").toString(), QStringLiteral("0"));
        QVERIFY(dialer.findChild<QLabel*>(QStringLiteral("lQueueEmpty"))->isVisibleTo(&dialer));
    }
    Dialer dialer(m_manager);
    dialer.setEmbedded(true);
    // This dialer is never shown, so isVisible() would be false for every child. isHidden() is
    // true just for widgets that are hidden themselves, which is what embedding has to do.
    auto hidden = [&dialer](const char* name) { return dialer.findChild<QWidget*>(QLatin1String(name))->isHidden(); };
    QVERIFY(hidden("pPageButtons"));
    QVERIFY(hidden("pDialerFuncEx"));
    QVERIFY(hidden("btClose"));
    auto* row = dialer.findChild<QGridLayout*>(QStringLiteral("layDialButtons"));
    QVERIFY(row->itemAtPosition(0, 1));
    QCOMPARE(row->itemAtPosition(0, 1)->widget(), dialer.findChild<QWidget*>(QStringLiteral("btGw")));
    QCOMPARE(dialer.findChild<QStackedWidget*>(QStringLiteral("stackPages"))->currentIndex(), int(Dialer::PageDialer));
    for (QWidget* w : {static_cast<QWidget*>(&dialer), dialer.findChild<QWidget*>(QStringLiteral("stackPages"))}) {
        // Zero and QWIDGETSIZE_MAX are Qt's defaults for a widget without size limits, the
        // opposite of the fixed size checked for the shown dialer.
        QCOMPARE(w->minimumSize(), QSize(0, 0));
        QCOMPARE(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }
}

// The spacers of the toolbar, the stretches and the toolbar switch's picture when on.
void TestFormsMainwindow::mainFormBeyondTable()
{
    using formsmainwindow::spacerMismatch;
    QWidget* window = m_forms.get(QStringLiteral("Ui_TerminalMain"));
    auto* ui = &static_cast<formsmainwindow::FormWindow*>(window)->ui;
    // In the bare form both toolbar rows end with a 40 x 20 spacer. In the running window the same
    // two layouts end with a 1 x 1 one, checked in mainWindowBeyondTable, so the two expectations
    // differ on purpose.
    for (QBoxLayout* toolbar : {static_cast<QBoxLayout*>(ui->horizontalLayout_2), static_cast<QBoxLayout*>(ui->horizontalLayout_3)}) {
        const QString why = spacerMismatch(toolbar->itemAt(toolbar->count() - 1), QSize(40, 20), QSizePolicy::Expanding,
                                           QSizePolicy::Minimum);
        QVERIFY2(why.isEmpty(), qPrintable(toolbar->objectName() + ": " + why));
    }
    const QString gap = spacerMismatch(ui->layoutToolbar->itemAt(1), QSize(1, 1), QSizePolicy::Expanding, QSizePolicy::Minimum);
    QVERIFY2(gap.isEmpty(), qPrintable(gap));
    QCOMPARE(static_cast<QMainWindow*>(window)->centralWidget(), ui->centralWidget);
    QCOMPARE(ui->layFnButton->count(), 0);
    QCOMPARE(ui->layoutMain->stretch(0), 1);
    QCOMPARE(ui->gridLayout_2->rowStretch(1), 1);
    const QSize size = ui->btToolbarSwitcher->iconSize();
    const QImage on = ui->btToolbarSwitcher->icon().pixmap(size, QIcon::Active, QIcon::On).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage wanted = QIcon(QStringLiteral(":/images/toolbar_switch_on.png")).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so without this check a picture missing on both sides would
    // pass.
    QVERIFY(!wanted.isNull());
    QCOMPARE(on, wanted);
    auto* slider = static_cast<TextSlider*>(ui->sliderVolume);
    QCOMPARE(slider->text(), QString());
    QCOMPARE(slider->handleThickness(), 40);
}

// The list takes the room the empty notice leaves, the notice's text the room beside its icon.
void TestFormsMainwindow::interceptListBeyondTable()
{
    QWidget* list = m_forms.get(QStringLiteral("interceptList"));
    auto* vertical = list->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    auto* notice = list->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_3"));
    QVERIFY(vertical && notice);
    QCOMPARE(vertical->stretch(1), 1);
    // Pins label_2 to place 1, so that the stretch read next is known to belong to the notice's
    // text and not to its icon.
    QCOMPARE(notice->indexOf(list->findChild<QWidget*>(QStringLiteral("label_2"))), 1);
    QCOMPARE(notice->stretch(1), 1);
    // The notice's text: 12 points, black.
    QTextDocument document;
    document.setHtml(list->findChild<QLabel*>(QStringLiteral("label_2"))->text());
    QCOMPARE(document.toPlainText(), QStringLiteral("Нет вызовов для перехвата"));
    // The first begin() gives the first paragraph, the second its first run of text. The size and
    // colour are set in the markup, so they are read from that run's format.
    const QTextCharFormat format = document.begin().begin().fragment().charFormat();
    QCOMPARE(format.fontPointSize(), 12.0);
    QCOMPARE(format.foreground().color(), QColor(Qt::black));
}

// Window flags and opacities of the tool windows, the marks' mouse transparency and the slider's text.
void TestFormsMainwindow::mainWindowBeyondTable()
{
    QWidget* window = m_forms.get(QStringLiteral("TerminalMain"));
    const Qt::WindowFlags toolFlags = Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    // Qt and the platform may set further window hints, so only the bits listed here are compared.
    // Within them the match is exact: an extra frameless or stay-on-top hint fails as surely as a
    // missing one.
    const Qt::WindowFlags all = Qt::WindowType_Mask | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint
                                | Qt::WindowCloseButtonHint;
    const QList<std::pair<const char*, Qt::WindowFlags>> windows{
        {"Dialer", toolFlags},
        {"DialerDTMF", Qt::Tool | Qt::FramelessWindowHint},
        {"PTTPanel", Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint},
        {"interceptList", toolFlags},
        {"widgetTools", toolFlags},
    };
    for (const auto& [name, flags] : windows) {
        auto* w = window->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(w, name);
        // These dialogs are children of the main window, which is how findChild() reaches them,
        // yet each must be a window of its own.
        QVERIFY2(w->isWindow(), name);
        QCOMPARE(int(w->windowFlags() & all), int(flags));
    }
    for (const char* name : {"DialerDTMF", "PTTPanel"}) {
        const qreal opacity = window->findChild<QWidget*>(QLatin1String(name))->windowOpacity();
        // QWidget keeps the opacity in 255 steps, so 0.9 is read back as 229 / 255, about 0.898.
        // An exact comparison would fail.
        QVERIFY2(qAbs(opacity - 0.9) < 0.01, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(opacity)));
    }
    // The labels whose names begin with ind lie on top of these four keys. Being transparent for
    // the mouse, they leave the events to the key beneath.
    for (const char* path : {"btRefer", "btReferGroup", "btRadioTransfer", "btIndirect"})
        for (QLabel* label : window->findChild<QWidget*>(QLatin1String(path))->findChildren<QLabel*>(
                 QRegularExpression(QStringLiteral("^ind"))))
            QVERIFY2(label->testAttribute(Qt::WA_TransparentForMouseEvents), qPrintable(label->objectName()));
    auto* slider = window->findChild<TextSlider*>(QStringLiteral("sliderVolume"));
    QVERIFY(slider);
    QCOMPARE(slider->text(), QStringLiteral("РАДИО"));
    // Showing the tool window must not take the activation from the window in use.
    QVERIFY(window->findChild<QWidget*>(QStringLiteral("widgetTools"))->testAttribute(Qt::WA_ShowWithoutActivating));

    // The toolbar pages end with an expanding spacer once the page lists are applied; the marks
    // remember where they rest.
    auto* ui = static_cast<TerminalMain*>(window)->form();
    for (QBoxLayout* page : {static_cast<QBoxLayout*>(ui->horizontalLayout_2), static_cast<QBoxLayout*>(ui->horizontalLayout_3)}) {
        const QString why = formsmainwindow::spacerMismatch(page->itemAt(page->count() - 1), QSize(1, 1),
                                                            QSizePolicy::Expanding, QSizePolicy::Fixed);
        QVERIFY2(why.isEmpty(), qPrintable(page->objectName() + ": " + why));
    }
    for (QWidget* key : {ui->btAcoustics, ui->btShortDoc, ui->btEavesdrop})
        QVERIFY2(!key->findChild<QLabel*>(QStringLiteral("t")) && !key->findChild<QLabel*>(QStringLiteral("tp")),
                 qPrintable(key->objectName()));
    // One hidden progress bar from 0 to 10 on each press-and-hold key.
    for (QWidget* key : {ui->btAlarmIn, ui->btLockTerminal, ui->btConf, ui->btReferGroup, ui->btRadioToTel, ui->btRetrans,
                         ui->btShortDoc, ui->btDualHeadset, ui->btPassiveTerminal, ui->btVexas}) {
        const QList<QProgressBar*> bars = key->findChildren<QProgressBar*>();
        // Exactly one bar is required: none would leave first() without an element, and a second
        // would mean that the key was fitted twice.
        QVERIFY2(bars.size() == 1, qPrintable(key->objectName()));
        QCOMPARE(bars.first()->minimum(), 0);
        QCOMPARE(bars.first()->maximum(), 10);
        QVERIFY(bars.first()->isHidden());
    }
    auto* mark = ui->btRefer->findChild<QLabel*>(QStringLiteral("indReferAddr"));
    // poszero is read by name as a property; if it were not set, toPoint() would give (0, 0) and
    // the comparison would fail.
    QCOMPARE(mark->property("poszero").toPoint(), QPoint(2, 51));

    // The two overlays: see-through, never taking input (a child widget has no window opacity of its own).
    auto* unattended = window->findChild<UnattendedOverlay*>();
    auto* loading = window->findChild<LoadingOverlay*>();
    QVERIFY(unattended && loading);
    QCOMPARE(unattended->text, QStringLiteral("РАБОЧЕЕ\n\nМЕСТО\n\nОСТАВЛЕНО"));
    QCOMPARE(unattended->color, QColor(Qt::red));
    QCOMPARE(loading->text, QString());
    QCOMPARE(loading->color, QColor(Qt::green));
    for (QWidget* overlay : {static_cast<QWidget*>(unattended), static_cast<QWidget*>(loading)}) {
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(overlay->windowFlags() & Qt::WindowTransparentForInput);
        QCOMPARE(overlay->palette().color(QPalette::Window), QColor(Qt::transparent));
    }

    // The log window: a tool window with a close button along the bottom of its screen, 90 pixels
    // short of the right edge, 250 high.
    auto* log = window->findChild<LogWindow*>();
    QVERIFY(log);
    QCOMPARE(int(log->windowFlags() & all), int(toolFlags | Qt::WindowCloseButtonHint));
    QVERIFY(log->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect screen = log->screen()->geometry();
    // On a 1920 x 1080 screen at the origin, bottom() is 1079, so the corners are (0, 829) and
    // (1829, 1078). Both are inclusive, which gives 1830 x 250 pixels. The maximum height checked
    // next is then 980.
    QCOMPARE(log->geometry(), QRect(QPoint(0, screen.bottom() - 250), QPoint(screen.width() - 91, screen.bottom() - 1)));
    QCOMPARE(log->maximumHeight(), screen.height() - 100);
}

// Every tool dialog of the main window: its window flags, whether its size is fixed, hidden.
void TestFormsMainwindow::toolDialogs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("fixed");
    const int tool = int(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // One row per dialog: the object name, the exact flags within toolDialogs' mask, and whether
    // the size is fixed. False for the last only skips the size check; it does not demand that the
    // dialog can be resized.
    auto add = [](const char* name, int flags, bool fixed) { QTest::newRow(name) << QString::fromLatin1(name) << flags << fixed; };
    add("AboutDialog", tool, false);
    add("ConferenceRoom", tool, false);
    add("Dialer", tool, false);
    add("DialerDTMF", int(Qt::Tool | Qt::FramelessWindowHint), true);
    add("alarmerIncoming", tool, true);
    add("emergencyMenu", tool, true);
    add("cdeviceselector", tool, false);
    add("DeviceTester", tool, false);
    add("cvoiceselector", tool, true);
    add("radioFreq", tool, true);
    add("interceptList", tool, true);
    // The only row with a close button; the others must not have that hint, as it is among the
    // bits compared.
    add("Selcaller", tool | int(Qt::WindowCloseButtonHint), false);
    add("shortDoc", tool, false);
    add("roleSelector", tool, true);
}

void TestFormsMainwindow::toolDialogs()
{
    QFETCH(QString, name);
    QFETCH(int, flags);
    QFETCH(bool, fixed);
    QWidget* window = m_forms.get(QStringLiteral("TerminalMain"));
    QWidget* dialog = nullptr;
    // The name alone does not settle it, as a direct child embedded in the main window could bear
    // it too, so only widgets that are windows count. Should several match, the last one is used.
    for (QWidget* w : window->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly))
        if (w->isWindow())
            dialog = w;
    QVERIFY2(dialog, "no tool window of that name");
    const Qt::WindowFlags all = Qt::WindowType_Mask | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint
                                | Qt::WindowCloseButtonHint;
    QCOMPARE(int(dialog->windowFlags() & all), flags);
    QVERIFY(dialog->isHidden());
    if (fixed) {
        // A fixed size shows as equal minimum and maximum, with the dialog already at that size.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->maximumSize(), dialog->size());
    }
}

// A radio's PTT key as the panel makes it: named after the radio, pressed like it, in its font and
// title, filling its cell.
void TestFormsMainwindow::pttButtonForm()
{
    PTTPanel panel(m_manager);
    auto* own = m_panel->findChild<ZURVButton*>(QStringLiteral("radio1"));
    QVERIFY(own);
    // initTestCase makes no channel for the radio's key in this program, so it is made here. The
    // PTT panel works from the channel, not from the key.
    TerminalChannel* radio = m_manager->createButtonChannel(own);
    // The state decides whether the radio has a PTT key: LogicS gives it one at the next update,
    // and LogicNone at the end of the slot hides it.
    radio->setLogicState(ZURV::LogicS);
    panel.updateChannel(radio);
    ZURVButton* key = panel.buttonOf(radio);
    QVERIFY(key);
    QCOMPARE(key->objectName(), QStringLiteral("PTTButton_radio1"));
    QCOMPARE(key->buttonID(), QStringLiteral("PTTButton_radio1"));
    QCOMPARE(int(key->buttonKind()), int(radio->buttonKind()));
    // The font has to be the 15-point italic one set in the panel at the top, so a key left with
    // the default font fails.
    QCOMPARE(key->font(), own->font());
    QCOMPARE(key->text(), radio->title(false, true));
    QCOMPARE(key->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(key->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("pttLayout"));
    // The first radio's key takes cell (0, 0), and the cell beside it holds an expanding spacer of
    // 1 x 1.
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), key);
    const QString gap = formsmainwindow::spacerMismatch(grid->itemAtPosition(0, 1), QSize(1, 1), QSizePolicy::Expanding,
                                                        QSizePolicy::Minimum);
    QVERIFY2(gap.isEmpty(), qPrintable(gap));
    radio->setLogicState(ZURV::LogicNone);
    // The update hides the key but does not delete it at once: the pointer taken earlier is still
    // used on the next line.
    panel.updateChannel(radio);
    QVERIFY(key->isHidden());
}

// The forms take no keyboard focus anywhere: a physical keyboard types nothing into them.
void TestFormsMainwindow::noKeyboardFocus_data()
{
    QTest::addColumn<QString>("form");
    for (const char* form : {"Dialer", "DialerDTMF", "interceptList", "Ui_TerminalMain"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

void TestFormsMainwindow::noKeyboardFocus()
{
    QFETCH(QString, form);
    QWidget* top = m_forms.get(form);
    QStringList focusable;
    // The widgets that take focus are collected and reported together, so one run names them all
    // with their classes.
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // findChildren() also goes down into child windows, whose window() is not the form, so
        // these are skipped. isVisibleTo() tells what would be seen if the form were shown, which
        // works for a form that is not on the screen.
        if (w->window() != top || !w->isVisibleTo(top))
            continue; // a window of its own (the on-screen keyboard) or hidden
        if (w->focusPolicy() != Qt::NoFocus)
            focusable << QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
    }
    QVERIFY2(focusable.isEmpty(), qPrintable(focusable.join(QStringLiteral(", "))));
}

ZEDI_TEST_MAIN(TestFormsMainwindow)
#include "tst_formsmainwindow.moc"
