#include "cnorggwproperties.h"

#include "log/onepassargs.h"

#include "appstate.h"
#include "csnmpvalue.h"

#include <QCoreApplication>

#include <algorithm>

QString gwText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

CNORGGWProperty::CNORGGWProperty(QObject* parent, CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                                 const QString& help, bool readOnly)
    : QObject(parent), m_primary(primary), m_alternative(alternative), m_name(name), m_help(help), m_readOnly(readOnly)
{
}

CNORGGWProperty::~CNORGGWProperty()
{
    if (m_alternative != m_primary)
        delete m_alternative;
    delete m_primary;
}

CNORGGWProperties::CNORGGWProperties(const QString& address, const QString& configBranch, const QString& stateBranch,
                                     QObject* parent)
    : QObject(parent), m_configBranch(configBranch), m_stateBranch(stateBranch)
{
    m_configurator.setAddress(address);
    // Writes go with the community of the device family the block belongs to.
    if (configBranch.startsWith(QLatin1String(".1.3.6.1.4.1.48468.")))
        m_configurator.setFamily(SnmpDeviceFamily::EcGateway);
}

CNORGGWProperties::~CNORGGWProperties()
{
    qDeleteAll(m_properties);
}

CNORGGWProperty* CNORGGWProperties::property(int index) const
{
    return index >= 0 && index < m_properties.size() ? m_properties.at(index) : nullptr;
}

void CNORGGWProperties::addProperty(CNORGGWProperty* property)
{
    if (property && !m_properties.contains(property))
        m_properties.append(property);
}

CNORGGWProperty* CNORGGWProperties::addValueProperty(const QString& primaryOid, const QString& alternativeOid, int type,
                                                     const QString& name, const QString& help)
{
    auto* primary = new CSNMPValue(primaryOid, type);
    CSNMPValue* alternative = primaryOid == alternativeOid ? primary : new CSNMPValue(alternativeOid, type);
    auto* property = new CNORGGWProperty(this, primary, alternative, name, help);
    addProperty(property);
    return property;
}

void CNORGGWProperties::addRecordColumns(const SnmpRecordColumn* columns, int count, int row)
{
    const QString pattern = QStringLiteral("%1.1.%2.%3");
    for (int i = 0; i < count; ++i) {
        const SnmpRecordColumn& c = columns[i];
        const QString name = QString::fromUtf8(c.name);
        addValueProperty(OnePass(pattern, m_configBranch, c.column, row),
                         OnePass(pattern, m_stateBranch, c.column, row), c.type, name, name);
    }
}

void CNORGGWProperties::addSpecs(const GwPropertySpec* specs, int count, const QString& oidTemplate, int row)
{
    for (int i = 0; i < count; ++i) {
        const GwPropertySpec& s = specs[i];
        bool present = true;
        switch (s.condition) {
        case GwAlways:
            break;
        case GwMinor:
            present = norgGwShowMinor;
            break;
        case GwGgs:
            present = norgGwShowGgs;
            break;
        case GwGgsV1:
            present = norgGwShowGgs && gatewayVersion == 1;
            break;
        case GwPatternLI:
            present = norgGwShowPatternLIv1;
            break;
        case GwDiruMinor:
            present = diRuShowMinor;
            break;
        }
        if (!present)
            continue;
        QString primary = OnePass(oidTemplate, m_configBranch, s.number);
        QString alternative = OnePass(oidTemplate, m_stateBranch, s.number);
        if (row >= 0) {
            primary = primary.arg(row);
            alternative = alternative.arg(row);
        }
        QString help = QLatin1String(s.kind) + gwText(s.help);
        if (s.choices)
            help += QString(40, QLatin1Char('\n')) + gwText(s.choices);
        if (s.tail)
            help = expandRangeHelp(help + QLatin1String(s.tail));
        addValueProperty(primary, alternative, s.type, gwText(s.name), help);
    }
}

bool CNORGGWProperties::write(CNORGGWProperty* property)
{
    m_configurator.clearRequests();
    if (!property || property->isReadOnly())
        return false;
    m_configurator.addRequest(property->primary());
    return m_configurator.set();
}

bool CNORGGWProperties::read(CNORGGWProperty* property, bool alternative)
{
    m_configurator.clearRequests();
    if (property)
        m_configurator.addRequest(alternative ? property->alternative() : property->primary());
    return m_configurator.get();
}

bool CNORGGWProperties::readValues(const QList<CNORGGWProperty*>& properties, bool alternative)
{
    m_configurator.clearRequests();
    for (CNORGGWProperty* property : properties)
        if (property)
            m_configurator.addRequest(alternative ? property->alternative() : property->primary());
    return m_configurator.get();
}

bool CNORGGWProperties::readList(const QList<CNORGGWProperty*>& properties, bool alternative)
{
    if (properties.isEmpty())
        return true;
    return readValues(properties, alternative);
}

bool CNORGGWProperties::readAll()
{
    return readValues(m_properties, false);
}

bool CNORGGWProperties::readAllAlternative()
{
    return readValues(m_properties, true);
}

// A value that holds a diagnostic ("<не поддерживается>", a failed type check) is left out, so
// that one variable the gateway lacks does not block writing the group's others.
bool CNORGGWProperties::writeAll()
{
    m_configurator.clearRequests();
    for (CNORGGWProperty* property : qAsConst(m_properties))
        if (!property->isReadOnly() && property->primary()->isValid())
            m_configurator.addRequest(property->primary());
    return m_configurator.set();
}

void CNORGGWProperties::sortByName()
{
    std::sort(m_properties.begin(), m_properties.end(),
              [](const CNORGGWProperty* a, const CNORGGWProperty* b) { return a->name() < b->name(); });
}

QString expandRangeHelp(const QString& help)
{
    const int bar = help.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return help;
    const QStringList fields = help.mid(bar + 1).split(QLatin1Char('|'));
    if (fields.size() < 2)
        return help;
    bool okLow = false;
    bool okHigh = false;
    const int low = fields.at(0).toInt(&okLow, 10);
    const int high = fields.at(1).toInt(&okHigh, 10);
    if (!okLow || !okHigh)
        return help;
    QString out = help.left(bar);
    for (int v = high; v >= low; --v)
        out += QStringLiteral("%1 - %1\n").arg(v);
    return out;
}
