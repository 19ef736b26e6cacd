/*
 * Reads and edits an INI file while keeping its text as it is. The raw bytes in m_data are the
 * only truth; Parse derives from them the sections, the decoded entries and the byte offsets of
 * each value. Load and SetData replace the bytes, SetValue and RemoveKey splice into them, and
 * each of these parses again because the offsets have moved. Comments, blank lines and unknown
 * lines therefore survive a change. Save writes the bytes back unchanged.
 */
#include "settings/qinifile.h"

#include <algorithm>

#include <QFile>
#include <QSaveFile>

#include "files/savefilecommit.h"

namespace {

// Parse skips this mark but m_data keeps it, so it is still there after saving.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Line ends are left out on purpose, so trimming blanks can't run into the next line.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

int HexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads up to maxDigits hex digits at pos; returns the count read.
int ReadHex(const QString& text, int pos, int maxDigits, uint& value)
{
    // Set even if no digit follows. Callers ask for at most four digits, so the value fits one
    // UTF-16 unit, and a position past the end of the text gives a count of 0.
    value = 0;
    int n = 0;
    while (n < maxDigits && pos + n < text.size()) {
        const int d = HexDigit(text.at(pos + n));
        if (d < 0)
            break;
        value = value * 16 + uint(d);
        ++n;
    }
    return n;
}

// Plain ASCII ranges rather than QChar::isLetter, which would also let accented letters through
// unescaped.
bool NameCharKeptAsIs(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
        || u == '_' || u == '-' || u == '.';
}

} // namespace

// Doesn't read the file. Parsing the empty data creates the root section that the other methods
// count on.
QIniFile::QIniFile(const QString& filePath) : m_path(filePath)
{
    Parse();
}

bool QIniFile::Load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetData(QByteArray());
        // Has to follow SetData, which clears the flag. A file that doesn't exist leaves it false,
        // so Save may create it; one that exists but can't be opened blocks Save.
        m_unreadable = file.exists();
        return false;
    }
    SetData(file.readAll());
    return true;
}

bool QIniFile::Save() const
{
    // Writing what was not read would replace the settings the file holds.
    if (m_unreadable)
        return false;
    QSaveFile file(m_path);
    // A folder we may write files in but not create files in still gets its file rewritten.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write, as on a full disk, counts as a failure and is not committed.
    if (file.write(m_data) != m_data.size()) {
        file.cancelWriting();
        return false;
    }
    return CommitSaveFile(file);
}

void QIniFile::SetData(const QByteArray& data)
{
    // Data given by the caller is complete, so Save is allowed again even after a failed Load.
    m_unreadable = false;
    m_data = data;
    Parse();
}

QStringList QIniFile::Sections() const
{
    QStringList names;
    for (const Section& s : m_sections) {
        // The root section has an empty name and exists in every file, so it is listed only when
        // it holds entries. A named section is listed even if only its header is there.
        if (s.name.isEmpty() ? !s.entries.isEmpty() : s.seen)
            names << s.name;
    }
    return names;
}

bool QIniFile::HasSection(const QString& section) const
{
    return Sections().contains(section);
}

QStringList QIniFile::Keys(const QString& section) const
{
    QStringList keys;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries)
            keys << e.key;
    }
    return keys;
}

bool QIniFile::Contains(const QString& section, const QString& key) const
{
    return Keys(section).contains(key);
}

// The default is for a missing key only: a line "key=" gives an empty string.
QString QIniFile::Value(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) {
            if (e.key == key)
                return e.value;
        }
    }
    return defaultValue;
}

void QIniFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QByteArray valueText = EncodeValue(value).toUtf8();
    const QByteArray eol = LineEnd();
    const QByteArray line = EncodeName(key).toUtf8() + '=' + valueText;

    Section* s = FindSection(section);
    // The root may be used even if no line of it was seen, because it needs no header. Its key
    // then goes in at the start of the data, before the first section.
    if (s && (s->seen || section.isEmpty())) {
        for (const Entry& e : s->entries) {
            if (e.key == key) {
                // Only the value's bytes change; the key's spelling and the blanks around the sign
                // stay. For a repeated key this is the last line, the one Value reads.
                m_data.replace(e.valueStart, e.valueEnd - e.valueStart, valueText);
                // Parse rebuilds the section list, so s and e are dangling from here on and the
                // method must return.
                Parse();
                return;
            }
        }
        // If the line before has no line end, one goes in front: "a=1" becomes "a=1\nb=2".
        // Otherwise the new line brings its own end with it.
        if (s->insertNeedsEol)
            m_data.insert(s->insertAt, eol + line);
        else
            m_data.insert(s->insertAt, line + eol);
        Parse();
        return;
    }

    // A new section goes to the end, after an empty line as QSettings separates them.
    QByteArray tail;
    // With "\n" line ends, "a=1" gets two before the header, "a=1\n" gets one, and data that is
    // empty, only a byte order mark or a single line end gets none.
    if (!m_data.isEmpty() && m_data != Utf8Bom) {
        if (!m_data.endsWith('\n') && !m_data.endsWith('\r'))
            tail += eol;
        if (!m_data.endsWith(eol + eol) && !(m_data.size() == eol.size() && m_data == eol))
            tail += eol;
    }
    // "[General]" stands for the root section, so a section really named General needs the escaped
    // header. An empty name doesn't get here, since the root is found above.
    const QString header = section == QLatin1String("General") ? QStringLiteral("%General")
                                                               : EncodeName(section);
    tail += '[' + header.toUtf8() + ']' + eol + line + eol;
    m_data += tail;
    Parse();
}

void QIniFile::RemoveKey(const QString& section, const QString& key)
{
    // An entry knows only the last line of a repeated key. With "a=1\na=2\n" the first round
    // removes a=2, the new parse finds a=1, and the second round removes that too.
    for (;;) {
        const Section* s = FindSection(section);
        if (!s)
            return;
        auto it = std::find_if(s->entries.cbegin(), s->entries.cend(), [&](const Entry& e) { return e.key == key; });
        if (it == s->entries.cend())
            return;
        // The whole line goes, its line end with it.
        int start = it->valueStart;
        while (start > 0 && m_data.at(start - 1) != '\n' && m_data.at(start - 1) != '\r')
            --start;
        int end = it->valueEnd;
        while (end < m_data.size() && m_data.at(end) != '\n' && m_data.at(end) != '\r')
            ++end;
        // A carriage return and line feed go together; leaving one behind would add an empty line.
        if (end < m_data.size() && m_data.at(end) == '\r')
            ++end;
        if (end < m_data.size() && m_data.at(end) == '\n')
            ++end;
        m_data.remove(start, end - start);
        Parse();
    }
}

QString QIniFile::DecodeValue(const QString& text)
{
    // Unquoted text is taken literally, so in a;b the semicolon belongs to the value and
    // backslashes have no special meaning.
    if (!text.startsWith(QLatin1Char('"')))
        return text;

    // Quoted parts are decoded; outside them blanks are dropped and ";" starts a comment,
    // so that "a", "b" reads as a,b like the list QSettings would make of it.
    QString out;
    // With this flag, "a;b" ; note reads as a;b, since only a semicolon outside the quotes ends
    // the value. A quote that isn't closed runs to the end of the text.
    bool quoted = false;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!quoted) {
            if (c == QLatin1Char('"'))
                quoted = true;
            else if (c == QLatin1Char(';'))
                break;
            else if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                out += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = false;
            continue;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A lone backslash at the end is dropped.
        if (i + 1 >= n)
            break;
        const QChar e = text.at(++i);
        switch (e.unicode()) {
        case 'a': out += QChar(0x07); break;
        case 'b': out += QChar(0x08); break;
        case 'f': out += QChar(0x0C); break;
        case 'n': out += QChar(0x0A); break;
        case 'r': out += QChar(0x0D); break;
        case 't': out += QChar(0x09); break;
        case 'v': out += QChar(0x0B); break;
        case 'x': {
            uint v = 0;
            // i stands on the x, so the digits start one further on. \x41g gives Ag, and an x
            // without digits stands for itself.
            const int used = ReadHex(text, i + 1, 4, v);
            if (used == 0) {
                out += e;
            } else {
                out += QChar(ushort(v));
                i += used;
            }
            break;
        }
        default:
            if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                uint v = 0;
                int used = 0;
                // At most three octal digits are taken, so \0411 is an exclamation mark followed
                // by 1. The largest value, 777 octal, is 511 and fits a QChar.
                while (used < 3 && i + used < n && text.at(i + used) >= QLatin1Char('0')
                       && text.at(i + used) <= QLatin1Char('7')) {
                    v = v * 8 + uint(text.at(i + used).unicode() - '0');
                    ++used;
                }
                out += QChar(ushort(v));
                // One less than the count, because i already stands on the first digit and the
                // loop moves on by itself.
                i += used - 1;
            } else {
                out += e; // \" \\ \' \? and anything else stand for themselves
            }
            break;
        }
    }
    return out;
}

QString QIniFile::EncodeValue(const QString& value)
{
    // Parse trims blanks around a value, so outer spaces last only inside quotes. An empty value
    // needs none.
    bool quote = !value.isEmpty()
        && (value.at(0).isSpace() || value.at(value.size() - 1).isSpace());
    for (QChar c : value) {
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\')
            || c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('=')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return value;

    QString out(QLatin1Char('"'));
    for (QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\%1").arg(c.unicode(), 3, 8, QLatin1Char('0'));
            else
                out += c;
            break;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString QIniFile::DecodeName(const QString& text)
{
    QString out;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            uint v = 0;
            // %U needs exactly four digits and % exactly two. Anything less leaves the percent
            // sign as an ordinary character.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('U') && ReadHex(text, i + 2, 4, v) == 4) {
                out += QChar(ushort(v));
                // Skips the U and four digits; the loop steps past the last one.
                i += 5;
                continue;
            }
            if (ReadHex(text, i + 1, 2, v) == 2) {
                out += QChar(ushort(v));
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString QIniFile::EncodeName(const QString& name)
{
    QString out;
    for (QChar c : name) {
        // A slash is stored as a backslash, so a real backslash takes the percent form %5C and the
        // two stay apart when read back.
        if (c == QLatin1Char('/'))
            out += QLatin1Char('\\');
        else if (NameCharKeptAsIs(c))
            out += c;
        else if (c.unicode() <= 0xFF)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%U%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Matches the exact name, case included. The pointer is good only until the next Parse.
QIniFile::Section* QIniFile::FindSection(const QString& name)
{
    for (Section& s : m_sections) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const QIniFile::Section* QIniFile::FindSection(const QString& name) const
{
    for (const Section& s : m_sections) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

QByteArray QIniFile::LineEnd() const
{
    // The first line feed decides for the whole file. The test for a position above 0 keeps the
    // look back inside the data, and a file without a line feed gets "\n".
    const int lf = m_data.indexOf('\n');
    if (lf > 0 && m_data.at(lf - 1) == '\r')
        return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

void QIniFile::Parse()
{
    m_sections.clear();
    const int start = m_data.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    // The root section is index 0 and takes the keys that stand before any header.
    Section root;
    root.insertAt = start;
    m_sections.append(root);
    int current = 0;

    const int size = m_data.size();
    int pos = start;
    while (pos < size) {
        int end = pos;
        while (end < size && m_data.at(end) != '\n' && m_data.at(end) != '\r')
            ++end;
        int next = end;
        if (next < size) {
            // CR LF counts as one line end, and a single CR or LF is accepted too.
            if (m_data.at(next) == '\r' && next + 1 < size && m_data.at(next + 1) == '\n')
                next += 2;
            else
                next += 1;
        }
        // False only for a last line without a line end.
        const bool hasEol = next > end;

        int p = pos;
        while (p < end && IsBlank(m_data.at(p)))
            ++p;
        // These lines don't move insertAt, so a new key goes right after the section's last entry
        // and comments below it stay below.
        if (p == end || m_data.at(p) == ';' || m_data.at(p) == '#') {
            pos = next;
            continue;
        }

        if (m_data.at(p) == '[') {
            int close = m_data.indexOf(']', p + 1);
            // Without a closing bracket on this line, the name runs to the end of the line: "[abc"
            // opens abc.
            if (close < 0 || close > end)
                close = end;
            const QString raw = QString::fromUtf8(m_data.constData() + p + 1, close - p - 1).trimmed();
            QString name;
            if (raw == QLatin1String("General"))
                name = QString();
            else if (raw == QLatin1String("%General"))
                name = QStringLiteral("General");
            else
                name = DecodeName(raw);
            // A repeated header continues the section found earlier, so the entries merge and new
            // keys go below the later header.
            current = -1;
            for (int i = 0; i < m_sections.size(); ++i) {
                if (m_sections.at(i).name == name) {
                    current = i;
                    break;
                }
            }
            if (current < 0) {
                Section s;
                s.name = name;
                m_sections.append(s);
                current = m_sections.size() - 1;
            }
            // Taken only after the append above, which may move the list's elements.
            Section& s = m_sections[current];
            s.seen = true;
            s.insertAt = next;
            s.insertNeedsEol = !hasEol;
            pos = next;
            continue;
        }

        // The search may run past this line, so a sign found at or beyond its end means the line
        // has none and is passed over. The first sign splits: "a=b=c" has the value b=c.
        const int eq = m_data.indexOf('=', p);
        if (eq < 0 || eq >= end) {
            pos = next;
            continue;
        }
        const QString key = DecodeName(QString::fromUtf8(m_data.constData() + p, eq - p).trimmed());
        if (key.isEmpty()) {
            pos = next;
            continue;
        }
        int vs = eq + 1;
        while (vs < end && IsBlank(m_data.at(vs)))
            ++vs;
        // Trailing blanks stay outside the range. In "k = v " it covers just the v; for an empty
        // value both ends are equal and SetValue inserts there.
        int ve = end;
        while (ve > vs && IsBlank(m_data.at(ve - 1)))
            --ve;

        Entry entry;
        entry.key = key;
        entry.value = DecodeValue(QString::fromUtf8(m_data.constData() + vs, ve - vs));
        entry.valueStart = vs;
        entry.valueEnd = ve;

        Section& s = m_sections[current];
        s.seen = true;
        bool replaced = false;
        for (Entry& e : s.entries) {
            if (e.key == key) {
                // The last of several equal keys wins, with its offsets, but keeps the place of
                // the first in the list of keys.
                e = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            s.entries.append(entry);
        s.insertAt = next;
        s.insertNeedsEol = !hasEol;
        pos = next;
    }
}
