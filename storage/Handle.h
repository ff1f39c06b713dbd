#pragma once

// Handles of stored integer vectors and zones.
//
// A handle is one unsigned word as wide as a pointer, so that it can hold
// the address of a record:
// - handle 0 is the empty vector of an integer-vector storage and the zone
//   of dimension 1 (the reference clock alone) of a zone storage; neither
//   has a record;
// - a record handle is the address of a word inside the record (the header
//   word of a vector record, the first data word of a zone record); records
//   are 8-byte aligned, so these addresses are multiples of 4;
// - the compressing vector storage also hands out handles that hold the
//   vector itself in their low 32 bits (upper bits 0), told apart from
//   record addresses by their two lowest bits.
// Equal contents saved into one storage give equal handles; handles of
// different storages are unrelated.

#include <cstdint>

namespace storage {

using handle_t = std::uintptr_t;

// The empty vector, and the zone of dimension 1.
inline constexpr handle_t kNullHandle = 0;

static_assert(sizeof(handle_t) >= sizeof(void*), "a handle holds a record address");

}  // namespace storage
