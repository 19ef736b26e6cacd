#include <QObject>
QObject* NewTestSnmpTraps() { return new QObject; }
