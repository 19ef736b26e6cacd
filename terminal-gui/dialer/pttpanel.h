#pragma once

#include "zurvlogicstate.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>

class QGridLayout;
class TerminalChannel;
class TerminalChannelManager;
class ZURVButton;

// The PTT panel: one push-to-talk button per radio in session, shown while other windows cover the panel.
class PTTPanel : public QDialog
{
    Q_OBJECT
public:
    PTTPanel(TerminalChannelManager* manager, QWidget* parent = nullptr);
    QList<TerminalChannel*> channels() const { return m_channels; }
    int buttonCount() const { return m_channels.size(); }
    TerminalChannelManager* channelManager() const { return m_manager; }
    // The channel's PTT button, made on its first entry; none before.
    ZURVButton* buttonOf(TerminalChannel* channel) const { return m_buttons.value(channel); }
    void rebuildButtons();
    ZURVButton* createButton(TerminalChannel* channel);
    int rebuildCount() const { return m_rebuilds; }

    bool requested = false;
    static const int maxButtons = 20;

public slots:
    void setChannels(const QList<TerminalChannel*>& channels);
    // Adds, removes or restyles one radio's button by its state.
    void updateChannel(TerminalChannel* channel);
    void on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prevState);

signals:
    void windowMoved();
    void buttonsNeedEvents();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    static bool accepts(const TerminalChannel* channel);

    TerminalChannelManager* m_manager;
    QList<TerminalChannel*> m_channels;
    QHash<TerminalChannel*, QPointer<ZURVButton>> m_buttons;
    QGridLayout* m_layout;
    int m_rebuilds = 0;
};
