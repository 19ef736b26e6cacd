#include "dialer/dialerdtmf.h"

#include "channel/terminalchannel.h"
#include "dialer/dialoghelpers.h"
#include "manager/terminalchannelmanager.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

DialerDTMF::DialerDTMF(TerminalChannelManager* manager, QWidget* parent) : QDialog(parent), m_manager(manager)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DialerDTMF"));
    resize(188, 355);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // The field's text is dark on its light background in every theme (the dark themes' text is light).
    setStyleSheet(QStringLiteral(
        "#DialerDTMF QPushButton {\n font: bold 32px \"Courier New\";\n min-width: 60px; max-width: 60px;\n"
        " min-height: 60px; max-height: 60px;\n}\n#DialerDTMF #btClose {\n max-width: 400px;\n}\n"
        "#DialerDTMF QLineEdit {\n background: #efefef;\n color: #1e1e1e;\n font: bold 25px Arial;\n padding: 4px 4px 2px 4px;\n}\n"));
    setWindowTitle(tr("Донабор"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(1);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    grid->setContentsMargins(0, 0, 0, 0);
    m_edDialed = new QLineEdit(this);
    m_edDialed->setObjectName(QStringLiteral("edDialed"));
    setUpNumberField(m_edDialed);
    m_edDialed->setText(QStringLiteral("0123456789"));
    grid->addWidget(m_edDialed, 0, 0, 1, 3);
    static const char* const keys[] = {"bt1", "bt2", "bt3", "bt4", "bt5", "bt6",
                                       "bt7", "bt8", "bt9", "btAsterisk", "bt0", "btHash"};
    static const char* const texts[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int i = 0; i < 12; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(texts[i]), this);
        b->setObjectName(QLatin1String(keys[i]));
        grid->addWidget(b, 1 + i / 3, i % 3);
    }
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("btClose"));
    close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    close->setIconSize(QSize(24, 24));
    grid->addWidget(close, 5, 0, 1, 3);

    connect(m_manager, &TerminalChannelManager::incomingCallEnded, this, &DialerDTMF::on_chanManagerIncomingCallEnded,
            Qt::QueuedConnection);
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, &DialerDTMF::on_buttonClicked);
        if (digitKey(b))
            b->setProperty("digit", true);
    }
    markLastAction(this, true);
}

void DialerDTMF::setChannel(TerminalChannel* channel)
{
    m_edDialed->clear();
    if (channel == m_channel)
        return;
    // The pad follows the bound call only: a call it served before would otherwise still close
    // it when that call changes state.
    if (m_channel)
        disconnect(m_channel, nullptr, this, nullptr);
    m_channel = channel;
    if (channel) {
        disconnect(channel, nullptr, this, nullptr);
        connect(channel, &TerminalChannel::logicStateChanged, this, &DialerDTMF::on_channelLogicStateChanged);
    }
    markLastAction(this);
}

void DialerDTMF::on_buttonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QString name = button->objectName();
    int code = -1;
    QString echo;
    int digit = 0;
    if (digitKey(button, &digit)) {
        code = digit;
        echo = QString::number(digit);
    } else if (name == QLatin1String("btAsterisk")) {
        code = 14;
        echo = QStringLiteral("*");
    } else if (name == QLatin1String("btHash")) {
        code = 15;
        echo = QStringLiteral("#");
    } else if (name == QLatin1String("btClose")) {
        hide();
    }
    if (code >= 0 && m_channel && m_channel->logicState() == ZURV::LogicS) {
        m_manager->sendDtmf(m_channel, uchar(code), 2, 0);
        m_edDialed->setText(m_edDialed->text() + echo);
    }
    markLastAction(this);
}

void DialerDTMF::on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState)
{
    if (state != ZURV::LogicS)
        hide();
}

void DialerDTMF::on_chanManagerIncomingCallEnded(TerminalChannel* channel)
{
    if (channel && channel == m_channel)
        hide();
}

void DialerDTMF::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    markLastAction(this);
}

void DialerDTMF::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
