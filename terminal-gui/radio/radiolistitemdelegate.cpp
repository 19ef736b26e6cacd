/*
 * Draws list rows whose model data carries a TerminalChannel pointer under Qt::UserRole. The base
 * class paints the row first, and the radio's texts are then drawn over it from the channel's
 * current state. Nothing is cached, so a change of the channel shows at the next repaint.
 */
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
    // A radio whose sessions are subchannels keeps the line status per subchannel: the row shows
    // the worse line of the subchannels in use (without them, the station's own status).
    const P1Protocol::P1CID tx = radio->activeSubchannelId(true);
    const P1Protocol::P1CID rx = radio->activeSubchannelIdRx(true, true);
    const P1Protocol::P1ParamCode line = qMax(radio->liStatus(0, tx), radio->liStatus(0, rx));
    // The larger of the two codes decides, so one code above 100 turns the texts red even if the
    // other is 100 or less.
    painter->setPen(line <= 100 ? Qt::black : Qt::red);
    const QRectF r(option.rect.x() + 2, option.rect.y() + 4, option.rect.width() - 4, option.rect.height() - 8);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, radio->title(true, false));
    const QString frequency = radio->radioFrequencyText();
    if (!frequency.isEmpty())
        painter->drawText(r, Qt::AlignRight | Qt::AlignTop, frequency);
    // The transmit subchannel names the row; the receive one is used only when the transmit id is
    // 0.
    const P1Protocol::P1CID id = tx != 0 ? tx : rx;
    const QString name = radioInfoList ? radioInfoList->name(int(id)) : QString();
    if (name.isEmpty())
        return;
    if (painter->fontMetrics().boundingRect(name).width() + 4 <= r.width()) {
        painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom, name);
        return;
    }
    painter->save();
    QFont font = option.font;
    // A font sized in points reports a pixel size of -1, so only the unit in use is reduced: 20
    // pixels become 16.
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
    // The width follows the content, the height is the same for every row.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 60);
}
