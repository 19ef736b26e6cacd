#pragma once

#include <QIcon>
#include <QToolButton>

// A tool button of the database dialogs' toolbars: text beside its icon, auto-raised.
inline QToolButton* makeToolbarButton(QWidget* parent, const char* name, const QString& text, const QString& icon,
                                      QSize minimum)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // Never narrower than its text and icon: a crowded toolbar widens its window instead.
    button->setMinimumSize(minimum.expandedTo(button->sizeHint()));
    return button;
}
