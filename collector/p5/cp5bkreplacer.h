#pragma once

#include <QObject>
#include <QString>

// Puts a finished backup in place of the announced one, on a thread of its own. A failed
// rename is reported by error() before finished(): that backup must not be announced.
class cp5BKReplacer : public QObject
{
    Q_OBJECT
public:
    cp5BKReplacer(const QString& source, const QString& target) : m_source(source), m_target(target) {}

public slots:
    void process();

signals:
    void finished();
    void error(QString err);

private:
    QString m_source;
    QString m_target;
};
