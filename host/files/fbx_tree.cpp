/*
 * Builds and searches a tree in which nodes own their properties and children by value. The typed
 * builders append one property and return the same node, so the order of chained calls is the
 * order of the properties, whereas Child steps down to the new node. Searches look at direct
 * children only. Adding a child can move its siblings, so references and pointers to them last
 * only until the parent gets another child.
 */
#include "fbx_tree.h"

namespace orhost {
namespace fbx {

namespace {
Prop Scalar(char type, std::int64_t i, double d) {
  Prop p;
  p.type = type;
  p.i = i;
  p.d = d;
  return p;
}
}  // namespace

Node& Node::Bool(bool v) {
  props.push_back(Scalar('C', v ? 1 : 0, 0.0));
  return *this;
}
Node& Node::Int16(int v) {
  props.push_back(Scalar('Y', static_cast<std::int16_t>(v), 0.0));
  return *this;
}
Node& Node::Int32(std::int32_t v) {
  props.push_back(Scalar('I', v, 0.0));
  return *this;
}
Node& Node::Int64(std::int64_t v) {
  props.push_back(Scalar('L', v, 0.0));
  return *this;
}
Node& Node::Float(float v) {
  props.push_back(Scalar('F', 0, v));
  return *this;
}
Node& Node::Double(double v) {
  props.push_back(Scalar('D', 0, v));
  return *this;
}

Node& Node::String(const std::string& v) {
  Prop p;
  p.type = 'S';
  p.s = v;
  props.push_back(std::move(p));
  return *this;
}

// Goes through String and then changes just the type letter, so both kinds keep their bytes in s.
Node& Node::Raw(const std::string& v) {
  String(v);
  props.back().type = 'R';
  return *this;
}

namespace {
// The member pointer picks the array of Prop that receives the values; it has to fit the type
// letter, as 'i' goes with ai.
template <class T>
Prop ArrayProp(char type, std::vector<T> v, std::vector<T> Prop::*member) {
  Prop p;
  p.type = type;
  p.*member = std::move(v);
  return p;
}
}  // namespace

Node& Node::Int32Array(std::vector<std::int32_t> v) {
  props.push_back(ArrayProp('i', std::move(v), &Prop::ai));
  return *this;
}
Node& Node::Int64Array(std::vector<std::int64_t> v) {
  props.push_back(ArrayProp('l', std::move(v), &Prop::al));
  return *this;
}
Node& Node::FloatArray(std::vector<float> v) {
  props.push_back(ArrayProp('f', std::move(v), &Prop::af));
  return *this;
}
Node& Node::DoubleArray(std::vector<double> v) {
  props.push_back(ArrayProp('d', std::move(v), &Prop::ad));
  return *this;
}

Node& Node::Add(Node child) {
  children.push_back(std::move(child));
  return *this;
}

Node& Node::Child(const std::string& pName) {
  children.emplace_back(pName);
  return children.back();
}

const Node* Node::Find(const std::string& pName) const {
  for (const Node& c : children)
    if (c.name == pName) return &c;
  return nullptr;
}

std::vector<const Node*> Node::FindAll(const std::string& pName) const {
  std::vector<const Node*> out;
  for (const Node& c : children)
    if (c.name == pName) out.push_back(&c);
  return out;
}

}  // namespace fbx
}  // namespace orhost
