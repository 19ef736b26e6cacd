#include "radio/radiolistitemdelegate.h"

#include <QPainter>

#include "channel/terminalchannel.h"
#include "core/radioinfolist.h"

void RadioListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    auto* radio = index.data(Qt::UserRole).value<TerminalChannel*>();
    if (!radio)
        return;
    painter->setPen(radio->liStatus(0, 0) <= 100 ? Qt::black : Qt::red);
    const QRectF r(option.rect.x() + 2, option.rect.y() + 4, option.rect.width() - 4, option.rect.height() - 8);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, radio->title(true, false));
    const QString frequency = radio->radioFrequencyText();
    if (!frequency.isEmpty())
        painter->drawText(r, Qt::AlignRight | Qt::AlignTop, frequency);
    P1Protocol::P1CID id = radio->activeSubchannelId(true);
    if (id == 0)
        id = radio->activeSubchannelIdRx(true, true);
    const QString name = radioInfoList ? radioInfoList->name(int(id)) : QString();
    if (name.isEmpty())
        return;
    if (painter->fontMetrics().boundingRect(name).width() + 4 <= r.width()) {
        painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom, name);
        return;
    }
    painter->save();
    QFont font = option.font;
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() - 4);
    else if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() - 6);
    font.setFamily(QStringLiteral("Arial"));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    font.setStyle(QFont::StyleNormal);
    font.setWeight(50);
    font.setStrikeOut(false);
    font.setUnderline(false);
    painter->setFont(font);
    painter->drawText(r.adjusted(0, 0, 0, -2), Qt::AlignLeft | Qt::AlignBottom, name);
    painter->restore();
}

QSize RadioListItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 60);
}
