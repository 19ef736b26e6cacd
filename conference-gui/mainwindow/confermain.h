#pragma once

#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"

class ConferenceSourceConfig;
class ConferenceSource;
class QTableWidget;
class QStackedWidget;
class Ui_ConferMain;

// The conference position's main window: the terminal window's behaviour on the shared core,
// with the conference area (sources stack, queue and conference editor, conference list) in
// place of the plain panel.
class ConferMain : public TerminalMain
{
    Q_OBJECT
public:
    explicit ConferMain(QWidget* parent = nullptr);
    ~ConferMain() override;

    Ui_ConferMain* conferForm() const { return m_form; }
    ConferenceSourceConfig* conferenceSourceConfig() const { return m_sources; }
    // Reads the sections "confg" and "confs"; the next panel build uses them.
    void reloadConferenceSettings();
    // The sources stack of the current panel, or null while none is loaded.
    QStackedWidget* sourcesStack() const;

    // Conference create mode: the "isActive" of btConfCreate (and the dialer's mode).
    bool isConferenceCreateActive() const;
    void setConferenceCreateActive(bool on);
    // Adds an idle or talking channel that is in no conference to the active conference (a new
    // one when none is active).
    bool addChannelToConference(TerminalChannel* channel);
    // The toolbar's "CONF" mode: create mode or the toolbar's add-to-conference mode.
    bool isAddToConferenceMode() const override;
    bool addChannelToConferenceQuick(TerminalChannel* channel) override { return addChannelToConference(channel); }
    void showConferenceContents(int confId);
    // The member row's state properties (session, hold, address status) from its channel.
    void refreshConferenceRow(TerminalChannel* channel);
    // Each list's up and down buttons are enabled while their scroll bar can move that way.
    void updateScrollButtons();
    // lQueueEmpty shows exactly while no button of the queue panel is visible.
    void updateQueueEmptyLabel();

    // Source pages: kind 0 telephones, 1 radios, 2 overview, 3 the dialer, others a plain list.
    QWidget* createSourcesPage(int pageType, const QString& name);
    void addSourceWidget(QTableWidget* table, QWidget* widget);

signals:
    void indirectCallHistoryChanged();

public slots:
    // Conference flow; filled in by the conference handling.
    void on_btConfCreate_toggled(bool checked);
    void on_btConfLeave_clicked();
    void on_btConfTerminate_clicked();
    void on_dialerAddToConferenceChannelSelected(TerminalChannel* channel);
    void sourcesPageChanged(int index);
    void sourceConfigButtonClicked();
    void memberHoldButtonClicked();
    void memberRemoveButtonClicked();
    void onConferenceChanged(int confId, QList<TerminalChannel*> added, QList<TerminalChannel*> removed);
    void onConferenceDestroyed(int confId);
    void onActiveConferenceChanged(int confId);

protected:
    QWidget* arrangePanel(QWidget* page) override;
    void panelAboutToGo() override;
    void panelPlaceholder() override;
    void configurationReloaded() override;
    void connectionLost() override;

    // ---- operating modes, operator devices, roles and login (confermainmodes.cpp) ----
public slots:
    // The conference manager was reset (role switch, login, reload): no conference, create mode
    // off, numbering from the start.
    void conferencesInitialized();

public:
    // One row of device indicators on a btVexas sized to them; the button stays disabled.
    void reloadVexaChannels() override;
    // With login in use every reload asks for a new login.
    void reloadOperators() override;

private:
    void connectOperatingModes();
    // ---- end of operating modes, operator devices, roles and login ----

private:
    void showSourcesPage(int index);
    void conferenceRowToggled(QWidget* row, int confId, bool checked);
    // Create mode off, no conferences, numbering from the start.
    void resetConferences();
    // Source pages from the configured groups (none without sources).
    void addGroupPages(QStackedWidget* stack);
    // Overview first, dialer page last, the page buttons; the panel page goes.
    QWidget* finishSourcesStack(QStackedWidget* stack, QWidget* page);
    QWidget* makeSourceWidget(const ConferenceSource& source);
    ConferenceSourceConfig* m_sources = nullptr;
    void scrollButtonClicked(QPushButton* button);

    Ui_ConferMain* m_form = nullptr;
};
