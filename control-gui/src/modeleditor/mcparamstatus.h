#pragma once

#include <QDialog>

class EventLanguageDictionary;
class QComboBox;
class QDialogButtonBox;
class QSpinBox;
class ZURVDatabase;

// Request settings of one variable instance (a row of tb_snmp_param_statuses).
class MCparamstatus : public QDialog
{
    Q_OBJECT
public:
    MCparamstatus(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int param_id);
    ~MCparamstatus() override;

    QSpinBox* spinBox = nullptr;
    QSpinBox* spinBox_2 = nullptr;
    QSpinBox* spinBox_3 = nullptr;
    QComboBox* comboBox = nullptr;
    QSpinBox* spinBox_4 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    bool loaded() const { return loadDone; }

public slots:
    void onSave();

private:
    void load();

    ZURVDatabase* database;
    int paramId;
    bool loadDone = false;
    // A stored set value that the numeric box cannot show; written back as it was unless edited.
    QString keptMethodParam;
    bool methodParamEdited = false;
};
