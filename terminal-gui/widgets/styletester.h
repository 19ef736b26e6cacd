#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class StyleTester;
}

// Tool window for working on the GUI's look while it runs: edits the application's style
// sheet, applies it, and finds and marks text in it.
class StyleTester : public QDialog
{
    Q_OBJECT
public:
    explicit StyleTester(QWidget* parent = nullptr);
    ~StyleTester() override;

private slots:
    void applyStyleSheet();
    void on_btFind_clicked();
    void on_btFindNext_clicked();
    void on_btApply_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::StyleTester> ui;
};
