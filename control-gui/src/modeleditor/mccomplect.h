#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPoint>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class ZURVDatabase;

// Adds or edits one system element type: name, icon, deletion permission, logic script and, for
// types that P7 autoconfiguration maps, the address ranges handed to new elements of the type.
class MCcomplect : public QDialog
{
    Q_OBJECT
public:
    MCcomplect(ZURVDatabase* db, QWidget* parent, int se_type_id);
    ~MCcomplect() override;

    int typeId() const { return sysElementTypeId; }
    QString titleText() const { return title; }

    QLabel* label_3 = nullptr;
    QLineEdit* lineEdit = nullptr;
    QLineEdit* lineEdit_4 = nullptr;
    QPushButton* pushButton = nullptr;
    QTableWidget* tableWidget_1 = nullptr;
    QTabWidget* tabWidget = nullptr;
    QTextEdit* textEdit = nullptr;
    QCheckBox* checkBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

signals:
    void SysElementTypeChange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

public:
    void done(int r) override;

protected:
    // The picture file the user picks; a seam for tests, which cannot drive the system dialog.
    virtual QString chooseImageFile();

private slots:
    void onImageChoice();
    void onSave();
    void ShowContextMenu(QPoint pos);
    void onImageClear();
    void populatetableWidget_1();
    void stretch_tableWidget_1();
    QString parse_tableWidget_1();
    bool check_tableWidget_1();

private:
    void loadElementType(int se_type_id);

    ZURVDatabase* database;
    int sysElementTypeId = -1;
    QString title;
    // The icon bytes as stored: written back unchanged unless the user picks or clears a picture,
    // so that bytes this program cannot decode are not lost on an edit of the name.
    QByteArray storedIcon;
    bool iconChanged = false;
};
