#pragma once

#include "norggwresources.h"

#include <QDate>
#include <QDialog>
#include <QPoint>

class DeviceWebArea;
class ElementEditorFrame;
class FileDownloader;
class PeloGwConfigHolder;
class PeloGwEditorConf;
class PeloGwRadioTableModel;
class PeloWebPage;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItem;
class QTableView;
class QTableWidget;
class QTabWidget;
class QToolButton;
class ZURVDatabase;

using PeloRadioResource = NorgGwResource;

// Editor of a Pelo radio gateway: the element frame, the gateway's web interface with its
// automatic login, the radio list with the radios' registration and the stored configurations.
class PeloGwEditor : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ResourceIdRole = Qt::UserRole + 100;
    static constexpr int RegistrationStateRole = Qt::UserRole + 9;

    PeloGwEditor(int hostID, ZURVDatabase* db, quint16 elementType, QWidget* parent = nullptr);
    ~PeloGwEditor() override;

    // The form's widgets, by their object names.
    struct Form {
        QLineEdit* edIPAddress;
        QLineEdit* edHostID;
        QPlainTextEdit* edDescription;
        QTableWidget* tbMACs;
        QPushButton* btIPAddressCheck;
        QTabWidget* tabs;
        QWidget* tabWeb;
        QWidget* tabRadios;
        QWidget* tabConf;
        DeviceWebArea* widgetWeb;
        QToolButton* btGetRadios;
        QLabel* lDownloaderResult;
        QPlainTextEdit* edConfig;
        QTableView* tableRadios;
        QGroupBox* groupBox_2;
        QLineEdit* lineEdit[7];
        QToolButton* btCfgActiveEdit;
        QToolButton* btCfgActiveToSys;
        QDateEdit* dateEdit;
        QDateEdit* dateEdit_2;
        QCheckBox* cbCfgFilterNamed;
        QRadioButton* rbCfgFilterArch;
        QRadioButton* rbCfgFilterSys;
        QToolButton* btCfgFilter;
        QGroupBox* groupBox_3;
        QTableWidget* tableWidget_1;
        QToolButton* btCfgEdit;
        QToolButton* btCfgToSys;
        QToolButton* btCfgActivate;
        QToolButton* btCfgDel;
        QPushButton* btOk;
        QPushButton* btClose;
    };
    const Form& form() const { return ui; }
    PeloWebPage* webPage() const { return page; }
    PeloGwRadioTableModel* radios() const { return radioModel; }
    QString title() const { return titleText; }

    void saveEditorState();

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, quint8 op);
    void monitoringConfigChange(const QString& msg);
    void gwResourceChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void intAccept();
    void web_loadSucceeded();
    void web_loginSubmitted(const QString& fieldname, const QString& value);
    void web_logoutSubmitted();
    void web_monitoringConfigChange(const QString& msg);
    void mainTabs_currentChanged(int newTab);
    void on_btGetRadios_clicked();
    void tableRadios_itemChanged(QStandardItem* item);
    void on_tableRadios_customContextMenuRequested(const QPoint& pos);
    void config_downloaded();
    void radioCreateChannel();
    void radioRegister();
    void radioUnregister();
    void radioSync();
    void getCurrentGwConfig();
    void populateGwConfig(const QDate& date1, const QDate& date2, int named);
    void on_btCfgFilter_clicked();
    void on_btCfgActiveEdit_clicked();
    void on_btCfgActiveToSys_clicked();
    void on_btCfgEdit_clicked();
    void on_btCfgToSys_clicked();
    void on_btCfgActivate_clicked();
    void on_btCfgDel_clicked();
    void on_btIPAddressCheck_clicked();
    void RebuildRadiosTable();

private:
    void buildForm();
    void loadElementState();
    void loadRadioResources();
    QString addressKey() const;
    bool selectedConfig(int& id, QString& name) const;
    bool ask(const QString& question, int id, const QString& name);
    // Runs a statement in a transaction of its own; the first column of its rows when asked for.
    bool execute(const QString& sql, const QVariantList& values, QList<QVariantList>* rows = nullptr);

    Form ui{};
    int hostID;
    ZURVDatabase* db;
    quint16 elementType;
    QString titleText;
    ElementEditorFrame* frame = nullptr;
    PeloWebPage* page = nullptr;
    PeloGwConfigHolder* configHolder = nullptr;
    PeloGwRadioTableModel* radioModel = nullptr;
    FileDownloader* radioDownloader = nullptr;
    PeloGwEditorConf* confDialog = nullptr;
    NorgGwResourceList radioResources;
    bool configModified = false;
    QString webLogin;
    QString webPassword;
    QString savedWebPassword;
    bool forgetWebLogin = false;
    bool webAutoLoginTried = false;
    int configListMode = 2;
    bool radioTableReady = true;
};
