// Scene files written element by element for the reader's tests: objects
// and their connections, with the host's own byte writer.
#pragma once

#include "fbx_binary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using orhost::fbx::Node;

inline std::string Stored(const std::string& name, const char* cls) { return name + std::string("\0\1", 2) + cls; }

// Objects and connections; the models "m0" … are nulls of ids 1000 on. A
// test may add up to six more top-level elements.
struct SceneBuilder {
  std::vector<Node> top;
  Node* objects;
  Node* connections;
  SceneBuilder() {
    top.reserve(8);  // room for the top-level elements a test adds: the pointers below stay
    objects = &top.emplace_back("Objects");
    connections = &top.emplace_back("Connections");
  }
  void Models(int count) {
    for (int k = 0; k < count; ++k)
      objects->Child("Model").Int64(1000 + k).String(Stored("m" + std::to_string(k), "Model")).String("Null");
  }
  void Link(const char* kind, std::int64_t src, std::int64_t dst, const char* prop = nullptr) {
    Node& c = connections->Child("C").String(kind).Int64(src).Int64(dst);
    if (prop) c.String(prop);
  }
  std::string Bytes() {
    std::string out, error;
    EXPECT_TRUE(orhost::fbx::WriteBinary(top, out, error)) << error;
    return out;
  }
};
