/*
 * Rebuilds the gateway tree from a database function called with the configuration version,
 * keeping the raw values in item data beside the displayed texts.
 */
#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "zurvdatabase.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QTreeWidget>

#include <memory>

// Outer gateways of the edited UI configuration version with their availability in it.
void TerminalEditor::populateOuterGateways()
{
    // Clearing comes first, so without a database or a query result the tree ends up empty instead
    // of showing old rows.
    QTreeWidget* tree = ui->treeSIPRoutes;
    tree->clear();
    const int version = configVersions.value(1, 0);
    const std::unique_ptr<QSqlQuery> q{db ? db->dbExec(QStringLiteral("select * from get_list_outer_gw(?)"), QVariantList{version})
                                          : nullptr};
    while (q && q->next()) {
        if (q->value(0).isNull())
            continue;
        // Only 1 is shown as available; a null reads as 0 and shows "нет".
        const int access = q->value(QStringLiteral("ui_access")).toInt();
        auto* item = new QTreeWidgetItem(tree, {q->value(QStringLiteral("gw_name")).toString(),
                                                q->value(QStringLiteral("gw_desc")).toString(),
                                                q->value(QStringLiteral("gw_dialstring")).toString(),
                                                q->value(QStringLiteral("caller_id")).toString(),
                                                access == 1 ? tr("да") : tr("нет")});
        // Column 0 carries the gateway id and, one role higher, the unchanged access value, so
        // neither has to be read back from translated text.
        item->setData(0, Qt::UserRole, q->value(QStringLiteral("outer_gw_id")).toInt());
        item->setData(0, Qt::UserRole + 1, access);
    }
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->sortByColumn(0, Qt::AscendingOrder);
}
