#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include "protocols/p1/p1protocol.h"

class QLabel;
class QTimer;
class QToolButton;
class TerminalChannel;
class TerminalChannelManager;
class voiceeventSelector;
struct CDeviceSelectorForm;

// Button ids of a device's PTT buttons.
using ButtonIdList = QList<quint8>;

// The devices of one channel: which device plays it, which takes the voice, which PTT devices
// (and inputs) key it, its volumes and its incoming-call signal. Every choice is written into
// the channel, then reported by a signal; the main window stores it.
class cdeviceselector : public QDialog
{
    Q_OBJECT
public:
    cdeviceselector(TerminalChannelManager* manager, QWidget* parent = nullptr);
    ~cdeviceselector() override;

    TerminalChannelManager* channelManager() const { return m_manager; }
    TerminalChannel* channel() const { return m_channel; }
    CDeviceSelectorForm* form() const { return ui; }
    voiceeventSelector* eventSelector() const { return m_voiceEventSelector; }
    QLabel* incomingVoiceNumLabel() const { return m_incomingVoiceNumLabel; }
    QList<TerminalChannel*> playDeviceList() const { return m_playDevices; }
    QList<TerminalChannel*> talkDeviceList() const { return m_talkDevices; }
    QList<TerminalChannel*> pttDeviceList() const { return m_pttDevices; }

    // The order of devices in the three lists: display-name priority, then name.
    static bool deviceChannelLessThan(TerminalChannel* a, TerminalChannel* b);
    // The signal number shown on the mute button for an incoming voice event (0: nothing).
    static int incomingVoiceNumber(int eventId);

public slots:
    void setChannel(TerminalChannel* channel);
    void setVexaChannels(const QList<TerminalChannel*>& channels);

signals:
    void windowMoved();
    void TalkDeviceChanged(TerminalChannel* channel, int device);
    void PlayDeviceChanged(TerminalChannel* channel, int device);
    void PttListChanged(TerminalChannel* channel, QString list);
    void PttButtonListChanged(TerminalChannel* channel, P1Protocol::P1CID cid, ButtonIdList buttons);
    void TalkVolumeChanged(TerminalChannel* channel);
    void PlayVolumeChanged(TerminalChannel* channel);
    void MuteIncomingChanged(TerminalChannel* channel);
    void IncomingVoiceEventChanged(TerminalChannel* channel, int event);
    void channelConfigFinished(TerminalChannel* channel);

private slots:
    void on_vexabuttonSelected(bool checked);
    void on_vexaPttSelected(bool checked);
    void on_vexaPttNumberButtonSelected(bool checked);
    void volumeSlider_valueChanged(int value);
    void volumeDelayTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void clearDeviceAreas(QWidget* area = nullptr);
    void buildDeviceButtons();
    QToolButton* createDeviceButton(QWidget* parent, TerminalChannel* device);
    QToolButton* createPttNumberButton(QWidget* parent, P1Protocol::P1CID deviceId, int n);
    void applyPttList();
    void setSliderVolumes(float play, float talk);
    void updateReceivePage();
    void updateTransmitPage();
    void finishChannelConfig();
    void eventSelected(int id);
    void updateIncomingVoiceNum();
    bool channelUsesPtt() const;
    TerminalChannel* baseChannel() const;
    TerminalChannel* findPlayDevice(int id) const;
    TerminalChannel* findTalkDevice(int id) const;
    void fixSize();
    void stamp();
    void reportAction(uchar action, const QString& address);

    CDeviceSelectorForm* ui;
    TerminalChannelManager* m_manager;
    QPointer<TerminalChannel> m_channel;
    QList<TerminalChannel*> m_talkDevices;
    QList<TerminalChannel*> m_playDevices;
    QList<TerminalChannel*> m_pttDevices;
    voiceeventSelector* m_voiceEventSelector = nullptr;
    QLabel* m_incomingVoiceNumLabel = nullptr;
    QTimer* m_volumeTimer = nullptr;
};
