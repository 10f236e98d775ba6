// Process-wide state of the stand-in host. One instance, never destroyed, so
// that plug-in objects destroyed late still find it.
#pragma once

#include <fbsdk/fbhost.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ORSDK2015 {
namespace detail {

struct IdleEntry {
  HdlFBPlug object;
  FBComponent* raw;
  FBCallback callback;
  std::uint64_t seq;
};

struct Library {
  std::string path;
  void* handle = nullptr;
  std::vector<FBLibraryBase*> objects;
  std::vector<std::string> entryPoints;
};

struct HostState {
  // Components in creation order.
  std::vector<FBComponent*> components;
  // Kept between evaluations for their walks over the components.
  std::vector<HdlFBPlug> walkBuffer;
  // How many components hold each long name (those being deleted left out),
  // and per name the smallest n for which "name n" may be free (every
  // smaller one is taken), so that naming a new object costs the same
  // however many objects the scene holds.
  std::unordered_map<std::string, int> names;
  std::unordered_map<std::string, unsigned> freeSuffix;
  // The constraints among the components, in creation order, for what a
  // deleted model must be dropped from.
  std::vector<FBConstraint*> constraints;
  std::unordered_set<const void*> allocated;
  std::unordered_set<const void*> live;
  // Changes whenever a component comes or goes.
  std::uint64_t generation = 0;
  // The members of each class a scene view was asked for, as of one
  // generation: a view's index loop then costs one walk of the components,
  // not one for every index.
  struct ViewMembers {
    std::uint64_t generation = ~std::uint64_t(0);
    std::vector<FBComponent*> members;
  };
  std::unordered_map<int, ViewMembers> viewMembers;
  // Each component's place in creation order, and the components whose
  // "Selected" was last set true by that order (some may be deleting), so
  // that a walk of the selection costs what the selection holds.
  std::uint64_t nextSerial = 0;
  std::unordered_map<const FBComponent*, std::uint64_t> serials;
  std::map<std::uint64_t, FBComponent*> selected;
  // The objects made from registered classes, in creation order: the ones
  // whose store and retrieve hooks a scene file runs.
  std::vector<FBComponent*> pluginObjects;

  FBTime localTime;
  FBTime systemTime;
  bool playing = false;
  bool recordMode = false;
  bool plotting = false;
  FBTime loopStart;
  FBTime loopStop{FBTime::kTicksPerSecond * 10};
  bool loopActive = true;
  FBTimeMode fps = kFBTimeMode30Frames;
  std::uint64_t evaluations = 0;
  int changeAllModelsDepth = 0;

  std::vector<IdleEntry> idle;
  std::uint64_t idleSeq = 0;

  std::deque<std::string> boxAnswers;
  std::deque<std::string> fileAnswers;

  std::vector<std::string> newTrace;
  std::string partialTrace;
  // Error lines ("[ERROR..."): the last few kept, all counted.
  std::deque<std::string> errorTrace;
  std::size_t errorTraceCount = 0;
  std::string traceFile;
  bool traceFileSet = false;
  bool traceStderr = true;
  bool errorTraceStderr = false;  // error lines on stderr even when the rest is not
  std::FILE* traceFp = nullptr;
  std::string traceFpPath;

  std::string configFolder;
  std::string configFolderMade;
  std::string appFolder;
  bool merge = false;
  FBStringList pluginPaths;

  std::vector<host::RegisteredClass> registry;
  // The registered class (group, entry) each object of CreateObject came from.
  std::unordered_map<const void*, std::pair<std::string, std::string>> createdBy;
  int loadingLibrary = -1;
  std::vector<Library> libraries;
  std::vector<FBLibraryBase*> announcedLibraries;

  std::vector<FBMenuItem*> menuItems;
  HdlFBPlug current;

  host::FileSaveHook fileSave = nullptr;
  host::NamespaceImportHook namespaceImport = nullptr;
  int paneWidth = 800;
  int paneHeight = 600;
};

HostState& State();

// Called by components as they come and go.
void RegisterComponent(FBComponent* pComponent);
void UnregisterComponent(FBComponent* pComponent);
// Called when a component's "Selected" is set.
void NoteSelected(FBComponent* pComponent, bool pSelected);
// Drops everything the scene holds on a component that is going away.
void DetachComponent(FBComponent* pComponent);
// Destroys the panel shown for a component that is going away.
void ClosePanelOf(FBComponent* pComponent);

// The long-name index of the components (component_names.cpp).
void TakeName(const std::string& pName);
void ReleaseName(const std::string& pName);
bool NameTaken(const std::string& pName);
// As the host names a new object whose name is taken: "name 1", "name 2", ...
std::string UniqueName(const std::string& pName);

std::string ConfigFolderEnsured();

// False while no function curve anywhere holds a key.
bool AnyCurveHasKeys();

}  // namespace detail
}  // namespace ORSDK2015
