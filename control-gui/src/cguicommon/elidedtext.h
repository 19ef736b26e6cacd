#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// A text in a widget narrower than it may be (a label or a button of a fixed-width panel): the
// widget shows as much as its width holds, ending in "…" when that is less than the whole, and
// the whole text is its tool tip. Shown again whenever the widget's size, font or style changes.
// A label takes the width its layout leaves (its text no longer widens it).
class ElidedText : public QObject
{
public:
    // For a QLabel or a QAbstractButton; other widgets are left as they are.
    static void set(QWidget* widget, const QString& text);
    // The whole text last set; empty for a widget never set.
    static QString fullText(const QWidget* widget);

private:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
    static void show(QWidget* widget);
};
