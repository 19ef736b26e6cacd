/*
 * Shows a clock that is redrawn from a replaceable time source at each tick of a timer.
 * clockTimer() asks the source for UTC, applies the offset according to the state of the UTC
 * button and fills both labels. It keeps no time of its own, so a changed system clock, offset or
 * source shows at the next tick.
 */
#include "clocktoolbar.h"

#include "appstate.h"
#include "mainwindowtr.h"
#include "textformat.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

ClockToolBar::ClockToolBar(QWidget* parent)
    : QToolBar(parent)
    , lClockDate(new QLabel(this))
    , lClockTime(new QLabel(this))
    , btUTCClock(new QToolButton(this))
    , btSetClock(new QToolButton(this))
    , m_timer(new QTimer(this))
    , m_source([] { return QDateTime::currentDateTimeUtc(); })
{
    // QMainWindow::saveState() identifies a tool bar by its object name, so a renamed bar would
    // lose its saved position.
    setObjectName(QStringLiteral("clockToolBar"));
    setWindowTitle(mainWindowTr("Часы"));
    lClockTime->setText(QStringLiteral("..."));
    lClockDate->setText(QStringLiteral("..."));
    lClockDate->setObjectName(QStringLiteral("lClockDate"));
    lClockTime->setObjectName(QStringLiteral("lClockTime"));
    btUTCClock->setObjectName(QStringLiteral("btUTCClock"));
    btUTCClock->setCheckable(true);
    // Matches the button's unchecked start state; later pictures are set by the toggled signal.
    btUTCClock->setIcon(QIcon(QStringLiteral(":/images/utc2_off.png")));
    btUTCClock->setText(QStringLiteral("UTC"));
    btUTCClock->setAutoRaise(true);
    btUTCClock->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The legend of the button's two pictures.
    const QString offPicture = QStringLiteral("<img src=':/images/utc2_off.png'>");
    const QString onPicture = QStringLiteral("<img src=':/images/utc2_on.png'>");
    btUTCClock->setToolTip(htmlTableOpen() + htmlTableRow({offPicture, mainWindowTr("локальное время")}, 2, true, 0)
                           + htmlTableRow({onPicture, mainWindowTr("время UTC")}, 2, true, 0) + htmlTableClose());
    btSetClock->setObjectName(QStringLiteral("btSetClock"));
    btSetClock->setAutoRaise(true);
    btSetClock->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btSetClock->setIcon(QIcon(QStringLiteral(":/images/config.png")));
    // Shown while the picture is missing.
    btSetClock->setText(mainWindowTr("Время..."));
    btSetClock->setToolTip(mainWindowTr("Изменить системное время"));
    addWidget(lClockTime);
    addSeparator();
    addWidget(lClockDate);
    addWidget(btUTCClock);
    addWidget(btSetClock);
    connect(btUTCClock, &QToolButton::toggled, this, &ClockToolBar::on_UTCClockToggled);
    connect(btSetClock, &QToolButton::clicked, this, &ClockToolBar::setClockClicked);
    connect(m_timer, &QTimer::timeout, this, &ClockToolBar::clockTimer);
    // Replaces the dots at once instead of at the first tick. Ticks far shorter than a second keep
    // the display from skipping one.
    clockTimer();
    m_timer->start(100);
}

// The offset is added before the date is formatted, so the day rolls over too: 22:30:00 UTC with
// an offset of 3 shows 01:30:00 and the next day's date.
void ClockToolBar::clockTimer()
{
    QDateTime t = m_source();
    if (!btUTCClock->isChecked())
        t = t.addSecs(qint64(timeZoneDiffHours) * 3600);
    lClockDate->setText(appLocale.toString(t, QStringLiteral("ddd dd.MM.yyyy")));
    lClockTime->setText(t.toString(QStringLiteral("hh:mm:ss")));
}

// Changes the picture alone; the time follows at the next tick, which reads the button's state. In
// a direct call there is no sender and nothing happens.
void ClockToolBar::on_UTCClockToggled(bool checked)
{
    if (auto* button = qobject_cast<QToolButton*>(sender()))
        button->setIcon(QIcon(QStringLiteral(":/images/utc2_%1.png").arg(checked ? QStringLiteral("on")
                                                                                 : QStringLiteral("off"))));
}
