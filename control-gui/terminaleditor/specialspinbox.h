#pragma once

#include <QMap>
#include <QSpinBox>

// A spin box that shows a registered text in place of particular values.
class SpecialSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit SpecialSpinBox(QWidget* parent = nullptr);

    void setValueText(int value, const QString& text);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    QMap<int, QString> m_texts;
};
