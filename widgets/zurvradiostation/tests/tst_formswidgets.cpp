#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"
#include "zurvradiostation.h"

#include <QFile>
#include <QtTest>
#include "testsupport/formtable.h"
#include "../../testsupport/stationformchecks.h"
#include "testsupport/testmain.h"

// The standard radio station and its sub-buttons against their tables (forms/widgets/*.tsv), and
// what a table cannot name: the unnamed hold bars and timers of the sub-buttons.
class TestFormsWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_forms.clear(); }
    void properties_data();
    void properties() { FORM_TABLE_CHECK(m_forms); }
    void builtInImages();
    void holdBars_data();
    void holdBars();
    void voiceStopTimer();
    void propertySet();
    void subButtonFonts();

private:
    FormTable::Forms m_forms;
};

void TestFormsWidgets::initTestCase()
{
    m_forms.add("ZURVRadioStation", [] {
        auto *station = new ZURVRadioStation(nullptr);
        // The sub-buttons other than the standby ones carry no object names of their own.
        station->bssButton()->setObjectName("bssButton");
        station->powerButton()->setObjectName("powerButton");
        station->mainButton()->setObjectName("mainButton");
        station->selcalButton()->setObjectName("selcalButton");
        station->rxButton()->setObjectName("rxButton");
        station->txButton()->setObjectName("txButton");
        station->reserveMainButton()->setObjectName("reserveMainButton");
        station->reserveResButton()->setObjectName("reserveResButton");
        station->configButton()->setObjectName("configButton");
        return station;
    });
    StationFormChecks::addButtonForm<ZURVRadioButtonBase>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioButtonMain>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioButtonRx>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioButtonTx>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioButtonPower>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioButtonBss>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioButtonSelcal>(m_forms);
}

void TestFormsWidgets::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_WIDGETS_DIR)));
}

void TestFormsWidgets::holdBars_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("steps");
    QTest::newRow("transmit") << "ZURVRadioButtonTx" << 50;
    QTest::newRow("power") << "ZURVRadioButtonPower" << 20;
    QTest::newRow("best signal") << "ZURVRadioButtonBss" << 15;
}

// The hold bar: hidden, without text, from 0 to the step count, transparent for the pointer.
void TestFormsWidgets::holdBars()
{
    QFETCH(QString, form);
    QFETCH(int, steps);
    StationFormChecks::checkHoldBar(m_forms.get(form), steps);
}

// The voice indication's stop timer: one single-shot child of 3000 ms.
void TestFormsWidgets::voiceStopTimer()
{
    StationFormChecks::checkVoiceStopTimer(m_forms.get("ZURVRadioButtonBase"));
}

// The station's own properties: as many as its table has, none of those it leaves out.
void TestFormsWidgets::propertySet()
{
    StationFormChecks::checkOwnProperties(ZURVRadioStation::staticMetaObject, 51, {});
}

// A font given to the station goes to its sub-buttons, to the SELCAL one 4 units smaller, in
// pixels or points as the font is given; and back.
void TestFormsWidgets::subButtonFonts()
{
    StationFormChecks::checkSubButtonFonts<ZURVRadioStation>();
}

// The images the library carries for its widgets to draw.
void TestFormsWidgets::builtInImages()
{
    const char *const images[] = {
        "/icons/vexa/headset.png",
        "/icons/vexa/multiptt.png",
        "/icons/vexa/multiptt-white.png",
        "/icons/generator.png",
        "/icons/generator-white.png",
        "/icons/radiotel.png",
        "/icons/radiotel-white.png",
        "/icons/retranslate.png",
        "/icons/retranslate-white.png",
        "/icons/config24.png",
        "/icons/headset24.png",
        "/icons/power_on.png",
        "/icons/power_off.png",
        "/icons/edit_copy.png",
        "/icons/edit_cut.png",
        "/icons/edit_paste.png",
        "/icons/delete.png",
        "/icons/resize_corner.png",
    };
    for (const char *image : images)
        QVERIFY2(QFile::exists(QLatin1Char(':') + QLatin1String(image)), image);
}

ZEDI_TEST_MAIN(TestFormsWidgets)
#include "tst_formswidgets.moc"
