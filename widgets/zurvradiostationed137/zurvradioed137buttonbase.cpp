#include "zurvradioed137buttonbase.h"

#include <QPainter>

namespace {

ZURVSubButtonBase::VoiceRules ed137VoiceRules()
{
    ZURVSubButtonBase::VoiceRules rules;
    rules.forgetHiddenSessionless = true;
    return rules;
}

} // namespace

ZURVRadioEd137ButtonBase::ZURVRadioEd137ButtonBase(QWidget *parent)
    : ZURVSubButtonBase(parent, ed137VoiceRules())
{
}

QFont ZURVRadioEd137ButtonBase::smallerFont(const QFont &base, int pixelStep, int pointStep)
{
    return ZURV::smallerFont(base, pixelStep, pointStep);
}

void ZURVRadioEd137ButtonBase::paintFamilyMarks(QPainter &painter, bool look, bool inMux)
{
    // Voice frame.
    if (showSessionlessVad && property("alertExOn").toBool())
        drawFrame(painter, 20, QColor(255, 255, 32, 220));

    // No PTT switch here: the device and, with a centred icon, the extra devices.
    ZURV::paintDeviceIcons(painter, deviceView(look, centeredIcon, false, displayVexasAtIdle));

    if (isRx && bssOn() && inMux) {
        ZURV::paintBssGroupText(painter, font(), size(), look, bssActiveChannel(), flashPhase(),
                                tr("BSS: %1").arg(radioGroupID()));
    }

    if (retranslateMode != 0 && (isTx || (isRx && (retranslateMode & 2))))
        ZURV::drawRetransmissionIcon(painter, size(), look, inMux);
}

void ZURVRadioEd137ButtonBase::paintMainMarks(QPainter &painter)
{
    // Tells the editor's user which kind of station this is; it does not move when pressed.
    if (designerMode())
        ZURV::drawDesignerLabel(painter, font(), size(), tr("ED-137"), true);
}

void ZURVRadioEd137ButtonBase::paintRxMarks(QPainter &painter, int shift, bool)
{
    if (!mainChannelWarning)
        return;
    // A red quarter disc in the upper left corner, in every state, also when disabled.
    painter.save();
    painter.setPen(QColor(255, 0, 0, 255));
    painter.setBrush(QColor(255, 0, 0, 150));
    painter.drawPie(QRect(QPoint(-5, -5), QPoint(10, 10)).translated(shift, shift), 0, -90 * 16);
    painter.restore();
}
