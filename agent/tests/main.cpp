#include <QCoreApplication>
#include <QtTest>

#include <memory>

QObject* NewTestAgentStore();
QObject* NewTestAgentProcess();
QObject* NewTestAgentSettings();

// One executable for the agent's test classes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (auto factory : {NewTestAgentSettings, NewTestAgentStore, NewTestAgentProcess}) {
        std::unique_ptr<QObject> test(factory());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed;
}
