/*
 * Holds the state of one attachment between the input widgets, the module tree and the database.
 * Selecting a tree row overwrites the type members, and saving reads the widgets again, so these
 * members are final only after onSave.
 */
#pragma once

#include <QDialog>
#include <QModelIndex>

class QDialogButtonBox;
class QFrame;
class QLineEdit;
class QRadioButton;
class QStandardItemModel;
class QTableWidget;
class QTreeView;
class ZURVDatabase;

// Attaches a new, copied or existing module type to an element type, or edits an attachment.
class MCREitem : public QDialog
{
    Q_OBJECT
public:
    MCREitem(ZURVDatabase* db, QWidget* parent, int editMode, int se_type_id, QString se_type_desc, int re_type_id,
             QString name, QString signature, int amount, int place);
    ~MCREitem() override;

    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QFrame* frame = nullptr;
    QRadioButton* radioButton1 = nullptr;
    QRadioButton* radioButton2 = nullptr;
    QRadioButton* radioButton3 = nullptr;
    QLineEdit* lineEdit = nullptr;
    QLineEdit* lineEdit_2 = nullptr;
    QLineEdit* lineEdit_3 = nullptr;
    QLineEdit* lineEdit_4 = nullptr;
    QFrame* frame_3 = nullptr;
    QTreeView* TreeViewRE = nullptr;
    QTableWidget* tableWidget = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Follows the selected tree row until a save; after a successful addition it is the id that
    // the database returned.
    int moduleTypeId() const { return remElementTypeId; }

signals:
    void RemElementTypeChange(int currentRow);

public slots:
    void on_radioButton1_clicked();
    void on_radioButton2_clicked();
    void on_radioButton3_clicked();
    void populateTreeViewRE();
    void onTreeViewRE_RowSelect(QModelIndex current);
    void populateParamType(int SysElementID, int RemElementID);
    void onSave();

private:
    void showTreePanel(int mode);

    bool firstActivation = true;
    ZURVDatabase* database;
    int editMode;
    // 0 creates a new type, 1 copies one and 2 attaches an existing one; onSave uses it only when
    // editMode is not 1.
    int creationMode = 0;
    int sysElementTypeId;
    QString sysElementTypeDesc;
    int remElementTypeId;
    int sourceSysElementTypeId = 0;
    int amount;
    int place;
    QString typeName;
    QString signature;
    // Pixels by which the window grows or shrinks with frame_3; both directions must use the same
    // value.
    int treePanelHeight = 444;
    QStandardItemModel* model = nullptr;
};
