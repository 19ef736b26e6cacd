#include "zurvdatabase.h"

#include <QSqlQuery>

UserLoginInfo ZURVDatabase::userLogin(const QString& userName, const QString& password, const QString& loginSource,
                                      int loginOp, QString& errorText)
{
    errorText.clear();
    UserLoginInfo info;
    if (loginOp == 1)
        dbPing();
    // The database keeps digests only; the password itself never leaves the program.
    const QVariant digest = password.isNull() ? QVariant(QVariant::String)
                                              : QVariant(userPasswordDigest(userName, password));
    QSqlQuery* query = dbExec(QStringLiteral("select * from user_login(?,?,?,?)"),
                              QVariantList{userName, secret(digest), loginSource, loginOp}, loginOp == 0);
    if (!query) {
        errorText = QStringLiteral("userLogin. ") + errQueryExec + lastError.text();
        return info;
    }
    if (query->next()) {
        const QString result = query->value(QStringLiteral("result")).toString();
        if (result != QLatin1String("OK")) {
            errorText = QStringLiteral("userLogin. ") + errInternal + result;
        } else {
            info.userId = int(query->value(QStringLiteral("out_user_id")).toUInt());
            info.role = int(query->value(QStringLiteral("out_user_role")).toUInt());
            info.options = int(query->value(QStringLiteral("out_user_options")).toUInt());
            info.userName = userName;
        }
    }
    query->finish();
    delete query;
    return info;
}
