/*
 * Reads single named rows of db_options, the option name being bound as a value, and reports a
 * failed statement through errorText with the method's name in front.
 */
#include "zurvdatabase.h"

#include <QSqlQuery>

int ZURVDatabase::dbVersion(QString& errorText)
{
    errorText.clear();
    QSqlQuery* query = dbExec(QStringLiteral("select int_value, description from db_options where option_name=?"),
                              QVariantList{QStringLiteral("DB_PATCH_RELEASE")});
    if (!query) {
        errorText = QStringLiteral("dbVersion. ") + errQueryExec + lastError.text();
        return -1;
    }
    // A missing row also leaves -1, but with errorText empty. Otherwise the sign carries the
    // state: 12 with a description containing "fail" in any letter case returns -12, and without
    // it 12.
    int level = -1;
    if (query->next()) {
        level = query->value(0).toInt();
        if (query->value(1).toString().contains(QLatin1String("fail"), Qt::CaseInsensitive))
            level = -level;
    }
    query->finish();
    delete query;
    return level;
}

QString ZURVDatabase::dbLanguage(QString& errorText)
{
    errorText.clear();
    QSqlQuery* query = dbExec(QStringLiteral("select str_value from db_options where option_name=?"),
                              QVariantList{QStringLiteral("LANGUAGE")});
    if (!query) {
        errorText = QStringLiteral("dbLanguage. ") + errQueryExec + lastError.text();
        return QString();
    }
    QString language;
    if (query->next())
        language = query->value(0).toString();
    query->finish();
    delete query;
    return language;
}
