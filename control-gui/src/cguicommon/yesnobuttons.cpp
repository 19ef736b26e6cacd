#include "yesnobuttons.h"

#include <QMessageBox>
#include <QPushButton>

YesNoButtons YesNoButtons::Add(QMessageBox& box, const QString& yesText, const QString& noText)
{
    // Action buttons keep the order they were added in, whatever the desktop's layout.
    YesNoButtons buttons;
    buttons.yes = box.addButton(yesText, QMessageBox::ActionRole);
    buttons.no = box.addButton(noText, QMessageBox::ActionRole);
    box.setDefaultButton(buttons.no);
    box.setEscapeButton(buttons.no);
    return buttons;
}
