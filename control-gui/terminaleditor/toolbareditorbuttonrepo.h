#pragma once

#include <QWidget>

// The tiles enabled for a position but placed on no toolbar, flowing in rows.
class ToolbarEditorButtonRepo : public QWidget
{
    Q_OBJECT
public:
    explicit ToolbarEditorButtonRepo(QWidget* parent = nullptr);

    bool addButton(const QString& name, const QString& caption);
    bool removeButton(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
