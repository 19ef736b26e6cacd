#ifndef ZURVRADIOBUTTONBASE_H
#define ZURVRADIOBUTTONBASE_H

#include "zurvlogicstate.h"
#include "zurvradiostation_global.h"
#include "zurvsubbuttondevices.h"
#include "zurvsubbuttonpainting.h"

#include <QMap>
#include <QPushButton>
#include <QRect>
#include <QVariant>
#include <QString>

class QPainter;
class ZURVVoiceIndication;

// Push button of which every sub-button of a radio station widget is made. The style sheet
// gives the look through dynamic properties; on top of it the sub-button paints the device
// icons, voice indication and marks, and runs the voice indication (a 300 ms flash of the
// "alertOn"/"alertExOn" properties while voice is present, with a delayed stop).
class ZURVRADIOSTATION_EXPORT ZURVRadioButtonBase : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int AbsentDeviceKeyBase = ZURV::AbsentDeviceKeyBase;

    // One of the two extra device records (extra listener, extra talker).
    using ExtraDevice = ZURV::SubButtonExtraDevice;

    explicit ZURVRadioButtonBase(QWidget *parent = nullptr);
    ~ZURVRadioButtonBase() override;

    // Flags written directly by the radio station widget or by the GUI through the station's
    // sub-button accessors; the writer repaints the sub-button after a change.
    bool pressable = true;          // goes down on a press; when false a press only emits pressed()
    int addressStatus = 0;          // called-party status; 1 (unavailable) blocks the pressed look
    bool invalid = false;           // red tint
    bool invalidHw = false;         // red cross
    bool isRx = false;              // receive role
    bool isTx = false;              // transmit role
    bool centeredIcon = false;      // device icon centred vertically, extra icons drawn
    bool pttSwitch = false;         // only the extra talker icon is drawn
    quint8 retranslateMode = 0;     // any bit: icon on Tx; bit value 2: icon on Rx
    bool radioToTel = false;        // receive sub-button: radio-to-telephone
    bool radioToTelSingle = false;  // receive and transmit sub-buttons
    int channelUsage = -1;          // receive sub-button: 0 in state 6 draws a red frame
    bool reserveMark = false;       // main channel of a multi-channel radio is not the active one
    bool noActiveChannel = false;   // no channel of a multi-channel radio is active
    quint8 shpdStatus = 0;          // main sub-button: 1 draws the "ШПД" mark
    bool selcalInprogress = false;  // main sub-button: blue frame
    bool showSessionlessVad = true; // show voice reported without a session
    bool displayVexasAtIdle = true; // show the device icon in the idle state

    ZURV::ButtonLogicState logicState() const { return m_logicState; }
    void setLogicState(ZURV::ButtonLogicState state);

    void setMediaOn(bool v, bool lz, bool sl);
    void setVoiceDetectFlashTimeout(int ms);
    int voiceDetectFlashTimeout() const;
    bool alerting() const;
    bool sessionlessVoice() const { return m_sessionlessVoice; }
    bool flashPhase() const;

    bool designerMode() const { return m_designerMode; }
    void setDesignerMode(bool on);
    void refreshStyle();

    int priority() const { return m_priority; }
    void setPriority(int priority);
    int bssMode() const { return m_bssMode; }
    void setBssMode(int mode);
    int bssActiveSubchannelIndex() const { return m_bssActiveSubchannelIndex; }
    void setBssActiveSubchannelIndex(int index);
    bool bssOn() const { return m_bssOn; }
    void setBssOn(bool on);
    bool bssActiveChannel() const { return m_bssActiveChannel; }
    void setBssActiveChannel(bool on);
    int radioGroupID() const { return m_radioGroupID; }
    void setRadioGroupID(int id);
    bool bssPreferredTx() const { return m_bssPreferredTx; }
    void setBssPreferredTx(bool on);
    int radioPttStuckTime() const { return m_radioPttStuckTime; }
    void setRadioPttStuckTime(int ms);
    int radioPttStuckReleaseTime() const { return m_radioPttStuckReleaseTime; }
    void setRadioPttStuckReleaseTime(int ms);

    int vexa() const { return m_vexa; }
    void setVexa(int id);
    void setVexaExtraListener(int id);
    void setVexaExtraTalker(int id);
    const ExtraDevice &extraListener() const { return m_extra[0]; }
    const ExtraDevice &extraTalker() const { return m_extra[1]; }
    const QMap<int, QString> &vexaChannelsInfo() const { return m_vexaChannelsInfo; }
    void setVexaChannelsInfo(const QMap<int, QString> &info);
    void setMuxedVexaChannels(const QMap<unsigned int, QString> &devices);

    QString deviceIcon() const { return m_deviceIcon; }
    int devicePosition() const { return m_devicePosition; }
    QString muxedIcon() const { return m_muxedIcon; }
    int muxedPosition() const { return m_muxedPosition; }
    int muxedVexa() const { return m_muxedVexa; }
    QString muxedVexaName() const { return m_muxedVexaName; }

    virtual void updateVexasInfo();
    virtual void updateVexasExtraInfo();

public slots:
    void flashButton();

signals:
    void alertingChanged(bool alerting, bool isrx);
    void flashingChanged(bool flashing);
    void logmsg(QString msg);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

    using IconBox = ZURV::SubButtonIconBox;
    QRect iconBox(IconBox which, bool pressedLook) const;
    // Down or checked while enabled and pressable: the look that shifts drawings by (1, 1).
    bool pressedShift() const;
    // A frame like the voice frame: pen width percent of min(w, h), miter joins, no fill.
    void drawFrame(QPainter &painter, int percent, const QColor &colour) const;
    void drawIcon(QPainter &painter, const QRect &box, const QString &path) const;
    // Release handling of the sub-buttons that must end every press in one released(),
    // also when the pointer left the sub-button before the release.
    void releaseReportingDragOut(QMouseEvent *event);
    // PTT device and extra device forms shared by the main and best-signal sub-buttons.
    void updatePttDeviceInfo();
    void updateExtraDevicesInfo();

    ZURV::ButtonLogicState m_logicState = ZURV::LogicNone;
    QString m_muxedIcon;
    QString m_deviceIcon;
    QMap<int, QString> m_vexaChannelsInfo;
    int m_vexa = -1;
    int m_muxedVexa = -1;
    int m_devicePosition = -1;
    int m_muxedPosition = -1;
    QString m_muxedVexaName;
    ExtraDevice m_extra[2];

private slots:
    void flashStopperTimer_Timeout();

private:
    bool pressedLook() const;

    ZURVVoiceIndication *m_voice;
    bool m_designerMode = false;
    int m_priority = 0;
    bool m_bssPreferredTx = false;
    bool m_sessionlessVoice = false;
    int m_radioGroupID = -1;
    bool m_bssOn = false;
    bool m_bssActiveChannel = false;
    int m_bssMode = 0;
    int m_bssActiveSubchannelIndex = -1;
    int m_radioPttStuckTime = 0;
    int m_radioPttStuckReleaseTime = 0;
    bool m_releaseOwed = false;
};

#endif // ZURVRADIOBUTTONBASE_H
