#ifndef BUTTONCONFIG_H
#define BUTTONCONFIG_H

#include "zurvbutton_global.h"

#include <QDialog>

class Ui_ButtonConfig;

// Parameters dialog frame of the call and alarm button: two empty pages with OK and Cancel,
// for an editor to fill with the button's settings.
class ZURVBUTTON_EXPORT ButtonConfig : public QDialog
{
    Q_OBJECT
public:
    explicit ButtonConfig(QWidget *parent = nullptr);
    ~ButtonConfig() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui_ButtonConfig *ui;
};

#endif // BUTTONCONFIG_H
