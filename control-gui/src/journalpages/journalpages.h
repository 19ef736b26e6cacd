#pragma once

#include "journalpagesform.h"

#include <QElapsedTimer>
#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QVector>

class AlarmPathSqlQueryModel;
class AlarmsSqlQueryModel;
class BaseFilteredSqlQueryModel;
class EventLanguageDictionary;
class EventLogSqlQueryModel;
class JournalLoader;
class LoginsSqlQueryModel;
class OpsSqlQueryModel;
class QAbstractItemModel;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QTreeWidget;
class StatisticScene;
struct StatsSummary;
class StatisticsSqlQueryModel;
class StatsSqlQueryModel;
class Ui_MainWindow;
class ZURVDatabase;

// The behaviour of the six journal and statistics pages: one-time setups, filters, Apply, Reset,
// Refresh with the current row kept, counters, details, alarm paths, the call statistics cleanup
// and the call totals. The window reports through the signals.
class JournalPages : public QObject
{
    Q_OBJECT
public:
    // Builds the page widgets into the form's empty pages; treeSE is the scheme's element tree.
    JournalPages(Ui_MainWindow* form, QWidget* window);
    ~JournalPages() override;

    void setDatabase(ZURVDatabase* database, EventLanguageDictionary* eventTexts);

    // The load sequence's order: event log, statistics, the two terminal pages, logins, alarms.
    void initEventLog();
    void initStatistics();
    void fillTerminalEventFilter();
    void fillTerminalActionFilter();
    void initLoginsJournal();
    void initAlarmJournal();

    JournalPagesForm* form() { return &m_form; }
    // The model shown in treeStatSE (filled by the element tree code of the window).
    QStandardItemModel* statisticsTreeModel() const { return m_statTree; }
    QTimer* statTotalsTimer() const { return m_statTotalsTimer; }
    QTimer* opsTotalsTimer() const { return m_opsTotalsTimer; }
    // True while a page's call totals are read on the loader.
    bool totalsLoading() const;
    // Reads the event log, statistics, call and operator action pages on its own thread and
    // connection.
    JournalLoader* loader() const { return m_loader; }

    EventLogSqlQueryModel* eventLogModel = nullptr;
    StatisticsSqlQueryModel* statisticsModel = nullptr;
    StatsSqlQueryModel* statsModel = nullptr;
    OpsSqlQueryModel* opsModel = nullptr;
    LoginsSqlQueryModel* loginsModel = nullptr;
    AlarmsSqlQueryModel* alarmsModel = nullptr;
    AlarmPathSqlQueryModel* alarmPathModel = nullptr;
    StatisticScene* statisticScene = nullptr;

    // Description text of an event journal row and of a failure statistics row.
    QString eventLogDescription(const QModelIndex& index) const;
    QString statisticsDescription(const QModelIndex& index) const;

    // Call kinds of the ticked call types (all six, radio first, when none is ticked).
    static QVector<int> callKinds(const QVector<int>& checkedTypes);
    // A per-channel description without its "sip:" prefix (any letter case).
    static QString channelName(const QString& description);

signals:
    void logMessage(const QString& text);
    void eventLogLine(const QString& text, int severity);

public slots:
    void on_btEventLogFilter_toggled(bool checked);
    void on_btEventLogFilterApply_clicked();
    void on_btEventLogFilterReset_clicked();
    void on_btEventLogRefresh_clicked();
    void on_cbEventFilterSeType_checkedChanged(const QModelIndex& index);
    void tableEventLog_currentRowChanged(const QModelIndex& currentIndex, const QModelIndex& previousIndex);
    void on_EventLogQueryChanged();

    void on_btEventLogFilter_Statistics_toggled(bool checked);
    void on_btEventStatisticsFilterApply_clicked();
    void on_btEventStatisticsFilterReset_clicked();
    void on_btEventLogRefresh_Statistics_clicked();
    void tableEventLog_Statistics_currentRowChanged(const QModelIndex& currentIndex, const QModelIndex& previousIndex);
    void on_StatisticsQueryChanged();

    void on_btEventLogFilterApply_Stat_clicked();
    void on_btEventLogFilterReset_Stat_clicked();
    void on_btEventLogRefresh_Stat_clicked();
    void on_btEventLogCleanup_Stat_clicked();
    void on_StatsQueryChanged();
    void onStatTotalsUpdateTimer_Timeout();

    void on_btEventLogFilterApply_Actions_clicked();
    void on_btEventLogFilterReset_Actions_clicked();
    void on_btEventLogRefresh_Actions_clicked();
    void on_OpsQueryChanged();
    void onOpsTotalsUpdateTimer_Timeout();

    void on_btEventLogFilterApply_Logins_clicked();
    void on_btEventLogFilterReset_Logins_clicked();
    void on_btEventLogRefresh_Logins_clicked();
    void on_LoginsQueryChanged();

    void on_btEventLogFilterApply_Sao_clicked();
    void on_btEventLogFilterReset_Sao_clicked();
    void on_btEventLogRefresh_Sao_clicked();
    void tableEventLog_Alarms_CurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void on_AlarmsQueryChanged();

private:
    void connectPages();
    void fillTerminalList(CheckComboBox* combo);
    static void setDefaultDates(JournalPageWidgets& w, qint64 backSecs, qint64 aheadSecs);
    static void readRange(const JournalPageWidgets& w, QDateTime& from, QDateTime& to);
    void resetPage(JournalPageWidgets& w, qint64 backSecs, qint64 aheadSecs);
    // The common Refresh: wait cursor, reload, the remembered row (or row 0) current and centred.
    template <typename Reload, typename After>
    void refreshPage(JournalPageWidgets& w, QAbstractItemModel* model, Reload reload, After afterSelection);
    // A refresh in two halves around a load on the loader: the first remembers the current row
    // (the first of quick refreshes keeps it) and shows the page loading; the second makes the
    // remembered row (or row 0) current and centred.
    void beginPageLoad(JournalPageWidgets& w, QAbstractItemModel* model);
    template <typename After>
    void endPageLoad(JournalPageWidgets& w, QAbstractItemModel* model, After afterSelection);
    // Refresh of a page whose model loads on the loader; loaded finishes the page when the rows came.
    void loadPage(JournalPageWidgets& w, BaseFilteredSqlQueryModel* model, void (JournalPages::*loaded)());
    void eventLogLoaded();
    void statisticsLoaded();
    void statsLoaded();
    void opsLoaded();
    void countStatuses(QAbstractItemModel* model, QToolButton* const* buttons);
    void showDetails(const QModelIndex& index, bool statistics);
    void collectStatisticsFilter(QAbstractItemModel* model, const QModelIndex& parent);
    // The call counters by kind (0 out, 1 radio out, 2 in, 4 out indirect, 6 in indirect, 9 radio in).
    QHash<int, QToolButton*> statCounters() const;
    QHash<int, QToolButton*> opsCounters() const;
    static void clearCounters(const QHash<int, QToolButton*>& buttons);
    void uncheckStatisticsTree(QAbstractItemModel* model, const QModelIndex& parent);
    // Reads the call totals of kinds on the loader (client is the page's totals timer), or at once
    // without one; show takes them.
    void loadTotals(QTimer* client, const QDateTime& start, const QDateTime& end, const QVector<int>& kinds,
                    const QVector<int>& terminals, void (JournalPages::*show)(const QVector<StatsSummary>&));
    void showStatTotals(const QVector<StatsSummary>& summaries);
    void showOpsTotals(const QVector<StatsSummary>& summaries);

    JournalPagesForm m_form;
    Ui_MainWindow* m_ui;
    QWidget* m_window;
    QTreeWidget* m_treeSE;
    ZURVDatabase* m_db = nullptr;
    EventLanguageDictionary* m_eventTexts = nullptr;
    QStandardItemModel* m_statTree;
    QTimer* m_statTotalsTimer;
    // The operator action page's call counters follow its refresh as the call page's do.
    QTimer* m_opsTotalsTimer;
    // The kinds each page's totals were asked for.
    QVector<int> m_statTotalKinds;
    QVector<int> m_opsTotalKinds;
    // The loader ticket of each page's totals in flight, by its timer.
    QHash<const void*, int> m_totalsTicket;
    JournalLoader* m_loader = nullptr;
    // The current cell of each page's table when its load began.
    struct RememberedCell
    {
        int row = -1;
        int column = -1;
        bool valid = false;
    };
    QHash<const QAbstractItemModel*, RememberedCell> m_loading;
    QElapsedTimer m_eventLogClock;
};
