/*
 * Turns two encoded configuration strings into a tabbed dialog, one page per scenario, whose call
 * buttons get their channels from the manager. setScenarios drops the old channels and pages
 * before it builds new ones, then signals that the buttons stand. Answer marks travel two ways: a
 * local answer marks its channel and is sent out as a message, and an incoming message is applied
 * to the channels of its scenario and key. The conference button starts and ends a scenario's
 * conference, and is released from code when the scenario's calls are over. Tool buttons carry
 * their scenario number in the object name, so the names and their parsing must change together.
 */
#include "alarms/emergencymenu.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "core/dialoghelpers.h"
#include "core/stylehelpers.h"
#include "manager/terminalchannelmanager.h"
#include "zurvbutton.h"

namespace {

// A scenario keeps the first eleven keys of its list. The last six of those go to the bottom row
// and up to five before them to the left column.
constexpr int maxScenarioButtons = 11;
constexpr int bottomRowButtons = 6;

// The named property is set to true as a marker on the button. Both tool buttons of a page are
// made here, and their names must end in "_<scenario id>".
QPushButton* scenarioToolButton(QWidget* parent, const QString& name, const QString& icon, const char* property)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then trigger one of
    // them.
    button->setAutoDefault(false);
    setPropertyAndPolish(button, property, true);
    button->update();
    return button;
}

} // namespace

// The dialog starts without tabs; setScenarios fills it. The manager may be null, and the methods
// that use it check for that.
emergencyMenu::emergencyMenu(TerminalChannelManager* manager, QWidget* parent)
    : QDialog(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("emergencyMenu"));
    resize(700, 500);
    setMinimumHeight(500);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabsScenarios"));
    m_tabs->setTabPosition(QTabWidget::South);
    grid->addWidget(m_tabs, 0, 0);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("btClose"));
    m_close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoDefault(false);
    m_close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAccessibleName(tr("Закрыть окно"));
    setProperty("wt", tr("Аварийное Меню"));
    setWindowTitle(property("wt").toString());
    // Closing only hides the dialog, so its buttons, channels and marks live on and incoming marks
    // are still applied.
    connect(m_close, &QPushButton::clicked, this, [this] {
        reportDialogAction(m_manager, 162, windowTitle(), m_close->accessibleName());
        hide();
    });
    m_tabs->setCornerWidget(m_close, Qt::BottomRightCorner);
    if (m_manager)
        connect(m_manager, &TerminalChannelManager::incomingTextMessage, this,
                &emergencyMenu::chanManagerIncomingTextMessage);
}

bool emergencyMenu::hasScenarios() const
{
    return m_tabs->count() > 0;
}

// The search is recursive, so it finds the buttons in both panels of all tabs, not just of the
// visible one.
QList<ZURVButton*> emergencyMenu::scenarioButtons() const
{
    return findChildren<ZURVButton*>();
}

// Empty input gives an empty string. For example "QUIA" decodes to the bytes 'A', 'B', 0 and
// yields "AB".
QString emergencyMenu::decodeField(const QString& field)
{
    QByteArray bytes = QByteArray::fromBase64(field.toLatin1());
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// Entries are separated by commas and their fields by bars: "key|text|called" in emenubt,
// "id|name|text|keys" in emenu. Keys and ids are plain numbers and the other fields are Base64,
// whose alphabet has neither separator, so a comma inside a text can't break the split.
void emergencyMenu::setScenarios(const QString& emenu, const QString& emenubt)
{
    // The old buttons' channels go with them: left behind, they kept their deleted buttons, and
    // the manager's timers read them.
    if (m_manager) {
        for (ZURVButton* old : scenarioButtons())
            if (TerminalChannel* channel = m_manager->channelForButton(old))
                m_manager->deleteChannel(channel);
    }
    // removeTab only detaches a page and does not delete it. Deleting the page also deletes the
    // buttons on it, which is why the channels had to be looked up by button first.
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete page;
    }
    m_scenarioConferences.clear();
    // When a key occurs twice, the later definition replaces the earlier one.
    QHash<int, QPair<QString, QString>> definitions;
    for (const QString& entry : emenubt.split(QLatin1Char(','))) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        bool ok = false;
        const int key = fields.value(0).toInt(&ok);
        // This also drops the single empty entry that splitting an empty string produces.
        if (fields.size() < 3 || !ok)
            continue;
        definitions.insert(key, {decodeField(fields.at(1)), decodeField(fields.at(2))});
    }
    for (const QString& entry : emenu.split(QLatin1Char(','))) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        bool ok = false;
        const int scenarioId = fields.value(0).toInt(&ok);
        if (fields.size() < 4 || !ok)
            continue;
        const QString name = decodeField(fields.at(1));
        const QString text = decodeField(fields.at(2));
        const QString buttonList = decodeField(fields.at(3));

        // The page has no parent until addTab takes ownership of it at the end of the loop.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tab1"));
        auto* pageGrid = new QGridLayout(page);
        pageGrid->setObjectName(QStringLiteral("gridLayout_tab1"));
        pageGrid->setVerticalSpacing(2);
        pageGrid->setColumnStretch(1, 1);
        pageGrid->setColumnMinimumWidth(1, 1);
        auto* left = new QWidget(page);
        left->setObjectName(QStringLiteral("pButtonsLeft"));
        left->setFixedWidth(84);
        auto* leftLayout = new QVBoxLayout(left);
        leftLayout->setObjectName(QStringLiteral("verticalLayout_ButtonsLeft"));
        leftLayout->setContentsMargins(0, 0, 0, 0);
        auto* textBox = new QTextEdit(page);
        textBox->setObjectName(QStringLiteral("edScenarioText"));
        textBox->setFocusPolicy(Qt::NoFocus);
        textBox->setUndoRedoEnabled(false);
        textBox->setTextInteractionFlags(Qt::NoTextInteraction);
        auto* bottom = new QWidget(page);
        bottom->setObjectName(QStringLiteral("pButtonsBottom"));
        bottom->setFixedHeight(80);
        auto* bottomLayout = new QHBoxLayout(bottom);
        bottomLayout->setObjectName(QStringLiteral("horizontalLayout_ButtonsBottom"));
        bottomLayout->setContentsMargins(0, 0, 0, 0);
        pageGrid->addWidget(left, 0, 0);
        pageGrid->addWidget(textBox, 0, 1);
        pageGrid->addWidget(bottom, 1, 0, 1, 2);

        QList<int> keys;
        // Without this check an empty list would split into one empty part and become key 0.
        if (!buttonList.isEmpty())
            for (const QString& part : buttonList.split(QLatin1Char(',')))
                keys << part.trimmed().toInt();
        keys = keys.mid(0, maxScenarioButtons);
        int count = 0;
        // Walking backwards and inserting at position 0 keeps the configured order. With keys 1 to
        // 8, keys 8 down to 3 fill the bottom row, which then reads 3 to 8, and keys 2 and 1 go to
        // the left column with 1 on top.
        for (int i = keys.size() - 1; i >= 0; --i) {
            ++count;
            const int key = keys.at(i);
            // The key was already counted, so an undefined one still uses up its place: if one of
            // the last six is unknown, the bottom row has five buttons and none moves over from
            // the left.
            if (!definitions.contains(key))
                continue;
            const auto& definition = definitions.value(key);
            ZURVButton* button = createScenarioButton(scenarioId, key, definition.first, definition.second);
            if (count <= bottomRowButtons) {
                // The button was created as a child of the dialog. From here it belongs to the
                // panel and is deleted with the page.
                button->setParent(bottom);
                bottomLayout->insertWidget(0, button);
            } else {
                button->setParent(left);
                leftLayout->insertWidget(0, button);
            }
        }
        // The spacer goes above the column and pushes its buttons down towards the bottom row.
        // With six keys or fewer the column is hidden and the text gets its width.
        if (count > bottomRowButtons)
            leftLayout->insertSpacerItem(0, new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        else
            left->hide();
        // The stretch keeps call buttons at the left edge and the two tool buttons at the right.
        bottomLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        QPushButton* conference = scenarioToolButton(bottom, QStringLiteral("btEMConference_%1").arg(scenarioId),
                                                     QStringLiteral(":/images/conference.png"), "emconference");
        conference->setCheckable(true);
        // toggled also fires when chanCallEnded unchecks the button from code, so both ways of
        // ending a conference run through the same slot.
        connect(conference, &QPushButton::toggled, this, &emergencyMenu::conferenceButtonToggled);
        QPushButton* clear = scenarioToolButton(bottom, QStringLiteral("btClearMarks_%1").arg(scenarioId),
                                                QStringLiteral(":/images/checkmarks-remove.png"), "clearmarks");
        connect(clear, &QPushButton::clicked, this, &emergencyMenu::clearStatusButtonClicked);
        bottomLayout->addWidget(conference);
        bottomLayout->addWidget(clear);
        if (Qt::mightBeRichText(text))
            textBox->setHtml(text);
        else
            textBox->setPlainText(text);
        m_tabs->addTab(page, name);
    }
    // Sent once after the last page, also when no scenario was valid and the menu is now empty.
    emit scenarioButtonsNeedEvents();
}

// The returned button belongs to the dialog until it is placed in a panel. Without a manager or a
// channel it is still returned, but no answer or call end is tracked for it.
ZURVButton* emergencyMenu::createScenarioButton(int scenarioId, int buttonKey, const QString& text,
                                                const QString& called)
{
    auto* button = new ZURVButton(this);
    // Scenario 3 with key 12 gives "EMenuButton_3_12", used both as object name and as button id.
    const QString id = QStringLiteral("EMenuButton") + QStringLiteral("_%1_%2").arg(scenarioId).arg(buttonKey);
    button->setObjectName(id);
    button->setButtonID(id);
    button->setEffectiveButtonKind(ZURVButton::FixationKind);
    // A scenario key calls over the position's devices; device icons on it would only crowd the text.
    button->setDeviceIndicatorVisible(false);
    enlargeRuntimeButtonFont(button);
    // Long texts wrap inside the 80 x 60 button, whose padding and border take 18 x 8 of it.
    button->setText(fitButtonText(button, text, QSize(62, 52)));
    // The tooltip keeps the full text as configured, without the fitting done for the button face.
    button->setToolTip(text);
    // Scenario calls go out on the position's indirect channel, also while the menu holds none
    // (a configuration reload or a lost P1 link clears it before the scenarios are read again).
    if (m_manager)
        button->setChannelID(m_manager->indirectChannelId);
    button->setCalled(called);
    TerminalChannel* channel = m_manager ? m_manager->createButtonChannel(button) : nullptr;
    if (!channel)
        return button;
    channel->setEmergencyMenuSlot(scenarioId, buttonKey);
    channel->answerOnRxVoice = true;
    m_manager->applyChannelDeviceSettings(button, channel, false);
    QMap<int, QString> devices;
    m_manager->getVexaChannelsInfo(devices);
    QMap<int, QString> own;
    m_manager->channelDevicesInfo(own, channel);
    // For a number present in both maps the channel's own entry replaces the general one.
    devices.insert(own);
    channel->setVexaChannelsInfo(devices);
    channel->setProperty("dynamicChannel", true);
    channel->setCalledStatus(P1Protocol::P1AddressStatus(1), 0);
    channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
    connect(channel, &TerminalChannel::answeredChanged, this, &emergencyMenu::chanAnsweredChanged);
    connect(channel, &TerminalChannel::callEnded, this, &emergencyMenu::chanCallEnded);
    return button;
}

// Callers pass key 0 when they mean the whole scenario and not one button.
void emergencyMenu::setMarks(int scenarioId, int buttonKey, bool on)
{
    if (!m_manager)
        return;
    for (TerminalChannel* c : m_manager->emergencyScenarioChannels(scenarioId, buttonKey))
        c->setEmergencyAnsweredMark(on);
}

// Works on the channel that emitted the signal, so a direct call does nothing. The local mark is
// set first and does not depend on the manager.
void emergencyMenu::chanAnsweredChanged(bool isAnswered)
{
    auto* channel = qobject_cast<TerminalChannel*>(sender());
    if (!channel)
        return;
    channel->setEmergencyAnsweredMark(isAnswered);
    if (m_manager)
        m_manager->sendEmergencyMessage(isAnswered ? QStringLiteral("EMENUANS") : QStringLiteral("EMENUCLR"),
                                        channel->emergencyMenuIds[0], channel->emergencyMenuIds[1], QString());
}

void emergencyMenu::chanManagerIncomingTextMessage(QString address, QString message)
{
    Q_UNUSED(address)
    // Marks only: any position may set or clear them.
    if (!message.startsWith(QLatin1String("EMENU")) || !message.contains(QLatin1Char('|')))
        return;
    // "EMENUANS|3|12" sets the mark of key 12 in scenario 3. Any other word that starts with EMENU
    // clears it, and a missing or unreadable number counts as 0.
    const QStringList fields = message.split(QLatin1Char('|'));
    const int scenarioId = fields.value(1).toInt();
    const int buttonKey = fields.value(2).toInt();
    setMarks(scenarioId, buttonKey, fields.at(0) == QLatin1String("EMENUANS"));
}

// "btEMConference_7" gives 7. A null sender or a name without a number gives 0, which the callers
// treat as no scenario.
int emergencyMenu::scenarioOfSender(QObject* sender)
{
    return sender ? sender->objectName().section(QLatin1Char('_'), 1, 1).toInt() : 0;
}

void emergencyMenu::clearStatusButtonClicked(bool checked)
{
    Q_UNUSED(checked)
    const int scenarioId = scenarioOfSender(sender());
    if (scenarioId <= 0)
        return;
    // Key 0 clears the marks of the whole scenario here, and the message below carries the same 0
    // to the other positions.
    setMarks(scenarioId, 0, false);
    if (m_manager)
        m_manager->sendEmergencyMessage(QStringLiteral("EMENUCLR"), scenarioId, 0, QString());
}

void emergencyMenu::conferenceButtonToggled(bool checked)
{
    auto* button = qobject_cast<QPushButton*>(sender());
    const int scenarioId = scenarioOfSender(button);
    if (!button || scenarioId <= 0)
        return;
    // The button is locked for a second, so quick clicks can't create and destroy conferences back
    // to back.
    button->setEnabled(false);
    ConferenceManager* conferences = ConferenceManager::instance();
    if (checked) {
        if (conferences && m_manager) {
            const int id = conferences->newConference(m_manager->emergencyScenarioChannels(scenarioId, 0));
            m_scenarioConferences.insert(scenarioId, id);
        }
    } else {
        // -1 stands for no conference, both when nothing was stored and when -1 itself was stored
        // as the id.
        const int id = m_scenarioConferences.value(scenarioId, -1);
        if (id != -1) {
            if (conferences)
                conferences->destroyConference(id);
            m_scenarioConferences.remove(scenarioId);
        }
    }
    // setScenarios can delete the button before the second is over; the guarded pointer is then
    // null and the timer does nothing.
    QPointer<QPushButton> guarded = button;
    QTimer::singleShot(1000, this, [guarded] {
        if (guarded)
            guarded->setEnabled(true);
    });
}

void emergencyMenu::chanCallEnded()
{
    auto* channel = qobject_cast<TerminalChannel*>(sender());
    if (!channel || !m_manager)
        return;
    const int scenarioId = channel->emergencyMenuIds[0];
    auto* conference = findChild<QPushButton*>(QStringLiteral("btEMConference_%1").arg(scenarioId));
    if (!conference || !conference->isChecked())
        return;
    // One channel in any state other than LogicNone, an error state included, keeps the conference
    // going.
    for (TerminalChannel* c : m_manager->emergencyScenarioChannels(scenarioId, 0))
        if (c->logicState() != ZURV::LogicNone)
            return;
    // Unchecking emits toggled, and conferenceButtonToggled then destroys the conference and
    // forgets its id.
    conference->setChecked(false);
}

void emergencyMenu::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The signal carries no state; showing and hiding both send it, after the base class has
    // handled the event.
    emit visibilityChanged();
}

void emergencyMenu::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit visibilityChanged();
}

void emergencyMenu::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
