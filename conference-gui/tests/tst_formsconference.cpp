// The conference window's forms against their tables (forms/conference/*.tsv), built by the
// window's own constructor; what a table cannot say is checked here.
#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

#include "conference/conferenceinfowidget.h"
#include "conferencefixture.h"
#include "dialer/dialer.h"
#include "mainwindow/confermain.h"
#include "mainwindow/confermainform.h"
#include "panelforms.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"
#include "zurvbutton.h"

// Compares the conference window's forms, property by property, with table rows read from a
// folder, and checks by hand what needs code, such as stretches, spacers, icons and page building.
// The first slot registers a builder for each form under a name in one shared registry, and the
// later slots get their forms from it by that name. Slots that need the finished window take the
// ConferMain entry, while the layout check takes the bare form. Qt Test runs the slots in the
// order they are declared, so the one that clears the registry and starts another window has to
// stay at the end.
class TestFormsConference : public QObject, private ConferenceFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void stretchesAndSpacers();
    void iconsAndFonts();
    void infoWidgetLayout();
    void sourcesPages_data();
    void sourcesPages();
    void sourceWidgetPlacing();
    // Last: it replaces the constructed window by one that has loaded a panel.
    void loadedSourcesPanel();

private:
    ConferMain* window();
    Ui_ConferMain* bareForm();
    // The form class on a plain main window, as its setupUi leaves it.
    std::unique_ptr<Ui_ConferMain> m_bareUi;
    FormTable::Forms m_forms;
};

// Sets the fixture up once for the whole run instead of around each slot, so a change that one
// slot makes to a shared form can reach the slots after it.
void TestFormsConference::initTestCase()
{
    QVERIFY(SetUp());
    // The builder also stores the window in the fixture's m_window and adds the widget plugin
    // folder to its form loader before anyone receives it.
    m_forms.add(QStringLiteral("ConferMain"), [this]() -> QWidget* {
        m_window = new ConferMain;
        m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        return m_window;
    });
    // Gives the values setupUi alone leaves, without what the ConferMain constructor does
    // afterwards. The builder returns the main window, while the Ui object with the member
    // pointers stays in m_bareUi.
    m_forms.add(QStringLiteral("Ui_ConferMain"), [this]() -> QWidget* {
        auto* bare = new QMainWindow;
        m_bareUi = std::make_unique<Ui_ConferMain>();
        m_bareUi->setupUi(bare);
        return bare;
    });
    // A conference id that no conference has: the row as built, before any status.
    m_forms.add(QStringLiteral("ConferenceInfoWidget"), [] { return new ConferenceInfoWidget(9999); });
}

// Undoes the set-up in reverse: the registered forms first, then the Ui object that points into
// one of them, and the fixture last.
void TestFormsConference::cleanupTestCase()
{
    m_forms.clear();
    m_bareUi.reset();
    TearDown();
}

void TestFormsConference::properties_data()
{
    // The column has to exist before rows are added, as Qt Test matches the values of a row to the
    // columns declared so far.
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_CONFERENCE_DIR)));
}

void TestFormsConference::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// Null if the registry's entry is not a ConferMain, so callers check the result before using it.
ConferMain* TestFormsConference::window()
{
    return qobject_cast<ConferMain*>(m_forms.get(QStringLiteral("ConferMain")));
}

// The order matters: m_bareUi is filled by the builder of this entry, so the form is requested
// first and the pointer read after that. Without a form the result is null.
Ui_ConferMain* TestFormsConference::bareForm()
{
    return m_forms.get(QStringLiteral("Ui_ConferMain")) ? m_bareUi.get() : nullptr;
}

// Stretch factors and spacers, which the table has no column for, as the form builds them.
void TestFormsConference::stretchesAndSpacers()
{
    Ui_ConferMain* ui = bareForm();
    QVERIFY(ui);

    // Factors 1, 0, 0 give the spare width to the first item; the other two get no share of it.
    QCOMPARE(ui->horizontalLayout_4->stretch(0), 1);
    QCOMPARE(ui->horizontalLayout_4->stretch(1), 0);
    QCOMPARE(ui->horizontalLayout_4->stretch(2), 0);
    // This layout is looked up by its object name below pSources, so renaming it in the form makes
    // the next check fail. Its middle row is the one that takes the spare height.
    auto* sources = ui->pSources->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(sources);
    QCOMPARE(sources->rowStretch(0), 0);
    QCOMPARE(sources->rowStretch(1), 1);
    QCOMPARE(sources->rowStretch(2), 0);
    // The position is looked up from the label, so items added before it do not matter. If the
    // label left this layout, indexOf would give -1, stretch would return -1 and the comparison
    // with 1 would fail.
    QCOMPARE(ui->guiLayout->stretch(ui->guiLayout->indexOf(ui->label)), 1);
    QCOMPARE(ui->gridLayout_11->columnStretch(0), 0);
    QCOMPARE(ui->gridLayout_11->columnStretch(1), 1);
    QCOMPARE(ui->gridLayout_11->columnStretch(2), 1);
    QCOMPARE(ui->gridLayout_5->rowStretch(1), 1);
    QCOMPARE(ui->gridLayout_10->columnStretch(0), 1);
    QCOMPARE(ui->gridLayout_3->itemAtPosition(0, 0), nullptr);

    struct Spacer
    {
        QLayout* layout;
        // Counts all items of the layout from 0, widgets included, so inserting a widget before a
        // spacer shifts this number.
        int index;
        QSize hint;
        // The expanding direction is the one the spacer fills: horizontal in each row of the list
        // except that of verticalLayout_5, which pushes vertically.
        QSizePolicy::Policy h, v;
    };
    const QList<Spacer> spacers = {
        {ui->horizontalLayout_2, 16, QSize(40, 20), QSizePolicy::Expanding, QSizePolicy::Minimum},
        {ui->horizontalLayout_3, 14, QSize(40, 20), QSizePolicy::Expanding, QSizePolicy::Minimum},
        {ui->layoutToolbar, 1, QSize(1, 1), QSizePolicy::Expanding, QSizePolicy::Minimum},
        {ui->verticalLayout_5, 7, QSize(1, 1), QSizePolicy::Minimum, QSizePolicy::Expanding},
        {ui->horizontalLayout_6, 2, QSize(629, 20), QSizePolicy::Expanding, QSizePolicy::Minimum},
        {ui->horizontalLayout_5, 3, QSize(0, 0), QSizePolicy::Expanding, QSizePolicy::Minimum},
    };
    for (const Spacer& s : spacers) {
        QSpacerItem* item = FormTable::spacerAt(s.layout, s.index);
        // A null item would crash the size checks below. The layout's name in the message tells
        // which row of the list failed, since the loop stops there.
        QVERIFY2(item, qPrintable(s.layout->objectName()));
        QCOMPARE(item->sizeHint(), s.hint);
        QCOMPARE(item->sizePolicy().horizontalPolicy(), s.h);
        QCOMPARE(item->sizePolicy().verticalPolicy(), s.v);
    }
    // The last page fills with its two buttons; the other two end with their spacer.
    QCOMPARE(ui->horizontalLayout->count(), 2);
    // With the spacer found at index 16, a count of 17 proves that it is the last item; likewise
    // 14 and 15 in the next line. In verticalLayout_5 the spacer is at 7 of 11 items, so others
    // follow it.
    QCOMPARE(ui->horizontalLayout_2->count(), 17);
    QCOMPARE(ui->horizontalLayout_3->count(), 15);
    QCOMPARE(ui->verticalLayout_7->count(), 11);
    QCOMPARE(ui->verticalLayout_5->count(), 11);
    QCOMPARE(ui->layFnButton->count(), 0);
}

// The switcher's second picture, font weights and the queue's rich text.
void TestFormsConference::iconsAndFonts()
{
    ConferMain* w = window();
    QVERIFY(w);
    auto* ui = static_cast<Ui_ConferMain*>(w->form());

    // QIcon has no comparison of its own, so pictures are rendered from both icons at the button's
    // icon size and compared.
    const QSize size = ui->btToolbarSwitcher->iconSize();
    const QIcon on(QStringLiteral(":/images/toolbar_switch_on.png"));
    const QIcon off(QStringLiteral(":/images/toolbar_switch_off.png"));
    // The button's icon is asked for its On state, but the reference icon holds a single file and
    // is read in its plain Normal and Off state.
    QCOMPARE(FormTable::iconPicture(ui->btToolbarSwitcher->icon(), QIcon::Active, QIcon::On, size), FormTable::iconPicture(on, QIcon::Normal, QIcon::Off, size));
    QCOMPARE(FormTable::iconPicture(ui->btToolbarSwitcher->icon(), QIcon::Normal, QIcon::Off, size), FormTable::iconPicture(off, QIcon::Normal, QIcon::Off, size));

    // On the font scale used here 75 is bold and 50 is normal.
    QCOMPARE(ui->btIndirect->font().weight(), 75);
    QCOMPARE(ui->label->font().weight(), 50);

    // Two empty paragraphs, then the two lines in 10-point type of weight 600.
    QVERIFY(Qt::mightBeRichText(ui->lQueueEmpty->text()));
    // The label's text is parsed as a document so that paragraphs and fonts can be checked without
    // depending on how the markup is written. The two visible lines count as one block, because a
    // line separator and not a paragraph end divides them: 2 empty + 1 = 3.
    QTextDocument doc;
    doc.setHtml(ui->lQueueEmpty->text());
    QCOMPARE(doc.blockCount(), 3);
    QCOMPARE(doc.firstBlock().text().trimmed(), QString());
    QCOMPARE(doc.firstBlock().next().text().trimmed(), QString());
    QCOMPARE(doc.lastBlock().text(), QStringLiteral("Новые входящие вызовы\u2028отсутствуют"));
    QTextCursor cursor(doc.lastBlock());
    // Steps over the first letter because charFormat describes the character just before the
    // cursor. Only that letter's font is checked.
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    QCOMPARE(cursor.charFormat().fontPointSize(), 10.0);
    QCOMPARE(cursor.charFormat().fontWeight(), 75); // Qt reads the weight 600 of the text as 75
}

// The info row's line, its cell alignments, the stretched last row and the children that let
// every press through to the button.
void TestFormsConference::infoWidgetLayout()
{
    auto* info = qobject_cast<ConferenceInfoWidget*>(m_forms.get(QStringLiteral("ConferenceInfoWidget")));
    QVERIFY(info);
    auto* grid = qobject_cast<QGridLayout*>(info->layout());
    QVERIFY(grid);
    auto* time = info->findChild<QLabel*>(QStringLiteral("timeLabel"));
    auto* counter = info->findChild<QLabel*>(QStringLiteral("counterLabel"));
    QCOMPARE(grid->itemAt(grid->indexOf(time))->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(grid->itemAt(grid->indexOf(counter))->alignment(), Qt::AlignRight | Qt::AlignTop);
    // An empty cell gives a null item, so the widget is asked for only when there is one; the
    // check below then fails instead of crashing.
    auto* line = qobject_cast<QFrame*>(grid->itemAtPosition(1, 0) ? grid->itemAtPosition(1, 0)->widget() : nullptr);
    QVERIFY(line);
    int row, column, rows, columns;
    // Finding the line at column 0 does not show how far it reaches, so the span is read as well:
    // 2 means it runs under both labels.
    grid->getItemPosition(grid->indexOf(line), &row, &column, &rows, &columns);
    QCOMPARE(columns, 2);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Plain);
    QCOMPARE(line->minimumHeight(), 2);
    QCOMPARE(line->maximumHeight(), 2);
    QCOMPARE(line->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(line->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // Spare height goes to the bottom row, whatever its number, so the rows above are not pulled
    // apart.
    QCOMPARE(grid->rowStretch(grid->rowCount() - 1), 1);
    // Direct children are enough, as the attribute also keeps mouse events from everything inside
    // the widget that carries it.
    for (QWidget* child : info->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(child->testAttribute(Qt::WA_TransparentForMouseEvents), qPrintable(child->objectName()));
}

// The pages of conference sources by kind (0 telephones, 1 radios, 2 others, 3 the dialer):
// margins, the table's columns and header settings.
void TestFormsConference::sourcesPages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("modes"); // QHeaderView::ResizeMode per section
    // Kept as int so that the modes fit the QList<int> column and can be compared without
    // registering the enum.
    const int stretch = QHeaderView::Stretch, fit = QHeaderView::ResizeToContents;
    QTest::newRow("telephones") << 0 << 4 << QList<int>{stretch, fit, stretch, fit};
    QTest::newRow("radios") << 1 << 2 << QList<int>{stretch, stretch};
    QTest::newRow("others") << 2 << 1 << QList<int>{stretch};
    // Zero columns stands for a page without a table, which the test expects for this kind only.
    QTest::newRow("dialer") << 3 << 0 << QList<int>{};
}

void TestFormsConference::sourcesPages()
{
    QFETCH(int, type);
    QFETCH(int, columns);
    QFETCH(QList<int>, modes);
    ConferMain* w = window();
    QVERIFY(w);
    // The dialer page takes the window's dialer: it goes back before the page does, as on a reload.
    Dialer* dialer = w->findChild<Dialer*>();
    QVERIFY(dialer);
    // Parent and flags are saved before the page is created, since creating the dialer page
    // changes the parent.
    QWidget* dialerParent = dialer->parentWidget();
    const Qt::WindowFlags dialerFlags = dialer->windowFlags();
    std::unique_ptr<QWidget> page(w->createSourcesPage(type, QStringLiteral("Телефоны диспетчерского пункта")));
    QVERIFY(page);
    // Declared after the page, so it runs before the page is deleted, also when a failed check
    // returns early. Otherwise the page would delete the dialer as its child and the shared window
    // would lose it. The flags are passed along because setParent without them resets the window
    // type.
    auto giveBack = qScopeGuard([&] {
        dialer->hide();
        dialer->setParent(dialerParent, dialerFlags);
    });
    // Works in both directions: page 3 must have taken the dialer, and pages 0 to 2 must have left
    // it where it was.
    QCOMPARE(dialer->parentWidget() == page.get(), type == 3);
    QCOMPARE(page->property("tabname").toString(), QStringLiteral("Телефоны диспетчерского пункта"));
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    const int margin = type == 3 ? 0 : 2;
    QCOMPARE(grid->contentsMargins(), QMargins(margin, margin, margin, margin));
    auto* table = page->findChild<QTableWidget*>();
    // The search goes through all levels, so for page 3 it also shows that the dialer inside holds
    // no table. That row of data ends at the return below.
    QCOMPARE(table != nullptr, columns > 0);
    if (!table)
        return;
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), table);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->columnCount(), columns);
    QCOMPARE(table->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(table->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(table->focusPolicy(), Qt::NoFocus);
    QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->frameShape(), QFrame::NoFrame);
    QVERIFY(!table->showGrid());
    QCOMPARE(table->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QHeaderView* h = table->horizontalHeader();
    // The page is never shown here, so isVisible would be false for any child; isHidden tells
    // whether the header itself was hidden.
    QVERIFY(h->isHidden());
    QCOMPARE(h->minimumSectionSize(), 20);
    QCOMPARE(h->defaultSectionSize(), 150);
    // On the telephone page columns 0 and 2 share the spare width and the last one fits its
    // contents, so it must not be stretched too.
    QCOMPARE(h->stretchLastSection(), type != 0);
    for (int i = 0; i < modes.size(); ++i)
        QCOMPARE(int(h->sectionResizeMode(i)), modes.at(i));
    QHeaderView* v = table->verticalHeader();
    QVERIFY(v->isHidden());
    QCOMPARE(v->minimumSectionSize(), 16);
    QCOMPARE(v->defaultSectionSize(), 16);
}

// A call button on a telephone page: 200 wide at least, 80 high, its configuration key beside
// it; in the last column it goes without one.
void TestFormsConference::sourceWidgetPlacing()
{
    ConferMain* w = window();
    QVERIFY(w);
    std::unique_ptr<QWidget> page(w->createSourcesPage(1, QStringLiteral("РАДИО")));
    auto* table = page->findChild<QTableWidget*>();
    QVERIFY(table);
    // Created without a parent; as cell widgets they belong to the table and go with the page.
    auto* first = new ZURVButton;
    auto* second = new ZURVButton;
    w->addSourceWidget(table, first);
    QCOMPARE(first->minimumWidth(), 200);
    QCOMPARE(first->minimumHeight(), 80);
    QCOMPARE(first->maximumHeight(), 80);
    QCOMPARE(table->cellWidget(0, 0), first);
    // Page type 1 has two columns, so the button takes column 0 and its key column 1, which is the
    // last.
    auto* config = qobject_cast<QPushButton*>(table->cellWidget(0, 1));
    QVERIFY(config);
    QCOMPARE(config->property("btnConfig").toBool(), true);
    // The key carries a pointer back to the call button it stands beside.
    QCOMPARE(config->property("zurvbtn").value<QWidget*>(), first);
    const QSize size = config->iconSize();
    QCOMPARE(FormTable::iconPicture(config->icon(), QIcon::Normal, QIcon::Off, size),
             FormTable::iconPicture(QIcon(QStringLiteral(":/images/config24.png")), QIcon::Normal, QIcon::Off, size));
    // The row is full: the next button opens a row of its own.
    w->addSourceWidget(table, second);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->cellWidget(1, 0), second);
}

// The sources stack that a configuration builds and the overview page's buttons, one per page.
void TestFormsConference::loadedSourcesPanel()
{
    m_forms.clear(); // one window at a time talks to the peer
    using namespace PanelForms;
    // One radio and one call button make one page of each kind; with the overview and the dialer
    // that gives the 4 pages counted below.
    const QByteArray body = radio("rA", "Подход", 11, 10, 10) + callButton("t1", "Диспетчер", 10, 200);
    QVERIFY(StartWithForm(plainForm(body)));
    Ui_ConferMain* ui = m_window->conferForm();
    auto* stack = ui->pSources->findChild<QStackedWidget*>(QStringLiteral("sourcesStack"));
    QVERIFY(stack);
    QCOMPARE(ui->guiLayout->indexOf(stack) >= 0, true);
    QCOMPARE(stack->frameStyle(), 0);
    QCOMPARE(stack->lineWidth(), 1);
    QVERIFY(!stack->isHidden());
    QCOMPARE(stack->currentIndex(), 0);
    // Overview, radios, telephones, dialer.
    QCOMPARE(stack->count(), 4);
    auto* overview = stack->widget(0)->findChild<QTableWidget*>();
    QVERIFY(overview);
    // The overview has no button for itself: 4 pages give 3 rows, and page i has its button in row
    // i - 1.
    QCOMPARE(overview->rowCount(), stack->count() - 1);
    for (int i = 1; i < stack->count(); ++i) {
        auto* b = qobject_cast<QToolButton*>(overview->cellWidget(i - 1, 0));
        QVERIFY(b);
        QCOMPARE(b->text(), stack->widget(i)->property("tabname").toString());
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(b->autoRaise());
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(b->minimumWidth(), 200);
        QCOMPARE(b->minimumHeight(), 70);
        QCOMPARE(b->maximumHeight(), 70);
        // Holds the index in the stack, not the table row: the button in row 0 carries 1.
        QCOMPARE(b->property("tabidx").toInt(), i);
        const QSize size = b->iconSize();
        QCOMPARE(FormTable::iconPicture(b->icon(), QIcon::Normal, QIcon::Off, size),
                 FormTable::iconPicture(QIcon(QStringLiteral(":/images/conf_grey.png")), QIcon::Normal, QIcon::Off, size));
    }
    // The pages do not follow the numbers of the kinds: radios, kind 1, come before telephones,
    // kind 0.
    QCOMPARE(stack->widget(1)->property("tabname").toString(), QStringLiteral("РАДИО"));
    QCOMPARE(stack->widget(2)->property("tabname").toString(), QStringLiteral("ТЕЛ"));
    // Covers the tables at every depth of the window, so a new table without this property fails
    // here.
    for (QTableWidget* table : m_window->findChildren<QTableWidget*>())
        QVERIFY(table->property("thinscrollbar").toBool());
    // The frame the configuration leaves: no top strip, no right column, no back and forward keys
    // of the group switcher.
    QVERIFY(ui->widgetToolbarTop->isHidden());
    QVERIFY(ui->widgetToolbarRight->isHidden());
    QVERIFY(ui->btSourcesGroupUp->isHidden() && ui->btSourcesGroupDn->isHidden());
}

ZEDI_TEST_MAIN(TestFormsConference)
#include "tst_formsconference.moc"
