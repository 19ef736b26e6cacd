#pragma once

#include <QString>
#include <QVariant>

// A settings value as the text written in the file. QSettings reads an unquoted value holding
// "," (a file edited by hand) as a list, whose toString() is empty; the list is joined back.
// Spaces around each "," are lost: QSettings drops them before we see the value.
QString settingsText(const QVariant& stored);
