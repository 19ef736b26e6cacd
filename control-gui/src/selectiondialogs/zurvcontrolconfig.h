#pragma once

#include <QDialog>
#include <QSettings>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

// The main configuration file as the editor reads and writes it.
class IniFile : public QSettings
{
    Q_OBJECT
public:
    using QSettings::QSettings;
};

// Browses and edits the control GUI's own main configuration file, section by section and key
// by key.
class ZURVControlConfig : public QDialog
{
    Q_OBJECT
public:
    explicit ZURVControlConfig(QWidget* parent = nullptr);
    ~ZURVControlConfig() override;

private slots:
    void populate_tableWidget_1();
    void populate_tableWidget_2();
    void populate_textEdit_1(int currentRow);
    void on_pushButton_clicked();
    void FocusObjectMemo(QWidget* old, QWidget* now);
    void FocusObjectName(QWidget* now);
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

private:
    static void emptyList(QTableWidget* table);

    IniFile m_settings;
    QString m_currentSection;
    QString m_currentKeyPath;
    QString m_titleText;
    QString m_previousFocus;
    QString m_currentFocus;

    QLabel* label;
    QLabel* label_2;
    QLabel* label_3;
    QPushButton* pushButton;
    QPushButton* pushButton_2;
    QPushButton* pushButton_3;
    QTableWidget* tableWidget_1;
    QTableWidget* tableWidget_2;
    QTextEdit* textEdit_1;
    QDialogButtonBox* buttonBox;
};

// Asks for the name of a new section (mode 1) or key (mode 2) and writes it on OK.
class ZURVControlConfigEdt : public QDialog
{
    Q_OBJECT
public:
    ZURVControlConfigEdt(int mode, QSettings* settings, const QString& section, QWidget* parent = nullptr);

private slots:
    void onSave();

private:
    int m_mode;
    QString m_section;
    QSettings* m_settings;
    QLineEdit* lineEdit;
    QDialogButtonBox* buttonBox;
};
