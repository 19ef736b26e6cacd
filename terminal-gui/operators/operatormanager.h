#pragma once

#include <QObject>
#include <QList>
#include <QString>

#include "operators/operatorinfo.h"

// The operators of the position: whether operators log in, and who is logged in now.
class OperatorManager : public QObject
{
    Q_OBJECT
public:
    explicit OperatorManager(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    bool loginEnabled = false;
    // The "opers" list of the configuration.
    QList<OperatorInfo> operators;
    // Below 1: nobody logged in.
    int currentOperator = 0;
    QString currentOperatorName;

signals:
    void operatorChanged(int operatorId);
};

// The one operator manager of the program; null until the main window creates it.
extern OperatorManager* operatorManager;
