// The terminal editor's designer canvas with a large panel: 8 roles of one panel each, 500 call
// buttons in all. Load of the form onto the canvas, one export (what every change check runs),
// and a whole open-load-close of the editor.
#include "appstate.h"
#include "terminaleditor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int Roles = 8;
constexpr int Buttons = 500;

QByteArray g_form;

// Writes the form as Designer XML: a stacked widget with one page per role, in each page a tab
// widget with one tab, and the call buttons in that tab. The role titles go into
// accessibleDescription of the stack, joined by "|" in page order.
QByteArray makeForm()
{
    QByteArray f = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n<class>Form</class>\n"
                   " <widget class=\"QStackedWidget\" name=\"rolestack\">\n"
                   "  <property name=\"accessibleDescription\"><string>";
    for (int r = 0; r < Roles; ++r)
        f += (r ? "|" : "") + QStringLiteral("Роль %1").arg(r + 1).toUtf8();
    f += "</string></property>\n";
    int id = 0;
    for (int r = 0; r < Roles; ++r) {
        // Shares out the remainder: 500 / 8 is 62 with 4 left over, so the first four roles get 63
        // buttons and the other four 62.
        const int count = Buttons / Roles + (r < Buttons % Roles ? 1 : 0);
        f += "  <widget class=\"QWidget\" name=\"\">\n   <widget class=\"ZURVTabWidget\" name=\"\">\n"
             "    <property name=\"geometry\"><rect><x>4</x><y>4</y><width>900</width><height>680</height></rect></property>\n"
             "    <widget class=\"QWidget\" name=\"\">\n     <attribute name=\"title\"><string>Сектор</string></attribute>\n";
        // b starts again in each role and gives the place; id runs on through the roles, so button
        // ids and addresses stay unique over the form.
        for (int b = 0; b < count; ++b, ++id) {
            // Ten buttons a row at steps of 88 by 58, which leaves gaps of 4: button 25 sits at x
            // 444, y 120. The one value given for %3 fills each place where it stands.
            f += QStringLiteral("     <widget class=\"ZURVButton\" name=\"\">"
                                "<property name=\"geometry\"><rect><x>%1</x><y>%2</y><width>84</width><height>54</height></rect></property>"
                                "<property name=\"text\"><string>Абонент %3</string></property>"
                                "<property name=\"buttonID\"><string>{b-%3}</string></property>"
                                "<property name=\"called\"><string>sip:%3@10.0.0.1</string></property></widget>\n")
                     .arg(4 + (b % 10) * 88)
                     .arg(4 + (b / 10) * 58)
                     .arg(id)
                     .toUtf8();
        }
        f += "    </widget>\n   </widget>\n  </widget>\n";
    }
    f += " </widget>\n</ui>\n";
    return f;
}

void BM_LoadForm(benchmark::State& state)
{
    // One editor serves the whole run, so from the second iteration on a load also replaces the
    // form loaded before.
    TerminalEditor editor(1, nullptr);
    for (auto _ : state) {
        const QString error = editor.loadFormIntoDesigner(g_form);
        // An empty text means success; other text is the reason for the failure.
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
    }
    state.counters["form_bytes"] = g_form.size();
}

void BM_Export(benchmark::State& state)
{
    TerminalEditor editor(1, nullptr);
    editor.loadFormIntoDesigner(g_form);
    qsizetype size = 0;
    for (auto _ : state)
        size = editor.exportFormText().size();
    state.counters["export_bytes"] = size;
}

void BM_OpenLoadClose(benchmark::State& state)
{
    for (auto _ : state) {
        auto editor = std::make_unique<TerminalEditor>(1, nullptr);
        editor->loadFormIntoDesigner(g_form);
        editor->close();
        editor.reset();
        // Events still queued after the close are handled here, inside the timed iteration, and
        // don't pile up for the next one.
        QApplication::processEvents();
    }
}

BENCHMARK(BM_LoadForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLoadClose)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Both configuration paths point into the temporary directory before an editor is made, so the
    // run doesn't touch the user's own files.
    mainConfigFile = dir.filePath(QStringLiteral("control-gui.conf"));
    geoConfigFile = dir.filePath(QStringLiteral("control-gui_geo.conf"));
    featureSettings.insert(QStringLiteral("ShowRoleFeatures"), true);
    featureSettings.insert(QStringLiteral("TerminalConferenceMode"), 1);
    TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    // Has to be filled before the benchmarks run, as they read it without a check.
    g_form = makeForm();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
