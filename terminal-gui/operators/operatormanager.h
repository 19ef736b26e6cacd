#pragma once

#include <QObject>
#include <QList>
#include <QString>

#include "operators/operatorinfo.h"

// The operators allowed at the position ("opers"), their authentication and who is logged in.
class OperatorManager : public QObject
{
    Q_OBJECT
public:
    explicit OperatorManager(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // -1: nobody logged in.
    int currentId = -1;
    // The operator status report carries the current operator's name.
    bool reportOperator = false;
    // Operators log in at this position ("btLogin" 2 in the toolbar configuration).
    bool authSupport = false;

    // Replaces the list from an "opers" text ("id|name|login|digest|number" records joined by ",").
    int setOperators(const QString& text);
    // The operator whose login matches and whose digest is that of the password; else the empty one.
    OperatorInfo authenticate(const QString& login, const QString& password) const;
    QString currentOperatorName() const;
    bool hasOperator(int id) const;
    bool isKnownOperator(int id) const { return hasOperator(id); }
    const QList<OperatorInfo>& operators() const { return m_operators; }
    OperatorInfo operatorByName(const QString& name) const;

    // Lower-case hex SHA3-224 of the text's UTF-8 bytes: the stored form of a password.
    static QString passwordDigest(const QString& password);

signals:
    void operatorChanged();

private:
    QList<OperatorInfo> m_operators;
};

// The one operator manager of the program; null until the main window creates it.
extern OperatorManager* operatorManager;
