#include "zurvradioggsbuttonbase.h"
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonpower.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttonselcal.h"
#include "zurvradioggsbuttontx.h"
#include "zurvradiostationggs.h"

#include <QTimer>
#include <QFile>
#include <QtTest>
#include "testsupport/formtable.h"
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

namespace {

template <class Button>
void addGgsButtonForm(FormTable::Forms &forms)
{
    forms.add(Button::staticMetaObject.className(), [] { return new Button(nullptr); });
}

} // namespace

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
    addGgsButtonForm<ZURVRadioGgsButtonBase>(m_forms);
    addGgsButtonForm<ZURVRadioGgsButtonMain>(m_forms);
    addGgsButtonForm<ZURVRadioGgsButtonRx>(m_forms);
    addGgsButtonForm<ZURVRadioGgsButtonTx>(m_forms);
    addGgsButtonForm<ZURVRadioGgsButtonPower>(m_forms);
    addGgsButtonForm<ZURVRadioGgsButtonBss>(m_forms);
    addGgsButtonForm<ZURVRadioGgsButtonSelcal>(m_forms);
}

void TestFormsWidgets::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_WIDGETS_DIR)));
}

// The flash stopper: one single-shot child of 3000 ms, idle.
void TestFormsWidgets::voiceStopTimer()
{
    QWidget *button = m_forms.get("ZURVRadioGgsButtonBase");
    QList<QTimer *> stop;
    for (QTimer *timer : button->findChildren<QTimer *>())
        if (timer->interval() == 3000)
            stop << timer;
    QCOMPARE(stop.size(), 1);
    QVERIFY(stop.first()->isSingleShot());
    QVERIFY(!stop.first()->isActive());
}

// The station's own properties: as many as its table has, none of those it leaves out.
void TestFormsWidgets::propertySet()
{
    const QMetaObject &meta = ZURVRadioStationGgs::staticMetaObject;
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 36);
    for (const char *name : std::initializer_list<const char *>{"channelID2", "channelID3", "channelID4", "rxChannelsStr", "txChannelsStr", "rxPreventOffLocal", "txHoldToActivate", "bssHoldToActivate", "rxActivateWithTx", "showSessionlessVad", "excludeFromGlobalHeadset", "pttSwitch", "bssAllowPreferredTxSelection", "carrierSpacing", "pttOnAllChannels", "standbySwitch", "rxDelayedMuxValuesStr"})
        QVERIFY2(meta.indexOfProperty(name) < 0, name);
}

// A font given to the station goes to its sub-buttons, to the SELCAL one 4 units smaller, in
// pixels or points as the font is given; and back.
void TestFormsWidgets::subButtonFonts()
{
    ZURVRadioStationGgs station;
    for (int round = 0; round < 2; ++round) {
        QFont pixels = station.font();
        pixels.setPixelSize(20 + round);
        station.setFont(pixels);
        QCOMPARE(station.mainButton()->font().pixelSize(), 20 + round);
        QCOMPARE(station.rxButton()->font().pixelSize(), 20 + round);
        QCOMPARE(station.selcalButton()->font().pixelSize(), 16 + round);
        QFont points = station.font();
        points.setPointSize(14 + round);
        station.setFont(points);
        QCOMPARE(station.txButton()->font().pointSize(), 14 + round);
        QCOMPARE(station.selcalButton()->font().pointSize(), 10 + round);
    }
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
