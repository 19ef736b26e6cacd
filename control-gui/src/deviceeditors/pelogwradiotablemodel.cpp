#include "pelogwradiotablemodel.h"

#include "controlguistartup.h"

#include <QPixmap>

PeloGwRadioTableModel::PeloGwRadioTableModel(QObject* parent)
    : QStandardItemModel(0, 8, parent)
{
    initDeviceEditorResources();
}

void initDeviceEditorResources()
{
    // The icons live in resource files of a static library.
    initControlGuiResources();
}

QVariant PeloGwRadioTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    switch (section) {
    case 0: return tr("#");
    case 1: return tr("Тип");
    case 2: return tr("RX");
    case 3: return tr("TX");
    case 4: return tr("Частота, МГц");
    case 5: return tr("Номер канала");
    case 6: return tr("Название");
    case 7: return tr("Имя канала в системе");
    default: return QVariant();
    }
}

QVariant PeloGwRadioTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (index.column() == 0 && role == Qt::DecorationRole) {
        static const char* const icons[] = {"add_grey", "success", "warning", "error"};
        const QVariant status = QStandardItemModel::data(index, StatusRole);
        bool ok = false;
        const int s = status.toInt(&ok);
        if (!ok || s < 0 || s > 3)
            return QVariant();
        return QPixmap(QStringLiteral(":/images/log/%1.png").arg(QLatin1String(icons[s])));
    }
    if (index.column() == 0 && role == Qt::DisplayRole)
        return QVariant();
    if (role == Qt::EditRole || role == Qt::ToolTipRole || role == Qt::DisplayRole)
        return QStandardItemModel::data(index, Qt::DisplayRole).toString();
    return QStandardItemModel::data(index, role);
}

RadioTableItemDelegate::RadioTableItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QSize RadioTableItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    static const int widths[] = {30, 160, 200, 200, 100, 120, 220, 360};
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() >= 0 && index.column() < 8)
        size.setWidth(widths[index.column()]);
    return size;
}

QWidget* RadioTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    if (index.column() != 7 || index.sibling(index.row(), 0).data(PeloGwRadioTableModel::StatusRole).toInt() == 3)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void RadioTableItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
