// The host's scene files: saving and opening scenes as binary FBX, merging
// a file into the scene, importing model files (FBX, glTF 2, OBJ, Collada)
// into a namespace. Install() plugs saving and importing into the SDK's
// seams, so FBApplication::FileSave and FBScene::NamespaceImport work.
//
// Paths may use "\" as separator (stored settings do); they resolve with "/".
// Every failure leaves the scene as it was and says why in pError (and, for
// the SDK calls, on the host's trace).
#pragma once

#include "fbx_binary.h"

#include <fbsdk/fbsdk.h>

#include <string>

namespace orhost {
namespace files {

void Install();

// pOptions null: the whole scene. pDeflater: how the arrays are compressed.
bool SaveScene(const std::string& pPath, const ORSDK2015::FBFbxOptions* pOptions, std::string& pError,
               fbx::Deflater pDeflater = fbx::Deflater::kLibdeflate);
// Replaces the scene (pMerge false) or adds the file's content to it (the
// merge transaction is on meanwhile). The retrieve hooks of the new objects
// run in phase order.
bool OpenScene(const std::string& pPath, bool pMerge, std::string& pError);
// The models of a model file under "pNamespace:name", with their local
// transforms, parents and meshes.
bool ImportModel(const std::string& pNamespace, const std::string& pPath, std::string& pError);

// "\" separators turned into "/".
std::string NativePath(const std::string& pPath);

}  // namespace files
}  // namespace orhost
