// Arrays of a scene file inflated together once the whole file has been
// walked: they are independent, so a large scene spreads them over a few
// threads of the host's own (the file service runs in the host, never inside
// a plug-in). A small one is inflated on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orhost {
namespace fbx {

class InflateBatch {
 public:
  // `where` and `start` name the array in an error; `count` is its items.
  // The target must stay where it is until Run returns (the tree's vectors
  // only ever move, so their buffers do).
  void Add(const unsigned char* pStored, std::size_t pStoredBytes, void* pRaw, std::size_t pRawBytes,
           std::size_t pStart, std::uint64_t pCount, const std::string& pWhere);
  // An array stored in the same bytes as one added before: a copy of it.
  void AddCopy(const void* pFrom, void* pRaw, std::size_t pRawBytes);

  // Inflates every array, then makes the copies. False at the first array,
  // in file order, that does not inflate: pStart, pWhere and pWhat tell it.
  bool Run(std::size_t& pStart, std::string& pWhere, std::string& pWhat);
  // The same verdict without any target: for a file refused further on,
  // whose tree (and so the targets) is gone, yet whose earlier damaged array
  // is the first problem to report.
  bool Check(std::size_t& pStart, std::string& pWhere, std::string& pWhat);

  bool Empty() const { return mJobs.empty(); }

 private:
  struct Job {
    const unsigned char* stored;
    std::size_t storedBytes;
    void* raw;
    std::size_t rawBytes;
    std::size_t start;
    std::uint64_t count;
    std::string where;
    int result = 0;  // libdeflate_result
    std::size_t got = 0;
  };
  struct Copy {
    const void* from;
    void* raw;
    std::size_t rawBytes;
  };
  bool FirstFailure(std::size_t& pStart, std::string& pWhere, std::string& pWhat) const;

  std::vector<Job> mJobs;
  std::vector<Copy> mCopies;
  std::size_t mRawBytes = 0;
};

}  // namespace fbx
}  // namespace orhost
