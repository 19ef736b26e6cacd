#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// A private X server (Xvfb) for black-box runs of the GUI programs: a free display number, a
// frame buffer file to take screenshots from, ended with the object.
class XvfbRun
{
public:
    XvfbRun() = default;
    ~XvfbRun();
    XvfbRun(const XvfbRun&) = delete;
    XvfbRun& operator=(const XvfbRun&) = delete;

    // False when Xvfb is not installed or does not come up.
    bool Start(const QSize& size = QSize(1280, 1024));
    // ":<n>" once started.
    QString Display() const { return m_display; }
    // The whole screen as it is now; null when it cannot be read.
    QImage Screen() const;
    // Input events as a user makes them: xdotool with these arguments on this display; false
    // when it fails (or is not installed).
    bool Input(const QStringList& xdotoolArguments) const;
    // A click, or a double click, of the first mouse button at the centre of the rectangle.
    bool Click(const QRect& where, int clicks = 1) const;

private:
    QProcess m_process;
    QTemporaryDir m_frameBuffer;
    QString m_display;
};
