#pragma once

#include "csemonitoringdata.h"

#include <QHash>
#include <QList>
#include <QObject>

// The monitoring state of every system element, owned by the monitoring client.
class CSEMonitoringStatusHolder : public QObject
{
    Q_OBJECT
public:
    explicit CSEMonitoringStatusHolder(QObject* parent = nullptr);
    ~CSEMonitoringStatusHolder() override;

    CSEMonitoringData* elementData(int se_id, bool create);
    bool removeElement(int se_id);
    // Deletes the element's previous data and stores data in its place.
    void replaceElement(CSEMonitoringData* data);
    void clear();
    // Every element for a negative se_id.
    QList<CSEMonitoringData*> elements(int se_id) const;
    // Worst effective status of the elements in service, above 3 folded into 4.
    int worstStatus(const QList<int>& excluded, bool useStored) const;
    int count() const { return m_elements.size(); }

signals:
    void LogMsg(QString msg);

private:
    QHash<int, CSEMonitoringData*> m_elements;
};
