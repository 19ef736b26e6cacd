/*
 * Shows details of the selected scheme element in a tool window and, if switched on, the links of
 * that element. Scene and tab signals lead to updateSystemElementPropsWindow, which decides
 * between showing and hiding. Showing passes through int_showSystemElementPropsWindow, which
 * measures the text, sizes and places the window and then calls showSelectedItemLinks.
 */
#include "mainwindow.h"
#include "mainwindowform.h"

#include "arrow.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "schemestore.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

// The information window of the selected element: a tool window at the lower right of the main
// window, sized to its text within the main window less 100 pixels.
void MainWindow::setupSystemElementPropsWindow()
{
    QWidget* window = ui->pSystemElementProps;
    // The flags make it a separate window that still belongs to this one, with a title but without
    // the default title bar buttons.
    window->setParent(this, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setWindowTitle(tr("Параметры Системного Объекта"));
    // Keyboard focus stays in the main window when the panel appears.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setProperty("hostID", -1);
    window->hide();
    // The selection is read when the timer fires, not when the signal came, so a quick clear and
    // reselect ends in the final state.
    auto later = [this] { QTimer::singleShot(100, this, &MainWindow::updateSystemElementPropsWindow); };
    connect(m_scene, &QGraphicsScene::selectionChanged, this, later);
    connect(ui->mainTabs, &QTabWidget::currentChanged, this, later);
    connect(m_scene, &DiagramScene::onSceneClick, this, &MainWindow::updateSystemElementPropsWindow,
            Qt::QueuedConnection);
}

// Exactly one selected element on the scheme page shows the panel; none, two or another tab hides
// it.
void MainWindow::updateSystemElementPropsWindow()
{
    const QList<QGraphicsItem*> elements = SchemeStore::itemsOfType(m_scene->selectedItems(), DiagramItem::Type);
    if (ui->mainTabs->currentWidget() == ui->tbScheme && elements.size() == 1) {
        auto* item = static_cast<DiagramItem*>(elements.first());
        int_showSystemElementPropsWindow(item->detailsHtml(), tr("Информация: %1").arg(item->title().simplified()),
                                         item->hostId);
    } else if (ui->pSystemElementProps->isVisible()) {
        ui->pSystemElementProps->hide();
    }
}

void MainWindow::int_showSystemElementPropsWindow(const QString& text, const QString& title, int hostID)
{
    QWidget* window = ui->pSystemElementProps;
    QScrollArea* area = ui->scrollArea;
    QWidget* content = area->widget();
    QLabel* label = ui->lTmp;
    const int w = width();
    const int h = height();
    window->setWindowTitle(title);
    window->setProperty("hostID", hostID);
    // Minimum sizes left from the previous element would keep the widgets from shrinking to a
    // shorter text.
    for (QWidget* widget : {static_cast<QWidget*>(label), content, static_cast<QWidget*>(area)}) {
        widget->setMinimumSize(0, 0);
        widget->resize(40, 40);
    }
    label->setText(text);
    label->adjustSize();
    const QSize s = label->size();
    label->setMinimumSize(s);
    content->setMinimumSize(s);
    content->resize(s);
    QSize a = s;
    // With w = 1254, a text 1155 or wider is cut to 1154.
    if (a.width() >= w - 99)
        a.setWidth(w - 100);
    if (a.height() >= h - 99) {
        a.setHeight(h - 100);
        a.setWidth(a.width() + 32);   // room for the vertical scroll bar
    }
    area->setMinimumSize(a);
    area->resize(a);
    window->setMaximumSize(w - 100, h - 100);
    // Before the first show the frame is unknown and both differences are 0, which gives 16 and
    // 18. A frame height of 30 gives fh 15.
    const int fw = qMax(16, window->frameGeometry().width() - window->width());
    const int frameH = window->frameGeometry().height() - window->height();
    const int fh = frameH == 0 ? 18 : frameH / 2;
    window->setMinimumSize(a.width() + fw, a.height() + fh);
    window->resize(a);
    window->move(x() + w - window->width() - 20, y() + h - window->height() - statusBar()->height() - 20);
    window->show();
    // A hidden scroll area judged its scroll bars by the 40 x 40 start; judge them again now.
    content->resize(s + QSize(1, 1));
    // Resizing to an unchanged size sends no event, hence the detour over one extra pixel.
    content->resize(s);
    if (ui->acSchemeArrowView->data().toInt() == 1)
        showSelectedItemLinks(hostID);
}

void MainWindow::showSelectedItemLinks(int hostID)
{
    // Done before the mode check, so leaving mode 1 also clears the links.
    m_scene->setLinksVisible(false);
    if (ui->acSchemeArrowView->data().toInt() != 1)
        return;
    struct Row
    {
        int link;
        int host1;
        int host2;
    };
    QList<Row> rows;
    // Without a database or a query the list stays empty and no link is shown.
    if (QSqlQuery* query = !m_db ? nullptr : m_db->dbExec(QStringLiteral("select link_id, host1_id, host2_id from get_host_links(?)"),
                                        QVariantList{hostID})) {
        while (query->next())
            if (!query->value(0).isNull())
                rows.append({query->value(0).toInt(), query->value(1).toInt(), query->value(2).toInt()});
        query->finish();
        delete query;
    }
    // Collected once before the loop; links already drawn are only made visible, the rest are
    // fetched.
    const QList<QGraphicsItem*> arrows = SchemeStore::itemsOfType(m_scene->items(), Arrow::Type);
    for (const Row& row : rows) {
        bool shown = false;
        for (QGraphicsItem* item : arrows)
            if (static_cast<Arrow*>(item)->linkID() == row.link) {
                item->setVisible(true);
                shown = true;
            }
        if (shown)
            continue;
        // A link between two shown elements only: an end without an item cannot be drawn.
        DiagramItem* start = findDiagramItem(row.host1);
        DiagramItem* end = findDiagramItem(row.host2);
        if (start && end)
            if (Arrow* arrow = m_schemeStore->updateSchemeLinkFromDb(row.link, start, end))
                arrow->setVisible(true);
    }
}
