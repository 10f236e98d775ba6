// The binary scene file format, version 7.4 (7.5 read too): a header, node
// records with typed properties, zlib-compressed arrays, a footer.
#pragma once

#include "fbx_tree.h"

#include <cstddef>
#include <string>

namespace orhost {
namespace fbx {

constexpr std::uint32_t kWriteVersion = 7400;

// How arrays are compressed; both write zlib streams. kZlib deflates every
// array by zlib at its fastest level, as saves were made before libdeflate
// (and before an array repeating a recent one took a copy of its bytes),
// kept as the measure a save's speed is held to.
enum class Deflater { kLibdeflate, kZlib };

// The whole file of the top-level nodes; false with pError when a record
// would not fit 32-bit offsets. The same nodes give the same bytes.
bool WriteBinary(const std::vector<Node>& pTop, std::string& pOut, std::string& pError,
                 Deflater pDeflater = Deflater::kLibdeflate);

// Parses a whole file. Every length and offset is checked against the bytes
// that remain; the first problem is reported with where it happened
// ("node 'Objects' at 0x1a2c: ..."). A file whose tree would take more memory
// than its size can mean (64 times it, and 64 MiB for any file), counting the
// arrays as they declare and every element and property at what it costs, is
// refused before that memory is asked for. pTop is only filled on success.
bool ReadBinary(const std::string& pBytes, std::vector<Node>& pTop, std::string& pError);
// The file's version number, read during ReadBinary.
bool ReadBinary(const std::string& pBytes, std::vector<Node>& pTop, std::uint32_t& pVersion, std::string& pError);
// The same from pSize bytes at pData.
bool ReadBinary(const char* pData, std::size_t pSize, std::vector<Node>& pTop, std::uint32_t& pVersion,
                std::string& pError);

}  // namespace fbx
}  // namespace orhost
