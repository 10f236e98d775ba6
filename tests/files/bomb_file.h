// Scene files whose arrays inflate at deflate's limit, made byte by byte and
// a mebibyte of zeros at a time, so a test holds a small file, never the
// memory it claims.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bomb {

inline std::string U32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A zlib stream of pBytes zero bytes; empty if zlib fails.
inline std::string ZlibZeros(std::size_t pBytes) {
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return {};
  const std::vector<unsigned char> zeros(std::size_t(1) << 20, 0);
  std::string out;
  unsigned char chunk[1 << 16];
  std::size_t left = pBytes;
  int rc = Z_OK;
  do {
    std::size_t take = std::min(left, zeros.size());
    z.next_in = const_cast<unsigned char*>(zeros.data());
    z.avail_in = static_cast<uInt>(take);
    left -= take;
    do {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      rc = deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
      out.append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
    } while (z.avail_out == 0);
  } while (left);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

// A version 7400 file of top-level "Bomb" records, each holding one
// compressed array of pDoubles zero doubles; pRecordAt gets where each starts.
inline std::string File(int pArrays, std::uint32_t pDoubles, std::vector<std::size_t>& pRecordAt) {
  std::string b = "Kaydara FBX Binary  " + std::string("\0\x1a\0", 3) + U32(7400);
  const std::string packed = ZlibZeros(std::size_t(pDoubles) * 8);
  const std::string props = "d" + U32(pDoubles) + U32(1) + U32(static_cast<std::uint32_t>(packed.size())) + packed;
  for (int k = 0; k < pArrays; ++k) {
    pRecordAt.push_back(b.size());
    const std::size_t end = b.size() + 13 + 4 + props.size();
    b += U32(static_cast<std::uint32_t>(end)) + U32(1) + U32(static_cast<std::uint32_t>(props.size())) +
         "\x04"
         "Bomb";
    b += props;
  }
  return b + std::string(13, '\0');
}

}  // namespace bomb
