#pragma once

#include <QObject>

namespace LogSubsystem {

// Folds the process's own diagnostic output (qDebug, qInfo, qWarning, qCritical) the way the
// shared repeat limiter folds log lines: messages of one shape (their text without digits)
// pass ten every ten seconds, the rest are counted into one "N similar lines left out"
// message. Several of them follow what peers send (a call refused, a port taken). Messages of
// other threads than the owner's, and fatal ones, pass as they are. Install once from the
// owner's thread; the handler before goes back when the owner is destroyed.
void FoldDiagnosticOutput(QObject* owner);

} // namespace LogSubsystem
