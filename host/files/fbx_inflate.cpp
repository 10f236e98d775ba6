/*
 * Inflates queued zlib arrays into buffers the caller owns and names the first one that fails. Add
 * and AddCopy only queue; Run lets threads claim jobs through one atomic counter, then scans the
 * results in queue order and makes the copies last. Check repeats the inflating on the calling
 * thread into scratch memory, for when the buffers are gone.
 */
#include "fbx_inflate.h"

#include "host_threads.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace orhost {
namespace fbx {

namespace {

// Below this many bytes in all, starting threads costs more than it saves.
constexpr std::size_t kThreadsFrom = std::size_t(2) << 20;

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;

}  // namespace

void InflateBatch::Add(const unsigned char* pStored, std::size_t pStoredBytes, void* pRaw, std::size_t pRawBytes,
                       std::size_t pStart, std::uint64_t pCount, const std::string& pWhere) {
  mJobs.push_back({pStored, pStoredBytes, pRaw, pRawBytes, pStart, pCount, pWhere});
  mRawBytes += pRawBytes;
}

void InflateBatch::AddCopy(const void* pFrom, void* pRaw, std::size_t pRawBytes) {
  mCopies.push_back({pFrom, pRaw, pRawBytes});
}

bool InflateBatch::Run(std::size_t& pStart, std::string& pWhere, std::string& pWhat) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> noMemory{false};
  auto work = [&] {
    // A decompressor keeps working state, so each worker has its own. One that gets none returns
    // before claiming a job, which leaves the job for others.
    Decompressor d(libdeflate_alloc_decompressor());
    if (!d) {
      noMemory = true;
      return;
    }
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < mJobs.size();) {
      Job& j = mJobs[k];
      // Because j.got is passed, a stream that ends early still returns success; FirstFailure
      // therefore compares got with rawBytes too.
      j.result = libdeflate_zlib_decompress(d.get(), j.stored, j.storedBytes, j.raw, j.rawBytes, &j.got);
    }
  };
  RunOnThreads(ThreadsFor(mJobs.size(), mRawBytes >= kThreadsFrom), work);
  if (noMemory && next.load() < mJobs.size()) work();  // what a thread without a decompressor left
  if (next.load() < mJobs.size()) {
    pStart = mJobs.empty() ? 0 : mJobs.front().start;
    pWhere.clear();
    pWhat = "out of memory for the decompressor";
    return false;
  }
  if (FirstFailure(pStart, pWhere, pWhat)) return false;
  // The sources are themselves targets of this run, so they hold their bytes only from here on.
  for (const Copy& c : mCopies) std::memcpy(c.raw, c.from, c.rawBytes);
  return true;
}

bool InflateBatch::Check(std::size_t& pStart, std::string& pWhere, std::string& pWhat) {
  Decompressor d(libdeflate_alloc_decompressor());
  if (!d) return true;  // nothing to tell: the later problem stands
  std::vector<unsigned char> scratch;
  for (Job& j : mJobs) {
    scratch.resize(j.rawBytes);
    // Replaces the job's target with local memory, so the batch must not be Run after a Check.
    j.raw = scratch.data();
    j.result = libdeflate_zlib_decompress(d.get(), j.stored, j.storedBytes, j.raw, j.rawBytes, &j.got);
    if (j.result != LIBDEFLATE_SUCCESS || j.got != j.rawBytes) break;
  }
  // Jobs after the break were not tried, but the scan returns at the failed one before it reaches
  // them.
  return !FirstFailure(pStart, pWhere, pWhat);
}

bool InflateBatch::FirstFailure(std::size_t& pStart, std::string& pWhere, std::string& pWhat) const {
  for (const Job& j : mJobs) {
    if (j.result == LIBDEFLATE_SUCCESS && j.got == j.rawBytes) continue;
    pStart = j.start;
    pWhere = j.where;
    // With 400 bytes declared and 396 produced, the text ends in "(short by 4 bytes)".
    pWhat = "compressed array of " + std::to_string(j.count) + " items does not inflate (" +
            (j.result == LIBDEFLATE_SUCCESS              ? "short by " + std::to_string(j.rawBytes - j.got) + " bytes"
             : j.result == LIBDEFLATE_INSUFFICIENT_SPACE ? std::string("more bytes than its length")
                                                         : std::string("damaged data")) +
            ")";
    return true;
  }
  return false;
}

}  // namespace fbx
}  // namespace orhost
