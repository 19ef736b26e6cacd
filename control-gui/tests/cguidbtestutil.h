#pragma once

#include "zurvdatabase.h"

#include <QApplication>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>

#include <functional>

// Small helpers of the window tests: statements in transactions of their own and answers to the
// next modal dialog.
namespace CguiDbTest {

// First column of the first row.
inline QVariant value(ZURVDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QVariant v;
    if (!db.dbBeginTransaction())
        return v;
    if (QSqlQuery* q = db.dbExec(sql, values)) {
        if (q->next())
            v = q->value(0);
        q->finish();
        delete q;
    }
    db.dbCommit();
    return v;
}

// First column of every row.
inline QStringList column(ZURVDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QStringList out;
    if (!db.dbBeginTransaction())
        return out;
    if (QSqlQuery* q = db.dbExec(sql, values)) {
        while (q->next())
            out << q->value(0).toString();
        q->finish();
        delete q;
    }
    db.dbCommit();
    return out;
}

// Runs the handler on the next modal dialog that opens, once.
inline void onModal(QObject* context, std::function<void(QWidget*)> handler)
{
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, handler] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            handler(modal);
        }
    });
    timer->start();
}

} // namespace CguiDbTest
