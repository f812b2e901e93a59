#pragma once

#include <cstddef>
#include <cstdint>

// PNG's CRC-32 (reflected polynomial EDB88320, start and final XOR all ones).
// `crc32` continues from a finished value, like zlib's: pass 0 to start.
std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

// The byte-at-a-time reference over the 256-entry table; used by the tests to
// check the fast paths.
std::uint32_t crc32_reference(std::uint32_t crc, const unsigned char* data, std::size_t size);
