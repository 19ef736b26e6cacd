/*
 * Shows a small picture window that can be dragged, double-clicked and made to pulse, and supplies
 * the loader for panel forms. A press records where the window was caught, moves keep it within
 * the primary screen, and the release announces the new position. The pulse is one opacity
 * animation that swaps its ends and restarts each time it finishes. Hiding the window ends the
 * pulse, so it must be started again after the next show.
 */
#include "dropzone.h"

#include "gui/clickablelabel.h"

#include <QBitmap>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>

DropZone::DropZone(QWidget* parent)
    : QWidget(parent, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DropZone"));
    resize(64, 64);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Selected by class, not by the name "DropZone": the broadcaster renames its drop zone
    // "MiniFace", and a rule under the default name would reach nothing there.
    setStyleSheet(QStringLiteral("DropZone {\n background-color: transparent;\n}"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    lImage = new QLabel(this);
    lImage->setObjectName(QStringLiteral("lImage"));
    lImage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    lImage->setTextFormat(Qt::PlainText);
    QPixmap picture(QStringLiteral(":/images/broadcast2.png"));
    // A missing image is replaced by the style's volume icon, so the window is never empty.
    if (picture.isNull())
        picture = style()->standardIcon(QStyle::SP_MediaVolume).pixmap(48, 48);
    lImage->setPixmap(picture);
    lImage->setAlignment(Qt::AlignCenter);
    lImage->setTextInteractionFlags(Qt::NoTextInteraction);
    grid->addWidget(lImage, 0, 0);

    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(64, 64);
    // The label covers the whole window; without this it would be the target of the mouse events
    // that drive the dragging.
    lImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::SizeAllCursor);

    opacityAnimation = new QPropertyAnimation(this, "windowOpacity");
    opacityAnimation->setDuration(2000);
    opacityAnimation->setStartValue(0.1f);
    opacityAnimation->setEndValue(1.0f);
    opacityAnimation->setEasingCurve(QEasingCurve::OutSine);
    // One pass goes from 0.1 to 1.0, the next from 1.0 to 0.1, and so on. A stop in mid-pass does
    // not emit finished, so stopBlink really ends the cycle.
    connect(opacityAnimation, &QPropertyAnimation::finished, this, [this] {
        const QVariant start = opacityAnimation->startValue().toDouble();
        opacityAnimation->setStartValue(opacityAnimation->endValue());
        opacityAnimation->setEndValue(start);
        opacityAnimation->start();
    });
    stopBlink();
}

DropZone::~DropZone()
{
    delete opacityAnimation;
}

void DropZone::startBlink()
{
    if (isBlinking())
        return;
    // The range is set again because an earlier pulse may have been stopped while its ends were
    // swapped.
    opacityAnimation->setStartValue(0.1f);
    opacityAnimation->setEndValue(1.0f);
    opacityAnimation->start();
}

void DropZone::stopBlink()
{
    opacityAnimation->stop();
    // A stopped animation leaves the opacity where it was, which could be almost transparent.
    setWindowOpacity(1.0);
}

bool DropZone::isBlinking() const
{
    return opacityAnimation->state() == QAbstractAnimation::Running;
}

void DropZone::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging = true;
    // The distance from the window's corner to the cursor; keeping it constant stops the window
    // from jumping to the cursor.
    pressOffset = event->globalPos() - frameGeometry().topLeft();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenArea = screen->availableGeometry();
    event->accept();
}

void DropZone::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    QPoint pos = event->globalPos() - pressOffset;
    // QRect::right() is the last pixel inside: for a screen from 0 to 1919 and a width of 64, x
    // ends at 1855.
    pos.setX(qMin(qMax(pos.x(), screenArea.left()), screenArea.right() - width()));
    pos.setY(qMin(qMax(pos.y(), screenArea.top()), screenArea.bottom() - height()));
    move(pos);
    event->accept();
}

void DropZone::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    dragging = false;
    // Sent for each left-button release that ends a press, even if the window did not move.
    emit windowMoved();
    event->accept();
}

void DropZone::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void DropZone::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QPixmap pixmap = lImage->pixmap() ? *lImage->pixmap() : QPixmap();
    // Cuts the window to the opaque part of the picture; a picture without a mask leaves it
    // rectangular.
    if (!pixmap.isNull() && !pixmap.mask().isNull())
        setMask(pixmap.mask());
}

void DropZone::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopBlink();
}

QWidget* BLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    // The stock loader does not know this class, so it is created here and must be given its
    // object name by hand.
    if (className == QLatin1String("ClickableLabel")) {
        auto* label = new ClickableLabel(parent);
        label->setObjectName(name);
        return label;
    }
    return QUiLoader::createWidget(className, parent, name);
}
