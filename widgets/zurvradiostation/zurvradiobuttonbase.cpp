/*
 * Adds the radio family's marks to the shared sub-button's painting. paintFamilyMarks() draws them
 * in a fixed order, so a later mark covers an earlier one where they overlap. The two best-signal
 * setters repaint on a change, but the public fields read here are plain data, so whoever writes
 * them has to cause the repaint.
 */
#include "zurvradiobuttonbase.h"

#include <QPainter>

ZURVRadioButtonBase::ZURVRadioButtonBase(QWidget *parent)
    : ZURVSubButtonBase(parent, VoiceRules())
{
}

void ZURVRadioButtonBase::setBssMode(int mode)
{
    if (mode == m_bssMode)
        return;
    m_bssMode = mode;
    update();
}

void ZURVRadioButtonBase::setBssActiveSubchannelIndex(int index)
{
    if (index == m_bssActiveSubchannelIndex)
        return;
    m_bssActiveSubchannelIndex = index;
    update();
}

// In each pair of rectangles below, all four numbers are one larger when look is set; a new mark
// needs the same offset to stay aligned with the others.
void ZURVRadioButtonBase::paintFamilyMarks(QPainter &painter, bool look, bool inMux)
{
    const int w = width();
    const int h = height();
    const bool phase = flashPhase();

    // Voice frame.
    if (showSessionlessVad && property("alertExOn").toBool())
        drawFrame(painter, 20, QColor(255, 255, 32, 220));

    ZURV::paintDeviceIcons(painter, deviceView(look, centeredIcon, pttSwitch, displayVexasAtIdle));

    if (isRx && bssOn() && inMux)
        ZURV::paintBssGroupText(painter, font(), size(), look, bssActiveChannel(), phase, tr("BSS: %1").arg(radioGroupID()));

    // Best-signal mode text.
    if (m_bssMode > 0 && (isRx || centeredIcon)) {
        QFont font = ZURV::smallerFont(this->font(), 5, 4);
        font.setBold(true);
        QColor colour = Qt::black;
        // White needs both inMux and a false flash phase, so in that state the text alternates
        // between white and black as the phase toggles.
        if (!phase && inMux)
            colour = Qt::white;
        QString text = m_bssMode == 1 ? QStringLiteral("Rx") : QStringLiteral("RTx");
        // The index counts from 0 and -1 means none: in mode 1, index 2 shows "Rx 3" and -1 shows
        // just "Rx".
        if (isRx && m_bssActiveSubchannelIndex != -1)
            text = QStringLiteral("%1 %2").arg(text).arg(m_bssActiveSubchannelIndex + 1);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(look ? ZURV::cornerRect(1, 2, w, h) : ZURV::cornerRect(0, 1, w - 1, h - 1),
                         Qt::AlignHCenter | Qt::AlignTop, text);
        painter.restore();
    }

    // A transmit button shows the icon for any non-zero mode, a receive button only when the bit
    // of value 2 is set: modes 2 and 3, but not 1.
    if (retranslateMode != 0 && (isTx || (isRx && (retranslateMode & 2))))
        ZURV::drawRetransmissionIcon(painter, size(), look, inMux);

    // A receive channel in use that nobody uses any more.
    if (isRx && inMux && channelUsage == 0) {
        painter.save();
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        const QRect r = look ? ZURV::cornerRect(2, 2, w - 3, h - 3) : ZURV::cornerRect(1, 1, w - 4, h - 4);
        // With a 1-pixel pen, drawRect() covers one pixel more than the given width and height, so
        // both are reduced to keep the frame inside r.
        painter.drawRect(r.x(), r.y(), r.width() - 1, r.height() - 1);
        painter.restore();
    }

    QFont markFont = ZURV::smallerFont(font(), 2, 2);
    markFont.setBold(true);

    // Reserve mark.
    if (reserveMark) {
        painter.save();
        painter.setFont(markFont);
        painter.setPen(Qt::red);
        // noActiveChannel is looked at only under reserveMark, so setting it alone shows nothing.
        painter.drawText(look ? ZURV::cornerRect(3, 2, w, h) : ZURV::cornerRect(2, 1, w - 1, h - 1),
                         Qt::AlignLeft | Qt::AlignTop, noActiveChannel ? tr("-") : tr("Р"));
        painter.restore();
    }

    // A button without the "radioMain" property reads as false here and skips the mark.
    if (shpdStatus == 1 && property("radioMain").toBool() && isEnabled()) {
        painter.save();
        painter.setFont(markFont);
        painter.setPen(Qt::red);
        painter.drawText(look ? ZURV::cornerRect(4, 1, w, h - 2) : ZURV::cornerRect(3, 0, w - 1, h - 3),
                         Qt::AlignLeft | Qt::AlignBottom, tr("ШПД"));
        painter.restore();
    }
}

// paintFamilyMarks() does not draw this frame, so the role's own painting has to call this method.
void ZURVRadioButtonBase::paintMainMarks(QPainter &painter)
{
    if (selcalInprogress)
        drawFrame(painter, 10, QColor(0, 0, 255, 100));
}

void ZURVRadioButtonBase::paintRxMarks(QPainter &painter, int shift, bool inMux)
{
    const int w = width();
    // Both corners are included: at width 100 the icon covers x 65 to 78 and y 4 to 17, a square
    // of 14 pixels.
    if (selfListening && inMux)
        drawIcon(painter, QRect(QPoint(w - 35, 4), QPoint(w - 22, 17)).translated(shift, shift),
                 QStringLiteral(":/icons/media_speaker-white.png"));
}
