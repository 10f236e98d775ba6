#include "scene_file_commands.h"

#include <scene_files.h>

#include <fbsdk/fbhost.h>

#include <ostream>

using namespace ORSDK2015;

namespace orhost {

namespace {

FBProperty* FindProperty(const std::string& object, const std::string& name, std::string& pError) {
  FBComponent* o = FBScene::TheOne().FindComponent(object.c_str());
  if (!o) {
    pError = "no object named \"" + object + "\"";
    return nullptr;
  }
  FBProperty* p = o->PropertyList.Find(name.c_str());
  if (!p) pError = "\"" + o->LongName.GetData().str() + "\" has no property \"" + name + "\"";
  return p;
}

bool Key(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  std::string& pError = c.error;
  if (a.size() < 5) return c.Usage();
  FBProperty* p = FindProperty(a[1], a[2], pError);
  if (!p) return false;
  if (!p->IsAnimatable()) {
    pError = "\"" + a[2] + "\" is not animatable";
    return false;
  }
  FBTime t;
  std::string why;
  if (!detail::FromText(a[3].c_str(), t, why) || t.IsInfinite()) {
    pError = why.empty() ? "the key time must be finite" : why;
    return false;
  }
  std::string text = a[4];
  for (std::size_t i = 5; i < a.size(); ++i) text += " " + a[i];
  int n = p->GetDataCount();
  double v[4];
  if (!detail::FromText(text.c_str(), v, n, why)) {
    pError = "bad key value for \"" + a[2] + "\": " + why;
    return false;
  }
  if (!p->SetAnimated(true) || !p->GetAnimationNode()->KeyAdd(t, v)) {
    pError = "\"" + a[1] + "\" \"" + a[2] + "\" refused the key (a time or value a curve does not hold)";
    return false;
  }
  return true;
}

bool Keys(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  std::ostream& out = c.out;
  std::string& pError = c.error;
  if (a.size() != 3) return c.Usage();
  FBProperty* p = FindProperty(a[1], a[2], pError);
  if (!p) return false;
  FBAnimationNode* node = p->GetAnimationNode();
  if (!node || node->KeyCount() == 0) {
    out << a[1] << " \"" << a[2] << "\": no keys\n";
    return true;
  }
  auto print = [&](const FBFCurve* c, const char* channel) {
    out << a[1] << " \"" << a[2] << "\"" << channel << ":";
    for (int k = 0; c && k < c->KeyGetCount(); ++k) {
      const FBFCurveKey* key = c->KeyGet(k);
      out << (k ? ", " : " ") << detail::ToText(key->time.GetSecondDouble()) << " " << detail::ToText(key->value);
    }
    out << "\n";
  };
  if (node->FCurve) {
    print(node->FCurve, "");
  } else {
    for (int i = 0; i < node->Nodes.GetCount(); ++i)
      print(node->Nodes[i]->FCurve, (std::string(" ") + node->Nodes[i]->GetName()).c_str());
  }
  return true;
}

bool Save(const CommandCall& c) {
  const std::size_t n = c.Count();
  bool selected = n == 2 && c.args[2] == "--selected";
  if (n < 1 || n > 2 || (n == 2 && !selected)) return c.Usage();
  FBFbxOptions options(false);
  options.SaveSelectedModelsOnly = selected;
  return files::SaveScene(c.args[1], &options, c.error);
}

bool Open(const CommandCall& c) { return c.Count() == 1 ? files::OpenScene(c.args[1], false, c.error) : c.Usage(); }

bool Merge(const CommandCall& c) { return c.Count() == 1 ? files::OpenScene(c.args[1], true, c.error) : c.Usage(); }

bool Import(const CommandCall& c) {
  return c.Count() == 2 ? files::ImportModel(c.args[2], c.args[1], c.error) : c.Usage();
}

}  // namespace

const std::vector<Command>& FileCommands() {
  static const std::vector<Command> commands = {
      {"save", "FILE [--selected]", "save the scene (or the selected models) as a binary FBX file", Save},
      {"open", "FILE", "replace the scene by an FBX file's content", Open},
      {"merge", "FILE", "add an FBX file's content to the scene", Merge},
      {"import", "FILE NAMESPACE", "import a model file (FBX, glTF 2, OBJ, Collada) into a namespace", Import},
      {"key", "OBJECT \"Property\" TIME VALUE...", "key an animatable property at TIME (as goto takes it)", Key},
      {"keys", "OBJECT \"Property\"", "print a property's keys per channel: time in seconds, value", Keys},
  };
  return commands;
}

void ListModels(std::ostream& pOut) {
  FBScene& s = FBScene::TheOne();
  for (int i = 0; i < s.Models.GetCount(); ++i) {
    FBModel* m = s.Models[i];
    std::string name = m->LongName.GetData().str();
    std::size_t colon = name.rfind(':');
    FBModel* parent = m->Parent;
    pOut << "model \"" << name << "\" (" << m->ClassName() << ") parent \""
         << (parent ? parent->LongName.GetData().c_str() : "") << "\" namespace \""
         << (colon == std::string::npos ? "" : name.substr(0, colon)) << "\"";
    if (const FBModelMesh* mesh = m->GetMesh())
      pOut << " mesh " << mesh->vertices.size() << " vertices " << mesh->triangles.size() / 3 << " triangles";
    pOut << "\n";
  }
}

}  // namespace orhost
