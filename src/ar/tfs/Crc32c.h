// Crc32c: the CRC-32C (Castagnoli) checksum that guards every chunk of a frame-stream file. A small
// table-driven implementation (slicing by eight), so the format needs no outside library.
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Tessel::AR::Tfs {

// Continues a checksum over more bytes: Crc32c(b, Crc32c(a)) == Crc32c(a followed by b).
// The checksum of no bytes is 0; the checksum of "123456789" is 0xE3069283.
std::uint32_t Crc32c(std::span<const std::uint8_t> bytes, std::uint32_t previous = 0);

}  // namespace Tessel::AR::Tfs
