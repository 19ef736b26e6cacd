#ifndef ZURVRADIOED137BUTTONBASE_H
#define ZURVRADIOED137BUTTONBASE_H

#include "zurvradiostationed137_global.h"
#include "zurvsubbuttonbase.h"

// Push button of which every sub-button of the ED-137 radio station is made: the shared
// sub-button with the standard family's device icons, but no PTT switch, reserve mark,
// best-signal mode or SELCAL frame; sessionless voice reports are ignored entirely while
// showing them is off.
class ZURVRADIOSTATIONED137_EXPORT ZURVRadioEd137ButtonBase
    : public ZURVSubButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioEd137ButtonBase(QWidget *parent = nullptr);

    bool centeredIcon = false;      // device icon centred vertically, extra icons drawn
    bool mainChannelWarning = false; // receive sub-button: the main radio is not the one transmitting

    // The font made smaller by pixelStep pixels when it is sized in pixels, else by pointStep
    // points; never below 1, so a small station font still gives a usable font.
    static QFont smallerFont(const QFont &font, int pixelStep, int pointStep);

protected:
    static constexpr bool AntialiasedPriorityMark = false;

    void paintFamilyMarks(QPainter &painter, bool look, bool inMux) override;
    // The family's own marks of the main and receive sub-buttons.
    void paintMainMarks(QPainter &painter);
    void paintRxMarks(QPainter &painter, int shift, bool inMux);
};

#endif // ZURVRADIOED137BUTTONBASE_H
