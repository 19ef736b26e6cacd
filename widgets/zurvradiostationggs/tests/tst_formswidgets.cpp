#include "zurvradioggsbuttonbase.h"
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonpower.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttonselcal.h"
#include "zurvradioggsbuttontx.h"
#include "zurvradiostationggs.h"

#include <QFile>
#include <QtTest>
#include "testsupport/formtable.h"
#include "../../testsupport/stationformchecks.h"
#include "testsupport/testmain.h"

// The training-intercom radio station and its sub-buttons against their tables
// (forms/widgets/*.tsv), and the sub-buttons' unnamed voice stop timer.
class TestFormsWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_forms.clear(); }
    void properties_data();
    void properties() { FORM_TABLE_CHECK(m_forms); }
    void builtInImages();
    void voiceStopTimer();
    void propertySet();
    void subButtonFonts();

private:
    FormTable::Forms m_forms;
};

void TestFormsWidgets::initTestCase()
{
    m_forms.add("ZURVRadioStationGgs", [] {
        auto *station = new ZURVRadioStationGgs(nullptr);
        // The sub-buttons carry no object names of their own.
        station->bssButton()->setObjectName("bssButton");
        station->powerButton()->setObjectName("powerButton");
        station->mainButton()->setObjectName("mainButton");
        station->selcalButton()->setObjectName("selcalButton");
        station->rxButton()->setObjectName("rxButton");
        station->txButton()->setObjectName("txButton");
        station->reserveButton(false)->setObjectName("reserveMainButton");
        station->reserveButton(true)->setObjectName("reserveResButton");
        return station;
    });
    StationFormChecks::addButtonForm<ZURVRadioGgsButtonBase>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioGgsButtonMain>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioGgsButtonRx>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioGgsButtonTx>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioGgsButtonPower>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioGgsButtonBss>(m_forms);
    StationFormChecks::addButtonForm<ZURVRadioGgsButtonSelcal>(m_forms);
}

void TestFormsWidgets::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_WIDGETS_DIR)));
}

// The flash stopper: one single-shot child of 3000 ms, idle.
void TestFormsWidgets::voiceStopTimer()
{
    StationFormChecks::checkVoiceStopTimer(m_forms.get("ZURVRadioGgsButtonBase"));
}

// The station's own properties: as many as its table has, none of those it leaves out.
void TestFormsWidgets::propertySet()
{
    StationFormChecks::checkOwnProperties(ZURVRadioStationGgs::staticMetaObject, 36, {"channelID2", "channelID3", "channelID4", "rxChannelsStr", "txChannelsStr", "rxPreventOffLocal", "txHoldToActivate", "bssHoldToActivate", "rxActivateWithTx", "showSessionlessVad", "excludeFromGlobalHeadset", "pttSwitch", "bssAllowPreferredTxSelection", "carrierSpacing", "pttOnAllChannels", "standbySwitch", "rxDelayedMuxValuesStr"});
}

// A font given to the station goes to its sub-buttons, to the SELCAL one 4 units smaller, in
// pixels or points as the font is given; and back.
void TestFormsWidgets::subButtonFonts()
{
    StationFormChecks::checkSubButtonFonts<ZURVRadioStationGgs>();
}

// The images the library carries for its widgets to draw.
void TestFormsWidgets::builtInImages()
{
    const char *const images[] = {
        "/icons/vexa/multiptt-white.png",
        "/icons/vexa/headset.png",
        "/icons/vexa/multiptt.png",
        "/icons/generator.png",
        "/icons/generator-white.png",
        "/icons/radiotel.png",
        "/icons/radiotel-white.png",
        "/icons/retranslate.png",
        "/icons/retranslate-white.png",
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
