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

// The SNMP variables of one (element type, module type) pair, edited in place; a tree of the
// other types' variables to copy from. OK rewrites the pair through the two model procedures.
class MCparam : public QDialog
{
    Q_OBJECT
public:
    MCparam(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int mode, int se_type_id,
            int re_type_id, QString se_type_desc, QString re_type_desc, int param_type_id);
    ~MCparam() override;

    QTreeView* tree() const { return TreeViewParam; }
    QTableWidget* table() const { return tableWidget; }
    QDialogButtonBox* buttons() const { return buttonBox; }
    bool loadFailed() const { return tableLoadFailed; }

    // The method and method parameter that a row's editors give.
    static QString rowMethod(QTableWidget* table, int row);
    static QString rowMethodParam(QTableWidget* table, int row);

signals:
    void ParamTypeChange(int currentRow);

public slots:
    void populateTreeViewParam();
    void populateTableWidgetParam();
    void doParamCopy();
    void doParamDel();
    void onTreeViewParam_RowSelect(QModelIndex current);
    void onSave();
    void setTabParamMethod(QTableWidget* paramtab, int paramrow, QString method);
    void setTabParamType(QTableWidget* paramtab, int paramrow, QString method_str);

protected:
    // Every load and copy goes through here (a test may fail one on purpose).
    virtual QSqlQuery* runQuery(const QString& sql);

private:
    void appendParamRow(const QVariantList& source, bool keepId);

    ZURVDatabase* database;
    int seTypeId;
    int reTypeId;
    QString titleText;
    QString chosenId;
    QString chosenKey;
    QString chosenParentKey;
    bool storedRowsDeleted = false;
    // A failed table load must never lead to a save that deletes what was not shown.
    bool tableLoadFailed = false;

    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QTreeView* TreeViewParam = nullptr;
    QTableWidget* tableWidget = nullptr;
    QToolButton* toolButton = nullptr;
    QToolButton* toolButton_2 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QStandardItemModel* treeModel = nullptr;
};
