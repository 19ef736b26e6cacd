/*
 * Sets the radioTX property and leaves the painting to the base class.
 */
#include "zurvradioggsbuttontx.h"

ZURVRadioGgsButtonTx::ZURVRadioGgsButtonTx(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent)
{
    setProperty("radioTX", true);
}

void ZURVRadioGgsButtonTx::paintEvent(QPaintEvent *event)
{
    ZURVRadioGgsButtonBase::paintEvent(event);
}
