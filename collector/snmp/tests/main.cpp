/*
 * Runs the test classes one after another in one process and merges their results into the exit
 * code; function names given as arguments narrow the run to the classes that have them.
 */
#include <QCoreApplication>
#include <QMetaObject>
#include <QtTest>

#include <memory>

QObject* NewTestSnmpRequests();
QObject* NewTestSnmpTraps();
QObject* NewTestPhpRequester();
QObject* NewTestEvaluatorFolder();
int RunTrap162Child();

namespace {

// Test functions named on the command line; only the classes holding one of them run.
QStringList NamedFunctions(int argc, char** argv)
{
    QStringList names;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith('-')) {
            // The value of these options is the next argument, skipped so that it is not taken for
            // a function name.
            if (arg == "-o" || arg == "-maxwarnings" || arg == "-eventdelay")
                ++i;
            continue;
        }
        // Drops a data row: "phpString:plain" gives "phpString".
        names << arg.section(':', 0, 0);
    }
    return names;
}

bool HasAny(const QObject* test, const QStringList& names)
{
    for (const QString& name : names)
        if (test->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(qPrintable(name + "()"))) >= 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ZEDI_TRAP162_CHILD"))
        return RunTrap162Child();
    const QStringList names = NamedFunctions(argc, argv);
    int status = 0;
    for (auto make : {NewTestSnmpRequests, NewTestSnmpTraps, NewTestPhpRequester, NewTestEvaluatorFolder}) {
        std::unique_ptr<QObject> test(make());
        if (!names.isEmpty() && !HasAny(test.get(), names))
            continue;
        // A later pass cannot clear an earlier failure; the result is no total, as 1 and 1 give 1.
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
