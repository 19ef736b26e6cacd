/*
 * Paints what lies on top of a sub-button's face: device icons with their position numbers, the
 * best-signal group line, the retransmission icon and the designer label. paintFamilyMarks picks
 * the marks from the role flags (isRx, isTx, isBss) and the inherited logic state. Icons are
 * placed by iconBox and numbered by drawNumber from the same rectangle, so icon and number move
 * together when the button looks pressed.
 */
#include "zurvradioggsbuttonbase.h"

#include <QPainter>

using ZURV::cornerRect;
using ZURV::devicePositionColour;
using ZURV::smallerFont;

namespace {

ZURVSubButtonBase::VoiceRules ggsVoiceRules()
{
    ZURVSubButtonBase::VoiceRules rules;
    rules.flashExProperty = false;
    rules.multiplexedOnly = true;
    rules.releaseOwedOnlyWhenDown = true;
    return rules;
}

} // namespace

ZURVRadioGgsButtonBase::ZURVRadioGgsButtonBase(QWidget *parent)
    : ZURVSubButtonBase(parent, ggsVoiceRules())
{
}

// The corners lie 19 and 4 pixels from the right edge, so a width of 80 gives x 61 and 76. The
// pressed look moves the box one pixel right and down with the button face.
QRect ZURVRadioGgsButtonBase::iconBox(int top, bool pressed) const
{
    const QRect box = cornerRect(width() - 19, top, width() - 4, top + 15);
    return pressed ? box.translated(1, 1) : box;
}

void ZURVRadioGgsButtonBase::drawNumber(QPainter &painter, const QRect &iconRect, int position, const QString &iconPath,
                    const QColor &colour) const
{
    // The number keeps the style of the sub-button's font.
    ZURV::drawDevicePosition(painter, font(), iconRect, position, iconPath, colour, false);
}

void ZURVRadioGgsButtonBase::drawDesignerLabel(QPainter &painter, const QString &text) const
{
    ZURV::drawDesignerLabel(painter, font(), size(), text, false);
}

void ZURVRadioGgsButtonBase::paintFamilyMarks(QPainter &painter, bool look, bool inMux)
{
    const int w = width();
    const int h = height();
    // The best-signal role keeps the top and bottom rows for the extra devices. At a height of 60
    // the three icons start at 3, 22 and 41.
    const int mainTop = isBss ? h / 2 - 8 : 3;

    // Device icons. A receive channel that is not the one best signal selected shows no
    // multiplexed device.
    if (inMux && !(isRx && bssOn() && !bssActiveChannel())) {
        const QRect box = iconBox(mainTop, look);
        // The icon and position of the multiplexed device win; the plain pair is the fallback.
        if (!m_muxedIcon.isEmpty()) {
            drawIcon(painter, box, m_muxedIcon);
            drawNumber(painter, box, m_muxedPosition, m_muxedIcon, Qt::white);
        } else if (!m_deviceIcon.isEmpty()) {
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon, Qt::white);
        }
    } else if (isEnabled() && !m_deviceIcon.isEmpty()) {
        // Outside multiplexing the icon shows in these four states only, except in designer mode
        // and in the best-signal role, which show it in every state.
        const bool stateShowsDevice = m_logicState == ZURV::LogicNone || m_logicState == ZURV::LogicWSA
                                      || m_logicState == ZURV::LogicWM || m_logicState == ZURV::LogicWD;
        if (stateShowsDevice || designerMode() || isBss) {
            const QRect box = iconBox(mainTop, look);
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon, devicePositionColour(m_deviceIcon, false));
        }
    }
    if (isBss && isEnabled()) {
        for (int i = 0; i < 2; ++i) {
            const ExtraDevice &record = m_extra[i];
            // Chosen for each record, and used again for the number, so that an icon is never
            // paired with the position of the other device.
            const bool useMuxed = inMux && !record.muxedIcon.isEmpty();
            const QString icon = useMuxed ? record.muxedIcon : record.icon;
            if (icon.isEmpty())
                continue;
            const QRect box = iconBox(i == 0 ? 3 : h - 19, look);
            drawIcon(painter, box, icon);
            drawNumber(painter, box, useMuxed ? record.muxedPosition : record.position, icon,
                       devicePositionColour(icon, true));
        }
    }

    // Best-signal group of a receive channel in a best-signal selection.
    if (isRx && bssOn() && inMux) {
        // The phase swaps two colours: red and dark blue for the active channel, black and white
        // for the others, which also lose the bold weight.
        const bool phase = flashPhase();
        QFont font = smallerFont(this->font(), 4, 3);
        if (!bssActiveChannel())
            font.setWeight(QFont::Normal);
        QColor colour;
        if (bssActiveChannel())
            colour = phase ? QColor(Qt::red) : QColor(0, 0, 160);
        else
            colour = phase ? QColor(Qt::black) : QColor(Qt::white);
        // Without save and restore the small font and the flash colour would carry over to the
        // marks drawn after this.
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        QRect area = cornerRect(0, 0, w - 1, h - 2);
        if (look)
            area.translate(1, 1);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, tr("BSS: %1").arg(radioGroupID()));
        painter.restore();
    }

    // Retransmission: on Rx only in mode 3.
    if ((isTx && retranslateMode != 0) || (isRx && retranslateMode == 3))
        ZURV::drawRetransmissionIcon(painter, size(), look, inMux);
}

void ZURVRadioGgsButtonBase::paintMainMarks(QPainter &painter)
{
    if (designerMode())
        drawDesignerLabel(painter, tr("ZUD"));
}

void ZURVRadioGgsButtonBase::paintRxMarks(QPainter &painter, int, bool)
{
    // On a listen-only station the main sub-button, which carries the label, is hidden.
    if (designerMode() && listenOnly)
        drawDesignerLabel(painter, tr("ZUD"));
}
