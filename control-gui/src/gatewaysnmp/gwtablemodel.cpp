/*
 * Turns an array of GwColumn entries into the look and behaviour of a table. The model and the
 * delegate both keep a pointer to such an array, find a cell's entry by its column index and
 * switch on its show or edit rule. The value stored in the cell, read through the edit role, feeds
 * names, boxes and editors. Changes go the other way: a combo box or a click writes a code to the
 * edit role, and the next data() call derives the new look from it. Cells without an applicable
 * entry mostly fall back to the Qt base classes.
 */
#include "gwtablemodel.h"

#include "log/onepassargs.h"

#include "appstate.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>

QComboBox* gwChoiceCombo(QWidget* parent, const QList<QPair<QString, int>>& entries)
{
    auto* combo = new QComboBox(parent);
    // Parented to the combo, the delegate is destroyed together with it.
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setMaxVisibleItems(32);
    // Qt makes the first item added to an empty combo current, so a filled combo starts on its
    // first entry; with no entries the index stays at -1.
    for (const auto& entry : entries)
        combo->addItem(QIcon(), entry.first, entry.second);
    return combo;
}

void gwSelectCode(QComboBox* combo, int code)
{
    // The lookup goes by the code, not the text, so it works in any language; with duplicate codes
    // the first entry wins.
    const int at = combo->findData(code, Qt::UserRole, Qt::MatchExactly);
    if (at >= 0)
        combo->setCurrentIndex(at);
}

int gwCurrentCode(const QComboBox* combo)
{
    // A result of 0 can mean an empty combo or a real entry with code 0; callers cannot tell the
    // two apart.
    return combo->currentIndex() < 0 ? 0 : combo->currentData(Qt::UserRole).toInt();
}

// The index must be valid, since its model is used unchecked. Reading the edit role keeps
// GwTableModel::data() from calling itself without end: that role returns the stored value and
// does not come back here. A text such as "2" counts as true.
bool gwFlag(const QModelIndex& index)
{
    return index.model()->data(index, Qt::EditRole).toBool();
}

void gwFillServiceStateNames(GwValueNames& names)
{
    // A filled map is kept as it is, so the names stay in the language that was active at the
    // first call.
    if (!names.isEmpty())
        return;
    // The macro only marks the texts for extraction; the lookup below must use the same "QObject"
    // context to find them. Names belong to whole codes, not to bits: 12 has no entry although 4
    // and 8 do.
    const std::pair<int, const char*> states[] = {{0, QT_TRANSLATE_NOOP("QObject", "Initial")},
                                                  {1, QT_TRANSLATE_NOOP("QObject", "Learn")},
                                                  {2, QT_TRANSLATE_NOOP("QObject", "Listen")},
                                                  {4, QT_TRANSLATE_NOOP("QObject", "Speak")},
                                                  {8, QT_TRANSLATE_NOOP("QObject", "Standby")},
                                                  {16, QT_TRANSLATE_NOOP("QObject", "Active")}};
    for (const auto& state : states)
        names.insert(state.first, QCoreApplication::translate("QObject", state.second));
}

void gwFillPriorityModeNames(GwValueNames& names)
{
    if (!names.isEmpty())
        return;
    names.insert(0, QCoreApplication::translate("QObject", "Приоритетный"));
    names.insert(1, QCoreApplication::translate("QObject", "Стандартный"));
}

// The column array is not copied, and neither are the name maps it points to, so both must outlive
// the model.
GwTableModel::GwTableModel(const GwColumn* columns, int count, int fixedColumnCount, QObject* parent)
    : QStandardItemModel(parent), m_columns(columns), m_count(count), m_fixedColumnCount(fixedColumnCount)
{
}

// Null means that no rule exists for the section. The childRowsOnly flag is not looked at here,
// because a section has no row; data() and setData() test it themselves.
const GwColumn* GwTableModel::column(int section) const
{
    return section >= 0 && section < m_count ? &m_columns[section] : nullptr;
}

int GwTableModel::columnCount(const QModelIndex& parent) const
{
    // A fixed count holds for any parent, also for a row without children, where the base class
    // would report 0 columns.
    return m_fixedColumnCount > 0 ? m_fixedColumnCount : QStandardItemModel::columnCount(parent);
}

QVariant GwTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const GwColumn* c = column(section);
    if (!c || orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // className() is that of the concrete model, for example NorgGwFXOTableModel, so the same
    // title can be translated differently per table. A subclass needs Q_OBJECT for this; without
    // it the context would be that of its base class.
    const char* context = metaObject()->className();
    if (role == Qt::ToolTipRole && c->tooltip)
        return QCoreApplication::translate(context, c->tooltip);
    return QCoreApplication::translate(context, c->title);
}

// Derives what a cell shows from its stored value and the column's rule. The edit role yields the
// stored value under any rule, which lets the other roles and the delegate read it through the
// model.
QVariant GwTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return {};
    // The base class is called directly to get the stored text, not the name or blank that this
    // override may put in its place.
    const QVariant stored = QStandardItemModel::data(index, Qt::DisplayRole);
    // The fallback for roles a rule does not handle. The tooltip is the stored value here, so a
    // tooltip set on the item itself does not appear.
    const auto plain = [&]() -> QVariant {
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return stored;
        return QStandardItemModel::data(index, role);
    };
    const GwColumn* c = column(index.column());
    if (!c || (c->childRowsOnly && !index.parent().isValid()))
        return plain();
    const bool text = role == Qt::DisplayRole || role == Qt::ToolTipRole;
    // Reads column 0 through this same data(), so that column's own rule applies. Column 0 must
    // therefore not be CheckNumber or CheckNumberOwnTip itself: its text would ask for itself
    // without end.
    const auto number = [&]() { return index.sibling(index.row(), 0).data(Qt::DisplayRole); };
    switch (c->show) {
    case GwShow::Value:
        return plain();
    case GwShow::Check:
    case GwShow::CheckNoText:
    case GwShow::CheckNumber:
    case GwShow::CheckNumberOwnTip:
        if (role == Qt::CheckStateRole)
            return gwFlag(index) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole) {
            if (c->show == GwShow::CheckNumber || c->show == GwShow::CheckNumberOwnTip)
                return number();
            return {};
        }
        // Check and CheckNumberOwnTip match neither test and reach plain(), which gives the stored
        // value.
        if (role == Qt::ToolTipRole) {
            if (c->show == GwShow::CheckNoText)
                return {};
            if (c->show == GwShow::CheckNumber)
                return number();
        }
        if (role == Qt::DecorationRole && c->show == GwShow::CheckNumber) {
            // Column 0 carries whether the row agrees with the system's registration.
            const int status = index.sibling(index.row(), 0).data(Qt::UserRole + 9).toInt();
            if (status == 1 || status == 2)
                return QPixmap(QStringLiteral(":/images/log/%1.png")
                                   .arg(status == 1 ? QStringLiteral("success") : QStringLiteral("warning")));
            return {};
        }
        return plain();
    case GwShow::Named:
    case GwShow::NamedOrValue:
        if (text && c->names) {
            // Text that is not a number converts to 0 and so gets the name of code 0, if there is
            // one. With the service state names, 16 shows "Active", while 3 shows "3" for Named
            // and the untouched stored text for NamedOrValue.
            const int code = index.model()->data(index, Qt::EditRole).toInt();
            const auto it = c->names->constFind(code);
            if (it != c->names->constEnd())
                return it.value();
            if (c->show == GwShow::Named)
                return QString::number(code);
        }
        return plain();
    case GwShow::CheckInverted:
        // An empty cell counts as false, so its box is checked.
        if (role == Qt::CheckStateRole)
            return gwFlag(index) ? Qt::Unchecked : Qt::Checked;
        if (role == Qt::DisplayRole)
            return {};
        return plain();
    case GwShow::PanelState:
    case GwShow::PanelMic:
    case GwShow::PanelPower:
        if (role == Qt::CheckStateRole) {
            const int value = index.model()->data(index, Qt::EditRole).toInt();
            // Answered before the two supplies are compared, so a supply column shows its own
            // value alone.
            if (c->show == GwShow::PanelPower)
                return value == 0 ? Qt::Checked : Qt::Unchecked;
            // The supply values are taken from fixed positions 7 and 8 of the same row; reordering
            // the column list means changing these numbers too. With 1 and 1 the box is empty
            // whatever the value; with 1 and 0 the value decides.
            const int power1 = index.sibling(index.row(), 7).data(Qt::EditRole).toInt();
            const int power2 = index.sibling(index.row(), 8).data(Qt::EditRole).toInt();
            if (power1 != 0 && power2 != 0)
                return Qt::Unchecked;
            if (c->show == GwShow::PanelMic)
                return value == 1 ? Qt::Checked : Qt::Unchecked;
            return value == 0 ? Qt::Checked : value == 1 ? Qt::PartiallyChecked : Qt::Unchecked;
        }
        if (role == Qt::DisplayRole)
            return {};
        return plain();
    case GwShow::NamedWithCode:
        if (text && c->names) {
            const int code = index.model()->data(index, Qt::EditRole).toInt();
            // A code without a name falls back to its number, and the comparison below recognises
            // this: an unnamed 5 has the tooltip "5", not "5 (5)".
            const QString name = c->names->value(code, QString::number(code));
            // Code 0 is the healthy state: its tooltip is the name alone, as the PIB status
            // table shows it ("Норма"), not "Норма (0)".
            if (role == Qt::ToolTipRole && code != 0 && name != QString::number(code))
                return OnePass(QStringLiteral("%1 (%2)"), name, code);
            return name;
        }
        return plain();
    case GwShow::OnOff:
        if (text)
            return index.model()->data(index, Qt::EditRole).toInt() == 1
                       ? QCoreApplication::translate(metaObject()->className(), "Включен")
                       : QCoreApplication::translate(metaObject()->className(), "Выключен");
        return plain();
    case GwShow::Channel:
        if (text) {
            // An empty cell converts to 0 and reads as channel 0; only a negative number reads as
            // not set.
            const int channel = stored.toInt();
            return channel < 0 ? QCoreApplication::translate(metaObject()->className(), "< не задан >")
                               : QCoreApplication::translate(metaObject()->className(), "Канал %1").arg(channel);
        }
        return plain();
    }
    return plain();
}

// The box of such a column is the value itself; the item's own check state is never shown. A
// view's default toggle (a click on the box, Space) would still change that hidden state and
// report the item as changed, and the editors write a changed cell to the gateway: in the
// current-state view that copied the state value into the configuration. Only the delegate's
// toggle, through the value, changes the box.
bool GwTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::CheckStateRole && index.isValid()) {
        const GwColumn* c = column(index.column());
        // In a top-level row of a childRowsOnly column data() shows the item's own check state, so
        // there the change goes through to the base class.
        if (c && !(c->childRowsOnly && !index.parent().isValid())) {
            // These are the rules for which data() computes the check state. A new rule with a
            // computed box must be added in both places.
            switch (c->show) {
            case GwShow::Check:
            case GwShow::CheckNoText:
            case GwShow::CheckNumber:
            case GwShow::CheckNumberOwnTip:
            case GwShow::CheckInverted:
            case GwShow::PanelState:
            case GwShow::PanelMic:
            case GwShow::PanelPower:
                return false;
            default:
                break;
            }
        }
    }
    return QStandardItemModel::setData(index, value, role);
}

// As in the model, the column array is used in place and must outlive the delegate.
GwTableDelegate::GwTableDelegate(const GwColumn* columns, int count, int defaultWidth, bool clickToggle,
                                 QObject* parent)
    : QStyledItemDelegate(parent), m_columns(columns), m_count(count), m_defaultWidth(defaultWidth),
      m_clickToggle(clickToggle)
{
}

// Unlike the model's column(), this also returns null for a top-level row of a childRowsOnly
// column, so callers need one null test to fall back to the base class.
const GwColumn* GwTableDelegate::column(const QModelIndex& index) const
{
    if (index.column() < 0 || index.column() >= m_count)
        return nullptr;
    const GwColumn* c = &m_columns[index.column()];
    if (c->childRowsOnly && !index.parent().isValid())
        return nullptr;
    return c;
}

QSize GwTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The list is read directly, not through column(), so top-level rows get the same width as
    // their children.
    if (index.column() >= 0 && index.column() < m_count)
        size.setWidth(m_columns[index.column()].width);
    else if (m_defaultWidth >= 0)
        size.setWidth(m_defaultWidth);
    return size;
}

QWidget* GwTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // A column without an editor has none in any row, a line interface row included.
    if (index.column() >= 0 && index.column() < m_count && m_columns[index.column()].edit == GwEdit::None)
        return nullptr;
    const GwColumn* c = column(index);
    if (!c)
        return QStyledItemDelegate::createEditor(parent, option, index);
    switch (c->edit) {
    case GwEdit::None:
        return nullptr;
    case GwEdit::List: {
        QList<QPair<QString, int>> entries;
        // QMap iterates by ascending key, so the list is ordered by code, not by name.
        if (c->names)
            for (auto it = c->names->cbegin(); it != c->names->cend(); ++it)
                entries.append({it.value(), it.key()});
        return gwChoiceCombo(parent, entries);
    }
    case GwEdit::ChannelList: {
        QList<QPair<QString, int>> entries;
        for (int ch = 0; ch < norgGwChannelCount; ++ch)
            entries.append({QCoreApplication::translate(metaObject()->className(), "Канал %1").arg(ch), ch});
        return gwChoiceCombo(parent, entries);
    }
    case GwEdit::Default:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GwTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const GwColumn* c = column(index);
    auto* combo = qobject_cast<QComboBox*>(editor);
    // The base class would use the combo's user property, its current text, and so exchange names
    // instead of codes with the model. The type test is needed because a subclass's createEditor()
    // may return another widget.
    if (c && combo && (c->edit == GwEdit::List || c->edit == GwEdit::ChannelList)) {
        gwSelectCode(combo, index.model()->data(index, Qt::EditRole).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GwTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const GwColumn* c = column(index);
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (c && combo && (c->edit == GwEdit::List || c->edit == GwEdit::ChannelList)) {
        model->setData(index, gwCurrentCode(combo), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GwTableDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    // The editor covers the whole cell, including the part a box or icon takes.
    editor->setGeometry(option.rect);
}

bool GwTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const GwColumn* c = m_clickToggle ? column(index) : nullptr;
    const bool checkColumn = c
                             && (c->show == GwShow::Check || c->show == GwShow::CheckNoText
                                 || c->show == GwShow::CheckNumber || c->show == GwShow::CheckNumberOwnTip);
    // The "editable" property is set on the delegate from outside; while it is unset it converts
    // to false and clicks change nothing. The position is not tested, so a release anywhere in the
    // cell counts.
    if (checkColumn && event->type() == QEvent::MouseButtonRelease && property("editable").toBool()) {
        // Reads the computed box but writes the value behind it: "0" shows unchecked, becomes 1
        // and then shows checked. Writing the check state instead would be refused by
        // GwTableModel::setData().
        const bool checked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? 0 : 1, Qt::EditRole);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
