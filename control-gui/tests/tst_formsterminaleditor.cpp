// The terminal editor's forms against their tables: each row is a property a widget, a layout or
// the form itself must have as the class's constructor builds it.
#include "appstate.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "gui/flowlayout.h"
#include "terminaleditor.h"
#include "terminaleditorfixture.h"
#include "terminaleditorform.h"
#include "toolbareditor.h"
#include "toolbareditorbutton.h"
#include "toolbareditorbuttonrepo.h"
#include "zurvdatabase.h"
#include "testsupport/formtable.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/testmain.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

namespace {

// Icons have no equality of their own, so both are rendered at 16 by 16 and compared pixel by
// pixel. A null icon is turned down first, so a widget without an icon cannot match. The path
// usually names a picture in the compiled-in resources.
bool samePicture(const QIcon& icon, const QString& path)
{
    const QSize size(16, 16);
    return !icon.isNull() && icon.pixmap(size).toImage() == QIcon(path).pixmap(size).toImage();
}

// Flattens a menu into its texts in menu order with "-" for each separator, so that one list
// comparison covers the entries, their order and their grouping together.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Qt Test runs initTestCase first, then the private slots in the order they are declared, and
// cleanupTestCase last; a slot ending in _data feeds the slot of the same name. Tests that only
// read a form ask m_forms for it by name. Those that resize, load or change one build their own on
// the stack, so nothing they do reaches the other tests.
class TestFormsTerminalEditor : public QObject
{
    Q_OBJECT

    CguiTest::ScratchProgram m_program;
    // Holds the database and the sound file that soundEventButtons creates; the directory goes
    // away with the test object.
    QTemporaryDir m_dir;
    // Set once in initTestCase and read by soundEventButtons, which is the test that needs a real
    // database.
    bool m_haveDb = false;
    // Maps a class name to a function that builds it. The names are also the keys that the tests
    // below pass to get.
    FormTable::Forms m_forms;
    // The generated form's record; the objects it points to belong to the dialog.
    Ui_TerminalEditor m_ui;

private slots:
    // The order matters: font, settings and feature flags are in place before a form is built,
    // since widgets take sizes and states from them during construction. The factories registered
    // further down are plain lambdas that do nothing until they are called.
    void initTestCase()
    {
        // The desk font the form's fixed sizes suit; the test platform's default is larger.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        // A failed QVERIFY returns from the slot at once, and a failure in initTestCase keeps the
        // test slots from running, so no form is built on a half-made environment.
        QVERIFY(m_program.isValid());
        m_program.useSettingsPaths();
        applicationTitle = QStringLiteral("ЗУРВ");
        featureSettings.insert(QStringLiteral("ShowRoleFeatures"), true);
        featureSettings.insert(QStringLiteral("ShowResources"), true);
        featureSettings.insert(QStringLiteral("TerminalConferenceMode"), 1);
        // The directory is a string fixed by the build through a macro, so the test does not
        // depend on the directory it is started from.
        TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QString reason;
        // The temporary directory is tested first, and because of the short circuit the database
        // preparation is not attempted without it; the reason is then empty. Either failure ends
        // in a warning, not a failed run, so the form checks go on without Firebird.
        m_haveDb = m_dir.isValid() && FbTest::prepareEmbedded(&reason);
        if (!m_haveDb)
            qWarning("the sound event rows skip: %s", qPrintable(reason));
        // The generated form on a bare dialog, as the editor's constructor starts from it.
        initTerminalEditorResources();
        // The lambda captures this because building the dialog also fills m_ui. The record's
        // pointers are therefore usable only after this factory has run, which is why each test
        // that reads m_ui first calls get with this name and checks the result.
        m_forms.add(QStringLiteral("Ui_TerminalEditor"), [this] {
            auto* dialog = new QDialog;
            setupTerminalEditorForm(m_ui, dialog);
            return dialog;
        });
        // The editor without a database: the form as its constructor leaves it.
        m_forms.add(QStringLiteral("TerminalEditor"), [] { return new TerminalEditor(1, nullptr); });
        m_forms.add(QStringLiteral("ToolbarEditor"), [] { return new ToolbarEditor; });
        m_forms.add(QStringLiteral("ToolbarEditorButtonRepo"), [] {
            auto* repo = new ToolbarEditorButtonRepo;
            repo->addButton(QStringLiteral("btHold"), QStringLiteral("Удержание"));
            repo->addButton(QStringLiteral("btDialer"), QStringLiteral("Номеронабиратель"));
            return repo;
        });
        // The caption contains a line break, so this form covers a button with a two-line text.
        m_forms.add(QStringLiteral("ToolbarEditorButton"), [] {
            return new ToolbarEditorButton(QStringLiteral("btHold"), QStringLiteral("Удержание\nвызова"));
        });
    }
    // Drops the forms while the test is still being run, without waiting for the destructor of the
    // test object. m_ui must not be read after this.
    void cleanupTestCase() { m_forms.clear(); }

    // The column has to be declared before rows are added to it. The rows are read from the folder
    // named by the build, so a new table row becomes a test of its own without a change here.
    void properties_data()
    {
        FormTable::addColumn();
        FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORM_TABLES)));
    }
    // Runs once for each row; the macro gets the factories so that the row can be checked against
    // the form it names.
    void properties() { FORM_TABLE_CHECK(m_forms); }

    // What the table cannot name: tool box page icons, grid stretches and column counts, header
    // flags without a property, vertical header texts, menus and background roles.
    void generatedForm()
    {
        // The call matters for its side effect as well as for its result: it makes sure that the
        // dialog exists and m_ui is filled. The dialog itself is needed only for the null check.
        auto* dialog = m_forms.get(QStringLiteral("Ui_TerminalEditor"));
        QVERIFY(dialog);
        for (int i = 0; i < m_ui.toolBoxPropEdit->count(); ++i)
            QVERIFY2(samePicture(m_ui.toolBoxPropEdit->itemIcon(i), QStringLiteral(":/images/arrow.png")),
                     qPrintable(QString::number(i)));
        // Only the stretch of column 3 is checked here; a column with a stretch takes surplus
        // width ahead of columns that have none.
        QCOMPARE(m_ui.gridLayout_20->columnStretch(3), 1);
        // A grid counts columns up to the highest one in use, not the cells that are filled. The
        // spacer in column 15, which layoutsAndFocus checks, makes the count 15 + 1 = 16 although
        // some columns in between are empty.
        QCOMPARE(m_ui.gridLayout_8->columnCount(), 16);
        QCOMPARE(m_ui.gridLayout_8->rowCount(), 1);
        QVERIFY(!m_ui.tableVoices->horizontalHeader()->isSortIndicatorShown());
        const QStringList events{"КПВ", "Занятость терминала", "Подтверждение нажатия", "Ошибочное действие",
                                 "Тангента заблокирована", "Вызов", "Перегрузка направления", "Необслуживание",
                                 "Экстренный вызов", "Удержание", "Зуммер"};
        QStringList rows;
        // A row without a header item gives an empty string, so a missing header shows up as a
        // difference in the list comparison and not as a null pointer access.
        for (int i = 0; i < m_ui.tableVoices->rowCount(); ++i)
            rows << (m_ui.tableVoices->verticalHeaderItem(i) ? m_ui.tableVoices->verticalHeaderItem(i)->text() : QString());
        // Comparing whole lists checks the number of rows, their texts and their order in one
        // step: 11 rows from first to last.
        QCOMPARE(rows, events);
        // The mode boxes of each radio station page exclude one another; TETRA stands apart.
        const QList<QList<QAbstractButton*>> modes{
            {m_ui.cbRadioTypeNormal, m_ui.cbListenOnly_Radio, m_ui.cbRadioPowerSwitch, m_ui.cbRadioBSSSwitch, m_ui.cbRadioPttSwitch},
            {m_ui.cbRadioTypeNormalGgs, m_ui.cbListenOnly_RadioGgs, m_ui.cbRadioPowerSwitchGgs, m_ui.cbRadioBSSSwitchGgs},
            {m_ui.cbRadioTypeNormalEd137, m_ui.cbListenOnly_RadioEd137, m_ui.cbRadioPowerSwitchEd137, m_ui.cbRadioBSSSwitchEd137}};
        // Each inner list is one page, and its first box supplies the group against which the rest
        // are measured.
        for (const QList<QAbstractButton*>& page : modes) {
            QButtonGroup* group = page.first()->group();
            QVERIFY2(group && group->exclusive(), qPrintable(page.first()->objectName()));
            // The equal size and the membership loop below work together: every listed box is in
            // the group and the group has no other member. For the first page that means exactly
            // five boxes, for the other two exactly four.
            QCOMPARE(group->buttons().size(), page.size());
            for (QAbstractButton* box : page)
                QCOMPARE(box->group(), group);
        }
        QVERIFY(!m_ui.cbRadioTetraModeEd137->group());
        // Three-state boxes: off, and fully on.
        QCOMPARE(m_ui.cbEchoCanceller->checkState(), Qt::Unchecked);
        // checkState is used in place of isChecked because a partly checked box also reports
        // isChecked as true; only checkState tells fully on from partly on.
        QCOMPARE(m_ui.cbMuteRxOnRadioPtt->checkState(), Qt::Checked);
    }

    // The repository's flow layout: no margins, no spacing, no stretch, height for width.
    void toolbarRepository()
    {
        // The factory in initTestCase puts two buttons into this repository, btHold and btDialer,
        // and the item count at the end relies on that.
        auto* repo = m_forms.get(QStringLiteral("ToolbarEditorButtonRepo"));
        QVERIFY(repo);
        // The cast gives null for a layout of another class, so the check after it also proves the
        // layout's type before its own methods are called.
        auto* flow = qobject_cast<FlowLayout*>(repo->layout());
        QVERIFY(flow);
        QCOMPARE(flow->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(flow->horizontalSpacing(), 0);
        QCOMPARE(flow->verticalSpacing(), 0);
        // An empty set of orientations means that the layout does not ask for room beyond its size
        // hint in either direction.
        QCOMPARE(flow->expandingDirections(), Qt::Orientations());
        // With height for width a parent layout asks how tall the content is at a given width,
        // which wrapping buttons need: a narrower repository has more rows and must be taller.
        QVERIFY(flow->hasHeightForWidth());
        QCOMPARE(flow->count(), 2);
    }

    // Spacers, stretches and the focus order, which have no object of their own.
    void layoutsAndFocus()
    {
        auto* dialog = m_forms.get(QStringLiteral("Ui_TerminalEditor"));
        QVERIFY(dialog);
        // Tells whether the item covering a cell is a spacer. An empty cell gives null and so
        // false, and a widget or nested layout returns null from spacerItem. An item that spans
        // several cells is found from any of them.
        auto spacerAt = [](QGridLayout* grid, int row, int column) {
            QLayoutItem* item = grid->itemAtPosition(row, column);
            return item && item->spacerItem();
        };
        // The layout is reached through its group box and not through a member of m_ui, so the
        // cast also checks that it is a grid.
        auto* identity = qobject_cast<QGridLayout*>(m_ui.groupBox_2->layout());
        QVERIFY(identity);
        for (int column : {2, 5, 8})
            QVERIFY2(spacerAt(identity, 0, column), qPrintable(QString::number(column)));
        QVERIFY(spacerAt(identity, 2, 0));
        // The casts give the braced list a single element type, which the loop needs when the two
        // fields are of different classes.
        for (QWidget* field : {static_cast<QWidget*>(m_ui.edDescription), static_cast<QWidget*>(m_ui.edDescription2)}) {
            int row, column, rows, columns;
            // Only the field's column is used afterwards: its label is expected in row 0, one
            // column to the left. A field in column 4, for instance, would have its label looked
            // up at row 0, column 3.
            identity->getItemPosition(identity->indexOf(field), &row, &column, &rows, &columns);
            QLayoutItem* label = identity->itemAtPosition(0, column - 1);
            QVERIFY(label && qobject_cast<QLabel*>(label->widget()));
            // This is the alignment of the layout item within its cell, not the text alignment
            // inside the label. It keeps the label at the upper left when the field beside it is
            // taller.
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        }
        QCOMPARE(m_ui.verticalLayout->stretch(2), 1);
        // Ties the previous check to a widget: stretch is asked by index, so only together do the
        // two lines say that groupBox_3 is the part that takes the extra height.
        QCOMPARE(m_ui.verticalLayout->indexOf(m_ui.groupBox_3), 2);
        // Panel editor: the spacers beside and under the canvas, the empty tool row cells.
        QVERIFY(spacerAt(m_ui.gridLayout_20, 0, 4));
        // itemAtPosition finds the spacer but says nothing of its extent, so the item is looked up
        // again by index below to get its full rectangle.
        QLayoutItem* under = m_ui.gridLayout_20->itemAtPosition(1, 0);
        QVERIFY(under && under->spacerItem());
        int row, column, rows, columns;
        m_ui.gridLayout_20->getItemPosition(m_ui.gridLayout_20->indexOf(under), &row, &column, &rows, &columns);
        // Row, column, row span and column span: the spacer starts at row 1, column 0 and covers
        // one row and three columns, that is the cells (1,0), (1,1) and (1,2). The braces stand
        // inside parentheses so that the macro does not split at their commas.
        QCOMPARE(QList<int>({row, column, rows, columns}), QList<int>({1, 0, 1, 3}));
        // These cells lie inside the grid's 16 columns but hold no item. A widget placed in one of
        // them would change the spacing of the tool row.
        for (int empty : {10, 12, 13, 14})
            QVERIFY2(!m_ui.gridLayout_8->itemAtPosition(0, empty), qPrintable(QString::number(empty)));
        QVERIFY(spacerAt(m_ui.gridLayout_8, 0, 15));
        // Property pages 0 to 5 end with a vertical spacer; section labels are bold at weight 75.
        for (int page = 0; page <= 5; ++page) {
            // The pages are addressed by index, so reordering the tool box pages changes which
            // ones this loop covers.
            QLayout* layout = m_ui.toolBoxPropEdit->widget(page)->layout();
            QVERIFY2(layout && layout->count() > 0, qPrintable(QString::number(page)));
            // The last item by index must be the vertical spacer: it absorbs spare height, so that
            // the fields above keep together at the top of a tall page. The count is checked
            // before this line because an empty layout would give index -1 and a null item.
            QSpacerItem* last = layout->itemAt(layout->count() - 1)->spacerItem();
            QVERIFY2(last && (last->expandingDirections() & Qt::Vertical), qPrintable(QString::number(page)));
        }
        // bold() is true for any weight above medium, so a label at 63 would count as bold and
        // still fail the comparison with 75. Labels whose names start with edRadioEd137_RxCap may
        // be bold at another weight. Labels that are not bold are passed over.
        for (int page = 0; page < m_ui.toolBoxPropEdit->count(); ++page)
            for (QLabel* label : m_ui.toolBoxPropEdit->widget(page)->findChildren<QLabel*>())
                if (label->font().bold())
                    QVERIFY2(label->font().weight() == 75 || label->objectName().startsWith(QLatin1String("edRadioEd137_RxCap")),
                             qPrintable(label->objectName()));
        // The address tool bar: spacers in columns 4 and, on the second row, between the buttons.
        QVERIFY(spacerAt(m_ui.gridLayout_45, 0, 4));
        // The frequency rows of the radio station page stand in one column.
        QCOMPARE(m_ui.gridLayout->columnCount(), 1);
        // The settings tabs: one form each; the device group boxes hold three small forms and a spacer,
        // and the headings of the intercom and radio forms span their rows.
        for (QWidget* w : {m_ui.tabMiscVexas, m_ui.scrollMiscGgsContents, m_ui.scrollMiscRadioContents})
            QVERIFY2(qobject_cast<QFormLayout*>(w->layout()), qPrintable(w->objectName()));
        // The order of the widgets in each list is their order in the group box's layout, since
        // the loop below compares them index by index.
        const QList<QPair<QGroupBox*, QList<QWidget*>>> deviceForms{
            {m_ui.gbVexas, {m_ui.widget_4, m_ui.widget_10, m_ui.widget_20}},
            {m_ui.gbVexasSplit, {m_ui.widget_22, m_ui.widget_21, m_ui.widget_23}}};
        // Four items are expected: the three form widgets at indexes 0 to 2 and the spacer at
        // index 3. The count is checked first, so the itemAt calls below cannot run past the end.
        for (const auto& box : deviceForms) {
            QLayout* row = box.first->layout();
            QVERIFY(row && row->count() == 4);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(row->itemAt(i)->widget(), box.second.at(i));
                QVERIFY(qobject_cast<QFormLayout*>(box.second.at(i)->layout()));
            }
            QVERIFY(row->itemAt(3)->spacerItem());
        }
        // The headings sit in different forms, so each one's layout is found through its parent
        // widget.
        for (QLabel* heading : {m_ui.label_166, m_ui.label_142, m_ui.label_44, m_ui.label_119}) {
            auto* form = qobject_cast<QFormLayout*>(heading->parentWidget()->layout());
            QVERIFY2(form, qPrintable(heading->objectName()));
            int row;
            QFormLayout::ItemRole role;
            // getItemPosition gives both the row and the role; here only the role counts. A
            // spanning item takes the label and the field column together.
            form->getItemPosition(form->indexOf(heading), &row, &role);
            QCOMPARE(int(role), int(QFormLayout::SpanningRole));
        }
        // Functions tab: a spacer between the second and the third group box.
        QLayout* column12 = m_ui.widget_12->layout();
        // The index counts items, not group boxes: the first two boxes are items 0 and 1, so the
        // spacer between the second and the third is item 2.
        QVERIFY(column12 && column12->itemAt(2) && column12->itemAt(2)->spacerItem());

        // The focus order of the functions, notebook and sound event tabs.
        const QList<QList<QWidget*>> chains{
            {m_ui.btSaveToolbarSettings, m_ui.treeToolbarFunctions, m_ui.scToolbarMain, m_ui.scToolbarSecondary, m_ui.scToolbarRepo},
            {m_ui.btNBGAdd, m_ui.btNBGDel, m_ui.tableNBG, m_ui.btNBAdd, m_ui.btNBDel, m_ui.tableNB, m_ui.btNBImport},
            {m_ui.cbVoiceVersion, m_ui.btVoiceVersionSave},
            {m_ui.btVoiceVersionLoad, m_ui.btVoiceVersionCreate},
            {m_ui.edRadioEd137_RxAddr1, m_ui.edRadioEd137_TxAddr1, m_ui.edRadioEd137_RxAddr2, m_ui.edRadioEd137_TxAddr2,
             m_ui.edRadioEd137_RxAddr3, m_ui.edRadioEd137_TxAddr3, m_ui.edRadioEd137_RxAddr4, m_ui.edRadioEd137_TxAddr4,
             m_ui.edRadioEd137_RxFreq1, m_ui.edRadioEd137_TxFreq1, m_ui.edRadioEd137_RxFreq2, m_ui.edRadioEd137_TxFreq2,
             m_ui.edRadioEd137_RxFreq3, m_ui.edRadioEd137_TxFreq3, m_ui.edRadioEd137_RxFreq4, m_ui.edRadioEd137_TxFreq4}};
        // A chain of n widgets gives n - 1 checks, each on a neighbouring pair. Separate lists are
        // used where the step from one list to the next is not part of what is checked.
        for (const QList<QWidget*>& chain : chains)
            for (int i = 0; i + 1 < chain.size(); ++i) {
                // nextInFocusChain walks all widgets, also those that Tab never stops at, so the
                // raw successor is only a starting point for the search.
                QWidget* next = chain.at(i)->nextInFocusChain();
                // Skips the widget's own children, such as the viewport of a table or the inner
                // editor of a spin box, and whatever does not accept Tab. The chain is a ring, so
                // coming back to the start ends the loop when there is no other candidate.
                // Visibility is not looked at, which lets the check work on a dialog that is not
                // shown.
                while (next != chain.at(i) && (chain.at(i)->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
                    next = next->nextInFocusChain();
                // The message names the widget actually reached, so a wrong order can be read from
                // the failure without a debugger.
                QVERIFY2(next == chain.at(i + 1), qPrintable(chain.at(i)->objectName() + QStringLiteral(" -> ")
                                                             + next->objectName()));
            }
    }

    // As built, the check boxes of these tabs are off and their combo boxes empty, but for the
    // ones whose rows say otherwise.
    void initialStates()
    {
        // The freshly generated form is used and not the editor, so no loading or saved setting
        // has had a chance to change a box.
        auto* dialog = m_forms.get(QStringLiteral("Ui_TerminalEditor"));
        QVERIFY(dialog);
        // The boxes expected to be on. A box whose default changes has to be added to this list or
        // taken out of it.
        const QStringList on{"cbBusyOnRadioTx", "cbMuteGGSOnRadioPtt", "cbMuteRxOnRadioPtt", "cbRadioTypeNormal",
                             "cbRadioTypeNormalGgs", "cbRadioTypeNormalEd137", "cbRadioSelcal", "cbRadioSelcalGgs",
                             "cbRadioSelcalEd137", "cbRadioSendBearing", "cbRadioSendBearingGgs", "cbRadioSendBearingEd137"};
        // The expected number of entries by combo box name. A name that is not in the map yields 0
        // from value, which is how "empty" is expected of the other combo boxes.
        const QMap<QString, int> filled{{"cbTabPosition", 2}, {"cbVexaPtt", 1}, {"edConfSourceFreePttEvent", 1}};
        for (QWidget* tab : {m_ui.tabMiscVexas, m_ui.tabMiscGgs, m_ui.tabMiscRadio, m_ui.tabEditor, m_ui.tabFunctions,
                             m_ui.tabVoices, m_ui.tabNotebook, m_ui.tabConf}) {
            // The comparison works both ways: a listed box that is off fails, and so does an
            // unlisted box that is on.
            for (QCheckBox* box : tab->findChildren<QCheckBox*>())
                QVERIFY2(box->isChecked() == on.contains(box->objectName()), qPrintable(box->objectName()));
            for (QComboBox* combo : tab->findChildren<QComboBox*>())
                QVERIFY2(combo->count() == filled.value(combo->objectName()), qPrintable(combo->objectName()));
        }
    }

    // What takes the extra room when the window grows: the header bar's error label, the third
    // part of the functions tab and its repository group box, the conference source editor not.
    void growth()
    {
        // A dialog of its own, since showing and resizing the shared one would disturb other
        // tests. The local ui record is separate from m_ui, and its widgets are destroyed with the
        // dialog at the end of the slot.
        QDialog dialog;
        Ui_TerminalEditor ui;
        setupTerminalEditorForm(ui, &dialog);
        // The starting size for all differences below. The second size, 1556 by 1132, is 200 wider
        // and 100 higher.
        dialog.resize(1356, 1032);
        dialog.show();
        // Sizes are meaningful only after the window is on screen and its layouts have been
        // activated.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Pages of a tab widget that are not current are not laid out reliably, so the tab to be
        // measured is brought forward first and the pending layout events are processed before the
        // sizes are read.
        ui.mainTabs->setCurrentWidget(ui.tabFunctions);
        QCoreApplication::processEvents();
        // The starting sizes are measured, not written in as numbers, so the test checks who grows
        // and by how much and does not depend on exact pixel sizes at the start.
        const int error = ui.lLoadError->width(), title = ui.lTerminalTitle->width();
        const int repoHeight = ui.groupBox->height(), mainHeight = ui.gbToolbarMain->height();
        const int third = ui.widget_12->width(), functions = ui.groupBox_11->width();
        const int tabs = ui.mainTabs->height(), bar = ui.pToolbar->height();
        dialog.resize(1556, 1132);
        // The tabs take all of the 1132 - 1032 = 100 pixels of new height. The retrying form waits
        // for the resize to reach the layouts, after which the plain comparison of the tool bar is
        // dependable.
        QTRY_COMPARE(ui.mainTabs->height(), tabs + 100);
        QCOMPARE(ui.pToolbar->height(), bar);
        // All of the 1556 - 1356 = 200 pixels of new width go to the error label; the title next
        // to it keeps its width.
        QTRY_COMPARE(ui.lLoadError->width(), error + 200);
        QCOMPARE(ui.lTerminalTitle->width(), title);
        // The whole 200 pixels reach the third part of the tab. If the parts shared the growth,
        // this comparison would time out and the one for groupBox_11 would fail.
        QTRY_COMPARE(ui.widget_12->width(), third + 200);
        QCOMPARE(ui.groupBox_11->width(), functions);
        // Within that third part the 100 pixels of height go to the repository's group box alone,
        // while the main tool bar's box stays as it was.
        QTRY_COMPARE(ui.groupBox->height(), repoHeight + 100);
        QCOMPARE(ui.gbToolbarMain->height(), mainHeight);
        ui.mainTabs->setCurrentWidget(ui.tabConf);
        // Retried because the page is laid out only after it has become current. The width is the
        // same 370 at the large size and, below, at the small one, so the editor does not follow
        // the window.
        QTRY_COMPARE(ui.pConfSourceEdit->width(), 370);
        // And back.
        dialog.resize(1356, 1032);
        // Shrinking must give the starting width back; a minimum size picked up while the window
        // was large would show here.
        QTRY_COMPARE(ui.lLoadError->width(), error);
        QCOMPARE(ui.pConfSourceEdit->width(), 370);
    }

    // Rows top to bottom: each object's place from the page's layout down through the nested
    // layouts and containers (a grid by row and column, a form by row), in strictly rising order.
    void rowOrder_data()
    {
        // The columns are matched to the streamed values by position and to QFETCH by name and
        // type, so all three places must change together.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("names");
        // Kept in a variable only because of its length. The order of the names is what is tested,
        // so a name must be inserted at the place where its widget stands on the page.
        const QStringList radioRows{"label_9", "widget_8", "label_17", "pSizeRadio", "wRadioPttWidth", "widgetRadioChannels",
            "btSelectChannel_Radio", "lSelectChannel2_Radio", "btSelectChannel2_Radio", "btSelectChannel3_Radio",
            "btSelectChannel4_Radio", "lRadioFrequency", "edRadioFrequency", "cbRadioFreqInit", "cbRadioFreqChangeAllowed",
            "edRadioGroupID", "line", "label_34", "cbRadioTypeNormal", "cbListenOnly_Radio", "cbRadioPowerSwitch",
            "cbRadioBSSSwitch", "cbRadioPttSwitch", "lRadioParamsExTitle", "cbNoFixation_Radio", "cbRadioTxHoldToActivate",
            "cbRadioBssHoldToActivate", "cbRadioShowSessionlessVad", "cbRadioSelcal", "pRadioRTEMode", "cbRadioStandby",
            "cbRadioReserve", "cbRadioPreventRxOff", "cbRadioPreventRxOffLocal", "cbRadioRxPrio", "cbRadioRxActivateWithTx",
            "cbRadioExcludeFromShortdoc", "cbRadioDisableVolumeChange", "cbRadioExcludeFromVolume", "cbRadioExcludeFromSplit",
            "cbRadioExcludeFromGlobalHeadset", "cbRadioBssAllowPreferredTxSelection", "cbRadioCarrierSpacing",
            "cbRadioPttOnAllChannels", "cbRadioSendBearing", "edRadioBearingAddress"};
        QTest::newRow("panel") << "propPage" << QStringList{"label_2", "edTabTitle", "label_5", "pSizePanel", "label_132", "cbTabPosition"};
        QTest::newRow("call button") << "propButton" << QStringList{"label_3", "widget_3", "label_11", "pSizeButton", "lChannelID",
            "btSelectChannel", "lOutParamAON", "wOutParamAON", "lInParamAON", "edInParamAON", "pAddresses", "lDTMF", "edDTMF",
            "cbDTMFNeedDialer", "lineBtnParams", "lBtnParams", "cbSimplex", "cbHalfduplex", "cbNoFixation",
            "cbSimultaneousActivate", "cbAutoAnswer", "cbConfCircular", "cbEmergency", "cbDisableVolumeChange",
            "cbIncomingCallMute", "cbPlayMoh", "cbParallelChannel", "pMaxCallSilence", "pAlarm"};
        // The container searched need not be a whole page: pAddresses is one entry of the call
        // button row above and has its inner order checked by a row of its own.
        QTest::newRow("address list") << "pAddresses" << QStringList{"label_167", "pAddrToolbar", "tableAddresses"};
        QTest::newRow("devices") << "propVexa" << QStringList{"label", "cbVexaListener", "widget_5", "wRadioRxDelayMux", "label_7",
            "cbVexaTalker", "widget_6", "lVexaPtt", "cbVexaPtt", "label_8", "listRadioPtt", "lRadioPttPrio", "cbRadioPttPrio"};
        QTest::newRow("circular list") << "propCircular" << QStringList{"label_10", "treeCircular"};
        QTest::newRow("coupled radio stations") << "propRadioDeps" << QStringList{"lRadiosDep", "treeRadiosDep"};
        QTest::newRow("radio station") << "propRadio" << radioRows;
        QTest::newRow("training-intercom radio station") << "propRadioGgs"
            << QStringList{"label_67", "widget_11", "label_73", "pSizeRadioGgs", "widget_13", "lChannelID_RadioGgs",
            "btSelectChannel_RadioGgs", "label_64", "edOutParamAONRadioGgs", "label_74", "edInParamAONRadioGgs",
            "lRadioFrequencyGgs", "edRadioFrequencyGgs", "cbRadioFreqInitGgs", "cbRadioFreqChangeAllowedGgs",
            "edRadioGroupIDGgs", "line_12", "lRadioTypeGgs", "cbRadioTypeNormalGgs", "cbListenOnly_RadioGgs",
            "cbRadioPowerSwitchGgs", "cbRadioBSSSwitchGgs", "label_66", "cbNoFixation_RadioGgs", "cbRadioSelcalGgs",
            "pRadioRTEModeGgs", "cbRadioReserveGgs", "cbRadioPreventRxOffGgs", "cbRadioPreventRxOffLocalGgs",
            "cbRadioRxPrioGgs", "cbRadioExcludeFromShortdocGgs", "cbRadioDisableVolumeChangeGgs",
            "cbRadioExcludeFromVolumeGgs", "cbRadioExcludeFromSplitGgs", "cbRadioSendBearingGgs", "edRadioBearingAddressGgs"};
        QTest::newRow("ED-137 radio station") << "propRadioEd137"
            << QStringList{"label_91Ed137", "widget_81Ed137", "label_171Ed137", "pSizeRadioEd137", "wRadioPttWidthEd137",
            "lChannelID_RadioEd137", "btSelectChannel_RadioEd137", "label_181Ed137", "edInParamAONRadioEd137",
            "pRadioEd137AddrCap", "widgetRadioEd137Addr", "lRadioFrequencyEd137", "edRadioFrequencyEd137",
            "cbRadioFreqInitEd137", "cbRadioFreqChangeAllowedEd137", "edRadioGroupIDEd137", "lineEd137", "label_34Ed137",
            "cbRadioTypeNormalEd137", "cbListenOnly_RadioEd137", "cbRadioPowerSwitchEd137", "cbRadioBSSSwitchEd137",
            "cbRadioTetraModeEd137", "label_21Ed137", "cbNoFixation_RadioEd137", "cbRadioTxHoldToActivateEd137",
            "cbRadioSelcalEd137", "pRadioRTEModeEd137", "cbRadioStandbyEd137", "cbRadioReserveEd137",
            "cbRadioPreventRxOffEd137", "cbRadioPreventRxOffLocalEd137", "cbRadioRxPrioEd137",
            "cbRadioExcludeFromShortdocEd137", "cbRadioDisableVolumeChangeEd137", "cbRadioExcludeFromVolumeEd137",
            "cbRadioExcludeFromSplitEd137", "cbRadioBssAllowPreferredTxSelectionEd137", "cbRadioSendBearingEd137",
            "edRadioBearingAddressEd137"};
        // These are the contents of a scroll area, so the widgets are found through the inner
        // widget that carries the form layout.
        QTest::newRow("intercom and telephone") << "scrollMiscGgsContents" << QStringList{"cbBusyOnGgs", "cbMuteGGSOnGgs",
            "cbDropActiveGGSOnNewGgs", "cbDropActiveGGSOnNewGgsOut", "cbSilentGgsOnGgs", "cbGgsPrioDefault", "edDefaultAON",
            "pAONs", "cbIndirectChannelID", "edAnswerTimeout", "edMaxCalls", "edMaxCallDuration", "edMaxCallSilence",
            "cbPrioCallAnswer", "label_166", "edHandsetStillOnBaseTimeout", "cbHandsetUpAssign", "cbHandsetUpAutoanswer",
            "cbHandsetPttGlobaHangup", "label_142", "edAnswerTimeoutRedial", "edBusyPause", "label_44",
            "edAutoReferNoAnswerTimeout", "cbAutoReferNoAnswerAddress", "edAutoReferNoAnswerAddress", "cbAutoReferBusyAddress",
            "edAutoReferBusyAddress", "cbMissedDuplexIndication", "cbMissedSimplexIndication", "edMissedIndicationTimeout",
            "cbRejectedIndication", "edRejectedIndicationTimeout", "cbCircularIntrusion", "cbNeedClickAccept"};
        QTest::newRow("radio") << "scrollMiscRadioContents" << QStringList{"cbBusyOnRadioRx", "cbBusyOnRadioTx",
            "cbMuteGGSOnRadioRx", "cbMuteGGSOnRadioPtt", "cbMuteRxOnRadioPtt", "cbSilentGgsOnRadioRx", "cbSilentGgsOnRadioPtt",
            "cbRadioPrioDefault", "edDefaultBearingAddress", "edRadioDetectAlert", "edRadioRxCallEndDelay",
            "edRadioRxPriorityVolume", "cbRadioMuxPttTalker", "cbNeedClickAcceptRadio", "cbPttPanel", "edRadioPttStuckTime",
            "edRadioPttStuckReleaseTime", "label_119", "cbBSSSupportPriority", "edRadioRxPriorityVolumeBss",
            "edBSSSessionStartThreshold", "edBSSSilenceThreshold", "edBSSSessionEndThreshold", "edBSSPttReleaseDelay",
            "edBSSVoicedThreshold", "edBSSSessionRecalcHyst", "edBSSActivityLostHyst"};
        QTest::newRow("talking devices") << "tabMiscVexas" << QStringList{"gbVexas", "gbVexasSplit", "line_2", "cbVexaRemapAllowed",
            "cbIncomingCallMuteAllowed", "cbMainVolumeControlEnabled", "cbEchoCanceller"};
    }
    void rowOrder()
    {
        // Both names must match the columns declared in rowOrder_data.
        QFETCH(QString, page);
        QFETCH(QStringList, names);
        auto* dialog = m_forms.get(QStringLiteral("Ui_TerminalEditor"));
        QVERIFY(dialog);
        // The rows carry names as text, so the container is found through the object tree and not
        // through m_ui. It must have a layout, since the search below starts from there.
        auto* top = dialog->findChild<QWidget*>(page);
        QVERIFY2(top && top->layout(), qPrintable(page));
        // A place in a layout, by position rather than by insertion for grids and forms.
        auto placeIn = [](QLayout* layout, int index) {
            // Grid items may be added in any order, so their index says nothing about their place.
            // Row and column are folded into one number: row 3, column 2 gives 302. This sorts by
            // row first as long as a grid has fewer than 100 columns.
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
                int row, column, rows, columns;
                grid->getItemPosition(index, &row, &column, &rows, &columns);
                return row * 100 + column;
            }
            // The same scheme for forms: in row 4 a label or a spanning item gives 400 and the
            // field 401, so a label sorts before its field.
            if (auto* form = qobject_cast<QFormLayout*>(layout)) {
                int row;
                QFormLayout::ItemRole role;
                form->getItemPosition(index, &row, &role);
                return row * 100 + (role == QFormLayout::FieldRole ? 1 : 0);
            }
            // In a box layout the index is the position, so it is used as it stands. The different
            // scales do not mix, since numbers are compared only where the paths up to that point
            // are equal, which means within one layout.
            return index;
        };
        // Searches depth first and returns the target's path, one number per level. It is a
        // std::function because a lambda assigned to auto cannot name itself for the recursive
        // call. path is written only on success.
        std::function<bool(QLayout*, QWidget*, QList<int>&)> find = [&](QLayout* layout, QWidget* target, QList<int>& path) {
            for (int i = 0; i < layout->count(); ++i) {
                QLayoutItem* item = layout->itemAt(i);
                // Fresh for each item, and left empty when the item is the target itself, which
                // then ends the path.
                QList<int> below;
                // Three ways to match: the item is the target, the item is a nested layout that
                // contains it, or the item is a container widget whose own layout does. The
                // isAncestorOf test spares the search in containers that cannot hold the target.
                if (item->widget() == target
                    || (item->layout() && find(item->layout(), target, below))
                    || (item->widget() && item->widget()->layout() && item->widget()->isAncestorOf(target)
                        && find(item->widget()->layout(), target, below))) {
                    // The place at this level goes in front of what the deeper levels found. A
                    // field in row 2 of a form that is item 5 of a box layout gets the path {5,
                    // 201}.
                    path = QList<int>{placeIn(layout, i)} + below;
                    return true;
                }
            }
            return false;
        };
        QList<int> previous;
        QString previousName;
        for (const QString& name : names) {
            auto* widget = top->findChild<QWidget*>(name);
            QVERIFY2(widget, qPrintable(name));
            QList<int> path;
            // A widget can be a child of the page and still be in no layout; findChild would find
            // it but this search does not, and the message says so.
            QVERIFY2(find(top->layout(), widget, path), qPrintable(name + QStringLiteral(" is not laid out in ") + page));
            // The order must rise strictly, so two equal paths fail. A path that is the beginning
            // of another sorts first: {3} comes before {3, 0}, which allows a container to be
            // listed ahead of the widgets inside it. The first name has nothing before it and
            // passes.
            QVERIFY2(previous.isEmpty() || std::lexicographical_compare(previous.begin(), previous.end(), path.begin(), path.end()),
                     qPrintable(name + QStringLiteral(" is not below ") + previousName));
            // Each name is compared only with its direct predecessor; since the order is
            // transitive, this covers the whole list.
            previous = path;
            previousName = name;
        }
    }

    // The labels in front of the fields of the settings tabs' form layouts: the table names
    // objects, and most of these labels have no name of their own in the text.
    void formRowLabels_data()
    {
        // The meaning of text depends on kind: the label's text, its tool tip, the heading's text,
        // or for "below" the object name of the field one row higher.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // Builds the row's tag from field and kind, for instance "widget_4 heading", so one field
        // can have several rows with distinct tags. The text is read as UTF-8 because of the
        // Cyrillic; field and kind are plain ASCII.
        auto row = [](const char* field, const char* kind, const char* text) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(field), QLatin1String(kind))))
                << QString::fromLatin1(field) << QString::fromLatin1(kind) << QString::fromUtf8(text);
        };
        row("cbVexaListenerDefault", "label", "Динамик");
        row("cbVexaTalkerDefault", "label", "Микрофон");
        // For a heading the first value is not a field but the widget that holds the small form,
        // whose first row is then examined.
        row("widget_4", "heading", "Общие");
        row("cbVexaListenerDefaultConf", "label", "Динамик");
        row("cbVexaTalkerDefaultConf", "label", "Микрофон");
        row("widget_10", "heading", "Конференц-связь");
        row("cbVexaListenerDefaultSao", "label", "Динамик");
        row("cbVexaTalkerDefaultSao", "label", "Микрофон");
        row("widget_20", "heading", "Аварийное Оповещение");
        row("cbVexaListenerSplitRadio", "label", "Динамик");
        row("cbVexaTalkerSplitRadio", "label", "Микрофон");
        row("widget_22", "heading", "Радиосвязь");
        row("cbVexaListenerSplitGgs", "label", "Динамик");
        row("cbVexaTalkerSplitGgs", "label", "Микрофон");
        row("widget_21", "heading", "ГГС (симплекс, полудуплекс)");
        row("cbVexaListenerSplitTlf", "label", "Динамик");
        row("cbVexaTalkerSplitTlf", "label", "Микрофон");
        row("widget_23", "heading", "Телефонная связь (дуплекс)");
        row("cbGgsPrioDefault", "label", "Приоритет ВЕЛК для ГГС");
        row("edDefaultAON", "label", "АОН по умолчанию");
        row("pAONs", "label", "АОНы дополнительные");
        row("cbIndirectChannelID", "label", "SIP-подключение для исходящих косвенных вызовов");
        row("edAnswerTimeout", "label", "Время ожидания ответа на исходящий вызов, в секундах");
        row("edMaxCalls", "label", "Максимальное количество одновременных входящих вызовов");
        row("edMaxCallDuration", "label", "Максимальная продолжительность разговора, в секундах");
        row("edMaxCallSilence", "label", "Контроль непроизводительного занятия канала, в секундах");
        row("cbPrioCallAnswer", "label", "Ответ на приоритетный входящий вызов при наличии активных соединений");
        row("edHandsetStillOnBaseTimeout", "label", "Время ожидания снятия Трубки с подставки после установления соединения, в секундах");
        row("edAnswerTimeoutRedial", "label", "Время ожидания ответа на исходящий вызов, в секундах");
        row("edBusyPause", "label", "Пауза между попытками повторного вызова, в секундах");
        row("edAutoReferNoAnswerTimeout", "label", "Время ожидания ответа на входящий вызов, в секундах");
        row("cbAutoReferNoAnswerAddress", "label", "Адрес для переадресации вызовов при отсутствии ответа");
        // An empty text stands for a field that continues the row above it, so there is either no
        // label or one with nothing in it.
        row("edAutoReferNoAnswerAddress", "label", "");
        // Here the text is an object name, checked against the field standing directly above.
        row("edAutoReferNoAnswerAddress", "below", "cbAutoReferNoAnswerAddress");
        row("cbAutoReferBusyAddress", "label", "Адрес для переадресации вызовов при занятости");
        row("edAutoReferBusyAddress", "label", "");
        row("edAutoReferBusyAddress", "below", "cbAutoReferBusyAddress");
        row("edMissedIndicationTimeout", "label", "Время индикации пропущенного вызова, в секундах");
        row("edRejectedIndicationTimeout", "label", "Время индикации отклоненного вызова, в секундах");
        row("cbRadioPrioDefault", "label", "Приоритет ВЕЛК для радиосвязи");
        row("edDefaultBearingAddress", "label", "Адрес пеленга по умолчанию");
        row("edRadioDetectAlert", "label", "Время индикации сигнала обнаружения несущей, в секундах");
        row("edRadioRxCallEndDelay", "label", "Задержка на сигнал о завершении сообщения на ПРМ (для ШЕЛВ), в мс");
        row("edRadioRxPriorityVolume", "label", "Приоритет приема: изменение громкости неприоритетных РСТ, в децибелах");
        row("edRadioPttStuckTime", "label", "Индикация длительного удержания тангенты (залипание), в секундах");
        row("edRadioPttStuckReleaseTime", "label", "Автоматическое освобождение тангенты при длительном удержании (залипании), в секундах");
        row("edRadioRxPriorityVolumeBss", "label", "Приоритет группы BSS: изменение громкости неприоритетных групп, в децибелах");
        row("edBSSSessionStartThreshold", "label", "Время накопления оценки при открытии сессии, мс");
        row("edBSSSessionStartThreshold", "labeltip", "Session Start Threshold, ms");
        row("edBSSSilenceThreshold", "label", "Длительность паузы для перехода в сессии, мс");
        row("edBSSSilenceThreshold", "labeltip", "Silence Threshold, ms");
        row("edBSSSessionEndThreshold", "label", "Длительность паузы для закрытия сессии, мс");
        row("edBSSSessionEndThreshold", "labeltip", "Session End Threshold, ms");
        row("edBSSPttReleaseDelay", "label", "Длительность блокирования оценки после освобождения тангенты, мс");
        row("edBSSPttReleaseDelay", "labeltip", "PTT Release Delay, ms");
        row("edBSSVoicedThreshold", "label", "Минимальный процент вокализированной речи, %");
        row("edBSSVoicedThreshold", "labeltip", "Voiced Threshold, %");
        row("edBSSSessionRecalcHyst", "label", "Превышение текущей оценки над предыдущей для перехода в сессии, %");
        row("edBSSSessionRecalcHyst", "labeltip", "Session Recalc Hysteresis, %");
        row("edBSSActivityLostHyst", "label", "Превышение текущей оценки над оценкой в активном канале для перехода в сессии, %");
        row("edBSSActivityLostHyst", "labeltip", "Activity Lost Hysteresis, %");
    }
    void formRowLabels()
    {
        QFETCH(QString, field);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        auto* dialog = m_forms.get(QStringLiteral("Ui_TerminalEditor"));
        QVERIFY(dialog);
        auto* widget = dialog->findChild<QWidget*>(field);
        QVERIFY2(widget, qPrintable(field));
        // Handled first and left with its own return, because this widget owns a form layout and
        // is not looked up as a field in one.
        if (kind == QLatin1String("heading")) {
            // The small form's first row: a bold heading across the row.
            auto* own = qobject_cast<QFormLayout*>(widget->layout());
            QVERIFY2(own, qPrintable(field));
            // Asking for the spanning role yields null when the first row is an ordinary pair of
            // label and field, so the heading must really take the whole row.
            QLayoutItem* first = own->itemAt(0, QFormLayout::SpanningRole);
            auto* heading = first ? qobject_cast<QLabel*>(first->widget()) : nullptr;
            QVERIFY2(heading, qPrintable(field));
            QCOMPARE(heading->text(), text);
            QVERIFY(heading->font().bold());
            return;
        }
        // The field's parent may have another layout at its top with the form nested inside it, so
        // the form cannot be taken from the parent. All form layouts of the dialog are asked for
        // the widget in turn.
        QFormLayout* form = nullptr;
        int index = -1;
        // indexOf gives -1 when the widget is not in that layout. The assignment inside the
        // condition keeps the index of the layout that matched, and the break stops later layouts
        // from overwriting it.
        for (QFormLayout* f : dialog->findChildren<QFormLayout*>())
            if ((index = f->indexOf(widget)) >= 0) {
                form = f;
                break;
            }
        QVERIFY2(form, qPrintable(field + QStringLiteral(" is in no form layout")));
        int row = -1;
        QFormLayout::ItemRole role;
        // Converts the index to a row, which "below" needs, and to a role, which must be that of a
        // field for any of the remaining kinds.
        form->getItemPosition(index, &row, &role);
        QCOMPARE(int(role), int(QFormLayout::FieldRole));
        // Null when the row has no label or when the label is not a QLabel. Only the "label" kind
        // accepts that, and then only if the expected text is empty.
        auto* label = qobject_cast<QLabel*>(form->labelForField(widget));
        if (kind == QLatin1String("label")) {
            // A missing label is read as an empty string, which equals the empty text in the table
            // row; a null and an empty QString compare equal.
            QCOMPARE(label ? label->text() : QString(), text);
        } else if (kind == QLatin1String("labeltip")) {
            QVERIFY(label);
            QCOMPARE(label->toolTip(), text);
        } else if (kind == QLatin1String("below")) {
            // For a field in the first row this asks for row -1, which yields null and fails the
            // next check.
            QLayoutItem* above = form->itemAt(row - 1, QFormLayout::FieldRole);
            QVERIFY(above && above->widget());
            QCOMPARE(above->widget()->objectName(), text);
        }
    }

    void constructedEditor()
    {
        auto* editor = m_forms.get(QStringLiteral("TerminalEditor"));
        QVERIFY(editor);
        // The factory registered under this name creates a TerminalEditor, so the static cast
        // holds. form() gives access to the editor's own widgets; m_ui belongs to the separate
        // bare dialog.
        Ui::TerminalEditor* ui = static_cast<TerminalEditor*>(editor)->form();
        QCOMPARE(ui->scrollMiscGgs->backgroundRole(), QPalette::Window);
        QCOMPARE(ui->scrollMiscRadio->backgroundRole(), QPalette::Window);
        // Comparing action pointers proves that button and action are linked: text, icon and
        // enabled state of the button then follow the action.
        QCOMPARE(ui->btEditorFileSave->defaultAction(), ui->acEditorFileSave);
        QCOMPARE(ui->btEditorButtonsAlign->defaultAction(), ui->acEditorButtonsAlign);
        QCOMPARE(ui->btEditorTabWidgetAdd->defaultAction(), ui->acEditorTabWidgetAdd);
        QCOMPARE(ui->btEditorLockControls->defaultAction(), ui->acEditorLockControls);
        // One shared size menu and one shared font menu.
        const QStringList sizes{"120 x 100", "120 x 110", "120 x 120", "-", "140 x 90", "140 x 100", "140 x 120", "-",
                                "150 x 70", "150 x 80", "150 x 90", "-", "170 x 70", "170 x 80", "170 x 90"};
        QMenu* sizeMenu = ui->btSelectSize->menu();
        QVERIFY(sizeMenu);
        // The separators are part of the comparison, so the grouping by size is checked along with
        // the 12 sizes.
        QCOMPARE(actionTexts(sizeMenu), sizes);
        QMenu* fontMenu = ui->btSelectFont->menu();
        QVERIFY(fontMenu);
        // text() keeps the ampersand that marks the keyboard mnemonic, so it belongs to the
        // expected string.
        QCOMPARE(actionTexts(fontMenu), QStringList{"&Сбросить настройки шрифта на значения по умолчанию"});
        QVERIFY(samePicture(fontMenu->actions().value(0)->icon(), QStringLiteral(":/images/checkbox_checked.png")));
        // The pointers are compared, not the contents: the three buttons must show the very same
        // menu object, so that a change to it appears on all of them.
        for (QToolButton* b : {ui->btSelectSize_Radio, ui->btSelectSize_RadioGgs, ui->btSelectSize_RadioEd137})
            QCOMPARE(b->menu(), sizeMenu);
        for (QToolButton* b : {ui->btSelectFont_Radio, ui->btSelectFont_RadioGgs, ui->btSelectFont_RadioEd137})
            QCOMPARE(b->menu(), fontMenu);
        QVERIFY(ui->btEditorFileSave->menu());
        QCOMPARE(ui->btEditorFileSave->menu()->actions(), QList<QAction*>{ui->acEditorFileSaveAs});
        QVERIFY(ui->btEditorLoadUiVersion->menu());
        // The extra parentheses around the list keep the preprocessor from taking the comma inside
        // the braces as another macro argument.
        QCOMPARE(ui->btEditorLoadUiVersion->menu()->actions(),
                 (QList<QAction*>{ui->acEditorFileLoadFromHistory, ui->acEditorFileLoadFromOther}));
        QVERIFY(ui->btUpdateConfig->menu());
        QCOMPARE(actionTexts(ui->btUpdateConfig->menu()), QStringList{"Без подтверждения"});
        QVERIFY(samePicture(ui->btUpdateConfig->menu()->actions().value(0)->icon(), QStringLiteral(":/images/upload_red.png")));
        // The sound table's button columns are 29 px wide and fixed; the event column fits its texts.
        QHeaderView* header = ui->tableVoices->horizontalHeader();
        // Column 0 follows the event names, while columns 1 to 4 cannot be dragged by the user.
        // Column 5, the sound file, is not checked here.
        QCOMPARE(header->sectionResizeMode(0), QHeaderView::ResizeToContents);
        for (int column = 1; column <= 4; ++column) {
            QCOMPARE(header->sectionResizeMode(column), QHeaderView::Fixed);
            QCOMPARE(ui->tableVoices->columnWidth(column), 29);
        }
        // Fixed sections on the vertical header mean that the row height cannot be changed by
        // dragging either.
        QCOMPARE(ui->tableVoices->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QVERIFY(samePicture(ui->edConfSourceFreePttEvent->itemIcon(0), QStringLiteral(":/images/audio-volume-muted.png")));
        // The first entry carries the number 0. soundEventButtons relies on it being at index 0
        // when it looks for a real event behind it.
        QCOMPARE(ui->edConfSourceFreePttEvent->itemData(0).toInt(), 0);
    }

    // The four buttons of each sound event row, made when the position's voice configuration is
    // loaded: a position with two events, the first with a file.
    void soundEventButtons()
    {
        // Skips and does not fail when initTestCase could not prepare the database, having already
        // put the reason in the log.
        if (!m_haveDb)
            QSKIP("no embedded Firebird here");
        const QString file = m_dir.filePath(QStringLiteral("voices.fdb"));
        // The result is an error text, so an empty string means success.
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString text;
        // The fixture creates the position to be edited; its host id is used for delivery and for
        // opening the editor. On failure the id is not positive and text says why.
        const TerminalEditorFixture::Position pos =
            TerminalEditorFixture::create(db, &text, QStringLiteral("10.1.1.21"), QByteArray());
        QVERIFY2(pos.hostId > 0, qPrintable(text));
        const QString sound = m_dir.filePath(QStringLiteral("tone.alaw"));
        QFile tone(sound);
        QVERIFY(tone.open(QIODevice::WriteOnly));
        tone.write(QByteArray(800, char(0xd5)));
        // Closing flushes the buffered bytes, so the file is complete before its path is handed to
        // the database.
        tone.close();
        const int fileId = db.dbAddVoiceFile(sound, QStringLiteral("tone"), text);
        QVERIFY2(fileId > 0, qPrintable(text));
        // The events are inserted before the voice configuration that refers to them by the same
        // numbers.
        for (int event : {7001, 7002})
            QVERIFY(db.dbExecute(QStringLiteral("insert into tb_voice_events (vc_event_id, vc_event_name) values (?, ?)"),
                                 QVariantList{event, event == 7001 ? QStringLiteral("Вызов") : QStringLiteral("Отбой")}));
        // The configuration is a text of event=file pairs. With file id 5 it would read
        // "7001=5,7002=", so the second event exists but has no sound.
        const int voices = db.dbSaveVoiceConf(-1, QStringLiteral("7001=%1,7002=").arg(fileId), QStringLiteral("Звуки"), text);
        QVERIFY2(voices > 0, qPrintable(text));
        // The fixture's panel form, delivered with that voice configuration.
        const int form = db.dbCreateUIConfVersion(TerminalEditorFixture::formText(), QStringLiteral("Fixture"), QString(),
                                                  QString(), uint(voices), 0, text);
        QVERIFY2(form > 0, qPrintable(text));
        QVERIFY2(db.dbSetTerminalConfVersions(pos.hostId, uint(form), 1, -1, text), qPrintable(text));
        QVERIFY2(db.dbApplyUploadedTerminalConfigs(pos.hostId, text), qPrintable(text));

        // The sound events load when the user opens their tab.
        TerminalEditor editor(pos.hostId, &db);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.form()->mainTabs->setCurrentWidget(editor.form()->tabVoices);
        QTableWidget* table = editor.form()->tableVoices;
        // The rows may appear after the tab has been switched, so their number is awaited, for 5
        // seconds scaled to the speed of the test machine. The cells are read only once both rows
        // are there.
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 2, TestSupport::ScaledMs(5000));
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Событие"));
        QCOMPARE(table->horizontalHeaderItem(5)->text(), QStringLiteral("Звуковой файл"));
        // Both arrays are indexed by button, and button k stands in column k + 1: "play" in column
        // 1, "select" in column 4. The null icon marks the one button that shows a text.
        const char* const kinds[] = {"play", "stop", "clear", "select"};
        const char* const icons[] = {":/images/voice_play.png", ":/images/voice_stop.png", ":/images/delete_red.png", nullptr};
        for (int row = 0; row < table->rowCount(); ++row) {
            // The event number is read from the row's first cell, so the checks do not depend on
            // the order in which the events are listed.
            const int event = table->item(row, 0)->data(Qt::UserRole).toInt();
            for (int k = 0; k < 4; ++k) {
                auto* button = qobject_cast<QPushButton*>(table->cellWidget(row, k + 1));
                QVERIFY2(button, qPrintable(QStringLiteral("%1, %2").arg(row).arg(k + 1)));
                // The name joins kind and event, for example "play_7001". The same number is also
                // kept as a property, and both must agree with the row.
                QCOMPARE(button->objectName(), QStringLiteral("%1_%2").arg(QLatin1String(kinds[k])).arg(event));
                QCOMPARE(button->property("eventId").toInt(), event);
                QVERIFY(button->isFlat());
                if (icons[k]) {
                    QVERIFY(samePicture(button->icon(), QLatin1String(icons[k])));
                    QVERIFY(button->text().isEmpty());
                } else {
                    QCOMPARE(button->text(), QStringLiteral("..."));
                }
            }
        }
        for (int column = 1; column <= 4; ++column)
            QCOMPARE(table->columnWidth(column), 29);
        // findData gives -1 when nothing is found, and index 0 is the entry for no event, so only
        // a result above 0 means that the loaded event was added to the list.
        QVERIFY(editor.form()->edConfSourceFreePttEvent->findData(7002) > 0);
    }

    // The role selector's buttons, one per role, made when a form with roles is loaded and after
    // each role change: there and back, a role added and the selector rebuilt with one reserve.
    void roleSelector()
    {
        // An editor of its own, because the test adds and removes roles. It has no database, and
        // loadConfiguration must succeed even so.
        TerminalEditor editor(1, nullptr);
        Ui::TerminalEditor* ui = editor.form();
        QVERIFY(editor.loadConfiguration(-1));
        QStackedWidget* stack = editor.findRoleStack();
        QVERIFY(stack);
        // The slot is called directly, which has the same effect as a click without the window
        // being shown.
        editor.on_btRoleAdd_clicked();
        stack->setAccessibleName(QStringLiteral("Роль 2"));
        // Called after the stack has been changed and before the buttons are read, so that they
        // reflect the new state.
        editor.updateRoleSelector();
        // findChildren would also return old buttons still waiting for deletion. Exactly two
        // therefore means that the earlier ones have already left the widget by the time the call
        // returns.
        const QList<QToolButton*> buttons = ui->widgetRoles->findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 2);
        for (int i = 0; i < buttons.size(); ++i) {
            QToolButton* b = buttons.at(i);
            // The order among the children must match the order in the layout, and both must match
            // the role index stored on the button.
            QCOMPARE(ui->widgetRoles->layout()->indexOf(b), i);
            QCOMPARE(b->property("roleindex").toInt(), i);
            QCOMPARE(b->text(), QStringLiteral("Роль %1").arg(i + 1));
            QCOMPARE(b->toolTip(), b->text());
            QVERIFY(samePicture(b->icon(), i == 1 ? QStringLiteral(":/images/user-orange.png")
                                                  : QStringLiteral(":/images/role2.png")));
            QCOMPARE(b->minimumHeight(), 30);
            QCOMPARE(b->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
            QCOMPARE(b->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QVERIFY(b->isCheckable());
            QVERIFY(b->autoRaise());
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QCOMPARE(b->popupMode(), QToolButton::MenuButtonPopup);
            QVERIFY(b->menu());
            // Only the button of the role now shown is pressed in, so the selector and the stack
            // agree.
            QCOMPARE(b->isChecked(), i == stack->currentIndex());
        }
        // The editor is never shown here, so isVisible would be false for every widget. isHidden
        // reports only whether the button itself was hidden.
        QVERIFY(!ui->btRoleClone->isHidden());
        // Up enabled and down disabled is the state for the last of two roles: it can move to the
        // front but no further back.
        QVERIFY(ui->btRoleMoveUp->isEnabled());
        QVERIFY(!ui->btRoleMoveDn->isEnabled());
        // Back to one role: one button again, and the move buttons both off.
        stack->removeWidget(stack->widget(1));
        stack->setAccessibleDescription(QStringLiteral("Роль 1"));
        stack->setCurrentIndex(0);
        editor.updateRoleSelector();
        QCOMPARE(ui->widgetRoles->findChildren<QToolButton*>().size(), 1);
        QVERIFY(!ui->btRoleMoveUp->isEnabled());
        QVERIFY(!ui->btRoleMoveDn->isEnabled());
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the generated moc
// code has to be included here at the end, after the full class definition.
ZEDI_TEST_MAIN(TestFormsTerminalEditor)
#include "tst_formsterminaleditor.moc"
