// Decorations of toolbar buttons, panel orderings and the XML panel property readers, and the
// radio notifications of the channel manager.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "conference/conferenceroom.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"

#include <QDomElement>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

QLabel* cornerLabel(QWidget* button, const char* name, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, button);
    label->setObjectName(QString::fromLatin1(name));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(rect);
    label->show();
    return label;
}

} // namespace

void TerminalMain::addButtonIndicatorLabels(QWidget* button, bool minimal)
{
    const int w = button->width();
    const int h = button->height();
    cornerLabel(button, "l", QString(), QRect(QPoint(w - 18, 4), QPoint(w - 3, 19)));
    cornerLabel(button, "lp", QStringLiteral(" "), QRect(QPoint(w - 34, 4), QPoint(w - 19, 19)));
    if (minimal)
        return;
    cornerLabel(button, "t", QString(), QRect(QPoint(w - 18, h - 18), QPoint(w - 3, h - 3)));
    cornerLabel(button, "tp", QStringLiteral(" "), QRect(QPoint(w - 34, h - 18), QPoint(w - 19, h - 3)));
}

void TerminalMain::addClickProgress(QWidget* button)
{
    auto* bar = new QProgressBar(button);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->setGeometry(QRect(QPoint(4, 4), QPoint(button->width() - 5, 15)));
    bar->setTextVisible(false);
    bar->setRange(0, 10);
    bar->setValue(0);
    bar->raise();
    bar->hide();
    button->setProperty("clicks", 0);
}

bool TerminalMain::buttonOrderLess(const QAbstractButton* a, const QAbstractButton* b)
{
    const QString pageA = a->property("tabTitle").toString();
    const QString pageB = b->property("tabTitle").toString();
    if (pageA != pageB)
        return QString::localeAwareCompare(pageA, pageB) < 0;
    return QString::localeAwareCompare(a->text(), b->text()) < 0;
}

QRect TerminalMain::readGeometryProperties(const QDomElement& element)
{
    QRect rect(0, 0, 0, 0);
    for (QDomElement p = element.firstChildElement(QStringLiteral("property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("property"))) {
        const QString name = p.attribute(QStringLiteral("name"));
        const int value = p.firstChildElement().text().toInt();
        if (name == QLatin1String("x"))
            rect.moveLeft(value);
        else if (name == QLatin1String("y"))
            rect.moveTop(value);
        else if (name == QLatin1String("w"))
            rect.setRight(rect.left() + value - 1);
        else if (name == QLatin1String("h"))
            rect.setBottom(rect.top() + value - 1);
    }
    if (rect.width() + rect.height() == 0)
        rect.setSize(QSize(90, 70));
    return rect;
}

QString TerminalMain::readConfigProperty(const QDomElement& element, const QString& name)
{
    for (QDomElement p = element.firstChildElement(QStringLiteral("property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("property")))
        if (p.attribute(QStringLiteral("name")) == name)
            return p.firstChildElement().text();
    return QString();
}

void TerminalMain::chanManagerChannelDisplayStateChanged_Radio(TerminalChannel* channel)
{
    updatePttPanel(false, channel);
}

void TerminalMain::on_wToolbars_currentChanged(int index)
{
    Q_UNUSED(index)
}
