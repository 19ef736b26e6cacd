#pragma once

#include <QByteArray>
#include <QString>

// The panel form a terminal server serves and its GUI stores and reads: a Designer form (its
// first element "ui"), or an XML configuration (a "configuration" element), either of them sent
// as it is or compressed as qCompress writes it. The server refuses what its GUI would refuse,
// with the same reading, before it installs a form.
namespace PanelForm {

// Largest form, compressed or not, a GUI takes.
constexpr quint32 MaxSize = 64u * 1024u * 1024u;

enum class Variant { Form, Xml };

// A form when the first element of the document is the Designer root "ui"; everything else is
// taken as an XML configuration. Looks no further than the stream bound lets a reader look for
// the first element (XmlNesting::MaxPrologSize).
Variant DetectVariant(const QByteArray& bytes);

// Something worth installing: a form that its loader's bound passes and from which the loader
// builds a panel (read to its end, a "widget" in its root), or an XML configuration that the
// tree parser's bound passes and that holds a "configuration" element. refusal, when given,
// gets the bound's reason (nesting, declarations) or stays empty when the bytes merely hold no
// panel.
bool HoldsPanel(const QByteArray& bytes, QString* refusal = nullptr);

enum class Check { Ok, NotAForm, Refused, NoPanel };

// The received bytes as they are to be stored (uncompressed when they came compressed) in plain,
// or why not: NotAForm (neither a form nor compressed, or not uncompressing), Refused (refusal
// says why), NoPanel.
Check Unpack(const QByteArray& received, QByteArray* plain, QString* refusal);

// The log text of a check that is not Ok, e.g. "holds elements nested more than 256 deep".
QString CheckText(Check check, const QString& refusal);

} // namespace PanelForm
