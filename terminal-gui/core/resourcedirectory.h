#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One network resource of the configuration section "resources".
struct ResourceRecord
{
    QString res_name;
    int res_hostid = 0;
    QString res_hostip;
    int res_type = 0; // 0 terminal, 1 SIP telephone, 2 stream, 3 board, 4 agent
    QString res_desc;
    QString res_sipname;
    QString res_shortnum;
    int res_id = 0;
};

// The system's network resources, and the translation between resource names and SIP addresses.
class ResourceDirectory
{
public:
    int load(const QString& sectionText);

    ResourceRecord find(const QString& name) const;
    ResourceRecord findById(int id) const;
    bool containsId(int id) const { return m_byId.contains(id); }
    ResourceRecord findByShortNumber(const QString& number) const;
    int idOf(const QString& name) const;
    ResourceRecord findByAddress(const QString& address) const;
    bool isTerminalAddress(const QString& address) const;
    QList<ResourceRecord> findByHostAndDescription(const QString& host, const QString& hostPort, int type,
                                                   const QString& desc, const QString& descPort) const;
    QString resolveList(const QString& list) const;
    QString addressList(const QString& names) const;

    // "BOARD-" / "TRUNK-" and the description with ":" replaced by "-"; empty for other types.
    static QString streamPrefix(const ResourceRecord& record);
    // "sip:" put in front of a non-empty text that lacks it in any letter case.
    static QString withSipScheme(const QString& address);

    QList<ResourceRecord> resources;

private:
    ResourceRecord at(int position) const;

    QHash<QString, int> m_byName;
    QHash<int, int> m_byId;
    QHash<QString, int> m_byShortNumber;
};

// The one directory of the program; null until the main window creates it.
extern ResourceDirectory* resourceDirectory;
