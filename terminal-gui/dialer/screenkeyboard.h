#pragma once

#include <QDialog>

class FlowLayout;

// Letter and digit keys for filtering the phone book on a touch screen; hides when it loses focus.
class ScreenKeyboard : public QDialog
{
    Q_OBJECT
public:
    explicit ScreenKeyboard(QWidget* parent = nullptr);
    void addKey(const QString& text, const QString& letter);
    // Hidden no more than 150 ms ago, so that the owner's button toggles instead of reopening.
    bool wasHiddenRecently() const;

signals:
    void windowMoved();
    void letterButtonClicked(QString data);

private slots:
    void on_letterButtonClicked();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    qint64 m_hiddenAt = 0;
    int m_pendingKeys = 0;
    FlowLayout* m_layout;
};
