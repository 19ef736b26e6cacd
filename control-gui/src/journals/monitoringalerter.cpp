/*
 * Shows a frameless alarm button that slides in from above the screen edge and out again on a
 * click. showAlarm() labels the button, places the window just out of sight and runs mover
 * forward; on_btOK_clicked() runs the same animation backward, and mover_finished() then hides the
 * window. emergencyShown keeps the rank of what is displayed from showAlarm() until hideEvent()
 * clears it.
 */
#include "monitoringalerter.h"

#include <QGridLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

MonitoringAlerter::MonitoringAlerter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MonitoringAlerter"));
    resize(151, 44);
    setWindowTitle(QString());
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    btOK = new QPushButton(this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    btOK->setFocusPolicy(Qt::NoFocus);
    btOK->setIcon(QIcon(QStringLiteral(":/images/alerter/emergency2.png")));
    btOK->setIconSize(QSize(36, 36));
    btOK->setAutoDefault(false);
    btOK->setFlat(true);
    btOK->setText(tr(" АВАРИЯ"));
    gridLayout->addWidget(btOK, 0, 0);

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    adjustSize();
    // No Qt parent: the destructor deletes it, before the widget it animates is gone.
    mover = new QPropertyAnimation(this, "pos");
    mover->setParent(nullptr);
    mover->setDuration(300);
    mover->setStartValue(QPoint(0, 0));
    mover->setEndValue(QPoint(0, 0));
    mover->setEasingCurve(QEasingCurve::OutBack);
    connect(mover, &QPropertyAnimation::finished, this, &MonitoringAlerter::mover_finished);
    connect(btOK, &QPushButton::clicked, this, &MonitoringAlerter::on_btOK_clicked);
}

MonitoringAlerter::~MonitoringAlerter()
{
    mover->stop();
    delete mover;
}

void MonitoringAlerter::showAlarm(bool emergency)
{
    QString icon;
    if (emergency) {
        emergencyShown = true;
        icon = QStringLiteral("error");
    } else {
        // A fault never replaces a displayed emergency.
        if (emergencyShown)
            return;
        icon = QStringLiteral("warning");
    }
    btOK->setIcon(QIcon(QStringLiteral(":/images/alerter/%1_white.png").arg(icon)));
    btOK->setText(emergency ? tr(" АВАРИЯ") : tr(" НЕИСПРАВНОСТЬ"));
    // A style sheet can select on this property, but Qt applies its rules anew only after
    // unpolish() and polish().
    btOK->setProperty("emerg", emergency);
    btOK->style()->unpolish(btOK);
    btOK->style()->polish(btOK);
    btOK->update();
    // A window already up just changes its label: an emergency after a fault takes over the button
    // without a second slide.
    if (isVisible())
        return;

    QScreen* screen = this->screen();
    const int W = screen ? screen->availableGeometry().width() : 0;
    const int h = btOK->iconSize().width() + 8;
    // On a screen 1600 wide with the 36-pixel icon, h is 44: the window starts at x 400, y -44,
    // 800 wide, and slides to y 0.
    setGeometry(W / 4, -h, W / 2, h);
    setVisible(true);
    mover->stop();
    mover->setStartValue(QPoint(W / 4, -h));
    mover->setEndValue(QPoint(W / 4, 0));
    mover->setDirection(QAbstractAnimation::Forward);
    mover->start();
}

void MonitoringAlerter::on_btOK_clicked()
{
    // From the stopped state a backward start begins at the end value, y 0, and runs up to -h.
    mover->stop();
    mover->setDirection(QAbstractAnimation::Backward);
    mover->start();
}

void MonitoringAlerter::mover_finished()
{
    // The slide in ends here too, and must leave the window visible.
    if (mover->direction() == QAbstractAnimation::Backward)
        hide();
}

void MonitoringAlerter::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}

void MonitoringAlerter::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emergencyShown = false;
}
