#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

class QSqlQuery;

// A user as the login returns it.
struct UserLoginInfo
{
    int userId = -1;
    int role = -1;
    int options = 0;
    QString userName;
    QString password;
};

// A bound value that the statement log must never show (passwords, digests, communities).
struct SecretBindValue
{
    QVariant value;
};
Q_DECLARE_METATYPE(SecretBindValue)

// The control GUI's database wrapper: one named Firebird connection and every SQL statement of
// the program. Statements run synchronously on the calling (GUI) thread; each one is timed and
// logged with its bound values, and a connection-level failure closes the connection so that
// the next statement re-opens it.
class ZURVDatabase : public QObject
{
    Q_OBJECT
public:
    ZURVDatabase(const QString& host, const QString& file, const QString& user, const QString& password,
                 QObject* parent = nullptr);
    ~ZURVDatabase() override;

    // Wraps a value so that the statement log shows the mask instead.
    static QVariant secret(const QVariant& value);
    // What the log shows in place of every secret value.
    static QString secretMask();

    bool changeDatabase(const QString& host, const QString& file, const QString& user, const QString& password);
    bool checkConnection();
    bool dbBeginTransaction();
    bool dbCommit();
    bool dbRollback();
    QSqlQuery* dbQuery(const QString& sql);
    QSqlQuery* dbExec(const QString& sql, const std::optional<QVariantList>& bindValues = std::nullopt,
                      bool skipCheck = false, bool forwardOnly = false);
    bool dbExecute(const QString& sql, const std::optional<QVariantList>& bindValues = std::nullopt);
    bool dbExecuteInTransaction(const QString& sql, const std::optional<QVariantList>& bindValues,
                                QString& errorText);
    bool dbPing();

    // Options.
    int dbVersion(QString& errorText);
    QString dbLanguage(QString& errorText);

    // Users: loginOp -1 checks name and password, 1 logs in, 0 logs out.
    UserLoginInfo userLogin(const QString& userName, const QString& password, const QString& loginSource,
                            int loginOp, QString& errorText);
    // The stored form of a user password: SHA3-224 of name ":" password, lower-case hexadecimal.
    static QString userPasswordDigest(const QString& userName, const QString& password);

    // The connection's registered name.
    QString connectionName() const { return m_connectionName; }

    // The statement as the log shows it, with the bound values in place of the markers.
    QString statementLogText(const QString& statement, const QVariantList& bindValues) const;

    QSqlDatabase db;
    QSqlError lastError;

    static QString errTransactionStart;
    static QString errQueryExec;
    static QString errInternal;

signals:
    void LogMsg(QString msg);
    void queryStart();
    void queryStop();
    void hostAddressChanged(int hostID, QString addr);

private:
    bool openWithOptions();
    void closeAfterConnectionError(const QSqlError& error);
    QString statementText(const QSqlQuery& query) const;

    QString m_connectionName;
};
