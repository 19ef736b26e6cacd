#pragma once

#include <QLabel>
#include <QPixmap>

class QDragEnterEvent;
class QMimeData;

// One function tile of the toolbar editor: its object name is the function's name, its text the
// caption; it paints a picture of a raised button made once.
class ToolbarEditorButton : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kSize = 80;

    ToolbarEditorButton(const QString& name, const QString& caption, QWidget* parent = nullptr);

    // The private drag format between the toolbars and the repository.
    static QString mimeType();
    // Mime data of a dragged tile: name and caption under the private format, caption as text.
    static QMimeData* mimeData(const QString& name, const QString& caption);
    // Reads name and caption back; false without the format.
    static bool readMimeData(const QMimeData* mime, QString& name, QString& caption);
    // Closes and deletes the container's tile of that name; false when there is none.
    static bool removeTile(QWidget* container, const QString& name);
    // Accepts a drag that carries a tile, ignores any other.
    static void acceptTileDrag(QDragEnterEvent* event);
    // Drags the tile out of its container; true when another widget of this program took it.
    static bool dragTile(QWidget* container, QWidget* tile, const QPoint& pressPos);

    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};
