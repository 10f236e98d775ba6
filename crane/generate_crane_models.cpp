// Build step: writes the shipped crane models as glTF 2 files (JSON with the
// buffer embedded as a data URI), one node per joint or part, boxes as
// meshes with one plain material per colour. Usage: generate_crane_models DIR
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crane_models.h"

namespace {

const CraneColor kColors[] = {CraneColor::Body, CraneColor::Arm, CraneColor::Head, CraneColor::Wheel,
                              CraneColor::Track};
constexpr int kColorCount = int(sizeof kColors / sizeof kColors[0]);

std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

struct Primitive {
    int positions, normals, indices, material;
};

class GltfWriter {
public:
    std::string Write(const CraneModel& model) {
        std::string nodes, meshes;
        int meshCount = 0;
        for (size_t i = 0; i < model.nodes.size(); ++i) {
            const CraneNode& n = model.nodes[i];
            std::string node = "{\"name\":" + Quoted(n.name);
            const rig::Vec3& t = n.translation;
            if (t.x != 0 || t.y != 0 || t.z != 0)
                node += ",\"translation\":[" + Number(t.x) + "," + Number(t.y) + "," + Number(t.z) + "]";
            std::string children;
            for (size_t c = 0; c < model.nodes.size(); ++c)
                if (model.nodes[c].parent == int(i)) children += (children.empty() ? "" : ",") + std::to_string(c);
            if (!children.empty()) node += ",\"children\":[" + children + "]";
            if (!n.boxes.empty()) {
                node += ",\"mesh\":" + std::to_string(meshCount++);
                meshes += std::string(meshes.empty() ? "" : ",\n") + Mesh(n);
            }
            nodes += std::string(nodes.empty() ? "" : ",\n") + node + "}";
        }
        std::string materials;
        for (int c = 0; c < kColorCount; ++c) {
            rig::Vec3 rgb = CraneColorRGB(kColors[c]);
            materials += std::string(c ? "," : "") + "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[" +
                         Number(rgb.x) + "," + Number(rgb.y) + "," + Number(rgb.z) +
                         ",1],\"metallicFactor\":0,\"roughnessFactor\":1}}";
        }
        // One top node holds "Root": importers take a file's single top node for the file itself.
        const std::string top = std::to_string(model.nodes.size());
        nodes += ",\n{\"name\":" + Quoted(model.fileName.substr(0, model.fileName.find('.'))) + ",\"children\":[0]}";
        return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Verimast Tracker crane models\"},\n"
               "\"scene\":0,\"scenes\":[{\"nodes\":[" +
               top + "]}],\n\"nodes\":[\n" + nodes + "],\n\"meshes\":[\n" + meshes + "],\n\"materials\":[" + materials +
               "],\n\"accessors\":[\n" + m_accessors + "],\n\"bufferViews\":[\n" + m_views +
               "],\n\"buffers\":[{\"byteLength\":" + std::to_string(m_bytes.size()) +
               ",\"uri\":\"data:application/octet-stream;base64," + Base64(m_bytes) + "\"}]}\n";
    }

private:
    std::string Mesh(const CraneNode& n) {
        std::string primitives;
        for (int c = 0; c < kColorCount; ++c) {
            std::vector<float> positions, normals;
            std::vector<uint32_t> indices;
            for (const CraneBox& b : n.boxes)
                if (b.color == kColors[c]) AddBox(b, positions, normals, indices);
            if (indices.empty()) continue;
            int p = Accessor(positions, 34962, true), nr = Accessor(normals, 34962, false);
            int ix = IndexAccessor(indices);
            primitives += std::string(primitives.empty() ? "" : ",") +
                          "{\"attributes\":{\"POSITION\":" + std::to_string(p) + ",\"NORMAL\":" + std::to_string(nr) +
                          "},\"indices\":" + std::to_string(ix) + ",\"material\":" + std::to_string(c) + "}";
        }
        return "{\"name\":" + Quoted(n.name + "Mesh") + ",\"primitives\":[" + primitives + "]}";
    }

    static void AddBox(const CraneBox& b, std::vector<float>& positions, std::vector<float>& normals,
                       std::vector<uint32_t>& indices) {
        // Each face: outward normal axis and sign; four corners wound counter-clockwise seen from outside.
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2) {
                uint32_t first = uint32_t(positions.size() / 3);
                int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (const auto& corner : corners) {
                    double p[3], n[3] = {0, 0, 0};
                    p[axis] = sign * 0.5;
                    p[u] = corner[0] * 0.5 * sign;
                    p[v] = corner[1] * 0.5;
                    n[axis] = sign;
                    const double size[3] = {b.size.x, b.size.y, b.size.z},
                                 centre[3] = {b.center.x, b.center.y, b.center.z};
                    for (int k = 0; k < 3; ++k) {
                        positions.push_back(float(centre[k] + p[k] * size[k]));
                        normals.push_back(float(n[k]));
                    }
                }
                for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(first + k);
            }
    }

    int View(const void* data, size_t size, int target) {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
        size_t offset = m_bytes.size();
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
        m_views += std::string(m_viewCount ? ",\n" : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                   ",\"byteLength\":" + std::to_string(size) + ",\"target\":" + std::to_string(target) + "}";
        return m_viewCount++;
    }

    int Accessor(const std::vector<float>& values, int target, bool bounds) {
        int view = View(values.data(), values.size() * sizeof(float), target);
        std::string a = "{\"bufferView\":" + std::to_string(view) +
                        ",\"componentType\":5126,\"count\":" + std::to_string(values.size() / 3) + ",\"type\":\"VEC3\"";
        if (bounds) {
            float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
            for (size_t i = 0; i < values.size(); ++i) {
                lo[i % 3] = std::min(lo[i % 3], values[i]);
                hi[i % 3] = std::max(hi[i % 3], values[i]);
            }
            a += ",\"min\":[" + Number(lo[0]) + "," + Number(lo[1]) + "," + Number(lo[2]) + "],\"max\":[" +
                 Number(hi[0]) + "," + Number(hi[1]) + "," + Number(hi[2]) + "]";
        }
        return Add(a + "}");
    }

    int IndexAccessor(const std::vector<uint32_t>& indices) {
        int view = View(indices.data(), indices.size() * sizeof(uint32_t), 34963);
        return Add("{\"bufferView\":" + std::to_string(view) +
                   ",\"componentType\":5125,\"count\":" + std::to_string(indices.size()) + ",\"type\":\"SCALAR\"}");
    }

    int Add(const std::string& accessor) {
        m_accessors += std::string(m_accessorCount ? ",\n" : "") + accessor;
        return m_accessorCount++;
    }

    std::vector<uint8_t> m_bytes;
    std::string m_accessors, m_views;
    int m_accessorCount = 0, m_viewCount = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_crane_models FOLDER\n");
        return 2;
    }
    for (const CraneModel& model : ShippedCraneModels()) {
        std::string path = std::string(argv[1]) + "/" + model.fileName;
        std::string text = GltfWriter().Write(model);
        FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            std::fprintf(stderr, "generate_crane_models: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
