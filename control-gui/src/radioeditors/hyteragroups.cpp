/*
 * Describes the parameters of a Hytera repeater and builds them into groups for the editor. Scalar
 * parameters come from the fixed tables below through addSpecs(); table columns, whose row count
 * is known only to the repeater, are found by addWalkedColumn() while the group is being
 * constructed. CHyteraSetuper creates all the groups for one address and deletes them together.
 * The order in which parameters are added is part of the contract, since HyteraEditor addresses
 * some of them by position.
 */
#include "hyteragroups.h"

#include "csnmpvalue.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// QT_TRANSLATE_NOOP only marks the texts for the translation files; the tables themselves hold the
// untranslated strings. HyteraEditor does not add this group to its tree.
const RadioParameterSpec realTimeSpecs[] = {
    {".1.3.6.1.4.1.40297.1.2.1.2.6.0", 1, false, QT_TRANSLATE_NOOP("QObject", "rptTxRefPower"),
     QT_TRANSLATE_NOOP("QObject", "Reflected transmit power (not valid on the RD960 and RD620 repeaters)."), nullptr},
};

// Each OID ends in .0, the SNMP instance of a scalar object, so these parameters need no walk.
// Their order here is meant to be the order of the rows in the editor's tree.
const RadioParameterSpec controlSpecs[] = {
    {".1.3.6.1.4.1.40297.1.2.2.1.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rptRestart"),
     QT_TRANSLATE_NOOP("QObject", "Restart of the repeater.\n0 - nothing\n1 - reset"), "2~"},
    {".1.3.6.1.4.1.40297.1.2.2.2.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rptChannelNumber"),
     QT_TRANSLATE_NOOP("QObject", "Current channel number in the zone."), nullptr},
    {".1.3.6.1.4.1.40297.1.2.2.5.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rptTxPowerLevel"),
     QT_TRANSLATE_NOOP("QObject", "Transmit power level.\n0 - high\n2 - low"), "2~"},
    {".1.3.6.1.4.1.40297.1.2.2.8.0", 5, false, QT_TRANSLATE_NOOP("QObject", "rptSnmpTrapIp"),
     QT_TRANSLATE_NOOP("QObject",
                       "IP address to which the repeater sends its SNMP traps (factory default 192.168.10.2)."),
     nullptr},
};

// Keep the firmware version first: HyteraEditor::createSetuperAndCheck() reads property(0) of this
// group to find out whether the repeater answers.
const RadioParameterSpec systemSpecs[] = {
    {".1.3.6.1.4.1.40297.1.2.4.3.0", 2, false, QT_TRANSLATE_NOOP("QObject", "rptFirmwareVersion"),
     QT_TRANSLATE_NOOP("QObject", "Firmware version."), nullptr},
    {".1.3.6.1.4.1.40297.1.2.4.7.0", 0, false, QT_TRANSLATE_NOOP("QObject", "rptRadioID"),
     QT_TRANSLATE_NOOP("QObject", "ID of the repeater."), nullptr},
};

} // namespace

CHYTProperties::CHYTProperties(const QString& address, QObject* parent)
    : RadioProperties(address, Version::V1, SnmpDeviceFamily::HyteraRadio, parent)
{
}

RadioProperty* CHYTProperties::makeProperty(CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                            const QString& help, bool readOnly)
{
    // Must create a CHYTProperty and nothing less derived, because CHYTProperties::property()
    // casts to that type without a check.
    return new CHYTProperty(this, primary, alternative, name, help, readOnly);
}

// Runs a walk from the column OID and appends one parameter per row found, after those the group
// already holds. It is called from constructors of derived groups, where CHYTProperties is
// complete and makeProperty() already resolves to its override. Both values of a parameter get the
// same OID, so the primary and the alternative one address the same object.
void CHYTProperties::addWalkedColumn(const char* columnOid, int type, const char* name, const char* help,
                                     bool fullOidNames)
{
    const QString column = QString::fromLatin1(columnOid);
    const QString translatedName = QCoreApplication::translate("QObject", name);
    const QString translatedHelp = QCoreApplication::translate("QObject", help);
    m_primaryOid = column;
    m_alternativeOid = column;
    // The walk's start: a child of the group that never enters its list.
    auto* walkStart = makeProperty(new CSNMPValue(m_primaryOid, type), new CSNMPValue(m_alternativeOid, type),
                                   translatedName, translatedHelp, false);
    const QStringList rows = walk(walkStart, false);
    // The last entry of the walk's list is left out: 17 entries give 16 parameters, and a list
    // with one entry or none adds nothing.
    for (int i = 0; i + 1 < rows.size(); ++i) {
        const QString& row = rows.at(i);
        m_primaryOid = row;
        m_alternativeOid = row;
        // With the column name in place of the column OID, a row whose OID is the
        // digitalReceiveFrequency column followed by .3 is named "digitalReceiveFrequency.3".
        QString rowName = row;
        if (!fullOidNames)
            rowName.replace(column, translatedName);
        else if (qstrcmp(name, "logTime") == 0)
            qDebug().noquote() << QStringLiteral("SNMPWALK ANSWER <<<<<<<<<<<<<<<<<<<<<<<<:\n") + row;
        addProperty(makeProperty(new CSNMPValue(m_primaryOid, type), new CSNMPValue(m_alternativeOid, type),
                                 rowName, translatedHelp, false));
    }
}

CHYTrptRealTimeInfo::CHYTrptRealTimeInfo(const QString& address, QObject* parent) : CHYTProperties(address, parent)
{
    addSpecs(realTimeSpecs);
}

CHYTrptControl::CHYTrptControl(const QString& address, QObject* parent) : CHYTProperties(address, parent)
{
    addSpecs(controlSpecs);
}

CHYTrptSystemInfo::CHYTrptSystemInfo(const QString& address, QObject* parent) : CHYTProperties(address, parent)
{
    addSpecs(systemSpecs);
}

CHYTrptConfiguration::CHYTrptConfiguration(const QString& address, QObject* parent)
    : CHYTProperties(address, parent)
{
    // Each call appends its whole column, so the tree lists all digital receive frequencies, then
    // all digital transmit ones, then the analog pairs in the same way. The digital and analog
    // names differ, which keeps row names distinct even where the row suffixes repeat.
    addWalkedColumn(".1.3.6.1.4.1.40297.1.2.5.2.1.1.4", 0, QT_TRANSLATE_NOOP("QObject", "digitalReceiveFrequency"),
                    QT_TRANSLATE_NOOP("QObject", "Receive frequency in Hz, within the assigned frequency range, "
                                                 "last digit 0 or 5."),
                    false);
    addWalkedColumn(".1.3.6.1.4.1.40297.1.2.5.2.1.1.5", 0, QT_TRANSLATE_NOOP("QObject", "digitalTransmitFrequency"),
                    QT_TRANSLATE_NOOP("QObject", "Transmit frequency in Hz, within the assigned frequency range, "
                                                 "last digit 0 or 5."),
                    false);
    addWalkedColumn(".1.3.6.1.4.1.40297.1.2.5.3.1.1.7", 0, QT_TRANSLATE_NOOP("QObject", "analogReceiveFrequency"),
                    QT_TRANSLATE_NOOP("QObject", "Receive frequency in Hz, within the assigned frequency range, "
                                                 "last digit 0 or 5."),
                    false);
    addWalkedColumn(".1.3.6.1.4.1.40297.1.2.5.3.1.1.11", 0, QT_TRANSLATE_NOOP("QObject", "analogTransmitFrequency"),
                    QT_TRANSLATE_NOOP("QObject", "Transmit frequency in Hz, within the assigned frequency range, "
                                                 "last digit 0 or 5."),
                    false);
}

CHYTrptLog::CHYTrptLog(const QString& address, QObject* parent) : CHYTProperties(address, parent)
{
    // HyteraEditor::fillLog() relies on this order of the three columns and on their having
    // equally many rows: with 4 log entries, the names are at 0 to 3, the states at 4 to 7 and the
    // times at 8 to 11. A column added or moved here needs the same change there, in both the
    // index arithmetic and the table headers.
    addWalkedColumn(".1.3.6.1.4.1.40297.1.2.3.1.1.2", 0, QT_TRANSLATE_NOOP("QObject", "alarmName"),
                    QT_TRANSLATE_NOOP("QObject",
                                      "Alarm code: 0 temperature, 1 fan, 2 VSWR, 3 low forward power, 4 low voltage, "
                                      "5 high voltage, 6 transmitter unlock, 7 receiver unlock, 8 battery voltage, "
                                      "65535 invalid."),
                    true);
    addWalkedColumn(".1.3.6.1.4.1.40297.1.2.3.1.1.3", 0, QT_TRANSLATE_NOOP("QObject", "alarmStatus"),
                    QT_TRANSLATE_NOOP("QObject", "0 alarm cleared, 1 alarm raised, 65535 invalid."), true);
    addWalkedColumn(".1.3.6.1.4.1.40297.1.2.3.1.1.4", 0, QT_TRANSLATE_NOOP("QObject", "logTime"),
                    QT_TRANSLATE_NOOP("QObject",
                                      "Seconds since the repeater started up; -1 marks an invalid record."),
                    true);
}

CHyteraSetuper::CHyteraSetuper(const QString& address, QObject* parent) : QObject(parent)
{
    // Only the log and configuration groups contact the repeater here; the other three merely
    // declare their parameters. A walk that finds nothing leaves its group short or empty, and the
    // setuper is built all the same.
    realTimeInfo = new CHYTrptRealTimeInfo(address, parent);
    control = new CHYTrptControl(address, parent);
    log = new CHYTrptLog(address, parent);
    systemInfo = new CHYTrptSystemInfo(address, parent);
    configuration = new CHYTrptConfiguration(address, parent);
}

CHyteraSetuper::~CHyteraSetuper()
{
    // Deleting a QObject also takes it off its parent's child list, so the parent does not destroy
    // these groups a second time.
    delete realTimeInfo;
    delete control;
    delete log;
    delete systemInfo;
    delete configuration;
}
