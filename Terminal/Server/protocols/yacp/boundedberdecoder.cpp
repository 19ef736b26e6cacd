/*
 * Walks the TLV headers of a BER input with a stack of end offsets instead of recursion, and lets
 * the asn1c decoder run only when the walk finds no fault. Input that merely stops early passes,
 * because the decoder itself reports it as incomplete. The walk ends with the first complete TLV,
 * so bytes after it are not examined.
 */
#include "yacp/boundedberdecoder.h"

#include <yacp/ber_tlv_length.h>
#include <yacp/ber_tlv_tag.h>

#include <cstdint>
#include <vector>

namespace yacp {

StructureCheck checkStructure(const void* data, size_t size, const DecodeLimits& limits)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    StructureCheck result;
    if (size > limits.maxBytes) {
        result.verdict = StructureCheck::TooLarge;
        result.offset = limits.maxBytes;
        return result;
    }
    // End offsets of the constructed TLVs around the position; an end may lie beyond the input
    // when the input stops early. The first TLV may end anywhere.
    std::vector<size_t> ends;
    size_t pos = 0;
    bool first = true;
    auto fail = [&](StructureCheck::Verdict verdict, size_t at) {
        result.verdict = verdict;
        result.offset = at;
        return result;
    };
    // For 30 03 02 01 05 the outer header pushes end 2 + 3 = 5, the inner TLV moves pos from 2 to
    // 5, and the end is popped.
    for (;;) {
        // A loop, because several TLVs can end at the same offset.
        while (!ends.empty() && pos == ends.back())
            ends.pop_back();
        if (ends.empty() && !first)
            return result;
        first = false;
        const size_t end = ends.empty() ? SIZE_MAX : ends.back();
        const size_t limit = end < size ? end : size;
        // Short of bytes where the enclosing TLV runs past the input: incomplete, which the
        // decoder reports; short of bytes before the enclosing TLV's own end: malformed.
        const bool incomplete = end > size;
        if (pos >= limit)
            return incomplete ? result : fail(StructureCheck::Malformed, pos);
        ber_tlv_tag_t tag = 0;
        const ssize_t tagSize = ber_fetch_tag(bytes + pos, limit - pos, &tag);
        if (tagSize < 0)
            return fail(StructureCheck::Malformed, pos);
        if (tagSize == 0)
            return incomplete ? result : fail(StructureCheck::Malformed, pos);
        // The length is read with this flag because 0x80 means indefinite, returned as -1, only
        // for a constructed TLV.
        const int constructed = (bytes[pos] & 0x20) ? 1 : 0;
        ber_tlv_len_t length = 0;
        const ssize_t lengthSize =
            ber_fetch_length(constructed, bytes + pos + tagSize, limit - pos - size_t(tagSize), &length);
        if (lengthSize < 0)
            return fail(StructureCheck::Malformed, pos);
        if (lengthSize == 0)
            return incomplete ? result : fail(StructureCheck::Malformed, pos);
        if (length < 0)
            return fail(StructureCheck::IndefiniteLength, pos);
        const size_t content = pos + size_t(tagSize) + size_t(lengthSize);
        // Compared by subtraction, since content + length could overflow. Both headers were read
        // within limit, so content never exceeds end.
        if (size_t(length) > end - content)
            return fail(StructureCheck::Malformed, pos);
        if (!constructed) {
            if (size_t(length) > size - content)
                return result; // incomplete
            pos = content + size_t(length);
            continue;
        }
        // With maxDepth 1 an outer constructed TLV passes and one inside it is refused.
        if (int(ends.size()) >= limits.maxDepth)
            return fail(StructureCheck::TooDeep, pos);
        ends.push_back(content + size_t(length));
        pos = content;
    }
}

asn_dec_rval_t boundedBerDecode(asn_TYPE_descriptor_t* td, void** out, const void* data, size_t size,
                                const DecodeLimits& limits)
{
    const StructureCheck check = checkStructure(data, size, limits);
    if (check.verdict != StructureCheck::Ok) {
        asn_dec_rval_t rv;
        rv.code = RC_FAIL;
        // On refusal this is the offset of the fault, not a count of decoded bytes, and out is
        // left untouched.
        rv.consumed = check.offset;
        return rv;
    }
    return ber_decode(nullptr, td, out, data, size);
}

const char* verdictText(StructureCheck::Verdict verdict)
{
    switch (verdict) {
    case StructureCheck::Ok: return "ok";
    case StructureCheck::TooLarge: return "too large";
    case StructureCheck::IndefiniteLength: return "indefinite length";
    case StructureCheck::TooDeep: return "nested too deep";
    case StructureCheck::Malformed: return "malformed";
    }
    return "?";
}

} // namespace yacp
