#pragma once

#include <QStandardItemModel>
#include <QStyledItemDelegate>

// The radio table of the Pelo gateway editor: eight columns, the row status (Qt::UserRole + 9
// on column 0) shown as an icon.
class PeloGwRadioTableModel : public QStandardItemModel
{
    Q_OBJECT
public:
    static constexpr int StatusRole = Qt::UserRole + 9;

    explicit PeloGwRadioTableModel(QObject* parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Fixed column widths; only the system channel name of a row the gateway reports is editable.
class RadioTableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RadioTableItemDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

// Registers the device editors' icons (resources of a static library need it once).
void initDeviceEditorResources();
