// Outside XML documents: the depth bound and the parsers it guards agree on any bytes. A tree the
// bound lets through is never deeper than the bound; a document it refuses for depth is one the
// tree parser reads deeper, or cannot read; a stream reader (the form loader's, namespaces on)
// never goes deeper than the stream bound lets it; and neither a bound nor the loader's reading
// of what it lets through holds the thread long.
#include "testsupport/lenientxml.h"
#include "xml/xmlnesting.h"

#include <QByteArray>
#include <QDomDocument>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How deep a form loader's reader goes, to its end or its first error (counted to limit + 1).
int LoaderDepth(const QByteArray& bytes, int limit)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int deepest = 0;
    while (!reader.atEnd() && deepest <= limit) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            deepest = qMax(deepest, ++depth);
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const int limit : {3, XmlNesting::MaxDepth}) {
        const double start = ThreadCpuMs();
        QDomDocument document;
        const XmlNesting::Read read = XmlNesting::ReadDocument(bytes, document, nullptr, limit);
        const bool streamRefused = !XmlNesting::Refusal(bytes, limit).isEmpty();
        // What the stream bound lets through costs the form loader's reader its length alone.
        const int loaderDepth = streamRefused ? 0 : LoaderDepth(bytes, limit);
        // A sanitizer build is slow; a bound (or what it lets through) that holds a GUI thread
        // this long is a finding.
        if (ThreadCpuMs() - start > 250)
            abort();
        if (read == XmlNesting::Read::Ok && TestSupport::TreeDepth(document) > limit)
            abort();
        // The unbounded tree parse costs much more than the depth: only for short bytes.
        if (read == XmlNesting::Read::TooDeep && size <= 1024) {
            QDomDocument plain;
            if (plain.setContent(bytes, false) && TestSupport::TreeDepth(plain) <= limit)
                abort();
        }
        if (!streamRefused && loaderDepth > limit)
            abort();
    }
    return 0;
}
