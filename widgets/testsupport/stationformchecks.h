#ifndef STATIONFORMCHECKS_H
#define STATIONFORMCHECKS_H

// Checks of the radio station widgets that their form tables cannot name, shared by the three
// station libraries' form tests. They use the QtTest macros: call them through PLUGIN_CHECK
// (pluginchecks.h) or as a test function's last statement.

#include <QFont>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <initializer_list>

#include "testsupport/formtable.h"

namespace StationFormChecks {

// A sub-button built on its own, named by its class in the table.
template <class Button>
void addButtonForm(FormTable::Forms &forms)
{
    forms.add(Button::staticMetaObject.className(), [] { return new Button(nullptr); });
}

// The hold bar: hidden, without text, from 0 to the step count, transparent for the pointer.
inline void checkHoldBar(QWidget *button, int steps)
{
    QVERIFY(button);
    const QList<QProgressBar *> bars = button->findChildren<QProgressBar *>();
    QCOMPARE(bars.size(), 1);
    QProgressBar *bar = bars.first();
    QVERIFY(bar->isHidden());
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), steps);
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The voice indication's stop timer: one single-shot child of 3000 ms, idle.
inline void checkVoiceStopTimer(QWidget *button)
{
    QVERIFY(button);
    QList<QTimer *> stop;
    for (QTimer *timer : button->findChildren<QTimer *>())
        if (timer->interval() == 3000)
            stop << timer;
    QCOMPARE(stop.size(), 1);
    QVERIFY(stop.first()->isSingleShot());
    QVERIFY(!stop.first()->isActive());
}

// The class's own properties: as many as its table has, none of those it leaves out.
inline void checkOwnProperties(const QMetaObject &meta, int count, std::initializer_list<const char *> absent)
{
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), count);
    for (const char *name : absent)
        QVERIFY2(meta.indexOfProperty(name) < 0, name);
}

// A font given to the station goes to its sub-buttons, to the SELCAL one 4 units smaller, in
// pixels or points as the font is given; and back.
template <class Station>
void checkSubButtonFonts()
{
    Station station;
    for (int round = 0; round < 2; ++round) {
        QFont pixels = station.font();
        pixels.setPixelSize(20 + round);
        station.setFont(pixels);
        QCOMPARE(station.mainButton()->font().pixelSize(), 20 + round);
        QCOMPARE(station.rxButton()->font().pixelSize(), 20 + round);
        QCOMPARE(station.selcalButton()->font().pixelSize(), 16 + round);
        QFont points = station.font();
        points.setPointSize(14 + round);
        station.setFont(points);
        QCOMPARE(station.txButton()->font().pointSize(), 14 + round);
        QCOMPARE(station.selcalButton()->font().pointSize(), 10 + round);
    }
}

} // namespace StationFormChecks

#endif
