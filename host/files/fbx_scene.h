// What the scene writer and reader agree on: time units, key flags, frame
// rates and the property records of "Properties70".
#pragma once

#include "fbx_tree.h"

#include <fbsdk/fbsdk.h>

#include <memory>
#include <string>
#include <vector>

namespace orhost {
namespace fbx {

// The file counts time in 46186158000 ticks a second.
std::int64_t ToFileTime(const ORSDK2015::FBTime& pTime);
ORSDK2015::FBTime FromFileTime(std::int64_t pTime);

// Key attribute flags.
constexpr std::int32_t kKeyConstant = 0x00000002;
constexpr std::int32_t kKeyLinear = 0x00000004;
constexpr std::int32_t kKeyCubic = 0x00000008;
constexpr std::int32_t kKeyTangentAuto = 0x00000100;
constexpr std::int32_t kKeyTangentUser = 0x00000400;

std::int32_t KeyFlags(const ORSDK2015::FBFCurveKey& pKey);
void KeyFromFlags(std::int32_t pFlags, ORSDK2015::FBFCurveKey& pKey);

// A file's number as an int: its whole part when it is finite and within
// int, else pFallback.
int WholeOr(double pValue, int pFallback);

// The file's time mode numbers; -1 for none.
int FileTimeMode(ORSDK2015::FBTimeMode pMode);
// kFBTimeModeDefault when the file's mode has no match (pRate then decides).
ORSDK2015::FBTimeMode HostTimeMode(int pFileMode, double pRate);

// The lens as focal length (mm) and as horizontal field of view (degrees),
// for a film width in inches.
double FocalLength(double pFieldOfView, double pFilmWidthInches);
double FieldOfViewOf(double pFocalLength, double pFilmWidthInches);

// "Name\x00\x01Class", the way object names are stored.
std::string ObjectName(const std::string& pName, const char* pClass);
// The name part of a stored object name.
std::string NameOf(const std::string& pStored);

// One "P" record: name, type, label, flags, then the values.
Node& AddP(Node& pProperties70, const std::string& pName, const char* pType, const char* pLabel, const char* pFlags);

// Property records of an object, falling back to a template's.
class PropertyTable {
 public:
  PropertyTable(const Node* pObject, const Node* pTemplate);
  const Node* Get(const std::string& pName) const;
  double Number(const std::string& pName, double pDefault) const;
  bool Vector(const std::string& pName, double* pOut, int pCount) const;
  std::string Text(const std::string& pName, const std::string& pDefault) const;

 private:
  const Node* mObject;
  const Node* mTemplate;
};

}  // namespace fbx
}  // namespace orhost

namespace orhost {
namespace fbx {

// Which parts of the scene a save writes (from FBFbxOptions).
struct SaveChoice {
  bool selectedOnly = false;
  bool models = true;
  bool cameras = true;
  bool constraints = true;
  bool takes = true;
};

// The components a save writes, in scene order: models (with the parents
// selected models need) and plug-in objects made from registered classes.
std::vector<ORSDK2015::FBComponent*> ComponentsToSave(const SaveChoice& pChoice);
// The file's top-level elements for those components.
bool BuildSceneTree(const std::vector<ORSDK2015::FBComponent*>& pSaved, const SaveChoice& pChoice,
                    std::vector<Node>& pTop, std::string& pError);

// A file's content, checked and ready to become objects.
struct ScenePlan;
struct ScenePlanDeleter {
  void operator()(ScenePlan* p) const;
};
using ScenePlanPtr = std::unique_ptr<ScenePlan, ScenePlanDeleter>;
// Reads the elements into a plan; false with pError for content that cannot
// become a scene (nothing of the scene is touched).
bool PlanScene(std::vector<Node>&& pTop, ScenePlanPtr& pPlan, std::string& pError);
// Creates the plan's objects, sets their properties and curves and connects
// them. pCreated receives them in creation order; the retrieve hooks are the
// caller's. pAdopt: the transport takes the file's frame rate and span.
void ApplyScene(const ScenePlan& pPlan, bool pAdopt, std::vector<ORSDK2015::FBComponent*>& pCreated,
                std::vector<std::string>& pWarnings);

}  // namespace fbx
}  // namespace orhost
