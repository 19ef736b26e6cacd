/*
 * Builds the parameter groups of one radio family from constant tables and holds them as one set.
 * Each group constructor hands one table to addSpecs(), which creates the parameters in row order,
 * so a row's index becomes the parameter's position. The setuper creates the labelled groups in
 * the order of groupLabels and deletes them again, so one position names the same group in both
 * arrays. RSSetSession() finds its group and parameters by such fixed positions, so moving rows or
 * groups changes what it writes. Reads and writes run in the base class.
 */
#include "rsgroups.h"

#include "csnmpvalue.h"

namespace {

// QT_TRANSLATE_NOOP only marks the texts for the translation tools; addParameter() looks them up
// in the context "QObject" when the group is built, so a group keeps the language of that moment.
// The first help arrives as "2~Values:..." because its kind is put in front. msType is flagged
// read-only, so write() refuses it and writeAll() passes over it. msSkipToGo is a command: it
// reads as 0 whatever was written, so reading it back does not confirm the write.
const RadioParameterSpec specs4200CoMainStby[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.1.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "msInactRadio"), QT_TRANSLATE_NOOP("QObject", "Values:\n0 - OFF\n1 - AUTO"), "2~"},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.1.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "msSkipToGo"), QT_TRANSLATE_NOOP("QObject", "Writing 1 triggers the transition to the GO state; if both modules are set to AUTO, both become ACTIVE; a read always returns 0."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.1.3.0", 1, true, QT_TRANSLATE_NOOP("QObject", "msType"), QT_TRANSLATE_NOOP("QObject", "Values:\n0 - A\n1 - B"), "2~"},
};

// Rows 1 and 2 are table columns. Their identifiers end in the column number, not in the .0 of a
// single value, so a stored event is reached with getNext() or walk(), which look below the
// identifier. evClearEvLst acts when 1 is written and reads as 0 afterwards. evReadSeqNumber tells
// where the list starts and how many entries it has, as two numbers in one text.
const RadioParameterSpec specs4200CoEvLstCmds[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.2.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "evClearEvLst"), QT_TRANSLATE_NOOP("QObject", "Writing 1 clears the whole event list; a read always returns 0."), "2~"},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.2.2.1.1", 1, false, QT_TRANSLATE_NOOP("QObject", "evSequenceNumber"), QT_TRANSLATE_NOOP("QObject", "Event table, index column."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.2.2.1.2", 2, false, QT_TRANSLATE_NOOP("QObject", "evEventDetail"), QT_TRANSLATE_NOOP("QObject", "Event table, record column: \"RecordElements,EventIndex,SequenceNumber,TimeValidFlag,Timedate,EventCode,EventText,EventLevel\"."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.2.3.0", 2, false, QT_TRANSLATE_NOOP("QObject", "evReadSeqNumber"), QT_TRANSLATE_NOOP("QObject", "Sequence number of the oldest entry and number of entries in the event list, as a comma-separated list."), nullptr},
};

// Positions do not follow the last OID numbers: two table columns come first and 3.6 is not used,
// so grRtc (3.7) is at position 6 and grNtpSyncActive (3.25) at 25. Some settings exclude each
// other in the radio: enabling IPv6 or the second address turns DHCP off, and DHCP is refused
// while either is on, so the order of writes matters. Writing grDhcpRenew acts at once and may
// change the address this group talks to; writeAll() would include it whenever it holds a valid
// value.
const RadioParameterSpec specs4200CoGenRad[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.1.1.1.1", 1, false, QT_TRANSLATE_NOOP("QObject", "grCbitIndex"), QT_TRANSLATE_NOOP("QObject", "CBIT status table, index column."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.1.1.1.2", 4, false, QT_TRANSLATE_NOOP("QObject", "grCbitStatRecord"), QT_TRANSLATE_NOOP("QObject", "CBIT status table, record column: \"RecordElements,EventCode,CbitIbitTestName,EventLevel\"."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.2.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grDevStat"), QT_TRANSLATE_NOOP("QObject", "Current radio activation (ACTIVE/INACTIVE), radio GO/NOGO and control access of the module (REMOTE/LOCAL/NONE)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.3.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grInstInf"), QT_TRANSLATE_NOOP("QObject", "Installation information; identifies the radios of one main/standby pair."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.4.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grTcpIpAddr"), QT_TRANSLATE_NOOP("QObject", "IP address, network mask and gateway of the module as the record RecordElements, V6IpAddress, V6SubnetMask, V6GatewayAddr.\nNote: The setting of this parameter will end all active SIP sessions"), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.5.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grLocInf"), QT_TRANSLATE_NOOP("QObject", "Location where the radio is installed."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.7.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grRtc"), QT_TRANSLATE_NOOP("QObject", "Date and time of all the radio's modules, format \"YYYY/MM/DD hh:mm:ss\"."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.8.0", 0, false, QT_TRANSLATE_NOOP("QObject", "grUsrInput"), QT_TRANSLATE_NOOP("QObject", "Input signals of the user contacts."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.9.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grUsrOutput"), QT_TRANSLATE_NOOP("QObject", "User contact of the output port given in UcPort."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.10.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grVersion"), QT_TRANSLATE_NOOP("QObject", "Version of the radio's SNMP interface definition."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.11.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grDNS"), QT_TRANSLATE_NOOP("QObject", "Addresses of the primary and the secondary DNS server.\nNote: The setting of this parameter will end all active SIP sessions"), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.12.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grAccCtrlLst"), QT_TRANSLATE_NOOP("QObject", "IP addresses allowed to access the radio, each in double quotes: \"RecordElements,element 1,element 2\"; an empty list switches the check off.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.13.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grSNMPCommStrg"), QT_TRANSLATE_NOOP("QObject", "The radio's SNMP community string, in double quotes.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.14.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grEnIPv6"), QT_TRANSLATE_NOOP("QObject", "IPv6 support on or off; when off the radio is an IPv4 device; enabling IPv6 disables DHCP at the next radio restart; a reboot activates the change, while the IP validation rules apply at once."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.15.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grEnDisDhcp"), QT_TRANSLATE_NOOP("QObject", "DHCP (IPv4 only) on or off, default off; refused while IPv6 or the second IP address is enabled.\nNote: The change of the parameter is aplied after restart of the radio."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.16.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grDhcpRenew"), QT_TRANSLATE_NOOP("QObject", "Writing forces the DHCP client to renew its lease, which can change the IP address and then ends all SIP sessions; a read always returns 0."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.17.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grHostName"), QT_TRANSLATE_NOOP("QObject", "Host name of the module: at most 24 characters in double quotes, following RFC 952, case-insensitive, not empty."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.18.1.1", 1, false, QT_TRANSLATE_NOOP("QObject", "grNoGoCfgIndex"), QT_TRANSLATE_NOOP("QObject", ""), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.18.1.2", 2, false, QT_TRANSLATE_NOOP("QObject", "grNoGoCfgRecord"), QT_TRANSLATE_NOOP("QObject", ""), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.19.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grSetNoGoCfg"), QT_TRANSLATE_NOOP("QObject", "Sets the warning/NOGO configuration of CBIT events: ArrayElements, then per event RecordElement, EventCode, EventCfgAs; a read always returns 0.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.20.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grLastMaintEntry"), QT_TRANSLATE_NOOP("QObject", "Time and date of the last maintenance in seconds since 1970/01/01 00:00:00; the radio maker's configuration tool sets it whenever it stores a changed configuration."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.21.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grSnmpEnable"), QT_TRANSLATE_NOOP("QObject", "SNMP functions: 0 disabled (default), 1 enabled.\nNote: The change of the parameter is aplied after restart of the radio."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.22.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grSecTcpIpAddr"), QT_TRANSLATE_NOOP("QObject", "Second (optional) IP address, network mask and gateway, in the same record layout as grTcpIpAddr; active only with grSecTcpIpAddrEnable; setting it ends all sessions on both interfaces."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.23.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grSecTcpIpAddrEnable"), QT_TRANSLATE_NOOP("QObject", "Second IP address: 0 disabled (default), 1 enabled; enabling disables DHCP.\nNote: The change of the parameter is aplied after restart of the radio."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.24.0", 2, false, QT_TRANSLATE_NOOP("QObject", "grNTPServer"), QT_TRANSLATE_NOOP("QObject", "NTP server as IPv4 or IPv6 address or as host name, at most 255 characters; an empty text, \"0.0.0.0\" or \"::\" switches NTP synchronisation off.\nNote: The change of the parameter is aplied after restart of the radio."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.3.25.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grNtpSyncActive"), QT_TRANSLATE_NOOP("QObject", "NTP connection status: 0 no server configured or no connection, 1 connected."), nullptr},
};

// The row order is a contract with RSSetSession(), which takes position 0 as the ping time-out and
// position 3 as the session request. A row put in front of scReqSess would send the session mode
// to another parameter. New rows belong at the end. The two session table columns in between have
// no row index in their identifiers, so their entries are found by getNext() or walk().
const RadioParameterSpec specs4200CoSessCtrl[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.4.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "scPingTimeout"), QT_TRANSLATE_NOOP("QObject", "Time-out of the radio's ping supervision; every command restarts it, and when it runs out the radio closes the session; the radio's actual time-out may exceed the set value by some seconds."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.4.2.1.1", 0, false, QT_TRANSLATE_NOOP("QObject", "scSessIndex"), QT_TRANSLATE_NOOP("QObject", "Session table, index column."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.4.2.1.2", 0, false, QT_TRANSLATE_NOOP("QObject", "scSessRecord"), QT_TRANSLATE_NOOP("QObject", "Session table, record column: \"RecordElements,V6IPAddress,ClientType,SessionType\"."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.4.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "scReqSess"), QT_TRANSLATE_NOOP("QObject", "0 = monitoring session, 2 = fixed session; a client registers in the radio's session list by writing 0; writing 2 requests the fixed session, which authorises the client to control the radio parameters; after the fixed session is released the radio grants a monitoring session."), "2~"},
};

// The same identifier and texts as position 3 of specs4200CoSessCtrl, here as a group of its own
// at position 0. Each group creates its own value objects, so a mode set in one is not seen in the
// other until that one is read. A change to the identifier, type or texts has to be made in both
// tables.
const RadioParameterSpec specscReqSess[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.4.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "scReqSess"), QT_TRANSLATE_NOOP("QObject", "0 = monitoring session, 2 = fixed session; a client registers in the radio's session list by writing 0; writing 2 requests the fixed session, which authorises the client to control the radio parameters; after the fixed session is released the radio grants a monitoring session."), "2~"},
};

// rcRstrtRad at position 4 is a command: any written value restarts the radio, even 0. A
// writeAll() on this group would send it along with the settings once it holds a valid value, so
// single writes are the way to change the preset page. rcPrstPgNum reads 0 in manual mode, but
// only 1 to 200 may be set, so a value read from the radio cannot always be written back.
const RadioParameterSpec specs4200CoRadCtrl[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.5.1.0", 2, false, QT_TRANSLATE_NOOP("QObject", "rcMeDcVolt"), QT_TRANSLATE_NOOP("QObject", "Measured DC voltage of the battery connector and of the internal secondary supply."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.5.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rcPrstPgNum"), QT_TRANSLATE_NOOP("QObject", "Number of the active preset page; only pages 1 to 200 may be set; 0 = no preset page active (manual mode)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.5.3.1.1.1", 0, false, QT_TRANSLATE_NOOP("QObject", "rcPrstPgIndex"), QT_TRANSLATE_NOOP("QObject", "Preset page table, index column."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.5.3.1.1.2", 0, false, QT_TRANSLATE_NOOP("QObject", "rcPrstPgRecord"), QT_TRANSLATE_NOOP("QObject", "Preset page table, record column: \"RecordElements,PresetPageNo,Offset,Frequency,Spacing,Modulation\"."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.5.4.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcRstrtRad"), QT_TRANSLATE_NOOP("QObject", "Any value written restarts the radio (the value is ignored); a read always returns 0."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.5.5.0", 2, false, QT_TRANSLATE_NOOP("QObject", "rcMeTemp"), QT_TRANSLATE_NOOP("QObject", "Measured values of the temperature sensors."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.5.6.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rcOpHours"), QT_TRANSLATE_NOOP("QObject", "Value of the operating hours counter."), nullptr},
};

// The identifiers start at 6.4 and leave out 6.10, so ffChSpc is at position 0 and ffEnDisFltr
// (6.11) at position 6. ffChSpc holds a code and not a frequency: 2 means 12.5 kHz. According to
// the help texts the rows from ffLocMode on take effect after a reboot, so a successful write and
// read-back does not yet mean that the radio works with the new value.
const RadioParameterSpec specs4200CoFxdFreq[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.6.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffChSpc"), QT_TRANSLATE_NOOP("QObject", "Channel spacing: 1 = 8.33 kHz, 2 = 12.5 kHz, 3 = 25.00 kHz."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.6.5.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffFreq"), QT_TRANSLATE_NOOP("QObject", "Frequency (read and set)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.6.6.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffMode"), QT_TRANSLATE_NOOP("QObject", "Mode: 0 AM, 1 reserved, 2 ACARS, 3 VDL, 4 AM-CT, 5 reserved."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.6.7.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffLocMode"), QT_TRANSLATE_NOOP("QObject", "Local mode (control via the radio's MMI) allowed: 0 disabled, 1 enabled (default).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.6.8.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffEnDisAcars"), QT_TRANSLATE_NOOP("QObject", "ACARS data mode: 0 disabled (default), 1 enabled.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.6.9.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffLocModeTimeout"), QT_TRANSLATE_NOOP("QObject", "Local mode time-out in seconds; the MMI leaves local mode after that long without operation; 0 = disabled (default).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.6.11.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffEnDisFltr"), QT_TRANSLATE_NOOP("QObject", "Motor tuned filter: 0 disabled (default), 1 enabled.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// The single value packs up to 40 errors into one record, led by its element count. A reader takes
// the number of errors from that first field, which also covers the case without errors.
const RadioParameterSpec specs4200CoErrHand[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.7.1.0", 2, false, QT_TRANSLATE_NOOP("QObject", "erBootErrLst"), QT_TRANSLATE_NOOP("QObject", "Errors of the last radio boot as a record \"RecordElements,BootError1,BootError2, etc.\", at most 40 entries; no elements when the built-in test (CBIT) shows no boot error."), nullptr},
};

// Both rows are columns, so the installed options are listed by walking below them. In a record
// the leading 2 counts the fields that follow, the index and the name, and the index repeats the
// row's own. Other parameters depend on these options: voMaxSipSessions has a smaller range when
// its option is not installed.
const RadioParameterSpec specs4200CoOpt[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.8.1.1.1.1", 1, false, QT_TRANSLATE_NOOP("QObject", "opOptionIndex"), QT_TRANSLATE_NOOP("QObject", "Option table, index column (each option has an index)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.8.1.1.1.2", 2, false, QT_TRANSLATE_NOOP("QObject", "opOptionRecord"), QT_TRANSLATE_NOOP("QObject", "Option table, record column: \"RecordElements,index,option name\"; RecordElements is always 2 and index equals the row index."), nullptr},
};

// Here a position is the last OID number less one: voRadioUri (9.1) is at 0 and voMaxSipSessions
// (9.10) at 9. The placeholder voNoVar_1 (9.5) keeps that numbering without a gap, so removing it
// would shift the five rows after it. The help of voUriAclNorm and voPmtUriAclOnly refers to the
// rows above them and makes sense only in this order. An empty URI list means that no check is
// made, not that every client is refused.
const RadioParameterSpec specs4200CoVoIP[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.1.0", 2, false, QT_TRANSLATE_NOOP("QObject", "voRadioUri"), QT_TRANSLATE_NOOP("QObject", "The radio's URI.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.2.0", 2, false, QT_TRANSLATE_NOOP("QObject", "voUriAclEmgcy"), QT_TRANSLATE_NOOP("QObject", "URIs of the VoIP clients allowed to connect with normal or emergency priority: up to 20 URIs, each in double quotes, as \"RecordElements,element 1,...,element 20\"; an empty list (the default) switches the URI check off."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.3.0", 2, false, QT_TRANSLATE_NOOP("QObject", "voUriAclNorm"), QT_TRANSLATE_NOOP("QObject", "The same list for normal priority only, same format and default."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.4.0", 2, false, QT_TRANSLATE_NOOP("QObject", "voSipSessionList"), QT_TRANSLATE_NOOP("QObject", "Active VoIP sessions (0 to 2) with their URIs: \"RecordElements,element 1,element 2\"."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.5.0", 2, false, QT_TRANSLATE_NOOP("QObject", "voNoVar_1"), QT_TRANSLATE_NOOP("QObject", "Fictitious variable for end-to-end numbering"), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.6.0", 2, false, QT_TRANSLATE_NOOP("QObject", "voVoIPTO"), QT_TRANSLATE_NOOP("QObject", "Information on the last VoIP stream time-out."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.7.0", 1, false, QT_TRANSLATE_NOOP("QObject", "voRTPStartPort"), QT_TRANSLATE_NOOP("QObject", "First port of the RTP port range.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.8.0", 1, false, QT_TRANSLATE_NOOP("QObject", "voDSCP"), QT_TRANSLATE_NOOP("QObject", "DSCP value.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.9.0", 2, false, QT_TRANSLATE_NOOP("QObject", "voPmtUriAclOnly"), QT_TRANSLATE_NOOP("QObject", "Accept only session requests whose source URI is in the lists above; 0 (default) = no check against the lists."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.9.10.0", 1, false, QT_TRANSLATE_NOOP("QObject", "voMaxSipSessions"), QT_TRANSLATE_NOOP("QObject", "Maximum number of SIP sessions, default 2; the range shrinks to 1 to 2 when the matching radio option is not installed.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// Several values mean different things in a receiver and in a transmitter module. aiInbandCfg 1 is
// SQ in a receiver but ON in a transmitter, and aiInbandFreq 2300 is listed for the transmitter
// only. A spec has no field for ranges or module type, so these limits are told to the user in the
// help text and are not part of the table's data. aiSelAudInt skips the code 2: VoIP is 3.
const RadioParameterSpec specs4200CoAudInt[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiLnInLoc"), QT_TRANSLATE_NOOP("QObject", "Line interface in LOCAL mode: 0 disabled, 1 enabled (default).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiSelAudInt"), QT_TRANSLATE_NOOP("QObject", "Audio interface: 0 analog audio (default), 1 E1, 3 VoIP.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiE1AlmInactWarn"), QT_TRANSLATE_NOOP("QObject", "Alarm for inactive warning on or off, default off.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiAudDelay"), QT_TRANSLATE_NOOP("QObject", "Audio line delay in ms, default 0 (no delay)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.5.0", 0, false, QT_TRANSLATE_NOOP("QObject", "aiAudLvlAnlg"), QT_TRANSLATE_NOOP("QObject", "Reference level of the analog interface in dBm."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.6.0", 0, false, QT_TRANSLATE_NOOP("QObject", "aiAudLvlE1"), QT_TRANSLATE_NOOP("QObject", "Reference level of the E1 interface in dBm0; defaults -4 (receiver) and 0 (transmitter); receiver range -30 to -4."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.7.0", 0, false, QT_TRANSLATE_NOOP("QObject", "aiAudLvlVoIP"), QT_TRANSLATE_NOOP("QObject", "Reference level of the VoIP interface in dBm0; same defaults and range as the E1 level."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.8.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiInbandCfg"), QT_TRANSLATE_NOOP("QObject", "In-band signalling; receiver module: 0 OFF, 1 SQ, 2 RSSI, 3 INVSQ, 4 STD, 5 STD + SQ, 6 STD + RSSI, 7 STD + INVSQ; transmitter module (in-band PTT): 0 OFF, 1 ON; default OFF.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.9.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiInbandFreq"), QT_TRANSLATE_NOOP("QObject", "In-band signalling frequency in Hz; transmitter module 2040, 2300, 2970, 3100; receiver module 2440, 2040, 1225, 2970, 3300, 2175, 3240; defaults 2040 (transmitter), 2440 (receiver).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.10.10.0", 0, false, QT_TRANSLATE_NOOP("QObject", "aiInbandLvl"), QT_TRANSLATE_NOOP("QObject", "PTT in-band threshold (transmitter module) or SQ/RSSI in-band level (receiver module) in dB, default -12."), nullptr},
};

// vrAddr carries both recorder addresses in one record, so changing one means writing both. The
// two status rows belong to the recorders in the order of that record: A for the first address, B
// for the second. Status 1 needs the RTSP and the RTP connection together; with RTSP alone it
// stays 0. The help of vrRecStatusB relies on the row before it for the meaning of its values.
const RadioParameterSpec specs4200CoVoiceRec[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.1.11.1.0", 2, false, QT_TRANSLATE_NOOP("QObject", "vrAddr"), QT_TRANSLATE_NOOP("QObject", "RTSP addresses of recorders 1 and 2 as a record of RecordElements followed by the two addresses, each address a string of at most 64 characters; default empty string.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.11.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "vrCodec"), QT_TRANSLATE_NOOP("QObject", "Recording codec: 0 A-law (default), 1 µ-law.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.11.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "vrEnabled"), QT_TRANSLATE_NOOP("QObject", "Voice recording: 0 OFF (default), 1 ON.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.11.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "vrRecStatusA"), QT_TRANSLATE_NOOP("QObject", "Status of recorder 1: 0 inactive (the RTSP or the RTP connection to it, or both, not established), 1 active (both established)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.1.11.5.0", 1, false, QT_TRANSLATE_NOOP("QObject", "vrRecStatusB"), QT_TRANSLATE_NOOP("QObject", "Status of recorder 2, same values."), nullptr},
};

// The identifiers of the s4200Rx tables continue under 127.2.2.1.2, those of the s4200Co tables
// under 127.2.2.1.1. The number after that is the group: 3 here, as in specs4200CoGenRad. The same
// last numbers therefore occur in both branches, and a copied row needs its branch checked.
// grMeRxAud is a measured level, while the other two are settings that wait for a reboot.
const RadioParameterSpec specs4200RxGenRad[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.2.3.1.0", 0, false, QT_TRANSLATE_NOOP("QObject", "grMeRxAud"), QT_TRANSLATE_NOOP("QObject", "Measured audio level on the Rx audio output (connector X10)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.3.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grRxInSens"), QT_TRANSLATE_NOOP("QObject", "Rx input sensitivity: 0 Low Noise (default), 1 Low Distortion.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.3.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grBestSigSel"), QT_TRANSLATE_NOOP("QObject", "Best signal selection: 0 disabled (default), 1 enabled.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// A single result of the squelch comparison. Which criteria count, and how they are joined, is set
// in specs4200RxFxdFreq, so the two groups have to be read together to explain a 0.
const RadioParameterSpec specs4200RxRadCtrl[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.2.5.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rcRxInd"), QT_TRANSLATE_NOOP("QObject", "Received signal against the S/N and/or RSSI squelch thresholds: 0 no signal, 1 signal above threshold."), nullptr},
};

// The squelch is made of two thresholds and the rule that joins them. With the signal/noise ratio
// above ffSqIchThrh and the RSSI below ffSqIchThrhRssi, ffSqlchLogic 1 (OR) is met and 0 (AND) is
// not. The thresholds carry no reboot note, but the logic does, so after changing both the radio
// applies the old rule to the new thresholds until it restarts.
const RadioParameterSpec specs4200RxFxdFreq[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.2.6.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffRssi"), QT_TRANSLATE_NOOP("QObject", "RSSI, the analogue value of the Rx signal strength."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.6.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffSqIchThrh"), QT_TRANSLATE_NOOP("QObject", "Signal/noise threshold of the squelch."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.6.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffSqIchBtn"), QT_TRANSLATE_NOOP("QObject", "Squelch button activated or deactivated."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.6.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffSqIchThrhRssi"), QT_TRANSLATE_NOOP("QObject", "RSSI threshold of the squelch."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.6.5.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffSqlchLogic"), QT_TRANSLATE_NOOP("QObject", "Logic between the S/N and RSSI criteria: 0 AND, 1 OR (default).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.6.6.0", 1, false, QT_TRANSLATE_NOOP("QObject", "ffEnDisCarrOvrd"), QT_TRANSLATE_NOOP("QObject", "Carrier override: 0 disabled, 1 enabled (default).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// The AGC is set separately for the analogue, E1 and VoIP interface, at positions 0, 2 and 3, with
// the wideband level between them. Which of the interfaces carries the audio is chosen by
// aiSelAudInt in specs4200CoAudInt, so a change here may have no audible effect on the one in use.
// aiRxWbLvl has another type code than its neighbours, which decides how its CSNMPValue objects
// are created.
const RadioParameterSpec specs4200RxAudInt[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.2.8.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiRxAudAgcAnlg"), QT_TRANSLATE_NOOP("QObject", "Rx audio AGC enabled or disabled, default off.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.8.2.0", 2, false, QT_TRANSLATE_NOOP("QObject", "aiRxWbLvl"), QT_TRANSLATE_NOOP("QObject", "Wideband Rx level in Vpp, default 12."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.8.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiRxAudAgcE1"), QT_TRANSLATE_NOOP("QObject", "Rx audio AGC of the E1 interface, default off.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.8.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiRxAudAgcVoIP"), QT_TRANSLATE_NOOP("QObject", "Rx audio AGC of the VoIP interface, default off.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.8.5.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiTRxTrueSdTone"), QT_TRANSLATE_NOOP("QObject", "True sidetone, default on.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// The curve is one text whose fields are told apart only by their place: slope, offset, minimum,
// maximum, after the element count. Changing the slope therefore means writing the whole record.
// The radio uses the standard curve while riRssiOutType is 0, and the user-defined choice is 1.
const RadioParameterSpec specs4200RxRearInt[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.2.9.1.0", 2, false, QT_TRANSLATE_NOOP("QObject", "riRssiOutCur"), QT_TRANSLATE_NOOP("QObject", "RSSI output curve, one comma-separated record \"RecordElements, RSSICurveSlope, RSSICurveOffset, RSSICurveMin, RSSICurveMax\"."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.9.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "riRssiOutType"), QT_TRANSLATE_NOOP("QObject", "RSSI output: 0 Standard R&S (default), 1 User defined.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// stEnabled at position 0 switches the function whose details the other rows set. stEventCounter
// at position 4 is a running count and starts again from 0 at each radio restart. As the settings
// around it need a reboot to take effect, applying them also loses the count, so it should be read
// before the restart.
const RadioParameterSpec specs4200RxSimTra[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.2.10.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "stEnabled"), QT_TRANSLATE_NOOP("QObject", "STD support: 0 disabled (default), 1 enabled.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.10.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "stUserOutEnabled"), QT_TRANSLATE_NOOP("QObject", "STD signalling on the User Out port: 0 disabled (default), 1 enabled.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.10.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "stOuterBandCheck"), QT_TRANSLATE_NOOP("QObject", "STD outer-band checking: 0 disabled (default), 1 enabled.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.10.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "stCcirThreshold"), QT_TRANSLATE_NOOP("QObject", "CCIR threshold in dB, step 1 dB, default 20.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.10.5.0", 1, false, QT_TRANSLATE_NOOP("QObject", "stEventCounter"), QT_TRANSLATE_NOOP("QObject", "Counter of STD events; a radio restart sets it to 0."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.2.10.6.0", 1, false, QT_TRANSLATE_NOOP("QObject", "stInbandSignalingFreq"), QT_TRANSLATE_NOOP("QObject", "STD in-band signalling frequency; the help lists 2440, 2040, 1225, 2970, 3300, 2175 and 3240 Hz, default 3240 Hz.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// The identifiers of the s4200Tx tables continue under 127.2.2.1.3. Two rows depend on each other:
// Latching in grAtrSwMode is refused while grExtPwrAmp selects an amplifier (1 or 2). To change to
// Latching, grExtPwrAmp has to go to 0 first; in the other order the write is refused. Both are
// noted as taking effect after a reboot.
const RadioParameterSpec specs4200TxGenRad[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.3.3.1.0", 0, false, QT_TRANSLATE_NOOP("QObject", "grEn5CarrOffst"), QT_TRANSLATE_NOOP("QObject", "Configuration of the five-carrier-offset possibility, default off."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.3.2.0", 0, false, QT_TRANSLATE_NOOP("QObject", "grMeTxAud"), QT_TRANSLATE_NOOP("QObject", "Measured audio level on the Tx audio input (connector X5)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.3.3.0", 0, false, QT_TRANSLATE_NOOP("QObject", "grExtPwrAmp"), QT_TRANSLATE_NOOP("QObject", "External power amplifier: 0 Disabled (default), 1 RS (VHF only), 2 Jotron.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.3.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "grAtrSwMode"), QT_TRANSLATE_NOOP("QObject", "ATR switch mode, default 0 (RS Default); Latching is refused while an external amplifier is enabled.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// Settings, measurements and commands are mixed here. Writing rcTrgTstPtt or rcTrgTstTone puts the
// transmitter on air, and both read 0 even while it is keyed; rcTxInd shows whether there is a
// carrier. The PTT timeout ends such a test, but rcPttTimeout 0 switches that timeout off, and
// then the test runs until the parameter itself stops it. rcTxPwrLvl only selects a level: 1 uses
// the watts of rcTxPwrLvlLow, 2 those of rcTxPwrLvlNorm.
const RadioParameterSpec specs4200TxRadCtrl[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.1.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcPttTimeout"), QT_TRANSLATE_NOOP("QObject", "PTT timeout, 0 = disabled (no timeout); each VoIP stream takes a new value at its next PTT activation."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.2.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcInhbtTx"), QT_TRANSLATE_NOOP("QObject", "Transmission: 0 permit, 1 suppress; reading gives the current state."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.3.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcMeModDep"), QT_TRANSLATE_NOOP("QObject", "Measured modulation depth."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.4.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcTrgTstPtt"), QT_TRANSLATE_NOOP("QObject", "Keys the transmitter without test modulation, until stopped by this parameter or by the PTT timeout; always reads 0."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.5.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcTrgTstTone"), QT_TRANSLATE_NOOP("QObject", "Keys the transmitter with 1 kHz test modulation, stopped the same way; always reads 0."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.6.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcTxInd"), QT_TRANSLATE_NOOP("QObject", "Carrier during active PTT: 0 no transmission, 1 carrier above 500 mW."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.7.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcTxPwr"), QT_TRANSLATE_NOOP("QObject", "Measured Tx power."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.8.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcTxPwrLvl"), QT_TRANSLATE_NOOP("QObject", "Power level: 1 low, 2 normal."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.9.0", 2, false, QT_TRANSLATE_NOOP("QObject", "rcVswrVal"), QT_TRANSLATE_NOOP("QObject", "Measured VSWR during transmission."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.10.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rcVswrLed"), QT_TRANSLATE_NOOP("QObject", "VSWR LED: 0 OK, 1 VSWR above 2 (mismatched antenna)."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.11.0", 2, false, QT_TRANSLATE_NOOP("QObject", "rcExtVswrVolt"), QT_TRANSLATE_NOOP("QObject", "Voltage of the external VSWR input, measured permanently."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.12.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rcTt"), QT_TRANSLATE_NOOP("QObject", "Test tone, VHF in ACARS or VDL2 mode only: 0 no tone, 1 1200 Hz, 2 2400 Hz, 3 random sequence of 1200 and 2400 Hz, 4 transmitter ramp-up, preamble, pseudorandom message, ramp-down; ACARS allows 0 to 3, VDL2 0 and 4; ends at the PTT timeout."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.13.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rcModGrd"), QT_TRANSLATE_NOOP("QObject", "Its help text describes the output power of power level low, as for rcTxPwrLvlLow."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.14.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rcTxPwrLvlLow"), QT_TRANSLATE_NOOP("QObject", "Output power of power level low in steps of 1 W, default 5 W (VHF) or 10 W (UHF); leaves level normal unchanged."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.5.15.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rcTxPwrLvlNorm"), QT_TRANSLATE_NOOP("QObject", "Output power of power level normal in steps of 1 W, default 50 W, range 5 to 50 (VHF) or 10 to 50 (UHF); leaves level low unchanged."), nullptr},
};

// The value is a code, not an offset, and the codes are not in order of frequency: 7 is -7.5 kHz,
// 8 is 8 kHz and 12 is 7.3 kHz. 0 switches the offset off, while 4 is an offset of 0.0 Hz. Codes 8
// to 11 are for an OCXO radio only, so the limit for a standard radio is not one continuous range.
const RadioParameterSpec specs4200TxFxdFreq[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.3.6.1.0", 0, false, QT_TRANSLATE_NOOP("QObject", "ffCarrOffst"), QT_TRANSLATE_NOOP("QObject", "Tx frequency offset: 0 Off, 1 7.5 kHz, 2 5.0 kHz, 3 2.5 kHz, 4 0.0 Hz, 5 -2.5 kHz, 6 -5.0 kHz, 7 -7.5 kHz, 8 8 kHz, 9 4 kHz, 10 -4 kHz, 11 -8 kHz, 12 7.3 kHz, 13 -7.3 kHz; default 0; a standard radio takes 0 to 7, 12 and 13, an OCXO radio 0 to 13."), nullptr},
};

// Both writes end the active SIP sessions, so changing the two rows one after the other interrupts
// the connections twice. Unlike most audio settings they carry no reboot note.
const RadioParameterSpec specs4200TxVoIP[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.3.7.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "voSummMode"), QT_TRANSLATE_NOOP("QObject", "PTT summation mode: 0 OFF (default), 1 ON.\nNote: The setting of this parameter will end all active SIP sessions."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.7.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "voJitterBuffer"), QT_TRANSLATE_NOOP("QObject", "VoIP jitter buffer prefetch value, default 40.\nNote: The setting of this parameter will end all active SIP sessions."), nullptr},
};

// Watch the sense of aiTxMutLdspkr: on means silent, so its default off leaves the loudspeaker
// working. The ALC rows are the transmit side's counterpart of the AGC rows in specs4200RxAudInt,
// but their default is on where the receiver's is off. Pre-emphasis is a value in dB and not a
// switch; 0 means none.
const RadioParameterSpec specs4200TxAudInt[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.3.8.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiTxAudAlcAnlg"), QT_TRANSLATE_NOOP("QObject", "Tx audio ALC of the analogue interface, default on.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.8.2.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiTxPreemph"), QT_TRANSLATE_NOOP("QObject", "Tx pre-emphasis in dB, default 0."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.8.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiTxMutLdspkr"), QT_TRANSLATE_NOOP("QObject", "Loudspeaker muted, default off (not muted).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.8.4.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiTxAudAlcE1"), QT_TRANSLATE_NOOP("QObject", "Tx audio ALC of the E1 interface, default on.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.8.5.0", 1, false, QT_TRANSLATE_NOOP("QObject", "aiTxAudAlcVoIP"), QT_TRANSLATE_NOOP("QObject", "Tx audio ALC of the VoIP interface, default on.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

// riExtVswrLim is a real number carried as text, so it has the string form "2.0" and moves in
// steps of 0.1 up to 5.0. It is compared with the voltage at the external input, which
// rcExtVswrVolt in specs4200TxRadCtrl reports; riExtVswrPol gives the polarity of that input. The
// limit is in volts and is not a VSWR ratio.
const RadioParameterSpec specs4200TxRearInt[] = {
    {".1.3.6.1.4.1.2566.127.2.2.1.3.9.1.0", 1, false, QT_TRANSLATE_NOOP("QObject", "riPttInCfg"), QT_TRANSLATE_NOOP("QObject", "PTT input source: 0 TYPE_I, 1 TYPE_II, 2 R&S - Standard (default).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.9.2.0", 2, false, QT_TRANSLATE_NOOP("QObject", "riExtVswrLim"), QT_TRANSLATE_NOOP("QObject", "Limit of the external VSWR input in volts, a real number in the string, default 2.0, range 0.0 to 5.0 in steps of 0.1.\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
    {".1.3.6.1.4.1.2566.127.2.2.1.3.9.3.0", 1, false, QT_TRANSLATE_NOOP("QObject", "riExtVswrPol"), QT_TRANSLATE_NOOP("QObject", "Polarity of the external VSWR input: 0 negative, 1 positive (default).\nNote: After setting of this parameter a reboot is required to activate the changes."), nullptr},
};

} // namespace

// The version is fixed for the whole family, so get(), set() and getNext() in the base class take
// their v2c branch. Each group has its own configurator with this address; requests of one group
// therefore never mix with those of another.
CRSProperties::CRSProperties(const QString& address, QObject* parent)
    : RadioProperties(address, Version::V2c, SnmpDeviceFamily::RsRadio, parent)
{
}

// Called by addParameter() for each table row while a concrete group constructor runs. That works
// because the CRSProperties part is complete by then, so the virtual call already reaches this
// override.
RadioProperty* CRSProperties::makeProperty(CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                           const QString& help, bool readOnly)
{
    // The new object goes back to addParameter(), which puts it in the list; from then on
    // removeProperty() or the group's destructor deletes it.
    return new CRSProperty(this, primary, alternative, name, help, readOnly);
}

// Group position 0 in the setuper. addSpecs() takes the row count from the array type, so a new
// row needs no change here.
CRSs4200CoMainStby::CRSs4200CoMainStby(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoMainStby);
}

// Group position 1. The constructor sends nothing to the radio; the event values are fetched only
// by a later read or walk.
CRSs4200CoEvLstCmds::CRSs4200CoEvLstCmds(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoEvLstCmds);
}

// Group position 2, with 26 parameters. They fit into one request of readAll(), whose limit is
// 128.
CRSs4200CoGenRad::CRSs4200CoGenRad(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoGenRad);
}

// Group position 3, the one RSSetSession() works on.
CRSs4200CoSessCtrl::CRSs4200CoSessCtrl(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoSessCtrl);
}

// Has no slot in the setuper's array and no label; its one parameter is property(0), not
// property(3) as in the session control group.
CRSscReqSess::CRSscReqSess(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specscReqSess);
}

// Group position 4, with the restart command at property(4).
CRSs4200CoRadCtrl::CRSs4200CoRadCtrl(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoRadCtrl);
}

// Group position 5; the seven rows become properties 0 to 6.
CRSs4200CoFxdFreq::CRSs4200CoFxdFreq(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoFxdFreq);
}

// Group position 6, a group with a single parameter, so property(1) is already out of range.
CRSs4200CoErrHand::CRSs4200CoErrHand(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoErrHand);
}

// Group position 7; both of its parameters are table columns.
CRSs4200CoOpt::CRSs4200CoOpt(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoOpt);
}

// Group position 8; property(n) has the last OID number n + 1.
CRSs4200CoVoIP::CRSs4200CoVoIP(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoVoIP);
}

// Group position 9; as in the VoIP group, property(n) has the last OID number n + 1.
CRSs4200CoAudInt::CRSs4200CoAudInt(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoAudInt);
}

// Group position 10, the last of the s4200Co groups.
CRSs4200CoVoiceRec::CRSs4200CoVoiceRec(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200CoVoiceRec);
}

// Group position 11, where the s4200Rx groups begin. The setuper creates them whatever module
// answers at the address.
CRSs4200RxGenRad::CRSs4200RxGenRad(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200RxGenRad);
}

// Group position 12, a single indication.
CRSs4200RxRadCtrl::CRSs4200RxRadCtrl(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200RxRadCtrl);
}

// Group position 13; the thresholds are property(1) and property(3), the joining rule property(4).
CRSs4200RxFxdFreq::CRSs4200RxFxdFreq(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200RxFxdFreq);
}

// Group position 14; it holds separate objects from the s4200CoAudInt group, though the labels are
// alike.
CRSs4200RxAudInt::CRSs4200RxAudInt(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200RxAudInt);
}

// Group position 15; the curve is property(0) and the choice to use it property(1).
CRSs4200RxRearInt::CRSs4200RxRearInt(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200RxRearInt);
}

// Group position 16, the last of the s4200Rx groups.
CRSs4200RxSimTra::CRSs4200RxSimTra(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200RxSimTra);
}

// Group position 17, where the s4200Tx groups begin; they too are created without asking the radio
// for its type.
CRSs4200TxGenRad::CRSs4200TxGenRad(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200TxGenRad);
}

// Group position 18, the largest of the s4200Tx groups with 15 parameters.
CRSs4200TxRadCtrl::CRSs4200TxRadCtrl(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200TxRadCtrl);
}

// Group position 19; its only parameter is the offset code.
CRSs4200TxFxdFreq::CRSs4200TxFxdFreq(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200TxFxdFreq);
}

// Group position 20; the general VoIP settings are in the group at position 8.
CRSs4200TxVoIP::CRSs4200TxVoIP(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200TxVoIP);
}

// Group position 21; the interface it applies to is selected in the group at position 9.
CRSs4200TxAudInt::CRSs4200TxAudInt(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200TxAudInt);
}

// Group position 22, the last one the setuper creates.
CRSs4200TxRearInt::CRSs4200TxRearInt(const QString& address, QObject* parent) : CRSProperties(address, parent)
{
    addSpecs(specs4200TxRearInt);
}

namespace {

// Indexed by the same position as m_groups, so a group added to the setuper needs its label at the
// same place here. More labels than GroupCount do not compile, but fewer do, and the rest would be
// null pointers. The texts are only marked for translation; whoever shows one has to translate it
// in the context "QObject".
const char* const groupLabels[CRSStationSetuper::GroupCount] = {
    QT_TRANSLATE_NOOP("QObject", "Main/Standby - s4200CoMainStby"),
    QT_TRANSLATE_NOOP("QObject", "Event List - s4200CoEvLstCmds"),
    QT_TRANSLATE_NOOP("QObject", "General Radio - s4200CoGenRad"),
    QT_TRANSLATE_NOOP("QObject", "Session Control - s4200CoSessCtrl"),
    QT_TRANSLATE_NOOP("QObject", "Radio Control - s4200CoRadCtrl"),
    QT_TRANSLATE_NOOP("QObject", "Fixed Frequency - s4200CoFxdFreq"),
    QT_TRANSLATE_NOOP("QObject", "Error Handling - s4200CoErrHand"),
    QT_TRANSLATE_NOOP("QObject", "Option Handling - s4200CoOpt"),
    QT_TRANSLATE_NOOP("QObject", "VoIP Handling - s4200CoVoIP"),
    QT_TRANSLATE_NOOP("QObject", "Audio Interface - s4200CoAudInt"),
    QT_TRANSLATE_NOOP("QObject", "Voice Recorder - s4200CoVoiceRec"),
    QT_TRANSLATE_NOOP("QObject", "Rx General Radio - s4200RxGenRad"),
    QT_TRANSLATE_NOOP("QObject", "Rx Radio Control - s4200RxRadCtrl"),
    QT_TRANSLATE_NOOP("QObject", "Rx Fixed Frequency - s4200RxFxdFreq"),
    QT_TRANSLATE_NOOP("QObject", "Rx Audio Interface - s4200RxAudInt"),
    QT_TRANSLATE_NOOP("QObject", "Rx Rear Interface - s4200RxRearInt"),
    QT_TRANSLATE_NOOP("QObject", "Rx Simultaneous Transmission Detection - s4200RxSimTra"),
    QT_TRANSLATE_NOOP("QObject", "Tx General Radio - s4200TxGenRad"),
    QT_TRANSLATE_NOOP("QObject", "Tx Radio Control - s4200TxRadCtrl"),
    QT_TRANSLATE_NOOP("QObject", "Tx Fixed Frequency - s4200TxFxdFreq"),
    QT_TRANSLATE_NOOP("QObject", "Tx VoIP - s4200TxVoIP"),
    QT_TRANSLATE_NOOP("QObject", "Tx Audio Interface - s4200TxAudInt"),
    QT_TRANSLATE_NOOP("QObject", "Tx Rear Interface - s4200TxRearInt"),
};

} // namespace

// Creates the groups only; no request is sent. The groups get the setuper's parent as their own
// parent and not the setuper itself, so Qt does not delete them together with it; the destructor
// does that.
CRSStationSetuper::CRSStationSetuper(const QString& address, QObject* parent) : QObject(parent)
{
    int i = 0;
    // Each assignment moves i on by one, so the order of these lines sets the positions: this
    // group is 0 and the last one 22. Inserting a line moves every later group away from its
    // label.
    m_groups[i++] = new CRSs4200CoMainStby(address, parent);
    m_groups[i++] = new CRSs4200CoEvLstCmds(address, parent);
    m_groups[i++] = new CRSs4200CoGenRad(address, parent);
    // Has to stay at position 3, which RSSetSession() uses as a fixed number.
    m_groups[i++] = new CRSs4200CoSessCtrl(address, parent);
    m_groups[i++] = new CRSs4200CoRadCtrl(address, parent);
    m_groups[i++] = new CRSs4200CoFxdFreq(address, parent);
    m_groups[i++] = new CRSs4200CoErrHand(address, parent);
    m_groups[i++] = new CRSs4200CoOpt(address, parent);
    m_groups[i++] = new CRSs4200CoVoIP(address, parent);
    m_groups[i++] = new CRSs4200CoAudInt(address, parent);
    m_groups[i++] = new CRSs4200CoVoiceRec(address, parent);
    // Positions 0 to 10 are the s4200Co groups; the s4200Rx groups follow from here to 16.
    m_groups[i++] = new CRSs4200RxGenRad(address, parent);
    m_groups[i++] = new CRSs4200RxRadCtrl(address, parent);
    m_groups[i++] = new CRSs4200RxFxdFreq(address, parent);
    m_groups[i++] = new CRSs4200RxAudInt(address, parent);
    m_groups[i++] = new CRSs4200RxRearInt(address, parent);
    m_groups[i++] = new CRSs4200RxSimTra(address, parent);
    // The s4200Tx groups take 17 to 22.
    m_groups[i++] = new CRSs4200TxGenRad(address, parent);
    m_groups[i++] = new CRSs4200TxRadCtrl(address, parent);
    m_groups[i++] = new CRSs4200TxFxdFreq(address, parent);
    m_groups[i++] = new CRSs4200TxVoIP(address, parent);
    m_groups[i++] = new CRSs4200TxAudInt(address, parent);
    m_groups[i++] = new CRSs4200TxRearInt(address, parent);
}

CRSStationSetuper::~CRSStationSetuper()
{
    // Taken by reference, so that the slot itself is cleared and not a copy. Deleting a QObject
    // also removes it from its parent's children, so the parent does not delete the group a second
    // time. Pointers to groups or parameters kept elsewhere, such as in editor rows, end here.
    for (CRSProperties*& group : m_groups) {
        delete group;
        group = nullptr;
    }
}

const char* CRSStationSetuper::groupLabel(int position)
{
    // Positions outside 0 to GroupCount - 1 give null, so a caller has to check before making a
    // string of it. The result is the untranslated text in static storage and must not be freed.
    return position >= 0 && position < GroupCount ? groupLabels[position] : nullptr;
}

// Sends the session mode and then, if given, the ping time-out, each as its own SNMP set.
// RSSetSession(2, 30) writes 2 to scReqSess and 30 to scPingTimeout; RSSetSession(0, 0) writes 0
// to scReqSess and leaves the radio's time-out as it is.
CRSscReqSess* CRSStationSetuper::RSSetSession(int monitoring_mode, int session_timeout)
{
    // Position 3 is the CRSs4200CoSessCtrl group by the order in the constructor.
    CRSProperties* control = m_groups[3];
    // Row 3 of specs4200CoSessCtrl, scReqSess. The request goes before the time-out because it is
    // the fixed session (2) that authorises the client to control the radio's parameters.
    if (CRSProperty* request = control->property(3)) {
        // write() sends the primary value, so the mode has to be stored there first. By the help
        // text 0 asks for monitoring and 2 for the fixed session; the number is passed on without
        // a check.
        request->primary()->setInt(monitoring_mode);
        control->write(request);
    }
    // 0 means that the time-out is not to be changed, so this method cannot write a time-out of 0.
    // A negative number counts as given and is sent.
    if (session_timeout != 0) {
        // Row 0 of specs4200CoSessCtrl, scPingTimeout.
        if (CRSProperty* timeout = control->property(0)) {
            timeout->primary()->setInt(session_timeout);
            // A second run of its own: write() clears the request table first, so the session
            // request is not sent again. It is made whatever the first write returned.
            control->write(timeout);
        }
    }
    return m_sessionRequest;
}
