#include "dialer/interceptlist.h"

#include "core/p1/terminalp1processor.h"
#include "dialer/dialoghelpers.h"
#include "manager/terminalchannelmanager.h"

#include <QDateTime>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString withoutSipScheme(const QString& address)
{
    return address.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ? address.mid(4) : address;
}

QPushButton* scrollButton(QWidget* parent, const char* name, const char* icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setIconSize(QSize(48, 48));
    b->setMaximumSize(52, 302);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(200);
    b->setAutoDefault(false);
    return b;
}

} // namespace

interceptList::interceptList(TerminalChannelManager* manager, QWidget* parent) : QDialog(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("interceptList"));
    resize(450, 300);
    setMaximumSize(450, 300);
    setWindowTitle(tr("Перехват вызова"));
    setStyleSheet(QStringLiteral(
        "QLabel { font: 16px \"Sans-Serif\"; }\n"
        "QTreeWidget { font: bold 18px \"Courier New\"; }\n"
        "QTreeWidget::item { outline: none; border-bottom: 1px solid #2c628b; min-height: 2.9em; }\n"
        "QTreeWidget::item:selected { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 #e5f4fc, stop:1 #a2d8f4); }\n"
        "QPushButton { font: bold 28px \"Courier New\"; min-width: 40px; max-width: 60px; min-height: 40px; "
        "max-height: 40px; }\n"
        "QPushButton#btHistoryUp, QPushButton#btHistoryDn { min-width: 50px; max-width: 50px; min-height: 50px; "
        "max-height: 300px; }\n"
        "QPushButton#btClose { font: normal 16px \"Sans-Serif\"; min-width: 40px; max-width: 700px; }\n"));

    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(2);
    vertical->setContentsMargins(2, 2, 2, 2);

    m_emptyNotice = new QWidget(this);
    m_emptyNotice->setObjectName(QStringLiteral("pEmptyNotice"));
    m_emptyNotice->setMinimumHeight(40);
    m_emptyNotice->setStyleSheet(QStringLiteral(
        "#pEmptyNotice { background: rgba(255, 0, 0, 6); border: 1px solid red; border-radius: 1px; }"));
    auto* noticeLayout = new QHBoxLayout(m_emptyNotice);
    noticeLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    noticeLayout->setSpacing(2);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(m_emptyNotice);
    icon->setObjectName(QStringLiteral("label"));
    icon->setPixmap(QPixmap(QStringLiteral(":/images/dialog-close.png")));
    auto* notice = new QLabel(m_emptyNotice);
    notice->setObjectName(QStringLiteral("label_2"));
    notice->setWordWrap(true);
    notice->setMargin(8);
    notice->setTextInteractionFlags(Qt::NoTextInteraction);
    notice->setText(QStringLiteral("<span style=\"font-size:12pt; color:#000000;\">%1</span>")
                        .arg(tr("Нет вызовов для перехвата")));
    noticeLayout->addWidget(icon);
    noticeLayout->addWidget(notice, 1);
    vertical->addWidget(m_emptyNotice);

    auto* listPanel = new QWidget(this);
    listPanel->setObjectName(QStringLiteral("pRadioList"));
    auto* grid = new QGridLayout(listPanel);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(2);
    grid->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(listPanel);
    m_tree->setObjectName(QStringLiteral("tvChannels"));
    m_tree->setHeaderHidden(true);
    QFont headerFont(QStringLiteral("MS Sans Serif"));
    headerFont.setBold(true);
    m_tree->header()->setFont(headerFont);
    m_tree->header()->setDefaultSectionSize(200);
    m_tree->setRootIsDecorated(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setColumnCount(1);
    m_tree->setProperty("thinscrollbar", true);
    grid->addWidget(m_tree, 0, 0, 2, 1);
    m_up = scrollButton(listPanel, "btHistoryUp", ":/images/dialer/arrow-up-dis.png");
    m_down = scrollButton(listPanel, "btHistoryDn", ":/images/dialer/arrow-down-dis.png");
    grid->addWidget(m_up, 0, 1);
    grid->addWidget(m_down, 1, 1);
    vertical->addWidget(listPanel, 1);

    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("btClose"));
    m_close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    m_close->setIconSize(QSize(24, 24));
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoDefault(false);
    m_close->setAccessibleName(tr("Закрыть окно"));
    vertical->addWidget(m_close);

    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_manager && m_manager->p1)
            m_manager->p1->sendOperatorAction(162, windowTitle(), m_close->accessibleName(), 0, 0,
                                                       quint64(QDateTime::currentMSecsSinceEpoch()));
        hide();
    });
    connect(m_up, &QPushButton::clicked, this, &interceptList::on_listUpDownButtonClicked);
    connect(m_down, &QPushButton::clicked, this, &interceptList::on_listUpDownButtonClicked);
    m_emptyNotice->hide();
    setFixedSize(geometry().size());
    markLastAction(this, true);
}

void interceptList::refresh()
{
    ++m_refreshes;
    if (!isVisible())
        return;
    disconnect(m_tree, &QTreeWidget::currentItemChanged, this, &interceptList::currentItemChanged);
    m_emptyNotice->hide();
    m_tree->clear();
    m_current = nullptr;

    static const QRegularExpression port(QStringLiteral("(\\:\\d{1,5})$"));
    const QHash<QString, QStringList> queues = m_manager->remoteQueues;
    for (auto it = queues.cbegin(); it != queues.cend(); ++it) {
        const QString& position = it.key();
        QString positionName = m_manager->callDisplayName(position, false);
        if (positionName.isEmpty()) {
            positionName = position;
            const QRegularExpressionMatch m = port.match(positionName);
            if (m.hasMatch() && m.captured(1) == QLatin1String(":5060"))
                positionName.chop(5);
            positionName = withoutSipScheme(positionName);
        }
        for (const QString& entry : it.value()) {
            const QStringList parts = TerminalChannelManager::queueEntryParts(entry);
            const QString id = parts.value(0);
            const QString address = parts.value(1);
            QString name = parts.value(2);
            if (name.isEmpty())
                name = m_manager->callDisplayName(address, true);
            if (name.isEmpty())
                name = withoutSipScheme(address);
            auto* item = new QTreeWidgetItem(m_tree);
            item->setText(0, QStringLiteral("%1 < %2").arg(positionName, name));
            QString target = position;
            if (!target.isEmpty() && !target.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
                target.prepend(QLatin1String("sip:"));
            item->setData(0, Qt::UserRole, target);
            item->setData(0, Qt::UserRole + 1, id);
        }
    }
    const int n = m_tree->topLevelItemCount();
    if (n > 0)
        connect(m_tree, &QTreeWidget::currentItemChanged, this, &interceptList::currentItemChanged);
    m_emptyNotice->setVisible(n < 1);
    m_up->setVisible(n > 5);
    m_down->setVisible(n > 5);
    if (n < 1)
        hide();
}

void interceptList::currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    m_current = current;
    if (!current)
        return;
    const QString subject = QStringLiteral("INTERCEPT") + current->data(0, Qt::UserRole + 1).toString();
    const QString address = current->data(0, Qt::UserRole).toString();
    if (TerminalChannel* channel = m_manager->createInterceptChannel(address))
        m_manager->activateChannel(channel, 0, subject);
    markLastAction(this);
    hide();
}

void interceptList::on_listUpDownButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    QScrollBar* bar = m_tree->verticalScrollBar();
    bar->setValue(bar->value() + (button == m_up ? -3 : 3));
    markLastAction(this);
}

void interceptList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refresh();
    markLastAction(this);
}

void interceptList::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
