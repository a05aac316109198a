/*
 * Computes the checksum eight bytes per step with eight lookup tables, then takes the last 0 to 7
 * bytes singly. The tables are built at compile time, so there is no start-up order to respect.
 */
#include "ar/tfs/Crc32c.h"

#include <array>

namespace Tessel::AR::Tfs {

namespace {

constexpr std::uint32_t Polynomial = 0x82F63B78u;  // reflected Castagnoli polynomial

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ Polynomial : crc >> 1;
        tables[0][byte] = crc;
    }
    // Entry [k][b] is the effect of byte b followed by k zero bytes, each slice being derived from
    // the one before.
    for (std::size_t slice = 1; slice < 8; ++slice) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t prior = tables[slice - 1][byte];
            tables[slice][byte] = (prior >> 8) ^ tables[0][prior & 0xFFu];
        }
    }
    return tables;
}

constexpr Tables table = MakeTables();

}  // namespace

std::uint32_t Crc32c(std::span<const std::uint8_t> bytes, std::uint32_t previous) {
    // Undoes the inversion made on return, which is what lets a finished checksum be continued.
    std::uint32_t crc = ~previous;
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size >= 8) {
        const std::uint32_t low =
            crc ^ (static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                   static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
        // The block's first byte has seven bytes after it and so uses table 7; the last uses table
        // 0.
        crc = table[7][low & 0xFFu] ^ table[6][(low >> 8) & 0xFFu] ^ table[5][(low >> 16) & 0xFFu] ^
              table[4][low >> 24] ^ table[3][data[4]] ^ table[2][data[5]] ^ table[1][data[6]] ^ table[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size-- > 0) crc = (crc >> 8) ^ table[0][(crc ^ *data++) & 0xFFu];
    return ~crc;
}

}  // namespace Tessel::AR::Tfs
