#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QHash>
#include <QString>

// The panel configuration "terminalgui.ui" as one reload sees it: read once, its variant told
// once, and its sections looked up from there. Two variants exist: a Designer form followed by
// the sections as comment blocks, and an XML configuration with the sections as properties.
class PanelConfigFile
{
public:
    enum Variant { Missing, Form, Xml };
    enum class Lookup { Ok, NoData, Error };

    PanelConfigFile() = default;
    explicit PanelConfigFile(const QByteArray& bytes) { setBytes(bytes); }

    // Reads the whole file; false (variant Missing, errorString set) when it cannot be read.
    bool load(const QString& path);
    // Bytes nested deeper than XmlNesting::MaxDepth, or declaring anything, as the reader of
    // their variant reads them, are refused as an unreadable file is: variant Missing,
    // errorString "elements nested more than 256 deep" (or the bound's other reason).
    void setBytes(const QByteArray& bytes);

    // A form when the first element of the document is the Designer root "ui"; everything else
    // is taken as an XML configuration. One test for the reader and the builder alike.
    static Variant detectVariant(const QByteArray& bytes);
    // Something worth installing: a form, or a document with a "configuration" element, nested
    // no deeper than XmlNesting::MaxDepth (else refusal, when given, says so).
    static bool holdsPanel(const QByteArray& bytes, QString* refusal = nullptr);

    Variant variant() const { return m_variant; }
    const QByteArray& bytes() const { return m_bytes; }
    QString errorString() const { return m_error; }
    // The parsed XML configuration (empty for a form).
    const QDomDocument& document() const { return m_document; }

    // The text of a section; Ok also for a section whose block has no closing tag (empty text).
    Lookup section(const QString& name, QString& text) const;
    // The log suffix of a lookup: "ok", "no data" or the read error.
    QString logSuffix(Lookup result) const;

private:
    void indexFormSections();

    QByteArray m_bytes;
    Variant m_variant = Missing;
    QString m_error;
    QDomDocument m_document;
    bool m_documentOk = false;
    // Form variant: section name -> text of its last block (a null string for an unclosed one).
    QHash<QString, QString> m_sections;
};
