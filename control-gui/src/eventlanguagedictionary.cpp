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

    if (text.contains(QLatin1Char('|'))) {
        const QStringList fields = text.split(QLatin1Char('|'));
        const int event = fields.first().toInt(&isNumber, 10);
        const auto found = m_texts.constFind(event);
        if (!isNumber || found == m_texts.constEnd())
            return text;
        QString result = found.value();
        for (int i = 1; i < fields.size(); ++i)
            result.replace(QLatin1Char('%') + QString::number(i), fields.at(i));
        return result;
    }

    static const QRegularExpression token(QStringLiteral("%(\\d+)%"));
    QStringList groups;
    for (auto it = token.globalMatch(text); it.hasNext();)
        groups << it.next().captured(1);
    QString result = text;
    for (const QString& group : qAsConst(groups))
        result.replace(QLatin1Char('%') + group + QLatin1Char('%'), m_texts.value(group.toInt()));
    return result;
}
