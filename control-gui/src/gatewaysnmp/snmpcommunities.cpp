#include "snmpcommunities.h"

#include "appstate.h"
#include "controlsettings.h"

#include <QHash>
#include <QSettings>

QString snmpReadCommunity = QStringLiteral("tuxedo");

namespace {

// One write community per device family, not one for the process: a radio editor would
// otherwise write with the community of whichever gateway editor was opened last.
QHash<int, QString>& writeCommunities()
{
    static QHash<int, QString> communities;
    return communities;
}

const char* settingKey(SnmpDeviceFamily family)
{
    switch (family) {
    case SnmpDeviceFamily::NorgGateway:
        return "SNMP/WriteCommunityNorg";
    case SnmpDeviceFamily::EcGateway:
        return "SNMP/WriteCommunityEc";
    case SnmpDeviceFamily::Ed137Radio:
        return "SNMP/WriteCommunityEd137";
    case SnmpDeviceFamily::HyteraRadio:
        return "SNMP/WriteCommunityHytera";
    case SnmpDeviceFamily::RsRadio:
        return "SNMP/WriteCommunityRs";
    }
    return "SNMP/WriteCommunityNorg";
}

} // namespace

QString snmpWriteCommunity(SnmpDeviceFamily family)
{
    const QString stored = writeCommunities().value(int(family));
    if (!stored.isEmpty())
        return stored;
    return family == SnmpDeviceFamily::EcGateway ? QStringLiteral("harvest") : snmpReadCommunity;
}

void setSnmpWriteCommunity(SnmpDeviceFamily family, const QString& community)
{
    writeCommunities().insert(int(family), community);
}

void loadSnmpCommunities()
{
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    snmpReadCommunity = main.value(QStringLiteral("SNMP/ReadCommunity"), snmpReadCommunity).toString();
    for (const SnmpDeviceFamily family : {SnmpDeviceFamily::NorgGateway, SnmpDeviceFamily::EcGateway,
                                          SnmpDeviceFamily::Ed137Radio, SnmpDeviceFamily::HyteraRadio,
                                          SnmpDeviceFamily::RsRadio}) {
        const QString key = QLatin1String(settingKey(family));
        if (main.contains(key))
            setSnmpWriteCommunity(family, main.value(key).toString());
    }
}
