#include "terminaleditordelegates.h"

#include "addressresourceitemdelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>

Address_AONItemDelegate::Address_AONItemDelegate(const QMap<int, AonRecord>* aons, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_aons(aons)
{
}

QWidget* Address_AONItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setMaxVisibleItems(32);
    combo->addItem(QString());
    if (m_aons)
        for (const AonRecord& aon : *m_aons)
            combo->addItem(aon.aonName.isEmpty() ? aon.aonData : aon.aonName, aon.aonId);
    return combo;
}

void Address_AONItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    Address_ResourceItemDelegate::setComboEditorData(this, editor, index, Qt::UserRole + 4);
}

void Address_AONItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    Address_ResourceItemDelegate::setComboModelData(editor, model, index, Qt::UserRole + 4);
}

void Address_AONItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

QSize SIPEndpointItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4);
}

QWidget* SIPEndpointItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    if (index.column() == 1) {
        auto* combo = new QComboBox(parent);
        combo->setItemDelegate(new QStyledItemDelegate(combo));
        combo->setMaxVisibleItems(32);
        combo->addItem(QStringLiteral("udp"), 1);
        combo->addItem(QStringLiteral("tcp"), 2);
        combo->addItem(QStringLiteral("sctp"), 3);
        // Only UDP is carried by the terminals' SIP stack.
        if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
            for (int i = 1; i < model->rowCount(); ++i)
                model->item(i)->setEnabled(false);
        return combo;
    }
    if (index.column() == 2 || index.column() == 5) {
        auto* edit = new QLineEdit(parent);
        const QRegularExpression address(
            QStringLiteral("(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                           "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])"),
            QRegularExpression::CaseInsensitiveOption);
        edit->setValidator(new QRegularExpressionValidator(address, edit));
        return edit;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void SIPEndpointItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (index.column() != 1 || !combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const int entry = combo->findData(text);
    if (entry >= 0)
        combo->setCurrentIndex(entry);
    else
        combo->setCurrentText(text);
}

void SIPEndpointItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (index.column() != 1 || !combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : combo->currentText(),
                   Qt::DisplayRole);
}

void SIPEndpointItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

void ToolbarFunctionItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const int number = index.data(Qt::UserRole + 2).toInt();
    if (number <= 0)
        return;
    painter->save();
    painter->setPen(QColor(Qt::darkGreen));
    QFont font = option.font;
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 2);
    else
        font.setPointSizeF(font.pointSizeF() + 2);
    font.setStyle(QFont::StyleNormal);
    font.setWeight(75);
    font.setStrikeOut(false);
    font.setUnderline(false);
    painter->setFont(font);
    painter->drawText(option.rect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')));
    painter->restore();
}

QSize ToolbarFunctionItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 22);
}
