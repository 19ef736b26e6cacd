#pragma once

#include <QRect>
#include <QWidget>

// One toolbar of a position in the editor: a row of eight square cells, each holding at most one
// function tile; tiles come and go by drag and drop.
class ToolbarEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ToolbarEditor(QWidget* parent = nullptr);

    bool addButton(int slot, const QString& name, const QString& caption);
    bool placeWidget(int slot, QWidget* widget);
    bool removeButton(const QString& name);
    QWidget* buttonAt(int slot) const;
    int slotCount() const { return m_slotCount; }
    // The object names of the eight places, empty for a free one, joined with ",".
    QString toString() const;
    QRect dropMarker() const { return m_dropMarker; }

signals:
    void configChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRect cellAt(const QPoint& pos) const;
    bool isOccupied(const QRect& cell) const;
    bool slotFree(int slot) const;

    int m_slotCount = 8;
    QRect m_dropMarker;
};
