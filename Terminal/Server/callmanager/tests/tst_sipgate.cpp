// The gate in front of a SIP point's stack: what a datagram is, read as the stack reads it and
// held against the stack's own reading; the judgement of each source's requests against the
// rates, the shares of the counts and the table of sources; the gate on a real socket.

#include "sipstackreader.h"
#include "testsupport/timeoutscale.h"

#include "callmanager/sip/sipgate.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class TestSipGate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void classification_data();
    void classification();
    void corpusReadsAsTheStackReadsIt();
    void statelessAnswer_data();
    void statelessAnswer();
    void requestGate_data();
    void requestGate();
    void crowdLeavesACallerAPlace_data();
    void crowdLeavesACallerAPlace();
    void callsFreeTheirPartAtTheirAnswer();
    void answeredCallsInQuickSuccessionPass();
    void floodAgainstAFullPartStarvesNoOne_data();
    void floodAgainstAFullPartStarvesNoOne();
    void sweepsStayUnderTheirCeiling();
    void callsAreSharedOutEqually();
    void dialogsAreSharedOutEqually();
    void sourcePlaces();
    void requestGateReportAndExpiry();
    void socketGateAnswersOutsidersItself();
    void socketGateTurnAndFullQueue();

private:
    std::unique_ptr<SipStackReader> m_stack;
};

namespace {

// Small bounds, so that each one is passed within a few steps.
SipGateSettings SmallGate()
{
    SipGateSettings g;
    g.networks = PeerNetworks::Parse(QStringLiteral("10.0.0.0/8"));
    g.requestRate = 2;
    g.requestBurst = 4;
    g.inviteRate = 1;
    g.inviteBurst = 2;
    g.outsiderRate = 1;
    g.outsiderBurst = 2;
    g.maxMessageBytes = 100;
    g.maxTransactions = 16;
    g.maxDialogTransactions = 8;
    g.transactionWindowMs = 2000;
    g.maxSources = 3;
    return g;
}

// Bounds large enough for shares: of 80 places a source and a /24 20 each, the reserve 20 (for
// light sources holding fewer than 4, each /24 5); new calls 40, 8 of them without their final
// answer (each /24 2); within dialogs 40 (a source 10).
SipGateSettings ShareGate()
{
    SipGateSettings g = SmallGate();
    g.requestRate = g.requestBurst = g.inviteRate = g.inviteBurst = 1000;
    g.maxTransactions = 80;
    g.maxCallTransactions = 40;
    g.maxProceedingCalls = 8;
    g.maxDialogTransactions = 40;
    g.maxSources = 64;
    return g;
}

// The stack as the gate asks it: the calls in ringing have no final answer yet; asked counts the
// questions.
void AskRinging(SipRequestGate& gate, const QSet<QByteArray>& ringing, int& asked)
{
    gate.SetProceeding([&ringing, &asked](const QByteArray& callId, const QByteArray&) {
        ++asked;
        return ringing.contains(callId);
    });
}

QByteArray SipText(const QByteArray& prefix, const QByteArray& method, const QByteArray& to,
                   const QByteArray& extra = QByteArray())
{
    return prefix + method + " sip:pos@10.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bK1\r\n"
           "Max-Forwards: 70\r\nFrom: <sip:a@10.0.0.9>;tag=f1\r\n" + to + "\r\nCall-ID: c1@10.0.0.9\r\nCSeq: 1 "
           + method.trimmed() + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

// The stack answers a bad request where its Via says: the reader's own socket (the corpus names
// 127.0.0.1:5999 there).
QByteArray ToReader(QByteArray data, const SipStackReader& stack)
{
    const QByteArray reader = "127.0.0.1:" + QByteArray::number(stack.SenderPort());
    return data.replace("10.0.0.9:5070", reader).replace("127.0.0.1:5999", reader);
}

quint32 Ip(const QString& text)
{
    return QHostAddress(text).toIPv4Address();
}

SipDatagram Datagram(SipDatagram::Kind kind, bool known = false)
{
    SipDatagram d;
    d.kind = kind;
    d.known = known;
    return d;
}

} // namespace

void TestSipGate::initTestCase()
{
    m_stack = std::make_unique<SipStackReader>();
    QVERIFY2(m_stack->IsValid(), "the stack's agent does not listen on 127.0.0.1");
}

// Each shape the gate once read otherwise than the stack, and ordinary requests around them:
// the gate's reading is the stack's (kind, Call-ID and tags), and it is the expected one.
void TestSipGate::classification_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("toTag");
    const QByteArray to = "To: <sip:pos@10.0.0.1>";
    const QByteArray tagged = "To: <sip:pos@10.0.0.1>;tag=77";
    const QByteArray none;
    QTest::newRow("INVITE") << SipText("", "INVITE", to) << int(SipDatagram::Invite) << none;
    QTest::newRow("INVITE behind 32 line ends") << SipText(QByteArray(32, '\n'), "INVITE", to) << int(SipDatagram::Invite) << none;
    QTest::newRow("INVITE behind 10000 bytes of CR LF") << SipText(QByteArray("\r\n").repeated(5000), "INVITE", to)
                                                        << int(SipDatagram::Invite) << none;
    QTest::newRow("INVITE behind a blank") << SipText(" ", "INVITE", to) << int(SipDatagram::Invite) << none;
    QTest::newRow("INVITE behind a tab, a tab after it") << SipText("\t", "INVITE\t", to) << int(SipDatagram::Invite) << none;
    QTest::newRow("OPTIONS behind CR LF SP HT mixed") << SipText(QByteArray("\r\n \t").repeated(300), "OPTIONS", to)
                                                       << int(SipDatagram::Request) << none;
    QTest::newRow("keep-alive") << QByteArray("\r\n\r\n") << int(SipDatagram::KeepAlive) << none;
    QTest::newRow("empty") << QByteArray() << int(SipDatagram::KeepAlive) << none;
    QTest::newRow("answer behind line ends")
        << QByteArray("\r\nSIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bK1\r\nFrom: <sip:a@h>;tag=1\r\n"
                      "To: <sip:b@h>;tag=2\r\nCall-ID: x\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n")
        << int(SipDatagram::Response) << none;
    QTest::newRow("lower-case method") << SipText("", "invite", to) << int(SipDatagram::Request) << none;
    QTest::newRow("NUL first: STUN to the stack") << SipText(QByteArray(1, '\0'), "INVITE", to) << int(SipDatagram::Stun) << none;
    QTest::newRow("vertical tab first") << SipText("\v", "INVITE", to) << int(SipDatagram::Unknown) << none;
    QTest::newRow("method and line end") << QByteArray("INVITE\r\nVia: x\r\n\r\n") << int(SipDatagram::Unknown) << none;
    QTest::newRow("cut within the method") << QByteArray("\r\n\r\nINVI") << int(SipDatagram::Unknown) << none;
    QTest::newRow("binary") << QByteArray("\x80\x81\x82 x") << int(SipDatagram::Unknown) << none;
    QTest::newRow("a STUN binding request") << QByteArray("\x00\x01\x00\x00\x21\x12\xa4\x42" "abcdefghijkl", 20)
                                            << int(SipDatagram::Stun) << none;
    QTest::newRow("a byte 1 first") << SipText("\x01", "OPTIONS", to) << int(SipDatagram::Stun) << none;
    QTest::newRow("ACK") << SipText("", "ACK", tagged) << int(SipDatagram::Ack) << QByteArray("77");
    QTest::newRow("CANCEL") << SipText("", "CANCEL", to) << int(SipDatagram::Cancel) << none;
    QTest::newRow("BYE in a dialog") << SipText("", "BYE", tagged) << int(SipDatagram::Request) << QByteArray("77");
    QTest::newRow("compact To, blanks around the tag")
        << SipText("", "BYE", "t : <sip:pos@10.0.0.1> ; TAG = 77") << int(SipDatagram::Request) << QByteArray("77");
    QTest::newRow("folded To") << SipText("", "BYE", "To: <sip:pos@10.0.0.1>\r\n ;tag=77") << int(SipDatagram::Request)
                               << QByteArray("77");
    QTest::newRow("a tag in the URI only") << SipText("", "BYE", "To: <sip:pos@10.0.0.1;tag=77>") << int(SipDatagram::Request)
                                           << none;
    QTest::newRow("two To headers: refused by the stack")
        << SipText("", "BYE", tagged, "To: <sip:x@10.0.0.1>;tag=78\r\n") << int(SipDatagram::Unknown) << none;
    QTest::newRow("an empty tag: refused by the stack") << SipText("", "BYE", to + ";tag=") << int(SipDatagram::Unknown) << none;
    // The two shapes that once let an outsider's MESSAGE pass as of a dialog.
    QTest::newRow("a tag inside a quoted parameter")
        << SipText("", "MESSAGE", "To: \"A\" <sip:pos@h>;x=\"y;tag=1\"") << int(SipDatagram::Request) << none;
    QTest::newRow("a To line ended by a lone CR")
        << SipText("", "MESSAGE", "To: <sip:pos@h>\rX-A: ;tag=q") << int(SipDatagram::Request) << none;
    QTest::newRow("a tag in a quoted display name")
        << SipText("", "MESSAGE", "To: \"x;tag=evil\" <sip:pos@h>") << int(SipDatagram::Request) << none;
    QByteArray crOnly = SipText("", "BYE", tagged);
    crOnly.replace("\r\n", "\r");
    QTest::newRow("lone CR line ends throughout") << crOnly << int(SipDatagram::Request) << QByteArray("77");
    QByteArray lfOnly = SipText("", "BYE", tagged);
    lfOnly.replace("\r\n", "\n");
    QTest::newRow("LF line ends") << lfOnly << int(SipDatagram::Request) << QByteArray("77");
    QTest::newRow("two requests in one datagram: the first")
        << SipText("", "OPTIONS", to) + SipText("", "BYE", tagged) << int(SipDatagram::Request) << none;
    QByteArray bad = SipText("", "OPTIONS", to);
    bad.replace("Via: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bK1", "Via: garbage");
    QTest::newRow("a Via that does not read") << bad << int(SipDatagram::Unknown) << none;
    QTest::newRow("a Contact that does not read: refused by the stack")
        << SipText("", "INVITE", to, "Contact: <<<\r\n") << int(SipDatagram::Unknown) << none;
    QTest::newRow("a Subject that does not read: taken by the stack")
        << SipText("", "OPTIONS", to, "Subject\x01: x\r\n") << int(SipDatagram::Request) << none;
    QTest::newRow("a long Cyrillic display name")
        << SipText("", "INVITE", "To: \"" + QString(QStringLiteral("Позиция управления воздушным движением ")).repeated(4).toUtf8()
                                     + "\" <sip:pos@10.0.0.1>;tag=ru")
        << int(SipDatagram::Invite) << QByteArray("ru");
}

void TestSipGate::classification()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QFETCH(QByteArray, toTag);
    data = ToReader(data, *m_stack);
    const SipDatagram gate = SipDatagram::Classify(data.constData(), data.size());
    const std::string disagreement = SipStackReader::Disagreement(gate, m_stack->Read(data.constData(), size_t(data.size())));
    QVERIFY2(disagreement.empty(), disagreement.c_str());
    QCOMPARE(int(gate.kind), kind);
    QCOMPARE(gate.toTag, toTag);
    if (gate.kind != SipDatagram::Unknown && gate.IsRequest()) {
        QCOMPARE(gate.callId, QByteArray("c1@10.0.0.9"));
        QCOMPARE(gate.fromTag, QByteArray("f1"));
    }
    QVERIFY(!gate.known);
}

// The fuzz target's seeds, ordinary traffic of every kind and the shapes above: the gate reads
// each as the stack does.
void TestSipGate::corpusReadsAsTheStackReadsIt()
{
    const QDir seeds(QStringLiteral(ZEDI_SIP_GATE_SEEDS));
    const QStringList files = seeds.entryList(QDir::Files);
    QVERIFY2(files.size() >= 20, qPrintable(seeds.path()));
    for (const QString& name : files) {
        QFile file(seeds.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = ToReader(file.readAll(), *m_stack);
        QVERIFY2(!data.contains("maddr"), qPrintable(name));
        const SipDatagram gate = SipDatagram::Classify(data.constData(), data.size());
        const std::string disagreement = SipStackReader::Disagreement(gate, m_stack->Read(data.constData(), size_t(data.size())));
        QVERIFY2(disagreement.empty(), qPrintable(name + ": " + QString::fromStdString(disagreement)));
    }
}

void TestSipGate::statelessAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("to");
    const QByteArray to = "To: <sip:pos@10.0.0.1>";
    QTest::newRow("behind line ends, a tag of the gate's") << SipText("\r\n\r\n", "INVITE", to)
                                                           << QByteArray("To: <sip:pos@10.0.0.1>;tag=zedigate-");
    QByteArray rport = SipText("", "OPTIONS", to + ";tag=9");
    rport.replace("branch=z9hG4bK1", "rport;branch=z9hG4bK1");
    QTest::newRow("rport, a tag kept") << rport << QByteArray("To: <sip:pos@10.0.0.1>;tag=9\r\n");
    QTest::newRow("a compact To") << SipText("", "INVITE", "t: <sip:pos@10.0.0.1>")
                                  << QByteArray("To: <sip:pos@10.0.0.1>;tag=zedigate-");
    QByteArray noCallId = SipText("", "INVITE", to);
    noCallId.replace("Call-ID: c1@10.0.0.9\r\n", "");
    QTest::newRow("no Call-ID: none") << noCallId << QByteArray();
    QTest::newRow("not a request: none") << QByteArray("\x01\x02") << QByteArray();
    QTest::newRow("a tag in a quoted parameter is no tag")
        << SipText("", "MESSAGE", "To: \"A\" <sip:pos@h>;x=\"y;tag=1\"") << QByteArray("To: \"A\" <sip:pos@h>;x=\"y;tag=1\";tag=zedigate-");
}

// The gate's own 403: the request's Via, From, Call-ID and CSeq, a To tag the same for each
// retransmission, and nothing more (no User-Agent or WG67-Version): an outsider who sends a
// request gets an answer no larger than what it sent and a few bytes.
void TestSipGate::statelessAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, to);
    const QByteArray answer = SipDatagram::StatelessAnswer(request.constData(), request.size(), 403, "Forbidden");
    if (to.isEmpty()) {
        QVERIFY2(answer.isEmpty(), answer.constData());
        return;
    }
    QVERIFY2(answer.startsWith("SIP/2.0 403 Forbidden\r\nVia: SIP/2.0/UDP 10.0.0.9:5070;"), answer.constData());
    QVERIFY2(answer.contains("\r\n" + to), answer.constData());
    QStringList names;
    for (const QByteArray& line : answer.split('\n').mid(1)) {
        if (line.contains(':'))
            names << QString::fromLatin1(line.left(line.indexOf(':')));
    }
    QCOMPARE(names, QStringList({"Via", "From", "To", "Call-ID", "CSeq", "Content-Length"}));
    for (const char* line : {"\r\nFrom: <sip:a@10.0.0.9>;tag=f1\r\n", "\r\nCall-ID: c1@10.0.0.9\r\n", "\r\nCSeq: 1 "})
        QVERIFY2(answer.contains(line), line);
    QVERIFY(answer.endsWith("\r\nContent-Length: 0\r\n\r\n"));
    QVERIFY2(answer.size() <= request.trimmed().size() + 40, qPrintable(QString::number(answer.size())));
    QCOMPARE(SipDatagram::StatelessAnswer(request.constData(), request.size(), 403, "Forbidden"), answer);
    const SipDatagram parsed = SipDatagram::Classify(answer.constData(), answer.size());
    QCOMPARE(int(parsed.kind), int(SipDatagram::Response));
}

// Steps "<ms> <sources> <kind>[size][*times] <verdict>": sources lanN (10.0.0.N+1), outN
// (203.0.113.N+2), an IPv4 address or a range of them ("10.0.1.1-20", each in turn); kinds R
// request, A answer, I INVITE, K ACK naming nothing, C CANCEL naming nothing, D a request of a
// dialog the stack holds, T a request with a To tag of no dialog the stack holds, V an INVITE
// with such a tag, U unreadable,
// X keep-alive, S STUN; verdicts P pass, L too large, R over the source's rate, I over its INVITE
// rate, T over the live transactions, F refused by the gate itself (403), A taken off quietly, S
// dropped as no SIP.
void TestSipGate::requestGate_data()
{
    QTest::addColumn<bool>("shares");
    QTest::addColumn<QString>("steps");
    QTest::newRow("burst, then the rate") << false << "0 lan R P; 0 lan A*3 P; 0 lan A R; 499 lan A R; 500 lan A P; "
                                                      "500 lan A R; 5000 lan A P";
    QTest::newRow("answers take a place and keep to the source's rate, keep-alives are taken off unrated")
        << false << "0 lan A*4 P; 0 lan A R; 0 lan X*10 A; 500 lan R P; 500 lan A R; 1000 lan A P; 1000 lan A R; "
                    "1000 out X A; 1000 out A*4 P; 1000 out A R";
    QTest::newRow("STUN is dropped, whoever sends it") << false << "0 lan S*10 S; 0 out S*10 S; 0 lan R P; 0 out R F";
    QTest::newRow("the size bound and one byte past it") << false << "0 lan R100 P; 0 lan R101 L; 0 lan A101 L; 0 out A101 L";
    QTest::newRow("INVITEs have a rate of their own") << false << "0 lan I*2 P; 0 lan I I; 0 lan R P; 1000 lan I P";
    QTest::newRow("what does not read is rated as an INVITE") << false << "0 lan U*2 P; 0 lan U I; 0 lan R P; 0 out U F";
    QTest::newRow("outsiders: refused by the gate within their rate, only a dialog the stack holds passes")
        << false << "0 out R F; 0 out T F; 0 out R R; 0 out D P; 0 out X A; 1000 out K F; 1000 out A P; "
                    "2000 out C F; 2000 lan R P";
    QTest::newRow("a source past its share, the window moving on")
        << true << "0 10.0.0.1 R*20 P; 0 10.0.0.1 R T; 0 10.0.0.2 R P; 1999 10.0.0.1 R T; 2000 10.0.0.1 R P";
    QTest::newRow("a /24 of light sources within its share, and a reserve share; calls apart")
        << true << "0 10.0.1.1-20 R P; 0 10.0.1.21-25 R P; 0 10.0.1.26 R T; 0 10.0.1.26-27 I P; 0 10.0.1.28 I T; "
                   "0 10.0.2.1 R P";
    QTest::newRow("the reserve: for sources holding and asking little, each /24 its share, the bound for all")
        << true << "0 10.0.1.1 R*20 P; 0 10.0.2.1 R*20 P; 0 10.0.3.1 R*20 P; 0 10.0.1.1 R T; 0 10.0.4.1 R*4 P; "
                   "0 10.0.4.1 R T; 0 10.0.4.2 R P; 0 10.0.4.3 R T; 0 10.0.5.1-5 R P; 0 10.0.6.1-5 R P; "
                   "0 10.0.7.1-5 R P; 0 10.0.8.1 R T; 0 10.0.8.1 I P; 0 10.0.8.1 D P; 2000 10.0.4.1 R P";
    // Light sources that only poll, over as many /24s as they like, fill the reserve and never
    // the count of new calls; an unreadable request is no call. Calls held without their final
    // answer (nobody tells the gate of one here) have their part, each /24 a quarter of it.
    QTest::newRow("polls over many /24s never reach the calls' count")
        << true << "0 10.0.1.1 R*20 P; 0 10.0.2.1 R*20 P; 0 10.0.3.1 R*20 P; 0 10.0.20.1-5 R P; 0 10.0.21.1-5 R P; "
                   "0 10.0.22.1-5 R P; 0 10.0.23.1-5 R P; 0 10.0.24.1 R T; 0 10.0.26.1 U T; "
                   "0 10.0.24.1 I P; 0 10.0.20.1 I P; 0 10.0.27.1-2 I P; 0 10.0.28.1-2 I P; 0 10.0.29.1-2 I P; "
                   "0 10.0.30.1 I T";
    // The stack answers an INVITE with a To tag of no dialog 481 (stale re-INVITEs after a
    // restart, or forged): no call, it takes the reserve's part for any source, as a CANCEL of
    // no call does.
    QTest::newRow("INVITEs naming a dialog the stack lacks count outside the calls")
        << true << "0 10.0.1.1 R*20 P; 0 10.0.2.1 R*20 P; 0 10.0.3.1 R*20 P; 0 10.0.20.1-5 V P; 0 10.0.21.1-5 V P; "
                   "0 10.0.22.1-5 V P; 0 10.0.23.1-5 V P; 0 10.0.24.1 V T; 0 10.0.24.2 C T; 0 10.0.24.1 I P; "
                   "0 10.0.26.1-2 I P; 0 10.0.27.1-2 I P; 0 10.0.28.1-2 I P; 0 10.0.29.1 I P; 0 10.0.29.2 I T";
    QTest::newRow("a source that keeps asking is no light source")
        << true << "0 10.0.1.1 R*20 P; 0 10.0.2.1 R*20 P; 0 10.0.3.1 R*20 P; 0 10.0.4.1 U*2 P; "
                   "0 10.0.5.3 U*4 P; 0 10.0.5.3 U*6 T; 1000 10.0.5.3 U*10 T; 2000 10.0.1.1 R*20 P; 2000 10.0.2.1 R*20 P; "
                   "2000 10.0.3.1 R*20 P; 2000 10.0.5.3 U T; 2000 10.0.5.4 U P";
    QTest::newRow("dialogs the stack holds have a count of their own, a forged tag counts outside them")
        << true << "0 10.0.0.1 R*20 P; 0 10.0.0.1 T T; 0 10.0.0.1 C T; 0 10.0.0.1 D*10 P; 0 10.0.0.1 D T; "
                   "0 10.0.0.1 K P; 0 10.0.1.1 D*10 P; 0 10.0.2.1 D*10 P; 0 10.0.3.1 D P; 0 10.0.3.1 R P";
}

void TestSipGate::requestGate()
{
    QFETCH(bool, shares);
    QFETCH(QString, steps);
    SipRequestGate gate(shares ? ShareGate() : SmallGate());
    const qint64 base = 100000;
    for (const QString& step : steps.split(QStringLiteral("; "))) {
        const QStringList f = step.split(' ');
        QCOMPARE(f.size(), 4);
        const QString who = f.at(1);
        QVector<quint32> sources;
        if (who.startsWith("out")) {
            sources << Ip("203.0.113.2") + quint32(who.mid(3).toInt());
        } else if (who.startsWith("lan")) {
            sources << Ip("10.0.0.1") + quint32(who.mid(3).toInt());
        } else if (who.contains('-')) {
            const QString first = who.section('-', 0, 0);
            const int last = who.section('-', 1).toInt();
            for (int host = first.section('.', 3).toInt(); host <= last; ++host)
                sources << Ip(first.section('.', 0, 2) + '.' + QString::number(host));
        } else {
            sources << Ip(who);
        }
        const QChar kind = f.at(2).at(0);
        const QStringList sizeTimes = f.at(2).mid(1).split('*');
        const int size = sizeTimes.at(0).isEmpty() ? 50 : sizeTimes.at(0).toInt();
        const int times = sizeTimes.size() > 1 ? sizeTimes.at(1).toInt() : 1;
        const QString kinds = "XARIKCUS";
        QVERIFY2(kinds.contains(kind) || kind == 'D' || kind == 'T' || kind == 'V', qPrintable(step));
        SipDatagram d;
        d.kind = kind == 'D' || kind == 'T' ? SipDatagram::Request
                 : kind == 'V'              ? SipDatagram::Invite
                                            : SipDatagram::Kind(kinds.indexOf(kind));
        d.callId = "c1";
        d.fromTag = "f1";
        d.toTag = kind == 'D' || kind == 'T' || kind == 'V' ? "t1" : "";
        d.known = kind == 'D';
        for (quint32 source : sources) {
            for (int i = 0; i < times; ++i) {
                const SipRequestGate::Verdict v = gate.Judge(source, size, d, base + f.at(0).toInt());
                const char* names = "PLRITFAS";
                QVERIFY2(QChar(names[v]) == f.at(3).at(0),
                         qPrintable(QStringLiteral("%1 (%2 %3) gave %4").arg(step, QHostAddress(source).toString()).arg(i).arg(names[v])));
            }
        }
    }
}

void TestSipGate::crowdLeavesACallerAPlace_data()
{
    QTest::addColumn<int>("networks");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("hosts");
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<bool>("invites");
    // 300 hosts at 3 OPTIONS a second each (3 % of their rate), in two /24s or spread over eight.
    QTest::newRow("two /24s, a caller of another") << 2 << "10.77.0.2" << 300 << 330 << false;
    QTest::newRow("two /24s, a caller among them") << 2 << "10.9.20.251" << 300 << 330 << false;
    QTest::newRow("eight /24s, a caller among them") << 8 << "10.9.20.251" << 300 << 330 << false;
    // Hosts that each hold and ask less than a light source (3 requests in 10 s), together 353 a
    // second, spread over more /24s than the count and its reserve have shares: they hold all the
    // count, never the calls'.
    QTest::newRow("1200 light hosts in twenty /24s, a caller of another") << 20 << "10.77.0.2" << 1200 << 3400 << false;
    QTest::newRow("1200 light hosts in forty /24s, a caller among them") << 40 << "10.9.20.251" << 1200 << 3400 << false;
    // Half of them send INVITEs the stack refuses at once (an unknown Require), the other half
    // OPTIONS, each one every 1.4 s (7 in 10 s), beside 10 hosts at 100 OPTIONS a second.
    QTest::newRow("320 light hosts in ten /24s, half of them calling") << 10 << "10.77.0.2" << 320 << 1400 << true;
    QTest::newRow("320 light hosts in forty /24s, half of them calling") << 40 << "10.77.0.2" << 320 << 1400 << true;
    QTest::newRow("640 light hosts in forty /24s, half of them calling") << 40 << "10.77.0.2" << 640 << 1400 << true;
}

// The point's default bounds against a crowd of light sources, each within its rates: a caller
// who holds nothing has its INVITE admitted at once, then its CANCEL, again and again.
void TestSipGate::crowdLeavesACallerAPlace()
{
    QFETCH(int, networks);
    QFETCH(QString, caller);
    QFETCH(int, hosts);
    QFETCH(int, periodMs);
    QFETCH(bool, invites);
    SipGateSettings settings;
    settings.networks = PeerNetworks::Parse(QStringLiteral("10.0.0.0/8"));
    SipRequestGate gate(settings);
    // The crowd's INVITEs are answered by the stack as it reads them; the caller's rings until
    // its CANCEL, and the point asks again every second.
    QSet<QByteArray> ringing;
    gate.SetProceeding([&ringing](const QByteArray& callId, const QByteArray&) { return ringing.contains(callId); });
    QVector<quint32> crowd;
    for (int i = 0; i < hosts; ++i) {
        const int network = i * networks / hosts;
        crowd << Ip(QStringLiteral("10.9.%1.%2").arg(20 + network).arg(1 + i % (hosts / networks)));
    }
    QVector<quint32> heavy;
    for (int i = 0; invites && i < 10; ++i)
        heavy << Ip(QStringLiteral("10.10.%1.1").arg(i));
    const SipDatagram options = Datagram(SipDatagram::Request);
    SipDatagram crowdInvite = Datagram(SipDatagram::Invite);
    SipDatagram invite = Datagram(SipDatagram::Invite);
    const SipDatagram cancel = Datagram(SipDatagram::Cancel, true);
    const qint64 base = 100000;
    int admitted = 0;
    int calls = 0;
    // 60 s in steps of 10 ms: each crowd host once a period, the caller every 15 s from 20 s on.
    for (qint64 ms = 0; ms < 60000; ms += 10) {
        for (int i = 0; i < crowd.size(); ++i) {
            if ((ms + i * 10) % periodMs != 0)
                continue;
            if (invites && i % 2 == 0) {
                crowdInvite.callId = "crowd-" + QByteArray::number(i) + '-' + QByteArray::number(ms);
                if (gate.Judge(crowd.at(i), 900, crowdInvite, base + ms) == SipRequestGate::Pass) {
                    ++admitted;
                    SipRequestGate::Call call;
                    QVERIFY(gate.TakeAdmittedCall(call));
                    gate.SettleCall(call, base + ms);
                }
            } else {
                admitted += gate.Judge(crowd.at(i), 300, options, base + ms) == SipRequestGate::Pass ? 1 : 0;
            }
        }
        for (quint32 h : heavy)
            gate.Judge(h, 300, options, base + ms);
        if (ms % 1000 == 0)
            gate.SettleCalls(base + ms);
        if (ms >= 20000 && ms % 15000 == 5000) {
            ++calls;
            invite.callId = "caller-" + QByteArray::number(calls);
            const int places = gate.CallPlaces(base + ms);
            ringing << invite.callId;
            QVERIFY2(gate.Judge(Ip(caller), 900, invite, base + ms) == SipRequestGate::Pass,
                     qPrintable(QStringLiteral("%1 places of calls held").arg(places)));
            QCOMPARE(int(gate.Judge(Ip(caller), 300, cancel, base + ms + 5)), int(SipRequestGate::Pass));
            ringing.remove(invite.callId);
        }
    }
    QCOMPARE(calls, 3);
    // The crowd had what the shares leave it, no more: 10 s of places for its /24s.
    QVERIFY2(gate.LiveTransactions(base + 60000)
                 <= settings.maxTransactions + settings.maxCallTransactions * 5 / 4 + settings.maxDialogTransactions,
             qPrintable(QString::number(admitted)));
    QVERIFY2(admitted > 1000, qPrintable(QString::number(admitted)));
}

// A new call holds a place of the calls' part until the stack has given its final answer (an
// INVITE it refuses by itself as it reads it holds none after), and its place of the calls'
// count for the window after that answer; places go one by one as their windows end.
void TestSipGate::callsFreeTheirPartAtTheirAnswer()
{
    SipRequestGate gate(ShareGate());
    QSet<QByteArray> answered;
    gate.SetProceeding([&answered](const QByteArray& callId, const QByteArray&) { return !answered.contains(callId); });
    SipDatagram invite = Datagram(SipDatagram::Invite);
    const qint64 base = 100000;
    auto call = [&](const QString& source, const QByteArray& callId, qint64 ms) {
        invite.callId = callId;
        return gate.Judge(Ip(source), 50, invite, base + ms);
    };
    // Ringing: 8 without their final answer fill the part (2 of each /24).
    for (int n = 1; n <= 4; ++n) {
        for (int h = 1; h <= 2; ++h)
            QCOMPARE(int(call(QStringLiteral("10.0.%1.%2").arg(n).arg(h), "ring-" + QByteArray::number(n * 10 + h), 0)),
                     int(SipRequestGate::Pass));
    }
    QCOMPARE(gate.ProceedingCalls(), 8);
    QCOMPARE(int(call("10.0.5.1", "late", 0)), int(SipRequestGate::OverTransactions));
    // One is answered: the part has room again at once, for the next caller.
    answered << "ring-11";
    QCOMPARE(int(call("10.0.5.1", "late", 20)), int(SipRequestGate::Pass));
    QCOMPARE(gate.ProceedingCalls(), 8);
    // Refused by the stack as it reads the INVITE: no call once the stack has read it.
    answered << "refused";
    answered << "ring-12";
    gate.SettleCalls(base + 30);
    QCOMPARE(gate.ProceedingCalls(), 7);
    QCOMPARE(int(call("10.0.6.1", "refused", 40)), int(SipRequestGate::Pass));
    SipRequestGate::Call admitted;
    QVERIFY(gate.TakeAdmittedCall(admitted));
    QVERIFY(!gate.TakeAdmittedCall(admitted));
    QCOMPARE(gate.ProceedingCalls(), 8);
    gate.SettleCall(admitted, base + 41);
    QCOMPARE(gate.ProceedingCalls(), 7);
    QCOMPARE(int(call("10.0.7.1", "next", 41)), int(SipRequestGate::Pass));
    // Every call keeps its place of the calls' count: the two answered at 20 and 30 go at the end
    // of their windows (2000 ms), each on its own, the refused one 2000 ms after 41.
    QCOMPARE(gate.CallPlaces(base + 2019), 11);
    QCOMPARE(gate.CallPlaces(base + 2020), 10);
    QCOMPARE(gate.CallPlaces(base + 2029), 10);
    QCOMPARE(gate.CallPlaces(base + 2030), 9);
    QCOMPARE(gate.CallPlaces(base + 2041), 8);
    // The ringing calls hold theirs while they ring, and after the window once answered.
    answered.unite(QSet<QByteArray>{"ring-21", "ring-22", "ring-31", "ring-32", "ring-41", "ring-42", "late", "next"});
    gate.SettleCalls(base + 5000);
    QCOMPARE(gate.ProceedingCalls(), 0);
    QCOMPARE(gate.CallPlaces(base + 6999), 8);
    QCOMPARE(gate.CallPlaces(base + 7000), 0);
}

// A caller's calls one after another, each answered before the next comes, fill the part of one
// /24 (2 here) faster than the stack is asked while it rings: none is refused for the calls
// answered before it, while a part full of ringing calls still refuses the next, and admits
// again once one is answered (the stack asked at the flood's pace).
void TestSipGate::answeredCallsInQuickSuccessionPass()
{
    SipRequestGate gate(ShareGate());
    QSet<QByteArray> ringing;
    gate.SetProceeding([&ringing](const QByteArray& callId, const QByteArray&) { return ringing.contains(callId); });
    SipDatagram invite = Datagram(SipDatagram::Invite);
    const qint64 base = 100000;
    for (int n = 0; n < 12; ++n) {
        invite.callId = "quick-" + QByteArray::number(n);
        QCOMPARE(int(gate.Judge(Ip("10.0.1.1"), 50, invite, base + n)), int(SipRequestGate::Pass));
    }
    ringing = {"ring-1", "ring-2"};
    for (const QByteArray& callId : {QByteArray("ring-1"), QByteArray("ring-2")}) {
        invite.callId = callId;
        QCOMPARE(int(gate.Judge(Ip("10.0.2.1"), 50, invite, base + 20)), int(SipRequestGate::Pass));
    }
    for (int round = 0; round < 2; ++round) {
        invite.callId = "late-" + QByteArray::number(round);
        QCOMPARE(int(gate.Judge(Ip("10.0.2.2"), 50, invite, base + 21 + round)), int(SipRequestGate::OverTransactions));
    }
    // Asked again 10 ms after the sweep that freed nothing.
    ringing.remove("ring-1");
    QCOMPARE(int(gate.Judge(Ip("10.0.2.2"), 50, invite, base + 32)), int(SipRequestGate::Pass));
}

void TestSipGate::floodAgainstAFullPartStarvesNoOne_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("networks");
    QTest::addColumn<bool>("endsItsCalls");
    QTest::newRow("one source, its calls ringing") << 1 << 1 << false;
    QTest::newRow("one source, INVITE and CANCEL") << 1 << 1 << true;
    QTest::newRow("a /24 of sources, their calls ringing") << 50 << 1 << false;
    QTest::newRow("a /24 of sources, INVITE and CANCEL") << 50 << 1 << true;
    QTest::newRow("sources over three /24s, their calls ringing") << 9 << 3 << false;
    QTest::newRow("sources over three /24s, INVITE and CANCEL") << 9 << 3 << true;
}

// Outsiders of the caller's /24 flood INVITEs (8 a ms) against their own full part, keeping their
// calls ringing or ending each at once, and one of them arrives while the caller's latest call
// still rings: the caller's calls one after another, each answered before the next, all pass.
// The stack is asked for no more than the part's calls per datagram, and at most once per call
// admitted plus once per 10 ms for each part. Once the flood's calls end it is admitted again
// within 10 ms. Twice.
void TestSipGate::floodAgainstAFullPartStarvesNoOne()
{
    QFETCH(int, sources);
    QFETCH(int, networks);
    QFETCH(bool, endsItsCalls);
    SipGateSettings settings = ShareGate();
    // The calls' count never refuses here: the part is what is attacked.
    settings.maxCallTransactions = 4000;
    SipRequestGate gate(settings);
    QSet<QByteArray> ringing;
    int asked = 0;
    AskRinging(gate, ringing, asked);
    QVector<quint32> flooders;
    for (int i = 0; i < sources; ++i)
        flooders << Ip(QStringLiteral("10.0.%1.%2").arg(3 + i % networks).arg(1 + i / networks));
    SipDatagram invite = Datagram(SipDatagram::Invite);
    int sent = 0;
    int admitted = 0;
    int mostAsked = 0;
    const auto judge = [&](quint32 source, const QByteArray& callId, qint64 ms) {
        invite.callId = callId;
        const int before = asked;
        const SipRequestGate::Verdict verdict = gate.Judge(source, 50, invite, ms);
        mostAsked = std::max(mostAsked, asked - before);
        if (verdict == SipRequestGate::Pass)
            ++admitted;
        return verdict;
    };
    const auto flood = [&](qint64 ms) {
        for (int i = 0; i < 4; ++i) {
            const QByteArray callId = "flood-" + QByteArray::number(sent);
            if (judge(flooders.at(sent++ % sources), callId, ms) == SipRequestGate::Pass && !endsItsCalls)
                ringing << callId;
        }
    };
    const int steps = 40;
    for (int round = 0; round < 2; ++round) {
        const qint64 base = 100000 + round * 10000;
        asked = admitted = 0;
        for (int ms = 0; ms < steps; ++ms) {
            flood(base + ms);
            const QByteArray callId = "caller-" + QByteArray::number(round * steps + ms);
            QVERIFY2(judge(Ip("10.0.1.1"), callId, base + ms) == SipRequestGate::Pass, qPrintable(QString::number(ms)));
            ringing << callId;
            flood(base + ms);
            ringing.remove(callId);
        }
        QVERIFY2(mostAsked <= settings.maxProceedingCalls, qPrintable(QString::number(mostAsked)));
        const int paces = 2 + networks;
        QVERIFY2(asked <= settings.maxProceedingCalls * (admitted + paces * (steps / 10 + 1)),
                 qPrintable(QStringLiteral("%1 asked for %2 admitted").arg(asked).arg(admitted)));
        ringing.clear();
        QCOMPARE(int(judge(flooders.first(), "after", base + steps + 10)), int(SipRequestGate::Pass));
        gate.SettleCalls(base + 5000);
        QCOMPARE(gate.ProceedingCalls(), 0);
    }
}

// However many /24s flood INVITEs against a full calls' part, the stack is swept no more often
// than the gate-wide ceiling, besides once for each call taken: 200 /24s, each sending two a ms and
// keeping its calls ringing, fill the whole part and as many shares as it holds. Once their calls
// are answered, a /24 of a full share and one that held none are admitted within a pace. Twice.
void TestSipGate::sweepsStayUnderTheirCeiling()
{
    SipGateSettings settings = ShareGate();
    // The calls' count never refuses here: the part is what is attacked.
    settings.maxCallTransactions = 100000;
    SipRequestGate gate(settings);
    QSet<QByteArray> ringing;
    int asked = 0;
    AskRinging(gate, ringing, asked);
    SipDatagram invite = Datagram(SipDatagram::Invite);
    const auto network = [](int n) { return Ip(QStringLiteral("10.1.%1.1").arg(n)); };
    const int networks = 200;
    const int ms = 200;
    for (int round = 0; round < 2; ++round) {
        const qint64 base = 100000 + round * 10000;
        int sweeps = 0;
        int admitted = 0;
        for (int t = 0; t < ms; ++t) {
            for (int i = 0; i < 2 * networks; ++i) {
                invite.callId = QStringLiteral("flood-%1-%2-%3").arg(round).arg(i).arg(t).toLatin1();
                const int before = asked;
                if (gate.Judge(network(i / 2), 50, invite, base + t) == SipRequestGate::Pass) {
                    ringing << invite.callId;
                    ++admitted;
                }
                sweeps += asked > before ? 1 : 0;
            }
        }
        QCOMPARE(gate.ProceedingCalls(), settings.maxProceedingCalls);
        QVERIFY(sweeps > 0);
        const int ceiling = SipRequestGate::SweepCeilingBurst + SipRequestGate::SweepCeiling * ms / 1000;
        QVERIFY2(sweeps <= ceiling + admitted,
                 qPrintable(QStringLiteral("%1 sweeps, %2 calls taken").arg(sweeps).arg(admitted)));
        ringing.clear();
        const qint64 after = base + ms + SipRequestGate::SweepPaceMs;
        invite.callId = "after-full";
        QCOMPARE(int(gate.Judge(network(0), 50, invite, after)), int(SipRequestGate::Pass));
        invite.callId = "after-none";
        QCOMPARE(int(gate.Judge(Ip("10.2.0.1"), 50, invite, after)), int(SipRequestGate::Pass));
        gate.SettleCalls(base + 5000);
        QCOMPARE(gate.ProceedingCalls(), 0);
    }
}

// Once the calls' count is half full, a source is admitted while its places are within an equal
// share of the bound among the sources that hold places: a source that has sent nothing gets in
// beside one that took all it could, up to a quarter past the bound.
void TestSipGate::callsAreSharedOutEqually()
{
    SipRequestGate gate(ShareGate());
    gate.SetProceeding([](const QByteArray&, const QByteArray&) { return false; });
    SipDatagram invite = Datagram(SipDatagram::Invite);
    const qint64 base = 100000;
    int n = 0;
    auto call = [&](const QString& source, qint64 ms) {
        invite.callId = "c" + QByteArray::number(++n);
        const SipRequestGate::Verdict v = gate.Judge(Ip(source), 50, invite, base + ms);
        SipRequestGate::Call admitted;
        if (gate.TakeAdmittedCall(admitted))
            gate.SettleCall(admitted, base + ms);
        return int(v);
    };
    const int pass = SipRequestGate::Pass;
    const int refused = SipRequestGate::OverTransactions;
    // Alone, one source takes the whole bound (40), each INVITE answered at once.
    for (int i = 0; i < 40; ++i)
        QCOMPARE(call("10.0.1.1", i), pass);
    QCOMPARE(call("10.0.1.1", 40), refused);
    // A newcomer holds less than its share (20 of 40): in, and the first source no longer.
    QCOMPARE(call("10.0.2.1", 41), pass);
    QCOMPARE(call("10.0.1.1", 41), refused);
    // Newcomers up to the quarter past the bound (50), each within its share.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(call(QStringLiteral("10.0.3.%1").arg(i + 1), 42), pass);
    QCOMPARE(call("10.0.4.1", 42), refused);
    // The first source's places go one by one from 2000 ms on; it gets no more while it holds
    // more than its share (40 / 11 sources: 3), the newcomers each theirs.
    QCOMPARE(call("10.0.4.1", 2000), pass);
    QCOMPARE(call("10.0.1.1", 2001), refused);
    QCOMPARE(call("10.0.2.1", 2001), pass);
    QCOMPARE(gate.CallPlaces(base + 2030), 21);
    // Its places all gone, the count less than half full (12): it takes what is free up to the
    // half, then no more than its share (40 / 12 sources: 3).
    for (int i = 0; i < 8; ++i)
        QCOMPARE(call("10.0.1.1", 2040), pass);
    QCOMPARE(call("10.0.1.1", 2040), refused);
    QCOMPARE(call("10.0.2.1", 2040), pass);

    // As many sources as the bound, each holding one place: a source that holds none still comes
    // in, up to the quarter past the bound; those that hold one get no second.
    SipRequestGate crowd(ShareGate());
    crowd.SetProceeding([](const QByteArray&, const QByteArray&) { return false; });
    auto crowdCall = [&](const QString& source) {
        invite.callId = "c" + QByteArray::number(++n);
        const SipRequestGate::Verdict v = crowd.Judge(Ip(source), 50, invite, base + 3000);
        SipRequestGate::Call admitted;
        if (crowd.TakeAdmittedCall(admitted))
            crowd.SettleCall(admitted, base + 3000);
        return int(v);
    };
    for (int i = 0; i < 40; ++i)
        QCOMPARE(crowdCall(QStringLiteral("10.0.%1.%2").arg(5 + i / 10).arg(1 + i % 10)), pass);
    QCOMPARE(crowdCall("10.0.5.1"), refused);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(crowdCall(QStringLiteral("10.0.9.%1").arg(i + 1)), pass);
    QCOMPARE(crowdCall("10.0.10.1"), refused);
}

// Requests of a dialog are counted against its far end: each far end its equal share once the
// count is half full, others at most half of it. A crowd naming one call leaves another call's
// BYE and CANCEL a place, and that call's far end its own; so do a few hosts with many dialogs.
void TestSipGate::dialogsAreSharedOutEqually()
{
    SipRequestGate gate(ShareGate());
    SipRequestGate* judging = &gate;
    const qint64 base = 100000;
    auto request = [&](const QString& source, quint64 dialog, const QString& farEnd, SipDatagram::Kind kind, qint64 ms) {
        SipDatagram d = Datagram(kind, true);
        d.dialog = dialog;
        d.farEnd = Ip(farEnd);
        return int(judging->Judge(Ip(source), 50, d, base + ms));
    };
    const int pass = SipRequestGate::Pass;
    const int refused = SipRequestGate::OverTransactions;
    // Four sources (each at most a quarter, 10) name the call 1 of 10.0.0.5: 20 places, half of it.
    for (int h = 1; h <= 4; ++h) {
        for (int i = 0; i < 5; ++i)
            QCOMPARE(request(QStringLiteral("10.0.1.%1").arg(h), 1, "10.0.0.5", SipDatagram::Request, 0), pass);
    }
    QCOMPARE(request("10.0.1.5", 1, "10.0.0.5", SipDatagram::Request, 0), refused);
    // Its far end still has its part.
    QCOMPARE(request("10.0.0.5", 1, "10.0.0.5", SipDatagram::Request, 0), pass);
    // Another call's BYE and a third's CANCEL: each dialog its share.
    QCOMPARE(request("10.0.0.6", 2, "10.0.0.6", SipDatagram::Request, 0), pass);
    QCOMPARE(request("10.0.0.7", 3, "10.0.0.7", SipDatagram::Cancel, 0), pass);
    QCOMPARE(request("10.0.1.6", 1, "10.0.0.5", SipDatagram::Request, 0), refused);
    // The crowd's places go with their window; then it has half its call's share again.
    QCOMPARE(request("10.0.1.6", 1, "10.0.0.5", SipDatagram::Request, 2000), pass);

    // Four hosts, each the far end of ten dialogs (watchers' subscriptions) with a request in
    // each: the whole count, one place a dialog. They hold one share each, not one a dialog: a
    // call's BYE and CANCEL still find theirs.
    SipRequestGate full(ShareGate());
    judging = &full;
    for (int h = 1; h <= 4; ++h) {
        const QString host = QStringLiteral("10.0.2.%1").arg(h);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(request(host, quint64(h * 100 + i), host, SipDatagram::Request, 3000), pass);
    }
    QCOMPARE(request("10.0.0.6", 2, "10.0.0.6", SipDatagram::Request, 3000), pass);
    QCOMPARE(request("10.0.0.7", 3, "10.0.0.7", SipDatagram::Cancel, 3000), pass);
    QCOMPARE(request("10.0.2.1", 199, "10.0.2.1", SipDatagram::Request, 3000), refused);
}

// The table of sources: keep-alives hold no place; a newcomer's request or answer gets a place
// of its own, never a bucket shared with a flood; the source whose last message is the oldest
// goes, one that keeps sending stays with its empty bucket; outsiders have places of their own.
void TestSipGate::sourcePlaces()
{
    SipGateSettings settings = SmallGate();
    settings.maxTransactions = 64;
    SipRequestGate gate(settings);
    const SipDatagram request = Datagram(SipDatagram::Request);
    const SipDatagram answer = Datagram(SipDatagram::Response);
    const SipDatagram keepAlive = Datagram(SipDatagram::KeepAlive);
    const qint64 base = 100000;
    // Each of a /24 of its own.
    auto lan = [](int n) { return Ip("10.0.0.1") + quint32(n) * 256; };
    for (int n = 0; n < 200; ++n)
        QCOMPARE(int(gate.Judge(lan(n), 4, keepAlive, base)), int(SipRequestGate::Absorb));
    QCOMPARE(gate.TrackedSources(), 0);
    // Sources of an answer each: the last three hold the places, the requests below take them.
    for (int n = 0; n < 200; ++n)
        QCOMPARE(int(gate.Judge(lan(n) + 1000, 50, answer, base)), int(SipRequestGate::Pass));
    QCOMPARE(gate.TrackedSources(), 3);
    // lan1 floods past its rate; lan2 and lan3 send a request each and fill the table.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(int(gate.Judge(lan(1), 50, request, base)), int(SipRequestGate::Pass));
    QCOMPARE(int(gate.Judge(lan(1), 50, request, base)), int(SipRequestGate::OverRate));
    QCOMPARE(int(gate.Judge(lan(2), 50, request, base + 100)), int(SipRequestGate::Pass));
    QCOMPARE(int(gate.Judge(lan(3), 50, request, base + 200)), int(SipRequestGate::Pass));
    QCOMPARE(int(gate.Judge(lan(1), 50, request, base + 300)), int(SipRequestGate::OverRate));
    // Only keep-alives from lan2 since.
    QCOMPARE(int(gate.Judge(lan(2), 4, keepAlive, base + 350)), int(SipRequestGate::Absorb));
    // Newcomers, each with its whole burst: lan2 went for lan4, lan3 for lan5.
    for (int n : {4, 5}) {
        for (int i = 0; i < 4; ++i)
            QCOMPARE(int(gate.Judge(lan(n), 50, request, base + 400)), int(SipRequestGate::Pass));
    }
    QCOMPARE(gate.TrackedSources(), 3);
    // lan1 kept its place and its empty bucket.
    QCOMPARE(int(gate.Judge(lan(1), 50, request, base + 400)), int(SipRequestGate::OverRate));
    // Outsiders take places of their own (one here): the networks' sources keep theirs.
    QCOMPARE(int(gate.Judge(Ip("203.0.113.2"), 50, request, base + 450)), int(SipRequestGate::Refuse));
    QCOMPARE(int(gate.Judge(Ip("203.0.113.3"), 50, request, base + 450)), int(SipRequestGate::Refuse));
    QCOMPARE(gate.TrackedSources(), 4);
    QCOMPARE(int(gate.Judge(lan(1), 50, request, base + 450)), int(SipRequestGate::OverRate));
}

void TestSipGate::requestGateReportAndExpiry()
{
    SipRequestGate gate(SmallGate());
    const quint32 lan = Ip("10.0.0.7");
    const quint32 out = Ip("203.0.113.2");
    const SipDatagram request = Datagram(SipDatagram::Request);
    for (int i = 0; i < 10; ++i)
        gate.Judge(out, 50, request, 5000);
    gate.Judge(lan, 500, request, 5000);
    gate.Judge(lan + 1, 500, request, 5000);
    gate.Judge(lan, 50, request, 5000);
    const SipRequestGate::Report report = gate.TakeReport();
    QCOMPARE(report.total, 10);
    QCOMPARE(report.refused, 2);
    QCOMPARE(report.dropped[SipRequestGate::OverRate], 8);
    QCOMPARE(report.dropped[SipRequestGate::TooLarge], 2);
    // The outsider, and the two too large from sources not followed as one.
    QCOMPARE(report.sources, 2);
    QCOMPARE(report.loudest, QHostAddress("203.0.113.2"));
    QCOMPARE(report.loudestDropped, 8);
    QCOMPARE(gate.TakeReport().total, 0);
    // Counted afresh in the next report.
    gate.Judge(out, 50, request, 5000);
    QCOMPARE(gate.TakeReport().loudestDropped, 1);
    // The refused are never held; the admitted request leaves the window with it, and its heap
    // may go back then.
    QCOMPARE(gate.LiveTransactions(5000), 1);
    QCOMPARE(gate.TakeExpired(6999), 0);
    QCOMPARE(gate.TakeExpired(7000), 1);
    QCOMPARE(gate.LiveTransactions(7000), 0);
}

namespace {

// A socket of 127.0.0.1 as the kernel sees it: the bytes queued and the datagrams it dropped.
struct UdpQueue
{
    qint64 bytes = -1;
    qint64 drops = -1;
};

UdpQueue QueueOf(quint16 port)
{
    UdpQueue queue;
    QFile file(QStringLiteral("/proc/net/udp"));
    if (!file.open(QIODevice::ReadOnly))
        return queue;
    const QByteArray local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 13 || fields.at(1) != local)
            continue;
        queue.bytes = fields.at(4).split(':').value(1).toLongLong(nullptr, 16);
        queue.drops = fields.last().toLongLong();
    }
    return queue;
}

} // namespace

// A request from outside the networks, however many line ends before it, never reaches the
// stack: the gate answers it 403 from the point's socket to the address and port it came from
// (not to the port its Via names) and takes it off; the ACK of that answer and keep-alives are
// taken off unanswered; a request of a dialog the stack holds stays for the stack.
void TestSipGate::socketGateAnswersOutsidersItself()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    QVERIFY(fd >= 0 && peer >= 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in peerAt = at;
    socklen_t length = sizeof at;
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0);
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0);
    QVERIFY(::bind(peer, reinterpret_cast<sockaddr*>(&peerAt), sizeof peerAt) == 0);
    length = sizeof peerAt;
    QVERIFY(::getsockname(peer, reinterpret_cast<sockaddr*>(&peerAt), &length) == 0);
    SipGateSettings settings;
    settings.networks = PeerNetworks::Parse(QStringLiteral("10.0.0.0/8"));
    SipSocketGate gate(settings);
    QList<QByteArray> asked;
    gate.SetDialogs([&asked](SipDatagram& d, quint32) {
        asked << d.callId + ' ' + d.fromTag + ' ' + d.toTag;
        return d.toTag == "held";
    });
    QVERIFY(gate.Attach(QHostAddress(QHostAddress::LocalHost), ntohs(at.sin_port), false));
    auto send = [&](const QByteArray& datagram) {
        ::sendto(peer, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr*>(&at), sizeof at);
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, TestSupport::ScaledMs(5000)) == 1;
    };
    auto answer = [&](int waitMs = 5000) {
        pollfd p{peer, POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, TestSupport::ScaledMs(waitMs)) != 1)
            return QByteArray();
        const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    };
    auto queued = [&] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    // The Via names a port nobody listens on: the answer goes to the datagram's own.
    const QByteArray invite = SipText(QByteArray("\r\n").repeated(3000), "INVITE", "To: <sip:pos@127.0.0.1>")
                                  .replace("10.0.0.9:5070", "127.0.0.1:9");
    QVERIFY(send(invite));
    QVERIFY(gate.Settle());
    QVERIFY(!gate.HeadUnjudged());
    const QByteArray refusal = answer();
    QVERIFY2(refusal.startsWith("SIP/2.0 403 Forbidden\r\n"), refusal.constData());
    QVERIFY2(!refusal.contains("User-Agent") && !refusal.contains("WG67"), refusal.constData());
    const int tag = refusal.indexOf(";tag=zedigate-");
    QVERIFY(tag > 0);
    const QByteArray toLine = refusal.mid(refusal.lastIndexOf("\r\n", tag) + 2, refusal.indexOf("\r\n", tag) - refusal.lastIndexOf("\r\n", tag) - 2);
    QVERIFY(send(SipText("\r\n", "ACK", toLine).replace("10.0.0.9:5070", "127.0.0.1:9")));
    QVERIFY(gate.Settle());
    QVERIFY(!queued());
    QVERIFY(send("\r\n\r\n"));
    QVERIFY(gate.Settle());
    QVERIFY(!queued());
    QCOMPARE(gate.Gate().TakeReport().refused, 2);
    QCOMPARE(gate.Gate().LiveTransactions(SipSocketGate::NowMs()), 0);
    // A BYE of a dialog the stack holds is left for the stack, one it does not hold is refused.
    QVERIFY(send(SipText("", "BYE", "To: <sip:pos@127.0.0.1>;tag=forged")));
    QVERIFY(gate.Settle());
    QVERIFY(!queued());
    QVERIFY2(answer().startsWith("SIP/2.0 403 Forbidden\r\n"), "no refusal of a forged tag");
    QVERIFY(send(SipText("", "BYE", "To: <sip:pos@127.0.0.1>;tag=held")));
    QVERIFY(gate.Settle());
    QVERIFY(queued());
    QCOMPARE(asked, QList<QByteArray>({"c1@10.0.0.9 f1 ", "c1@10.0.0.9 f1 " + toLine.mid(toLine.indexOf("tag=") + 4),
                                       "c1@10.0.0.9 f1 forged", "c1@10.0.0.9 f1 held"}));
    QCOMPARE(gate.Gate().LiveTransactions(SipSocketGate::NowMs()), 1);
    // The gate sent nothing else (an answer would have come with the refusals before it).
    QCOMPARE(answer(200), QByteArray());
    gate.Detach();
    ::close(peer);
    ::close(fd);
}

// A flood the gate refuses leaves at most DropsPerTurn datagrams a turn, the rest the next; what
// the kernel dropped from the full queue is counted with the next datagram that comes in.
void TestSipGate::socketGateTurnAndFullQueue()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    QVERIFY(fd >= 0 && sender >= 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0);
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0);
    const quint16 port = ntohs(at.sin_port);
    const int room = 4 * 1024 * 1024;
    QVERIFY(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room) == 0);
    SipGateSettings settings;
    settings.maxMessageBytes = 8; // every datagram sent here is refused
    SipSocketGate gate(settings);
    QVERIFY(gate.Attach(QHostAddress(QHostAddress::LocalHost), port, false));
    QCOMPARE(gate.Sockets(), 1);

    const QByteArray datagram("OPTIONS sip:gate SIP/2.0\r\n\r\n");
    auto send = [&](int count) {
        for (int i = 0; i < count; ++i)
            ::sendto(sender, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr*>(&at),
                     sizeof at);
    };
    auto readable = [&] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 5000) == 1;
    };
    // What one datagram holds of the queue, to know when all have arrived.
    send(1);
    QVERIFY(readable());
    const qint64 each = QueueOf(port).bytes;
    QVERIFY2(each > 0, "no queue of the socket in /proc/net/udp");
    QVERIFY(gate.Settle());
    QCOMPARE(gate.Gate().TakeReport().total, 1);

    for (int round = 0; round < 2; ++round) {
        send(SipSocketGate::DropsPerTurn + 1);
        QVERIFY(QTest::qWaitFor([&] { return QueueOf(port).bytes == (SipSocketGate::DropsPerTurn + 1) * each; }, TestSupport::ScaledMs(5000)));
        QVERIFY(!gate.Settle());
        QVERIFY(gate.HeadUnjudged());
        QCOMPARE(gate.Gate().TakeReport().total, SipSocketGate::DropsPerTurn);
        QVERIFY(gate.Settle());
        QVERIFY(!gate.HeadUnjudged());
        const SipRequestGate::Report rest = gate.Gate().TakeReport();
        QCOMPARE(rest.total, 1);
        QCOMPARE(rest.queueLost, 0);
    }

    // A queue of a few datagrams: the kernel drops the rest of a burst.
    const int little = 1;
    QVERIFY(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &little, sizeof little) == 0);
    const int burst = 50;
    qint64 lostBefore = QueueOf(port).drops;
    for (int round = 0; round < 2; ++round) {
        send(burst);
        QVERIFY(QTest::qWaitFor([&] {
            const UdpQueue q = QueueOf(port);
            return q.drops - lostBefore + q.bytes / each == burst;
        }, TestSupport::ScaledMs(5000)));
        const qint64 lost = QueueOf(port).drops - lostBefore;
        QVERIFY2(lost > 0, "the kernel kept the whole burst");
        QVERIFY(gate.Settle());
        const SipRequestGate::Report queued = gate.Gate().TakeReport();
        QCOMPARE(queued.total + lost, qint64(burst));
        // Lost after the last of these came in: the next datagram tells.
        QCOMPARE(queued.queueLost, 0);
        send(1);
        QVERIFY(readable());
        QVERIFY(gate.Settle());
        const SipRequestGate::Report next = gate.Gate().TakeReport();
        QCOMPARE(next.total, 1);
        QCOMPARE(next.queueLost, lost);
        lostBefore += lost;
    }
    gate.Detach();
    ::close(sender);
    ::close(fd);
}

ZEDI_TEST_GUILESS_MAIN(TestSipGate)
#include "tst_sipgate.moc"
