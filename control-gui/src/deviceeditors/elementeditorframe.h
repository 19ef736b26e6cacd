#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTableWidgetItem;
class ZURVDatabase;

// The fields every element editor shares: type, host id, address, description and the MAC table
// with its editable "additional addresses" row. An editor hands its own form's widgets over and
// lets the frame load, validate and write them; the frame never locks or unlocks the element.
class ElementEditorFrame : public QObject
{
    Q_OBJECT
public:
    enum ItemRole {
        ChangedRole = Qt::UserRole + 100,
        LoadedValueRole = Qt::UserRole + 101,
    };

    struct Widgets {
        QLineEdit* hostType = nullptr; // may be null for editors without the type field
        QLineEdit* hostId = nullptr;
        QLineEdit* ipAddress = nullptr;
        QPlainTextEdit* description = nullptr;
        QTableWidget* macs = nullptr; // may be null for editors without the table
    };

    ElementEditorFrame(QDialog* dialog, int hostID, ZURVDatabase* db, const Widgets& widgets);

    // The dotted-quad validator shared by every address field of the editors.
    static QString addressPattern();

    // Validator, focus and the disabled read-only fields.
    void setUpFields();
    // Reads the element from the database into the fields; read errors leave fields empty.
    void load();
    // "%1 - %2" before loading, "%1 - %2: %3" after (description collapsed).
    void updateTitle(const QString& titleText, bool withDescription);

    // Checks and writes what changed, in the order address, description, additional addresses.
    // Shows a critical box and returns false on the first refusal or failed write.
    // The gateway editors accept an empty description (requireDescription false).
    bool writeChanges(bool requireDescription = true);

    // Window geometry per element, as every editor keeps it.
    void restoreGeometry();
    // Splitter sizes; called once the editor has built every splitter it holds.
    void restoreSplitters();
    void rememberOnHide();
    void applyOnShow();

    QTableWidgetItem* extraAddressesItem() const { return m_extraItem; }

    // Critical box with the editor's title as caption; the text is shown as plain text.
    void showError(const QString& text) const;
    // The wrapper's out text, or the connection's last error when the wrapper gave none.
    QString writeError(const QString& err) const;
    static QString writeErrorText(ZURVDatabase* db, const QString& err);

private:
    void loadMacs();

    QDialog* m_dialog;
    int m_hostID;
    ZURVDatabase* m_db;
    Widgets m_w;
    QTableWidgetItem* m_extraItem = nullptr;
    QPoint m_lastPos;
};
