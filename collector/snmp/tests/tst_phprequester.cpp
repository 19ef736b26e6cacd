#include <QObject>
QObject* NewTestPhpRequester() { return new QObject; }
