// Blender, run headless, opens a saved scene: the keyed camera's location,
// rotation and lens at the keyed times match the stand-in's curves after
// the conversions Blender applies (Y up to Z up, centimetres to metres, and
// its cameras looking down -Z where the file's look down +X).
#include "host_fixture.h"
#include "run_program.h"
#include "temp_folder.h"

#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace ORSDK2015;

namespace {

// Blender run headless on its words, no shell between (a path may hold
// spaces), with a home of its own: it writes caches and settings there.
std::string RunBlender(const TempFolder& home, const std::vector<std::string>& args) {
  std::vector<std::string> words = {"/usr/bin/env",
                                    "HOME=" + home.Path(),
                                    "XDG_CONFIG_HOME=" + home.File(".config"),
                                    "XDG_CACHE_HOME=" + home.File(".cache"),
                                    "blender",
                                    "-b",
                                    "--factory-startup"};
  words.insert(words.end(), args.begin(), args.end());
  return RunProgram(words).output;
}

FBTime Seconds(double s) {
  FBTime t;
  t.SetSecondDouble(s);
  return t;
}

void Mult(double out[3][3], const double a[3][3], const double b[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      out[r][c] = 0;
      for (int k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
    }
}

}  // namespace

using BlenderCheck = HostFixture;

TEST_F(BlenderCheck, BlenderSeesTheKeyedCameraAsTheHostDoes) {
#if defined(_WIN32)
  GTEST_SKIP() << "Blender runs on the Linux side only";
#endif
  ASSERT_EQ(std::system("command -v blender >/dev/null"), 0) << "blender is part of the test packages";
  TempFolder tmp;
  orhost::files::Install();
  FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
  auto* root = new FBModelNull("Root");
  root->Translation = FBVector3d(10, 20, 30);
  root->Rotation = FBVector3d(0, 30, 0);
  auto* cam = new FBCamera("Verimast:Camera");
  cam->Parent = root;
  auto* zoom = cam->PropertyCreate("Zoom", kFBPT_double, "Number", true, false);
  const double times[3] = {0, 1, 2.4};
  const double pos[3][3] = {{0, 100, 500}, {50, 120, 450}, {-100, 150, 400}};
  const double rot[3][3] = {{0, 0, 0}, {10, 20, 5}, {-10, 45, 0}};
  const double fov[3] = {40, 30, 60}, zooms[3] = {1, 2, 3};
  for (FBProperty* p : {static_cast<FBProperty*>(&cam->Translation), static_cast<FBProperty*>(&cam->Rotation),
                        static_cast<FBProperty*>(&cam->FieldOfView), zoom})
    ASSERT_TRUE(p->SetAnimated(true));
  for (int k = 0; k < 3; ++k) {
    cam->Translation.GetAnimationNode()->KeyAdd(Seconds(times[k]), pos[k]);
    cam->Rotation.GetAnimationNode()->KeyAdd(Seconds(times[k]), rot[k]);
    cam->FieldOfView.GetAnimationNode()->KeyAdd(Seconds(times[k]), &fov[k]);
    zoom->GetAnimationNode()->KeyAdd(Seconds(times[k]), &zooms[k]);
  }
  std::string path = tmp.File("camera.fbx"), error;
  ASSERT_TRUE(orhost::files::SaveScene(path, nullptr, error)) << error;

  // Blender counts frames from 1.
  std::vector<std::string> args = {"--python", BLENDER_SCRIPT, "--", path};
  for (double t : times) {
    std::ostringstream frame;
    frame << 1 + t * 25;
    args.push_back(frame.str());
  }
  std::string out = RunBlender(tmp, args);
  EXPECT_NE(out.find("FPS 25.0"), std::string::npos) << out;
  EXPECT_NE(out.find("OBJECT Verimast:Camera|CAMERA|Root"), std::string::npos) << out;

  // World = A * 0.01 * G * C: A turns Y up into Z up, C = Ry(-90) turns Blender's camera into the file's.
  const double A[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  const double C[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  int samples = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SAMPLE Verimast:Camera|", 0) != 0) continue;
    std::istringstream f(line.substr(line.find('|') + 1));
    std::string frameText, matrixText, lensText;
    std::getline(f, frameText, '|');
    std::getline(f, matrixText, '|');
    std::getline(f, lensText, '|');
    double seconds = (std::stod(frameText) - 1) / 25.0;
    SCOPED_TRACE("at " + std::to_string(seconds) + " s");
    std::istringstream mv(matrixText);
    double b[4][4];
    for (auto& row : b)
      for (double& v : row) mv >> v;

    FBEvaluateInfo info(Seconds(seconds), Seconds(0), true, 1);
    FBMatrix g;
    cam->GetMatrix(g, kModelTransformation, true, &info);
    double rg[3][3], ar[3][3], expected[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rg[r][c] = g(r, c);
    Mult(ar, A, rg);
    Mult(expected, ar, C);
    for (int r = 0; r < 3; ++r) {
      double t = 0;
      for (int k = 0; k < 3; ++k) t += A[r][k] * g(k, 3);
      EXPECT_NEAR(b[r][3], 0.01 * t, 1e-4) << "location " << r;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[r][c], 0.01 * expected[r][c], 1e-5) << "rotation " << r << c;
    }
    double fovNow = cam->FieldOfView.GetAnimationNode()->FCurve->Evaluate(Seconds(seconds));
    double lens = cam->FilmSizeWidth * 25.4 / 2 / std::tan(fovNow * M_PI / 360);
    EXPECT_NEAR(std::stod(lensText), lens, 1e-3);
    ++samples;
  }
  EXPECT_EQ(samples, 3) << out;
}

TEST_F(BlenderCheck, AKeyedCameraBlenderWroteOpensWithItsAnimation) {
#if defined(_WIN32)
  GTEST_SKIP() << "Blender runs on the Linux side only";
#endif
  ASSERT_EQ(std::system("command -v blender >/dev/null"), 0) << "blender is part of the test packages";
  TempFolder tmp;
  std::string path = tmp.File("from_blender.fbx");
  std::string out = RunBlender(tmp, {"--python", BLENDER_WRITE_SCRIPT, "--", path});
  std::string error;
  ASSERT_TRUE(orhost::files::OpenScene(path, false, error)) << error << "\n" << out;
  auto* cam = dynamic_cast<FBCamera*>(FBScene::TheOne().FindComponent("Crane Camera"));
  ASSERT_NE(cam, nullptr) << out;
  EXPECT_EQ(FBPlayerControl::TheOne().GetTransportFps(), kFBTimeMode25Frames);
  ASSERT_TRUE(cam->Translation.IsAnimated());
  ASSERT_TRUE(cam->FieldOfView.IsAnimated());
  int keys = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("KEY ", 0) != 0) continue;
    double t, p[3], d[3], lens, sensor;
    ASSERT_EQ(std::sscanf(line.c_str(), "KEY %lf|%lf %lf %lf|%lf %lf %lf|%lf|%lf", &t, &p[0], &p[1], &p[2], &d[0],
                          &d[1], &d[2], &lens, &sensor),
              9)
        << line;
    SCOPED_TRACE(line);
    FBEvaluateInfo info(Seconds(t), Seconds(0), true, 1);
    // Blender's (x, y, z) metres, Z up, is the file's (x, z, -y) centimetres, Y up.
    FBVector3d at;
    cam->GetVector(at, kModelTranslation, true, &info);
    EXPECT_NEAR(at[0], 100 * p[0], 1e-2);
    EXPECT_NEAR(at[1], 100 * p[2], 1e-2);
    EXPECT_NEAR(at[2], -100 * p[1], 1e-2);
    // The host's cameras look down their X axis.
    FBMatrix r;
    cam->GetMatrix(r, kModelRotation, true, &info);
    EXPECT_NEAR(r(0, 0), d[0], 1e-4);
    EXPECT_NEAR(r(1, 0), d[2], 1e-4);
    EXPECT_NEAR(r(2, 0), -d[1], 1e-4);
    double fov = cam->FieldOfView.GetAnimationNode()->FCurve->Evaluate(Seconds(t));
    EXPECT_NEAR(fov, 2 * std::atan(sensor / 2 / lens) * 180 / M_PI, 1e-3);
    ++keys;
  }
  EXPECT_EQ(keys, 3) << out;
}
