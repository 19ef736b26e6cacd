#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonpower.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttonselcal.h"
#include "zurvradioed137buttontx.h"
#include "zurvradiostationed137.h"

#include <QProgressBar>
#include <QTimer>
#include <QFile>
#include <QtTest>
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

// The ED-137 radio station and its sub-buttons against their tables (forms/widgets/*.tsv), and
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

namespace {

template <class Button>
void addStationButtonForm(FormTable::Forms &forms)
{
    forms.add(Button::staticMetaObject.className(), [] { return new Button(nullptr); });
}

} // namespace

void TestFormsWidgets::initTestCase()
{
    m_forms.add("ZURVRadioStationEd137", [] {
        auto *station = new ZURVRadioStationEd137(nullptr);
        // The sub-buttons carry no object names of their own.
        station->bssButton()->setObjectName("bssButton");
        station->powerButton()->setObjectName("powerButton");
        station->mainButton()->setObjectName("mainButton");
        station->selcalButton()->setObjectName("selcalButton");
        station->rxButton()->setObjectName("rxButton");
        station->txButton()->setObjectName("txButton");
        for (int i = 0; i < station->standbyButtons().size(); ++i)
            station->standbyButtons().at(i)->setObjectName(QStringLiteral("standby%1").arg(i + 1));
        station->configButton()->setObjectName("configButton");
        return station;
    });
    addStationButtonForm<ZURVRadioEd137ButtonBase>(m_forms);
    addStationButtonForm<ZURVRadioEd137ButtonMain>(m_forms);
    addStationButtonForm<ZURVRadioEd137ButtonRx>(m_forms);
    addStationButtonForm<ZURVRadioEd137ButtonTx>(m_forms);
    addStationButtonForm<ZURVRadioEd137ButtonPower>(m_forms);
    addStationButtonForm<ZURVRadioEd137ButtonBss>(m_forms);
    addStationButtonForm<ZURVRadioEd137ButtonSelcal>(m_forms);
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
    QTest::newRow("transmit") << "ZURVRadioEd137ButtonTx" << 50;
    QTest::newRow("power") << "ZURVRadioEd137ButtonPower" << 20;
    QTest::newRow("best signal") << "ZURVRadioEd137ButtonBss" << 15;
}

// The hold bar: hidden, without text, from 0 to the step count, transparent for the pointer.
void TestFormsWidgets::holdBars()
{
    QFETCH(QString, form);
    QFETCH(int, steps);
    const QList<QProgressBar *> bars = m_forms.get(form)->findChildren<QProgressBar *>();
    QCOMPARE(bars.size(), 1);
    QProgressBar *bar = bars.first();
    QVERIFY(bar->isHidden());
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), steps);
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The voice indication's stop timer: one single-shot child of 3000 ms.
void TestFormsWidgets::voiceStopTimer()
{
    QWidget *button = m_forms.get("ZURVRadioEd137ButtonBase");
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
    const QMetaObject &meta = ZURVRadioStationEd137::staticMetaObject;
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 45);
    for (const char *name : std::initializer_list<const char *>{"channelID2", "channelID3", "channelID4", "rxChannelsStr", "txChannelsStr", "bssHoldToActivate", "rxActivateWithTx", "excludeFromGlobalHeadset", "pttSwitch", "carrierSpacing", "pttOnAllChannels", "reserveSwitch", "rxDelayedMuxValuesStr"})
        QVERIFY2(meta.indexOfProperty(name) < 0, name);
}

// A font given to the station goes to its sub-buttons, to the SELCAL one 4 units smaller, in
// pixels or points as the font is given; and back.
void TestFormsWidgets::subButtonFonts()
{
    ZURVRadioStationEd137 station;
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
        "/icons/vexa/headset.png",
        "/icons/vexa/multiptt.png",
        "/icons/vexa/multiptt-white.png",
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
