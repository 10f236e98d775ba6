// Sphere fits through collected camera positions and the offsets file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "calibration.h"
#include "temp_folder.h"

using rig::Vec3;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<Vec3> SpherePoints(Vec3 centre, double radius, int count, double noise, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::normal_distribution<double> jitter(0, noise > 0 ? noise : 1);
    std::vector<Vec3> points;
    for (int i = 0; i < count; ++i) {
        Vec3 d = rig::Normalize({unit(rng), unit(rng), unit(rng)});
        Vec3 p = centre + d * radius;
        if (noise > 0) p = p + Vec3{jitter(rng), jitter(rng), jitter(rng)};
        points.push_back(p);
    }
    return points;
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ExpectNear(Vec3 got, Vec3 want, double tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace

TEST(FitSphere, FindsTheCentreOfNoisyPointsOnASphere) {
    struct Case {
        Vec3 centre;
        double radius, noise, tolerance;
    };
    const Case cases[] = {
        {{0, 0, 0}, 10, 0, 1e-9},
        {{120, 260, -430}, 14, 0.02, 0.05},
        {{-3000, 15, 800}, 30, 0.1, 0.2},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centre.x);
        Vec3 got{1e9, 1e9, 1e9};
        ASSERT_TRUE(FitSphere(SpherePoints(c.centre, c.radius, 200, c.noise, seed++), got));
        ExpectNear(got, c.centre, c.tolerance);
    }
}

TEST(FitSphere, PointsOnOneCircleGiveAPointOnItsAxis) {
    // A pure pan: the camera circles a vertical axis through (40, *, -25).
    std::vector<Vec3> points;
    for (int i = 0; i < 30; ++i) {
        double a = i * 2 * kPi / 45;
        points.push_back({40 + 12 * std::cos(a), 180, -25 + 12 * std::sin(a)});
    }
    Vec3 c;
    ASSERT_TRUE(FitSphere(points, c));
    EXPECT_NEAR(c.x, 40, 1e-6);
    EXPECT_NEAR(c.z, -25, 1e-6);
    EXPECT_TRUE(std::isfinite(c.y));
}

TEST(FitSphere, RefusesWhatSpansNoCircle) {
    struct Case {
        const char* what;
        std::vector<Vec3> points;
    };
    const Case cases[] = {
        {"no points", {}},
        {"three points", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"one point repeated", std::vector<Vec3>(10, Vec3{5, 6, 7})},
        {"a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {7, 7, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec3 centre{11, 22, 33};
        EXPECT_FALSE(FitSphere(c.points, centre));
        ExpectNear(centre, {11, 22, 33}, 0);
    }
}

TEST(CraneOffsetsFile, SavedOffsetsReadBackToSixDecimals) {
    TempFolder folder;
    CraneOffsets out{{26, 0, 0}, {18, -4.6, -1.3}, {28.1234567, -2.96, -10.97}, {-0.0000004, 1e5, -13.07}};
    std::string error;
    ASSERT_TRUE(SaveCraneOffsets(folder.File("offsets.xml"), out, error)) << error;
    CraneOffsets in{};
    ASSERT_EQ(LoadCraneOffsets(folder.File("offsets.xml"), in), EOffsetsLoad::kLoaded);
    const Vec3* a[4] = {&out.camera, &out.roll, &out.tilt, &out.pan};
    const Vec3* b[4] = {&in.camera, &in.roll, &in.tilt, &in.pan};
    for (int i = 0; i < 4; ++i) ExpectNear(*b[i], *a[i], 5e-7);
}

TEST(CraneOffsetsFile, WritesTheDeclarationAndFourElementsInOrder) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(SaveCraneOffsets(folder.File("o.xml"),
                                 {{26, 0, 0}, {18, -4.6, -1.3}, {28, -2.96, -10.97}, {28, -1.98, -13.07}}, error));
    EXPECT_EQ(Read(folder.File("o.xml")),
              "<?xml version=\"1.0\" ?>\n"
              "<CraneOffsets>\n"
              "    <CameraPivot X=\"26.000000\" Y=\"0.000000\" Z=\"0.000000\" />\n"
              "    <RollPivot X=\"18.000000\" Y=\"-4.600000\" Z=\"-1.300000\" />\n"
              "    <TiltPivot X=\"28.000000\" Y=\"-2.960000\" Z=\"-10.970000\" />\n"
              "    <PanPivot X=\"28.000000\" Y=\"-1.980000\" Z=\"-13.070000\" />\n"
              "</CraneOffsets>\n");
}

TEST(CraneOffsetsFile, ReportsAFailedSave) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(SaveCraneOffsets(folder.File("missing/o.xml"), {}, error));
    EXPECT_FALSE(error.empty());
    if (std::ifstream("/dev/full").good()) {
        error.clear();
        EXPECT_FALSE(SaveCraneOffsets("/dev/full", {}, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(CraneOffsetsFile, LoadsWhatTheFileHolds) {
    struct Case {
        const char* what;
        std::string xml;
        EOffsetsLoad result;
        Vec3 roll;
    };
    const char* const rest =
        "<CameraPivot X=\"1\" Y=\"2\" Z=\"3\"/><TiltPivot X=\"4\" Y=\"5\" Z=\"6\"/>"
        "<PanPivot X=\"7\" Y=\"8\" Z=\"9\"/>";
    const std::string withRoll = std::string("<CraneOffsets>") + rest;
    const Case cases[] = {
        {"all four",
         (withRoll + "<RollPivot X=\"-1.5\" Y=\"2.25\" Z=\"3\"/></CraneOffsets>"),
         EOffsetsLoad::kLoaded,
         {-1.5, 2.25, 3}},
        // A value missing or not wholly a number is a file of another kind.
        {"roll without Z",
         (withRoll + "<RollPivot X=\"10\" Y=\"20\"/></CraneOffsets>"),
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"text values",
         (withRoll + "<RollPivot x=\"5\" X=\"abc\" Y=\"7cm\" W=\"1\" Z=\"1\"/></CraneOffsets>"),
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"other attributes beside the three",
         (withRoll + "<RollPivot x=\"5\" X=\"-2\" Y=\"7\" W=\"abc\" Z=\"1\"/></CraneOffsets>"),
         EOffsetsLoad::kLoaded,
         {-2, 7, 1}},
        {"roll missing", (withRoll + "</CraneOffsets>"), EOffsetsLoad::kWrongFormat, {99, 99, 99}},
        {"another root",
         "<Offsets><CameraPivot/><RollPivot/><TiltPivot/><PanPivot/></Offsets>",
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"not XML", "<CraneOffsets><CameraPivot", EOffsetsLoad::kUnreadable, {99, 99, 99}},
        {"nan",
         (withRoll + "<RollPivot X=\"1\" Y=\"2\" Z=\"nan\"/></CraneOffsets>"),
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"hexadecimal",
         (withRoll + "<RollPivot X=\"1\" Y=\"-0x10\" Z=\"3\"/></CraneOffsets>"),
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"infinite",
         (withRoll + "<RollPivot X=\"-inf\" Y=\"2\" Z=\"3\"/></CraneOffsets>"),
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"beyond a double",
         (withRoll + "<RollPivot X=\"1e999\" Y=\"2\" Z=\"3\"/></CraneOffsets>"),
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"another pivot's nan",
         std::string("<CraneOffsets><CameraPivot X=\"NAN\"/>") + std::strstr(rest, "<TiltPivot") +
             "<RollPivot X=\"1\" Y=\"2\" Z=\"3\"/></CraneOffsets>",
         EOffsetsLoad::kWrongFormat,
         {99, 99, 99}},
        {"exponent and sign",
         (withRoll + "<RollPivot X=\"-1.5e1\" Y=\"+2\" Z=\" 3\"/></CraneOffsets>"),
         EOffsetsLoad::kLoaded,
         {-15, 2, 3}},
        // TinyXML would recurse once per level and run out of stack.
        {"nested 40000 deep",
         "<CraneOffsets>" +
             [] {
                 std::string deep;
                 for (int i = 0; i < 40000; ++i) deep += "<n>";
                 return deep;
             }(),
         EOffsetsLoad::kUnreadable,
         {99, 99, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("o.xml", c.xml);
        CraneOffsets o{{99, 99, 99}, {99, 99, 99}, {99, 99, 99}, {99, 99, 99}};
        std::string why;
        EXPECT_EQ(LoadCraneOffsets(folder.File("o.xml"), o, &why), c.result);
        if (c.result == EOffsetsLoad::kUnreadable) {
            EXPECT_NE(why.find(folder.File("o.xml")), std::string::npos) << why;
        }
        ExpectNear(o.roll, c.roll, 0);
        if (c.result == EOffsetsLoad::kLoaded) ExpectNear(o.pan, {7, 8, 9}, 0);
    }
    CraneOffsets o{};
    EXPECT_EQ(LoadCraneOffsets("/nonexistent/offsets.xml", o), EOffsetsLoad::kUnreadable);
}
