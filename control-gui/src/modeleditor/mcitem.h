#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>

class EventLanguageDictionary;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QTableWidget;
class QTreeView;
class ZURVDatabase;

// One module type of one element type: links a new or an existing module type (picked in a tree
// of the other types' module types and the free ones), or edits a link.
class MCitem : public QDialog
{
    Q_OBJECT
public:
    MCitem(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int edit, int se_type_id,
           int re_type_id, QString re_type_desc, QString signature, int amount, int place);
    ~MCitem() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    int moduleTypeId() const { return re_type_id; }

    QLineEdit* lineEdit = nullptr;
    QLineEdit* lineEdit_2 = nullptr;
    QLineEdit* lineEdit_3 = nullptr;
    QLineEdit* lineEdit_4 = nullptr;
    QLineEdit* lineEdit_5 = nullptr;
    QLabel* label_4 = nullptr;
    QTreeView* TreeViewRE = nullptr;
    QTabWidget* tabWidget = nullptr;
    QTableWidget* tableWidget = nullptr;
    QTableWidget* tableWidget_2 = nullptr;
    QCheckBox* checkBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

signals:
    void RemElementTypeChange(int currentRow);

private slots:
    void populateTreeViewRE();
    void onTreeViewRE_RowSelect(QModelIndex current);
    void populateParamType(int SysElementID, int RemElementID);
    void populateElementType(int RemElementID);
    void onSave();

private:
    void markNew();

    ZURVDatabase* database;
    EventLanguageDictionary* eventDictionary;
    int edit;
    int se_type_id;
    int re_type_id = 0;
    int amount;
    int place;
    QString re_type_desc;
    QString signature;
    QStandardItemModel* model = nullptr;
};
