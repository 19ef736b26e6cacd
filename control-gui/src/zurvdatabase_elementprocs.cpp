/*
 * Changes elements, editor locks, SIP endpoints, outer gateways and removable elements, each
 * change in a transaction of its own. Single-statement changes whose answer is not needed go
 * through updateElement, and procedures that answer with just an id go through zurvIdCall. The
 * rest drive a ZurvProcedureCall by hand, in the order begin, exec, read the row, then commit,
 * roll back or refuse. What counts as a refusal differs from procedure to procedure, so each of
 * these methods tests the answer itself.
 */
#include "zurvdatabase.h"
#include "zurvprocedurecall.h"

#include <QCoreApplication>

namespace {

// An update of one system element's column in a transaction of its own.
bool updateElement(ZURVDatabase& db, const QString& sql, const QVariantList& values, QString& errorText)
{
    // The statement's result row, if it has one, is not looked at: success here means that it ran
    // and was committed.
    ZurvProcedureCall call(db, errorText);
    if (!call.begin())
        return false;
    if (!db.dbExecute(sql, values)) {
        // Taken before the rollback, so the caller gets the statement's own error whatever the
        // rollback does to lastError.
        errorText = db.lastError.text();
        call.rollback();
        return false;
    }
    return call.commit();
}

} // namespace

bool ZURVDatabase::dbSetMacAddress(int hostId, const QString& mac, const QString& macName, QString& errorText)
{
    ZurvProcedureCall call(*this, errorText);
    // The procedure takes the name before the address, the reverse of this method's parameters.
    // Both are strings, so a swap would compile and bind without complaint.
    if (!call.begin()
        || !call.exec(QStringLiteral("execute procedure set_mac_address(?,?,?)"), QVariantList{hostId, macName, mac}))
        return false;
    // Without a row the result is -1, which makes the method return false even when the commit
    // succeeds. An answer of 0 already counts as success.
    const int result = call.hasRow() ? call.value("result").toInt() : -1;
    // The procedure changes nothing when it answers below 0, so committing is harmless.
    return call.commit() && result >= 0;
}

bool ZURVDatabase::dbSetSnmpCommunity(int hostId, const QString& portText, QString& errorText)
{
    // Only the port: the community and SNMPv3 settings keep their stored values. An empty or
    // blank port is the default port (NULL), passed as an explicit null rather than by leaving the
    // port out ("snmp_set_comunity(?)"): the procedure keeps the stored port when none is given.
    if (portText.trimmed().isEmpty())
        return updateElement(*this, QStringLiteral("execute procedure snmp_set_comunity(?,null)"),
                             QVariantList{hostId}, errorText);
    // The text is bound as a number: "1161" goes to the server as the integer 1161.
    return updateElement(*this, QStringLiteral("execute procedure snmp_set_comunity(?,?)"),
                         QVariantList{hostId, portText.toInt()}, errorText);
}

bool ZURVDatabase::dbSetElementDesc(int hostId, const QString& description, QString& errorText)
{
    // The values follow the markers in the statement, not the parameters of the method: first the
    // new text, then the host of the where clause.
    return updateElement(*this, QStringLiteral("update tb_sys_elements set se_desc=? where host_id=?"),
                         QVariantList{description, hostId}, errorText);
}

bool ZURVDatabase::dbSetElementDesc2(int hostId, const QString& description2, QString& errorText)
{
    return updateElement(*this, QStringLiteral("update tb_sys_elements set se_desc2=? where host_id=?"),
                         QVariantList{description2, hostId}, errorText);
}

bool ZURVDatabase::dbSetElementTechStatus(int hostId, int techStatus, QString& errorText)
{
    // Both values are integers, so only their order keeps the status from being used as the host
    // id.
    return updateElement(*this, QStringLiteral("update tb_sys_elements set tech_status=? where host_id=?"),
                         QVariantList{techStatus, hostId}, errorText);
}

// True only for the exact answer "OK". errorText receives the procedure's answer in either case,
// so after a successful lock it holds "OK": callers must go by the return value, not by whether
// errorText is empty.
bool ZURVDatabase::dbLockEditor(int hostId, int editorHostId, int editorUserId, QString& errorText)
{
    ZurvProcedureCall call(*this, errorText);
    if (!call.begin()
        || !call.exec(QStringLiteral("execute procedure sys_lock_editor(?,?,?)"),
                      QVariantList{hostId, editorHostId, editorUserId}))
        return false;
    // Without a row nothing says that the lock was taken, so it is not claimed.
    if (!call.hasRow()) {
        call.rollback();
        return false;
    }
    const QString result = call.resultText();
    errorText = result;
    // The transaction is committed for a refusing answer too; the answer alone decides what is
    // returned.
    call.commit();
    return result == QLatin1String("OK");
}

// Only the host is passed on: who holds the lock is not compared here, and the procedure's answer
// is not read.
bool ZURVDatabase::dbUnlockEditor(int hostId, QString& errorText)
{
    ZurvProcedureCall call(*this, errorText);
    if (!call.begin() || !call.exec(QStringLiteral("execute procedure sys_unlock_editor(?)"), QVariantList{hostId}))
        return false;
    return call.commit();
}

// Adds an endpoint or changes one through the same procedure. Gives the channel id, which is above
// 0, or -1 both for a failed call and for a refusal.
int ZURVDatabase::dbAddSipEndpoint(int changeChannelId, int hostId, const QString& transportType,
                                   const QString& signallingAddress, int port, const QString& uriScheme,
                                   const QString& mediaAddress, const QString& mediaPorts, int capacity,
                                   const QString& channelDesc, bool editing, QString& errorText)
{
    const QString prefix = QCoreApplication::translate("QObject", "Ошибка добавления канала!") + QLatin1Char('\n');
    ZurvProcedureCall call(*this, errorText, prefix);
    if (!call.begin())
        return -1;
    // A new endpoint names its terminal, a change names only the channel.
    const QVariant channel = editing && changeChannelId >= 0 ? QVariant(changeChannelId) : ZurvProcedureCall::nullInt();
    // Changing channel 17 binds (17, null), while a new endpoint on host 5 binds (null, 5).
    const QVariant host = editing ? ZurvProcedureCall::nullInt() : QVariant(hostId);
    if (!call.exec(QStringLiteral("execute procedure add_sip_endpoint(?,?,?,?,?,?,?,?,?,?)"),
                   QVariantList{channel, host, transportType, signallingAddress, port, uriScheme, mediaAddress,
                                mediaPorts, capacity, channelDesc}))
        return -1;
    if (!call.hasRow()) {
        call.rollback();
        return -1;
    }
    const int channelId = call.value("channel_id").toInt();
    // A null channel_id converts to 0, so it is refused along with 0 and negative ids.
    if (channelId <= 0) {
        call.refuse(QString());
        return -1;
    }
    return call.commit() ? channelId : -1;
}

int ZURVDatabase::dbAddOuterGateway(int gwId, const QString& gwName, const QString& gwDialstring,
                                    const QString& gwDesc, const QString& gwCode, const QString& gwCallerId,
                                    bool editing, QString& errorText)
{
    // The exit code goes as text for the server to convert: bound straight to the integer parameter,
    // the driver would turn "12a" and "" into 0 unseen. An empty code is no code.
    const QString code = gwCode.trimmed();
    // gwId counts only when editing; otherwise null is bound and the value passed in is ignored. A
    // code of " 12 " is bound as "12", and one of blanks only as null.
    return zurvIdCall(*this, QStringLiteral("execute procedure add_outer_gw(?,?,?,?,cast(? as varchar(32)),?)"),
                  QVariantList{editing ? QVariant(gwId) : ZurvProcedureCall::nullInt(), gwName, gwDialstring, gwDesc,
                               code.isEmpty() ? ZurvProcedureCall::nullText() : QVariant(code), gwCallerId},
                  "out_gw_id", 1, errorText);
}

int ZURVDatabase::dbDeleteOuterGateway(int gwId, QString& errorText)
{
    return zurvIdCall(*this, QStringLiteral("execute procedure del_outer_gw(?)"), QVariantList{gwId}, "out_gw_id", 1,
                  errorText);
}

bool ZURVDatabase::dbSaveOuterGatewayConf(int gwId, uint uiConfVersion, const QString& callerId, int access,
                                          int& newUiConfVersion, QString& errorText)
{
    // Every exit before the row is read leaves newUiConfVersion as the caller passed it.
    ZurvProcedureCall call(*this, errorText);
    if (!call.begin()
        || !call.exec(QStringLiteral("execute procedure save_outer_gw_conf(?,?,?,?)"),
                      QVariantList{gwId, uiConfVersion, callerId, access}))
        return false;
    if (!call.hasRow()) {
        call.rollback();
        return false;
    }
    // Set before the answer is tested, so it may have changed even when the method returns false.
    // Use it only after true.
    newUiConfVersion = call.value("new_ui_conf_version").toInt();
    const QString result = call.resultText();
    // Here only "FAIL" refuses, and any other text, even an empty one, goes on to the commit. This
    // is the opposite of dbLockEditor, where one text means success and all others refusal.
    if (result == QLatin1String("FAIL")) {
        call.refuse(result);
        return false;
    }
    return call.commit();
}

int ZURVDatabase::dbAddRemovableElement(int hostId, int reTypeId, int place, bool ignoreComplectRestriction,
                                        QString& errorText)
{
    // The flag is bound as the number 1 or 0, not as a boolean.
    return zurvIdCall(*this, QStringLiteral("execute procedure add_removable_element(?,?,?,?)"),
                  QVariantList{hostId, reTypeId, place, ignoreComplectRestriction ? 1u : 0u}, "out_re_id", 1,
                  errorText);
}

int ZURVDatabase::dbDeleteRemovableElement(int reId, QString& errorText)
{
    return zurvIdCall(*this, QStringLiteral("execute procedure del_removable_element(?)"), QVariantList{reId},
                  "out_re_id", 1, errorText);
}

int ZURVDatabase::dbModifyRemovableElement(int reId, const QString& reDesc, int place, int hidden,
                                           QString& errorText)
{
    // All four values are sent on each call, so a caller changing one of them must pass the
    // current values of the others as well.
    return zurvIdCall(*this, QStringLiteral("execute procedure mod_removable_element(?,?,?,?)"),
                  QVariantList{reId, reDesc, place, hidden}, "out_re_id", 1, errorText);
}
