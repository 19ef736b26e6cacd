/*
 * Declares a dialog that fills a conference in two stages: source pages collect entries, then the
 * add button turns them into channels. Each source builder puts pages into stackSources and an
 * entry per page into listGroups, linked by the page pointer in RolePage. Selecting rows gathers
 * them across pages in m_selectedSources, and on_btSourcesAddToConf_clicked passes the resulting
 * channels to addChannelsToConference. Those channels carry the sourceKey of their entry, so
 * entries already in the active conference can be found again and disabled. Builders must clear
 * m_selectedSources before they delete a page, because it holds bare pointers to the page's rows.
 */
#pragma once

#include <QDialog>
#include <QList>

#include "conference/conferencemanager.h"
#include "zurvlogicstate.h"

class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;
class Dialer;
class TerminalChannel;
class TerminalChannelManager;
class ZURVButton;

// The conference room "Конференц-связь": the active conference's members with mute, hold and
// remove, and the source pages (panel buttons, phone book, network subscribers, an embedded
// dialer, call history) from which new members are added.
class ConferenceRoom : public QDialog
{
    Q_OBJECT
public:
    // Item data roles of the source pages.
    enum Role {
        // The roles start at +101 to stay clear of the low user roles: history rows fill +0 to +7,
        // and cloned phone book items bring their own data in +0 to +2.
        RolePage = Qt::UserRole + 101,
        RoleKind = Qt::UserRole + 102,
        RoleGroupId = Qt::UserRole + 103,
        // Set on panel button entries only; the other selectable entries carry RoleAddress
        // instead.
        RoleChannel = Qt::UserRole + 104,
        RoleAddress = Qt::UserRole + 105,
    };
    // The values also fix the order of the groups, as sortSourceList compares the kind before the
    // text, and they open every non-empty sourceKey. None is 0, which is what an item without
    // RoleKind yields.
    enum SourceKind { SourceButtons = 1, SourcePhonebook = 2, SourceNetwork = 3, SourceDialer = 4, SourceHistory = 5 };

    ConferenceRoom(TerminalChannelManager* channelManager, QWidget* parent = nullptr);
    ~ConferenceRoom() override;

    TerminalChannelManager* channelManager() const { return m_manager; }
    TerminalChannel* indirectChannel() const { return m_indirectChannel; }
    Dialer* dialer() const { return m_dialer; }
    int shownConferenceId() const { return m_shownConferenceId; }
    QList<QListWidgetItem*> selectedSources() const { return m_selectedSources; }

    void showConference(int confId);
    void updateChannelState(TerminalChannel* channel);
    void setOperatorChecked(bool checked);
    bool addChannelsToConference(const ChanList& channels);

    // Source pages.
    void setButtonSources(const QList<QWidget*>& widgets);
    void setPhonebook();
    void setNetworkSubscribers();
    void updateCallHistory();
    void updateDialerSource();
    void addHistoryItem();
    void removeSourcePage(int kind);
    QList<QListWidgetItem*> sourceItemsInConference() const;
    void updateSourceItemFlags();
    // With true it also drops the selection on every list page and hides the call indicator; with
    // false it only redraws the count.
    void updateSelectionCounter(bool clearSelection);
    void updateScrollButtons();
    // The stable mark of an entry: its kind and what it calls.
    static QString sourceKey(const QListWidgetItem* item);

signals:
    void windowMoved();
    void visibilityChanged();
    void roomLogMsg(QString msg);

public slots:
    void on_btConfAdd_clicked();
    void on_btConfOper_toggled(bool checked);
    void on_btConfTerminate_clicked();
    void on_btSourcesCancel_clicked();
    void on_btSourcesAddToConf_clicked();
    void confSourceItemSelectionChanged();
    void on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prevState);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildForm();
    void onConferenceChanged(int confId, const ChanList& added, const ChanList& removed);
    void onConferenceDestroyed(int confId);
    void memberMuteClicked();
    void memberHoldClicked();
    void memberRemoveClicked();
    void scrollButtonClicked();
    void closeClicked();
    void groupItemClicked(QListWidgetItem* item);
    void sourcePageChanged(int index);
    void roomPageChanged(int index);
    QListWidget* createSourcePage(const QString& title);
    QListWidgetItem* addGroupEntry(QWidget* page, int kind, const QString& icon, const QString& text);
    void finishPageBuild();
    ZURVButton* makeCallButton(const QString& text);
    TerminalChannel* memberOf(QObject* button) const;

    TerminalChannelManager* m_manager;
    // The embedded dialer's channel. Once its call is added to a conference this is reset, and
    // updateDialerSource creates a successor.
    TerminalChannel* m_indirectChannel = nullptr;
    // Created by the first updateDialerSource call as a child of its source page, then reused.
    Dialer* m_dialer = nullptr;
    QLabel* m_indCnt = nullptr;
    QLabel* m_indCall = nullptr;
    // Not owned: the rows belong to their list pages and die with them.
    QList<QListWidgetItem*> m_selectedSources;
    // Starts at -1; conference ids count as real from 1 upwards.
    int m_shownConferenceId = -1;

public:
    // The form.
    QStackedWidget* stack = nullptr;
    QWidget* pageRoom = nullptr;
    QWidget* pageSources = nullptr;
    QTableWidget* tableConfContents = nullptr;
    QWidget* pConfEditToolbar = nullptr;
    QPushButton* btConfAdd = nullptr;
    QPushButton* btConfOper = nullptr;
    QPushButton* btConfTerminate = nullptr;
    QPushButton* btClose = nullptr;
    QPushButton* btConfContUp = nullptr;
    QPushButton* btConfContDn = nullptr;
    QLabel* lSourceGroupName = nullptr;
    QPushButton* btSourcesCancel = nullptr;
    QStackedWidget* stackSources = nullptr;
    QListWidget* listGroups = nullptr;
    QPushButton* btSourcesGroupHome = nullptr;
    QPushButton* btSourcesUp = nullptr;
    QPushButton* btSourcesDn = nullptr;
    QPushButton* btSourcesAddToConf = nullptr;
    QLabel* indCnt() const { return m_indCnt; }
    QLabel* indCall() const { return m_indCall; }
};
