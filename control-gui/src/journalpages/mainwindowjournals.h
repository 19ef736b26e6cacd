#pragma once

#include <QObject>

#include <functional>

class EventLanguageDictionary;
class FlashDrives;
class JournalOutput;
class JournalPages;
class QDeviceWatcher;
class QWidget;
class Ui_MainWindow;
class ZURVDatabase;

// The main window's journal side in one piece: the journal and statistics pages, the flash
// drive menu with its hot-plug watcher, and printing and export of the journal on screen.
class MainWindowJournals : public QObject
{
    Q_OBJECT
public:
    MainWindowJournals(Ui_MainWindow* form, QWidget* window);

    // The load sequence's part: page setups (once) and terminal lists (every time). "step" hears
    // the splash step of each part before it runs ("50%" to "80%").
    void load(ZURVDatabase* database, EventLanguageDictionary* eventTexts, const QString& userName, int userId,
              const std::function<void(const char* step)>& step = {});

    // Gives a window's export and print buttons the shared drive and print menus: export buttons
    // show while a drive is listed, print buttons while a printer is set.
    void attachOutputMenus(QWidget* window);

    // The exit's part: the totals and drive poll timers stop and the hot-plug watcher goes,
    // so nothing of the journals runs on after the database is gone.
    void stop();

    JournalPages* pages() const { return m_pages; }
    JournalOutput* output() const { return m_output; }
    FlashDrives* flashDrives() const { return m_drives; }
    QDeviceWatcher* deviceWatcher() const { return m_watcher; }

signals:
    void logMessage(const QString& text);
    void eventLogLine(const QString& text, int severity);
    void actionRecord(const QString& record);
    void printLine(const QString& line);

private:
    Ui_MainWindow* m_form;
    JournalPages* m_pages;
    JournalOutput* m_output;
    FlashDrives* m_drives;
    QDeviceWatcher* m_watcher = nullptr;
};
