#pragma once

#include <QHash>
#include <QPair>
#include <QList>
#include <QString>
#include <QtGlobal>

// One removable element or one indicator of a system element, as last known.
struct CSEMonitoringItem
{
    explicit CSEMonitoringItem(int id_) : id(id_) {}

    int id;
    int status = 4;
    bool snoozed = false;
    QString statusText;                 // translated description (removable) or value (indicator)
    quint64 logId = quint64(-1);
    QString name;
    int typeId = -1;
    QString typeDesc;
    QString desc;
    int place = -1;                     // 1-based place of a numbered removable element
    QString baseName;                   // name before the place number was appended
    bool isIndicator = false;
    int hidden = 0;                     // 1: out of every status; 2: out of the views while normal
};

// The display order of one element's removable records, a strict weak ordering. The pairwise
// rules taken literally (type 1 against the others by type id; one type description by place,
// else by description or name; the rest by name and description) form cycles among three
// records, and std::sort with such a rule is undefined. Each record gets a key that keeps those
// rules wherever they agree: types below 1, then type 1, then the others; within them each group
// of one non-empty type description stays together where the smallest name and description of
// the group fall, its placed records first by place, then by description and name; a record
// without type description stands alone, by name and description.
class RemovableOrder
{
public:
    explicit RemovableOrder(const QList<CSEMonitoringItem*>& records);
    bool operator()(const CSEMonitoringItem* a, const CSEMonitoringItem* b) const;

private:
    struct Key
    {
        int rank;
        QString block;
        bool unplaced;
        int place;
    };
    Key keyOf(const CSEMonitoringItem* item) const;

    QHash<QPair<int, QString>, QString> m_blocks;
};

// The monitoring state of one system element; owns its records.
class CSEMonitoringData
{
public:
    explicit CSEMonitoringData(int se_id);
    virtual ~CSEMonitoringData();
    CSEMonitoringData(const CSEMonitoringData&) = delete;
    CSEMonitoringData& operator=(const CSEMonitoringData&) = delete;

    int seId() const { return m_seId; }
    int status() const { return m_status; }
    int techStatus() const { return m_techStatus; }
    void setStatus(int status) { m_status = status; }
    void setTechStatus(int techStatus) { m_techStatus = techStatus; }

    // Highest status of the removable elements that are not hidden (snoozed ones count), 0 without any.
    void recalcStatus();
    int effectiveStatus(bool useStored, bool force) const;
    // Status of the type-1 removable element, -1 without one.
    int mainUnitStatus() const;
    int removableCount(const QList<int>& types) const;
    int indicatorCount() const { return m_indicators.size(); }

    CSEMonitoringItem* removableElement(int id) const { return m_removables.value(id); }
    CSEMonitoringItem* indicator(int id) const { return m_indicators.value(id); }
    // Take ownership; callers insert only ids not present yet.
    void insertRemovableElement(CSEMonitoringItem* item);
    void insertIndicator(CSEMonitoringItem* item);

    CSEMonitoringItem* firstUnsnoozedAlarm() const;

    // Display order; the records stay owned here and die with the next reload.
    QList<CSEMonitoringItem*> indicators() const;
    QList<CSEMonitoringItem*> removableElements() const;

private:
    int m_seId;
    int m_status = 4;
    int m_techStatus = 0;
    QHash<int, CSEMonitoringItem*> m_removables;
    QHash<int, CSEMonitoringItem*> m_indicators;
};
