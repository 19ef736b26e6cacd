#pragma once

#include <QDialog>
#include <QList>

class EventLanguageDictionary;
class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ZURVDatabase;

// The SNMP access data (community, password, version 3 fields, port) with which the collector
// reaches one system element; opened for an element (mode 1) or for one of its modules (mode 2).
class MCSnmpComunity : public QDialog
{
    Q_OBJECT
public:
    MCSnmpComunity(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int id, int mode);
    ~MCSnmpComunity() override;

    QLineEdit* lineEdit = nullptr;
    QLineEdit* lineEdit_2 = nullptr;
    QLineEdit* lineEdit_3 = nullptr;
    // lineEdit_4 .. lineEdit_12: community, password, the six version 3 fields, port.
    QList<QLineEdit*> accessFields;
    QCheckBox* checkBox = nullptr;
    QPushButton* pushButton = nullptr;
    QGroupBox* groupBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void onSave();
    void on_pushButton_clicked();
    void on_checkBox_stateChanged(int state);

private:
    void loadData();
    void showVersion3Rows(bool visible);

    ZURVDatabase* db;
    EventLanguageDictionary* dictionary;
    int id;
    int mode;
    // The stored row could not be read: a save would write the empty fields over it.
    bool loadFailed = false;
    QList<QLabel*> version3Labels;
};
