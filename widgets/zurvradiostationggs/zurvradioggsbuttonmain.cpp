/*
 * Draws the designer-mode label on the main sub-button and adds nothing else.
 */
#include "zurvradioggsbuttonmain.h"

ZURVRadioGgsButtonMain::ZURVRadioGgsButtonMain(QWidget *parent)
    : ZURVMainSubButton(parent)
{
}

void ZURVRadioGgsButtonMain::paintMarks(QPainter &painter)
{
    if (designerMode())
        drawDesignerLabel(painter, tr("ZUD"));
}
