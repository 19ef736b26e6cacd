/*
 * Paints a tile from a picture made once and carries tiles between containers as mime data. A drag
 * hands over only name and caption: dragTile packs them, the target reads them with readMimeData
 * and builds a tile of its own, and the source closes the old one after exec reports a move. A
 * refused or cancelled drag leaves the original in place.
 */
#include "toolbareditorbutton.h"

#include "terminaleditorresources.h"

#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

namespace {

// The 76 pixels of content and the 2-pixel border on both sides make 80, which is kSize; change
// them together.
const char kButtonStyle[] =
    "QPushButton {"
    " border: 2px solid #8f8f91; border-radius: 3px;"
    " background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f6f7fa, stop: 1 #dadbde);"
    " background-image: none; border-style: outset;"
    " font-size: 17px; font-weight: 900;"
    " min-width: 76px; max-width: 76px; min-height: 76px; max-height: 76px; }";

} // namespace

ToolbarEditorButton::ToolbarEditorButton(const QString& name, const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    initTerminalEditorResources();
    setObjectName(name);
    setFixedSize(kSize, kSize);
    auto* face = new QPushButton(this);
    face->setFixedSize(kSize, kSize);
    face->setStyleSheet(QLatin1String(kButtonStyle));
    const QString iconPath = QStringLiteral(":/images/terminal/%1.png").arg(name);
    if (QFile::exists(iconPath)) {
        const QPixmap icon(iconPath);
        face->setText(QString());
        face->setIcon(icon);
        face->setIconSize(icon.size());
    } else {
        face->setText(caption);
    }
    m_picture = QPixmap(face->size());
    m_picture.fill(Qt::transparent);
    face->render(&m_picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The containers find a pressed tile with childAt, which returns the innermost child. A face
    // left here would be returned instead of the tile, without the function's name.
    delete face;
}

void ToolbarEditorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

QString ToolbarEditorButton::mimeType()
{
    return QStringLiteral("widget/x-toolbar-button");
}

QMimeData* ToolbarEditorButton::mimeData(const QString& name, const QString& caption)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Writer and reader set the same stream version, so the strings are read in the layout they
    // were written in.
    out.setVersion(QDataStream::Qt_5_15);
    out << name << caption;
    auto* mime = new QMimeData;
    mime->setText(caption);
    mime->setData(mimeType(), payload);
    return mime;
}

bool ToolbarEditorButton::readMimeData(const QMimeData* mime, QString& name, QString& caption)
{
    if (!mime || !mime->hasFormat(mimeType()))
        return false;
    QDataStream in(mime->data(mimeType()));
    in.setVersion(QDataStream::Qt_5_15);
    in >> name >> caption;
    // A payload that ends early gives false, but the arguments may have been overwritten by then;
    // use them only on true.
    return in.status() == QDataStream::Ok;
}

bool ToolbarEditorButton::removeTile(QWidget* container, const QString& name)
{
    QWidget* tile = container->findChild<QWidget*>(name);
    if (!tile)
        return false;
    // Gone at once, so that the name is free again before the event loop runs.
    tile->close();
    delete tile;
    return true;
}

void ToolbarEditorButton::acceptTileDrag(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->accept();
    else
        event->ignore();
}

bool ToolbarEditorButton::dragTile(QWidget* container, QWidget* tile, const QPoint& pressPos)
{
    auto* label = qobject_cast<QLabel*>(tile);
    const QString caption = label ? label->text() : QString();
    QPixmap pixmap(tile->size());
    pixmap.fill(Qt::transparent);
    tile->render(&pixmap);
    auto* drag = new QDrag(container);
    drag->setMimeData(mimeData(tile->objectName(), caption));
    drag->setPixmap(pixmap);
    // The press relative to the tile: a press at 170,30 on the tile at 160,0 gives 10,30, so the
    // picture stays under the pointer where it was gripped.
    drag->setHotSpot(pressPos - tile->pos());
    // Hidden before exec so that the tile's own cell counts as free during the drag; the picture
    // had to be rendered earlier.
    tile->hide();
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    // The target already made its own tile during the drop; the hidden one goes only then.
    if (action == Qt::MoveAction && drag->target()) {
        // Frees the tile through WA_DeleteOnClose, which both the toolbar and the repository set
        // on their tiles.
        tile->close();
        return true;
    }
    tile->show();
    return false;
}
