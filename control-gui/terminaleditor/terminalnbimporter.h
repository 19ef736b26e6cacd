#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QIODevice;
class ZURVDatabase;
class Ui_TerminalNBImporter;

// Imports an operator position's notebook from a CSV file: file choice, reader, preview and one
// add_terminal_nb call per data row inside one transaction.
class TerminalNBImporter : public QDialog
{
    Q_OBJECT
public:
    using Row = QStringList;
    using Rows = QList<Row>;

    TerminalNBImporter(uint hostId, ZURVDatabase* db, const Rows& rows, QWidget* parent = nullptr);
    ~TerminalNBImporter() override;

    // The whole import started from the terminal editor; true when the preview was accepted.
    static bool importFile(uint hostId, ZURVDatabase* db, QWidget* parent);

    // The CSV reader: tab, "," and ";" separate fields, double quotes enclose them.
    static Rows parseCsv(const QString& text);
    // Decodes a file in the locale encoding unless a byte-order mark names another, then parses it.
    static Rows readCsv(QIODevice* device);

    // Rows that went in and rows that failed in the last import.
    int importedRows() const { return m_imported; }
    int failedRows() const { return m_failed; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void intAccept();

private:
    void buildPreview();

    Ui_TerminalNBImporter* ui;
    uint m_hostId;
    ZURVDatabase* m_db;
    Rows m_rows;
    int m_imported = 0;
    int m_failed = 0;
};
