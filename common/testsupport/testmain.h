#pragma once

// The main of a test program. A test class alone in its program is the program's main; in a
// program that holds the test classes of a folder (ZEDI_TEST_GROUP defined), the class registers
// itself and the program runs the class named by the environment variable ZEDI_TEST_CLASS, which
// CTest sets per test and children started again from the test inherit.
// A test that runs several classes or picks one writes its own main after
// ZEDI_TEST_OWN_MAIN(name), "name" being the test's name; ZEDI_TEST_CLASS then holds that name.
#include <QtTest>

#ifdef ZEDI_TEST_GROUP

namespace zedi::testgroup {

using Main = int (*)(int argc, char* argv[]);

// Adds a test class to the program's list; "file" is the source file that names it.
struct Registration
{
    Registration(const char* name, const char* file, Main main);
};

} // namespace zedi::testgroup

#define ZEDI_TEST_GROUP_ENTRY(TestObject)                                                                          \
    static const zedi::testgroup::Registration zediTestRegistration##TestObject(#TestObject, __FILE__,            \
                                                                              zediTestMain##TestObject);

#define ZEDI_TEST_MAIN(TestObject)                                                                                 \
    static int zediTestMain##TestObject(int argc, char* argv[]) { QTEST_MAIN_IMPL(TestObject) }                    \
    ZEDI_TEST_GROUP_ENTRY(TestObject)

#define ZEDI_TEST_GUILESS_MAIN(TestObject)                                                                         \
    static int zediTestMain##TestObject(int argc, char* argv[])                                                    \
    {                                                                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                        \
        QCoreApplication app(argc, argv);                                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
        TestObject tc;                                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                      \
    }                                                                                                              \
    ZEDI_TEST_GROUP_ENTRY(TestObject)

#define ZEDI_TEST_APPLESS_MAIN(TestObject)                                                                         \
    static int zediTestMain##TestObject(int argc, char* argv[])                                                    \
    {                                                                                                              \
        TestObject tc;                                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                      \
    }                                                                                                              \
    ZEDI_TEST_GROUP_ENTRY(TestObject)

#define ZEDI_TEST_OWN_MAIN(Name)                                                                                   \
    static int zediTestMain##Name(int argc, char* argv[]);                                                         \
    ZEDI_TEST_GROUP_ENTRY(Name)                                                                                    \
    static int zediTestMain##Name(int argc, char* argv[])

#else

#define ZEDI_TEST_OWN_MAIN(Name) int main(int argc, char* argv[])
#define ZEDI_TEST_MAIN(TestObject) QTEST_MAIN(TestObject)
#define ZEDI_TEST_GUILESS_MAIN(TestObject) QTEST_GUILESS_MAIN(TestObject)
#define ZEDI_TEST_APPLESS_MAIN(TestObject) QTEST_APPLESS_MAIN(TestObject)

#endif
