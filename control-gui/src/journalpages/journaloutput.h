#pragma once

#include "journaltext.h"

#include <QObject>
#include <QPointer>

class JournalPages;
class QAction;
class QMenu;
class QPrinter;
class QPrintPreviewDialog;
class QTabWidget;
class QWidget;

// Print and export of the journal on screen: the print menu of every print button, the preview
// or raw print of a choice, and the CSV export onto a flash drive.
class JournalOutput : public QObject
{
    Q_OBJECT
public:
    JournalOutput(JournalPages* pages, QTabWidget* mainTabs, QWidget* window);
    ~JournalOutput() override;

    // The journal of the current page (the per-channel tree while it has the focus on tbStats).
    JournalView currentJournal() const;
    QString journalText(const QString& separator, bool selectedOnly, int* count) const;
    QString journalHtml(bool selectedOnly, int* count) const;

    // Hangs the print menu on every print button; they show only with a printer name.
    void setupPrintMenu(const QString& printerName);
    QMenu* printMenu() const { return m_printMenu; }
    QString printerName() const { return m_printerName; }
    QAction* lastPrintAction() const { return m_lastPrintAction; }

    // Writes the journal of the current page as CSV into a new temporary file; empty with
    // errorText (or with nothing to export, noData set). defaultName receives the file name.
    QString writeCsvFile(bool selectedOnly, QString& defaultName, QString& errorText, bool* noData) const;
    // Copies a temporary export file into a drive folder as "<name>.csv"; empty on success,
    // else the text to show. A name with a path of its own is refused.
    static QString copyToDrive(const QString& tempFile, const QString& mountPoint, const QString& name,
                               QString* shownPath, const QString& deviceLabel);

signals:
    // One line for the raw printer.
    void printLine(const QString& line);

public slots:
    void usbDeviceMenuItemSelected(QAction* action);
    void printMenuItemSelected();
    void printPreviewRequested(QPrinter* printer);

private:
    QString exportPrefix() const;
    QString descriptionLines() const;
    QString countersBlock() const;

    JournalPages* m_pages;
    QTabWidget* m_tabs;
    QWidget* m_window;
    QMenu* m_printMenu = nullptr;
    QPointer<QAction> m_lastPrintAction;
    QString m_printerName;
    QPrinter* m_printer = nullptr;
    QPointer<QPrintPreviewDialog> m_preview;
};
