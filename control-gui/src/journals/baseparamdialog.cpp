/*
 * Loads the database options into a six-column text model, shows them in a table, and edits the
 * selected row through a side panel with one page for each kind of editor. Selecting a row copies
 * its raw value into the matching editor; a change in the editor goes back into column 3 of that
 * row. Column 5 keeps the value as loaded, so saving is a comparison of the two columns, with
 * signals emitted for the rows that differ. The dialog itself writes nothing to the database. A
 * reload rebuilds the whole model and so drops edits not yet saved.
 */
#include "baseparamdialog.h"

#include "log/onepassargs.h"

#include "actionrecord.h"
#include "appstate.h"
#include "controlsettings.h"
#include "dboptionstableitemdelegate.h"
#include "dboptionstablemodel.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The column order is a contract with the code below: 0 option name, 1 editing kind, 2 readable
// name, 3 value, 4 value type, 5 the same value again as the loaded copy. Options whose kind is
// null or 0 are left out. The left join yields one row per non-null value column, so an option
// with both an integer and a string value appears twice, while an option with no value keeps one
// row with empty value and type.
const QString OptionsQuery = QStringLiteral(
    "select v1.option_name,v1.param_type,v1.param_name,v2.option_value,v2.option_type,v2.option_value as "
    "old_option_value from (select option_name,param_type,(select status_text from snmp_get_event_lang(param_name)) "
    "as param_name from db_options where coalesce(param_type,0)<>0) as v1 left join (select option_name,int_value as "
    "option_value,'int' as option_type from db_options union all select option_name,str_value as option_value,"
    "'string' as option_type from db_options union all select option_name,float_value as option_value,'float' as "
    "option_type from db_options) as v2 on (v1.option_name = v2.option_name and v2.option_value is not null) order "
    "by v1.option_name ");

// The page becomes the parent of the form and owns it; callers only add rows.
QFormLayout* pageLayout(QWidget* page)
{
    auto* form = new QFormLayout(page);
    // The panel is 200 pixels wide: labels go above their editors so neither is squeezed out.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // -1: the style's own margins where the page lies, not those of the still parentless page.
    form->setContentsMargins(-1, 18, -1, -1);
    return form;
}

} // namespace

// The order matters: the widgets must exist before they are used, and the handlers must be
// connected before loadOptions selects the first row, because that selection is what fills the
// side panel.
BaseParamDialog::BaseParamDialog(ZURVDatabase* database, QWidget* parent) : QDialog(parent), m_database(database)
{
    setProperty("hostid", -1);
    buildForm();
    setWindowTitle(applicationTitle + tr(" - параметры БД"));
    accepting = false;
    tabDBParam->hide();

    m_model = new DBOptionsTableModel(this);
    m_model->languageNames.insert(QStringLiteral("ru"), QStringLiteral("Russian"));
    m_model->languageNames.insert(QStringLiteral("en"), QStringLiteral("English"));
    // setModel gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it. The slot's name has no "on_" prefix, so connectSlotsByName does not
    // connect it.
    tableDBOptions->setModel(m_model);
    tableDBOptions->setItemDelegate(new DBOptionsTableItemDelegate(this));
    connect(tableDBOptions->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &BaseParamDialog::tableDBOptions_currentRowChanged);

    cbLanguage->setItemDelegate(new QStyledItemDelegate(cbLanguage));
    // The item text is the language name and the item data its code, which is what gets stored.
    // The list is filled before the combo is connected to saveOptionChanges, since adding the
    // first item already changes the current index.
    for (auto it = m_model->languageNames.cbegin(); it != m_model->languageNames.cend(); ++it)
        cbLanguage->addItem(it.value(), it.key());

    // The day boxes are found as children of pWeekDays, so a box placed there for another purpose
    // would also be counted as a weekday.
    for (QCheckBox* box : pWeekDays->findChildren<QCheckBox*>())
        connect(box, &QCheckBox::stateChanged, this, &BaseParamDialog::saveOptionChanges);
    connect(edPeriodTime, &QTimeEdit::timeChanged, this, &BaseParamDialog::saveOptionChanges);
    connect(edPeriod, QOverload<int>::of(&QSpinBox::valueChanged), this, &BaseParamDialog::saveOptionChanges);
    connect(edValueInt, QOverload<int>::of(&QSpinBox::valueChanged), this, &BaseParamDialog::saveOptionChanges);
    // textEdited reports only the user's typing, not setText.
    connect(edValueStr, &QLineEdit::textEdited, this, &BaseParamDialog::saveOptionChanges);
    connect(cbLanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BaseParamDialog::saveOptionChanges);
    connect(edValueBool, &QCheckBox::stateChanged, this, &BaseParamDialog::saveOptionChanges);

    restoreDialogState();
    // This comes after the saved state is restored, so the column hiding and widths set by
    // loadOptions have the last word.
    loadOptions();
}

// Creates the widgets and gives them object names. The names are more than labels: the button
// slots are connected through them and the weekday boxes carry their bit number in them.
void BaseParamDialog::buildForm()
{
    setObjectName(QStringLiteral("BaseParamDialog"));
    resize(804, 498);
    auto* top = new QVBoxLayout(this);

    pEdit = new QWidget(this);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    auto* editLayout = new QHBoxLayout(pEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    tableDBOptions = new QTableView(pEdit);
    tableDBOptions->setObjectName(QStringLiteral("tableDBOptions"));
    // Cells are not edited in place; a value changes only through the side panel, which knows its
    // kind.
    tableDBOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableDBOptions->setSelectionMode(QAbstractItemView::SingleSelection);
    tableDBOptions->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableDBOptions->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableDBOptions->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableDBOptions->horizontalHeader()->setHighlightSections(false);
    tableDBOptions->horizontalHeader()->setStretchLastSection(true);
    tableDBOptions->verticalHeader()->hide();
    editLayout->addWidget(tableDBOptions, 1);

    gbOptionEdit = new QGroupBox(tr("Редактирование параметра"), pEdit);
    gbOptionEdit->setObjectName(QStringLiteral("gbOptionEdit"));
    gbOptionEdit->setFlat(true);
    // 200 pixels, unless the title needs more in the font at hand: at 200 px "Редактирование
    // параметра" is cut (see docs/operations.md).
    gbOptionEdit->setFixedWidth(
        std::max(200, gbOptionEdit->fontMetrics().horizontalAdvance(gbOptionEdit->title()) + 32));
    gbOptionEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(gbOptionEdit);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(10);
    stackOptionEdit = new QStackedWidget(gbOptionEdit);
    stackOptionEdit->setObjectName(QStringLiteral("stackOptionEdit"));
    grid->addWidget(stackOptionEdit, 0, 0);
    editLayout->addWidget(gbOptionEdit);

    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("page0"));
    edValueStr = new QLineEdit(page0);
    edValueStr->setObjectName(QStringLiteral("edValueStr"));
    pageLayout(page0)->addRow(namedLabel(tr("Значение"), "label_4", page0), edValueStr);

    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("page1"));
    auto* form1 = pageLayout(page1);
    form1->setVerticalSpacing(10);
    pWeekDays = new QWidget(page1);
    pWeekDays->setObjectName(QStringLiteral("pWeekDays"));
    auto* days = new QVBoxLayout(pWeekDays);
    // Only the bottom margin stays as the layout reports it; the others are fixed.
    days->setContentsMargins(0, 4, 0, days->contentsMargins().bottom());
    days->addWidget(namedLabel(tr("Дни недели"), "label_3", pWeekDays));
    auto* line2 = new QFrame(pWeekDays);
    line2->setObjectName(QStringLiteral("line_2"));
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Sunken);
    days->addWidget(line2);
    const QStringList dayNames = {tr("Понедельник"), tr("Вторник"), tr("Среда"), tr("Четверг"),
                                  tr("Пятница"),     tr("Суббота"), tr("Воскресенье")};
    // The last digit of the object name is the box's bit in the weekday mask, Monday 0 to Sunday
    // 6. Loading and saving both read it back from the name, so renaming or renumbering a box
    // changes which day is stored.
    for (int d = 0; d < 7; ++d) {
        auto* box = new QCheckBox(dayNames.at(d), pWeekDays);
        box->setObjectName(QStringLiteral("edPeriodWD%1").arg(d));
        days->addWidget(box);
    }
    form1->addRow(pWeekDays);
    edPeriodTime = new QTimeEdit(page1);
    edPeriodTime->setObjectName(QStringLiteral("edPeriodTime"));
    edPeriodTime->setTimeSpec(Qt::LocalTime);
    edPeriodTime->setDisplayFormat(QStringLiteral("HH:mm"));
    form1->addRow(namedLabel(tr("Время запуска"), "label_2", page1), edPeriodTime);
    edPeriod = new QSpinBox(page1);
    edPeriod->setObjectName(QStringLiteral("edPeriod"));
    // The spin box clamps what it is given: a stored 0 shows as 1 and 48 shows as 24. The row
    // keeps its stored text until the user edits it.
    edPeriod->setRange(1, 24);
    edPeriod->setValue(24);
    edPeriod->setAccelerated(true);
    edPeriod->setToolTip(tr("Задача будет повторяться через указанное число часов"));
    form1->addRow(namedLabel(tr("Повтор, в часах"), "label_5", page1), edPeriod);

    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page2"));
    edValueInt = new QSpinBox(page2);
    edValueInt->setObjectName(QStringLiteral("edValueInt"));
    // Values outside this range are clamped too, so a stored 0 is shown as 1.
    edValueInt->setRange(1, 9999999);
    edValueInt->setAccelerated(true);
    pageLayout(page2)->addRow(namedLabel(tr("Значение"), "label", page2), edValueInt);

    auto* page3 = new QWidget;
    page3->setObjectName(QStringLiteral("page3"));
    cbLanguage = new QComboBox(page3);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    pageLayout(page3)->addRow(namedLabel(tr("Language"), "label_6", page3), cbLanguage);

    auto* page4 = new QWidget;
    page4->setObjectName(QStringLiteral("page4"));
    edValueBool = new QCheckBox(tr("Да"), page4);
    edValueBool->setObjectName(QStringLiteral("edValueBool"));
    edValueBool->setChecked(true);
    pageLayout(page4)->addRow(edValueBool);

    // The order fixes the page indexes used when a row is selected: 0 text, 1 schedule, 2 integer,
    // 3 language, 4 yes/no. They are not the same numbers as the editing kinds.
    for (QWidget* page : {page0, page1, page2, page3, page4})
        stackOptionEdit->addWidget(page);
    stackOptionEdit->setCurrentWidget(page4);
    top->addWidget(pEdit);

    tabDBParam = new QTableWidget(this);
    tabDBParam->setObjectName(QStringLiteral("tabDBParam"));
    tabDBParam->setMaximumHeight(100);
    tabDBParam->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tabDBParam->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tabDBParam->horizontalHeader()->hide();
    top->addWidget(tabDBParam);

    line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    top->addWidget(line);

    pButtons = new QWidget(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    pButtons->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}\n#btSave {\n  min-width: 160px;\n}\n"));
    auto* buttons = new QHBoxLayout(pButtons);
    buttons->setSpacing(4);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    btSave = new QPushButton(tr("Сохранить изменения"), pButtons);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setMinimumSize(160, 28);
    btSave->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Without this, Enter pressed in an editor could click the button and close the dialog.
    btSave->setAutoDefault(false);
    buttons->addWidget(btSave);
    btClose = new QPushButton(tr("Закрыть"), pButtons);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setMinimumHeight(28);
    btClose->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    btClose->setAutoDefault(false);
    buttons->addWidget(btClose);
    top->addWidget(pButtons);

    // Connects on_btSave_clicked and on_btClose_clicked by matching object names, so it must run
    // after the buttons are created and named. Renaming a button without its slot compiles but
    // breaks the connection.
    QMetaObject::connectSlotsByName(this);
}

// Rebuilds the table from the database. Edits held only in the model are lost, and the selection
// goes back to the first row.
void BaseParamDialog::loadOptions()
{
    {
        const QSignalBlocker blocker(tableDBOptions);
        m_model->clear();
        // The query object is owned here. With no database, or no query returned, the table simply
        // stays empty.
        std::unique_ptr<QSqlQuery> query(m_database ? m_database->dbQuery(OptionsQuery) : nullptr);
        if (query) {
            while (query->next()) {
                QList<QStandardItem*> items;
                for (int c = 0; c < 6; ++c) {
                    // Null fields become empty strings. Columns 3 and 5 are trimmed alike, so
                    // stray spaces in the database do not look like a change when saving.
                    auto* item = new QStandardItem(query->value(c).toString().trimmed());
                    item->setEditable(false);
                    items << item;
                }
                m_model->appendRow(items);
            }
            query->finish();
        }
        // clear() removed the columns along with the rows, so hiding and widths are set again on
        // each load. Only the readable name and the value stay visible; the other columns serve
        // the code.
        for (int c : {0, 1, 4, 5})
            tableDBOptions->setColumnHidden(c, true);
        tableDBOptions->resizeColumnsToContents();
        tableDBOptions->itemDelegate()->setProperty("editable", false);
    }
    // Runs outside the block above, when the view's signals are live again. An empty table has no
    // row to select and so sends no signal; the slot is called by hand to disable the panel.
    if (m_model->rowCount() > 0)
        tableDBOptions->selectRow(0);
    else
        tableDBOptions_currentRowChanged(QModelIndex(), QModelIndex());
}

// Shows the page for the row's kind and fills it from column 3. It reads the edit role, which
// returns the stored text; the display role would give the readable form, such as day names, which
// the editors cannot parse.
void BaseParamDialog::tableDBOptions_currentRowChanged(const QModelIndex& currentIndex, const QModelIndex&)
{
    if (!currentIndex.isValid()) {
        gbOptionEdit->setEnabled(false);
        return;
    }
    gbOptionEdit->setEnabled(true);
    // Text that is not a number becomes 0 and ends in the default branch, the plain text page.
    const int kind = m_model->index(currentIndex.row(), 1).data(Qt::EditRole).toString().toInt();
    const QString value = m_model->index(currentIndex.row(), 3).data(Qt::EditRole).toString();

    // Filling the editors is not an edit: with their signals live it would write their state
    // (clamped, rebuilt or defaulted) back into the row and a save would send it as a change.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* editor : std::initializer_list<QObject*>{edPeriodTime, edPeriod, edValueInt, edValueStr, cbLanguage,
                                                           edValueBool})
        blockers.push_back(std::make_unique<QSignalBlocker>(editor));
    for (QCheckBox* box : pWeekDays->findChildren<QCheckBox*>())
        blockers.push_back(std::make_unique<QSignalBlocker>(box));

    // Kinds and page indexes differ: kind 4 opens page 3 and kind 5 opens page 4. Kind 3 and
    // unknown kinds are edited as text.
    switch (kind) {
    case 1: {
        stackOptionEdit->setCurrentIndex(1);
        // Three parts are guaranteed, so at(0) to at(2) exist. For "08:30|12|5" the time is 08:30,
        // the repeat 12 hours, and mask 5 (bits 0 and 2) ticks Monday and Wednesday.
        const QStringList parts = DBOptionsTableModel::scheduleParts(value);
        const QTime time = QTime::fromString(parts.at(0), QStringLiteral("HH:mm"));
        if (time.isValid())
            edPeriodTime->setTime(time);
        edPeriod->setValue(parts.at(1).toInt());
        const uint mask = parts.at(2).toUInt() & 0xff;
        for (QCheckBox* box : pWeekDays->findChildren<QCheckBox*>()) {
            const int bit = box->objectName().right(1).toInt();
            box->setChecked(mask & (1u << bit));
        }
        break;
    }
    case 2:
        stackOptionEdit->setCurrentIndex(2);
        edValueInt->setValue(value.toInt());
        break;
    case 4:
        stackOptionEdit->setCurrentIndex(3);
        // A code missing from the list gives index -1, which leaves the combo blank.
        cbLanguage->setCurrentIndex(cbLanguage->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
        break;
    case 5:
        stackOptionEdit->setCurrentIndex(4);
        edValueBool->setChecked(value.toInt() > 0);
        break;
    default:
        stackOptionEdit->setCurrentIndex(0);
        edValueStr->setText(value);
        break;
    }
}

// Shared by all the editors: the kind of the current row, not the sender, decides which editor is
// read. Only column 3 is written, so setting a value back to what was loaded makes the row
// unchanged again.
void BaseParamDialog::saveOptionChanges()
{
    const QModelIndex current = tableDBOptions->currentIndex();
    if (!current.isValid())
        return;
    const int kind = m_model->index(current.row(), 1).data(Qt::EditRole).toString().toInt();
    QString text;
    switch (kind) {
    case 1: {
        // Monday and Wednesday ticked give 1 | 4 = 5. The field order in the text below must match
        // what scheduleParts splits: time, hours, mask.
        uint mask = 0;
        for (QCheckBox* box : pWeekDays->findChildren<QCheckBox*>())
            if (box->isChecked())
                mask |= 1u << box->objectName().right(1).toInt();
        text = OnePass(QStringLiteral("%1|%2|%3"), edPeriodTime->time().toString(QStringLiteral("HH:mm")),
                       edPeriod->value(), mask & 0xff);
        break;
    }
    case 2: text = QString::number(edValueInt->value()); break;
    case 4:
        // With no language selected, "ru" is stored.
        text = cbLanguage->currentIndex() < 0 ? QStringLiteral("ru") : cbLanguage->currentData().toString();
        break;
    case 5: text = edValueBool->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); break;
    default: text = edValueStr->text(); break;
    }
    m_model->setData(m_model->index(current.row(), 3), text, Qt::EditRole);
}

// Emits dbOptionChanged and a monitoring message for each row whose value differs from the loaded
// one, then closes the dialog as accepted, even when nothing changed.
void BaseParamDialog::intAccept()
{
    // Set before the first signal: if a receiver's work leads back to onDB_OptionsChanged, a
    // reload would clear the model while this loop is walking it.
    accepting = true;
    // An invalid variant removes the dynamic property, so afterwards it exists only if this save
    // changed the language.
    setProperty("langchanged", QVariant());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The edit role compares the stored texts. Display texts could be equal for different
        // values, for example "1" and "2", which both read as yes.
        const QString loaded = m_model->index(row, 5).data(Qt::EditRole).toString();
        const QString current = m_model->index(row, 3).data(Qt::EditRole).toString();
        if (loaded == current)
            continue;
        const QString name = m_model->index(row, 0).data(Qt::EditRole).toString();
        // The property gets the display text, "English" rather than "en" for a known code.
        if (name == QLatin1String("LANGUAGE"))
            setProperty("langchanged", m_model->index(row, 3).data(Qt::DisplayRole).toString());
        emit dbOptionChanged(name, current, m_model->index(row, 4).data(Qt::EditRole).toString());
        // Unlike the signal above, the message carries readable texts: the option's name, the old
        // value, the new value, then the user.
        emit monitoringMessage(ActionRecord::make(QStringLiteral("336"),
                                                  {m_model->index(row, 2).data(Qt::DisplayRole).toString(),
                                                   m_model->index(row, 5).data(Qt::DisplayRole).toString(),
                                                   m_model->index(row, 3).data(Qt::DisplayRole).toString(),
                                                   currentUserName, QString::number(currentUserId)}));
    }
    accept();
}

void BaseParamDialog::on_btSave_clicked()
{
    intAccept();
}

void BaseParamDialog::on_btClose_clicked()
{
    reject();
}

// The record passed in is not used; the options are read again from the database, unless a save
// has begun.
void BaseParamDialog::onDB_OptionsChanged(P3Protocol::P3DBOptions)
{
    if (!accepting)
        loadOptions();
}

// Accepting, rejecting and closing the window all hide it, so the layout is saved here once for
// each of them.
void BaseParamDialog::hideEvent(QHideEvent* event)
{
    saveDialogState();
    QDialog::hideEvent(event);
}

// Keep in step with saveDialogState: the same three parts, with the same arguments.
void BaseParamDialog::restoreDialogState()
{
    restoreWindowGeometry(this, QString());
    restoreSplitterSizes(this);
    restoreControlsState(tableDBOptions, QString());
}

void BaseParamDialog::saveDialogState()
{
    saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    saveControlsState(tableDBOptions, QString());
}
