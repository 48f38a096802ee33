#pragma once
// Little-endian fields of the BMP headers, and where those headers end. Byte by byte, so any
// alignment and any host order reads the same.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pcb {

// File header, then the 40-byte information header every supported BMP starts with; a 1-bit
// result adds its two-entry palette.
inline constexpr std::size_t kBmpFileHeaderBytes = 14;
inline constexpr std::size_t kBmpInfoHeaderBytes = 40;
inline constexpr std::size_t kBmpHeaderBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
inline constexpr std::size_t kBmpTwoColourPaletteBytes = 8;

// Offsets of the header fields the program reads or writes.
inline constexpr std::size_t kBmpFileSizeAt = 2;
inline constexpr std::size_t kBmpPixelOffsetAt = 10;
inline constexpr std::size_t kBmpInfoSizeAt = 14;
inline constexpr std::size_t kBmpWidthAt = 18;
inline constexpr std::size_t kBmpHeightAt = 22;
inline constexpr std::size_t kBmpPlanesAt = 26;
inline constexpr std::size_t kBmpBitsPerPixelAt = 28;
inline constexpr std::size_t kBmpCompressionAt = 30;
inline constexpr std::size_t kBmpImageSizeAt = 34;
inline constexpr std::size_t kBmpXResolutionAt = 38;
inline constexpr std::size_t kBmpYResolutionAt = 42;
inline constexpr std::size_t kBmpColoursUsedAt = 46;

constexpr uint16_t ReadLE16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

constexpr uint32_t ReadLE32(std::span<const uint8_t> bytes, std::size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

constexpr void WriteLE16(std::span<uint8_t> bytes, std::size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

constexpr void WriteLE32(std::span<uint8_t> bytes, std::size_t at, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace pcb
