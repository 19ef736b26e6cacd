#include "core/dialoghelpers.h"

#include <QDateTime>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "core/p1/terminalp1processor.h"
#include "core/stylehelpers.h"
#include "gui/plaintooltip.h"
#include "manager/terminalchannelmanager.h"

void setupPagedList(QListWidget* list, const QString& name)
{
    list->setObjectName(name);
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setProperty("thinscrollbar", true);
}

QPushButton* listArrowButton(QWidget* parent, const QString& name, bool up)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(up ? QStringLiteral(":/images/dialer/arrow-up-dis.png")
                             : QStringLiteral(":/images/dialer/arrow-down-dis.png")));
    button->setIconSize(QSize(48, 48));
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(200);
    button->setAutoRepeatInterval(100);
    button->setAutoDefault(false);
    return button;
}

void pageList(QListWidget* list, QAbstractButton* up, QAbstractButton* down, bool upward)
{
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->value() + (upward ? -bar->pageStep() : bar->pageStep()));
    const bool range = bar->maximum() > bar->minimum();
    up->setEnabled(range && bar->value() > bar->minimum());
    down->setEnabled(range && bar->value() < bar->maximum());
}

void reportDialogAction(QObject* manager, unsigned char action, const QString& button, const QString& address)
{
    auto* cm = qobject_cast<TerminalChannelManager*>(manager);
    if (cm && cm->p1)
        cm->p1->sendOperatorAction(action, button, address, 0, 0,
                                            quint64(QDateTime::currentMSecsSinceEpoch()));
}

void enlargeRuntimeButtonFont(QWidget* button)
{
    QFont font = button->font();
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 2);
    else if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 3);
    font.setWeight(75);
    button->setFont(font);
}

namespace {

QStringList wrapWords(const QStringList& words, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& word : words) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines;
}

bool linesFit(const QStringList& lines, const QFontMetrics& metrics, const QSize& area)
{
    if (lines.size() * metrics.lineSpacing() > area.height())
        return false;
    for (const QString& line : lines)
        if (metrics.horizontalAdvance(line) > area.width())
            return false;
    return true;
}

} // namespace

QString fitButtonText(QWidget* button, const QString& text, const QSize& area, int minimumPixels)
{
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return text;
    QFont font = button->font();
    if (font.pixelSize() <= 0)
        font.setPixelSize(QFontInfo(font).pixelSize());
    QStringList lines = wrapWords(words, QFontMetrics(font), area.width());
    while (!linesFit(lines, QFontMetrics(font), area) && font.pixelSize() > minimumPixels) {
        font.setPixelSize(font.pixelSize() - 1);
        lines = wrapWords(words, QFontMetrics(font), area.width());
    }
    const QFontMetrics metrics(font);
    const int maxLines = std::max(1, area.height() / metrics.lineSpacing());
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        lines.last() += QStringLiteral(" …");
    }
    for (QString& line : lines)
        if (metrics.horizontalAdvance(line) > area.width())
            line = metrics.elidedText(line, Qt::ElideRight, area.width());
    button->setFont(font);
    return lines.join(QLatin1Char('\n'));
}

void showButtonLines(QWidget* button, const QString& text, const QSize& area, int minimumPixels)
{
    auto* shown = qobject_cast<QAbstractButton*>(button);
    if (!shown)
        return;
    // Every text starts again from the font the button had before its first fitting.
    const char* const ownFont = "fittedFromFont";
    if (!button->property(ownFont).isValid())
        button->setProperty(ownFont, button->font());
    QFont font = button->property(ownFont).value<QFont>();
    if (font.pixelSize() <= 0)
        font.setPixelSize(QFontInfo(font).pixelSize());
    QStringList lines = text.split(QLatin1Char('\n'));
    while (QFontMetrics(font).horizontalAdvance(lines.first()) > area.width() && font.pixelSize() > minimumPixels)
        font.setPixelSize(font.pixelSize() - 1);
    const QFontMetrics metrics(font);
    lines = lines.mid(0, std::max(1, area.height() / metrics.lineSpacing()));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, area.width());
    button->setFont(font);
    shown->setText(lines.join(QLatin1Char('\n')));
    button->setToolTip(text);
}

void showFittedName(QLabel* label, const QString& name, int maxPixels)
{
    if (!label)
        return;
    const int width = label->width() - 2;
    const char* const ownSize = "fittedFromPixels";
    if (!label->property(ownSize).isValid())
        label->setProperty(ownSize, QFontInfo(label->font()).pixelSize());
    QFont font = label->font();
    int pixels = std::max(9, maxPixels > 0 ? maxPixels : label->property(ownSize).toInt());
    font.setPixelSize(pixels);
    while (pixels > 9 && QFontMetrics(font).horizontalAdvance(name) > width)
        font.setPixelSize(--pixels);
    // The size as the label's own style: a font set on it would fall back to the style sheet's at
    // the next polish (its "hasText" below, a theme change), and the name run over its edges.
    label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    label->setText(QFontMetrics(font).elidedText(name, Qt::ElideMiddle, width));
    label->setToolTip(name.isEmpty() ? QString() : plainToolTip(name));
    setPropertyAndPolish(label, "hasText", !name.isEmpty());
}
