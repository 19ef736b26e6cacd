#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip of a stored or outside text (a name, an address) that reads as it is: Qt takes a
// tooltip that looks like markup for rich text, so such a text is handed over escaped.
inline QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}
