#ifndef ZURVRADIOGGSBUTTONBASE_H
#define ZURVRADIOGGSBUTTONBASE_H

#include "zurvradiostationggs_global.h"
#include "zurvsubbuttonbase.h"

// Push button of which the training-intercom radio station is made: the shared sub-button
// with its own icon layout. Voice activity flashes only the "alertOn" property, and only
// while the channel is multiplexed (logic state 6); there are no sessionless voice reports.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonBase
    : public ZURVSubButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioGgsButtonBase(QWidget *parent = nullptr);

    bool isBss = false;      // best-signal role: centred icon and the extra device icons
    bool listenOnly = false; // receive sub-button of a listen-only station

protected:
    static constexpr bool AntialiasedPriorityMark = true;

    void paintFamilyMarks(QPainter &painter, bool look, bool inMux) override;
    // The family's own marks of the main and receive sub-buttons.
    void paintMainMarks(QPainter &painter);
    void paintRxMarks(QPainter &painter, int shift, bool inMux);
    // The red designer-mode label in the upper left corner.
    void drawDesignerLabel(QPainter &painter, const QString &text) const;

private:
    QRect iconBox(int top, bool pressed) const;
    void drawNumber(QPainter &painter, const QRect &iconRect, int position, const QString &iconPath,
                    const QColor &colour) const;
};

#endif // ZURVRADIOGGSBUTTONBASE_H
