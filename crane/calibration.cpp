#include "calibration.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Eigen/Dense>
#include <tinyxml.h>

#include "verimast/file_names.h"
#include "xml_file.h"

using rig::Vec3;

bool FitSphere(const std::vector<Vec3>& points, Vec3& centre) {
    const Eigen::Index n = Eigen::Index(points.size());
    if (n < 4) return false;
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    double meanSquare = 0;
    for (const Vec3& p : points) {
        mean += Eigen::Vector3d(p.x, p.y, p.z);
        meanSquare += rig::Dot(p, p);
    }
    mean /= double(n);
    meanSquare /= double(n);
    // Each point satisfies |p|² = 2 p·c + k, with k the same for all points. Subtracting the mean
    // equation removes k, and with it the radius, leaving (p - mean)·c = (|p|² - mean|p|²) / 2. On
    // one axis, points 4 and 6 give rows -1 and 1 with right sides -5 and 5, so c = 5.
    Eigen::MatrixX3d a(n, 3);
    Eigen::VectorXd b(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const Vec3& p = points[size_t(i)];
        a.row(i) = Eigen::Vector3d(p.x, p.y, p.z) - mean;
        b(i) = (rig::Dot(p, p) - meanSquare) / 2.0;
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixX3d> qr(a);
    // Rank 2 is a circle: the free coordinate is set to 0, which still lands on its axis.
    if (qr.rank() < 2) return false;
    Eigen::Vector3d c = qr.solve(b);
    if (!c.allFinite()) return false;
    centre = {c.x(), c.y(), c.z()};
    return true;
}

namespace {

const char* const kElements[4] = {"CameraPivot", "RollPivot", "TiltPivot", "PanPivot"};

// An attribute's value as a finite decimal number, the whole of it (spaces
// around it aside). False for text that is no number or only begins with one
// ("abc", "", "12abc"), and for a non-finite or hexadecimal number (nan, inf,
// 1e999, -0x10): such a pivot would carry the rig's solve off into NaN or a
// value nobody typed.
bool ReadOffsetValue(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value)) return false;
    for (const char* c = text; c < end; ++c)
        if (*c == 'x' || *c == 'X') return false;
    while (*end == ' ' || *end == '\t' || *end == '\n') ++end;
    return *end == '\0';
}

void SetVector(TiXmlElement& e, const Vec3& v) {
    char text[64];
    const double values[3] = {v.x, v.y, v.z};
    const char* const names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        // Six decimals are kept, so 12.3456789 comes back as 12.345679.
        std::snprintf(text, sizeof text, "%f", values[k]);
        e.SetAttribute(names[k], text);
    }
}

}  // namespace

bool SaveCraneOffsets(const std::string& path, const CraneOffsets& offsets, std::string& error) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("CraneOffsets");
    doc.LinkEndChild(root);
    const Vec3* values[4] = {&offsets.camera, &offsets.roll, &offsets.tilt, &offsets.pan};
    for (int i = 0; i < 4; ++i) {
        auto* e = new TiXmlElement(kElements[i]);
        SetVector(*e, *values[i]);
        root->LinkEndChild(e);
    }
    // TinyXML's file save neither reports a failed close nor says why: open and close here.
    FILE* f = NVerimast::OpenFile(path, "w");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = doc.SaveFile(f);
    int cause = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (!ok) error = std::strerror(cause ? cause : EIO);
    return ok;
}

EOffsetsLoad LoadCraneOffsets(const std::string& path, CraneOffsets& offsets, std::string* why) {
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, path, why)) return EOffsetsLoad::kUnreadable;
    const TiXmlElement* root = doc.FirstChildElement("CraneOffsets");
    if (!root) return EOffsetsLoad::kWrongFormat;
    Vec3 read[4];
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const TiXmlElement* e = root->FirstChildElement(kElements[i]);
        if (!e) continue;
        // Each offset is its three values: one missing is a file of another kind.
        double* axes[3] = {&read[i].x, &read[i].y, &read[i].z};
        const char* const names[3] = {"X", "Y", "Z"};
        for (int k = 0; k < 3; ++k) {
            const char* text = e->Attribute(names[k]);
            if (!text || !ReadOffsetValue(text, *axes[k])) return EOffsetsLoad::kWrongFormat;
        }
        ++count;
    }
    if (count < 4) return EOffsetsLoad::kWrongFormat;
    offsets = {read[0], read[1], read[2], read[3]};
    return EOffsetsLoad::kLoaded;
}
