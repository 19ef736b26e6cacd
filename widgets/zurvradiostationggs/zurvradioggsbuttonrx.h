#ifndef ZURVRADIOGGSBUTTONRX_H
#define ZURVRADIOGGSBUTTONRX_H

#include "zurvradioggsbuttonbase.h"

// Receive sub-button of the training-intercom station: besides the base marks it shows the
// radio-to-telephone patch, the receive priority and, on a listen-only station in the editor,
// the station's designer label.
class ZURVRADIOSTATIONGGS_EXPORT ZURVRadioGgsButtonRx
    : public ZURVRadioGgsButtonBase
{
    Q_OBJECT
public:
    explicit ZURVRadioGgsButtonRx(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // ZURVRADIOGGSBUTTONRX_H
