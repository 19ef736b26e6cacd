/*
 * Builds one sample dialog in code, then puts single table lines against it and expects each
 * either to hold or to give a reason. The pictures and the form's builder are set up first,
 * because the data rows put the picture paths into their lines. Each row then goes the whole way:
 * written to a file, read back by FormTable::read, and compared with the form by
 * FormTable::mismatch, whose empty answer means that the line holds. Malformed input takes the
 * same way and has to come out as a reason too.
 */
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

// The form table's reading and its check: each kind of property a table names holds where the
// form has it and fails, with the reason, one step beside it.
class TestFormTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_forms.clear(); }
    void check_data();
    void check();
    void malformedLinesFail();

private:
    // Holds the pictures and the tables the tests write; the folder goes with the test object.
    QTemporaryDir m_dir;
    QString m_red, m_blue;
    FormTable::Forms m_forms;
};

namespace {

// Saves a square of one colour and hands its path back. At 24 x 24 it has the size the button's
// icon is set to.
QString picture(const QString& path, Qt::GlobalColor color)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(color);
    image.save(path);
    return path;
}

} // namespace

void TestFormTable::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_red = picture(m_dir.filePath("red.png"), Qt::red);
    m_blue = picture(m_dir.filePath("blue.png"), Qt::blue);
    // The builder reads m_red through the captured object, so the pictures are made before the
    // form is registered.
    m_forms.add("Sample", [this] {
        auto* dialog = new QDialog;
        dialog->setObjectName("Sample");
        dialog->resize(300, 200);
        auto* grid = new QGridLayout(dialog);
        grid->setObjectName("gridLayout");
        // Four different margins, and 6 against 7 for the spacings below: a reading that swaps two
        // sides or directions no longer fits the rows.
        grid->setContentsMargins(1, 2, 3, 4);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(7);
        // A real line break here; the table's line spells it as a backslash and an n.
        auto* label = new QLabel(QStringLiteral("Имя\nпозиции"), dialog);
        label->setObjectName("lName");
        // AlignCenter is AlignHCenter and AlignVCenter together, so the rows with one key and with
        // two keys both hold.
        label->setAlignment(Qt::AlignCenter);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        grid->addWidget(label, 0, 0, 1, 2);
        auto* row = new QHBoxLayout;
        row->setObjectName("buttons");
        row->setSpacing(3);
        auto* button = new QPushButton(dialog);
        button->setObjectName("btClose");
        button->setIcon(QIcon(m_red));
        button->setIconSize(QSize(24, 24));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setMaximumSize(52, 302);
        // The stretch takes index 0 of the row, which puts the button at index 1.
        row->addStretch();
        row->addWidget(button);
        grid->addLayout(row, 1, 1);
        auto* combo = new QComboBox(dialog);
        combo->setObjectName("cbKind");
        combo->addItems({"Все", "Ведомственный"});
        // Hidden by a call of its own. The button gets no such call and has to read as not hidden,
        // although this builder never shows the dialog.
        combo->hide();
        grid->addWidget(combo, 2, 0);
        auto* table = new QTableWidget(0, 2, dialog);
        table->setObjectName("tableModules");
        table->setHorizontalHeaderLabels({"Модуль", "Версия"});
        table->horizontalHeader()->setDefaultSectionSize(150);
        table->verticalHeader()->hide();
        grid->addWidget(table, 3, 0);
        return dialog;
    });
}

// A line has four fields with tabs between them: form, object, property and value, a dot as the
// object standing for the form itself. "Sample, ., size, 300 x 200" fits the resize in the builder
// and holds; 300 x 201 must give a reason.
void TestFormTable::check_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("holds");
    auto add = [](const char* name, const QString& line, bool holds) { QTest::newRow(name) << line << holds; };
    add("size", "Sample\t.\tsize\t300 x 200", true);
    add("size beside", "Sample\t.\tsize\t300 x 201", false);
    add("class", "Sample\tbtClose\tclass\tQPushButton", true);
    add("inherits", "Sample\tbtClose\tinherits\tQAbstractButton", true);
    add("inherits not", "Sample\tbtClose\tinherits\tQLabel", false);
    add("text with line break", "Sample\tlName\ttext\tИмя\\nпозиции", true);
    add("text without it", "Sample\tlName\ttext\tИмя позиции", false);
    // The blank at the end counts: if the reading trimmed the line, this row would hold and the
    // test would fail.
    add("text with a blank more", "Sample\tlName\ttext\tИмя\\nпозиции ", false);
    add("alignment one key", "Sample\tlName\talignment\tAlignCenter", true);
    add("alignment two keys", "Sample\tlName\talignment\tQt::AlignHCenter|Qt::AlignVCenter", true);
    add("alignment beside", "Sample\tlName\talignment\tAlignLeft|AlignVCenter", false);
    // A key that Qt does not have must give a reason, not pass as some alignment.
    add("alignment no key", "Sample\tlName\talignment\tMiddle", false);
    add("bold", "Sample\tlName\tfont.bold\ttrue", true);
    add("not bold", "Sample\tlName\tfont.bold\tfalse", false);
    add("focus", "Sample\tbtClose\tfocusPolicy\tQt::NoFocus", true);
    add("focus beside", "Sample\tbtClose\tfocusPolicy\tStrongFocus", false);
    add("auto-default", "Sample\tbtClose\tautoDefault\tfalse", true);
    add("auto-default beside", "Sample\tbtClose\tautoDefault\ttrue", false);
    add("maximum", "Sample\tbtClose\tmaximumSize\t52 x 302", true);
    add("maximum beside", "Sample\tbtClose\tmaximumSize\t52 x 52", false);
    add("size policy", "Sample\tbtClose\tsizePolicy\tFixed, Expanding", true);
    add("size policy beside", "Sample\tbtClose\tsizePolicy\tFixed, Fixed", false);
    add("icon", "Sample\tbtClose\ticon\t" + m_red, true);
    add("icon another", "Sample\tbtClose\ticon\t" + m_blue, false);
    add("icon missing", "Sample\tbtClose\ticon\t:/images/none.png", false);
    add("icon none", "Sample\tbtClose\ticon\t", false);
    add("margins", "Sample\tgridLayout\tmargins\t1, 2, 3, 4", true);
    // The same margins reached through the widget instead of the layout's name, and written
    // without blanks after the commas.
    add("margins of the widget's layout", "Sample\t.\tmargins\t1,2,3,4", true);
    add("margins beside", "Sample\t.\tmargins\t0, 0, 0, 0", false);
    add("spacings", "Sample\t.\thspacing\t6", true);
    add("vertical spacing", "Sample\t.\tvspacing\t7", true);
    add("spacing of a box", "Sample\tbuttons\tspacing\t3", true);
    add("spacing of a box beside", "Sample\tbuttons\tspacing\t4", false);
    add("cell", "Sample\tlName\tcell\t0, 0, 1, 2", true);
    // The label spans two columns, so its row and column alone do not fit; for the button row,
    // which fills one cell, two numbers are enough.
    add("cell beside", "Sample\tlName\tcell\t0, 0", false);
    add("cell of a layout", "Sample\tbuttons\tcell\t1, 1", true);
    add("holding layout", "Sample\tbtClose\tlayout\tbuttons", true);
    add("index after the spacer", "Sample\tbtClose\tindex\t1", true);
    add("index beside", "Sample\tbtClose\tindex\t0", false);
    // The parent is the widget, not the layout: the button lies in "buttons" but belongs to the
    // dialog.
    add("parent", "Sample\tbtClose\tparent\tSample", true);
    add("hidden", "Sample\tcbKind\thidden\ttrue", true);
    add("shown", "Sample\tbtClose\thidden\tfalse", true);
    add("items", "Sample\tcbKind\titems\tВсе|Ведомственный", true);
    add("items beside", "Sample\tcbKind\titems\tВсе|Ведомственные", false);
    add("headers", "Sample\ttableModules\theaders\tМодуль|Версия", true);
    // The t belongs to the tab's escape: the property is hheader.defaultSectionSize, and
    // vheader.hidden below, the part before the dot choosing the table's header.
    add("header property", "Sample\ttableModules\thheader.defaultSectionSize\t150", true);
    add("header property beside", "Sample\ttableModules\thheader.defaultSectionSize\t100", false);
    add("vertical header hidden", "Sample\ttableModules\tvheader.hidden\ttrue", true);
    add("path", "Sample\tbuttons/btClose\tclass\tQPushButton", false); // a layout is no widget's parent
    add("path through the form", "Sample\tSample/btClose\tclass\tQPushButton", true);
    add("no object", "Sample\tbtOK\ttext\tOK", false);
    add("no property", "Sample\tbtClose\tcolour\tred", false);
    add("no form", "Other\tbtClose\ttext\t", false);
}

void TestFormTable::check()
{
    QFETCH(QString, line);
    QFETCH(bool, holds);
    QFile file(m_dir.filePath("sample.tsv"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The comment and the empty line have to be skipped yet counted, so the one row read back
    // carries line number 3. UTF-8 keeps the Cyrillic texts whole.
    file.write("# a comment\n\n" + line.toUtf8() + "\n");
    // Closed before the reading, since QFile may still hold the written bytes in its buffer.
    file.close();
    const QList<FormTable::Row> rows = FormTable::read(file.fileName());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().line, 3);
    const QString why = FormTable::mismatch(m_forms.get(rows.first().form), rows.first());
    if (holds)
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.startsWith("sample.tsv:3: ") || why.startsWith("the form"), qPrintable(why));
}

// A line that is not four fields, and a folder without tables, fail rather than check nothing.
void TestFormTable::malformedLinesFail()
{
    QFile file(m_dir.filePath("bad.tsv"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Sample\tbtClose\tautoDefault\n");
    file.close();
    // The short line still comes back as a row, and the mismatch against a form that exists names
    // its three fields.
    const QList<FormTable::Row> rows = FormTable::read(file.fileName());
    QCOMPARE(rows.size(), 1);
    QVERIFY(FormTable::mismatch(m_forms.get("Sample"), rows.first()).contains("3 fields"));
    QTemporaryDir empty;
    // An empty folder gives one row, not none, so a caller that loops over the rows meets a
    // failure.
    const QList<FormTable::Row> none = FormTable::readFolder(empty.path());
    QCOMPARE(none.size(), 1);
    QVERIFY(FormTable::mismatch(m_forms.get("Sample"), none.first()).contains("no table"));
}

// The main with a full application object, which the dialog's widgets need.
ZEDI_TEST_MAIN(TestFormTable)
#include "tst_formtable.moc"
