#pragma once

#include <QString>

// SNMP communities of the gateway and radio editors, from the group "SNMP" of the main
// configuration file. Reads always use the read community; every device family writes with its
// own community, so opening one editor never changes what another editor writes with.
enum class SnmpDeviceFamily { NorgGateway, EcGateway, Ed137Radio, HyteraRadio, RsRadio };

// "ReadCommunity", default "tuxedo".
extern QString snmpReadCommunity;
// NORG gateways take sets with the read community: "WriteCommunityNorg", default the read community.
// EC gateways: "WriteCommunityEc", default "harvest". Radios: "WriteCommunityEd137",
// "WriteCommunityHytera", "WriteCommunityRs", default the read community. Empty means the default.
QString snmpWriteCommunity(SnmpDeviceFamily family);
void setSnmpWriteCommunity(SnmpDeviceFamily family, const QString& community);

// Reads the group "SNMP" of the main configuration file; missing keys keep the defaults.
void loadSnmpCommunities();
