#pragma once

#include <QPoint>
#include <QRect>
#include <QUiLoader>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

// The small always-on-top picture that stands in for the minimised broadcaster: dragged within
// the screen, a double click brings the window back, it pulses while broadcasts run.
class DropZone : public QWidget
{
    Q_OBJECT
public:
    explicit DropZone(QWidget* parent = nullptr);
    ~DropZone() override;

    void startBlink();
    void stopBlink();
    bool isBlinking() const;

signals:
    void windowMoved();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* lImage = nullptr;
    QPoint pressOffset;
    QRect screenArea;
    bool dragging = false;
    QPropertyAnimation* opacityAnimation = nullptr;
};

// Builds the broadcast panels from their form file; "ClickableLabel" is made here.
class BLoader : public QUiLoader
{
    Q_OBJECT
public:
    using QUiLoader::QUiLoader;
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = QString()) override;
};
