#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>

#include "protocols/p1/p1servermessages.h"

class LevelMeter;
class P1Channel;
class P1Client;
class ProbeHost;
class QAudioOutput;
class QCheckBox;
class QHBoxLayout;
class QIODevice;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class Waveform;

// Technical control of one P1 channel of a probed host: its voice with level and waveform,
// PTT with an optional test tone from a generator session of its own, the position's
// microphone, and the radio state the terminal server reports.
class ProbeChannelMon : public QDialog
{
    Q_OBJECT
public:
    ProbeChannelMon(ProbeHost* host, P1Channel* channel, QWidget* parent);
    ~ProbeChannelMon() override;

    void setMicrophoneChannel(P1Channel* mic);
    P1Channel* generatorChannel() const { return generator; }
    const QHash<quint32, P1Channel*>& pendingCommands() const { return commands; }
    bool isPcmRequested() const { return pcmRequested; }
    QByteArray waveData() const { return waveBuffer; }
    QAudioOutput* audioOutput() const { return output; }

    // Widgets, named as their object names.
    QLabel* lChannelName;
    QToolButton* btWave;
    QToolButton* btAudio;
    QSlider* sliderVol;
    QWidget* pGraph;
    QHBoxLayout* layGraph;
    QWidget* pToolsToolbar;
    QSpinBox* edGenFreq;
    QSpinBox* edGenVol;
    QPushButton* btGenerator;
    QWidget* pRadioFlags;
    QLabel* lRadioFlag47;
    QLabel* lRadioFlagExLi;
    QPushButton* btPtt;
    QPushButton* btMic;
    QWidget* pLog;
    QToolButton* btLog;
    QPlainTextEdit* edLog;
    QLabel* lServerInfo;
    QPushButton* btClose;

signals:
    void logMsg(QString msg);
    // Sent from the destructor: commands whose sessions may still come up unanswered by anyone;
    // the opener ends those sessions when they do.
    void unansweredActivations(QList<uint> commandIds);

public slots:
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec);
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);

private slots:
    void on_btPtt_toggled(bool checked);
    void on_btGenerator_toggled(bool checked);
    void on_btMic_toggled(bool checked);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildForm();
    uint registerCommand(P1Channel* concerned);
    bool microphoneUsable() const;
    void muxGenerator(bool add);
    void seekGenerator();
    void updatePcmRequest();
    void sendPcmRequest();
    void setWaveEnabled(bool on);
    void setAudioEnabled(bool on);
    void resetAudio(bool wave, bool playback);
    void pushAudio(bool updateWave);
    void refreshTick();
    void measureLevel(qint64 offset, qint64 length);
    static void repolish(QWidget* w);

    bool closing = false;
    ProbeHost* host;
    P1Client* client;
    P1Channel* channel;
    P1Channel* generator = nullptr;
    P1Channel* microphone = nullptr;
    QHash<quint32, P1Channel*> commands;
    bool pcmRequested = false;
    // The PCM request waits for the monitored session to come up.
    bool pcmPending = false;
    bool waveEnabled = false;
    bool audioEnabled = false;
    double volume = 1.0;
    QAudioFormat format;
    QAudioOutput* output = nullptr;
    QIODevice* device = nullptr;
    QByteArray playBuffer;
    QByteArray waveBuffer;
    int levelWindow = 0;
    Waveform* waveform = nullptr;
    LevelMeter* levelMeter = nullptr;
    QTimer* refreshTimer = nullptr;
    QElapsedTimer playClock;
};
