#ifndef ZURVRADIOGGSBUTTONTX_H
#define ZURVRADIOGGSBUTTONTX_H

#include "zurvradioggsbuttonbase.h"

// Transmit sub-button of the training-intercom station: the base painting alone; a click is
// reported as the push button's own clicked() (no hold-to-activate here).
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonTx
    : public ZURVRadioGgsButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioGgsButtonTx(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // ZURVRADIOGGSBUTTONTX_H
