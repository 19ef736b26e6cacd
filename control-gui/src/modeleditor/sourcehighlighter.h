#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

// Colours monitoring logic scripts (and the time stamps and SIP addresses of log lines).
// Owned by the document it colours.
class SourceHighlighter : public QSyntaxHighlighter
{
public:
    explicit SourceHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct HighlightRule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    QVector<HighlightRule> rules;
    QRegularExpression commentStart;
    QRegularExpression commentEnd;
    QTextCharFormat blockCommentFormat;
};
