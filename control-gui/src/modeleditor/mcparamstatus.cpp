#include "mcparamstatus.h"

#include "textformat.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
constexpr int kMaxValue = 9999999;

int clamped(const QVariant& v)
{
    const qlonglong n = v.toLongLong();
    return int(qBound<qlonglong>(0, n, kMaxValue));
}
} // namespace

MCparamstatus::MCparamstatus(ZURVDatabase* db, EventLanguageDictionary*, QWidget* parent, int param_id)
    : QDialog(parent), database(db), paramId(param_id)
{
    resize(412, 177);
    setWindowTitle(tr("Переменная"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto spin = [](const char* name) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, kMaxValue);
        return s;
    };
    spinBox = spin("spinBox");
    spinBox_2 = spin("spinBox_2");
    spinBox_3 = spin("spinBox_3");
    spinBox_4 = spin("spinBox_4");
    comboBox = new QComboBox;
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->addItems({QString(), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("s")});
    grid->addWidget(namedLabel(tr("Timeout"), "label"), 0, 0);
    grid->addWidget(spinBox, 0, 1, 1, 2);
    grid->addWidget(namedLabel(tr("Retry count"), "label_2"), 1, 0);
    grid->addWidget(spinBox_2, 1, 1, 1, 2);
    grid->addWidget(namedLabel(tr("Scan step"), "label_3"), 2, 0);
    grid->addWidget(spinBox_3, 2, 1, 1, 2);
    grid->addWidget(namedLabel(tr("Method param"), "label_4"), 3, 0);
    grid->addWidget(comboBox, 3, 1);
    grid->addWidget(spinBox_4, 3, 2);
    grid->setColumnStretch(0, 6);
    grid->setColumnStretch(1, 10);
    grid->setColumnStretch(2, 10);
    top->addLayout(grid);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    top->addWidget(buttonBox);
    connect(buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &MCparamstatus::onSave);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    load();
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { methodParamEdited = true; });
    connect(spinBox_4, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { methodParamEdited = true; });
}

MCparamstatus::~MCparamstatus() = default;

void MCparamstatus::load()
{
    QSqlQuery* q = database->dbExec(
        QStringLiteral("select timeout,retry_count,scan_step,method_param from tb_snmp_param_statuses where param_id = ?"),
        QVariantList{paramId});
    if (!q)
        return;
    loadDone = true;
    QString methodParam;
    if (q->next()) {
        spinBox->setValue(clamped(q->value(0)));
        spinBox_2->setValue(clamped(q->value(1)));
        spinBox_3->setValue(clamped(q->value(2)));
        methodParam = q->value(3).toString();
    }
    q->finish();
    delete q;
    const QStringList parts = methodParam.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        comboBox->setCurrentIndex(comboBox->findText(parts.at(0), Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (parts.size() > 1) {
        bool ok = false;
        const qlonglong n = parts.at(1).toLongLong(&ok);
        spinBox_4->setValue(ok ? int(qBound<qlonglong>(0, n, kMaxValue)) : 0);
    }
    // A known type whose value the box cannot show exactly is kept as stored.
    const int colon = methodParam.indexOf(QLatin1Char(':'));
    if (comboBox->currentIndex() > 0 && colon >= 0) {
        const QString value = methodParam.mid(colon + 1);
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok || n < 0 || n > kMaxValue || QString::number(n) != value)
            keptMethodParam = methodParam;
    }
}

void MCparamstatus::onSave()
{
    if (!loadDone) {
        // Values that were never read are not written over the stored ones; the refusal is logged.
        emit database->LogMsg(
            QStringLiteral("Request settings of variable instance %1 not saved: they could not be read").arg(paramId));
        return;
    }
    QString methodParam = comboBox->currentText().isEmpty()
                              ? QStringLiteral(" ")
                              : comboBox->currentText() + QLatin1Char(':') + QString::number(spinBox_4->value());
    if (!keptMethodParam.isEmpty() && !methodParamEdited)
        methodParam = keptMethodParam;
    if (QSqlQuery* q = database->dbExec(
            QStringLiteral("update tb_snmp_param_statuses set timeout=?,retry_count=?,scan_step=?,method_param=? "
                           "where param_id=?"),
            QVariantList{spinBox->value(), spinBox_2->value(), spinBox_3->value(), methodParam, paramId})) {
        q->finish();
        delete q;
    }
}
