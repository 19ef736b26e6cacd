/*
 * Runs the login page for a touch screen: two read-only fields, a filtered list of operators and a
 * built-in keyboard. keyClicked writes into the field that currentEdit points to, and the
 * textChanged signal of that field then refills the list and enables or disables the login button.
 * attemptLogin hands the selected or typed login and the password to operatorManager and emits
 * authSuccess only for a positive id. reset brings the page back to empty fields and runs on show,
 * hide and close, so no typed password outlives a showing. The form must be built before the
 * keyboard, which fills a panel made by buildForm.
 */
#include "operators/operatorlogindialog.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/keyboardkeys.h"
#include "core/p1/terminalp1processor.h"
#include "core/stylehelpers.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatormanager.h"

namespace {

// List rows show the operator's name; the login that authentication needs travels with the row
// under this role. Its value lies above Qt::UserRole, so it can't collide with the roles Qt uses
// itself.
constexpr int loginRole = Qt::UserRole + 101;

// Linear search where the first match wins. The result points into the keyboardKeys table itself,
// so callers must not delete it, and they must expect null for a code the table lacks.
const KeyboardKey* keyOf(int code)
{
    for (const KeyboardKey& key : keyboardKeys)
        if (key.key == code)
            return &key;
    return nullptr;
}

} // namespace

OperatorLoginDialog::OperatorLoginDialog(TerminalChannelManager* manager, QWidget* parent)
    : QDialog(parent)
    , chanManager(manager)
{
    buildForm();
    // The action is reported while the dialog is still shown; hide() then leads to hideEvent,
    // which empties the fields.
    connect(m_close, &QPushButton::clicked, this, [this] {
        reportAction(m_close->accessibleName());
        hide();
    });
    connect(m_authorize, &QPushButton::clicked, this, &OperatorLoginDialog::attemptLogin);
    // Both fields get the same wiring: each change of text re-evaluates the login button, and the
    // event filter lets a press on a read-only field choose it as the target of the keys.
    for (QLineEdit* edit : {m_login, m_password}) {
        connect(edit, &QLineEdit::textChanged, this, &OperatorLoginDialog::updateLoginButton);
        edit->installEventFilter(this);
    }
    connect(m_login, &QLineEdit::textChanged, this, &OperatorLoginDialog::refillList);
    m_list->setProperty("thinscrollbar", true);
    // Picking a name completes the login part, so the keys are pointed at the password at once and
    // the operator needn't tap that field.
    connect(m_list, &QListWidget::itemClicked, this, [this] {
        currentEdit = m_password;
        highlight();
    });
    buildKeyboard();
    reset();
    // Taken after buildForm has set 898 x 689, so this is the size the dialog is locked to.
    fixedSize = size();
    setFixedSize(fixedSize); // the main window lifts the maximum where it embeds the page
    // Stays 0 until the first showing; showEvent replaces it with the current time in
    // milliseconds.
    setProperty("lastactiontime", 0);
}

void OperatorLoginDialog::buildForm()
{
    setObjectName(QStringLiteral("OperatorLoginDialog"));
    setWindowTitle(tr("Авторизация"));
    resize(898, 689);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(60);
    grid->setContentsMargins(4, 4, 4, 4);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget_2"));
    grid->addWidget(top, 0, 0, 1, 4);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding), 1, 0);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("llogo"));
    logo->setMinimumSize(250, 100);
    logo->setAlignment(Qt::AlignCenter);
    logo->setTextInteractionFlags(Qt::NoTextInteraction);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/norgnew_small.png")));
    grid->addWidget(logo, 1, 1);

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("pControls"));
    controls->setMinimumWidth(380);
    controls->setMaximumHeight(400);
    grid->addWidget(controls, 1, 2);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding), 1, 3);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 2, 0, 1, 4);
    m_keyboard = new QWidget(this);
    m_keyboard->setObjectName(QStringLiteral("pKeyboard"));
    m_keyboard->setMinimumHeight(300);
    m_keyboard->setMaximumHeight(300);
    grid->addWidget(m_keyboard, 3, 0, 1, 4);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget"));
    grid->addWidget(bottom, 4, 0, 1, 4);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(4, 1);

    auto* form = new QGridLayout(controls);
    form->setObjectName(QStringLiteral("gridLayout_2"));
    auto* loginLabel = new QLabel(tr("Логин"), controls);
    loginLabel->setObjectName(QStringLiteral("label_2"));
    loginLabel->setMinimumWidth(100);
    form->addWidget(loginLabel, 0, 0, 1, 2);
    // Text gets into these fields through setText from the dialog's keys, which read-only mode
    // doesn't block, while typing, pasting and dropping are shut out. NoFocus keeps taps and Tab
    // from moving the focus; highlight can still set it from code.
    const auto makeEdit = [controls](const char* name) {
        auto* edit = new QLineEdit(controls);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(195);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setAcceptDrops(false);
        edit->setReadOnly(true);
        return edit;
    };
    m_login = makeEdit("edLogin");
    form->addWidget(m_login, 1, 0, 1, 2);

    auto* listPanel = new QWidget(controls);
    listPanel->setObjectName(QStringLiteral("widget_3"));
    listPanel->setMinimumHeight(90);
    listPanel->setMaximumHeight(150);
    auto* listGrid = new QGridLayout(listPanel);
    listGrid->setObjectName(QStringLiteral("gridLayout_3"));
    listGrid->setHorizontalSpacing(2);
    listGrid->setVerticalSpacing(0);
    listGrid->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(listPanel);
    m_list->setObjectName(QStringLiteral("lwLogins"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(true);
    // Rows are ordered by their text, so the order in which refillList adds operators doesn't
    // decide where they appear.
    m_list->setSortingEnabled(true);
    listGrid->addWidget(m_list, 0, 0, 2, 1);
    // Builds an arrow that moves the list's scroll bar by one singleStep per click. Held down, it
    // starts repeating after 200 ms and then clicks every 50 ms, about 20 steps a second. The bar
    // is kept in the "sb" property, and setValue stops at the ends of its range.
    const auto scrollButton = [this, listPanel](const char* name, const char* icon) {
        auto* button = new QToolButton(listPanel);
        button->setObjectName(QLatin1String(name));
        button->setMinimumWidth(60);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setIconSize(QSize(40, 40));
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(200);
        button->setAutoRepeatInterval(50);
        button->setAutoRaise(true);
        button->setProperty("sb", QVariant::fromValue(static_cast<QObject*>(m_list->verticalScrollBar())));
        connect(button, &QToolButton::clicked, this, [button] {
            auto* bar = qobject_cast<QScrollBar*>(button->property("sb").value<QObject*>());
            if (!bar)
                return;
            // The direction comes from the object name: "btLoginsUp" ends in "up" when case is
            // ignored and lowers the value, while "btLoginsDn" raises it. Renaming a button can
            // therefore reverse it.
            const bool up = button->objectName().endsWith(QLatin1String("up"), Qt::CaseInsensitive);
            bar->setValue(bar->value() + (up ? -bar->singleStep() : bar->singleStep()));
        });
        return button;
    };
    listGrid->addWidget(scrollButton("btLoginsUp", ":/images/dialer/arrow-up-dis.png"), 0, 1);
    listGrid->addWidget(scrollButton("btLoginsDn", ":/images/dialer/arrow-down-dis.png"), 1, 1);
    form->addWidget(listPanel, 2, 0, 1, 2);
    form->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    auto* passwordLabel = new QLabel(tr("Пароль"), controls);
    passwordLabel->setObjectName(QStringLiteral("label_3"));
    passwordLabel->setMinimumWidth(100);
    form->addWidget(passwordLabel, 4, 0, 1, 2);
    m_password = makeEdit("edPwd");
    m_password->setEchoMode(QLineEdit::Password);
    form->addWidget(m_password, 5, 0, 1, 2);
    form->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
    m_authorize = new QPushButton(tr("Войти"), controls);
    m_authorize->setObjectName(QStringLiteral("btAuthorize"));
    // This text is more than an accessibility hint: attemptLogin passes it to reportAction as the
    // name of the control, so changing it changes what is reported. The close button's name is
    // used the same way.
    m_authorize->setAccessibleName(tr("Авторизоваться"));
    m_authorize->setMinimumHeight(60);
    m_authorize->setMaximumWidth(200);
    m_authorize->setFocusPolicy(Qt::NoFocus);
    // Without this, QDialog could make the button its default and press it when Enter arrives from
    // a physical keyboard.
    m_authorize->setAutoDefault(false);
    form->addWidget(m_authorize, 7, 0);
    m_close = new QPushButton(controls);
    m_close->setObjectName(QStringLiteral("btClose"));
    m_close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAccessibleName(tr("Закрыть окно"));
    m_close->setMinimumSize(60, 60);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setAutoDefault(false);
    form->addWidget(m_close, 7, 1);
}

// Lays out the keys from the keyboardKeys table, one horizontal row at a time. A row is created
// when an entry finds none open, and an entry with key 0 closes it.
void OperatorLoginDialog::buildKeyboard()
{
    auto* grid = new QGridLayout(m_keyboard);
    QHBoxLayout* row = nullptr;
    int rowIndex = 0;
    for (const KeyboardKey& entry : keyboardKeys) {
        if (!row) {
            auto* rowWidget = new QWidget(m_keyboard);
            row = new QHBoxLayout(rowWidget);
            row->setSpacing(4);
            row->setContentsMargins(0, 0, 0, 0);
            // Two expanding spacers frame the row and keep its keys centred. Keys are inserted
            // before the last item: the first goes to index 1, the next to index 2, so they stay
            // in table order between the spacers.
            row->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding));
            row->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding));
            grid->addWidget(rowWidget, rowIndex++, 0);
        }
        // The row has already been created at this point, so two separators in succession leave an
        // empty row in the grid.
        if (entry.key == 0) {
            row = nullptr;
            continue;
        }
        auto* button = new QPushButton(row->parentWidget());
        button->setIconSize(QSize(48, 48));
        button->setMinimumSize(60, 60);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        // The code stored here is the only link from a button back to its table entry; keyClicked
        // and relabel both read it.
        button->setProperty("kbkey", entry.key);
        const QString first = QString::fromUtf8(entry.texts[0]);
        // These two keys hold a state instead of typing a character. Their icon follows the
        // checked state: a path with "-dis" in it is used when off, and the same path without
        // "-dis" when on, so both images must exist under matching names.
        if (entry.key == Qt::Key_Shift || entry.key == KeyboardLayoutSwitch) {
            button->setCheckable(true);
            button->setIcon(QIcon(first));
            connect(button, &QPushButton::toggled, button, [button, first](bool on) {
                button->setIcon(QIcon(on ? QString(first).remove(QStringLiteral("-dis")) : first));
            });
        } else if (first.contains(QLatin1Char('/'))) {
            // A slash in the first text marks it as an icon path, not a label. relabel applies the
            // same test, so a text with a slash never ends up written on a key.
            button->setIcon(QIcon(first));
        } else {
            button->setText(first);
        }
        // Remembered so that a double click on a field can press this key from eventFilter.
        if (entry.key == Qt::Key_Clear)
            clearKey = button;
        connect(button, &QPushButton::clicked, this, &OperatorLoginDialog::keyClicked);
        row->insertWidget(row->count() - 1, button);
    }
}

void OperatorLoginDialog::showLogin(bool withClose)
{
    // The page may still be on screen from the last request while the operator list changed:
    // every request starts from empty fields and the current list.
    if (!isHidden())
        reset();
    // Showing a hidden dialog runs reset through showEvent, and reset hides the close button. The
    // button's visibility therefore has to be set after show(), or the choice made by withClose
    // would be lost.
    show();
    m_close->setVisible(withClose);
    activateWindow();
    raise();
}

bool OperatorLoginDialog::closeButtonShown() const
{
    // Reads the button's own hidden flag and not isVisible(), which would also depend on whether
    // the dialog and its parents are on screen.
    return !m_close->isHidden();
}

// Returns the page to its starting state: empty fields, keys aimed at the login, login button off,
// close button hidden. The Shift and layout states are left as they are, in step with their
// checked buttons.
void OperatorLoginDialog::reset()
{
    m_login->clear();
    m_password->clear();
    m_login->setFocus(Qt::OtherFocusReason);
    m_authorize->setEnabled(false);
    currentEdit = m_login;
    highlight();
    m_close->hide();
    // Clearing a field that is already empty emits no textChanged, so the list is refilled
    // explicitly; otherwise it could go on showing an outdated set of operators.
    refillList();
}

void OperatorLoginDialog::highlight()
{
    // Both fields are updated, so the one that was marked before loses its mark in the same pass.
    for (QLineEdit* edit : {m_login, m_password})
        setPropertyAndPolish(edit, "active", edit == currentEdit);
    // The focus goes with the marked field, so no focus frame is left on the other one.
    if (currentEdit)
        currentEdit->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the rows from the manager's current list. With an empty filter every operator is shown;
// otherwise the name, not the login, must contain the typed text in any case, so "12" keeps
// "Operator 12".
void OperatorLoginDialog::refillList()
{
    // Keeps the list widget from emitting signals while its rows are replaced. The blocker ends
    // with the method, on the early return too.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    if (!operatorManager)
        return;
    const QString filter = m_login->text().trimmed();
    for (const OperatorInfo& info : operatorManager->operators()) {
        if (!filter.isEmpty() && !info.name.contains(filter, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(info.name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(loginRole, info.login);
        m_list->addItem(item);
    }
    // No row may stay current after a refill, because attemptLogin prefers the current row to the
    // typed text.
    m_list->setCurrentItem(nullptr);
}

void OperatorLoginDialog::updateLoginButton()
{
    // Either a typed login or a selected row is enough. The login is trimmed and the password
    // isn't, so spaces alone count as a password but not as a login.
    const bool hasLogin = !m_login->text().trimmed().isEmpty() || m_list->currentItem();
    m_authorize->setEnabled(hasLogin && !m_password->text().isEmpty());
}

// Serves every key of the keyboard and finds the pressed one through sender(), so it works only as
// a slot. Edits go through setText, whose textChanged signal drives the list and the login button.
void OperatorLoginDialog::keyClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !currentEdit)
        return;
    const int code = button->property("kbkey").toInt();
    switch (code) {
    case Qt::Key_Space:
        currentEdit->setText(currentEdit->text() + QLatin1Char(' '));
        break;
    case KeyboardLayoutSwitch:
        // A checkable button changes its state before it emits clicked, so isChecked() already
        // gives the new state here.
        secondLayoutOn = button->isChecked();
        relabel();
        break;
    case Qt::Key_Backspace:
        // chopped must not be asked for more characters than there are: "abc" loses one, and an
        // empty field loses none.
        currentEdit->setText(currentEdit->text().chopped(qMin(1, currentEdit->text().size())));
        break;
    case Qt::Key_Enter:
        // Enter moves between the two fields and doesn't submit; logging in takes the separate
        // button.
        currentEdit = currentEdit == m_login ? m_password : m_login;
        highlight();
        break;
    case Qt::Key_Clear:
        currentEdit->clear();
        break;
    case Qt::Key_Shift:
        shiftOn = button->isChecked();
        relabel();
        break;
    default:
        if (const KeyboardKey* key = keyOf(code))
            currentEdit->setText(currentEdit->text() + keyboardKeyText(*key, shiftOn, secondLayoutOn));
        break;
    }
    playSignal(3);
}

void OperatorLoginDialog::relabel()
{
    // Selects one of four texts per key: 0 plain, 1 with Shift, 2 in the second layout, 3 with
    // both. Shift on in the second layout gives 1 + 2 = 3.
    const int column = (shiftOn ? 1 : 0) + (secondLayoutOn ? 2 : 0);
    for (QPushButton* button : m_keyboard->findChildren<QPushButton*>()) {
        // A key without a text in the chosen column keeps the label it had.
        const KeyboardKey* key = keyOf(button->property("kbkey").toInt());
        if (!key || !key->texts[column])
            continue;
        const QString text = QString::fromUtf8(key->texts[column]);
        if (!text.contains(QLatin1Char('/')))
            button->setText(text);
    }
}

// The press is reported before the check, so failed attempts are reported as well. On success the
// dialog only emits authSuccess; it neither hides itself nor records who is logged in, which is up
// to the receivers.
void OperatorLoginDialog::attemptLogin()
{
    reportAction(m_authorize->accessibleName());
    // A selected row supplies the login stored behind its name. Without one, the typed text itself
    // is taken as the login, although the same field filters the list by name.
    const QString login = m_list->currentItem() ? m_list->currentItem()->data(loginRole).toString() : m_login->text();
    const OperatorInfo result =
        operatorManager ? operatorManager->authenticate(login, m_password->text()) : OperatorInfo();
    // Only a real operator id counts; an "opers" record with id 0 never logs in.
    if (result.id <= 0) {
        // The fields keep their contents after a failure, so the operator can correct the entry.
        flashWidgetProperty(m_authorize, QStringLiteral("indicator_error"));
        playSignal(4);
        return;
    }
    emit authSuccess(result);
}

void OperatorLoginDialog::reportAction(const QString& address)
{
    // Both the manager and its processor may be null; the action is then dropped silently and the
    // dialog goes on working.
    if (chanManager && chanManager->p1)
        chanManager->p1->sendOperatorAction(162, windowTitle(), address, 0, 0,
                                                     quint64(QDateTime::currentMSecsSinceEpoch()));
}

void OperatorLoginDialog::playSignal(int eventId)
{
    if (chanManager)
        chanManager->playAcousticSignal(eventId, false);
}

bool OperatorLoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == m_login || edit == m_password)) {
        // A double click starts with an ordinary press, so the field under the pointer is already
        // current when the clear key is clicked and it is that field which is emptied.
        if (event->type() == QEvent::MouseButtonPress) {
            currentEdit = edit;
            highlight();
            playSignal(3);
        } else if (event->type() == QEvent::MouseButtonDblClick && clearKey) {
            clearKey->click();
        }
    }
    // The event is passed on and not swallowed, so the field still handles the mouse itself.
    return QDialog::eventFilter(watched, event);
}

void OperatorLoginDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject and hide the dialog on Escape, which would get round a login page shown
    // without a close button.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void OperatorLoginDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}

void OperatorLoginDialog::showEvent(QShowEvent* event)
{
    // Runs before the base handler, so the page is already empty and its list current when it
    // appears.
    reset();
    QDialog::showEvent(event);
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void OperatorLoginDialog::hideEvent(QHideEvent* event)
{
    // Wipes the password as soon as the page leaves the screen, whoever hid it.
    reset();
    QDialog::hideEvent(event);
}

void OperatorLoginDialog::closeEvent(QCloseEvent* event)
{
    reset();
    QDialog::closeEvent(event);
}
