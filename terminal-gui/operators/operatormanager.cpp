/*
 * Keeps the operators parsed from one text and answers lookups by login, id or name with a linear
 * search. setOperators replaces the list, and the other lookups read it. Nothing here changes
 * currentId, so a reloaded list may no longer contain the current operator, whose name then comes
 * back empty.
 */
#include "operators/operatormanager.h"

#include <QCryptographicHash>
#include <QStringList>

OperatorManager* operatorManager = nullptr;

int OperatorManager::setOperators(const QString& text)
{
    // The old list goes first, so a text without usable records leaves no operators. A record with
    // fewer than five fields or a non-numeric id is skipped, while a non-numeric number field
    // becomes 0.
    m_operators.clear();
    for (const QString& record : text.split(QLatin1Char(','))) {
        const QStringList fields = record.split(QLatin1Char('|'));
        if (fields.size() < 5)
            continue;
        bool ok = false;
        OperatorInfo info;
        info.id = fields.at(0).toInt(&ok);
        if (!ok)
            continue;
        info.name = fields.at(1);
        info.login = fields.at(2);
        info.digest = fields.at(3);
        info.number = fields.at(4).toInt();
        m_operators.append(info);
    }
    return m_operators.size();
}

QString OperatorManager::passwordDigest(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha3_224).toHex());
}

OperatorInfo OperatorManager::authenticate(const QString& login, const QString& password) const
{
    QString digest;
    for (const OperatorInfo& info : m_operators) {
        if (info.login != login)
            continue;
        // Hashed at the first matching login and reused. A wrong digest doesn't end the search, so
        // a second record with the same login gets its turn.
        if (digest.isEmpty())
            digest = passwordDigest(password);
        if (info.digest == digest)
            return info;
    }
    return OperatorInfo();
}

QString OperatorManager::currentOperatorName() const
{
    // -1 is nobody, even where a record of the list carries that id.
    if (currentId == -1)
        return QString();
    for (const OperatorInfo& info : m_operators)
        if (info.id == currentId)
            return info.name;
    return QString();
}

bool OperatorManager::hasOperator(int id) const
{
    for (const OperatorInfo& info : m_operators)
        if (info.id == id)
            return true;
    return false;
}

OperatorInfo OperatorManager::operatorByName(const QString& name) const
{
    for (const OperatorInfo& info : m_operators)
        if (info.name == name)
            return info;
    return OperatorInfo();
}
