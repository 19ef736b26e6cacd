// The scheme from the database: a start-up load of 1000 items (900 elements, 50 areas, 50 texts)
// with 1500 links from embedded Firebird, and the refresh of every item from its row.
#include "diagramscene.h"
#include "fbtestsupport.h"
#include "schemestore.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Elements = 900;
constexpr int Areas = 50;
constexpr int Texts = 50;
// Link i joins elements i mod 900 and (7i + 1) mod 900: i = 200 joins 200 and 501. The two numbers
// differ by 6i + 1, which is odd while 900 is even, so no link joins an element to itself. From i
// = 900 on the same pairs come again under new link ids.
constexpr int Links = 1500;

// The database that both benchmarks share, built once. A failed step leaves its text in error and
// ends the constructor early, perhaps with db still null, so a benchmark has to look at error
// before it uses db. dir is declared before db, so the database object goes before its directory
// is removed.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<ZURVDatabase> db;
    QString error;

    Fixture()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason)) {
            error = reason;
            return;
        }
        const QString file = dir.filePath(QStringLiteral("REZE.FDB"));
        error = FbTest::makePatchedDatabase(file);
        if (!error.isEmpty())
            return;
        db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // The order matters: the element type comes before the elements that name it, and the
        // elements before the links that name their host ids. Item ids are kept apart by range:
        // areas from 1, texts from 1001, elements from 2001. Element i goes into area 1 + i mod
        // 50, so i = 57 lands in area 8.
        const QStringList sql = {
            "update or insert into tb_sys_element_types (se_type_id, se_type_desc) values (1, 'Desk') matching (se_type_id)",
            "update or insert into db_options (option_name, int_value) values ('SCHEME_VERSION', 2) matching (option_name)",
            QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                           "insert into tb_scheme_items (item_id, item_type, item_x, item_y, item_z, item_w, item_h, "
                           "title_text, title_font, title_color, title_x, title_y) values (1 + :i, 65552, "
                           "mod(:i, 10) * 400, (:i / 10) * 400, 0, 380, 380, 'Area ' || :i, 'Sans,12,-1,5,50,0,0,0,0,0', "
                           "'#000080', 0, -20); "
                           "insert into tb_scheme_items (item_id, item_type, item_x, item_y, item_z, item_parentid, "
                           "title_text, title_font, title_color, title_alignment) values (1001 + :i, 65539, 10, 10, 1, "
                           "1 + :i, 'Note ' || :i, 'Sans,10,-1,5,50,0,0,0,0,0', '#202020', 132); "
                           "i = i + 1; end end").arg(Areas),
            QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                           "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (100000 + :i, 1, 'D' || :i); "
                           "insert into tb_scheme_items (item_id, item_type, item_x, item_y, item_z, item_parentid, "
                           "se_type_id, host_id, title_text) values (2001 + :i, 65551, 40 + mod(:i, 6) * 50, "
                           "60 + mod(:i / 6, 3) * 90, 1, 1 + mod(:i, %2), 1, 100000 + :i, 'Desk ' || :i); "
                           "i = i + 1; end end").arg(Elements).arg(Areas),
            QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                           "insert into tb_sys_links (link_id, host1_id, host2_id) values (1 + :i, "
                           "100000 + mod(:i, %2), 100000 + mod(:i * 7 + 1, %2)); "
                           "i = i + 1; end end").arg(Links).arg(Elements),
        };
        // Stops at the first failure, since later statements build on the rows of earlier ones.
        // The message holds the first 80 characters of the statement and the database's own error.
        for (const QString& statement : sql)
            if (!db->dbExecute(statement)) {
                error = QStringLiteral("fixture statement failed: ") + statement.left(80) + db->lastError.text();
                return;
            }
    }
};

// Points at the object on main's stack and is valid just while the benchmarks run.
Fixture* fixture = nullptr;

void BM_LoadScheme(benchmark::State& state)
{
    if (!fixture->error.isEmpty()) {
        state.SkipWithError(qPrintable(fixture->error));
        return;
    }
    // Declared before the store that works on it, so it outlives the store.
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    SchemeStore store(fixture->db.get(), &scene);
    store.loadLinks = true;
    store.linkViewMode = 2;
    for (auto _ : state) {
        store.loadOldScheme();
        benchmark::DoNotOptimize(scene.items().size());
    }
    // Counted by item type number after the last load: 65551 for the element rows, 65552 for
    // areas, 65539 for texts. With the fixture's rows a complete load comes to 1000.
    state.counters["items"] = SchemeStore::itemsOfType(scene.items(), 65551).size()
                              + SchemeStore::itemsOfType(scene.items(), 65552).size()
                              + SchemeStore::itemsOfType(scene.items(), 65539).size();
    state.counters["links"] = SchemeStore::itemsOfType(scene.items(), 65540).size();
}

void BM_RefreshAllItems(benchmark::State& state)
{
    if (!fixture->error.isEmpty()) {
        state.SkipWithError(qPrintable(fixture->error));
        return;
    }
    DiagramScene scene(nullptr, nullptr, nullptr, nullptr, nullptr);
    SchemeStore store(fixture->db.get(), &scene);
    store.loadOldScheme();
    QList<QGraphicsItem*> items;
    // Gathered outside the timed loop. Scene items without a positive scheme id are left out, as
    // they have no row to be read from.
    for (QGraphicsItem* item : scene.items())
        if (SchemeStore::schemeItemId(item) > 0)
            items << item;
    for (auto _ : state) {
        store.schemeLoading = true;
        for (QGraphicsItem* item : items)
            store.reloadSchemeItem(item, false);
        store.schemeLoading = false;
    }
    state.counters["items"] = items.size();
    state.SetItemsProcessed(state.iterations() * items.size());
}

// The fixed count of 3 keeps the library from choosing its own number of iterations.
BENCHMARK(BM_LoadScheme)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshAllItems)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept, so the run can also be made on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made after the application object and so destroyed before it.
    Fixture f;
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
