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
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>
#include <memory>

#include "conference/conferenceinfowidget.h"
#include "conferencefixture.h"
#include "mainwindow/confermain.h"
#include "mainwindow/confermainform.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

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

private:
    ConferMain* window();
    Ui_ConferMain* bareForm();
    // The form class on a plain main window, as its setupUi leaves it.
    std::unique_ptr<Ui_ConferMain> m_bareUi;
    FormTable::Forms m_forms;
};

namespace formsconference {

// The spacer at a layout's index, or none.
QSpacerItem* spacerAt(QLayout* layout, int index)
{
    QLayoutItem* item = layout ? layout->itemAt(index) : nullptr;
    return item ? item->spacerItem() : nullptr;
}

QImage picture(const QIcon& icon, QIcon::Mode mode, QIcon::State state, const QSize& size)
{
    return icon.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace formsconference

void TestFormsConference::initTestCase()
{
    QVERIFY(SetUp());
    m_forms.add(QStringLiteral("ConferMain"), [this]() -> QWidget* {
        m_window = new ConferMain;
        m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        return m_window;
    });
    m_forms.add(QStringLiteral("Ui_ConferMain"), [this]() -> QWidget* {
        auto* bare = new QMainWindow;
        m_bareUi = std::make_unique<Ui_ConferMain>();
        m_bareUi->setupUi(bare);
        return bare;
    });
    // A conference id that no conference has: the row as built, before any status.
    m_forms.add(QStringLiteral("ConferenceInfoWidget"), [] { return new ConferenceInfoWidget(9999); });
}

void TestFormsConference::cleanupTestCase()
{
    m_forms.clear();
    m_bareUi.reset();
    TearDown();
}

void TestFormsConference::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_CONFERENCE_DIR)));
}

void TestFormsConference::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

ConferMain* TestFormsConference::window()
{
    return qobject_cast<ConferMain*>(m_forms.get(QStringLiteral("ConferMain")));
}

Ui_ConferMain* TestFormsConference::bareForm()
{
    return m_forms.get(QStringLiteral("Ui_ConferMain")) ? m_bareUi.get() : nullptr;
}

// Stretch factors and spacers, which the table has no column for, as the form builds them.
void TestFormsConference::stretchesAndSpacers()
{
    Ui_ConferMain* ui = bareForm();
    QVERIFY(ui);

    QCOMPARE(ui->horizontalLayout_4->stretch(0), 1);
    QCOMPARE(ui->horizontalLayout_4->stretch(1), 0);
    QCOMPARE(ui->horizontalLayout_4->stretch(2), 0);
    auto* sources = ui->pSources->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(sources);
    QCOMPARE(sources->rowStretch(0), 0);
    QCOMPARE(sources->rowStretch(1), 1);
    QCOMPARE(sources->rowStretch(2), 0);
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
        int index;
        QSize hint;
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
        QSpacerItem* item = formsconference::spacerAt(s.layout, s.index);
        QVERIFY2(item, qPrintable(s.layout->objectName()));
        QCOMPARE(item->sizeHint(), s.hint);
        QCOMPARE(item->sizePolicy().horizontalPolicy(), s.h);
        QCOMPARE(item->sizePolicy().verticalPolicy(), s.v);
    }
    // The last page fills with its two buttons; the other two end with their spacer.
    QCOMPARE(ui->horizontalLayout->count(), 2);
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

    const QSize size = ui->btToolbarSwitcher->iconSize();
    const QIcon on(QStringLiteral(":/images/toolbar_switch_on.png"));
    const QIcon off(QStringLiteral(":/images/toolbar_switch_off.png"));
    QCOMPARE(formsconference::picture(ui->btToolbarSwitcher->icon(), QIcon::Active, QIcon::On, size), formsconference::picture(on, QIcon::Normal, QIcon::Off, size));
    QCOMPARE(formsconference::picture(ui->btToolbarSwitcher->icon(), QIcon::Normal, QIcon::Off, size), formsconference::picture(off, QIcon::Normal, QIcon::Off, size));

    QCOMPARE(ui->btIndirect->font().weight(), 75);
    QCOMPARE(ui->label->font().weight(), 50);

    // Two empty paragraphs, then the two lines in 10-point type of weight 600.
    QVERIFY(Qt::mightBeRichText(ui->lQueueEmpty->text()));
    QTextDocument doc;
    doc.setHtml(ui->lQueueEmpty->text());
    QCOMPARE(doc.blockCount(), 3);
    QCOMPARE(doc.firstBlock().text().trimmed(), QString());
    QCOMPARE(doc.firstBlock().next().text().trimmed(), QString());
    QCOMPARE(doc.lastBlock().text(), QStringLiteral("Новые входящие вызовы\u2028отсутствуют"));
    QTextCursor cursor(doc.lastBlock());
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
    auto* line = qobject_cast<QFrame*>(grid->itemAtPosition(1, 0) ? grid->itemAtPosition(1, 0)->widget() : nullptr);
    QVERIFY(line);
    int row, column, rows, columns;
    grid->getItemPosition(grid->indexOf(line), &row, &column, &rows, &columns);
    QCOMPARE(columns, 2);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Plain);
    QCOMPARE(line->minimumHeight(), 2);
    QCOMPARE(line->maximumHeight(), 2);
    QCOMPARE(line->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(line->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(grid->rowStretch(grid->rowCount() - 1), 1);
    for (QWidget* child : info->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(child->testAttribute(Qt::WA_TransparentForMouseEvents), qPrintable(child->objectName()));
}

ZEDI_TEST_MAIN(TestFormsConference)
#include "tst_formsconference.moc"
