#pragma once

#include <QDialog>
#include <QPoint>
#include <QStyledItemDelegate>

class EventLanguageDictionary;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QPushButton;
class QWidget;
class ZURVDatabase;

// A column that shows its text but never opens an editor.
class ReadonlyItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The indicators of one system element: their descriptions and visibility states (ind_hidden
// 0 shown, 1 hidden, 2 listed only while not normal), saved in one go.
class MonitoringEditor : public QDialog
{
    Q_OBJECT
public:
    MonitoringEditor(int hostID, ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent);
    ~MonitoringEditor() override;

    QTreeWidget* tree() const { return treeInd; }
    QToolButton* bulkButton(int hidden) const;
    QPushButton* saveButton() const { return btSave; }
    QPushButton* closeButton() const { return btClose; }

signals:
    void editorFinished(int hostID);
    void configChanged(int hostID, uchar op);

public slots:
    void intAccept();
    void on_btSave_clicked();
    void on_btClose_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildForm();
    void refresh();
    void loadIndicators();
    void setAllStates();

    int hostId = 0;
    ZURVDatabase* db = nullptr;
    EventLanguageDictionary* dictionary = nullptr;
    QString title;
    QPoint lastPos;

    QTabWidget* tabs = nullptr;
    QWidget* wIndToolbar = nullptr;
    QTreeWidget* treeInd = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btClose = nullptr;
};
