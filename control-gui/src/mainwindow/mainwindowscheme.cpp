// The scheme hosted by the main window: scene, view, the hooks its items call back through, the
// element type table and the scale and drawing slots.
#include "mainwindow.h"

#include "appstate.h"
#include "arrow.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramtextitem.h"
#include "diagramview.h"
#include "elementtypes.h"
#include "geoitem.h"
#include "cp3monitoringclient.h"
#include "mainwindowform.h"
#include "schemestore.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

// Creates the scheme's scene, loads the tables its items read, and runs the scale, font, colour,
// tool and context menu slots. The static hooks set on DiagramItem look into the global tables at
// each call, so a reload is seen without new wiring. A configuration name that an item asks for is
// fetched through a queued request and kept for later lookups. Slots that set one control from
// another block signals meanwhile, so that a change does not come back as a new command.
Q_DECLARE_METATYPE(QGraphicsItem::GraphicsItemChange)

QHash<int, ElementTypeInfo> elementTypes;
// The entries of elementTypes in sorted order. loadElementTypes() clears and fills both, and they
// have to stay in step.
QList<ElementTypeInfo> elementTypeList;
// Configuration version to its name and additional info, filled one version at a time by
// itemUIConfigDetailsRequired().
QHash<uint, QPair<QString, QString>> uiConfigNames;

void MainWindow::createScheme()
{
    // The scene relays item changes with this argument, also through queued connections.
    qRegisterMetaType<QGraphicsItem::GraphicsItemChange>();
    // value() returns a default entry for an unknown type and does not insert one, so a lookup
    // leaves the table as it was.
    DiagramItem::storedIconBytes = [](int elementType) { return elementTypes.value(elementType).icon; };
    // Returns false and leaves the outputs alone when the version is not in the table. Either
    // pointer may be null if the caller needs just the other value.
    DiagramItem::uiConfigName = [](uint version, QString* name, QString* addInfo) {
        const auto it = uiConfigNames.constFind(version);
        if (it == uiConfigNames.constEnd())
            return false;
        if (name)
            *name = it->first;
        if (addInfo)
            *addInfo = it->second;
        return true;
    };

    m_scene = new DiagramScene(m_toolsMenu, m_elementMenu, m_geoAreaMenu, m_textMenu, m_linkMenu, this);
    m_scene->setSceneRect(0, 0, 5000, 5000);
    connect(m_scene, &DiagramScene::itemInserted, this, &MainWindow::itemInserted);
    connect(m_scene, &DiagramScene::itemDoubleClicked, this, &MainWindow::itemDoubleClicked);
    // Queued, so the database query runs from the event loop and not inside the item code that
    // asked for the details.
    connect(m_scene, &DiagramScene::itemUIConfigDetailsRequired, this, &MainWindow::itemUIConfigDetailsRequired,
            Qt::QueuedConnection);
    connect(
        m_scene, &DiagramScene::onSceneClick, this,
        [this] {
            // Runs after the code that emitted the click has returned. An area keeps its corners
            // while it or one of its corners is selected; the others lose theirs.
            for (QGraphicsItem* item : m_scene->items()) {
                if (item->type() != GeoItem::Type)
                    continue;
                auto* area = static_cast<GeoItem*>(item);
                if (!area->isSelected() && !area->isCornerSelected())
                    area->removeCorners();
            }
        },
        Qt::QueuedConnection);
}

QByteArray elementTypeIconBytes(int typeId, const QByteArray& stored)
{
    // The sources are tried in order, each only if the one before gave no bytes: the local file,
    // the built-in resource, the database value and a drawn picture. For type 21 the file is
    // "setype21.png", so a local file of that name overrides the other sources.
    const QString fileName = QStringLiteral("setype%1.png").arg(typeId);
    QByteArray icon;
    QFile local(QDir(schemeImagesDir).filePath(fileName));
    if (local.open(QIODevice::ReadOnly))
        icon = local.readAll();
    if (icon.isEmpty()) {
        QFile builtIn(QStringLiteral(":/images/scheme/external/") + fileName);
        if (builtIn.open(QIODevice::ReadOnly))
            icon = builtIn.readAll();
    }
    // A PNG file has the letters "PNG" in its signature and is taken as it is. Other content is
    // read as hexadecimal text, so "89504E47" becomes four bytes.
    if (icon.isEmpty())
        icon = stored.contains("PNG") ? stored : QByteArray::fromHex(stored);
    if (icon.isEmpty())
        icon = DiagramItem(typeId).imagePng();
    return icon;
}

void MainWindow::loadElementTypes()
{
    // Cleared before the database is asked, so without a connection or after a failed query both
    // tables are empty and hold no old entries.
    elementTypes.clear();
    elementTypeList.clear();
    QSqlQuery* q = m_db ? m_db->dbQuery(QStringLiteral("select * from tb_sys_element_types")) : nullptr;
    if (!q)
        return;
    // indexOf() gives -1 if the table lacks this column. Empty bytes are passed on then, and the
    // icon comes from a file or is drawn.
    const int iconColumn = q->record().indexOf(QStringLiteral("se_type_icon"));
    while (q->next()) {
        if (q->value(0).isNull())
            continue;
        ElementTypeInfo info;
        info.id = q->value(QStringLiteral("se_type_id")).toInt();
        info.desc = q->value(QStringLiteral("se_type_desc")).toString();
        info.icon = elementTypeIconBytes(info.id, iconColumn >= 0 ? q->value(iconColumn).toByteArray() : QByteArray());
        elementTypes.insert(info.id, info);
        elementTypeList << info;
    }
    delete q;
    std::stable_sort(elementTypeList.begin(), elementTypeList.end(), [](const ElementTypeInfo& a, const ElementTypeInfo& b) {
        // Types with the same sort key are ordered by description, and the stable sort keeps the
        // query's order where that is equal too.
        const int ka = elementSortKey(a.id), kb = elementSortKey(b.id);
        return ka != kb ? ka < kb : a.desc < b.desc;
    });
}

void MainWindow::itemUIConfigDetailsRequired(DiagramItem* item, uint version)
{
    // A version of 0xFFFFFFFF is never looked up.
    if (version == 0xFFFFFFFFu || !m_db)
        return;
    QSqlQuery* q = m_db->dbQuery(
        QStringLiteral("select ui_conf_name, add_info from tb_ui_conf where ui_conf_version=%1").arg(version));
    const bool found = q && q->next();
    // Stored even if the item that asked has gone, since other items with this version read the
    // same table.
    if (found)
        uiConfigNames.insert(version, qMakePair(q->value(0).toString(), q->value(1).toString()));
    delete q;
    // The item may have gone while the request waited in the queue.
    if (!found || !item)
        return;
    // The pointer is only compared until it turns up among the items now in the scene; it is used
    // after that match. Calling a method on it earlier would rely on an object that may no longer
    // be there.
    for (QGraphicsItem* candidate : m_scene->items()) {
        if (candidate->type() == DiagramItem::Type && static_cast<DiagramItem*>(candidate) == item) {
            item->updateToolTip(true);
            item->update();
            break;
        }
    }
}

void MainWindow::itemInserted(QGraphicsItem* item)
{
    // A tool serves for one insertion, then the pointer takes over. setChecked() does not emit a
    // button's clicked signal, so the scene's mode is set explicitly afterwards.
    if (QAbstractButton* pointer = m_modeButtonGroup->button(DiagramScene::PointerMode))
        pointer->setChecked(true);
    m_scene->setMode(DiagramScene::Mode(m_modeButtonGroup->checkedId()));
    if (!item)
        return;
    // An element goes on to its double-click handling and returns, so the saving and the
    // announcement below apply to the other kinds only.
    if (item->type() == DiagramItem::Type) {
        itemDoubleClicked(static_cast<DiagramItem*>(item));
        return;
    }
    // The scene inserts with the item's signals blocked: nothing else stores a new text or area,
    // which would otherwise be gone at the next start and never reach the other positions.
    m_schemeStore->saveSchemeItem(item);
    // The other positions are told after the item has been saved. An item that is neither a text
    // nor an area is announced with id 0.
    if (m_p3Client) {
        const int id = item->type() == DiagramTextItem::Type || item->type() == GeoItem::Type
            ? SchemeStore::schemeItemId(item)
            : 0;
        m_p3Client->sendElementOperation(uint(id), SchemeStore::ItemCreated);
    }
}

void MainWindow::pointerGroupClicked(int)
{
    m_scene->setMode(DiagramScene::Mode(m_modeButtonGroup->checkedId()));
}

void MainWindow::sceneScaleChanged(const QString& text)
{
    // Takes the part before the percent sign: "150%" gives 150. Text that is not a number gives 0
    // and leaves the scale as it is.
    const int percent = text.section(QLatin1Char('%'), 0, 0).toInt();
    if (percent <= 0)
        return;
    const QTransform old = m_view->transform();
    // Only the translation is carried over and the scale is set anew, not multiplied: 50% chosen
    // at 200% gives a factor of 0.5, not 1.0.
    m_view->resetTransform();
    m_view->setTransform(QTransform::fromTranslate(old.dx(), old.dy()));
    m_view->scale(percent / 100.0, percent / 100.0);
    // Without the blocker the slider's change could come back through the other overload and set
    // the scale again.
    const QSignalBlocker block(m_scaleSlider);
    m_scaleSlider->setValue(percent);
}

void MainWindow::sceneScaleChanged(int percent)
{
    const QTransform old = m_view->transform();
    m_view->resetTransform();
    m_view->setTransform(QTransform::fromTranslate(old.dx(), old.dy()));
    m_view->scale(percent / 100.0, percent / 100.0);
    const QSignalBlocker block(m_scaleCombo);
    // The combo box gets the ten below the real scale: at 137 the view is scaled by 1.37 and the
    // entry looked for is "130%".
    m_scaleCombo->setCurrentIndex(m_scaleCombo->findText(QStringLiteral("%1%").arg(percent / 10 * 10)));
}

void MainWindow::viewScaleChanged()
{
    // The view zoomed itself (Ctrl + wheel): the scale controls follow without acting again.
    // Truncated; the small margin keeps a factor like 0.29 (28.99999...) at its own percent.
    const int percent = int(m_view->transform().m11() * 100 + 1e-6);
    const QSignalBlocker blockSlider(m_scaleSlider);
    const QSignalBlocker blockCombo(m_scaleCombo);
    m_scaleSlider->setValue(percent);
    const int tens = percent / 10 * 10;
    const int entry = m_scaleCombo->findText(QStringLiteral("%1%").arg(tens));
    // A scale without an entry of its own falls back to the nearer end of the list: 15 gives 10
    // and selects the first entry if "10%" is not listed, and 170 likewise selects the last. For a
    // missing entry from 20 to 150 the selection stays as it was.
    if (entry >= 0)
        m_scaleCombo->setCurrentIndex(entry);
    else if (tens < 20)
        m_scaleCombo->setCurrentIndex(0);
    else if (tens > 150)
        m_scaleCombo->setCurrentIndex(m_scaleCombo->count() - 1);
}

// A font or colour given to the selected texts reaches the database with each item's own change
// report: no delayed scene save follows these slots.
void MainWindow::handleFontChange()
{
    QFont font = m_fontFamilyCombo->currentFont();
    bool ok = false;
    // The size can be typed in, so it may be no number at all. Such text, zero and negative values
    // fall back to 12, as setPointSize() needs a value above zero.
    const int size = m_fontSizeCombo->currentText().toInt(&ok);
    font.setPointSize(ok && size > 0 ? size : 12);
    // 75 and 50 are bold and normal on Qt 5's weight scale. itemSelectedHasChanged() tests for the
    // same 75, so the two must change together.
    font.setWeight(m_fontBoldAction->isChecked() ? 75 : 50);
    font.setItalic(m_fontItalicAction->isChecked());
    font.setUnderline(m_fontUnderlineAction->isChecked());
    m_scene->setFont(font);
}

void MainWindow::fontControls_BlockSignals(bool block)
{
    // blockSignals() does not count its calls: the first call with false lifts the block, so a
    // blocked section must not contain another one.
    m_fontFamilyCombo->blockSignals(block);
    m_fontSizeCombo->blockSignals(block);
    m_fontBoldAction->blockSignals(block);
    m_fontItalicAction->blockSignals(block);
    m_fontUnderlineAction->blockSignals(block);
}

void MainWindow::textButtonTriggered()
{
    if (m_currentTextColorAction)
        m_scene->setTextColor(m_currentTextColorAction->data().value<QColor>());
}

void MainWindow::fillButtonTriggered()
{
    // Before a choice from its menu the fill button has no colour to apply (white is not listed).
    if (m_currentFillColorAction)
        m_scene->setItemColor(m_currentFillColorAction->data().value<QColor>());
}

void MainWindow::lineButtonTriggered()
{
    if (m_currentLineColorAction)
        m_scene->setLineColor(m_currentLineColorAction->data().value<QColor>());
}

void MainWindow::colorChosen(QToolButton* button, QAction** current, const QString& picture)
{
    // Works only on behalf of a slot started by a menu action, because sender() tells which colour
    // was picked. For another sender both *current and the button's icon stay unchanged.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    *current = action;
    button->setIcon(colorButtonIcon(picture, action->data().value<QColor>()));
}

void MainWindow::textColorChanged()
{
    // The order matters: colorChosen() first stores the action, then textButtonTriggered() applies
    // its colour, so a choice takes effect at once. The fill and line slots work the same way.
    colorChosen(m_textColorButton, &m_currentTextColorAction, QStringLiteral(":/images/textpointer.png"));
    textButtonTriggered();
}

void MainWindow::itemColorChanged()
{
    colorChosen(m_fillColorButton, &m_currentFillColorAction, QStringLiteral(":/images/floodfill.png"));
    fillButtonTriggered();
}

void MainWindow::lineColorChanged()
{
    colorChosen(m_lineColorButton, &m_currentLineColorAction, QStringLiteral(":/images/linecolor.png"));
    lineButtonTriggered();
}

void MainWindow::on_LockScheme(bool checked)
{
    // The insertion tools: only an administrator draws, only with their feature, and not while
    // the scheme is locked. A hidden tool's button is disabled too, so no stale click draws.
    bool leftTool = false;
    for (auto it = m_modeToolActions.cbegin(); it != m_modeToolActions.cend(); ++it) {
        // The pointer is skipped because it is the mode to fall back to when the other tools are
        // withdrawn.
        if (it.key() == DiagramScene::PointerMode)
            continue;
        const char* flag = it.key() == DiagramScene::LinkMode ? "ShowLineFeatures" : "ShowGeoFeatures";
        // A feature missing from the settings reads as false, so its tool stays hidden.
        const bool offered = checked && currentUserRole == 1 && featureSettings.value(QLatin1String(flag)).toBool();
        it.value()->setVisible(offered);
        if (QAbstractButton* button = m_modeButtonGroup->button(it.key())) {
            button->setEnabled(offered);
            // Remembers that the tool now in use has just been withdrawn, in which case the
            // pointer has to take over even though the scheme is unlocked.
            leftTool = leftTool || (!offered && button->isChecked());
        }
    }
    if (!checked || leftTool) {
        if (QAbstractButton* pointer = m_modeButtonGroup->button(DiagramScene::PointerMode))
            pointer->setChecked(true);
        m_scene->setMode(DiagramScene::Mode(m_modeButtonGroup->checkedId()));
    }
}

void MainWindow::on_acShowShemeTree_toggled(bool checked)
{
    ui->treeSE->setVisible(checked);
}

void MainWindow::on_acShowProtocol_toggled(bool checked)
{
    ui->messageLog->setVisible(checked);
}

void MainWindow::on_acSchemeArrowView_toggled(bool checked)
{
    // The action serves as a push button: the last line unchecks it again, which emits
    // toggled(false), and this return ends that second call before the mode advances.
    if (!checked)
        return;
    // Each click advances the mode: 0 no links, 1 those of the element shown, 2 all.
    const int mode = (ui->acSchemeArrowView->data().toInt() + 1) % 3;
    // The mode lives in the action's data. Unset data reads as 0, so the first click gives 1, the
    // next 2 and the third 0 again.
    ui->acSchemeArrowView->setData(mode);
    const QString icon = QStringLiteral(":/images/link_%1.png").arg(mode);
    if (QFile::exists(icon))
        ui->acSchemeArrowView->setIcon(QIcon(icon));
    m_scene->setLinksVisible(mode == 2);
    ui->acSchemeArrowView->setChecked(false);
}

void MainWindow::itemKindMenuAboutToShow(QMenu* menu, QAction* deleteAction, int itemType)
{
    // Role 3 loses the entries of the menu but keeps the separators.
    if (currentUserRole == 3)
        for (QAction* entry : menu->actions())
            if (!entry->isSeparator())
                entry->setVisible(false);
    // Set at each opening, after the loop, because it depends on the present selection: role 1 and
    // at least one selected item of this kind are required.
    deleteAction->setVisible(currentUserRole == 1
                             && !SchemeStore::itemsOfType(m_scene->selectedItems(), itemType).isEmpty());
}

void MainWindow::geoitemMenuAboutToShow()
{
    itemKindMenuAboutToShow(m_geoAreaMenu, m_geoAreaDeleteAction, GeoItem::Type);
}

void MainWindow::textitemMenuAboutToShow()
{
    itemKindMenuAboutToShow(m_textMenu, m_textDeleteAction, DiagramTextItem::Type);
}

void MainWindow::arrowitemMenuAboutToShow()
{
    itemKindMenuAboutToShow(m_linkMenu, m_linkDeleteAction, Arrow::Type);
}

void MainWindow::itemSelectedHasChanged(DiagramTextItem* item)
{
    if (!item || !item->isSelected())
        return;
    // Each setter below could otherwise report a change while the controls hold half of the old
    // font and half of the new one, and handleFontChange() would give that mixture to the selected
    // texts.
    fontControls_BlockSignals(true);
    const QFont font = item->font();
    m_fontFamilyCombo->setCurrentFont(font);
    m_fontSizeCombo->setEditText(QString::number(font.pointSize()));
    m_fontBoldAction->setChecked(font.weight() == 75);
    m_fontItalicAction->setChecked(font.style() != QFont::StyleNormal);
    m_fontUnderlineAction->setChecked(font.underline());
    fontControls_BlockSignals(false);
}
