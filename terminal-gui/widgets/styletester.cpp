/*
 * Loads the application's style sheet into an editor, writes the edited text back to the whole
 * application, and searches it. A full search replaces the marks, while a stepwise search adds one
 * mark to those present.
 */
#include "widgets/styletester.h"

#include <QApplication>
#include <QTextDocument>

#include "ui_styletester.h"

namespace {

QTextEdit::ExtraSelection markOf(const QTextCursor& hit)
{
    QTextEdit::ExtraSelection mark;
    mark.cursor = hit;
    mark.format.setBackground(QColor(Qt::red).darker(150));
    mark.format.setForeground(Qt::white);
    return mark;
}

} // namespace

StyleTester::StyleTester(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::StyleTester>())
{
    ui->setupUi(this);
    setWindowTitle(tr("Style Tester"));
    // Both directions share one slot, which tells them apart by the sender's object name.
    connect(ui->btFindPrev, &QPushButton::clicked, this, &StyleTester::on_btFindNext_clicked);
    ui->edStyle->setPlainText(qApp->styleSheet());
}

StyleTester::~StyleTester() = default;

void StyleTester::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void StyleTester::on_btApply_clicked()
{
    applyStyleSheet();
}

void StyleTester::applyStyleSheet()
{
    ui->btApply->setEnabled(false);
    // Lets the disabled button repaint before the new sheet keeps the event loop busy.
    QApplication::processEvents();
    qApp->setStyleSheet(ui->edStyle->toPlainText());
    ui->btApply->setEnabled(true);
}

void StyleTester::on_btFind_clicked()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = ui->edFind->currentText();
    if (!text.isEmpty()) {
        // Each hit moves the cursor on, and find does not wrap, so starting at the top collects
        // every hit and then ends.
        ui->edStyle->moveCursor(QTextCursor::Start);
        while (ui->edStyle->find(text))
            marks << markOf(ui->edStyle->textCursor());
    }
    // Empty search text leaves the list empty, which clears the old marks.
    ui->edStyle->setExtraSelections(marks);
    ui->edStyle->setFocus();
}

void StyleTester::on_btFindNext_clicked()
{
    const QString text = ui->edFind->currentText();
    if (text.isEmpty())
        return;
    const bool backwards = sender() && sender()->objectName().contains(QLatin1String("Prev"));
    if (!ui->edStyle->find(text, backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags()))
        return;
    // setExtraSelections replaces the whole list, so the earlier marks are fetched first.
    QList<QTextEdit::ExtraSelection> marks = ui->edStyle->extraSelections();
    marks << markOf(ui->edStyle->textCursor());
    ui->edStyle->setExtraSelections(marks);
    ui->edStyle->setFocus();
}
