#pragma once

#include <QDialog>

class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class ZURVDatabase;

// Picks one row of a query: column 0 the integer id, column 1 the text shown.
class SimpleListSelectDialog : public QDialog
{
    Q_OBJECT
public:
    SimpleListSelectDialog(ZURVDatabase* database, const QString& title, const QString& sql,
                           QWidget* parent = nullptr);
    ~SimpleListSelectDialog() override;

    int selectedId = -1;
    QString selectedText;

private slots:
    void intAccept();
    void on_list_itemDoubleClicked(QListWidgetItem* item);
    void on_list_itemSelectionChanged();

private:
    void loadList();
    void addEmptyPlaceholder();
    void updateOkButton();

    ZURVDatabase* m_database;
    QString m_title;
    QString m_sql;
    QListWidget* list;
    QDialogButtonBox* buttonBox;
};
