/*
 * Loads a terminal's form into the editor and wires its widgets for editing. Form bytes come from
 * a database version, a file or the built-in empty form, and all of them end in
 * loadFormIntoDesigner, which removes the old widgets, runs QUiLoader and connects the panels it
 * finds. Signals from the controls on those panels then come back to the slots here, which
 * maintain the selection pointers, the shared clipboard control and the dependent trees. Load
 * errors travel upwards as message text, with an empty string meaning success.
 */
#include "terminaleditor.h"

#include "appstate.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvdatabase.h"
#include "zurvtabwidget.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QUiLoader>
#include <QTimer>
#include <QUuid>
#include <QXmlStreamReader>

#include "xml/xmlnesting.h"

namespace {

// A function-local static, built on first use. The add and remove functions change it and
// makeFormLoader reads it, so a changed path takes effect with the next loader, not with one that
// already exists.
QStringList& extraPluginPaths()
{
    static QStringList paths;
    return paths;
}

// The widget classes a form names that the loader cannot create, in the order met.
QStringList unavailableClasses(const QByteArray& form, const QStringList& available)
{
    QStringList missing;
    QXmlStreamReader reader(form);
    // Malformed XML also ends the loop, because atEnd() turns true on a reader error; the classes
    // met up to that point are still returned.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("widget"))
            continue;
        const QString className = reader.attributes().value(QLatin1String("class")).toString();
        if (!className.isEmpty() && !available.contains(className) && !missing.contains(className))
            missing << className;
    }
    return missing;
}

bool feature(const char* key)
{
    return featureSettings.value(QLatin1String(key)).toBool();
}

} // namespace

void TerminalEditor::addWidgetPluginPath(const QString& path)
{
    if (!extraPluginPaths().contains(path))
        extraPluginPaths().append(path);
}

void TerminalEditor::removeWidgetPluginPath(const QString& path)
{
    extraPluginPaths().removeAll(path);
}

// The loader has no parent, so the caller owns it; loadFormIntoDesigner holds it in a unique_ptr.
// The application directory is added before the extra paths.
QUiLoader* TerminalEditor::makeFormLoader() const
{
    auto* loader = new QUiLoader;
    loader->addPluginPath(QCoreApplication::applicationDirPath());
    for (const QString& path : extraPluginPaths())
        loader->addPluginPath(path);
    return loader;
}

// Returns the widget that belongs in the layout: the loaded one unchanged when role features are
// off or it already is a stack, otherwise a new stack with the loaded form as its first page. The
// new stack has no parent until the caller adds it to a layout.
QWidget* TerminalEditor::wrapIntoRoleStack(QWidget* loaded) const
{
    if (!feature("ShowRoleFeatures") || loaded->objectName() == QLatin1String("rolestack")
        || qobject_cast<QStackedWidget*>(loaded))
        return loaded;
    auto* stack = new QStackedWidget;
    stack->setObjectName(QStringLiteral("rolestack"));
    // The page gives up the name "Form" because the stack now stands at the top;
    // on_acEditorTabWidgetAdd_triggered then takes its target from the stack's current page
    // instead of looking for that name.
    if (loaded->objectName() == QLatin1String("Form"))
        loaded->setObjectName(QString());
    stack->addWidget(loaded);
    stack->setAccessibleDescription(tr("Роль %1").arg(1));
    return stack;
}

// Shows the given version, or the empty form for -1, then refreshes everything derived from it.
// The form has to be loaded first, since the later steps work on the widgets it created. Returns
// false after telling the user about a load error; in that case none of the refresh steps run and
// uiChangeTimer is not started here.
bool TerminalEditor::loadConfiguration(int version)
{
    showBusy(tr("Загрузка конфигурации...."));
    const QString error = loadUiVersion(version);
    // Set on success too, where the empty text wipes the message of an earlier failed load.
    ui->lLoadError->setText(error.simplified());
    if (!error.isEmpty()) {
        // The busy display goes away before the modal box opens, since critical() blocks until the
        // user answers.
        hideBusy();
        QMessageBox::critical(this, windowTitle(), error, QMessageBox::Ok);
        return false;
    }
    if (db) {
        QString dbError;
        agentNames = db->dbGetAgentNames(dbError);
        agentResourceLists = db->dbGetAgentResourceLists(dbError);
    }
    loadUIConfigTitle(version);
    loadToolbars();
    loadConferenceGroups();
    populateCircularTree();
    populateRadiosDepTree();
    // Lets pending layout and paint events run before the channels are checked, but holds back
    // mouse and keyboard input so that the user cannot edit a half-prepared form.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    validateWidgetChannels();
    resetRadioStationChannels();
    markInvalidHardware({});
    refreshButtonStyles();
    updateProtectButton(version);
    uiChangeTimer->start();
    showBusy(tr("Загрузка конфигурации....OK"));
    hideBusy();
    return true;
}

// Both version arrows start disabled and are enabled again only after a successful database read,
// each if a neighbouring version exists in its direction. An empty result means success.
QString TerminalEditor::loadUiVersion(int version)
{
    ui->btEditorLoadUiVersionLeft->setEnabled(false);
    ui->btEditorLoadUiVersionRight->setEnabled(false);
    // Handled before the cast to uint below, where -1 would turn into a huge version number.
    if (version == -1)
        return loadFormIntoDesigner(QByteArray());
    QString error;
    int voiceVersion = 0;
    currentForm = db ? db->dbGetUIConfig(hostId, error, voiceVersion, uint(version)) : QByteArray();
    if (!db)
        error = tr("нет соединения с базой данных");
    if (!error.isEmpty()) {
        // The designer falls back to the empty form, so the widgets of the previously shown
        // version do not stay on screen under the error. The result of this inner load is dropped
        // in favour of the database error.
        loadFormIntoDesigner(QByteArray());
        return tr("Ошибка при загрузке конфигурации: %1").arg(error);
    }
    ui->btEditorLoadUiVersionLeft->setEnabled(checkNextUIConfigExist(version, -1));
    ui->btEditorLoadUiVersionRight->setEnabled(checkNextUIConfigExist(version, 1));
    // The stored bytes are what the change check compares the export with.
    savedFormText = currentForm;
    return loadFormIntoDesigner(currentForm);
}

// A file that cannot be opened leaves the displayed form as it was and returns the system's error
// text. savedFormText is not changed here, so the change check keeps its earlier reference.
QString TerminalEditor::loadFormFromFile(const QString& path)
{
    formFilePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return loadFormIntoDesigner(file.readAll());
}

// Replaces the displayed form with the one in formBytes. The old widgets go first, so every error
// return leaves the layout empty. Empty input stands for a new configuration and is replaced by
// the empty.ui resource.
QString TerminalEditor::loadFormIntoDesigner(const QByteArray& formBytes)
{
    clearDesigner();
    ui->guiContainer->setFixedSize(937, 691);
    // loadUiVersion passes currentForm itself, so formBytes may refer to the member overwritten
    // below. Its emptiness and its content are therefore captured before that assignment.
    const bool wasEmpty = formBytes.isEmpty();
    QByteArray bytes = formBytes;
    if (wasEmpty) {
        QFile empty(QStringLiteral(":/files/empty.ui"));
        if (empty.open(QIODevice::ReadOnly))
            bytes = empty.readAll();
    }
    currentForm = bytes;
    // The form comes from the database or a file: the loader's reader is bounded as the GUIs' is.
    const QString refusal = XmlNesting::Refusal(bytes);
    if (!refusal.isEmpty())
        return tr("Ошибка при загрузке конфигурации: %1.").arg(refusal);

    std::unique_ptr<QUiLoader> loader(makeFormLoader());
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return buffer.errorString();
    QWidget* loaded = loader->load(&buffer, this);
    buffer.close();
    missingWidgetClasses.clear();
    if (!loaded)
        return tr("Ошибка при загрузке конфигурации: невалидные данные.");
    missingWidgetClasses = unavailableClasses(bytes, loader->availableWidgets());

    QWidget* top = wrapIntoRoleStack(loaded);
    // Must come before the panel search: adding to the layout moves the form from the editor into
    // the container whose children are searched next.
    ui->layUI->addWidget(top);
    for (ZURVTabWidget* panel : ui->guiContainer->findChildren<ZURVTabWidget*>()) {
        panel->setDesignerMode(true);
        connectTabWidget(panel);
    }
    // New panels know nothing of the lock action's current state, so it is applied to them by a
    // direct call.
    on_acEditorLockControls_toggled(ui->acEditorLockControls->isChecked());
    // A new configuration gets its first panel at once, but only while the editor tab is the one
    // in view.
    if (wasEmpty && ui->mainTabs->currentWidget() == ui->tabEditor)
        ui->acEditorTabWidgetAdd->trigger();
    updateRoleSelector();
    return QString();
}

// Empties the layout and forgets the selection. The pointers are reset before the widgets die,
// because they are plain references to widgets inside the form and would dangle afterwards.
void TerminalEditor::clearDesigner()
{
    selectedButton = nullptr;
    selectedRadioStation = nullptr;
    selectedRadioStationGgs = nullptr;
    selectedRadioStationEd137 = nullptr;
    clearSelection();
    if (feature("ShowPropsDetached"))
        ui->pPropEditor->hide();
    while (QLayoutItem* item = ui->layUI->takeAt(0)) {
        // takeAt() hands over only the layout item, and deleting an item does not delete its
        // widget. The widget goes first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    QCoreApplication::processEvents();
}

void TerminalEditor::setDesignerModeForAll(bool on)
{
    for (ZURVTabWidget* panel : ui->guiContainer->findChildren<ZURVTabWidget*>())
        panel->setDesignerMode(on);
}

// One algorithm for the four widget classes; the unique connections make a second call harmless.
template <class W>
static bool connectPanelSignals(TerminalEditor* editor, W* widget, void (TerminalEditor::*selected)(),
                                void (TerminalEditor::*deleted)(), void (TerminalEditor::*geometry)(),
                                void (TerminalEditor::*copy)(), void (TerminalEditor::*cut)())
{
    QObject::connect(widget, &W::selected, editor, selected, Qt::UniqueConnection);
    QObject::connect(widget, &W::deleted, editor, deleted, Qt::UniqueConnection);
    QObject::connect(widget, &W::geometryChanged, editor, geometry, Qt::UniqueConnection);
    QObject::connect(widget, &W::editorCopyRequested, editor, copy, Qt::UniqueConnection);
    // A repeated unique connection yields an invalid Connection, so the result is true only when
    // this widget is wired for the first time. The four callers rely on this to hand over
    // vexaChannelsInfo once; calling them again does not pass on newer channel data.
    return bool(QObject::connect(widget, &W::editorCutRequested, editor, cut, Qt::UniqueConnection));
}

void TerminalEditor::connectButton(ZURVButton* button)
{
    if (connectPanelSignals(this, button, &TerminalEditor::ui_buttonSelected, &TerminalEditor::ui_buttonDeleted,
                            &TerminalEditor::ui_buttonGeometryChanged, &TerminalEditor::ui_controlCopyRequested,
                            &TerminalEditor::ui_controlCutRequested))
        button->setVexaChannelsInfo(vexaChannelsInfo);
}

void TerminalEditor::connectRadioStation(ZURVRadioStation* station)
{
    if (connectPanelSignals(this, station, &TerminalEditor::ui_radioSelected, &TerminalEditor::ui_radioDeleted,
                            &TerminalEditor::ui_buttonGeometryChanged, &TerminalEditor::ui_controlCopyRequested,
                            &TerminalEditor::ui_controlCutRequested))
        station->setVexaChannelsInfo(vexaChannelsInfo);
}

void TerminalEditor::connectRadioStationGgs(ZURVRadioStationGgs* station)
{
    if (connectPanelSignals(this, station, &TerminalEditor::ui_radioGgsSelected, &TerminalEditor::ui_radioGgsDeleted,
                            &TerminalEditor::ui_buttonGeometryChanged, &TerminalEditor::ui_controlCopyRequested,
                            &TerminalEditor::ui_controlCutRequested))
        station->setVexaChannelsInfo(vexaChannelsInfo);
}

void TerminalEditor::connectRadioStationEd137(ZURVRadioStationEd137* station)
{
    if (connectPanelSignals(this, station, &TerminalEditor::ui_radioEd137Selected,
                            &TerminalEditor::ui_radioEd137Deleted, &TerminalEditor::ui_buttonGeometryChanged,
                            &TerminalEditor::ui_controlCopyRequested, &TerminalEditor::ui_controlCutRequested))
        station->setVexaChannelsInfo(vexaChannelsInfo);
}

// Gives a control without an ID a fresh UUID in braces, keeps an existing ID, and then connects
// it. Widgets of other classes match none of the casts and are left alone, so the caller can pass
// every child of a panel.
void TerminalEditor::connectPanelWidget(QWidget* w)
{
    if (auto* b = qobject_cast<ZURVButton*>(w)) {
        if (b->buttonID().isEmpty())
            b->setButtonID(QUuid::createUuid().toString(QUuid::WithBraces));
        connectButton(b);
    } else if (auto* r = qobject_cast<ZURVRadioStation*>(w)) {
        if (r->buttonID().isEmpty())
            r->setButtonID(QUuid::createUuid().toString(QUuid::WithBraces));
        connectRadioStation(r);
    } else if (auto* g = qobject_cast<ZURVRadioStationGgs*>(w)) {
        if (g->buttonID().isEmpty())
            g->setButtonID(QUuid::createUuid().toString(QUuid::WithBraces));
        connectRadioStationGgs(g);
    } else if (auto* e = qobject_cast<ZURVRadioStationEd137*>(w)) {
        if (e->buttonID().isEmpty())
            e->setButtonID(QUuid::createUuid().toString(QUuid::WithBraces));
        connectRadioStationEd137(e);
    }
}

// Connects a panel and the controls it already holds. QOverload is needed because buttonCreated
// and its slot both exist once per control class. Unique connections allow a second call for the
// same panel.
void TerminalEditor::connectTabWidget(ZURVTabWidget* panel)
{
    connect(panel, QOverload<ZURVButton*, bool>::of(&ZURVTabWidget::buttonCreated), this,
            QOverload<ZURVButton*, bool>::of(&TerminalEditor::ui_TabButtonCreated), Qt::UniqueConnection);
    connect(panel, QOverload<ZURVRadioStation*, bool>::of(&ZURVTabWidget::buttonCreated), this,
            QOverload<ZURVRadioStation*, bool>::of(&TerminalEditor::ui_TabButtonCreated), Qt::UniqueConnection);
    connect(panel, QOverload<ZURVRadioStationGgs*, bool>::of(&ZURVTabWidget::buttonCreated), this,
            QOverload<ZURVRadioStationGgs*, bool>::of(&TerminalEditor::ui_TabButtonCreated), Qt::UniqueConnection);
    connect(panel, QOverload<ZURVRadioStationEd137*, bool>::of(&ZURVTabWidget::buttonCreated), this,
            QOverload<ZURVRadioStationEd137*, bool>::of(&TerminalEditor::ui_TabButtonCreated), Qt::UniqueConnection);
    connect(panel, &ZURVTabWidget::geometryChanged, this, &TerminalEditor::ui_buttonGeometryChanged,
            Qt::UniqueConnection);
    connect(panel, &ZURVTabWidget::tabParamsChanged, this, &TerminalEditor::ui_tabParamsChanged, Qt::UniqueConnection);
    panel->setSaoEnabled(feature("ShowSao"));
    // Controls created by the form loader existed before the connections above, so they are picked
    // up here rather than through buttonCreated.
    for (QWidget* w : panel->findChildren<QWidget*>())
        connectPanelWidget(w);
}

void TerminalEditor::ui_TabButtonCreated(ZURVButton* button, bool fromCopyPaste)
{
    // A pasted button keeps the channels it was copied with, and an alarm button gets no defaults;
    // other new buttons start with the default speaker and microphone.
    if (!fromCopyPaste && !button->isAlarmButton()) {
        button->setVexaListener(defaultSpeakerId);
        button->setVexaTalker(defaultMicrophoneId);
    }
    connectButton(button);
    // While the flag is set, the control is still connected but the trees are not rebuilt, which
    // spares one rebuild per control when many arrive together.
    if (treeRebuildSuspended)
        return;
    populateCircularTree();
    markInvalidHardware({});
}

void TerminalEditor::ui_TabButtonCreated(ZURVRadioStation* station, bool)
{
    connectRadioStation(station);
    if (treeRebuildSuspended)
        return;
    // Radio controls also appear in the radio dependency tree, so unlike plain buttons they
    // refresh both trees.
    populateRadiosDepTree();
    populateCircularTree();
    markInvalidHardware({});
}

void TerminalEditor::ui_TabButtonCreated(ZURVRadioStationGgs* station, bool)
{
    connectRadioStationGgs(station);
    if (treeRebuildSuspended)
        return;
    populateRadiosDepTree();
    populateCircularTree();
    markInvalidHardware({});
}

void TerminalEditor::ui_TabButtonCreated(ZURVRadioStationEd137* station, bool)
{
    connectRadioStationEd137(station);
    if (treeRebuildSuspended)
        return;
    populateRadiosDepTree();
    populateCircularTree();
    markInvalidHardware({});
}

// Returns the first selected control in the order button, radio, GGS, ED-137, or null when nothing
// is selected.
QWidget* TerminalEditor::selectedWidget() const
{
    if (selectedButton)
        return selectedButton;
    if (selectedRadioStation)
        return selectedRadioStation;
    if (selectedRadioStationGgs)
        return selectedRadioStationGgs;
    return selectedRadioStationEd137;
}

// Common end of all four deletion slots. The radio variants reset their own pointer and call this
// directly, so sender() is still the control that is going away.
void TerminalEditor::ui_buttonDeleted()
{
    selectedButton = nullptr;
    clearSelection();
    // If the deleted control was the clipboard source, the panels are told to forget it, or they
    // would paste from a widget that no longer exists.
    if (sender() && sender() == clipboardControl.data()) {
        clipboardControl = nullptr;
        setClipboardControlForAll(nullptr, false);
    }
    // Starting a running timer restarts its interval, so a series of quick deletions leads to one
    // update after the last of them.
    dependencyTimer->start();
    uiChangeTimer->start();
}

void TerminalEditor::ui_radioDeleted()
{
    selectedRadioStation = nullptr;
    ui_buttonDeleted();
}

void TerminalEditor::ui_radioGgsDeleted()
{
    selectedRadioStationGgs = nullptr;
    ui_buttonDeleted();
}

void TerminalEditor::ui_radioEd137Deleted()
{
    selectedRadioStationEd137 = nullptr;
    ui_buttonDeleted();
}

// Only a pointer to the source is kept, not a copy of it; the panels receive the same pointer,
// with the flag telling copy from cut.
void TerminalEditor::ui_controlCopyRequested()
{
    clipboardControl = qobject_cast<QWidget*>(sender());
    setClipboardControlForAll(clipboardControl, false);
}

void TerminalEditor::ui_controlCutRequested()
{
    clipboardControl = qobject_cast<QWidget*>(sender());
    setClipboardControlForAll(clipboardControl, true);
}

void TerminalEditor::setClipboardControlForAll(QWidget* widget, bool isCut)
{
    for (ZURVTabWidget* panel : ui->guiContainer->findChildren<ZURVTabWidget*>())
        panel->setClipboardControl(widget, isCut);
}

void TerminalEditor::on_acEditorTabWidgetAdd_triggered()
{
    QWidget* target = nullptr;
    // With roles in use the panel goes onto the page of the role being shown; an empty stack has
    // no current page and ends in the error message below.
    if (QStackedWidget* stack = findRoleStack())
        target = stack->currentWidget();
    else
        target = ui->guiContainer->findChild<QWidget*>(QStringLiteral("Form"));
    if (!target) {
        QMessageBox::critical(this, windowTitle(), tr("Внутренняя ошибка!"));
        return;
    }
    auto* panel = new ZURVTabWidget(target);
    panel->setDesignerMode(true);
    panel->setGeometry(4, 4, 300, 350);
    panel->show();
    panel->raise();
    // Connected before the clicks below, so that signals raised while they run already reach the
    // editor.
    connectTabWidget(panel);
    for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner})
        if (auto* button = qobject_cast<QToolButton*>(panel->cornerWidget(corner)))
            button->click();
}

void TerminalEditor::on_acEditorLockControls_toggled(bool locked)
{
    for (ZURVTabWidget* panel : ui->guiContainer->findChildren<ZURVTabWidget*>())
        panel->setInChangeGeometryMode(!locked);
    // sender() is the action only when the user toggles it. The direct call from
    // loadFormIntoDesigner does not change the state, so the icon can stay.
    if (sender() == ui->acEditorLockControls)
        ui->acEditorLockControls->setIcon(
            QIcon(QStringLiteral(":/images/lock_%1.png").arg(locked ? QStringLiteral("on") : QStringLiteral("off"))));
}

// Snaps to the nearest column of an 88-pixel grid that starts at 4. For x = 100 the remainder 12
// rounds down and gives 92; for x = 140 the remainder 52 exceeds 44 and gives 180. A remainder of
// exactly 44 rounds down, and a snapped value such as 92 maps to itself.
int TerminalEditor::gridX(int x)
{
    return (x / 88 + (x % 88 > 44 ? 1 : 0)) * 88 + 4;
}

// Same scheme with rows of 58 pixels: y = 100 leaves 42, more than 29, and gives 120, while y = 70
// leaves 12 and gives 62.
int TerminalEditor::gridY(int y)
{
    return (y / 58 + (y % 58 > 29 ? 1 : 0)) * 58 + 4;
}

void TerminalEditor::on_acEditorButtonsAlign_triggered()
{
    QWidget* page = roleStack();
    bool moved = false;
    for (ZURVTabWidget* panel : page->findChildren<ZURVTabWidget*>()) {
        for (int i = 0; i < panel->count(); ++i) {
            QWidget* tab = panel->widget(i);
            if (!tab)
                continue;
            for (QWidget* w : tab->findChildren<QWidget*>()) {
                // findChildren also returns the inner parts of the controls; moving those would
                // break up a control, so only classes with this prefix are considered.
                if (!QByteArray(w->metaObject()->className()).startsWith("ZURV"))
                    continue;
                const QPoint target(gridX(w->x()), gridY(w->y()));
                QWidget* parent = w->parentWidget();
                // The target is in the parent's coordinates, while widgetAt() expects a point on
                // the screen.
                const QPoint global = parent ? parent->mapToGlobal(target) : target;
                QWidget* there = QApplication::widgetAt(global);
                // Another control already showing at the target point keeps its place and this one
                // is not moved, so aligning does not pile controls on each other.
                if (there && there != w && QByteArray(there->metaObject()->className()).startsWith("ZURV"))
                    continue;
                if (w->pos() != target) {
                    w->move(target);
                    moved = true;
                }
            }
        }
    }
    // Reported once for the whole run, and not at all when every control was already in place.
    if (moved)
        ui_buttonGeometryChanged();
}

// Emits the selected control's own signal again, so the matching slot runs with the right
// sender(). The flag is set only during the emission, which works because the connections deliver
// directly within one thread; a queued slot would see it already cleared.
void TerminalEditor::triggerButtonSelect()
{
    reselecting = true;
    if (selectedButton)
        emit selectedButton->selected();
    else if (selectedRadioStation)
        emit selectedRadioStation->selected();
    else if (selectedRadioStationGgs)
        emit selectedRadioStationGgs->selected();
    else if (selectedRadioStationEd137)
        emit selectedRadioStationEd137->selected();
    reselecting = false;
}
