#pragma once

#include <QDialog>

class EventLanguageDictionary;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QTableWidget;
class QTextEdit;
class ZURVDatabase;

// Adds an indicator with its variables (of one module of one element type), or changes the
// name and script of an existing one.
class MCIndicator : public QDialog
{
    Q_OBJECT
public:
    MCIndicator(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int ind_type_id, QString name,
                int se_type_id);
    ~MCIndicator() override;

    QLineEdit* lineEdit = nullptr;
    QComboBox* comboBox_1 = nullptr;
    QComboBox* comboBox_2 = nullptr;
    QTableWidget* tableWidget = nullptr;
    QTextEdit* textEdit = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    int indicatorId() const { return ind_type_id; }

signals:
    void IndicatorListChange(int ind_type_id);

private slots:
    void on_comboBox_1_currentIndexChanged(int index);
    void on_comboBox_2_currentIndexChanged(int index);
    void onSave();

private:
    void populateComboBoxSysElementType();
    void populateComboBoxRemElementType(int se_type_id);
    void populateTableWidgetParamType(int se_type_id, int re_type_id);
    void populateTextEditLogic(int id);

    ZURVDatabase* database;
    EventLanguageDictionary* eventDictionary;
    QString title;
    int ind_type_id;
    // The edited indicator's script could not be read: a save would store the empty editor.
    bool logicLoadFailed = false;
};
