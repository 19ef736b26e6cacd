#pragma once

#include <QIcon>
#include <QToolButton>

// A tool button of the database dialogs' toolbars: text beside its icon, auto-raised. With
// widenToText it is never narrower than its text and icon, so that a crowded toolbar widens its
// window instead of cutting them.
inline QToolButton* makeToolbarButton(QWidget* parent, const char* name, const QString& text, const QString& icon,
                                      QSize minimum, bool widenToText = false)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setMinimumSize(widenToText ? minimum.expandedTo(button->sizeHint()) : minimum);
    return button;
}
