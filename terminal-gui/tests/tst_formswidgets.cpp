/*
 * Registers a factory under a name for each form, then checks the widgets those factories build.
 * One data-driven test compares them with rows read from a folder of tables, and the other tests
 * look a form up by the same name and check its layouts, flags, fonts and child widgets directly.
 * The registry is the state the tests share: it is filled before the first test and cleared after
 * the last. The aligned text item is the exception, as its test builds one for itself.
 */
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include "core/terminalshared.h"
#include "dialogs/logwindow.h"
#include "gui/aboutdialog.h"
#include "gui/diagramalignabletextitem.h"
#include "gui/flowlayout.h"
#include "gui/screensaverex.h"
#include "widgets/styletester.h"
#include "ui_aboutdialog.h"
#include "ui_logwindow.h"
#include "ui_styletester.h"

#include <QDialog>
#include <QGraphicsView>
#include <QMainWindow>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTextDocument>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QtTest>

// The shared terminal GUI forms against their tables (forms/widgets/*.tsv), and what a table
// cannot name: spacer items, window flags, fonts' antialiasing and the layouts' own spacings.
class TestFormsWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void spacers();
    void screensaverWindow();
    void screensaverTextItem();
    void alignedTextItem();
    void logWindowSizeAndFont();
    void flowLayoutSpacings();
    void aboutDialogHeader();

private:
    FormTable::Forms m_forms;
};

void TestFormsWidgets::initTestCase()
{
    // The title and the branding switch are set ahead of the registrations, so no form can be
    // built before they have these values.
    applicationTitle = QStringLiteral("ЗУРВ ВЕЛК");
    AboutDialog::setShowBranding(true);
    // Each factory returns a new widget without a parent, so no Qt parent will delete it.
    m_forms.add("StyleTester", [] { return new StyleTester(nullptr); });
    m_forms.add("LogWindow", [] { return new LogWindow(nullptr); });
    m_forms.add("AboutDialog", [] { return new AboutDialog(nullptr); });
    // The C locale is passed explicitly, so the saver does not get the locale of the machine
    // running the tests.
    m_forms.add("ScreensaverEx", [] { return new ScreensaverEx(QLocale::c(), nullptr); });
    // The forms alone, set up on plain windows as the classes' constructors begin.
    m_forms.add("Ui_AboutDialog", [] {
        auto* dialog = new QDialog;
        auto* form = new Ui::AboutDialog;
        form->setupUi(dialog);
        // The Ui object is not a QObject and cannot be parented to the dialog. Tying its deletion
        // to the destroyed signal gives it the dialog's lifetime; without this each build of the
        // form would leak one.
        QObject::connect(dialog, &QObject::destroyed, [form] { delete form; });
        return dialog;
    });
    m_forms.add("Ui_LogWindow", [] {
        auto* window = new QMainWindow;
        auto* form = new Ui::LogWindow;
        form->setupUi(window);
        QObject::connect(window, &QObject::destroyed, [form] { delete form; });
        return window;
    });
    m_forms.add("Ui_StyleTester", [] {
        auto* dialog = new QDialog;
        auto* form = new Ui::StyleTester;
        form->setupUi(dialog);
        QObject::connect(dialog, &QObject::destroyed, [form] { delete form; });
        return dialog;
    });
    m_forms.add("FlowLayout", [] {
        auto* holder = new QWidget;
        // The three numbers differ so that a mix-up shows: flowLayoutSpacings expects 3 across and
        // 5 down. Passing the holder to the constructor is what puts the layout among its
        // children.
        auto* layout = new FlowLayout(holder, 7, 3, 5);
        layout->setObjectName("flowLayout");
        return holder;
    });
}

void TestFormsWidgets::cleanupTestCase()
{
    // Qt Test calls this after the last test function, whether or not the tests passed.
    m_forms.clear();
}

void TestFormsWidgets::properties_data()
{
    FormTable::addColumn();
    // The folder macro must expand to a string literal, because QStringLiteral cannot take a
    // variable. Rows can be added only once the columns exist, hence the order of the two calls.
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_WIDGETS_DIR)));
}

void TestFormsWidgets::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

namespace {

// Returns the first spacer in item order, or null if there is none. spacerItem() is null for
// widgets and nested layouts, so a spacer inside a nested layout is not found. The layout keeps
// ownership of the result.
QSpacerItem* onlySpacer(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i)
        if (QSpacerItem* spacer = layout->itemAt(i)->spacerItem())
            return spacer;
    return nullptr;
}

} // namespace

void TestFormsWidgets::spacers()
{
    struct Expected
    {
        const char* form;
        const char* layout;
        QSize size;
        QSizePolicy::Policy horizontal, vertical;
        // Position among the layout's items, or -1 to skip that check; the grid's spacer is
        // checked by its cell instead.
        int index;
    };
    const Expected expected[] = {
        {"StyleTester", "horizontalLayout", QSize(40, 20), QSizePolicy::Fixed, QSizePolicy::Minimum, 4},
        {"LogWindow", "horizontalLayout", QSize(40, 20), QSizePolicy::Expanding, QSizePolicy::Minimum, 6},
        {"AboutDialog", "horizontalLayout", QSize(40, 20), QSizePolicy::Expanding, QSizePolicy::Minimum, 0},
        {"AboutDialog", "gridLayout", QSize(20, 10), QSizePolicy::Minimum, QSizePolicy::Fixed, -1},
    };
    for (const Expected& e : expected) {
        auto* layout = m_forms.get(e.form)->findChild<QLayout*>(e.layout);
        // The message names the layout, since the loop itself does not tell which entry failed. A
        // failure leaves the function, so later entries are then not checked.
        QVERIFY2(layout, e.layout);
        QSpacerItem* spacer = onlySpacer(layout);
        QVERIFY2(spacer, e.form);
        QCOMPARE(spacer->sizeHint(), e.size);
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), e.horizontal);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), e.vertical);
        if (e.index >= 0)
            QCOMPARE(layout->indexOf(spacer), e.index);
        // An item index says little about a place in a grid, so the cell is read instead: row 2,
        // column 0, one row high and two columns wide. The cast relies on the name gridLayout
        // belonging to a QGridLayout.
        if (QLatin1String(e.layout) == QLatin1String("gridLayout")) {
            int row, column, rows, columns;
            auto* grid = static_cast<QGridLayout*>(layout);
            grid->getItemPosition(layout->indexOf(spacer), &row, &column, &rows, &columns);
            QCOMPARE(QList<int>({row, column, rows, columns}), QList<int>({2, 0, 1, 2}));
        }
    }
}

void TestFormsWidgets::screensaverWindow()
{
    QWidget* saver = m_forms.get("ScreensaverEx");
    const Qt::WindowFlags flags = saver->windowFlags();
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    // The type bits are masked out and compared whole. Testing for the Qt::Window bit alone would
    // also accept a dialog, because Qt::Dialog contains that bit.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    // The text block takes the saver's font made bold, sized by the screen's width.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QFont textFont = static_cast<ScreensaverEx*>(saver)->item()->font();
    QVERIFY(textFont.bold());
    // The limit is exclusive: a screen 1024 wide gives 44 points, one 1025 wide gives 72.
    QCOMPARE(textFont.pointSize(), screen->geometry().width() > 1024 ? 72 : 44);
    auto* view = saver->findChild<QGraphicsView*>("view");
    QVERIFY(view);
    QCOMPARE(view->backgroundBrush(), QBrush(Qt::black));
    // Compared for equality, so any further optimization flag fails the test too.
    QCOMPARE(view->optimizationFlags(), QGraphicsView::DontSavePainterState);
    QVERIFY(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A graphics view shows its scene in the viewport, a child widget with a cursor of its own, so
    // the blank cursor is checked there as well as on the saver.
    QCOMPARE(view->viewport()->cursor().shape(), Qt::BlankCursor);
    QCOMPARE(saver->cursor().shape(), Qt::BlankCursor);
    // All mouse input reaches the saver itself, and none is replayed or passed on.
    QVERIFY(saver->testAttribute(Qt::WA_NoMouseReplay));
    QVERIFY(saver->testAttribute(Qt::WA_NoMousePropagation));
    // findChildren searches the whole tree, so the viewport and other inner widgets are covered.
    // One child without the attribute would take mouse events before the saver.
    for (QWidget* child : saver->findChildren<QWidget*>())
        QVERIFY2(child->testAttribute(Qt::WA_TransparentForMouseEvents), qPrintable(child->objectName()));
}

// The saver's text block: in the view's scene, transparent until started, in its own colour.
void TestFormsWidgets::screensaverTextItem()
{
    auto* saver = static_cast<ScreensaverEx*>(m_forms.get("ScreensaverEx"));
    DiagramAlignableTextItem* item = saver->item();
    QVERIFY(item);
    auto* view = saver->findChild<QGraphicsView*>("view");
    QCOMPARE(item->scene(), view->scene());
    // With this flag the item's opacity is not multiplied by that of a parent item.
    QVERIFY(item->flags() & QGraphicsItem::ItemIgnoresParentOpacity);
    QCOMPARE(item->defaultTextColor(), QColor(57, 109, 148));
    QCOMPARE(item->opacity(), 0.0);
    QCOMPARE(item->getAlignment(), Qt::AlignCenter);
    QVERIFY(item->toPlainText().isEmpty());
}

// A new aligned text item: its own item type, centred, not editable, device cached.
void TestFormsWidgets::alignedTextItem()
{
    DiagramAlignableTextItem item(QStringLiteral("Позиция"));
    // 65537 is QGraphicsItem::UserType, 65536, plus 1; custom items take their type numbers from
    // that range.
    QCOMPARE(item.type(), 65537);
    // 0x84 is AlignHCenter (0x04) with AlignVCenter (0x80), the same value as Qt::AlignCenter.
    QCOMPARE(item.getAlignment(), Qt::Alignment(0x84));
    QVERIFY(!item.editable);
    QCOMPARE(item.cacheMode(), QGraphicsItem::DeviceCoordinateCache);
    QCOMPARE(item.textInteractionFlags(), Qt::NoTextInteraction);
}

void TestFormsWidgets::logWindowSizeAndFont()
{
    auto* log = m_forms.get("LogWindow")->findChild<QPlainTextEdit*>("edLog");
    QVERIFY(log);
    QVERIFY(log->font().styleStrategy() & QFont::NoAntialias);
    QWidget* window = m_forms.get("LogWindow");
    // The status bar's label starts empty; the filter's list items take the style sheet.
    auto* bar = window->findChild<QStatusBar*>("statusBar");
    QVERIFY(bar);
    const QList<QLabel*> labels = bar->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QVERIFY(labels.first()->text().isEmpty());
    auto* filter = window->findChild<QComboBox*>("edFilter");
    QVERIFY(filter && qobject_cast<QStyledItemDelegate*>(filter->itemDelegate()));
    // The delegate is owned by the window, not by the combo box whose items it draws.
    QCOMPARE(filter->itemDelegate()->parent(), window);
    QCOMPARE(window->height(), 294);
    // The width has two lower bounds and no exact value, as the size hint varies with fonts: a
    // hint of 950 calls for at least 950, a hint of 880 still for 901.
    QVERIFY(window->width() >= 901);
    QVERIFY(window->width() >= window->sizeHint().width());
}

void TestFormsWidgets::flowLayoutSpacings()
{
    auto* layout = m_forms.get("FlowLayout")->findChild<FlowLayout*>("flowLayout");
    QVERIFY(layout);
    QCOMPARE(layout->horizontalSpacing(), 3);
    QCOMPARE(layout->verticalSpacing(), 5);
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    // The height follows from the width, so a parent layout has to ask for it through
    // heightForWidth().
    QVERIFY(layout->hasHeightForWidth());
}

void TestFormsWidgets::aboutDialogHeader()
{
    QWidget* about = m_forms.get("AboutDialog");
    auto* table = about->findChild<QTableWidget*>("tableModules");
    QVERIFY(table);
    QHeaderView* header = table->horizontalHeader();
    // The columns were sized to their contents: the licence texts show whole.
    for (int c = 0; c < 4; ++c)
        QVERIFY(header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(table->horizontalHeaderItem(c)->text()));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(about->minimumSize(), about->maximumSize());
}

ZEDI_TEST_MAIN(TestFormsWidgets)
#include "tst_formswidgets.moc"
