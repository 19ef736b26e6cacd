#include "voiceselectdialog.h"

#include "log/onepassargs.h"

#include "soundstore.h"

#include "appstate.h"
#include "controlsettings.h"
#include "log/onepassargs.h"
#include "scriptrunner.h"
#include "voicepcmfile.h"
#include "zurvdatabase.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

const char* const SettingsGroup = "VoiceSelectDialog";

QToolButton* makeButton(QWidget* parent, const char* name, const char* icon, const QString& tip,
                        QStyle::StandardPixmap fallback)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    // The style's own icon where the image is not in the resources.
    const bool haveImage = !QPixmap(QLatin1String(icon)).isNull();
    button->setIcon(haveImage ? QIcon(QLatin1String(icon)) : parent->style()->standardIcon(fallback));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setText(QStringLiteral("..."));
    button->setToolTip(tip);
    return button;
}

bool isAlaw(const QString& path)
{
    return path.endsWith(QLatin1String(".alaw"), Qt::CaseInsensitive);
}

} // namespace

VoiceSelectDialog::VoiceSelectDialog(ZURVDatabase* database, bool selectMode, QWidget* parent)
    : QDialog(parent)
    , m_database(database)
    , m_selectMode(selectMode)
{
    setObjectName(QStringLiteral("VoiceSelectDialog"));
    resize(758, 571);
    setMinimumSize(500, 450);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto* grid2 = new QGridLayout(widget);
    grid2->setObjectName(QStringLiteral("gridLayout_2"));
    grid2->setSpacing(2);
    grid2->setContentsMargins(2, 2, 2, 2);
    auto* toolbar = new QWidget(widget);
    toolbar->setObjectName(QStringLiteral("VoiceSelectToolbar"));
    auto* grid3 = new QGridLayout(toolbar);
    grid3->setObjectName(QStringLiteral("gridLayout_3"));
    grid3->setSpacing(2);
    grid3->setContentsMargins(2, 24, 2, 24);
    btPlay = makeButton(toolbar, "btPlay", ":/images/voice_play.png", tr("Прослушать выбранный файл"), QStyle::SP_MediaPlay);
    btStop = makeButton(toolbar, "btStop", ":/images/voice_stop.png", tr("Остановить прослушивание"), QStyle::SP_MediaStop);
    btAdd = makeButton(toolbar, "btAdd", ":/images/upload.png", tr("Загрузить новый файл в систему"), QStyle::SP_DialogOpenButton);
    btDel = makeButton(toolbar, "btDel", ":/images/delete_red.png", tr("TODO: Удалить файл из системы"), QStyle::SP_TrashIcon);
    grid3->addWidget(btPlay, 0, 0);
    grid3->addWidget(btStop, 1, 0);
    grid3->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    grid3->addWidget(btAdd, 3, 0);
    grid3->addWidget(btDel, 4, 0);
    grid3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);
    grid2->addWidget(toolbar, 0, 0);
    lwFiles = new QListWidget(widget);
    lwFiles->setObjectName(QStringLiteral("lwFiles"));
    lwFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lwFiles->setIconSize(QSize(20, 20));
    lwFiles->setWrapping(true);
    lwFiles->setResizeMode(QListView::Adjust);
    lwFiles->setLayoutMode(QListView::Batched);
    grid2->addWidget(lwFiles, 0, 1);
    grid->addWidget(widget, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 1, 0);
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(applicationTitle
                   + (selectMode ? tr(" - Выбор звукового файла") : tr(" - Звуковые файлы системы")));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    ok->setEnabled(false);
    connect(ok, &QPushButton::clicked, this, &VoiceSelectDialog::intAccept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);
    lwFiles->setItemDelegate(new QStyledItemDelegate(lwFiles));

    connect(lwFiles, &QListWidget::itemSelectionChanged, this, &VoiceSelectDialog::updateButtons);
    connect(lwFiles, &QListWidget::itemDoubleClicked, this, [this] {
        updateButtons();
        QPushButton* okButton = buttonBox->button(QDialogButtonBox::Ok);
        if (okButton->isEnabled())
            okButton->animateClick(100);
    });
    restoreSettings();
    loadList(-1);
}

VoiceSelectDialog::~VoiceSelectDialog()
{
    saveSettings();
    for (QAudioOutput* player : qAsConst(m_players))
        player->stop();
    qDeleteAll(m_players);
    m_players.clear();
}

void VoiceSelectDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

int VoiceSelectDialog::currentFileId() const
{
    const QListWidgetItem* item = lwFiles->currentItem();
    if (!item)
        return -1;
    const int id = item->data(Qt::UserRole).toInt();
    return id;
}

void VoiceSelectDialog::loadList(int selectId)
{
    lwFiles->setSortingEnabled(false);
    lwFiles->clear();
    std::unique_ptr<QSqlQuery> query(
        m_database ? m_database->dbQuery(QStringLiteral("select vc_file_id, vc_file_name, vc_file_info from tb_voice_files"))
                   : nullptr);
    if (query) {
        while (query->next()) {
            if (query->value(0).isNull())
                break;
            const int id = query->value(0).toInt();
            const QString name = QFileInfo(query->value(1).toString()).completeBaseName();
            const QString info = QFileInfo(query->value(2).toString()).completeBaseName();
            const QString text = (info.isEmpty() || info == name) ? name : name + QStringLiteral("  /  ") + info;
            auto* item = new QListWidgetItem(text, lwFiles);
            item->setData(Qt::UserRole, id);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (selectId != -1 && id == selectId)
                lwFiles->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        }
        query->finish();
    }
    lwFiles->setSortingEnabled(true);
    lwFiles->sortItems(Qt::AscendingOrder);
    if (QListWidgetItem* current = lwFiles->currentItem()) {
        lwFiles->scrollToItem(current, QAbstractItemView::PositionAtCenter);
        lwFiles->setFocus();
    }
    addEmptyPlaceholder();
    updateButtons();
}

void VoiceSelectDialog::addEmptyPlaceholder()
{
    if (lwFiles->count() > 0)
        return;
    auto* item = new QListWidgetItem(tr("Список файлов пуст. Загрузите файлы."), lwFiles);
    item->setData(Qt::UserRole, -1);
    item->setFlags(Qt::NoItemFlags);
}

void VoiceSelectDialog::updateButtons()
{
    const bool valid = currentFileId() != -1;
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(valid);
    btPlay->setEnabled(valid);
    btStop->setEnabled(valid);
    btDel->setVisible(valid);
}

void VoiceSelectDialog::intAccept()
{
    if (const QListWidgetItem* item = lwFiles->currentItem()) {
        if (item->data(Qt::UserRole).toInt() != -1) {
            selectedFileId = item->data(Qt::UserRole).toInt();
            selectedFileName = item->text().trimmed();
        }
    }
    if (selectedFileId != -1) {
        accept();
        return;
    }
    QMessageBox::critical(this, applicationTitle, tr("Что-то пошло не так!"), QMessageBox::Ok);
}

void VoiceSelectDialog::on_btAdd_clicked()
{
    const QString startDir = m_lastFiles.isEmpty() ? voicesDir : QFileInfo(m_lastFiles.first()).absolutePath();
    m_lastFiles = QFileDialog::getOpenFileNames(this, tr("Выберите звуковой файл"), startDir,
                                                tr("Звуковые файлы (*.wav *.mp3 *.alaw);;Все файлы (*.*)"), nullptr,
                                                QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (m_lastFiles.isEmpty())
        return;
    addFiles(m_lastFiles);
}

void VoiceSelectDialog::addFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    m_lastAddedId = -1;
    m_uploadError.clear();
    m_failures.clear();
    if (files.size() == 1) {
        const QString& file = files.first();
        auto* prompt = new QInputDialog(this);
        prompt->setWindowTitle(tr("Загрузка звукового файла"));
        prompt->setInputMode(QInputDialog::TextInput);
        prompt->setLabelText(tr("Задайте описание файла"));
        prompt->setTextValue(QFileInfo(file).completeBaseName());
        prompt->setOkButtonText(tr("OK"));
        prompt->setCancelButtonText(tr("Отмена"));
        prompt->resize(550, prompt->height());
        // Cancelling still stores the file, without a description.
        const QString description = prompt->exec() == QDialog::Accepted ? prompt->textValue() : QString();
        prompt->deleteLater();
        if (isAlaw(file)) {
            uploadFile(file, description, file);
            if (!m_uploadError.isEmpty()) {
                QMessageBox::critical(this, applicationTitle,
                                      tr("Ошибка при загрузке файла!\n\nФайл:%1\nОшибка:%2").arg(file, m_uploadError),
                                      QMessageBox::Ok);
            } else {
                loadList(m_lastAddedId);
            }
            emit addFinished();
        } else {
            m_pendingConversions = QStringList{file};
            convertAndUpload(file, description);
            loadList(m_lastAddedId);
        }
        return;
    }
    m_pendingConversions.clear();
    for (const QString& file : files) {
        if (!isAlaw(file))
            m_pendingConversions << file;
    }
    for (const QString& file : files) {
        if (isAlaw(file))
            uploadFile(file, QString(), file);
        else
            convertAndUpload(file, QString());
    }
    if (m_pendingConversions.isEmpty())
        finishBatch();
}

void VoiceSelectDialog::finishBatch()
{
    // Every failure of the add, not only the last upload's.
    if (!m_failures.isEmpty()) {
        QMessageBox::critical(this, applicationTitle,
                              tr("Ошибка при загрузке файлов!\n\n%1").arg(m_failures.join(QLatin1Char('\n'))),
                              QMessageBox::Ok);
    }
    loadList(m_lastAddedId);
    emit addFinished();
}

void VoiceSelectDialog::uploadFile(const QString& path, const QString& description, const QString& shownName)
{
    const int id = m_database ? m_database->dbAddVoiceFile(path, description, m_uploadError) : -1;
    if (id > 0) {
        m_lastAddedId = id;
        return;
    }
    if (m_uploadError.isEmpty())
        m_uploadError = tr("файл не сохранён в базе данных");
    m_failures << tr("%1: %2").arg(shownName, m_uploadError);
}

void VoiceSelectDialog::convertAndUpload(const QString& source, const QString& description)
{
    // A directory of its own for each conversion: the stored name stays "<base>.aud" while two
    // sources of one base name, or two dialogs, never share an output file.
    auto workDir = std::make_shared<QTemporaryDir>(tmpDir + QStringLiteral("/voiceconv_XXXXXX"));
    const QString output = workDir->isValid()
                               ? workDir->path() + QLatin1Char('/') + QFileInfo(source).completeBaseName()
                                     + QStringLiteral(".aud")
                               : QString();
    auto* runner = new ScriptRunner(ffmpegProgram(), soundConversionArguments(source, output), QString(), this);
    connect(runner, qOverload<int, QProcess::ExitStatus>(&ScriptRunner::scriptFinished), this,
            [this, runner, source, description, output, workDir](int exitCode, QProcess::ExitStatus exitStatus) {
                if (exitCode == 0 && exitStatus == QProcess::NormalExit) {
                    uploadFile(output, description, source);
                } else {
                    m_failures << OnePass(tr("%1: ошибка преобразования, код завершения ffmpeg %2"), source, exitCode);
                }
                QFile::remove(output);
                workDir->remove();
                m_pendingConversions.removeOne(source);
                runner->deleteLater();
                if (m_pendingConversions.isEmpty())
                    finishBatch();
            });
    if (output.isEmpty()) {
        // No place for the output: the conversion fails like one that cannot start.
        QMetaObject::invokeMethod(
            runner, [runner] { emit runner->scriptFinished(-1, QProcess::CrashExit); }, Qt::QueuedConnection);
        return;
    }
    runner->start();
}

void VoiceSelectDialog::on_btDel_clicked()
{
    const int id = currentFileId();
    if (id == -1 || !m_database)
        return;
    QStringList versions;
    if (std::unique_ptr<QSqlQuery> query{m_database->dbQuery(
            QStringLiteral("select distinct vv.vc_version_info from tb_voice_version_events vve join tb_voice_version vv "
                           "on (vv.vc_version_id = vve.vc_version_id) where vve.vc_file_id=%1")
                .arg(id))}) {
        while (query->next())
            versions << query->value(0).toString();
        query->finish();
    }
    const QString question =
        versions.isEmpty()
            ? tr("Удалить выбранный файл из системы?")
            : tr("Выбранный файл используется в следующих конфигурациях:<br><b>%1</b><br><br>Всё равно удалить файл из "
                 "системы?")
                  .arg(versions.join(QStringLiteral(", ")).toHtmlEscaped());
    if (QMessageBox::warning(this, applicationTitle, question, QMessageBox::Yes | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    // Both rows go together or neither: a file left without its version references is lost data.
    if (!m_database->dbBeginTransaction())
        return;
    bool ok = false;
    if (std::unique_ptr<QSqlQuery> events{m_database->dbExec(
            QStringLiteral("delete from tb_voice_version_events where vc_file_id = ?"), QVariantList{id})}) {
        events->finish();
        if (std::unique_ptr<QSqlQuery> files{
                m_database->dbExec(QStringLiteral("delete from tb_voice_files where vc_file_id = ?"), QVariantList{id})}) {
            files->finish();
            ok = m_database->dbCommit();
        }
    }
    if (!ok) {
        m_database->dbRollback();
        return;
    }
    delete lwFiles->currentItem();
    updateButtons();
}

void VoiceSelectDialog::on_btPlay_clicked()
{
    const int id = currentFileId();
    if (id == -1 || !m_database)
        return;
    QString error;
    const QString path = m_database->dbExtractVoiceFile(id, tmpDir, true, error);
    if (!error.isEmpty()) {
        QMessageBox::critical(this, applicationTitle,
                              tr("Ошибка при загрузке файла!\n\nФайл:%1\nОшибка:%2").arg(path, error), QMessageBox::Ok);
        return;
    }
    btStop->click();
    btPlay->setEnabled(false);
    playFile(path.isEmpty() ? QString() : makeVoicePcmTempFile(path, false, true));
    QTimer::singleShot(500, this, &VoiceSelectDialog::updateButtons);
}

void VoiceSelectDialog::playFile(const QString& pcmPath)
{
    if (QAudioOutput* player = startPcmPlayback(pcmPath, this, nullptr))
        m_players << player;
}

void VoiceSelectDialog::on_btStop_clicked()
{
    for (QAudioOutput* player : qAsConst(m_players))
        player->stop();
    updateButtons();
}

void VoiceSelectDialog::restoreSettings()
{
    restoreWindowGeometry(this, QString());
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString last = settings.value(QStringLiteral("%1/LastFile").arg(QLatin1String(SettingsGroup))).toString();
    if (!last.isEmpty())
        m_lastFiles = QStringList{last};
}

void VoiceSelectDialog::saveSettings()
{
    saveWindowGeometry(this, QString());
    if (m_lastFiles.isEmpty())
        return;
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(QStringLiteral("%1/LastFile").arg(QLatin1String(SettingsGroup)), m_lastFiles.first());
    syncPrivateSettings(settings);
}
