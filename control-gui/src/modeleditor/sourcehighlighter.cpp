/*
 * Colours a document block by block. The constructor fills an ordered list of patterns and
 * formats, and highlightBlock applies them in that order, a later match repainting an earlier one.
 * Block comments come last, over everything else, and the block state carries an open comment into
 * the next block.
 */
#include "sourcehighlighter.h"

#include <QTextDocument>

namespace {
// A negative weight leaves the font weight unset in the format.
QTextCharFormat charFormat(Qt::GlobalColor colour, int weight = -1)
{
    QTextCharFormat f;
    f.setForeground(colour);
    if (weight >= 0)
        f.setFontWeight(weight);
    return f;
}
} // namespace

SourceHighlighter::SourceHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document), commentStart(QStringLiteral("/\\*")), commentEnd(QStringLiteral("\\*/"))
{
    const QTextCharFormat timeStamp = charFormat(Qt::darkGray, QFont::Light);
    const QTextCharFormat variable = charFormat(Qt::darkMagenta, QFont::Bold);
    const QTextCharFormat sip = charFormat(Qt::darkGreen, QFont::Bold);
    const QTextCharFormat keyword = charFormat(Qt::red, QFont::Bold);
    const QTextCharFormat builtIn = charFormat(Qt::darkBlue, QFont::Bold);
    const QTextCharFormat op = charFormat(Qt::black, QFont::Bold);
    const QTextCharFormat lineComment = charFormat(Qt::darkGray);
    const QTextCharFormat quoted = charFormat(Qt::darkGreen);
    const QTextCharFormat function = charFormat(Qt::blue);
    blockCommentFormat = charFormat(Qt::darkGray);

    // The order of the add calls decides overlaps. Line comments come after the keywords, so a
    // keyword in a comment turns grey; the function rule comes last, so "if(" is painted as a
    // function while "if (" keeps the built-in colour.
    auto add = [this](const QString& pattern, const QTextCharFormat& f) {
        rules.append({QRegularExpression(pattern), f});
    };
    add(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}.\\d{3}\\s"), timeStamp);
    add(QStringLiteral("\\$[A-Za-z0-9_]+"), variable);
    add(QStringLiteral("\\bsip:(?:\\w*@){0,1}[0-9.]+(?::{0,1}\\d*){0,1}"), sip);
    for (const char* word : {"returnINDStatus", "VALUE", "IND", "IN_DATA", "NULL"})
        add(QString::fromLatin1(word), keyword);
    for (const char* word : {"isset", "is_numeric", "explode", "if", "else", "switch", "case", "break"})
        add(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)), builtIn);
    // "||" as a pattern is an empty alternation that matches nothing visible; the operator is meant.
    for (const char* pattern : {">", "<", "=", "\\+", "\\-", "\\*", "\\|\\|"})
        add(QString::fromLatin1(pattern), op);
    add(QStringLiteral("//[^\n]*"), lineComment);
    add(QStringLiteral("\"(\\.|[^\"])*\""), quoted);
    add(QStringLiteral("'(\\.|[^'])*'"), quoted);
    add(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()"), function);
}

void SourceHighlighter::highlightBlock(const QString& text)
{
    for (const HighlightRule& rule : qAsConst(rules)) {
        auto it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                setFormat(m.capturedStart(), m.capturedLength(), rule.format);
        }
    }
    // State 0 means no open comment, 1 an open one. A block following state 1 starts inside the
    // comment, at column 0, without looking for an opening mark.
    setCurrentBlockState(0);
    int start = 0;
    if (previousBlockState() != 1)
        start = text.indexOf(commentStart);
    while (start >= 0) {
        const QRegularExpressionMatch end = commentEnd.match(text, start);
        int length;
        if (!end.hasMatch()) {
            // The changed state makes QSyntaxHighlighter process the next block as well, so the
            // colour spreads over following lines.
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            length = end.capturedStart() - start + end.capturedLength();
        }
        setFormat(start, length, blockCommentFormat);
        start = text.indexOf(commentStart, start + length);
    }
}
