#pragma once

#include <QHash>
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
