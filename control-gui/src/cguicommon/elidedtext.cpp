#include "elidedtext.h"

#include "gui/plaintooltip.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

namespace {
const char FullTextProperty[] = "elidedFullText";
} // namespace

void ElidedText::set(QWidget* widget, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label && !qobject_cast<QAbstractButton*>(widget))
        return;
    if (!widget->property(FullTextProperty).isValid()) {
        widget->installEventFilter(new ElidedText(widget));
        // It takes the width its layout leaves: a label no narrower than its text would run
        // past a fixed-width panel.
        if (label) {
            label->setSizePolicy(QSizePolicy::Expanding, label->sizePolicy().verticalPolicy());
            label->setMinimumWidth(1);
        }
    }
    widget->setProperty(FullTextProperty, text);
    widget->setToolTip(text.isEmpty() ? QString() : plainToolTip(text));
    show(widget);
}

QString ElidedText::fullText(const QWidget* widget)
{
    return widget->property(FullTextProperty).toString();
}

bool ElidedText::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        show(static_cast<QWidget*>(watched));
    return false;
}

void ElidedText::show(QWidget* widget)
{
    const QString text = fullText(widget);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const int room = qMax(0, label->contentsRect().width() - 2 * label->margin());
        const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
        if (label->text() != shown)
            label->setText(shown);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const int room =
            qMax(0, button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) - 8);
        const QString shown = button->fontMetrics().elidedText(text, Qt::ElideRight, room);
        if (button->text() != shown)
            button->setText(shown);
    }
}
