/*
 * Pairs instructor and dispatcher terminals on numbered panels, one page per mode, and starts the
 * update of their configurations; a third page edits the stored pairs. Construction loads
 * terminals, configurations and pairs, then restores the panel counts, which builds the panels and
 * their saved choices. An upload checks the page, records each host in m_filesInfo and emits
 * prepareUpdateFiles() for each of them. Successes return through on_trainerUpdateSuccess(), which
 * frees the controls when no host is outstanding, with a timer as fallback. Choices live in the
 * ini file under "A" or "C", according to the mode.
 */
#include "trainerupdater.h"

#include "appstate.h"
#include "controlguistartup.h"
#include "controlsettings.h"
#include "trainerconnsitemdelegate.h"
#include "trainerconnsmodel.h"
#include "trainerupdaterform.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUiLoader>
#include <QVBoxLayout>

// The pair panel form and the icons live in resource files of a static library.
static void initTrainerUpdaterResources()
{
    initControlGuiResources();
}

namespace {

const QString kGroup = QStringLiteral("TrainerUpdater");
const QString kPanel = QStringLiteral("complexPanel");

// Terminals with either word in their name, in any letter case, are kept out of the panel lists
// and out of the default pair for a new table row.
bool excludedTerminal(const QString& name)
{
    return name.contains(QCoreApplication::translate("QObject", "автоном"), Qt::CaseInsensitive) ||
           name.contains(QCoreApplication::translate("QObject", "компл"), Qt::CaseInsensitive);
}

// Runs a query through the wrapper and hands every row to the reader.
template <typename Reader>
void forEachRow(ZURVDatabase* db, const QString& sql, Reader reader)
{
    // Without a database, or when no query object comes back, the reader is not called and the
    // caller's list stays as it was.
    if (!db)
        return;
    QSqlQuery* q = db->dbQuery(sql);
    if (!q)
        return;
    while (q->next())
        reader(*q);
    // The query is owned here and dies with the loop, so a reader has to copy what it needs from
    // the row.
    delete q;
}

} // namespace

TrainerUpdater::TrainerUpdater(ZURVDatabase* database, QWidget* parent)
    : QDialog(parent), m_database(database), ui(new Ui_TrainerUpdater)
{
    initTrainerUpdaterResources();
    // The main window's answers carry the files by value, also over queued connections.
    qRegisterMetaType<ZURVTerminalConfigFilesInfo>("ZURVTerminalConfigFilesInfo");
    ui->setupUi(this);
    setProperty("hostid", -1);
    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, tr("Конфигурация терминалов Тренажера")));

    m_loadMenu = new QMenu(tr("Открыть набор конфигураций"), this);
    m_saveMenu = new QMenu(tr("Сохранить набор конфигураций"), this);
    QAction* saveAs = m_saveMenu->addAction(QIcon(QStringLiteral(":/images/saveas.png")), tr("Сохранить как..."));
    connect(saveAs, &QAction::triggered, this, &TrainerUpdater::presetSave);
    m_saveMenu->addSeparator();
    ui->btConfigLoad->setMenu(m_loadMenu);
    ui->btConfigSave->setMenu(m_saveMenu);

    connect(ui->btUpload, &QPushButton::clicked, this, &TrainerUpdater::intAccept);
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    delete ui->btDummy;
    ui->btDummy = nullptr;
    delete ui->btDummy2;
    ui->btDummy2 = nullptr;

    // The height is fixed at 698, while the width may range from 850 to 1700.
    setMinimumSize(850, 698);
    setMaximumSize(2 * 850, 698);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // These connections come before restoreState(), whose changes to counts and modes must reach
    // the slots to build the panels and show the right page.
    connect(ui->edAutonomCfgCount, QOverload<int>::of(&QSpinBox::valueChanged), this, &TrainerUpdater::panelCountChanged);
    connect(ui->edComplexCfgCount, QOverload<int>::of(&QSpinBox::valueChanged), this, &TrainerUpdater::panelCountChanged);
    for (QPushButton* b : {ui->btTrainerModeAutonom, ui->btTrainerModeComplex, ui->btTrainerConfig})
        connect(b, &QPushButton::toggled, this, &TrainerUpdater::trainerModeToggled);

    // Gives the controls back if successes stop arriving: one shot, ten seconds after the last
    // start.
    m_disabler = new QTimer(this);
    m_disabler->setInterval(10000);
    m_disabler->setSingleShot(true);
    connect(m_disabler, &QTimer::timeout, this, &TrainerUpdater::disablerTimer_timeout);

    // The lists have to be loaded first, because restoring the panel counts fills combo boxes from
    // them.
    loadData();
    restoreState();
}

TrainerUpdater::~TrainerUpdater()
{
    delete ui;
}

void TrainerUpdater::loadData()
{
    // The inner join leaves out elements without an address and yields one entry per address, so a
    // host with two addresses appears twice.
    forEachRow(m_database,
               QStringLiteral("select se.host_id,  se.se_desc,  ip.host_ip  from tb_sys_elements se  inner join "
                              "tb_ip_address ip on (ip.host_id = se.host_id)  where se.se_type_id in (1,16)  order by "
                              "se.se_desc"),
               [this](QSqlQuery& q) {
                   // A NULL or unreadable id converts to 0 and is dropped, so ids in the list
                   // start at 1.
                   const int hostId = q.value(QStringLiteral("host_id")).toInt();
                   if (hostId >= 1)
                       m_terminals.append({hostId, q.value(QStringLiteral("host_ip")).toString(),
                                           q.value(QStringLiteral("se_desc")).toString()});
               });
    forEachRow(m_database, QStringLiteral("select * from get_ui_conf_list(NULL)"), [this](QSqlQuery& q) {
        // Versions below 1 are dropped too, which leaves 0 free to mean "no configuration" in
        // uiConfByVersion().
        const int version = q.value(QStringLiteral("ui_conf_version")).toInt();
        if (version >= 1)
            m_uiConfs.append({uint(version), q.value(QStringLiteral("ui_conf_name")).toString(),
                              q.value(QStringLiteral("add_info")).toString()});
    });
    loadHostConns();
    loadPresets();
}

void TrainerUpdater::loadHostConns()
{
    // Cleared first because the pairs are read again each time a mode page is entered.
    m_hostConns.clear();
    forEachRow(m_database,
               QStringLiteral("select host_id, host_id2, bearing_address from tb_trainer_hostconns order by conn_id"),
               [this](QSqlQuery& q) {
                   const int hostId = q.value(QStringLiteral("host_id")).toInt();
                   if (hostId >= 1)
                       m_hostConns.append({hostId, q.value(QStringLiteral("host_id2")).toInt(),
                                           q.value(QStringLiteral("bearing_address")).toString()});
               });
}

void TrainerUpdater::restoreState()
{
    restoreWindowGeometry(this, QString());
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    settings.beginGroup(kGroup);
    ui->btTrainerConfig->setChecked(false);
    // A missing entry reads as 0, which selects the autonomous mode.
    const bool complex = settings.value(QStringLiteral("LastMode"), 0).toInt() != 0;
    ui->btTrainerModeComplex->setChecked(complex);
    ui->btTrainerModeAutonom->setChecked(!complex);
    for (QSpinBox* box : {ui->edAutonomCfgCount, ui->edComplexCfgCount}) {
        const int count = settings.value((box == ui->edAutonomCfgCount ? QStringLiteral("A") : QStringLiteral("C")) +
                                             QStringLiteral("/CfgCount"),
                                         -1)
                              .toInt();
        // A stored count outside the box's range is ignored; a missing one reads as -1. If
        // setValue() does change the count, the slot runs at once and again from the queued call
        // below, which then finds enough panels and only renews the spacer.
        if (count >= box->minimum() && count <= box->maximum())
            box->setValue(count);
        // Builds the panels on the next pass even when the value did not change.
        QMetaObject::invokeMethod(box, "valueChanged", Qt::QueuedConnection, Q_ARG(int, box->value()));
    }
}

void TrainerUpdater::saveState()
{
    saveWindowGeometry(this, QString());
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("LastMode"), ui->btTrainerModeComplex->isChecked() ? 1 : 0);
    settings.setValue(QStringLiteral("A/CfgCount"), ui->edAutonomCfgCount->value());
    settings.setValue(QStringLiteral("C/CfgCount"), ui->edComplexCfgCount->value());
    settings.sync();
}

// Closing, rejecting and plain hiding all pass through here. This stores the mode and the counts;
// the combo choices are stored by savePanelSelections().
void TrainerUpdater::hideEvent(QHideEvent* event)
{
    saveState();
    QDialog::hideEvent(event);
}

void TrainerUpdater::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject the dialog on Escape, so the key is swallowed before it gets there.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

bool TrainerUpdater::isComplex() const
{
    return ui->btTrainerModeComplex->isChecked();
}

QWidget* TrainerUpdater::container(bool complex) const
{
    return complex ? ui->scrollerWidgetComplex : ui->scrollerWidgetAutonom;
}

QList<QWidget*> TrainerUpdater::panels(bool complex) const
{
    // Panels come back in the order they were added, so entry i is the panel numbered i + 1. The
    // callers that trim, number and upload panels depend on this.
    QList<QWidget*> out;
    for (QWidget* w : container(complex)->findChildren<QWidget*>(kPanel))
        // Panels on their way out (deleteLater) are no longer in the layout.
        if (container(complex)->layout()->indexOf(w) >= 0)
            out << w;
    return out;
}

void TrainerUpdater::trainerModeToggled(bool toggled)
{
    // The button being released also sends a signal, with false; only the one that becomes checked
    // switches the page.
    if (!toggled)
        return;
    ui->btUpload->setEnabled(!ui->btTrainerConfig->isChecked());
    ui->btConfigLoad->setEnabled(ui->btUpload->isEnabled());
    ui->btConfigSave->setEnabled(ui->btUpload->isEnabled());
    if (ui->btTrainerConfig->isChecked()) {
        setConnsTableActive(true);
        ui->pages->setCurrentIndex(2);
    } else {
        // Page 0 is the autonomous mode and page 1 the complex one. The table model is dropped
        // before the pairs are read again, so that edits made in the table steer the partner
        // selection on the panels.
        ui->pages->setCurrentIndex(isComplex() ? 1 : 0);
        setConnsTableActive(false);
        loadHostConns();
        updatePresetMenus();
    }
}

void TrainerUpdater::fillTerminalCombo(QComboBox* combo)
{
    // The role comes from the object name: cbTermInstr lists instructors, and a name without
    // "Instr" lists dispatchers. Each item carries the host id as user data and the address one
    // role higher.
    const bool instructor = combo->objectName().contains(QLatin1String("Instr"));
    const QString word = instructor ? QStringLiteral("инстр") : QStringLiteral("дисп");
    for (const TrainerTerminal& t : m_terminals) {
        if (excludedTerminal(t.name) || !t.name.contains(word, Qt::CaseInsensitive))
            continue;
        combo->addItem(t.name.simplified(), t.hostId);
        combo->setItemData(combo->count() - 1, t.hostIp, Qt::UserRole + 1);
    }
    // Adding to an empty combo selects its first item. Clearing that lets restorePanelSelections()
    // apply the saved choice and lets checkSelections() flag a combo nobody has set.
    combo->setCurrentIndex(-1);
}

void TrainerUpdater::fillConfCombo(QComboBox* combo, bool complex)
{
    const QString mode = complex ? QCoreApplication::translate("QObject", "компл")
                                 : QCoreApplication::translate("QObject", "автоном");
    const QString word =
        combo->objectName().contains(QLatin1String("Instr")) ? QStringLiteral("инстр") : QStringLiteral("дисп");
    // A configuration must name the mode in its own name, while the role word may stand in either
    // the name or the additional information.
    for (const TrainerUiConf& c : m_uiConfs) {
        if (!c.name.contains(mode, Qt::CaseInsensitive))
            continue;
        if (!c.name.contains(word, Qt::CaseInsensitive) && !c.addInfo.contains(word, Qt::CaseInsensitive))
            continue;
        // This exact text is also what savePanelSelections() stores and what the partner search in
        // cbCurrentIndexChanged() compares, so a change of format breaks both.
        combo->addItem(QStringLiteral("%1 / %2").arg(c.name.simplified(), c.addInfo.simplified()), c.version);
        combo->setItemData(combo->count() - 1, c.name.simplified(), Qt::UserRole + 1);
    }
    combo->setCurrentIndex(-1);
}

void TrainerUpdater::panelCountChanged(int)
{
    // The spin box that sent the signal tells which mode to rebuild, so a direct call does
    // nothing.
    const QObject* from = sender();
    if (!from)
        return;
    const bool complex = from->objectName().contains(QLatin1String("Complex"), Qt::CaseInsensitive);
    QWidget* box = container(complex);
    const int target = (complex ? ui->edComplexCfgCount : ui->edAutonomCfgCount)->value();
    auto* layout = qobject_cast<QVBoxLayout*>(box->layout());
    // The old spacer goes first so that new panels are not placed below it. Counting down keeps
    // the remaining indexes valid while items are taken out.
    for (int i = layout->count() - 1; i >= 0; --i)
        if (layout->itemAt(i)->spacerItem())
            delete layout->takeAt(i);

    QList<QWidget*> current = panels(complex);
    // Panels leave from the highest number down: going from 5 to 3 removes 5, then 4. Their
    // choices are saved first, so raising the count again brings them back. Removal from the
    // layout is immediate because panels() relies on it to skip widgets awaiting deletion.
    while (current.size() > target) {
        QWidget* last = current.takeLast();
        savePanelSelections(last, complex);
        layout->removeWidget(last);
        last->hide();
        last->deleteLater();
    }
    if (current.size() < target) {
        QFile resource(QStringLiteral(":/files/trainerupdater_panel_complex.ui"));
        resource.open(QIODevice::ReadOnly);
        QUiLoader loader;
        for (int n = current.size(); n < target; ++n) {
            // Each load reads the form to its end, so the file is rewound before the next panel.
            resource.seek(0);
            QWidget* panel = loader.load(&resource, this);
            // A failed load ends the loop, and the panels built so far stay in use.
            if (!panel)
                break;
            panel->findChild<QLabel*>(QStringLiteral("lNumber"))->setText(QString::number(n + 1));
            panel->findChild<QLabel*>(QStringLiteral("lTermInstr"))->setText(tr("Инструктор"));
            panel->findChild<QLabel*>(QStringLiteral("lTermDisp"))->setText(tr("Диспетчер"));
            panel->findChild<QLabel*>(QStringLiteral("lConfInstr"))->setText(tr("Конфигурация"));
            panel->findChild<QLabel*>(QStringLiteral("lConfDisp"))->setText(tr("Конфигурация"));
            layout->addWidget(panel);
            panel->setVisible(true);
            box->adjustSize();
        }
        // Collected after the new panels are in place, so their combos are included. Signals are
        // blocked while lists are filled and choices restored; otherwise setting one combo could
        // change its partner through cbCurrentIndexChanged() and override a saved choice.
        const QList<QComboBox*> all = findChildren<QComboBox*>();
        for (QComboBox* c : all)
            c->blockSignals(true);
        static const QRegularExpression term(QStringLiteral("cbTerm.*"));
        static const QRegularExpression conf(QStringLiteral("cbConf.*"));
        for (QComboBox* c : box->findChildren<QComboBox*>()) {
            // A filled combo belongs to a panel that already existed; filling it again would
            // duplicate its items and clear the user's choice.
            if (c->count() > 0)
                continue;
            if (term.match(c->objectName()).hasMatch()) {
                c->setItemDelegate(new QStyledItemDelegate(this));
                fillTerminalCombo(c);
            } else if (conf.match(c->objectName()).hasMatch()) {
                c->setItemDelegate(new QStyledItemDelegate(this));
                fillConfCombo(c, complex);
            }
        }
        // Older panels are visited as well, but combos that already have a selection are left
        // alone.
        for (QWidget* panel : panels(complex))
            restorePanelSelections(panel, complex);
        for (QComboBox* c : all) {
            // The loop also meets combos connected on an earlier pass, and the unique connection
            // keeps the slot from running twice for one change.
            connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &TrainerUpdater::cbCurrentIndexChanged, Qt::UniqueConnection);
            c->blockSignals(false);
        }
    }
    layout->addItem(new QSpacerItem(20, 400, QSizePolicy::Minimum, QSizePolicy::Ignored));
    // The panels keep to the top: lay the column out again with its spacer in place.
    layout->activate();
}

void TrainerUpdater::cbCurrentIndexChanged(int index)
{
    auto* combo = qobject_cast<QComboBox*>(sender());
    // Clearing a combo gives index -1 and leaves its partner untouched.
    if (index < 0 || !combo || !combo->parentWidget())
        return;
    QWidget* panel = combo->parentWidget();
    auto sibling = [panel](const char* name) { return panel->findChild<QComboBox*>(QLatin1String(name)); };
    const QString name = combo->objectName();
    if (name.startsWith(QLatin1String("cbTerm"))) {
        QComboBox* partner = sibling(name == QLatin1String("cbTermInstr") ? "cbTermDisp" : "cbTermInstr");
        if (!partner)
            return;
        const int host = combo->itemData(index, Qt::UserRole).toInt();
        // A pair works in both directions: with (3, 7) stored, choosing 3 selects 7 and choosing 7
        // selects 3. If the other half is not in the partner's list, the search goes on to the
        // next pair.
        for (const TrainerHostConn& c : m_hostConns) {
            int wanted = -1;
            if (c.hostId == host)
                wanted = c.hostId2;
            else if (c.hostId2 == host)
                wanted = c.hostId;
            else
                continue;
            const int found = partner->findData(wanted, Qt::UserRole, Qt::MatchExactly);
            if (found >= 0) {
                // The partner must not answer with a selection of its own. With pairs (1, 5) and
                // (2, 5), choosing 2 selects 5; unblocked, 5 would match the first pair and turn
                // the 2 into 1.
                const bool blocked = partner->blockSignals(true);
                partner->setCurrentIndex(found);
                partner->blockSignals(blocked);
                return;
            }
        }
    } else if (name.startsWith(QLatin1String("cbConf"))) {
        QComboBox* partner = sibling(name == QLatin1String("cbConfInstr") ? "cbConfDisp" : "cbConfInstr");
        if (!partner)
            return;
        // The counterpart is found by swapping the role word: "X инстр / Y" looks for "X дисп /
        // Y", ignoring case. If no such item exists, the partner keeps its choice.
        QString text = combo->currentText();
        if (text.contains(QStringLiteral("дисп"), Qt::CaseInsensitive))
            text.replace(QStringLiteral("дисп"), QStringLiteral("инстр"), Qt::CaseInsensitive);
        else
            text.replace(QStringLiteral("инстр"), QStringLiteral("дисп"), Qt::CaseInsensitive);
        const int found = partner->findText(text, Qt::MatchFixedString);
        // Signals stay on here, so the partner runs this slot too. Swapping the word back normally
        // finds the item already current, and setting the same index emits nothing.
        if (found >= 0)
            partner->setCurrentIndex(found);
    }
}

void TrainerUpdater::restorePanelSelections(QWidget* panel, bool complex)
{
    auto* number = panel->findChild<QLabel*>(QStringLiteral("lNumber"));
    if (!number)
        return;
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    settings.beginGroup(kGroup);
    settings.beginGroup(complex ? QStringLiteral("C") : QStringLiteral("A"));
    for (QComboBox* c : panel->findChildren<QComboBox*>()) {
        if (c->currentIndex() >= 0)
            continue;
        // The panel number is part of the key: the instructor terminal of panel 2 is stored as
        // cbTermInstr2, in the group of its mode.
        const QString key = c->objectName() + number->text();
        // Terminals are saved as host ids and are found here. A saved configuration is text, which
        // converts to 0, and a missing key gives -1; no item carries either, so the search by text
        // follows.
        int found = c->findData(settings.value(key, -1).toInt(), Qt::UserRole, Qt::MatchExactly);
        if (found < 0)
            found = c->findText(settings.value(key, QStringLiteral("-")).toString(), Qt::MatchFixedString);
        if (found >= 0)
            c->setCurrentIndex(found);
    }
}

void TrainerUpdater::savePanelSelections(QWidget* panel, bool complex)
{
    auto* number = panel->findChild<QLabel*>(QStringLiteral("lNumber"));
    if (!number)
        return;
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    settings.beginGroup(kGroup);
    settings.beginGroup(complex ? QStringLiteral("C") : QStringLiteral("A"));
    for (QComboBox* c : panel->findChildren<QComboBox*>()) {
        // An unselected combo writes nothing, so the choice saved earlier under its key survives.
        if (c->currentIndex() < 0)
            continue;
        const QString key = c->objectName() + number->text();
        // Configurations are stored by text, which still matches after their version number has
        // changed; terminals are stored by host id.
        if (c->objectName().contains(QLatin1String("Conf"), Qt::CaseInsensitive))
            settings.setValue(key, c->currentText());
        else
            settings.setValue(key, c->currentData(Qt::UserRole));
    }
    settings.sync();
}

QList<QComboBox*> TrainerUpdater::pageCombos() const
{
    return ui->pages->currentWidget()->findChildren<QComboBox*>();
}

bool TrainerUpdater::checkSelections()
{
    const QList<QComboBox*> combos = pageCombos();
    // One terminal cannot stand in two positions: its files would be prepared and reported once.
    QHash<int, int> uses;
    for (QComboBox* c : combos)
        if (c->objectName().startsWith(QLatin1String("cbTerm")) && c->currentIndex() >= 0)
            ++uses[c->currentData(Qt::UserRole).toInt()];
    bool ok = true;
    for (QComboBox* c : combos) {
        bool invalid = c->currentIndex() < 0;
        // A repeated host marks every combo that holds it: if host 4 is chosen on two panels, its
        // count is 2 and both are invalid.
        if (!invalid && c->objectName().startsWith(QLatin1String("cbTerm")))
            invalid = uses.value(c->currentData(Qt::UserRole).toInt()) > 1;
        // The loop does not stop at the first failure, since each combo needs its mark set or
        // cleared.
        ok = ok && !invalid;
        c->setProperty("invalid", invalid);
        QStyle* style = c->parentWidget() ? c->parentWidget()->style() : QApplication::style();
        // A style sheet rule that depends on a dynamic property is not evaluated again by itself;
        // the style has to be removed and applied anew for the mark to show.
        style->unpolish(c);
        style->polish(c);
        c->update();
    }
    return ok;
}

void TrainerUpdater::addLogMessage(const QString& text)
{
    QListWidget* list = isComplex() ? ui->lwLogComplex : ui->lwLogAutonom;
    // At 200 lines the oldest 131 are removed, leaving 69 before the new one is added. Repainting
    // is suspended so the list is not redrawn for each removal.
    if (list->count() > 199) {
        list->setUpdatesEnabled(false);
        while (list->count() > 69)
            delete list->takeItem(0);
        list->setUpdatesEnabled(true);
    }
    list->addItem(text);
    list->scrollToBottom();
    emit logMessage(text);
}

void TrainerUpdater::updateControlsEnabled()
{
    // The upload button's state doubles as the busy flag, so callers set it before calling this.
    const bool on = ui->btUpload->isEnabled();
    for (QWidget* w : {ui->pSwitcher, ui->wAutonomToolbar, ui->wComplexToolbar, static_cast<QWidget*>(ui->scrollerAutonom),
                       static_cast<QWidget*>(ui->scrollerComplex)})
        w->setEnabled(on);
}

void TrainerUpdater::intAccept()
{
    if (!checkSelections()) {
        addLogMessage(tr("Заданы не все параметры!"));
        return;
    }
    addLogMessage(QString());
    addLogMessage(tr("Подготовка файлов конфигураций..."));
    // The button is disabled before events are processed, so a second click cannot start another
    // upload from inside this one. Processing events lets the log lines and the disabled controls
    // appear before preparation begins.
    ui->btUpload->setEnabled(false);
    updateControlsEnabled();
    m_disabler->start();
    QCoreApplication::processEvents();

    m_filesInfo.clear();
    // The first half holds instructors and the second half dispatchers, so a pair's entries lie 50
    // apart: the third panel uses 2 and 52. This limits an upload to 50 panels.
    m_filesInfo.resize(100);
    const bool complex = isComplex();
    const QList<QWidget*> list = panels(complex);
    for (int i = 0; i < list.size() && i < 50; ++i) {
        savePanelSelections(list.at(i), complex);
        m_filesInfo[i].hostId = list.at(i)->findChild<QComboBox*>(QStringLiteral("cbTermInstr"))->currentData().toInt();
        m_filesInfo[50 + i].hostId =
            list.at(i)->findChild<QComboBox*>(QStringLiteral("cbTermDisp"))->currentData().toInt();
    }
    // A separate loop, because a directly connected receiver may answer during the emit; by then
    // every host has to be recorded, or the completion check could see too few.
    for (int j = 0; j < list.size() && j < 50; ++j) {
        emit prepareUpdateFiles(m_filesInfo.at(j).hostId,
                                list.at(j)->findChild<QComboBox*>(QStringLiteral("cbConfInstr"))->currentData().toUInt());
        emit prepareUpdateFiles(m_filesInfo.at(50 + j).hostId,
                                list.at(j)->findChild<QComboBox*>(QStringLiteral("cbConfDisp"))->currentData().toUInt());
    }
}

void TrainerUpdater::on_trainerUpdateSuccess(int hostId)
{
    // Each success restarts the ten seconds, so a long upload is not cut short while terminals
    // keep reporting.
    m_disabler->start();
    QCoreApplication::processEvents();
    for (ZURVTerminalConfigFilesInfo& info : m_filesInfo) {
        if (info.hostId == hostId) {
            info.updated = true;
            addLogMessage(tr("Обновление %1 завершено").arg(terminalByHost(hostId).name.simplified()));
            break;
        }
    }
    // Entries without a positive host id are unused and do not count. One recorded host still
    // waiting is enough to keep the controls disabled.
    for (const ZURVTerminalConfigFilesInfo& info : qAsConst(m_filesInfo))
        if (info.hostId > 0 && !info.updated)
            return;
    addLogMessage(tr("Обновление всех терминалов завершено"));
    m_disabler->stop();
    ui->btUpload->setEnabled(true);
    updateControlsEnabled();
}

void TrainerUpdater::disablerTimer_timeout()
{
    // Only the controls are released. m_filesInfo is kept, so a late success is still marked and
    // logged.
    ui->btUpload->setEnabled(true);
    updateControlsEnabled();
}

TrainerTerminal TrainerUpdater::terminalByHost(int hostId) const
{
    for (const TrainerTerminal& t : m_terminals)
        if (t.hostId == hostId)
            return t;
    // An unknown id gives host id 0 and empty strings, so callers can use the name without a
    // check.
    return TrainerTerminal();
}

TrainerUiConf TrainerUpdater::uiConfByVersion(int version) const
{
    for (const TrainerUiConf& c : m_uiConfs)
        if (int(c.version) == version)
            return c;
    return TrainerUiConf();
}

ZURVTerminalConfigFilesInfo TrainerUpdater::filesInfoByHost(int hostId) const
{
    for (const ZURVTerminalConfigFilesInfo& info : m_filesInfo)
        if (info.hostId == hostId)
            return info;
    ZURVTerminalConfigFilesInfo empty;
    empty.hostId = 0;
    empty.uiversion = 0;
    return empty;
}

int TrainerUpdater::findTerminalByName(const QString& word) const
{
    // The first match in the order of the loaded descriptions is taken; -1 means that no terminal
    // fits.
    for (const TrainerTerminal& t : m_terminals)
        if (!excludedTerminal(t.name) && t.name.contains(word, Qt::CaseInsensitive))
            return t.hostId;
    return -1;
}

void TrainerUpdater::setConnsTableActive(bool active)
{
    if (active) {
        // The model lives from entering the table page until leaving it; a repeated activation
        // keeps the existing one.
        if (m_connsModel)
            return;
        m_connsModel = new TrainerConnsModel(this, m_database->db, m_terminals);
        m_connsModel->setTable(QStringLiteral("TB_TRAINER_HOSTCONNS"));
        // Each edited cell is written to the database at once, so the page needs no save step.
        m_connsModel->setEditStrategy(QSqlTableModel::OnFieldChange);
        m_connsModel->setSort(0, Qt::AscendingOrder);
        m_connsModel->select();
        ui->tableConns->setModel(m_connsModel);
        // The column can be hidden only after the model is set, since the header has no sections
        // before that.
        ui->tableConns->hideColumn(0);
        QAbstractItemDelegate* old = ui->tableConns->itemDelegate();
        ui->tableConns->setItemDelegate(new TrainerConnsItemDelegate(this, m_terminals));
        // The view does not own a delegate set on it. One left from an earlier visit has this
        // dialog as parent and is deleted here, while the view's built-in delegate belongs to the
        // view and is left alone.
        if (old && old->parent() == this)
            old->deleteLater();
    } else if (m_connsModel) {
        // The view is detached before its model is deleted.
        ui->tableConns->setModel(nullptr);
        delete m_connsModel;
        m_connsModel = nullptr;
    }
}

void TrainerUpdater::on_btConnAdd_clicked()
{
    if (!m_connsModel)
        return;
    // With manual submission the new row stays in the model's cache until its cells are filled,
    // and submitAll() then writes it as one insert.
    m_connsModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    const int row = m_connsModel->rowCount();
    m_connsModel->insertRow(row);
    m_connsModel->setData(m_connsModel->index(row, 1), findTerminalByName(QStringLiteral("инстр")), Qt::EditRole);
    m_connsModel->setData(m_connsModel->index(row, 2), findTerminalByName(QStringLiteral("дисп")), Qt::EditRole);
    m_connsModel->setData(m_connsModel->index(row, 3), QString(QLatin1String("")), Qt::EditRole);
    m_connsModel->submitAll();
    // Changing the strategy reverts pending changes, so a row the database refused disappears from
    // the table.
    m_connsModel->setEditStrategy(QSqlTableModel::OnFieldChange);
    ui->tableConns->setCurrentIndex(m_connsModel->index(m_connsModel->rowCount() - 1, 0));
    ui->tableConns->setFocus();
}

void TrainerUpdater::on_btConnDel_clicked()
{
    if (!m_connsModel || !ui->tableConns->selectionModel())
        return;
    const QModelIndexList rows = ui->tableConns->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    if (QMessageBox::warning(this, windowTitle(), tr("Выделено записей: <b>%1</b>. Удалить?").arg(rows.size()),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Under manual submission removeRow() only marks a stored row, so the row numbers collected
    // above stay valid through the loop; submitAll() carries out the deletions.
    m_connsModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    for (const QModelIndex& index : rows)
        m_connsModel->removeRow(index.row());
    m_connsModel->submitAll();
    m_connsModel->setEditStrategy(QSqlTableModel::OnFieldChange);
}
