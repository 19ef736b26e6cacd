#pragma once

#include <QMap>
#include <QString>

// Function numbers (1 to 32) of the global function buttons of an operator position and the
// object names of their tool buttons: the terminal GUI binds its buttons by them, the terminal
// editor numbers its toolbar functions with them.
extern const QMap<int, QString> buttonFunctionNames;
// Name for a function id; empty outside the table.
QString buttonFunctionName(int id);
// Function id of an object name; 0 when the name is not in the table.
int buttonFunctionNumber(const QString& name);
