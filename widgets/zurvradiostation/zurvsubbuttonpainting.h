#ifndef ZURVSUBBUTTONPAINTING_H
#define ZURVSUBBUTTONPAINTING_H

#include "zurvlogicstate.h"
#include "zurvradiostation_global.h"
#include "zurvsubbuttondevices.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QAbstractButton;
class QPainter;

// Drawings that the radio sub-buttons of every station kind put on top of their style sheet
// look: device icons with their position numbers, frames, marks and texts. Sizes are the
// sub-button's; "look" is the pressed look that moves drawings by (1, 1).
namespace ZURV {

enum class SubButtonIconBox { Top, Centred, Bottom };

// The rectangle from corner (x1, y1) to corner (x2, y2), both included.
inline QRect cornerRect(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// The font made smaller by pixelStep pixels when it is sized in pixels, else by pointStep
// points; never below 1, so a small station font still gives a usable font.
ZURVRADIOSTATION_EXPORT QFont smallerFont(const QFont &base, int pixelStep, int pointStep);

// Enabled, pressable and down or checked: the drawings move by (1, 1).
ZURVRADIOSTATION_EXPORT bool subButtonPressedShift(const QAbstractButton *button, bool pressable);
// The pressed shift, unless the called party is unavailable or PTT is not allowed.
ZURVRADIOSTATION_EXPORT bool subButtonPressedLook(const QAbstractButton *button, bool pressable, int addressStatus);

// The 16 x 16 device icon square at the right edge.
ZURVRADIOSTATION_EXPORT QRect subButtonIconBox(const QSize &size, SubButtonIconBox which, bool pressed);

// Grey of the position numbers.
ZURVRADIOSTATION_EXPORT QColor devicePositionGrey();
// Red for a red icon, white for a white one (where allowed), else grey.
ZURVRADIOSTATION_EXPORT QColor devicePositionColour(const QString &icon, bool whiteAllowed);

ZURVRADIOSTATION_EXPORT void drawDeviceIcon(QPainter &painter, const QRect &box, const QString &path);
// The device's position number left of its icon: from 2 on, and 1 for speakers. With
// plainStyle the number is never italic, struck out or underlined whatever the base font.
ZURVRADIOSTATION_EXPORT void drawDevicePosition(QPainter &painter, const QFont &base, const QRect &iconRect,
                                                int position, const QString &iconPath, const QColor &colour,
                                                bool plainStyle);
// A frame with a pen of percent of the smaller side, inset by half the pen plus 2 pixels,
// miter joins and no fill.
ZURVRADIOSTATION_EXPORT void drawSubButtonFrame(QPainter &painter, const QSize &size, bool shifted, int percent,
                                                const QColor &colour);
// The red label in the upper left corner that names the station kind in the editor; plainStyle
// as for the position numbers.
ZURVRADIOSTATION_EXPORT void drawDesignerLabel(QPainter &painter, const QFont &base, const QSize &size,
                                               const QString &text, bool plainStyle);

// What the device icons of a standard or ED-137 sub-button depend on.
struct SubButtonDeviceView {
    QSize size;
    bool look = false;
    bool enabled = true;
    bool designerMode = false;
    ButtonLogicState logicState = LogicNone;
    bool isRx = false;
    bool isTx = false;
    bool centeredIcon = false;
    bool pttSwitch = false; // only the extra talker is drawn
    bool displayAtIdle = true;
    bool bssOn = false;
    bool bssActiveChannel = false;
    QFont font;
    QString deviceIcon;
    int devicePosition = -1;
    QString muxedIcon;
    int muxedPosition = -1;
    const SubButtonExtraDevice *extra = nullptr; // listener and talker
};
ZURVRADIOSTATION_EXPORT void paintDeviceIcons(QPainter &painter, const SubButtonDeviceView &view);

// The best-signal group text of a receive channel in a best-signal selection.
ZURVRADIOSTATION_EXPORT void paintBssGroupText(QPainter &painter, const QFont &base, const QSize &size, bool look,
                                               bool activeChannel, bool flashPhase, const QString &text);
ZURVRADIOSTATION_EXPORT void drawRetransmissionIcon(QPainter &painter, const QSize &size, bool look, bool inMux);
// The radio-to-telephone icon at the left edge, moved by shift when pressed.
ZURVRADIOSTATION_EXPORT void drawRadioTelIcon(QPainter &painter, const QSize &size, int shift, bool inMux);
// The generator icon of a transmit sub-button under the device icon.
ZURVRADIOSTATION_EXPORT void drawGeneratorIcon(QPainter &painter, const QSize &size, int shift, bool inMux);
// The receive priority mark: a quarter disc rising from the bottom-left corner, light while
// multiplexed in the dark flash phase (light), else grey.
ZURVRADIOSTATION_EXPORT void paintPriorityMark(QPainter &painter, const QSize &size, int shift, bool light,
                                               bool antialiased);
// The red tint of an invalid channel and the red cross of a hardware fault.
ZURVRADIOSTATION_EXPORT void paintInvalidMarks(QPainter &painter, const QSize &size, bool invalid, bool invalidHw);

} // namespace ZURV

#endif // ZURVSUBBUTTONPAINTING_H
