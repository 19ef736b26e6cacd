#pragma once

class QSqlDatabase;
class QSqlError;

// Commits the connection's open transaction, or rolls it back when the commit fails.
// The QIBASE driver forgets its transaction handle when a commit fails while Firebird keeps the
// transaction open, with its record locks, until the connection closes: the next edit of the same
// rows then fails with "update conflicts". So the commit is made first as "commit retain", which
// leaves the handle in place either way; a refusal is rolled back there, and the closing commit
// has nothing left to refuse. Returns true when the work is committed; otherwise *error (when
// given) holds why, and so does the connection's last error.
bool fbCommitOrRollBack(QSqlDatabase& db, QSqlError* error);
