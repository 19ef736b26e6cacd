/*
 * Declares a dialog that joins a tree, a table of resources, a list of chosen resources and an
 * edit form for a single resource. The table's data sits in a model with a sorting and filtering
 * proxy beside it, and the mode given to the constructor is kept for the dialog's whole behaviour.
 * Callers in a selector mode can preset the choice with setSelection() and read it back through
 * the three selected...() methods.
 */
#pragma once

#include <QDialog>
#include <QHash>
#include <QModelIndex>
#include <QStringList>
#include <QVector>

class ZURVDatabase;
class ResourceModel;
class ResourceSortFilterProxyModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The network resources: an editor in mode 0, a selector collecting resources into a list in
// modes 1 (several), 2 (several, no subscriptions) and 3 (one, accepted at once).
class ResourcesEditor : public QDialog
{
    Q_OBJECT
public:
    ResourcesEditor(int mode, ZURVDatabase* database, const QVector<int>& resourceTypes, int resourceId,
                    QWidget* parent = nullptr);
    ~ResourcesEditor() override;

    void setSelection(const QStringList& names);
    QStringList selectedResourceNames(int maxCount) const;
    QStringList selectedResourceAddresses(int maxCount) const;
    QList<int> selectedResourceIds(int maxCount) const;
    bool createSubscriptions() const;

    // The form, for callers and tests that drive it.
    QSplitter* splitter;
    // The widget pointers carry no initial value here, so the form has to be built before any of
    // them is read.
    QWidget* pTree;
    QToolButton* btExpandAll;
    QToolButton* btExpandNone;
    QTreeWidget* treeSE;
    QWidget* pTable;
    QLabel* lSeName;
    QTableView* tableRes;
    QGroupBox* pSelect;
    QToolButton* btSelectResAdd;
    QToolButton* btSelectResDel;
    QToolButton* btSelectResUp;
    QToolButton* btSelectResDown;
    QTableWidget* tableResSelected;
    QWidget* pEdit;
    QGroupBox* pResParams;
    QComboBox* cbResObject;
    QLineEdit* edResName;
    QLineEdit* edResHostip;
    QComboBox* edResType;
    QLineEdit* edResDesc;
    QLineEdit* edResSipname;
    QLineEdit* edResShortnum;
    QFrame* pResToolbar;
    QToolButton* btResAdd;
    QToolButton* btResDel;
    QToolButton* btResSave;
    QToolButton* btResCancel;
    QCheckBox* cbCreateSubs;
    QPushButton* btSelect;
    QPushButton* btClose;

    ResourceModel* model() const { return resourceModel; }
    // Row numbers of the proxy are not those of model(): sorting and filtering shift them, so an
    // index has to pass through mapToSource() or mapFromSource() when it crosses between the two.
    ResourceSortFilterProxyModel* proxy() const { return proxyModel; }

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    // Slots named on_object_signal match the pattern of QMetaObject::connectSlotsByName(), which
    // pairs them by objectName at run time; a renamed widget or slot then still compiles but no
    // longer connects. The slots without the on_ prefix need an explicit connect().
    void on_btClose_clicked();
    void on_btSelect_clicked();
    void treeSE_CurrentItemChanged(QTreeWidgetItem* currentItem, QTreeWidgetItem* previousItem);
    void tableRes_currentRowChanged(QModelIndex currentIndex, QModelIndex previousIndex);
    void resourceParams_textEdited(QString text);
    void on_btResAdd_clicked();
    void on_btResDel_clicked();
    void on_btResSave_clicked();
    void on_btResCancel_clicked();
    void on_btSelectResAdd_clicked();
    void on_btSelectResDel_clicked();
    void on_btSelectResUp_clicked();
    void on_btSelectResDown_clicked();
    void on_tableRes_doubleClicked(QModelIndex index);

private:
    void buildForm();
    void initialize();
    void buildElementTree(int host);
    void setEditMode(bool adding);
    void clearResourceParams();
    void comboChanged(QComboBox* combo, int index);
    void restoreState();
    void saveState();
    void showModelError(const QString& text);
    void loadElementTypes();
    static int defaultResourceType(int elementTypeId);
    QPixmap typeIcon18(int elementTypeId) const;

    int mode;
    QVector<int> resourceTypes;
    int pendingResourceId;
    ZURVDatabase* db;
    ResourceModel* resourceModel = nullptr;
    ResourceSortFilterProxyModel* proxyModel = nullptr;
    // A plain pointer into the tree: QTreeWidgetItem is no QObject, so nothing clears it when the
    // tree's items are deleted.
    QTreeWidgetItem* currentTreeItem = nullptr;
    QHash<int, QString> elementTypeNames;
    QHash<int, QByteArray> elementTypeIcons;
};
