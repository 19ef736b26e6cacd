#include "zurvradioed137buttonmain.h"

ZURVRadioEd137ButtonMain::ZURVRadioEd137ButtonMain(QWidget *parent)
    : ZURVMainSubButton(parent)
{
}

void ZURVRadioEd137ButtonMain::paintMarks(QPainter &painter)
{
    // Tells the editor's user which kind of station this is; it does not move when pressed.
    if (designerMode())
        ZURV::drawDesignerLabel(painter, font(), size(), tr("ED-137"), true);
}
