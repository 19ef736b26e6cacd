#pragma once

#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

class Arrow;
class DiagramAlignableTextItem;
class QMenu;
class QTimer;
class TerminalUpdater;

// One resource of a gateway as the tooltip lists it.
struct DiagramItemResource
{
    qint16 lineType = 0;
    QString description;
};

// The scheme item of one system element: icon by element type, centred title, links, status.
class DiagramItem : public QObject, public QGraphicsPixmapItem
{
    Q_OBJECT
    Q_PROPERTY(double itemRotation READ itemRotation WRITE setItemRotation)
public:
    enum { Type = UserType + 15 };

    explicit DiagramItem(int elementType, QMenu* contextMenu = nullptr, QGraphicsItem* parent = nullptr);
    ~DiagramItem() override;

    // The main window's element type table: stored icon bytes of a type (empty when none).
    static std::function<QByteArray(int elementType)> storedIconBytes;
    // The main window's cache of panel configuration names: false when the version is not cached.
    static std::function<bool(uint version, QString* name, QString* addInfo)> uiConfigName;
    // Resource path of the built-in icon of a kind.
    static QString iconNameForKind(int iconKind);
    // ":/images/log/..." picture of a monitoring status.
    static QString statusPicture(int status, bool snoozed);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    double itemRotation() const { return rotation(); }
    void setItemRotation(double angle) { setRotation(angle); }

    void setContextMenu(QMenu* menu) { contextMenu = menu; }
    void setTitle(const QString& title);
    QString title() const;
    DiagramAlignableTextItem* titleItem() const { return m_titleItem; }
    QString address() const { return m_address; }
    // A terminal item (re)creates its link to the position's terminal server here.
    void setAddress(const QString& address, bool force);
    void reconnectUpdater() { setAddress(m_address, true); }
    QStringList macAddresses() const { return m_macAddresses; }
    void addMacAddress(const QString& mac);
    void addMacAddresses(const QStringList& macs);
    void setTechStatus(int status);
    void setEditorInfo(const QString& info);
    void setResources(const QList<DiagramItemResource>& resources);
    QString detailsHtml() const { return m_detailsHtml; }
    void setConfigUpdateNeeded(bool needed);

    void addArrow(Arrow* arrow);
    void removeArrow(Arrow* arrow);
    void removeArrows();
    QList<Arrow*> arrows() const { return m_arrows; }
    QPolygonF polygon() const;

    QPixmap image() const;
    QByteArray imagePng() const;
    QPixmap icon() const { return m_icon; }
    QPixmap greyIcon() const { return m_greyIcon; }
    QString iconName() const { return m_iconName; }
    bool flashPhase() const { return m_flashPhase; }

    void updateToolTip(bool repaint);

    // The terminal link.
    void startTerminalUpdate(uint uiversion, const QString& uifilename, uint sysversion, const QString& sysfilename,
                             uint voiceversion, const QHash<int, QString>& voicefiles);
    void sendRebootRequest(quint8 rebootType, const QString& data);
    void sendReferAddress(const QString& address);
    void requestAddressChange(const QString& ipaddress);
    void setRebootAfterUpdate(bool reboot) { rebootAfterUpdate = reboot; }
    int updaterState() const;
    void setDatabaseVersions(const QHash<quint8, quint32>& versions);
    void onUpdateCompleted();
    void setMonitoringRecheckInterval(int ms);
    // Types 1, 0, 2: the first type known on both sides whose versions differ.
    static bool versionsDiffer(const QHash<quint8, quint32>& terminal, const QHash<quint8, quint32>& database);
    // The text between "<tag>" and the next "</tag>", empty when either is missing.
    static QString taggedText(const QString& text, const QString& tag);

    int itemId = 0;
    int geoParentId = 0;
    int elementType;
    qint16 iconKind = 256;
    bool updaterConnected = false;
    QString requestedAddress;
    bool configUpdateNeeded = false;
    // The course of the last configuration push that the position has not applied yet (or did
    // not apply), shown in the tool tip; empty once it is applied.
    QString configApplyState;
    TerminalUpdater* terminalUpdater = nullptr;
    qint64 updateStartTime = 0;
    QHash<quint8, quint32> terminalVersions;
    QHash<quint8, quint32> databaseVersions;
    QList<DiagramItemResource> resources;
    quint8 remoteGuiStatus = 0;
    QString referralText;
    QString activityText;
    QString lastOnFrequencyText;
    QString role;
    QString operatorName;
    bool notInDatabase = false;
    int hostId = -1;
    int techStatus = 0;
    QString editorInfo;
    bool rebootAfterUpdate = false;
    int monitoringStatus = -1;
    bool statusAcknowledged = false;
    int worstIndicatorStatus = -1;
    bool indicatorsSnoozed = false;

signals:
    void itemSchemeParamChange(QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, QVariant value);
    void itemDoubleClicked(DiagramItem* item);
    // The member updaterConnected holds the state; the signal takes another name.
    void updaterConnectionUp(DiagramItem* item);
    void updaterDisconnected(DiagramItem* item, bool ping_timeout);
    void updaterReceivedVersionInfo(DiagramItem* item);
    void updaterProgress(DiagramItem* item, uchar setup_type, uchar percent);
    void updaterSuccess(DiagramItem* item, uchar setup_type, uint version);
    void updaterError(DiagramItem* item, uint error, QString description);
    void itemTechStatusChanged(DiagramItem* item);
    void itemRemoteAddressChanged(DiagramItem* item);
    void itemRemoteNetworkStatus(DiagramItem* item, QString mac, QString name);
    void itemUIConfigDetailsRequired(DiagramItem* item, uint version);
    void itemMonitoringCheckRequired(DiagramItem* item);
    void itemConfigUpdateNeededChanged(bool needed);

public slots:
    void titleGeometryUpdated();
    void flash();
    void delayedActivate();
    void onUpdaterTerminalConnected();
    void onUpdaterTerminalDisconnected(bool ping_timeout);
    void onUpdaterVersionRequest(uchar setup_type, uint version);
    void onUpdaterCloseTransferOK(uchar setup_type, uint version);
    void onUpdaterFileOperationProgress(uchar setup_type, uchar percent);
    void onUpdaterError(uint error, QString description);
    void onUpdaterRemoteGuiStatus(uchar status, QString status_dsc, QString refer_dsc);
    void onUpdaterRemoteNetworkStatus(QString mac, QString name, uchar status);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override {}
    void hoverMoveEvent(QGraphicsSceneHoverEvent*) override {}
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override {}
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    bool isTerminal() const { return iconKind == 1 || iconKind == 16; }
    void createTitleItem();
    void applyColouring();

    QMenu* contextMenu;
    QString m_iconName;
    QPixmap m_icon;
    QPixmap m_greyIcon;
    QList<Arrow*> m_arrows;
    DiagramAlignableTextItem* m_titleItem = nullptr;
    QString m_address;
    QStringList m_macAddresses;
    bool m_flashPhase = false;
    QTimer* flashTimer = nullptr;
    QString m_detailsHtml;
    QElapsedTimer doubleClickTimer;
    bool dragging = false;
    QTimer* repaintTimer = nullptr;
    QTimer* recheckTimer = nullptr;
    QTimer* activateTimer = nullptr;
    // A terminal without a configuration of some type answers -1: that type waits for the
    // retry instead of being asked again at once.
    QTimer* versionRetryTimer = nullptr;
    QSet<quint8> versionsUnavailable;
    bool versionInfoReported = false;
    bool versionLearned = false;

    void askNextVersion();
    void retryUnavailableVersions();
    void armVersionRetry();
    void appendRadioList(const QStringList& radios);
};
