// Plug-in libraries: the library object, class registration, entry points.
//
// A plug-in library defines one global FBLibrary-derived object (its
// constructor, through FBLibraryBase, announces it to the host), exports
// `extern "C" bool LIBRARY_INIT(void*)` and any number of
// `extern "C" void EntryPoint<name>(kFBDllOperation)` functions, and
// registers its classes with FBObject_Register. The host, per library:
// loads it, calls LIBRARY_INIT, each EntryPoint with kFBDllLoad, then
// LibInit, LibOpen, LibReady; at unload LibClose, LibRelease, then unloads.
#pragma once

#include <fbsdk/fbplug.h>

namespace ORSDK2015 {

class FBSDK_DLL FBLibraryBase {
 public:
  FBLibraryBase();
  virtual ~FBLibraryBase();
  FBLibraryBase(const FBLibraryBase&) = delete;
  FBLibraryBase& operator=(const FBLibraryBase&) = delete;
};

// The five life-cycle hooks in the order the host calls them; false from
// a load hook makes the host unload the library.
class FBSDK_DLL FBLibrary : public FBLibraryBase {
 public:
  virtual bool LibInit() { return true; }
  virtual bool LibOpen() { return true; }
  virtual bool LibReady() { return true; }
  virtual bool LibClose() { return true; }
  virtual bool LibRelease() { return true; }
};

// Creation function: returns the new object's handle (FBComponent::GetHIObject),
// or null when its FBCreate failed. pParent is the handle of the object the
// new one belongs to (a layout's constraint), else null.
using FBObjectCreationFn = HIObject (*)(HIObject pParent, const char* pName, void* pData);

// Registers a class under (group, entry). False for a duplicate or empty name.
FBSDK_DLL bool FBObject_Register(const char* pGroupName, const char* pEntryName, const char* pDescription,
                                 FBObjectCreationFn pCreationFunction, bool pIsLibrary = true,
                                 const char* pIconFilename = nullptr);

using FBLibraryInitFn = bool (*)(void* pHostData);
using FBEntryPointFn = void (*)(kFBDllOperation pOperation);

}  // namespace ORSDK2015
