/*
 * Runs the SNMP reads and writes for an ordered group of radio parameters. A concrete constructor
 * fills the list through addParameter(); the read, write and walk calls then put the chosen
 * primary or alternative values into the group's one configurator and start it, as v1 or v2c by
 * the version fixed at construction. All calls share that request table, so it is cleared before
 * new requests go in. The group deletes its parameters, and pointers got from property() end with
 * them.
 */
#include "radioproperties.h"

#include "csnmpvalue.h"

#include <QCoreApplication>

RadioProperties::RadioProperties(const QString& address, Version version, SnmpDeviceFamily family,
                                 QObject* parent)
    : QObject(parent), m_version(version)
{
    m_configurator.setAddress(address);
    m_configurator.setFamily(family);
}

RadioProperties::~RadioProperties()
{
    // removeProperty() takes the entry out of the list before deleting it, so the list shrinks on
    // each pass and the loop ends.
    while (!m_properties.isEmpty())
        removeProperty(m_properties.last());
}

void RadioProperties::addProperty(RadioProperty* property)
{
    // A repeated pointer must stay out: removeOne() drops a single entry, so the second one would
    // be deleted again.
    if (property && !m_properties.contains(property))
        m_properties.append(property);
}

RadioProperty* RadioProperties::property(int index) const
{
    return index >= 0 && index < m_properties.size() ? m_properties.at(index) : nullptr;
}

int RadioProperties::indexOf(const RadioProperty* property) const
{
    // The cast only matches the list's element type; an unknown parameter gives -1.
    return m_properties.indexOf(const_cast<RadioProperty*>(property));
}

RadioProperty* RadioProperties::addParameter(const QString& oid, int type, const char* name, const char* help,
                                             bool readOnly, const char* kind)
{
    m_primaryOid = oid;
    m_alternativeOid = oid;
    auto* primary = new CSNMPValue(m_primaryOid, type);
    auto* alternative = new CSNMPValue(m_alternativeOid, type);
    QString helpText = QCoreApplication::translate("QObject", help);
    // Prepended after translation, so the lookup key stays the plain help: "2~" and "Values:..."
    // become "2~Values:...".
    if (kind)
        helpText.prepend(QLatin1String(kind));
    // makeProperty() is pure virtual here, so addParameter() may run only in constructors below
    // the class that implements it.
    RadioProperty* property =
        makeProperty(primary, alternative, QCoreApplication::translate("QObject", name), helpText, readOnly);
    addProperty(property);
    return property;
}

bool RadioProperties::get()
{
    return m_version == Version::V1 ? m_configurator.getV1() : m_configurator.get();
}

bool RadioProperties::set()
{
    return m_version == Version::V1 ? m_configurator.setV1() : m_configurator.set();
}

bool RadioProperties::read(RadioProperty* property, bool alternative)
{
    return readValues({property}, alternative);
}

bool RadioProperties::getNext(RadioProperty* property, bool alternative)
{
    m_configurator.clearRequests();
    if (property)
        m_configurator.addRequest(alternative ? property->alternative() : property->primary());
    return m_version == Version::V1 ? m_configurator.getNextV1() : m_configurator.getNext();
}

bool RadioProperties::readValues(const QList<RadioProperty*>& properties, bool alternative)
{
    // net-snmp takes at most 128 identifiers per request: a walked table group (an alarm log of
    // 100 records is 300 parameters) is read in several runs.
    constexpr int maxPerRequest = 128;
    int start = 0;
    // 300 parameters run as positions 0-127, 128-255 and 256-299; a failed run stops the rest. An
    // empty list still makes one run.
    do {
        m_configurator.clearRequests();
        for (int i = start; i < properties.size() && i < start + maxPerRequest; ++i)
            if (RadioProperty* property = properties.at(i))
                m_configurator.addRequest(alternative ? property->alternative() : property->primary());
        if (!get())
            return false;
        start += maxPerRequest;
    } while (start < properties.size());
    return true;
}

bool RadioProperties::readList(const QList<RadioProperty*>& properties, bool alternative)
{
    // Unlike readAll(), an empty list succeeds without a run.
    if (properties.isEmpty())
        return true;
    return readValues(properties, alternative);
}

bool RadioProperties::readAll()
{
    return readValues(m_properties, false);
}

bool RadioProperties::readAllAlternative()
{
    return readValues(m_properties, true);
}

bool RadioProperties::write(RadioProperty* property)
{
    m_configurator.clearRequests();
    // Checked after clearing, so a refused write leaves no earlier requests behind.
    if (!property || property->isReadOnly())
        return false;
    m_configurator.addRequest(property->primary());
    return set();
}

bool RadioProperties::writeAll()
{
    m_configurator.clearRequests();
    // A value that holds a diagnostic (a type error or the unsupported marker) is not the radio's
    // and is not written back to it.
    for (RadioProperty* property : qAsConst(m_properties))
        if (!property->isReadOnly() && property->primary()->isValid())
            m_configurator.addRequest(property->primary());
    return set();
}

void RadioProperties::removeProperty(RadioProperty* property)
{
    if (!m_properties.removeOne(property))
        return;
    // Requests may still refer to this parameter's values, so they go first.
    m_configurator.clearRequests();
    delete property;
}

QStringList RadioProperties::walk(RadioProperty* property, bool alternative)
{
    m_configurator.clearRequests();
    if (property)
        m_configurator.addRequest(alternative ? property->alternative() : property->primary());
    return m_configurator.walk();
}

