/*
 * Shows log lines in a text view, each stamped on arrival. appendLogLine() is the way in: a paused
 * window drops the line, a non-empty filter is tried as a regular expression, and a line that
 * fails is only counted. Text that passes goes to a document with a limited number of blocks, and
 * the label with the filtered count follows through the single-shot statusTimer. Filter and pause
 * state live in the form's widgets, where both the user and setFilterText() or setPaused() change
 * them. Moves, resizes and changes of filter or pause are reported through windowMoved().
 */
#include "dialogs/logwindow.h"
#include "ui_logwindow.h"

#include "core/terminalstartup.h"
#include "gui/loghighlighter.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Entries act as regular expressions once chosen, so reserv|passive finds lines with either word.
const char* const filterPresets[] = {
    "DBG", "CMD:", "CMD: SA", "CMD: STATS", "MUX", "STATS", "GUI", "CONF:", "CONFIG:", "DTMF", "HOLD",
    "HOLD_INFO", "BSS", "P+T", "P<>T", "P1AddressStatus", "P1SessionInfo", "P1SessionStatus",
    "P1NetworkStatus", "P1Error", "PLAYER_INFO", "RADIO_FLAGS", "RADIO_INFO", "RADIO_QUALITY", "BUTTON_",
    "_STATUS", "_SET_INFO", "SELCAL", "SYS_MSG", "STANDBY", "STANDBY_INFO", "reserve", "alarm", "OUTALARM_",
    "INALARM_", "eavesdrop", "incoming", "INCOMING CALL", "intrusion", "reserv|passive", "VAD", "ECHO",
    "REFER", "SIMCAL",
};

const char* const styleSheetText =
    "QScrollBar:vertical { width: 30px; }"
    "#edFilter { font-family: Arial; font-size: 20px; }"
    "#edFilter QAbstractItemView::item { outline: none; min-height: 2.2em; }"
    "#edFilter QAbstractItemView::item:selected { color: black; }"
    "#edFilter::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 40px;"
    " border-left: 1px solid darkgray; border-top-right-radius: 3px; border-bottom-right-radius: 3px; }"
    "#edFilter::down-arrow { image: url(:/images/volume_switch.png); }"
    "#edFilter::down-arrow:on { top: 1px; left: 1px; }"
    "#edFilter QScrollBar:vertical { width: 40px; }";

} // namespace

LogWindow::LogWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::LogWindow)
{
    initTerminalResources();
    ui->setupUi(this);
    setStyleSheet(QString::fromLatin1(styleSheetText));
    ui->edFilter->setItemDelegate(new QStyledItemDelegate(this));
    ui->edFilter->setCurrentIndex(-1);
    // The form's list view is hidden at once and deleted when the event loop runs. Its pointer is
    // nulled here, so nothing may use ui->lbLog after this.
    ui->lbLog->hide();
    ui->lbLog->deleteLater();
    ui->lbLog = nullptr;
    ui->edLog->document()->setMaximumBlockCount(MaxLines);
    highlighter = new LogHighlighter(ui->edLog->document());
    statusTimer = new QTimer(this);
    statusTimer->setSingleShot(true);
    statusTimer->setInterval(StatusDelayMs);
    connect(statusTimer, &QTimer::timeout, this, &LogWindow::updateStatus);
    statusLabel = new QLabel(this);
    ui->statusBar->addPermanentWidget(statusLabel);
    // setupUi() has already connected the slots by name; blocking the combo box keeps the filling
    // below from emitting windowMoved().
    const QSignalBlocker block(ui->edFilter);
    for (const char* preset : filterPresets)
        ui->edFilter->addItem(QString::fromLatin1(preset));
    // The first addItem() on an empty box selects that entry, which would start the window with
    // DBG as its filter.
    ui->edFilter->setCurrentIndex(-1);
    ui->edFilter->setEditText(QString());
    // Wide fonts would elide the tool buttons' texts at the form's width: start wide enough.
    resize(qMax(width(), sizeHint().width()), height());
}

LogWindow::~LogWindow()
{
    delete ui;
}

void LogWindow::appendLogLine(const QString& line)
{
    if (isPaused())
        return;
    const QString filter = ui->edFilter->currentText();
    if (!filter.isEmpty()) {
        // An invalid expression matches nothing: every line counts as filtered until it is fixed.
        const QRegularExpression re(filter, QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DontCaptureOption);
        if (!re.isValid() || !re.match(line).hasMatch()) {
            ++filtered;
            // start() begins the 300 ms wait anew, so a burst of lines costs one label update
            // after it ends, not one per line.
            statusTimer->start();
            return;
        }
    }
    ui->edLog->setUpdatesEnabled(false);
    QScrollBar* bar = ui->edLog->verticalScrollBar();
    // Read before the append, which can move the maximum; someone who has scrolled up is not
    // pulled to the end.
    const bool atEnd = bar->value() == bar->maximum();
    ui->edLog->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz"))
                               + QLatin1Char(' ') + line);
    if (atEnd)
        bar->setValue(bar->maximum());
    ui->edLog->setUpdatesEnabled(true);
    statusTimer->start();
}

QString LogWindow::filterText() const
{
    return ui->edFilter->currentText();
}

void LogWindow::setFilterText(const QString& text)
{
    // Choosing no entry empties the edit line, so this has to come before the text is set.
    ui->edFilter->setCurrentIndex(-1);
    ui->edFilter->setEditText(text);
}

bool LogWindow::isPaused() const
{
    return ui->btLogPause->isChecked();
}

void LogWindow::setPaused(bool paused)
{
    // Goes through the button, so on_btLogPause_toggled() updates the icon as for a click.
    ui->btLogPause->setChecked(paused);
}

void LogWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    emit windowMoved();
}

void LogWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    emit windowMoved();
}

void LogWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    emit closed();
}

void LogWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
}

void LogWindow::on_lbLog_itemDoubleClicked(QListWidgetItem*)
{
    on_btLogClear_clicked();
}

void LogWindow::updateStatus()
{
    statusLabel->setText(tr("Событий отфильтровано %1  ").arg(filtered));
}

void LogWindow::on_btFilterClear_clicked()
{
    ui->edFilter->setEditText(QString());
    emit windowMoved();
}

void LogWindow::on_btLogClear_clicked()
{
    ui->edLog->clear();
    filtered = 0;
    updateStatus();
}

void LogWindow::on_btLogPause_toggled(bool checked)
{
    ui->btLogPause->setIcon(QIcon(QStringLiteral(":/images/log/pause%1.png").arg(checked ? QString() : QStringLiteral("_off"))));
    emit windowMoved();
}

void LogWindow::on_btToBottom_clicked()
{
    QScrollBar* bar = ui->edLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LogWindow::on_edFilter_currentTextChanged(const QString&)
{
    emit windowMoved();
}
