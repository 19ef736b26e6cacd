/*
 * Holds raw pointers to the widgets of one dialog, with no behaviour of its own beyond setupUi.
 * The pointers all start null, so none may be used before setupUi has run. The class has no
 * destructor and deletes nothing, so the widgets depend on their Qt parents to free them. Forward
 * declarations are enough here because only pointers are stored; code that calls into a widget has
 * to include that widget's header itself.
 */
#pragma once

#include <QCoreApplication>

class QButtonGroup;
class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QTreeView;
class QWidget;

// The monitoring model editor's form: every widget under the object name the editor's slots and
// the record dialogs rely on. Built in code; setupUi connects the editor's slots by name.
class Ui_MonitoringComplect
{
    // This class is no QObject, so the macro supplies its tr(). Texts are looked up under the
    // context MonitoringComplect, without the Ui_ prefix; a changed context name would lose the
    // existing translations. The macro ends in a private section, hence the public label after it.
    Q_DECLARE_TR_FUNCTIONS(MonitoringComplect)
public:
    QTabWidget* tabWidget_1 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    // Not a widget but an invisible QObject that coordinates checkable buttons, so it belongs in
    // no layout.
    QButtonGroup* buttonGroup = nullptr;

    // Live monitoring.
    QWidget* tab_6 = nullptr;
    QPushButton* pushButton_14 = nullptr;
    QPushButton* pushButton_15 = nullptr;
    QPushButton* pushButton_16 = nullptr;
    QCheckBox* checkBox_4 = nullptr;
    QTabWidget* tabWidget_2 = nullptr;
    QWidget* tab_7 = nullptr;
    QWidget* tab_8 = nullptr;
    QSplitter* splitter_2 = nullptr;
    QTreeView* treeView_3 = nullptr;
    QTableWidget* tableWidget_7 = nullptr;
    QSplitter* splitter_3 = nullptr;
    QTreeView* treeView_4 = nullptr;
    QTableWidget* tableWidget_8 = nullptr;

    // Types, modules, variables.
    QWidget* tab_1 = nullptr;
    QGroupBox* groupBox = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QPushButton* pushButton_3 = nullptr;
    QSplitter* splitter = nullptr;
    QLabel* label = nullptr;
    QTableWidget* tableWidget_1 = nullptr;
    QLabel* label_2 = nullptr;
    QTableWidget* tableWidget_2 = nullptr;
    QLabel* label_3 = nullptr;
    QTableWidget* tableWidget_3 = nullptr;

    // Indicators.
    QWidget* tab_2 = nullptr;
    QPushButton* pushButton_4 = nullptr;
    QPushButton* pushButton_5 = nullptr;
    QPushButton* pushButton_6 = nullptr;
    QSplitter* splitter_4 = nullptr;
    QLabel* label_4 = nullptr;
    QTableWidget* tableWidget_4 = nullptr;
    QLabel* label_5 = nullptr;
    QTableWidget* tableWidget_5 = nullptr;

    // Data: export, import, dictionary.
    QWidget* tab_3 = nullptr;
    // Distinct from tabWidget_1 and tabWidget_2: a slot meant for this one is named on_tabWidget_
    // and the signal, with no number.
    QTabWidget* tabWidget = nullptr;
    QWidget* tab = nullptr;
    QPushButton* pushButton_7 = nullptr;
    QCheckBox* checkBox = nullptr;
    QCheckBox* checkBox_2 = nullptr;
    QCheckBox* checkBox_3 = nullptr;
    QRadioButton* radioButton = nullptr;
    QRadioButton* radioButton_2 = nullptr;
    QLabel* label_6 = nullptr;
    QTreeView* treeView = nullptr;
    QLabel* label_7 = nullptr;
    QTextEdit* textEdit = nullptr;
    QWidget* tab_4 = nullptr;
    QPushButton* pushButton_8 = nullptr;
    QPushButton* pushButton_9 = nullptr;
    QPushButton* pushButton_10 = nullptr;
    QLabel* label_8 = nullptr;
    QTextEdit* textEdit_2 = nullptr;
    QLabel* label_9 = nullptr;
    QTreeView* treeView_2 = nullptr;
    QLabel* label_10 = nullptr;
    QTableWidget* tableWidget = nullptr;
    QWidget* tab_10 = nullptr;
    QProgressBar* progressBar = nullptr;
    QSplitter* splitter_5 = nullptr;
    QLabel* label_13 = nullptr;
    QCheckBox* checkBox_7 = nullptr;
    QTableWidget* tableWidget_11 = nullptr;
    QPushButton* pushButton_20 = nullptr;
    QRadioButton* radioButton_5 = nullptr;
    QRadioButton* radioButton_6 = nullptr;
    QTextEdit* textEdit_4 = nullptr;
    QLabel* label_14 = nullptr;
    QCheckBox* checkBox_8 = nullptr;
    QCheckBox* checkBox_9 = nullptr;
    QPushButton* pushButton_21 = nullptr;
    QPushButton* pushButton_22 = nullptr;
    QTableWidget* tableWidget_12 = nullptr;

    // Event texts.
    QWidget* tab_5 = nullptr;
    QPushButton* pushButton_11 = nullptr;
    QPushButton* pushButton_12 = nullptr;
    QPushButton* pushButton_13 = nullptr;
    QTableWidget* tableWidget_6 = nullptr;

    // Call before reading any member. Slots bound by name are matched at run time through object
    // names, so renaming a widget without its on_<name>_<signal> slot still compiles but loses the
    // connection.
    void setupUi(QDialog* window);
};
