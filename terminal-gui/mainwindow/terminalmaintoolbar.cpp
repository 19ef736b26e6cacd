// The tool buttons: their one-time wiring and the toolbar sections of the configuration.
#include "mainwindow/terminalmain.h"

#include "core/stylehelpers.h"
#include "mainwindow/terminalmainform.h"
#include "operators/operatormanager.h"
#include "radio/shortdoc.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>

namespace {

const QString defaultToolbar0 =
    QStringLiteral("btGlobalHangup,btGlobalAnswer,btHold,btIndirect,btIntrusion,btEavesdrop,btConf,btRefer");
const QString defaultToolbar1 =
    QStringLiteral("btAutoRedial,btIntercept,btRetrans,btRadioToTel,btShortDoc,btAcoustics,btTools,btLockTerminal");

QLabel* indicatorLabel(QPushButton* button, const char* name)
{
    auto* label = new QLabel(button);
    label->setObjectName(QString::fromLatin1(name));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    // Caller names and addresses come from the peer: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("hasText", false);
    return label;
}

void bottomStrip(QLabel* label, QPushButton* button)
{
    const int w = button->width();
    const int h = button->height();
    label->setGeometry(QRect(QPoint(2, h - 17), QPoint(w - 3, h - 2)));
}

} // namespace

QList<QPushButton*> TerminalMain::toolbarContainerButtons() const
{
    QList<QPushButton*> buttons;
    for (QWidget* container : {ui->widgetToolbarTop, ui->widgetToolbarRight, ui->widgetToolbarBottom, ui->widgetTools})
        if (container)
            for (QPushButton* button : container->findChildren<QPushButton*>())
                if (!buttons.contains(button))
                    buttons << button;
    return buttons;
}

void TerminalMain::connectToolbarButtons()
{
    const QList<QPushButton*> buttons = toolbarContainerButtons();
    for (QPushButton* button : buttons)
        button->hide();
    ui->pFnButton->hide();
    m_toolbarModeButtons = {ui->btToolbarSwitcher, ui->btLockTerminal, ui->btGlobalAnswer, ui->btGlobalHangup,
                            ui->btGlobalHangupAlarm, ui->btIndirect, ui->btDialer, ui->btAcoustics, ui->btTools,
                            ui->btGenerator, ui->btEavesdrop, ui->btIntrusion, ui->btIntrusionDuplex, ui->btPriority,
                            ui->btTransfer, ui->btDualHeadset, ui->btPassiveTerminal, ui->btVexas, ui->btSplit};
    for (QPushButton* button : buttons) {
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(button->text().simplified());
        if (button->isCheckable() || button->parentWidget() == ui->widgetTools)
            m_toolbarModeButtons << button;
        setPropertyAndPolish(button, "toolbutton", true);
        button->repaint();
        connect(button, &QPushButton::toggled, this, &TerminalMain::toolbuttonToggled, Qt::DirectConnection);
        connect(button, &QPushButton::clicked, this, &TerminalMain::toolbuttonClicked, Qt::DirectConnection);
        connect(button, &QPushButton::pressed, this, &TerminalMain::toolbuttonPressed, Qt::DirectConnection);
        connect(button, &QPushButton::released, this, &TerminalMain::toolbuttonReleased, Qt::DirectConnection);
    }
    QList<QPushButton*> unique;
    for (QPushButton* button : qAsConst(m_toolbarModeButtons))
        if (!unique.contains(button))
            unique << button;
    m_toolbarModeButtons = unique;

    bottomStrip(indicatorLabel(ui->btRefer, "indReferAddr"), ui->btRefer);
    bottomStrip(indicatorLabel(ui->btReferGroup, "indReferGroupAddr"), ui->btReferGroup);
    QLabel* count = indicatorLabel(ui->btIndirect, "indCnt");
    count->setProperty("hasText", 0);
    count->setGeometry(QRect(QPoint(2, ui->btIndirect->height() - 17), QPoint(14, ui->btIndirect->height() - 2)));
    indicatorLabel(ui->btIndirect, "indAddr");
    updateIndirectDisplayName();
    bottomStrip(indicatorLabel(ui->btRadioTransfer, "indRadioTransfer"), ui->btRadioTransfer);
    setPropertyAndPolish(ui->btRadioTransfer, "ratrdest", QStringLiteral("0"));

    // Press-and-hold progress and the device marks of the buttons that carry them.
    for (QPushButton* button : {ui->btAlarmIn, ui->btLockTerminal, ui->btConf, ui->btReferGroup, ui->btRadioToTel}) {
        addClickProgress(button);
    }
    setRetransFull(true);
    for (QPushButton* button : {ui->btRetrans, ui->btShortDoc, ui->btDualHeadset, ui->btPassiveTerminal, ui->btVexas})
        addClickProgress(button);
    for (QPushButton* button : {ui->btIndirect, ui->btConf, ui->btConfRoom})
        addButtonIndicatorLabels(button, false);
    for (QPushButton* button : {ui->btAcoustics, ui->btShortDoc, ui->btEavesdrop})
        addButtonIndicatorLabels(button, true);
    for (QPushButton* button : buttons)
        for (QWidget* inner : button->findChildren<QWidget*>())
            inner->setProperty("poszero", inner->pos());
    ui->wToolbars->setCurrentIndex(0);
}

void TerminalMain::reloadToolbarSettings()
{
    writeLog(QStringLiteral("CONFIG: Reloading toolbar settings..."), 8);
    QString text;
    readConfigSection(QStringLiteral("toolbar"), text);
    QMap<QString, QString> map;
    for (const QString& part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq >= 0)
            map.insert(part.left(eq), part.mid(eq + 1));
    }
    auto isTwo = [&map](const QString& key) { return map.value(key, QStringLiteral("-1")).toInt() == 2; };

    QList<QPushButton*> buttons = toolbarContainerButtons();
    for (QPushButton* governed : {ui->btAlarmIn, ui->btGlobalHangupAlarm, ui->btAlarmInLarge, ui->btConfigUpdate})
        buttons.removeAll(governed);
    // A window may keep further keys out of the settings ("toolbarFixed"): they keep the
    // visibility the window gives them, from the first settings on.
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [](const QPushButton* b) { return b->property("toolbarFixed").toBool(); }),
                  buttons.end());
    for (QPushButton* hidden : {ui->btSelectRole, ui->btReserveRole, ui->btLogin, ui->btVexasReset})
        hidden->hide();

    setManualUpdateMode(isTwo(QStringLiteral("btConfigUpdate")));
    operatorManager->authSupport = isTwo(QStringLiteral("btLogin"));
    operatorManager->reportOperator = operatorManager->authSupport;

    for (QPushButton* button : qAsConst(buttons)) {
        bool visible = true;
        if (map.contains(button->objectName()) || button == ui->btLogin)
            visible = isTwo(button->objectName());
        button->setVisible(visible);
        button->setProperty("tbvis", visible);
    }
    ui->pFnButton->hide();

    const QList<QWidget*> pages = {ui->toolbar0, ui->toolbar1};
    for (QWidget* page : pages) {
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            button->hide();
            button->setProperty("tbvis", false);
        }
        QLayout* layout = page->layout();
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
    }
    QString lists[2];
    readConfigSection(QStringLiteral("toolbar0"), lists[0]);
    readConfigSection(QStringLiteral("toolbar1"), lists[1]);
    if (lists[0].isEmpty())
        lists[0] = defaultToolbar0;
    if (lists[1].isEmpty())
        lists[1] = defaultToolbar1;
    for (int i = 0; i < 2; ++i) {
        QWidget* page = pages.at(i);
        QLayout* layout = page->layout();
        for (const QString& item : lists[i].split(QLatin1Char(','))) {
            if (item.isEmpty()) {
                layout->addItem(new QSpacerItem(84, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
                continue;
            }
            auto* button = ui->wToolbars->findChild<QPushButton*>(item);
            if (!button)
                continue;
            // A button moves to the page that names it.
            button->setParent(page);
            layout->addWidget(button);
            button->show();
            button->setProperty("tbvis", true);
        }
        layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    }
    m_shortDoc->setConfigButtonVisible(ui->btSayAgain->property("tbvis").toBool());
}

void TerminalMain::updateToolbarButtonIndicators(QPushButton* button)
{
    bool moved = false;
    for (QLabel* label : button->findChildren<QLabel*>()) {
        const QVariant rest = label->property("poszero");
        if (!rest.isValid())
            continue;
        label->move(rest.toPoint() + (button->isDown() ? QPoint(1, 1) : QPoint()));
        moved = true;
    }
    if (moved)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}
