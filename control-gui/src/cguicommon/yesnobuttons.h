#pragma once

class QMessageBox;
class QPushButton;
class QString;

// Adds the yes then the no button ("Да", "Нет", translated by the caller) to a question box in
// that order on every desktop: with the yes and no roles the platform's button order would put
// "Нет" first on some (GNOME). The no button is the default and the escape answer.
struct YesNoButtons
{
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;

    static YesNoButtons Add(QMessageBox& box, const QString& yesText, const QString& noText);
};
