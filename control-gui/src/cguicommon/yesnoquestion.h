#pragma once

class QString;
class QWidget;

// Asks a question with the yes then the no button ("Да", "Нет", translated by the caller), in
// that order on every desktop: with the yes and no roles the platform's button order would put
// "Нет" first on some (GNOME). The no button is the default and the escape answer. True for yes.
bool askYesNoQuestion(QWidget* parent, const QString& title, const QString& text, const QString& yesText,
                      const QString& noText);
