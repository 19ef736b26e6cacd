#include "specialspinbox.h"

SpecialSpinBox::SpecialSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
}

void SpecialSpinBox::setValueText(int value, const QString& text)
{
    m_texts.insert(value, text);
    update();
}

QString SpecialSpinBox::textFromValue(int value) const
{
    const auto it = m_texts.constFind(value);
    return it != m_texts.constEnd() ? *it : QSpinBox::textFromValue(value);
}

// The reverse of textFromValue, as Qt asks of a spin box that shows texts: a shown or typed
// special text reads as its value rather than as invalid input.
int SpecialSpinBox::valueFromText(const QString& text) const
{
    for (auto it = m_texts.constBegin(); it != m_texts.constEnd(); ++it) {
        if (it.value() == text)
            return it.key();
    }
    return QSpinBox::valueFromText(text);
}

QValidator::State SpecialSpinBox::validate(QString& text, int& pos) const
{
    for (const QString& special : m_texts) {
        if (special == text)
            return QValidator::Acceptable;
        if (special.startsWith(text))
            return QValidator::Intermediate;
    }
    return QSpinBox::validate(text, pos);
}
