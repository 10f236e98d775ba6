#include "model_depth.h"

#include "fbx_binary.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace orhost {
namespace files {

namespace {

// Nodes an importer makes when it copies every node shared by several
// parents once per parent: a few shared levels would otherwise multiply
// into billions.
constexpr double kMaxExpandedNodes = 1e6;
// Element nesting of the file's syntax itself, beyond the node levels.
constexpr int kMaxSyntaxSlack = 64;

using Children = std::vector<std::vector<int>>;

// Walks every node once, without recursion: the deepest chain, and what the
// hierarchy grows to with shared nodes copied; refuses a cycle.
std::string HierarchyFault(const Children& children) {
  const size_t n = children.size();
  std::vector<char> state(n, 0);  // 0 not seen, 1 on the walk's path, 2 done
  std::vector<int> height(n, 0);
  std::vector<double> expanded(n, 0.0);
  std::vector<std::pair<int, size_t>> path;
  for (size_t root = 0; root < n; ++root) {
    if (state[root]) continue;
    state[root] = 1;
    path.push_back({int(root), 0});
    while (!path.empty()) {
      const int v = path.back().first;
      const size_t next = path.back().second++;
      if (next < children[v].size()) {
        const int c = children[v][next];
        if (c < 0 || size_t(c) >= n) continue;
        if (state[c] == 1) return "its nodes hold each other (a node is its own ancestor)";
        if (state[c] == 0) {
          state[c] = 1;
          path.push_back({c, 0});
        }
        continue;
      }
      int deepest = 0;
      double below = 0.0;
      for (int c : children[v]) {
        if (c < 0 || size_t(c) >= n) continue;
        deepest = std::max(deepest, height[c]);
        below += expanded[c];
      }
      height[v] = deepest + 1;
      expanded[v] = std::min(below + 1.0, 2 * kMaxExpandedNodes);
      if (height[v] > kMaxModelDepth)
        return "its nodes are nested more than " + std::to_string(kMaxModelDepth) + " levels deep";
      if (expanded[v] > kMaxExpandedNodes) return "its shared nodes grow into more than a million nodes";
      state[v] = 2;
      path.pop_back();
    }
  }
  return "";
}

// ---- glTF: the top-level "nodes" array and each node's "children" -------------

// The glTF's node count and each node's children, as (node, child) pairs in
// file order. A child index is only a number until it has been checked
// against the count: nothing is sized by it.
struct GltfNodes {
  long count = 0;
  std::vector<std::pair<long, long>> edges;
};

// Characters that end a bare JSON value (a number, true, false, null). A NUL
// byte is none of them: it is taken into the value, never a place to stop.
bool EndsValue(char c) {
  static const char kEnds[] = {',', '}', ']', ' ', '\t', '\r', '\n'};
  return std::memchr(kEnds, c, sizeof kEnds) != nullptr;
}

GltfNodes GltfChildren(const char* p, const char* end) {
  enum Role { kOther, kTop, kNodes, kNode, kChildren };
  struct Frame {
    bool object;
    Role role;
    bool wantKey = true;
    long index = 0;  // arrays: the element; a node: its index
    std::string key;
  };
  std::vector<Frame> frames;
  GltfNodes nodes;
  auto opened = [&](bool object) {
    Role role = kOther;
    long index = 0;
    if (frames.empty()) {
      role = object ? kTop : kOther;
    } else {
      const Frame& f = frames.back();
      if (f.role == kTop && !object && f.key == "nodes") role = kNodes;
      if (f.role == kNodes && object) {
        role = kNode;
        index = f.index;
        nodes.count = std::max(nodes.count, index + 1);
      }
      if (f.role == kNode && !object && f.key == "children") {
        role = kChildren;
        index = f.index;
      }
    }
    frames.push_back({object, role, true, index, {}});
  };
  while (p < end) {
    const char c = *p;
    if (c == '{' || c == '[') {
      opened(c == '{');
      ++p;
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
      ++p;
    } else if (c == ',') {
      if (!frames.empty()) {
        Frame& f = frames.back();
        if (f.object)
          f.wantKey = true;
        else if (f.role != kNode && f.role != kChildren)
          ++f.index;
      }
      ++p;
    } else if (c == ':') {
      if (!frames.empty()) frames.back().wantKey = false;
      ++p;
    } else if (c == '"') {
      const char* start = ++p;
      while (p < end && *p != '"') p += *p == '\\' ? 2 : 1;
      if (!frames.empty() && frames.back().object && frames.back().wantKey)
        frames.back().key.assign(start, size_t(std::min(p, end) - start));
      ++p;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++p;
    } else {
      const char* start = p++;
      while (p < end && !EndsValue(*p)) ++p;
      if (!frames.empty() && frames.back().role == kChildren) {
        const std::string text(start, size_t(p - start));
        char* rest = nullptr;
        errno = 0;
        const long child = std::strtol(text.c_str(), &rest, 10);
        if (rest == text.c_str() + text.size() && errno == 0) nodes.edges.push_back({frames.back().index, child});
      }
    }
  }
  return nodes;
}

// Every child index names one of the file's nodes.
std::string GltfHierarchyFault(const GltfNodes& nodes) {
  Children children(size_t(nodes.count));
  for (const auto& [node, child] : nodes.edges) {
    if (child < 0 || child >= nodes.count)
      return "node " + std::to_string(node) + " has child " + std::to_string(child) + ", but the file has " +
             std::to_string(nodes.count) + " nodes";
    children[size_t(node)].push_back(int(child));
  }
  return HierarchyFault(children);
}

// The JSON chunk of a binary glTF, or the whole text of a .gltf.
std::string GltfFault(const std::string& bytes, bool binary) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  if (binary) {
    if (bytes.size() < 20) return "";
    uint32_t length;
    std::memcpy(&length, p + 12, 4);
    p += 20;
    if (length < size_t(end - p)) end = p + length;
  }
  return GltfHierarchyFault(GltfChildren(p, end));
}

// ---- Collada: nested <node>s and the nodes an <instance_node> brings in ---------

std::string Attribute(const std::string& tag, const char* name) {
  const std::string key = std::string(" ") + name + "=";
  for (size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1)) {
    size_t q = at + key.size();
    if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) continue;
    size_t close = tag.find(tag[q], q + 1);
    if (close != std::string::npos) return tag.substr(q + 1, close - q - 1);
  }
  return "";
}

std::string ColladaFault(const std::string& bytes) {
  const char* p = bytes.c_str();
  const char* end = p + bytes.size();
  std::vector<int> open;  // per open element: its node index, or -1
  std::map<std::string, int> ids;
  std::vector<std::pair<int, std::string>> instances;
  Children children;
  auto skipPast = [&](const char* what) {
    const char* found = std::strstr(p, what);
    p = found ? found + std::strlen(what) : end;
  };
  while (p < end) {
    if (*p != '<') {
      ++p;
    } else if (std::strncmp(p, "<!--", 4) == 0) {
      skipPast("-->");
    } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
      skipPast("]]>");
    } else if (p[1] == '?' || p[1] == '!') {
      skipPast(">");
    } else if (p[1] == '/') {
      if (!open.empty()) open.pop_back();
      skipPast(">");
    } else {
      const char* start = p;
      char quote = 0;
      for (++p; p < end && (quote || *p != '>'); ++p) {
        if (quote) {
          if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
          quote = *p;
        }
      }
      std::string tag(start, size_t(p - start));
      if (p < end) ++p;
      for (char& c : tag)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      const bool closed = tag.size() > 1 && tag.back() == '/';
      const size_t nameEnd = tag.find_first_of(" />", 1);
      const std::string name = tag.substr(1, nameEnd == std::string::npos ? std::string::npos : nameEnd - 1);
      int parent = -1;
      for (auto it = open.rbegin(); it != open.rend() && parent < 0; ++it) parent = *it;
      int self = -1;
      if (name == "node") {
        self = int(children.size());
        children.emplace_back();
        if (parent >= 0) children[parent].push_back(self);
        const std::string id = Attribute(tag, "id");
        if (!id.empty()) ids.emplace(id, self);
      } else if (name == "instance_node" && parent >= 0) {
        std::string url = Attribute(tag, "url");
        if (!url.empty() && url[0] == '#') instances.push_back({parent, url.substr(1)});
      }
      if (!closed) {
        open.push_back(self);
        if (open.size() > size_t(kMaxModelDepth + kMaxSyntaxSlack))
          return "its elements are nested more than " + std::to_string(kMaxModelDepth + kMaxSyntaxSlack) +
                 " levels deep";
      }
    }
  }
  for (const auto& [from, id] : instances) {
    auto it = ids.find(id);
    if (it != ids.end()) children[from].push_back(it->second);
  }
  return HierarchyFault(children);
}

// ---- FBX: parents by the "OO" connections between objects ----------------------

std::string FbxHierarchyFault(const std::vector<std::pair<int64_t, int64_t>>& childParent) {
  std::map<int64_t, int> index;
  auto at = [&](int64_t id) { return index.emplace(id, int(index.size())).first->second; };
  std::vector<std::pair<int, int>> edges;
  for (const auto& [child, parent] : childParent) edges.push_back({at(parent), at(child)});
  Children children(index.size());
  for (const auto& [parent, child] : edges) children[parent].push_back(child);
  return HierarchyFault(children);
}

std::string FbxFault(const std::string& bytes) {
  static const char kMagic[] = "Kaydara FBX Binary  ";
  std::vector<std::pair<int64_t, int64_t>> links;
  if (bytes.compare(0, sizeof kMagic - 1, kMagic) == 0) {
    std::vector<fbx::Node> top;
    std::string error;
    if (!fbx::ReadBinary(bytes, top, error)) return "the file does not read as a binary FBX file: " + error;
    for (const fbx::Node& n : top)
      if (n.name == "Connections")
        for (const fbx::Node* c : n.FindAll("C"))
          if (c->props.size() >= 3 && c->props[0].s == "OO")
            links.push_back({c->props[1].AsInt(), c->props[2].AsInt()});
    return FbxHierarchyFault(links);
  }
  // The text form: braces nest records; "C: "OO",child,parent" connects.
  int depth = 0;
  const char* p = bytes.c_str();
  const char* end = p + bytes.size();
  bool lineStart = true;
  while (p < end) {
    const char c = *p;
    if (c == '"') {
      const char* close = static_cast<const char*>(std::memchr(p + 1, '"', size_t(end - p - 1)));
      p = close ? close + 1 : end;
      lineStart = false;
    } else if (c == ';') {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      p = nl ? nl : end;
    } else if (c == '{') {
      if (++depth > kMaxSyntaxSlack)
        return "its records are nested more than " + std::to_string(kMaxSyntaxSlack) + " levels deep";
      ++p;
    } else if (c == '}') {
      if (depth > 0) --depth;
      ++p;
    } else if (c == '\n') {
      lineStart = true;
      ++p;
    } else if (lineStart && c == 'C' && p + 1 < end && p[1] == ':') {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      std::string line(p + 2, size_t((nl ? nl : end) - p - 2));
      size_t oo = line.find("\"OO\"");
      if (oo != std::string::npos) {
        char* rest = nullptr;
        const char* s = line.c_str() + oo + 4;
        while (*s == ' ' || *s == ',') ++s;
        long long child = std::strtoll(s, &rest, 10);
        s = rest;
        while (*s == ' ' || *s == ',') ++s;
        long long parent = std::strtoll(s, &rest, 10);
        if (rest != s) links.push_back({child, parent});
      }
      p = nl ? nl : end;
    } else {
      if (c != ' ' && c != '\t' && c != '\r') lineStart = false;
      ++p;
    }
  }
  return FbxHierarchyFault(links);
}

}  // namespace

std::string ModelDepthFault(const std::string& bytes, const std::string& format) {
  if (format == ".gltf" || format == ".glb") return GltfFault(bytes, format == ".glb");
  if (format == ".dae") return ColladaFault(bytes);
  if (format == ".fbx") return FbxFault(bytes);
  return "";  // OBJ groups do not nest
}

}  // namespace files
}  // namespace orhost
