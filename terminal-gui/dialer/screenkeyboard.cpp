/*
 * Builds a tool window of square keys and emits the text stored with a key when it is clicked. The
 * constructor picks the alphabet and adds the keys through addKey(), which also counts them; the
 * first showEvent() turns that count into a fixed window size. Losing the focus hides the window,
 * and the time of hiding is kept for wasHiddenRecently().
 */
#include "dialer/screenkeyboard.h"

#include "dialer/dialoghelpers.h"
#include "gui/flowlayout.h"

#include <QDateTime>
#include <QPushButton>
#include <QVariant>

ScreenKeyboard::ScreenKeyboard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScreenKeyboard"));
    resize(278, 360);
    setStyleSheet(QStringLiteral("#ScreenKeyboard QPushButton {\n min-width: 50px;\n max-width: 50px;\n"
                                 " min-height: 50px;\n max-height: 50px;\n font-size: 24px;\n}\n"));
    setWindowTitle(tr("Клавиатура"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFocusPolicy(Qt::WheelFocus);
    m_layout = new FlowLayout(this, 0, 0, 0);

    QStringList letters;
    // The translated title picks the alphabet. A title with a Latin K, such as "Keyboard", gives a
    // to z; the untranslated title starts with a Cyrillic letter and gives the Russian keys.
    if (windowTitle().startsWith(QLatin1Char('K'))) {
        for (char c = 'a'; c <= 'z'; ++c)
            letters << QString(QLatin1Char(c));
    } else {
        // й, щ and ь share the keys of и, ш and ъ; ё shares the key of е.
        for (ushort c = 0x0430; c <= 0x044F; ++c) {
            const QChar ch(c);
            if (ch == QChar(0x0439) || ch == QChar(0x0449) || ch == QChar(0x044C))
                continue;
            if (ch == QChar(0x0438))
                letters << QStringLiteral("и/й");
            else if (ch == QChar(0x0435))
                letters << QStringLiteral("е/ё");
            else if (ch == QChar(0x0448))
                letters << QStringLiteral("ш/щ");
            else if (ch == QChar(0x044A))
                letters << QStringLiteral("ь/ъ");
            else
                letters << QString(ch);
        }
    }
    for (const QString& l : qAsConst(letters)) {
        QString data = l;
        // A shared key sends a regular expression group: "и/й" becomes "(и|й)", which matches
        // either letter.
        if (l.contains(QLatin1Char('/')))
            data = QStringLiteral("(%1)").arg(QString(l).replace(QLatin1Char('/'), QLatin1Char('|')));
        addKey(l.toUpper(), data);
    }
    addKey(QStringLiteral("_"), QStringLiteral("( )"));
    for (int d = 0; d < 10; ++d)
        addKey(QString::number(d), QString::number(d));
}

void ScreenKeyboard::addKey(const QString& text, const QString& letter)
{
    auto* key = new QPushButton(text, this);
    key->setProperty("letter", letter);
    // Without this a click would take the focus from the dialog, and focusOutEvent() would hide
    // it.
    key->setFocusPolicy(Qt::NoFocus);
    connect(key, &QPushButton::clicked, this, &ScreenKeyboard::on_letterButtonClicked);
    m_layout->addWidget(key);
    ++m_pendingKeys;
}

bool ScreenKeyboard::wasHiddenRecently() const
{
    // Before the first hiding m_hiddenAt is 0, so the difference is huge and the answer false.
    return QDateTime::currentMSecsSinceEpoch() - m_hiddenAt <= 150;
}

void ScreenKeyboard::on_letterButtonClicked()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    emit letterButtonClicked(key->property("letter").toString());
    markLastAction(this);
}

void ScreenKeyboard::focusOutEvent(QFocusEvent* event)
{
    QDialog::focusOutEvent(event);
    hide();
}

void ScreenKeyboard::hideEvent(QHideEvent* event)
{
    m_hiddenAt = QDateTime::currentMSecsSinceEpoch();
    QDialog::hideEvent(event);
}

void ScreenKeyboard::closeEvent(QCloseEvent* event)
{
    m_hiddenAt = QDateTime::currentMSecsSinceEpoch();
    QDialog::closeEvent(event);
}

void ScreenKeyboard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QList<QPushButton*> keys = findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_pendingKeys > 0 && !keys.isEmpty()) {
        // The keys are square; the style sheet fixes their size.
        QPushButton* first = keys.first();
        first->ensurePolished();
        const int w = first->maximumWidth() < QWIDGETSIZE_MAX ? first->maximumWidth() : first->sizeHint().width();
        // Five keys to a row, rounded up: the 29 Russian keys, the space and ten digits make 40,
        // so 8 rows; 26 Latin letters make 37, also 8.
        const int rows = m_pendingKeys / 5 + (m_pendingKeys % 5 ? 1 : 0);
        setFixedSize(5 * (w - 1) + 6, w * rows + 1);
        m_pendingKeys = 0;
    }
    markLastAction(this);
}

void ScreenKeyboard::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
