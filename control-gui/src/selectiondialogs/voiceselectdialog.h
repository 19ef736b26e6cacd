#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QAudioOutput;
class QDialogButtonBox;
class QListWidget;
class QToolButton;
class ZURVDatabase;

// The voice file library of the database: list, add (converted to 8 kHz A-law by ffmpeg),
// delete, preview and, for the caller, the chosen file.
class VoiceSelectDialog : public QDialog
{
    Q_OBJECT
public:
    VoiceSelectDialog(ZURVDatabase* database, bool selectMode, QWidget* parent = nullptr);
    ~VoiceSelectDialog() override;

    int selectedFileId = -1;
    QString selectedFileName;

    // The add after the file chooser: one file asks for a description, several are stored without.
    void addFiles(const QStringList& files);

signals:
    // An add has ended: every upload and conversion is done and any failure was shown.
    void addFinished();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void intAccept();
    void on_btPlay_clicked();
    void on_btStop_clicked();
    void on_btAdd_clicked();
    void on_btDel_clicked();

private:
    void loadList(int selectId);
    void addEmptyPlaceholder();
    void updateButtons();
    void uploadFile(const QString& path, const QString& description, const QString& shownName);
    void convertAndUpload(const QString& source, const QString& description);
    void finishBatch();
    void playFile(const QString& pcmPath);
    void restoreSettings();
    void saveSettings();
    int currentFileId() const;

    ZURVDatabase* m_database;
    bool m_selectMode;
    QList<QAudioOutput*> m_players;
    QStringList m_lastFiles;
    int m_lastAddedId = -1;
    QString m_uploadError;
    // Every failure of the current add, one line each: file, reason.
    QStringList m_failures;
    QStringList m_pendingConversions;

    QListWidget* lwFiles;
    QToolButton* btPlay;
    QToolButton* btStop;
    QToolButton* btAdd;
    QToolButton* btDel;
    QDialogButtonBox* buttonBox;
};
