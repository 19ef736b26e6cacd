#pragma once

#include <QAbstractButton>
#include <QMetaMethod>
#include <QStringList>

namespace TestSupport {

// What is wrong with the private slots of a radio sub-button's press handling: each must exist
// and be private. Empty when all holds.
inline QString PrivateSlotsWrong(const QObject *button, const QList<const char *> &names)
{
    const QMetaObject *meta = button->metaObject();
    QStringList wrong;
    for (const char *slot : names) {
        const int index = meta->indexOfSlot(slot);
        if (index < 0)
            wrong << QStringLiteral("%1 is no slot of %2").arg(QLatin1String(slot), QLatin1String(meta->className()));
        else if (meta->method(index).access() != QMetaMethod::Private)
            wrong << QStringLiteral("%1 of %2 is not private").arg(QLatin1String(slot), QLatin1String(meta->className()));
    }
    return wrong.join(QStringLiteral("; "));
}

// The same for a hold-to-activate sub-button (ready to count its steps), and that its slots are
// its press handling: int_clicked() while down is a step of the bar, int_released() once up ends
// the press and empties it.
template <class Button>
QString HoldSlotsWrong(Button *button)
{
    const QString wrong = PrivateSlotsWrong(button, {"int_clicked()", "int_released()"});
    if (!wrong.isEmpty())
        return wrong;
    button->setDown(true);
    QMetaObject::invokeMethod(button, "int_clicked");
    if (button->holdSteps() != 1)
        return QStringLiteral("int_clicked() while down made %1 steps, not 1").arg(button->holdSteps());
    button->setDown(false);
    QMetaObject::invokeMethod(button, "int_released");
    if (button->holdSteps() != 0)
        return QStringLiteral("int_released() left %1 steps").arg(button->holdSteps());
    return QString();
}

// The same for each role of a station family, on a new sub-button of the role's class.
template <class Button>
QString TxSlotsWrong()
{
    Button button;
    button.setHoldToActivate(true);
    return HoldSlotsWrong(&button);
}

template <class Button>
QString PowerSlotsWrong()
{
    Button button;
    return HoldSlotsWrong(&button);
}

template <class Button>
QString BssSlotsWrong()
{
    Button button;
    button.setBssSupportPrio(true);
    return HoldSlotsWrong(&button);
}

// Selective calling: int_clicked() alone, which reports a click of a pressable button.
template <class Button>
QString SelcalSlotsWrong()
{
    Button button;
    const QString wrong = PrivateSlotsWrong(&button, {"int_clicked()"});
    if (!wrong.isEmpty())
        return wrong;
    int clicks = 0;
    QObject::connect(&button, &Button::selcalClicked, [&clicks] { ++clicks; });
    button.pressable = true;
    QMetaObject::invokeMethod(&button, "int_clicked");
    return clicks == 1 ? QString()
                       : QStringLiteral("int_clicked() of a pressable button emitted selcalClicked() %1 times").arg(clicks);
}

} // namespace TestSupport
