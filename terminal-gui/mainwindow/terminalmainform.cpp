#include "mainwindow/terminalmainform.h"

#include "widgets/textslider.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The form's buttons take no keyboard focus and, unless told otherwise, are 80 x 68.
QPushButton* button(QWidget* parent, const char* name, bool checkable = false, bool fixedSize = true)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(checkable);
    if (fixedSize)
        b->setFixedSize(80, 68);
    return b;
}

void repeat(QPushButton* b, int delay, int interval = -1)
{
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(delay);
    if (interval > 0)
        b->setAutoRepeatInterval(interval);
}

void icon(QPushButton* b, const char* path, QSize size)
{
    if (path)
        b->setIcon(QIcon(QString::fromLatin1(path)));
    b->setIconSize(size);
}

QLabel* clockLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

QHBoxLayout* toolbarLayout(QWidget* page, const char* name)
{
    auto* layout = new QHBoxLayout(page);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

void Ui_TerminalMain::setupUi(QMainWindow* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("TerminalMain"));
    window->setEnabled(true);
    window->resize(1146, 903);
    window->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->setDocumentMode(true);
    window->setDockOptions(QMainWindow::AnimatedDocks);
    window->setUnifiedTitleAndToolBarOnMac(false);

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    gridLayout = new QGridLayout(centralWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    stackMain = new QStackedWidget(centralWidget);
    stackMain->setObjectName(QStringLiteral("stackMain"));

    pageGui = new QWidget();
    pageGui->setObjectName(QStringLiteral("pageGui"));
    layoutMain = new QHBoxLayout(pageGui);
    layoutMain->setObjectName(QStringLiteral("layoutMain"));
    layoutMain->setSpacing(0);
    layoutMain->setContentsMargins(0, 0, 0, 0);

    widgetMain = new QWidget(pageGui);
    widgetMain->setObjectName(QStringLiteral("widgetMain"));
    widgetMainLayout = new QVBoxLayout(widgetMain);
    widgetMainLayout->setObjectName(QStringLiteral("widgetMainLayout"));
    widgetMainLayout->setSpacing(0);
    widgetMainLayout->setContentsMargins(0, 0, 0, 0);

    widgetToolbarTop = new QWidget(widgetMain);
    widgetToolbarTop->setObjectName(QStringLiteral("widgetToolbarTop"));
    widgetToolbarTop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    widgetToolbarTop->setFixedHeight(76);
    layoutToolbar = new QHBoxLayout(widgetToolbarTop);
    layoutToolbar->setObjectName(QStringLiteral("layoutToolbar"));
    layoutToolbar->setSpacing(2);
    layoutToolbar->setContentsMargins(2, 2, 2, 2);

    wToolbars = new QStackedWidget(widgetToolbarTop);
    wToolbars->setObjectName(QStringLiteral("wToolbars"));
    wToolbars->setMinimumWidth(87);
    wToolbars->setSizePolicy(QSizePolicy::Expanding, wToolbars->sizePolicy().verticalPolicy());

    toolbar0 = new QWidget();
    toolbar0->setObjectName(QStringLiteral("toolbar0"));
    horizontalLayout_2 = toolbarLayout(toolbar0, "horizontalLayout_2");
    btHold = button(toolbar0, "btHold", true);
    btAutoRedial = button(toolbar0, "btAutoRedial", true);
    btIntrusion = button(toolbar0, "btIntrusion", true);
    btIntrusionDuplex = button(toolbar0, "btIntrusionDuplex", true);
    btPriority = button(toolbar0, "btPriority", true);
    btEavesdrop = button(toolbar0, "btEavesdrop", true);
    btConf = button(toolbar0, "btConf");
    repeat(btConf, 100, 50);
    btConfRoom = button(toolbar0, "btConfRoom");
    btRefer = button(toolbar0, "btRefer", true);
    btReferGroup = button(toolbar0, "btReferGroup");
    repeat(btReferGroup, 100, 50);
    btTransfer = button(toolbar0, "btTransfer", true);
    btGlobalHandset = button(toolbar0, "btGlobalHandset", true);
    icon(btGlobalHandset, ":/images/vexa/handset24.png", QSize(48, 48));
    btGlobalHeadset = button(toolbar0, "btGlobalHeadset", true);
    icon(btGlobalHeadset, ":/images/vexa/headset24.png", QSize(48, 48));
    btPassiveTerminal = button(toolbar0, "btPassiveTerminal");
    repeat(btPassiveTerminal, 100, 50);
    btSplit = button(toolbar0, "btSplit", true);
    icon(btSplit, ":/images/split_off.png", QSize(70, 48));
    btDualHeadset = button(toolbar0, "btDualHeadset");
    repeat(btDualHeadset, 100, 50);
    icon(btDualHeadset, ":/images/dualheadset-0.png", QSize(70, 48));
    btExtraVol = button(toolbar0, "btExtraVol");
    for (QPushButton* b : {btHold, btAutoRedial, btIntrusion, btIntrusionDuplex, btPriority, btEavesdrop, btConf,
                           btConfRoom, btRefer, btReferGroup, btTransfer, btGlobalHandset, btGlobalHeadset,
                           btPassiveTerminal, btSplit, btDualHeadset, btExtraVol})
        horizontalLayout_2->addWidget(b);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    wToolbars->addWidget(toolbar0);

    toolbar1 = new QWidget();
    toolbar1->setObjectName(QStringLiteral("toolbar1"));
    horizontalLayout_3 = toolbarLayout(toolbar1, "horizontalLayout_3");
    btIntercept = button(toolbar1, "btIntercept");
    btRetrans = button(toolbar1, "btRetrans");
    repeat(btRetrans, 50, 50);
    btRadioToTel = button(toolbar1, "btRadioToTel");
    repeat(btRadioToTel, 100, 50);
    btRadioToTelSingle = button(toolbar1, "btRadioToTelSingle", true);
    btRadioSql = button(toolbar1, "btRadioSql", true);
    btDialer = button(toolbar1, "btDialer");
    icon(btDialer, ":/images/dialpad.png", QSize(64, 64));
    btIncomingMute = button(toolbar1, "btIncomingMute", true);
    icon(btIncomingMute, ":/images/incoming_call_mute_off.png", QSize(48, 48));
    btGenerator = button(toolbar1, "btGenerator", true);
    icon(btGenerator, ":/images/sine.png", QSize(32, 32));
    btShortDoc = button(toolbar1, "btShortDoc");
    btShortDoc->setAutoRepeatDelay(200);
    icon(btShortDoc, nullptr, QSize(48, 48));
    btSayAgain = button(toolbar1, "btSayAgain");
    btFreqRadio = button(toolbar1, "btFreqRadio", true);
    btRadioTransfer = button(toolbar1, "btRadioTransfer", true);
    btRadioCarrierSpacing = button(toolbar1, "btRadioCarrierSpacing", true);
    btEmergencyMenu = button(toolbar1, "btEmergencyMenu");
    btAcoustics = button(toolbar1, "btAcoustics");
    icon(btAcoustics, ":/images/config_audio.png", QSize(60, 60));
    btTools = button(toolbar1, "btTools");
    icon(btTools, ":/images/config_tools.png", QSize(60, 60));
    btLockTerminal = button(toolbar1, "btLockTerminal");
    repeat(btLockTerminal, 200, 100);
    icon(btLockTerminal, ":/images/lock.png", QSize(48, 48));
    for (QPushButton* b : {btIntercept, btRetrans, btRadioToTel, btRadioToTelSingle, btRadioSql, btDialer,
                           btIncomingMute, btGenerator, btShortDoc, btSayAgain, btFreqRadio, btRadioTransfer,
                           btRadioCarrierSpacing, btEmergencyMenu, btAcoustics, btTools, btLockTerminal})
        horizontalLayout_3->addWidget(b);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    wToolbars->addWidget(toolbar1);

    toolbar2 = new QWidget();
    toolbar2->setObjectName(QStringLiteral("toolbar2"));
    horizontalLayout = toolbarLayout(toolbar2, "horizontalLayout");
    btGlobalHangupAlarm = button(toolbar2, "btGlobalHangupAlarm");
    btAlarmInLarge = button(toolbar2, "btAlarmInLarge", false, false);
    btAlarmInLarge->setMinimumSize(80, 68);
    btAlarmInLarge->setMaximumSize(QWIDGETSIZE_MAX, 68);
    horizontalLayout->addWidget(btGlobalHangupAlarm);
    horizontalLayout->addWidget(btAlarmInLarge);
    wToolbars->addWidget(toolbar2);
    layoutToolbar->addWidget(wToolbars);

    layoutToolbar->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));

    btToolbarSwitcher = button(widgetToolbarTop, "btToolbarSwitcher", true, false);
    btToolbarSwitcher->setFixedSize(70, 70);
    btToolbarSwitcher->setChecked(false);
    QIcon switcher;
    switcher.addFile(QStringLiteral(":/images/toolbar_switch_off.png"), QSize(), QIcon::Normal, QIcon::Off);
    switcher.addFile(QStringLiteral(":/images/toolbar_switch_on.png"), QSize(), QIcon::Active, QIcon::On);
    btToolbarSwitcher->setIcon(switcher);
    btToolbarSwitcher->setIconSize(QSize(48, 48));
    layoutToolbar->addWidget(btToolbarSwitcher);

    widgetClock = new QWidget(widgetToolbarTop);
    widgetClock->setObjectName(QStringLiteral("widgetClock"));
    clockLayout = new QGridLayout(widgetClock);
    clockLayout->setObjectName(QStringLiteral("clockLayout"));
    clockLayout->setSpacing(0);
    clockLayout->setContentsMargins(2, 0, 2, 0);
    lTerminalName = clockLabel(widgetClock, "lTerminalName");
    lTerminalNameEx = clockLabel(widgetClock, "lTerminalNameEx");
    lClockDate = clockLabel(widgetClock, "lClockDate");
    lClockTime = clockLabel(widgetClock, "lClockTime");
    clockLayout->addWidget(lTerminalName, 0, 0);
    clockLayout->addWidget(lTerminalNameEx, 1, 0);
    clockLayout->addWidget(lClockDate, 2, 0);
    clockLayout->addWidget(lClockTime, 3, 0);
    layoutToolbar->addWidget(widgetClock);

    pHwStatus = new QWidget(widgetToolbarTop);
    pHwStatus->setObjectName(QStringLiteral("pHwStatus"));
    pHwStatus->setMinimumWidth(26);
    gridLayout_2 = new QGridLayout(pHwStatus);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 2, 0, 0);
    gridLayout_2->setRowStretch(1, 1);
    lPowerStatus = new QLabel(pHwStatus);
    lPowerStatus->setObjectName(QStringLiteral("lPowerStatus"));
    lPowerStatus->setMinimumWidth(26);
    lPowerStatus->setFixedHeight(22);
    lPowerStatus->setStyleSheet(QStringLiteral("padding-right:1px;"));
    lPowerStatus->setLineWidth(0);
    lPowerStatus->setPixmap(QPixmap(QStringLiteral(":/images/power/power2_0.png")));
    lPowerStatus->setAlignment(Qt::AlignCenter);
    lPowerStatus->setTextInteractionFlags(Qt::NoTextInteraction);
    gridLayout_2->addWidget(lPowerStatus, 0, 0);
    btNetworkStatus = new QToolButton(pHwStatus);
    btNetworkStatus->setObjectName(QStringLiteral("btNetworkStatus"));
    btNetworkStatus->setMinimumWidth(26);
    btNetworkStatus->setFocusPolicy(Qt::NoFocus);
    btNetworkStatus->setContextMenuPolicy(Qt::ActionsContextMenu);
    btNetworkStatus->setPopupMode(QToolButton::InstantPopup);
    btNetworkStatus->setAutoRaise(true);
    btNetworkStatus->setArrowType(Qt::NoArrow);
    gridLayout_2->addWidget(btNetworkStatus, 1, 0);
    layoutToolbar->addWidget(pHwStatus);
    widgetMainLayout->addWidget(widgetToolbarTop);

    guiContainer = new QWidget(widgetMain);
    guiContainer->setObjectName(QStringLiteral("guiContainer"));
    verticalLayout_3 = new QVBoxLayout(guiContainer);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    guiLayout = new QVBoxLayout();
    guiLayout->setObjectName(QStringLiteral("guiLayout"));
    guiLayout->setSpacing(0);
    label = new QLabel(guiContainer);
    label->setObjectName(QStringLiteral("label"));
    QFont big = label->font();
    big.setPointSize(48);
    big.setWeight(QFont::Normal);
    label->setFont(big);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    guiLayout->addWidget(label);
    verticalLayout_3->addLayout(guiLayout);
    widgetMainLayout->addWidget(guiContainer);
    layoutMain->addWidget(widgetMain, 1);

    widgetToolbarRight = new QWidget(pageGui);
    widgetToolbarRight->setObjectName(QStringLiteral("widgetToolbarRight"));
    widgetToolbarRight->setFixedWidth(86);
    verticalLayout_5 = new QVBoxLayout(widgetToolbarRight);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(2);
    verticalLayout_5->setContentsMargins(2, 2, 2, 2);
    btVexas = button(widgetToolbarRight, "btVexas", false, false);
    btVexas->setMinimumSize(80, 70);
    btVexas->setMaximumSize(80, 140);
    repeat(btVexas, 200);
    icon(btVexas, ":/images/vexas.png", QSize(48, 48));
    btConfigUpdate = button(widgetToolbarRight, "btConfigUpdate");
    icon(btConfigUpdate, nullptr, QSize(64, 64));
    btIndirect = button(widgetToolbarRight, "btIndirect");
    icon(btIndirect, ":/images/indirect2.png", QSize(56, 56));
    QFont indirectFont = btIndirect->font();
    indirectFont.setPointSize(10);
    indirectFont.setBold(true);
    btIndirect->setFont(indirectFont);
    pFnButton = new QWidget(widgetToolbarRight);
    pFnButton->setObjectName(QStringLiteral("pFnButton"));
    pFnButton->setMinimumWidth(84);
    pFnButton->setMaximumWidth(86);
    pFnButton->setFixedHeight(72);
    layFnButton = new QGridLayout(pFnButton);
    layFnButton->setObjectName(QStringLiteral("layFnButton"));
    layFnButton->setSpacing(0);
    btAlarmIn = button(widgetToolbarRight, "btAlarmIn");
    repeat(btAlarmIn, 200);
    btVolume = button(widgetToolbarRight, "btVolume", true);
    icon(btVolume, nullptr, QSize(48, 48));
    sliderVolume = new TextSlider(Qt::Vertical, widgetToolbarRight);
    sliderVolume->setObjectName(QStringLiteral("sliderVolume"));
    sliderVolume->setRange(-40, 20);
    sliderVolume->setPageStep(1);
    sliderVolume->setTickPosition(QSlider::TicksBothSides);
    sliderVolume->setTickInterval(3);
    sliderVolume->setFocusPolicy(Qt::NoFocus);
    sliderVolume->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    widgetTools = new QWidget(widgetToolbarRight);
    widgetTools->setObjectName(QStringLiteral("widgetTools"));
    verticalLayout_7 = new QVBoxLayout(widgetTools);
    verticalLayout_7->setObjectName(QStringLiteral("verticalLayout_7"));
    verticalLayout_7->setSpacing(0);
    verticalLayout_7->setContentsMargins(0, 0, 0, 0);
    btLog = button(widgetTools, "btLog", true, false);
    btFullscreen = button(widgetTools, "btFullscreen", true, false);
    btVexasReset = button(widgetTools, "btVexasReset", false, false);
    btCalibrate = button(widgetTools, "btCalibrate", false, false);
    btSelectRole = button(widgetTools, "btSelectRole", false, false);
    btReserveRole = button(widgetTools, "btReserveRole", false, false);
    btLogin = button(widgetTools, "btLogin", false, false);
    icon(btLogin, nullptr, QSize(48, 48));
    btAbout = button(widgetTools, "btAbout", false, false);
    btRestart = button(widgetTools, "btRestart", false, false);
    btExit = button(widgetTools, "btExit", false, false);
    for (QPushButton* b : {btLog, btFullscreen, btVexasReset, btCalibrate, btSelectRole, btReserveRole, btLogin,
                           btAbout, btRestart, btExit})
        verticalLayout_7->addWidget(b);

    btGlobalAnswer = button(widgetToolbarRight, "btGlobalAnswer");
    btGlobalHangup = button(widgetToolbarRight, "btGlobalHangup");
    verticalLayout_5->addWidget(btVexas);
    verticalLayout_5->addWidget(btConfigUpdate);
    verticalLayout_5->addWidget(btIndirect);
    verticalLayout_5->addWidget(pFnButton);
    verticalLayout_5->addWidget(btAlarmIn);
    verticalLayout_5->addWidget(btVolume);
    verticalLayout_5->addWidget(sliderVolume);
    verticalLayout_5->addWidget(widgetTools);
    verticalLayout_5->addWidget(btGlobalAnswer);
    verticalLayout_5->addWidget(btGlobalHangup);
    layoutMain->addWidget(widgetToolbarRight);
    layoutMain->setStretch(0, 1);
    stackMain->addWidget(pageGui);

    pageLogin = new QWidget();
    pageLogin->setObjectName(QStringLiteral("pageLogin"));
    layoutLogin = new QGridLayout(pageLogin);
    layoutLogin->setObjectName(QStringLiteral("layoutLogin"));
    layoutLogin->setSpacing(0);
    stackMain->addWidget(pageLogin);

    gridLayout->addWidget(stackMain, 0, 0);
    window->setCentralWidget(centralWidget);

    retranslateUi(window);
    stackMain->setCurrentIndex(0);
    wToolbars->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(window);
}

void Ui_TerminalMain::retranslateUi(QMainWindow* window)
{
    retranslateSharedTexts(window, "TerminalMain");
}

void Ui_TerminalMain::retranslateSharedTexts(QMainWindow* window, const char* context)
{
    auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    window->setWindowTitle(tr("ВЕЛК"));
    const std::initializer_list<std::pair<QPushButton*, const char*>> captions = {
        {btHold, "УДЕРЖ"},
        {btAutoRedial, "АВТО\nДОЗВОН"},
        {btIntrusion, "ВТОРЖ"},
        {btIntrusionDuplex, "ВТОРЖ\nВ\nЛИНИЮ"},
        {btPriority, "ПРИО"},
        {btEavesdrop, "ПРОСЛ"},
        {btConf, "КОНФ"},
        {btConfRoom, "КОНФ\nОКНО"},
        {btRefer, "ПЕРЕ\nАДРЕС"},
        {btReferGroup, "ПЕРЕ\nАДРЕС\nВЫБОР"},
        {btTransfer, "ПЕРЕ\nВОД"},
        {btGlobalHandset, ""},
        {btGlobalHeadset, ""},
        {btPassiveTerminal, "ОСН\nВЕЛК"},
        {btDualHeadset, ""},
        {btExtraVol, "ЭКСТР\nГРОМК"},
        {btIntercept, "ПЕРЕ\nХВАТ"},
        {btRetrans, "РЕТР"},
        {btRadioToTel, "Р + Т"},
        {btRadioToTelSingle, "Р <> T"},
        {btRadioSql, "РАДИО\nШПД"},
        {btDialer, ""},
        {btIncomingMute, ""},
        {btGenerator, ""},
        {btShortDoc, "ШЕЛВ"},
        {btSayAgain, "ПРОСЛ\nШЕЛВ"},
        {btFreqRadio, "РАДИО\nПАРАМ"},
        {btRadioTransfer, "ПЕРЕ\nАДРЕС\nРАДИО"},
        {btRadioCarrierSpacing, "РАЗНОС\nНЕСУЩ\nРАДИО"},
        {btEmergencyMenu, "АВАР\nМЕНЮ"},
        {btAcoustics, ""},
        {btGlobalHangupAlarm, "ОТБОЙ"},
        {btAlarmInLarge, "ТРЕВОГА"},
        {btConfigUpdate, ""},
        {btAlarmIn, "ТРЕВОГА!"},
        {btVolume, "РАДИО\n0 дБ"},
        {btGlobalAnswer, "ОБЩИЙ\nОТВЕТ"},
        {btGlobalHangup, "ОТБОЙ"},
        {btLog, "Протокол"},
        {btFullscreen, "Полный\nэкран"},
        {btVexasReset, "Сброс\nРП"},
        {btCalibrate, "Калибровка\nэкрана"},
        {btSelectRole, "Смена\nроли"},
        {btReserveRole, "Резервная\nроль"},
        {btLogin, ""},
        {btAbout, "О программе"},
        {btRestart, "Перезапуск"},
        {btExit, "Выход"},
    };
    for (const auto& caption : captions)
        caption.first->setText(tr(caption.second));
    const std::initializer_list<std::pair<QWidget*, const char*>> accessibleNames = {
        {btGlobalHandset, "Быстрая телефонная трубка"},
        {btGlobalHeadset, "Быстрая гарнитура"},
        {btPassiveTerminal, "Резервный режим работы Терминала"},
        {btSplit, "Режим СПЛИТ"},
        {btDualHeadset, "Работа с двумя гарнитурами"},
        {btDialer, "НОМЕРОНАБИРАТЕЛЬ"},
        {btIncomingMute, "Отключение сигнала Входящий Вызов"},
        {btGenerator, "ГЕНЕРАТОР"},
        {btAcoustics, "Акустические сигналы"},
        {btTools, "Инструменты"},
        {btLockTerminal, "Блокировка Терминала"},
        {btVexas, "Выбор РП"},
        {btConfigUpdate, "Подтверждение обновления конфигурации"},
        {btIndirect, "НОМЕРОНАБИРАТЕЛЬ"},
        {btLogin, "Смена оператора"},
        {btToolbarSwitcher, "Переключение панели Функциональных Кнопок"},
    };
    for (const auto& name : accessibleNames)
        name.first->setAccessibleName(tr(name.second));
    for (QLabel* l : {lTerminalName, lTerminalNameEx, lClockDate, lClockTime})
        l->clear();
}
