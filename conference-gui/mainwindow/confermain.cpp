#include "mainwindow/confermain.h"

#include "log/onepassargs.h"

#include "conference/conferenceinfowidget.h"
#include "conference/conferenceroom.h"
#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "dialer/dialer.h"
#include "manager/terminalchannelmanager.h"
#include "mainwindow/confermainform.h"
#include "sources/conferencesourceconfig.h"
#include "widgets/textslider.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

enum PageType { TelephonePage = 0, RadioPage = 1, OverviewPage = 2, DialerPage = 3 };

QTableWidget* pageTable(QWidget* page)
{
    return page ? page->findChild<QTableWidget*>() : nullptr;
}

QString radioTitle(const QWidget* w)
{
    if (auto* r = qobject_cast<const ZURVRadioStation*>(w))
        return r->radioTitle();
    if (auto* e = qobject_cast<const ZURVRadioStationEd137*>(w))
        return e->radioTitle();
    return QString();
}

} // namespace

ConferMain::ConferMain(QWidget* parent)
    : TerminalMain(new Ui_ConferMain, QStringLiteral("ConferMain"), parent)
{
    m_form = static_cast<Ui_ConferMain*>(form());
    m_sources = new ConferenceSourceConfig(this);
    {
        // The conference window names itself only when "Debug/ShowTitle" asks for it.
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        if (!settings.contains(QStringLiteral("Debug/ShowTitle"))) {
            terminalSettings.ShowTitle = false;
            applicationTitle = QStringLiteral(" ");
            setWindowTitle(applicationTitle);
        }
    }
    channelManager()->keepConferencesOnCreateOff = true;
    // The toolbar settings leave the about key alone here: it stays as the wiring hid it.
    m_form->btAbout->setProperty("toolbarFixed", true);
    // The address strips of btRefer, btReferGroup and btRadioTransfer reach 2 px past the
    // button's bottom edge here (the button clips them); their top left stays where it was.
    for (auto strip : {std::make_pair(m_form->btRefer, "indReferAddr"),
                       std::make_pair(m_form->btReferGroup, "indReferGroupAddr"),
                       std::make_pair(m_form->btRadioTransfer, "indRadioTransfer")})
        if (auto* label = strip.first->findChild<QLabel*>(QString::fromLatin1(strip.second)))
            label->setGeometry(QRect(QPoint(2, strip.first->height() - 17),
                                     QPoint(strip.first->width() - 3, strip.first->height() + 2)));
    // The scaling of the panel runs on no timer in this window: nothing starts this one.
    m_adjustDimensionsTimer = new QTimer(this);
    m_adjustDimensionsTimer->setSingleShot(true);
    connect(m_adjustDimensionsTimer, &QTimer::timeout, this, &ConferMain::adjustUIDimensions);
    // The hang-up key names the call it would end, looked at again every half second.
    m_hangupInfoTimer = new QTimer(this);
    m_hangupInfoTimer->setInterval(HangupInfoIntervalMs);
    connect(m_hangupInfoTimer, &QTimer::timeout, this, &ConferMain::updateGlobalHangupInfo);
    m_hangupInfoTimer->start();
    connectConferenceCalls();
    connectConferenceP1Log();
    ConferenceManager* conferences = ConferenceManager::instance();
    connect(conferences, &ConferenceManager::conferenceChanged, this, &ConferMain::onConferenceChanged);
    connect(conferences, &ConferenceManager::conferenceDestroyed, this, &ConferMain::onConferenceDestroyed);
    connect(conferences, &ConferenceManager::activeConferenceChanged, this, &ConferMain::onActiveConferenceChanged);
    // The conference position works without the top strip and the right column from the start,
    // not only after the first configuration.
    m_form->widgetToolbarTop->hide();
    m_form->widgetToolbarRight->hide();
    // The source groups are reached through the overview page and its home key: the group
    // switcher's back and forward keys are hidden.
    m_form->btSourcesGroupUp->hide();
    m_form->btSourcesGroupDn->hide();
    m_form->btConfLeave->setEnabled(false);
    m_form->btConfTerminate->setEnabled(false);
    for (QTableWidget* table : findChildren<QTableWidget*>())
        setPropertyAndPolish(table, "thinscrollbar", true);
    for (QScrollArea* area : findChildren<QScrollArea*>())
        setPropertyAndPolish(area, "thinscrollbar", true);
    connectOperatingModes();
    // The form's by-name connections ran while this class was not built yet.
    connect(m_form->btConfCreate, &QPushButton::toggled, this, &ConferMain::on_btConfCreate_toggled);
    connect(m_form->btConfLeave, &QPushButton::clicked, this, &ConferMain::on_btConfLeave_clicked);
    connect(m_form->btConfTerminate, &QPushButton::clicked, this, &ConferMain::on_btConfTerminate_clicked);
    if (dialer())
        connect(dialer(), &Dialer::addToConferenceChannelSelected, this,
                &ConferMain::on_dialerAddToConferenceChannelSelected);
    // The dialer lives in the "#" sources page, and this window has no room window of its own.
    removeFromSubwindows(dialer());
    removeFromSubwindows(conferenceRoomWindow());
    const QList<QPair<QPushButton*, QPushButton*>> pairs = {{m_form->btConfListUp, m_form->btConfListDn},
                                                           {m_form->btConfContUp, m_form->btConfContDn},
                                                           {m_form->btSourcesUp, m_form->btSourcesDn}};
    for (const auto& pair : pairs) {
        pair.first->setProperty("otherbt", QVariant::fromValue<QObject*>(pair.second));
        pair.second->setProperty("otherbt", QVariant::fromValue<QObject*>(pair.first));
        for (QPushButton* b : {pair.first, pair.second})
            connect(b, &QPushButton::clicked, this, [this, b] { scrollButtonClicked(b); });
    }
    for (QPushButton* b : {m_form->btConfListUp, m_form->btConfListDn})
        b->setProperty("sb", QVariant::fromValue<QObject*>(m_form->tableConfList->verticalScrollBar()));
    for (QPushButton* b : {m_form->btConfContUp, m_form->btConfContDn})
        b->setProperty("sb", QVariant::fromValue<QObject*>(m_form->tableConfContents->verticalScrollBar()));
    updateScrollButtons();
    // No panel yet: nothing for the home key to go back to.
    m_form->btSourcesGroupHome->setEnabled(false);
    connect(m_form->btSourcesGroupHome, &QPushButton::clicked, this, [this] {
        if (QStackedWidget* stack = m_form->pSources->findChild<QStackedWidget*>())
            stack->setCurrentIndex(stack->count() > 0 ? 0 : -1);
    });
}

// Indirect calls wait in the queue panel; a button goes with its call.
void ConferMain::queueIndirectCallButton(ZURVButton* button)
{
    shapeQueueButton(button);
    m_form->verticalLayout_2->addWidget(button);
    button->show();
    connect(button, &QObject::destroyed, this, &ConferMain::updateQueueEmptyLabel, Qt::QueuedConnection);
    updateQueueEmptyLabel();
}

ConferMain::~ConferMain()
{
    // The dialer may sit in a page of the sources stack; the window deletes it itself.
    panelAboutToGo();
}

QStackedWidget* ConferMain::sourcesStack() const
{
    return m_form->pSources->findChild<QStackedWidget*>(QStringLiteral("sourcesStack"));
}

void ConferMain::panelAboutToGo()
{
    Dialer* d = dialer();
    if (d && d->parentWidget() != this) {
        d->hide();
        d->setParent(this, d->windowFlags() | Qt::Tool);
    }
}

QWidget* ConferMain::createSourcesPage(int pageType, const QString& name)
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->setSpacing(0);
    if (pageType == DialerPage) {
        grid->setContentsMargins(0, 0, 0, 0);
        if (Dialer* d = dialer()) {
            grid->addWidget(d, 0, 0);
            d->show();
        }
    } else {
        // Every other kind gets a table, so no source can land on a page without one.
        grid->setContentsMargins(2, 2, 2, 2);
        const int columns = pageType == TelephonePage ? 4 : pageType == RadioPage ? 2 : 1;
        auto* table = new QTableWidget(0, columns, this);
        table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        table->setFocusPolicy(Qt::NoFocus);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setFrameShape(QFrame::NoFrame);
        table->setShowGrid(false);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QHeaderView* h = table->horizontalHeader();
        h->setMinimumSectionSize(20);
        h->setDefaultSectionSize(150);
        h->hide();
        if (pageType == TelephonePage) {
            h->setSectionResizeMode(0, QHeaderView::Stretch);
            h->setSectionResizeMode(1, QHeaderView::ResizeToContents);
            h->setSectionResizeMode(2, QHeaderView::Stretch);
            h->setSectionResizeMode(3, QHeaderView::ResizeToContents);
        } else {
            h->setStretchLastSection(true);
            h->setSectionResizeMode(QHeaderView::Stretch);
        }
        QHeaderView* v = table->verticalHeader();
        v->setMinimumSectionSize(16);
        v->setDefaultSectionSize(16);
        v->hide();
        grid->addWidget(table, 0, 0);
        table->show();
    }
    page->setProperty("tabname", name);
    return page;
}

void ConferMain::addSourceWidget(QTableWidget* table, QWidget* widget)
{
    if (!table || !widget || table->columnCount() < 1)
        return;
    widget->setMinimumWidth(200);
    widget->setFixedHeight(80);
    if (table->rowCount() == 0)
        table->insertRow(0);
    int row = table->rowCount() - 1;
    int column = 0;
    while (column < table->columnCount() && table->cellWidget(row, column))
        ++column;
    if (column >= table->columnCount()) {
        table->insertRow(++row);
        column = 0;
    }
    table->setCellWidget(row, column, widget);
    connectRadioConfigButton(widget);
    if (qobject_cast<ZURVButton*>(widget) && column + 1 < table->columnCount()) {
        auto* config = new QPushButton(this);
        config->setIcon(QIcon(QStringLiteral(":/images/config24.png")));
        config->setFocusPolicy(Qt::NoFocus);
        config->setProperty("btnConfig", true);
        config->setProperty("zurvbtn", QVariant::fromValue<QObject*>(widget));
        connect(config, &QPushButton::clicked, this, &ConferMain::sourceConfigButtonClicked);
        table->setCellWidget(row, column + 1, config);
    }
}

QWidget* ConferMain::arrangePanel(QWidget* page)
{
    auto* stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("sourcesStack"));
    stack->setFrameStyle(0);
    stack->setLineWidth(1);
    stack->setGeometry(4, 4, 300, 350);

    reloadConferenceSettings();
    if (!m_sources->groups.isEmpty()) {
        // Configured groups make the pages; the form's own page is not shown.
        addGroupPages(stack);
        return finishSourcesStack(stack, page);
    }
    // Without configured source groups the panel page's sources make a radio and a telephone page.
    QWidget* radioPage = createSourcesPage(RadioPage, tr("РАДИО"));
    QWidget* phonePage = createSourcesPage(TelephonePage, tr("ТЕЛ"));
    stack->addWidget(radioPage);
    stack->addWidget(phonePage);
    QList<QWidget*> radios;
    QList<ZURVButton*> phones;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<ZURVButton*>(w)) {
            if (b->isEnabled() && !b->invalid() && !b->property("isAlarmButton").toBool() && b->circularList().isEmpty()) {
                b->setConferenceMode(true);
                phones << b;
            }
        } else if (auto* r = qobject_cast<ZURVRadioStation*>(w)) {
            if (r->isEnabled() && !r->invalid() && !r->powerSwitch() && !r->bssSwitch() && !r->pttSwitch()) {
                r->setConferenceMode(true);
                radios << r;
            }
        } else if (auto* e = qobject_cast<ZURVRadioStationEd137*>(w)) {
            if (e->isEnabled() && !e->invalid()) {
                e->setConferenceMode(true);
                radios << e;
            }
        }
    }
    std::sort(radios.begin(), radios.end(), [](QWidget* a, QWidget* b) {
        const bool ka = qobject_cast<ZURVRadioStation*>(a) != nullptr;
        const bool kb = qobject_cast<ZURVRadioStation*>(b) != nullptr;
        if (ka != kb)
            return ka;
        return radioTitle(a) < radioTitle(b);
    });
    std::sort(phones.begin(), phones.end(), [](ZURVButton* a, ZURVButton* b) { return a->text() < b->text(); });
    for (QWidget* r : qAsConst(radios))
        addSourceWidget(pageTable(radioPage), r);
    for (ZURVButton* b : qAsConst(phones))
        addSourceWidget(pageTable(phonePage), b);
    for (QWidget* p : {radioPage, phonePage})
        if (QTableWidget* t = pageTable(p))
            t->resizeRowsToContents();

    return finishSourcesStack(stack, page);
}

QWidget* ConferMain::finishSourcesStack(QStackedWidget* stack, QWidget* page)
{
    QWidget* overview = createSourcesPage(OverviewPage, QString());
    stack->insertWidget(0, overview);
    stack->addWidget(createSourcesPage(DialerPage, QStringLiteral("#")));
    if (QTableWidget* table = pageTable(overview)) {
        for (int i = 1; i < stack->count(); ++i) {
            auto* b = new QToolButton(this);
            b->setText(stack->widget(i)->property("tabname").toString());
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRaise(true);
            b->setIcon(QIcon(QStringLiteral(":/images/conf_grey.png")));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setMinimumWidth(200);
            b->setFixedHeight(70);
            b->setProperty("tabidx", i);
            b->setObjectName(QStringLiteral("btSourcesGroup%1").arg(i));
            connect(b, &QToolButton::clicked, this, [this, b] { showSourcesPage(b->property("tabidx").toInt()); });
            const int row = table->rowCount();
            table->insertRow(row);
            table->setCellWidget(row, 0, b);
        }
        table->resizeRowsToContents();
    }
    for (QTableWidget* t : findChildren<QTableWidget*>()) {
        t->setProperty("thinscrollbar", true);
        t->style()->unpolish(t);
        t->style()->polish(t);
        t->update();
    }
    for (ZURVButton* key : stack->findChildren<ZURVButton*>())
        connect(key, &ZURVButton::alertingChanged, this, &ConferMain::markAlertingGroups, Qt::UniqueConnection);
    stack->setCurrentIndex(0);
    connect(stack, &QStackedWidget::currentChanged, this, &ConferMain::sourcesPageChanged);
    QMetaObject::invokeMethod(this, "sourcesPageChanged", Qt::QueuedConnection, Q_ARG(int, 0));
    for (QPushButton* b : {m_form->btSourcesGroupUp, m_form->btSourcesGroupDn, m_form->btSourcesGroupHome})
        b->setEnabled(true);
    delete page;
    return stack;
}

void ConferMain::panelPlaceholder()
{
    auto* label = new QLabel(QStringLiteral("...."), this);
    label->setObjectName(QStringLiteral("labelLoading"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_form->guiLayout->addWidget(label);
    m_form->lSourceGroupName->clear();
    for (QPushButton* b : {m_form->btSourcesGroupUp, m_form->btSourcesGroupDn, m_form->btSourcesGroupHome})
        b->setEnabled(false);
}

void ConferMain::resetConferences()
{
    m_form->btConfCreate->setChecked(false);
    m_form->tableConfContents->setRowCount(0);
    m_form->tableConfList->setRowCount(0);
    ConferenceManager::instance()->reset();
    ConferenceManager::instance()->setConferenceCounter(0);
}

void ConferMain::configurationReloaded()
{
    resetConferences();
    // The conference position works without the top strip and the right column.
    for (QWidget* w : {static_cast<QWidget*>(m_form->wToolbars), static_cast<QWidget*>(m_form->btToolbarSwitcher),
                       static_cast<QWidget*>(m_form->lTerminalName), static_cast<QWidget*>(m_form->lTerminalNameEx),
                       m_form->widgetToolbarTop, m_form->widgetToolbarRight, static_cast<QWidget*>(m_form->btVolume),
                       static_cast<QWidget*>(m_form->sliderVolume), static_cast<QWidget*>(m_form->btIndirect)})
        w->hide();
    // The toolbar settings leave the about key to the form, which keeps it hidden here.
    m_form->btAbout->hide();
    m_form->btAbout->setProperty("tbvis", false);
}

void ConferMain::connectionLost()
{
    resetConferences();
}

void ConferMain::reloadConferenceSettings()
{
    writeLog(QStringLiteral("CONFIG: Reloading conference settings..."), 8);
    QString text;
    readConfigSection(QStringLiteral("confg"), text);
    m_sources->loadGroups(text);
    readConfigSection(QStringLiteral("confs"), text);
    m_sources->loadSources(text);
}

void ConferMain::addGroupPages(QStackedWidget* stack)
{
    for (const ConferenceSourceGroup* group : qAsConst(m_sources->groups)) {
        if (group->sources.isEmpty())
            continue;
        // The dialer page is the stack's last; a group never takes it.
        QWidget* page = createSourcesPage(group->type == DialerPage ? -1 : group->type, group->name);
        stack->addWidget(page);
        QTableWidget* table = pageTable(page);
        for (const ConferenceSource* source : group->sources)
            if (QWidget* widget = makeSourceWidget(*source))
                addSourceWidget(table, widget);
        if (table)
            table->resizeRowsToContents();
    }
}

QWidget* ConferMain::makeSourceWidget(const ConferenceSource& source)
{
    const uint ownChannel = source.channelId < 1 ? indirectChannelId : uint(source.channelId);
    QWidget* widget = nullptr;
    if (source.type == TelephonePage) {
        auto* b = new ZURVButton(this);
        b->setButtonID(source.id);
        b->setText(source.name);
        b->setCalled(source.calledOrRx);
        b->setCaller(source.callerOrTx);
        b->setChannelID(ownChannel);
        b->setRequireRxVadEvents(source.requireRxVad);
        b->setHalfduplex(source.halfduplex);
        b->setConferenceMode(true);
        widget = b;
    } else if (source.type == RadioPage) {
        const uint rx = source.calledOrRx.toUInt();
        const uint tx = source.callerOrTx.toUInt();
        if (rx || tx) {
            auto* r = new ZURVRadioStation(this);
            r->setButtonID(source.id);
            r->setRadioTitle(source.name);
            r->setRxChannelsStr({QString::number(rx)});
            r->setTxChannelsStr({QString::number(tx)});
            r->setConferenceMode(true);
            widget = r;
        } else {
            auto* e = new ZURVRadioStationEd137(this);
            e->setButtonID(source.id);
            e->setRadioTitle(source.name);
            e->setProperty("rxAddrList", QStringList{source.calledOrRx.trimmed()});
            e->setProperty("txAddrList", QStringList{source.callerOrTx.trimmed()});
            e->setChannelID(ownChannel);
            e->setTetraMode(source.isTetra);
            e->setCaller(source.radioCaller);
            e->setConferenceMode(true);
            widget = e;
        }
    }
    if (widget)
        widget->setProperty("freepttevent", source.freePttEvent);
    return widget;
}

void ConferMain::showSourcesPage(int index)
{
    QStackedWidget* stack = m_form->pSources->findChild<QStackedWidget*>();
    if (!stack || stack->count() == 0)
        return;
    stack->setCurrentIndex(qBound(0, index, stack->count() - 1));
}

void ConferMain::sourcesPageChanged(int index)
{
    QStackedWidget* stack = sourcesStack();
    QWidget* page = stack ? stack->widget(index) : nullptr;
    markAlertingGroups();
    openDialerKeysOn(page);
    m_form->btSourcesGroupHome->setEnabled(stack && index != 0);
    QTableWidget* table = pageTable(page);
    for (QPushButton* b : {m_form->btSourcesUp, m_form->btSourcesDn})
        b->setProperty("sb", QVariant::fromValue<QObject*>(table ? table->verticalScrollBar() : nullptr));
    updateScrollButtons();
}

void ConferMain::markAlertingGroups()
{
    QStackedWidget* stack = sourcesStack();
    if (!stack)
        return;
    QWidget* overview = stack->widget(0);
    QStringList elsewhere;
    for (int i = 1; i < stack->count(); ++i) {
        QWidget* page = stack->widget(i);
        int ringing = 0;
        for (const ZURVButton* key : page->findChildren<ZURVButton*>())
            ringing += key->alerting() ? 1 : 0;
        const QString name = page->property("tabname").toString();
        const QString marked = ringing > 0 ? OnePass(QStringLiteral("%1 *%2"), name, ringing) : name;
        if (auto* b = overview ? overview->findChild<QToolButton*>(QStringLiteral("btSourcesGroup%1").arg(i)) : nullptr)
            b->setText(marked);
        if (ringing > 0 && i != stack->currentIndex())
            elsewhere << marked;
    }
    QWidget* current = stack->currentWidget();
    QString text = current ? current->property("tabname").toString() : QString();
    if (!elsewhere.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + elsewhere.join(QStringLiteral(", "));
    m_form->lSourceGroupName->setText(text);
}

namespace {

QScrollBar* scrollBarOf(const QObject* button)
{
    return qobject_cast<QScrollBar*>(button->property("sb").value<QObject*>());
}

void enableScrollButton(QPushButton* button)
{
    QScrollBar* bar = scrollBarOf(button);
    const bool up = button->objectName().endsWith(QLatin1String("up"), Qt::CaseInsensitive);
    const bool movable = bar && bar->isVisible() && bar->minimum() != bar->maximum();
    button->setEnabled(movable && (up ? bar->value() > bar->minimum() : bar->value() < bar->maximum()));
}

} // namespace

void ConferMain::updateScrollButtons()
{
    for (QPushButton* b : {m_form->btConfListUp, m_form->btConfListDn, m_form->btConfContUp, m_form->btConfContDn,
                           m_form->btSourcesUp, m_form->btSourcesDn})
        enableScrollButton(b);
}

void ConferMain::scrollButtonClicked(QPushButton* button)
{
    if (QScrollBar* bar = scrollBarOf(button)) {
        const bool up = button->objectName().endsWith(QLatin1String("up"), Qt::CaseInsensitive);
        bar->setValue(bar->value() + (up ? -bar->singleStep() : bar->singleStep()));
    }
    enableScrollButton(button);
    if (auto* other = qobject_cast<QPushButton*>(button->property("otherbt").value<QObject*>()))
        enableScrollButton(other);
}

bool ConferMain::isConferenceCreateActive() const
{
    return m_form->btConfCreate->property("isActive").toBool();
}

bool ConferMain::isAddToConferenceMode() const
{
    return isConferenceCreateActive() || TerminalMain::isAddToConferenceMode();
}

void ConferMain::setConferenceCreateActive(bool on)
{
    m_form->btConfCreate->setProperty("isActive", on);
    m_form->btConfCreate->style()->unpolish(m_form->btConfCreate);
    m_form->btConfCreate->style()->polish(m_form->btConfCreate);
    m_form->btConfCreate->repaint();
    if (dialer())
        dialer()->addToConferenceMode = on;
}

void ConferMain::setAddToConferenceMode(bool on)
{
    setConferenceCreateActive(on);
    if (channelManager())
        channelManager()->setAddToConferenceMode(on);
    setPropertyAndPolish(m_form->btConf, "isActive", on);
    m_form->btConf->repaint();
    sendOperatorAction(on ? 176 : 177, m_form->btConf->accessibleName());
}

void ConferMain::toggleConferenceAdding()
{
    setConferenceCreateActive(!isConferenceCreateActive());
}

void ConferMain::on_btConfCreate_toggled(bool checked)
{
    setConferenceCreateActive(checked);
}

void ConferMain::on_btConfLeave_clicked()
{
    m_form->btConfCreate->setChecked(false);
    ConferenceManager::instance()->setActiveConference(-1);
}

void ConferMain::on_btConfTerminate_clicked()
{
    ConferenceManager* conferences = ConferenceManager::instance();
    const int active = conferences->activeConference();
    if (active < 0)
        return;
    conferences->setActiveConference(-1);
    conferences->destroyConference(active);
}

void ConferMain::on_dialerAddToConferenceChannelSelected(TerminalChannel* channel)
{
    if (!channel || !isConferenceCreateActive())
        return;
    if (channel->conferenceId() >= 1 || !addChannelToConference(channel))
        channelManager()->playAcousticSignal(4, false);
    else if (dialer())
        dialer()->renewDialButton(); // the added call stays, the dialer goes on with a fresh channel
}

bool ConferMain::addChannelToConference(TerminalChannel* channel)
{
    const QString address = channel ? channel->calledAddress(false, -1, true) : QStringLiteral("?");
    writeLog(QStringLiteral("CONF: addChannelToConference(%1): ....").arg(address), 8);
    QString result = QStringLiteral("FAIL|NOTINSESSION|ALREADYINCONF");
    if (channel && channel->conferenceId() <= 0) {
        ConferenceManager* conferences = ConferenceManager::instance();
        int id = conferences->activeConference();
        if (id < 0)
            id = conferences->newConference({});
        conferences->setActiveConference(id);
        conferences->setConferenceChannels(id, {channel}, 1);
        result = QStringLiteral("OK");
    }
    writeLog(QStringLiteral("CONF: addChannelToConference(%1): %2").arg(address, result), 8);
    return result == QLatin1String("OK");
}

void ConferMain::showConferenceContents(int confId)
{
    QTableWidget* table = m_form->tableConfContents;
    table->setUpdatesEnabled(false);
    table->clearContents();
    table->setRowCount(0);
    ConferenceManager* conferences = ConferenceManager::instance();
    const bool exists = confId >= 0 && conferences->hasConference(confId);
    if (exists) {
        for (TerminalChannel* member : conferences->members(confId)) {
            auto* memberButton = new QPushButton(member->title(true, false).simplified(), this);
            memberButton->setFocusPolicy(Qt::NoFocus);
            memberButton->setProperty("chanbtn", true);
            memberButton->setProperty("chan", QVariant::fromValue<QObject*>(member));
            auto* hold = new QPushButton(this);
            hold->setFocusPolicy(Qt::NoFocus);
            hold->setIcon(QIcon(QStringLiteral(":/images/pause_large_off.png")));
            hold->setProperty("chan", QVariant::fromValue<QObject*>(member));
            connect(hold, &QPushButton::clicked, this, &ConferMain::memberHoldButtonClicked);
            auto* remove = new QPushButton(this);
            remove->setFocusPolicy(Qt::NoFocus);
            remove->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
            remove->setProperty("chan", QVariant::fromValue<QObject*>(member));
            connect(remove, &QPushButton::clicked, this, &ConferMain::memberRemoveButtonClicked);
            const int row = table->rowCount();
            table->insertRow(row);
            table->setCellWidget(row, 0, memberButton);
            table->setCellWidget(row, 1, hold);
            table->setCellWidget(row, 2, remove);
            table->setRowHeight(row, memberButton->height() + 1);
            // The row button is the context: the connections end with the row.
            const auto refresh = [this, member] { refreshConferenceRow(member); };
            connect(member, &TerminalChannel::holdStateChanged, memberButton, refresh);
            connect(member, &TerminalChannel::logicStateChanged, memberButton, refresh);
            connect(member, &TerminalChannel::calledStatusChanged, memberButton, refresh);
            refreshConferenceRow(member);
        }
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    }
    table->setUpdatesEnabled(true);
    if (!exists)
        m_form->btConfCreate->setChecked(false);
    m_form->btConfLeave->setEnabled(exists);
    m_form->btConfTerminate->setEnabled(exists);
    m_form->pConfEdit->setProperty("isActive", exists);
    m_form->pConfEdit->style()->unpolish(m_form->pConfEdit);
    m_form->pConfEdit->style()->polish(m_form->pConfEdit);
    m_form->pConfEdit->update();
    updateScrollButtons();
    channelManager()->setOperatorInConference(confId, exists);
}

void ConferMain::updateQueueEmptyLabel()
{
    const QList<QPushButton*> buttons = m_form->queueScrollArea->findChildren<QPushButton*>();
    m_form->lQueueEmpty->setVisible(
        std::none_of(buttons.cbegin(), buttons.cend(), [](QPushButton* b) { return b->isVisibleTo(b->window()); }));
}

void ConferMain::refreshConferenceRow(TerminalChannel* channel)
{
    if (!channel)
        return;
    QTableWidget* table = m_form->tableConfContents;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* button = qobject_cast<QPushButton*>(table->cellWidget(row, 0));
        if (!button || button->property("chan").value<QObject*>() != channel)
            continue;
        const int state = channel->logicState();
        button->setProperty("logic_wsessionactivate", state == 2);
        button->setProperty("logic_insession", state == 3);
        button->setProperty("onhold", channel->isOnHold());
        button->setProperty("alertOnHoldOn", channel->isOnHold());
        button->setProperty("addressstatus", int(channel->calledStatus(0)));
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
        return;
    }
}

namespace {

TerminalChannel* senderChannel(QObject* sender)
{
    return sender ? qobject_cast<TerminalChannel*>(sender->property("chan").value<QObject*>()) : nullptr;
}

} // namespace

void ConferMain::memberHoldButtonClicked()
{
    // The pointer of a row may outlive its channel: look it up first.
    TerminalChannel* channel = senderChannel(sender());
    TerminalChannelManager* cm = channelManager();
    if (!channel || !cm->hasChannel(channel))
        return;
    if (channel->tetraMode())
        cm->playAcousticSignal(4, false);
    else if (channel->isOnHold())
        cm->holdOff(channel);
    else
        cm->holdOn(channel);
}

void ConferMain::memberRemoveButtonClicked()
{
    QObject* button = sender();
    TerminalChannel* channel = senderChannel(button);
    if (!channel || !channelManager()->hasChannel(channel))
        return;
    ConferenceManager::instance()->setConferenceChannels(channel->conferenceId(), {channel}, 2);
    QTableWidget* table = m_form->tableConfContents;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->cellWidget(row, 2) == button) {
            table->removeRow(row);
            break;
        }
}

void ConferMain::onActiveConferenceChanged(int confId)
{
    for (auto* row : m_form->pConfList->findChildren<ConferenceInfoWidget*>()) {
        const QSignalBlocker blocker(row);
        row->setChecked(row->conferenceId() == confId);
    }
    showConferenceContents(confId);
}

void ConferMain::conferenceRowToggled(QWidget* row, int confId, bool checked)
{
    if (checked)
        for (auto* other : m_form->pConfList->findChildren<ConferenceInfoWidget*>())
            if (other != row) {
                const QSignalBlocker blocker(other);
                other->setChecked(false);
            }
    ConferenceManager::instance()->setActiveConference(checked ? confId : -1);
}

void ConferMain::onConferenceChanged(int confId, QList<TerminalChannel*> added, QList<TerminalChannel*> removed)
{
    writeLog(QStringLiteral("CONF: conf %1 changed: added %2, removed %3").arg(confId).arg(added.size()).arg(removed.size()),
             8);
    ConferenceManager* conferences = ConferenceManager::instance();
    QTableWidget* list = m_form->tableConfList;
    ConferenceInfoWidget* row = nullptr;
    for (auto* w : list->findChildren<ConferenceInfoWidget*>())
        if (w->conferenceId() == confId)
            row = w;
    const bool isNew = !row && conferences->hasConference(confId);
    if (isNew) {
        row = new ConferenceInfoWidget(confId, this);
        connect(row, &QPushButton::toggled, this,
                [this, row, confId](bool checked) { conferenceRowToggled(row, confId, checked); });
        const int r = list->rowCount();
        list->insertRow(r);
        list->setCellWidget(r, 0, row);
        list->resizeRowsToContents();
    } else if (row) {
        row->updateStatus();
        list->resizeRowsToContents();
        if (confId == conferences->activeConference())
            showConferenceContents(confId);
    }
    updateScrollButtons();
    TerminalChannelManager* cm = channelManager();
    for (TerminalChannel* channel : qAsConst(removed)) {
        // A failed call has no session to end, and its button keeps showing the failure.
        if (!cm->hasChannel(channel) || channel->isIdle())
            continue;
        writeLog(QStringLiteral("CONF: ch '%1' leaved conf -> deactivate").arg(channel->title(true, false).simplified()), 8);
        // An ED-137 radio ends side by side there; a side the conference room ended already is left.
        cm->deactivateChannel(channel, 16, false, 0);
    }
    for (TerminalChannel* channel : qAsConst(added)) {
        if (!cm->hasChannel(channel))
            continue;
        hideJoiningIndirectCall(channel);
        if (channel->logicState() == ZURV::LogicNone) {
            if (channel->alerting()) {
                channel->setAlerting(false);
                if (channel->parentChannel)
                    cm->activateChannel(channel->parentChannel, 0, QString());
            } else if (!(channel->kind == 7 && channel->tetraMode())) {
                if (channel->logicStateRx() == ZURV::LogicNone)
                    channel->setLogicStateRx(ZURV::ButtonLogicState(5));
                if (channel->logicStateTx() == ZURV::LogicNone)
                    channel->setLogicStateTx(ZURV::ButtonLogicState(5));
                // An ED-137 radio opens both sides, each at its address, as its own keys open it
                // (not its receive side alone: the conference goes out on its transmitter too);
                // a side already coming is left alone.
                cm->activateChannel(channel, 0, QString());
            }
        } else if (channel->logicState() == ZURV::ButtonLogicState(3)) {
            cm->updateConferenceOfChannel(channel, true);
        }
    }
    if (isNew || confId == conferences->activeConference() || !conferences->hasConference(confId))
        return;
    // A conference left in the background without members, or with a lone radio, ends.
    const QList<TerminalChannel*> members = conferences->members(confId);
    if (members.isEmpty() || (members.size() == 1 && (members.first()->kind == 1 || members.first()->kind == 6 ||
                                                      members.first()->kind == 7)))
        conferences->destroyConference(confId);
}

void ConferMain::onConferenceDestroyed(int confId)
{
    writeLog(QStringLiteral("CONF: destroyed %1").arg(confId), 8);
    ConferenceManager* conferences = ConferenceManager::instance();
    if (confId == conferences->activeConference())
        conferences->setActiveConference(-1);
    QTableWidget* list = m_form->tableConfList;
    for (int r = 0; r < list->rowCount(); ++r) {
        auto* row = qobject_cast<ConferenceInfoWidget*>(list->cellWidget(r, 0));
        if (row && row->conferenceId() == confId) {
            list->removeRow(r);
            break;
        }
    }
    updateScrollButtons();
}

void ConferMain::sourceConfigButtonClicked()
{
    auto* button = qobject_cast<ZURVButton*>(sender() ? sender()->property("zurvbtn").value<QObject*>() : nullptr);
    if (!button)
        return;
    for (TerminalChannel* channel : channelManager()->channelList())
        if (channel->widget == button) {
            showDeviceSelector(channel);
            return;
        }
}

QList<TerminalChannel*> ConferMain::deviceFunctionChannels() const
{
    return channelManager()->radioAndTelephoneChannels();
}
