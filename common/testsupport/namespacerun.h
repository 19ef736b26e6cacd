#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Tests that need a network of their own run their program again inside a namespace made by
// "unshare" (CI runs as root); the inner run sees the marker variable and runs its inner tests.
namespace NamespaceTestSupport {

struct ChildRun
{
    enum Outcome { Passed, Skipped, Failed };
    Outcome outcome = Failed;
    QString message; // the skip reason, or the failures and the end of the inner run's output
};

// The time-outs below are as on an idle machine: they grow with the test's time-out scale
// (TestSupport::ScaledMs). A failed run prints the end of its output to the test's stderr.

// Runs this program as "unshare <unshareArgs> -- <program>" with variable=value in its
// environment. Skipped where unshare is missing, the namespace cannot be made (no root) or the
// inner run skipped something.
ChildRun RunSelfInNamespace(const QStringList& unshareArgs, const char* variable, const QString& value,
                            int timeoutMs);

// Runs this program again, without a namespace, with variable=value and the extra variables (an X
// display of a private Xvfb, for instance) in its environment.
ChildRun RunSelfWith(const char* variable, const QString& value, const QProcessEnvironment& extra, int timeoutMs);

// Inside a namespace of its own: the loopback up and the address with its prefix ("10.77.0.5/24")
// on a private interface "zedi0", a dummy or, where dummies are missing, one end of a veth pair.
// Empty when done, else what failed; *unsupported when neither kind of interface can be made.
QString AddPrivateAddress(const QString& address, bool* unsupported);
// The same with several addresses on the one interface.
QString AddPrivateAddresses(const QStringList& addresses, bool* unsupported);
// Every address of each prefix ("10.9.0.0/16") local to the namespace, through a local route
// on the loopback: thousands of sources without an address set for each (a socket binds any of
// them, or names one as a datagram's source). Empty when done, else what failed.
QString AddLocalRanges(const QStringList& prefixes);

} // namespace NamespaceTestSupport
