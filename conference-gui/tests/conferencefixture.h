// The start-up every conference window test shares: a temporary configuration folder, the
// scripted P1 peer as the server, and the real ConferMain in the test process.
#pragma once

#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtTest>
#include <memory>

#include "core/terminalshared.h"
#include "mainwindow/confermain.h"
#include "manager/operativesetup.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"

class ConferenceFixture
{
protected:
    // For init(): a fresh folder and peer, the window's settings pointing at the peer.
    bool SetUp()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid() || !QDir(m_dir->path()).mkpath(QStringLiteral("config")))
            return false;
        fillGlobalPaths(m_dir->path() + QStringLiteral("/config/"), QStringLiteral("conference-gui"));
        // Device choices made by a test stay in its own folder.
        COperativeSetup::directoryOverride = m_dir->path() + QStringLiteral("/config");
        m_peer = std::make_unique<P1ScriptedPeer>();
        if (!m_peer->Listen())
            return false;
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/ServerAddress"), m_peer->Address());
        settings->setValue(QStringLiteral("Misc/FullscreenOn"), false);
        m_log.clear();
        return true;
    }

    // For cleanup(): the log of a failed test is shown, then everything goes.
    void TearDown()
    {
        if (QTest::currentTestFailed())
            for (const QString& line : qAsConst(m_log))
                qWarning("  log: %s", qPrintable(line));
        delete m_window;
        m_peer.reset();
        COperativeSetup::directoryOverride.clear();
        m_dir.reset();
    }

    QSettings* Settings() const
    {
        auto* settings = new QSettings(settingsFilePath, QSettings::IniFormat);
        settings->setIniCodec("UTF-8");
        return settings;
    }

    // The window is made and has reached the peer.
    bool Open()
    {
        m_window = new ConferMain;
        m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QObject::connect(m_window, &TerminalMain::logWritten, m_window, [this](const QString& line, int level) {
            m_log << (m_logLevels ? QStringLiteral("%1:%2").arg(level).arg(line) : line);
        });
        // The window's start, sanitized on loaded cores, can take longer than any fixed few seconds.
        return m_peer->WaitFor(P1Protocol::P1_PING, TestSupport::ProgramStartMs) >= 0;
    }

    // The window has asked for its configuration ("RETRST") and built the panel.
    bool WaitLoaded()
    {
        return QTest::qWaitFor([&] { return m_peer->ConfigurationRequested(); }, TestSupport::ProgramStartMs) &&
               QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ProgramStartMs);
    }

    bool StartWithForm(const QByteArray& form)
    {
        m_peer->SetForm(form);
        return Open() && WaitLoaded();
    }

    int Received() const { return m_peer->Received().size(); }

    // A session status on no channel of the position, as the server reports an incoming call
    // (CS_INCOMING) and its end (CS_DESTROYED, cause 16).
    static QByteArray SessionStatusFrame(quint32 session, const QByteArray& caller, const QByteArray& called,
                                         P1Protocol::P1ChannelStatus state)
    {
        P1Protocol::P1StatusChannel rec;
        rec.session = session;
        rec.sigStatus = state;
        rec.mediaStatus = state == P1Protocol::CS_INCOMING ? P1Protocol::CS_NONE : state;
        rec.hasMode = true;
        rec.caller = caller;
        rec.called = called;
        rec.cause = state == P1Protocol::CS_DESTROYED ? 16 : 0;
        return P1Records::bytes(rec);
    }

    // The last activation the peer got, answered as the server does when the far end is up.
    bool AnswerLastActivation(quint32 session, P1Protocol::P1ActivateChannel& activation)
    {
        const QList<QByteArray> frames = m_peer->ReceivedWithCode(P1Protocol::P1_SA);
        if (frames.isEmpty() || !P1Protocol::P1ActivateChannel::Read(frames.last(), activation))
            return false;
        P1Protocol::P1StatusChannel up;
        up.head.cid = activation.head.cid;
        up.session = session;
        up.channel = activation.channel;
        up.caller = activation.caller;
        up.called = activation.called;
        up.sigStatus = P1Protocol::CS_UP;
        up.mediaStatus = P1Protocol::CS_UP;
        return m_peer->Inject(P1Records::bytes(up));
    }

    // The frames of one code the peer got from index from on.
    QList<QByteArray> ReceivedSince(int from, quint16 code) const
    {
        QList<QByteArray> frames;
        const QList<QByteArray>& all = m_peer->Received();
        for (int i = from; i < all.size(); ++i)
            if (all.at(i).size() >= 2 && quint16(uchar(all.at(i).at(0)) | (uchar(all.at(i).at(1)) << 8)) == code)
                frames << all.at(i);
        return frames;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<P1ScriptedPeer> m_peer;
    QPointer<ConferMain> m_window;
    // Log lines as "level:text", or the text alone when m_logLevels is false.
    QStringList m_log;
    bool m_logLevels = true;
};
