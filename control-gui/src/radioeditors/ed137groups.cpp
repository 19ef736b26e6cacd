#include "ed137groups.h"

#include "csnmpvalue.h"

namespace {

const QString ed137Branch = QStringLiteral(".1.3.6.1.4.1.2363.6.1.");

} // namespace

CED137Properties::CED137Properties(const QString& address, QObject* parent)
    : RadioProperties(address, Version::V2c, SnmpDeviceFamily::Ed137Radio, parent)
{
}

RadioProperty* CED137Properties::makeProperty(CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                              const QString& help, bool readOnly)
{
    return new CED137Property(this, primary, alternative, name, help, readOnly);
}

CED137common::CED137common(const QString& address, QObject* parent) : CED137Properties(address, parent)
{
    const QString b = ed137Branch + QStringLiteral("1.");
    addParameter(b + QStringLiteral("1.0"), 1, QT_TRANSLATE_NOOP("QObject", "grRadioType"),
                 QT_TRANSLATE_NOOP("QObject", "Radio type.\n1 - Rx\n2 - Tx\n3 - TRX"), true, "2~");
    addParameter(b + QStringLiteral("2.0"), 2, QT_TRANSLATE_NOOP("QObject", "grRadioID"),
                 QT_TRANSLATE_NOOP("QObject",
                                   "Inventory record as comma-separated values: number of record elements, "
                                   "component name (at most 16 characters), hardware and software serial "
                                   "number (10 characters)."),
                 true);
    addParameter(b + QStringLiteral("3.0"), 1, QT_TRANSLATE_NOOP("QObject", "ffEnDisSgICh"),
                 QT_TRANSLATE_NOOP("QObject",
                                   "Single-channel mode: 0 disabled, 1 enabled. While it is enabled only one "
                                   "frequency is allowed."),
                 false);
    addParameter(b + QStringLiteral("4.0"), 1, QT_TRANSLATE_NOOP("QObject", "ffFreq"),
                 QT_TRANSLATE_NOOP("QObject", "The frequency in physical format."), false, "0~");
    addParameter(b + QStringLiteral("5.0"), 1, QT_TRANSLATE_NOOP("QObject", "ffChSpc"),
                 QT_TRANSLATE_NOOP("QObject", "Channel spacing.\n1 - 8.33 kHz\n3 - 25.00 kHz"), false, "2~");
    addParameter(b + QStringLiteral("6.0"), 2, QT_TRANSLATE_NOOP("QObject", "grOpStat"),
                 QT_TRANSLATE_NOOP("QObject",
                                   "Current state of the radio (GO or NOGO) and its current warnings and errors."),
                 false);
    addParameter(b + QStringLiteral("8.0"), 2, QT_TRANSLATE_NOOP("QObject", "voSipSessionList"),
                 QT_TRANSLATE_NOOP("QObject", "Number of active SIP sessions (0 to 7) and the list of their URIs."),
                 false);
    addParameter(b + QStringLiteral("9.0"), 2, QT_TRANSLATE_NOOP("QObject", "grWG67Ver"),
                 QT_TRANSLATE_NOOP("QObject", "List of the versions of ED-137 Volume 1 that the radio supports."),
                 false);
}

CED137rx::CED137rx(const QString& address, QObject* parent) : CED137Properties(address, parent)
{
    const QString b = ed137Branch + QStringLiteral("2.");
    addParameter(b + QStringLiteral("1.0"), 0, QT_TRANSLATE_NOOP("QObject", "ffSqlchThrhCarrier"),
                 QT_TRANSLATE_NOOP("QObject",
                                   "Squelch threshold on carrier strength in dBm, steps of 1 dB (typically -107 "
                                   "to -70)."),
                 false);
    addParameter(b + QStringLiteral("2.0"), 1, QT_TRANSLATE_NOOP("QObject", "ffSqlchThrh"),
                 QT_TRANSLATE_NOOP("QObject",
                                   "Squelch threshold on signal-to-noise ratio in dB, steps of 1 dB (typically 6 "
                                   "to 20)."),
                 false);
    addParameter(b + QStringLiteral("3.0"), 1, QT_TRANSLATE_NOOP("QObject", "ffSqlch"),
                 QT_TRANSLATE_NOOP("QObject",
                                   "Squelch mode.\n0 - OFF\n1 - Carrier only\n2 - S/N only\n3 - S/N plus Carrier "
                                   "override"),
                 false, "2~");
}

CED137tx::CED137tx(const QString& address, QObject* parent) : CED137Properties(address, parent)
{
    const QString b = ed137Branch + QStringLiteral("3.");
    addParameter(b + QStringLiteral("1.0"), 1, QT_TRANSLATE_NOOP("QObject", "ffCarrOffst"),
                 QT_TRANSLATE_NOOP("QObject",
                                   "Transmit frequency offset.\n0 - Off\n1 - 7.5 kHz\n2 - 5.0 kHz\n3 - 2.5 kHz\n"
                                   "4 - 0.0 Hz\n5 - -2.5 kHz\n6 - -5.0 kHz\n7 - -7.5 kHz\n8 - 8 kHz\n9 - 4 kHz\n"
                                   "10 - -4 kHz\n11 - -8 kHz\n12 - 7.3 kHz\n13 - -7.3 kHz"),
                 false, "2~");
    addParameter(b + QStringLiteral("2.0"), 1, QT_TRANSLATE_NOOP("QObject", "ffTxPwrLvl"),
                 QT_TRANSLATE_NOOP("QObject", "Transmit power level in dBm, steps of 1 dB (typically 37 to 47)."),
                 false);
    addParameter(b + QStringLiteral("4.0"), 2, QT_TRANSLATE_NOOP("QObject", "rcVswrVal"),
                 QT_TRANSLATE_NOOP("QObject", "VSWR measured during transmission."), false);
}

CED137RadioSetuper::CED137RadioSetuper(const QString& address, QObject* parent) : QObject(parent)
{
    common = new CED137common(address, parent);
    rx = new CED137rx(address, parent);
    tx = new CED137tx(address, parent);
}

CED137RadioSetuper::~CED137RadioSetuper()
{
    delete common;
    delete rx;
    delete tx;
}
