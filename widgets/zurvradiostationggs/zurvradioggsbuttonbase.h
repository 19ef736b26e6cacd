#ifndef ZURVRADIOGGSBUTTONBASE_H
#define ZURVRADIOGGSBUTTONBASE_H

#include "zurvlogicstate.h"
#include "zurvradiostationggs_global.h"
#include "zurvsubbuttondevices.h"

#include <QMap>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QVariant>

class QPainter;
class ZURVVoiceIndication;

// Push button of which the training-intercom radio station is made. The style sheet gives the
// look through dynamic properties; on top of it the sub-button paints its device icons and
// marks. Voice activity flashes the "alertOn" property every 300 ms, and only while the
// channel is multiplexed (logic state 6).
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonBase : public QPushButton
{
    Q_OBJECT
public:
    // Key base of a configured device that is absent now: AbsentDeviceKeyBase - id.
    static constexpr int AbsentDeviceKeyBase = ZURV::AbsentDeviceKeyBase;

    // One of the two extra device slots (extra listener, extra talker).
    using ExtraDevice = ZURV::SubButtonExtraDevice;

    explicit ZURVRadioGgsButtonBase(QWidget *parent = nullptr);
    ~ZURVRadioGgsButtonBase() override;

    // Written directly by the station (and by the GUI through the station's accessors); the
    // writer repaints the sub-button after a change.
    bool pressable = true;       // when false a press only emits pressed()
    int addressStatus = 0;       // called party status; 1 (unavailable) blocks the pressed look
    bool invalid = false;        // red tint
    bool invalidHw = false;      // red cross
    bool isRx = false;           // receive role
    bool isTx = false;           // transmit role
    bool isBss = false;          // best-signal role: centred icon and the extra device icons
    bool listenOnly = false;     // receive sub-button of a listen-only station
    quint8 retranslateMode = 0;  // 0 off; Tx shows the icon for any mode, Rx for mode 3
    bool radioToTel = false;     // receive sub-button: radio-to-telephone patch

    ZURV::ButtonLogicState logicState() const { return m_logicState; }
    void setLogicState(ZURV::ButtonLogicState state);

    // Voice indication: switches on only in logic state 6; delayedOff lets the stop timer end it.
    void setMediaOn(bool on, bool delayedOff);
    bool alerting() const;
    bool flashPhase() const;
    void setVoiceDetectFlashTimeout(int ms);
    int voiceDetectFlashTimeout() const;

    bool designerMode() const { return m_designerMode; }
    void setDesignerMode(bool on);
    void refreshStyle();

    int priority() const { return m_priority; }
    void setPriority(int priority);
    int radioGroupID() const { return m_radioGroupID; }
    void setRadioGroupID(int id);
    bool bssOn() const { return m_bssOn; }
    void setBssOn(bool on);
    bool bssActiveChannel() const { return m_bssActiveChannel; }
    void setBssActiveChannel(bool on);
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
    void setMuxedVexaChannels(const QMap<uint, QString> &devices);

    QString deviceIcon() const { return m_deviceIcon; }
    int devicePosition() const { return m_devicePosition; }
    QString muxedIcon() const { return m_muxedIcon; }
    int muxedPosition() const { return m_muxedPosition; }
    int muxedVexa() const { return m_muxedVexa; }

    virtual void updateVexasInfo();
    virtual void updateVexasExtraInfo();

public slots:
    void flashButton();

signals:
    void alertingChanged(bool alerting, bool isrx);
    void flashingChanged(bool flashing);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Enabled, pressable and down or checked: drawings that follow the press move by (1, 1).
    bool pressedShift() const;
    void drawIcon(QPainter &painter, const QRect &box, const QString &path) const;
    // A frame with a pen of percent of the smaller side, inset by half the pen plus 2 pixels.
    void drawFrame(QPainter &painter, int percent, const QColor &colour) const;
    // The red designer-mode label in the upper left corner.
    void drawDesignerLabel(QPainter &painter, const QString &text) const;
    // Release handling of the sub-buttons that end every press with one released(), also
    // when the pointer slid off before the release.
    void releaseReportingDragOut(QMouseEvent *event);
    // The PTT device form of the main and best-signal sub-buttons, and the extra device slots.
    void updatePttDeviceInfo();
    void updateExtraDevicesInfo();

    QString m_deviceIcon;
    QString m_muxedIcon;
    int m_devicePosition = -1;
    int m_muxedPosition = -1;
    int m_muxedVexa = -1;
    QString m_muxedVexaName;
    int m_vexa = -1;
    QMap<int, QString> m_vexaChannelsInfo;
    ExtraDevice m_extra[2];

private slots:
    void flashStopperTimer_Timeout();

private:
    bool pressedLook() const;
    QRect iconBox(int top, bool pressed) const;
    void drawNumber(QPainter &painter, const QRect &iconRect, int position, const QString &iconPath,
                    const QColor &colour) const;

    ZURV::ButtonLogicState m_logicState = ZURV::LogicNone;
    bool m_designerMode = false;
    int m_priority = 0;
    int m_radioPttStuckTime = 0;
    int m_radioPttStuckReleaseTime = 0;
    ZURVVoiceIndication *m_voice;
    int m_radioGroupID = -1;
    bool m_bssOn = false;
    bool m_bssActiveChannel = false;
    bool m_releaseOwed = false;
};

#endif // ZURVRADIOGGSBUTTONBASE_H
