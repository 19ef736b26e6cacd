#pragma once

#include <QLinearGradient>
#include <QRadialGradient>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

// A two-state slide switch drawn by the program: a knob slides over a track, a green fill
// grows behind it, and each state shows its own text. A left press slides the knob in
// duration ms and reports the new state when the slide ends.
class SwitchButton : public QWidget
{
    Q_OBJECT
public:
    class SwitchBackground;
    class SwitchCircle;

    SwitchButton(QWidget* parent = nullptr, const QString& onText = QString(),
                 const QString& offText = QString(), int style = 1);
    ~SwitchButton() override;

    bool value() const { return m_value; }
    void setValue(bool value);
    void setDuration(int ms) { m_duration = ms; }
    int duration() const { return m_duration; }
    void setSwitchEnabled(bool enabled);
    int cornerRadius() const { return m_radius; }

    // Inner parts, for tests and style checks.
    SwitchBackground* background() const { return m_background; }
    SwitchCircle* circle() const { return m_circle; }
    QLabel* onLabel() const { return m_labelOn; }
    QLabel* offLabel() const { return m_labelOff; }

signals:
    void valueChanged(bool newvalue);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void animation_finished();

private:
    void placeForValue();
    void showLabelsForValue();

    QString m_onText;
    QString m_offText;
    int m_style;
    bool m_value = false;
    int m_duration = 100;
    QColor m_borderColor{120, 120, 120};
    QLinearGradient m_frameGradient;
    QLinearGradient m_trackGradient;
    QLinearGradient m_disabledTrackGradient;
    int m_radius;
    QLabel* m_labelOff;
    SwitchBackground* m_background;
    QLabel* m_labelOn;
    SwitchCircle* m_circle;
    bool m_enabled = true;
    QPropertyAnimation* m_circleAnimation;
    QPropertyAnimation* m_backgroundAnimation;
};

// The green fill behind the knob.
class SwitchButton::SwitchBackground : public QWidget
{
public:
    SwitchBackground(QWidget* parent, bool square);
    void setEnabledLook(bool on) { m_enabledLook = on; update(); }
    bool isSquare() const { return m_square; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_square;
    int m_radius;
    bool m_enabledLook = true;
    QLinearGradient m_green;
    QLinearGradient m_grey;
};

// The knob.
class SwitchButton::SwitchCircle : public QWidget
{
public:
    SwitchCircle(QWidget* parent, bool square);
    void setEnabledLook(bool on) { m_enabledLook = on; update(); }
    bool isSquare() const { return m_square; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_square;
    QColor m_borderColor{120, 120, 120};
    bool m_enabledLook = true;
    QRadialGradient m_radial;
    QLinearGradient m_enabled;
    QLinearGradient m_disabled;
};
