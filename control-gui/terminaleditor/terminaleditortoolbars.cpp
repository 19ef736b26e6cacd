/*
 * Keeps the function tree, the two toolbars and the tile repository in step with one another.
 * setupToolbarFunctions fills the tree once from fixed tables and has to run before loadToolbars,
 * which walks the tree items to clear old tiles, set the check states and place the tiles. After
 * that, a change in the tree goes through treeToolbarFunctions_checkedChanged, which adds or
 * removes tiles and starts toolbarChangeTimer. The function name ties it all together: it is
 * stored on the tree item, written in the configuration sections and passed to the toolbars and
 * the repository.
 */
#include "terminaleditor.h"

#include "appstate.h"
#include "gui/buttonfunctionnames.h"
#include "terminaleditorfields.h"
#include "terminaleditorform.h"
#include "toolbareditor.h"
#include "toolbareditorbuttonrepo.h"

#include <QMap>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Toolbars of the position: the function tree decides what the position offers, the two
// toolbars and the repository where the tiles sit; sections "toolbar", "toolbar0", "toolbar1".

namespace {

// The position in the list is the slot number: btHold goes to slot 0, btIntrusion to slot 1 and
// btRefer to slot 7. A name must match an item of the function tree, because loadToolbars looks up
// tree names in this list and ignores the rest.
const char* const defaultMainToolbar =
    "btHold,btIntrusion,btEavesdrop,btExtraVol,btGlobalHandset,btGlobalHeadset,btConf,btRefer";
const char* const defaultSecondaryToolbar =
    "btAutoRedial,btIntercept,btRetrans,btRadioToTel,btShortDoc,btAcoustics,btTools,btLockTerminal";

// Column 0 carries the function name in UserRole, the tile caption in UserRole + 1 and the
// function number in UserRole + 2. addToolbarFunction writes these roles, so a change of layout
// has to be made in both places.
QString itemName(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toString();
}

QString itemCaption(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole + 1).toString();
}

// Takes a snapshot in tree order, parents before their children, so callers can add items or
// change them while looping over the list. The pointers stay owned by the tree.
QList<QTreeWidgetItem*> allItems(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;
    return items;
}

} // namespace

// Creates one item and stores what the other methods read back from it. A null parent puts the
// item at the top level, and that level matters later: only top-level functions get a tile in the
// repository, while child items carry just a check state.
QTreeWidgetItem* TerminalEditor::addToolbarFunction(QTreeWidgetItem* parent, const QString& name,
                                                    const QString& caption, const QString& description,
                                                    bool checkable)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->treeToolbarFunctions);
    item->setText(0, description);
    item->setData(0, Qt::UserRole, name);
    item->setData(0, Qt::UserRole + 1, caption);
    item->setData(0, Qt::UserRole + 2, buttonFunctionNumber(name));
    // Without ItemIsEnabled and ItemIsUserCheckable the user sees a greyed, ticked box that cannot
    // be toggled. Code can still change the state, since setCheckState does not look at the flags.
    item->setFlags(checkable ? Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                             : Qt::ItemIsSelectable);
    item->setCheckState(0, Qt::Checked);
    return item;
}

// Builds the tree from the tables below. The order inside matters: top-level functions first, then
// the sort, then the menu entries under btTools, and the signal connection last.
void TerminalEditor::setupToolbarFunctions()
{
    QTreeWidget* tree = ui->treeToolbarFunctions;
    // A filled tree means the setup has already run; going on would add each function a second
    // time.
    if (tree->topLevelItemCount() > 0)
        return;
    // The height follows the content widget plus 2 pixels, so content 80 pixels high gives an area
    // of 82.
    for (QScrollArea* area : {ui->scToolbarMain, ui->scToolbarSecondary})
        area->setFixedHeight(area->widget()->height() + 2);

    // The tables hold untranslated source strings. QT_TRANSLATE_NOOP only marks them for
    // extraction, and tr() translates them when the items are made, so the context given here must
    // stay the class name that tr() uses.
    struct Function { const char* name; const char* caption; const char* description; };
    static const Function mandatory[] = {
        {"btVexas", QT_TRANSLATE_NOOP("TerminalEditor", "ВЫБОР\nРП"), QT_TRANSLATE_NOOP("TerminalEditor", "Выбор разговорных приборов")},
        {"btGlobalHangup", QT_TRANSLATE_NOOP("TerminalEditor", "ОТБОЙ"), QT_TRANSLATE_NOOP("TerminalEditor", "Отбой")},
        {"btGlobalAnswer", QT_TRANSLATE_NOOP("TerminalEditor", "ОБЩИЙ\nОТВЕТ"), QT_TRANSLATE_NOOP("TerminalEditor", "Общий ответ")},
    };
    static const Function optional[] = {
        {"btIndirect", QT_TRANSLATE_NOOP("TerminalEditor", "КОСВ"), QT_TRANSLATE_NOOP("TerminalEditor", "Косвенная связь")},
        {"btHold", QT_TRANSLATE_NOOP("TerminalEditor", "УДЕРЖ"), QT_TRANSLATE_NOOP("TerminalEditor", "Удержание")},
        {"btAutoRedial", QT_TRANSLATE_NOOP("TerminalEditor", "АВТО\nДОЗВОН"), QT_TRANSLATE_NOOP("TerminalEditor", "Автодозвон (автоматический возврат вызова)")},
        {"btEavesdrop", QT_TRANSLATE_NOOP("TerminalEditor", "ПРОСЛ"), QT_TRANSLATE_NOOP("TerminalEditor", "Прослушивание")},
        {"btIntrusion", QT_TRANSLATE_NOOP("TerminalEditor", "ВТОРЖ"), QT_TRANSLATE_NOOP("TerminalEditor", "Вторжение")},
        {"btIntrusionDuplex", QT_TRANSLATE_NOOP("TerminalEditor", "ВТОРЖ\nВ\nЛИНИЮ"), QT_TRANSLATE_NOOP("TerminalEditor", "Вторжение в линию (в режиме конференции)")},
        {"btPriority", QT_TRANSLATE_NOOP("TerminalEditor", "ПРИО"), QT_TRANSLATE_NOOP("TerminalEditor", "Приоритетный вызов")},
        {"btIntercept", QT_TRANSLATE_NOOP("TerminalEditor", "ПЕРЕ\nХВАТ"), QT_TRANSLATE_NOOP("TerminalEditor", "Перехват вызова другого терминала")},
        {"btRefer", QT_TRANSLATE_NOOP("TerminalEditor", "ПЕРЕ\nАДРЕС"), QT_TRANSLATE_NOOP("TerminalEditor", "Переадресация входящих вызовов")},
        {"btReferGroup", QT_TRANSLATE_NOOP("TerminalEditor", "ПЕРЕ\nАДРЕС\nВЫБОР"), QT_TRANSLATE_NOOP("TerminalEditor", "Переадресация входящих вызовов (выборочная)")},
        {"btTransfer", QT_TRANSLATE_NOOP("TerminalEditor", "ПЕРЕ\nВОД"), QT_TRANSLATE_NOOP("TerminalEditor", "Перевод активных вызовов")},
        {"btConf", QT_TRANSLATE_NOOP("TerminalEditor", "КОНФ"), QT_TRANSLATE_NOOP("TerminalEditor", "Конференц-связь")},
        {"btConfRoom", QT_TRANSLATE_NOOP("TerminalEditor", "КОНФ\nОКНО"), QT_TRANSLATE_NOOP("TerminalEditor", "Конференц-связь (в отдельном окне)")},
        {"btRetrans", QT_TRANSLATE_NOOP("TerminalEditor", "РЕТР"), QT_TRANSLATE_NOOP("TerminalEditor", "Ретрансляция радиосвязи")},
        {"btRadioToTel", QT_TRANSLATE_NOOP("TerminalEditor", "Р+Т"), QT_TRANSLATE_NOOP("TerminalEditor", "Р+Т (объединение радио и телефонной связи)")},
        {"btRadioToTelSingle", QT_TRANSLATE_NOOP("TerminalEditor", "Р<>Т"), QT_TRANSLATE_NOOP("TerminalEditor", "Р<>Т (объединение радио и телефонной связи, 1 в 1)")},
        {"btRadioSql", QT_TRANSLATE_NOOP("TerminalEditor", "РАДИО\nШПД"), QT_TRANSLATE_NOOP("TerminalEditor", "Включение/выключение шумоподавителя РСТ")},
        {"btRadioTransfer", QT_TRANSLATE_NOOP("TerminalEditor", "ПЕРЕ\nАДРЕС\nРАДИО"), QT_TRANSLATE_NOOP("TerminalEditor", "Переадресация радиочастот на другой терминал")},
        {"btRadioCarrierSpacing", QT_TRANSLATE_NOOP("TerminalEditor", "РАЗНОС\nНЕСУЩ\nРАДИО"), QT_TRANSLATE_NOOP("TerminalEditor", "Режим разноса несущих для радиосвязи")},
        {"btGenerator", QT_TRANSLATE_NOOP("TerminalEditor", "ГЕН"), QT_TRANSLATE_NOOP("TerminalEditor", "Генератор частоты")},
        {"btExtraVol", QT_TRANSLATE_NOOP("TerminalEditor", "ЭКСТР\nГРОМК"), QT_TRANSLATE_NOOP("TerminalEditor", "Экстренная громкость")},
        {"btGlobalHandset", QT_TRANSLATE_NOOP("TerminalEditor", "БЫСТР\nТРУБКА"), QT_TRANSLATE_NOOP("TerminalEditor", "Быстрая телефонная трубка")},
        {"btGlobalHeadset", QT_TRANSLATE_NOOP("TerminalEditor", "БЫСТР\nГАРН"), QT_TRANSLATE_NOOP("TerminalEditor", "Быстрая гарнитура")},
        {"btSplit", QT_TRANSLATE_NOOP("TerminalEditor", "СПЛИТ"), QT_TRANSLATE_NOOP("TerminalEditor", "Функция СПЛИТ")},
        {"btDualHeadset", QT_TRANSLATE_NOOP("TerminalEditor", "2ГАРН"), QT_TRANSLATE_NOOP("TerminalEditor", "Работа с двумя гарнитурами")},
        {"btShortDoc", QT_TRANSLATE_NOOP("TerminalEditor", "ШЕЛВ"), QT_TRANSLATE_NOOP("TerminalEditor", "Краткосрочное документирование (ШЕЛВ)")},
        {"btSayAgain", QT_TRANSLATE_NOOP("TerminalEditor", "ПРОСЛ\nШЕЛВ"), QT_TRANSLATE_NOOP("TerminalEditor", "Прослушивание последней записи ШЕЛВ")},
        {"btFreqRadio", QT_TRANSLATE_NOOP("TerminalEditor", "РАДИО\nПАРАМ"), QT_TRANSLATE_NOOP("TerminalEditor", "Дистанционная перестройка параметров РСТ")},
        {"btEmergencyMenu", QT_TRANSLATE_NOOP("TerminalEditor", "АВАР\nМЕНЮ"), QT_TRANSLATE_NOOP("TerminalEditor", "Аварийное меню")},
        {"btAcoustics", QT_TRANSLATE_NOOP("TerminalEditor", "АКУСТ\nСИГНАЛ"), QT_TRANSLATE_NOOP("TerminalEditor", "Настройка акустических сигналов")},
        {"btIncomingMute", QT_TRANSLATE_NOOP("TerminalEditor", "ВХОД\nТИХО"), QT_TRANSLATE_NOOP("TerminalEditor", "Отключение сигнала Входящий Вызов")},
        {"btLockTerminal", QT_TRANSLATE_NOOP("TerminalEditor", "БЛОК"), QT_TRANSLATE_NOOP("TerminalEditor", "Блокировка терминала")},
        {"btPassiveTerminal", QT_TRANSLATE_NOOP("TerminalEditor", "РЕЗ\nВЕЛК"), QT_TRANSLATE_NOOP("TerminalEditor", "Резервный режим работы терминала")},
        {"btConfigUpdate", QT_TRANSLATE_NOOP("TerminalEditor", "ОБНОВ"), QT_TRANSLATE_NOOP("TerminalEditor", "Обновление конфигурации терминала")},
        {"btTools", QT_TRANSLATE_NOOP("TerminalEditor", "ИНСТР"), QT_TRANSLATE_NOOP("TerminalEditor", "Инструменты")},
    };
    // The last argument makes the difference between the tables: mandatory functions cannot be
    // toggled by the user, optional ones can.
    for (const Function& f : mandatory)
        addToolbarFunction(nullptr, QLatin1String(f.name), tr(f.caption), tr(f.description), false);
    for (const Function& f : optional)
        addToolbarFunction(nullptr, QLatin1String(f.name), tr(f.caption), tr(f.description), true);
    // Sorts by the translated description, so the order depends on the language. It runs before
    // the menu entries are added, which are therefore appended in table order.
    tree->sortItems(0, Qt::AscendingOrder);

    const bool roles = featureSettings.value(QStringLiteral("ShowRoleFeatures")).toBool();
    const bool operators = featureSettings.value(QStringLiteral("ShowOperatorFeatures")).toBool();
    struct MenuEntry { const char* name; const char* description; bool shown; };
    // Not static, unlike the tables above, because the shown column depends on settings read at
    // run time.
    const MenuEntry menu[] = {
        {"btLog", QT_TRANSLATE_NOOP("TerminalEditor", "Протокол"), true},
        {"btFullscreen", QT_TRANSLATE_NOOP("TerminalEditor", "Полный экран"), true},
        {"btVexasReset", QT_TRANSLATE_NOOP("TerminalEditor", "Сброс привязок разговорных устройств"), true},
        {"btCalibrate", QT_TRANSLATE_NOOP("TerminalEditor", "Калибровка экрана"), true},
        {"btSelectRole", QT_TRANSLATE_NOOP("TerminalEditor", "Смена роли"), roles},
        {"btReserveRole", QT_TRANSLATE_NOOP("TerminalEditor", "Резервная роль"), roles},
        {"btLogin", QT_TRANSLATE_NOOP("TerminalEditor", "Смена оператора"), operators},
        {"btAbout", QT_TRANSLATE_NOOP("TerminalEditor", "О программе"), true},
        {"btRestart", QT_TRANSLATE_NOOP("TerminalEditor", "Перезапуск"), true},
        {"btExit", QT_TRANSLATE_NOOP("TerminalEditor", "Выход"), true},
    };
    // The sort has moved the items, so the parent is looked up by name and not by position.
    QTreeWidgetItem* tools = nullptr;
    for (QTreeWidgetItem* item : allItems(tree))
        if (itemName(item) == QLatin1String("btTools"))
            tools = item;
    for (const MenuEntry& m : menu)
        if (m.shown)
            addToolbarFunction(tools, QLatin1String(m.name), QString(), tr(m.description), true);
    tree->expandAll();
    // Connected only after the tree is filled; otherwise each new item would run the handler, add
    // tiles and start the change timer.
    connect(tree, &QTreeWidget::itemChanged, this, &TerminalEditor::treeToolbarFunctions_checkedChanged,
            Qt::UniqueConnection);
}

// Applies the configuration of currentForm in three passes: remove the old tiles, set check states
// and fill the repository, then move tiles from the repository into toolbar slots. The last pass
// relies on the check states set by the second.
void TerminalEditor::loadToolbars()
{
    // Tiles are deleted at once when removed (no pending deletions to wait for), so the load does
    // not spin the event loop, which would deliver the constructing editor's resize events early.
    QTreeWidget* tree = ui->treeToolbarFunctions;
    const QList<QTreeWidgetItem*> items = allItems(tree);

    // A later load starts from empty holders, so the tiles follow the loaded version only.
    for (QTreeWidgetItem* item : items) {
        // Repeats until removeButton reports nothing more to remove, so several tiles with the
        // same name in one toolbar are all cleared.
        for (ToolbarEditor* toolbar : {mainToolbarEditor, secondaryToolbarEditor})
            while (toolbar->removeButton(itemName(item))) {
            }
        toolbarButtonRepo->removeButton(itemName(item));
    }

    // The section has the form "btHold=2|btConf=0", which gives two entries here. Extra white
    // space is dropped, a part without an equals sign is skipped, and for a repeated name the last
    // value wins.
    QMap<QString, QString> states;
    for (const QString& part : readConfigSection(currentForm, QStringLiteral("toolbar")).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString pair = part.simplified();
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq >= 0)
            states.insert(pair.left(eq).simplified(), pair.mid(eq + 1).simplified());
    }

    // Blocked because setCheckState would otherwise run the change handler, which adds the tile to
    // the repository itself and starts the change timer although the user has changed nothing.
    const bool blocked = tree->blockSignals(true);
    for (QTreeWidgetItem* item : items) {
        const QString name = itemName(item);
        // A function the section does not name takes its default: on, unless it is listed in
        // uncheckedByDefaultFunctions.
        bool on = !uncheckedByDefaultFunctions.contains(name);
        if (states.contains(name)) {
            bool ok = false;
            // 2 is the value of Qt::Checked. Any other number, such as 0 or 1, and text that is
            // not a number switch the function off.
            on = states.value(name).toInt(&ok, 10) == 2 && ok;
        }
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        // Each enabled top-level function starts in the repository, and the toolbar pass below
        // takes out those that find a slot. What no toolbar takes is thus still on offer to the
        // user.
        if (!item->parent() && on && !mainToolbarOnlyFunctions.contains(name))
            toolbarButtonRepo->addButton(name, itemCaption(item));
    }
    // Puts back the earlier blocking state instead of false, so a caller that had already blocked
    // the signals keeps them blocked.
    tree->blockSignals(blocked);

    const struct { ToolbarEditor* toolbar; const char* section; const char* fallback; } rows[] = {
        {mainToolbarEditor, "toolbar0", defaultMainToolbar},
        {secondaryToolbarEditor, "toolbar1", defaultSecondaryToolbar},
    };
    for (const auto& row : rows) {
        QString text = readConfigSection(currentForm, QLatin1String(row.section));
        // A section that reads as empty gets the default row, so an empty text cannot stand for a
        // toolbar without tiles.
        if (text.isEmpty())
            text = QLatin1String(row.fallback);
        // The fixed functions have buttons of their own on the terminal and never take a slot.
        for (const QString& fixed : mainToolbarOnlyFunctions)
            text.remove(fixed);
        // Empty parts are kept on purpose, because the index is the slot. If btX is a fixed
        // function, "btHold,btX,btConf" has become "btHold,,btConf" and btConf still lands in slot
        // 2; skipping empty parts would shift it to slot 1.
        const QStringList places = text.split(QLatin1Char(','));
        for (QTreeWidgetItem* item : items) {
            // indexOf finds the first place only, so a name repeated within one section takes a
            // single slot.
            const int slot = places.indexOf(itemName(item));
            // The tile leaves the repository only once addButton has succeeded. A switched-off
            // function is not placed even if the section lists it, and a refused tile remains in
            // the repository.
            if (slot >= 0 && item->checkState(0) == Qt::Checked
                && row.toolbar->addButton(slot, itemName(item), itemCaption(item)))
                toolbarButtonRepo->removeButton(itemName(item));
        }
    }
}

// Carries a change in the tree over to the tiles. Switching a function on puts its tile in the
// repository, not back into the slot it had before; the user has to drag it there again or reload.
void TerminalEditor::treeToolbarFunctions_checkedChanged(QTreeWidgetItem* item, int column)
{
    // The name, caption and check state are all kept in column 0, so changes elsewhere have no
    // effect on tiles.
    if (column != 0)
        return;
    // Child items have no tile, but their state is part of the configuration, so they skip this
    // block and still start the timer.
    if (!item->parent()) {
        const QString name = itemName(item);
        if (item->checkState(0) == Qt::Checked) {
            if (!mainToolbarOnlyFunctions.contains(name))
                toolbarButtonRepo->addButton(name, itemCaption(item));
        } else if (item->checkState(0) == Qt::Unchecked) {
            // The tile may sit in either toolbar or in the repository, and its place is not
            // tracked here, so removal is asked of all three.
            mainToolbarEditor->removeButton(name);
            secondaryToolbarEditor->removeButton(name);
            toolbarButtonRepo->removeButton(name);
        }
    }
    toolbarChangeTimer->start();
}

// Starting a running QTimer begins its interval anew, so a quick series of tile moves is held back
// until the moves stop.
void TerminalEditor::toolbarConfigChanged()
{
    toolbarChangeTimer->start();
}

// Compares the exported text with the saved text instead of setting a flag on change, so a user
// who moves a tile and puts it back sees the mark disappear.
void TerminalEditor::checkTOOLBARChanges()
{
    // The widget style has to be polished again after a dynamic property changes, or a style sheet
    // rule that depends on it would not take effect.
    setPropertyAndRepolish(ui->btSaveToolbarSettings, "changed", exportFormText() != savedFormText);
}

// Toolbars have no save path of their own; the button triggers the editor's file save action.
// QAction::trigger does nothing while that action is disabled.
void TerminalEditor::on_btSaveToolbarSettings_clicked()
{
    ui->acEditorFileSave->trigger();
}
