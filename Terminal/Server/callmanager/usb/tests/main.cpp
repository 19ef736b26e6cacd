/*
 * Runs three test suites under one application object and returns the sum of their results.
 */
#include <QCoreApplication>

int RunVexaProtocolTests(int argc, char** argv);
int RunVexaDeviceTests(int argc, char** argv);
int RunVexaServerTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunVexaProtocolTests(argc, argv) + RunVexaDeviceTests(argc, argv) + RunVexaServerTests(argc, argv);
}
