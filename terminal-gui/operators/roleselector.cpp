/*
 * Lets the operator pick another role from a list and reports the choice through roleSelected
 * without switching anything itself. The current role and the role names live in the caller's
 * variables, reached through two pointers, so fillList always rebuilds the rows from that shared
 * state. Both the constructor and setRoles end in fillList, and the arrow buttons share one slot
 * that scrolls and then decides which of them stays enabled.
 */
#include "operators/roleselector.h"

#include <QDateTime>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

// Both pointers are kept and read at once by fillList, so they must be non-null and outlive the
// dialog.
roleSelector::roleSelector(QString* currentRole, QStringList* roleNames, QWidget* parent)
    : QDialog(parent)
    , m_current(currentRole)
    , m_roles(roleNames)
{
    setObjectName(QStringLiteral("roleSelector"));
    resize(450, 361);
    setMinimumHeight(320);
    setWindowTitle(tr("Выбор роли"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listRoles"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setProperty("thinscrollbar", true);
    m_list->setItemDelegate(new QStyledItemDelegate(m_list));
    grid->addWidget(m_list, 0, 0, 3, 1);
    const auto scrollButton = [this](const char* name, const char* icon) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setIconSize(QSize(48, 48));
        // Holding an arrow keeps scrolling: clicked repeats every 100 ms after the first 200 ms.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(200);
        button->setAutoRepeatInterval(100);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, &roleSelector::on_listButtonClicked);
        return button;
    };
    m_up = scrollButton("btHistoryUp", ":/images/dialer/arrow-up-dis.png");
    m_down = scrollButton("btHistoryDn", ":/images/dialer/arrow-down-dis.png");
    grid->addWidget(m_up, 0, 1);
    grid->addWidget(m_down, 1, 1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("btClose"));
    close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    close->setFocusPolicy(Qt::NoFocus);
    close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    close->setIconSize(QSize(24, 24));
    close->setAutoDefault(false);
    close->setAccessibleName(tr("Закрыть окно"));
    grid->addWidget(close, 2, 1);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_list, &QListWidget::itemClicked, this, &roleSelector::rolelist_itemClicked);
    setFixedSize(size());
    // Comes last because fillList works on the list and both arrows, which must exist by then.
    fillList();
}

void roleSelector::setRoles(const QString& current, const QStringList& roles)
{
    *m_current = current;
    // The caller may pass the very list m_roles points to; nothing needs copying then.
    if (&roles != m_roles)
        *m_roles = roles;
    fillList();
}

void roleSelector::fillList()
{
    m_list->clear();
    for (const QString& name : qAsConst(*m_roles)) {
        auto* item = new QListWidgetItem(name, m_list);
        // Without flags the current role is greyed out and cannot be chosen again.
        item->setFlags(name == *m_current ? Qt::NoItemFlags : (Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
    if (m_list->count() == 0) {
        auto* item = new QListWidgetItem(tr("РОЛИ НЕ НАСТРОЕНЫ"), m_list);
        item->setFlags(Qt::NoItemFlags);
    }
    // Emitting the signal by hand runs on_listButtonClicked with m_up as sender(), which refreshes
    // the enabled state of both arrows.
    emit m_up->clicked();
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void roleSelector::on_listButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    // The scroll bar clamps the value: with range 0 to 6 and page 4, two steps down go from 0 to 4
    // and then to 6, where m_down is disabled.
    bar->setValue(bar->value() + (button == m_up ? -bar->pageStep() : bar->pageStep()));
    const bool scrollable = bar->minimum() != bar->maximum();
    m_up->setEnabled(scrollable && bar->value() > bar->minimum());
    m_down->setEnabled(scrollable && bar->value() < bar->maximum());
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void roleSelector::rolelist_itemClicked(QListWidgetItem* item)
{
    hide();
    // The current role and the placeholder row carry no flags, so they report nothing even though
    // the dialog closes.
    if (item && item->flags() != Qt::NoItemFlags)
        emit roleSelected(item->text(), false);
}

void roleSelector::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_up->setEnabled(true);
    m_down->setEnabled(true);
    // Arrow states worked out while hidden may not match the list's shown size, so they are
    // computed again here.
    emit m_up->clicked();
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void roleSelector::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
