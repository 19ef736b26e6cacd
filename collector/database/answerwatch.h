#pragma once

#include <atomic>

class QSqlDatabase;

// Bounds the wait for the database server's answers. The Firebird client waits for an answer
// without any limit of its own: a server that takes a request and never answers, or a link that
// swallows it, holds the calling thread for good. One thread of the process watches the
// deadlines of the calls under way; when one passes, it has the client library cut that
// connection's link (fb_cancel_operation with fb_cancel_abort), so that the waiting call returns
// at once with an error, and raises the owner's flag.
class AnswerWatch
{
public:
    // The deadline of one connection's calls; one call under way at a time.
    struct Deadline
    {
        std::atomic<bool> cut{false};
    };

    // Starts the deadline, or moves it on, to ms from now. False when the connection cannot be
    // cut (it is not open, or the client library lacks the entry point): the call is then not
    // bounded.
    static bool arm(Deadline* deadline, const QSqlDatabase& db, int ms);
    // Once this returns the watch no longer cuts for this deadline.
    static void disarm(Deadline* deadline);

    // An entry point of the Firebird client library (its major version first, then any),
    // resolved at run time so that the collector does not build against its headers; null
    // when the library lacks it.
    static void (*clientSymbol(const char* name))();
    // The client library's handle of an open connection, 0 when it has none.
    static unsigned handleOf(const QSqlDatabase& db);
    // Cuts the link of a connection at once; false when the client library refused.
    static bool cut(unsigned handle);
};
