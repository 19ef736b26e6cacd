/*
 * Shows one scheme element with its icon, status marks, title, tooltip and links. Most setters
 * store a value and call updateToolTip, which rebuilds the short tooltip and the longer
 * m_detailsHtml, reads the element's monitoring data through the scene, and leaves the status
 * fields that paint and applyColouring work from. Moves, drops and changes of parent pass through
 * itemChange, which keeps the links attached and geoParentId current, and tells listeners through
 * itemSchemeParamChange. A link is listed in both of its elements, so it has to be taken out of
 * both before it is deleted.
 */
#include "diagramitem.h"

#include "arrow.h"
#include "appstate.h"
#include "coloreffect.h"
#include "cp3monitoringclient.h"
#include "csemonitoringstatusholder.h"
#include "diagramscene.h"
#include "eventlogsqlquerymodel.h"
#include "geoitem.h"
#include "gui/diagramalignabletextitem.h"
#include "terminallink/terminalupdater.h"
#include "textformat.h"

#include <QBuffer>
#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>

// Both hooks are shared by all elements and may be empty, so they are tested before each call.
// storedIconBytes is asked in the constructor and has to be set before elements are made;
// uiConfigName is asked at each paint and tooltip build that needs a name.
std::function<QByteArray(int)> DiagramItem::storedIconBytes;
std::function<bool(uint, QString*, QString*)> DiagramItem::uiConfigName;

namespace {

const QString TableOpen = htmlTableOpen();
const QString TableClose = htmlTableClose();

QString row(const QString& first, const QString& second)
{
    return htmlTableRow({first, second}, 0, true, 0);
}

QString img(const QString& path)
{
    return QStringLiteral("<img src='%1'>").arg(path);
}

QString heading(const QString& text)
{
    return QStringLiteral("<br><br><span style='font-weight:bold'>") + text + QStringLiteral("</span>");
}

// Drops a leading "sip:" in any letter case, so "SIP:101@host" becomes "101@host". Other text
// comes back unchanged.
QString sipAddressText(const QString& text)
{
    if (text.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        return text.mid(4);
    return text;
}

// Names and addresses come from the database and the devices: shown as plain text, never as
// markup, in the tooltip and the details alike.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString DiagramItem::iconNameForKind(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("zurvterminal");
    case 2: return QStringLiteral("zurvcontrol");
    case 3: return QStringLiteral("gw_norg");
    case 4:
    case 36: return QStringLiteral("gw_pelo");
    case 5: return QStringLiteral("gw_addpac");
    case 7: return QStringLiteral("ups");
    case 8: return QStringLiteral("inverter_flatpack2u");
    case 9: return QStringLiteral("inverter_flatpack1u");
    case 12: return QStringLiteral("gw_norgkit");
    case 13: return QStringLiteral("dslmodem");
    case 14: return QStringLiteral("server_monitoring_network");
    case 15: return QStringLiteral("phone_sip");
    case 16: return QStringLiteral("zurvterminal_tipro2");
    case 23: return QStringLiteral("gw_ec");
    case 25: return QStringLiteral("server_monitoring");
    case 101:
    case 102: return QStringLiteral("radio_rs");
    case 111:
    case 112:
    case 113: return QStringLiteral("radio_ed137");
    default: return QStringLiteral("zurvgateway");
    }
}

// %2 stands before %1 in the path: a snoozed status takes the picture of the same name from the
// snoozed/ subfolder, so an icon name used for both needs a file in both places.
QString DiagramItem::statusPicture(int status, bool snoozed)
{
    return QStringLiteral(":/images/log/%2%1.png")
        .arg(EventLogSqlQueryModel::statusIconName(status), snoozed ? QStringLiteral("snoozed/") : QString());
}

DiagramItem::DiagramItem(int elementType_, QMenu* contextMenu_, QGraphicsItem* parent)
    : QGraphicsPixmapItem(parent), elementType(elementType_), contextMenu(contextMenu_)
{
    // start() on a running timer starts the wait anew, so a burst of status changes ends in one
    // repaint, 100 ms after the last of them.
    repaintTimer = new QTimer(this);
    repaintTimer->setSingleShot(true);
    repaintTimer->setInterval(100);
    connect(repaintTimer, &QTimer::timeout, this, [this] { update(); });
    recheckTimer = new QTimer(this);
    recheckTimer->setSingleShot(true);
    recheckTimer->setInterval(2000);
    connect(recheckTimer, &QTimer::timeout, this, [this] { setMonitoringRecheckInterval(-1); });

    // The drawn item is kept as a pixmap, so a change that paint should show needs a call of
    // update().
    setCacheMode(DeviceCoordinateCache);
    // Scene position reports let the links follow an item carried by a moving area.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemSendsScenePositionChanges);

    // The largest quint32 marks a version that isn't known yet. It is entered for the three setup
    // types 0 to 2, so that a lookup finds it instead of falling back to version 0.
    for (quint8 setupType = 0; setupType < 3; ++setupType) {
        terminalVersions.insert(setupType, quint32(-1));
        databaseVersions.insert(setupType, quint32(-1));
    }
    // A type outside 1 to 255 leaves iconKind at its initial value. The stored picture below is
    // still looked up by the full elementType.
    if (elementType >= 1 && elementType <= 255)
        iconKind = qint16(elementType);
    m_iconName = iconNameForKind(iconKind);

    QByteArray storedBytes;
    if (storedIconBytes)
        storedBytes = storedIconBytes(elementType);
    // A scheme holds many items of few kinds: both pictures are made once per kind and icon bytes.
    static QHash<QByteArray, QPair<QPixmap, QPixmap>> madeIcons;
    // The picture's bytes are part of the key, so an element made after the stored icon was
    // changed gets the new picture. The zero byte divides the name from the bytes.
    const QByteArray key = m_iconName.toLatin1() + '\0' + storedBytes;
    auto made = madeIcons.constFind(key);
    if (made == madeIcons.constEnd()) {
        QImage stored;
        if (!storedBytes.isEmpty())
            stored.loadFromData(storedBytes, "PNG");
        // A stored picture that is missing or can't be decoded gives way to the resource of the
        // icon's name.
        const QPixmap icon = !stored.isNull()
            ? QPixmap::fromImage(stored)
            : QPixmap(QStringLiteral(":/images/scheme/") + m_iconName + QStringLiteral(".png"));
        QPixmap grey;
        if (!icon.isNull()) {
            // Converted to plain 32-bit pixels, so that a scan line can be read and written as
            // QRgb values.
            QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = line[x];
                    // The weights 11, 16 and 5 add up to 32, and the shift by 5 divides by 32:
                    // white stays 255, pure red becomes 87. Alpha is copied, so the grey picture
                    // keeps its outline.
                    const int k = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5;
                    line[x] = qRgba(k, k, k, qAlpha(p));
                }
            }
            grey = QPixmap::fromImage(image);
        }
        made = madeIcons.insert(key, qMakePair(icon, grey));
    }
    m_icon = made->first;
    m_greyIcon = made->second;
    // Comes last because it makes the title item and runs updateToolTip, which reads fields set
    // above.
    setTitle(QStringLiteral("SystemDevice"));
}

DiagramItem::~DiagramItem()
{
    delete recheckTimer;
    delete repaintTimer;
    if (terminalUpdater) {
        // Disconnected first, so that no signal sent during its deletion reaches this
        // half-destroyed item.
        terminalUpdater->disconnect();
        delete terminalUpdater;
    }
    // The title is a child item, but it is deleted here, while the members still exist. The null
    // pointer then tells titleGeometryUpdated and title() that it is gone.
    delete m_titleItem;
    m_titleItem = nullptr;
}

// As a child the title moves with the element. Its y of 25 is the lower edge of the 50 by 50 box,
// and titleGeometryUpdated keeps it centred below the icon when its size changes: a width of 80
// gives x = -40.
void DiagramItem::createTitleItem()
{
    m_titleItem = new DiagramAlignableTextItem(this);
    connect(m_titleItem, &DiagramAlignableTextItem::geometryUpdated, this, &DiagramItem::titleGeometryUpdated);
    m_titleItem->setTextInteractionFlags(Qt::NoTextInteraction);
    m_titleItem->setZValue(1000);
    m_titleItem->setY(25);
    titleGeometryUpdated();
}

void DiagramItem::titleGeometryUpdated()
{
    if (m_titleItem)
        m_titleItem->setX(-0.5 * m_titleItem->boundingRect().width());
}

void DiagramItem::setTitle(const QString& title)
{
    // The same text again costs no tooltip rebuild, which matters when elements are refreshed in
    // bulk.
    if (m_titleItem && m_titleItem->toPlainText() == title)
        return;
    if (!m_titleItem)
        createTitleItem();
    m_titleItem->setPlainText(title);
    m_titleItem->setAlignment(Qt::AlignCenter);
    titleGeometryUpdated();
    updateToolTip(true);
}

QString DiagramItem::title() const
{
    return m_titleItem ? m_titleItem->toPlainText() : QString();
}

void DiagramItem::addMacAddress(const QString& mac)
{
    if (m_macAddresses.contains(mac))
        return;
    m_macAddresses.append(mac);
    updateToolTip(true);
}

void DiagramItem::addMacAddresses(const QStringList& macs)
{
    for (const QString& mac : macs)
        addMacAddress(mac);
}

// A status other than 0 also withdraws the request for a configuration update and stops its
// flashing. Going back to 0 doesn't bring the request back; it has to be set again. The signal
// goes out last, when tooltip and picture state are already up to date.
void DiagramItem::setTechStatus(int status)
{
    if (status == techStatus)
        return;
    techStatus = status;
    if (status != 0)
        setConfigUpdateNeeded(false);
    updateToolTip(true);
    emit itemTechStatusChanged(this);
}

void DiagramItem::setEditorInfo(const QString& info)
{
    if (info == editorInfo)
        return;
    editorInfo = info;
    updateToolTip(true);
}

void DiagramItem::setResources(const QList<DiagramItemResource>& list)
{
    resources = list;
    // No repaint is asked for, since the resources appear in the details and not in the picture.
    updateToolTip(false);
}

void DiagramItem::setConfigUpdateNeeded(bool needed)
{
    // A repeated value is skipped just while the updater is connected. Without a connection the
    // call runs through and sets up the flashing and the tooltip again, but the signal at the end
    // still needs a real change.
    if (updaterConnected && configUpdateNeeded == needed)
        return;
    const bool changed = configUpdateNeeded != needed;
    configUpdateNeeded = needed;
    updateToolTip(true);
    // With a techStatus other than 0 the flag is kept but doesn't flash.
    if (!needed || techStatus != 0) {
        if (flashTimer) {
            flashTimer->disconnect();
            flashTimer->stop();
            delete flashTimer;
            flashTimer = nullptr;
        }
        m_flashPhase = false;
        update();
    } else {
        delete flashTimer;
        flashTimer = new QTimer(this);
        flashTimer->setInterval(500);
        connect(flashTimer, &QTimer::timeout, this, &DiagramItem::flash);
        m_flashPhase = false;
        // Turns the phase on at once, so that the mark shows now and not after the first 500 ms.
        flash();
        flashTimer->start();
    }
    if (changed)
        emit itemConfigUpdateNeededChanged(needed);
}

void DiagramItem::flash()
{
    m_flashPhase = !m_flashPhase;
    update();
}

// The list isn't checked for duplicates and removeArrow takes out one entry, so a link should be
// added once per element.
void DiagramItem::addArrow(Arrow* arrow)
{
    m_arrows.append(arrow);
}

void DiagramItem::removeArrow(Arrow* arrow)
{
    m_arrows.removeOne(arrow);
}

void DiagramItem::removeArrows()
{
    // Works on a copy, because removeArrow changes m_arrows while the loop runs. Each link leaves
    // both elements' lists and the scene before it is deleted. The links hold plain pointers to
    // their elements and the destructor doesn't call this, so it has to run before an element with
    // links is deleted.
    const QList<Arrow*> copy = m_arrows;
    for (Arrow* arrow : copy) {
        if (arrow->startItem())
            arrow->startItem()->removeArrow(arrow);
        if (arrow->endItem())
            arrow->endItem()->removeArrow(arrow);
        if (arrow->scene())
            arrow->scene()->removeItem(arrow);
        delete arrow;
    }
}

QRectF DiagramItem::boundingRect() const
{
    // Centred on the origin, so links laid from origin to origin point at the middle of the icon.
    // The size is fixed here because paint draws the icons itself and doesn't rely on the base
    // class's pixmap.
    return QRectF(-25, -25, 50, 50);
}

QPainterPath DiagramItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

QPolygonF DiagramItem::polygon() const
{
    // The first corner is repeated at the end: Arrow::paint walks neighbouring pairs of points and
    // would otherwise miss the left edge.
    return QPolygonF({QPointF(-25, -25), QPointF(25, -25), QPointF(25, 25), QPointF(-25, 25), QPointF(-25, -25)});
}

// The bare icon without status marks, placed as in paint: 1 pixel in from the corner of the box.
// It is grey for a techStatus other than 0, while paint also shows status 2 in colour.
QPixmap DiagramItem::image() const
{
    QPixmap pixmap(50, 50);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(1, 1, techStatus == 0 ? m_icon : m_greyIcon);
    return pixmap;
}

QByteArray DiagramItem::imagePng() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image().save(&buffer, "PNG");
    return bytes;
}

void DiagramItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsPixmapItem::paint(painter, option, widget);
    const bool terminal = isTerminal();
    if (techStatus == 1) {
        painter->setOpacity(0.3);
        painter->drawPixmap(-24, -24, m_greyIcon);
    } else if (techStatus == 0 || techStatus == 2) {
        painter->drawPixmap(-24, -24, terminal && !updaterConnected ? m_greyIcon : m_icon);
        if (m_flashPhase)
            painter->drawPixmap(9, -25, QPixmap(QStringLiteral(":/images/info_new.png")));
        // Status marks need techStatus 0 and, for a terminal, a live connection. A
        // monitoringStatus of 0 has a picture of its own and -1 means no data, whereas the
        // indicator mark appears from 1 up.
        if (techStatus == 0 && (updaterConnected || !terminal)) {
            if (monitoringStatus >= 0)
                painter->drawPixmap(-24, 8, QPixmap(statusPicture(monitoringStatus,
                                                                  statusAcknowledged && monitoringStatus > 0)));
            if (worstIndicatorStatus > 0)
                painter->drawPixmap(-9, 8, QPixmap(statusPicture(worstIndicatorStatus, indicatorsSnoozed)));
        }
        if (terminal && updaterConnected) {
            const quint32 unknown = quint32(-1);
            // The version reported by the terminal counts first; the database's version for setup
            // type 1 stands in while the terminal's isn't known. If neither is known, no letter is
            // drawn.
            quint32 version = terminalVersions.value(1, 0);
            if (version == unknown)
                version = databaseVersions.value(1, 0);
            QString name, addInfo;
            if (version != unknown && uiConfigName && uiConfigName(version, &name, &addInfo)) {
                // The letter is chosen by a word fragment in the configuration's name, so renaming
                // a configuration can change or remove it.
                if (name.contains(tr("компл"), Qt::CaseInsensitive))
                    painter->drawPixmap(9, -25, QPixmap(QStringLiteral(":/images/scheme/letter_k_blue.png")));
                else if (name.contains(tr("автоном"), Qt::CaseInsensitive))
                    painter->drawPixmap(9, -25, QPixmap(QStringLiteral(":/images/scheme/letter_a_blue.png")));
            }
        }
        if (!referralText.isEmpty())
            painter->drawPixmap(-8, -29, QPixmap(QStringLiteral(":/images/scheme/misc_refer.png")));
        if (!lastOnFrequencyText.isEmpty())
            painter->drawPixmap(-25, -24, QPixmap(QStringLiteral(":/images/scheme/misc_lastradio.png")));
    }
    if (!editorInfo.isEmpty())
        painter->drawPixmap(-7, -24, QPixmap(QStringLiteral(":/images/scheme/misc_gear.png")));
    if (notInDatabase) {
        // The red pen is put back afterwards, so it doesn't carry over into later drawing.
        painter->save();
        painter->setPen(QPen(Qt::red, 1, Qt::SolidLine));
        painter->drawLine(QPointF(-25, -25), QPointF(25, 25));
        painter->drawLine(QPointF(-25, 25), QPointF(25, -25));
        painter->restore();
    }
}

void DiagramItem::applyColouring()
{
    if (!featureSettings.value(QStringLiteral("SchemeColorize"), false).toBool())
        return;
    // A status above 2 counts as trouble unless it is acknowledged or snoozed. A main status of 3
    // that is acknowledged, with a worst indicator of 2, leaves the element uncoloured; a worst
    // indicator of 3 that isn't snoozed turns it red.
    const bool trouble = techStatus == 0
        && ((!statusAcknowledged && monitoringStatus > 2) || (!indicatorsSnoozed && worstIndicatorStatus > 2));
    if (trouble) {
        auto* effect = new ColorEffect(this);
        effect->setColor(Qt::red);
        // The item takes ownership of the effect and deletes the one it had, so a new one can be
        // made at each call. Passing null below removes it in the same way.
        setGraphicsEffect(effect);
        if (m_titleItem)
            m_titleItem->setDefaultTextColor(Qt::red);
    } else {
        setGraphicsEffect(nullptr);
        if (m_titleItem)
            m_titleItem->setDefaultTextColor(Qt::black);
    }
}

// Builds both texts in one pass. The parts common to both are gathered in text, which is then
// copied into details and shortText, and each goes on by itself. With repaint false no update is
// asked for directly, but a changed monitoring status still starts repaintTimer.
void DiagramItem::updateToolTip(bool repaint)
{
    const bool terminal = isTerminal();
    QString text;
    if (!m_address.isEmpty()) {
        text += QStringLiteral("<br><br>") + tr("Адрес: ") + QStringLiteral("<b>%1</b>").arg(esc(m_address));
        if (!m_macAddresses.isEmpty())
            text += QStringLiteral(" (%1)").arg(esc(m_macAddresses.join(QStringLiteral(", "))));
    }
    if (techStatus == 1)
        text += QStringLiteral("<br><br><span style='font-weight:bold;color:#f00'>") + tr("НА ТЕХОБСЛУЖИВАНИИ")
            + QStringLiteral("</span>");
    if (!editorInfo.isEmpty())
        text += QStringLiteral("<br>") + TableOpen
            + row(img(QStringLiteral(":/images/scheme/misc_gear.png")),
                  QStringLiteral("<b>") + tr("Конфигурируется: ") + QStringLiteral("</b>") + esc(editorInfo))
            + TableClose;
    if (techStatus == 0) {
        if (terminal && updaterConnected && remoteGuiStatus != 0) {
            QString block;
            // The activity text carries the marks and line breaks of the terminal link.
            if (!activityText.isEmpty())
                block += QStringLiteral("<br>") + tr("Статус: ") + QStringLiteral("<b>%1</b>").arg(activityText);
            if (!referralText.isEmpty()) {
                QString first = sipAddressText(referralText);
                QString second;
                // The text may hold two addresses divided by a bar: "sip:101|sip:102" is shown as
                // 101 (102). The second is left out when it is empty or equal to the first. A bar
                // in first place doesn't count as a divider.
                const int bar = referralText.indexOf(QLatin1Char('|'));
                if (bar > 0) {
                    first = sipAddressText(referralText.left(bar));
                    second = sipAddressText(referralText.mid(bar + 1));
                }
                block += QStringLiteral("<br>") + tr("Переадресация ГГС на ")
                    + QStringLiteral("<b>%1</b>%2")
                          .arg(esc(first), !second.isEmpty() && second != first
                                               ? QStringLiteral(" (") + esc(second) + QStringLiteral(")")
                                               : QString());
            }
            if (!block.isEmpty())
                text += QStringLiteral("<br>") + block;
        }
        // The progress of applying a configuration takes the place of the notice that an update is
        // needed, so the two never stand together.
        if (!configApplyState.isEmpty())
            text += QStringLiteral("<br><br><span style='font-weight:bold'>") + esc(configApplyState)
                + QStringLiteral("</span>");
        else if (configUpdateNeeded)
            text += QStringLiteral("<br><br><span style='font-weight:bold;color:#f00'>")
                + tr("Требуется обновление конфигурации!") + QStringLiteral("</span>");
        // For an element missing from the database, that notice replaces the one about a failed
        // connection.
        if (notInDatabase)
            text += QStringLiteral("<br><br><span style='font-weight:bold;color:#f00'>")
                + tr("Информация об этом объекте отсутствует в БД!") + QStringLiteral("</span>");
        else if (terminal && !updaterConnected)
            text += QStringLiteral("<br><br><span style='color:#f00'>") + tr("Невозможно установить соединение с ")
                + QStringLiteral("<b>%1</b></span>").arg(esc(m_address));
    }
    // From here on the texts part: shortText starts with the title, while details gets its title
    // at the end, in the row with the status picture.
    QString details = text;
    const QString simpleTitle = esc(title().simplified());
    QString shortText = QStringLiteral("<b>%1</b>").arg(simpleTitle) + text;

    if (techStatus == 0) {
        if (terminal && updaterConnected) {
            if (!lastOnFrequencyText.isEmpty())
                details += QStringLiteral("<br>") + TableOpen
                    + row(img(QStringLiteral(":/images/scheme/misc_lastradio.png")),
                          QStringLiteral("%1%2").arg(tr("Один на частоте: "),
                                                     QStringLiteral("<b>") + lastOnFrequencyText + QStringLiteral("</b>")))
                    + TableClose;
            const quint32 unknown = quint32(-1);
            const struct { quint8 type; QString label; QString leadIn; } lines[] = {
                {0, tr("Версия конфигурации каналов: "), QStringLiteral("<br><br>")},
                {1, tr("Версия конфигурации ГУИ: "), QStringLiteral("<br>")},
                {2, tr("Версия конфигурации голосовых файлов: "), QStringLiteral("<br>")},
            };
            for (const auto& l : lines) {
                const quint32 tv = terminalVersions.value(l.type, 0);
                // No line is written for a version the terminal hasn't reported. If the database's
                // version is known and differs, the line turns red and names both: terminal 12 and
                // database 14 give 12 with 14 in brackets.
                if (tv == unknown)
                    continue;
                QString line = l.leadIn + l.label + QStringLiteral("<b>%1</b>").arg(tv);
                const quint32 dv = databaseVersions.value(l.type, 0);
                if (dv != unknown && dv != tv)
                    line = QStringLiteral("<span style='color:#f00'>") + line
                        + tr(" (в БД версия %1)").arg(dv) + QStringLiteral("</span>");
                details += line;
            }
            const quint32 tv1 = terminalVersions.value(1, 0);
            const quint32 dv1 = databaseVersions.value(1, 0);
            if (tv1 != unknown || dv1 != unknown) {
                const quint32 v = tv1 != unknown ? tv1 : dv1;
                QString name, addInfo;
                // The name may not be at hand yet. The signal then asks for it, and the line
                // appears at a later rebuild, once uiConfigName can answer.
                if (!uiConfigName || !uiConfigName(v, &name, &addInfo)) {
                    emit itemUIConfigDetailsRequired(this, v);
                } else {
                    // With both parts present they are joined as "name / info"; with one of them,
                    // that one is shown alone; with none, the line is left out.
                    QString shown = name.isEmpty() ? addInfo : name;
                    if (!name.isEmpty() && !addInfo.isEmpty())
                        shown = QStringLiteral("%1 / %2").arg(name, addInfo);
                    if (!shown.isEmpty()) {
                        const QString line = QStringLiteral("<br><br>") + tr("Конфигурация: ")
                            + QStringLiteral("<b>%1</b>").arg(esc(shown));
                        shortText += line;
                        details += line;
                    }
                }
            }
            if (!operatorName.isEmpty()) {
                const QString line = QStringLiteral("<br>") + tr("Оператор: ")
                    + QStringLiteral("<b>%1</b>")
                          .arg(operatorName == QLatin1String("-") ? tr("НЕ АВТОРИЗОВАН") : esc(operatorName));
                shortText += line;
                details += line;
            }
            if (!role.isEmpty()) {
                const QString line = QStringLiteral("<br>") + tr("Роль: ") + QStringLiteral("<b>%1</b>").arg(esc(role));
                shortText += line;
                details += line;
            }
        }
        if (!resources.isEmpty()) {
            details += heading(tr("Ресурсы")) + TableOpen;
            for (const DiagramItemResource& r : resources) {
                if (r.description.isEmpty())
                    continue;
                const QString icon = r.lineType == 0 || r.lineType == 1 ? QStringLiteral("stats/radio")
                    : r.lineType == 2                                   ? QStringLiteral("stats/call_outgoing")
                                                                        : QStringLiteral("log/info");
                details += row(img(QStringLiteral(":/images/%1.png").arg(icon)), esc(r.description.simplified()));
            }
            details += TableClose;
        }
        // Null while the item is in no scene, as during the constructor. The monitoring fields
        // then keep their values.
        auto* diagram = qobject_cast<DiagramScene*>(scene());
        if (diagram) {
            CSEMonitoringData* data = nullptr;
            if (diagram->monitoringClient && diagram->monitoringClient->statusHolder())
                data = diagram->monitoringClient->statusHolder()->elementData(hostId, false);
            if (!data) {
                // -1 in both fields makes paint leave out the status marks.
                monitoringStatus = -1;
                worstIndicatorStatus = -1;
            } else {
                const int m = data->mainUnitStatus();
                // The old values are saved before the fields are worked out anew, so that the
                // comparison further down can tell whether the picture has to change.
                const int oldStatus = monitoringStatus, oldWorst = worstIndicatorStatus;
                const bool oldAck = statusAcknowledged, oldSnoozed = indicatorsSnoozed;
                // Start values for the walk below: the worst status grows from -1, and the snoozed
                // flag holds until an indicator breaks it. With statuses 0, 2 (snoozed) and 3 (not
                // snoozed) the result is 3 and false.
                worstIndicatorStatus = -1;
                indicatorsSnoozed = true;
                const QList<CSEMonitoringItem*> indicators = data->indicators();
                if (m != 4 && (!indicators.isEmpty() || iconKind == 12)) {
                    QString rows;
                    if (iconKind == 12)
                        rows += row(img(QStringLiteral(":/images/log/info.png")),
                                    tr("Шлюз мультиплексора, исполнение для базовой станции"));
                    for (const CSEMonitoringItem* ind : indicators) {
                        // Indicators with hidden equal to 2 are listed just while their status
                        // differs from 0.
                        if (ind->hidden == 2 && ind->status == 0)
                            continue;
                        // A status of 5 or more is listed but doesn't count towards the worst one.
                        // It can still clear the snoozed flag.
                        if (ind->status < 5)
                            worstIndicatorStatus = qMax(worstIndicatorStatus, ind->status);
                        if (ind->status > 0 && !ind->snoozed)
                            indicatorsSnoozed = false;
                        rows += row(img(statusPicture(ind->status, ind->snoozed && ind->status >= 1)),
                                    esc(QStringLiteral("%1 > %2").arg(ind->desc.isEmpty() ? ind->name : ind->desc,
                                                                      ind->statusText)));
                    }
                    if (!rows.isEmpty())
                        details += heading(tr("Индикаторы")) + TableOpen + rows + TableClose;
                }
                const QList<CSEMonitoringItem*> removables = data->removableElements();
                if (!removables.isEmpty()) {
                    QString rows;
                    int hiddenCount = 0;
                    for (const CSEMonitoringItem* rem : removables) {
                        // With a main status of 4 just the rows of typeId 1 are shown. Otherwise
                        // typeId 1 is always shown, hidden 2 shows while the status isn't 0, and
                        // hidden 1 doesn't show. The hidden 2 rows left out are counted, so that
                        // the list ends with their number.
                        bool shown;
                        if (m == 4)
                            shown = rem->typeId == 1;
                        else if (rem->typeId == 1)
                            shown = true;
                        else if (rem->hidden == 2) {
                            shown = rem->status != 0;
                            if (!shown)
                                ++hiddenCount;
                        } else
                            shown = rem->hidden != 1;
                        if (shown)
                            rows += row(img(statusPicture(rem->status, rem->snoozed && rem->status >= 1)),
                                        esc(QStringLiteral("%1 > %2").arg(rem->name, rem->statusText)));
                    }
                    if (hiddenCount > 0)
                        rows += row(img(QStringLiteral(":/images/log/info.png")),
                                    QStringLiteral("%1: %2").arg(tr("Скрыто элементов в рабочем состоянии")).arg(hiddenCount));
                    if (!rows.isEmpty())
                        details += heading(tr("Состояние элементов")) + TableOpen + rows + TableClose;
                }
                // The status is read twice with a different first argument. The element counts as
                // acknowledged when the second reading is 0; if the first is above 0 at the same
                // time, the snoozed picture is shown.
                monitoringStatus = data->effectiveStatus(true, false);
                statusAcknowledged = data->effectiveStatus(false, false) == 0;
                // Asks for a repaint even if the caller passed repaint as false, since the marks
                // drawn by paint come from these four fields.
                if (oldStatus != monitoringStatus || oldWorst != worstIndicatorStatus || oldAck != statusAcknowledged
                    || oldSnoozed != indicatorsSnoozed)
                    repaintTimer->start();
                // Placed in front at the very end because the picture needs the status worked out
                // above. Without monitoring data, details stays without this title row.
                details = TableOpen
                    + row(img(statusPicture(monitoringStatus, statusAcknowledged && monitoringStatus > 0)),
                          QStringLiteral("<b>") + simpleTitle + QStringLiteral("</b>"))
                    + TableClose + details;
            }
        }
    }
    // Stored before setToolTip, which runs itemChange and so emits itemSchemeParamChange: a
    // listener that reads the details then finds the new text. Such a listener mustn't call
    // updateToolTip itself, or the two would call each other without end.
    m_detailsHtml = details;
    setToolTip(shortText);
    // Comes after the monitoring part, as it decides by the status fields set there.
    applyColouring();
    if (repaint)
        update();
}

void DiagramItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    DiagramScene::popUpItemMenu(this, contextMenu, event->screenPos());
}

void DiagramItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Further double clicks within 2 seconds of the last one reported are swallowed: clicks at 0,
    // 1.5 and 2.1 seconds send the signal at 0 and 2.1. The clock starts anew just when the signal
    // is sent.
    if (!doubleClickTimer.isValid() || doubleClickTimer.elapsed() > 2000) {
        doubleClickTimer.start();
        emit itemDoubleClicked(this);
    }
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
}

void DiagramItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Marks a drag, during which itemChange holds back this item's position reports. An item that
    // can't be moved never enters this state.
    dragging = flags().testFlag(ItemIsMovable);
    QGraphicsPixmapItem::mouseMoveEvent(event);
}

void DiagramItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (dragging) {
        // Cleared before the items change parents, so that itemChange reports the positions they
        // get from the drop.
        dragging = false;
        // The area is found for the item under the mouse, and the other selected elements follow
        // it into the same one. Selected items of other types, such as links and areas, aren't
        // moved here.
        GeoItem* area = DiagramScene::dropArea(this);
        QList<QGraphicsItem*> moved{this};
        if (scene())
            for (QGraphicsItem* selected : scene()->selectedItems())
                if (selected != this && selected->type() == Type)
                    moved.append(selected);
        // Each keeps its place on screen, so its offset to the release point too.
        for (QGraphicsItem* item : moved)
            DiagramScene::moveKeepingPlace(item, area);
        // Sends the final position, which was held back during the drag.
        emit itemSchemeParamChange(this, ItemPositionHasChanged, pos());
    }
    QGraphicsPixmapItem::mouseReleaseEvent(event);
}

QVariant DiagramItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The value returned here replaces the proposed position, so snapping happens before the item
    // moves.
    if (change == ItemPositionChange)
        return DiagramScene::snapDraggedPosition(this, value, 1);
    if (change == ItemPositionHasChanged) {
        for (Arrow* arrow : qAsConst(m_arrows))
            arrow->updatePosition();
    }
    if (change == ItemParentHasChanged) {
        auto* parent = value.value<QGraphicsItem*>();
        // Takes the area's itemId at this moment, so an area needs its id before elements are put
        // into it. A parent that isn't an area, or none, gives 0.
        geoParentId = parent && parent->type() == GeoItem::Type ? static_cast<GeoItem*>(parent)->itemId : 0;
    }
    if (change == ItemScenePositionHasChanged) {
        // Inside a moving area the item's own position stays; its links follow the scene position.
        for (Arrow* arrow : qAsConst(m_arrows))
            arrow->updatePosition();
    }
    // Position changes are passed on unless this item is being dragged; the release then reports
    // once for the whole drag. Changes of parent, selection, tooltip and scene go out at once,
    // even during a drag.
    if ((change == ItemPositionHasChanged && !dragging) || change == ItemParentHasChanged
        || change == ItemSelectedHasChanged || change == ItemToolTipHasChanged || change == ItemSceneHasChanged)
        emit itemSchemeParamChange(this, change, value);
    return QGraphicsPixmapItem::itemChange(change, value);
}
