#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QVector>

class CheckComboBox;
class QAction;
class QLineEdit;
class QPrintPreviewDialog;
class QPrinter;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class QPushButton;
class ZURVDatabase;

// The reports window: the installation's elements with type, name, address and radio channels,
// filtered by type and text, exported as CSV onto a removable medium or printed.
class ReportTool : public QDialog
{
    Q_OBJECT
public:
    // One element type of the main window's list: id, description and PNG icon bytes.
    struct ElementType
    {
        int id = 0;
        QString description;
        QByteArray png;
    };

    ReportTool(ZURVDatabase* database, QWidget* parent = nullptr, const QVector<ElementType>& elementTypes = {});
    ~ReportTool() override;

    void exportCsv(QAction* action);
    void printReport(QObject* action);
    QString directoryText(const QString& separator, bool selectedOnly, bool headerOnly, int* count) const;
    QString directoryHtml(bool selectedOnly, int* count) const;

    // Refuses names that would leave the medium's directory.
    static bool isPlainFileName(const QString& name);

    // The form.
    QTabWidget* tabs;
    QWidget* tabDirectory;
    QToolButton* btReportExport_Dir;
    QToolButton* btReportPrint_Dir;
    CheckComboBox* cbDirFilterHostType;
    QLineEdit* edDirFilterText;
    QTableWidget* tableDir;
    QPushButton* btClose;

signals:
    void printData(QString msg);
    void showEditor(int hostId);

public slots:
    void on_tabs_currentChanged(int index);
    void on_tableDir_itemDoubleClicked(QTableWidgetItem* item);
    void printPreviewRequested(QPrinter* printer);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void applyDirectoryFilter();
    QList<int> rowsTaken(bool selectedOnly) const;
    QString cellText(int row, int column) const;

    ZURVDatabase* database;
    QVector<ElementType> elementTypes;
    QPrinter* printer = nullptr;
    QPrintPreviewDialog* previewDialog = nullptr;
    QPointer<QObject> printAction;
};
