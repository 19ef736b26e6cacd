#ifndef MODALANSWER_H
#define MODALANSWER_H

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the next modal dialog or popup menu that opens while this object lives: polls from
// inside the dialog's own event loop and hands the window to the handler once.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget *)> handler)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, handler]() {
            QWidget *window = QApplication::activePopupWidget();
            if (!window)
                window = QApplication::activeModalWidget();
            if (!window || !window->isVisible())
                return;
            m_timer.stop();
            m_answered = true;
            handler(window);
        });
        m_timer.start();
    }

    bool answered() const { return m_answered; }

private:
    QTimer m_timer;
    bool m_answered = false;
};

#endif // MODALANSWER_H
