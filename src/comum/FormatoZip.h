// What every reader of ZIP files here shares (an .xlsx is one): the
// signatures of its records and its little-endian numbers.
#pragma once

#include <cstdint>

namespace tavolux::zip {

constexpr std::uint32_t kAssinaturaLocal = 0x04034b50;    // a member's local header
constexpr std::uint32_t kAssinaturaCentral = 0x02014b50;  // an entry of the central directory
constexpr std::uint32_t kAssinaturaFim = 0x06054b50;      // the end of central directory record
constexpr std::uint32_t kAssinaturaFim64 = 0x06064b50;    // its ZIP64 form
constexpr std::uint32_t kAssinaturaLocalizador64 = 0x07064b50;  // where the ZIP64 form is

// The little-endian numbers at `p`.
inline std::uint32_t Le16(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8;
}
inline std::uint32_t Le32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return Le16(b) | Le16(b + 2) << 16;
}
inline std::uint64_t Le64(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return Le32(b) | std::uint64_t{Le32(b + 4)} << 32;
}

}  // namespace tavolux::zip
