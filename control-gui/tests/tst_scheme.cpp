// The scheme classes on their own: stream format against golden files, element item data,
// painting and tooltips, scene editing, links, geo areas, text items and the view's zoom.
#include "appstate.h"
#include "arrow.h"
#include "coloreffect.h"
#include "cp3monitoringclient.h"
#include "csemonitoringstatusholder.h"
#include "cguitestsupport.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramtextitem.h"
#include "diagramview.h"
#include "faketerminalpeer.h"
#include "terminallink/p1client.h"
#include "testsupport/eventwait.h"
#include "testsupport/terminalserverrun.h"
#include "geoitem.h"
#include "geoitemcorner.h"
#include "geoitemtitle.h"
#include "gui/diagramalignabletextitem.h"
#include "schemedatastream.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QNetworkInterface>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include "testsupport/testmain.h"
#include <QWheelEvent>
#include <QWindow>

#include <memory>
#include <numeric>

// Builds scheme items, scenes and views in code, drives them with synthetic mouse, wheel and key
// events, and compares the resulting state, pixels, HTML or stream bytes with fixed expectations.
// Helpers in the first unnamed namespace make the items, events and images that the test methods
// share. Many tests have a companion that fills a table of rows, and the test body runs once per
// row. State shared between tests sits in static hooks of DiagramItem and in featureSettings; it
// is set in initTestCase or in a test and put back by cleanup. The terminal link tests talk to a
// fake peer or, where its binary exists, to a real server process.
Q_DECLARE_METATYPE(QGraphicsItem::GraphicsItemChange)

namespace {

// The macro has to expand to a string literal, since QStringLiteral accepts nothing else. The
// build therefore fixes the directory, and the working directory of the run does not matter.
const QString GoldenDir = QStringLiteral(ZEDI_SCHEME_GOLDEN_DIR);
// These two strings are parsed with fromString when the items are built and compared with toString
// after reading, so they must be spelled exactly as QFont prints them. A font string with the same
// meaning but other fields would fail goldenRead.
const QString TextFont = QStringLiteral("Sans Serif,12,-1,5,50,0,0,0,0,0");
const QString AreaFont = QStringLiteral("Sans Serif,14,-1,5,75,0,0,0,0,0");

// Returns the whole file. A missing one ends the complete run through qFatal, so no test goes on
// to compare against an empty array and report a misleading difference.
QByteArray golden(const QString& name)
{
    QFile file(GoldenDir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("golden file %s missing", qPrintable(name));
    return file.readAll();
}

// The items of the golden files, built in code.
QGraphicsItem* goldenItem(const QString& kind)
{
    // The caller owns the returned item, which belongs to no scene. Any kind other than "element"
    // and "text" gives an area. A value changed here must change in goldenRead and in the stored
    // files as well, because all three describe the same items.
    if (kind == QLatin1String("element")) {
        auto* item = new DiagramItem(36);
        item->setTitle(QStringLiteral("Шлюз <1>"));
        item->hostId = 17;
        item->geoParentId = 5;
        item->setPos(48, -24);
        item->setZValue(3);
        return item;
    }
    if (kind == QLatin1String("text")) {
        auto* item = new DiagramTextItem();
        item->setPlainText(QStringLiteral("Зал 1"));
        QFont font;
        // The font is named explicitly so that the written bytes do not depend on the default font
        // of the machine that runs the test.
        font.fromString(TextFont);
        item->setFont(font);
        item->setDefaultTextColor(QColor(255, 0, 0));
        // The horizontal flag alone is passed; goldenRead expects 130 back, so the item adds
        // vertical centring to it.
        item->setAlignment(Qt::AlignRight);
        item->setPos(120.5, 36);
        item->setZValue(1000);
        return item;
    }
    auto* area = new GeoItem(nullptr, 400, 200);
    // The id is assigned straight to the field. Going through setItemId matters for id 0, where
    // the item looks for a free number among the areas of its scene.
    area->itemId = 5;
    area->titleItem()->setPlainText(QStringLiteral("Аппаратная"));
    QFont font;
    font.fromString(AreaFont);
    area->titleItem()->setFont(font);
    area->titleItem()->setDefaultTextColor(QColor(0, 0, 255));
    area->setPos(240, 96);
    area->setZValue(1);
    return area;
}

// Sends one mouse event straight to the scene, with no view in between. The application's own
// record of held buttons is not touched by this, so code that asks QGuiApplication for the buttons
// sees none pressed.
void sceneMouse(QGraphicsScene* scene, QEvent::Type type, const QPointF& pos, Qt::MouseButton button,
                const QPointF& downPos)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setLastScenePos(pos);
    event.setScreenPos(pos.toPoint());
    event.setButton(button);
    // After a release the button is no longer held, so buttons() is empty while button() still
    // names the one that went up, as with a real event.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    // Qt's default item movement works out the shift from the position where the button went down,
    // so moves and releases must carry the point of the press and not their own.
    event.setButtonDownScenePos(button, downPos);
    event.setButtonDownScreenPos(button, downPos.toPoint());
    QApplication::sendEvent(scene, &event);
}

// A complete left-button drag. The halfway point gives the items two moves, which lets a test tell
// a report made once per drag from one made at each move.
void drag(QGraphicsScene* scene, const QPointF& from, const QPointF& to)
{
    sceneMouse(scene, QEvent::GraphicsSceneMousePress, from, Qt::LeftButton, from);
    sceneMouse(scene, QEvent::GraphicsSceneMouseMove, (from + to) / 2, Qt::LeftButton, from);
    sceneMouse(scene, QEvent::GraphicsSceneMouseMove, to, Qt::LeftButton, from);
    sceneMouse(scene, QEvent::GraphicsSceneMouseRelease, to, Qt::LeftButton, from);
}

// The item painted alone on transparent ground, its (-25, -25) corner at (0, 0).
QImage paintItem(DiagramItem* item)
{
    QImage image(50, 50, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be filled before painting or the comparisons
    // would depend on leftover memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Moves the item's origin to the image centre: item point (-24, 8), for example, lands on
    // pixel (1, 33). The tests use this shift of 25 to find the badges and status pictures.
    painter.translate(25, 25);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

// The scene area at 100 % on white.
QImage renderScene(QGraphicsScene* scene, const QRectF& area)
{
    QImage image(area.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target rectangles have the same size, so one scene unit is one pixel. A scene
    // point p shows at pixel p minus the area's top left corner.
    scene->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    return image;
}

// Brings the loaded picture to the same pixel format as the painted images, so that drawing and
// comparing involve no further conversion.
QImage picture(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// Equal within compositing rounding.
bool near(const QImage& a, const QImage& b)
{
    // Images of different size are unequal at once, which also keeps the pixel loop from reading
    // outside the second image.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // Alpha is always compared, but colour is skipped where the first image is fully
            // transparent, because such a pixel's colour is never seen. With a tolerance of 3, a
            // red of 200 against 203 passes and 200 against 204 fails.
            if (qAbs(p.alpha() - q.alpha()) > 3 || (p.alpha() > 0 && (qAbs(p.red() - q.red()) > 3
                || qAbs(p.green() - q.green()) > 3 || qAbs(p.blue() - q.blue()) > 3)))
                return false;
        }
    return true;
}

QImage cut(const QImage& image, int x, int y, int w, int h)
{
    return image.copy(x, y, w, h).convertToFormat(QImage::Format_ARGB32);
}

// Makes one monitoring record for the tooltip test. The text "st" plus the status shows up again
// in the expected HTML, so status 2 must appear there as "st2". Without a name the record is
// called after its id, such as "item11", which lets a test look for a hidden record by that name.
CSEMonitoringItem* record(int id, int status, bool indicator, int type = 5, int hidden = 0, bool snoozed = false,
                          const QString& name = QString())
{
    auto* item = new CSEMonitoringItem(id);
    item->status = status;
    item->isIndicator = indicator;
    item->typeId = type;
    item->hidden = hidden;
    item->snoozed = snoozed;
    item->name = name.isEmpty() ? QStringLiteral("item%1").arg(id) : name;
    item->statusText = QStringLiteral("st%1").arg(status);
    return item;
}

} // namespace

// QTest runs the private slots in the order of declaration. A slot whose name ends in _data
// supplies the rows for the slot of the same name without the suffix, while initTestCase runs once
// at the start and cleanup after each test function call, so once per row.
class TestScheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void goldenWrite_data();
    void goldenWrite();
    void goldenRead_data();
    void goldenRead();
    void roundTripOfScene();
    void emptySceneAndCount();
    void badStreams_data();
    void badStreams();
    void unknownRecordStopsReading();
    void negativeGeoParentOnRead();

    void elementIcons_data();
    void elementIcons();
    void storedIconAndGrey();
    void paintingByStatus_data();
    void paintingByStatus();
    void badgesAndCross_data();
    void badgesAndCross();
    void colouringOfTrouble();
    void tooltipByKind_data();
    void tooltipByKind();
    void tooltipMonitoringDetails();
    void itemSettersAndLinks();
    void terminalTooltip();
    void terminalLinkVersionChain();
    void terminalLinkRealServerRestart();
    void terminalLinkNetworkStatusRealServer();
    void terminalLinkUpdateRule_data();
    void terminalLinkUpdateRule();
    void terminalLinkGuiStatus_data();
    void terminalLinkGuiStatus();
    void contextPositionAndGrid();
    void gridSnapOnlyWithLeftButton_data();
    void gridSnapOnlyWithLeftButton();

    void dragMovesLinksTitleAndChildren();
    void dropIntoAreaAndOut();
    void linkModeCreatesOnlyBetweenElements();
    void dragMovesOnlyInPointerModeWhenMovable_data();
    void dragMovesOnlyInPointerModeWhenMovable();
    void arrowGeometryAndColour();
    void textEditInPlaceAndFontSizes();
    void textAlignmentAndEmptyRemoval();
    void geoAreaIdsCornersAndTitleTimer();
    void viewZoomSteps();
    void screenshots();

private:
    // Made and released by tooltipMonitoringDetails. When a failed check makes that test return
    // early, the client stays alive here and so outlives the local scene that points at it.
    std::unique_ptr<CP3MonitoringClient> client;
};

void TestScheme::initTestCase()
{
    // Registers the resource data by hand, so that the ":/images" paths resolve even when the
    // linker has dropped the resource's static initialiser, as happens with static libraries.
    Q_INIT_RESOURCE(scheme);
    // QSignalSpy can store signal arguments only when their types are known to the meta-type
    // system. Without these calls the spies on scene and item signals could not hand back the
    // change kind or the item pointers.
    qRegisterMetaType<QGraphicsItem::GraphicsItemChange>();
    qRegisterMetaType<QGraphicsItem*>();
    qRegisterMetaType<Arrow*>();
    qRegisterMetaType<DiagramItem*>();
    featureSettings.insert(QStringLiteral("SchemeColorize"), false);
}

// Runs after failed tests and rows too. Some hooks are lambdas that refer to locals of the test
// that set them, so they must be gone before another test paints an item or builds a tooltip.
void TestScheme::cleanup()
{
    DiagramItem::storedIconBytes = nullptr;
    DiagramItem::uiConfigName = nullptr;
    featureSettings.insert(QStringLiteral("SchemeColorize"), false);
}

void TestScheme::goldenWrite_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("kind");
    // Three versions by three kinds, less the area in version 2, make eight rows. Areas have no
    // place in version 2, and unknownRecordStopsReading checks that a reader refuses one there.
    for (int version : {2, 3, 4})
        for (const char* kind : {"element", "text", "area"})
            if (version > 2 || qstrcmp(kind, "area") != 0)
                QTest::addRow("v%d %s", version, kind) << version << QString::fromLatin1(kind);
}

void TestScheme::goldenWrite()
{
    QFETCH(int, version);
    QFETCH(QString, kind);
    std::unique_ptr<QGraphicsItem> item(goldenItem(kind));
    QByteArray bytes;
    {
        // The stream lives in its own scope, so it is finished and destroyed before the bytes are
        // compared.
        SchemeDataStream stream(&bytes, QIODevice::WriteOnly, version);
        QCOMPARE(stream.schemeVersion(), version);
        stream.writeSchemeItems({item.get()});
    }
    // Comparing hex text instead of raw arrays makes a failure readable, as the differing bytes
    // can be picked out and counted from the start of the file.
    QCOMPARE(bytes.toHex(' '), golden(QStringLiteral("v%1_%2.bin").arg(version).arg(kind)).toHex(' '));
}

void TestScheme::goldenRead_data()
{
    // The same rows serve writing and reading, so each golden file is checked in both directions.
    goldenWrite_data();
}

void TestScheme::goldenRead()
{
    QFETCH(int, version);
    QFETCH(QString, kind);
    QByteArray bytes = golden(QStringLiteral("v%1_%2.bin").arg(version).arg(kind));
    SchemeDataStream stream(&bytes, QIODevice::ReadOnly);
    // The version is known before any item is read, so the constructor has already taken in the
    // header.
    QCOMPARE(stream.schemeVersion(), version);
    QList<QGraphicsItem*> items;
    stream.readSchemeItems(items);
    QVERIFY(stream.isValidScheme());
    QCOMPARE(items.size(), 1);
    // Items that were read belong to the caller. The smart pointer frees this one even when a
    // check below returns early.
    std::unique_ptr<QGraphicsItem> item(items.first());
    if (kind == QLatin1String("element")) {
        auto* element = qgraphicsitem_cast<DiagramItem*>(item.get());
        QVERIFY(element);
        QCOMPARE(element->pos(), QPointF(48, -24));
        QCOMPARE(element->zValue(), 3.0);
        QCOMPARE(element->elementType, 36);
        QCOMPARE(element->iconName(), QStringLiteral("gw_pelo"));
        QCOMPARE(element->title(), QStringLiteral("Шлюз <1>"));
        QCOMPARE(element->hostId, 17);
        // Version 2 does not hold the geo parent id, so an element built with 5 comes back with 0,
        // the value for an element at top level.
        QCOMPARE(element->geoParentId, version >= 3 ? 5 : 0);
        // The address is not part of an element's record. After loading it has to be supplied from
        // elsewhere.
        QVERIFY(element->address().isEmpty());
    } else if (kind == QLatin1String("text")) {
        auto* text = qgraphicsitem_cast<DiagramTextItem*>(item.get());
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QStringLiteral("Зал 1"));
        QCOMPARE(text->pos(), QPointF(120.5, 36));
        if (version >= 3) {
            QCOMPARE(text->font().toString(), TextFont);
            QCOMPARE(text->defaultTextColor(), QColor(255, 0, 0));
            // 130 is Qt::AlignVCenter (128) plus Qt::AlignRight (2).
            QCOMPARE(int(text->alignment()), 130);
        } else {
            // Version 2: a centred black text in the default font.
            QCOMPARE(text->font(), QFont());
            QCOMPARE(text->defaultTextColor(), QColor(Qt::black));
            QCOMPARE(int(text->alignment()), 132);
        }
    } else {
        auto* area = qgraphicsitem_cast<GeoItem*>(item.get());
        QVERIFY(area);
        QCOMPARE(area->pos(), QPointF(240, 96));
        QCOMPARE(area->width, 400);
        QCOMPARE(area->height, 200);
        QCOMPARE(area->itemId, 5);
        QCOMPARE(area->titleItem()->toPlainText(), QStringLiteral("Аппаратная"));
        // The title was never moved when the item was built, so this is its default place:
        // directly above the area, with 20 units between the title's top and the area's top edge.
        QCOMPARE(area->titleItem()->pos(), QPointF(0, -20));
        // For version 3 just the title's text and place are checked; font and colour are compared
        // from version 4 on.
        if (version == 4) {
            QCOMPARE(area->titleItem()->font().toString(), AreaFont);
            QCOMPARE(area->titleItem()->defaultTextColor(), QColor(0, 0, 255));
        }
    }
}

void TestScheme::roundTripOfScene()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* outer = new GeoItem(nullptr, 600, 400);
    scene.addSchemeItem(outer);
    // Id 0 asks the area to choose a number itself. The area must already be in the scene for
    // this, since the choice depends on the other areas there; here the two get 1 and 2.
    outer->setItemId(0);
    outer->setPos(0, 0);
    auto* inner = new GeoItem(nullptr, 200, 100);
    scene.addSchemeItem(inner);
    inner->setItemId(0);
    // Giving the area a parent also updates its stored parentId, which is what the stream writes.
    // The check on parentId a few lines below depends on this.
    inner->setParentItem(outer);
    inner->setPos(48, 48);
    inner->titleItem()->setPlainText(QStringLiteral("Внутренняя"));
    QCOMPARE(outer->itemId, 1);
    QCOMPARE(inner->itemId, 2);
    QCOMPARE(inner->parentId, 1);
    DiagramItem* a = scene.createDiagramItem(1, QStringLiteral("РМ 1"), 10, QStringLiteral("10.0.0.1"));
    DiagramItem* b = scene.createDiagramItem(3, QStringLiteral("Шлюз"), 11, QStringLiteral("10.0.0.2"));
    // The element goes into the inner area, so its geoParentId must become 2, the id of the area
    // directly around it, and not 1.
    a->setParentItem(inner);
    a->setPos(24, 24);
    b->setPos(700, 24);
    auto* link = new Arrow(a, b);
    a->addArrow(link);
    b->addArrow(link);
    scene.addSchemeItem(link);
    auto* text = new DiagramTextItem();
    text->setPlainText(QStringLiteral("Подпись"));
    text->setAlignment(Qt::AlignLeft);
    scene.addSchemeItem(text);
    text->setPos(300, 500);
    QCOMPARE(a->geoParentId, 2);

    QByteArray bytes;
    // Ascending order lists the items from the bottom of the stack to the top. The list still
    // includes links and titles, which the writer has to leave out by itself.
    const QList<QGraphicsItem*> all = scene.items(Qt::AscendingOrder);
    {
        SchemeDataStream out(&bytes, QIODevice::WriteOnly);
        out.writeSchemeItems(all);
    }
    SchemeDataStream in(&bytes, QIODevice::ReadOnly);
    // No version was passed to the writer, so this shows that 4 is the default.
    QCOMPARE(in.schemeVersion(), 4);
    QList<QGraphicsItem*> read;
    in.readSchemeItems(read);
    QVERIFY(in.isValidScheme());
    // Links and titles make no records; everything else comes back in order.
    QList<QGraphicsItem*> written;
    // Rebuilds the list of items that should have made records. A text counts here if it has no
    // parent item, which separates the free caption from titles; that works because this scene has
    // no free text inside an area.
    for (QGraphicsItem* item : all)
        if (item->type() == DiagramItem::Type || item->type() == GeoItem::Type
            || (item->type() == DiagramTextItem::Type && !item->parentItem()))
            written.append(item);
    QCOMPARE(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        // Each item is freed at the end of its turn. This requires that no item in the list is a
        // Qt child of another, as deleting a parent deletes its children too.
        std::unique_ptr<QGraphicsItem> got(read.at(i));
        QGraphicsItem* want = written.at(i);
        QCOMPARE(got->type(), want->type());
        // The positions are relative to the parent. The element inside the inner area must come
        // back at (24, 24), as stored, and not at its place in the scene.
        QCOMPARE(got->pos(), want->pos());
        QCOMPARE(got->zValue(), want->zValue());
        if (want->type() == DiagramItem::Type) {
            auto* g = static_cast<DiagramItem*>(got.get());
            auto* w = static_cast<DiagramItem*>(want);
            QCOMPARE(g->elementType, w->elementType);
            QCOMPARE(g->title(), w->title());
            QCOMPARE(g->hostId, w->hostId);
            QCOMPARE(g->geoParentId, w->geoParentId);
        } else if (want->type() == GeoItem::Type) {
            auto* g = static_cast<GeoItem*>(got.get());
            auto* w = static_cast<GeoItem*>(want);
            QCOMPARE(g->width, w->width);
            QCOMPARE(g->height, w->height);
            QCOMPARE(g->itemId, w->itemId);
            QCOMPARE(g->parentId, w->parentId);
            QCOMPARE(g->titleItem()->toPlainText(), w->titleItem()->toPlainText());
            QCOMPARE(g->titleItem()->pos(), w->titleItem()->pos());
        } else {
            auto* g = static_cast<DiagramTextItem*>(got.get());
            auto* w = static_cast<DiagramTextItem*>(want);
            QCOMPARE(g->toPlainText(), w->toPlainText());
            QCOMPARE(g->alignment(), w->alignment());
            QCOMPARE(g->font(), w->font());
        }
    }
}

void TestScheme::emptySceneAndCount()
{
    QByteArray bytes;
    {
        // Asks for version 7, which the format does not have. The expected header below carries 4,
        // so the writer falls back to the current version.
        SchemeDataStream out(&bytes, QIODevice::WriteOnly, 7);
        out.writeSchemeItems({});
    }
    // The layout is magic number, version and item count, four bytes each with the high byte
    // first. Records start at byte 12, and other tests edit or cut the golden files by these
    // offsets.
    QCOMPARE(bytes, QByteArray::fromHex("DEADBEEF0000000400000000"));

    // Two elements with their titles and a link: count 5, two records.
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    DiagramItem* a = scene.createDiagramItem(2, QStringLiteral("a"), 1, QString());
    DiagramItem* b = scene.createDiagramItem(2, QStringLiteral("b"), 2, QString());
    // The link is given to the scene but not entered in the elements' own lists, which writing
    // does not need.
    auto* link = new Arrow(a, b);
    scene.addSchemeItem(link);
    bytes.clear();
    {
        SchemeDataStream out(&bytes, QIODevice::WriteOnly);
        out.writeSchemeItems({a, a->titleItem(), b, b->titleItem(), link});
    }
    // The header counts the entries of the list passed in, including the titles and the link that
    // get no record. A reader therefore cannot rely on the count and must also stop at the end of
    // the data, which is how it arrives at two items here.
    QCOMPARE(bytes.mid(8, 4), QByteArray::fromHex("00000005"));
    SchemeDataStream in(&bytes, QIODevice::ReadOnly);
    QList<QGraphicsItem*> read;
    in.readSchemeItems(read);
    QCOMPARE(read.size(), 2);
    qDeleteAll(read);

    // A count smaller than the records reads only that many.
    QByteArray two = golden(QStringLiteral("v4_element.bin")) + golden(QStringLiteral("v4_text.bin")).mid(12);
    // Byte 11 is the low byte of the count, so the header announces one item while two records
    // follow.
    two[11] = 1;
    SchemeDataStream one(&two, QIODevice::ReadOnly);
    // The list still holds the two pointers deleted above. A size of 1 after the call shows that
    // the reader replaces the list's contents and does not append to them.
    one.readSchemeItems(read);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first()->type(), int(DiagramItem::Type));
    qDeleteAll(read);
}

void TestScheme::badStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("valid");
    QByteArray wrongMagic = golden(QStringLiteral("v4_element.bin"));
    wrongMagic[0] = char(0xDE);
    // The last byte of the magic number becomes EE, so DEADBEEF reads DEADBEEE. A check of the
    // first three bytes alone would let this row through.
    wrongMagic[3] = char(0xEE);
    QTest::newRow("wrong magic") << wrongMagic << 0 << -1 << false;
    QByteArray five = golden(QStringLiteral("v4_element.bin"));
    // Byte 7 is the low byte of the version, so this header says 5, one above the highest version.
    // The row for version 1 is one below the lowest.
    five[7] = 5;
    QTest::newRow("version 5") << five << 0 << -1 << false;
    QTest::newRow("version 1") << QByteArray::fromHex("DEADBEEF0000000100000000") << 0 << -1 << false;
    // Cut inside the host id: the element is still made, the loop ends at the end of the data.
    QTest::newRow("cut in a record") << golden(QStringLiteral("v4_element.bin")).left(64) << 4 << 1 << true;
    // A string length of 0x7FFFFFFE in 60 bytes: the stream reports the read past the end.
    QByteArray huge = golden(QStringLiteral("v4_element.bin")).left(50) + QByteArray::fromHex("7FFFFFFE");
    // 50 kept bytes, 4 of length and 6 of text make the 60. The announced length must not be
    // trusted for allocating or skipping, since just 6 bytes follow it.
    huge.append(6, 'x');
    QTest::newRow("huge string length") << huge << 4 << 1 << true;
}

void TestScheme::badStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, version);
    QFETCH(int, items);
    QFETCH(bool, valid);
    SchemeDataStream stream(&bytes, QIODevice::ReadOnly);
    QCOMPARE(stream.schemeVersion(), version);
    QCOMPARE(stream.isValidScheme(), valid);
    // Rows with a bad header end here, which is why they can carry -1 as their item count.
    if (!valid) {
        QCOMPARE(stream.errorText(), QStringLiteral("Invalid data"));
        return;
    }
    QList<QGraphicsItem*> read;
    stream.readSchemeItems(read);
    QCOMPARE(read.size(), items);
    // Data that ends too early leaves the scheme valid but sets the stream's status. Code that
    // must detect a cut file has to look at status() as well as isValidScheme().
    QCOMPARE(stream.status(), QDataStream::ReadPastEnd);
    auto* element = qgraphicsitem_cast<DiagramItem*>(read.first());
    QVERIFY(element);
    // QDataStream sets an integer to 0 when it cannot be read in full, so the half-read host id
    // becomes 0 and not a piece of the real number.
    QCOMPARE(element->hostId, 0);
    qDeleteAll(read);
}

void TestScheme::unknownRecordStopsReading()
{
    // element, a record of an unknown type, then a text that must not be read as garbage.
    QByteArray bytes = golden(QStringLiteral("v4_element.bin"));
    // The count covers three records: the element, the unknown one and the text.
    bytes[11] = 3;
    // A record opens with its item type in four bytes. 0x00010005 is QGraphicsItem::UserType
    // (0x00010000) plus 5, and the 24 zero bytes stand in for its body. The length of an unknown
    // record cannot be told, so the reader cannot find the next one. It has to stop, keep what it
    // has read and mark the stream invalid.
    bytes += QByteArray::fromHex("00010005") + QByteArray(24, '\0');
    bytes += golden(QStringLiteral("v4_text.bin")).mid(12);
    SchemeDataStream stream(&bytes, QIODevice::ReadOnly);
    QList<QGraphicsItem*> read;
    stream.readSchemeItems(read);
    QCOMPARE(read.size(), 1);
    QVERIFY(read.first() != nullptr);
    QCOMPARE(read.first()->type(), int(DiagramItem::Type));
    QVERIFY(!stream.isValidScheme());
    QCOMPARE(stream.errorText(), QStringLiteral("Invalid data"));
    qDeleteAll(read);

    // A geo area record in a version-2 stream is just as unreadable.
    QByteArray v2 = golden(QStringLiteral("v3_area.bin"));
    // Only the version byte changes, from 3 to 2; the area record itself stays well formed. The
    // refusal therefore depends on the version and not on damaged data.
    v2[7] = 2;
    SchemeDataStream old(&v2, QIODevice::ReadOnly);
    old.readSchemeItems(read);
    // As above, the list came in with a pointer that was already deleted, so being empty shows
    // that the reader clears it even when it reads nothing.
    QVERIFY(read.isEmpty());
    QVERIFY(!old.isValidScheme());
}

void TestScheme::negativeGeoParentOnRead()
{
    // Elements and texts take a negative geo parent id as top-level; an area keeps it as stored.
    DiagramItem element(3);
    // The ids are set directly, because no area with a negative id exists to put the items into.
    // The items live on the stack and the writer just reads them.
    element.geoParentId = -1;
    DiagramTextItem text;
    text.setPlainText(QStringLiteral("t"));
    text.geoParentId = -2;
    GeoItem area(nullptr, 100, 50);
    area.setItemId(4);
    area.parentId = -3;
    QByteArray bytes;
    {
        SchemeDataStream out(&bytes, QIODevice::WriteOnly);
        out.writeSchemeItems({&element, &text, &area});
    }
    SchemeDataStream in(&bytes, QIODevice::ReadOnly);
    QList<QGraphicsItem*> read;
    in.readSchemeItems(read);
    QVERIFY(in.isValidScheme());
    QCOMPARE(read.size(), 3);
    // Items come back in the order of writing: element, text, area. The stored -1 and -2 both turn
    // into 0, while the area's -3 stays.
    QCOMPARE(qgraphicsitem_cast<DiagramItem*>(read.at(0))->geoParentId, 0);
    QCOMPARE(qgraphicsitem_cast<DiagramTextItem*>(read.at(1))->geoParentId, 0);
    QCOMPARE(qgraphicsitem_cast<GeoItem*>(read.at(2))->parentId, -3);
    qDeleteAll(read);
}

void TestScheme::elementIcons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("icon");
    QTest::newRow("terminal") << 1 << 1 << "zurvterminal";
    QTest::newRow("console") << 16 << 16 << "zurvterminal_tipro2";
    QTest::newRow("E1 gateway") << 4 << 4 << "gw_pelo";
    QTest::newRow("LI gateway v2") << 36 << 36 << "gw_pelo";
    QTest::newRow("R&S receiver") << 101 << 101 << "radio_rs";
    QTest::newRow("R&S transmitter") << 102 << 102 << "radio_rs";
    QTest::newRow("ED-137 rx") << 111 << 111 << "radio_ed137";
    QTest::newRow("ED-137 trx") << 113 << 113 << "radio_ed137";
    QTest::newRow("type 6") << 6 << 6 << "zurvgateway";
    // Types without a kind of their own, such as 300 and 0, fall to kind 256. Type 6 keeps its
    // number as kind, yet all three show the same gateway icon, so kind and icon must be checked
    // separately.
    QTest::newRow("type 300") << 300 << 256 << "zurvgateway";
    QTest::newRow("type 0") << 0 << 256 << "zurvgateway";
}

void TestScheme::elementIcons()
{
    QFETCH(int, type);
    QFETCH(int, kind);
    QFETCH(QString, icon);
    DiagramItem item(type);
    QCOMPARE(int(item.iconKind), kind);
    QCOMPARE(item.iconName(), icon);
    QVERIFY(!item.icon().isNull());
    // QImage equality can fail on differing pixel formats, so the file is first converted to the
    // format that the icon's pixmap yields.
    QCOMPARE(item.icon().toImage(), QImage(QStringLiteral(":/images/scheme/%1.png").arg(icon)).convertToFormat(
                                         item.icon().toImage().format()));
    // An element that was never given a title carries this default text.
    QCOMPARE(item.title(), QStringLiteral("SystemDevice"));
}

void TestScheme::storedIconAndGrey()
{
    QImage stored(48, 48, QImage::Format_ARGB32);
    stored.fill(QColor(200, 100, 40, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "PNG");
    // The lambda holds its own copy of the PNG bytes, so the hook does not depend on the local
    // array. Type 7 gets a real picture and other types get bytes that cannot be decoded.
    DiagramItem::storedIconBytes = [png](int type) { return type == 7 ? png : QByteArray("not a png"); };

    DiagramItem ups(7);
    QCOMPARE(ups.icon().toImage().pixelColor(10, 10), QColor(200, 100, 40));
    // The grey value weighs red, green and blue with 11, 16 and 5 parts of 32. Here that is (2200
    // + 1600 + 200) / 32 = 4000 / 32 = 125. Plain averaging would give 113 and fail.
    const int k = (11 * 200 + 16 * 100 + 5 * 40) >> 5;
    QCOMPARE(ups.greyIcon().toImage().pixelColor(10, 10), QColor(k, k, k));
    // Bytes that do not load as PNG leave the built-in icon.
    DiagramItem modem(13);
    QCOMPARE(modem.icon().toImage().convertToFormat(QImage::Format_ARGB32),
             picture(QStringLiteral(":/images/scheme/dslmodem.png")));
    // image(): 50 x 50, the icon at (1, 1), grey under maintenance.
    QCOMPARE(ups.image().size(), QSize(50, 50));
    // Pixel (1, 1) is the first one that belongs to the icon; row 0 and column 0 are margin.
    QCOMPARE(ups.image().toImage().pixelColor(1, 1), QColor(200, 100, 40));
    ups.setTechStatus(1);
    QCOMPARE(ups.image().toImage().pixelColor(1, 1), QColor(k, k, k));
    QImage fromPng;
    // Checks that the bytes are a loadable PNG of the full 50 x 50 image, not of the 48 x 48 icon.
    QVERIFY(fromPng.loadFromData(ups.imagePng(), "PNG"));
    QCOMPARE(fromPng.size(), QSize(50, 50));
}

void TestScheme::paintingByStatus_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("techStatus");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<int>("worst");
    QTest::addColumn<bool>("snoozed");
    QTest::addColumn<bool>("greyIcon");
    QTest::addColumn<QString>("statusPicture");
    QTest::addColumn<QString>("indicatorPicture");
    const QString none;
    QTest::newRow("not monitored") << 3 << 0 << false << -1 << false << -1 << false << false << none << none;
    // A worst indicator of 0 draws no second picture, although status 0 does draw "success" as the
    // first.
    QTest::newRow("status 0") << 3 << 0 << false << 0 << true << 0 << true << false << "success" << none;
    QTest::newRow("status 1") << 3 << 0 << false << 1 << false << 1 << false << false << "warning" << "warning";
    QTest::newRow("status 2") << 3 << 0 << false << 2 << false << -1 << false << false << "alarm" << none;
    QTest::newRow("status 3") << 3 << 0 << false << 3 << false << 3 << false << false << "error" << "error";
    QTest::newRow("status 3 acknowledged") << 3 << 0 << false << 3 << true << 3 << true << false << "snoozed/error"
                                           << "snoozed/error";
    QTest::newRow("status 4") << 3 << 0 << false << 4 << false << -1 << false << false << "emergency" << none;
    // Status 24 selects a usage picture, with the number padded to three digits in the file name.
    QTest::newRow("usage 24") << 3 << 0 << false << 24 << false << -1 << false << false << "usage/024" << none;
    // Maintenance hides both pictures even though status and indicator are 3. A terminal without a
    // connection, in the next row, does the same.
    QTest::newRow("maintenance") << 3 << 1 << false << 3 << false << 3 << false << true << none << none;
    QTest::newRow("terminal offline") << 1 << 0 << false << 3 << false << 3 << false << true << none << none;
    QTest::newRow("terminal online") << 1 << 0 << true << 1 << false << -1 << false << false << "warning" << none;
    // With tech status 2 the status picture disappears as under maintenance, but the icon keeps
    // its colours.
    QTest::newRow("tech status 2") << 3 << 2 << false << 3 << false << -1 << false << false << none << none;
}

void TestScheme::paintingByStatus()
{
    QFETCH(int, type);
    QFETCH(int, techStatus);
    QFETCH(bool, connected);
    QFETCH(int, status);
    QFETCH(bool, acknowledged);
    QFETCH(int, worst);
    QFETCH(bool, snoozed);
    QFETCH(bool, greyIcon);
    QFETCH(QString, statusPicture);
    QFETCH(QString, indicatorPicture);
    DiagramItem item(type);
    // The fields are written directly, not through setters, so the result depends on paint() and
    // these values alone and no monitoring pass can overwrite them.
    item.techStatus = techStatus;
    item.updaterConnected = connected;
    item.monitoringStatus = status;
    item.statusAcknowledged = acknowledged;
    item.worstIndicatorStatus = worst;
    item.indicatorsSnoozed = snoozed;
    const QImage painted = paintItem(&item);

    // The icon's top rows, clear of the status pictures.
    QImage expectedIcon(50, 50, QImage::Format_ARGB32);
    expectedIcon.fill(Qt::transparent);
    QPainter painter(&expectedIcon);
    // Under maintenance the item paints itself at 30 % opacity, so the expected icon must be drawn
    // the same way.
    if (techStatus == 1)
        painter.setOpacity(0.3);
    painter.drawPixmap(1, 1, greyIcon ? item.greyIcon() : item.icon());
    painter.end();
    // Compares image rows 1 to 30. The status pictures begin at row 33, which is 8 + 25.
    QVERIFY(near(cut(painted, 1, 1, 48, 30), cut(expectedIcon, 1, 1, 48, 30)));

    // The status pictures at (-24, 8) and (-9, 8), or the icon where there is none.
    auto expectAt = [&](int x, const QString& name) {
        const QImage got = cut(painted, x, 33, 16, 16);
        if (name.isEmpty()) {
            QVERIFY(near(got, cut(expectedIcon, x, 33, 16, 16)));
        } else {
            // The picture is drawn over the icon and then compared, because its transparent parts
            // let the icon show through.
            QImage want = cut(expectedIcon, x, 33, 16, 16);
            QPainter p(&want);
            p.drawImage(0, 0, picture(QStringLiteral(":/images/log/%1.png").arg(name)));
            p.end();
            QVERIFY2(near(got, want), qPrintable(name));
        }
    };
    expectAt(1, statusPicture);
    expectAt(16, indicatorPicture);
}

void TestScheme::badgesAndCross_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("techStatus");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QPoint>("at");
    const QString scheme = QStringLiteral(":/images/scheme/");
    // The point is the picture's top left corner in item coordinates. An empty path means that the
    // mark must leave the item unchanged, or in the "cross" rows that lines are drawn in place of
    // a picture.
    QTest::newRow("update needed") << 3 << 0 << "flash" << ":/images/info_new.png" << QPoint(9, -25);
    QTest::newRow("referral") << 3 << 0 << "referral" << scheme + "misc_refer.png" << QPoint(-8, -29);
    QTest::newRow("referral, tech status 2") << 3 << 2 << "referral" << scheme + "misc_refer.png" << QPoint(-8, -29);
    // Maintenance suppresses the referral badge, while tech status 2 in the row above does not.
    // The gear of an edited element stays visible under maintenance, just fainter.
    QTest::newRow("referral under maintenance") << 3 << 1 << "referral" << QString() << QPoint();
    QTest::newRow("last on frequency") << 3 << 0 << "lastradio" << scheme + "misc_lastradio.png" << QPoint(-25, -24);
    QTest::newRow("being edited") << 3 << 0 << "editor" << scheme + "misc_gear.png" << QPoint(-7, -24);
    QTest::newRow("being edited under maintenance") << 3 << 1 << "editor" << scheme + "misc_gear.png"
                                                    << QPoint(-7, -24);
    // The last word of a panel mark is the version number. The test writes it to the terminal's
    // versions, or to the database's when the mark contains "db".
    QTest::newRow("complex panel, terminal's version") << 1 << 0 << "panel 5" << scheme + "letter_k_blue.png"
                                                       << QPoint(9, -25);
    QTest::newRow("autonomous panel, database's version") << 16 << 0 << "panel db 7" << scheme + "letter_a_blue.png"
                                                          << QPoint(9, -25);
    QTest::newRow("panel name not cached") << 1 << 0 << "panel 9" << QString() << QPoint();
    QTest::newRow("panel of a terminal offline") << 1 << 0 << "panel offline 5" << QString() << QPoint();
    QTest::newRow("missing from the database") << 3 << 0 << "cross" << QString() << QPoint();
    QTest::newRow("missing, under maintenance") << 3 << 1 << "cross" << QString() << QPoint();
}

void TestScheme::badgesAndCross()
{
    QFETCH(int, type);
    QFETCH(int, techStatus);
    QFETCH(QString, mark);
    QFETCH(QString, badge);
    QFETCH(QPoint, at);
    // Stands in for the cache of panel names: true means that the name is known, false leaves the
    // arguments alone. Versions 5 and 7 have names, 9 has none. The second name is in capitals, so
    // the match on its beginning has to ignore case.
    DiagramItem::uiConfigName = [](uint version, QString* name, QString*) {
        if (version == 5)
            *name = QStringLiteral("Комплексная");
        else if (version == 7)
            *name = QStringLiteral("АВТОНОМНАЯ");
        return version == 5 || version == 7;
    };
    DiagramItem item(type);
    item.techStatus = techStatus;
    item.updaterConnected = !mark.contains(QLatin1String("offline"));
    // The item without the mark, then the mark alone drawn over it where and as the item should.
    QImage expected = paintItem(&item);
    // The branches are tried in order, so "db" must be tested before the final one, which takes
    // the remaining marks "panel 5", "panel 9" and "panel offline 5". Key 1 is the setup type of
    // the panel form.
    if (mark == QLatin1String("flash"))
        item.flash();
    else if (mark == QLatin1String("referral"))
        item.referralText = QStringLiteral("sip:101");
    else if (mark == QLatin1String("lastradio"))
        item.lastOnFrequencyText = QStringLiteral("101");
    else if (mark == QLatin1String("editor"))
        item.setEditorInfo(QStringLiteral("Иванов"));
    else if (mark == QLatin1String("cross"))
        item.notInDatabase = true;
    else if (mark.contains(QLatin1String("db")))
        item.databaseVersions[1] = mark.section(QLatin1Char(' '), -1).toUInt();
    else
        item.terminalVersions[1] = mark.section(QLatin1Char(' '), -1).toUInt();
    QPainter painter(&expected);
    painter.translate(25, 25);
    if (techStatus == 1)
        painter.setOpacity(0.3);
    // With no badge expected, the image stays as painted before the mark was set, and the
    // comparison then proves that the mark has no visible effect.
    if (!badge.isEmpty())
        painter.drawImage(at, picture(badge));
    if (mark == QLatin1String("cross")) {
        painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
        painter.drawLine(QPointF(-25, -25), QPointF(25, 25));
        painter.drawLine(QPointF(-25, 25), QPointF(25, -25));
    }
    painter.end();
    const QImage painted = paintItem(&item);
    QVERIFY(near(painted, expected));
    // Pixel (40, 40) is item point (15, 15), which lies on the falling diagonal. The margin of 40
    // shows that the red line is visible there, also at the reduced opacity of maintenance.
    if (mark == QLatin1String("cross"))
        QVERIFY(painted.pixelColor(40, 40).red() > painted.pixelColor(40, 40).green() + 40);
}

void TestScheme::colouringOfTrouble()
{
    featureSettings.insert(QStringLiteral("SchemeColorize"), true);
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    DiagramItem* item = scene.createDiagramItem(3, QStringLiteral("Шлюз"), 5, QString());
    item->setPos(0, 0);
    // Acknowledged status 3 with a worst indicator of 2: not coloured.
    item->monitoringStatus = 3;
    item->statusAcknowledged = true;
    item->worstIndicatorStatus = 2;
    item->indicatorsSnoozed = false;
    // Rebuilds the tooltip and, with it, the decision whether the element is coloured. In a scene
    // without a monitoring client this pass also resets the status fields, so they have to be set
    // again before each further case.
    item->updateToolTip(true);
    QVERIFY(!item->graphicsEffect());
    QCOMPARE(item->titleItem()->defaultTextColor(), QColor(Qt::black));
    // An unsnoozed indicator of status 3: red, until selected. The monitoring pass needs no client here.
    item->worstIndicatorStatus = 3;
    item->updateToolTip(true);
    QVERIFY(!item->graphicsEffect()); // the pass reset the indicator: no monitoring data
    item->monitoringStatus = 3;
    item->statusAcknowledged = false;
    // Outside a scene the pass has no monitoring source to ask and leaves the fields as set. That
    // is how status 3 survives until the colour is decided.
    scene.removeItem(item);
    item->updateToolTip(true);
    auto* effect = qobject_cast<ColorEffect*>(item->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->color(), QColor(Qt::red));
    QCOMPARE(item->titleItem()->defaultTextColor(), QColor(Qt::red));
    scene.addItem(item);

    auto render = [&scene] { return renderScene(&scene, QRectF(-30, -30, 60, 60)); };
    // Pixel (29, 11) of the rendering is scene point (-1, -19), in the upper middle of the icon
    // and next to the icon pixel read here. The neighbour is not exactly the same colour, hence
    // the allowance of 8 in the comparison below.
    const QColor iconColour = item->icon().toImage().pixelColor(24, 6);
    const QColor red = render().pixelColor(29, 11);
    QVERIFY2(red.red() > red.green() + 60, qPrintable(red.name()));
    // Selecting leaves the effect in place but shows the icon in its own colours. Without the
    // first rendering as proof of the red tint, this check could pass for an element that was
    // never coloured.
    item->setSelected(true);
    const QColor own = render().pixelColor(29, 11);
    QVERIFY2(qAbs(own.red() - iconColour.red()) < 8 && qAbs(own.green() - iconColour.green()) < 8,
             qPrintable(own.name() + " " + iconColour.name()));
    // Out of trouble: no effect, black title.
    item->setTechStatus(1);
    QVERIFY(!item->graphicsEffect());
    QCOMPARE(item->titleItem()->defaultTextColor(), QColor(Qt::black));
}

void TestScheme::tooltipByKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("macs");
    QTest::addColumn<int>("techStatus");
    QTest::addColumn<QString>("editorInfo");
    QTest::addColumn<bool>("notInDatabase");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("excludes");
    // The title is escaped inside the tooltip's own bold tags. Unescaped, it would appear as
    // "<b><b>x", which the last column rules out.
    QTest::newRow("escaped name") << 3 << "<b>x</b>" << "" << QStringList() << 0 << "" << false
                                  << QStringList{"<b>&lt;b&gt;x&lt;/b&gt;</b>"} << QStringList{"<b><b>x"};
    QTest::newRow("empty title no address") << 3 << "" << "" << QStringList() << 0 << "" << false
                                            << QStringList{"<b></b>"} << QStringList{"Адрес"};
    QTest::newRow("address and macs") << 3 << "Шлюз" << "10.1.1.1" << QStringList{"aa:bb", "cc:dd"} << 0 << ""
                                      << false
                                      << QStringList{"<b>Шлюз</b><br><br>Адрес: <b>10.1.1.1</b> (aa:bb, cc:dd)"}
                                      << QStringList();
    // The element is also missing from the database, but under maintenance that note is left out.
    QTest::newRow("maintenance") << 2 << "ПУ" << "10.1.1.2" << QStringList() << 1 << "" << true
                                 << QStringList{"НА ТЕХОБСЛУЖИВАНИИ"} << QStringList{"отсутствует в БД"};
    QTest::newRow("editor info escaped") << 2 << "ПУ" << "" << QStringList() << 0 << "Иванов <script>" << false
                                         << QStringList{"misc_gear.png", "Конфигурируется: </b>Иванов &lt;script&gt;"}
                                         << QStringList{"<script>"};
    // For a terminal that the database does not know, this note takes the place of the message
    // about the failed connection.
    QTest::newRow("not in database") << 1 << "РМ" << "10.1.1.3" << QStringList() << 0 << "" << true
                                     << QStringList{"Информация об этом объекте отсутствует в БД!"}
                                     << QStringList{"Невозможно установить соединение"};
    QTest::newRow("terminal offline") << 16 << "КП" << "10.1.1.4" << QStringList() << 0 << "" << false
                                      << QStringList{"Невозможно установить соединение с <b>10.1.1.4</b>"}
                                      << QStringList();
    QTest::newRow("address with markup") << 3 << "g" << "<i>1</i>" << QStringList{"<m>"} << 0 << "" << false
                                         << QStringList{"&lt;i&gt;1&lt;/i&gt;", "(&lt;m&gt;)"} << QStringList{"<i>"};
}

void TestScheme::tooltipByKind()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QStringList, macs);
    QFETCH(int, techStatus);
    QFETCH(QString, editorInfo);
    QFETCH(bool, notInDatabase);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, excludes);
    DiagramItem item(type);
    // Set before the setters run, because it is a plain field and changing it rebuilds nothing.
    // The tooltip read below comes from the setters, as the test never asks for an update itself.
    item.notInDatabase = notInDatabase;
    item.setTitle(title);
    // For terminal types this also creates a link, but the link waits 3 to 6 s before it dials, so
    // a row is over before any connection to the made-up address is tried.
    item.setAddress(address, false);
    item.addMacAddresses(macs);
    item.setTechStatus(techStatus);
    item.setEditorInfo(editorInfo);
    const QString tip = item.toolTip();
    QVERIFY2(tip.startsWith(QStringLiteral("<b>")), qPrintable(tip));
    for (const QString& part : contains)
        QVERIFY2(tip.contains(part), qPrintable(tip + " lacks " + part));
    for (const QString& part : excludes)
        QVERIFY2(!tip.contains(part), qPrintable(tip + " has " + part));
    // The details share everything after the title.
    QVERIFY(tip.endsWith(item.detailsHtml()));
}

void TestScheme::tooltipMonitoringDetails()
{
    client = std::make_unique<CP3MonitoringClient>();
    client->setTiming(60000, 60000, 60000);
    // A closed port: the holder exists, nothing answers.
    client->connectToCollector(QStringLiteral("127.0.0.1:9"), nullptr);
    CSEMonitoringStatusHolder* holder = client->statusHolder();
    QVERIFY(holder);
    // Monitoring data is looked up by host id, and the element created below has the same id, 42.
    auto* data = new CSEMonitoringData(42);
    data->setStatus(3);
    data->insertRemovableElement(record(1, 0, false, 1, 0, false, QStringLiteral("Контроллер")));
    // Three records in working state with hidden set to 2. They must not be listed by name and
    // appear instead as the count 3 at the end of the details.
    data->insertRemovableElement(record(2, 0, false, 5, 2));
    data->insertRemovableElement(record(3, 0, false, 5, 2));
    data->insertRemovableElement(record(4, 0, false, 5, 2));
    data->insertRemovableElement(record(5, 3, false, 5, 0, false, QStringLiteral("Блок <7>")));
    // The indicator has a description, and the expected HTML shows that text and not the record's
    // name. It is snoozed, so its picture comes from the "snoozed" directory.
    auto* ind = record(10, 2, true, 9, 0, true);
    ind->desc = QStringLiteral("Температура");
    data->insertIndicator(ind);
    // The second indicator is in state 0 and hidden, so neither its name nor a worse status may
    // show up.
    data->insertIndicator(record(11, 0, true, 9, 2));
    // The holder goes on using this very object: a change made through the local pointer further
    // down shows in the next tooltip.
    holder->replaceElement(data);

    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    scene.monitoringClient = client.get();
    DiagramItem* item = scene.createDiagramItem(3, QStringLiteral("Шлюз <A>"), 42, QString());
    item->updateToolTip(false);
    const QString details = item->detailsHtml();
    QCOMPARE(item->monitoringStatus, 3);
    QVERIFY(!item->statusAcknowledged);
    // The indicators decide this value and whether it is snoozed, apart from the element's own
    // status of 3. Of the two indicators, with states 2 and 0, the worse one wins.
    QCOMPARE(item->worstIndicatorStatus, 2);
    QVERIFY(item->indicatorsSnoozed);
    QVERIFY2(details.startsWith(QStringLiteral("<table")), qPrintable(details));
    QVERIFY(details.contains(QStringLiteral("<img src=':/images/log/error.png'></td><td style='padding:0px;'><b>Шлюз &lt;A&gt;</b>")));
    QVERIFY(details.contains(QStringLiteral("Индикаторы")));
    QVERIFY(details.contains(QStringLiteral("snoozed/alarm.png'></td><td style='padding:0px;'>Температура &gt; st2")));
    QVERIFY(details.contains(QStringLiteral("Блок &lt;7&gt; &gt; st3")));
    QVERIFY(details.contains(QStringLiteral("Скрыто элементов в рабочем состоянии: 3")));
    QVERIFY(!details.contains(QStringLiteral("item11")));

    // The controller module in state 4: no indicators, only the controller.
    data->removableElement(1)->status = 4;
    item->updateToolTip(false);
    QVERIFY(!item->detailsHtml().contains(QStringLiteral("Индикаторы")));
    QVERIFY(!item->detailsHtml().contains(QStringLiteral("Блок")));
    QVERIFY(item->detailsHtml().contains(QStringLiteral("Контроллер")));

    // Without data for the host: no status picture, no title row.
    item->hostId = 43;
    item->updateToolTip(false);
    QCOMPARE(item->monitoringStatus, -1);
    QCOMPARE(item->worstIndicatorStatus, -1);
    QVERIFY(!item->detailsHtml().startsWith(QStringLiteral("<table")));
    client->disconnectFromCollector();
    client.reset();
}

void TestScheme::itemSettersAndLinks()
{
    DiagramItem item(3);
    QSignalSpy tech(&item, &DiagramItem::itemTechStatusChanged);
    item.setTechStatus(1);
    // Setting the same value a second time must not send the signal again.
    item.setTechStatus(1);
    QCOMPARE(tech.count(), 1);
    item.addMacAddress(QStringLiteral("aa"));
    item.addMacAddress(QStringLiteral("aa"));
    QCOMPARE(item.macAddresses(), QStringList{QStringLiteral("aa")});
    // Update needed while under maintenance: flagged, not flashing.
    DiagramItem terminal(1);
    terminal.setTechStatus(1);
    terminal.setConfigUpdateNeeded(true);
    QVERIFY(terminal.configUpdateNeeded);
    QVERIFY(!terminal.flashPhase());
    // Leaving maintenance does not start the flashing by itself; the need for an update has to be
    // reported once more. Going back into maintenance then clears both the flag and the flashing.
    terminal.setTechStatus(0);
    terminal.setConfigUpdateNeeded(true);
    QVERIFY(terminal.flashPhase());
    terminal.setTechStatus(1);
    QVERIFY(!terminal.flashPhase());
    QVERIFY(!terminal.configUpdateNeeded);
    // Title stays centred.
    item.setTitle(QStringLiteral("Очень длинное название элемента"));
    // The title's middle is at the element's x = 0, so its left edge depends on the text width and
    // must be recalculated with each new title. Its y of 25 is the lower edge of the 50 x 50
    // element.
    QCOMPARE(item.titleItem()->x(), -0.5 * item.titleItem()->boundingRect().width());
    QCOMPARE(item.titleItem()->y(), 25.0);
    // Double clicks: left ones at most once in 2 s, right ones never.
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    DiagramItem* element = scene.createDiagramItem(2, QStringLiteral("ПУ"), 1, QString());
    element->setPos(100, 100);
    QSignalSpy doubles(&scene, &DiagramScene::itemDoubleClicked);
    // The two left double clicks follow each other within milliseconds, so the second falls inside
    // the 2 s pause. With the right one ignored, a single signal remains.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::LeftButton, Qt::RightButton}) {
        sceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(100, 100), button, QPointF(100, 100));
        sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(100, 100), button, QPointF(100, 100));
        sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(100, 100), button, QPointF(100, 100));
    }
    QCOMPARE(doubles.count(), 1);
    // Links: removeArrows drops the link from both ends and the scene.
    DiagramItem* other = scene.createDiagramItem(2, QStringLiteral("ПУ2"), 2, QString());
    auto* link = new Arrow(element, other);
    element->addArrow(link);
    other->addArrow(link);
    scene.addSchemeItem(link);
    // A null link must be accepted and must change nothing, as the size check below shows.
    element->removeArrow(nullptr);
    QCOMPARE(element->arrows().size(), 1);
    element->removeArrows();
    QVERIFY(element->arrows().isEmpty());
    QVERIFY(other->arrows().isEmpty());
    for (QGraphicsItem* i : scene.items())
        QVERIFY(i->type() != Arrow::Type);
}

void TestScheme::terminalTooltip()
{
    QHash<uint, QPair<QString, QString>> names{{7, {QStringLiteral("Комплекс <1>"), QStringLiteral("доп")}}};
    // The names are held by reference, so the test can rename version 7 later and see the badge
    // change without a new hook. This also ties the hook to this function's lifetime; cleanup
    // removes it afterwards.
    DiagramItem::uiConfigName = [&names](uint version, QString* name, QString* addInfo) {
        if (!names.contains(version))
            return false;
        *name = names.value(version).first;
        *addInfo = names.value(version).second;
        return true;
    };
    DiagramItem item(1);
    QSignalSpy required(&item, &DiagramItem::itemUIConfigDetailsRequired);
    item.setTitle(QStringLiteral("РМ 5"));
    item.setAddress(QStringLiteral("10.0.0.5"), false);
    // Marks the terminal as connected without a real link. While it is off line, the tooltip shows
    // the connection message instead of the details tested here.
    item.updaterConnected = true;
    item.remoteGuiStatus = 0x20;
    item.activityText = QStringLiteral("Работа<br>ОСТАВЛЕНО");
    item.referralText = QStringLiteral("sip:101|sip:102");
    item.operatorName = QStringLiteral("-");
    item.role = QStringLiteral("Руководитель <полётов>");
    // The keys are the setup types: 0 channels, 1 panel form, 2 voices. Channels differ (5 against
    // 6) and are shown in red with both numbers. The form's database version is unknown, so 9
    // stands there plainly. Voices agree at 3.
    item.terminalVersions = {{0, 5}, {1, 9}, {2, 3}};
    item.databaseVersions = {{0, 6}, {1, quint32(-1)}, {2, 3}};
    item.updateToolTip(false);
    // The name of version 9 is not in the cache, so the element asks for it once by signal, with
    // the version as second argument. Until an answer is cached, the configuration line is left
    // out.
    QCOMPARE(required.count(), 1);
    QCOMPARE(required.at(0).at(1).toUInt(), 9u);
    QString tip = item.toolTip();
    QString details = item.detailsHtml();
    QVERIFY2(tip.contains(QStringLiteral("Статус: <b>Работа<br>ОСТАВЛЕНО</b>")), qPrintable(tip));
    // The referral text holds two numbers split by a bar. The "sip:" prefixes are removed, the
    // first number is shown in bold and the second follows in brackets.
    QVERIFY(tip.contains(QStringLiteral("Переадресация ГГС на <b>101</b> (102)")));
    QVERIFY(tip.contains(QStringLiteral("Оператор: <b>НЕ АВТОРИЗОВАН</b>")));
    QVERIFY(tip.contains(QStringLiteral("Роль: <b>Руководитель &lt;полётов&gt;</b>")));
    // Version lines belong to the details alone; the short tooltip omits them.
    QVERIFY(!tip.contains(QStringLiteral("Версия конфигурации")));
    QVERIFY(details.contains(QStringLiteral("<span style='color:#f00'><br><br>Версия конфигурации каналов: <b>5</b> (в БД версия 6)</span>")));
    QVERIFY(details.contains(QStringLiteral("<br>Версия конфигурации ГУИ: <b>9</b>")));
    QVERIFY(!details.contains(QStringLiteral("Конфигурация: ")));
    // Once the name is cached it shows, escaped.
    item.terminalVersions[1] = 7;
    // Both numbers are the same now, so the second must not be repeated in brackets.
    item.referralText = QStringLiteral("sip:101|sip:101");
    item.updateToolTip(false);
    // Version 7 is in the cache, so no further request may go out and the count stays at 1.
    QCOMPARE(required.count(), 1);
    tip = item.toolTip();
    QVERIFY2(tip.contains(QStringLiteral("Конфигурация: <b>Комплекс &lt;1&gt; / доп</b>")), qPrintable(tip));
    QVERIFY(tip.contains(QStringLiteral("Переадресация ГГС на <b>101</b><br>")));
    QVERIFY(!tip.contains(QStringLiteral("(101)")));
    // A bar in the first place does not split: the text shows whole.
    item.referralText = QStringLiteral("|102");
    item.updateToolTip(false);
    QVERIFY2(item.toolTip().contains(QStringLiteral("Переадресация ГГС на <b>|102</b><br>")), qPrintable(item.toolTip()));
    item.referralText = QStringLiteral("sip:101|sip:101");
    // The panel configuration badge at (9, -25): "К" for a "компл" configuration, "А" for "автоном".
    const QImage complex = cut(paintItem(&item), 34, 0, 16, 16);
    names[7].first = QStringLiteral("Автономная");
    const QImage standalone = cut(paintItem(&item), 34, 0, 16, 16);
    names[7].first = QStringLiteral("Прочая");
    const QImage plain = cut(paintItem(&item), 34, 0, 16, 16);
    QVERIFY(!near(complex, plain));
    QVERIFY(!near(standalone, plain));
    QVERIFY(!near(complex, standalone));
}

namespace {

// Setup types of the version questions (setup control, operation 0) the peer got.
QList<int> versionQuestions(const FakeTerminalPeer& peer)
{
    QList<int> types;
    // Byte 10 of such a packet is the setup type and byte 11 the operation, so each packet must be
    // at least 12 bytes long. The casts to quint8 matter because char may be signed and would turn
    // values from 128 up into negative numbers.
    for (const QByteArray& packet : peer.ReceivedFromCode(0x8001))
        if (quint8(packet.at(11)) == 0)
            types << quint8(packet.at(10));
    return types;
}

} // namespace

void TestScheme::terminalLinkVersionChain()
{
    FakeTerminalPeer peer;
    QVERIFY(peer.Listen());
    peer.SetVersion(0, 5);
    // quint32(-1), all bits set, stands for "no such version" throughout the link code.
    peer.SetVersion(1, quint32(-1)); // no panel form on this position
    peer.SetVersion(2, 3);
    DiagramItem item(1);
    QSignalSpy up(&item, &DiagramItem::updaterConnectionUp);
    QSignalSpy down(&item, &DiagramItem::updaterDisconnected);
    QSignalSpy info(&item, &DiagramItem::updaterReceivedVersionInfo);
    item.setAddress(peer.Address(), false);
    // An element of terminal type gets its link as soon as an address is set. The gateway at the
    // end of this test shows that other types get none.
    QVERIFY(item.terminalUpdater);
    QTest::qWait(300);
    QVERIFY(!item.updaterConnected); // activated only after 3 to 6 s
    // Skips the waiting time, so that the test need not sit through 3 to 6 seconds.
    item.delayedActivate();
    QVERIFY(up.wait(5000));
    QVERIFY(info.wait(3000));
    // The chain goes past the missing type and asks each type once.
    QCOMPARE(versionQuestions(peer), (QList<int>{0, 1, 2}));
    QCOMPARE(item.terminalVersions.value(0), 5u);
    QCOMPARE(item.terminalVersions.value(1), quint32(-1));
    QCOMPARE(item.terminalVersions.value(2), 3u);
    // The missing type is asked again once per re-check, not at once.
    QTest::qWait(1500);
    QCOMPARE(versionQuestions(peer).size(), 3);
    // Together with the 1.5 s above this puts the repeated question between about 1.5 and 3.5 s
    // after the first answers. It goes to type 1 alone, and as the answer is still "none", no new
    // version report is sent.
    QTRY_COMPARE_WITH_TIMEOUT(versionQuestions(peer).size(), 4, TestSupport::ScaledMs(2000));
    QCOMPARE(versionQuestions(peer).last(), 1);
    QCOMPARE(info.count(), 1);
    // Once the position has a form, its version is reported.
    peer.SetVersion(1, 7);
    QVERIFY(info.wait(3000));
    QCOMPARE(item.terminalVersions.value(1), 7u);
    QCOMPARE(up.count(), 1);
    // The terminal has form version 7 and the database 8, so an update is due; the other two types
    // agree.
    item.setDatabaseVersions({{0, 5}, {1, 8}, {2, 3}});
    QVERIFY(item.configUpdateNeeded);

    // The same address keeps the link; a forced one replaces it and starts from "not connected".
    TerminalUpdater* first = item.terminalUpdater;
    item.setAddress(peer.Address(), false);
    QCOMPARE(item.terminalUpdater, first);
    QVERIFY(down.isEmpty());
    // The old link ends with exactly one "disconnected" signal, and everything learned through it
    // is dropped: versions return to "none" and the update mark goes, because it compared those
    // versions.
    item.reconnectUpdater();
    QVERIFY(item.terminalUpdater != first);
    QCOMPARE(down.count(), 1);
    QVERIFY(!item.updaterConnected);
    QVERIFY(!item.configUpdateNeeded);
    QCOMPARE(item.terminalVersions.value(0), quint32(-1));
    QVERIFY(item.toolTip().contains(QStringLiteral("Невозможно установить соединение с ")));
    // A disconnection while not connected says nothing.
    item.onUpdaterTerminalDisconnected(true);
    QCOMPARE(down.count(), 1);
    // No updater: nothing to send, the start time is still taken.
    DiagramItem gateway(3);
    gateway.setAddress(QStringLiteral("127.0.0.1:1"), false);
    QVERIFY(!gateway.terminalUpdater);
    // Without a link the call must still return normally and note the start time, since code that
    // shows the progress of an update reads updateStartTime.
    gateway.startTerminalUpdate(1, QString(), 1, QString(), 1, {});
    QVERIFY(gateway.updateStartTime > 0);
    QCOMPARE(gateway.updaterState(), 0);
}

void TestScheme::terminalLinkRealServerRestart()
{
    // The real server is a separate program. Where it has not been built, the test is skipped and
    // not failed.
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("zqv-terminal-server is not built");
    auto server = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(server->Start(), qPrintable(server->Error()));
    // The port is remembered because the second server must listen on the same one; the element's
    // address does not change.
    const quint16 port = server->P1Port();
    DiagramItem item(1);
    QSignalSpy up(&item, &DiagramItem::updaterConnectionUp);
    QSignalSpy down(&item, &DiagramItem::updaterDisconnected);
    QSignalSpy info(&item, &DiagramItem::updaterReceivedVersionInfo);
    item.setAddress(QStringLiteral("127.0.0.1:%1").arg(port), false);
    item.delayedActivate();
    QVERIFY(up.wait(5000));
    QVERIFY(info.wait(5000));
    // Stopped: seen as disconnected, versions cleared.
    QVERIFY(server->Stop());
    QVERIFY(down.wait(5000));
    QVERIFY(!item.updaterConnected);
    // Versions from before the stop must not remain, or the element would go on comparing stale
    // numbers with the database.
    for (quint8 type : {0, 1, 2})
        QCOMPARE(item.terminalVersions.value(type), quint32(-1));
    // Started again on the same port: the link comes back by itself and asks again.
    server = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server->SetP1Port(port);
    QVERIFY2(server->Start(), qPrintable(server->Error()));
    // Nothing in the test starts the link again, so this signal can come only from the link's own
    // retry. The wait leaves room for its pause between attempts.
    QVERIFY(up.wait(8000));
    QVERIFY(item.updaterConnected);
    QVERIFY(info.wait(5000));
    // One report per connection: the restart brought a second full round of questions and nothing
    // more.
    QCOMPARE(info.count(), 2);
}

// The interfaces the real terminal server watches reach the scheme's element through its control
// link: the element learns the watched interface's hardware address (shown in its tool tip, and
// passed on for the database) and nothing of an interface the host does not have. A GUI
// connection hears both, after the record that starts its list. Again after a restart.
void TestScheme::terminalLinkNetworkStatusRealServer()
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("zqv-terminal-server is not built");
    const QNetworkInterface lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    if (!lo.isValid())
        QSKIP("this host has no interface \"lo\"");
    // Addresses are compared in capitals, because the server and Qt may write the hexadecimal
    // letters differently.
    const QString mac = lo.hardwareAddress().toUpper();
    auto server = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    // The second name is one that the host should not have. The server must still report it to GUI
    // connections, with zeros for its address.
    server->SetNetworkInterfaces("lo,zedi-absent0");
    QVERIFY2(server->Start(), qPrintable(server->Error()));
    const quint16 port = server->P1Port();

    DiagramItem item(1);
    QSignalSpy reported(&item, &DiagramItem::itemRemoteNetworkStatus);
    QSignalSpy up(&item, &DiagramItem::updaterConnectionUp);
    item.setAddress(QStringLiteral("127.0.0.1:%1").arg(port), false);
    item.delayedActivate();
    // A second connection to the same port, of the GUI kind. It hears the full list, whereas the
    // element's control link passes on just the interface that exists.
    P1Client gui(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
    QList<P1Protocol::P1MSGNetworkStatus> heard;
    connect(&gui, &P1Client::p1NetworkStatus, this, [&](uint, P1Protocol::P1MSGNetworkStatus rec) { heard << rec; });
    gui.start(false);

    for (int round = 1; round <= 2; ++round) {
        // The wait looks for a new signal, so the spy need not be cleared between the rounds.
        QVERIFY2(up.wait(TestSupport::ScaledMs(8000)), qPrintable(QStringLiteral("round %1").arg(round)));
        // The GUI link dials again within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(heard.size() >= 3 && !reported.isEmpty(), TestSupport::ScaledMs(15000));
        // A GUI connection: the list's start, the watched interface, the absent one without address.
        QCOMPARE(heard.size(), 3);
        QCOMPARE(heard.at(0).hwAddress + '|' + heard.at(0).name + '|' + QByteArray::number(heard.at(0).flags), QByteArray("||0"));
        QCOMPARE(QString::fromUtf8(heard.at(1).hwAddress).toUpper(), mac);
        QCOMPARE(heard.at(1).name, QByteArray("lo"));
        // The record carries the flags in one byte, so Qt's value is cut to its low 8 bits. An
        // interface that is up, running and a loopback has 1 + 2 + 8 = 11, which fits.
        QCOMPARE(int(heard.at(1).flags), int(lo.flags()) & 0xFF);
        QCOMPARE(heard.at(2).hwAddress + '|' + heard.at(2).name + '|' + QByteArray::number(heard.at(2).flags),
                 QByteArray("00:00:00:00:00:00|zedi-absent0|0"));
        // The control link: the watched interface only.
        QTest::qWait(200); // nothing more may follow
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.at(0).at(1).toString(), mac);
        QCOMPARE(reported.at(0).at(2).toString(), QStringLiteral("lo"));
        // Still one entry in the second round, although the same address was reported twice.
        QCOMPARE(item.macAddresses(), QStringList{mac});
        QVERIFY2(item.toolTip().contains(QStringLiteral(" (%1)").arg(mac)), qPrintable(item.toolTip()));
        if (round == 2)
            break;
        // Started again on the same port: both links come back and hear the list again; the
        // element keeps one entry of the address.
        reported.clear();
        heard.clear();
        QVERIFY(server->Stop());
        server = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        server->SetP1Port(port);
        server->SetNetworkInterfaces("lo,zedi-absent0");
        QVERIFY2(server->Start(), qPrintable(server->Error()));
    }
}

void TestScheme::terminalLinkUpdateRule_data()
{
    QTest::addColumn<QList<uint>>("terminal");
    QTest::addColumn<QList<uint>>("database");
    QTest::addColumn<int>("techStatus");
    QTest::addColumn<bool>("needed");
    QTest::addColumn<bool>("flashing");
    // The unsigned form of -1 again means "unknown". A setup type calls for an update if both
    // sides know their version and the two differ.
    const uint u = uint(-1);
    // Versions of the setup types 0 (channels), 1 (form), 2 (voices).
    QTest::newRow("form differs") << QList<uint>{5, 7, 3} << QList<uint>{5, 8, 3} << 0 << true << true;
    QTest::newRow("voices unknown in the database") << QList<uint>{5, 7, 3} << QList<uint>{5, 7, u} << 0 << false << false;
    // The unknown form is passed over, but the channels differ (5 against 6), so one known
    // difference is enough.
    QTest::newRow("form unknown, channels differ") << QList<uint>{5, 7, 3} << QList<uint>{6, u, 3} << 0 << true << true;
    QTest::newRow("terminal unknown") << QList<uint>{u, u, u} << QList<uint>{1, 2, 3} << 0 << false << false;
    QTest::newRow("maintenance does not flash") << QList<uint>{5, 7, 3} << QList<uint>{5, 8, 3} << 1 << true << false;
}

void TestScheme::terminalLinkUpdateRule()
{
    QFETCH(QList<uint>, terminal);
    QFETCH(QList<uint>, database);
    QFETCH(int, techStatus);
    QFETCH(bool, needed);
    QFETCH(bool, flashing);
    DiagramItem item(16);
    item.techStatus = techStatus;
    QSignalSpy changed(&item, &DiagramItem::itemConfigUpdateNeededChanged);
    QHash<quint8, quint32> db;
    for (int type = 0; type < 3; ++type) {
        // The terminal's versions are placed directly in the field. The decision is made in
        // setDatabaseVersions, which therefore has to come after them.
        item.terminalVersions[quint8(type)] = terminal.at(type);
        db.insert(quint8(type), database.at(type));
    }
    item.setDatabaseVersions(db);
    QCOMPARE(item.configUpdateNeeded, needed);
    // The change signal belongs to an actual change: rows that need no update must send nothing.
    QCOMPARE(changed.count(), needed ? 1 : 0);
    // The badge blinks: on at once, then toggled every 500 ms.
    QCOMPARE(item.flashPhase(), flashing);
    // The first toggle comes after 500 ms, so the phase must be seen as off within a second.
    if (flashing)
        QTRY_COMPARE_WITH_TIMEOUT(item.flashPhase(), false, TestSupport::ScaledMs(1000));
    // The end of an update takes the database's versions and clears the mark.
    item.onUpdateCompleted();
    QVERIFY(!item.configUpdateNeeded);
    for (int type = 0; type < 3; ++type)
        QCOMPARE(item.terminalVersions.value(quint8(type)), database.at(type));
}

void TestScheme::terminalLinkGuiStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("activity");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("radios");
    QStringList twenty;
    // Each name has 10 characters: "Радио-" is 6 and the padded number 4. With the comma and blank
    // that follow it counts as 12.
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("Радио-%1").arg(i, 4, 10, QLatin1Char('0'));
    QString broken;
    int since = 0;
    for (int i = 0; i < 20; ++i) {
        broken += twenty.at(i) + (i < 19 ? QStringLiteral(", ") : QString());
        since += 12;
        // The line breaks once more than 49 characters have gathered. At 12 per name that is 60
        // after the fifth, so breaks follow names 5, 10 and 15. The twentieth would make 60 again
        // but is the last, and nothing comes after it.
        if (i < 19 && since > 49) {
            broken += QStringLiteral("<br>&nbsp;&nbsp;");
            since = 0;
        }
    }
    QTest::newRow("line form") << 1 << "osac>Работа\nrl>Руководитель\nop>-" << "Работа" << "Руководитель" << "-" << "";
    QTest::newRow("radio list") << 1 << ("osrlof>" + twenty.join(',')) << "" << "" << "" << broken;
    // 0x60 combines the two status bits: 0x20 adds "ОСТАВЛЕНО" and 0x40 adds "РЕЗЕРВ", both on a
    // line below the activity.
    QTest::newRow("marks after the activity") << 0x60 << "osac>Работа" << "Работа<br>ОСТАВЛЕНО&nbsp;&nbsp;РЕЗЕРВ"
                                              << "" << "" << "";
    // Tags count in small letters alone, so this report yields no activity.
    QTest::newRow("capital tag") << 1 << "OSAC>Работа" << "" << "" << "" << "";
    // The second notation encloses each value in an opening and a closing tag. The empty entry
    // between the two commas is dropped, which leaves "A, B".
    QTest::newRow("tagged form") << 0x40 << "<osact>Ожидание</osact><rlt>Р</rlt><opt>Петров</opt><osrloft>A,,B</osrloft>"
                                 << "Ожидание<br>РЕЗЕРВ" << "Р" << "Петров" << "A, B";
    // The terminal's texts go into rich-text tooltips: markup in them is shown, not obeyed.
    QTest::newRow("markup escaped") << 0x20 << "osac><img src=x>\nosrlof>R&1,<b>R2</b>\nop><i>Op</i>"
                                    << "&lt;img src=x&gt;<br>ОСТАВЛЕНО" << "" << "<i>Op</i>"
                                    << "R&amp;1, &lt;b&gt;R2&lt;/b&gt;";
}

void TestScheme::terminalLinkGuiStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, activity);
    QFETCH(QString, role);
    QFETCH(QString, operatorName);
    QFETCH(QString, radios);
    DiagramItem item(1);
    item.updaterConnected = true;
    // The old role must not outlive a report that names none; rows with an empty role check
    // exactly this.
    item.role = QStringLiteral("old");
    item.onUpdaterRemoteGuiStatus(uchar(status), text, QStringLiteral("sip:200"));
    QCOMPARE(item.activityText, activity);
    QCOMPARE(item.role, role);
    QCOMPARE(item.operatorName, operatorName);
    QCOMPARE(item.lastOnFrequencyText, radios);
    QCOMPARE(item.referralText, QStringLiteral("sip:200"));
    const QString tip = item.toolTip();
    // Looks at the finished tooltip, so it also covers the operator's name, which the fields above
    // still hold with its markup.
    QVERIFY2(!tip.contains(QStringLiteral("<img src=x>")) && !tip.contains(QStringLiteral("<i>Op")), qPrintable(tip));
}

void TestScheme::contextPositionAndGrid()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    scene.setSceneRect(0, 0, 1000, 600);
    DiagramItem* centred = scene.createDiagramItem(2, QStringLiteral("c"), 1, QString());
    // Nothing has been clicked yet, so a new element goes to the middle of the scene rectangle:
    // (1000 / 2, 600 / 2).
    QCOMPARE(centred->pos(), QPointF(500, 300));
    // A right-button release over an item leaves the point alone; over empty scene it is kept.
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(500, 300), Qt::RightButton, QPointF(500, 300));
    QCOMPARE(scene.lastContextPosition(), QPointF(500, 300));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(120, 48), Qt::RightButton, QPointF(120, 48));
    QCOMPARE(scene.lastContextPosition(), QPointF(120, 48));
    // With a remembered point, the new element goes there instead of the middle.
    DiagramItem* placed = scene.createDiagramItem(2, QStringLiteral("p"), 2, QString());
    QCOMPARE(placed->pos(), QPointF(120, 48));

    // The dot grid of an exposed rectangle from (30, 50) starts at the dot (24, 48).
    struct GridScene : DiagramScene {
        GridScene() : DiagramScene(nullptr, nullptr, nullptr, nullptr, nullptr) {}
        using DiagramScene::drawBackground;
    } grid;
    // The grid is recorded first and replayed on an image with smoothing off, so that a dot fills
    // its pixel with the exact colour.
    QPicture picture;
    QPainter painter(&picture);
    grid.drawBackground(&painter, QRectF(30, 50, 100, 60));
    painter.end();
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    picture.play(&p);
    p.end();
    QCOMPARE(image.pixelColor(24, 48), QColor(Qt::lightGray));
    // The rectangle reaches from (30, 50) to (130, 110) and the step is 24. (120, 96) is dot 5 by
    // 4 and inside. (130, 96) is not on a step in x, and (48, 120) is on the grid but below the
    // lower edge.
    QCOMPARE(image.pixelColor(120, 96), QColor(Qt::lightGray));
    QCOMPARE(image.pixelColor(130, 96), QColor(Qt::white));
    QCOMPARE(image.pixelColor(48, 120), QColor(Qt::white));
}

void TestScheme::gridSnapOnlyWithLeftButton_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<QPointF>("proposed");
    QTest::addColumn<QPointF>("placed");
    const QList<int> left{Qt::LeftButton};
    // Elements and areas snap in steps of 24, to the nearest step. 35 / 24 is 1.46 and gives 24;
    // -13 / 24 is -0.54 and gives -24.
    QTest::newRow("element, left") << "element" << left << QPointF(35, -13) << QPointF(24, -24);
    // Halves go up, also below zero: -12 / 24 is -0.5 and becomes 0, while 0.5 becomes 1 step.
    // Rounding away from zero would give -24 and make items jump unevenly around the origin.
    QTest::newRow("element, left, halves up") << "element" << left << QPointF(-12, 12) << QPointF(0, 24);
    QTest::newRow("element, left, 1.5 steps") << "element" << left << QPointF(36, -36) << QPointF(48, -24);
    QTest::newRow("area, left") << "area" << left << QPointF(23, 47) << QPointF(24, 48);
    // Texts use half the step, 12: 5 / 12 gives 0 and -7 / 12 gives -12.
    QTest::newRow("text, left, half step") << "text" << left << QPointF(5, -7) << QPointF(0, -12);
    QTest::newRow("text, left, halves up") << "text" << left << QPointF(6, -6) << QPointF(12, 0);
    QTest::newRow("element, no button") << "element" << QList<int>() << QPointF(35, -13) << QPointF(35, -13);
    QTest::newRow("element, right") << "element" << QList<int>{Qt::RightButton} << QPointF(35, -13)
                                    << QPointF(35, -13);
    // The left button has to be the only one held; together with the right one the position stays
    // as proposed.
    QTest::newRow("area, left and right") << "area" << QList<int>{Qt::LeftButton, Qt::RightButton}
                                          << QPointF(23, 47) << QPointF(23, 47);
}

void TestScheme::gridSnapOnlyWithLeftButton()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, buttons);
    QFETCH(QPointF, proposed);
    QFETCH(QPointF, placed);
    // The snap follows the buttons the application sees held, so they are pressed on a real window.
    QWindow window;
    window.resize(100, 100);
    window.show();
    // The presses below go to this window, so it has to be on screen before they are sent.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    QGraphicsItem* item;
    if (kind == QLatin1String("element"))
        item = scene.createDiagramItem(2, QStringLiteral("e"), 1, QString());
    else if (kind == QLatin1String("area")) {
        item = new GeoItem(nullptr, 400, 200);
        scene.addSchemeItem(item);
    } else {
        item = new DiagramTextItem();
        scene.addSchemeItem(item);
    }
    for (int button : buttons)
        QTest::mousePress(&window, Qt::MouseButton(button), {}, QPoint(50, 50));
    // Makes sure that the application really sees this combination of buttons. Otherwise the rows
    // without snapping would pass for the wrong reason.
    QCOMPARE(int(QGuiApplication::mouseButtons()), std::accumulate(buttons.begin(), buttons.end(), 0,
                                                                    [](int a, int b) { return a | b; }));
    item->setPos(proposed);
    // The position is taken while the buttons are down but compared after they are released. A
    // failed comparison therefore cannot leave a button held for the following rows.
    const QPointF pos = item->pos();
    for (int button : buttons)
        QTest::mouseRelease(&window, Qt::MouseButton(button), {}, QPoint(50, 50));
    QCOMPARE(pos, placed);
    // With the buttons up again the same move by program keeps the point as given.
    item->setPos(proposed + QPointF(1, 1));
    QCOMPARE(item->pos(), proposed + QPointF(1, 1));
}

void TestScheme::dragMovesLinksTitleAndChildren()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    scene.setSceneRect(-500, -500, 2000, 2000);
    scene.setItemsMovable(true);
    DiagramItem* a = scene.createDiagramItem(2, QStringLiteral("A"), 1, QString());
    DiagramItem* b = scene.createDiagramItem(3, QStringLiteral("B"), 2, QString());
    a->setPos(0, 0);
    b->setPos(300, 0);
    auto* link = new Arrow(a, b);
    a->addArrow(link);
    b->addArrow(link);
    scene.addSchemeItem(link);
    link->updatePosition();
    // A link's place follows from its two elements and a title's from its owner, so neither may be
    // dragged by itself even when the scheme is unlocked.
    QVERIFY(!link->flags().testFlag(QGraphicsItem::ItemIsMovable));
    QVERIFY(!a->titleItem()->flags().testFlag(QGraphicsItem::ItemIsMovable));
    QSignalSpy changes(&scene, &DiagramScene::itemSchemeParamChange);
    // Off the link's centre line, which lies on top until the first paint clips it.
    drag(&scene, QPointF(310, -10), QPointF(310, 190));
    QCOMPARE(b->pos(), QPointF(300, 200));
    // Until the link is painted, p1 is at the centre of the start element and p2 at that of the
    // end element. Painting replaces the line, as arrowGeometryAndColour shows.
    QCOMPARE(link->mapToScene(link->line().p2()), QPointF(300, 200));
    QCOMPARE(b->titleItem()->scenePos(), QPointF(300, 200) + b->titleItem()->pos());
    int positionReports = 0;
    // The drag contains two moves, yet listeners must hear of one new position, at its end. The
    // signal also reports other kinds of change, so the loop picks out the position ones.
    for (const QList<QVariant>& args : changes)
        if (args.at(1).value<QGraphicsItem::GraphicsItemChange>() == QGraphicsItem::ItemPositionHasChanged)
            ++positionReports;
    QCOMPARE(positionReports, 1);

    // An area carries its children, and their links follow.
    auto* area = new GeoItem(nullptr, 400, 200);
    scene.addSchemeItem(area);
    area->setItemId(0);
    area->setPos(500, 500);
    a->setParentItem(area);
    a->setPos(100, 100);
    QCOMPARE(a->geoParentId, area->itemId);
    // The press at (550, 650) hits the area but not the element at (600, 600), so the area moves
    // by (100, 50). The element keeps its place inside it, and its link has to notice the change
    // even though its own position did not change.
    drag(&scene, QPointF(550, 650), QPointF(650, 700));
    QCOMPARE(area->pos(), QPointF(600, 550));
    QCOMPARE(a->scenePos(), QPointF(700, 650));
    QCOMPARE(link->mapToScene(link->line().p1()), QPointF(700, 650));
}

void TestScheme::dropIntoAreaAndOut()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    scene.setItemsMovable(true);
    auto* area = new GeoItem(nullptr, 400, 200);
    scene.addSchemeItem(area);
    area->itemId = 7;
    area->setPos(1000, 1000);
    // Puts the area below the elements, so that dropped items stay above it.
    area->setZValue(-1);
    DiagramItem* a = scene.createDiagramItem(2, QStringLiteral("A"), 1, QString());
    DiagramItem* b = scene.createDiagramItem(2, QStringLiteral("B"), 2, QString());
    a->setPos(0, 0);
    b->setPos(100, 0);
    a->setSelected(true);
    b->setSelected(true);
    // The press is on one of two selected elements, so both move by (1100, 1100). The area covers
    // (1000, 1000) to (1400, 1200) and takes in both of them.
    drag(&scene, QPointF(0, 0), QPointF(1100, 1100));
    QCOMPARE(a->parentItem(), area);
    QCOMPARE(b->parentItem(), area);
    QCOMPARE(a->geoParentId, 7);
    // Joining the area changes the parent but not the place on the screen: the element's own
    // position has to be converted to the area's coordinates.
    QCOMPARE(a->scenePos(), QPointF(1100, 1100));
    QCOMPARE(b->scenePos(), QPointF(1200, 1100));
    // A text dropped onto the area joins it too; dragged off it is top-level again.
    auto* text = new DiagramTextItem();
    text->setPlainText(QStringLiteral("t"));
    scene.addSchemeItem(text);
    text->setPos(0, 300);
    const QPointF grab = text->mapToScene(text->boundingRect().center());
    drag(&scene, grab, grab + QPointF(1100, 800));
    QCOMPARE(text->parentItem(), area);
    QCOMPARE(text->geoParentId, 7);
    const QPointF grab2 = text->mapToScene(text->boundingRect().center());
    // Moves the text back by 1000 each way to about (100, 100), outside the area, so parent and
    // stored id must both be cleared.
    drag(&scene, grab2, grab2 - QPointF(1000, 1000));
    QCOMPARE(text->parentItem(), nullptr);
    QCOMPARE(text->geoParentId, 0);
    drag(&scene, QPointF(1100, 1100), QPointF(0, 0));
    QCOMPARE(a->parentItem(), nullptr);
    QCOMPARE(a->geoParentId, 0);
}

void TestScheme::linkModeCreatesOnlyBetweenElements()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    DiagramItem* a = scene.createDiagramItem(2, QStringLiteral("A"), 1, QString());
    DiagramItem* b = scene.createDiagramItem(2, QStringLiteral("B"), 2, QString());
    a->setPos(0, 0);
    b->setPos(200, 0);
    auto* text = new DiagramTextItem();
    text->setPlainText(QStringLiteral("over b"));
    scene.addSchemeItem(text);
    text->setPos(190, 50);
    text->setZValue(1000);
    scene.setMode(DiagramScene::LinkMode);
    QSignalSpy created(&scene, &DiagramScene::arrowCreated);
    // Draws one connection in link mode: press on the start, move, release on the target.
    auto line = [&scene](QPointF from, QPointF to) {
        sceneMouse(&scene, QEvent::GraphicsSceneMousePress, from, Qt::LeftButton, from);
        sceneMouse(&scene, QEvent::GraphicsSceneMouseMove, to, Qt::LeftButton, from);
        sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, to, Qt::LeftButton, from);
    };
    line(QPointF(0, 0), QPointF(0, 10));      // onto itself
    line(QPointF(0, 0), QPointF(500, 500));   // onto empty scene
    line(QPointF(-300, 0), QPointF(200, 0));  // from empty scene
    line(QPointF(0, 0), text->mapToScene(text->boundingRect().center())); // text on top of b
    QCOMPARE(created.count(), 0);
    // The release is 10 units off the centre of the second element, so hitting any part of it is
    // enough.
    line(QPointF(0, 0), QPointF(210, -10));
    QCOMPARE(created.count(), 1);
    auto* arrow = created.at(0).at(0).value<Arrow*>();
    QCOMPARE(arrow->startItem(), a);
    QCOMPARE(arrow->endItem(), b);
    // A link made with the mouse gets the z value 2 and is entered at both elements, without
    // further calls from the test.
    QCOMPARE(arrow->zValue(), 2.0);
    QCOMPARE(a->arrows(), QList<Arrow*>{arrow});
    QCOMPARE(b->arrows(), QList<Arrow*>{arrow});
    // While a link is drawn, a plain line follows the pointer. None may remain, whether the
    // attempt succeeded or failed. Finished links have a type of their own and are not counted.
    int lines = 0;
    for (QGraphicsItem* item : scene.items())
        if (item->type() == QGraphicsLineItem::Type)
            ++lines;
    QCOMPARE(lines, 0);
}

void TestScheme::dragMovesOnlyInPointerModeWhenMovable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<bool>("moves");
    QTest::newRow("pointer, movable") << int(DiagramScene::PointerMode) << true << true;
    QTest::newRow("pointer, not movable") << int(DiagramScene::PointerMode) << false << false;
    QTest::newRow("text mode") << int(DiagramScene::TextMode) << true << false;
    QTest::newRow("geo area mode") << int(DiagramScene::GeoAreaMode) << true << false;
}

void TestScheme::dragMovesOnlyInPointerModeWhenMovable()
{
    QFETCH(int, mode);
    QFETCH(bool, movable);
    QFETCH(bool, moves);
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Set before the text is added, because the item takes on the scene's lock state when it
    // enters the scene, as the flag check below confirms.
    scene.setItemsMovable(movable);
    DiagramItem* element = scene.createDiagramItem(2, QStringLiteral("A"), 1, QString());
    element->setPos(0, 0);
    auto* text = new DiagramTextItem();
    text->setPlainText(QStringLiteral("t"));
    scene.addSchemeItem(text);
    text->setPos(300, 0);
    QCOMPARE(text->flags().testFlag(QGraphicsItem::ItemIsMovable), movable);
    // The mode changes after both items are placed, so their flags still allow moving. In the
    // other modes it is the scene that must keep the drag from them.
    scene.setMode(DiagramScene::Mode(mode));
    QSignalSpy inserted(&scene, &DiagramScene::itemInserted);
    drag(&scene, QPointF(0, 0), QPointF(100, 100));
    QCOMPARE(element->pos(), moves ? QPointF(100, 100) : QPointF(0, 0));
    const QPointF grab = text->mapToScene(text->boundingRect().center());
    drag(&scene, grab, grab + QPointF(100, 100));
    QCOMPARE(text->pos(), moves ? QPointF(400, 100) : QPointF(300, 0));
    // What the press inserted lies under the pointer and takes the drag: it stays where it was put.
    QCOMPARE(inserted.count(), mode == DiagramScene::PointerMode ? 0 : 2);
    if (!inserted.isEmpty()) {
        QCOMPARE(inserted.at(0).at(0).value<QGraphicsItem*>()->pos(), QPointF(0, 0));
        QCOMPARE(inserted.at(1).at(0).value<QGraphicsItem*>()->pos(), grab);
    }
}

void TestScheme::arrowGeometryAndColour()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    DiagramItem* a = scene.createDiagramItem(2, QString(), 1, QString());
    DiagramItem* b = scene.createDiagramItem(2, QString(), 2, QString());
    a->setPos(0, 0);
    b->setPos(200, 0);
    auto* link = new Arrow(a, b);
    a->addArrow(link);
    b->addArrow(link);
    scene.addSchemeItem(link);
    link->setLineColor(QColor(0, 160, 0));
    link->updatePosition();
    // The rendered area starts at (-50, -50), so scene point (100, 0), the middle of the link, is
    // pixel (150, 50).
    auto render = [&scene] { return renderScene(&scene, QRectF(-50, -50, 300, 100)); };
    QImage image = render();
    // The head sits on the end item's border; its open end faces the start item.
    QCOMPARE(link->mapToScene(link->line().p1()), QPointF(175, 0));
    QCOMPARE(link->mapToScene(link->line().p2()), QPointF(25, 0));
    const QPolygonF head = link->headPolygon();
    QCOMPARE(head.size(), 3);
    QCOMPARE(head.at(0), link->line().p1());
    // The tip is p1. The other two corners lie nearer to the start, one above and one below the
    // line, which is why the product of their y values is negative.
    QVERIFY(head.at(1).x() < head.at(0).x() && head.at(2).x() < head.at(0).x());
    QVERIFY(head.at(1).y() * head.at(2).y() < 0);
    QCOMPARE(image.pixelColor(150, 50), QColor(0, 160, 0));
    QCOMPARE(QLineF(head.at(0), head.at(1)).length(), 10.0);
    // Selected: blue, with dashed copies 4 above and below.
    link->setSelected(true);
    image = render();
    QCOMPARE(image.pixelColor(150, 50), QColor(Qt::blue));
    bool dashed = false;
    // Row 54 is 4 units below the line. A dashed line has gaps, so 40 columns are searched and a
    // single blue pixel is enough.
    for (int x = 110; x < 150; ++x)
        dashed = dashed || image.pixelColor(x, 54).blue() > 200;
    QVERIFY(dashed);
    // The scene's line colour goes to the selected links and to new ones.
    scene.setLineColor(QColor(200, 0, 200));
    QCOMPARE(link->lineColor(), QColor(200, 0, 200));
    // Hover widens the pen and the bounding rectangle.
    QCOMPARE(link->boundingRect().top() - link->line().p1().y(), -11.0);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(link, &enter);
    QCOMPARE(link->pen().widthF(), 8.0);
    QCOMPARE(link->boundingRect().top() - link->line().p1().y(), -14.0);
    // Overlapping items: nothing drawn, line left as it was.
    link->setSelected(false);
    // The elements now cover -25 to 25 and 5 to 55, so no stretch of line lies free between their
    // borders.
    b->setPos(30, 0);
    link->updatePosition();
    const QLineF before = link->line();
    image = render();
    QCOMPARE(link->line(), before);
    for (int x = 0; x < 300; ++x)
        QVERIFY(image.pixelColor(x, 50) != QColor(0, 160, 0));
}

void TestScheme::textEditInPlaceAndFontSizes()
{
    // Declared before the view that has it as parent. Locals are destroyed in reverse order, so
    // the view is gone before the window could try to delete it as a child.
    QWidget window;
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    DiagramView view(&scene, &window);
    window.resize(400, 300);
    view.resize(400, 300);
    window.show();
    // Focus goes to the text only inside the active window.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* text = new DiagramTextItem();
    text->setPlainText(QStringLiteral("abc"));
    scene.addSchemeItem(text);
    const QPointF centre = text->mapToScene(text->boundingRect().center());
    // A locked scheme does not edit.
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, centre, Qt::LeftButton, centre);
    QCOMPARE(text->textInteractionFlags(), Qt::NoTextInteraction);
    scene.setItemsMovable(true);
    sceneMouse(&scene, QEvent::GraphicsSceneMousePress, centre, Qt::LeftButton, centre);
    sceneMouse(&scene, QEvent::GraphicsSceneMouseDoubleClick, centre, Qt::LeftButton, centre);
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, centre, Qt::LeftButton, centre);
    QCOMPARE(text->textInteractionFlags(), Qt::TextEditorInteraction);
    QVERIFY(text->hasFocus());
    // The old text "abc" is gone after typing, so opening the editor selects the whole text and
    // the first key replaces it.
    QTest::keyClicks(view.viewport(), QStringLiteral("Hall 2"));
    QCOMPARE(text->toPlainText(), QStringLiteral("Hall 2"));
    QSignalSpy reports(text, &DiagramTextItem::itemSchemeParamChange);
    QSignalSpy lost(text, &DiagramTextItem::lostFocus);
    // Losing the focus ends the editing: one signal for it, one report of a change, and the text
    // can no longer be typed into.
    text->clearFocus();
    QCOMPARE(lost.count(), 1);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(text->textInteractionFlags(), Qt::NoTextInteraction);

    // Font sizes 8 to 100 in steps of 2 survive the scene's font and the stream.
    text->setSelected(true);
    for (int size = 8; size <= 100; size += 2) {
        QFont font = scene.font();
        font.setPointSize(size);
        scene.setFont(font);
        QCOMPARE(text->font().pointSize(), size);
        QByteArray bytes;
        {
            SchemeDataStream out(&bytes, QIODevice::WriteOnly);
            out.writeSchemeItems({text});
        }
        SchemeDataStream in(&bytes, QIODevice::ReadOnly);
        QList<QGraphicsItem*> read;
        in.readSchemeItems(read);
        QCOMPARE(read.size(), 1);
        QCOMPARE(static_cast<DiagramTextItem*>(read.first())->font().pointSize(), size);
        qDeleteAll(read);
    }
}

void TestScheme::textAlignmentAndEmptyRemoval()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    auto* right = new DiagramTextItem();
    right->setPlainText(QStringLiteral("ab"));
    scene.addSchemeItem(right);
    // From now on the right edge is fixed: when the text grows, the item has to move left by the
    // added width. A left-aligned text keeps its position instead.
    right->setAlignment(Qt::AlignRight);
    const qreal rightEdge = right->mapToScene(right->boundingRect().topRight()).x();
    right->setPlainText(QStringLiteral("abcdefgh"));
    QCOMPARE(right->mapToScene(right->boundingRect().topRight()).x(), rightEdge);
    auto* left = new DiagramTextItem();
    left->setPlainText(QStringLiteral("ab"));
    scene.addSchemeItem(left);
    left->setAlignment(Qt::AlignLeft);
    left->setPos(10, 10);
    left->setPlainText(QStringLiteral("abcdefgh"));
    QCOMPARE(left->pos(), QPointF(10, 10));
    // 129 is vertical centring (128) plus Qt::AlignLeft (1). Justified is not supported and
    // becomes centred, 128 + 4 = 132.
    QCOMPARE(int(left->alignment()), 129);
    left->setAlignment(Qt::AlignJustify);
    QCOMPARE(int(left->alignment()), 132);

    // Leaving the editor with an empty text removes the item; a text stays.
    auto* empty = new DiagramTextItem();
    scene.addSchemeItem(empty);
    // The item leaves the scene at once but is deleted later, since it may still be handling the
    // event that took its focus. That is why the pointer guard can be set up after the call, and
    // the last check has to let the event loop run.
    scene.editorLostFocus(empty);
    scene.editorLostFocus(left);
    QVERIFY(!scene.items().contains(empty));
    QVERIFY(scene.items().contains(left));
    QPointer<DiagramTextItem> gone(empty);
    QTRY_VERIFY(gone.isNull());

    // Text mode inserts "?????" at the press; geo area mode a 400 x 200 area titled "Название".
    QSignalSpy inserted(&scene, &DiagramScene::itemInserted);
    scene.setMode(DiagramScene::TextMode);
    sceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(500, 500), Qt::LeftButton, QPointF(500, 500));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(500, 500), Qt::LeftButton, QPointF(500, 500));
    scene.setMode(DiagramScene::GeoAreaMode);
    sceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(-500, 0), Qt::LeftButton, QPointF(-500, 0));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(-500, 0), Qt::LeftButton, QPointF(-500, 0));
    QCOMPARE(inserted.count(), 2);
    auto* newText = qgraphicsitem_cast<DiagramTextItem*>(inserted.at(0).at(0).value<QGraphicsItem*>());
    QVERIFY(newText);
    QCOMPARE(newText->toPlainText(), QStringLiteral("?????"));
    QCOMPARE(newText->pos(), QPointF(500, 500));
    // The inserted text gets a size of at least 14 points, whatever the default font is.
    QVERIFY(newText->font().pointSize() >= 14);
    auto* newArea = qgraphicsitem_cast<GeoItem*>(inserted.at(1).at(0).value<QGraphicsItem*>());
    QVERIFY(newArea);
    QCOMPARE(newArea->rect(), QRectF(0, 0, 400, 200));
    QCOMPARE(newArea->titleItem()->toPlainText(), QStringLiteral("Название"));
    QCOMPARE(newArea->titleItem()->pos(), QPointF(0, -20));
    // The scene is still locked, and the new area takes over that state.
    QVERIFY(!newArea->flags().testFlag(QGraphicsItem::ItemIsMovable));
}

void TestScheme::geoAreaIdsCornersAndTitleTimer()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    scene.setItemsMovable(true);
    auto* a3 = new GeoItem(nullptr, 100, 100);
    auto* a7 = new GeoItem(nullptr, 100, 100);
    auto* fresh = new GeoItem(nullptr, 100, 100);
    for (GeoItem* area : {a3, a7, fresh})
        scene.addSchemeItem(area);
    a3->setItemId(3);
    a7->setItemId(7);
    // The new id is one above the highest in use: 3 and 7 give 8. The gaps 1, 2 and 4 to 6 are not
    // filled.
    fresh->setItemId(0);
    QCOMPARE(fresh->itemId, 8);
    // Moved far away, so that this area does not lie under the presses meant for the other two.
    fresh->setPos(-1000, -1000);
    a3->setPos(0, 0);
    a7->setPos(500, 0);

    // Pressing one area hides the handles of every other.
    sceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(50, 50), Qt::LeftButton, QPointF(50, 50));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(50, 50), Qt::LeftButton, QPointF(50, 50));
    // The handles exist while their area is the one last pressed; otherwise the entries are null.
    // Index 2 is the bottom right one, placed 4 units before the corner (100, 100) in both
    // directions.
    QVERIFY(a3->corners[2]);
    QCOMPARE(a3->corners[2]->pos(), QPointF(96, 96));
    sceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(550, 50), Qt::LeftButton, QPointF(550, 50));
    sceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(550, 50), Qt::LeftButton, QPointF(550, 50));
    QVERIFY(!a3->corners[0]);
    QVERIFY(a7->corners[0]);

    // The bottom-right handle dragged past the left edge flips the area.
    drag(&scene, QPointF(600, 100), QPointF(450, 150));
    QCOMPARE(a7->rect(), QRectF(0, 0, 50, 150));
    QCOMPARE(a7->pos(), QPointF(450, 0));

    // An area dropped over its own child does not become the child's child.
    auto* child = new GeoItem(nullptr, 40, 40);
    scene.addSchemeItem(child);
    child->setItemId(0);
    child->setParentItem(a3);
    child->setPos(10, 10);
    QCOMPARE(child->parentId, 3);
    a3->setZValue(-5);
    drag(&scene, QPointF(80, 80), QPointF(90, 90));
    QCOMPARE(a3->parentItem(), nullptr);
    // Moves the area by 390 to (400, 10). The release point (480, 90) lies in the other area,
    // which now covers (450, 0) to (500, 150), so that one becomes the parent.
    drag(&scene, QPointF(90, 90), QPointF(480, 90));
    QCOMPARE(a3->parentItem(), a7);
    QCOMPARE(a3->parentId, 7);

    // Several title moves within half a second: one position report of the area.
    QSignalSpy reports(a7, &GeoItem::itemSchemeParamChange);
    // The three positions differ, so each call is a real change that restarts or joins the same
    // wait. The 700 ms below are longer than the half second and let the single report arrive.
    for (int i = 0; i < 3; ++i)
        a7->titleItem()->setPos(0, -20 - i);
    QTest::qWait(700);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(1).value<QGraphicsItem::GraphicsItemChange>(), QGraphicsItem::ItemPositionHasChanged);
}

void TestScheme::viewZoomSteps()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    DiagramView view(&scene);
    view.resize(300, 200);
    QSignalSpy scaled(&view, &DiagramView::scaleChanged);
    // The event goes to the viewport, as real wheel events do; the view handles it from there.
    auto wheel = [&view](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(150, 100), QPointF(150, 100), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    };
    // Without Ctrl the wheel must leave the scale alone, as it serves for scrolling.
    wheel(120, Qt::NoModifier);
    QCOMPARE(view.transform().m11(), 1.0);
    QCOMPARE(scaled.count(), 0);
    // Each step multiplies by 1.1. Five steps give 1.1 to the fifth power, 1.61051; the sixth
    // would exceed the upper limit, so it neither scales nor sends a signal.
    for (int i = 0; i < 6; ++i)
        wheel(120, Qt::ControlModifier);
    QCOMPARE(scaled.count(), 5);
    QVERIFY(qAbs(view.transform().m11() - 1.61051) < 0.001);
    // Resetting from outside goes past the view's wheel handling. The count that follows starts
    // from 1.0, so the limits are judged by the current transform and not by counted steps.
    view.resetTransform();
    scaled.clear();
    for (int i = 0; i < 20; ++i)
        wheel(-120, Qt::ControlModifier);
    // 17 divisions by 1.1 give about 0.198. An eighteenth would give 0.18, below the limit, so the
    // last three wheel events do nothing.
    QCOMPARE(scaled.count(), 17);
    QVERIFY(qAbs(view.transform().m11() - 0.198) < 0.001);
}

void TestScheme::screenshots()
{
    // Makes pictures for people to look at and compares nothing, so it runs only on request.
    if (qEnvironmentVariableIsEmpty("ZEDI_SCREENSHOT_DIR"))
        QSKIP("ZEDI_SCREENSHOT_DIR is not set");
    featureSettings.insert(QStringLiteral("SchemeColorize"), true);
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    scene.setSceneRect(-60, -80, 1000, 420);
    auto* area = new GeoItem(nullptr, 960, 380);
    scene.addSchemeItem(area);
    area->setPos(-40, -50);
    area->setZValue(-10);
    area->titleItem()->setPlainText(QStringLiteral("Аппаратная: состояния"));
    // The members must stay in the order used by the rows: title, type, tech status, monitoring
    // status, acknowledged, worst indicator, connected, missing from the database. The loop below
    // has the number of rows, 12, written out, so a new row needs a change there too.
    const struct { const char* name; int type; int tech; int status; bool ack; int worst; bool connected; bool notInDb; } states[] = {
        {"Норма", 3, 0, 0, true, 0, false, false},       {"Предупреждение", 4, 0, 1, false, 1, false, false},
        {"Предавария", 5, 0, 2, false, 2, false, false}, {"Авария", 12, 0, 3, false, 3, false, false},
        {"Не определено", 7, 0, 4, false, -1, false, false}, {"Загрузка 24", 13, 0, 24, false, -1, false, false},
        {"Квитировано", 14, 0, 3, true, 3, false, false}, {"Обслуживание", 15, 1, 3, false, 3, false, false},
        {"РМ не на связи", 1, 0, 3, false, 3, false, false}, {"РМ на связи", 16, 0, 1, false, -1, true, false},
        {"Нет в БД", 101, 0, -1, false, -1, false, true}, {"Не контролируется", 111, 0, -1, false, -1, false, false},
    };
    QList<DiagramItem*> items;
    for (int i = 0; i < 12; ++i) {
        DiagramItem* item = scene.createDiagramItem(states[i].type, QString::fromUtf8(states[i].name), i, QString());
        item->setParentItem(area);
        // Two rows of six, 150 units apart. Element 7, for example, is in column 1 of row 1, at
        // (60 + 150, 60 + 150) = (210, 210) inside the area.
        item->setPos(60 + (i % 6) * 150, 60 + (i / 6) * 150);
        item->techStatus = states[i].tech;
        item->updaterConnected = states[i].connected;
        item->notInDatabase = states[i].notInDb;
        item->setEditorInfo(i == 9 ? QStringLiteral("Иванов") : QString());
        item->monitoringStatus = states[i].status;
        item->statusAcknowledged = states[i].ack;
        item->worstIndicatorStatus = states[i].worst;
        item->indicatorsSnoozed = states[i].ack;
        scene.removeItem(item); // colouring from the fields set here, not from monitoring
        item->updateToolTip(true);
        // Taking the element out of the scene also separated it from the area. Giving it the area
        // as parent again brings it back into the scene at the same place.
        item->setParentItem(area);
        items << item;
    }
    // Links neighbours in pairs, 0 with 1, 2 with 3 and so on; the condition keeps an odd last
    // element from being paired with nothing.
    for (int i = 0; i + 1 < items.size(); i += 2) {
        auto* link = new Arrow(items[i], items[i + 1]);
        items[i]->addArrow(link);
        items[i + 1]->addArrow(link);
        scene.addSchemeItem(link);
        link->setZValue(2);
        link->updatePosition();
    }
    items[2]->setSelected(true);
    auto* text = new DiagramTextItem();
    text->setPlainText(QStringLiteral("Связи и подписи"));
    scene.addSchemeItem(text);
    text->setPos(700, -80);
    DiagramView view(&scene);
    view.resize(1040, 480);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    CguiTest::writeScreenshot(&view, QStringLiteral("scheme_statuses_100.png"));
    auto wheel = [&view](int delta) {
        QWheelEvent event(QPointF(520, 240), QPointF(520, 240), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    };
    // Five steps reach the upper limit of 161 %, which gives the next picture its name.
    for (int i = 0; i < 5; ++i)
        wheel(120);
    CguiTest::writeScreenshot(&view, QStringLiteral("scheme_statuses_161.png"));
    view.resetTransform();
    for (int i = 0; i < 7; ++i)
        wheel(-120);
    CguiTest::writeScreenshot(&view, QStringLiteral("scheme_statuses_48.png"));
    // Ten more steps after the seven above make 17, the lower limit of about 20 %.
    for (int i = 0; i < 10; ++i)
        wheel(-120);
    CguiTest::writeScreenshot(&view, QStringLiteral("scheme_statuses_20.png"));
}

// The class with Q_OBJECT is declared in this source and not in a header, so its generated
// meta-object code has to be included below. Without it the test slots would be unknown and the
// program would not link.
ZEDI_TEST_MAIN(TestScheme)
#include "tst_scheme.moc"
