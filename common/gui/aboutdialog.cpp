/*
 * Fills a fixed-size about box in two stages. The constructor sets what stays for the dialog's
 * life: the rights year, the module table and the size. Every show event then rewrites the
 * captions, the build table and the product text from applicationTitle and the build details. The
 * branding switch and the module list are shared by the whole process. The constructor and the
 * show event each read the switch, so setShowBranding belongs before the dialog is constructed.
 */
#include "gui/aboutdialog.h"
#include "ui_aboutdialog.h"

#include "gui/versioninfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopedPointer>

namespace {

// Changing this after construction alters the texts at the next show but does not bring back a
// modules tab the constructor removed.
bool showBrandingSetting = true;
// Null until moduleList first runs; that null state is what triggers the building.
QScopedPointer<QStringList> modules;

} // namespace

void AboutDialog::initResources()
{
    // The linker may leave out the resource's self-registration when it sits in a static library,
    // hence the explicit call.
    Q_INIT_RESOURCE(commongui);
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    // Has to precede setupUi, which may load pictures by resource path; it also covers a program
    // that skipped the start-up call.
    initResources();
    ui->setupUi(this);
    setWindowTitle(tr("О программе"));
    // Fixed here and reused by the show event, so a dialog kept over New Year still shows the year
    // it was constructed in.
    m_year = yearText(QDate::currentDate());
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);

    const bool branding = brandingOn();
    ui->edLicense->setVisible(branding);
    if (branding) {
        QString maker, rights, licence;
        // An entry with fewer than four fields inherits maker, rights and licence from the last
        // full one, so the order of the list matters. "Qt5Gui" has one field and repeats the
        // values of "Qt5Core" above it; a short entry at the head of the list would get empty
        // cells.
        for (const QString& entry : moduleList(m_year)) {
            const QStringList fields = entry.split(QLatin1Char('/'));
            if (fields.size() > 3) {
                maker = fields.at(1);
                rights = fields.at(2);
                licence = fields.at(3);
            }
            const int row = ui->tableModules->rowCount();
            ui->tableModules->insertRow(row);
            const QStringList texts{fields.at(0), maker, rights, licence};
            for (int column = 0; column < 4; ++column) {
                auto* item = new QTableWidgetItem(texts.at(column));
                // Leaves out the editable flag: cells can be selected but not typed into.
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                ui->tableModules->setItem(row, column, item);
            }
        }
        ui->tableModules->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui->tableModules->resizeColumnsToContents();
    } else {
        // removeTab takes the page out without deleting it, so the form's pointers to the page and
        // its table stay valid.
        ui->tabsInfo->removeTab(ui->tabsInfo->indexOf(ui->tabModules));
    }

    // Measured only after the table is filled or the tab removed; equal minimum and maximum then
    // pin the size.
    adjustSize();
    setMinimumSize(size());
    setMaximumSize(size());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::setShowBranding(bool show)
{
    showBrandingSetting = show;
}

QString AboutDialog::productCaption()
{
    return QObject::tr("Комплекс средств речевой связи ЗУРВ");
}

QString AboutDialog::makerName()
{
    return QObject::tr("ООО «НОРГ»");
}

bool AboutDialog::brandingOn()
{
    // The caption is translated, so a translation without this word turns branding off whatever
    // the setting says.
    return productCaption().contains(QStringLiteral("ЗУРВ")) && showBrandingSetting;
}

QString AboutDialog::yearText(const QDate& today)
{
    // An invalid date reports year 0 and takes the fallback too.
    return today.year() < 2000 ? QStringLiteral("2023") : QString::number(today.year());
}

const QStringList& AboutDialog::moduleList(const QString& year)
{
    // The year counts only in the call that builds the list; later calls get the stored list
    // whatever year they pass.
    if (!modules) {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // Only the first entry of each maker is full. The program's name cannot add a separator,
        // since fileName() returns the part after the last slash.
        modules.reset(new QStringList{
            QStringLiteral("%1/%2/© %3 %2/%4").arg(program, makerName(), year, tr("Проприетарная")),
            QStringLiteral("zurvbuttonplugin"), QStringLiteral("zurvradiostationplugin"),
            QStringLiteral("zurvradiostationggsplugin"), QStringLiteral("zurvradiostationed137plugin"),
            QStringLiteral("zurvtabwidgetplugin"), QStringLiteral("zqv-terminal-server"),
            QStringLiteral("status-agent"),
            QStringLiteral("Qt5Core/Qt Group Plc/The Qt Company Ltd./GNU LGPL v3"),
            QStringLiteral("Qt5Gui"), QStringLiteral("Qt5Widgets"), QStringLiteral("Qt5Network"),
        });
    }
    return *modules;
}

void AboutDialog::moveEvent(QMoveEvent* event)
{
    // The base handler runs first, so receivers of the signal find its work done.
    QDialog::moveEvent(event);
    emit windowMoved();
}

void AboutDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void AboutDialog::showEvent(QShowEvent* event)
{
    const bool branding = brandingOn();
    ui->lProductGroup->setText(QStringLiteral("<b>") + productCaption() + QStringLiteral("</b>"));
    ui->lProductGroup->setVisible(branding);
    // Drops the first word: "ЗУРВ ВЕЛК" shows as "ВЕЛК", and a title without a space is shown
    // whole.
    const int space = applicationTitle.indexOf(QLatin1Char(' '));
    ui->lProduct->setText(space < 0 ? applicationTitle : applicationTitle.mid(space + 1));

    const BuildDetails build = buildDetails(true);

    // These pieces close one cell and open the next, so they fit only inside an open cell; the
    // owner part must bring complete rows.
    const QString cell = QStringLiteral("</td><td>");
    const QString nextRow = QStringLiteral("</td></tr><tr><td>");
    QString owner;
    if (branding) {
        owner = QStringLiteral("<tr><td>") + tr("Правообладатель") + cell + makerName()
              + QStringLiteral("</td></tr><tr><td>") + tr("Права") + cell + QStringLiteral("© ") + m_year
              + QStringLiteral("</td></tr>");
    } else {
        // Without branding one row of non-breaking spaces replaces the rights rows; HTML would
        // collapse ordinary spaces.
        QString blank;
        for (int i = 0; i < 22; ++i)
            blank += QStringLiteral("&nbsp;");
        owner = QStringLiteral("<tr><td>") + blank + QStringLiteral("</td></tr>");
    }
    ui->edInfo->setHtml(
        QStringLiteral("<table border='0' style='margin:0px;font-size:11pt;' cellspacing='3' cellpadding='0'>"
                       "<tbody><tr><td>")
        + tr("Версия") + cell + build.version + nextRow + tr("Дата сборки") + cell + build.dateTime + nextRow
        + tr("Детали сборки") + cell + build.details + QStringLiteral("</td></tr>") + owner
        + QStringLiteral("</tbody></table>"));

    ui->edLicense->setVisible(branding);
    if (branding)
        ui->edLicense->setHtml(productText());

    QDialog::showEvent(event);
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

QString AboutDialog::productText() const
{
    // Needs the whole title to match, with both words translated separately; it selects the wider
    // gap of 40px as well as the product row.
    const bool titleCase = applicationTitle == QObject::tr("ЗУРВ") + QLatin1Char(' ') + QObject::tr("ВЕЛК");
    const QString row = QStringLiteral("<tr><td>%1</td><td style='padding-left:40px;'>%2</td></tr>");
    QString text = QStringLiteral("<body style='font-size:13pt;'><p><span style='font-weight:600;color:#aa0000;'>")
                 + tr("Автоматизированная система управления воздушным движением") + QStringLiteral("</span><br>")
                 + tr("Изготовитель: %1").arg(makerName())
                 + QStringLiteral("<br>") + tr("Программное обеспечение поставляется по лицензии правообладателя")
                 + QStringLiteral("</p><p style='margin-top:") + (titleCase ? QStringLiteral("40") : QStringLiteral("22"))
                 + QStringLiteral("px;'></p><table border='0' style='margin:0px;font-size:12pt;' cellspacing='0' "
                                  "cellpadding='0'><tbody>");
    // The control GUI's title ends with its product name; it has no designation of its own.
    const bool control = applicationTitle.endsWith(QObject::tr("RAVA"));
    // The exact title is tested first, then the ending: "ЗУРВ RAVA" gets one row with an empty
    // designation, and any title matching neither gets the two console rows.
    if (titleCase) {
        text += row.arg(QStringLiteral("ЗДИ.00101-01"), tr("Программное обеспечение терминала оператора"));
    } else if (control) {
        text += row.arg(QString(), tr("Программное обеспечение управления и контроля комплекса"));
    } else {
        text += row.arg(QStringLiteral("ЗДИ.00102-01"), tr("Программное обеспечение пульта конференцсвязи"));
        text += row.arg(QStringLiteral("ЗДИ.00103-01"), tr("Программное обеспечение модели пульта"));
    }
    return text + QStringLiteral("</tbody></table></body>");
}
