#pragma once

#include "modelxml.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QString>

#include <functional>

class EventLanguageDictionary;
class QStandardItem;
class QStandardItemModel;
class QTableWidget;
class QTimer;
class QTreeView;
class Ui_MonitoringComplect;
class ZURVDatabase;

// The monitoring model editor: element types with their modules and SNMP variables, indicators,
// live views, export and import of the model, event texts. One per application, found again by
// the property "hostid" = -1. Runs every statement synchronously on the GUI thread.
class MonitoringComplect : public QDialog
{
    Q_OBJECT
public:
    MonitoringComplect(ZURVDatabase* database, EventLanguageDictionary* dictionary, QWidget* parent);
    ~MonitoringComplect() override;

    Ui_MonitoringComplect* form() const { return ui; }
    QString lastFocusName() const { return focusObjectOld; }
    QString focusName() const { return focusObjectNow; }
    QTimer* sysObjectTimer() const { return timerSysObject; }
    QTimer* indicatorTimer() const { return timerIndicator; }
    QString title() const { return editorTitle; }

    // Question before a deletion: "Да" and "Нет", "Нет" the default.
    static bool askYesNo(QWidget* parent, const QString& title, const QString& text);
    // Refusals and results: an information box with one OK button.
    static void inform(QWidget* parent, const QString& title, const QString& text);
    // Columns and headers, grid, one whole row selected at a time, no row numbers, last column stretched.
    static void setupTable(QTableWidget* table, const QStringList& headers);
    // Drops the table's selection, connections and rows (a refill then calls no slot).
    static void clearTable(QTableWidget* table);
    // A row of cells: the id in column 0 as a number so that it sorts numerically, the rest text.
    static void appendRow(QTableWidget* table, const QVariantList& values);
    // Column 0 of a row as an integer; 0 when the row does not exist.
    static int idAt(QTableWidget* table, int row);

signals:
    void SysElementTypeChange();
    void RemElementTypeChange(int currentRow);
    void EventLanguageChange();

public slots:
    // Live views.
    void populate_treeView_3();
    void populate_tableWidget_7(QModelIndex idx);
    void populate_tableWidget_8(QModelIndex idx);
    void refresh_Monitoring_SysObject();
    void refresh_Monitoring_Indicator();
    void on_tableWidget_7_doubleClicked();
    void on_tableWidget_8_doubleClicked();
    void on_treeView_3_doubleClicked(QModelIndex index);
    void on_treeView_4_doubleClicked(QModelIndex index);
    void on_checkBox_4_stateChanged(int arg1);

    void FocusObjectMemo(QWidget* old, QWidget* now);
    void FocusObjectName(QWidget* now);
    void on_tabWidget_1_currentChanged(int index);

    void populateSysElementType();
    void populateRemElementType(int currentRow);
    void populateParamType(int currentRow);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_tableWidget_1_doubleClicked();
    void on_tableWidget_2_doubleClicked();
    void on_tableWidget_3_doubleClicked();

    void populateIndicatorType(int ind_type_id);
    void populateIndParamType(int currentRow);
    void on_pushButton_4_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_6_clicked();
    void on_tableWidget_4_doubleClicked();
    void on_tableWidget_5_doubleClicked();

    // Export page.
    void populateSystemTree();
    void onUploadDataRefresh(QStandardItem* item);
    void onUploadDataRefresh_SQL(QStandardItem* item);
    void onUploadDataRefresh_XML(QStandardItem* item);
    void on_checkBox_stateChanged(int arg1);
    void on_checkBox_2_stateChanged(int arg1);
    void on_checkBox_3_stateChanged(int arg1);
    void on_radioButton_clicked();
    void on_radioButton_2_clicked();
    void on_pushButton_7_clicked();

    // Event texts.
    void populateEventLanguage();
    void on_pushButton_11_clicked();
    void on_pushButton_12_clicked();
    void on_pushButton_13_clicked();
    void on_tableWidget_6_doubleClicked();

    // Event text export and import.
    void populatetableWidget_11();
    void onUploadLanguageRefresh();
    void onUploadLanguageRefresh_XML();
    void onUploadLanguageRefresh_SQL();
    QDomElement do_TB_SNMP_EVENT_LANGUAGE(QDomDocument& domDoc, QString ID_EVENT, QString LANG, QString STATUS_TEXT);
    void on_checkBox_7_stateChanged(int arg1);
    void on_radioButton_5_clicked();
    void on_radioButton_6_clicked();
    void on_pushButton_20_clicked();
    void on_pushButton_21_clicked();
    void ParseXmlLanguageDocument(QDomNode node, int doclevel);
    void RefreshXmlLanguageTable();
    bool checkTextItemExisting(QString ID, QString LANG);
    void on_checkBox_8_stateChanged(int arg1);
    void on_checkBox_9_stateChanged(int arg1);
    void Event_Language_Load();
    void on_pushButton_22_clicked();

    // Import page.
    void on_pushButton_8_clicked();
    void on_pushButton_9_clicked();
    void on_pushButton_10_clicked();
    void RefreshXmlTreeView();
    void CheckLoadXmlData();
    void onTreeDataChange(QModelIndex top_item, QModelIndex bottom_item);

public:
    // One plan row: message type, action code and the positions it stands for.
    struct SLoadAction {
        int messageType = 0;
        int action = 0;
        int i = 0;
        int j = 0;
        int k = 0;
    };
    QList<SLoadAction> GetLoadAction(int i, int j, int k);
    QList<SSysElementTypeData> xmlTypes;

    // One event text as read from a dictionary document.
    struct SLanguageItem {
        QString idEvent;
        QString language;
        QString statusText;
    };
    QList<SLanguageItem> xmlLanguageItems;
    // The dictionary statement of one text.
    static QString eventLanguageStatement(const QString& id, const QString& lang, const QString& text);

protected:
    // File choices; seams for tests, which cannot drive the system dialogs.
    // startPath: "/system_elements" for the model, "/snmp_event_language" for the dictionary.
    virtual QString chooseSaveFile(const QString& startPath);
    virtual QString chooseOpenFile(const QString& startPath);

private:
    void populate_treeView_4();
    QIcon typeIcon(int typeId, const QByteArray& bytes) const;
    QIcon schemeImage(int typeId) const;
    bool buildElementTree(QStandardItemModel* model, int columns,
                          const std::function<void(QStandardItem*, int)>& addChildren);
    void openLiveVariable(QTableWidget* table, QTreeView* tree, bool objectPage);

    QList<int> exportSelection(QStandardItem* item) const;
    bool anyExportTypeTicked() const;
    void readImportDocument(const QString& text);
    MonitoringModelXml::Content exportContent() const;

    void openTypeDialog(int typeId);
    void openModuleDialog(int mode, int typeId, const QString& typeName, int moduleId, const QString& moduleName,
                          const QString& signature, int amount, int place);
    void openParamDialog(int mode, int paramTypeId);
    void openIndicatorDialog(int indicatorId, const QString& name, int typeId);
    void openIndParamDialog();

    Ui_MonitoringComplect* ui = nullptr;
    ZURVDatabase* database = nullptr;
    EventLanguageDictionary* eventDictionary = nullptr;
    QString editorTitle;
    QString focusObjectOld;
    QString focusObjectNow;
    QTimer* timerSysObject = nullptr;
    QTimer* timerIndicator = nullptr;

    QString currentSeTypeId;
    QString currentReTypeId;
    QString currentIndTypeId;
    int indicatorRowToSelect = -1;
    QStandardItemModel* exportModel = nullptr;
    QStandardItemModel* importModel = nullptr;
};
