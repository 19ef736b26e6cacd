#include "schemedatastream.h"

#include "diagramitem.h"
#include "diagramtextitem.h"
#include "geoitem.h"
#include "geoitemtitle.h"
#include "gui/diagramalignabletextitem.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>

const qint32 SchemeDataStream::Magic = qint32(0xDEADBEEF);

namespace {

void applyFontAndColor(DiagramTextItem* item, const QString& fontText, const QString& colorName)
{
    QFont font;
    if (!fontText.isEmpty())
        font.fromString(fontText);
    item->setFont(font);
    item->setDefaultTextColor(QColor::isValidColor(colorName) ? QColor(colorName) : QColor(Qt::black));
}

} // namespace

SchemeDataStream::SchemeDataStream(QByteArray* data, QIODevice::OpenMode mode, int version)
    : QDataStream(data, mode)
{
    setVersion(QDataStream::Qt_4_8); // format 12
    setByteOrder(BigEndian);
    setFloatingPointPrecision(DoublePrecision);
    if (mode == QIODevice::ReadOnly) {
        readSchemeHeader();
    } else if (mode == QIODevice::WriteOnly) {
        m_schemeVersion = version >= 2 && version <= 4 ? version : CurrentVersion;
        writeSchemeHeader();
    }
}

QString SchemeDataStream::errorText() const
{
    return isValidScheme() ? QString() : QCoreApplication::translate("SchemeDataStream", "Invalid data");
}

void SchemeDataStream::readSchemeHeader()
{
    m_schemeVersion = 0;
    qint32 magic = 0;
    *this >> magic;
    if (magic != Magic)
        return;
    qint32 version = 0;
    *this >> version;
    if (version >= 2 && version <= 4)
        m_schemeVersion = version;
}

void SchemeDataStream::writeSchemeHeader()
{
    *this << Magic << qint32(m_schemeVersion);
}

void SchemeDataStream::writeSchemeItems(const QList<QGraphicsItem*>& items)
{
    *this << qint32(items.size());
    for (QGraphicsItem* item : items)
        writeSchemeItem(item);
}

void SchemeDataStream::writeSchemeItem(QGraphicsItem* item)
{
    if (!item)
        return;
    const int type = item->type();
    auto head = [this, item, type] { *this << qint32(type) << item->pos() << double(item->zValue()); };
    if (type == DiagramItem::Type) {
        auto* element = static_cast<DiagramItem*>(item);
        head();
        *this << qint16(element->elementType) << element->title() << qint32(element->hostId);
        if (m_schemeVersion >= 3)
            *this << qint32(element->geoParentId);
    } else if (type == DiagramTextItem::Type && !item->parentItem()) {
        auto* text = static_cast<DiagramTextItem*>(item);
        head();
        *this << text->toPlainText();
        if (m_schemeVersion >= 3)
            *this << qint32(text->geoParentId) << text->font().toString() << text->defaultTextColor().name()
                  << qint32(text->alignment());
    } else if (type == GeoItem::Type && m_schemeVersion >= 3) {
        auto* area = static_cast<GeoItem*>(item);
        GeoItemTitle* title = area->titleItem();
        head();
        *this << qint32(area->width) << qint32(area->height) << qint32(area->itemId) << qint32(area->parentId)
              << qint32(0) << title->toPlainText() << title->pos();
        if (m_schemeVersion >= 4)
            *this << title->font().toString() << title->defaultTextColor().name();
    }
}

void SchemeDataStream::readSchemeItems(QList<QGraphicsItem*>& items)
{
    items.clear();
    qint32 count = 0;
    *this >> count;
    for (quint32 read = 0; read < quint32(count); ++read) {
        if (atEnd())
            break;
        QGraphicsItem* item = nullptr;
        if (!readSchemeItem(item))
            break;
        items.append(item);
        if (atEnd())
            break;
    }
}

bool SchemeDataStream::readSchemeItem(QGraphicsItem*& item)
{
    item = nullptr;
    qint32 type = 0;
    QPointF pos;
    double z = 0;
    *this >> type >> pos >> z;
    if (type == DiagramItem::Type) {
        qint16 elementType = 0;
        QString title;
        qint32 hostId = 0, geoParentId = 0;
        *this >> elementType >> title >> hostId;
        if (m_schemeVersion >= 3)
            *this >> geoParentId;
        auto* element = new DiagramItem(elementType);
        element->setTitle(title);
        element->hostId = hostId;
        element->geoParentId = qMax(geoParentId, 0);
        item = element;
    } else if (type == DiagramTextItem::Type) {
        QString text, fontText, colorName = QStringLiteral("#000000");
        qint32 geoParentId = 0, alignment = Qt::AlignCenter;
        *this >> text;
        if (m_schemeVersion >= 3)
            *this >> geoParentId >> fontText >> colorName >> alignment;
        auto* textItem = new DiagramTextItem();
        textItem->setPlainText(text);
        textItem->geoParentId = qMax(geoParentId, 0);
        applyFontAndColor(textItem, fontText, colorName);
        textItem->setAlignment(Qt::Alignment(alignment));
        item = textItem;
    } else if (type == GeoItem::Type && m_schemeVersion >= 3) {
        qint32 width = 0, height = 0, itemId = 0, geoParentId = 0, reserved = 0;
        QString title, fontText, colorName = QStringLiteral("#000000");
        QPointF titlePos;
        *this >> width >> height >> itemId >> geoParentId >> reserved >> title >> titlePos;
        if (m_schemeVersion >= 4)
            *this >> fontText >> colorName;
        auto* area = new GeoItem(nullptr, width, height, nullptr);
        // Not yet in a scene: an id of 0 becomes 1 and the caller's store numbers it again.
        area->setItemId(itemId);
        area->parentId = geoParentId;
        GeoItemTitle* titleItem = area->titleItem();
        titleItem->setPlainText(title);
        titleItem->setPos(titlePos);
        if (m_schemeVersion >= 4) {
            QFont font;
            if (!fontText.isEmpty())
                font.fromString(fontText);
            titleItem->setFont(font);
            emit titleItem->itemSchemeParamChange(titleItem, QGraphicsItem::ItemPositionHasChanged, titleItem->pos());
            titleItem->setDefaultTextColor(QColor::isValidColor(colorName) ? QColor(colorName) : QColor(Qt::black));
            emit titleItem->itemSchemeParamChange(titleItem, QGraphicsItem::ItemPositionHasChanged, titleItem->pos());
        }
        item = area;
    } else {
        // Its length is unknown, so what follows cannot be read: the scheme ends here as invalid.
        m_invalidRecord = true;
        setStatus(ReadCorruptData);
        return false;
    }
    item->setPos(pos);
    item->setZValue(z);
    return true;
}
