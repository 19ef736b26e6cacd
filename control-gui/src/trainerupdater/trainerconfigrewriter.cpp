#include "trainerconfigrewriter.h"

#include "xml/xmlnesting.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>

#include "files/savefilecommit.h"

#include <functional>

namespace {

const QString kButton = QStringLiteral("ZURVButton");
const QString kGgs = QStringLiteral("ZURVRadioStationGgs");
const char* const kComplexNumber = "123321";

QDomElement valueElement(const QDomElement& property, const QString& type)
{
    return property.firstChildElement(type);
}

void setText(QDomElement element, const QString& text)
{
    if (element.isNull())
        return;
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

// Applies the rules to every property of a widget, in document order.
void forEachProperty(const QDomElement& widget, const std::function<void(QDomElement&, const QString&)>& visit)
{
    for (QDomElement p = widget.firstChildElement(QStringLiteral("property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("property"))) {
        const QString name = p.attribute(QStringLiteral("name"));
        visit(p, name);
    }
}

using WidgetRules = std::function<void(QDomElement& widget, const QString& widgetClass)>;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool rewrite(const QString& fileName, int channelId, const QString& ownAddress, const QString& partnerAddress,
             const QString& title, const QString& mode, const WidgetRules& rules, QString* error)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, in.errorString());
    QByteArray bytes = in.readAll();
    in.close();
    if (!bytes.contains("<ui ")) {
        bytes = qUncompress(bytes);
        if (bytes.isEmpty())
            return fail(error, QStringLiteral("not a panel form"));
    }
    // The sections after the form are comments that may hold anything ("--" included), which
    // an XML parser refuses; they are carried over untouched.
    const int end = bytes.indexOf("</ui>");
    if (end < 0)
        return fail(error, QStringLiteral("no end of form"));
    const QByteArray tail = bytes.mid(end + 5);
    QDomDocument doc;
    QString refusal;
    if (XmlNesting::ReadDocument(bytes.left(end + 5), doc, &refusal) != XmlNesting::Read::Ok)
        return fail(error, refusal);

    const QDomNodeList widgets = doc.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < widgets.size(); ++i) {
        QDomElement widget = widgets.at(i).toElement();
        if (widget.isNull())
            continue;
        const QString cls = widget.attribute(QStringLiteral("class"));
        if (cls == kButton || cls == kGgs)
            rules(widget, cls);
    }

    QByteArray out = doc.toString(1).toUtf8();
    // toString ends with a newline after the root; the sections follow as they were.
    out += tail;
    out = TrainerConfigRewriter::setIndirectChannel(out, channelId);
    out.replace("LOCALIP", ownAddress.toUtf8());
    out.replace("REMOTEIP", partnerAddress.toUtf8());
    out = TrainerConfigRewriter::setGeneralKey(out, QStringLiteral("TT"),
                                               QString::fromLatin1(title.toUtf8().toBase64()));
    out = TrainerConfigRewriter::setGeneralKey(out, QStringLiteral("TM"), mode);

    // A failed write must not leave a cut form behind: the old file stays until the commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    const QByteArray packed = qCompress(out, 9);
    if (file.write(packed) != packed.size())
        return fail(error, file.errorString());
    if (!CommitSaveFile(file))
        return fail(error, file.errorString());
    return true;
}

} // namespace

QString TrainerConfigRewriter::replaceSipHost(const QString& address, const QString& host)
{
    const int at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return address;
    return address.left(at + 1) + host;
}

QString TrainerConfigRewriter::replaceSipNumber(const QString& address, const QString& number)
{
    if (!address.contains(QLatin1Char('@')))
        return address;
    static const QRegularExpression re(QStringLiteral("(sip:)\\d+(@.*)"));
    QString out = address;
    // The number may contain backreference-like digits; build the replacement by hand.
    QRegularExpressionMatchIterator it = re.globalMatch(address);
    int shift = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString replacement = m.captured(1) + number + m.captured(2);
        out.replace(m.capturedStart() + shift, m.capturedLength(), replacement);
        shift += replacement.size() - m.capturedLength();
    }
    return out;
}

QByteArray TrainerConfigRewriter::setGeneralKey(const QByteArray& form, const QString& key, const QString& value)
{
    static const QByteArray open("<general>");
    static const QByteArray close("</general>");
    const int start = form.lastIndexOf(open);
    // An opening tag without its closing one is no section: a new one is appended.
    const int stop = start < 0 ? -1 : form.indexOf(close, start + open.size());
    QMap<QString, QString> pairs;
    if (stop >= 0) {
        QByteArray body = form.mid(start + open.size(), stop - start - open.size());
        const int nul = body.indexOf('\0');
        if (nul >= 0)
            body.truncate(nul);
        const QStringList parts = QString::fromUtf8(body).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            pairs.insert(part.left(eq).simplified(), part.mid(eq + 1).simplified());
        }
    }
    pairs.insert(key, value);
    QStringList joined;
    for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it)
        joined << it.key() + QLatin1Char('=') + it.value();
    const QByteArray section =
        QStringLiteral("<%1>%2</%1>").arg(QStringLiteral("general"), joined.join(QLatin1Char('|'))).toUtf8();
    QByteArray out = form;
    if (stop >= 0)
        out.replace(start, stop + close.size() - start, section);
    else
        out.append(section);
    return out;
}

QByteArray TrainerConfigRewriter::setIndirectChannel(const QByteArray& form, int channelId)
{
    static const QByteArray open("indirectchannels>");
    static const QByteArray close("</indirectchannels>");
    const QByteArray number = QByteArray::number(channelId);
    QByteArray out = form;
    int from = 0;
    while ((from = out.indexOf(open, from)) >= 0) {
        const int digits = from + open.size();
        int end = digits;
        while (end < out.size() && out.at(end) >= '0' && out.at(end) <= '9')
            ++end;
        if (out.mid(end, close.size()) != close) {
            from = digits;
            continue;
        }
        out.replace(digits, end - digits, number);
        from = digits + number.size() + close.size();
    }
    return out;
}

bool TrainerConfigRewriter::rewriteAutonomousConfig(const QString& fileName, int channelId, const QString& ownAddress,
                                                    const QString& partnerAddress, const QString& title,
                                                    const QString& bearingAddress, QString* error)
{
    const QString channel = QString::number(channelId);
    auto rules = [&](QDomElement& widget, const QString& cls) {
        bool hasBearing = false;
        forEachProperty(widget, [&](QDomElement& p, const QString& name) {
            if (name == QLatin1String("channelID")) {
                setText(valueElement(p, QStringLiteral("number")), channel);
            } else if (name == QLatin1String("caller")) {
                QDomElement s = valueElement(p, QStringLiteral("string"));
                setText(s, replaceSipHost(s.text(), ownAddress));
            } else if (name == QLatin1String("called")) {
                QDomElement s = valueElement(p, QStringLiteral("string"));
                setText(s, replaceSipHost(s.text(), partnerAddress));
            } else if (name == QLatin1String("sendBearing")) {
                setText(valueElement(p, QStringLiteral("bool")), QStringLiteral("true"));
            } else if (name == QLatin1String("bearingAddress")) {
                hasBearing = true;
                if (bearingAddress.isEmpty())
                    return;
                QDomElement s = valueElement(p, QStringLiteral("string"));
                if (bearingAddress.count(QLatin1Char(':')) == 2) {
                    setText(s, bearingAddress);
                } else {
                    const QString old = s.text();
                    const QString finderId =
                        old.count(QLatin1Char(':')) == 2 ? old.section(QLatin1Char(':'), -1) : old;
                    setText(s, bearingAddress + QLatin1Char(':') + finderId);
                }
            }
        });
        if (cls == kGgs && !hasBearing && !bearingAddress.isEmpty()) {
            QDomDocument doc = widget.ownerDocument();
            QDomElement p = doc.createElement(QStringLiteral("property"));
            p.setAttribute(QStringLiteral("name"), QStringLiteral("bearingAddress"));
            QDomElement s = doc.createElement(QStringLiteral("string"));
            s.appendChild(doc.createTextNode(bearingAddress));
            p.appendChild(s);
            widget.appendChild(p);
        }
    };
    return rewrite(fileName, channelId, ownAddress, partnerAddress, title, QStringLiteral("0"), rules, error);
}

bool TrainerConfigRewriter::rewriteComplexConfig(const QString& fileName, int channelId, const QString& ownAddress,
                                                 const QString& partnerAddress, const QString& title,
                                                 const QStringList& dispatcherAddresses,
                                                 const QStringList& dispatcherConfNames, bool instructor,
                                                 QString* error)
{
    const QString channel = QString::number(channelId);
    const QString special = QString::fromLatin1(kComplexNumber);
    auto rules = [&](QDomElement& widget, const QString& cls) {
        QString caption;
        if (cls == kButton) {
            bool seen = false;
            forEachProperty(widget, [&](QDomElement& p, const QString& name) {
                if (!seen && name == QLatin1String("text")) {
                    seen = true;
                    caption = valueElement(p, QStringLiteral("string")).text();
                }
            });
        }
        // Buttons captioned like the end of a dispatcher's configuration call that dispatcher.
        if (!caption.isEmpty()) {
            int index = -1;
            for (int i = 0; i < dispatcherConfNames.size() && index < 0; ++i)
                if (dispatcherConfNames.at(i).endsWith(caption))
                    index = i;
            if (index >= 0) {
                forEachProperty(widget, [&](QDomElement& p, const QString& name) {
                    const bool caller = name == QLatin1String("caller");
                    if (!caller && name != QLatin1String("called"))
                        return;
                    QDomElement s = valueElement(p, QStringLiteral("string"));
                    if (instructor) {
                        setText(s, QString());
                        return;
                    }
                    const QString host = caller ? ownAddress : dispatcherAddresses.value(index);
                    setText(s, replaceSipNumber(replaceSipHost(s.text(), host), special));
                });
            }
        }
        forEachProperty(widget, [&](QDomElement& p, const QString& name) {
            if (name == QLatin1String("channelID")) {
                setText(valueElement(p, QStringLiteral("number")), channel);
            } else if (name == QLatin1String("caller") || name == QLatin1String("called")) {
                QDomElement s = valueElement(p, QStringLiteral("string"));
                if (s.text().contains(special))
                    return;
                setText(s, replaceSipHost(s.text(), name == QLatin1String("caller") ? ownAddress : partnerAddress));
            }
        });
    };
    return rewrite(fileName, channelId, ownAddress, partnerAddress, title, QStringLiteral("1"), rules, error);
}
