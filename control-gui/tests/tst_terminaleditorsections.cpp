/*
 * Runs the terminal editor without showing it and checks what its sections write, read back and
 * store. The configuration tests change widgets or load hand-made section text, take the export,
 * and feed it to a second editor or to the reader classes PanelConfigFile, GeneralSettings and
 * ConferenceSourceConfig. The tests that need Firebird make their own database file in a shared
 * temporary directory and are skipped when initTestCase could not prepare the engine. Modal
 * dialogs block the click that opens them, so their answers are queued on timers before that
 * click.
 */
#include "appstate.h"
#include "testsupport/timeoutscale.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "resourceseditor.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"
#include "terminaleditor.h"
#include "terminaleditorfixture.h"
#include "terminaleditorform.h"
#include "sources/conferencesourceconfig.h"
#include "toolbareditor.h"
#include "toolbareditorbuttonrepo.h"

#include "config/panelconfigfile.h"
#include "core/generalsettings.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDir>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <climits>
#include <memory>

// The configuration sections of the terminal editor (general parameters, documentation channels,
// default and indirect channels) written by the export and read back by the editor and by the
// terminal GUI's own readers.
class TerminalEditorSectionsTest : public QObject
{
    Q_OBJECT

    CguiTest::ScratchProgram m_program;
    // Shared by the whole run and removed with the test object. Tests put their database and sound
    // files side by side here, so a new test needs file names of its own.
    QTemporaryDir m_dir;
    // Set once in initTestCase. The tests that open a ZURVDatabase check it first and skip when it
    // is false; the others use makeEditor and run either way.
    bool m_haveDb = false;

    // Makes an editor without a database, which is enough for tests that work on widgets and
    // section text. The host id comes back as "HID" in the general section, so the default 7 is
    // what generalRoundTrip expects to read as "HID=7".
    static std::unique_ptr<TerminalEditor> makeEditor(int host = 7)
    {
        return std::make_unique<TerminalEditor>(host, nullptr);
    }

    // Builds a form as the section readers expect it: the section stands between its own marks
    // inside an XML comment. The two-argument arg() fills both places in one pass, so a percent
    // sign followed by a digit inside the section text is not taken for a placeholder. The
    // enclosing comment is also the reason why "-->" must not get into a value.
    static QByteArray wrap(const QString& name, const QString& text)
    {
        return QStringLiteral("<ui/>\n<!--\n<%1>%2</%1>\n-->").arg(name, text).toUtf8();
    }

    // Controls of the general section (the documentation address panels included).
    static QStringList generalControls()
    {
        // These are object names, looked up with findChild, so renaming a widget means changing
        // its entry here as well. A new control of the general section has to be added to the list
        // to take part in the snapshot comparison.
        return {"edAnswerTimeout", "edAnswerTimeoutRedial", "edBusyPause", "edMaxCalls", "edMaxCallDuration",
                "edHandsetStillOnBaseTimeout", "cbHandsetUpAssign", "cbHandsetUpAutoanswer", "edMaxCallSilence",
                "edGgsExtraVol", "edMissedIndicationTimeout", "edRejectedIndicationTimeout",
                "cbHandsetPttGlobaHangup", "cbCircularIntrusion", "cbNeedClickAccept", "cbNeedClickAcceptRadio",
                "cbPttPanel", "cbIntrusionAllowed", "cbPriorityAllowed", "cbEavesdroppingAllowed",
                "cbMissedDuplexIndication", "cbMissedSimplexIndication", "cbRejectedIndication", "edDefaultAON",
                "edDefaultBearingAddress", "edVad_ThVoice", "edVad_ThSilence", "edVad_ThSnr", "edVad_ThE",
                "edAutoReferNoAnswerTimeout", "edAutoReferNoAnswerAddress", "edAutoReferBusyAddress", "cbLongDoc",
                "edLongDocTime", "cbScreensaver", "edScreensaverTo", "cbScreensaverOffGgs", "cbDocRadioType",
                "cbDocGgsType", "cbDocRoomType", "cbDocRoomVexa", "edAutoCloseTimeout", "edRadioDetectAlert",
                "edRadioRxCallEndDelay", "edRadioRxPriorityVolume", "edRadioRxPriorityVolumeBss",
                "edRadioPttStuckTime", "edRadioPttStuckReleaseTime", "cbBusyOnRadioRx", "cbBusyOnRadioTx",
                "cbBusyOnGgs", "cbSilentGgsOnRadioRx", "cbSilentGgsOnRadioPtt", "cbSilentGgsOnGgs",
                "cbDropActiveGGSOnNewGgs", "cbDropActiveGGSOnNewGgsOut", "cbMuteRxOnRadioPtt",
                "cbMuteGGSOnRadioPtt", "cbMuteGGSOnRadioRx", "cbMuteGGSOnGgs", "cbRadioMuxPttTalker",
                "edBSSSessionStartThreshold", "edBSSSilenceThreshold", "edBSSSessionEndThreshold",
                "edBSSPttReleaseDelay", "edBSSVoicedThreshold", "edBSSSessionRecalcHyst", "edBSSActivityLostHyst",
                "cbBSSSupportPriority", "cbRadioPrioDefault", "cbGgsPrioDefault", "cbPrioCallAnswer",
                "cbVexaRemapAllowed", "cbIncomingCallMuteAllowed", "cbMainVolumeControlEnabled", "cbEchoCanceller"};
    }

    // Reduces the supported widget kinds to one comparable value. A combo box gives the data of
    // its current item and not the index, so the expected values in the tables are stored ids or
    // schemes such as "rtp:". Another kind of widget, or a null pointer, gives an invalid
    // QVariant.
    static QVariant valueOf(QWidget* w)
    {
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            return spin->value();
        // The check state is kept as a number to tell a partly checked box from a checked one: 0
        // is off, 1 is partly checked, 2 is checked.
        if (auto* box = qobject_cast<QCheckBox*>(w))
            return int(box->checkState());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->currentData(Qt::UserRole);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
            return edit->toPlainText();
        return QVariant();
    }

    // The counterpart of valueOf, taking the same kind of value for each widget type. A spin box
    // clamps a number outside its range, and a combo box without matching data ends with no
    // selection because findData gives -1. Callers that need the exact value therefore read it
    // back with valueOf, as generalRoundTrip does.
    static void setValue(QWidget* w, const QVariant& value)
    {
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(value.toInt());
        else if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setCheckState(Qt::CheckState(value.toInt()));
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentIndex(combo->findData(value));
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(value.toString());
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
            edit->setPlainText(value.toString());
    }

    // Searches the whole editor by object name, nested pages included, and gives null when there
    // is no such widget. Tests that take the name from a data row check the result before using
    // it.
    static QWidget* control(TerminalEditor& e, const QString& name)
    {
        return e.findChild<QWidget*>(name);
    }

    // Values of every general control and of the RTSP parameter widgets, by object name.
    static QVariantMap snapshot(TerminalEditor& e)
    {
        // Keyed by object name, so values of two editors can be compared entry by entry whatever
        // order the widgets were found in. Two widgets with the same name would share one entry.
        QVariantMap map;
        for (const QString& name : generalControls())
            map.insert(name, valueOf(control(e, name)));
        // The stream parameter widgets have names like "spinBox_11", so they are collected from
        // their panels instead of being listed. A widget counts when it has an accessible name or
        // is a line edit. The line edit inside a spin box is left out: Qt gives these the same
        // object name, and the spin box already supplies the value.
        for (QWidget* panel : {e.ui->pDocRadioRTP, e.ui->pDocGgsRTP, e.ui->pDocRoomRTP})
            for (QWidget* w : panel->findChildren<QWidget*>())
                if (!w->accessibleName().isEmpty() || qobject_cast<QLineEdit*>(w))
                    if (w->objectName() != QLatin1String("qt_spinbox_lineedit"))
                        map.insert(w->objectName(), valueOf(w));
        return map;
    }

    // Names of the function tiles that lie in the repository and not on a toolbar. Looking at
    // direct children with the "bt" prefix keeps out the inner widgets of the tiles and other
    // helpers. The list is sorted so that it does not depend on the order in which tiles were
    // created.
    static QStringList repoTiles(TerminalEditor& e)
    {
        QStringList names;
        for (QWidget* w : e.toolbarButtonRepo->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName().startsWith(QLatin1String("bt")))
                names << w->objectName();
        names.sort();
        return names;
    }

    // Finds a function by the name stored in the item's user data, not by its translated text. The
    // iterator also descends into child items, so functions below "btTools" are found too. Gives
    // null when the editor does not offer the function.
    static QTreeWidgetItem* functionItem(TerminalEditor& e, const QString& name)
    {
        for (QTreeWidgetItemIterator it(e.ui->treeToolbarFunctions); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == name)
                return *it;
        return nullptr;
    }

    // Puts the three toolbar sections into the current form and loads them: "toolbar" holds the
    // state pairs, "toolbar0" the slots of the main toolbar and "toolbar1" those of the secondary
    // one. An empty string here means a section that is present but empty.
    static void loadToolbarSections(TerminalEditor& e, const QString& states, const QString& main,
                                    const QString& secondary)
    {
        e.currentForm = wrap(QStringLiteral("toolbar"), states) + wrap(QStringLiteral("toolbar0"), main)
            + wrap(QStringLiteral("toolbar1"), secondary);
        e.loadToolbars();
    }

    // A recording input of the position, as the device list loader would have found it.
    static void addRecordingDevice(TerminalEditor& e, int id)
    {
        // Has to run before loadGeneralSection. In documentationChannels the load after this call
        // offers the device as the fifth documentation choice, with the data -31 for the id 31.
        e.vexaChannelNames.insert(id, QStringLiteral("Линия (Card~audio-rec~_#1)"));
    }

    // Plays the first event's file: 8000 Hz mono s16le reaches the null sink's monitor, the stop
    // button ends it and the decoded file is gone. Without PulseAudio the "no output device"
    // path plays nothing.
    void listen(TerminalEditor& e)
    {
        QTableWidget* table = e.ui->tableVoices;
        auto* play = table->findChild<QPushButton*>(QStringLiteral("play_7001"));
        QVERIFY(play);
        // Lives on the stack, so it outlasts the playback checks below and is gone when the
        // function returns. Being a void function, listen can use QVERIFY and QCOMPARE, but a
        // failure there returns from listen and not from the test that called it.
        CguiTest::NullSinkServer pulse;
        // Qt is asked for its output devices after the server has been started, since the server
        // is what provides the sink. Either condition alone selects the path without a device.
        if (!pulse.start(m_dir.filePath(QStringLiteral("pulse")))
            || QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty()) {
            // The click has to be harmless without a device: no audio output may be created for
            // it.
            play->click();
            QVERIFY(e.audioOutputs.isEmpty());
            qInfo("no PulseAudio output: the no-output-device path was taken, nothing played");
            return;
        }
        // The monitor is opened before the click so that the beginning of the tone is not missed.
        QVERIFY(pulse.startMonitor());
        play->click();
        QCOMPARE(e.audioOutputs.size(), 1);
        QCOMPARE(e.audioOutputs.first()->format().sampleRate(), 8000);
        QCOMPARE(e.audioOutputs.first()->format().channelCount(), 1);
        // Sound arrives some time after the click, so the peak is polled. The limit is about a
        // third of the 16-bit maximum of 32767, which the loud test tone exceeds and silence does
        // not.
        QTRY_VERIFY_WITH_TIMEOUT(pulse.peak() > 10000, TestSupport::ScaledMs(5000));
        // The decoded file has to exist while the sound plays. Without this check, the one at the
        // end would also pass if no such file had ever been written.
        QVERIFY(!QDir(tmpDir).entryList({"voicepcm_*"}, QDir::Files).isEmpty());
        table->findChild<QPushButton*>(QStringLiteral("stop_7001"))->click();
        QCOMPARE(e.audioOutputs.first()->state(), QAudio::StoppedState);
        // The file may go a little after the output has stopped, so its removal is waited for.
        QTRY_VERIFY(QDir(tmpDir).entryList({"voicepcm_*"}, QDir::Files).isEmpty());
    }

    // Answers the next modal message box with the button; remembers its text.
    static void answerNextBox(QMessageBox::StandardButton answer, QString* text)
    {
        // Arm this before the call that opens the box, because that call does not return until the
        // box is closed. The timer fires in the box's own event loop. While no message box is the
        // active modal widget, the function queues itself again. The text pointer is written later
        // from the timer, so the caller's string has to live until then.
        QTimer::singleShot(0, [answer, text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return answerNextBox(answer, text);
            *text = box->text();
            box->button(answer)->click();
        });
    }


    // Works through the modal dialogs that open next, one step each: a step returns true when it
    // handled the shown dialog. Gives up after twenty seconds.
    using ModalStep = std::function<bool(QWidget*)>;
    static void driveModals(QList<ModalStep> steps)
    {
        // The queue, the clock and the function live in shared pointers because driveModals
        // returns at once while the polling goes on in later timer calls.
        auto queue = std::make_shared<QList<ModalStep>>(std::move(steps));
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        // The lambda has to start itself again and therefore holds the pointer to its own function
        // object. That is a reference cycle, which is broken below by setting the function to null
        // when polling ends.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [queue, clock, poll] {
            // A step sees the dialog only when it is visible, and is removed only when it returns
            // true. A step that returns false stays first and is tried again, so it may also wait
            // for a dialog whose contents are not ready yet. The order of the list is the order in
            // which the dialogs must appear.
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->isVisible() && !queue->isEmpty() && queue->first()(w))
                queue->removeFirst();
            // The timer gets a copy of the function, so setting the shared one to null in the
            // other branch does not destroy the code that is running. Polling ends when the queue
            // is empty or the time is over; running out of time reports nothing itself, which is
            // why tests compare the collected texts afterwards.
            if (!queue->isEmpty() && clock->elapsed() < 20000)
                QTimer::singleShot(10, *poll);
            else
                *poll = nullptr;
        };
        // The first look happens only after control is back in an event loop, normally that of the
        // dialog which the caller opens next.
        QTimer::singleShot(0, *poll);
    }

    // A step that answers a message box with OK and appends its text.
    static ModalStep boxStep(QStringList* texts)
    {
        // The list is captured as a pointer and filled while the dialog is open, so it has to
        // outlive the steps. Its size tells the test how many boxes were really answered.
        return [texts](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            *texts << box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        };
    }

    // A step that types the name into the text input dialog and accepts it, or cancels it.
    static ModalStep nameStep(const QString& name, bool accept = true)
    {
        // Name and decision are captured by value because the step runs after nameStep has
        // returned.
        return [name, accept](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            if (!dialog)
                return false;
            // The text is set before a cancel too. That makes the cancel case meaningful: a name
            // was there, and still nothing may be saved.
            dialog->setTextValue(name);
            accept ? dialog->accept() : dialog->reject();
            return true;
        };
    }

    // What a voice test needs to know about its database. An editor made for the site uses the
    // ZURVDatabase by plain pointer, so the site must be declared before the editor and is then
    // destroyed after it. Ids stay -1 until makeVoiceSite has filled them.
    struct VoiceSite
    {
        std::unique_ptr<ZURVDatabase> db;
        QString file;
        int hostId = -1;
        int fileId = -1;
        int version = -1;
    };

    // A position with a voice configuration "Звуки" of two events, the first one with a file.
    bool makeVoiceSite(VoiceSite& site, const QString& name)
    {
        // The name becomes part of both file names, so every call needs a different one. The
        // function returns a bool and prints the reason itself, because the QVERIFY macros return
        // without a value and cannot be used in it.
        site.file = m_dir.filePath(name + QStringLiteral(".fdb"));
        const QString error = FbTest::makePatchedDatabase(site.file);
        if (!error.isEmpty()) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        site.db = std::make_unique<ZURVDatabase>(QString(), site.file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString text;
        site.hostId = TerminalEditorFixture::create(*site.db, &text).hostId;
        const QString sound = m_dir.filePath(name + QStringLiteral(".alaw"));
        QFile tone(sound);
        // Both conditions leave through the same warning. The text comes from creating the
        // position, so it explains a failed position and not a sound file that could not be
        // opened.
        if (site.hostId <= 0 || !tone.open(QIODevice::WriteOnly)) {
            qWarning("%s", qPrintable(text));
            return false;
        }
        // The contents do not matter to the save tests, which only need a file that can be stored.
        // At 8000 one-byte samples a second, 800 bytes are a tenth of a second.
        tone.write(QByteArray(800, char(0xd5)));
        tone.close();
        // The file goes in first because its new id is needed for the event list below.
        site.fileId = site.db->dbAddVoiceFile(sound, QStringLiteral("tone"), text);
        for (int event : {7001, 7002})
            site.db->dbExecute(QStringLiteral("insert into tb_voice_events (vc_event_id, vc_event_name) values (?, ?)"),
                               QVariantList{event, event == 7001 ? QStringLiteral("Вызов") : QStringLiteral("Отбой")});
        // The id -1 asks for a new version under the given name. With file id 5 the list would be
        // "7001=5,7002=": the first event has a sound, the second is named without one.
        site.version = site.db->dbSaveVoiceConf(-1, QStringLiteral("7001=%1,7002=").arg(site.fileId),
                                                QStringLiteral("Звуки"), text);
        if (site.version <= 0)
            qWarning("%s", qPrintable(text));
        // A version that is not positive means the save failed, and the caller's QVERIFY then ends
        // the test.
        return site.version > 0;
    }

    static int loadingRows(const VoiceSite& site, int confType, int version)
    {
        // Counts through the database file and not through the site's ZURVDatabase, so the answer
        // does not come from the object under test. A result of 1 also rules out duplicate rows
        // for the same position, type and version.
        return TerminalEditorFixture::isqlCount(
            site.file, QStringLiteral("select count(*) from tb_terminal_loading where host_id = %1 and conf_type = %2 "
                                      "and conf_version = %3").arg(site.hostId).arg(confType).arg(version));
    }

private slots:
    void initTestCase()
    {
        // The settings paths and the widget plugin path are set up before the first editor is
        // made, since the editors of all later tests depend on them.
        QVERIFY(m_program.isValid());
        m_program.useSettingsPaths();
        applicationTitle = QStringLiteral("ЗУРВ");
        TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QString reason;
        // A missing engine is no failure of the run. The reason is printed once here, and the
        // database tests then skip with a short message.
        m_haveDb = FbTest::prepareEmbedded(&reason);
        if (!m_haveDb)
            qWarning("database tests skip: %s", qPrintable(reason));
    }

    // Sound events of the position: the table of one voice version, clearing a file, and listening
    // on a PulseAudio null sink whose monitor is read back.
    void soundEvents()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("sounds.fdb"));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Declared before the editor that receives its address, so that it is destroyed after it.
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString text;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &text);
        QVERIFY2(pos.hostId > 0, qPrintable(text));
        // A loud 1 kHz square wave, two seconds of A-law.
        const QString sound = m_dir.filePath(QStringLiteral("Tone.alaw"));
        // The suffix is lower case here and upper case in the name given to dbAddVoiceFile. The
        // table check further down expects both to be shown without it.
        QFile tone(sound);
        QVERIFY(tone.open(QIODevice::WriteOnly));
        // The level changes after every 4 samples, so one period has 8 samples; at 8000 samples a
        // second that is 1000 Hz, and 16000 samples last two seconds. The two bytes differ only in
        // the top bit, which is the sign in A-law, so the wave swings evenly around zero.
        for (int i = 0; i < 16000; ++i)
            tone.putChar(char((i / 4) % 2 ? 0xAA : 0x2A));
        tone.close();
        // The id is what the event list refers to, so the file has to be stored before the
        // configuration.
        const int fileId = db.dbAddVoiceFile(sound, QStringLiteral("tone.ALAW"), text);
        QVERIFY2(fileId > 0, qPrintable(text));
        for (int event : {7001, 7002})
            QVERIFY(db.dbExecute(QStringLiteral("insert into tb_voice_events (vc_event_id, vc_event_name) values (?, ?)"),
                                 QVariantList{event, event == 7001 ? QStringLiteral("Вызов") : QStringLiteral("Отбой")}));
        // An event without a file is written "event=" and keeps its row.
        const int version = db.dbSaveVoiceConf(-1, QStringLiteral("7001=%1,7002=").arg(fileId), QStringLiteral("Звуки"), text);
        QVERIFY2(version > 0, qPrintable(text));

        // The global temporary directory may be unset or missing on the test machine. The
        // extraction below and the playback in listen both need one that exists.
        if (tmpDir.isEmpty() || !QDir(tmpDir).exists())
            tmpDir = m_dir.path();
        // A trial extraction shows early that the stored file can be written to the temporary
        // directory. Failure is reported through the text, so the text must be empty. The result
        // is deleted again so that the editor starts without it.
        const QString extracted = db.dbExtractVoiceFile(fileId, tmpDir, true, text);
        QVERIFY2(text.isEmpty(), qPrintable(text + QLatin1Char(' ') + tmpDir));
        QFile::remove(extracted);
        TerminalEditor e(pos.hostId, &db);
        // Index 0 is the entry with the data 0, checked in the next line, so a real event must be
        // found at a higher index. A missing event would give -1 and fail the same comparison.
        QVERIFY(e.ui->edConfSourceFreePttEvent->findData(7002) > 0);
        QCOMPARE(e.ui->edConfSourceFreePttEvent->itemData(0).toInt(), 0);
        QVERIFY(e.populateVoiceTable(uint(version), QString()));
        QTableWidget* table = e.ui->tableVoices;
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(e.ui->lVoiceConfigName->text(), QStringLiteral("Звуки"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Вызов"));
        // The cell joins the name of the source file and the stored sound name. "Tone.alaw" and
        // "tone.ALAW" become "Tone  /  tone": the extension is dropped whatever its case, while
        // the case of the names is kept.
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("Tone  /  tone"));
        // The file id is kept in the user data of this cell. Null means that the event has no
        // sound, which voiceConfText writes as nothing after the equals sign.
        QVERIFY(table->item(1, 5)->data(Qt::UserRole).isNull());
        // The list rebuilt from the table equals the one that was saved, so loading and saving
        // without an edit changes nothing.
        QCOMPARE(e.voiceConfText(), QStringLiteral("7001=%1,7002=").arg(fileId));
        // The version -1, meaning no version, is refused before the table is touched. The two rows
        // of the previous load must still be there, unlike with the unknown version at the end of
        // this test.
        QVERIFY(!e.populateVoiceTable(uint(-1), QString()));
        QCOMPARE(table->rowCount(), 2);

        // Runs before the sound is cleared, because the play button needs the file that is still
        // assigned to the first event.
        listen(e);

        // Clearing marks the voice save as changed; the saved list gives the event no file.
        table->findChild<QPushButton*>(QStringLiteral("clear_7001"))->click();
        QCOMPARE(e.ui->btVoiceVersionSave->property("changed").toBool(), true);
        QCOMPARE(e.voiceConfText(), QStringLiteral("7001=,7002="));
        // Saving on top of an existing version does not overwrite it but gives a new, higher id.
        // The empty name leaves the naming to the database call.
        const int cleared = db.dbSaveVoiceConf(version, e.voiceConfText(), QString(), text);
        QVERIFY2(cleared > version, qPrintable(text));
        QVERIFY(e.populateVoiceTable(uint(cleared), QString()));
        // Loading a version makes it the new unchanged state, so the mark set by clearing must be
        // gone.
        QCOMPARE(e.ui->btVoiceVersionSave->property("changed").toBool(), false);
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(table->item(0, 5)->data(Qt::UserRole).isNull());
        // A version without events shows the placeholder row.
        QVERIFY(!e.populateVoiceTable(987654, QString()));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("В системе не настроен список звуковых событий"));
        QVERIFY(!e.ui->btVoiceVersionSave->isEnabled());
    }

    // A voice configuration of eighty events: its "event=file" list is longer than 512 characters.
    void voiceSaveOfManyEvents()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("voices.fdb"));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // One small file serves for all eighty events, since the length of the list is what
        // matters here.
        const QString sound = m_dir.filePath(QStringLiteral("tone.alaw"));
        QFile tone(sound);
        QVERIFY(tone.open(QIODevice::WriteOnly));
        tone.write(QByteArray(800, char(0xd5)));
        tone.close();
        QString text;
        const int fileId = db.dbAddVoiceFile(sound, QStringLiteral("tone"), text);
        QVERIFY2(fileId > 0, qPrintable(text));
        QStringList pairs;
        // 5001 to 5080 are eighty events. They are numbered apart from 7001 and 7002, although
        // this test has a database of its own anyway.
        for (int event = 5001; event <= 5080; ++event) {
            QVERIFY(db.dbExecute(QStringLiteral("insert into tb_voice_events (vc_event_id, vc_event_name) values (?, ?)"),
                                 QVariantList{event, QStringLiteral("Событие %1").arg(event)}));
            pairs << QStringLiteral("%1=%2").arg(event).arg(fileId);
        }
        // Checks the test data itself. A pair such as "5001=1" has at least 6 characters, so
        // eighty pairs and 79 commas give at least 559. If the pairs were made shorter, the test
        // would no longer cover the long list.
        QVERIFY(pairs.join(QLatin1Char(',')).size() > 512);
        const int version = db.dbSaveVoiceConf(-1, pairs.join(QLatin1Char(',')), QStringLiteral("80 событий"), text);
        QVERIFY2(version > 0, qPrintable(text));
        // A list cut on the way to the database would leave fewer than eighty rows, which the
        // success of the save alone would not show.
        QSqlQuery* query = db.dbExec(QStringLiteral("select count(*) from tb_voice_version_events where vc_version_id = ?"),
                                     QVariantList{version});
        QVERIFY(query && query->next());
        QCOMPARE(query->value(0).toInt(), 80);
        // The query returned by dbExec belongs to the caller: it is finished to release the cursor
        // and then deleted, while the database object still exists.
        query->finish();
        delete query;
    }

    // A voice save runs three steps: the voice version, a UI configuration version that refers to
    // it and the position's loading row of setup type 2. The success text only when all three
    // succeeded; otherwise the first error, and the edits keep their marks.
    void voiceSave_data()
    {
        // The refusal is a statement that makes one later step fail inside the database; an empty
        // one stands for the undisturbed save. The second column is the function name that must
        // appear in the error text, which proves that the intended step failed.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("failedStep");
        QTest::newRow("all three steps") << QString() << QString();
        // The check rejects a UI configuration row that has a name, so the second step fails after
        // the voice version has been stored.
        QTest::newRow("UI configuration refused")
            << QStringLiteral("alter table tb_ui_conf add constraint ck_refused check (ui_conf_name is null)")
            << QStringLiteral("dbCreateUIConfVersion");
        // The check rejects only loading rows of type 2. The first two steps pass and the third
        // one fails.
        QTest::newRow("loading row refused")
            << QStringLiteral("alter table tb_terminal_loading add constraint ck_refused check (conf_type <> 2)")
            << QStringLiteral("dbSetTerminalConfVersions");
    }

    void voiceSave()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        QFETCH(QString, refusal);
        QFETCH(QString, failedStep);
        VoiceSite site;
        // The name of the data row goes into the file name, without its blanks. Each row thus gets
        // a fresh database, and a constraint added for one row cannot disturb the next.
        QVERIFY(makeVoiceSite(site, QStringLiteral("voicesave-%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '))));
        TerminalEditor e(site.hostId, site.db.get());
        QVERIFY(e.populateVoiceTable(uint(site.version), QString()));
        // The map is keyed by setup type: 2 is the voice configuration and 1 the UI configuration.
        // The test loads the table directly, so it also has to enter the assigned version that the
        // save starts from.
        e.configVersions.insert(2, site.version);
        const int uiVersion = e.configVersions.value(1);
        // The constraint is added after the site and the editor exist, so that it hits the save
        // and not the preparation.
        if (!refusal.isEmpty())
            QVERIFY2(site.db->dbExecute(refusal), qPrintable(site.db->lastError.text()));

        // An edit is needed first, so that there are changed marks which the save can either
        // remove or keep.
        e.ui->tableVoices->findChild<QPushButton*>(QStringLiteral("clear_7001"))->click();
        QStringList texts;
        // Queued before the click because the click does not return while the result box is open.
        // Exactly one box is expected, for success and for failure.
        driveModals({boxStep(&texts)});
        e.ui->btVoiceVersionSave->click();
        QCOMPARE(texts.size(), 1);
        // The voice version got a new id either way: the first step succeeded.
        const int saved = e.configVersions.value(2);
        QVERIFY(saved > site.version);
        QCOMPARE(TerminalEditorFixture::isqlCount(
                     site.file, QStringLiteral("select count(*) from tb_voice_version where vc_version_id = %1").arg(saved)),
                 1);
        // The events are still listed but none has a file: the sound of 7001 was cleared, and 7002
        // never had one.
        QCOMPARE(TerminalEditorFixture::isqlCount(
                     site.file, QStringLiteral("select count(*) from tb_voice_version_events where vc_version_id = %1 "
                                               "and vc_file_id is not null").arg(saved)),
                 0);
        if (refusal.isEmpty()) {
            QCOMPARE(texts.first(), QStringLiteral("Конфигурация сохранена"));
            QCOMPARE(loadingRows(site, 2, saved), 1);
            // The voice version is stored through a new UI configuration version, so that number
            // has to change as well, and its row has to point to the saved voice version.
            QVERIFY(e.configVersions.value(1) != uiVersion);
            QCOMPARE(TerminalEditorFixture::isqlCount(
                         site.file, QStringLiteral("select count(*) from tb_ui_conf where ui_conf_version = %1 and "
                                                   "vc_version = %2").arg(e.configVersions.value(1)).arg(saved)),
                     1);
            QCOMPARE(e.ui->btVoiceVersionSave->property("changed").toBool(), false);
            QCOMPARE(e.ui->lVoiceConfigName->property("changed").toBool(), false);
        } else {
            // The text has a fixed beginning and then names the step that failed. Looking for the
            // step's name tells the two refusals apart.
            QVERIFY2(texts.first().startsWith(QStringLiteral("Ошибка при сохранении конфигурации!")), qPrintable(texts.first()));
            QVERIFY2(texts.first().contains(failedStep), qPrintable(texts.first()));
            // The marks stay although the first step has already stored a voice version. For the
            // user the save is incomplete and has to be repeated.
            QCOMPARE(e.ui->btVoiceVersionSave->property("changed").toBool(), true);
            QCOMPARE(e.ui->lVoiceConfigName->property("changed").toBool(), true);
        }
    }

    // Save under a new name (the save button's menu): an empty name warns and asks again, a
    // cancel saves nothing; opening another configuration assigns it to the position.
    void voiceSaveAsAndOpen()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        VoiceSite site;
        QVERIFY(makeVoiceSite(site, QStringLiteral("voicesaveas")));
        TerminalEditor e(site.hostId, site.db.get());
        QVERIFY(e.populateVoiceTable(uint(site.version), QString()));
        e.configVersions.insert(2, site.version);
        // Save-as is the single entry in the menu of the save button, so the tests below can
        // simply trigger the first action.
        QMenu* menu = e.ui->btVoiceVersionSave->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        const QString count = QStringLiteral("select count(*) from tb_voice_version");
        // Taken before any dialog, as the base for both results: a cancel must leave this number,
        // and one successful save must raise it by one in spite of the refused empty name.
        const int before = TerminalEditorFixture::isqlCount(site.file, count);

        QStringList texts;
        // The dialog gets a name and is then cancelled, so the unchanged count is due to the
        // cancel and not to an empty name.
        driveModals({nameStep(QStringLiteral("x"), false)});
        menu->actions().first()->trigger();
        QCOMPARE(TerminalEditorFixture::isqlCount(site.file, count), before);

        // Four dialogs follow from one trigger: the empty name, its warning, the name asked for
        // again, and the success box. Both boxes write to the same list, so comparing the list
        // checks their order too.
        driveModals({nameStep(QString()), boxStep(&texts), nameStep(QStringLiteral("Вечерняя")), boxStep(&texts)});
        menu->actions().first()->trigger();
        QCOMPARE(texts, (QStringList{QStringLiteral("Название не может быть пустым!"), QStringLiteral("Конфигурация сохранена")}));
        QCOMPARE(TerminalEditorFixture::isqlCount(site.file, count), before + 1);
        const int evening = e.configVersions.value(2);
        QCOMPARE(TerminalEditorFixture::isqlCount(
                     site.file, QStringLiteral("select count(*) from tb_voice_version where vc_version_id = %1 and "
                                               "vc_version_info = 'Вечерняя'").arg(evening)),
                 1);
        // Saving under a new name also assigns the new version to the position, not just stores
        // it.
        QCOMPARE(loadingRows(site, 2, evening), 1);
        // The first configuration is still there under its old id.
        QCOMPARE(TerminalEditorFixture::isqlCount(
                     site.file, QStringLiteral("select count(*) from tb_voice_version where vc_version_id = %1").arg(site.version)),
                 1);

        // The dialog is recognised by its contents, a list and a button box, instead of by a
        // class. As long as the wanted entry is missing, the step returns false and is tried again
        // at the next poll.
        driveModals({[](QWidget* w) {
            auto* list = w->findChild<QListWidget*>();
            auto* buttons = w->findChild<QDialogButtonBox*>();
            if (!list || !buttons)
                return false;
            const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("Звуки"), Qt::MatchExactly);
            if (found.isEmpty())
                return false;
            list->setCurrentItem(found.first());
            buttons->button(QDialogButtonBox::Ok)->click();
            return true;
        }});
        // Brings back the first configuration. The version number, the shown name, the loading row
        // and the two table rows must all follow.
        e.ui->btVoiceVersionLoad->click();
        QCOMPARE(e.configVersions.value(2), site.version);
        QCOMPARE(e.ui->lVoiceConfigName->text(), QStringLiteral("Звуки"));
        QCOMPARE(loadingRows(site, 2, site.version), 1);
        QCOMPARE(e.ui->tableVoices->rowCount(), 2);
    }

    void generalRoundTrip_data()
    {
        // Each row lists only the controls that differ from the defaults. QVariantMap walks its
        // keys in sorted order, so "cbBusy..." is set before "cbSilent...", and a type box such as
        // "cbDocRadioType" before its "ed..." addresses. Controls that depend on others rely on
        // this order.
        QTest::addColumn<QVariantMap>("values");
        // Nothing is changed, so this row checks that the default values themselves survive
        // writing and reading.
        QTest::newRow("defaults") << QVariantMap{};
        QTest::newRow("times and limits")
            << QVariantMap{{"edAnswerTimeout", 0}, {"edAnswerTimeoutRedial", 40}, {"edBusyPause", 12},
                           {"edMaxCalls", -1}, {"edMaxCallDuration", 10000000}, {"edHandsetStillOnBaseTimeout", 3},
                           {"edMaxCallSilence", 99}, {"edGgsExtraVol", -99}, {"edMissedIndicationTimeout", 0},
                           {"edRejectedIndicationTimeout", 8}, {"edAutoCloseTimeout", 120},
                           {"edRadioDetectAlert", 30}, {"edRadioRxCallEndDelay", 2500},
                           {"edRadioPttStuckTime", 0}, {"edRadioPttStuckReleaseTime", 5}};
        // Check boxes are given as check states, so 2 means checked. Values follow the opposite of
        // the defaults, which makes a key that is lost on the way show up as a difference.
        QTest::newRow("check boxes flipped")
            << QVariantMap{{"cbHandsetUpAssign", 0}, {"cbHandsetUpAutoanswer", 0}, {"cbHandsetPttGlobaHangup", 2},
                           {"cbCircularIntrusion", 2}, {"cbNeedClickAccept", 2}, {"cbNeedClickAcceptRadio", 2},
                           {"cbPttPanel", 2}, {"cbIntrusionAllowed", 0}, {"cbPriorityAllowed", 0},
                           {"cbEavesdroppingAllowed", 0}, {"cbMissedDuplexIndication", 2},
                           {"cbMissedSimplexIndication", 2}, {"cbRejectedIndication", 2},
                           {"cbScreensaverOffGgs", 0}, {"cbDropActiveGGSOnNewGgs", 2},
                           {"cbDropActiveGGSOnNewGgsOut", 2}, {"cbMuteRxOnRadioPtt", 0},
                           {"cbRadioMuxPttTalker", 2}, {"cbBSSSupportPriority", 2}, {"cbVexaRemapAllowed", 0},
                           {"cbIncomingCallMuteAllowed", 0}, {"cbMainVolumeControlEnabled", 0},
                           {"cbEchoCanceller", 2}};
        QTest::newRow("texts, voice detection, best signal")
            << QVariantMap{{"edDefaultAON", "sip:21@10.1.1.21"}, {"edDefaultBearingAddress", "10.0.0.1:5000:3"},
                           {"edAutoReferNoAnswerAddress", "sip:100@gw"}, {"edAutoReferBusyAddress", "sip:200@gw"},
                           {"edVad_ThVoice", 20}, {"edVad_ThSilence", 650}, {"edVad_ThSnr", 255},
                           {"edVad_ThE", -255}, {"edAutoReferNoAnswerTimeout", 0},
                           {"edBSSSessionStartThreshold", 800}, {"edBSSSilenceThreshold", 1300},
                           {"edBSSSessionEndThreshold", 1600}, {"edBSSPttReleaseDelay", 20},
                           {"edBSSVoicedThreshold", 1}, {"edBSSSessionRecalcHyst", 99}, {"edBSSActivityLostHyst", 0},
                           {"edRadioRxPriorityVolume", 6}, {"edRadioRxPriorityVolumeBss", -9}};
        QTest::newRow("long documentation and screensaver on")
            << QVariantMap{{"cbLongDoc", 2}, {"edLongDocTime", 45}, {"cbScreensaver", 2}, {"edScreensaverTo", 7}};
        // The busy boxes are on where the silence boxes are on, and the mute boxes are off.
        // Reading applies both dependencies, as readingRules shows, so another combination could
        // come back changed.
        QTest::newRow("busy and silence")
            << QVariantMap{{"cbMuteGGSOnGgs", 0}, {"cbBusyOnGgs", 2}, {"cbSilentGgsOnGgs", 2},
                           {"cbMuteGGSOnRadioRx", 0}, {"cbBusyOnRadioRx", 2}, {"cbSilentGgsOnRadioRx", 2},
                           {"cbMuteGGSOnRadioPtt", 0}, {"cbBusyOnRadioTx", 0}, {"cbSilentGgsOnRadioPtt", 0}};
        // The GGS mute box is on here because the box for the priority answer can be used only
        // together with it. In key order it is also set first.
        QTest::newRow("priorities") << QVariantMap{{"cbRadioPrioDefault", 3}, {"cbGgsPrioDefault", 2},
                                                   {"cbPrioCallAnswer", 1}, {"cbMuteGGSOnGgs", 2}};
        QTest::newRow("documentation streams")
            << QVariantMap{{"cbDocRadioType", "rtp:"}, {"edDocRadioRTP1", "10.0.0.1:5004"},
                           {"edDocRadioRTP2", "10.0.0.2:5004"}, {"cbDocGgsType", "rtsp:"},
                           {"edDocGgsRTP1", "10.0.0.3:554"}};
    }
    void generalRoundTrip()
    {
        QFETCH(QVariantMap, values);
        auto a = makeEditor();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // A wrong name in a data row fails here with the name as the message, instead of
            // ending in a null pointer.
            QWidget* w = control(*a, it.key());
            QVERIFY2(w, qPrintable(it.key()));
            setValue(w, it.value());
            // Reading the value back catches a number that the spin box clamped or a choice that
            // the combo box does not have. Otherwise the round trip would compare something other
            // than the row says.
            QCOMPARE(valueOf(w), it.value());
        }
        const QString text = a->generalSectionText();

        // One entry per key, in plain code unit order.
        QStringList entries = text.split(QLatin1Char('|'));
        // A key added to or dropped from the section changes this number, so the check has to be
        // adjusted together with the export.
        QCOMPARE(entries.size(), 77);
        QStringList sorted = entries;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(entries, sorted);
        // Gives the position of the first entry with the prefix, or -1. The prefixes include the
        // equals sign so that "GDocR=" does not match "GDocRo=".
        const auto at = [&entries](const char* prefix) {
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).startsWith(QLatin1String(prefix)))
                    return i;
            return -1;
        };
        // Order by code unit compares the equals sign like any other character. It is lower than
        // the letter "o", so "GDocR=" comes before "GDocRo=", and higher than the digit "2", so
        // "TT2=" comes before "TT=". Sorting the bare keys would swap the second pair.
        QVERIFY(at("GDocR=") < at("GDocRo="));
        QVERIFY(at("TT2=") < at("TT="));
        QVERIFY(entries.contains(QStringLiteral("HID=7")));

        auto b = makeEditor();
        b->loadGeneralSection(wrap(QStringLiteral("general"), text));
        // The snapshots are taken after the text was made, because writing can change the widgets:
        // a stream without an address falls back to a line, as documentationChannels shows.
        const QVariantMap before = snapshot(*a);
        const QVariantMap after = snapshot(*b);
        // Walks the values of the first editor and prints the control with its old and new value
        // on a difference, since the bare map comparison would not say which control is wrong.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2 -> %3")
                                    .arg(it.key(), it.value().toString(), after.value(it.key()).toString())));
        // The second editor also writes the same text, so repeated saving does not let the section
        // drift.
        QCOMPARE(b->generalSectionText(), text);
    }

    // The terminal GUI takes its values from the editor's export with its own readers.
    void terminalGuiReadsExport()
    {
        auto e = makeEditor(12);
        // Fills the editor first. The changes below have to come after it, or the load would
        // replace them.
        QVERIFY(e->loadConfiguration(-1));
        e->ui->edAnswerTimeout->setValue(40);
        e->ui->edAnswerTimeoutRedial->setValue(25);
        e->ui->edMaxCalls->setValue(3);
        e->ui->cbIntrusionAllowed->setChecked(false);
        e->ui->cbCircularIntrusion->setChecked(true);
        e->ui->cbLongDoc->setChecked(true);
        e->ui->edLongDocTime->setValue(45);
        e->ui->cbScreensaver->setChecked(true);
        e->ui->edScreensaverTo->setValue(3);
        // The blanks around the identity are there on purpose: the terminal's reader must get it
        // without them.
        e->ui->edDefaultAON->setText(QStringLiteral("  sip:21@10.1.1.21 "));
        e->ui->edVad_ThE->setValue(-40);
        e->ui->cbRadioPrioDefault->setCurrentIndex(4);
        e->ui->cbGgsPrioDefault->setCurrentIndex(1);
        // The description contains the character that separates entries of the general section. It
        // has to arrive whole on the other side, together with its surrounding blanks inside the
        // text.
        e->ui->edDescription->setPlainText(QStringLiteral("Позиция | 1"));
        e->ui->edDescription2->setPlainText(QStringLiteral(" Пульт РЦ "));
        e->ui->cbDocRadioType->setCurrentIndex(3);
        e->ui->edDocRadioRTP1->setText(QStringLiteral("10.0.0.9:554"));
        e->ui->spinBox_11->setValue(3);

        // From here on the editor is not used any more: the values come from the exported text
        // through the terminal's own classes.
        PanelConfigFile file(e->exportFormText());
        QCOMPARE(file.variant(), PanelConfigFile::Form);
        QString text;
        QCOMPARE(file.section(QStringLiteral("general"), text), PanelConfigFile::Lookup::Ok);
        GeneralSettings s;
        s.load(text);
        QCOMPARE(s.HID, 12);
        // The editor shows seconds and the terminal works in milliseconds, so 40 becomes 40000 and
        // the redial value 25 becomes 25000.
        QCOMPARE(s.AnswerTimeout, 40000);
        QCOMPARE(s.ATOR, 25000);
        QCOMPARE(s.MaxCalls, 3);
        QCOMPARE(s.IntrusionAllowed, false);
        QCOMPARE(s.CircularIntrusion, true);
        // These two are entered in minutes: 45 minutes are 2700000 ms and 3 minutes are 180000 ms.
        QCOMPARE(s.LongDoc, 45 * 60000);
        QCOMPARE(s.SSVR, 3 * 60000);
        QCOMPARE(s.DefaultAON, QStringLiteral("sip:21@10.1.1.21"));
        QCOMPARE(int(s.VADE), -40);
        QCOMPARE(s.RadioDefPrio, 4);
        QCOMPARE(s.GgsPrio, 1);
        QCOMPARE(s.TT, QStringLiteral("Позиция | 1"));
        QCOMPARE(s.TT2, QStringLiteral("Пульт РЦ"));
        QCOMPARE(s.GDocR, QStringLiteral("rtsp:10.0.0.9:554;u=3"));
        // Not set in this test, so this and the two values below are defaults as they arrive in
        // the terminal.
        QCOMPARE(s.GDocO, QStringLiteral("Line_interface_#2"));
        QCOMPARE(s.BSS_SST, 700);
        QCOMPARE(s.EC, quint8(0));
    }

    void readingRules_data()
    {
        // Each row gives the text of a general section, one control, and the value it must have
        // after reading. The rows with an empty section fix the defaults that apply when a key is
        // missing.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("empty: answer time-out") << "" << "edAnswerTimeout" << QVariant(15);
        QTest::newRow("empty: redial follows") << "" << "edAnswerTimeoutRedial" << QVariant(15);
        QTest::newRow("empty: max calls") << "" << "edMaxCalls" << QVariant(-1);
        QTest::newRow("empty: missed indication") << "" << "edMissedIndicationTimeout" << QVariant(15);
        QTest::newRow("empty: VAD silence") << "" << "edVad_ThSilence" << QVariant(700);
        QTest::newRow("empty: radio priority") << "" << "cbRadioPrioDefault" << QVariant(15);
        QTest::newRow("empty: busy on GGS") << "" << "cbBusyOnGgs" << QVariant(2);
        QTest::newRow("empty: radio documentation") << "" << "cbDocRadioType" << QVariant(1);
        QTest::newRow("empty: room documentation") << "" << "cbDocRoomType" << QVariant(2);
        // Without a key of its own the redial time takes the answer time-out that was read, here
        // 40, and not the default 15.
        QTest::newRow("ATOR follows AnswerTimeout") << "AnswerTimeout=40" << "edAnswerTimeoutRedial" << QVariant(40);
        QTest::newRow("not a number") << "AnswerTimeout=abc" << "edAnswerTimeout" << QVariant(15);
        QTest::newRow("negative unsigned") << "VADV=-20" << "edVad_ThVoice" << QVariant(10);
        // A number outside the range of the control ends at its limit, here 500 at 99, whereas
        // text that is no number gives the default.
        QTest::newRow("clamped") << "GGSEV=500" << "edGgsExtraVol" << QVariant(99);
        QTest::newRow("long doc 0") << "LongDoc=0" << "cbLongDoc" << QVariant(0);
        // The value 0 switches long documentation off, but the time field shows 30 and not 0, so
        // that a usable time is there when the box is checked again.
        QTest::newRow("long doc 0 time") << "LongDoc=0" << "edLongDocTime" << QVariant(30);
        QTest::newRow("long doc 45") << "LongDoc=45" << "cbLongDoc" << QVariant(2);
        QTest::newRow("long doc 45 time") << "LongDoc=45" << "edLongDocTime" << QVariant(45);
        QTest::newRow("screensaver missing") << "" << "edScreensaverTo" << QVariant(10);
        // The two keys contradict each other. Muting wins and the busy box is checked, although
        // the section says 0.
        QTest::newRow("mute forces busy") << "MuteGGSOnGgs=2|BusyOnGgs=0" << "cbBusyOnGgs" << QVariant(2);
        // The opposite direction: silence is dropped because its busy box is off.
        QTest::newRow("silence needs busy") << "BusyOnGgs=0|SGOG=2" << "cbSilentGgsOnGgs" << QVariant(0);
        QTest::newRow("radio priority unknown") << "RadioDefPrio=99" << "cbRadioPrioDefault" << QVariant(15);
        QTest::newRow("GGS priority unknown") << "GgsPrio=7" << "cbGgsPrioDefault" << QVariant(0);
        // The blank belongs to the key here, so "AnswerTimeout " is not recognised and the default
        // 15 stays. Blanks around the whole entry, as in the next row, do no harm.
        QTest::newRow("blanks around =") << "AnswerTimeout = 40" << "edAnswerTimeout" << QVariant(15);
        QTest::newRow("blanks collapsed") << "  MaxCalls=4  " << "edMaxCalls" << QVariant(4);
        // Entries are split at the bar before the values are looked at. The value ends at "a", "b"
        // becomes an entry of its own without a meaning, and "MaxCalls=5" is a normal entry again.
        QTest::newRow("value cut at |") << "DefBA=a|b|MaxCalls=5" << "edDefaultBearingAddress" << QVariant("a");
        QTest::newRow("later entry wins") << "MaxCalls=2|MaxCalls=6" << "edMaxCalls" << QVariant(6);
        QTest::newRow("partly checked accepted") << "NAC=1" << "cbNeedClickAccept" << QVariant(1);
        QTest::newRow("rtp with one address") << "GDocR=rtp:10.0.0.1:5004" << "edDocRadioRTP1" << QVariant("10.0.0.1:5004");
        QTest::newRow("rtp clears reserve") << "GDocR=rtp:10.0.0.1:5004" << "edDocRadioRTP2" << QVariant("");
        // A stream written without a scheme is taken as RTP, and the whole text is its address. An
        // unknown scheme is also read as RTP, but there the scheme is cut off.
        QTest::newRow("no colon is rtp") << "GDocO=10.0.0.1" << "cbDocGgsType" << QVariant("rtp:");
        QTest::newRow("no colon address") << "GDocO=10.0.0.1" << "edDocGgsRTP1" << QVariant("10.0.0.1");
        QTest::newRow("unknown scheme is rtp") << "GDocO=srtp:1.2.3.4:5" << "edDocGgsRTP1" << QVariant("1.2.3.4:5");
        QTest::newRow("unknown device: radio line 1") << "GDocR=-77" << "cbDocRadioType" << QVariant(1);
        QTest::newRow("unknown device: GGS line 2") << "GDocO=-77" << "cbDocGgsType" << QVariant(2);
        QTest::newRow("GDocRoL unknown") << "GDocRoL=55" << "cbDocRoomVexa" << QVariant(-1);
    }
    void readingRules()
    {
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        auto e = makeEditor();
        e->loadGeneralSection(wrap(QStringLiteral("general"), section));
        QWidget* w = control(*e, name);
        QVERIFY(w);
        // Compared as text because the expected column mixes numbers and strings, while valueOf
        // gives the type that fits the widget.
        QCOMPARE(valueOf(w).toString(), expected.toString());
    }

    void readingRulesOnEditor()
    {
        auto e = makeEditor();
        // The section is read from its last opening mark; "TT", "TT2" and "HID" change nothing.
        e->ui->edDescription->setPlainText(QStringLiteral("kept"));
        // Two general sections in one form: the value 3 from the first must not show, and the 8
        // from the second must.
        e->loadGeneralSection(wrap(QStringLiteral("general"), QStringLiteral("MaxCalls=3"))
                              + wrap(QStringLiteral("general"), QStringLiteral("MaxCalls=8|TT=eA==|HID=99")));
        QCOMPARE(e->ui->edMaxCalls->value(), 8);
        QCOMPARE(e->ui->edDescription->toPlainText(), QStringLiteral("kept"));
        e->loadGeneralSection(wrap(QStringLiteral("general"), QStringLiteral("MaxCalls=-1|AnswerTimeout=0")));
        // The limits of these spin boxes are shown as words: -1 as unlimited calls and 0 as an
        // endless time-out.
        QCOMPARE(e->ui->edMaxCalls->text(), QStringLiteral("Без ограничений"));
        QCOMPARE(e->ui->edAnswerTimeout->text(), QStringLiteral("Бесконечно"));
        // Silence boxes follow their busy box; the priority answer follows the GGS blocking.
        e->loadGeneralSection(wrap(QStringLiteral("general"), QStringLiteral("BusyOnGgs=0|MuteGGSOnGgs=0")));
        QVERIFY(!e->ui->cbSilentGgsOnGgs->isEnabled());
        QVERIFY(!e->ui->cbPrioCallAnswer->isEnabled());
        // The busy key is missing here, so the busy box takes its default, which is on, and that
        // enables the silence box.
        e->loadGeneralSection(wrap(QStringLiteral("general"), QStringLiteral("MuteGGSOnGgs=2")));
        QVERIFY(e->ui->cbSilentGgsOnGgs->isEnabled());
        QVERIFY(e->ui->cbPrioCallAnswer->isEnabled());
        // "OValue" keeps the selection made by the load, which the editor can later compare with
        // the current one. The section did not name a priority, so the default 15 counts as the
        // original value.
        QCOMPARE(e->ui->cbRadioPrioDefault->property("OValue").toInt(), 15);

        // Without "DefaultAON" the first SIP connection's address gives the identity.
        auto* row = new QTreeWidgetItem(e->ui->treeSips);
        // Column 2 of the connection list holds the address. The item was created with the tree as
        // its parent, so the tree deletes it.
        row->setText(2, QStringLiteral("10.1.1.21"));
        e->loadGeneralSection(QByteArray());
        QCOMPARE(e->ui->edDefaultAON->text(), QStringLiteral("sip:21@10.1.1.21"));
        // An entry that is present but empty is a choice of the user. It gives an empty identity
        // and not the one derived from the connection.
        e->loadGeneralSection(wrap(QStringLiteral("general"), QStringLiteral("DefaultAON=")));
        QCOMPARE(e->ui->edDefaultAON->text(), QString());
    }

    // Documentation channels: RTSP parameters, devices, the fallback of a stream without address.
    void documentationChannels()
    {
        auto a = makeEditor();
        // The device has to be known before the load in the next line, which fills the
        // documentation choosers.
        addRecordingDevice(*a, 31);
        a->loadGeneralSection(QByteArray());
        QCOMPARE(a->ui->cbDocRadioType->count(), 5);
        // A device is offered with its id negated, so that it cannot be confused with the positive
        // numbers of the lines.
        QCOMPARE(a->ui->cbDocRadioType->itemData(4).toInt(), -31);
        QCOMPARE(a->deviceDisplayNames.value(31), QStringLiteral("line_interface"));

        // RTSP main address with track 3, a path and both interleaved keys; a reserve address without.
        a->ui->cbDocRadioType->setCurrentIndex(3);
        // The blanks must be gone from the exported address, and likewise the one in the track
        // path below: "track 1" is written as "track1".
        a->ui->edDocRadioRTP1->setText(QStringLiteral(" 10.0.0.5 : 554 "));
        a->ui->spinBox_11->setValue(3);
        a->ui->lineEdit_3->setText(QStringLiteral("track 1"));
        const QList<QComboBox*> protocols = a->ui->pDocRadioRTP1_RTSP->findChildren<QComboBox*>();
        // The protocol box has no name used here and is found by type, which is only reliable
        // while the panel has exactly one combo box.
        QCOMPARE(protocols.size(), 1);
        protocols.first()->setCurrentIndex(1);
        a->ui->pDocRadioRTP1_RTSP->findChild<QCheckBox*>()->setChecked(true);
        a->ui->edDocRadioRTP2->setText(QStringLiteral("10.0.0.6:554"));
        // A device is written as minus its id.
        a->ui->cbDocGgsType->setCurrentIndex(4);
        // A stream without main address keeps its reserve one as the address; without any address
        // it falls back to the default line.
        a->ui->cbDocRoomType->setCurrentIndex(2);
        a->ui->edDocRoomRTP2->setText(QStringLiteral("10.0.0.7:5004"));
        // Asking for the text is enough to apply the rules to the widgets, so the selected type is
        // checked right after it.
        QVERIFY(a->generalSectionText().contains(QLatin1String("|GDocRo=rtp:10.0.0.7:5004|")));
        QCOMPARE(a->ui->cbDocRoomType->currentIndex(), 2);
        // Now the stream has neither address, which makes the next export fall back to the line.
        a->ui->edDocRoomRTP2->clear();

        const QString text = a->generalSectionText();
        // The parts of an address are joined by semicolons and the two addresses by a comma. The
        // parameters follow the address they belong to; the reserve address has none and stands
        // alone.
        QVERIFY(text.contains(QLatin1String(
            "|GDocR=rtsp:10.0.0.5:554;u=3;path=track1;interleaved_ver=2;interleaved_rtcp=1,10.0.0.6:554|")));
        QVERIFY(text.contains(QLatin1String("|GDocO=-31|")));
        QVERIFY(text.contains(QLatin1String("|GDocRo=2|")));
        // The fallback also moves the chooser, from the RTP choice at index 2 to the line at index
        // 1, which is the one written as 2.
        QCOMPARE(a->ui->cbDocRoomType->currentIndex(), 1);

        // RTP keeps the parameters in the widgets but does not store them.
        a->ui->cbDocRadioType->setCurrentIndex(2);
        // The same addresses without parameters. The widgets still hold them, so switching back to
        // RTSP does not lose what was entered.
        QVERIFY(a->generalSectionText().contains(QLatin1String("|GDocR=rtp:10.0.0.5:554,10.0.0.6:554|")));
        a->ui->cbDocRadioType->setCurrentIndex(3);

        auto b = makeEditor();
        addRecordingDevice(*b, 31);
        // A value that differs from the reset one, so that the check below can see the load
        // clearing it.
        b->ui->spinBox_22->setValue(17);
        b->loadGeneralSection(wrap(QStringLiteral("general"), text));
        QCOMPARE(b->ui->cbDocRadioType->currentIndex(), 3);
        QCOMPARE(b->ui->edDocRadioRTP1->text(), QStringLiteral("10.0.0.5:554"));
        QCOMPARE(b->ui->spinBox_11->value(), 3);
        QCOMPARE(b->ui->lineEdit_3->text(), QStringLiteral("track1"));
        QCOMPARE(b->ui->pDocRadioRTP1_RTSP->findChild<QComboBox*>()->currentData().toInt(), 2);
        QVERIFY(b->ui->pDocRadioRTP1_RTSP->findChild<QCheckBox*>()->isChecked());
        QCOMPARE(b->ui->edDocRadioRTP2->text(), QStringLiteral("10.0.0.6:554"));
        QCOMPARE(b->ui->spinBox_22->value(), -1); // a reserve address without parameters resets them
        QCOMPARE(b->ui->cbDocGgsType->currentData().toInt(), -31);
        // Covers what the single checks leave out: the second editor writes exactly the text it
        // has read.
        QCOMPARE(b->generalSectionText(), text);
        // The editor is not shown in these tests, so isVisible would be false for every widget.
        // isHidden tells whether the widget itself was hidden and works without a shown window.
        QVERIFY(!b->ui->pDocRadioRTP1_RTSP->isHidden());

        // 0 and 5 keep the selection but clear the addresses.
        b->loadGeneralSection(wrap(QStringLiteral("general"), QStringLiteral("GDocR=5")));
        QCOMPARE(b->ui->cbDocRadioType->currentIndex(), 3);
        QCOMPARE(b->ui->edDocRadioRTP1->text(), QString());
        // The room's address panel stays hidden while no talking device is chosen.
        b->loadGeneralSection(wrap(QStringLiteral("general"), QStringLiteral("GDocRo=rtp:1.2.3.4:5")));
        QCOMPARE(b->ui->cbDocRoomType->currentIndex(), 2);
        QVERIFY(b->ui->pDocRoomRTP->isHidden());
    }

    void typedSeparatorsRefused_data()
    {
        // Each row gives the field, the keys that are typed and the text that must remain.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("general value |") << "edDefaultBearingAddress" << "a|b" << "ab";
        // The first two characters of the closing mark are still allowed; the ">" that would
        // complete it is refused. The form keeps its sections in an XML comment, which this mark
        // would end too early.
        QTest::newRow("general value -->") << "edAutoReferBusyAddress" << "x-->" << "x--";
        // An equals sign is allowed in a general value, but not in a track path two rows below,
        // since the parameters of an address are themselves written as "key=value" joined with
        // semicolons.
        QTest::newRow("general value may hold =") << "edDefaultAON" << "sip:1@h;x=y" << "sip:1@h;x=y";
        QTest::newRow("address ,") << "edDocRadioRTP1" << "1.2.3.4:5,6" << "1.2.3.4:56";
        QTest::newRow("track path ;=") << "lineEdit_3" << "a;b=c" << "abc";
    }
    void typedSeparatorsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto e = makeEditor();
        auto* edit = e->findChild<QLineEdit*>(name);
        QVERIFY(edit);
        // Characters are typed one by one, as a user would do it. A refused one is dropped and the
        // following ones still arrive, so "a|b" ends as "ab".
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    void toolbarFunctionTree()
    {
        // The two settings are global and are read while the editor is built. They are set before
        // makeEditor and cleared directly after it, so that later editors, also in other tests,
        // get the ordinary set of functions.
        featureSettings.insert(QStringLiteral("ShowRoleFeatures"), true);
        featureSettings.insert(QStringLiteral("ShowOperatorFeatures"), true);
        auto e = makeEditor();
        featureSettings.clear();
        QTreeWidget* tree = e->ui->treeToolbarFunctions;
        QCOMPARE(tree->topLevelItemCount(), 38);
        int count = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++count;
        // 38 top-level items and the 10 children of "btTools" make 48, so no other function has
        // children.
        QCOMPARE(count, 48);
        QTreeWidgetItem* tools = functionItem(*e, QStringLiteral("btTools"));
        QCOMPARE(tools->childCount(), 10);
        QCOMPARE(tools->data(0, Qt::UserRole + 2).toInt(), 30);
        QCOMPARE(functionItem(*e, QStringLiteral("btConfRoom"))->data(0, Qt::UserRole + 2).toInt(), 31);
        QCOMPARE(functionItem(*e, QStringLiteral("btIndirect"))->data(0, Qt::UserRole + 2).toInt(), 0);
        // Selectable and nothing else: the item cannot be checked or unchecked, so its state is
        // fixed.
        QCOMPARE(functionItem(*e, QStringLiteral("btVexas"))->flags(), Qt::ItemIsSelectable);
        // Top-level items sorted by description.
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Аварийное меню"));

        auto plain = makeEditor();
        // Without the settings the functions are not merely unchecked but absent from the tree,
        // and so from the text that is written.
        QVERIFY(!functionItem(*plain, QStringLiteral("btLogin")));
        QVERIFY(!functionItem(*plain, QStringLiteral("btSelectRole")));
        QVERIFY(!plain->toolbarFunctionsText().contains(QLatin1String("btLogin")));
        QVERIFY(plain->toolbarFunctionsText().contains(QLatin1String("btConfigUpdate=0|")));
        QVERIFY(plain->toolbarFunctionsText().contains(QLatin1String("btHold=2|")));
    }

    void toolbarLoad_data()
    {
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("mainOut");
        QTest::addColumn<QString>("secondaryOut");
        QTest::addColumn<QStringList>("inRepo");
        QTest::addColumn<QStringList>("nowhere");
        // What an empty section stands for: eight functions on each toolbar. The rows below with
        // an empty toolbar text expect these lists.
        const QString defMain = "btHold,btIntrusion,btEavesdrop,btExtraVol,btGlobalHandset,btGlobalHeadset,btConf,btRefer";
        const QString defSec = "btAutoRedial,btIntercept,btRetrans,btRadioToTel,btShortDoc,btAcoustics,btTools,btLockTerminal";
        QTest::newRow("new position") << "" << "" << "" << defMain << defSec
                                      << QStringList{"btSplit", "btTransfer"}
                                      << QStringList{"btConfigUpdate", "btVexas", "btIndirect"};
        // Seven commas are eight empty slots. That is a toolbar which was emptied on purpose, and
        // it must not be replaced by the default as an empty text is.
        QTest::newRow("seven commas") << "" << ",,,,,,," << "" << ",,,,,,," << defSec
                                      << QStringList{"btHold", "btConf"} << QStringList{};
        // A function counts as on only with the state 2. With 1 it gets no tile, and its slot in
        // the default toolbar stays empty instead of the others moving up.
        QTest::newRow("state 1 is off") << "btHold=1|btConf=2" << "" << "" << ",btIntrusion,btEavesdrop,btExtraVol,btGlobalHandset,btGlobalHeadset,btConf,btRefer"
                                        << defSec << QStringList{} << QStringList{"btHold"};
        // A list that is shorter than eight slots is filled up. "btHold" keeps its slot 2, and
        // five empty slots follow.
        QTest::newRow("slot given late") << "" << ",,,,,,," << ",,btHold" << ",,,,,,," << ",,btHold,,,,,"
                                         << QStringList{"btConf"} << QStringList{};
        // The slots are numbered 0 to 7, so the ninth entry has no place on the toolbar. The
        // function is not lost but stays in the repository.
        QTest::newRow("slot 8 stays in repository")
            << "" << "btHold,,,,,,,,btSplit" << ",,,,,,," << "btHold,,,,,,," << ",,,,,,,"
            << QStringList{"btSplit"} << QStringList{};
        // The first three names are dropped and leave their slots empty, so "btHold" stays in slot
        // 3. Being switched on does not give a fixed function a tile either.
        QTest::newRow("fixed functions never placed")
            << "btConfigUpdate=2" << "btVexas,btIndirect,btConfigUpdate,btHold" << ",,,,,,," << ",,,btHold,,,," << ",,,,,,,"
            << QStringList{"btConf"} << QStringList{"btVexas", "btIndirect", "btConfigUpdate"};
    }
    void toolbarLoad()
    {
        QFETCH(QString, states);
        QFETCH(QString, main);
        QFETCH(QString, secondary);
        QFETCH(QString, mainOut);
        QFETCH(QString, secondaryOut);
        QFETCH(QStringList, inRepo);
        QFETCH(QStringList, nowhere);
        auto e = makeEditor();
        // A second load replaces the tiles of the first.
        loadToolbarSections(*e, QString(), QStringLiteral("btSplit,btTransfer"), QString());
        loadToolbarSections(*e, states, main, secondary);
        // The text lists all eight slots, so it checks positions and gaps as well as the set of
        // functions.
        QCOMPARE(e->mainToolbarEditor->toString(), mainOut);
        QCOMPARE(e->secondaryToolbarEditor->toString(), secondaryOut);
        const QStringList repo = repoTiles(*e);
        for (const QString& name : inRepo)
            QVERIFY2(repo.contains(name), qPrintable(name));
        for (const QString& name : nowhere) {
            QVERIFY2(!repo.contains(name), qPrintable(name));
            QVERIFY(!e->mainToolbarEditor->toString().split(',').contains(name));
        }
        // Every offered top-level function has exactly one tile.
        for (int i = 0; i < e->ui->treeToolbarFunctions->topLevelItemCount(); ++i) {
            // Adds up the places where a tile can be. A checked function that is not fixed must
            // give 1 and the others 0, which shows both lost and doubled tiles for each top-level
            // function in the data row.
            QTreeWidgetItem* item = e->ui->treeToolbarFunctions->topLevelItem(i);
            const QString name = item->data(0, Qt::UserRole).toString();
            const int tiles = repo.count(name) + e->mainToolbarEditor->toString().split(',').count(name)
                + e->secondaryToolbarEditor->toString().split(',').count(name);
            const bool fixed = e->mainToolbarOnlyFunctions.contains(name);
            QCOMPARE(tiles, item->checkState(0) == Qt::Checked && !fixed ? 1 : 0);
        }
    }

    void toolbarEditing()
    {
        auto e = makeEditor();
        // Both other sections are empty, so the main toolbar has its default functions, while the
        // secondary one holds a single function and seven free slots.
        loadToolbarSections(*e, QString(), QString(), QStringLiteral("btConf"));
        QCOMPARE(e->secondaryToolbarEditor->toString(), QStringLiteral("btConf,,,,,,,"));
        // Makes the present state the saved one. The comparison that follows must then find no
        // change.
        e->savedFormText = e->exportFormText();
        e->checkTOOLBARChanges();
        QCOMPARE(e->ui->btSaveToolbarSettings->property("changed").toBool(), false);

        // Unchecking removes the tile wherever it sits; checking again puts it into the repository.
        functionItem(*e, QStringLiteral("btConf"))->setCheckState(0, Qt::Unchecked);
        QCOMPARE(e->secondaryToolbarEditor->toString(), QStringLiteral(",,,,,,,"));
        QVERIFY(!repoTiles(*e).contains(QStringLiteral("btConf")));
        // Changes are not compared at once but after a short delay, for which this timer runs. The
        // mark is therefore waited for in the next line.
        QVERIFY(e->toolbarChangeTimer->isActive());
        QTRY_COMPARE(e->ui->btSaveToolbarSettings->property("changed").toBool(), true);
        functionItem(*e, QStringLiteral("btConf"))->setCheckState(0, Qt::Checked);
        QVERIFY(repoTiles(*e).contains(QStringLiteral("btConf")));
        // The fixed functions never get a tile.
        for (const char* fixed : {"btIndirect", "btConfigUpdate"}) {
            // Both directions are tried, because it is the change to checked that puts an ordinary
            // function into the repository.
            functionItem(*e, QLatin1String(fixed))->setCheckState(0, Qt::Unchecked);
            functionItem(*e, QLatin1String(fixed))->setCheckState(0, Qt::Checked);
            QVERIFY(!repoTiles(*e).contains(QLatin1String(fixed)));
        }
        // The export writes the state pairs and the slots; a new editor reads the same toolbars.
        functionItem(*e, QStringLiteral("btSplit"))->setCheckState(0, Qt::Unchecked);
        // The tile is taken off the main toolbar before it is added to the other one, so that the
        // function still has a single tile. Slot 7 is the last of the secondary toolbar, hence the
        // seven commas in the expected text.
        QVERIFY(e->mainToolbarEditor->removeButton(QStringLiteral("btHold")));
        QVERIFY(e->secondaryToolbarEditor->addButton(7, QStringLiteral("btHold"), QStringLiteral("УДЕРЖ")));
        const QByteArray exported = e->exportFormText();
        auto f = makeEditor();
        f->currentForm = exported;
        f->loadToolbars();
        QCOMPARE(f->mainToolbarEditor->toString(), e->mainToolbarEditor->toString());
        QCOMPARE(f->secondaryToolbarEditor->toString(), QStringLiteral(",,,,,,,btHold"));
        QCOMPARE(functionItem(*f, QStringLiteral("btSplit"))->checkState(0), Qt::Unchecked);
        // The state pairs have to match as well, since a function that is switched off appears in
        // neither toolbar text.
        QCOMPARE(f->toolbarFunctionsText(), e->toolbarFunctionsText());
    }

    void conferenceGroups()
    {
        auto e = makeEditor();
        QTableWidget* groups = e->ui->tableConfGroups;
        QTableWidget* sources = e->ui->tableConfSrc;
        // An empty list offers nothing to delete and no group that could take a source, so these
        // buttons are off and the source fields are hidden.
        QCOMPARE(groups->rowCount(), 0);
        QVERIFY(!e->ui->btConfGDel->isEnabled());
        QVERIFY(!e->ui->btConfSrcAdd->isEnabled());
        QVERIFY(e->ui->pConfSourceEdit->isHidden());

        e->ui->btConfGAddTel->click();
        e->ui->btConfGAddRadio->click();
        QCOMPARE(groups->rowCount(), 2);
        QCOMPARE(groups->item(0, 0)->text(), QStringLiteral("Новая группа"));
        // The type of the group is kept in the user data: 0 for telephone and 1 for radio. Adding
        // also selects the new group, so the radio group is current afterwards and decides the
        // column titles of the source table.
        QCOMPARE(groups->item(0, 0)->data(Qt::UserRole).toInt(), 0);
        QCOMPARE(groups->item(1, 0)->data(Qt::UserRole).toInt(), 1);
        QCOMPARE(groups->currentRow(), 1);
        QCOMPARE(sources->horizontalHeaderItem(1)->text(), QStringLiteral("ПРМ"));
        QCOMPARE(e->ui->btSaveConferenceSettings->property("changed").toBool(), true);

        // A radio source: a channel choice stores the id, a typed address resets the channel box.
        for (QComboBox* box : {e->ui->cbConfSourceChanRx, e->ui->cbConfSourceChanTx}) {
            // Without a configured position the channel choosers have no useful entries. The test
            // gives them one empty entry with the data 0 and one channel with the id 5.
            box->clear();
            box->addItem(QString(), 0);
            box->addItem(QStringLiteral("РСТ 1"), 5);
        }
        e->ui->btConfSrcAdd->click();
        QCOMPARE(sources->rowCount(), 1);
        QCOMPARE(sources->currentRow(), 0);
        QCOMPARE(sources->item(0, 0)->text(), QStringLiteral("Радио"));
        QCOMPARE(sources->item(0, 0)->data(Qt::UserRole + 1).toInt(), 1);
        QVERIFY(!e->ui->pConfSourceEdit->isHidden());
        QVERIFY(!e->ui->gbConfSourceEditRadio->isHidden());
        // Some text to be cleared: address and channel exclude each other, so choosing the channel
        // has to empty the field.
        e->ui->edConfSourceAddrRx->setText(QStringLiteral("stale"));
        e->ui->cbConfSourceChanRx->setCurrentIndex(1);
        // The stored value is the channel id as text and not the displayed name. An address typed
        // by hand is kept in the same place, as the next column shows.
        QCOMPARE(sources->item(0, 1)->data(Qt::UserRole + 2).toString(), QStringLiteral("5"));
        QCOMPARE(e->ui->edConfSourceAddrRx->text(), QString());
        QTest::keyClicks(e->ui->edConfSourceAddrTx, QStringLiteral("10.0.0.1|,"));
        QCOMPARE(e->ui->edConfSourceAddrTx->text(), QStringLiteral("10.0.0.1"));
        QCOMPARE(sources->item(0, 2)->data(Qt::UserRole + 2).toString(), QStringLiteral("10.0.0.1"));
        // Bar and comma separate fields and sources in the stored section, so they disappear from
        // the name even when the text is set from code and not typed.
        e->ui->edConfSourceName->setPlainText(QStringLiteral("РСТ|Север,1"));
        QCOMPARE(e->ui->edConfSourceName->toPlainText(), QStringLiteral("РСТСевер1"));
        e->ui->cbConfSourceIsTetra->setChecked(true);
        // The first three fields are skipped and the comparison starts at the name. The channel 5,
        // the typed address and the 1 of the Tetra box follow in this order.
        QCOMPARE(e->conferenceConfig->serialiseSources().section(QLatin1Char('|'), 3),
                 QStringLiteral("РСТСевер1|5|10.0.0.1|1||0|0|0|0"));

        // A telephone source in the first group.
        groups->setCurrentCell(0, 0);
        QCOMPARE(sources->horizontalHeaderItem(1)->text(), QStringLiteral("Адрес"));
        e->ui->btConfSrcAdd->click();
        e->ui->btConfSrcAdd->click();
        QCOMPARE(sources->rowCount(), 2);
        QCOMPARE(sources->item(1, 0)->text(), QStringLiteral("Тел"));
        // The source added last is the current one, so the address and the half-duplex mark go to
        // the second source. The loaded sources at the end confirm that the first one did not get
        // them.
        QTest::keyClicks(e->ui->edConfSourceCalled, QStringLiteral("sip:100@gw"));
        e->ui->cbConfSourceHalfduplex->setChecked(true);

        // Moves: the first row cannot go up; a group move changes the stored order.
        groups->setCurrentCell(0, 0);
        e->ui->btConfGUp->click();
        QCOMPARE(groups->item(0, 0)->data(Qt::UserRole).toInt(), 0);
        // The selection moves with the group, so pressing the button again would move the same
        // group further.
        e->ui->btConfGDn->click();
        QCOMPARE(groups->item(0, 0)->data(Qt::UserRole).toInt(), 1);
        QCOMPARE(groups->currentRow(), 1);
        QVERIFY(e->conferenceConfig->serialiseGroups().startsWith(QLatin1String("1|1|")));

        // The conference GUI's loader reads the exported sections to the same groups and sources.
        PanelConfigFile file(e->exportFormText());
        // The sections are taken from the full export and not from the editor's objects, so the
        // path that the conference GUI uses is covered as well.
        QString confg;
        QString confs;
        QCOMPARE(file.section(QStringLiteral("confg"), confg), PanelConfigFile::Lookup::Ok);
        QCOMPARE(file.section(QStringLiteral("confs"), confs), PanelConfigFile::Lookup::Ok);
        ConferenceSourceConfig loaded;
        loaded.loadGroups(confg);
        loaded.loadSources(confs);
        QCOMPARE(loaded.groups.size(), 2);
        QCOMPARE(loaded.groups.at(0)->type, 1);
        QCOMPARE(loaded.groups.at(1)->name, QStringLiteral("Новая группа"));
        // After the move the radio group is first, with its one source; the telephone group with
        // two sources follows. Sources have to move together with their group.
        QCOMPARE(loaded.groups.at(0)->sources.size(), 1);
        QCOMPARE(loaded.groups.at(0)->sources.at(0)->name, QStringLiteral("РСТСевер1"));
        QCOMPARE(loaded.groups.at(0)->sources.at(0)->isTetra, true);
        QCOMPARE(loaded.groups.at(1)->sources.size(), 2);
        QCOMPARE(loaded.groups.at(1)->sources.at(1)->calledOrRx, QStringLiteral("sip:100@gw"));
        QCOMPARE(loaded.groups.at(1)->sources.at(1)->halfduplex, true);
        QCOMPARE(loaded.groups.at(1)->sources.at(0)->halfduplex, false);
        // Writing the loaded sources again gives the editor's text, so both sides agree on the
        // fields that were not compared one by one.
        QCOMPARE(loaded.serialiseSources(), e->conferenceConfig->serialiseSources());

        // The editor reads its own export back; the mark starts off.
        auto f = makeEditor();
        f->currentForm = e->exportFormText();
        f->loadConferenceGroups();
        QCOMPARE(f->ui->tableConfGroups->rowCount(), 2);
        QCOMPARE(f->conferenceConfig->serialiseGroups(), e->conferenceConfig->serialiseGroups());
        QCOMPARE(f->ui->btSaveConferenceSettings->property("changed").toBool(), false);
        // Loading selects the first group. That is the radio group, so the source table shows one
        // row.
        QCOMPARE(f->ui->tableConfGroups->currentRow(), 0);
        QCOMPARE(f->ui->tableConfSrc->rowCount(), 1);
    }

    // Import from the role page: enabled radios and ordinary call buttons, in widget order; GGS
    // stations and alarm buttons are skipped; separators in imported names become blanks.
    // The called address of a telephone source from the resource selector: the typed one is
    // preselected; the first chosen name is taken with its separators blanked, since a "," would
    // split the source in the section the conference GUI reads.
    void conferenceAddressFromResources()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("confresources.fdb"));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        TerminalEditor e(7, &db);
        e.ui->btConfGAddTel->click();
        e.ui->btConfSrcAdd->click();
        e.ui->btConfSrcAdd->click();
        QTableWidget* sources = e.ui->tableConfSrc;
        QCOMPARE(sources->rowCount(), 2);
        // The second source was added last and is current. Going back to the first shows that the
        // chosen address reaches the selected source.
        sources->setCurrentCell(0, 0);
        QTest::keyClicks(e.ui->edConfSourceCalled, QStringLiteral("sip:1@a"));

        QStringList preselected;
        driveModals({[&preselected](QWidget* w) {
            auto* selector = qobject_cast<ResourcesEditor*>(w);
            if (!selector)
                return false;
            // The largest possible limit, so that the list is not cut and an unexpected extra name
            // would be seen.
            preselected = selector->selectedResourceNames(INT_MAX);
            // The preselected name is removed first. Otherwise the first name in the list, the one
            // that is taken, could still be the old address.
            selector->tableResSelected->setRowCount(0);
            selector->setSelection({QStringLiteral("Диспетчер|Юг,1-->2"), QStringLiteral("sip:2@b")});
            selector->btSelect->click();
            return true;
        }});
        e.ui->btConfSourceCalled->click();
        QCOMPARE(preselected, QStringList{QStringLiteral("sip:1@a")});
        // Bar, comma and the closing mark become one blank each, so "1-->2" turns into "1 2". The
        // second name in the selection is not used.
        const QString chosen = QStringLiteral("Диспетчер Юг 1 2");
        QCOMPARE(e.ui->edConfSourceCalled->text(), chosen);
        QCOMPARE(sources->item(0, 1)->text(), chosen);
        QCOMPARE(sources->item(0, 1)->data(Qt::UserRole + 2).toString(), chosen);
        // Both sources come back from the conference GUI's reader of the section.
        ConferenceSourceConfig read;
        // Groups are loaded before the sources, because the sources are attached to groups that
        // already exist. A comma left in the address would show here as a wrong number of sources.
        read.loadGroups(e.conferenceConfig->serialiseGroups());
        read.loadSources(e.conferenceConfig->serialiseSources());
        QCOMPARE(read.groups.size(), 1);
        QCOMPARE(read.groups.first()->sources.size(), 2);
        QCOMPARE(read.groups.first()->sources.first()->calledOrRx, chosen);

        // Cancelled: the field stays as it was.
        driveModals({[](QWidget* w) {
            auto* selector = qobject_cast<ResourcesEditor*>(w);
            if (!selector)
                return false;
            // Another name is selected before the dialog is rejected, so the unchanged field
            // proves that a cancelled selection is dropped.
            selector->setSelection({QStringLiteral("sip:9@z")});
            selector->reject();
            return true;
        }});
        e.ui->btConfSourceCalled->click();
        QCOMPARE(e.ui->edConfSourceCalled->text(), chosen);
    }

    void conferenceImport()
    {
        auto e = makeEditor();
        e->ui->mainTabs->setCurrentWidget(e->ui->tabEditor);
        QVERIFY(e->loadConfiguration(-1));
        auto* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        QVERIFY(panel);
        panel->on_newButtonButtonClicked();
        panel->on_newRadioButtonClicked();
        panel->on_newRadioGgsButtonClicked();
        // The list is a snapshot of the buttons that exist now. A button that is added later does
        // not appear in it, which is why the third one is looked up again below.
        const QList<ZURVButton*> buttons = panel->findChildren<ZURVButton*>();
        QCOMPARE(buttons.size(), 2);
        buttons.at(0)->setText(QStringLiteral("Вышка|1"));
        // Two addresses on purpose: a telephone source has one called address, so the import has
        // to take the first.
        buttons.at(0)->setCalled(QStringLiteral("sip:1@a,sip:2@b"));
        buttons.at(0)->setChannelID(7);
        // An alarm button is not an ordinary call button. The import must leave it out, so the
        // second group ends with one source.
        buttons.at(1)->setIsAlarmButton(true);
        auto* radio = panel->findChild<ZURVRadioStation*>();
        radio->setProperty("radioTitle", QStringLiteral(" РСТ,  Север "));
        // Only a receive channel is set. The imported source must then have "5" for receiving and
        // "0" for the missing transmit channel.
        radio->setRxChannelsStr({QStringLiteral("5")});
        // A call button without channel carries the red mark and is left out.
        panel->on_newButtonButtonClicked();
        // The check for the red mark has to run after the channels are set and before the import,
        // which leaves marked widgets out.
        e->markInvalidHardware({});
        QCOMPARE(panel->findChildren<ZURVButton*>().size(), 3);
        QVERIFY(panel->findChildren<ZURVButton*>().at(2)->invalid());
        QVERIFY(!buttons.at(0)->invalid());
        QVERIFY(!radio->invalid());
        e->ui->btConfImport->click();
        // A reference to the configuration's own list, read after the import. The radio group
        // comes first and the call buttons second.
        const QList<ConferenceSourceGroup*>& groups = e->conferenceConfig->groups;
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0)->name, QStringLiteral("Радио"));
        QCOMPARE(groups.at(0)->sources.size(), 1);
        QCOMPARE(groups.at(0)->sources.at(0)->name, QStringLiteral("РСТ  Север"));
        QCOMPARE(groups.at(0)->sources.at(0)->calledOrRx, QStringLiteral("5"));
        QCOMPARE(groups.at(0)->sources.at(0)->callerOrTx, QStringLiteral("0"));
        QCOMPARE(groups.at(1)->sources.size(), 1);
        QCOMPARE(groups.at(1)->sources.at(0)->name, QStringLiteral("Вышка 1"));
        QCOMPARE(groups.at(1)->sources.at(0)->calledOrRx, QStringLiteral("sip:1@a"));
        // The group imported last is current, the same as after adding one by hand.
        QCOMPARE(e->ui->tableConfGroups->currentRow(), 1);
        QCOMPARE(e->ui->btSaveConferenceSettings->property("changed").toBool(), true);
    }

    void conferenceGroupDeletion()
    {
        auto e = makeEditor();
        QTableWidget* groups = e->ui->tableConfGroups;
        e->ui->btConfGAddTel->click();
        e->ui->btConfGAddRadio->click();
        // Gives the radio group a source. Deleting a group that has sources asks first, deleting
        // an empty one does not.
        e->ui->btConfSrcAdd->click();
        QString asked;
        // Armed before the click, since the click waits for the answer. Answering no has to leave
        // both groups in place.
        answerNextBox(QMessageBox::No, &asked);
        e->ui->btConfGDel->click();
        QCOMPARE(asked, QStringLiteral("Вы действительно хотите полностью удалить группу <b>Новая группа</b>?"));
        QCOMPARE(groups->rowCount(), 2);
        answerNextBox(QMessageBox::Yes, &asked);
        e->ui->btConfGDel->click();
        // The last row went: the row above is current; an empty group goes without a question.
        QCOMPARE(groups->rowCount(), 1);
        QCOMPARE(groups->currentRow(), 0);
        asked.clear();
        // No answer is armed here. A modal question would hold the click, so reaching the next
        // line already shows that the empty group was deleted without one.
        e->ui->btConfGDel->click();
        QCOMPARE(groups->rowCount(), 0);
        QVERIFY(asked.isEmpty());
        QVERIFY(!e->ui->btConfGDel->isEnabled());
        QVERIFY(!e->ui->btConfSrcAdd->isEnabled());
        // Without groups the section is an empty text, which is also what a new position starts
        // from.
        QCOMPARE(e->conferenceConfig->serialiseGroups(), QString());
    }

    void defaultAndIndirectChannels_data()
    {
        // The expected column holds the device ids of the twelve selectors. The original column
        // holds the indexes remembered as "OValue": 0 for no device, then 1, 2 and 3 for the
        // devices 11, 12 and 13.
        QTest::addColumn<QString>("defaults");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QList<int>>("original");
        // Devices offered: 11, 12, the first handset 13.
        QTest::newRow("none") << "" << QList<int>{-1, -1, 13, 13, -1, -1, -1, -1, -1, -1, -1, -1}
                              << QList<int>{0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0};
        // The third and fourth selectors are for handsets. The list ends before them, so they take
        // the first handset 13; the other missing places get no device.
        QTest::newRow("two ids") << "11,12" << QList<int>{11, 12, 13, 13, -1, -1, -1, -1, -1, -1, -1, -1}
                                 << QList<int>{1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0};
        // The list reaches the fourth selector, but its entry is no number. That gives no device
        // and not the handset, because the handset stands in only for places that the list does
        // not have.
        QTest::newRow("four ids") << "11,12,11,x" << QList<int>{11, 12, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1}
                                  << QList<int>{1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The device 99 is not offered any more, so its selector shows no device. Counted as
        // original is index 0, so the position does not look changed.
        QTest::newRow("twelve, one gone") << "11,12,13,13,11,12,11,12,11,12,11,99"
                                          << QList<int>{11, 12, 13, 13, 11, 12, 11, 12, 11, 12, 11, -1}
                                          << QList<int>{1, 2, 3, 3, 1, 2, 1, 2, 1, 2, 1, -1};
        // An empty entry keeps its place: the selectors after it keep their own devices.
        QTest::newRow("twelve, one empty") << "11,12,13,13,,12,11,12,11,12,11,12"
                                           << QList<int>{11, 12, 13, 13, -1, 12, 11, 12, 11, 12, 11, 12}
                                           << QList<int>{1, 2, 3, 3, 0, 2, 1, 2, 1, 2, 1, 2};
    }
    void defaultAndIndirectChannels()
    {
        QFETCH(QString, defaults);
        QFETCH(QList<int>, expected);
        QFETCH(QList<int>, original);
        auto e = makeEditor();
        // Has to be set before the load, which uses it for the handset selectors that the list
        // leaves open.
        e->defaultHandsetId = 13;
        for (QComboBox* box : e->defaultVexaSelectors()) {
            // The choosers get fixed contents so that index and id are known. The first entry
            // stands for no device, and its data -1 is what an unknown id ends up with.
            box->clear();
            box->addItem(QStringLiteral("< Устройство не задано >"), -1);
            for (int id : {11, 12, 13})
                box->addItem(QString::number(id), id);
        }
        e->loadDefaultVexaChannels(wrap(QStringLiteral("defvexachannels"), defaults));
        QList<int> ids;
        QList<int> kept;
        for (QComboBox* box : e->defaultVexaSelectors()) {
            ids << box->currentData().toInt();
            kept << box->property("OValue").toInt();
        }
        QCOMPARE(ids, expected);
        QCOMPARE(kept, original);

        // The export writes the twelve selections back; a second read keeps them.
        QVERIFY(e->loadConfiguration(-1));
        const QByteArray exported = e->exportFormText();
        const QStringList written =
            TerminalEditor::readConfigSection(exported, QStringLiteral("defvexachannels")).split(QLatin1Char(','));
        // Empty selections are written too, so the list always has twelve places and a place keeps
        // its meaning.
        QCOMPARE(written.size(), 12);
        QCOMPARE(written.first().toInt(), expected.first());

        QComboBox* indirect = e->ui->cbIndirectChannelID;
        indirect->clear();
        indirect->addItem(QStringLiteral("Для данного терминала не настроены SIP-подключения"), -1);
        indirect->addItem(QStringLiteral("sip 5"), 5);
        e->loadIndirectChannel(wrap(QStringLiteral("indirectchannels"), QStringLiteral("5")));
        QCOMPARE(indirect->currentIndex(), 1);
        QCOMPARE(indirect->property("OValue").toInt(), 1);
        // The section holds a single connection id. A text with two ids is not one, so the first
        // entry is selected, the same as for the unknown id 77.
        e->loadIndirectChannel(wrap(QStringLiteral("indirectchannels"), QStringLiteral("5,6")));
        QCOMPARE(indirect->currentIndex(), 0);
        e->loadIndirectChannel(wrap(QStringLiteral("indirectchannels"), QStringLiteral("77")));
        QCOMPARE(indirect->currentIndex(), 0);
        QCOMPARE(indirect->property("OValue").toInt(), 0);
    }

    // A refill of the SIP connection choosers selects the stored indirect channel again; the
    // conference source's chooser keeps its own choice.
    void indirectChannelAfterRefill()
    {
        auto e = makeEditor();
        // The refill looks up the stored channel in the current form, so the form has to be set
        // before the chooser is filled.
        e->currentForm = wrap(QStringLiteral("indirectchannels"), QStringLiteral("6"));
        for (int id : {5, 6}) {
            auto* endpoint = new QTreeWidgetItem(e->ui->treeSips, QStringList{QStringLiteral("sip %1").arg(id)});
            // The connection id sits in the user data of the first column, from where the choosers
            // take it.
            endpoint->setData(0, Qt::UserRole, id);
        }
        e->refreshSipEndpointChoosers();
        QComboBox* indirect = e->ui->cbIndirectChannelID;
        QCOMPARE(indirect->currentData().toInt(), 6);
        QCOMPARE(indirect->property("OValue").toInt(), indirect->currentIndex());
        // A choice that was made but not saved. The next refill returns to the stored 6, while the
        // chooser of the conference source keeps the 6 that was chosen in it.
        indirect->setCurrentIndex(indirect->findData(5));
        e->ui->edConfSourceChannelId->setCurrentIndex(e->ui->edConfSourceChannelId->findData(6));
        e->refreshSipEndpointChoosers();
        QCOMPARE(indirect->currentData().toInt(), 6);
        QCOMPARE(e->ui->edConfSourceChannelId->currentData().toInt(), 6);
        // The stored connection is gone: the first connection, counted as unchanged.
        delete e->ui->treeSips->topLevelItem(1);
        e->refreshSipEndpointChoosers();
        // Selection and "OValue" are both 0, so the replacement does not count as an edit by the
        // user.
        QCOMPARE(indirect->currentIndex(), 0);
        QCOMPARE(indirect->property("OValue").toInt(), 0);
    }
};

// Supplies the main function for this test class. The class with Q_OBJECT is declared in a source
// file and not in a header, so the generated meta-object code has to be included after it.
ZEDI_TEST_MAIN(TerminalEditorSectionsTest)
#include "tst_terminaleditorsections.moc"
