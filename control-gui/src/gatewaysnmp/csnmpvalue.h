#pragma once

#include <QString>

// Which enterprise branch of the NORG gateway MIB new values use: 1 for the first gateway
// version (.1.3.6.1.4.1.120312.1), anything else for the second (.1.3.6.1.4.1.120312.4).
// Set by the NORG gateway tree root before it builds its groups. GUI thread only.
extern int gatewayVersion;

// One SNMP variable: identifier, value as text and type code. Type codes: 0 INTEGER, 1 Unsigned32,
// 2 OCTET STRING as text, 3 float, 4 OCTET STRING as hexadecimal, 5 IpAddress.
class CSNMPValue
{
public:
    CSNMPValue(const QString& oid, int type);

    QString oid() const { return m_oid; }
    int type() const { return m_type; }
    QString value() const { return m_value; }
    int toInt(bool* ok, int fallback) const;

    // Stores a value; fromTool marks text read from a tool's answer (quotes dropped, type-2
    // hexadecimal decoded). A text that fails the type check is kept for display as a
    // diagnostic and marks the value invalid, so that it is never written back.
    void setValue(const QString& text, bool fromTool);
    void setInt(int value);

    // False while the value text is a diagnostic in place of a real value.
    bool isValid() const { return m_valid; }

    // The snmpset type letter of a type code.
    static QString typeLetter(int type);

private:
    QString m_oid;
    QString m_value;
    int m_type = 0;
    bool m_valid = true;
};
