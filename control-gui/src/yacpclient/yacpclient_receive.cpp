// The receiving half of the YACP client: every payload is one BER-encoded YAcpPDU.
#include "yacpclient.h"

#include "log/onepassargs.h"

#include <yacp/YAcpPDU.h>
#include <yacp/boundedberdecoder.h>

#include <cstdio>
#include <memory>

namespace {

// Frees the whole decoded tree, nested lists and strings included. Each pointer a handler receives
// leads into that tree and dies when onTCPServerDataReceived returns, so handlers copy what they
// keep, as text() does for strings.
struct PduDeleter
{
    void operator()(YAcpPDU_t* pdu) const { ASN_STRUCT_FREE(asn_DEF_YAcpPDU, pdu); }
};

// The length comes from string.size and not from a terminating zero. Plain ASCII reads the same as
// UTF-8, so IA5 content passes unchanged, and the returned QString owns its own copy.
QString text(const IA5String_t& string)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(string.buf), string.size);
}

// An optional field is a pointer that is null when the sender left it out. Absent and an explicit
// 0 therefore look the same in the records, whose number fields also default to 0.
qint32 optionalNumber(const unsigned long* value)
{
    return value ? qint32(*value) : 0;
}

void print(asn_TYPE_descriptor_t* type, const void* value)
{
    // The dump goes to stdout and not through logMsg; the flush makes it appear at once even when
    // stdout is a pipe or a file and thus fully buffered.
    asn_fprint(stdout, type, value);
    fflush(stdout);
}

// AK and gateway targets share their layout.
template<typename T>
YACPTarget targetRecord(const T& target)
{
    YACPTarget record;
    record.ownerId = optionalNumber(target.owner_id);
    record.id = optionalNumber(target.id);
    record.name = text(target.name);
    record.board = qint32(target.board);
    record.channel = qint32(target.channel);
    record.called = text(target.called);
    record.caller = text(target.caller);
    return record;
}

// The mark of a pending request answered by a PDU with this cseq: the negated cseq. Requests
// carry positive cseqs only; any other value (0, negative, the most negative one whose negation
// does not exist) marks nothing.
qint64 pendingMark(qint64 cseq)
{
    // An answer with cseq 7 looks for the mark -7. The result 0 means "no request" and must not be
    // searched for, because on_disconnect_session stores 0 for ended target and timeslot sessions.
    return cseq > 0 ? -cseq : 0;
}

// A session id with its sign turned for a removal report; the id comes from the wire as an
// unsigned number and may be the most negative qint64, which plain negation cannot turn.
qint64 removalOf(qint64 id)
{
    // Id 42 becomes -42. The subtraction is unsigned, so it wraps where signed negation would
    // overflow: the most negative id comes back as itself.
    return qint64(0 - quint64(id));
}

// The entry of a session map that marks the request answered now.
template<typename Key>
typename QHash<Key, qint64>::iterator findPending(QHash<Key, qint64>& map, qint64 pending)
{
    // Without this check a search for 0 would stop at the first target or timeslot whose session
    // has ended, and a new session id would be written to the wrong key.
    if (pending == 0)
        return map.end();
    // The maps are keyed by connection, target or timeslot and not by cseq, so the values are
    // searched one by one. The iterator returned stays usable only until the map is next inserted
    // into or erased from.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value() == pending)
            return it;
    }
    return map.end();
}

} // namespace

// Decodes one payload and dispatches it by its nested alternatives, first response or signal, then
// the kind within it. Handlers that match an answer to its request get the cseq; those that take a
// list or state as it comes do not. Alternatives without a case are dropped without touching the
// link.
void YACPClient::onTCPServerDataReceived(QByteArray data)
{
    emit logMsg(0, QStringLiteral("DataReceived: %1 bytes").arg(data.size()));
    // Must start null, which tells the decoder to allocate the structure itself instead of filling
    // an existing one.
    YAcpPDU_t* raw = nullptr;
    // Bounded: indefinite lengths, deep nesting and oversized payloads are refused before the
    // runtime's decoder sees them.
    const asn_dec_rval_t rv = yacp::boundedBerDecode(&asn_DEF_YAcpPDU, reinterpret_cast<void**>(&raw),
                                                     data.constData(), size_t(data.size()));
    // Ownership is taken before the result code is looked at, because a failed decode can leave a
    // partly built structure that also has to be freed. If raw is still null, the deleter is not
    // run.
    std::unique_ptr<YAcpPDU_t, PduDeleter> pdu(raw);
    // A result asking for more data lands here as well: no bytes are carried over from one call to
    // the next, so a truncated PDU cannot be completed by the following payload.
    if (rv.code != RC_OK) {
        emit logMsg(0, QStringLiteral("pdu broken encoding at byte %1 (%2)").arg(rv.consumed).arg(int(rv.code)));
        // Every payload holds one whole PDU: a router that sends a broken one is out of step.
        dropLink();
        return;
    }
    print(&asn_DEF_YAcpPDU, pdu.get());
    const qint64 cseq = qint64(pdu->cseq);
    emit logMsg(0, QStringLiteral("cseq=%1, pr=%2").arg(cseq).arg(int(pdu->data.present)));

    if (pdu->data.present == YAcpData_PR_response) {
        const YAcpResponse_t& response = pdu->data.choice.response;
        emit logMsg(0, QStringLiteral("cseq=%1, response, pr=%2").arg(cseq).arg(int(response.present)));
        switch (response.present) {
        case YAcpResponse_PR_router_response:
            on_router_response(&response.choice.router_response);
            break;
        case YAcpResponse_PR_acp_board_resource_block:
            on_router_resource_block(cseq, &response.choice.acp_board_resource_block);
            break;
        case YAcpResponse_PR_acp_board_resource_unblock:
            on_router_resource_unblock(cseq, &response.choice.acp_board_resource_unblock);
            break;
        case YAcpResponse_PR_create_session:
            on_create_session(cseq, &response.choice.create_session);
            break;
        case YAcpResponse_PR_disconnect_session:
            on_disconnect_session(cseq, &response.choice.disconnect_session);
            break;
        default:
            break;
        }
    } else if (pdu->data.present == YAcpData_PR_signal) {
        const YAcpSignal_t& signal = pdu->data.choice.signal;
        switch (signal.present) {
        case YAcpSignal_PR_on_connect:
            on_connect(&signal.choice.on_connect);
            break;
        case YAcpSignal_PR_on_acp_state:
            on_acp_state(&signal.choice.on_acp_state);
            break;
        case YAcpSignal_PR_on_router_signal:
            on_router_signal(cseq, &signal.choice.on_router_signal);
            break;
        default:
            break;
        }
    }
}

// Takes over the router's lists. An answer holds either a code or a list; a code is only logged
// and leaves the records from the last good answer in place.
void YACPClient::on_router_response(const RouterResponse* response)
{
    if (response->present == RouterResponse_PR_get_fixed_connections) {
        const Result_t& result = response->choice.get_fixed_connections;
        print(&asn_DEF_Result, &result);
        if (result.present == Result_PR_code) {
            emit logMsg(0, QStringLiteral("fixedconnections rresponse: code=%1").arg(qint64(result.choice.code)));
            return;
        }
        if (result.present != Result_PR_fixed_connections)
            return;
        // Cleared only once the answer is known to hold a list. An empty list therefore does empty
        // the records, and the signal below is still sent.
        m_fixedConnections.clear();
        const auto& list = result.choice.fixed_connections.list;
        for (int i = 0; i < list.count; ++i) {
            const FixedConnection_t& connection = *list.array[i];
            YACPFixedConnection record;
            record.ownerId = optionalNumber(connection.owner_id);
            record.id = optionalNumber(connection.id);
            record.name = text(connection.name);
            record.type = connection.type;
            record.rxAddress = text(connection.rtp.rx_addr.iaddr);
            record.rxPort = quint16(connection.rtp.rx_addr.port);
            record.txAddress = text(connection.rtp.tx_addr.iaddr);
            record.txPort = quint16(connection.rtp.tx_addr.port);
            // Only the pair that matches the resource kind is filled in; the other keeps its 0. A
            // cas connection on trunk 2, timeslot 5 gives trunk=2, timeslot=5, board=0, channel=0.
            if (connection.resource.present == FixedConnectionResource_PR_cas) {
                record.trunk = qint16(connection.resource.choice.cas.trunk_no);
                record.timeslot = qint16(connection.resource.choice.cas.trunk_timeslot);
            } else if (connection.resource.present == FixedConnectionResource_PR_e2m) {
                record.board = qint16(connection.resource.choice.e2m.board_no);
                record.channel = qint16(connection.resource.choice.e2m.board_chan);
            }
            m_fixedConnections.append(record);
            emit logMsg(0,
                        OnePass(QStringLiteral("fconn: id=%1, name=%2, rx=%3:%4, tr=%5 ts=%6 bo=%7 bc=%8"), record.id,
                                record.name, record.rxAddress, record.rxPort, record.trunk, record.timeslot,
                                record.board, record.channel));
        }
        emit resourceChanged(FixedConnections);
    } else if (response->present == RouterResponse_PR_get_targets) {
        const Result_t& result = response->choice.get_targets;
        print(&asn_DEF_Result, &result);
        if (result.present == Result_PR_code) {
            emit logMsg(0, QStringLiteral("targets rresponse: code=%1").arg(qint64(result.choice.code)));
            return;
        }
        if (result.present != Result_PR_targets)
            return;
        // Collected aside so that m_targets is replaced in one step after the loop. Targets of a
        // kind other than the two below are left out.
        QVector<YACPTarget> targets;
        const auto& list = result.choice.targets.list;
        for (int i = 0; i < list.count; ++i) {
            const Target_t& target = *list.array[i];
            if (target.present == Target_PR_ak) {
                targets.append(targetRecord(target.choice.ak));
                emit logMsg(0, QStringLiteral("target ak: id=%1, name=%2").arg(targets.last().id).arg(targets.last().name));
            } else if (target.present == Target_PR_norggw) {
                targets.append(targetRecord(target.choice.norggw));
                emit logMsg(0, QStringLiteral("target gw: id=%1, name=%2").arg(targets.last().id).arg(targets.last().name));
            }
        }
        // An answer that yields no record keeps the previous targets and sends no signal, unlike
        // the fixed connections above, where an empty list is taken over.
        if (!targets.isEmpty()) {
            m_targets = targets;
            emit resourceChanged(Targets);
        }
    }
}

// Only reports the outcome: no stored state changes here, and the cseq is just logged. The
// resource's new state is stored by applyBoardResourceStatus when an ACP state signal brings it.
// acpStateChanged is sent on failure too.
void YACPClient::on_router_resource_block(qint64 cseq, const YAcpResult* result)
{
    emit logMsg(0, QStringLiteral("on_router_resource_block: cseq=%1, pr=%2").arg(cseq).arg(int(result->present)));
    print(&asn_DEF_YAcpResult, result);
    if (result->present == YAcpResult_PR_fail)
        emit logMsg(0, QStringLiteral("resource_block: fail: %1").arg(yacpErrorName(result->choice.fail.code)));
    emit acpStateChanged();
}

void YACPClient::on_router_resource_unblock(qint64 cseq, const YAcpResult* result)
{
    emit logMsg(0, QStringLiteral("on_router_resource_unblock: cseq=%1, pr=%2").arg(cseq).arg(int(result->present)));
    print(&asn_DEF_YAcpResult, result);
    if (result->present == YAcpResult_PR_fail)
        emit logMsg(0, QStringLiteral("resource_unblock: fail: %1").arg(yacpErrorName(result->choice.fail.code)));
    emit acpStateChanged();
}

// Turns a pending mark into a session id. If m_targetSessions holds -12 under key 5, an answer
// with cseq 12 and resource id 900 finds that entry and sets it to 900. The three maps are
// searched in turn and the first match ends the search.
void YACPClient::on_create_session(qint64 cseq, const YAcpResult* result)
{
    if (result->present == YAcpResult_PR_fail) {
        emit logMsg(0, QStringLiteral("create-session: fail: %1").arg(yacpErrorName(result->choice.fail.code)));
        // The failure is handled before the maps are searched, so the kind of session asked for is
        // not known here and both kinds are announced.
        emit resourceChanged(FixedConnections);
        emit resourceChanged(Targets);
        return;
    }
    if (result->present != YAcpResult_PR_resource)
        return;
    const qint64 pending = pendingMark(cseq);
    const qint64 id = qint64(result->choice.resource.id);
    const auto fixed = findPending(m_fixedConnSessions, pending);
    if (fixed != m_fixedConnSessions.end()) {
        // Writing through the iterator inserts nothing, so it stays valid and its key can still be
        // read for the log line.
        fixed.value() = id;
        emit logMsg(0, QStringLiteral("create-session: resource_id=%1 for conn_id=%2").arg(id).arg(fixed.key()));
        emit resourceChanged(FixedConnections);
        return;
    }
    const auto target = findPending(m_targetSessions, pending);
    if (target != m_targetSessions.end()) {
        target.value() = id;
        emit logMsg(0, QStringLiteral("create-session: resource_id=%1 for target_id=%2").arg(id).arg(target.key()));
        emit resourceChanged(Targets);
        return;
    }
    const auto timeslot = findPending(m_timeslotSessions, pending);
    if (timeslot != m_timeslotSessions.end()) {
        timeslot.value() = id;
        emit logMsg(0, QStringLiteral("create-session: resource_id=%1 for trunk_id=%2").arg(id).arg(timeslot.key()));
        // ACPRouterResource has no kind for timeslot sessions, so their changes are announced as
        // Targets, here and on disconnect.
        emit resourceChanged(Targets);
    }
}

// Finds the request by its mark, as on_create_session does, but ends the entry in two ways: a
// fixed connection's entry is erased, while a target's or timeslot's stays with the value 0.
// Readers of those two maps must take both a missing key and 0 as "no session".
void YACPClient::on_disconnect_session(qint64 cseq, const YAcpResult* result)
{
    if (result->present == YAcpResult_PR_fail) {
        emit logMsg(0, QStringLiteral("disconnect-session: fail: %1").arg(yacpErrorName(result->choice.fail.code)));
        emit resourceChanged(FixedConnections);
        emit resourceChanged(Targets);
        return;
    }
    if (result->present != YAcpResult_PR_success)
        return;
    const qint64 pending = pendingMark(cseq);
    const auto fixed = findPending(m_fixedConnSessions, pending);
    if (fixed != m_fixedConnSessions.end()) {
        // Copied first, because erase invalidates the iterator and the key is still needed for the
        // log line.
        const int key = fixed.key();
        m_fixedConnSessions.erase(fixed);
        emit logMsg(0, QStringLiteral("disconnect-session: conn_id=%1").arg(key));
        emit resourceChanged(FixedConnections);
        return;
    }
    const auto target = findPending(m_targetSessions, pending);
    if (target != m_targetSessions.end()) {
        target.value() = 0;
        emit logMsg(0, QStringLiteral("disconnect-session: resource_id=%1 for target_id=%2").arg(0).arg(target.key()));
        emit resourceChanged(Targets);
        return;
    }
    const auto timeslot = findPending(m_timeslotSessions, pending);
    if (timeslot != m_timeslotSessions.end()) {
        timeslot.value() = 0;
        emit logMsg(0, QStringLiteral("disconnect-session: resource_id=%1 for trunk_id=%2").arg(0).arg(timeslot.key()));
        emit resourceChanged(Targets);
    }
}

// Starts the client's state afresh for a new connection, then asks for the ACP state and the
// router's lists. The owner id is stored before these requests because on_session_state compares
// each session's owner with it.
void YACPClient::on_connect(const YAcpServiceParams* params)
{
    // Session ids and marks belong to the connection before. A leftover mark of -3 would be taken
    // for the request that a new answer with cseq 3 belongs to.
    m_fixedConnSessions.clear();
    m_targetSessions.clear();
    m_timeslotSessions.clear();
    m_userRef = params->user_ref;
    m_ownerId = params->owner_id;
    emit logMsg(0, QStringLiteral("on_connect: user=%1, owner=%2").arg(m_userRef).arg(m_ownerId));
    emit connectionStateChanged(m_connected);
    getACPState();
    getRouterResources(FixedConnections);
    getRouterResources(Targets);
    getRouterResources(Sessions);
}

// Works in two passes over the same list. Resource statuses name their board, and that board may
// come later in the list, so all boards are stored before the first status is applied.
void YACPClient::on_acp_state(const YAcpState* state)
{
    const auto& acpSignals = state->acp_signals.list;
    QVector<YACPBoard> boards;
    QVector<YACPTrunk> trunks;
    for (int i = 0; i < acpSignals.count; ++i) {
        const AcpSignal_t& signal = *acpSignals.array[i];
        if (signal.present == AcpSignal_PR_sip_endpoint) {
            m_sipEndpointGroup = signal.choice.sip_endpoint.group;
        } else if (signal.present == AcpSignal_PR_board) {
            const BoardInfo_t& info = signal.choice.board;
            YACPBoard board;
            board.state = info.state;
            board.name = text(info.name);
            board.host = text(info.host.iaddr);
            board.port = QString::number(info.host.port);
            boards.append(board);
        } else if (signal.present == AcpSignal_PR_trunk) {
            const TrunkStatus_t& status = signal.choice.trunk;
            YACPTrunk trunk;
            trunk.trunk = status.trunk;
            trunk.state = status.state;
            trunk.name = text(status.name);
            // BER lets any nonzero octet stand for true, hence the comparison with 0 and not with
            // 1.
            trunk.clockMaster = status.clockMaster != 0;
            trunk.type = status.type;
            trunks.append(trunk);
        }
    }
    // Both lists are replaced whole: a board or trunk missing from this signal disappears, and
    // usedMedia is back at 0 until the second pass sets it.
    m_boards = boards;
    m_trunks = trunks;
    for (int i = 0; i < acpSignals.count; ++i) {
        const AcpSignal_t& signal = *acpSignals.array[i];
        if (signal.present == AcpSignal_PR_resource_status) {
            const ResourceStatus_t& status = signal.choice.resource_status;
            const QString name = text(status.resource.name);
            // Matched by name, and the first board of that name ends the search. A media status
            // for "B1" with used=12 sets that board's usedMedia to 12; other resource types and
            // unknown names change nothing.
            for (YACPBoard& board : m_boards) {
                if (board.name == name) {
                    if (status.resource.type == ResourceType_media)
                        board.usedMedia = int(status.used);
                    break;
                }
            }
        } else if (signal.present == AcpSignal_PR_board_resource_status) {
            const auto& resources = signal.choice.board_resource_status.resources.list;
            for (int r = 0; r < resources.count; ++r)
                applyBoardResourceStatus(resources.array[r]);
        }
    }
    // Sent once, after both passes, so receivers see boards, trunks and usage together. The
    // signals for single timeslots and channels have already gone out from within the loop.
    emit acpStateChanged();
}

// Files one status under number, then sub-number. Trunk 3, timeslot 17 goes to
// m_trunkTimeslots[3][17]; a board's channel goes to m_boardChannels in the same way. A status for
// all resources names no number and is stored in both tables under [0][-1].
void YACPClient::applyBoardResourceStatus(const BoardResourceStatus* status)
{
    int number = 0;
    const ExtResourceID_t* ext = nullptr;
    bool trunkTable = false;
    bool boardTable = false;
    switch (status->resource.present) {
    case BoardResourceId_PR_trunk:
        number = int(status->resource.choice.trunk.trunk);
        ext = &status->resource.choice.trunk.timeslot;
        trunkTable = true;
        break;
    case BoardResourceId_PR_board:
        number = int(status->resource.choice.board.board);
        ext = &status->resource.choice.board.channel;
        boardTable = true;
        break;
    case BoardResourceId_PR_all:
        trunkTable = boardTable = true;
        break;
    default:
        return;
    }
    // -1 stands for the whole trunk or board, which no single timeslot or channel id was given
    // for. Only the explicit "all" form also sets everyOne, which clears the entries of single
    // slots.
    const int subNumber = ext && ext->present == ExtResourceID_PR_id ? int(ext->choice.id) : -1;
    const bool everyOne = ext && ext->present == ExtResourceID_PR_all;
    const YACPResourceState entry {qint64(status->owner_id), number, subNumber, qint64(status->state)};

    // The entry is stored before the signal so that receivers read the new state.
    auto update = [&](QHash<int, QHash<int, YACPResourceState>>& table) -> std::pair<bool, qint64> {
        // Entries of single slots would otherwise outlive a status that covers them all. The
        // lookup below then finds nothing, so such a status counts as unchanged and sends no
        // signal for a single slot.
        if (everyOne)
            table.remove(number);
        QHash<int, YACPResourceState>& inner = table[number];
        const auto it = inner.constFind(subNumber);
        // The first report of a slot is not a change, as there is no earlier state to compare
        // with. State 1 after a stored 0 returns {true, 0}; a repeated 1 returns {false, 1}.
        const bool changed = it != inner.constEnd() && it->state != entry.state;
        // Read before the insert, which overwrites the very entry the iterator points to.
        const qint64 previous = changed ? it->state : entry.state;
        inner.insert(subNumber, entry);
        return {changed, previous};
    };
    if (trunkTable) {
        const auto [changed, previous] = update(m_trunkTimeslots);
        if (changed)
            emit acpTrunkTimeslotStateChanged(number, subNumber, BoardResourceState_t(entry.state),
                                              BoardResourceState_t(previous));
    }
    if (boardTable) {
        const auto [changed, previous] = update(m_boardChannels);
        if (changed)
            emit acpBoardChannelStateChanged(number, subNumber, BoardResourceState_t(entry.state),
                                             BoardResourceState_t(previous));
    }
}

void YACPClient::on_router_signal(qint64 cseq, const YAcpRouterSignal* signal)
{
    emit logMsg(0, QStringLiteral("on_router_signal: user_ref=%1, pr=%2")
                       .arg(qint64(signal->user_ref))
                       .arg(int(signal->router_signal.present)));
    // Session states are the only router signals acted on; the others end with the log line above.
    // The cseq goes along so that a pending request can be recognised.
    if (signal->router_signal.present == RouterSignal_PR_on_session_state)
        on_session_state(cseq, &signal->router_signal.choice.on_session_state);
}

// Keeps m_ownSessions in step with the router and reports changes by sign: an unknown session 900
// that is not being destroyed is added and reported as 900, and its later destroy is reported as
// -900. Further states of a known session add nothing to the list.
void YACPClient::on_session_state(qint64 cseq, const Session* session)
{
    const qint64 id = qint64(session->id);
    const bool destroy = session->state == SessionState_destroy;
    emit logMsg(0, QStringLiteral("on_router_signal/on_session_state: id=%1, state=%2").arg(id).arg(qint64(session->state)));
    print(&asn_DEF_Session, session);
    // Sessions of other owners skip all the bookkeeping but still lead to acpStateChanged at the
    // end.
    if (quint64(session->owner_id) == m_ownerId) {
        // A target session of ours still waiting for its answer is reported by that answer.
        const bool ownPending = findPending(m_targetSessions, pendingMark(cseq)) != m_targetSessions.end();
        bool skipMaps = false;
        if (!ownPending) {
            const bool known = m_ownSessions.contains(id);
            if (known && !destroy) {
                skipMaps = true;
            } else if (known && destroy) {
                m_ownSessions.removeAll(id);
                emit acpSessionListChanged(removalOf(id));
            } else if (!known && !destroy) {
                m_ownSessions.append(id);
                emit acpSessionListChanged(id);
            }
        }
        // Looked at on destroy even if the id was not in m_ownSessions, since the session maps are
        // filled separately, by on_create_session.
        if (!skipMaps && destroy && removeSessionValue(id))
            emit acpSessionListChanged(removalOf(id));
    }
    emit acpStateChanged();
}
