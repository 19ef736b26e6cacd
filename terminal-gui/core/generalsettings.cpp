#include "core/generalsettings.h"

#include <QStringList>

#include <limits>

GeneralSettings generalSettings;
QVector<int> toolbarFunctionTables[2];
TerminalSettingsValues terminalSettings;

namespace {

// Large times must not wrap to negative time-outs: computed in 64 bits, held within an int.
int clampedMilliseconds(qint64 ms)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), ms, std::numeric_limits<int>::max()));
}

class SectionReader
{
public:
    explicit SectionReader(const QString& text) : m_map(GeneralSettings::parseSection(text)) {}

    bool has(const char* key) const { return m_map.contains(QLatin1String(key)); }
    QString text(const char* key) const { return m_map.value(QLatin1String(key)); }

    int number(const char* key, int def) const
    {
        bool ok = false;
        const int v = text(key).toInt(&ok, 10);
        return ok ? v : def;
    }
    uint unsignedNumber(const char* key, uint def) const
    {
        bool ok = false;
        const uint v = text(key).toUInt(&ok, 10);
        return ok ? v : def;
    }
    // Seconds or minutes stored as milliseconds; the default is already in milliseconds.
    int scaled(const char* key, int factor, int def) const
    {
        bool ok = false;
        const int v = text(key).toInt(&ok, 10);
        return ok ? clampedMilliseconds(qint64(v) * factor) : def;
    }
    // A check state: on only for 2.
    bool check(const char* key, bool def) const
    {
        bool ok = false;
        const int v = text(key).toInt(&ok, 10);
        return ok ? v == 2 : def;
    }
    QString base64Text(const char* key) const
    {
        QByteArray bytes = QByteArray::fromBase64(text(key).toLatin1());
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        return QString::fromUtf8(bytes);
    }
    QString documentationTarget(const char* key, const QString& def, bool emptyAllowed) const
    {
        if (!has(key))
            return def;
        const QString value = text(key);
        bool ok = false;
        const int n = value.toInt(&ok, 10);
        if (ok) {
            if (n == 1)
                return QStringLiteral("Line_interface_#1");
            if (n == 2)
                return QStringLiteral("Line_interface_#2");
            return QString::number(qAbs(qint64(n)));
        }
        // A blank radio or telephone target would leave those sessions unrecorded: the
        // default line interface stays. Only the room target may be switched off so.
        if (value.isEmpty() && !emptyAllowed)
            return def;
        if (value.indexOf(QLatin1Char(':')) > 5)
            return QStringLiteral("rtp:") + value;
        return value;
    }

private:
    QMap<QString, QString> m_map;
};

} // namespace

QMap<QString, QString> GeneralSettings::parseSection(const QString& text)
{
    QMap<QString, QString> map;
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        map.insert(part.left(eq), part.mid(eq + 1));
    }
    return map;
}

void GeneralSettings::load(const QString& sectionText)
{
    const SectionReader r(sectionText);
    GeneralSettings& s = *this;
    s.TT = r.base64Text("TT");
    s.TT2 = r.base64Text("TT2");
    s.HID = r.number("HID", 0);
    s.TM = r.number("TM", -1);
    s.AnswerTimeout = r.scaled("AnswerTimeout", 1000, 15000);
    s.ATOR = r.scaled("ATOR", 1000, s.AnswerTimeout);
    s.RedialPause = r.scaled("RedialPause", 1000, 5000);
    s.MaxCalls = r.number("MaxCalls", -1);
    s.MaxDuration = r.scaled("MaxDuration", 1000, 600000);
    s.HSSOBTO = r.scaled("HSSOBTO", 1000, 0);
    s.HSASS = r.check("HSASS", true);
    s.HSAA = r.check("HSAA", true);
    s.GGSEV = r.number("GGSEV", 4);
    s.MaxSilence = r.scaled("MaxSilence", 1000, 0);
    s.MissedIndicationTimeout = r.scaled("MissedIndicationTimeout", 1000, 0);
    s.RejIndTO = r.scaled("RejIndTO", 1000, 0);
    s.RadioDetectAlert = r.scaled("RadioDetectAlert", 1000, 3000);
    s.RadioRxCED = r.number("RadioRxCED", 1500);
    s.RadioRxPrioVol = r.number("RadioRxPrioVol", -4);
    s.RadioRxPrioVolBss = r.number("RadioRxPrioVolBss", -4);
    s.RadioPttSt = r.scaled("RadioPttSt", 1000, 60000000);
    s.RadioPttStR = r.scaled("RadioPttStR", 1000, 0);
    s.RadioDefPrio = r.number("RadioDefPrio", 15);
    s.GgsPrio = r.number("GgsPrio", 0);
    s.PrioAns = r.number("PrioAns", 0);
    s.GlobaHangupOnPtt = r.number("GlobaHangupOnPtt", 0);
    s.CircularIntrusion = r.check("CircularIntrusion", false);
    s.NAC = r.check("NAC", false);
    s.NACR = r.check("NACR", false);
    s.PTTP = r.check("PTTP", false);
    s.IntrusionAllowed = r.check("IntrusionAllowed", true);
    s.PrioA = r.check("PrioA", true);
    s.EavesdroppingAllowed = r.check("EavesdroppingAllowed", true);
    s.MissedDuplexIndication = r.check("MissedDuplexIndication", false);
    s.MissedSimplexIndication = r.check("MissedSimplexIndication", false);
    s.RejInd = r.check("RejInd", false);
    s.DefaultAON = r.text("DefaultAON");
    s.DefBA = r.text("DefBA");
    s.ARNoAnsTO = r.scaled("ARNoAnsTO", 1000, 60000);
    s.ARNoAnsAddr = r.text("ARNoAnsAddr");
    s.ARBusyAddr = r.text("ARBusyAddr");
    {
        // One to four minutes of long documentation are rounded up to five.
        bool ok = false;
        const int minutes = r.text("LongDoc").toInt(&ok, 10);
        s.LongDoc = !ok ? 0 : (minutes >= 1 && minutes <= 4) ? 300000 : clampedMilliseconds(qint64(minutes) * 60000);
    }
    s.SSVR = r.scaled("SSVR", 60000, 0);
    s.SSVROG = r.check("SSVROG", true);
    s.LSHV = r.check("LSHV", false);
    s.GDocR = r.documentationTarget("GDocR", QStringLiteral("Line_interface_#1"), false);
    s.GDocO = r.documentationTarget("GDocO", QStringLiteral("Line_interface_#2"), false);
    s.GDocRoL = r.number("GDocRoL", -1);
    s.GDocRo = r.documentationTarget("GDocRo", QString(), true);
    s.WndTO = r.scaled("WndTO", 1000, 0);
    s.MuteGGSOnRadioPtt = r.check("MuteGGSOnRadioPtt", true);
    s.MuteGGSOnRadioRx = r.check("MuteGGSOnRadioRx", true);
    s.MuteGGSOnGgs = r.check("MuteGGSOnGgs", false);
    s.BusyOnRadioRx = r.check("BusyOnRadioRx", s.MuteGGSOnRadioRx) || s.MuteGGSOnRadioRx;
    s.BusyOnRadioTx = r.check("BusyOnRadioTx", true) || s.MuteGGSOnRadioPtt;
    s.BusyOnGgs = r.check("BusyOnGgs", true) || s.MuteGGSOnGgs;
    s.SGORRx = r.check("SGORRx", false) && s.BusyOnRadioRx;
    s.SGORPtt = r.check("SGORPtt", false) && s.BusyOnRadioTx;
    s.SGOG = r.check("SGOG", false) && s.BusyOnGgs;
    s.DAGONG = r.check("DAGONG", false);
    s.DAGONGO = r.check("DAGONGO", false);
    s.MuteRxOnRadioPtt = r.number("MuteRxOnRadioPtt", 2);
    s.RadioMuxPttTalker = r.check("RadioMuxPttTalker", false);
    s.BSS_SST = r.number("BSS_SST", 700);
    s.BSS_ST = r.number("BSS_ST", 1200);
    s.BSS_SET = r.number("BSS_SET", 1500);
    s.BSS_PRD = r.number("BSS_PRD", 0);
    s.BSS_VT = r.number("BSS_VT", 30);
    s.BSS_SRH = r.number("BSS_SRH", 15);
    s.BSS_ALH = r.number("BSS_ALH", 25);
    s.BSS_PRIO = r.check("BSS_PRIO", false);
    s.VADV = quint16(r.unsignedNumber("VADV", 10));
    s.VADS = quint16(r.unsignedNumber("VADS", 700));
    s.VADN = quint8(r.unsignedNumber("VADN", 30));
    s.VADE = qint8(r.number("VADE", -25));
    s.LRA = r.check("LRA", true);
    s.IMA = r.check("IMA", true);
    s.MVOL = r.check("MVOL", true);
    s.EC = quint8(r.number("EC", 0));
}

void GeneralSettings::presetBeforeConfiguration()
{
    EavesdroppingAllowed = IntrusionAllowed = PrioA = LRA = IMA = MVOL = true;
    EC = 0;
    ARNoAnsTO = 0;
    WndTO = 0;
    DefaultAON.clear();
    DefBA.clear();
    ARNoAnsAddr.clear();
    ARBusyAddr.clear();
    VADV = 0;
    VADS = 0;
    VADN = 0;
    VADE = 0;
    TM = -1;
}

QVector<int> defaultPlayDeviceIds = QVector<int>(32, -1);
QVector<int> defaultTalkDeviceIds = QVector<int>(32, -1);

void loadDefaultVexaChannels(const QString& sectionText)
{
    // The entries are positional pairs: an empty one stands for "none" in its place, so that
    // the devices after it stay in their own pairs.
    QVector<int> entries;
    const QString text = sectionText.trimmed();
    if (!text.isEmpty()) {
        for (const QString& part : text.split(QLatin1Char(','))) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            entries << (ok ? id : -1);
        }
    }
    entries += QVector<int>(64, -1);
    defaultPlayDeviceIds.clear();
    defaultTalkDeviceIds.clear();
    for (int i = 0; i + 1 < entries.size(); i += 2) {
        defaultPlayDeviceIds << entries.at(i);
        defaultTalkDeviceIds << entries.at(i + 1);
    }
}
