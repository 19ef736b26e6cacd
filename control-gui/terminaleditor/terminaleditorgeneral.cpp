#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "sectiontextvalidator.h"
#include "vexadisplaynames.h"
#include "vexadevicehelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

// The "general" section: "key=value" entries joined by "|", sorted as plain text, one per key.

namespace {

QString checkState(const QCheckBox* box)
{
    return QString::number(int(box->checkState()));
}

QString spinValue(const QSpinBox* box)
{
    return QString::number(box->value());
}

QString base64Text(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

class GeneralEntries
{
public:
    explicit GeneralEntries(const QString& section)
    {
        for (const QString& part : section.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QString entry = part.simplified();
            const int eq = entry.indexOf(QLatin1Char('='));
            if (eq >= 0)
                values.insert(entry.left(eq), entry.mid(eq + 1));
        }
    }

    bool has(const char* key) const { return values.contains(QLatin1String(key)); }
    QString text(const char* key) const { return values.value(QLatin1String(key)); }
    int number(const char* key, int def, bool* valid = nullptr) const
    {
        bool ok = false;
        const int v = text(key).toInt(&ok, 10);
        if (valid)
            *valid = has(key) && ok;
        return ok ? v : def;
    }
    int unsignedNumber(const char* key, int def) const
    {
        bool ok = false;
        const uint v = text(key).toUInt(&ok, 10);
        return ok ? int(qMin<uint>(v, uint(std::numeric_limits<int>::max()))) : def;
    }
    void spin(QSpinBox* box, const char* key, int def) const { box->setValue(number(key, def)); }
    void check(QCheckBox* box, const char* key, int def) const
    {
        box->setCheckState(Qt::CheckState(qBound(0, number(key, def), 2)));
    }

private:
    QMap<QString, QString> values;
};

// Selects the item with this data, or the fallback index, and remembers the load-time index.
void selectByData(QComboBox* box, int data, int fallback)
{
    const int index = box->findData(data, Qt::UserRole, Qt::MatchExactly);
    box->setCurrentIndex(index < 0 ? fallback : index);
    box->setProperty("OValue", box->currentIndex());
}

void selectForwardTarget(QComboBox* box, const QString& text)
{
    if (!box || box->count() == 0)
        return;
    const int index = box->findData(text, Qt::UserRole, Qt::MatchExactly);
    box->setCurrentIndex(index < 0 ? box->count() - 1 : index);
}

bool containsAny(const QString& name, std::initializer_list<const char*> markers)
{
    for (const char* m : markers)
        if (name.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// Typed values that the sections store unescaped may not hold their separators; the protocol
// boxes of the RTSP parameters carry the protocol numbers as their item data.
void TerminalEditor::setupSectionInputs()
{
    const QString comment = QStringLiteral("-->");
    for (QLineEdit* edit : {ui->edDefaultAON, ui->edDefaultBearingAddress, ui->edAutoReferNoAnswerAddress,
                            ui->edAutoReferBusyAddress})
        edit->setValidator(new SectionTextValidator({QStringLiteral("|"), comment}, edit));
    for (QWidget* panel : {ui->pDocRadioRTP, ui->pDocGgsRTP, ui->pDocRoomRTP}) {
        for (QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
            if (edit->objectName() == QLatin1String("qt_spinbox_lineedit") || edit->inherits("QComboBox"))
                continue;
            edit->setValidator(new SectionTextValidator(
                {QStringLiteral("|"), QStringLiteral(","), QStringLiteral(";"), QStringLiteral("="), comment}, edit));
        }
        for (QComboBox* box : panel->findChildren<QComboBox*>())
            if (box->accessibleName() == QLatin1String("interleaved_ver"))
                for (int i = 0; i < box->count(); ++i)
                    box->setItemData(i, i + 1);
    }
}

QString TerminalEditor::generalSectionText() const
{
    QMap<QString, QString> v;
    auto spin = [&v](const char* key, const QSpinBox* box) { v.insert(QLatin1String(key), spinValue(box)); };
    auto check = [&v](const char* key, const QCheckBox* box) { v.insert(QLatin1String(key), checkState(box)); };
    auto text = [&v](const char* key, const QLineEdit* edit) { v.insert(QLatin1String(key), edit->text().trimmed()); };
    auto data = [&v](const char* key, const QComboBox* box) {
        v.insert(QLatin1String(key), QString::number(box->currentData(Qt::UserRole).toInt()));
    };
    auto optional = [&v](const char* key, const QCheckBox* box, const QSpinBox* value) {
        v.insert(QLatin1String(key), box->isChecked() ? spinValue(value) : QStringLiteral("0"));
    };

    spin("AnswerTimeout", ui->edAnswerTimeout);
    spin("ATOR", ui->edAnswerTimeoutRedial);
    spin("RedialPause", ui->edBusyPause);
    spin("MaxCalls", ui->edMaxCalls);
    spin("MaxDuration", ui->edMaxCallDuration);
    spin("HSSOBTO", ui->edHandsetStillOnBaseTimeout);
    check("HSASS", ui->cbHandsetUpAssign);
    check("HSAA", ui->cbHandsetUpAutoanswer);
    spin("MaxSilence", ui->edMaxCallSilence);
    spin("GGSEV", ui->edGgsExtraVol);
    spin("MissedIndicationTimeout", ui->edMissedIndicationTimeout);
    spin("RejIndTO", ui->edRejectedIndicationTimeout);
    check("GlobaHangupOnPtt", ui->cbHandsetPttGlobaHangup);
    check("CircularIntrusion", ui->cbCircularIntrusion);
    check("NAC", ui->cbNeedClickAccept);
    check("NACR", ui->cbNeedClickAcceptRadio);
    check("PTTP", ui->cbPttPanel);
    check("IntrusionAllowed", ui->cbIntrusionAllowed);
    check("PrioA", ui->cbPriorityAllowed);
    check("EavesdroppingAllowed", ui->cbEavesdroppingAllowed);
    check("MissedDuplexIndication", ui->cbMissedDuplexIndication);
    check("MissedSimplexIndication", ui->cbMissedSimplexIndication);
    check("RejInd", ui->cbRejectedIndication);
    text("DefaultAON", ui->edDefaultAON);
    text("DefBA", ui->edDefaultBearingAddress);
    spin("VADV", ui->edVad_ThVoice);
    spin("VADS", ui->edVad_ThSilence);
    spin("VADN", ui->edVad_ThSnr);
    spin("VADE", ui->edVad_ThE);
    spin("ARNoAnsTO", ui->edAutoReferNoAnswerTimeout);
    text("ARNoAnsAddr", ui->edAutoReferNoAnswerAddress);
    text("ARBusyAddr", ui->edAutoReferBusyAddress);
    optional("LongDoc", ui->cbLongDoc, ui->edLongDocTime);
    optional("SSVR", ui->cbScreensaver, ui->edScreensaverTo);
    check("SSVROG", ui->cbScreensaverOffGgs);
    v.insert(QStringLiteral("GDocR"), docChannelValue(ui->cbDocRadioType, ui->pDocRadioRTP));
    v.insert(QStringLiteral("GDocO"), docChannelValue(ui->cbDocGgsType, ui->pDocGgsRTP));
    v.insert(QStringLiteral("GDocRo"), docChannelValue(ui->cbDocRoomType, ui->pDocRoomRTP));
    data("GDocRoL", ui->cbDocRoomVexa);
    if (ui->cbDocRoomVexa->currentIndex() < 0)
        v.insert(QStringLiteral("GDocRoL"), QStringLiteral("-1"));
    spin("WndTO", ui->edAutoCloseTimeout);
    spin("RadioDetectAlert", ui->edRadioDetectAlert);
    spin("RadioRxCED", ui->edRadioRxCallEndDelay);
    spin("RadioRxPrioVol", ui->edRadioRxPriorityVolume);
    spin("RadioRxPrioVolBss", ui->edRadioRxPriorityVolumeBss);
    spin("RadioPttSt", ui->edRadioPttStuckTime);
    spin("RadioPttStR", ui->edRadioPttStuckReleaseTime);
    check("BusyOnRadioRx", ui->cbBusyOnRadioRx);
    check("BusyOnRadioTx", ui->cbBusyOnRadioTx);
    check("BusyOnGgs", ui->cbBusyOnGgs);
    check("SGORRx", ui->cbSilentGgsOnRadioRx);
    check("SGORPtt", ui->cbSilentGgsOnRadioPtt);
    check("SGOG", ui->cbSilentGgsOnGgs);
    check("DAGONG", ui->cbDropActiveGGSOnNewGgs);
    check("DAGONGO", ui->cbDropActiveGGSOnNewGgsOut);
    check("MuteRxOnRadioPtt", ui->cbMuteRxOnRadioPtt);
    check("MuteGGSOnRadioPtt", ui->cbMuteGGSOnRadioPtt);
    check("MuteGGSOnRadioRx", ui->cbMuteGGSOnRadioRx);
    check("MuteGGSOnGgs", ui->cbMuteGGSOnGgs);
    check("RadioMuxPttTalker", ui->cbRadioMuxPttTalker);
    spin("BSS_SST", ui->edBSSSessionStartThreshold);
    spin("BSS_ST", ui->edBSSSilenceThreshold);
    spin("BSS_SET", ui->edBSSSessionEndThreshold);
    spin("BSS_PRD", ui->edBSSPttReleaseDelay);
    spin("BSS_VT", ui->edBSSVoicedThreshold);
    spin("BSS_SRH", ui->edBSSSessionRecalcHyst);
    spin("BSS_ALH", ui->edBSSActivityLostHyst);
    check("BSS_PRIO", ui->cbBSSSupportPriority);
    data("RadioDefPrio", ui->cbRadioPrioDefault);
    data("GgsPrio", ui->cbGgsPrioDefault);
    data("PrioAns", ui->cbPrioCallAnswer);
    v.insert(QStringLiteral("TT"), base64Text(ui->edDescription->toPlainText()));
    v.insert(QStringLiteral("TT2"), base64Text(ui->edDescription2->toPlainText().trimmed()));
    v.insert(QStringLiteral("HID"), QString::number(hostId));
    check("LRA", ui->cbVexaRemapAllowed);
    check("IMA", ui->cbIncomingCallMuteAllowed);
    check("MVOL", ui->cbMainVolumeControlEnabled);
    check("EC", ui->cbEchoCanceller);

    QStringList entries;
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        entries << it.key() + QLatin1Char('=') + it.value();
    // Whole entries compared code unit by code unit: "GDocR=" before "GDocRo=", "TT2=" before "TT=".
    std::sort(entries.begin(), entries.end());
    return entries.join(QLatin1Char('|'));
}

void TerminalEditor::loadGeneralSection(const QByteArray& config)
{
    const GeneralEntries g(readConfigSection(config, QStringLiteral("general")));

    g.spin(ui->edAnswerTimeout, "AnswerTimeout", 15);
    g.spin(ui->edAnswerTimeoutRedial, "ATOR", ui->edAnswerTimeout->value());
    g.spin(ui->edBusyPause, "RedialPause", 5);
    g.spin(ui->edMaxCalls, "MaxCalls", -1);
    g.spin(ui->edMaxCallDuration, "MaxDuration", 600);
    g.spin(ui->edHandsetStillOnBaseTimeout, "HSSOBTO", 0);
    g.check(ui->cbHandsetUpAssign, "HSASS", 2);
    g.check(ui->cbHandsetUpAutoanswer, "HSAA", 2);
    g.spin(ui->edMaxCallSilence, "MaxSilence", 0);
    g.spin(ui->edGgsExtraVol, "GGSEV", 4);
    ui->edVad_ThVoice->setValue(g.unsignedNumber("VADV", 10));
    ui->edVad_ThSilence->setValue(g.unsignedNumber("VADS", 700));
    ui->edVad_ThSnr->setValue(g.unsignedNumber("VADN", 30));
    g.spin(ui->edVad_ThE, "VADE", -25);
    g.spin(ui->edMissedIndicationTimeout, "MissedIndicationTimeout", 15);
    g.spin(ui->edRejectedIndicationTimeout, "RejIndTO", 0);
    g.check(ui->cbHandsetPttGlobaHangup, "GlobaHangupOnPtt", 0);
    g.check(ui->cbCircularIntrusion, "CircularIntrusion", 0);
    g.check(ui->cbNeedClickAccept, "NAC", 0);
    g.check(ui->cbNeedClickAcceptRadio, "NACR", 0);
    g.check(ui->cbPttPanel, "PTTP", 0);
    g.check(ui->cbIntrusionAllowed, "IntrusionAllowed", 2);
    g.check(ui->cbPriorityAllowed, "PrioA", 2);
    g.check(ui->cbEavesdroppingAllowed, "EavesdroppingAllowed", 2);
    g.check(ui->cbMissedDuplexIndication, "MissedDuplexIndication", 0);
    g.check(ui->cbMissedSimplexIndication, "MissedSimplexIndication", 0);
    g.check(ui->cbRejectedIndication, "RejInd", 0);

    if (g.has("DefaultAON")) {
        ui->edDefaultAON->setText(g.text("DefaultAON"));
    } else {
        // Without a stored identity: the last number of the first SIP connection's address at that address.
        ui->edDefaultAON->clear();
        if (ui->treeSips->topLevelItemCount() > 0) {
            const QString address = ui->treeSips->topLevelItem(0)->text(2);
            const int dot = address.lastIndexOf(QLatin1Char('.'));
            if (dot > 0)
                ui->edDefaultAON->setText(QStringLiteral("sip:%1@%2").arg(address.mid(dot + 1), address));
        }
    }
    ui->edDefaultBearingAddress->setText(g.text("DefBA"));

    auto optional = [&g](QCheckBox* box, QSpinBox* value, const char* key, int fallback) {
        bool valid = false;
        int n = g.number(key, fallback, &valid);
        box->setChecked(g.has(key));
        if (!valid || n < 1) {
            box->setChecked(false);
            n = fallback;
        }
        value->setValue(n);
    };
    optional(ui->cbLongDoc, ui->edLongDocTime, "LongDoc", 30);
    emit ui->cbLongDoc->stateChanged(int(ui->cbLongDoc->checkState()));
    optional(ui->cbScreensaver, ui->edScreensaverTo, "SSVR", 10);
    g.check(ui->cbScreensaverOffGgs, "SSVROG", 2);
    emit ui->cbScreensaver->stateChanged(int(ui->cbScreensaver->checkState()));

    for (QComboBox* type : {ui->cbDocRadioType, ui->cbDocGgsType, ui->cbDocRoomType})
        while (type->count() > 4)
            type->removeItem(type->count() - 1);
    for (auto it = vexaChannelNames.cbegin(); it != vexaChannelNames.cend(); ++it) {
        const QString& name = it.value();
        const bool alias = containsAny(name, {"~audio-hand~", "~audio-head~", "~audio-mic~", "~audio-speaker~", "~audio-rec~"});
        deviceDisplayNames.insert(it.key(), alias ? getVexaNameFromAudioAlias(name) : getVexaInternalName(name));
        if (containsAny(name, {"~audio-rec~"})) {
            const QIcon icon(getVexaIconNameDb(name));
            for (QComboBox* type : {ui->cbDocRadioType, ui->cbDocGgsType, ui->cbDocRoomType})
                type->addItem(icon, getVexaDisplayNameDb(name, -1), -it.key());
        }
    }

    loadDocChannel(ui->cbDocRadioType, ui->pDocRadioRTP, g.has("GDocR"), g.text("GDocR"));
    loadDocChannel(ui->cbDocGgsType, ui->pDocGgsRTP, g.has("GDocO"), g.text("GDocO"));
    loadDocChannel(ui->cbDocRoomType, ui->pDocRoomRTP, g.has("GDocRo"), g.text("GDocRo"));
    selectByData(ui->cbDocRoomVexa, g.number("GDocRoL", -1), 0);

    g.spin(ui->edAutoCloseTimeout, "WndTO", 0);
    g.spin(ui->edAutoReferNoAnswerTimeout, "ARNoAnsTO", 60);
    ui->edAutoReferNoAnswerAddress->setText(g.text("ARNoAnsAddr"));
    selectForwardTarget(ui->cbAutoReferNoAnswerAddress, g.text("ARNoAnsAddr"));
    ui->edAutoReferBusyAddress->setText(g.text("ARBusyAddr"));
    selectForwardTarget(ui->cbAutoReferBusyAddress, g.text("ARBusyAddr"));
    g.spin(ui->edRadioDetectAlert, "RadioDetectAlert", 3);
    g.spin(ui->edRadioRxCallEndDelay, "RadioRxCED", 1500);
    g.spin(ui->edRadioRxPriorityVolume, "RadioRxPrioVol", -4);
    g.spin(ui->edRadioPttStuckTime, "RadioPttSt", 60);
    g.spin(ui->edRadioPttStuckReleaseTime, "RadioPttStR", 0);

    // A blocking mode implies the matching busy indication.
    auto blocking = [&g](QCheckBox* mute, const char* muteKey, int muteDefault, QCheckBox* busy, const char* busyKey,
                         int busyDefault) {
        g.check(mute, muteKey, muteDefault);
        if (mute->isChecked())
            busy->setChecked(true);
        else
            g.check(busy, busyKey, busyDefault);
    };
    blocking(ui->cbMuteGGSOnGgs, "MuteGGSOnGgs", 0, ui->cbBusyOnGgs, "BusyOnGgs", 2);
    ui->lPrioCallAnswer->setEnabled(ui->cbMuteGGSOnGgs->isChecked());
    ui->cbPrioCallAnswer->setEnabled(ui->cbMuteGGSOnGgs->isChecked());
    blocking(ui->cbMuteGGSOnRadioPtt, "MuteGGSOnRadioPtt", 2, ui->cbBusyOnRadioTx, "BusyOnRadioTx", 2);
    blocking(ui->cbMuteGGSOnRadioRx, "MuteGGSOnRadioRx", 0, ui->cbBusyOnRadioRx, "BusyOnRadioRx", 0);
    g.check(ui->cbDropActiveGGSOnNewGgs, "DAGONG", 0);
    g.check(ui->cbDropActiveGGSOnNewGgsOut, "DAGONGO", 0);

    auto silent = [&g](QCheckBox* box, const char* key, const QCheckBox* busy) {
        bool valid = false;
        const int n = g.number(key, 0, &valid);
        box->setCheckState(Qt::CheckState(valid && busy->isChecked() ? qBound(0, n, 2) : 0));
        box->setEnabled(busy->isChecked());
    };
    silent(ui->cbSilentGgsOnGgs, "SGOG", ui->cbBusyOnGgs);
    silent(ui->cbSilentGgsOnRadioRx, "SGORRx", ui->cbBusyOnRadioRx);
    silent(ui->cbSilentGgsOnRadioPtt, "SGORPtt", ui->cbBusyOnRadioTx);

    g.check(ui->cbMuteRxOnRadioPtt, "MuteRxOnRadioPtt", 2);
    g.check(ui->cbRadioMuxPttTalker, "RadioMuxPttTalker", 0);
    g.spin(ui->edBSSSessionStartThreshold, "BSS_SST", 700);
    g.spin(ui->edBSSSilenceThreshold, "BSS_ST", 1200);
    g.spin(ui->edBSSSessionEndThreshold, "BSS_SET", 1500);
    g.spin(ui->edBSSPttReleaseDelay, "BSS_PRD", 0);
    g.spin(ui->edBSSVoicedThreshold, "BSS_VT", 30);
    g.spin(ui->edBSSSessionRecalcHyst, "BSS_SRH", 15);
    g.spin(ui->edBSSActivityLostHyst, "BSS_ALH", 25);
    g.spin(ui->edRadioRxPriorityVolumeBss, "RadioRxPrioVolBss", -4);
    g.check(ui->cbBSSSupportPriority, "BSS_PRIO", 0);
    emit ui->cbBSSSupportPriority->stateChanged(int(ui->cbBSSSupportPriority->checkState()));

    selectByData(ui->cbRadioPrioDefault, g.number("RadioDefPrio", 15), 15);
    selectByData(ui->cbGgsPrioDefault, g.number("GgsPrio", 0), 0);
    selectByData(ui->cbPrioCallAnswer, g.number("PrioAns", 0), 0);

    g.check(ui->cbVexaRemapAllowed, "LRA", 2);
    g.check(ui->cbIncomingCallMuteAllowed, "IMA", 2);
    g.check(ui->cbMainVolumeControlEnabled, "MVOL", 2);
    g.check(ui->cbEchoCanceller, "EC", 0);
}
