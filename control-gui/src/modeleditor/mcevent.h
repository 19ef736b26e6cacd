#pragma once

#include <QDialog>
#include <QString>

class EventLanguageDictionary;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class ZURVDatabase;

// Adds an event phrase (an id and language pair with its text) or changes the text of one.
class MCEvent : public QDialog
{
    Q_OBJECT
public:
    MCEvent(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int id_event, QString lang,
            QString status_text, int mode);
    ~MCEvent() override;

    QComboBox* comboBox = nullptr;
    QLineEdit* lineEdit = nullptr;
    QLineEdit* lineEdit_2 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

signals:
    void EventLanguageChange();

private slots:
    void onSave();

private:
    ZURVDatabase* database;
    EventLanguageDictionary* eventDictionary;
    QString title;
    int mode;
};
