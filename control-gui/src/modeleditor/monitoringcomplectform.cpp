/*
 * Builds the editor's window in code: setupUi creates the widgets, sets their starting state,
 * arranges them on five tabs and connects the signals at the end. Small helpers give each kind of
 * widget its common settings, and named() gives it the object name by which slots are found. Most
 * widgets start without a parent and get one when a layout, splitter or tab widget takes them in,
 * so a widget that is created but never placed would belong to nobody. Everything has to hang
 * under the window before the last call, which searches its children by name.
 */
#include "monitoringcomplectform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
// The name has to equal the one used in the matching on_..._... slot.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* button(const char* name, const QString& text, const char* icon, int width, int height)
{
    auto* b = named(new QPushButton(text), name);
    // The icon is set before sizeHint() is asked, since the hint includes it. With a width of 120,
    // a hint of 134 gives a button 134 px wide and a hint of 90 gives one of 120.
    b->setIcon(QIcon(QString::fromLatin1(icon)));
    // Laid out at 120 or 140 px, yet never narrower than the caption needs with the running
    // font (see docs/operations.md).
    b->setFixedSize(qMax(width, b->sizeHint().width()), height);
    return b;
}

QTableWidget* table(const char* name)
{
    auto* t = named(new QTableWidget, name);
    t->horizontalHeader()->setHighlightSections(false);
    return t;
}

// A caption above a table, one pane of a splitter.
QWidget* pane(QLabel* caption, QWidget* content)
{
    // The layout hands caption and content to the new widget as children, so all three go
    // together. The pane has no parent itself until the caller puts it into a splitter.
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(caption);
    l->addWidget(content);
    return w;
}

// Serves the export and import texts, which the user can only read, and the dictionary text, which
// stays editable. A fixed-width font keeps the columns of a script aligned.
QTextEdit* scriptView(const char* name, bool readOnly)
{
    auto* e = named(new QTextEdit, name);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    e->setFont(font);
    e->setReadOnly(readOnly);
    e->document()->setDefaultFont(font);
    return e;
}

// A top row above a content widget, heights 1 : 14.
void topRowAbove(QWidget* page, QLayout* row, QWidget* content)
{
    // Installs the page's layout, so the page must not have one yet; it also takes over the row,
    // which callers create without a parent. The row gets 1 of 15 parts: on a page 600 px high
    // about 40 px, before margins and spacing.
    auto* l = new QVBoxLayout(page);
    l->addLayout(row, 1);
    l->addWidget(content, 14);
}

} // namespace

// Call it once, on a window that has no layout yet, and before using any of the widget pointers,
// which are assigned here. Pages get their index from the order of the addTab calls, so moving a
// tab's block changes the numbers of those after it.
void Ui_MonitoringComplect::setupUi(QDialog* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MonitoringComplect"));
    window->setModal(false);
    window->resize(910, 626);
    window->setWindowTitle(tr("Редактор мониторинга"));

    auto* top = new QVBoxLayout(window);
    tabWidget_1 = named(new QTabWidget(window), "tabWidget_1");
    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, window), "buttonBox");
    top->addWidget(tabWidget_1);
    top->addWidget(buttonBox);

    // Tab 0: live monitoring.
    tab_6 = named(new QWidget, "tab_6");
    pushButton_14 = button("pushButton_14", tr("Добавить"), ":/images/add.png", 120, 24);
    pushButton_15 = button("pushButton_15", tr("Редактировать"), ":/images/config.png", 120, 24);
    pushButton_16 = button("pushButton_16", tr("Удалить"), ":/images/delete_red.png", 120, 24);
    pushButton_15->setAutoDefault(true);
    // Unlike the buttons with the same captions on the other tabs, these three start disabled.
    for (QPushButton* b : {pushButton_14, pushButton_15, pushButton_16})
        b->setEnabled(false);
    checkBox_4 = named(new QCheckBox(tr("Мониторинг")), "checkBox_4");
    // Right-to-left layout puts the box to the right of its caption, at the outer edge of the row.
    checkBox_4->setLayoutDirection(Qt::RightToLeft);
    tabWidget_2 = named(new QTabWidget, "tabWidget_2");
    tab_7 = named(new QWidget, "tab_7");
    tab_8 = named(new QWidget, "tab_8");
    splitter_2 = named(new QSplitter(Qt::Horizontal), "splitter_2");
    treeView_3 = named(new QTreeView, "treeView_3");
    tableWidget_7 = table("tableWidget_7");
    splitter_2->addWidget(treeView_3);
    splitter_2->addWidget(tableWidget_7);
    (new QVBoxLayout(tab_7))->addWidget(splitter_2);
    splitter_3 = named(new QSplitter(Qt::Horizontal), "splitter_3");
    treeView_4 = named(new QTreeView, "treeView_4");
    tableWidget_8 = table("tableWidget_8");
    splitter_3->addWidget(treeView_4);
    splitter_3->addWidget(tableWidget_8);
    (new QVBoxLayout(tab_8))->addWidget(splitter_3);
    tabWidget_2->addTab(tab_7, tr("Объект"));
    tabWidget_2->addTab(tab_8, tr("Индикатор"));
    {
        // The stretch between the buttons and the check box takes the spare width, so the buttons
        // stay on the left and the box is pushed to the right edge.
        auto* row = new QHBoxLayout;
        row->addWidget(pushButton_14);
        row->addWidget(pushButton_15);
        row->addWidget(pushButton_16);
        row->addStretch();
        row->addWidget(checkBox_4);
        topRowAbove(tab_6, row, tabWidget_2);
    }
    tabWidget_1->addTab(tab_6, tr("Мониторинг"));

    // Tab 1: types, modules and variables.
    tab_1 = named(new QWidget, "tab_1");
    groupBox = named(new QGroupBox(tr("Системный объект")), "groupBox");
    groupBox->setFlat(true);
    groupBox->setCheckable(false);
    // The QGroupBox selector confines the border to the group; a bare border rule would also be
    // inherited by the buttons inside it.
    groupBox->setStyleSheet(QStringLiteral("QGroupBox{border: 1px solid gray;}"));
    pushButton = button("pushButton", tr("Добавить"), ":/images/add.png", 120, 24);
    pushButton_2 = button("pushButton_2", tr("Редактировать"), ":/images/config.png", 120, 24);
    pushButton_2->setAutoDefault(true);
    pushButton_3 = button("pushButton_3", tr("Удалить"), ":/images/delete_red.png", 120, 24);
    {
        // With a font 16 px high the top margin comes to 20 px, and it grows with the font.
        auto* l = new QHBoxLayout(groupBox);
        // Room for the title, which a styled flat box draws inside its border.
        l->setContentsMargins(9, groupBox->fontMetrics().height() + 4, 9, 6);
        l->addWidget(pushButton);
        l->addWidget(pushButton_2);
        l->addWidget(pushButton_3);
        l->addStretch();
    }
    splitter = named(new QSplitter(Qt::Horizontal), "splitter");
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label = named(new QLabel(tr("Тип системного объекта")), "label");
    tableWidget_1 = table("tableWidget_1");
    // At most one type can be selected, and a click on any cell takes the whole row.
    tableWidget_1->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_1->setSelectionBehavior(QAbstractItemView::SelectRows);
    label_2 = named(new QLabel(tr("Состав системного объекта")), "label_2");
    tableWidget_2 = table("tableWidget_2");
    label_3 = named(new QLabel(tr("Переменные мониторинга")), "label_3");
    tableWidget_3 = table("tableWidget_3");
    splitter->addWidget(pane(label, tableWidget_1));
    splitter->addWidget(pane(label_2, tableWidget_2));
    splitter->addWidget(pane(label_3, tableWidget_3));
    {
        auto* row = new QHBoxLayout;
        row->addWidget(groupBox);
        topRowAbove(tab_1, row, splitter);
    }
    tabWidget_1->addTab(tab_1, tr("Система"));

    // Tab 2: indicators.
    tab_2 = named(new QWidget, "tab_2");
    pushButton_4 = button("pushButton_4", tr("Добавить"), ":/images/add.png", 120, 24);
    pushButton_5 = button("pushButton_5", tr("Редактировать"), ":/images/config.png", 120, 24);
    pushButton_6 = button("pushButton_6", tr("Удалить"), ":/images/delete_red.png", 120, 24);
    splitter_4 = named(new QSplitter(Qt::Horizontal), "splitter_4");
    label_4 = named(new QLabel(tr("Индикатор")), "label_4");
    tableWidget_4 = table("tableWidget_4");
    label_5 = named(new QLabel(tr("Переменные мониторинга")), "label_5");
    tableWidget_5 = table("tableWidget_5");
    splitter_4->addWidget(pane(label_4, tableWidget_4));
    splitter_4->addWidget(pane(label_5, tableWidget_5));
    {
        auto* row = new QHBoxLayout;
        row->addWidget(pushButton_4);
        row->addWidget(pushButton_5);
        row->addWidget(pushButton_6);
        row->addStretch();
        topRowAbove(tab_2, row, splitter_4);
    }
    tabWidget_1->addTab(tab_2, tr("Индикатор"));

    // Tab 3: export, import, dictionary.
    tab_3 = named(new QWidget, "tab_3");
    tabWidget = named(new QTabWidget, "tabWidget");
    (new QVBoxLayout(tab_3))->addWidget(tabWidget);

    tab = named(new QWidget, "tab");
    pushButton_7 = button("pushButton_7", tr("Сохранить..."), ":/images/save.png", 140, 28);
    checkBox = named(new QCheckBox(tr("Логика")), "checkBox");
    checkBox_2 = named(new QCheckBox(tr("Переменные")), "checkBox_2");
    checkBox_3 = named(new QCheckBox(tr("Индикаторы")), "checkBox_3");
    // Starting states are set while no slot is connected by name yet, so ticking these boxes does
    // not run their on_... handlers.
    for (QCheckBox* c : {checkBox, checkBox_2, checkBox_3})
        c->setChecked(true);
    radioButton = named(new QRadioButton(tr("XML")), "radioButton");
    radioButton_2 = named(new QRadioButton(tr("SQL")), "radioButton_2");
    // The group is not a widget and no layout adopts it, so the window is given as its parent,
    // which also lets the search by name find it. Being exclusive, it clears SQL when XML is
    // chosen and the other way round.
    buttonGroup = named(new QButtonGroup(window), "buttonGroup");
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(radioButton);
    buttonGroup->addButton(radioButton_2);
    radioButton->setChecked(true);
    label_6 = named(new QLabel(tr("Система")), "label_6");
    treeView = named(new QTreeView, "treeView");
    label_7 = named(new QLabel(tr("Данные")), "label_7");
    textEdit = scriptView("textEdit", true);
    {
        auto* g = new QGridLayout(tab);
        auto* row = new QHBoxLayout;
        // Each pair is a widget and its stretch, and a null widget stands for empty space. The
        // stretches add up to 22, of which the first gap has 14, so the options sit near the right
        // edge.
        const QList<QPair<QWidget*, int>> items{{pushButton_7, 2}, {nullptr, 14}, {checkBox, 1}, {checkBox_2, 1},
                                                {checkBox_3, 1}, {nullptr, 1}, {radioButton, 1}, {radioButton_2, 1}};
        for (const auto& it : items) {
            if (it.first)
                row->addWidget(it.first, it.second);
            else
                row->addStretch(it.second);
        }
        g->addLayout(row, 0, 0, 1, 2);
        g->addWidget(label_6, 1, 0);
        g->addWidget(label_7, 1, 1);
        g->addWidget(treeView, 2, 0);
        g->addWidget(textEdit, 2, 1);
        // The tree gets 2 of 6 parts and the text 4, so about 900 px of width split into 300 and
        // 600.
        g->setColumnStretch(0, 2);
        g->setColumnStretch(1, 4);
    }
    tabWidget->addTab(tab, tr("Экспорт"));

    tab_4 = named(new QWidget, "tab_4");
    pushButton_8 = button("pushButton_8", tr("Открыть..."), ":/images/open.png", 140, 28);
    pushButton_9 = button("pushButton_9", tr("Сформировать"), ":/images/config.png", 140, 28);
    pushButton_10 = button("pushButton_10", tr("Загрузить в базу"), ":/images/database_save.png", 140, 28);
    label_8 = named(new QLabel(tr("Данные")), "label_8");
    textEdit_2 = scriptView("textEdit_2", true);
    label_9 = named(new QLabel(tr("Система")), "label_9");
    treeView_2 = named(new QTreeView, "treeView_2");
    label_10 = named(new QLabel(tr("План загрузки")), "label_10");
    tableWidget = named(new QTableWidget, "tableWidget");
    {
        auto* g = new QGridLayout(tab_4);
        auto* row = new QHBoxLayout;
        row->addWidget(pushButton_8);
        row->addWidget(pushButton_9);
        row->addWidget(pushButton_10);
        row->addStretch(10);
        g->addLayout(row, 0, 0, 1, 2);
        g->addWidget(label_8, 1, 0);
        g->addWidget(label_9, 1, 1);
        g->addWidget(textEdit_2, 2, 0);
        g->addWidget(label_10, 3, 0);
        g->addWidget(tableWidget, 4, 0);
        // The tree spans rows 2 to 4 and so stands beside the text, the plan's caption and the
        // plan table together. A row added on the left between them needs a larger span here.
        g->addWidget(treeView_2, 2, 1, 3, 1);
        g->setRowStretch(2, 4);
        g->setRowStretch(4, 2);
        g->setColumnStretch(0, 10);
        g->setColumnStretch(1, 5);
    }
    tabWidget->addTab(tab_4, tr("Импорт"));

    tab_10 = named(new QWidget, "tab_10");
    progressBar = named(new QProgressBar, "progressBar");
    // A strip 4 px high has no room for a percentage, which is why the text is switched off below.
    progressBar->setFixedHeight(4);
    {
        QFont f = progressBar->font();
        f.setPointSize(6);
        progressBar->setFont(f);
    }
    progressBar->setStyleSheet(QStringLiteral("color: #0000ff"));
    progressBar->setTextVisible(false);
    splitter_5 = named(new QSplitter(Qt::Horizontal), "splitter_5");
    splitter_5->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    splitter_5->setLineWidth(1);
    label_13 = named(new QLabel(tr("Экспорт словаря")), "label_13");
    checkBox_7 = named(new QCheckBox(tr("Все")), "checkBox_7");
    tableWidget_11 = table("tableWidget_11");
    pushButton_20 = button("pushButton_20", tr("Сохранить..."), ":/images/save.png", 140, 26);
    // These two have no button group. They exclude each other because the grid below gives them
    // the same parent, and radio buttons with a common parent are exclusive by default; placed in
    // separate containers, both could be checked.
    radioButton_5 = named(new QRadioButton(tr("XML")), "radioButton_5");
    radioButton_6 = named(new QRadioButton(tr("SQL")), "radioButton_6");
    radioButton_5->setChecked(true);
    textEdit_4 = scriptView("textEdit_4", false);
    {
        auto* left = new QWidget;
        // Column 1 holds nothing in the button row and takes the spare width, which keeps the save
        // button on the left and the format choice on the right. The other rows span all four
        // columns.
        auto* g = new QGridLayout(left);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(label_13, 0, 0, 1, 4);
        g->addWidget(checkBox_7, 1, 0, 1, 4);
        g->addWidget(tableWidget_11, 2, 0, 1, 4);
        g->addWidget(pushButton_20, 3, 0);
        g->setColumnStretch(1, 1);
        g->addWidget(radioButton_5, 3, 2);
        g->addWidget(radioButton_6, 3, 3);
        g->addWidget(textEdit_4, 4, 0, 1, 4);
        // The index is the grid row, and the loop bound has to match the array's length. Of 35
        // parts the table gets 20 and the text 10.
        const int stretches[] = {1, 2, 20, 2, 10};
        for (int i = 0; i < 5; ++i)
            g->setRowStretch(i, stretches[i]);
        splitter_5->addWidget(left);
    }
    label_14 = named(new QLabel(tr("  Импорт словаря")), "label_14");
    checkBox_8 = named(new QCheckBox(tr("Все")), "checkBox_8");
    checkBox_8->setChecked(true);
    checkBox_9 = named(new QCheckBox(tr("С заменой")), "checkBox_9");
    pushButton_21 = button("pushButton_21", tr("Открыть..."), ":/images/open.png", 140, 26);
    pushButton_22 = button("pushButton_22", tr("Загрузить в базу"), ":/images/database_save.png", 140, 26);
    tableWidget_12 = table("tableWidget_12");
    {
        auto* right = new QWidget;
        // Column 3 stays empty in the button row and stretches, so the load button moves to the
        // right edge, apart from the controls that prepare the import.
        auto* g = new QGridLayout(right);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(label_14, 0, 0, 1, 5);
        g->addWidget(checkBox_8, 1, 0);
        g->addWidget(checkBox_9, 1, 1);
        g->addWidget(pushButton_21, 1, 2);
        g->setColumnStretch(3, 1);
        g->addWidget(pushButton_22, 1, 4);
        g->addWidget(tableWidget_12, 2, 0, 1, 5);
        // The sum is 35, as on the left, where the table's 32 parts correspond to 20, 2 and 10.
        // Caption and check box rows therefore get equal shares on both sides and stay roughly
        // level; change the two arrays together.
        const int stretches[] = {1, 2, 32};
        for (int i = 0; i < 3; ++i)
            g->setRowStretch(i, stretches[i]);
        splitter_5->addWidget(right);
    }
    {
        auto* l = new QVBoxLayout(tab_10);
        l->addWidget(progressBar);
        l->addWidget(splitter_5);
    }
    tabWidget->addTab(tab_10, tr("Словарь"));
    tabWidget_1->addTab(tab_3, tr("Данные"));

    // Tab 4: event texts.
    tab_5 = named(new QWidget, "tab_5");
    pushButton_11 = button("pushButton_11", tr("Добавить"), ":/images/add.png", 120, 24);
    pushButton_12 = button("pushButton_12", tr("Редактировать"), ":/images/config.png", 120, 24);
    pushButton_13 = button("pushButton_13", tr("Удалить"), ":/images/delete_red.png", 120, 24);
    tableWidget_6 = table("tableWidget_6");
    {
        auto* row = new QHBoxLayout;
        row->addWidget(pushButton_11);
        row->addWidget(pushButton_12);
        row->addWidget(pushButton_13);
        row->addStretch();
        topRowAbove(tab_5, row, tableWidget_6);
    }
    tabWidget_1->addTab(tab_5, tr("Словарь"));

    tabWidget_1->setCurrentIndex(0);
    tabWidget_2->setCurrentIndex(0);
    tabWidget->setCurrentIndex(0);

    // The Close button has the reject role, so a click emits rejected and leaves through reject().
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, window, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, window, &QDialog::reject);
    // Connects slots of the window named on_<object>_<signal> to the children with those object
    // names. It has to come last: a widget not yet placed under the window would be missed, and
    // the starting states set above would already reach the handlers.
    QMetaObject::connectSlotsByName(window);
}
