/*
 * Shows a black full-screen window with one text item, which a one-second timer refreshes and a
 * five-second timer moves. Starting attaches the window to the active modal dialog, if there is
 * one, and stopping returns it to its home parent. Input reaches the window's own event filter,
 * which queues the stop. The running flag guards both transitions, so repeated starts and stops
 * have no effect.
 */
#include "gui/screensaverex.h"

#include <QApplication>
#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "gui/diagramalignabletextitem.h"

namespace {

const Qt::WindowFlags SaverFlags = Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

} // namespace

ScreensaverEx::ScreensaverEx(QLocale saverLocale, QWidget* parent)
    : QWidget(parent)
    , locale(saverLocale)
    , homeParent(parent)
{
    // Registering the type lets the argument of saverStopped travel through queued connections.
    qRegisterMetaType<QEvent::Type>();
    // The style sheet below selects the widget by this name.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ScreensaverEx"));
    resize(800, 600);
    setStyleSheet(QStringLiteral("#ScreensaverEx { background-color: #000; border-color: #000; }"));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    view = new QGraphicsView(this);
    view->setObjectName(QStringLiteral("view"));
    view->setFocusPolicy(Qt::NoFocus);
    view->setAcceptDrops(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setFrameShadow(QFrame::Plain);
    view->setLineWidth(0);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setInteractive(false);
    view->setAlignment(Qt::AlignCenter);
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    view->setCacheMode(QGraphicsView::CacheBackground);
    view->setTransformationAnchor(QGraphicsView::NoAnchor);
    view->setOptimizationFlags(QGraphicsView::DontSavePainterState);
    gridLayout->addWidget(view, 0, 0);
    setWindowTitle(QString());

    // Presses are left out: a click or key stops the saver at its release, so the window
    // underneath is not uncovered between the two.
    stopEvents = {QEvent::MouseButtonRelease,         QEvent::MouseButtonDblClick,
                  QEvent::MouseMove,                  QEvent::KeyRelease,
                  QEvent::Wheel,                      QEvent::GraphicsSceneMouseMove,
                  QEvent::GraphicsSceneMouseRelease,  QEvent::GraphicsSceneMouseDoubleClick,
                  QEvent::GraphicsSceneWheel};

    setWindowFlags(SaverFlags);
    view->setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));
    view->setScene(new QGraphicsScene(this));
    view->viewport()->setCursor(Qt::BlankCursor);
    setCursor(Qt::BlankCursor);

    QFont saverFont = font();
    saverFont.setWeight(QFont::Bold);
    QScreen* screen = screenOfParent();
    // A width of exactly 1024, or no screen at all, gets the smaller font.
    saverFont.setPointSize(screen && screen->geometry().width() > 1024 ? 72 : 44);

    textItem = new DiagramAlignableTextItem(QString());
    view->scene()->addItem(textItem);
    textItem->setFont(saverFont);
    textItem->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
    textItem->setDefaultTextColor(QColor(57, 109, 148));
    textItem->setOpacity(0);
    textItem->setAlignment(Qt::AlignCenter);

    timeTimer = new QTimer(this);
    timeTimer->setInterval(1000);
    connect(timeTimer, &QTimer::timeout, this, &ScreensaverEx::timeTimer_timeout);
    moveTimer = new QTimer(this);
    moveTimer->setInterval(5000);
    connect(moveTimer, &QTimer::timeout, this, &ScreensaverEx::moveTimer_timeout);

    // Every mouse event reaches the saver itself, never a child.
    setMouseTracking(true);
    view->setMouseTracking(true);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_NoMousePropagation);
    // The saver filters its own events, so eventFilter sees them before the normal handlers do.
    installEventFilter(this);
}

ScreensaverEx::~ScreensaverEx()
{
    removeEventFilter(this);
    // Deleting the item also takes it out of the scene, so the scene, destroyed later as a child
    // of this widget, does not delete it again.
    delete textItem;
}

QScreen* ScreensaverEx::screenOfParent() const
{
    // A window handle exists only once the native window has been created, hence the check at each
    // step before falling back to the home parent and then the primary screen.
    if (parentWidget() && parentWidget()->window()->windowHandle())
        return parentWidget()->window()->windowHandle()->screen();
    if (homeParent && homeParent->window()->windowHandle())
        return homeParent->window()->windowHandle()->screen();
    return QGuiApplication::primaryScreen();
}

int ScreensaverEx::offsetIn(quint32 random, int range)
{
    // The result lies between 0 and range - 1. A view 1920 wide with a text 600 wide leaves 1320,
    // and a random 5000 gives 5000 % 1320 = 1040. A negative range, from a text larger than the
    // view, gives 0.
    return range > 0 ? int(random % quint32(range)) : 0;
}

// Scene coordinates are view pixels, and a text larger than the view is scaled down to fit
// instead of being cut off at the screen's edge.
void ScreensaverEx::fitText()
{
    view->scene()->setSceneRect(0, 0, view->width(), view->height());
    // boundingRect does not include the item's own scale, so an earlier scaling does not distort
    // this measurement. The tighter axis wins: a text of 2400 x 300 in a view of 1920 x 1080 gets
    // 0.8. Small texts are never enlarged, as the scale starts at 1.
    const QRectF bounds = textItem->boundingRect();
    qreal scale = 1.0;
    if (bounds.width() > view->width())
        scale = qMin(scale, view->width() / bounds.width());
    if (bounds.height() > view->height())
        scale = qMin(scale, view->height() / bounds.height());
    textItem->setScale(scale);
}

QSize ScreensaverEx::textSize() const
{
    const QRectF bounds = textItem->boundingRect();
    return QSize(int(bounds.width() * textItem->scale()), int(bounds.height() * textItem->scale()));
}

void ScreensaverEx::moveTimer_timeout()
{
    // The scale must be current before the size is taken, or the free range would be computed for
    // an outdated text size.
    fitText();
    const quint32 r1 = QRandomGenerator::global()->generate();
    const quint32 r2 = QRandomGenerator::global()->generate();
    const QSize size = textSize();
    const int y = offsetIn(r1, view->height() - size.height());
    const int x = offsetIn(r2, view->width() - size.width());
    textItem->setPos(x, y);
}

void ScreensaverEx::reparentTo(QWidget* target)
{
    // setParent drops the window type and hides the widget. Without setting the flags again the
    // saver would become an ordinary child inside its parent; the caller has to show it again.
    setParent(target);
    setWindowFlags(SaverFlags);
}

bool ScreensaverEx::startSaver()
{
    if (running)
        return false;
    running = true;
    // The text stays invisible until it has been refreshed and placed for the new screen.
    textItem->setOpacity(0);
    QWidget* modal = QApplication::activeModalWidget();
    // An active modal dialog blocks input to other windows but not to its own child windows, so
    // the saver has to become its child to receive the input that stops it.
    if (modal) {
        if (modal != parentWidget())
            reparentTo(modal);
        // The filter reports when the dialog hides. The home parent needs none, because
        // eventFilter ignores its hiding.
        if (modal != homeParent)
            modal->installEventFilter(this);
    } else {
        reparentTo(homeParent);
    }
    // The geometry is set first so that full screen opens on the parent's screen.
    if (QScreen* screen = screenOfParent())
        setGeometry(screen->geometry());
    showFullScreen();
    activateWindow();
    raise();
    // Fills in the current time at once instead of after the timer's first second.
    timeTimer_timeout();
    timeTimer->start();
    moveTimer->start();
    textItem->setOpacity(1.0);
    emit saverStarted();
    return true;
}

bool ScreensaverEx::stopSaver(QEvent::Type eventType)
{
    if (!running)
        return false;
    // Cleared before anything else, so events caused by hiding and reparenting, and stops still
    // queued, find nothing to do.
    running = false;
    timeTimer->stop();
    moveTimer->stop();
    // Makes the first mouse move of the next run a mere reference point again.
    lastMousePos = QPoint();
    textItem->setOpacity(0);
    hide();
    // Must come before reparentTo, after which parentWidget() no longer names the dialog that
    // carries the filter.
    if (parentWidget() && parentWidget() != homeParent)
        parentWidget()->removeEventFilter(this);
    reparentTo(homeParent);
    emit saverStopped(eventType);
    return true;
}

void ScreensaverEx::timeTimer_timeout()
{
    textItem->setHtml(composeHtml(QDateTime::currentDateTime()));
    // setHtml replaces the content together with its block formats, so the alignment is applied
    // again on every refresh.
    textItem->setAlignment(textItem->alignment);
    // A text that grew keeps its place as far as it still fits.
    fitText();
    const QSize size = textSize();
    // If a text at x = 1400 grows to 600 wide in a view of 1920, it moves back to 1320. The inner
    // qMax keeps the upper bound from falling below 0.
    textItem->setPos(qBound(0, int(textItem->pos().x()), qMax(0, view->width() - size.width())),
                     qBound(0, int(textItem->pos().y()), qMax(0, view->height() - size.height())));
}

namespace {

// The stored title as it reads, markup and all; only the line breaks that setText put in break.
QString saverTitleHtml(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("<br>"));
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

}

QString ScreensaverEx::composeHtml(const QDateTime& now) const
{
    const QString clock = locale.toString(now, QStringLiteral("ddd dd.MM.yyyy<br>hh:mm:ss"));
    QString html;
    if (!text.isEmpty())
        html = QStringLiteral("<span style='color:#7d7d7d'>%1</span><br>").arg(saverTitleHtml(text));
    html += clock;
    QString status;
    if (unattended)
        status += QStringLiteral("<br>") + QStringLiteral("<span style='color:#9bbed9'>%1</span>").arg(tr("ОСТАВЛЕНО"));
    // Shares the line of the unattended mark when that is shown, otherwise starts its own.
    if (reserve)
        status += (status.isEmpty() ? QStringLiteral("<br>") : QStringLiteral("  "))
            + QStringLiteral("<span style='color:#9bbed9'>%1</span>").arg(tr("РЕЗЕРВ"));
    // This form of arg fills all three places in one pass, so a percent sign with a digit in the
    // target is not taken for a placeholder.
    if (!forwardTarget.isEmpty())
        status += QStringLiteral("<br>")
            + QStringLiteral("<span style='color:#9bbed9'>%1 %2<br>%3</span>")
                  .arg(tr("ПЕРЕАДРЕСОВАНО"), tr("НА"), forwardTarget.toHtmlEscaped());
    if (maintenance)
        status += QStringLiteral("<br>")
            + QStringLiteral("<span style='color:#c0c0c0'>%1</span>").arg(tr("НА ТЕХОБСЛУЖИВАНИИ"));
    return html + status;
}

void ScreensaverEx::setText(const QString& newText, bool oneLine, bool shorten)
{
    // White space, line breaks included, collapses before the cut, so the 20 characters hold no
    // leading or doubled blanks.
    if (oneLine) {
        text = newText.simplified();
        if (shorten)
            text = text.left(20);
    } else if (shorten) {
        QStringList lines;
        // Here the cut comes before the trim: a line with two leading blanks keeps at most 18
        // visible characters. Empty lines are dropped.
        for (const QString& line : newText.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.left(20).trimmed();
        text = lines.join(QStringLiteral("<br>"));
    } else {
        text = newText;
    }
}

bool ScreensaverEx::eventFilter(QObject* watched, QEvent* event)
{
    // A modal window the saver runs over is closing: its deletion would take the saver with it.
    if (watched != this && event->type() == QEvent::Hide) {
        // Stops at once rather than through the event loop, since the dialog may be deleted before
        // a queued call runs.
        if (running && watched == parentWidget() && watched != homeParent)
            stopSaver(QEvent::Hide);
        return false;
    }
    if (!running || !stopEvents.contains(int(event->type())))
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove) {
        const QPointF global = static_cast<QMouseEvent*>(event)->screenPos();
        const QPoint position = global.toPoint();
        // The first move only records the position, and moves reported at the same place are
        // ignored. After one at (300, 200), another there changes nothing, while (301, 200) stops
        // the saver.
        const bool moved = !lastMousePos.isNull() && position != lastMousePos;
        if (!moved) {
            lastMousePos = position;
            return QWidget::eventFilter(watched, event);
        }
    }
    // Stopping hides and reparents the window: not while its event is being delivered.
    QTimer::singleShot(0, this, [this, type] { stopSaver(type); });
    return QWidget::eventFilter(watched, event);
}

void ScreensaverEx::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void ScreensaverEx::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void ScreensaverEx::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}
