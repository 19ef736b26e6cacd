#include "eventlogpanel.h"

#include "appstate.h"
#include "mainwindowform.h"
#include "textformat.h"

#include <QDateTime>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

EventLogPanel::EventLogPanel(Ui_MainWindow* ui, QTimer* refreshTimer)
    : m_ui(ui)
    , m_refreshTimer(refreshTimer)
{
}

QToolButton* EventLogPanel::counterButton(int severity) const
{
    switch (severity) {
    case 0: return m_ui->btEventCountEmergency;
    case 1: return m_ui->btEventCountError;
    case 2: return m_ui->btEventCountAlarm;
    case 3: return m_ui->btEventCountWarning;
    case 4:
    case 6: return m_ui->btEventCountInfo;
    case 5: return m_ui->btEventCountOk;
    default: return nullptr;
    }
}

QColor EventLogPanel::severityBackground(int severity)
{
    switch (severity) {
    case 0: return QColor(Qt::red).lighter(170);
    case 1: return QColor(Qt::red).lighter(190);
    case 2: return QColor(255, 128, 64).lighter(190);
    case 3: return QColor(Qt::yellow).lighter(190);
    default: return QPalette().color(QPalette::Base);
    }
}

int EventLogPanel::playerVolume(int sliderValue)
{
    // QAudio::convertVolume from the logarithmic to the linear scale; the library is not linked
    // into the program yet (the tests compare with it).
    const qreal volume = qMax(qreal(0), sliderValue / qreal(100));
    const qreal linear = volume > 0.99 ? qreal(1) : -qLn(1 - volume) / qreal(4.60517018599);
    return qRound(100 * linear);
}

void EventLogPanel::initCounters()
{
    for (int severity : {0, 1, 2, 3, 4, 5}) {
        QToolButton* button = counterButton(severity);
        button->setChecked(true);
        button->setProperty("eventcnt", true);
    }
}

void EventLogPanel::resetCounters()
{
    for (int severity : {0, 1, 2, 3, 4, 5})
        counterButton(severity)->setText(QStringLiteral("0"));
}

EventLogPanel::Line EventLogPanel::addLine(const QString& text, int severity, quint8 usage, qulonglong logId)
{
    Line line;
    line.text = QStringLiteral("%1   %2").arg(appLocale.toString(QDateTime::currentDateTime(),
                                                                 QStringLiteral("ddd, dd.MM.yyyy hh:mm:ss")),
                                             text.simplified());
    QToolButton* counter = counterButton(severity);
    line.listed = !counter || counter->isChecked();
    if (line.listed) {
        QListWidget* list = m_ui->messageLog;
        if (list->count() > 99) {
            list->setUpdatesEnabled(false);
            while (list->count() > 69)
                delete list->takeItem(0);
            list->setUpdatesEnabled(true);
        }
        const QString iconName = severityIconName(severity, usage);
        const QIcon icon = iconName.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/images/log/%1.png").arg(iconName));
        auto* item = new QListWidgetItem(icon, line.text);
        item->setData(Qt::UserRole, iconName);  // which icon, also when its image is missing
        item->setForeground(QBrush(Qt::black, Qt::SolidPattern));
        item->setBackground(QBrush(severityBackground(severity), Qt::SolidPattern));
        list->addItem(item);
        if (logId != NoLogId) {
            m_ui->btLastEvent->setText(line.text);
            m_ui->btLastEvent->setIcon(icon);
        }
    }
    if (counter)
        counter->setText(QString::number(counter->text().toInt() + 1));
    if (m_refreshTimer)
        m_refreshTimer->start();
    return line;
}
