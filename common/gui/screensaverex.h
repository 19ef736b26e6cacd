#pragma once

#include <QEvent>
#include <QLocale>
#include <QPoint>
#include <QSet>
#include <QWidget>

class QDateTime;
class QGraphicsView;
class QGridLayout;
class QTimer;
class DiagramAlignableTextItem;

// Full-screen saver of an idle position: date, time, title and standing states in one text
// block that jumps to a random place every five seconds. The first touch, key or wheel stops it.
class ScreensaverEx : public QWidget
{
    Q_OBJECT
public:
    ScreensaverEx(QLocale locale, QWidget* parent = nullptr);
    ~ScreensaverEx() override;

    bool startSaver();
    bool stopSaver(QEvent::Type eventType);
    void setText(const QString& text, bool oneLine, bool shorten);
    const QString& shownText() const { return text; }
    bool isRunning() const { return running; }
    DiagramAlignableTextItem* item() const { return textItem; }
    QGraphicsView* graphicsView() const { return view; }
    // The text block's HTML for a moment: title, clock and standing states.
    QString composeHtml(const QDateTime& now) const;
    QString title() const { return text; }
    // Offset along one axis: a random value in the free range, 0 when the text fills it.
    static int offsetIn(quint32 random, int range);

    // Set by the owner; they show at the next refresh.
    bool unattended = false;
    QString forwardTarget;
    bool reserve = false;
    bool maintenance = false;

signals:
    void logMsg(QString msg);
    void saverStarted();
    void saverStopped(QEvent::Type eventType);

private slots:
    void timeTimer_timeout();
    void moveTimer_timeout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reparentTo(QWidget* target);
    void fitText();
    QSize textSize() const;
    QScreen* screenOfParent() const;

    QGridLayout* gridLayout = nullptr;
    QGraphicsView* view = nullptr;
    DiagramAlignableTextItem* textItem = nullptr;
    QLocale locale;
    QWidget* homeParent = nullptr;
    QSet<int> stopEvents;
    bool running = false;
    QPoint lastMousePos; // last rounded screen position of a move while running; (0, 0): none
    QString text;
    QTimer* timeTimer = nullptr;
    QTimer* moveTimer = nullptr;
};
