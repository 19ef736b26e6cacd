#include <QCoreApplication>
#include <QMetaObject>
#include <QtTest>

#include <memory>

QObject* NewTestAgentStore();
QObject* NewTestAgentProcess();
QObject* NewTestAgentSettings();

namespace {

// Test functions named on the command line (a "name:row" counts by its name).
QStringList NamedFunctions(int argc, char** argv)
{
    QStringList names;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith('-')) {
            if (arg == "-o" || arg == "-maxwarnings" || arg == "-eventdelay" || arg == "-keydelay"
                || arg == "-mousedelay" || arg == "-platform")
                ++i; // an option with a value
            continue;
        }
        names << arg.section(':', 0, 0);
    }
    return names;
}

bool HasAny(const QObject* test, const QStringList& names)
{
    for (const QString& name : names) {
        if (test->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(qPrintable(name + "()"))) >= 0)
            return true;
    }
    return false;
}

} // namespace

// One executable for the agent's test classes; test functions named on the command line run
// in the classes that have them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList names = NamedFunctions(argc, argv);
    int failed = 0;
    for (auto factory : {NewTestAgentSettings, NewTestAgentStore, NewTestAgentProcess}) {
        std::unique_ptr<QObject> test(factory());
        if (!names.isEmpty() && !HasAny(test.get(), names))
            continue;
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed;
}
