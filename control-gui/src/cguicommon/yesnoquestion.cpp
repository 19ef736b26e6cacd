#include "yesnoquestion.h"

#include <QMessageBox>
#include <QPushButton>

bool askYesNoQuestion(QWidget* parent, const QString& title, const QString& text, const QString& yesText,
                      const QString& noText)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    // Action buttons keep the order they were added in, whatever the desktop's layout.
    QPushButton* yes = box.addButton(yesText, QMessageBox::ActionRole);
    QPushButton* no = box.addButton(noText, QMessageBox::ActionRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}
