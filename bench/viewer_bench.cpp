// The host viewer: one redraw of an 800 x 600 pane (the scene of the viewer
// tests with a heavier mesh, and a manipulator drawing at pane and scene
// coordinates), read back as a screenshot would, against a bare clear and
// read-back of the same pane in the same context.
#include <benchmark/benchmark.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <orhost/viewer.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "ratio.h"

using namespace ORSDK2015;
namespace viewer = orhost::viewer;

namespace {

class BenchManip : public FBManipulator {
public:
    BenchManip() : FBManipulator("Bench Manip") { Active = true; }
    void ViewExpose() override {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, GetPaneWidth(), GetPaneHeight(), 0, -1, 1);
        glColor3ub(255, 0, 255);
        glRecti(10, 10, 300, 80);
        FBModelRenderBegin(nullptr);
        glPointSize(7.0f);
        glBegin(GL_POINTS);
        for (int i = 0; i < 7; ++i) glVertex3d(i * 10.0, 100.0, 0.0);
        glEnd();
        FBModelRenderEnd();
    }
};

// A null, two cameras and a rippled 64 x 64 grid mesh (8192 triangles).
bool BuildScene() {
    static bool built = [] {
        host::SetTraceToStderr(false);
        host::SetTraceFile("");
        auto show = [](FBModel* m, double x, double y, double z) {
            m->Show = true;
            m->Translation = FBVector3d(x, y, z);
            return m;
        };
        show(new FBModelNull("null"), 0, 100, 0);
        show(new FBCamera("cam"), 0, 100, -100);
        show(new FBCamera("other"), 200, 150, 300);
        FBModel* ground = show(new FBModel("ground"), 0, 0, 0);
        auto mesh = std::make_shared<FBModelMesh>();
        const int n = 64;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                double x = (i - n / 2) * 6.0, z = (j - n / 2) * 6.0;
                mesh->vertices.push_back(FBVector3d(x, 20.0 * std::sin(x * 0.02) * std::cos(z * 0.03), z));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                mesh->triangles.insert(mesh->triangles.end(), {a, b, d, a, d, c});
            }
        mesh->color = FBColor(0.4, 0.6, 0.3);
        ground->SetMesh(mesh);
        new BenchManip;
        std::string error;
        return viewer::Open(800, 600, error);
    }();
    return built;
}

void BM_ViewerRedraw(benchmark::State& state) {
    if (!BuildScene()) return state.SkipWithError("no offscreen context");
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    std::string error;
    for (auto _ : state) {
        if (!viewer::Redraw(error) || !viewer::ReadFrame(rgb, w, h, error)) return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_ViewerRedraw)->Unit(benchmark::kMillisecond);

void BM_BareClearAndReadPixels(benchmark::State& state) {
    if (!BuildScene()) return state.SkipWithError("no offscreen context");
    std::string error;
    viewer::Redraw(error);  // the same context, current, at the same size
    std::vector<std::uint8_t> rgba(800 * 600 * 4);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_BareClearAndReadPixels)->Unit(benchmark::kMillisecond);

VERIMAST_RATIO("BM_ViewerRedraw", "BM_BareClearAndReadPixels", "viewer redraw vs bare clear + read-back");

}  // namespace

namespace {

// A redraw among many nulls, at 1x and 4x: linear work reads 4.
void BM_RedrawNulls(benchmark::State& state) {
    if (!BuildScene()) return state.SkipWithError("no offscreen context");
    std::vector<FBModel*> nulls;
    for (int i = 0; i < state.range(0); ++i) {
        auto* m = new FBModelNull(("Null " + std::to_string(i)).c_str());
        m->Show = true;
        m->Translation = FBVector3d(i % 100 * 5.0, 0, i / 100 * 5.0);
        nulls.push_back(m);
    }
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    std::string error;
    for (auto _ : state)
        if (!viewer::Redraw(error) || !viewer::ReadFrame(rgb, w, h, error)) return state.SkipWithError(error.c_str());
    for (auto it = nulls.rbegin(); it != nulls.rend(); ++it) (*it)->FBDelete();
}
BENCHMARK(BM_RedrawNulls)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO_AIM("BM_RedrawNulls/20000", "BM_RedrawNulls/5000", "redraw among 20 000 nulls / 5 000 (linear: 4)",
                   "at most 5");
