#pragma once

#include <QDialog>
#include <QString>
#include <QVariantList>

class ZURVDatabase;
class EventLanguageDictionary;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

// The administrator's window over users, roles, function sections, functions and profiles and the
// links between them. Links change only through the access control procedures.
class SystemAccessControl : public QDialog
{
    Q_OBJECT
public:
    SystemAccessControl(ZURVDatabase* database, EventLanguageDictionary* dictionary, QWidget* parent);
    ~SystemAccessControl() override;

    QString lastFocusName;
    QString focusName;
    QString userId;
    QString roleId;
    QString groupId;
    QString actId;
    QString profileId;
    QString typeId;
    QString hostId;

signals:
    void SysProfileListChange();
    void SysRoleListChange();
    void SysActGroupListChange();
    void SysActListChange();
    void SysUserListChange();

public slots:
    void FocusObjectMemo(QWidget* old, QWidget* now);
    void FocusObjectName(QWidget* now);
    void populate_tableWidget_1();
    void populate_tableWidget_2();
    void populate_tableWidget_3();
    void populate_tableWidget_4();
    void populate_tableWidget_5();
    void populate_tableWidget_6();
    void populate_tableWidget_7();
    void populate_tableWidget_8();
    void populate_tableWidget_9();
    void on_pushButton_1_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_8_clicked();
    void on_pushButton_9_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_6_clicked();
    void change_tableWidget_2(int row, int col);
    void change_tableWidget_3(int row, int col);
    void change_tableWidget_5(int row, int col);
    void change_tableWidget_6(int row, int col);
    void change_tableWidget_8(int row, int col);
    void change_tableWidget_9(int row, int col);
    void on_tabWidget_currentChanged(int index);
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void populate_treeWidget_2();
    void populate_treeWidget_3();

public:
    static void clearTable(QTableWidget* table);

    QTabWidget* tabWidget;
    QDialogButtonBox* buttonBox;
    QTableWidget* table[10] = {};
    QLabel* label[10] = {};
    QPushButton* button[10] = {};
    QSplitter* splitter[4] = {};
    QTreeWidget* treeWidget_2;
    QTreeWidget* treeWidget_3;

private:
    struct Column {
        QString header;
        int width; // 0: default, -1: hidden
    };
    void buildForm();
    // The lists stretch their last column; the check tables of users and profiles keep theirs narrow.
    void setColumns(QTableWidget* t, const QList<Column>& columns, bool stretchLast = true);
    // Appends the rows of a query; checkColumn (or -1) becomes a check cell; colour marks checked rows.
    void fillTable(QTableWidget* t, const QString& sql, const QVariantList& values, int checkColumn,
                   bool colourChecked = false, int iconColumn = -1);
    // Runs a procedure in a transaction of its own; true when it answered with a row.
    bool callProcedure(const QString& sql, const QVariantList& values);
    QString currentId(QTableWidget* t) const;
    int currentRowOrZero(QTableWidget* t) const;
    void selectRow(QTableWidget* t, int row);
    bool askDelete(const QString& question);
    void childCheck(QTableWidget* parentTable, QTableWidget* childTable, int row, int col, int checkCol,
                    int parentIdCol, const QString& ownerId, const QString& procedure);
    void parentCheck(QTableWidget* parentTable, QTableWidget* childTable, int row, int checkCol,
                     const QString& ownerId, const QString& procedure);

    ZURVDatabase* database;
    QString caption;
    QDialog* openEditor = nullptr;
};
