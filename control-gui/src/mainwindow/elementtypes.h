#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// One system element type of the database: name and icon bytes (PNG as a rule).
struct ElementTypeInfo
{
    int id = 0;
    QString desc;
    QByteArray icon;
};

// The element type table of the last load (program-wide, GUI thread only): by id, and as a list in
// the element list order (device category, then name).
extern QHash<int, ElementTypeInfo> elementTypes;
extern QList<ElementTypeInfo> elementTypeList;
// The icon of an element type: the scheme folder's or the built-in "setype<id>.png", else the
// stored column (PNG, or PNG in hexadecimal), else the scheme's own picture of the type.
QByteArray elementTypeIconBytes(int typeId, const QByteArray& stored);
// Panel configuration names by version: (ui_conf_name, add_info), filled as scheme items ask.
extern QHash<uint, QPair<QString, QString>> uiConfigNames;
