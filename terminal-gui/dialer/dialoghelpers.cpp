#include "dialer/dialoghelpers.h"

#include <QDateTime>
#include <QLineEdit>
#include <QObject>
#include <QVariant>

void markLastAction(QObject* object, bool reset)
{
    if (!object)
        return;
    if (reset)
        object->setProperty("lastactiontime", 0);
    else
        object->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

bool digitKey(const QObject* object, int* digit)
{
    bool ok = false;
    const int d = object->objectName().mid(2).toInt(&ok);
    if (ok && digit)
        *digit = d;
    return ok;
}

void setUpNumberField(QLineEdit* field)
{
    field->setReadOnly(true);
    field->setMouseTracking(false);
    field->setFocusPolicy(Qt::NoFocus);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAcceptDrops(false);
}
