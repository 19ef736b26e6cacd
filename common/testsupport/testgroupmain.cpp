// The main of a program that holds several test classes: runs the one ZEDI_TEST_CLASS names.
#include "testmain.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstdio>
#include <vector>

namespace zedi::testgroup {

namespace {

struct Entry
{
    QByteArray name;
    const char* file;
    Main main;
};

std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

QByteArray Names()
{
    QByteArray names;
    for (const Entry& entry : Entries())
        names += (names.isEmpty() ? "" : " ") + entry.name;
    return names;
}

} // namespace

Registration::Registration(const char* name, const char* file, Main main)
{
    Entries().push_back({QByteArray(name), file, main});
}

} // namespace zedi::testgroup

int main(int argc, char* argv[])
{
    using namespace zedi::testgroup;
    const QByteArray wanted = qgetenv("ZEDI_TEST_CLASS");
    // A run that names no class, or one this program does not hold, fails: it never passes
    // having run nothing.
    if (wanted.isEmpty()) {
        std::fprintf(stderr, "%s: set ZEDI_TEST_CLASS to one of: %s\n", argv[0], Names().constData());
        return 2;
    }
    for (const Entry& entry : Entries()) {
        if (entry.name != wanted)
            continue;
        // The test's own program was named after its source file; settings, logs and messages
        // that take the application's name keep seeing that name.
        QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(entry.file)).completeBaseName());
        return entry.main(argc, argv);
    }
    std::fprintf(stderr, "%s: no test class %s here; it holds: %s\n", argv[0], wanted.constData(),
                 Names().constData());
    return 2;
}
