#ifndef ZURVTABWIDGET_H
#define ZURVTABWIDGET_H

#include "zurvtabwidget_global.h"
#include "zurvwidgetabstract.h"

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QVector>

class QAction;
class QMenu;
class QTimer;
class QToolButton;
class ZURVButton;
class ZURVRadioStation;
class ZURVRadioStationEd137;
class ZURVRadioStationGgs;
class ZURVTabBar;

// Alert state of one page: how many of its widgets alert, how many of them are call
// buttons, and the flashing of its tab text.
struct PageAlertOptions
{
    int alertingWidgets = 0;
    int alertingButtons = 0;
    bool flashPhase = false;
    QTimer *flashTimer = nullptr;
};

// Page container of an operator panel. Its pages hold the panel's call buttons and radio
// stations (added by the form loader). In operator use it marks pages whose widgets alert or
// have missed calls; in the panel editor (designer mode) it creates, copies, pastes and
// deletes pages and widgets, and can be moved and resized itself.
class ZURVTABWIDGET_EXPORT ZURVTabWidget : public QTabWidget, public ZURVWidgetAbstract
{
    Q_OBJECT
    Q_INTERFACES(ZURVWidgetAbstract)
    Q_PROPERTY(Effect effect READ effect WRITE setEffect)
    Q_PROPERTY(bool designerMode READ designerMode WRITE setDesignerMode)

public:
    enum Effect { Plain = 0, Sunken = 1, Raised = 2 };
    Q_ENUM(Effect)

    explicit ZURVTabWidget(QWidget *parent = nullptr);
    ~ZURVTabWidget() override;

    Effect effect() const { return m_effect; }
    void setEffect(Effect effect);
    bool designerMode() const { return m_designerMode; }
    void setDesignerMode(bool on);
    // 0 off, 1 on (moving), 2 on and resizing.
    quint8 changeGeometryMode() const { return m_changeGeometryMode; }
    void setInChangeGeometryMode(bool on);

    // Restyles after a dynamic property changed, keeping the font.
    void refreshStyle();

    // Pages present at set-up, hidden ones included, in their original tab order.
    int tabsCount();
    QWidget *tab(int index);
    QString tabTitle(int index) const;
    bool isTabVisible(int index);
    void setTabVisible(int index, bool visible);

    // ---- panel editor ----
    void setSaoEnabled(bool enabled);
    void setClipboardControl(QWidget *widget, bool cut);
    QWidget *clipboardControl() const { return m_clipboardWidget; }
    void updateCloseTabButtonTooltips();
    QPoint getNewButtonPosUpdated();
    // Each creates its widget on the given page, else on the current one; with neither it
    // creates nothing and returns nullptr.
    ZURVButton *createButton(QWidget *page);
    ZURVRadioStation *createRadioButton(QWidget *page);
    ZURVRadioStationGgs *createRadioGgsButton(QWidget *page);
    ZURVRadioStationEd137 *createRadioEd137Button(QWidget *page);
    void cloneTab(QWidget *from, QWidget *to);

    // Editor objects (exist only in designer mode).
    QToolButton *newTabButton() const { return m_newTabButton; }
    QToolButton *newButtonButton() const { return m_newButtonButton; }

public slots:
    void ShowContextMenu(QPoint pos);
    void on_tabCloseRequested(int index);
    void on_newTabButtonClicked();
    void on_newTabCopyButtonClicked();
    void on_newButtonButtonClicked();
    void on_newAlarmButtonButtonClicked();
    void on_newRadioButtonClicked();
    void on_newRadioGgsButtonClicked();
    void on_newRadioEd137ButtonClicked();
    void on_acDelPanel_triggered();
    void flashTab();

signals:
    void geometryChanged();
    void tabParamsChanged(int index);
    void currentTabChanged(int index, QString title);
    void buttonCreated(ZURVButton *button, bool fromCopyPaste);
    void buttonCreated(ZURVRadioStation *button, bool fromCopyPaste);
    void buttonCreated(ZURVRadioStationGgs *button, bool fromCopyPaste);
    void buttonCreated(ZURVRadioStationEd137 *button, bool fromCopyPaste);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void assignProps();
    void assignControlEvents();
    void on_buttonAlertingChanged(bool alerting, bool isrx);
    void on_buttonMissedCallsChanged(bool missed);
    void on_AlertTimer();
    void int_proxy_geometrychanged();
    void int_proxy_tabparamschanged(int tabindex);
    void pasteClipboardControl(QPoint globalPos);

private:
    void emitCurrentTabChanged(int index);
    void createEditorObjects();
    void deleteEditorObjects();
    // Copy of a call button or station onto page, or nullptr for other widgets.
    QWidget *copyControl(QWidget *source, QWidget *page);
    void emitButtonCreated(QWidget *widget, bool fromCopyPaste);
    void setDescendantsDesignerMode(bool on);
    void setDescendantsChangeGeometryMode(bool on);
    // Position in the page list of the page holding an alerting or missed-call sender.
    int senderPageIndex(QObject *sender) const;
    // Put the alert colour, the alerting-button count and the missed-call icon of page i
    // (position in the page list) on the tab that shows it, if any.
    void applyTabColour(int i);
    void applyTabText(int i);
    void applyTabIcon(int i);
    bool confirm(const QString &text);
    void updateGeometryCursor(const QPoint &parentPos);

    ZURVTabBar *m_tabBar = nullptr;
    QVector<QPointer<QWidget>> m_pages;
    Effect m_effect = Plain;
    QPoint m_pressPos;
    QPoint m_newButtonPos{6, 4};
    QToolButton *m_newTabButton = nullptr;
    QToolButton *m_newButtonButton = nullptr;
    QMenu *m_pageMenu = nullptr;
    QMenu *m_widgetMenu = nullptr;
    QAction *m_acNewTab = nullptr;
    QAction *m_acNewTabCopy = nullptr;
    QAction *m_acDelPanel = nullptr;
    QAction *m_acNewButton = nullptr;
    QAction *m_acNewAlarmButton = nullptr;
    QAction *m_acNewRadio = nullptr;
    QAction *m_acNewRadioGgs = nullptr;
    QAction *m_acNewRadioEd137 = nullptr;
    bool m_designerMode = false;
    quint8 m_changeGeometryMode = 0;
    // Records and counters by position in the page list, so they stay with their page
    // while tabs are hidden and shown.
    QVector<PageAlertOptions> m_alertOptions;
    QVector<int> m_missedCalls;
    QPointer<QWidget> m_clipboardWidget;
    bool m_clipboardCut = false;
    // A press in change-geometry mode started a move or resize (any position, (0, 0) too).
    bool m_geometryDrag = false;
    // Connections made on entering designer mode, cut again on leaving it.
    QList<QMetaObject::Connection> m_editorConnections;
};

#endif // ZURVTABWIDGET_H
