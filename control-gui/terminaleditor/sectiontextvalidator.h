#pragma once

#include <QStringList>
#include <QValidator>

// Refuses typed text holding a separator of the configuration section that stores it (or the end
// of the comment that wraps the sections), so a stored value cannot split into other entries.
class SectionTextValidator : public QValidator
{
    Q_OBJECT

public:
    SectionTextValidator(const QStringList& forbidden, QObject* parent);

    State validate(QString& input, int& pos) const override;
    bool isAllowed(const QString& text) const;
    const QStringList& forbiddenTexts() const { return forbidden; }

private:
    QStringList forbidden;
};
