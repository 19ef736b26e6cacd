#include "dialer/dialoghelpers.h"

#include <QDateTime>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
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

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const char* icon, int iconSize)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    if (icon) {
        b->setIcon(QIcon(QLatin1String(icon)));
        b->setIconSize(QSize(iconSize, iconSize));
    }
    return b;
}
