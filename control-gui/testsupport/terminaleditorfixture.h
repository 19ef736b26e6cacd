#pragma once

#include <QByteArray>
#include <QString>

class ZURVDatabase;

// The terminal editor's database fixture: one position (its local devices come with it) whose
// panel configuration is the stored form "terminaleditor/position.ui" of this folder: three roles,
// a panel with the tab "R&D <1>", call buttons and the three radio station kinds. The form is
// exactly what the editor exports, so an unchanged load exports the same bytes.
namespace TerminalEditorFixture {

QString formPath();
QByteArray formText();

struct Position
{
    int hostId = -1;
    int version = -1;
};

// Adds the position and stores the form as its delivered panel configuration; hostId -1 and the
// error text on failure. An empty form leaves the position without a stored version.
Position create(ZURVDatabase& db, QString* error, const QString& address = QStringLiteral("10.1.1.21"),
                const QByteArray& form = formText());

// A count read by isql-fb through a connection of its own, beside the editor's; -1 on failure.
int isqlCount(const QString& file, const QString& sql);

} // namespace TerminalEditorFixture
