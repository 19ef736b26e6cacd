#pragma once

#include "cnorggwproperties.h"
#include "csnmpconfigurator.h"

#include <QList>

#include <cstddef>
#include <QObject>
#include <QString>
#include <QStringList>

class CSNMPValue;

// One radio parameter: primary value (edited and written), alternative value (what the radio
// reports while its current configuration is shown), name, help text and read-only flag; the
// gateway parameter holder under the radio families' own class names.
class RadioProperty : public CNORGGWProperty
{
    Q_OBJECT
public:
    using CNORGGWProperty::CNORGGWProperty;
};

// One parameter of a group's table: OID, type code, read-only flag, translatable name and help,
// and the editor-kind prefix put in front of the translated help (or none).
struct RadioParameterSpec
{
    const char* oid;
    int type;
    bool readOnly;
    const char* name;
    const char* help;
    const char* kind;
};

// An ordered group of radio parameters with its own configurator; every operation that talks to
// the radio empties the request table first and is one tool run. A family picks its SNMP
// version (v1 for Hytera, v2c otherwise) and the community it writes with.
class RadioProperties : public QObject
{
    Q_OBJECT
public:
    enum class Version { V1, V2c };

    RadioProperties(const QString& address, Version version, SnmpDeviceFamily family, QObject* parent);
    ~RadioProperties() override;

    void addProperty(RadioProperty* property);
    int count() const { return m_properties.size(); }
    RadioProperty* property(int index) const;
    int indexOf(const RadioProperty* property) const;

    bool read(RadioProperty* property, bool alternative);
    bool getNext(RadioProperty* property, bool alternative);
    bool readList(const QList<RadioProperty*>& properties, bool alternative);
    bool readAll();
    bool readAllAlternative();
    // A read-only parameter runs nothing and returns false.
    bool write(RadioProperty* property);
    bool writeAll();
    void removeProperty(RadioProperty* property);
    // SNMPv1 walk below the parameter's identifier: the identifiers of the answer's lines.
    QStringList walk(RadioProperty* property, bool alternative);

    CSNMPConfigurator& configurator() { return m_configurator; }
    QString errorText() const { return m_configurator.errorText(); }

protected:
    // Builds one parameter of a concrete group: values of the given type on the OID, name and help
    // translated in the context "QObject", the kind prefix put in front of the help.
    RadioProperty* addParameter(const QString& oid, int type, const char* name, const char* help,
                                bool readOnly, const char* kind = nullptr);
    template <size_t N>
    void addSpecs(const RadioParameterSpec (&specs)[N])
    {
        for (const RadioParameterSpec& spec : specs)
            addParameter(QString::fromLatin1(spec.oid), spec.type, spec.name, spec.help, spec.readOnly, spec.kind);
    }
    // The family's parameter class.
    virtual RadioProperty* makeProperty(CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                        const QString& help, bool readOnly) = 0;

    // Work texts of the concrete constructors.
    QString m_primaryOid;
    QString m_alternativeOid;

private:
    bool readValues(const QList<RadioProperty*>& properties, bool alternative);
    bool get();
    bool set();

    QList<RadioProperty*> m_properties;
    CSNMPConfigurator m_configurator;
    Version m_version;
};

