#pragma once

#include <QDialog>
#include <QModelIndex>

class EventLanguageDictionary;
class QDialogButtonBox;
class QLabel;
class QSqlQuery;
class QStandardItemModel;
class QTableWidget;
class QToolButton;
class QTreeView;
class ZURVDatabase;

// The variable set of one indicator: the element type's unused variables on the left, the
// indicator's on the right; OK stores the table as the new set.
class MCIndParam : public QDialog
{
    Q_OBJECT
public:
    MCIndParam(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int ind_type_id, int se_type_id,
               QString elementTypeName, QString indicatorName);
    ~MCIndParam() override;

    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QTreeView* treeView = nullptr;
    QTableWidget* tableWidget = nullptr;
    QToolButton* toolButton = nullptr;
    QToolButton* toolButton_2 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

signals:
    void IndParamChange(int currentRow);

public slots:
    void populateTreeViewParam();
    void populateTableWidgetParam();
    void onTreeView_RowSelect(QModelIndex current);
    void onParamAdd();
    bool onCheckParamExist(int param_type_id);
    void onParamDel();
    void onSave();

private:
    // The id, name and module name of a variable row as a new table row.
    void appendVariable(const QSqlQuery* q);

    ZURVDatabase* database;
    EventLanguageDictionary* eventDictionary;
    int se_type_id;
    int ind_type_id;
    QString sel_param_type_id;
    QString sel_se_type_id;
    QString sel_re_type_id;
    // After a failed load of the indicator's variables a save would drop them all.
    bool tableLoadFailed = false;
    QStandardItemModel* model = nullptr;
};
