// The main window's own actions, menus and tool bars, and the scheme's drawing tools.
#include "mainwindow.h"

#include "appstate.h"
#include "chalvomonitoring.h"
#include "clocktoolbar.h"
#include "diagramscene.h"
#include "mainwindowform.h"
#include "settings/settingstext.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextCodec>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

bool featureOn(const char* name, bool fallback = false)
{
    return featureSettings.value(QString::fromLatin1(name), fallback).toBool();
}

// A missing picture leaves the action without icon, so tool bars show its text instead.
void setIconIfPresent(QAction* action, const char* icon)
{
    if (icon && QFile::exists(QString::fromLatin1(icon)))
        action->setIcon(QIcon(QString::fromLatin1(icon)));
}

} // namespace

void MainWindow::setupElementActions()
{
    auto make = [this](const QString& text, const char* icon, const QString& tip, const QVariant& data = QVariant()) {
        auto* action = new QAction(text, this);
        setIconIfPresent(action, icon);
        if (!tip.isEmpty())
            action->setStatusTip(tip);
        if (data.isValid())
            action->setData(data);
        return action;
    };
    m_deleteElementAction = make(tr("&Удалить объект"), ":/images/delete_red.png", tr("Удалить объект из системы"));
    m_deleteElementAction->setEnabled(false);
    m_updateConfigAction = make(tr("&Обновить конфигурацию"), ":/images/upload.png", tr("Обновить конфигурацию объекта"));
    m_updateConfigAction->setShortcut(QKeySequence(tr("Ctrl+U")));
    m_updateNoConfirmAction = make(tr("Обновить конфигурацию (без подтверждения)"), ":/images/upload_red.png",
                                   tr("Обновить конфигурацию объекта (без подтверждения)"), 4);
    m_updateTrainerAction = make(tr("Обновить конфигурацию (&Тренажер)"), ":/images/upload.png",
                                 tr("Обновить конфигурацию (Тренажер)"));
    m_alarmAckAction = make(tr("Подтвердить наличие неисправности"), ":/images/accept_list.png",
                            tr("Подтвердить наличие неисправности и отключить звуковое оповещение"));
    QFont bold = m_alarmAckAction->font();
    bold.setWeight(75);
    m_alarmAckAction->setFont(bold);
    m_techOnAction = make(tr("&Поставить на техобслуживание"), ":/images/maintenance.png",
                          tr("Поставить объект на техобслуживание"), 1);
    m_techOffAction = make(tr("&Вернуть в работу после техобслуживания"), ":/images/start.png",
                           tr("Вернуть объект в работу после техобслуживания"), 0);
    m_detailAction = make(tr("&Состав объекта"), ":/images/details.png", tr("Открыть окно редактирования состава объекта"));
    m_detailAction->setShortcut(QKeySequence(tr("Ctrl+M")));
    m_monitorParamsAction = make(tr("&Параметры мониторинга"), ":/images/database-gear.png",
                                 tr("Открыть окно редактирования параметров мониторинга объекта"));
    m_configureAction = make(tr("&Конфигурация объекта"), ":/images/config.png", tr("Открыть окно конфигурации объекта"));
    m_configureAction->setShortcut(QKeySequence(tr("DlbClick")));
    m_monitoringRefreshAction = make(tr("Обновить информацию Системы Мониторинга"), ":/images/refresh.png",
                                     tr("Обновить информацию Системы Мониторинга"));
    m_rebootComputeAction = make(tr("Вычислительный модуль"), nullptr, tr("Выполнить перезагрузку вычислительного модуля"), 0);
    m_rebootServiceAction = make(tr("Системная служба"), nullptr, tr("Выполнить перезагрузку системной службы"), 1);
    m_rebootGuiAction = make(tr("Графический интерфейс"), nullptr, tr("Выполнить перезагрузку графического интерфейса"), 2);
    m_manualAddressAction = make(tr("Задать адрес вручную..."), nullptr, tr("Задать адрес вручную"), 1);
    m_shutdownComputeAction = make(tr("Завершение работы вычислительного модуля"), ":/images/power/shutdown.png",
                                   tr("Выполнить завершение работы вычислительного модуля"), 3);
    m_powerOnAction = make(tr("Включить вычислительный модуль"), ":/images/power/poweron.png",
                           tr("Выполнить включение вычислительного модуля"));
    m_powerOnAllAction = make(tr("Включить все терминалы"), ":/images/power/poweron.png",
                              tr("Выполнить включение всех терминалов системы"));
    m_powerOffAllAction = make(tr("Выключить все терминалы"), ":/images/power/shutdown.png",
                               tr("Выполнить выключение всех терминалов системы"));
    m_fontBoldAction = make(tr("Bold"), ":/images/format-text-bold.png", QString());
    m_fontItalicAction = make(tr("Italic"), ":/images/format-text-italic.png", QString());
    m_fontUnderlineAction = make(tr("Underline"), ":/images/format-text-underline.png", QString());
    for (QAction* a : {m_fontBoldAction, m_fontItalicAction, m_fontUnderlineAction}) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, &MainWindow::handleFontChange);
    }
    m_aboutProgramAction = make(tr("&О программе..."), nullptr, QString());
    connect(m_aboutProgramAction, &QAction::triggered, this, &MainWindow::about);
    m_geoAreaDeleteAction = make(tr("&Удалить объект"), ":/images/delete_red.png", tr("Удалить объект из системы"));
    m_textDeleteAction = make(tr("&Удалить объект"), ":/images/delete_red.png", tr("Удалить объект из системы"));
    m_linkDeleteAction = make(tr("&Удалить линию коммутации"), ":/images/delete_red.png", tr("Удалить линию коммутации"));
    m_systemContentsAction = make(tr("Состав комплекса"), ":/images/info3.png", QString());
    m_systemContentsAction->setShortcut(QKeySequence(tr("Ctrl+F")));
    m_systemContentsAction->setShortcutContext(Qt::WindowShortcut);
    // Menu actions only fire from a shown menu; the window carries it for its shortcut.
    addAction(m_systemContentsAction);
}

void MainWindow::setupMenus()
{
    m_toolsMenu = new QMenu(tr("&Инструменты"), this);
    m_createElementMenu = new QMenu(tr("&Создать системный объект"), this);
    m_createElementMenu->setIcon(QIcon(QStringLiteral(":/images/adddevice.png")));
    m_toolsMenu->addMenu(m_createElementMenu);
    m_powerMenu = new QMenu(tr("Управление питанием"), this);
    m_powerMenu->setIcon(QIcon(QStringLiteral(":/images/power/standby.png")));
    m_powerMenu->addAction(m_powerOnAllAction);
    m_powerMenu->addAction(m_powerOffAllAction);
    m_toolsMenu->addMenu(m_powerMenu);
    setupExternalToolsMenu();
    if (!m_externalToolsMenu->actions().isEmpty()) {
        m_toolsMenu->addSeparator();
        m_toolsMenu->addMenu(m_externalToolsMenu);
    }
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_systemContentsAction);
    m_toolsMenu->addSeparator();
    if (featureOn("ShowProber"))
        m_toolsMenu->addAction(ui->acProber);
    if (featureOn("ShowMBcaster"))
        m_toolsMenu->addAction(ui->acMediaBroadcaster);

    m_elementMenu = new QMenu(tr("&Объект"), this);
    m_elementMenu->addAction(m_alarmAckAction);
    m_elementMenu->addSeparator();
    m_elementMenu->addAction(m_updateConfigAction);
    m_elementMenu->addAction(m_updateNoConfirmAction);
    m_elementMenu->addAction(m_updateTrainerAction);
    m_elementMenu->addSeparator();
    m_roleMenu = new QMenu(tr("Сменить роль"), this);
    m_roleMenu->setIcon(QIcon(QStringLiteral(":/images/role2.png")));
    m_reserveMenu = new QMenu(tr("Резервный режим"), this);
    m_reserveMenu->setIcon(QIcon(QStringLiteral(":/images/reserve.png")));
    m_referMenu = new QMenu(tr("Включить переадресацию ГГС"), this);
    m_referMenu->setIcon(QIcon(QStringLiteral(":/images/refer.png")));
    m_elementMenu->addMenu(m_roleMenu);
    m_elementMenu->addMenu(m_reserveMenu);
    m_elementMenu->addMenu(m_referMenu);
    m_elementMenu->addAction(m_techOnAction);
    m_elementMenu->addAction(m_techOffAction);
    m_controlMenu = new QMenu(tr("Управление"), this);
    m_controlMenu->setIcon(QIcon(QStringLiteral(":/images/power/standby.png")));
    m_rebootMenu = new QMenu(tr("Выполнить &перезагрузку"), this);
    m_rebootMenu->setIcon(QIcon(QStringLiteral(":/images/power/restart.png")));
    m_rebootMenu->addAction(m_rebootGuiAction);
    m_rebootMenu->addAction(m_rebootServiceAction);
    m_rebootMenu->addAction(m_rebootComputeAction);
    m_rebootMenu->addSeparator();
    m_rebootIpMenu = new QMenu(tr("Со сменой IP адреса"), this);
    m_rebootIpMenu->menuAction()->setStatusTip(tr("Выполнить перезагрузку со сменой IP адреса"));
    m_rebootMenu->addMenu(m_rebootIpMenu);
    m_controlMenu->addMenu(m_rebootMenu);
    m_controlMenu->addSeparator();
    m_controlMenu->addAction(m_shutdownComputeAction);
    m_controlMenu->addAction(m_powerOnAction);
    m_elementMenu->addMenu(m_controlMenu);
    m_elementMenu->addSeparator();
    m_elementMenu->addAction(m_deleteElementAction);
    m_elementMenu->addSeparator();
    m_elementMenu->addAction(m_detailAction);
    m_elementMenu->addAction(m_monitorParamsAction);
    m_elementMenu->addAction(m_configureAction);
    m_elementMenu->addSeparator();
    m_elementMenu->addAction(m_monitoringRefreshAction);

    m_helpMenu = new QMenu(tr("&Справка"), this);
    m_helpMenu->addAction(m_aboutProgramAction);
    m_geoAreaMenu = new QMenu(this);
    m_geoAreaMenu->addAction(m_geoAreaDeleteAction);
    m_textMenu = new QMenu(this);
    m_textMenu->addAction(m_textDeleteAction);
    m_linkMenu = new QMenu(this);
    m_linkMenu->addAction(m_linkDeleteAction);

    ui->menuBar->addMenu(m_toolsMenu);
    ui->menuBar->addMenu(m_elementMenu);
    ui->menuBar->addMenu(m_helpMenu);
    // The selection handling enables the element commands.
    m_deleteElementAction->setEnabled(false);
    m_elementMenu->menuAction()->setEnabled(false);
    m_elementMenu->setEnabled(false);
}

void MainWindow::setupExternalToolsMenu()
{
    if (!m_externalToolsMenu) {
        m_externalToolsMenu = new QMenu(tr("Внешние инструменты"), this);
        m_externalToolsMenu->setIcon(QIcon(QStringLiteral(":/images/externallink.png")));
    }
    m_externalToolsMenu->clear();
    QSettings tools(extToolsConfigFile, QSettings::IniFormat);
    tools.setIniCodec(QTextCodec::codecForName("UTF-8"));
    for (int n = 1;; ++n) {
        const QString group = QStringLiteral("T%1").arg(n);
        if (!tools.contains(group + QStringLiteral("/title")))
            break;
        tools.beginGroup(group);
        const QString title = settingsText(tools.value(QStringLiteral("title")));
        if (title.isEmpty()) {
            m_externalToolsMenu->addSeparator();
        } else {
            const QString command = settingsText(tools.value(QStringLiteral("cmd")));
            const QString dir = settingsText(tools.value(QStringLiteral("dir")));
            QStringList arguments;
            for (int k = 1; tools.contains(QStringLiteral("arg%1").arg(k)); ++k)
                arguments << settingsText(tools.value(QStringLiteral("arg%1").arg(k)));
            QAction* entry = m_externalToolsMenu->addAction(title);
            entry->setEnabled(!command.isEmpty());
            connect(entry, &QAction::triggered, this, [this, title, command, arguments, dir] {
                const bool started = QProcess::startDetached(command, arguments, dir);
                logMessage(QStringLiteral("Starting %1 [%2 %3]: %4")
                               .arg(title, command, arguments.join(QLatin1Char(' ')),
                                    started ? QStringLiteral("OK") : QStringLiteral("FAIL")));
            });
        }
        tools.endGroup();
    }
}

void MainWindow::setupToolBars()
{
    auto* options = new QToolBar(tr("Опции редактора"), this);
    options->setObjectName(QStringLiteral("optionsToolBar"));
    options->addAction(ui->acShemeHandPanning);
    options->addAction(ui->acSchemeItemsMovable);
    options->addAction(ui->acSchemeArrowView);
    ui->acSchemeArrowView->setVisible(featureOn("ShowLineFeatures"));
    addToolBar(Qt::TopToolBarArea, options);
    auto* edit = new QToolBar(tr("Редактирование схемы"), this);
    edit->setObjectName(QStringLiteral("editToolBar"));
    edit->addAction(m_deleteElementAction);
    addToolBar(Qt::TopToolBarArea, edit);
    setupDrawingTools();
    m_clockToolBar = new ClockToolBar(this);
    m_clockToolBar->toggleViewAction()->setEnabled(false);
    connect(m_clockToolBar, &ClockToolBar::setClockClicked, this, &MainWindow::on_setClockClicked);
    addToolBar(Qt::TopToolBarArea, m_clockToolBar);
    auto* monitoring = new QToolBar(tr("Мониторинг"), this);
    monitoring->setObjectName(QStringLiteral("monToolBar"));
    monitoring->toggleViewAction()->setEnabled(false);
    monitoring->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_monStatusLabel = new QLabel(tr("МОНИТОРИНГ\n..."), this);
    m_monStatusLabel->setObjectName(QStringLiteral("lMonStatus"));
    m_monStatusLabel->setAlignment(Qt::AlignCenter);
    monitoring->addWidget(m_monStatusLabel);
    // A click on the monitoring state shows the database information window.
    m_monStatusLabel->installEventFilter(this);
    connect(this, &MainWindow::monitoringStatusClicked, this, &MainWindow::onlMonStatusClick);
    monitoring->addAction(ui->acMonitoringSync);
    if (m_halvo) {
        m_halvoStatusLabel = new QLabel(tr("ХАЛВО\n..."), this);
        m_halvoStatusLabel->setObjectName(QStringLiteral("lMonHalvoStatus"));
        m_halvoStatusLabel->setAlignment(Qt::AlignCenter);
        monitoring->addWidget(m_halvoStatusLabel);
        m_halvoStatusLabel->setText(tr("ХАЛВО\nНЕДОСТУПЕН"));
        m_halvoStatusLabel->setProperty("online", 0);
        m_halvoStatusLabel->style()->polish(m_halvoStatusLabel);
        m_halvoStatusLabel->update();
        connect(m_halvo, &CHalvoMonitoring::on_halvoStatusChanged, this, &MainWindow::on_HalvoStatus);
    }
    addToolBar(Qt::TopToolBarArea, monitoring);
    // The clock and the monitoring state keep their room on a narrow screen: they stand before
    // the drawing tools, which go into their bars' extensions first.
    if (QToolBar* drawing = findChild<QToolBar*>(QStringLiteral("textToolBar"))) {
        insertToolBar(drawing, m_clockToolBar);
        insertToolBar(drawing, monitoring);
    }
    // Shown by the database status handling while the collector leads a reserve.
    ui->acMonitoringSync->setVisible(false);
}

QIcon MainWindow::colorSwatchIcon(const QColor& color)
{
    QPixmap pixmap(20, 20);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(0, 0, 20, 20), color);
    return QIcon(pixmap);
}

QIcon MainWindow::colorButtonIcon(const QString& pictureFile, const QColor& color)
{
    QPixmap pixmap(50, 80);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QPixmap picture(pictureFile);
    const QRect target(0, 0, 50, 60);
    painter.fillRect(QRect(0, 60, 50, 20), color);
    if (!picture.isNull())
        painter.drawPixmap(target, picture, QRect(0, 0, 42, 42));
    return QIcon(pixmap);
}

QMenu* MainWindow::colorMenu(const char* slot, const QColor& defaultColor)
{
    static const struct
    {
        const char* name;
        Qt::GlobalColor color;
    } colours[] = {{"Черный", Qt::black},          {"Серый", Qt::darkGray},
                   {"Красный", Qt::red},           {"Зеленый", Qt::green},
                   {"Синий", Qt::blue},            {"Желтый", Qt::yellow},
                   {"Красный темный", Qt::darkRed}, {"Зеленый темный", Qt::darkGreen},
                   {"Синий темный", Qt::darkBlue},  {"Желтый темный", Qt::darkYellow}};
    auto* menu = new QMenu(this);
    for (const auto& c : colours) {
        auto* action = new QAction(tr(c.name), this);
        action->setData(QColor(c.color));
        action->setIcon(colorSwatchIcon(c.color));
        connect(action, SIGNAL(triggered()), this, slot);
        menu->addAction(action);
        if (QColor(c.color) == defaultColor)
            menu->setDefaultAction(action);
    }
    return menu;
}

void MainWindow::setupDrawingTools()
{
    m_fontFamilyCombo = new QFontComboBox(this);
    m_fontFamilyCombo->setMaxVisibleItems(16);
    m_fontSizeCombo = new QComboBox(this);
    m_fontSizeCombo->setEditable(true);
    m_fontSizeCombo->setItemDelegate(new QStyledItemDelegate(this));
    for (int size = 8; size <= 100; size += 2)
        m_fontSizeCombo->addItem(QString::number(size));
    m_fontSizeCombo->setCurrentIndex(3);
    m_fontSizeCombo->setValidator(new QIntValidator(6, 120, this));
    connect(m_fontFamilyCombo, &QFontComboBox::currentFontChanged, this, &MainWindow::currentFontChanged);
    connect(m_fontSizeCombo, QOverload<const QString&>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::fontSizeChanged);

    struct ColourButton
    {
        QToolButton** button;
        QAction** current;
        const char* tip;
        const char* picture;
        QColor colour;
        const char* changed;
        void (MainWindow::*clicked)();
    };
    const ColourButton buttons[] = {
        {&m_textColorButton, &m_currentTextColorAction, "Цвет текста", ":/images/textpointer.png", Qt::black,
         SLOT(textColorChanged()), &MainWindow::textButtonTriggered},
        {&m_fillColorButton, &m_currentFillColorAction, "Цвет заливки", ":/images/floodfill.png", Qt::white,
         SLOT(itemColorChanged()), &MainWindow::fillButtonTriggered},
        {&m_lineColorButton, &m_currentLineColorAction, "Цвет линий", ":/images/linecolor.png", Qt::black,
         SLOT(lineColorChanged()), &MainWindow::lineButtonTriggered}};
    for (const ColourButton& b : buttons) {
        auto* button = new QToolButton(this);
        button->setToolTip(tr(b.tip));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(colorMenu(b.changed, b.colour));
        *b.current = button->menu()->defaultAction();
        button->setIcon(colorButtonIcon(QString::fromLatin1(b.picture), b.colour));
        connect(button, &QToolButton::clicked, this, b.clicked);
        *b.button = button;
    }
    m_textColorButton->setAutoFillBackground(true);

    const bool geo = featureOn("ShowGeoFeatures", true);
    auto* text = new QToolBar(tr("Шрифт текста"), this);
    text->setObjectName(QStringLiteral("textToolBar"));
    text->addWidget(m_fontFamilyCombo);
    text->addWidget(m_fontSizeCombo);
    text->addAction(m_fontBoldAction);
    text->addAction(m_fontItalicAction);
    text->addAction(m_fontUnderlineAction);
    addToolBar(Qt::TopToolBarArea, text);
    text->hide();
    text->toggleViewAction()->setVisible(geo);
    auto* colour = new QToolBar(tr("Цвет"), this);
    colour->setObjectName(QStringLiteral("colorToolBar"));
    colour->addWidget(m_textColorButton);
    m_fillColorToolAction = colour->addWidget(m_fillColorButton);
    m_lineColorToolAction = colour->addWidget(m_lineColorButton);
    addToolBar(Qt::TopToolBarArea, colour);
    colour->hide();
    colour->toggleViewAction()->setVisible(geo);

    m_modeButtonGroup = new QButtonGroup(this);
    const struct
    {
        int id;
        const char* icon;
        const char* tip;
    } modes[] = {{DiagramScene::PointerMode, ":/images/pointer.png", "Выделение объектов"},
                 {DiagramScene::LinkMode, ":/images/linepointer.png", "Соединение объектов"},
                 {DiagramScene::GeoAreaMode, ":/images/geoitem.png", "Добавление прямоугольных границ"},
                 {DiagramScene::TextMode, ":/images/textpointer.png", "Добавление текста"}};
    QMap<int, QToolButton*> modeButtons;
    for (const auto& m : modes) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setToolTip(tr(m.tip));
        button->setIcon(QFile::exists(QString::fromLatin1(m.icon)) ? QIcon(QString::fromLatin1(m.icon))
                                                                   : letterIcon(button->toolTip()));
        button->setChecked(m.id == DiagramScene::PointerMode);
        m_modeButtonGroup->addButton(button, m.id);
        modeButtons.insert(m.id, button);
    }
    connect(m_modeButtonGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this,
            &MainWindow::pointerGroupClicked);

    m_scaleCombo = new QComboBox(this);
    m_scaleCombo->setItemDelegate(new QStyledItemDelegate(this));
    for (int percent = 20; percent <= 150; percent += 10)
        m_scaleCombo->addItem(QStringLiteral("%1%").arg(percent));
    m_scaleCombo->setCurrentIndex(m_scaleCombo->findText(QStringLiteral("100%")));
    m_scaleSlider = new QSlider(Qt::Horizontal, this);
    m_scaleSlider->setRange(20, 150);
    m_scaleSlider->setValue(100);
    m_scaleSlider->setTickInterval(10);
    m_scaleSlider->setSingleStep(10);
    m_scaleSlider->setPageStep(10);
    m_scaleSlider->setTickPosition(QSlider::TicksBelow);
    m_scaleSlider->setMinimumWidth(150);
    connect(m_scaleCombo, QOverload<const QString&>::of(&QComboBox::currentIndexChanged), this,
            QOverload<const QString&>::of(&MainWindow::sceneScaleChanged));
    connect(m_scaleSlider, &QSlider::valueChanged, this, QOverload<int>::of(&MainWindow::sceneScaleChanged));

    auto* pointer = new QToolBar(tr("Инструменты"), this);
    pointer->setObjectName(QStringLiteral("pointerToolBar"));
    for (auto it = modeButtons.cbegin(); it != modeButtons.cend(); ++it)
        m_modeToolActions.insert(it.key(), pointer->addWidget(it.value()));
    pointer->addWidget(m_scaleCombo);
    pointer->addWidget(m_scaleSlider);
    addToolBar(Qt::TopToolBarArea, pointer);
}

QIcon MainWindow::letterIcon(const QString& text)
{
    // Stands in for a missing picture: the first letters of the words on a grey tile.
    QString letters;
    for (const QString& word : text.simplified().remove(QLatin1Char('&')).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (letters.size() < 2 && word.size() > 2)
            letters += word.at(0).toUpper();
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(QColor(225, 225, 225));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}

void MainWindow::fillMissingToolBarIcons()
{
    // The form's own tool bar shows its texts.
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        if (bar == ui->mainToolbar)
            continue;
        for (QAction* action : bar->actions())
            if (action->icon().isNull() && !action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                action->setIcon(letterIcon(action->text()));
    }
}
