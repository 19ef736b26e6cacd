#pragma once

#include <utility>

// What the channel manager's test classes share: a panel form loaded through QUiLoader, the
// scripted P1 peer on a real socket, the P1 client and the manager with its log, and the
// helpers that build and read P1 frames.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QtTest>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/operativesetup.h"
#include "manager/terminalchannelmanager.h"
#include "protocols/p1/p1protocol.h"
#include "BSS/source/bssprocessor.h"
#include "testsupport/p1scriptedpeer.h"

inline P1Protocol::P1StatusChannel statusRecord(quint32 session, quint32 channel, quint8 sig,
                                                const QByteArray& caller = {}, const QByteArray& called = {})
{
    P1Protocol::P1StatusChannel rec;
    rec.session = session;
    rec.channel = channel;
    rec.sigStatus = sig;
    rec.mediaStatus = sig;
    rec.caller = caller;
    rec.called = called;
    return rec;
}

// A record as the peer sends it, under a command id.
template <typename Record>
QByteArray recordFrame(quint32 cid, const Record& rec)
{
    Record r = rec;
    r.head.cid = cid;
    QByteArray packet;
    r.Write(packet);
    return packet;
}

inline QByteArray statusFrame(quint32 cid, const P1Protocol::P1StatusChannel& rec)
{
    return recordFrame(cid, rec);
}

template <typename Record>
QList<Record> decoded(const QList<QByteArray>& frames)
{
    QList<Record> list;
    for (const QByteArray& f : frames) {
        // Read does not look at the code: several records share a layout.
        Record rec;
        if (Record::Read(f, rec) && rec.head.code == Record().head.code)
            list << rec;
    }
    return list;
}

inline QList<P1Protocol::P1ControlChannel> controls(const QList<QByteArray>& frames, quint16 param)
{
    QList<P1Protocol::P1ControlChannel> list;
    for (const P1Protocol::P1ControlChannel& rec : decoded<P1Protocol::P1ControlChannel>(frames))
        if (rec.param == param)
            list << rec;
    return list;
}

class ManagerTestBase : public QObject
{
protected:
    void setUpConfigDirectory()
    {
        TerminalChannel::registerMetaTypes();
        COperativeSetup::directoryOverride = m_dir.filePath("config");
        QDir().mkpath(m_dir.filePath("config"));
    }

    // Fresh settings, the form, the peer, the P1 client and the manager.
    void setUpRig(const char* form)
    {
        generalSettings = GeneralSettings();
        terminalSettings = TerminalSettingsValues();
        loadDefaultVexaChannels(QString());
        QUiLoader loader;
        loader.addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QBuffer buffer;
        buffer.setData(form);
        m_panel = loader.load(&buffer);
        QVERIFY2(m_panel, qPrintable(loader.errorString()));
        m_peer = new P1ScriptedPeer;
        QVERIFY(m_peer->Listen());
        m_p1 = new TerminalP1Namespace::TerminalP1Processor(nullptr, m_peer->Address());
        m_p1->setProgramDirectory(m_dir.path());
        m_p1->start();
        QVERIFY(m_peer->WaitFor(P1Protocol::P1_PING) >= 0);
        m_manager = new TerminalChannelManager(m_p1, nullptr, &m_roles, nullptr);
        m_log.clear();
        connect(m_manager, &TerminalChannelManager::LogMsg, this, [this](const QString& line) { m_log << line; });
        flush();
    }

    void tearDownRig()
    {
        delete m_manager;
        m_manager = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_panel;
        delete m_p1;
        m_p1 = nullptr;
        delete m_peer;
        m_peer = nullptr;
        BssProcessor::instance()->init();
    }

    // Everything the peer got from now on, up to a sentinel frame.
    QList<QByteArray> flush()
    {
        const int from = m_peer->Received().size();
        m_p1->sendPacket(99, 0x5E47, QByteArray());
        const int at = m_peer->WaitFor(99, 5000, from);
        QList<QByteArray> frames = m_peer->Received().mid(0, at < 0 ? m_peer->Received().size() : at);
        m_peer->ClearReceived();
        return frames;
    }

    // An operator device in session (session 0: none), its name as both addresses.
    TerminalChannel* device(uint id, const QByteArray& name, uint session)
    {
        auto* label = new QLabel(m_panel);
        TerminalChannel* d = m_manager->createDeviceChannel(id, label);
        d->lastStatus.sigStatus = P1Protocol::CS_UP;
        d->lastStatus.called = name;
        d->lastStatus.caller = name;
        if (session)
            m_manager->addSession(session, d, id, QString());
        return d;
    }

    // Instructor and trainee headsets (devices 7 and 8, sessions 707 and 708) in dual-headset mode 2.
    std::pair<TerminalChannel*, TerminalChannel*> dualHeadsets()
    {
        TerminalChannel* first = device(7, "Headset_#1", 707);
        TerminalChannel* second = device(8, "Headset_#2", 708);
        m_manager->dualHeadsetMode = 2;
        m_manager->muxPairA = first;
        m_manager->muxPairB = second;
        return {first, second};
    }

    template <class T>
    T* find(const char* name)
    {
        T* w = m_panel->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s of the expected class in the form", name);
        return w;
    }

    QTemporaryDir m_dir;
    P1ScriptedPeer* m_peer = nullptr;
    TerminalP1Namespace::TerminalP1Processor* m_p1 = nullptr;
    TerminalChannelManager* m_manager = nullptr;
    QStringList m_roles;
    QPointer<QWidget> m_panel;
    QStringList m_log;
};
