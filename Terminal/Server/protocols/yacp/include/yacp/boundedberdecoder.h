// BER decoding of one YACP PDU from a peer with bounded work: the TLV structure is walked first
// and only input with definite lengths, nested no deeper than a bound and no larger than a bound
// reaches the asn1c decoder, whose work is then linear in the input.
#pragma once

#include <yacp/asn_application.h>
#include <yacp/ber_decoder.h>

#include <cstddef>

namespace yacp {

struct DecodeLimits
{
    size_t maxBytes = 65535; // one TPKT payload at most
    int maxDepth = 64;       // the deepest YACP message nests about 20 levels
};

// What the structure walk found: ok, or the offset of the first TLV that breaks a rule.
struct StructureCheck
{
    enum Verdict { Ok, TooLarge, IndefiniteLength, TooDeep, Malformed };
    Verdict verdict = Ok;
    size_t offset = 0;
};

// Walks the first TLV of the input. Input that ends inside a TLV passes as far as it goes (the
// decoder reports it as incomplete); bytes after the first TLV are not looked at.
StructureCheck checkStructure(const void* data, size_t size, const DecodeLimits& limits = DecodeLimits());

// The structure check, then ber_decode. A refused structure gives RC_FAIL with the offset of
// the offending TLV as consumed and leaves *out untouched. Free *out in every case.
asn_dec_rval_t boundedBerDecode(asn_TYPE_descriptor_t* td, void** out, const void* data, size_t size,
                                const DecodeLimits& limits = DecodeLimits());

const char* verdictText(StructureCheck::Verdict verdict);

} // namespace yacp
