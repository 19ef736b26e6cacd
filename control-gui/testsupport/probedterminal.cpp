/*
 * Starts a terminal server with a generated voice file and steers it through a P1 client, whose
 * status records drive the steps in onStatus. An incoming call is answered, the call coming up
 * starts playback of the tone on the file channel, and the playback coming up mixes it into the
 * call. The session numbers and the playback's command id carry the state between records, with 0
 * meaning none yet.
 */
#include "probedterminal.h"

#include <QFile>
#include <QtTest>

#include "testsupport/eventwait.h"

using namespace P1Protocol;

ProbedTerminal::ProbedTerminal(const QString& serverBinary, QObject* parent)
    : QObject(parent), m_server(serverBinary), m_operator(nullptr, QStringLiteral("127.0.0.1:%1").arg(P1Client::DefaultPort))
{
    // Connected before start(), so whatever the client reports while connecting is already in
    // m_seen when start() builds its error text.
    connect(&m_operator, &P1Client::p1SessionStatus, this, &ProbedTerminal::onStatus);
    connect(&m_operator, &P1Client::logMsg, this, [this](int, const QString& line) { m_seen << line; });
}

bool ProbedTerminal::start()
{
    QFile gen(QStringLiteral(":/files/gen"));
    if (!gen.open(QIODevice::ReadOnly) || (m_second = gen.readAll()).isEmpty()) {
        m_error = QStringLiteral("the tone file is not in the resources");
        return false;
    }
    m_server.SetP1Port(P1Client::DefaultPort);
    // The order of the two calls matters: the voice file is written before the server starts, and
    // a failed write skips the start. Thirty copies of the one-second resource make a file of 30
    // seconds.
    if (!m_server.WriteFile(QStringLiteral("voices/tone"), m_second.repeated(30))
        || !m_server.Start("[Channel.1]\nConnection=SIP.1\n[Channel.2147483647]\nConnection=FILE.2147483647\n"
                           "[SIP.1]\nCapacity=10\nMediaAddress=127.0.0.1\nMediaPorts=9000-9099\n"
                           "ReceiverAddress=127.0.0.1:5060\nType=udp\nUACRegisterCount=0\nUACSubscriberCount=0\n"
                           "URIScheme=sip\n[FILE.2147483647]\nCapacity=10\n")) {
        m_error = QStringLiteral("the probed terminal server did not start: ") + m_server.Error();
        return false;
    }
    m_operator.start();
    if (!QTest::qWaitFor([this] { return m_operator.isConnected(); }, TestSupport::EventWaitMs)) {
        m_error = QStringLiteral("the probed terminal's operator did not connect:\n") + m_seen.join('\n');
        return false;
    }
    return true;
}

void ProbedTerminal::onStatus(uint cid, const P1StatusChannel& rec)
{
    m_seen << QStringLiteral("c=%1 s=%2 sig=%3 media=%4 mode=%5").arg(cid).arg(rec.session).arg(rec.sigStatus)
                  .arg(rec.mediaStatus).arg(rec.hasMode ? int(rec.mode) : -1);
    // Until the playback's session number is known, its records can be told from a new call only
    // by the command id that started it.
    const bool ours = rec.session == m_tone || (m_toneCid != 0 && cid == m_toneCid);
    if (rec.sigStatus == CS_INCOMING && rec.session != m_inspection && !ours) {
        // A new inspection (the prober called again): the last one's tone is not needed.
        if (m_tone != 0)
            m_operator.deactivateChannel(m_operator.nextCmdID(), m_tone, 16);
        // The playback state is cleared for the new call. A command id left in m_toneCid would
        // keep the next branch from starting a tone for it.
        m_tone = 0;
        m_toneCid = 0;
        m_mixed = false;
        ++m_inspections;
        m_inspection = rec.session;
        m_operator.activateChannel(m_operator.nextCmdID(), m_inspection, 0, QString(), QString(), 0, 0, 0, QByteArray());
    } else if (rec.session == m_inspection && rec.sigStatus == CS_UP && m_toneCid == 0) {
        // The id is kept because the playback has no session number yet; the branch below learns
        // it from the record carrying this id.
        m_toneCid = m_operator.nextCmdID();
        m_operator.activateChannel(m_toneCid, 0, 2147483647u, QString(), QStringLiteral("tone"), 0, 0, 0, QByteArray());
    } else if (m_toneCid != 0 && cid == m_toneCid && m_tone == 0) {
        m_tone = rec.session;
    }
    // Not an else branch: the record that first brings the tone's session number may already say
    // CS_UP, and is then mixed at once. m_mixed keeps later CS_UP records from repeating the
    // command.
    if (m_tone != 0 && rec.session == m_tone && rec.sigStatus == CS_UP && !m_mixed) {
        m_mixed = true;
        // The tone's slot feeds the inspection call (mixer entries hear the session, gain in dB).
        m_operator.muxChannel(m_operator.nextCmdID(), m_tone, {{m_inspection, 0.0f}}, 1);
    }
}
