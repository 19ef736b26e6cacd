/*
 * Shows the paths of a channel's alarm in a paged list, with the call state and times of each.
 * setChannel rebuilds the rows when the channel changes, then applyStates matches the channel's
 * call statuses to them by address. Rows carry their path and status as item data, and the
 * delegate reads these to draw names, colours and time columns. A row without a status shows just
 * its name.
 */
#include "alarms/alarmerincoming.h"

#include <QDateTime>
#include <QGridLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "channel/terminalchannel.h"
#include "core/dialoghelpers.h"
#include "manager/terminalchannelmanager.h"
#include "saoalarmlist.h"

namespace {

// Drops the four characters of the scheme in any letter case, so "SIP:100" and "100" compare as
// equal in sameAddress.
QString withoutSip(const QString& address)
{
    return address.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ? address.mid(4) : address;
}

} // namespace

// Appends the whole seconds since the earlier event: 2500 ms gives "(2)".
QString AlarmCallItemDelegate::timeText(qint64 time, qint64 since)
{
    QString text = QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    qint64 d = time - since;
    // A gap of about 12 days or more is taken as no gap. This covers an unset start of 0, which
    // would otherwise print the seconds since 1970.
    if (!(d < 0x3fffffff))
        d = 0;
    if (d > 0)
        text += QStringLiteral(" (%1)").arg(d / 1000);
    return text;
}

// The fixed height leaves room for the name at the top and the small time line at the bottom,
// which paint aligns to opposite edges.
QSize AlarmCallItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 46);
}

// Draws in two passes, the name in the state's colour and then the times in a smaller font. Each
// pass restores the painter, because the view goes on to use it for other rows.
void AlarmCallItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant pathValue = index.data(alarmerIncoming::PathRole);
    if (!pathValue.isValid())
        return;
    const SaoAlarmPath path = pathValue.value<SaoAlarmPath>();
    const QRect r = option.rect;
    const QRect nameRect(QPoint(r.left() + 4, r.top()), r.bottomRight());
    const QVariant statusValue = index.data(alarmerIncoming::StatusRole);
    if (!statusValue.isValid()) {
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignTop, path.pathName);
        return;
    }
    const auto status = statusValue.value<ZURVButton::SaoAlarmCallStatus>();
    // Values without a case keep gray and, like 1, get no time line.
    const int value = int(status.status);
    QColor colour(Qt::gray);
    switch (value) {
    case 1: colour = Qt::black; break;
    case 2: colour = Qt::red; break;
    case 3: colour = Qt::darkGreen; break;
    case 5: colour = Qt::darkGray; break;
    default: break;
    }
    painter->save();
    painter->setPen(colour);
    if (value == 5) {
        QFont font = option.font;
        font.setStrikeOut(true);
        painter->setFont(font);
    }
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignTop, path.pathName.simplified());
    painter->restore();
    if (value != 2 && value != 3 && value != 5)
        return;
    painter->save();
    painter->setPen(colour);
    QFont small = option.font;
    // pixelSize() is -1 for a font set in points, so the unit in use is the one scaled. A 20 pixel
    // font becomes 11, and the lower bound of 1 keeps the size valid.
    if (small.pixelSize() > 0)
        small.setPixelSize(std::max(1, int(small.pixelSize() / 1.8)));
    else
        small.setPointSize(std::max(1, int(small.pointSizeF() / 1.8)));
    small.setStyle(QFont::StyleNormal);
    small.setWeight(50);
    small.setStrikeOut(false);
    small.setUnderline(false);
    const QString confirmed = value == 3 ? timeText(status.confirmedTime, status.answeredTime) : QString();
    // Must run before setFont and before the column offset is taken, since it may shrink the font
    // that both times share.
    if (value == 3)
        fitTimeColumns(small, r.width(), confirmed);
    painter->setFont(small);
    const QRect lineRect(QPoint(r.left() + 4, r.top()), QPoint(r.right(), r.bottom() - 2));
    // For value 5 the time is optional; an answeredTime of 0 would print as a date in 1970.
    if (value != 5 || status.answeredTime > 0)
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignBottom, timeText(status.answeredTime, status.createdTime));
    if (value == 3) {
        const QRect second(QPoint(r.left() + secondColumnOffset(small), r.top()), QPoint(r.right(), r.bottom() - 2));
        painter->drawText(second, Qt::AlignLeft | Qt::AlignBottom, confirmed);
    }
    painter->restore();
}

// Measures a full-length sample with three-digit seconds plus a gap, so the second column starts
// at the same place in rows with the same font.
int AlarmCallItemDelegate::secondColumnOffset(const QFont& font)
{
    const QRect sample = QFontMetrics(font).boundingRect(QStringLiteral("88.88.8888 88:88:88 (888)"));
    return sample.right() - sample.left() + 15;
}

void AlarmCallItemDelegate::fitTimeColumns(QFont& font, int width, const QString& confirmed)
{
    // Both time columns stay whole in a narrow row: the font shrinks rather than clip the second.
    const auto fits = [&] {
        return secondColumnOffset(font) + QFontMetrics(font).horizontalAdvance(confirmed) + 2 <= width;
    };
    // Ends even when the row is too narrow: a pixel font stops at 6 and a point font at 5, and the
    // text is then drawn as it is.
    while (!fits()) {
        if (font.pixelSize() > 6)
            font.setPixelSize(font.pixelSize() - 1);
        else if (font.pixelSize() <= 0 && font.pointSize() > 5)
            font.setPointSize(font.pointSize() - 1);
        else
            break;
    }
}

alarmerIncoming::alarmerIncoming(TerminalChannelManager* manager, SaoAlarmList* alarms, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_alarms(alarms)
{
    qRegisterMetaType<SaoAlarmPath>("SaoAlarmPath");
    qRegisterMetaType<ZURVButton::SaoAlarmCallStatus>("SaoAlarmCallStatus");
    setObjectName(QStringLiteral("alarmerIncoming"));
    resize(400, 606);
    setMinimumSize(400, 420);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    m_list = new QListWidget(this);
    setupPagedList(m_list, QStringLiteral("listCalls"));
    m_up = listArrowButton(this, QStringLiteral("btHistoryUp"), true);
    m_down = listArrowButton(this, QStringLiteral("btHistoryDn"), false);
    for (QPushButton* b : {m_up, m_down}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setMaximumSize(52, 302);
    }
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("btClose"));
    m_close->setFixedSize(52, 52);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAccessibleName(tr("Закрыть окно"));
    grid->addWidget(m_list, 0, 0, 3, 1);
    grid->addWidget(m_up, 0, 1);
    grid->addWidget(m_down, 1, 1);
    grid->addWidget(m_close, 2, 1);
    connect(m_close, &QPushButton::clicked, this, &alarmerIncoming::on_btClose_clicked);
    // Keeps the default title, which rebuild restores before it looks for an alarm.
    setProperty("wt", tr("Аварийное Оповещение - журнал подтверждений"));
    setWindowTitle(property("wt").toString());
    // The view does not take ownership of a delegate, so the dialog is made its parent.
    m_list->setItemDelegate(new AlarmCallItemDelegate(this));
    connect(m_up, &QPushButton::clicked, this, &alarmerIncoming::on_listButtonClicked);
    connect(m_down, &QPushButton::clicked, this, &alarmerIncoming::on_listButtonClicked);
    // Freezes the size set above, which makes the smaller minimum height ineffective.
    setFixedSize(size());
    m_list->clear();
}

bool alarmerIncoming::sameAddress(const QString& a, const QString& b)
{
    return withoutSip(a).compare(withoutSip(b), Qt::CaseInsensitive) == 0;
}

// The same channel again only refreshes the states; the rows are kept, so the scroll position is
// not lost. A null channel empties the list.
void alarmerIncoming::setChannel(TerminalChannel* channel)
{
    if (channel != m_channel) {
        m_channel = channel;
        rebuild();
    }
    applyStates();
}

void alarmerIncoming::rebuild()
{
    emit logMsg(QStringLiteral("ALARMER_IN: Updating data..."));
    emit logMsg(QStringLiteral("ALARMER_IN: Clearing old data..."));
    // Reset first, so a channel without an alarm does not keep the title of the previous one.
    setWindowTitle(property("wt").toString());
    m_list->clear();
    emit logMsg(QStringLiteral("ALARMER_IN: Clearing old data done"));
    if (!m_channel)
        return;
    const SaoAlarm* alarm = m_alarms ? m_alarms->alarm(m_channel->alarmId()) : nullptr;
    if (alarm) {
        setWindowTitle(tr("Аварийное Оповещение - %1").arg(alarm->alarmName));
        const QStringList excluded = m_channel->alarmPathsExclusions();
        for (const SaoAlarmPath& path : alarm->paths) {
            // Exclusions are held as text, hence the conversion of the numeric id.
            if (excluded.contains(QString::number(path.pathId)))
                continue;
            auto* item = new QListWidgetItem(m_list);
            // Enabled but not selectable, so a row looks normal and cannot be highlighted.
            item->setFlags(Qt::ItemIsEnabled);
            item->setData(PathRole, QVariant::fromValue(path));
        }
    }
    // Reached both when no alarm is found and when the exclusions removed all its paths; two
    // disabled rows then carry the message.
    if (m_list->count() == 0) {
        for (const QString& name : {tr("СПИСОК ПУСТ"), tr("ПРОВЕРЬТЕ НАСТРОЙКИ")}) {
            SaoAlarmPath placeholder;
            placeholder.pathName = name;
            auto* item = new QListWidgetItem(m_list);
            item->setFlags(Qt::NoItemFlags);
            item->setData(PathRole, QVariant::fromValue(placeholder));
        }
    }
    emit logMsg(QStringLiteral("ALARMER_IN: Initialization..."));
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setData(StatusRole, QVariant());
    emit logMsg(QStringLiteral("ALARMER_IN: Initialization done"));
    emit logMsg(QStringLiteral("ALARMER_IN: Updating data done"));
}

// Each status goes to the first row with a matching address, so of two paths sharing an address
// only the first shows it. Rows that no status matches keep what they had.
void alarmerIncoming::applyStates()
{
    if (!m_channel)
        return;
    const QHash<QString, ZURVButton::SaoAlarmCallStatus> statuses = m_channel->alarmCallStatuses();
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        for (int i = 0; i < m_list->count(); ++i) {
            QListWidgetItem* item = m_list->item(i);
            if (sameAddress(item->data(PathRole).value<SaoAlarmPath>().address, it.key())) {
                item->setData(StatusRole, QVariant::fromValue(it.value()));
                break;
            }
        }
    }
    m_list->viewport()->update();
}

void alarmerIncoming::on_listButtonClicked()
{
    // Both arrows are connected to this slot, so the sender tells the direction.
    pageList(m_list, m_up, m_down, sender() == m_up);
}

void alarmerIncoming::on_btClose_clicked()
{
    reportDialogAction(m_manager, 162, windowTitle(), m_close->accessibleName());
    // Hides the dialog without destroying it, so its rows are still there when it is shown again.
    hide();
}

void alarmerIncoming::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Both arrows start enabled at each show, whatever state earlier paging left them in.
    m_up->setEnabled(true);
    m_down->setEnabled(true);
}

void alarmerIncoming::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
