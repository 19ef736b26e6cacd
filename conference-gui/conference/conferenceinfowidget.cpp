#include "conference/conferenceinfowidget.h"

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

QString formatMsecDuration(qint64 ms, bool withUnits, bool alwaysMinutes, bool alwaysHours, bool zeroPad,
                           bool allowMilliseconds)
{
    if (ms < 1000 && allowMilliseconds)
        return QStringLiteral("%1%2")
            .arg(ms, zeroPad ? 3 : 0, 10, QLatin1Char('0'))
            .arg(withUnits ? QObject::tr(" мс") : QString());
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 - hours * 60;
    const qint64 seconds = ms / 1000 - (ms / 60000) * 60;
    QString text = QStringLiteral("%1").arg(seconds, minutes > 0 || zeroPad ? 2 : 0, 10, QLatin1Char('0'));
    if (withUnits) {
        if (!alwaysMinutes && minutes == 0) {
            const int tenths = std::min(9, int(std::floor((ms % 1000) / 100.0 + 0.5)));
            if (tenths >= 2)
                text += QLatin1Char('.') + QString::number(tenths);
        }
        text += QObject::tr(" сек");
    }
    if (minutes > 0 || alwaysMinutes)
        text = QStringLiteral("%1%2%3")
                   .arg(minutes, zeroPad ? 2 : 0, 10, QLatin1Char('0'))
                   .arg(withUnits ? QObject::tr(" мин ") : QStringLiteral(":"), text);
    if (ms >= 3600000 || alwaysHours)
        text = QStringLiteral("%1%2%3").arg(hours).arg(withUnits ? QObject::tr(" ч ") : QStringLiteral(":"), text);
    return text;
}

ConferenceInfoWidget::ConferenceInfoWidget(int conferenceId, QWidget* parent)
    : QPushButton(parent)
    , m_conferenceId(conferenceId)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setCheckable(true);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);

    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_timeLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(m_timeLabel, 0, 0, Qt::AlignLeft | Qt::AlignTop);

    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setInterval(1000);
    connect(m_elapsedTimer, &QTimer::timeout, this, &ConferenceInfoWidget::refreshTime);
    m_elapsedTimer->start();

    m_counterLabel = new QLabel(this);
    m_counterLabel->setObjectName(QStringLiteral("counterLabel"));
    m_counterLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_counterLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(m_counterLabel, 0, 1, Qt::AlignRight | Qt::AlignTop);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(2);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(line, 1, 0, 1, 2);

    m_chansTable = new QTableWidget(0, 2, this);
    m_chansTable->setObjectName(QStringLiteral("chansTable"));
    m_chansTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_chansTable->setFocusPolicy(Qt::NoFocus);
    m_chansTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_chansTable->setFrameShape(QFrame::NoFrame);
    m_chansTable->setShowGrid(false);
    m_chansTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chansTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chansTable->horizontalHeader()->hide();
    m_chansTable->horizontalHeader()->setMinimumSectionSize(20);
    m_chansTable->horizontalHeader()->setDefaultSectionSize(20);
    m_chansTable->horizontalHeader()->setStretchLastSection(true);
    m_chansTable->verticalHeader()->hide();
    m_chansTable->verticalHeader()->setMinimumSectionSize(16);
    m_chansTable->verticalHeader()->setDefaultSectionSize(16);
    grid->addWidget(m_chansTable, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);

    // Presses and clicks belong to the button.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

ConferenceInfoWidget::~ConferenceInfoWidget()
{
    delete m_elapsedTimer;
    delete m_timeLabel;
    delete m_counterLabel;
    delete m_chansTable;
}

void ConferenceInfoWidget::refreshTime()
{
    ConferenceManager* conferences = ConferenceManager::instance();
    if (conferences->hasConference(m_conferenceId))
        m_timeLabel->setText(formatMsecDuration(conferences->elapsedMs(m_conferenceId), false, true, false, true, false));
}

void ConferenceInfoWidget::updateStatus()
{
    ConferenceManager* conferences = ConferenceManager::instance();
    int contents = 0;
    if (conferences->hasConference(m_conferenceId)) {
        refreshTime();
        const QList<TerminalChannel*> members = conferences->members(m_conferenceId);
        m_counterLabel->setText(QString::number(members.size()));
        m_chansTable->clearContents();
        m_chansTable->setRowCount(0);
        for (TerminalChannel* member : members) {
            const int row = m_chansTable->rowCount();
            m_chansTable->insertRow(row);
            if (row >= 5) {
                m_chansTable->setItem(row, 0, new QTableWidgetItem(QString()));
                m_chansTable->setItem(row, 1, new QTableWidgetItem(QStringLiteral("....")));
                break;
            }
            const bool radio = member->kind == 1 || member->kind == 6 || member->kind == 7;
            m_chansTable->setItem(row, 0,
                                  new QTableWidgetItem(QIcon(QStringLiteral(":/images/call/%1.png")
                                                                 .arg(radio ? QStringLiteral("radio")
                                                                            : QStringLiteral("answered"))),
                                                       QString()));
            m_chansTable->setItem(row, 1, new QTableWidgetItem(member->title(true, false).simplified()));
        }
        if (m_chansTable->rowCount() > 0)
            contents = m_chansTable->rowCount() * m_chansTable->rowHeight(0);
    }
    resize(width(), contents + m_timeLabel->frameGeometry().height() + 16);
}
