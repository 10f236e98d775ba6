// The crane models shipped with the tracker, described as node trees: the
// names the rig binds ("Root", the joints, "Track 1".."Track 7"), each node's
// rest translation in its parent's space, and box meshes in the node's space.
// The build writes them as glTF files (generate_crane_models); the tests build
// rigs from the same trees, so the files and the solve agree on the geometry.
//
// Joint roles: Y up; the arm points along local -Z from jointBeams, which
// sits straight above jointColumns on the swing axis; telescopic sections
// slide along -Z; the head hangs below the neck on its yaw axis.
#pragma once

#include <string>
#include <vector>

#include "rig_math.h"

enum class CraneColor { Body, Arm, Head, Wheel, Track };

struct CraneBox {
    rig::Vec3 center;  // node space, cm
    rig::Vec3 size;    // full extents, cm
    CraneColor color;
};

struct CraneNode {
    std::string name;
    int parent;  // index in the tree, -1 for the top node
    rig::Vec3 translation;
    std::vector<CraneBox> boxes;
};

struct CraneModel {
    std::string fileName;  // under the presets folder's Models/
    std::vector<CraneNode> nodes;

    // -1 when absent.
    int Find(const std::string& name) const;
};

// The shipped cranes; the presets file names them by fileName.
std::vector<CraneModel> ShippedCraneModels();

// Linear RGB of each colour, shared by the files and the pictures' checks.
rig::Vec3 CraneColorRGB(CraneColor color);
