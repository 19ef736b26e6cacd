#ifndef ZURVRADIOBUTTONBASE_H
#define ZURVRADIOBUTTONBASE_H

#include "zurvsubbuttonbase.h"

// Push button of which every sub-button of a radio station widget is made. On top of the
// shared sub-button it draws the PTT switch, the reserve and "ШПД" marks, the best-signal
// mode text and the red frame of a receive channel nobody uses any more.
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonBase
    : public ZURVSubButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioButtonBase(QWidget *parent = nullptr);

    bool centeredIcon = false;      // device icon centred vertically, extra icons drawn
    bool pttSwitch = false;         // only the extra talker icon is drawn
    int channelUsage = -1;          // receive sub-button: 0 in state 6 draws a red frame
    bool reserveMark = false;       // main channel of a multi-channel radio is not the active one
    bool noActiveChannel = false;   // no channel of a multi-channel radio is active
    quint8 shpdStatus = 0;          // main sub-button: 1 draws the "ШПД" mark
    bool selcalInprogress = false;  // main sub-button: blue frame
    bool selfListening = false;     // receive sub-button: the operator hears the channel himself

    int bssMode() const { return m_bssMode; }
    void setBssMode(int mode);
    int bssActiveSubchannelIndex() const { return m_bssActiveSubchannelIndex; }
    void setBssActiveSubchannelIndex(int index);

protected:
    static constexpr bool AntialiasedPriorityMark = true;

    void paintFamilyMarks(QPainter &painter, bool look, bool inMux) override;
    void enteredIdle() override { reserveMark = false; }
    // The family's own marks of the main and receive sub-buttons.
    void paintMainMarks(QPainter &painter);
    void paintRxMarks(QPainter &painter, int shift, bool inMux);

private:
    int m_bssMode = 0;
    int m_bssActiveSubchannelIndex = -1;
};

#endif // ZURVRADIOBUTTONBASE_H
