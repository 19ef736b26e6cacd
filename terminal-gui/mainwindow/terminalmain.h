#pragma once

#include <QMainWindow>

class AboutDialog;

// The terminal GUI's main window. For now it holds what start-up needs: the screen number,
// the branding switch, the about dialog and the slots for a second start and for inactivity.
class TerminalMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TerminalMain(QWidget* parent = nullptr);
    ~TerminalMain() override;

    // "Debug/ScreenNum" of the settings file: the screen start-up places the window on.
    int screenNumber() const { return m_screenNum; }
    AboutDialog* aboutDialog() const { return m_about; }

public slots:
    // Message of a second start: "--closeall" or "-ca" closes the window, other texts are ignored.
    void singleappmessage(QString message);
    // Operator inactivity reported by the idle detector.
    void userIdle();

signals:
    void idle();

private:
    int m_screenNum = 0;
    AboutDialog* m_about = nullptr;
};
