/*
 * Places items left to right and opens a new row when the next one does not fit. arrangeItems does
 * the walk both for measuring and for placing, so heightForWidth and setGeometry break rows alike.
 * Negative spacings are looked up from the parent.
 */
#include "gui/flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , hSpace(hSpacing)
    , vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : hSpace(hSpacing)
    , vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. Deleting a layout item
    // leaves its widget alive.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    itemList.append(item);
}

int FlowLayout::horizontalSpacing() const
{
    // Zero is a real spacing; only a negative value asks the parent, and a remaining -1 makes
    // arrangeItems ask the item's widget.
    return hSpace >= 0 ? hSpace : parentSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return vSpace >= 0 ? vSpace : parentSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const
{
    return itemList.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < itemList.size() ? itemList.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < itemList.size() ? itemList.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrangeItems(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrangeItems(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Takes the largest width and height separately: items of 80x20 and 50x40 with margins of 5
    // give 90x50.
    for (const QLayoutItem* item : itemList)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    return size;
}

int FlowLayout::arrangeItems(const QRect& rect, bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const QRect effective = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;

    for (QLayoutItem* item : itemList) {
        const QWidget* widget = item->widget();
        int spaceX = horizontalSpacing();
        if (spaceX == -1 && widget)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                    Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && widget)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);

        // A fixed-width widget keeps the size it was given, not its hint.
        const QSize size = widget && widget->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed
            ? widget->size()
            : item->sizeHint();
        // right() is the last pixel inside, so a width of 100 from 0 gives 99. With items 40 wide
        // and spacing 10, the third would start at 100 and wraps. The lineHeight test keeps an
        // item wider than the row from leaving an empty row above itself.
        if (x + size.width() > effective.right() && lineHeight > 0) {
            x = effective.x();
            y = y + lineHeight + spaceY;
            lineHeight = 0;
        }
        if (!testOnly) {
            // The widget item would shrink a fixed widget back to its hint.
            if (widget && widget->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
                item->widget()->setGeometry(QRect(QPoint(x, y), size));
            else
                item->setGeometry(QRect(QPoint(x, y), size));
        }
        x = x + size.width() + spaceX;
        lineHeight = qMax(lineHeight, size.height());
    }
    // Total height with both margins: two rows of 20, spacing 6 and margins of 5 give 31 + 20 + 5
    // = 56.
    return y + lineHeight - rect.y() + margins.bottom();
}

int FlowLayout::parentSpacing(QStyle::PixelMetric pm) const
{
    QObject* owner = parent();
    if (!owner)
        return -1;
    // The parent is a widget for a top-level layout and another layout for a nested one, which the
    // cast below relies on.
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    return static_cast<QLayout*>(owner)->spacing();
}
