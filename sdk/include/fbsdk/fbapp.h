// Application services: configuration files, dialogs, trace, file saving.
#pragma once

#include <fbsdk/fbcore.h>

#include <map>
#include <string>
#include <vector>

namespace ORSDK2015 {

// Writes formatted text to the host's trace: standard error and the trace
// file. Lines are kept for the host to show.
FBSDK_DLL void FBTrace(const char* pFormat, ...) FBSDK_PRINTF_LIKE(1, 2);

// True while the host merges a file into the scene.
FBSDK_DLL bool FBMergeTransactionIsOn();

// A settings file of sections, keys, values and one comment per key.
// A name beginning with "@" lives in the per-user configuration folder;
// other names are paths. The file is read once, when the object is made; Get
// answers from what was read. Every Set writes the file at once, reading it
// again first only when another writer changed it since (so that several
// users of the file keep each other's keys).
//
// Only a regular file of at most kMaxBytes of UTF-8 text is read (a leading
// byte-order mark is skipped, and written back). Anything else at the path (a
// device, a pipe, a larger file, UTF-16 or other text with NUL bytes, a file
// that cannot be read) is left as it is: the trace says why, Get gives the
// defaults and Set writes nothing.
class FBSDK_DLL FBConfigFile {
 public:
  // pShared: the application's shared folder instead of the user's.
  // pReadOnly: Set changes nothing.
  static constexpr std::size_t kMaxBytes = std::size_t(1) << 20;

  explicit FBConfigFile(const char* pFileName, bool pShared = false, bool pReadOnly = false);

  // The stored value, else pDefault. The text lives until the next Set or
  // Get of the same object.
  const char* Get(const char* pSection, const char* pKey, const char* pDefault = nullptr);
  // False for empty or multi-line names or values, or a file that cannot be written.
  bool Set(const char* pSection, const char* pKey, const char* pValue, const char* pComment = nullptr);
  const char* GetPath() const { return mPath.c_str(); }
  // Why the file at the path is left as it is; empty when it was read (or is not there).
  const std::string& RefusedBecause() const { return mRefused; }

 private:
  struct Entry {
    std::string key;
    std::string value;
    std::string comment;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  bool Load();
  bool Refuse(const char* pWhy);
  bool Save(std::string& pError) const;
  std::string mPath;
  bool mReadOnly;
  std::string mStamp;    // the version of the file last read or written; empty when there was none
  std::string mRefused;  // why the file is left as it is; empty when it is read
  bool mByteOrderMark = false;
  std::vector<Section> mSections;
  std::string mReturned;
};

// A modal question, answered by the host's dialog queue (the first button
// when nothing is queued). Returns the 1-based index of the chosen button.
FBSDK_DLL int FBMessageBox(const char* pBoxTitle, const char* pMessage, const char* pButton1Str,
                           const char* pButton2Str = nullptr, const char* pButton3Str = nullptr, int pDefaultButton = 0,
                           int pScrolledMessage = 0);

enum FBFilePopupStyle { kFBFilePopupOpen = 0, kFBFilePopupSave = 1 };

// The file dialog, answered by the host's file queue (cancelled when empty).
class FBSDK_DLL FBFilePopup {
 public:
  FBString Caption;
  FBString Filter = "*.*";
  FBFilePopupStyle Style = kFBFilePopupOpen;
  FBString Path;          // chosen folder
  FBString FileName;      // chosen name without folder
  FBString FullFilename;  // both
  // False when cancelled.
  bool Execute();
};

enum FBElementAction {
  kFBElementActionDiscard = 0,
  kFBElementActionAppend = 1,
  kFBElementActionMerge = 2,
  kFBElementActionSave = 3,
};

class FBSDK_DLL FBFbxOptions {
 public:
  explicit FBFbxOptions(bool pLoad, const char* pFileName = nullptr, void* pObject = nullptr);
  bool IsLoad() const { return mLoad; }
  FBString FileName;
  bool SaveSelectedModelsOnly = false;
  FBElementAction Models = kFBElementActionSave;
  FBElementAction Cameras = kFBElementActionSave;
  FBElementAction Constraints = kFBElementActionSave;
  FBElementAction Takes = kFBElementActionSave;

 private:
  bool mLoad;
};

// Phases of storing or retrieving a component with a scene file.
enum FBFbxPhase {
  kFBFbxPhaseAttributes = 1,
  kFBFbxPhaseProperties = 2,
  kFBFbxPhaseConnections = 4,
  kFBFbxPhaseCleanup = 8,
};

class FBSDK_DLL FBApplication {
 public:
  static FBApplication& TheOne();
  // Saves the scene through the host's save seam (every component's FbxStore
  // runs in phase order around the write); false when it failed or
  // the host has no saver.
  bool FileSave(const char* pFileName, FBFbxOptions* pOptions = nullptr);
};

}  // namespace ORSDK2015
