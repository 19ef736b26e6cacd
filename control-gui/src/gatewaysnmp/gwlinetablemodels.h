#pragma once

#include "gwtablemodel.h"

// The signalling tables of the NORG line interfaces (IVA, DTMF, MB, FXO, FXS): a tree of line
// interfaces with one child row per channel; column 0 is the channel number and is never edited.

class NorgGwIVATableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwIVATableModel(QObject* parent = nullptr);
};

class IVATableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit IVATableItemDelegate(QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class NorgGwDTMFTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwDTMFTableModel(QObject* parent = nullptr);
};

class DTMFTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit DTMFTableItemDelegate(QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class NorgGwMBTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwMBTableModel(QObject* parent = nullptr);
};

class MBTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit MBTableItemDelegate(QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class NorgGwFXOTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwFXOTableModel(QObject* parent = nullptr);
};

class FXOTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit FXOTableItemDelegate(QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class NorgGwFXSTableModel : public GwTableModel
{
    Q_OBJECT
public:
    explicit NorgGwFXSTableModel(QObject* parent = nullptr);
};

class FXSTableItemDelegate : public GwTableDelegate
{
    Q_OBJECT
public:
    explicit FXSTableItemDelegate(QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The editor of a line-interface table cell: the on/off list in the delegate's own context.
QWidget* gwLineCreateEditor(const GwTableDelegate* delegate, QWidget* parent, const QStyleOptionViewItem& option,
                            const QModelIndex& index);
