// The trainer updater: the form rewriting on real files, the host connection table and the
// dialog on an embedded database restored from the built-in backup and patched, and a pair
// pushed to two real terminal servers.
#include "appstate.h"
#include "cguidbtestutil.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "getparamsdialog.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/lenientxml.h"
#include "testsupport/timeoutscale.h"
#include "terminallink/terminalupdater.h"
#include "trainerconfigrewriter.h"
#include "trainerconnsitemdelegate.h"
#include "trainerconnsmodel.h"
#include "trainertypes.h"
#include "trainerupdater.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QLayout>
#include <QTableView>
#include <QToolButton>
#include <memory>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// Gives one property line of a form. The value goes in unescaped, so it must not contain markup
// characters unless the form is meant to be broken.
QByteArray prop(const QByteArray& name, const QByteArray& type, const QByteArray& value)
{
    return "   <property name=\"" + name + "\"><" + type + ">" + value + "</" + type + "></property>\n";
}

// The props argument must already consist of finished property elements, normally several prop
// results joined in the order in which properties later reports them.
QByteArray widget(const QByteArray& cls, const QByteArray& name, const QByteArray& props)
{
    return "  <widget class=\"" + cls + "\" name=\"" + name + "\">\n" + props + "  </widget>\n";
}

// Builds a whole form: the XML document first, then each section as a comment behind the closing
// ui tag. The pair "general" and "HID=1" adds a comment holding <general>HID=1</general>. Section
// texts are written as given, even where they contain comment marks.
QByteArray form(const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& sections)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>Panel</class>\n"
                     " <widget class=\"QWidget\" name=\"Panel\">\n" +
                     body + " </widget>\n</ui>\n";
    for (const auto& s : sections)
        out += "\n<!--\n<" + s.first + ">" + s.second + "</" + s.first + ">\n-->";
    return out;
}

// The widget's property values by name, in document order ("name=value").
QStringList properties(const QByteArray& plain, const QString& widgetName)
{
    // Parses only up to and including the closing ui tag, whose length is the 5 below. The
    // sections behind it may hold "--", which XML forbids inside a comment. A form that does not
    // parse gives a single marker entry, so it cannot be taken for a widget without properties.
    QDomDocument doc;
    const int end = plain.indexOf("</ui>");
    if (end < 0 || !doc.setContent(plain.left(end + 5)))
        return {QStringLiteral("unparsable")};
    QStringList out;
    const QDomNodeList widgets = doc.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < widgets.size(); ++i) {
        const QDomElement w = widgets.at(i).toElement();
        if (w.attribute(QStringLiteral("name")) != widgetName)
            continue;
        // Reads direct children only, so the properties of a nested widget do not mix in. The
        // value is the text of the first element inside, whatever its type is.
        for (QDomElement p = w.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property")))
            out << p.attribute(QStringLiteral("name")) + QLatin1Char('=') + p.firstChildElement().text();
    }
    return out;
}

// Reads the last general section into a map, so comparisons do not depend on the order of the
// keys. A repeated key keeps its last value, and a missing section gives an empty map.
QMap<QString, QString> generalSection(const QByteArray& plain)
{
    QMap<QString, QString> map;
    const int start = plain.lastIndexOf("<general>");
    const int stop = plain.indexOf("</general>", start);
    if (start < 0 || stop < 0)
        return map;
    // The 9 is the length of the opening tag. Everything behind the first "=" belongs to the
    // value, so the "=" padding at the end of a Base64 title survives.
    for (const QString& part : QString::fromUtf8(plain.mid(start + 9, stop - start - 9)).split('|', Qt::SkipEmptyParts))
        map.insert(part.section('=', 0, 0), part.section('=', 1));
    return map;
}

// The order here is the order expected in the rewrite tables. The caller holds a placeholder and
// the called address a port, so that both replacements can be seen.
const QByteArray kButtonProps = prop("channelID", "number", "5") + prop("caller", "string", "sip:1001@LOCALIP") +
                                prop("called", "string", "sip:1002@10.0.0.5:5060") + prop("text", "string", "Связь");

// Terminals, configurations, SIP endpoints and host connections of a small trainer.
const QStringList kFixture = {
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9701, 1, 'Тр  инстр 1')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9702, 1, 'Тр дисп 1')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9703, 16, 'Тр инстр 2')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9704, 1, 'Тр дисп 2')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9705, 1, 'Тр инстр автоном')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9706, 1, 'Тр дисп КОМПЛ')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9707, 1, 'Тр инстр 3')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9708, 1, 'Тр дисп 3')",
    "insert into tb_ip_address (host_id, host_ip) values (9707, '10.7.0.7')",
    "insert into tb_ip_address (host_id, host_ip) values (9708, '10.7.0.8')",
    "insert into tb_ip_address (host_id, host_ip) values (9701, '10.7.0.1')",
    "insert into tb_ip_address (host_id, host_ip) values (9702, '10.7.0.2')",
    "insert into tb_ip_address (host_id, host_ip) values (9703, '10.7.0.3')",
    "insert into tb_ip_address (host_id, host_ip) values (9704, '10.7.0.4')",
    "insert into tb_ip_address (host_id, host_ip) values (9705, '10.7.0.5')",
    "insert into tb_ip_address (host_id, host_ip) values (9706, '10.7.0.6')",
    "insert into tb_terminal_channels (channel_id, channel_desc) values (9801, 'sip 1')",
    "insert into tb_terminal_channels (channel_id, channel_desc) values (9802, 'sip 2')",
    "insert into tb_terminal_sip_endp (endp_channel_id) values (9801)",
    "insert into tb_terminal_sip_endp (endp_channel_id) values (9802)",
    "insert into tb_terminal_sip_ip (endp_channel_id, host_id) values (9801, 9701)",
    "insert into tb_terminal_sip_ip (endp_channel_id, host_id) values (9802, 9702)",
    "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9901, 'Пара автоном', 'инстр', current_timestamp)",
    "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9902, 'Пара автоном', 'дисп', current_timestamp)",
    "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9903, 'Позиция 1 компл инстр', '', current_timestamp)",
    "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9904, 'Позиция 1 компл дисп', '', current_timestamp)",
    "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9905, 'Позиция 2 компл инстр', '', current_timestamp)",
    "insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) values (9906, 'Позиция 2 компл дисп', '', current_timestamp)",
    "insert into tb_trainer_hostconns (host_id, host_id2, bearing_address) values (9701, 9702, '10.1.1.1:7000')",
    "insert into tb_trainer_hostconns (host_id, host_id2, bearing_address) values (9704, 9703, '')",
};

// The combo box of a pair panel.
QComboBox* combo(QWidget* panel, const char* name)
{
    // Returns null where the panel has no box of that name, and the callers use the result
    // unchecked.
    return panel->findChild<QComboBox*>(QLatin1String(name));
}

QStringList itemTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Stands in for the main window: prepares each terminal's files in a scratch folder (the form
// chosen by the test, the server's own settings as the channel file) and pushes each position
// to its own real terminal server, reporting success when the channel file is applied.
class PairHost : public QObject
{
public:
    // Both connections stay within one thread, so prepare and push run inside the dialog's emit,
    // and the dialog is called back before its signal returns.
    PairHost(TrainerUpdater* dialog, const QString& folder) : m_dialog(dialog), m_folder(folder)
    {
        connect(dialog, &TrainerUpdater::prepareUpdateFiles, this, &PairHost::prepare);
        connect(dialog, &TrainerUpdater::updateTerminalConfig, this, &PairHost::push);
    }
    // Form bytes by host id, plain or compressed. An id without an entry gets an empty file.
    QHash<int, QByteArray> forms;
    // The servers belong to the test and must outlive this object. A host without a server is
    // still prepared and recorded as pushed, but nothing is sent.
    QHash<int, TerminalServerRun*> servers;
    // Host ids in the order in which the dialog asked for their update.
    QList<int> pushed;
    // Collected instead of checked at once, so that a test can end its wait early and print them
    // all.
    QStringList errors;

private:
    // Writes the files of one terminal and hands their paths back to the dialog. If the form
    // cannot be written it returns without an answer, and the dialog gets no report for that host.
    void prepare(int hostId, uint uiversion)
    {
        ZURVTerminalConfigFilesInfo info;
        info.hostId = hostId;
        info.uiversion = int(uiversion);
        // The name contains the host id, which lets a test find the rewritten form again in the
        // scratch folder.
        info.uifilename = QStringLiteral("%1/ui-%2.ui").arg(m_folder).arg(hostId);
        QFile form(info.uifilename);
        if (!form.open(QIODevice::WriteOnly) || form.write(forms.value(hostId)) < 0)
            return;
        // Closed here so that the bytes are in the file before the dialog is told about it.
        form.close();
        if (TerminalServerRun* server = servers.value(hostId)) {
            QFile own(server->Path("zqv-terminal-server.conf"));
            own.open(QIODevice::ReadOnly);
            QByteArray settings = own.readAll();
            // Adds the two version lines right behind the section header and leaves the server's
            // other settings as they are. If the text has no such header line, nothing is
            // inserted.
            settings.replace("[MAIN]\n", "[MAIN]\nConfVersion=31\nUIConfVersion=" + QByteArray::number(uiversion) + "\n");
            info.sysfilename = QStringLiteral("%1/sys-%2.conf").arg(m_folder).arg(hostId);
            QFile sys(info.sysfilename);
            sys.open(QIODevice::WriteOnly);
            sys.write(settings);
        }
        // The same number as the ConfVersion line written above. The settings file went out of
        // scope with its block, so it is complete before the dialog hears of it.
        info.sysversion = 31;
        m_dialog->on_trainerUpdateFilesPrepared(info);
    }
    // Starts one update and returns at once. The transfer goes on through signals, and each
    // updater stays a child of this object until the end of the test.
    void push(int hostId, ZURVTerminalConfigFilesInfo info)
    {
        // Recorded before the server is looked up, so tests without servers can check which
        // positions were pushed and in what order.
        pushed << hostId;
        TerminalServerRun* server = servers.value(hostId);
        if (!server)
            return;
        auto* updater = new TerminalUpdater(QStringLiteral("127.0.0.1:%1").arg(server->P1Port()), this);
        // The transfer starts when the connection is up. The updater is also the context object,
        // so the lambda cannot run after the updater is gone.
        connect(updater, &TerminalUpdater::onTerminalConnected, updater, [updater, info] {
            updater->start(uint(info.uiversion), info.uifilename, uint(info.sysversion), info.sysfilename,
                           uint(info.voiceversion), info.voicefiles);
        });
        // Only the closing of a type 0 transfer counts as success for the position. A closed
        // transfer of another type says nothing to the dialog.
        connect(updater, &TerminalUpdater::onCloseTransferOK, this, [this, hostId](uchar type, uint) {
            if (type == 0)
                m_dialog->on_trainerUpdateSuccess(hostId);
        });
        // Code 777 is left out of the list. Any other code lands there and ends the wait in
        // pairPush.
        connect(updater, &TerminalUpdater::onError, this, [this](uint code, const QString& text) {
            if (code != 777)
                errors << QStringLiteral("%1 %2").arg(code).arg(text);
        });
        // Comes last, so that no signal of the updater can fire before its handler is connected.
        updater->Activate();
    }

    // Not owned: the test's dialog must live longer than this object.
    TrainerUpdater* m_dialog;
    QString m_folder;
};

// All tests share one database, filled once from kFixture, so a test that changes fixture rows
// puts them back and each dialog test starts from cleared settings. The temporary folder is
// declared before the database pointer. Members are destroyed in reverse order, so the connection
// closes before the folder with the file is removed.
class TestTrainerUpdater : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Why the embedded server is not available. It is the skip text of every test that finds no
    // database.
    QString m_dbReason;
    std::unique_ptr<ZURVDatabase> m_db;
    CguiTest::ScratchProgram m_program;

    // Drops the whole settings group, so that no count, mode or choice from an earlier test shapes
    // the next dialog. The sync writes the removal out before a dialog reads the settings.
    void resetSettings()
    {
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        settings.remove(QStringLiteral("TrainerUpdater"));
        settings.sync();
    }
    // Lists the pair panels of one mode. A removed panel can remain a child of the box until the
    // event loop deletes it, so only panels still in the layout count.
    static QList<QWidget*> panels(TrainerUpdater* d, bool complex)
    {
        QWidget* box = d->findChild<QWidget*>(complex ? "scrollerWidgetComplex" : "scrollerWidgetAutonom");
        QList<QWidget*> out;
        for (QWidget* w : box->findChildren<QWidget*>("complexPanel"))
            if (box->layout()->indexOf(w) >= 0)
                out << w;
        return out;
    }
    // Selects by the stored data, not by the caption. An unknown value gives index -1 and so
    // clears the box. Host ids are passed as int and configuration versions as uint.
    static void choose(QWidget* panel, const char* name, const QVariant& data)
    {
        QComboBox* box = combo(panel, name);
        box->setCurrentIndex(box->findData(data));
    }
    // Fills a panel: terminals by host id, configurations by version.
    static void fill(QWidget* panel, int instr, uint confInstr, int disp, uint confDisp)
    {
        // The dialog may fill in the partner after a choice. The dispatcher side is set after the
        // matching instructor side, so the given value replaces the one that followed by itself.
        choose(panel, "cbTermInstr", instr);
        choose(panel, "cbConfInstr", confInstr);
        choose(panel, "cbTermDisp", disp);
        choose(panel, "cbConfDisp", confDisp);
    }
    // Each of the two modes writes to its own list, so the flag must match the page the test is
    // on.
    static QStringList logLines(TrainerUpdater* d, bool complex)
    {
        QStringList out;
        auto* list = d->findChild<QListWidget*>(complex ? "lwLogComplex" : "lwLogAutonom");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Shows the dialog and handles the pending events, so that tests see it as a user would. The
    // caller owns it and must let it go before the database closes.
    std::unique_ptr<TrainerUpdater> openDialog()
    {
        auto d = std::make_unique<TrainerUpdater>(m_db.get());
        d->show();
        QCoreApplication::processEvents();
        return d;
    }
    // The same hosts as in kFixture, in id order, and the two must be kept in step. The first name
    // has two blanks in a row on purpose: the table and the combo boxes are expected to show one.
    static QVector<TrainerTerminal> fixtureTerminals()
    {
        return {{9701, "10.7.0.1", "Тр  инстр 1"}, {9702, "10.7.0.2", "Тр дисп 1"},
                {9703, "10.7.0.3", "Тр инстр 2"}, {9704, "10.7.0.4", "Тр дисп 2"},
                {9705, "10.7.0.5", "Тр инстр автоном"}, {9706, "10.7.0.6", "Тр дисп КОМПЛ"},
                {9707, "10.7.0.7", "Тр инстр 3"},       {9708, "10.7.0.8", "Тр дисп 3"}};
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) { return CguiDbTest::value(*m_db, sql, values); }

    // Writes a form into the test folder and returns its full path, or an empty string if the file
    // cannot be opened. The file is closed on return, so the rewriter can open it at once.
    QString writeForm(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(bytes);
        return f.fileName();
    }
    // Returns the uncompressed form. A file that was stored uncompressed comes back with the
    // prefix "PLAIN:", which lets a test tell the two cases apart.
    static QByteArray readPlain(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray bytes = f.readAll();
        return bytes.contains("<ui ") ? QByteArray("PLAIN:") + bytes : qUncompress(bytes);
    }

private slots:
    void initTestCase()
    {
        // Registered by name, so that signals carrying these types can be queued or recorded by a
        // spy.
        qRegisterMetaType<ZURVTerminalConfigFilesInfo>("ZURVTerminalConfigFilesInfo");
        qRegisterMetaType<IntStringHash>("IntStringHash");
        m_program.useSettingsPaths();
        QVERIFY(QDir().mkpath(m_program.dir() + "/config"));
        applicationTitle = QStringLiteral("RAVA");
        // Leaves m_db empty without failing, so the tests of the rewriter alone still run.
        if (!FbTest::prepareEmbedded(&m_dbReason))
            return;
        const QString file = m_dir.filePath(QStringLiteral("REZE.FDB"));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // The statements run in list order, which puts the hosts and channels in place before the
        // rows that refer to their ids.
        for (const QString& sql : kFixture)
            QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));
    }

    // The host connection table: names for ids, tool tips, headers, editors limited to the
    // right terminals, edits written to the database, the taller rows.
    void connsTable()
    {
        if (!m_db)
            QSKIP(qPrintable(m_dbReason));
        QVector<TrainerTerminal> terminals = fixtureTerminals();
        terminals.remove(3);  // 9704 unknown: shown as its number
        TrainerConnsModel model(nullptr, m_db->db, terminals);
        model.setTable("TB_TRAINER_HOSTCONNS");
        // With this strategy each changed field goes to the database at once, which is why the
        // checks below query it without a submit.
        model.setEditStrategy(QSqlTableModel::OnFieldChange);
        // A fixed order is needed because everything below addresses cells by row number: row 0 is
        // the pair 9701 and 9702, row 1 the pair 9704 and 9703.
        model.setSort(0, Qt::AscendingOrder);
        QVERIFY(model.select());
        QCOMPARE(model.rowCount(), 2);
        // The stored name has two blanks between its words, and the model shows one.
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Тр инстр 1"));
        QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Тр инстр 1\n10.7.0.1"));
        QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Тр дисп 1\n10.7.0.2"));
        // This row is stored the other way round, with a dispatcher terminal in the instructor
        // column. Since 9704 was taken out of the list, its number stands in for the name and
        // there is no tool tip.
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("9704"));
        QVERIFY(!model.index(1, 1).data(Qt::ToolTipRole).isValid());
        // The tool tip of the address column explains the format and does not depend on the value,
        // which is empty in this row.
        QVERIFY(model.index(1, 3).data(Qt::ToolTipRole).toString().startsWith("Задается в формате <IPадрес>:<PORT>:<ID>\n"));
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("10.1.1.1:7000"));
        const QStringList headers = {"#", "Терминал Инструктора", "Терминал Диспетчера",
                                     "Адрес пеленга для автономного режима"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(model.headerData(i, Qt::Horizontal).toString(), headers.at(i));
            QCOMPARE(model.headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString(), headers.at(i));
        }
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));

        // The delegate gets the full list, so its editors know 9704 although the model does not.
        TrainerConnsItemDelegate delegate(nullptr, fixtureTerminals());
        QWidget parent;
        QStyleOptionViewItem option;
        // The parent widget is declared before the editors. They are destroyed first and leave its
        // child list, so nothing is deleted twice.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, model.index(1, 1)));
        auto* box = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(box);
        // The column decides which names are offered. Hosts 9705 and 9706, whose names contain
        // "автоном" and "КОМПЛ", appear in neither list.
        QCOMPARE(itemTexts(box), (QStringList{"Тр инстр 1", "Тр инстр 2", "Тр инстр 3"}));
        QCOMPARE(box->maxVisibleItems(), 32);
        std::unique_ptr<QWidget> dispEditor(delegate.createEditor(&parent, option, model.index(0, 2)));
        QCOMPARE(itemTexts(qobject_cast<QComboBox*>(dispEditor.get())), (QStringList{"Тр дисп 1", "Тр дисп 2", "Тр дисп 3"}));
        std::unique_ptr<QWidget> lineEditor(delegate.createEditor(&parent, option, model.index(0, 3)));
        QVERIFY(qobject_cast<QLineEdit*>(lineEditor.get()));
        // Row 0 holds 9701 as instructor: preselected, and a change is written at once.
        delegate.setEditorData(box, model.index(0, 1));
        QCOMPARE(box->currentData().toInt(), 9701);
        // Entry 1 is "Тр инстр 2", host 9703, and the query below finds the changed row by its
        // untouched second host.
        box->setCurrentIndex(1);
        delegate.setModelData(box, &model, model.index(0, 1));
        QCOMPARE(value("select host_id from tb_trainer_hostconns where host_id2 = 9702").toInt(), 9703);
        // Puts 9701 back, because later tests rely on this connection.
        box->setCurrentIndex(0);
        delegate.setModelData(box, &model, model.index(0, 1));
        QCOMPARE(value("select host_id from tb_trainer_hostconns where host_id2 = 9702").toInt(), 9701);
        // A host the list does not offer leaves the combo box as it was.
        box->setCurrentIndex(1);
        // This cell holds 9704, which is not among the instructors, so entry 1 with host 9703
        // stays selected.
        delegate.setEditorData(box, model.index(1, 1));
        QCOMPARE(box->currentData().toInt(), 9703);
        auto* line = qobject_cast<QLineEdit*>(lineEditor.get());
        line->setText("10.2.2.2:6000:4");
        // The address is stored as typed, including the third part behind the port.
        delegate.setModelData(line, &model, model.index(1, 3));
        QCOMPARE(value("select bearing_address from tb_trainer_hostconns where host_id2 = 9703").toString(),
                 QStringLiteral("10.2.2.2:6000:4"));
        // Later tests share this row, so the address goes back to empty.
        QVERIFY(m_db->dbExecute("update tb_trainer_hostconns set bearing_address = '' where host_id2 = 9703"));

        option.rect = QRect(0, 0, 200, 20);
        for (const QModelIndex& index : {model.index(0, 1), model.index(0, 3)}) {
            const QSize base = QStyledItemDelegate().sizeHint(option, index);
            // The height is the standard hint times 1.2 with the fraction cut off: 17 would give
            // 20, not 20.4. The width stays as it is.
            const QSize hint = delegate.sizeHint(option, index);
            QCOMPARE(hint.width(), base.width());
            QCOMPARE(hint.height(), int(base.height() * 1.2));
        }
    }

    // The connection page of the dialog: the model lives only while the page is shown; rows are
    // added and removed by the buttons.
    void connsPage()
    {
        if (!m_db)
            QSKIP(qPrintable(m_dbReason));
        resetSettings();
        auto d = openDialog();
        auto* table = d->findChild<QTableView*>("tableConns");
        d->findChild<QPushButton*>("btTrainerConfig")->setChecked(true);
        // The pages are numbered 0 for autonomous, 1 for complex and 2 for the connections.
        QCOMPARE(d->findChild<QStackedWidget*>("pages")->currentIndex(), 2);
        QVERIFY(table->model());
        QVERIFY(table->isColumnHidden(0));
        QVERIFY(qobject_cast<TrainerConnsItemDelegate*>(table->itemDelegate()));
        // There is nothing to upload from this page, so the button is disabled until a mode page
        // is shown again.
        QVERIFY(!d->findChild<QPushButton*>("btUpload")->isEnabled());
        QCOMPARE(table->model()->rowCount(), 2);
        // The new row takes the first instructor and the first dispatcher offered, 9701 and 9702.
        // That pair is in the table already, so the count below becomes 2.
        QTest::mouseClick(d->findChild<QToolButton*>("btConnAdd"), Qt::LeftButton);
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(value("select count(*) from tb_trainer_hostconns where host_id = 9701 and host_id2 = 9702").toInt(), 2);
        QCOMPARE(table->currentIndex().row(), 2);
        table->selectRow(2);
        // The answer must be set up before the click, because the click does not return until the
        // question is closed.
        CguiDbTest::onModal(this, [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box && box->text() == QStringLiteral("Выделено записей: <b>1</b>. Удалить?"));
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(d->findChild<QToolButton*>("btConnDel"), Qt::LeftButton);
        // Counted in the database, not in the model, to show that the row is really gone and the
        // two fixture rows are left.
        QCOMPARE(value("select count(*) from tb_trainer_hostconns").toInt(), 2);
        d->findChild<QPushButton*>("btTrainerModeAutonom")->setChecked(true);
        QVERIFY(!table->model());
        QVERIFY(d->findChild<QPushButton*>("btUpload")->isEnabled());
    }

    // Panels, their combo boxes, the partner selection, the log list and the kept state.
    void dialogPanels()
    {
        if (!m_db)
            QSKIP(qPrintable(m_dbReason));
        resetSettings();
        {
            QSettings settings(mainConfigFile, QSettings::IniFormat);
            // Neither stored count is usable as it stands: 0 gives one autonomous panel, and 12
            // gives two complex ones.
            settings.setValue("TrainerUpdater/A/CfgCount", 0);
            settings.setValue("TrainerUpdater/C/CfgCount", 12);
        }
        auto d = openDialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("RAVA - Конфигурация терминалов Тренажера"));
        QCOMPARE(d->property("hostid").toInt(), -1);
        QCOMPARE(panels(d.get(), false).size(), 1);
        QCOMPARE(panels(d.get(), true).size(), 2);
        QWidget* p = panels(d.get(), false).at(0);
        QCOMPARE(p->findChild<QLabel*>("lNumber")->text(), QStringLiteral("1"));
        QCOMPARE(itemTexts(combo(p, "cbTermInstr")), (QStringList{"Тр инстр 1", "Тр инстр 2", "Тр инстр 3"}));
        QCOMPARE(itemTexts(combo(p, "cbTermDisp")), (QStringList{"Тр дисп 1", "Тр дисп 2", "Тр дисп 3"}));
        // The address of a terminal is kept one role behind its host id.
        QCOMPARE(combo(p, "cbTermDisp")->itemData(0, Qt::UserRole + 1).toString(), QStringLiteral("10.7.0.2"));
        // A caption is the name, " / " and the additional text. The autonomous page offers only
        // configurations named so, and for each side only the matching one.
        QCOMPARE(itemTexts(combo(p, "cbConfInstr")), QStringList{"Пара автоном / инстр"});
        QCOMPARE(itemTexts(combo(p, "cbConfDisp")), QStringList{"Пара автоном / дисп"});
        // Nothing is chosen in advance, so an untouched panel counts as incomplete.
        QCOMPARE(combo(p, "cbTermInstr")->currentIndex(), -1);
        QWidget* c1 = panels(d.get(), true).at(0);
        // An empty additional text still leaves the " / " at the end of the caption.
        QCOMPARE(itemTexts(combo(c1, "cbConfInstr")), (QStringList{"Позиция 1 компл инстр / ", "Позиция 2 компл инстр / "}));

        // Partner selection through the host connections, both ways round.
        choose(p, "cbTermInstr", 9701);
        // The row 9701, 9702 is stored in this direction.
        QCOMPARE(combo(p, "cbTermDisp")->currentData().toInt(), 9702);
        choose(p, "cbTermInstr", 9703);
        // The row is stored as 9704, 9703, so the partner is found from the second column too.
        QCOMPARE(combo(p, "cbTermDisp")->currentData().toInt(), 9704);
        // Configurations pair up as well: the dispatcher side of position 2 brings its instructor
        // side along.
        choose(c1, "cbConfDisp", 9906u);
        QCOMPARE(combo(c1, "cbConfInstr")->currentText(), QStringLiteral("Позиция 2 компл инстр / "));

        // One terminal in two positions is refused like an empty choice.
        d->findChild<QPushButton*>("btTrainerModeComplex")->setChecked(true);
        QWidget* c2 = panels(d.get(), true).at(1);
        // Both panels are first filled with different terminals, so the single change below is the
        // sole cause of the refusal.
        fill(c1, 9701, 9903, 9702, 9904);
        fill(c2, 9707, 9905, 9708, 9906);
        choose(c2, "cbTermInstr", 9701);  // its partner 9702 follows
        QCOMPARE(combo(c2, "cbTermDisp")->currentData().toInt(), 9702);
        QVERIFY(!d->checkSelections());
        // Both terminals now stand in both panels, so all four terminal boxes are marked, while
        // the configurations differ and stay unmarked.
        for (QWidget* w : {c1, c2}) {
            QVERIFY(combo(w, "cbTermInstr")->property("invalid").toBool());
            QVERIFY(combo(w, "cbTermDisp")->property("invalid").toBool());
            QVERIFY(!combo(w, "cbConfDisp")->property("invalid").toBool());
        }
        // Watches for the first step of a run. The refused upload must stop before any file is
        // prepared.
        QSignalSpy prepare(d.get(), &TrainerUpdater::prepareUpdateFiles);
        QTest::mouseClick(d->findChild<QPushButton*>("btUpload"), Qt::LeftButton);
        QCOMPARE(logLines(d.get(), true).last(), QStringLiteral("Заданы не все параметры!"));
        QCOMPARE(prepare.size(), 0);
        fill(c2, 9703, 9905, 9704, 9906);
        // Checking again also clears the marks that the earlier check left.
        QVERIFY(d->checkSelections());
        QVERIFY(!combo(c1, "cbTermInstr")->property("invalid").toBool());

        // Fewer pairs keep the removed panels' choices for when they come back.
        auto* count = d->findChild<QSpinBox*>("edComplexCfgCount");
        count->setValue(4);
        QCOMPARE(panels(d.get(), true).size(), 4);
        fill(panels(d.get(), true).at(3), 9707, 9905, 9708, 9904);
        count->setValue(2);
        // Waits until the removed panels are really destroyed. The choices found below can then
        // come only from what the dialog kept, not from old widgets.
        QTRY_COMPARE(d->findChild<QWidget*>("scrollerWidgetComplex")->findChildren<QWidget*>("complexPanel").size(), 2);
        count->setValue(4);
        QWidget* fourth = panels(d.get(), true).at(3);
        QCOMPARE(fourth->findChild<QLabel*>("lNumber")->text(), QStringLiteral("4"));
        // The fourth panel gets its own choices back, and the third, which was never filled, stays
        // empty. The choices are thus kept per position.
        QCOMPARE(combo(fourth, "cbTermInstr")->currentData().toInt(), 9707);
        QCOMPARE(combo(fourth, "cbConfDisp")->currentText(), QStringLiteral("Позиция 1 компл дисп / "));
        QCOMPARE(combo(panels(d.get(), true).at(2), "cbTermInstr")->currentIndex(), -1);

        // 200 lines: the next one first cuts the list to 69.
        d->findChild<QListWidget*>("lwLogComplex")->clear();
        for (int i = 0; i < 200; ++i)
            d->addLogMessage(QString("L%1").arg(i));
        QSignalSpy logged(d.get(), &TrainerUpdater::logMessage);
        d->addLogMessage("last");
        // From L0 to L199 the last 69 lines are L131 to L199, and the new line makes 70.
        const QStringList lines = logLines(d.get(), true);
        QCOMPARE(lines.size(), 70);
        QCOMPARE(lines.first(), QStringLiteral("L131"));
        QCOMPARE(lines.last(), QStringLiteral("last"));
        QCOMPARE(logged.size(), 1);

        // Escape would close a plain QDialog. Here the window has to stay open.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QVERIFY(d->isVisible());

        // The state per mode comes back in a new dialog.
        d->findChild<QSpinBox*>("edAutonomCfgCount")->setValue(3);
        d->hide();
        // The old dialog is destroyed before the new one is made, so the state can reach it only
        // through the settings.
        d.reset();
        d = openDialog();
        QVERIFY(d->findChild<QPushButton*>("btTrainerModeComplex")->isChecked());
        QCOMPARE(d->findChild<QStackedWidget*>("pages")->currentIndex(), 1);
        QCOMPARE(panels(d.get(), false).size(), 3);
        QCOMPARE(panels(d.get(), true).size(), 4);
        QCOMPARE(combo(panels(d.get(), true).at(3), "cbTermInstr")->currentData().toInt(), 9707);
        QCOMPARE(combo(panels(d.get(), false).at(1), "cbTermInstr")->currentIndex(), -1);

        // A success report outside any run closes the (empty) run.
        d->on_trainerUpdateSuccess(4242);
        // The run is empty, so no position is left to wait for and the closing line appears,
        // although the host id is unknown.
        QCOMPARE(logLines(d.get(), true).last(), QStringLiteral("Обновление всех терминалов завершено"));
    }

    // Presets: save as, overwrite (and not), load 12 entries as 9 pairs, the choice from the
    // main window's menu switching the mode, delete with Shift held.
    void presets()
    {
        if (!m_db)
            QSKIP(qPrintable(m_dbReason));
        resetSettings();
        // The tests share the database, and the counts below are exact, so the table has to start
        // empty.
        QVERIFY(m_db->dbExecute("delete from tb_trainer_presets"));
        // A configuration text holding placeholders is stored as it reads.
        QVERIFY(m_db->dbExecute("delete from tb_ui_conf where ui_conf_version = 9911"));
        // The name contains %3 and the additional text %1. If the preset text were built by
        // chained QString::arg calls, these would be replaced by other values.
        QVERIFY(m_db->dbExecute("insert into tb_ui_conf (ui_conf_version, ui_conf_name, add_info, modify_time) "
                                "values (9911, 'Ночь %3 компл инстр', '%1', current_timestamp)"));
        // The format of a stored preset: host id, colon and configuration caption, a semicolon
        // between the two sides and "|" between pairs. Configurations are stored by caption, not
        // by version.
        const QString pair = QStringLiteral("9701:Пара автоном / инстр;9702:Пара автоном / дисп");
        QStringList twelve;
        for (int i = 0; i < 12; ++i)
            twelve << pair;
        QString error;
        // The -1 asks for a new row, and the call returns its id. The mode 0 marks the preset as
        // autonomous.
        const int big = m_db->dbSaveTrainerPreset(-1, "Большой", twelve.join('|'), 0, error);
        QVERIFY2(big > 0, qPrintable(error));
        {
            QSettings settings(mainConfigFile, QSettings::IniFormat);
            // Mode 1 opens the dialog on the complex page.
            settings.setValue("TrainerUpdater/LastMode", 1);
        }
        auto d = openDialog();
        auto* loadButton = d->findChild<QPushButton*>("btConfigLoad");
        QMenu* loadMenu = loadButton->menu();
        QMenu* saveMenu = d->findChild<QPushButton*>("btConfigSave")->menu();
        QCOMPARE(loadMenu->actions().size(), 1);
        QVERIFY(!loadMenu->actions().first()->isVisible());  // an autonomous preset on the complex page
        // The button depends on the visible entries, so a menu holding only presets of the other
        // mode leaves it disabled.
        QVERIFY(!loadButton->isEnabled());

        // Save as: an empty name is asked again, then the three complex pairs are stored; the name's
        // markup characters are shown as typed in the questions below.
        d->findChild<QSpinBox*>("edComplexCfgCount")->setValue(3);
        const QList<QWidget*> ps = panels(d.get(), true);
        fill(ps.at(0), 9701, 9903, 9702, 9904);
        fill(ps.at(1), 9703, 9905, 9704, 9906);
        fill(ps.at(2), 9707, 9905, 9708, 9904);
        // Swaps in the configuration with the placeholders. The third pair shares version 9904
        // with the first, which is allowed: only terminals have to be unique.
        choose(ps.at(2), "cbConfInstr", 9911u);
        QStringList asked;
        // Answers three windows in a row: the name entry left empty, the complaint about it, and
        // the entry asked again. It sets itself up anew after each of the first two, and needs a
        // std::function because a lambda held in an auto variable cannot name itself.
        std::function<void(QWidget*)> answer = [&](QWidget* w) {
            if (auto* entry = qobject_cast<GetParamsDialog*>(w)) {
                asked << entry->windowTitle();
                // The list already holds the current title, so a size of 1 means the first
                // question.
                entry->findChild<QLineEdit*>("edit_0")->setText(asked.size() == 1 ? QString() : QStringLiteral("Утро & <ночь>"));
                entry->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                asked << box->text();
                box->button(QMessageBox::Ok)->click();
            }
            if (asked.size() < 3)
                CguiDbTest::onModal(this, answer);
        };
        CguiDbTest::onModal(this, answer);
        QSignalSpy changed(d.get(), &TrainerUpdater::presetChanged);
        // The first entry of the menu is "save as". The trigger returns when the whole exchange is
        // over, so the captured locals stay alive throughout.
        saveMenu->actions().first()->trigger();
        QCOMPARE(asked, (QStringList{"RAVA - Сохранение набора конфигураций", "Должны быть заданы все параметры!",
                                     "RAVA - Сохранение набора конфигураций"}));
        QCOMPARE(changed.size(), 1);
        // The name is looked up with its raw markup characters, since the escaping is for the
        // question texts alone.
        const int morning = value("select preset_id from tb_trainer_presets where preset_name = 'Утро & <ночь>'").toInt();
        QVERIFY(morning > 0);
        QCOMPARE(value("select preset_mode from tb_trainer_presets where preset_id = ?", {morning}).toInt(), 1);
        const QString saved = value("select preset_data from tb_trainer_presets where preset_id = ?", {morning}).toString();
        QCOMPARE(saved, QStringLiteral("9701:Позиция 1 компл инстр / ;9702:Позиция 1 компл дисп / |"
                                       "9703:Позиция 2 компл инстр / ;9704:Позиция 2 компл дисп / |"
                                       "9707:Ночь %3 компл инстр / %1;9708:Позиция 1 компл дисп / "));
        // Removes the additional configuration again, so that the lists in later tests hold the
        // fixture entries only.
        QVERIFY(m_db->dbExecute("delete from tb_ui_conf where ui_conf_version = 9911"));
        QVERIFY(loadButton->isEnabled());

        // Overwrite: No keeps the row, Yes rewrites it under the same id and name.
        QAction* morningSave = nullptr;
        // The menu entries carry the preset id as a property, which finds the right one whatever
        // its caption or place.
        for (QAction* a : saveMenu->actions())
            if (a->property("preset_id").toInt() == morning)
                morningSave = a;
        QVERIFY(morningSave);
        // With two pairs instead of three the new data differ from the stored ones, so an
        // overwrite can be seen.
        d->findChild<QSpinBox*>("edComplexCfgCount")->setValue(2);
        for (QMessageBox::StandardButton button : {QMessageBox::No, QMessageBox::Yes}) {
            // The question is rich text, so the name must be escaped in it. Unescaped, "<ночь>"
            // would be taken for a tag and vanish.
            CguiDbTest::onModal(this, [button](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box && box->text() == QStringLiteral("Перезаписать набор <b>Утро &amp; &lt;ночь&gt;</b>?"));
                box->button(button)->click();
            });
            morningSave->trigger();
            if (button == QMessageBox::No)
                QCOMPARE(value("select preset_data from tb_trainer_presets where preset_id = ?", {morning}).toString(), saved);
        }
        // The first two of the three saved pairs, which is what the two remaining panels hold.
        QCOMPARE(value("select preset_data from tb_trainer_presets where preset_id = ?", {morning}).toString(),
                 saved.section('|', 0, 1));
        QCOMPARE(value("select count(*) from tb_trainer_presets").toInt(), 2);

        // Loading the big autonomous preset from the main window's menu switches the page first.
        // The main window reaches the dialog by name, as here.
        QVERIFY(QMetaObject::invokeMethod(d.get(), "selectPreset", Q_ARG(int, big)));
        QVERIFY(d->findChild<QPushButton*>("btTrainerModeAutonom")->isChecked());
        // The preset has 12 pairs, and the dialog takes the first 9.
        QCOMPARE(d->findChild<QSpinBox*>("edAutonomCfgCount")->value(), 9);
        const QList<QWidget*> nine = panels(d.get(), false);
        QCOMPARE(nine.size(), 9);
        for (QWidget* panel : nine) {
            // Loading does not refuse a terminal used in several panels. That is checked when the
            // preset is used.
            QCOMPARE(combo(panel, "cbTermInstr")->currentData().toInt(), 9701);
            QCOMPARE(combo(panel, "cbConfDisp")->currentText(), QStringLiteral("Пара автоном / дисп"));
        }

        // Shift held while choosing: delete instead of load.
        d->findChild<QPushButton*>("btTrainerModeComplex")->setChecked(true);
        QAction* morningLoad = nullptr;
        for (QAction* a : loadMenu->actions())
            if (a->property("preset_id").toInt() == morning)
                morningLoad = a;
        QVERIFY(morningLoad && morningLoad->isVisible());
        // Sent to the window handle, not to the widget, because this way passes through the
        // platform layer and updates QGuiApplication::keyboardModifiers.
        QTest::keyPress(d->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
        if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
            QSKIP("the platform does not report held modifiers");
        CguiDbTest::onModal(this, [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box && box->text() == QStringLiteral("Удалить набор <b>Утро &amp; &lt;ночь&gt;</b>?"));
            box->button(QMessageBox::Yes)->click();
        });
        // Forgets the signals of the saves above, so that the check below covers the deletion
        // alone.
        changed.clear();
        morningLoad->trigger();
        // Released before the checks, because a failing check leaves the function and Shift would
        // stay held for later tests.
        QTest::keyRelease(d->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
        QCOMPARE(value("select count(*) from tb_trainer_presets where preset_id = ?", {morning}).toInt(), 0);
        QCOMPARE(changed.size(), 0);
        // The autonomous preset is still in the menu but hidden on this page, so the load button
        // is disabled again.
        QCOMPARE(loadMenu->actions().size(), 1);
        QVERIFY(!loadButton->isEnabled());
    }

    // An autonomous pair pushed end to end to two real terminal servers: each holds its form
    // rewritten for the partner, and the log shows the run.
    void pairPush()
    {
        if (!m_db)
            QSKIP(qPrintable(m_dbReason));
        // The server is a separate program that may not have been built, and without it there is
        // nothing to push to.
        if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
            QSKIP("zqv-terminal-server is not built");
        resetSettings();
        TerminalServerRun instr(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        TerminalServerRun disp(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        QVERIFY2(instr.Start(), qPrintable(instr.Error()));
        QVERIFY2(disp.Start(), qPrintable(disp.Error()));
        auto d = openDialog();
        QTemporaryDir scratch;
        PairHost host(d.get(), scratch.path());
        // The host ids are tied to the servers here, so the addresses in the database are used
        // only inside the forms, while the transfers go to the local machine.
        host.servers = {{9701, &instr}, {9702, &disp}};
        // Both placeholders and a port in one button, and a radio widget without a bearing
        // address, so that one run covers the address replacement and the added property.
        const QByteArray body = widget("ZURVButton", "b1",
                                       prop("channelID", "number", "5") + prop("caller", "string", "sip:1@LOCALIP") +
                                           prop("called", "string", "sip:2@REMOTEIP:5060")) +
                                widget("ZURVRadioStationGgs", "g", prop("sendBearing", "bool", "false"));
        // The "--" in the first section is text that an XML parser refuses inside a comment. It
        // has to arrive at the servers unchanged.
        const QByteArray plain = form(body, {{"pb", "Иванов -- дежурный"}, {"general", "HID=1"}});
        // One form goes in compressed and the other plain, and both must be accepted.
        host.forms = {{9701, qCompress(plain)}, {9702, plain}};
        QWidget* p = panels(d.get(), false).at(0);
        fill(p, 9701, 9901, 9702, 9902);
        QTest::mouseClick(d->findChild<QPushButton*>("btUpload"), Qt::LeftButton);
        // Also ends on the first error, so a failed run reports its cause instead of waiting for
        // the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(logLines(d.get(), false).contains("Обновление всех терминалов завершено") ||
                                     !host.errors.isEmpty(), TestSupport::ScaledMs(30000));
        QVERIFY2(host.errors.isEmpty(), qPrintable(host.errors.join('\n')));
        QCOMPARE(host.pushed, (QList<int>{9701, 9702}));
        QStringList lines = logLines(d.get(), false);
        // These eight lines have a fixed order, because files are prepared and rewritten for both
        // positions before the first push. The run starts with an empty line that sets it off in
        // the log.
        QCOMPARE(lines.mid(0, 8),
                 (QStringList{"", "Подготовка файлов конфигураций...", "Подготовлены файлы для Тр инстр 1",
                              "Подготовлены файлы для Тр дисп 1", "Подготовка файлов конфигураций завершена",
                              "Обработка файлов...", "Обработка файлов завершена", "Обновление терминалов..."}));
        // Eight lines up to the start of the update, one for each of the two terminals, and the
        // closing line.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.last(), QStringLiteral("Обновление всех терминалов завершено"));
        // The two servers finish in either order.
        lines = lines.mid(8, 2);
        lines.sort();
        QCOMPARE(lines, (QStringList{"Обновление Тр дисп 1 завершено", "Обновление Тр инстр 1 завершено"}));
        // The controls locked during the run must be free again once it is over.
        QVERIFY(d->findChild<QPushButton*>("btUpload")->isEnabled());
        QVERIFY(d->findChild<QWidget*>("pSwitcher")->isEnabled());

        // What one server should hold: its own and the partner's address, the channel of its SIP
        // endpoint and the title in the form.
        struct Expect
        {
            TerminalServerRun* server;
            QString own, partner, channel, title;
        };
        // The two entries mirror each other in their addresses. The channels come from the
        // endpoint rows, 9801 for host 9701 and 9802 for host 9702, and the title is the
        // configuration name without its additional text.
        for (const Expect& e : {Expect{&instr, "10.7.0.1", "10.7.0.2", "9801", "Пара автоном"},
                                Expect{&disp, "10.7.0.2", "10.7.0.1", "9802", "Пара автоном"}}) {
            QFile f(e.server->Path("uiConfiguration.ui"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            // The server may keep the form in either shape, so both are read.
            if (!bytes.contains("<ui "))
                bytes = qUncompress(bytes);
            // LOCALIP becomes the server's own address and REMOTEIP the partner's, and the port
            // 5060 is dropped.
            QCOMPARE(properties(bytes, "b1"),
                     (QStringList{"channelID=" + e.channel, "caller=sip:1@" + e.own, "called=sip:2@" + e.partner}));
            // The bearing address comes from the connection row of the pair, and both sides get
            // the same one.
            QCOMPARE(properties(bytes, "g"), (QStringList{"sendBearing=true", "bearingAddress=10.1.1.1:7000"}));
            QVERIFY(bytes.contains("<pb>Иванов -- дежурный</pb>"));
            // HID is kept from the original form. TM is 0 for an autonomous pair, and TT is the
            // title in Base64.
            QCOMPARE(generalSection(bytes), (QMap<QString, QString>{{"HID", "1"}, {"TM", "0"},
                                                                     {"TT", e.title.toUtf8().toBase64()}}));
        }
    }

    // A complex run where one form cannot be rewritten: it is logged and only that position is
    // not pushed; the inter-dispatcher buttons point at the other pair's dispatcher.
    void complexRunWithBrokenForm()
    {
        if (!m_db)
            QSKIP(qPrintable(m_dbReason));
        resetSettings();
        {
            QSettings settings(mainConfigFile, QSettings::IniFormat);
            settings.setValue("TrainerUpdater/LastMode", 1);
        }
        auto d = openDialog();
        QTemporaryDir scratch;
        PairHost host(d.get(), scratch.path());
        // The caption "2 компл дисп" is what ties the button to the dispatcher of the second
        // position.
        const QByteArray inter = form(widget("ZURVButton", "x",
                                             prop("text", "string", "2 компл дисп") +
                                                 prop("caller", "string", "sip:5@a") + prop("called", "string", "sip:6@b")),
                                      {});
        // The third form has a tag that is never closed, so it can be read but not parsed.
        host.forms = {{9701, inter}, {9702, inter}, {9703, "<ui version=\"4.0\"><broken></ui>"}, {9704, inter}};
        const QList<QWidget*> ps = panels(d.get(), true);
        fill(ps.at(0), 9701, 9903, 9702, 9904);
        fill(ps.at(1), 9703, 9905, 9704, 9906);
        QTest::mouseClick(d->findChild<QPushButton*>("btUpload"), Qt::LeftButton);
        QTRY_VERIFY(logLines(d.get(), true).contains("Обновление терминалов..."));
        // No servers are given, so push only records the ids. Host 9703 is missing, and its
        // partner 9704 is still pushed.
        QCOMPARE(host.pushed, (QList<int>{9701, 9702, 9704}));
        const QStringList failures = logLines(d.get(), true).filter("Ошибка обработки файла");
        QCOMPARE(failures.size(), 1);
        // The line has to name both the file and the terminal, so that the operator can tell which
        // position was left out.
        QVERIFY(failures.first().contains("ui-9703.ui") && failures.first().contains("Тр инстр 2"));
        // The run stays open for the position not pushed; the disabler timer ends it.
        QVERIFY(!d->findChild<QPushButton*>("btUpload")->isEnabled());
        auto* disabler = d->findChild<QTimer*>();
        // The timer is the way out of a run that gets no more reports: 10 seconds, and it fires
        // once.
        QVERIFY(disabler && disabler->isActive() && disabler->interval() == 10000 && disabler->isSingleShot());
        for (int hostId : {9701, 9702, 9704})
            d->on_trainerUpdateSuccess(hostId);
        // Three of four positions have reported. The fourth was never pushed, so the run must not
        // be called complete.
        QVERIFY(!logLines(d.get(), true).contains("Обновление всех терминалов завершено"));
        // Restarts the same timer with 20 ms, which tests its effect without the real wait.
        disabler->start(20);
        QTRY_VERIFY(d->findChild<QPushButton*>("btUpload")->isEnabled());
        QVERIFY(d->findChild<QWidget*>("scrollerComplex")->isEnabled());

        // The dialog rewrites the prepared files in place, so the result is read from the path
        // that PairHost chose.
        QFile dispForm(scratch.filePath("ui-9702.ui"));
        QVERIFY(dispForm.open(QIODevice::ReadOnly));
        const QByteArray dispBytes = qUncompress(dispForm.readAll());
        // On the dispatcher's form the button calls from its own address to that of host 9704, the
        // dispatcher of the other pair. The numbers 5 and 6 both give way to 123321.
        QCOMPARE(properties(dispBytes, "x"),
                 (QStringList{"text=2 компл дисп", "caller=sip:123321@10.7.0.2", "called=sip:123321@10.7.0.4"}));
        // TM is 1 in a complex run. The form had no general section, so this one was added.
        QCOMPARE(generalSection(dispBytes).value("TM"), QStringLiteral("1"));
        QFile instrForm(scratch.filePath("ui-9701.ui"));
        QVERIFY(instrForm.open(QIODevice::ReadOnly));
        // On the instructor's form the same button loses both addresses and keeps its caption.
        QCOMPARE(properties(qUncompress(instrForm.readAll()), "x"), (QStringList{"text=2 компл дисп", "caller=", "called="}));
        QFile broken(scratch.filePath("ui-9703.ui"));
        QVERIFY(broken.open(QIODevice::ReadOnly));
        // The refused form is left byte for byte as it was, still uncompressed.
        QCOMPARE(broken.readAll(), QByteArray("<ui version=\"4.0\"><broken></ui>"));
    }

    // The dialog's pages for a look (written only where ZEDI_SCREENSHOT_DIR is set).
    void screenshots()
    {
        if (!m_db)
            QSKIP(qPrintable(m_dbReason));
        resetSettings();
        auto d = openDialog();
        // The layout is settled only once the window is exposed, and the position check below
        // depends on that.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        fill(panels(d.get(), false).at(0), 9701, 9901, 9702, 9902);
        d->addLogMessage("Подготовка файлов конфигураций...");
        d->addLogMessage("Обновление всех терминалов завершено");
        // The single pair sits at the top of its column.
        QCOMPARE(panels(d.get(), false).at(0)->y(), 0);
        CguiTest::writeScreenshot(d.get(), "trainerupdater-autonomous.png");
        d->findChild<QPushButton*>("btTrainerModeComplex")->setChecked(true);
        d->findChild<QSpinBox*>("edComplexCfgCount")->setValue(3);
        const QList<QWidget*> ps = panels(d.get(), true);
        fill(ps.at(0), 9701, 9903, 9702, 9904);
        fill(ps.at(1), 9703, 9905, 9704, 9906);
        d->checkSelections();  // the third pair shows its red boxes
        // Lets the changed panels lay out and repaint before the picture is taken.
        QCoreApplication::processEvents();
        CguiTest::writeScreenshot(d.get(), "trainerupdater-complex.png");
        d->findChild<QPushButton*>("btTrainerConfig")->setChecked(true);
        QCoreApplication::processEvents();
        CguiTest::writeScreenshot(d.get(), "trainerupdater-connections.png");
        // The page is checked even where no picture is written, so the test has a result on every
        // machine.
        QCOMPARE(d->findChild<QStackedWidget*>("pages")->currentIndex(), 2);
    }

    // Each row gives one address and the results of two separate calls, one replacing the host and
    // one the number. The second does not build on the first.
    void sipTexts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("withHost");
        QTest::addColumn<QString>("withNumber");
        // A new host replaces everything behind the "@", including the port, while a new number
        // leaves that part alone.
        QTest::newRow("port dropped") << "sip:1001@10.0.0.5:5060" << "10.0.0.9" << "77" << "sip:1001@10.0.0.9"
                                      << "sip:77@10.0.0.5:5060";
        // Without an "@" there is nothing to tell number and host apart, so both calls return the
        // text unchanged.
        QTest::newRow("no at sign") << "1001" << "10.0.0.9" << "77" << "1001" << "1001";
        QTest::newRow("empty") << "" << "10.0.0.9" << "77" << "" << "";
        // The parameters stand behind the host, so they go with it in the first call and stay in
        // the second.
        QTest::newRow("parameters dropped") << "sip:12@h;transport=tcp" << "x" << "123321" << "sip:12@x"
                                            << "sip:123321@h;transport=tcp";
        // The user part "op" is not a number, so it is kept, although the host is still replaced.
        QTest::newRow("no number") << "sip:op@h" << "x" << "5" << "sip:op@x" << "sip:op@h";
        // An empty host is written as it is and leaves the address ending in "@".
        QTest::newRow("empty host") << "sip:1@h" << "" << "5" << "sip:1@" << "sip:5@h";
    }
    void sipTexts()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(QString, number);
        QFETCH(QString, withHost);
        QFETCH(QString, withNumber);
        QCOMPARE(TrainerConfigRewriter::replaceSipHost(address, host), withHost);
        QCOMPARE(TrainerConfigRewriter::replaceSipNumber(address, number), withNumber);
    }

    void generalKey()
    {
        // The last section is the one rewritten; repeated keys keep their last value.
        const QByteArray in = "<x/><!--<general>A=1</general>--><!--<general> TT = old |HID=1|bad|TM=0|HID=2</general>-->";
        // The section is taken apart and written anew: blanks around "TT = old" go, "bad" has no
        // "=" and disappears, HID ends as 2, and TM changes from 0 to 1.
        const QByteArray out = TrainerConfigRewriter::setGeneralKey(in, "TM", "1");
        // The first section must stay untouched, because only the last one counts.
        QVERIFY(out.startsWith("<x/><!--<general>A=1</general>--><!--<general>"));
        QVERIFY(out.endsWith("</general>-->"));
        QCOMPARE(generalSection(out), (QMap<QString, QString>{{"TT", "old"}, {"HID", "2"}, {"TM", "1"}}));
        // Without a section (or without its end) a new one is appended.
        QCOMPARE(TrainerConfigRewriter::setGeneralKey("<ui/>", "TM", "0"), QByteArray("<ui/><general>TM=0</general>"));
        // An opening tag without its end is no section. It remains as text, and the complete
        // section goes behind it.
        QCOMPARE(TrainerConfigRewriter::setGeneralKey("<general>TM=0", "TM", "1"),
                 QByteArray("<general>TM=0<general>TM=1</general>"));
    }

    // A table of rewrites on real files: the widgets' properties afterwards, the sections and
    // the bytes after the form kept as they were.
    void rewrite_data()
    {
        // The bearing column matters only to the autonomous calls and the instructor column only
        // to the complex ones. The other mode does not pass the value on.
        QTest::addColumn<bool>("complex");
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("bearing");
        QTest::addColumn<bool>("instructor");
        QTest::addColumn<QString>("checkWidget");
        QTest::addColumn<QStringList>("expected");

        const QByteArray button = widget("ZURVButton", "b1", kButtonProps);
        const QStringList buttonAutonom = {"channelID=42", "caller=sip:1001@10.0.0.1", "called=sip:1002@10.0.0.2",
                                           "text=Связь"};
        QTest::newRow("autonomous plain") << false << false << button << QByteArray() << false << "b1" << buttonAutonom;
        QTest::newRow("autonomous compressed") << false << true << button << QByteArray() << false << "b1"
                                               << buttonAutonom;
        // The class is not one that gets rewritten, so channel and port stay. The caller changes
        // all the same, because the placeholder LOCALIP is replaced wherever it occurs in the
        // form.
        QTest::newRow("other classes untouched")
            << false << false << widget("QPushButton", "q", kButtonProps) << QByteArray() << false << "q"
            << QStringList{"channelID=5", "caller=sip:1001@10.0.0.1", "called=sip:1002@10.0.0.5:5060", "text=Связь"};
        // Neither value has an "@", so there is no host to replace and both stay as they were.
        QTest::newRow("no at sign, empty") << false << false
                                           << widget("ZURVButton", "b", prop("called", "string", "1001") +
                                                                            prop("caller", "string", ""))
                                           << QByteArray() << false << "b" << QStringList{"called=1001", "caller="};

        // Builds the radio widget for the bearing rows. A null array leaves the address property
        // out, which is different from an empty address. In each of these autonomous rows
        // sendBearing turns true.
        auto ggs = [](const QByteArray& old) {
            return widget("ZURVRadioStationGgs", "g",
                          prop("channelID", "number", "1") + prop("sendBearing", "bool", "false") +
                              (old.isNull() ? QByteArray() : prop("bearingAddress", "string", old)));
        };
        // The argument brings its own id 3, so nothing of the old value is used.
        QTest::newRow("bearing full argument") << false << false << ggs("10.2.2.2:6000:5") << QByteArray("10.1.1.1:7000:3")
                                               << false << "g"
                                               << QStringList{"channelID=42", "sendBearing=true", "bearingAddress=10.1.1.1:7000:3"};
        // The argument has no id, so the 5 is taken over from the old address.
        QTest::newRow("bearing merges old id") << false << false << ggs("10.2.2.2:6000:5") << QByteArray("10.1.1.1:7000")
                                               << false << "g"
                                               << QStringList{"channelID=42", "sendBearing=true", "bearingAddress=10.1.1.1:7000:5"};
        // An old value without any colon is read as a bare id and joined to the new address in the
        // same way.
        QTest::newRow("bearing old bare id") << false << false << ggs("5") << QByteArray("10.1.1.1:7000") << false << "g"
                                             << QStringList{"channelID=42", "sendBearing=true", "bearingAddress=10.1.1.1:7000:5"};
        // Without an argument the old address stays whole.
        QTest::newRow("bearing empty argument") << false << false << ggs("10.2.2.2:6000:5") << QByteArray() << false << "g"
                                                << QStringList{"channelID=42", "sendBearing=true", "bearingAddress=10.2.2.2:6000:5"};
        // The property did not exist, so it is added behind the others. There is no old value to
        // take an id from.
        QTest::newRow("bearing appended once") << false << false << ggs(QByteArray()) << QByteArray("10.1.1.1:7000")
                                               << false << "g"
                                               << QStringList{"channelID=42", "sendBearing=true", "bearingAddress=10.1.1.1:7000"};
        // With neither an old address nor a new one, no empty property is added.
        QTest::newRow("bearing none without argument") << false << false << ggs(QByteArray()) << QByteArray() << false << "g"
                                                       << QStringList{"channelID=42", "sendBearing=true"};
        // The class decides here: a bearing argument has no effect on a plain button.
        QTest::newRow("button never gets bearing") << false << false << widget("ZURVButton", "b", prop("channelID", "number", "1"))
                                                   << QByteArray("10.1.1.1:7000") << false << "b"
                                                   << QStringList{"channelID=42"};

        // The addresses and the numbers 500 and 600 are unlike those in the arguments, so anything
        // left over from them would show in the result.
        const QByteArray inter = widget("ZURVButton", "d2",
                                        prop("text", "string", "2 дисп") + prop("caller", "string", "sip:500@10.9.9.9:5070") +
                                            prop("called", "string", "sip:600@10.9.9.8") + prop("channelID", "number", "3"));
        // The caption "2 дисп" matches the second title in the list given by rewrite, so the
        // called address comes from the second entry, 10.0.2.2. The caller is the terminal itself,
        // and both get the number 123321.
        QTest::newRow("complex dispatcher inter button")
            << true << false << inter << QByteArray() << false << "d2"
            << QStringList{"text=2 дисп", "caller=sip:123321@10.0.0.1", "called=sip:123321@10.0.2.2", "channelID=42"};
        // An instructor's form gets the two addresses emptied. The channel is still set.
        QTest::newRow("complex instructor inter button") << true << false << inter << QByteArray() << true << "d2"
                                                         << QStringList{"text=2 дисп", "caller=", "called=", "channelID=42"};
        // The caption "Связь" names no position, so the button is handled as in an autonomous
        // form.
        QTest::newRow("complex plain button")
            << true << true << button << QByteArray() << false << "b1"
            << QStringList{"channelID=42", "caller=sip:1001@10.0.0.1", "called=sip:1002@10.0.0.2", "text=Связь"};
        // A missing caption is not an error: the addresses are rewritten in the normal way.
        QTest::newRow("complex button without caption")
            << true << false
            << widget("ZURVButton", "n", prop("caller", "string", "sip:1@a") + prop("called", "string", "sip:2@b"))
            << QByteArray() << false << "n" << QStringList{"caller=sip:1@10.0.0.1", "called=sip:2@10.0.0.2"};
        // A caller that already has the number 123321 is left alone, while the called address next
        // to it is rewritten. The bearing values stay too, as complex mode does not touch them.
        QTest::newRow("complex keeps 123321")
            << true << false
            << widget("ZURVRadioStationGgs", "g",
                      prop("caller", "string", "sip:123321@a") + prop("called", "string", "sip:2@b") +
                          prop("sendBearing", "bool", "false") + prop("bearingAddress", "string", "1.1.1.1:1"))
            << QByteArray("9.9.9.9:9:9") << false << "g"
            << QStringList{"caller=sip:123321@a", "called=sip:2@10.0.0.2", "sendBearing=false", "bearingAddress=1.1.1.1:1"};
    }
    void rewrite()
    {
        QFETCH(bool, complex);
        QFETCH(bool, compressed);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, bearing);
        QFETCH(bool, instructor);
        QFETCH(QString, checkWidget);
        QFETCH(QStringList, expected);

        // Sections whose texts an XML parser refuses inside a comment.
        const QByteArray phoneBook = "Иванов -- дежурный|LOCALIP|REMOTEIP";
        // This text closes its own comment early and opens another, so the rewriter cannot find
        // the sections by parsing comments.
        const QByteArray trap = "a --> b <!-- c";
        // The phone book holds both placeholders, the second section a channel number, and the
        // last one the three keys that are compared below.
        const QByteArray plain = form(body, {{"pb", phoneBook},
                                             {"indirectchannels", "7"},
                                             {"trap", trap},
                                             {"general", "TT=" + QByteArray("old").toBase64() + "|TM=0|HID=1"}});
        const QString path = writeForm(QStringLiteral("form.ui"), compressed ? qCompress(plain) : plain);
        QString error;
        const QString title = QStringLiteral("Позиция 1 дисп");
        // In complex mode the dispatcher addresses and titles are parallel lists: entry n of one
        // belongs to entry n of the other.
        const bool ok = complex ? TrainerConfigRewriter::rewriteComplexConfig(
                                      path, 42, "10.0.0.1", "10.0.0.2", title, {"10.0.2.1", "10.0.2.2"},
                                      {QStringLiteral("Позиция 1 дисп"), QStringLiteral("Позиция 2 дисп")}, instructor, &error)
                                : TrainerConfigRewriter::rewriteAutonomousConfig(path, 42, "10.0.0.1", "10.0.0.2", title,
                                                                                 QString::fromUtf8(bearing), &error);
        QVERIFY2(ok, qPrintable(error));
        const QByteArray out = readPlain(path);
        // The result must be compressed whatever the input was, so the rows with a plain form
        // check the change of shape as well.
        QVERIFY2(!out.startsWith("PLAIN:"), "the form is written back compressed");
        QCOMPARE(properties(out, checkWidget), expected);
        // Placeholders are replaced in the sections too, not only in the widgets.
        QVERIFY(out.contains("<pb>Иванов -- дежурный|10.0.0.1|10.0.0.2</pb>"));
        QVERIFY(out.contains("<trap>" + trap + "</trap>"));
        QVERIFY(out.contains("<indirectchannels>42</indirectchannels>"));
        // TT and TM are overwritten and HID is kept, so the section is changed key by key and not
        // replaced.
        QCOMPARE(generalSection(out), (QMap<QString, QString>{{"TT", QString::fromLatin1(title.toUtf8().toBase64())},
                                                               {"TM", complex ? "1" : "0"},
                                                               {"HID", "1"}}));
        // Counts the name in the whole output, which catches a property added twice or put into
        // another widget or section.
        QCOMPARE(out.count("bearingAddress"), expected.join('|').count("bearingAddress"));
    }

    // A caption or address of blanks alone is the form's own value: the rewrite writes it back
    // as it was, while the layout is written anew.
    void rewriteKeepsValuesOfBlanks()
    {
        // The third property has a real address, so the form is certain to be rewritten and not
        // just passed through.
        const QByteArray body = widget("ZURVButton", "b", prop("text", "string", "  ") + prop("called", "string", " ") +
                                                             prop("caller", "string", "sip:1@a"));
        const QString path = writeForm(QStringLiteral("blanks.ui"), form(body, {{"general", "TM=0"}}));
        QString error;
        QVERIFY2(TrainerConfigRewriter::rewriteAutonomousConfig(path, 42, "10.0.0.1", "10.0.0.2", "t", QString(), &error),
                 qPrintable(error));
        // The bytes are searched directly, because QDomDocument by default drops text made of
        // blanks alone, and properties could not tell a blank value from an empty one.
        const QByteArray out = readPlain(path);
        QVERIFY2(out.contains("<string>  </string>"), out.constData());
        QVERIFY2(out.contains("<string> </string>"), out.constData());
        QVERIFY2(out.contains("<string>sip:1@10.0.0.1</string>"), out.constData());
        // An empty element would mean that the blanks were lost on the way.
        QVERIFY2(!out.contains("<string/>"), out.constData());
    }

    // A form that cannot be read or parsed, and one whose write fails, stay as they were.
    void rewriteFailures()
    {
        const QByteArray broken = "<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><widget class=\"ZURVButton\"></ui>\n";
        const QByteArray garbage = "not a form at all";
        // Nested far deeper than any panel: refused before a tree parse that would take minutes.
        // Also behind each byte the tree parser reads on past.
        QList<QByteArray> deepForms{"<ui version=\"4.0\">" + QByteArray("<widget class=\"QWidget\" name=\"w\">").repeated(4000) +
                                    QByteArray("</widget>").repeated(4000) + "</ui>\n"};
        // Repeats the deep nesting for each kind of lenient document, so that the depth check
        // cannot be ended early by a byte that the tree parser accepts.
        for (const TestSupport::LenientXml& kind : TestSupport::LenientXmlKinds())
            deepForms << TestSupport::LenientXmlDocument(kind, "ui", TestSupport::NestedElements("widget", 4000), " version=\"4.0\"");
        // The compressed entry unpacks without trouble but has no closing ui tag, so it fails one
        // step later than the garbage.
        for (const QByteArray& bytes : QList<QByteArray>{broken, garbage, qCompress(QByteArray("<ui version=\"4.0\"> no end"))} + deepForms) {
            const QString path = writeForm(QStringLiteral("bad.ui"), bytes);
            QString error;
            // The time limit is part of the test: a form nested 4000 deep has to be refused
            // without first building its tree.
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!TrainerConfigRewriter::rewriteAutonomousConfig(path, 1, "a", "b", "t", QString(), &error));
            QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(timer.elapsed())));
            QVERIFY(!error.isEmpty());
            // Only the deep forms have a fixed message. For the others it is enough that there is
            // one.
            if (deepForms.contains(bytes))
                QCOMPARE(error, QStringLiteral("elements nested more than 256 deep"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The file still holds the original bytes, so a refused form is not even written back
            // compressed.
            QCOMPARE(f.readAll(), bytes);
        }
        // A missing file is a plain failure as well, and the error pointer may be left out.
        QVERIFY(!TrainerConfigRewriter::rewriteComplexConfig(m_dir.filePath("missing.ui"), 1, "a", "b", "t", {}, {}, false));

        // The longest name a folder allows leaves no room for the temporary file beside it, so
        // the write fails after a successful read: the old form must stay whole.
        const QByteArray good = form(widget("ZURVButton", "b", kButtonProps), {{"general", "TM=5"}});
        const QString longName = QString(255, QLatin1Char('f'));
        const QString path = writeForm(longName, good);
        // An empty path means that the form could not be created at all, and then the failure
        // below would prove nothing.
        QVERIFY2(!path.isEmpty(), "the file system takes 255-byte names");
        QString error;
        // The form itself is valid, so reading and rewriting succeed and only the write can fail.
        QVERIFY(!TrainerConfigRewriter::rewriteAutonomousConfig(path, 1, "a", "b", "t", QString(), &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old content is complete, which shows that the form is not opened for writing and cut
        // short before the new one is ready.
        QCOMPARE(f.readAll(), good);
    }
};

// As the Q_OBJECT class is declared in this source file, the include below has to bring in its
// generated meta-object code.
ZEDI_TEST_MAIN(TestTrainerUpdater)
#include "tst_trainerupdater.moc"
