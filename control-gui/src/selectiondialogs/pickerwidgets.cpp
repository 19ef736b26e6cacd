#include "pickerwidgets.h"

#include <QGridLayout>
#include <QToolButton>
#include <QTreeWidget>

namespace {
QToolButton* tickButton(QWidget* parent, const char* name, const QString& text, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setMinimumSize(120, 28);
    return b;
}
} // namespace

void setupPickerTree(QTreeWidget* tree)
{
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setRootIsDecorated(true);
    tree->setUniformRowHeights(false);
    tree->setItemsExpandable(true);
    tree->setSortingEnabled(true);
    tree->setAnimated(true);
    tree->setWordWrap(false);
}

QWidget* makeCheckButtonStrip(QWidget* parent, QToolButton** checkAll, const QString& checkAllText,
                              QToolButton** checkNone, const QString& checkNoneText)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("widgetButtons0"));
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    strip->setMinimumHeight(30);
    auto* grid = new QGridLayout(strip);
    grid->setObjectName(QStringLiteral("gridLayout_7"));
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    *checkAll = tickButton(strip, "btCheckAll", checkAllText, ":/images/check_all.png");
    *checkNone = tickButton(strip, "btCheckNone", checkNoneText, ":/images/check_none.png");
    grid->addWidget(*checkAll, 0, 0);
    grid->addWidget(*checkNone, 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    return strip;
}
