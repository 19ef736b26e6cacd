#pragma once

#include "protocols/p3/p3protocol.h"

#include <QDialog>
#include <QModelIndex>

class DBOptionsTableModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimeEdit;
class QPushButton;
class ZURVDatabase;

// The database options window: a table of the options with an editing kind, a side panel that
// edits the selected one, and a save that hands every changed option on for the collector.
class BaseParamDialog : public QDialog
{
    Q_OBJECT
public:
    BaseParamDialog(ZURVDatabase* database, QWidget* parent = nullptr);

    DBOptionsTableModel* model() const { return m_model; }

    // The form.
    QWidget* pEdit;
    QTableView* tableDBOptions;
    QGroupBox* gbOptionEdit;
    QStackedWidget* stackOptionEdit;
    QWidget* pWeekDays;
    QLineEdit* edValueStr;
    QTimeEdit* edPeriodTime;
    QSpinBox* edPeriod;
    QSpinBox* edValueInt;
    QComboBox* cbLanguage;
    QCheckBox* edValueBool;
    QTableWidget* tabDBParam;
    QFrame* line;
    QWidget* pButtons;
    QPushButton* btSave;
    QPushButton* btClose;

signals:
    void monitoringMessage(QString msg);
    void dbOptionChanged(QString option_name, QString option_value, QString option_type);

public slots:
    void onDB_OptionsChanged(P3Protocol::P3DBOptions dbOptionsRec);

private slots:
    void tableDBOptions_currentRowChanged(const QModelIndex& currentIndex, const QModelIndex& previousIndex);
    void intAccept();
    void on_btSave_clicked();
    void on_btClose_clicked();
    void saveOptionChanges();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void loadOptions();
    void restoreDialogState();
    void saveDialogState();

    ZURVDatabase* m_database;
    DBOptionsTableModel* m_model;
    bool accepting = false;
};
