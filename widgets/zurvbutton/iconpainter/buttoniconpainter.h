#ifndef BUTTONICONPAINTER_H
#define BUTTONICONPAINTER_H

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QSizeF;

// Draws the call button library's own images: its status marks (media speaker states, transfer,
// conference, redial, redirect, muted call, check mark, ...) and its designer icon. The device
// images and the images the radio stations share come from the common widget image set.
// Every glyph is drawn in a logical space whose shorter side is 100 units.
class ButtonIconPainter
{
public:
    using Glyph = std::function<void(QPainter &, const QSizeF &, const QColor &)>;

    ButtonIconPainter();

    // Writes every image below outDir and a resource collection file naming them.
    // Returns false (with a message in error()) when a file cannot be written.
    bool writeAll(const QString &outDir, const QString &qrcFileName);

    QString error() const { return m_error; }

    // The resource paths (without the leading ':') the collection holds.
    QStringList resourcePaths() const;

private:
    struct Icon
    {
        QString path;   // resource path, e.g. "/icons/checkmark.png"
        QSize size;     // pixel size of the image
        QColor colour;  // main colour of the glyph
        Glyph glyph;
    };

    void add(const QString &path, QSize size, const QColor &colour, const Glyph &glyph);
    void addStatusIcons();

    QList<Icon> m_icons;
    QString m_error;
};

#endif // BUTTONICONPAINTER_H
