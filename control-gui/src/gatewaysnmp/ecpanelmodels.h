#pragma once

#include "gwtablemodel.h"

#include <QTableWidget>

// Button panel and PIB unit tables of the EC gateway editor.

extern GwValueNames pibPortTypeNames;
extern GwValueNames pibPortStateNames;
extern GwValueNames pibStatusCodeNames;

class ECBtnTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit ECBtnTableModel(QObject* parent = nullptr);
};

class ECBtnStatusTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit ECBtnStatusTableModel(QObject* parent = nullptr);
};

class BtnTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit BtnTableItemDelegate(QObject* parent = nullptr);
};

class BtnStatusTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit BtnStatusTableItemDelegate(QObject* parent = nullptr);
};

// The 64-bit button pattern of a PIB unit as 2 x 35 check boxes: bit 16g + i sits in row i / 8,
// column 9g + i % 8; columns 8, 17 and 26 are spacers.
class PIBConfigWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit PIBConfigWidget(QWidget* parent = nullptr);
    QTableWidgetItem* bitItem(int bit) const;
};

class ECPIBTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit ECPIBTableModel(QObject* parent = nullptr);
};

class ECPIBStatusTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit ECPIBStatusTableModel(QObject* parent = nullptr);
};

class PIBTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit PIBTableItemDelegate(QObject* parent = nullptr);
    ~PIBTableItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Pattern text ("ff 00 ..."; any case and spacing accepted) to the grid, and back.
    static void applyPattern(const QString& text, PIBConfigWidget* widget);
    static QString patternText(const PIBConfigWidget* widget);

private:
    PIBConfigWidget* m_painter; // never shown; renders the pattern cells
};

class PIBStatusTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit PIBStatusTableItemDelegate(QObject* parent = nullptr);
};
