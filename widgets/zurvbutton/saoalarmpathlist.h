#ifndef SAOALARMPATHLIST_H
#define SAOALARMPATHLIST_H

#include "saoalarmpath.h"
#include "zurvbutton_global.h"

#include <QList>
#include <QString>

// The alarm paths of one SAO mode, read from the position's path list text.
// Mode 1 (TDO) keeps addresses as "sip:" URIs, mode 3 (FP) keeps them without the scheme.
class ZURVBUTTON_EXPORT SaoAlarmPathList
{
public:
    SaoAlarmPathList() = default;

    int saoMode() const { return m_saoMode; }
    // The mode used by later setAsText calls.
    void setSaoMode(int mode) { m_saoMode = mode; }

    // Replaces the list with the records of the text that belong to the mode and returns
    // their number. Records are separated by ',' and fields by '|':
    //   host id | name | address | mode [| ...]
    int setAsText(const QString &text);

    const QList<SaoAlarmPath> &paths() const { return m_paths; }
    int size() const { return m_paths.size(); }

private:
    qint32 m_saoMode = 1;
    QList<SaoAlarmPath> m_paths;
};

#endif // SAOALARMPATHLIST_H
