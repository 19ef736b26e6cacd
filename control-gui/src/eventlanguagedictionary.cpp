#include "eventlanguagedictionary.h"

#include "zurvdatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>

EventLanguageDictionary::EventLanguageDictionary(ZURVDatabase* database)
    : m_database(database)
{
    reload();
}

void EventLanguageDictionary::reload()
{
    m_texts.clear();
    if (!m_database)
        return;
    std::unique_ptr<QSqlQuery> query(m_database->dbQuery(QStringLiteral(
        "select lang.id_event, lang.status_text from tb_snmp_event_language lang join db_options opt "
        "on (opt.option_name = 'LANGUAGE' and opt.str_value = lang.lang)")));
    if (!query)
        return;
    while (query->next()) {
        if (query->value(0).isNull())
            continue;
        m_texts.insert(query->value(0).toInt(), query->value(1).toString());
    }
}

QString EventLanguageDictionary::translate(const QString& text) const
{
    bool isNumber = false;
    const int id = text.toInt(&isNumber, 10);
    if (isNumber)
        return m_texts.value(id, text);

    // An action record: a known code and its fields. Writers put no "|" inside a field (it
    // becomes a blank there), so field n is the n-th piece. A text with "|" that is no record,
    // such as a collector notice naming a file with a "|", takes the token form below.
    const QStringList fields = text.contains(QLatin1Char('|')) ? text.split(QLatin1Char('|')) : QStringList();
    const auto found = fields.isEmpty() ? m_texts.constEnd() : m_texts.constFind(fields.first().toInt(&isNumber, 10));
    if (!fields.isEmpty() && isNumber && found != m_texts.constEnd()) {
        // One pass over the event text: a field is never read again, so a "%2" that a peer sent
        // in field 1 stays as sent. A placeholder is "%" and one digit, as the replacement of
        // %1, %2, ... in turn finds them (%10 reads field 1 and then 0).
        const QString& pattern = found.value();
        QString result;
        result.reserve(pattern.size());
        for (int i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern.at(i);
            const ushort next = i + 1 < pattern.size() ? pattern.at(i + 1).unicode() : 0;
            const int digit = c == QLatin1Char('%') && next >= '1' && next <= '9' ? next - '0' : -1;
            if (digit >= 1 && digit < fields.size()) {
                result += fields.at(digit);
                ++i;
            } else {
                result += c;
            }
        }
        return result;
    }

    // The tokens' numbers in the order they stand; each in turn replaces every occurrence of its
    // token in the text built so far, so an event text that names a later token is expanded too.
    // With event texts naming their own tokens the text may double at every turn: past
    // MaxTranslatedLength characters the expansion stops there and the remaining tokens stay.
    static const QRegularExpression token(QStringLiteral("%(\\d+)%"));
    QStringList groups;
    for (auto it = token.globalMatch(text); it.hasNext();)
        groups << it.next().captured(1);
    QString result = text;
    for (const QString& group : groups) {
        const QString needle = QLatin1Char('%') + group + QLatin1Char('%');
        const int count = result.count(needle);
        if (count == 0)
            continue;
        bool known = false;
        const int event = group.toInt(&known, 10);
        const QString replacement = known ? m_texts.value(event) : QString();
        const qint64 grown = result.size() + qint64(count) * (replacement.size() - needle.size());
        if (replacement.size() > needle.size() && grown > MaxTranslatedLength) {
            if (m_cutTranslations++ % 1000 == 0)
                qWarning("Event text of %d characters not expanded further at token %s: it would grow to %lld "
                         "characters (%llu such texts)",
                         int(result.size()), qPrintable(needle), grown, m_cutTranslations);
            break;
        }
        result.replace(needle, replacement);
    }
    return result;
}
