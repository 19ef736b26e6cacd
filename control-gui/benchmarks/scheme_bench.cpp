// The scheme: a scene of 1000 elements in 50 areas read from a version-4 stream with 1500 links
// made as the main window makes them, and one full repaint of the view at 100 % and 20 %.
#include "arrow.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramview.h"
#include "geoitem.h"
#include "geoitemtitle.h"
#include "schemedatastream.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>

#include <memory>

namespace {

constexpr int Elements = 1000;
constexpr int Links = 1500;
constexpr int Areas = 50;

QByteArray g_stream;

// 50 areas of 20 elements each, laid out 10 by 5 on a 6000 x 4000 scheme.
QByteArray makeStream()
{
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    QList<QGraphicsItem*> items;
    for (int a = 0; a < Areas; ++a) {
        auto* area = new GeoItem(nullptr, 576, 720);
        scene.addSchemeItem(area);
        area->itemId = a + 1;
        area->setPos((a % 10) * 600, (a / 10) * 768);
        area->titleItem()->setPlainText(QStringLiteral("Зона %1").arg(a + 1));
        items << area;
    }
    static const int types[] = {1, 2, 3, 4, 7, 13, 15, 16, 36, 101, 111, 300};
    for (int i = 0; i < Elements; ++i) {
        const int a = i / (Elements / Areas);
        const int inArea = i % (Elements / Areas);
        auto* item = new DiagramItem(types[i % 12]);
        scene.addSchemeItem(item);
        item->setTitle(QStringLiteral("Элемент %1").arg(i + 1));
        item->hostId = i + 1;
        item->geoParentId = a + 1;
        // Area-relative positions, as the stream keeps them for contained items.
        item->setPos(72 + (inArea % 4) * 144, 72 + (inArea / 4) * 144);
        items << item;
    }
    QByteArray bytes;
    SchemeDataStream out(&bytes, QIODevice::WriteOnly);
    out.writeSchemeItems(items);
    return bytes;
}

// Reads the stream, puts items into their areas and links elements as the main window does.
std::unique_ptr<DiagramScene> buildScene()
{
    auto scene = std::make_unique<DiagramScene>(nullptr, nullptr, nullptr, nullptr, nullptr);
    scene->setSceneRect(-100, -100, 6200, 4000);
    QByteArray bytes = g_stream;
    SchemeDataStream in(&bytes, QIODevice::ReadOnly);
    QList<QGraphicsItem*> items;
    in.readSchemeItems(items);
    QHash<int, GeoItem*> areas;
    QList<DiagramItem*> elements;
    for (QGraphicsItem* item : items) {
        scene->addSchemeItem(item);
        if (item->type() == GeoItem::Type)
            areas.insert(static_cast<GeoItem*>(item)->itemId, static_cast<GeoItem*>(item));
        else if (item->type() == DiagramItem::Type)
            elements << static_cast<DiagramItem*>(item);
    }
    for (DiagramItem* element : elements) {
        const QPointF pos = element->pos();
        element->setParentItem(areas.value(element->geoParentId));
        element->setPos(pos);
    }
    for (int i = 0; i < Links; ++i) {
        DiagramItem* start = elements.at(i % Elements);
        DiagramItem* end = elements.at((i * 7 + 1 + i / Elements) % Elements);
        if (start == end)
            end = elements.at((i + 1) % Elements);
        auto* link = new Arrow(start, end);
        link->setLineColor(scene->lineColor());
        link->setZValue(2);
        start->addArrow(link);
        end->addArrow(link);
        scene->addSchemeItem(link);
        link->adjustToItems();
    }
    return scene;
}

void BM_BuildSceneFromStream(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<DiagramScene> scene = buildScene();
        benchmark::DoNotOptimize(scene->items().size());
    }
    state.counters["stream_bytes"] = g_stream.size();
}

void BM_FullRepaint(benchmark::State& state)
{
    std::unique_ptr<DiagramScene> scene = buildScene();
    DiagramView view(scene.get());
    view.resize(1280, 800);
    view.scale(state.range(0) / 100.0, state.range(0) / 100.0);
    view.centerOn(3000, 1900);
    view.show();
    QApplication::processEvents();
    // The viewport painted at once into the window's backing store, as an expose does.
    for (auto _ : state)
        view.viewport()->repaint();
    state.counters["items"] = scene->items().size();
}

BENCHMARK(BM_BuildSceneFromStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(scheme);
    g_stream = makeStream();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
