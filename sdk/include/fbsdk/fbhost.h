// The host side of the SDK: what a host program drives (evaluation, idle
// ticks, the dialog queues, plug-in loading, the registry) and the seams a
// host fills for file saving, model import and the viewer. Plug-ins do not
// include this header.
#pragma once

#include <fbsdk/fbsdk.h>

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace ORSDK2015 {
namespace host {

// --- Evaluation and time ---------------------------------------------------

// One scene evaluation at the current local time: animated properties take
// their curves' values, every active constraint's AnimationNodeNotify runs,
// written node values reach their targets and, while the transport records
// and plays, those of solvers whose "Recording" is on are keyed at the
// current time. False while a change bracket is open.
FBSDK_DLL bool Evaluate();
// Advances the system time and, while playing, the local time (wrapping at
// the loop end unless recording).
FBSDK_DLL void AdvanceTime(const FBTime& pStep);
FBSDK_DLL FBTime GetLocalTime();
FBSDK_DLL void SetLocalTime(const FBTime& pTime);
FBSDK_DLL FBTime GetSystemTime();
FBSDK_DLL void SetSystemTime(const FBTime& pTime);
FBSDK_DLL std::uint64_t GetEvaluationCount();
// One tick of the idle event.
FBSDK_DLL void RunIdle();

// --- Dialog queues ----------------------------------------------------------

// A message-box answer: a button's text (case-insensitive) or its 1-based number.
FBSDK_DLL void QueueMessageBoxAnswer(const std::string& pAnswer);
// A file dialog answer: the chosen path; an empty path cancels.
FBSDK_DLL void QueueFilePopupAnswer(const std::string& pPath);
FBSDK_DLL std::size_t PendingMessageBoxAnswers();
FBSDK_DLL std::size_t PendingFilePopupAnswers();
FBSDK_DLL void ClearDialogQueues();

// --- Trace, settings --------------------------------------------------------

// Trace lines written since the last call.
FBSDK_DLL std::vector<std::string> TakeNewTraceLines();
// Error lines ("[ERROR..." at the start) traced so far, and the ones traced
// after the first `pCount` of them (the last few are kept), for telling
// whether a call into a plug-in reported an error.
FBSDK_DLL std::size_t ErrorTraceCount();
FBSDK_DLL std::vector<std::string> ErrorTraceSince(std::size_t pCount);
// Empty: no trace file. Default: "trace.txt" in the configuration folder.
FBSDK_DLL void SetTraceFile(const std::string& pPath);
FBSDK_DLL void SetTraceToStderr(bool pOn);
// Error lines on standard error even while the rest of the trace is not
// (a quiet host still says what failed). Off by default.
FBSDK_DLL void SetErrorTraceToStderr(bool pOn);
FBSDK_DLL bool ErrorTraceShownOnStderr();
// The per-user configuration folder. Default: $ORHOST_CONFIG_DIR, else
// $XDG_CONFIG_HOME/orhost, else $HOME/.config/orhost. Created on demand.
FBSDK_DLL void SetConfigFolder(const std::string& pPath);
FBSDK_DLL std::string GetConfigFolder();
FBSDK_DLL void SetApplicationFolder(const std::string& pPath);
FBSDK_DLL void SetMergeTransaction(bool pOn);
FBSDK_DLL void AddPluginPath(const std::string& pPath);

// --- Files, the platform's way ------------------------------------------------

// Makes every missing folder of a path; on Windows a backslash separates as "/" does.
FBSDK_DLL bool MakeFolders(const std::string& pPath);
// pFrom takes pTo's place in one step, an existing pTo included: a reader
// finds the old file or the new one, never none.
FBSDK_DLL bool MoveFileOver(const std::string& pFrom, const std::string& pTo, std::string& pError);
FBSDK_DLL bool IsAbsolutePath(const std::string& pPath);
// std::fopen and std::remove of a UTF-8 name: on Windows the wide calls,
// where the narrow ones would read the name in the ANSI code page.
FBSDK_DLL std::FILE* OpenFile(const std::string& pPath, const char* pMode);
FBSDK_DLL bool RemoveFile(const std::string& pPath);
// The system's font folder; empty where there is none.
FBSDK_DLL std::string SystemFontFolder();

// A diagnostic of the host itself, on the trace with the "[host] " prefix.
FBSDK_DLL void Log(const char* pFormat, ...) FBSDK_PRINTF_LIKE(1, 2);

// --- Registry and objects ---------------------------------------------------

struct RegisteredClass {
  std::string group;
  std::string entry;
  std::string description;
  std::string icon;
  FBObjectCreationFn create;
  int library;  // index of the library that registered it; -1 for the host
};
FBSDK_DLL const std::vector<RegisteredClass>& GetRegistry();
FBSDK_DLL const RegisteredClass* FindClass(const std::string& pGroup, const std::string& pEntry);
// Runs a registered creation function. Null, with pError set, when the
// class is unknown or its creation failed.
FBSDK_DLL FBComponent* CreateObject(const std::string& pGroup, const std::string& pEntry, const std::string& pName,
                                    std::string& pError, HIObject pParent = nullptr);
// The registered class that CreateObject made pObject from; null for
// objects made otherwise (the host's own, a plug-in's `new`).
FBSDK_DLL const RegisteredClass* GetCreatingClass(FBComponent* pObject);
// Deletes every component of the scene, newest first; visual components
// (menu items, panels) are left to the libraries that made them.
FBSDK_DLL void DeleteAllComponents();
// Active menu items.
FBSDK_DLL std::vector<FBMenuItem*> GetMenuItems();
FBSDK_DLL FBMenuItem* FindMenuItem(const std::string& pLabel);
// The host's current object (HardSelect).
FBSDK_DLL FBComponent* GetCurrentObject();

// --- Plug-in libraries ------------------------------------------------------

struct LoadedLibrary {
  std::string path;
  std::vector<std::string> entryPoints;
};
// Loads one library; false with pError when it cannot be loaded or a load
// hook refused (the library is then unloaded again).
FBSDK_DLL bool LoadPlugin(const std::string& pPath, std::string& pError);
// Loads every library of a folder ("*.so", on Windows "*.dll") in name order; returns how many loaded.
// Failures are logged and the others still load.
FBSDK_DLL int LoadPluginFolder(const std::string& pFolder, std::string& pError);
FBSDK_DLL std::vector<LoadedLibrary> GetLoadedPlugins();
// Deletes every component, then runs the unload hooks and unloads, newest first.
FBSDK_DLL void UnloadAllPlugins();
// The exported names of a shared library beginning with pPrefix.
FBSDK_DLL bool ListExportedSymbols(const std::string& pPath, const std::string& pPrefix,
                                   std::vector<std::string>& pNames, std::string& pError);

// --- Seams for the later host services --------------------------------------

// The file services live in a host library (host/files/): FileSave and
// FBScene::NamespaceImport reach them through these two seams.
using FileSaveHook = bool (*)(const char* pFileName, const FBFbxOptions* pOptions);
using NamespaceImportHook = bool (*)(const char* pNamespace, const char* pFilePath, bool pAsFileReference);
FBSDK_DLL void SetFileSaveHook(FileSaveHook pHook);
FBSDK_DLL void SetNamespaceImportHook(NamespaceImportHook pHook);
FBSDK_DLL void SetViewerPaneSize(int pWidth, int pHeight);
FBSDK_DLL void GetViewerPaneSize(int& pWidth, int& pHeight);
// What FBManipulator::FBModelRenderBegin / End do in the host's viewer
// (outermost bracket only); without hooks they only count.
struct ViewerHooks {
  void (*modelRenderBegin)(FBManipulator* pManipulator, FBModel* pModel) = nullptr;
  void (*modelRenderEnd)(FBManipulator* pManipulator) = nullptr;
};
FBSDK_DLL void SetViewerHooks(const ViewerHooks& pHooks);
// Runs the FbxStore / FbxRetrieve hook of every object made from a
// registered class (CreateObject) with one phase, in creation order.
FBSDK_DLL void RunFbxStoreHooks(int pPhase);
FBSDK_DLL void RunFbxRetrieveHooks(int pPhase);
// The components whose "Selected" is on, in creation order: a walk that
// costs what the selection holds.
FBSDK_DLL std::vector<FBComponent*> GetSelectedComponents();
// Puts components in creation order (the order of FBScene's views).
FBSDK_DLL void SortInCreationOrder(std::vector<FBComponent*>& pComponents);

// Back to a fresh host: no components, transport stopped at 0, empty
// queues, idle event cleared, default time mode. Libraries stay loaded.
FBSDK_DLL void ResetState();

}  // namespace host
}  // namespace ORSDK2015
