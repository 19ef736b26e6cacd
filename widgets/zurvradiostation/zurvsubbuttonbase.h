#ifndef ZURVSUBBUTTONBASE_H
#define ZURVSUBBUTTONBASE_H

#include "zurvlogicstate.h"
#include "zurvradiostation_global.h"
#include "zurvsubbuttondevices.h"
#include "zurvsubbuttonpainting.h"

#include <QMap>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QVariant>

class QPainter;
class ZURVVoiceIndication;

// What the sub-buttons of every radio station family share: the push button the style sheet
// dresses through dynamic properties, the logic state, the voice indication (a 300 ms flash
// of "alertOn"/"alertExOn" while voice is present, with a delayed stop), the operator's
// devices, the best-signal and PTT-stuck settings and the press and release handling. Each
// family base adds its own flags and paints its own marks on top.
class ZURVRADIOSTATION_EXPORT ZURVSubButtonBase : public QPushButton
{
    Q_OBJECT
public:
    // Key base of a configured device that is absent now: AbsentDeviceKeyBase - device id.
    static constexpr int AbsentDeviceKeyBase = ZURV::AbsentDeviceKeyBase;

    // One of the two extra device records (extra listener, extra talker).
    using ExtraDevice = ZURV::SubButtonExtraDevice;

    // How a family's voice indication behaves.
    struct VoiceRules
    {
        bool flashExProperty = true;     // "alertExOn" flashes outside state 6
        bool multiplexedOnly = false;    // voice shows only in state 6, no sessionless reports
        bool forgetHiddenSessionless = false; // sessionless reports are dropped while hidden
        bool releaseOwedOnlyWhenDown = false; // only a press that took the button down owes a release
    };

    ~ZURVSubButtonBase() override;

    // Flags written directly by the station or by the GUI through the station's sub-button
    // accessors; the writer repaints the sub-button after a change.
    bool pressable = true;          // goes down on a press; when false a press only emits pressed()
    int addressStatus = 0;          // called-party status; 1 (unavailable) blocks the pressed look
    bool invalid = false;           // red tint
    bool invalidHw = false;         // red cross
    bool isRx = false;              // receive role
    bool isTx = false;              // transmit role
    quint8 retranslateMode = 0;     // retransmission mode of the station
    bool radioToTel = false;        // receive sub-button: radio-to-telephone
    bool showSessionlessVad = true; // show voice reported without a session
    bool radioToTelSingle = false;  // receive and transmit sub-buttons: single radio-to-telephone
    bool displayVexasAtIdle = true; // show the device icon in the idle state

    ZURV::ButtonLogicState logicState() const { return m_logicState; }
    // Virtual: the main sub-button starts and ends its PTT supervision with it, also when it
    // is reached as a plain sub-button.
    virtual void setLogicState(ZURV::ButtonLogicState state);

    // Voice indication: v voice present, lz stop lazily (after the stop timer), sl sessionless report.
    void setMediaOn(bool v, bool lz, bool sl = false);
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
    bool bssOn() const { return m_bssOn; }
    // Virtual: the best-signal sub-button also shows the state and drops its priority, also
    // when it is reached as a plain sub-button.
    virtual void setBssOn(bool on);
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
    ZURVSubButtonBase(QWidget *parent, const VoiceRules &rules);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The styled push button, the family's marks and, on top, the invalid marks.
    void paintEvent(QPaintEvent *event) override;
    // The family's drawings over the push button; look: pressedLook(), inMux: in state 6.
    virtual void paintFamilyMarks(QPainter &painter, bool look, bool inMux) = 0;

    // Called when a change of logic state takes the sub-button back to idle.
    virtual void enteredIdle() {}

    using IconBox = ZURV::SubButtonIconBox;
    QRect iconBox(IconBox which, bool pressedLook) const;
    // Enabled, pressable and down or checked: the drawings move by (1, 1).
    bool pressedShift() const;
    // The pressed shift, unless the channel is unavailable or PTT is not allowed.
    bool pressedLook() const;
    // A frame like the voice frame: pen width percent of min(w, h), miter joins, no fill.
    void drawFrame(QPainter &painter, int percent, const QColor &colour) const;
    void drawIcon(QPainter &painter, const QRect &box, const QString &path) const;
    // Release handling of the sub-buttons that end every press in exactly one released(),
    // also when the pointer left the sub-button before the release.
    void releaseReportingDragOut(QMouseEvent *event);
    // PTT device form (main and best-signal sub-buttons) and the extra device records.
    void updatePttDeviceInfo();
    void updateExtraDevicesInfo();
    // The device part of the painting, as the standard and ED-137 families draw it.
    ZURV::SubButtonDeviceView deviceView(bool look, bool centeredIcon, bool pttSwitch, bool displayAtIdle) const;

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
    // One step of the voice indication; true when the indication switched.
    bool switchVoice(bool on, bool delayedOff);

    const VoiceRules m_rules;
    ZURVVoiceIndication *m_voice;
    bool m_designerMode = false;
    int m_priority = 0;
    bool m_bssPreferredTx = false;
    bool m_sessionlessVoice = false;
    int m_radioGroupID = -1;
    bool m_bssOn = false;
    bool m_bssActiveChannel = false;
    int m_radioPttStuckTime = 0;
    int m_radioPttStuckReleaseTime = 0;
    bool m_releaseOwed = false;
};

#endif // ZURVSUBBUTTONBASE_H
