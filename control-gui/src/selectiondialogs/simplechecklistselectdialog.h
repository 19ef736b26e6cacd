#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QToolButton;

// Checks any number of strings; checkedItems holds the checked ones in the shown order.
class SimpleCheckListSelectDialog : public QDialog
{
    Q_OBJECT
public:
    SimpleCheckListSelectDialog(const QString& title, const QString& emptyText, const QStringList& items,
                                bool checked, QWidget* parent = nullptr);
    ~SimpleCheckListSelectDialog() override;

    QStringList checkedItems;

private slots:
    void intAccept();
    void on_list_itemDoubleClicked(QListWidgetItem* item);
    void on_list_itemSelectionChanged();

private:
    void fillList();
    void addEmptyPlaceholder();
    void setAllChecked(Qt::CheckState state);

    QString m_title;
    QString m_emptyText;
    bool m_checked;
    QStringList m_items;
    QToolButton* btCheckAll;
    QToolButton* btCheckNone;
    QListWidget* list;
    QDialogButtonBox* buttonBox;
};
