/*
 * Paints the marks that lie over a sub-button's style sheet look, and works out the pressed state,
 * boxes, fonts and colours they need. The functions hold no state: geometry comes from the size
 * passed in, and the painter's pen, brush, font and hints are saved and restored around each
 * change. paintDeviceIcons() is the largest piece; it picks icons by logic state and role and
 * sends each one through drawDeviceIcon() and drawDevicePosition(). Later drawings cover earlier
 * ones, so the order of calls decides what stays visible.
 */
#include "zurvsubbuttonpainting.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

#include <algorithm>

namespace {

QString whiteSuffix(bool inMux)
{
    return inMux ? QStringLiteral("-white") : QString();
}

} // namespace

namespace ZURV {

QFont smallerFont(const QFont &base, int pixelStep, int pointStep)
{
    QFont font = base;
    // QFont reports -1 for the unit it was not sized in, so the test finds the unit in use. With a
    // step of 5, a 12 pixel font becomes 7 and a 4 pixel font becomes 1, since Qt does not accept
    // sizes of zero or less.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() - pixelStep));
    else if (font.pointSize() > 0)
        font.setPointSize(std::max(1, font.pointSize() - pointStep));
    return font;
}

bool subButtonPressedShift(const QAbstractButton *button, bool pressable)
{
    return button->isEnabled() && pressable && (button->isDown() || button->isChecked());
}

bool subButtonPressedLook(const QAbstractButton *button, bool pressable, int addressStatus)
{
    // A button on which this dynamic property was never set gives an invalid QVariant, which
    // counts as allowed; only a value that converts to false suppresses the look.
    const QVariant allowed = button->property("radioPttAllowed");
    return subButtonPressedShift(button, pressable) && addressStatus != 1 && (!allowed.isValid() || allowed.toBool());
}

QRect subButtonIconBox(const QSize &size, SubButtonIconBox which, bool pressed)
{
    const int w = size.width();
    const int h = size.height();
    QRect box;
    // On a 100 x 60 button the boxes span x 81 to 96, and y 3 to 18 (Top), 22 to 37 (Centred) or
    // 41 to 56 (Bottom), so the three do not overlap at this height.
    switch (which) {
    case SubButtonIconBox::Top:
        box = cornerRect(w - 19, 3, w - 4, 18);
        break;
    case SubButtonIconBox::Centred:
        box = cornerRect(w - 19, h / 2 - 8, w - 4, h / 2 + 7);
        break;
    case SubButtonIconBox::Bottom:
        box = cornerRect(w - 19, h - 19, w - 4, h - 4);
        break;
    }
    return pressed ? box.translated(1, 1) : box;
}

QColor devicePositionGrey()
{
    return QColor(88, 88, 88);
}

QColor devicePositionColour(const QString &icon, bool whiteAllowed)
{
    // The colour is read from the icon path itself, so renaming icon files can change the colour
    // of the numbers. Red is tested first and wins over white.
    if (icon.contains(QLatin1String("red")))
        return Qt::red;
    if (whiteAllowed && icon.contains(QLatin1String("white")))
        return Qt::white;
    return devicePositionGrey();
}

void drawDeviceIcon(QPainter &painter, const QRect &box, const QString &path)
{
    if (path.isEmpty())
        return;
    const QPixmap pixmap(path);
    // A path that cannot be loaded gives a null pixmap and draws nothing; a loaded one is scaled
    // to fill the box.
    if (!pixmap.isNull())
        painter.drawPixmap(box, pixmap);
}

void drawDevicePosition(QPainter &painter, const QFont &base, const QRect &iconRect, int position,
                        const QString &iconPath, const QColor &colour, bool plainStyle)
{
    const bool speaker = iconPath.contains(QLatin1String("~audio-speaker~"), Qt::CaseInsensitive)
                         || iconPath.contains(QLatin1String("Speaker"), Qt::CaseInsensitive);
    // Position 1 is implied, except for speakers, which have no other mark of their place.
    if (!(position > 1 || (position == 1 && speaker)))
        return;
    QFont font = base;
    font.setPixelSize(12);
    if (plainStyle) {
        font.setStyle(QFont::StyleNormal);
        font.setStrikeOut(false);
        font.setUnderline(false);
    }
    font.setWeight(75);
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // Shifting by 15 in a 16 pixel box leaves one shared column: for an icon at x 81 to 96 the
    // number is right-aligned in 66 to 81.
    painter.drawText(iconRect.translated(-15, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(position));
    painter.restore();
}

void drawSubButtonFrame(QPainter &painter, const QSize &size, bool shifted, int percent, const QColor &colour)
{
    const int w = size.width();
    const int h = size.height();
    // On 100 x 60 with 10 percent the pen is 6 and the rectangle runs from (5, 5) to (94, 54). Qt
    // strokes a QRect one pixel beyond its right and bottom coordinates, hence the 3 there against
    // the 2 at the left and top. If p rounds down to 0, Qt draws a one pixel cosmetic line.
    const int p = std::min(w, h) * percent / 100;
    QPen pen(colour);
    pen.setWidth(p);
    pen.setJoinStyle(Qt::MiterJoin);
    QRect frame = cornerRect(p / 2 + 2, p / 2 + 2, w - p / 2 - 3, h - p / 2 - 3);
    if (shifted)
        frame.translate(1, 1);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    painter.restore();
}

void drawDesignerLabel(QPainter &painter, const QFont &base, const QSize &size, const QString &text, bool plainStyle)
{
    QFont font = smallerFont(base, 5, 5);
    if (plainStyle) {
        font.setStyle(QFont::StyleNormal);
        font.setStrikeOut(false);
        font.setUnderline(false);
    }
    font.setWeight(75);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(cornerRect(3, 0, size.width() - 1, size.height() - 3), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

// Draws the main device first, multiplexed or own, and then the extra devices. The main device
// moves to the centred box when centeredIcon is set, which leaves the top and bottom boxes to the
// listener and talker.
void paintDeviceIcons(QPainter &painter, const SubButtonDeviceView &view)
{
    const bool inMux = view.logicState == LogicM;
    const SubButtonIconBox mainBox = view.centeredIcon ? SubButtonIconBox::Centred : SubButtonIconBox::Top;
    auto draw = [&](const QRect &box, const QString &icon, int position, const QColor &colour) {
        drawDeviceIcon(painter, box, icon);
        drawDevicePosition(painter, view.font, box, position, icon, colour, true);
    };

    // A receive channel that best signal did not select shows no multiplexed device.
    const bool muxedShown = inMux && !view.pttSwitch
                            && (!view.muxedIcon.isEmpty() || (view.isTx && !view.deviceIcon.isEmpty()))
                            && !(view.isRx && view.bssOn && !view.bssActiveChannel);
    if (muxedShown) {
        // The extra devices below still show, in their multiplexed forms.
        const QRect box = subButtonIconBox(view.size, mainBox, view.look);
        if (!view.muxedIcon.isEmpty())
            draw(box, view.muxedIcon, view.muxedPosition, Qt::white);
        else
            draw(box, view.deviceIcon, view.devicePosition, devicePositionGrey());
    } else {
        // This return skips the extra devices as well, whereas the multiplexed branch above draws
        // whether or not the button is enabled.
        if (!view.enabled)
            return;
        const bool stateShowsDevice = view.logicState == LogicWSA || view.logicState == LogicWM
                                      || view.logicState == LogicWD
                                      || (view.logicState == LogicNone && view.displayAtIdle);
        // A centred icon or designer mode shows the device in whatever logic state; otherwise only
        // the states listed above do.
        if (!view.pttSwitch && !view.deviceIcon.isEmpty()
            && (stateShowsDevice || view.designerMode || view.centeredIcon)) {
            draw(subButtonIconBox(view.size, mainBox, view.look), view.deviceIcon, view.devicePosition,
                 devicePositionColour(view.deviceIcon, false));
        }
    }
    // When extra is set it must point to two records, listener first and talker second, because
    // the loop indexes both.
    if (!(view.centeredIcon || view.pttSwitch) || !view.extra)
        return;
    for (int i = 0; i < 2; ++i) {
        if (i == 0 && view.pttSwitch)
            continue; // a PTT switch shows only its talker
        const SubButtonExtraDevice &record = view.extra[i];
        // A record with no multiplexed icon keeps its ordinary icon and position in the
        // multiplexed state.
        const bool useMuxed = inMux && !record.muxedIcon.isEmpty();
        const QString icon = useMuxed ? record.muxedIcon : record.icon;
        if (icon.isEmpty())
            continue;
        draw(subButtonIconBox(view.size, i == 0 ? SubButtonIconBox::Top : SubButtonIconBox::Bottom, view.look), icon,
             useMuxed ? record.muxedPosition : record.position, devicePositionColour(icon, true));
    }
}

void paintBssGroupText(QPainter &painter, const QFont &base, const QSize &size, bool look, bool activeChannel,
                       bool flashPhase, const QString &text)
{
    const int w = size.width();
    const int h = size.height();
    QFont font = smallerFont(base, 4, 3);
    font.setStyle(QFont::StyleNormal);
    // The active channel keeps the weight of the base font, so it stands out only when that font
    // is heavier than normal.
    if (!activeChannel)
        font.setWeight(QFont::Normal);
    QColor colour;
    if (activeChannel)
        colour = flashPhase ? QColor(Qt::red) : QColor(0, 0, 160);
    else
        colour = flashPhase ? QColor(Qt::black) : QColor(Qt::white);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // The pressed rectangle is the plain one moved by (1, 1): on 100 x 60, (0, 0) to (99, 58)
    // becomes (1, 1) to (100, 59).
    painter.drawText(look ? cornerRect(1, 1, w, h - 1) : cornerRect(0, 0, w - 1, h - 2),
                     Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom, text);
    painter.restore();
}

void drawRetransmissionIcon(QPainter &painter, const QSize &size, bool look, bool inMux)
{
    const int w = size.width();
    const int h = size.height();
    // A box of 29 x 14 pixels, centred horizontally: on 100 x 60 it covers x 36 to 64 and y 44 to
    // 57.
    QRect box = cornerRect(w / 2 - 14, h - 16, w / 2 + 14, h - 3);
    if (look)
        box.translate(1, 1);
    drawDeviceIcon(painter, box, QStringLiteral(":/icons/retranslate%1.png").arg(whiteSuffix(inMux)));
}

void drawRadioTelIcon(QPainter &painter, const QSize &size, int shift, bool inMux)
{
    const int c = size.height() / 2;
    // The 16 x 16 box uses the same rows as the centred device icon, at the opposite edge.
    drawDeviceIcon(painter, cornerRect(3, c - 8, 18, c + 7).translated(shift, shift),
                   QStringLiteral(":/icons/radiotel%1.png").arg(whiteSuffix(inMux)));
}

void drawGeneratorIcon(QPainter &painter, const QSize &size, int shift, bool inMux)
{
    const int w = size.width();
    // The box starts at row 20 because the top device icon ends at row 18; both must get the same
    // shift to keep that gap.
    drawDeviceIcon(painter, cornerRect(w - 19, 20, w - 4, 29).translated(shift, shift),
                   QStringLiteral(":/icons/generator%1.png").arg(whiteSuffix(inMux)));
}

void paintPriorityMark(QPainter &painter, const QSize &size, int shift, bool light, bool antialiased)
{
    const int h = size.height();
    painter.save();
    if (antialiased)
        painter.setRenderHint(QPainter::Antialiasing);
    if (light) {
        painter.setPen(QColor(255, 255, 255));
        painter.setBrush(QColor(240, 240, 240));
    } else {
        painter.setPen(QColor(92, 89, 89));
        painter.setBrush(QColor(143, 141, 142));
    }
    // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock, so 90
    // * 16 is the upper right quarter. With a height of 60 the circle's box is (-5, 48) to (10,
    // 63), and the visible quarter fans out from about (3, 56).
    painter.drawPie(cornerRect(-5, h - 12, 10, h + 3).translated(shift, shift), 0, 90 * 16);
    painter.restore();
}

void paintInvalidMarks(QPainter &painter, const QSize &size, bool invalid, bool invalidHw)
{
    const int w = size.width();
    const int h = size.height();
    // An alpha of 30 out of 255 lets the drawings underneath show through, so this has to be
    // painted after them. Both marks can appear together, the cross over the tint.
    if (invalid)
        painter.fillRect(cornerRect(0, 0, w - 1, h - 1), QColor(255, 0, 0, 30));
    if (invalidHw) {
        painter.save();
        painter.setPen(QPen(Qt::red, 1));
        painter.drawLine(4, 4, w - 4, h - 4);
        painter.drawLine(4, h - 4, w - 4, 4);
        painter.restore();
    }
}

} // namespace ZURV
