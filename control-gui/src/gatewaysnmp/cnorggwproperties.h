#pragma once

#include "csnmpconfigurator.h"

#include <QList>

#include <cstddef>
#include <QObject>
#include <QString>

class CSNMPValue;

// One gateway parameter: display name, help text (optionally led by an editor-kind prefix,
// a digit and "~") and its value in the configuration branch (primary) and the state branch
// (alternative); both are one object when the group's branches are equal.
class CNORGGWProperty : public QObject
{
    Q_OBJECT
public:
    CNORGGWProperty(QObject* parent, CSNMPValue* primary, CSNMPValue* alternative, const QString& name,
                    const QString& help, bool readOnly = false);
    ~CNORGGWProperty() override;

    CSNMPValue* primary() const { return m_primary; }
    CSNMPValue* alternative() const { return m_alternative; }
    QString name() const { return m_name; }
    QString help() const { return m_help; }
    bool isReadOnly() const { return m_readOnly; }

private:
    CSNMPValue* m_primary;
    CSNMPValue* m_alternative;
    QString m_name;
    QString m_help;
    bool m_readOnly;
};

// One row of a table: column number in the identifier "<branch>.1.<column>.<row>", type code
// and a name that is display name and help text at once (never translated).
struct SnmpRecordColumn
{
    int column;
    int type;
    const char* name;
};

// When a property of a group table exists: always, or only with a feature setting of the
// main configuration ("NORGGW" ShowMinor/ShowGgs/ShowPatternLIv1, "DIRU" ShowMinor).
enum GwCondition { GwAlways, GwMinor, GwGgs, GwGgsV1, GwPatternLI, GwDiruMinor };

// One property of a group: the number filled into the group's identifier template, type code,
// condition, editor-kind prefix, translatable name and help text. A composed help puts 40 line
// breaks and the translatable choice lines after the prose, so that the tooltip shows the prose
// only; a tail (untranslated, "\n\n|lo|hi") is expanded into choice lines.
struct GwPropertySpec
{
    int number;
    int type;
    GwCondition condition;
    const char* kind;
    const char* name;
    const char* help;
    const char* choices = nullptr;
    const char* tail = nullptr;
};

// A group of properties of one MIB block (a scalar block or one table row) with its own
// configurator; every operation is one tool run.
class CNORGGWProperties : public QObject
{
    Q_OBJECT
public:
    CNORGGWProperties(const QString& address, const QString& configBranch, const QString& stateBranch,
                      QObject* parent);
    ~CNORGGWProperties() override;

    int count() const { return m_properties.size(); }
    CNORGGWProperty* property(int index) const;
    void addProperty(CNORGGWProperty* property);

    bool write(CNORGGWProperty* property);
    bool read(CNORGGWProperty* property, bool alternative);
    bool readList(const QList<CNORGGWProperty*>& properties, bool alternative);
    bool readAll();
    bool readAllAlternative();
    // Writes every writable property whose value is valid; diagnostics are left out.
    bool writeAll();
    void sortByName();

    QString configBranch() const { return m_configBranch; }
    QString stateBranch() const { return m_stateBranch; }
    CSNMPConfigurator& configurator() { return m_configurator; }
    QString errorText() const { return m_configurator.errorText(); }

protected:
    // Makes the values (one when the identifiers are equal) and appends the property.
    CNORGGWProperty* addValueProperty(const QString& primaryOid, const QString& alternativeOid, int type,
                                      const QString& name, const QString& help);
    // Appends the described properties whose condition holds; the template gets the branch, the
    // entry's number and (when given, >= 0) the row.
    void addSpecs(const GwPropertySpec* specs, int count, const QString& oidTemplate, int row = -1);
    template <size_t N>
    void addSpecs(const GwPropertySpec (&specs)[N], const QString& oidTemplate, int row = -1)
    {
        addSpecs(specs, int(N), oidTemplate, row);
    }
    // Appends the columns of table row `row` in the given order.
    void addRecordColumns(const SnmpRecordColumn* columns, int count, int row);
    template <size_t N>
    void addRecordColumns(const SnmpRecordColumn (&columns)[N], int row)
    {
        addRecordColumns(columns, int(N), row);
    }

private:
    bool readValues(const QList<CNORGGWProperty*>& properties, bool alternative);

    QString m_configBranch;
    QString m_stateBranch;
    QList<CNORGGWProperty*> m_properties;
    CSNMPConfigurator m_configurator;
};

// Turns a range suffix "|lo|hi" into choice lines "v - v\n" from hi down to lo.
QString expandRangeHelp(const QString& help);

// Holder of the N rows of one table; owns them although their Qt parent is the holder's parent.
template <class Record, int N>
struct OwnedRecords
{
    static constexpr int size = N;
    Record* rows[N] = {};

    OwnedRecords() = default;
    OwnedRecords(const OwnedRecords&) = delete;
    OwnedRecords& operator=(const OwnedRecords&) = delete;
    ~OwnedRecords()
    {
        for (Record*& row : rows) {
            delete row;
            row = nullptr;
        }
    }
    // Null for a row outside 0..N-1.
    Record* at(int row) const { return row >= 0 && row < N ? rows[row] : nullptr; }
    Record* operator[](int row) const { return at(row); }
};

// Fills the rows of a table holder in order; each row takes the holder's parent as Qt parent.
template <class Holder, class Make>
void fillTableRecords(Holder* holder, Make make)
{
    for (int row = 0; row < holder->records.size; ++row)
        holder->records.rows[row] = make(row);
}

// Defines the constructor of a holder whose records take (address, row, parent).
#define GW_TABLE_HOLDER(Holder, Record)                                                                             \
    Holder::Holder(const QString& address, QObject* parent) : QObject(parent)                                        \
    {                                                                                                                \
        fillTableRecords(this, [&](int row) { return new Record(address, row, parent); });                         \
    }

// Translates a group text of the context "QObject".
QString gwText(const char* text);
