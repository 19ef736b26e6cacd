/*
 * Keeps check box items in a model of its own and shows the ticked ones as text in a read-only
 * line edit. A change of a check state passes through on_modelDataChanged, which hands a group
 * header's state down to its items, queues a refresh of the text and emits checkedChanged. The
 * field's text is derived from the check states, not from the combo's current index, which each
 * refresh resets to -1.
 */
#include "checkcombobox.h"

#include <QEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    auto* edit = new QLineEdit(this);
    // A line edit needs an editable combo; the field stays read-only.
    setEditable(true);
    setLineEdit(edit);
    edit->setPlaceholderText(tr("< выбраны все >"));
    edit->setReadOnly(true);
    edit->installEventFilter(this);
    m_model = new QStandardItemModel(this);
    setModel(m_model);
    connect(m_model, &QStandardItemModel::dataChanged, this, &CheckComboBox::on_modelDataChanged);
    setItemDelegate(new QStyledItemDelegate(this));
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CheckComboBox::on_currentIndexChanged);
    // Must stay last: it needs both the model and the line edit.
    updateDisplayText();
}

CheckComboBox::~CheckComboBox() = default;

// The field is read-only, so a press on it opens the list instead of placing the cursor.
bool CheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        lineEdit()->deselect();
        showPopup();
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::addCheckItem(const QString& text, Qt::ItemFlags flags, int checkState, const QVariant& value,
                                 const QIcon& icon)
{
    auto* item = new QStandardItem(icon, text);
    // A row that is not selectable cannot be picked as the combo's current entry.
    item->setFlags(flags & ~Qt::ItemIsSelectable);
    item->setData(checkState, Qt::CheckStateRole);
    item->setData(value, Qt::UserRole);
    // The row is complete before it is added: its insertion is no change of the user's choice,
    // and the list view learns of it (blocked model signals left the view short of rows).
    m_model->appendRow(item);
    updateDisplayText();
}

// Group headers do not count as choices, and neither does a partially checked item.
bool CheckComboBox::isChosen(int row) const
{
    const QStandardItem* item = m_model->item(row);
    return item && !(item->flags() & Qt::ItemIsDropEnabled)
        && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// An empty result means nothing is ticked, which the field presents as everything being selected;
// callers have to treat it accordingly.
QVector<int> CheckComboBox::checkedData() const
{
    QVector<int> values;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (isChosen(row))
            values << m_model->item(row)->data(Qt::UserRole).toInt();
    return values;
}

QString CheckComboBox::checkedText(const QString& separator, bool trim) const
{
    QStringList texts;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!isChosen(row))
            continue;
        const QString text = m_model->item(row)->text();
        texts << (trim ? text.trimmed() : text);
    }
    if (texts.isEmpty())
        return tr("< выбраны все >");
    return texts.join(separator).trimmed();
}

void CheckComboBox::setAllChecked(bool checked)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
}

// Setting an item below re-enters this slot for that item; as it is no header, the cascade stops
// there.
void CheckComboBox::on_modelDataChanged(const QModelIndex& topLeft, const QModelIndex&)
{
    QStandardItem* header = m_model->itemFromIndex(topLeft);
    if (header && (header->flags() & Qt::ItemIsDropEnabled)) {
        const QVariant state = header->data(Qt::CheckStateRole);
        // With headers at rows 0 and 4, ticking row 0 sets rows 1 to 3 and stops at 4. An item
        // that cannot be checked also ends the group.
        for (int row = topLeft.row() + 1; row < m_model->rowCount(); ++row) {
            QStandardItem* item = m_model->item(row);
            if (!(item->flags() & Qt::ItemIsUserCheckable) || (item->flags() & Qt::ItemIsDropEnabled))
                break;
            item->setData(state, Qt::CheckStateRole);
        }
    }
    QTimer::singleShot(0, this, &CheckComboBox::updateDisplayText);
    emit checkedChanged(topLeft);
}

void CheckComboBox::on_currentIndexChanged(int)
{
    // Deferred so that the combo finishes writing the picked item's text into the field first. The
    // refresh may itself change the index and queue one more, which then finds -1 and ends.
    QTimer::singleShot(0, this, &CheckComboBox::updateDisplayText);
}

void CheckComboBox::updateDisplayText()
{
    // Comes before setText because changing the index rewrites the line edit.
    setCurrentIndex(-1);
    const QString text = checkedText(QStringLiteral(", "), true).simplified();
    QLineEdit* edit = lineEdit();
    edit->setText(text);
    edit->setToolTip(text);
    edit->deselect();
    // Shows the start of a long text rather than its end.
    edit->setCursorPosition(0);
}
