/*
 * Writes one small crane built of cubes as glTF, Collada or OBJ, taking the geometry for all three
 * from the same two tables. The glTF and Collada files carry the same tree, Root over Base, Arm
 * and Head with Track 1 beside Base, and the same local transforms. OBJ has no such tree, so there
 * the crane is just two cubes placed by their vertices. A change to the tables or to a transform
 * has to be carried into the numbers spelled out in each format's text.
 */
#include "model_fixtures.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace fixtures {

namespace {

// A cube of side 10 standing on y = 0, centred in x and z. The glTF text repeats its size, 8 * 12
// = 96 bytes, and its bounds.
const float kCube[8][3] = {{-5, 0, -5}, {5, 0, -5}, {5, 10, -5}, {-5, 10, -5},
                           {-5, 0, 5},  {5, 0, 5},  {5, 10, 5},  {-5, 10, 5}};
// Two triangles a side, counted from zero and wound counterclockwise seen from outside, so normals
// point outwards. They fill 12 * 3 * 2 = 72 bytes.
const std::uint16_t kFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                     {3, 6, 2}, {3, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};

std::string Base64(const std::vector<unsigned char>& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // Packs three bytes into 24 bits, with zeros for those past the end, then cuts them into four
    // 6-bit digits. A lone last byte 0x4D gives "TQ==".
    unsigned v = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
    out += t[v >> 18 & 63];
    out += t[v >> 12 & 63];
    out += i + 1 < in.size() ? t[v >> 6 & 63] : '=';
    out += i + 2 < in.size() ? t[v & 63] : '=';
  }
  return out;
}

}  // namespace

void WriteCraneGltf(const std::string& pPath) {
  // Positions come first and indices follow at offset 96, as the buffer views below state. The
  // total is 168 bytes.
  std::vector<unsigned char> buffer(sizeof kCube + sizeof kFaces);
  std::memcpy(buffer.data(), kCube, sizeof kCube);
  std::memcpy(buffer.data() + sizeof kCube, kFaces, sizeof kFaces);
  std::ofstream out(pPath);
  // 30 degrees about Z: (0, 0, sin 15, cos 15).
  out << R"({"asset":{"version":"2.0","generator":"crane fixture"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[
 {"name":"Root","children":[1,4]},
 {"name":"Base","mesh":0,"children":[2],"translation":[0,10,0]},
 {"name":"Arm","mesh":0,"children":[3],"translation":[0,50,0],"rotation":[0,0,0.25881904510252074,0.9659258262890683]},
 {"name":"Head","translation":[200,0,0],"scale":[2,2,2]},
 {"name":"Track 1","translation":[0,0,-100]}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.9,0.2,0.1,1.0]}}],
"buffers":[{"byteLength":)"
      << buffer.size() << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(buffer) << R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":96},{"buffer":0,"byteOffset":96,"byteLength":72}],
"accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3","min":[-5,0,-5],"max":[5,10,5]},
 {"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}]}
)";
}

// The rotation is given as 30 degrees about Z, the same turn as the glTF quaternion. "Track 1"
// keeps its space in the name alone, because an XML id may not hold one.
void WriteCraneCollada(const std::string& pPath) {
  std::ostringstream positions, indices;
  for (const auto& v : kCube) positions << v[0] << ' ' << v[1] << ' ' << v[2] << ' ';
  for (const auto& f : kFaces) indices << f[0] << ' ' << f[1] << ' ' << f[2] << ' ';
  std::ofstream out(pPath);
  out << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
 <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
 <library_geometries><geometry id="cube" name="cube"><mesh>
  <source id="cube-pos"><float_array id="cube-pos-array" count="24">)"
      << positions.str() << R"(</float_array>
   <technique_common><accessor source="#cube-pos-array" count="8" stride="3">
    <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <vertices id="cube-vtx"><input semantic="POSITION" source="#cube-pos"/></vertices>
  <triangles count="12"><input semantic="VERTEX" source="#cube-vtx" offset="0"/><p>)"
      << indices.str() << R"(</p></triangles>
 </mesh></geometry></library_geometries>
 <library_visual_scenes><visual_scene id="Scene" name="Scene">
  <node id="Root" name="Root">
   <node id="Base" name="Base"><translate>0 10 0</translate><instance_geometry url="#cube"/>
    <node id="Arm" name="Arm"><translate>0 50 0</translate><rotate>0 0 1 30</rotate><instance_geometry url="#cube"/>
     <node id="Head" name="Head"><translate>200 0 0</translate><scale>2 2 2</scale></node>
    </node>
   </node>
   <node id="Track_1" name="Track 1"><translate>0 0 -100</translate></node>
  </node>
 </visual_scene></library_visual_scenes>
 <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";
}

void WriteCraneObj(const std::string& pPath) {
  std::ofstream out(pPath);
  out << "# crane fixture\n";
  for (int object = 0; object < 2; ++object) {
    out << "o " << (object == 0 ? "Base" : "Arm") << "\n";
    // Arm's cube is lifted by 60, so it spans y from 60 to 70; its 30-degree turn is not applied
    // here.
    for (const auto& v : kCube) out << "v " << v[0] << ' ' << v[1] + 60 * object << ' ' << v[2] << "\n";
    // OBJ counts vertices from 1 and across the whole file, so Arm's indices skip Base's 8: face
    // {0, 2, 1} becomes "1 3 2" for Base and "9 11 10" for Arm.
    for (const auto& f : kFaces)
      out << "f " << f[0] + 1 + 8 * object << ' ' << f[1] + 1 + 8 * object << ' ' << f[2] + 1 + 8 * object << "\n";
  }
}

}  // namespace fixtures
