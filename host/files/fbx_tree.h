// The element tree of a binary scene file: named elements with typed
// properties and child elements. The scene mapping builds and reads it; the
// byte format (fbx_binary.h) serialises it once.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace orhost {
namespace fbx {

// One typed property. The type letters are the file's own: 'C' bool,
// 'Y' int16, 'I' int32, 'L' int64, 'F' float, 'D' double, 'S' string,
// 'R' raw bytes; arrays 'b' bool, 'i' int32, 'l' int64, 'f' float, 'd' double.
struct Prop {
  char type = 'I';
  std::int64_t i = 0;
  double d = 0.0;
  std::string s;
  std::vector<std::uint8_t> ab;
  std::vector<std::int32_t> ai;
  std::vector<std::int64_t> al;
  std::vector<float> af;
  std::vector<double> ad;

  bool IsInteger() const { return type == 'C' || type == 'Y' || type == 'I' || type == 'L'; }
  bool IsNumber() const { return IsInteger() || type == 'F' || type == 'D'; }
  bool IsString() const { return type == 'S' || type == 'R'; }
  // Numbers of any scalar kind as double / int64 (0 for others). A floating
  // value beyond int64 gives its nearest end, NaN 0: a file's number never
  // leaves the range a conversion is defined on.
  double AsDouble() const { return IsInteger() ? static_cast<double>(i) : (type == 'F' || type == 'D') ? d : 0.0; }
  std::int64_t AsInt() const {
    if (IsInteger()) return i;
    if ((type != 'F' && type != 'D') || std::isnan(d)) return 0;
    constexpr double kEnd = 9223372036854775808.0;  // 2^63
    if (d >= kEnd) return std::numeric_limits<std::int64_t>::max();
    if (d <= -kEnd) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
};

struct Node {
  std::string name;
  std::vector<Prop> props;
  std::vector<Node> children;

  explicit Node(std::string pName = std::string()) : name(std::move(pName)) {}

  // Builders, one per property type; each returns *this for chaining.
  Node& Bool(bool v);
  Node& Int16(int v);
  Node& Int32(std::int32_t v);
  Node& Int64(std::int64_t v);
  Node& Float(float v);
  Node& Double(double v);
  Node& String(const std::string& v);
  Node& Raw(const std::string& v);
  Node& Int32Array(std::vector<std::int32_t> v);
  Node& Int64Array(std::vector<std::int64_t> v);
  Node& FloatArray(std::vector<float> v);
  Node& DoubleArray(std::vector<double> v);
  Node& Add(Node child);
  // Adds a child and returns it for filling.
  Node& Child(const std::string& pName);

  // The first child of that name; null if none.
  const Node* Find(const std::string& pName) const;
  std::vector<const Node*> FindAll(const std::string& pName) const;
};

}  // namespace fbx
}  // namespace orhost
