// A configuration reload of a panel with 200 call buttons on four pages: every section read from
// the stored file, and the whole reload sequence (read, build through the form loader, bind every
// button to its channel and handlers); and the build of an XML configuration whose panels nest
// inside each other, level by level.
#include "config/panelbuilder.h"
#include "config/panelconfigfile.h"
#include "core/terminalshared.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "panelforms.h"
#include "zurvbutton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUiLoader>

#include <benchmark/benchmark.h>

namespace {

using namespace PanelForms;

const QStringList sectionNames = {"logs", "theme", "toolbar", "toolbar0", "toolbar1", "opers", "codecs", "sips",
                                  "aons", "resources", "agents", "radios", "alarms", "alarmpaths", "vexachannels",
                                  "defvexachannels", "outergws", "pb", "pbg", "indirectchannels", "emenu", "emenubt",
                                  "general", "reserveinfo", "reserves", "lang"};

QByteArray bigForm()
{
    QList<QPair<QByteArray, QByteArray>> pages;
    int n = 0;
    for (int page = 0; page < 4; ++page) {
        QByteArray widgets;
        for (int i = 0; i < 50; ++i, ++n)
            widgets += callButton("b" + QByteArray::number(n), "Call " + QByteArray::number(n), 10 + (i % 10) * 95,
                                  10 + (i / 10) * 75);
        pages << qMakePair("Page " + QByteArray::number(page), widgets);
    }
    QByteArray phoneBook;
    for (int i = 0; i < 500; ++i)
        phoneBook += "Entry " + QByteArray::number(i) + "|" + QByteArray::number(1000 + i) + ",";
    return plainForm(tabs("tabs", pages), {{"toolbar", "btHold=2"},
                                           {"general", "TT=" + QByteArray("Bench").toBase64()},
                                           {"pb", phoneBook},
                                           {"alarms", "1|Fire|5|0|#3060c0:#ffffff|0|1"}});
}

QTemporaryDir* g_dir = nullptr;

void BM_ReadAllSections(benchmark::State& state)
{
    for (auto _ : state) {
        PanelConfigFile config;
        config.load(uiConfigFilePath);
        QString text;
        for (const QString& name : sectionNames)
            config.section(name, text);
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(QFile(uiConfigFilePath).size());
}

void BM_FullReload(benchmark::State& state)
{
    TerminalMain window;
    window.formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    window.resize(1280, 1024);
    int buttons = 0;
    for (auto _ : state) {
        window.P1GuiReloadRequiredEvent();
        buttons = window.form()->guiContainer->findChildren<ZURVButton*>().size();
    }
    state.counters["buttons"] = buttons;
}

// One role of nested panels, each holding a page with one button and the next level: built in
// time linear in the levels, one widget set per level.
void BM_BuildNestedXmlPanel(benchmark::State& state)
{
    const int levels = int(state.range(0));
    const QByteArray xml = nestedXmlConfiguration("Main", levels);
    const PanelConfigFile config(xml);
    int buttons = 0;
    int widgets = 0;
    for (auto _ : state) {
        QWidget root;
        if (!buildPanelXmlRole(config.document(), QStringLiteral("Main"), &root, QSize(1280, 1024))) {
            state.SkipWithError("role not built");
            break;
        }
        buttons = root.findChildren<ZURVButton*>().size();
        widgets = root.findChildren<QWidget*>().size();
    }
    state.counters["levels"] = levels;
    state.counters["bytes"] = double(xml.size());
    state.counters["buttons"] = buttons;
    state.counters["widgets"] = widgets;
}

BENCHMARK(BM_ReadAllSections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullReload)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BuildNestedXmlPanel)->ArgName("levels")->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    fillGlobalPaths(dir.path() + QStringLiteral("/config/"), QStringLiteral("terminal-gui"));
    {
        QFile file(uiConfigFilePath);
        const QByteArray form = bigForm();
        if (!file.open(QIODevice::WriteOnly) || file.write(form) != form.size())
            return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
