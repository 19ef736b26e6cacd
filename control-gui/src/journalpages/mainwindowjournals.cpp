/*
 * Joins the journal pages, their printing and export, and the flash drives to the main window. The
 * constructor wires the signals and menus, load hands over the user and database, starts the
 * device watcher and fills the pages, and stop halts the timers and the watcher. Log and print
 * signals of the parts are passed on as this object's own, so the window needs to connect only
 * here.
 */
#include "mainwindowjournals.h"

#include "flashdrives.h"
#include "journaloutput.h"
#include "journaloutputbuttons.h"
#include "journalpages.h"
#include "mainwindowform.h"
#include "qdevicewatcher.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

// Members are initialised in the order they are declared, so m_pages has to be declared before
// m_output, which takes it.
MainWindowJournals::MainWindowJournals(Ui_MainWindow* form, QWidget* window)
    : QObject(window)
    , m_form(form)
    , m_pages(new JournalPages(form, window))
    , m_output(new JournalOutput(m_pages, form->mainTabs, window))
    , m_drives(new FlashDrives(window))
{
    connect(m_pages, &JournalPages::logMessage, this, &MainWindowJournals::logMessage);
    connect(m_pages, &JournalPages::eventLogLine, this, &MainWindowJournals::eventLogLine);
    connect(m_drives, &FlashDrives::logMessage, this, &MainWindowJournals::logMessage);
    connect(m_drives, &FlashDrives::eventLogLine, this, &MainWindowJournals::eventLogLine);
    connect(m_drives, &FlashDrives::actionRecord, this, &MainWindowJournals::actionRecord);
    connect(m_drives, &FlashDrives::exportRequested, m_output, &JournalOutput::usbDeviceMenuItemSelected);
    connect(m_drives, &FlashDrives::devicesListed, form->acDBFileman,
            [this](const QStringList& entries) { m_form->acDBFileman->setVisible(!entries.isEmpty()); });
    connect(m_output, &JournalOutput::printLine, this, &MainWindowJournals::printLine);
    // A journal page loads the first time it is shown without rows.
    connect(form->mainTabs, &QTabWidget::currentChanged, this, [this](int) {
        JournalPagesForm* f = m_pages->form();
        QWidget* page = m_form->mainTabs->currentWidget();
        for (JournalPageWidgets* w : {&f->log, &f->stat, &f->logins, &f->actions, &f->sao, &f->statistics}) {
            // A page whose table has no model yet is passed over. One whose journal stays empty is
            // refreshed again at each return to it.
            if (w->page == page && w->table->model() && w->table->model()->rowCount() == 0)
                w->refresh->animateClick(100);
        }
    });

    // All export buttons share the one drive menu and start hidden.
    for (QToolButton* button : window->findChildren<QToolButton*>(JournalOutputButtons::exportButtons())) {
        button->setMenu(m_drives->usbDeviceMenu());
        button->setPopupMode(QToolButton::InstantPopup);
        button->hide();
    }
    form->acDBFileman->setVisible(false);
    m_drives->usbRefreshTimer()->start();
    m_output->setupPrintMenu(QString());
}

// Gives the buttons of another window the same menus. Visibility is set from the present state:
// export needs a drive in the menu, print needs a printer name. setMenu takes no ownership, so the
// menus outlive the window's buttons.
void MainWindowJournals::attachOutputMenus(QWidget* window)
{
    QMenu* drives = m_drives->usbDeviceMenu();
    for (QToolButton* button : window->findChildren<QToolButton*>(JournalOutputButtons::exportButtons())) {
        button->setMenu(drives);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setVisible(!drives->actions().isEmpty());
    }
    for (QToolButton* button : window->findChildren<QToolButton*>(JournalOutputButtons::printButtons())) {
        button->setMenu(m_output->printMenu());
        button->setPopupMode(QToolButton::InstantPopup);
        button->setVisible(!m_output->printerName().isEmpty());
    }
}

void MainWindowJournals::stop()
{
    m_pages->statTotalsTimer()->stop();
    m_pages->opsTotalsTimer()->stop();
    // Deleting also drops the watcher's connections. The null pointer makes a repeated stop
    // harmless and lets a later load create a new watcher.
    delete m_watcher;
    m_watcher = nullptr;
    m_drives->usbRefreshTimer()->stop();
}

void MainWindowJournals::load(ZURVDatabase* database, EventLanguageDictionary* eventTexts, const QString& userName,
                              int userId, const std::function<void(const char* step)>& step)
{
    const auto announce = [&step](const char* text) {
        // Calling an empty std::function throws, so the check is what allows a caller to pass no
        // progress callback.
        if (step)
            step(text);
    };
    announce("50%");
    m_drives->setUser(userName, userId);
    m_pages->setDatabase(database, eventTexts);
    // A repeated load keeps the running watcher; connecting again would deliver each device signal
    // twice.
    if (!m_watcher) {
        m_watcher = new QDeviceWatcher(this);
        m_watcher->addEventReceiver(m_drives);
        // Direct connections run the slot in the emitting thread, before the emit returns. All are
        // made before start, so that no early signal is missed.
        connect(m_watcher, &QDeviceWatcher::deviceAdded, m_drives, &FlashDrives::usbDeviceAdded, Qt::DirectConnection);
        connect(m_watcher, &QDeviceWatcher::deviceChanged, m_drives, &FlashDrives::usbDeviceChanged, Qt::DirectConnection);
        connect(m_watcher, &QDeviceWatcher::deviceRemoved, m_drives, &FlashDrives::usbDeviceRemoved, Qt::DirectConnection);
        m_watcher->start();
    }
    m_pages->initEventLog();
    m_pages->initStatistics();
    announce("60%");
    m_pages->fillTerminalEventFilter();
    announce("70%");
    m_pages->fillTerminalActionFilter();
    announce("75%");
    m_pages->initLoginsJournal();
    // Each step is announced before its work, so this last one does not mean that loading is done;
    // the return of load does.
    announce("80%");
    m_pages->initAlarmJournal();
}
