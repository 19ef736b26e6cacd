#pragma once

#include <QDialog>

namespace Ui {
class ControlEditor;
}
class ControlWebPage;
class DeviceWebArea;
class ElementEditorFrame;
class QTableWidgetItem;
class ZURVDatabase;

// Editor of any element without an editor of its own: the element frame plus the device's own
// web interface.
class ControlEditor : public QDialog
{
    Q_OBJECT
public:
    ControlEditor(int hostID, ZURVDatabase* db, QWidget* parent = nullptr);
    ~ControlEditor() override;

    Ui::ControlEditor* form() const { return ui; }
    DeviceWebArea* webArea() const;
    ControlWebPage* webPage() const { return page; }

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, quint8 op);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The web slots live once in DeviceWebArea, shared with the Pelo gateway editor; the two the
    // form declares without any connection (web_linkClicked, web_finished) are left out.
private slots:
    void intAccept();
    void on_btIPAddressCheck_clicked();
    void on_btOk_clicked();
    void on_btClose_clicked();

private:
    Ui::ControlEditor* ui;
    QString titleText;
    int hostID;
    ZURVDatabase* db;
    ElementEditorFrame* frame;
    ControlWebPage* page;
};
