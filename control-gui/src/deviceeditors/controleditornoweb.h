#pragma once

#include <QDialog>

namespace Ui {
class ControlEditorNoWeb;
}
class ElementEditorFrame;
class QTableWidgetItem;
class ZURVDatabase;

// Editor of the elements without a device of their own (control positions and servers):
// the element frame plus its MAC address table.
class ControlEditorNoWeb : public QDialog
{
    Q_OBJECT
public:
    ControlEditorNoWeb(int hostID, ZURVDatabase* db, QWidget* parent = nullptr);
    ~ControlEditorNoWeb() override;

    Ui::ControlEditorNoWeb* form() const { return ui; }
    QTableWidgetItem* extraAddressesItem() const;

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, quint8 op);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void intAccept();
    void on_btOk_clicked();
    void on_btClose_clicked();

private:
    Ui::ControlEditorNoWeb* ui;
    QString titleText;
    int hostID;
    ZURVDatabase* db;
    ElementEditorFrame* frame;
};
