/*
 * Ties one form to a list of radio channels and keeps the selected one in step with the operator
 * and the manager. Input arrives in the private slots and leaves as manager calls or as the
 * signals below, while P1SessionInfo and refreshChannel bring outside changes back into the form.
 */
#pragma once

#include <QDialog>
#include <QList>

#include "protocols/p1/p1protocol.h"

class QListWidgetItem;
class QTimer;
class RadioFreqForm;
class TerminalChannel;
class TerminalChannelManager;

// The radio parameters dialog: main or reserve set, standby channel, squelch, SELCAL,
// self-listening, BSS mode and the frequency of one radio, each sent as its SP command.
class radioFreq : public QDialog
{
    Q_OBJECT
public:
    radioFreq(TerminalChannelManager* manager, QWidget* parent = nullptr);
    ~radioFreq() override;

    TerminalChannelManager* channelManager() const { return m_manager; }
    RadioFreqForm* form() const { return ui; }
    void setChannels(const QList<TerminalChannel*>& radios);

signals:
    void windowMoved();
    // Emitted only for a frequency above zero that passed the check; ssn is 0 without a manager.
    void setFrequency(P1Protocol::P1SessionID ssn, P1Protocol::P1RadioChanID chanID, P1Protocol::P1Frequency freq);
    void selflistenVolumeChanged(TerminalChannel* chan);
    void selcalSwitched(TerminalChannel* chan);

public slots:
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);

private slots:
    void on_btSet_clicked();
    void on_listUpDownButtonClicked();
    void on_buttonPlusMinusClicked();
    void on_buttonNumberClicked();
    void on_pageButtonToggled(bool checked);
    void on_radiolistCurrentRowChanged(int row);
    void on_paramButtonToggled(bool checked);
    void sqlDelayTimer();
    void volumeDelayTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TerminalChannel* radio() const;
    QListWidgetItem* itemForChannel(TerminalChannel* channel) const;
    void refreshChannel(TerminalChannel* channel);
    void savePage();
    void stamp();
    void refillQueued();
    bool pttForbids(TerminalChannel* r) const;

    // Owned and deleted by the destructor; form() hands it out without giving up ownership.
    RadioFreqForm* ui;
    // Not owned and possibly null.
    TerminalChannelManager* m_manager;
    // True only while the fill sets the controls; their slots then send nothing.
    bool m_updating = false;
    // Set after a frequency was sent; the next fill with a radio clears the field.
    bool m_clearFrequencyPending = false;
    QTimer* m_sqlTimer;
    QTimer* m_volumeTimer;
};
