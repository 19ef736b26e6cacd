/*
 * Declares a log window whose state is split between its form and a few fields: appendLogLine()
 * feeds it, the setters drive the form's widgets, and the two signals tell an owner about moves,
 * changes and closing.
 */
#pragma once

#include <QMainWindow>

class LogHighlighter;
class QLabel;
class QListWidgetItem;
class QTimer;
namespace Ui {
class LogWindow;
}

// The on-screen log: the GUI's log lines with their arrival time, filtered by a
// case-insensitive regular expression, pausable, limited to the last 150 lines.
class LogWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 150;
    // Quiet time after the last line before the filtered count is shown again.
    static constexpr int StatusDelayMs = 300;

    explicit LogWindow(QWidget* parent = nullptr);
    ~LogWindow() override;

    void appendLogLine(const QString& line);
    QString filterText() const;
    void setFilterText(const QString& text);
    bool isPaused() const;
    void setPaused(bool paused);
    int filteredCount() const { return filtered; }
    Ui::LogWindow* form() const { return ui; }

signals:
    void windowMoved();
    void closed();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_lbLog_itemDoubleClicked(QListWidgetItem* item);
    void updateStatus();
    void on_btFilterClear_clicked();
    void on_btLogClear_clicked();
    void on_btLogPause_toggled(bool checked);
    void on_btToBottom_clicked();
    void on_edFilter_currentTextChanged(const QString& text);

private:
    // Owned and deleted by the destructor, so what form() returns is valid only as long as the
    // window.
    Ui::LogWindow* ui;
    LogHighlighter* highlighter;
    // Lines rejected by the filter since the last clear.
    int filtered = 0;
    QTimer* statusTimer;
    QLabel* statusLabel;
};
