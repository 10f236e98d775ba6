#include "crane_models.h"

namespace {

struct Shape {
    const char* fileName;
    int columns;            // 0..3 column sections
    int beams;              // 1..4 beam sections
    double beamBorder[4];   // cm, as in the presets file
    double beamMax[4];      // cm
    double heightOnGround;  // cm, jointRoot above the ground
    bool tracks;
};

const Shape kShapes[] = {
    {"VerimastVX15.gltf", 2, 3, {180, 160, 150, 0}, {0, 150, 150, 0}, 120, true},
    {"VerimastVX30.gltf", 3, 4, {220, 200, 190, 180}, {0, 240, 240, 220}, 140, true},
    {"VerimastVX8.gltf", 0, 2, {120, 100, 0, 0}, {0, 160, 0, 0}, 100, false},
};

constexpr double kTrackLength = 300.0;  // one track segment stands for 3 m

class Builder {
public:
    explicit Builder(CraneModel& model) : m_model(model) {}

    int Add(const std::string& name, int parent, rig::Vec3 t) {
        m_model.nodes.push_back({name, parent, t, {}});
        return int(m_model.nodes.size()) - 1;
    }
    void Box(int node, rig::Vec3 center, rig::Vec3 size, CraneColor color) {
        m_model.nodes[size_t(node)].boxes.push_back({center, size, color});
    }

private:
    CraneModel& m_model;
};

void AddWheels(Builder& b, int jointRoot, double height) {
    struct Corner {
        const char* tag;
        double x, z;
    };
    const Corner corners[] = {{"FR", 55, -55}, {"FL", -55, -55}, {"RR", 55, 55}, {"RL", -55, 55}};
    for (const Corner& c : corners) {
        int w = b.Add(std::string("jointWheel") + c.tag, jointRoot, {c.x, -height + 25, c.z});
        b.Box(w, {0, 0, 0}, {10, 50, 50}, CraneColor::Wheel);
    }
    // The small wheels stand 1 cm proud of the base's sides (faces in one
    // plane would fight for the same pixels), 4 cm apart (a narrower gap is
    // under a pixel from a few metres and shows as dots).
    for (const Corner& c : corners)
        for (int i = 1; i <= 4; ++i) {
            double along = (i - 2.5) * 20.0;
            int w = b.Add(std::string("jointSmallWheel") + c.tag + std::to_string(i), jointRoot,
                          {c.x + (c.x > 0 ? 13 : -13), -height + 8, c.z + along});
            b.Box(w, {0, 0, 0}, {6, 16, 16}, CraneColor::Wheel);
        }
}

void AddTracks(Builder& b, int root) {
    for (int i = 1; i <= 7; ++i) {
        int t = b.Add("Track " + std::to_string(i), root, {0, 0, 100 - kTrackLength * (i - 1)});
        b.Box(t, {40, 4, -kTrackLength / 2}, {6, 8, kTrackLength}, CraneColor::Track);
        b.Box(t, {-40, 4, -kTrackLength / 2}, {6, 8, kTrackLength}, CraneColor::Track);
        for (int s = 0; s < 6; ++s) b.Box(t, {0, 1, -25 - 50.0 * s}, {100, 2, 10}, CraneColor::Track);
    }
}

CraneModel Build(const Shape& s) {
    CraneModel model;
    model.fileName = s.fileName;
    Builder b(model);
    const double h = s.heightOnGround;
    int root = b.Add("Root", -1, {0, 0, 0});
    int jointRoot = b.Add("jointRoot", root, {0, h, 0});
    b.Box(jointRoot, {0, -h + 15, 0}, {140, 20, 140}, CraneColor::Body);
    b.Box(jointRoot, {0, -h / 2 + 12, 0}, {34, h - 24, 34}, CraneColor::Body);
    AddWheels(b, jointRoot, h);
    if (s.tracks) AddTracks(b, root);

    int columns = b.Add("jointColumns", jointRoot, {0, 0, 0});
    b.Box(columns, {0, 5, 0}, {56, 10, 56}, CraneColor::Body);
    int top = columns;
    double rise = 70;  // from the last column joint to the arm's pivot
    for (int c = 1; c <= s.columns; ++c) {
        top = b.Add("jointColumn" + std::to_string(c), top, {0, c == 1 ? 10.0 : 60.0, 0});
        double width = 36 - 4 * c;
        b.Box(top, {0, 30, 0}, {width, 60, width}, CraneColor::Body);
        rise = 60;
    }
    if (s.columns == 0) b.Box(columns, {0, 40, 0}, {32, 60, 32}, CraneColor::Body);

    int beams = b.Add("jointBeams", top, {0, rise, 0});
    b.Box(beams, {0, 0, 0}, {40, 30, 40}, CraneColor::Body);
    b.Box(beams, {0, 0, 90}, {20, 20, 180}, CraneColor::Arm);
    b.Box(beams, {0, -10, 190}, {56, 56, 44}, CraneColor::Body);

    // Each section's joint is its tip; its box reaches back into the parent section.
    int section = beams;
    for (int k = 1; k <= s.beams; ++k) {
        double border = s.beamBorder[k - 1];
        double length = k == 1 ? border : border + s.beamMax[k - 1] + 20;
        section = b.Add("jointBeam" + std::to_string(k), section, {0, 0, -border});
        double width = 26 - 4 * (k - 1);
        b.Box(section, {0, 0, length / 2}, {width, width, length}, CraneColor::Arm);
    }
    int gravity = b.Add("jointGravity", section, {0, 0, -5});
    b.Box(gravity, {0, 0, 0}, {16, 10, 16}, CraneColor::Body);
    int neck = b.Add("jointNeck", gravity, {0, -20, 0});
    b.Box(neck, {0, 10, 0}, {8, 20, 8}, CraneColor::Body);
    int head = b.Add("jointHead", neck, {0, -30, 0});
    b.Box(head, {0, 15, 0}, {8, 30, 8}, CraneColor::Body);
    b.Box(head, {0, 0, 0}, {36, 30, 36}, CraneColor::Head);
    return model;
}

}  // namespace

int CraneModel::Find(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

std::vector<CraneModel> ShippedCraneModels() {
    std::vector<CraneModel> models;
    for (const Shape& s : kShapes) models.push_back(Build(s));
    return models;
}

rig::Vec3 CraneColorRGB(CraneColor color) {
    switch (color) {
        case CraneColor::Body: return {0.76, 0.82, 0.92};
        case CraneColor::Arm: return {1.00, 0.64, 0.16};
        case CraneColor::Head: return {0.88, 0.88, 0.88};
        case CraneColor::Wheel: return {0.88, 0.80, 0.68};
        case CraneColor::Track: return {0.80, 0.80, 0.80};
    }
    return {1, 0, 1};
}
