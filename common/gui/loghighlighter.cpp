/*
 * Colours each log line on its own, without state carried from one line to the next. The
 * constructor builds an ordered list of pattern and format pairs, and the highlighter runs the
 * whole list over every block it is given.
 */
#include "gui/loghighlighter.h"

namespace {

QTextCharFormat makeFormat(Qt::GlobalColor color, int weight)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    format.setFontWeight(weight);
    return format;
}

} // namespace

LogHighlighter::LogHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
    const QTextCharFormat time = makeFormat(Qt::darkGray, QFont::Light);
    const QTextCharFormat tag = makeFormat(Qt::darkMagenta, QFont::Bold);
    const QTextCharFormat sip = makeFormat(Qt::darkGreen, QFont::Bold);
    const QTextCharFormat keyword = makeFormat(Qt::red, QFont::Bold);
    const QTextCharFormat command = makeFormat(Qt::darkBlue, QFont::Bold);
    const QTextCharFormat quotation = makeFormat(Qt::darkGreen, QFont::Normal);
    const QTextCharFormat function = makeFormat(Qt::blue, QFont::Normal);

    const auto add = [this](const char* pattern, const QTextCharFormat& format) {
        rules.append({QRegularExpression(QString::fromLatin1(pattern)), format});
    };
    add("^\\d{2}:\\d{2}:\\d{2}.\\d{3}\\s", time);
    add("<\\s[A-Za-z0-9]+:", tag);
    // The user part and the port are both optional, so a bare numeric host after the scheme
    // matches too.
    add("\\bsip:(?:\\w*@){0,1}[0-9.]+(?::{0,1}\\d*){0,1}", sip);
    add("tolvan|TOLVAN", keyword);
    add("fail|FAIL", keyword);
    add("error|ERROR", keyword);
    add("yacp|YACP", keyword);
    add("acp|ACP", keyword);
    add("(CMD):", command);
    add("(ses)=", command);
    add("(ch)=", command);
    add("(rc)=", command);
    // The match is greedy: with two quoted texts in a line, the colour runs from the first quote
    // to the last, including what stands between.
    add("\".*\"", quotation);
    // The lookahead requires an opening parenthesis but leaves it uncoloured.
    add("\\b[A-Za-z0-9_]+(?=\\()", function);
}

void LogHighlighter::highlightBlock(const QString& text)
{
    for (const Rule& rule : qAsConst(rules)) {
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // setFormat replaces the earlier format of these characters instead of merging with
            // it, so the order of the add calls decides overlaps.
            setFormat(match.capturedStart(), match.capturedLength(), rule.format);
        }
    }
}
