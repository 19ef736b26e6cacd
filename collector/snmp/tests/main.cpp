#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* NewTestSnmpRequests();
QObject* NewTestSnmpTraps();
QObject* NewTestPhpRequester();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (auto make : {NewTestSnmpRequests, NewTestSnmpTraps, NewTestPhpRequester}) {
        std::unique_ptr<QObject> test(make());
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
