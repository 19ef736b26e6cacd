#pragma once

#include <QComboBox>
#include <QIcon>
#include <QModelIndex>
#include <QVariant>
#include <QVector>

class QStandardItemModel;

// A combo box whose list holds check boxes; the closed combo shows the ticked items. Items with
// Qt::ItemIsDropEnabled are group headers: ticking one ticks the items after it up to the next.
class CheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CheckComboBox(QWidget* parent = nullptr);
    ~CheckComboBox() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void addCheckItem(const QString& text, Qt::ItemFlags flags, int checkState, const QVariant& value,
                      const QIcon& icon = QIcon());
    QVector<int> checkedData() const;
    QString checkedText(const QString& separator, bool trim) const;
    void setAllChecked(bool checked);
    void uncheckAll() { setAllChecked(false); }

signals:
    void checkedChanged(QModelIndex index);

public slots:
    void on_modelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void on_currentIndexChanged(int index);
    void updateDisplayText();

private:
    bool isChosen(int row) const;

    QStandardItemModel* m_model;
};
