// The overlay's GL renderer in a real offscreen Mesa context: what it leaves
// of the host's state, and how it walks draw commands.
#include <gtest/gtest.h>

#include "hud_gl.h"
#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

#include <fbsdk/fbhost.h>
#include <orhost/viewer.h>

#include "hud_renderer.h"
#include "temp_folder.h"

namespace {

namespace fb = ORSDK2015;

// Draws small scenes with hud::RenderDrawData into a 200 by 100 offscreen pane and reads GL state
// and pixels back. The fixture opens the pane, sets up the fonts and clears to black, so light in
// a pixel afterwards comes from the drawing. One test compares snapshots of the GL state taken
// around a whole ImGui frame; another hands the renderer a draw list built by hand, with a
// callback in its middle. The font folder test at the end needs no GL context.
constexpr int kWidth = 200, kHeight = 100;

// The host viewer's offscreen context, current after a redraw of its pane.
class HudRenderer : public testing::Test {
protected:
    void SetUp() override {
        // The fonts are looked for in the host's configuration folder too: a
        // private one, never the user's.
        static TempFolder config;
        fb::host::SetConfigFolder(config.Path());
        std::string error;
        ASSERT_TRUE(orhost::viewer::Open(kWidth, kHeight, error)) << error;
        ASSERT_TRUE(orhost::viewer::Redraw(error)) << error;
        fonts = &hud::SetUpFonts();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // RGBA at (x, y), y counted from the bottom as GL has it.
    const uint8_t* At(int x, int y) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, m_pixel);
        return m_pixel;
    }

    const hud::Fonts* fonts = nullptr;

private:
    uint8_t m_pixel[4] = {};
};

// One glGetIntegerv query; count is how many integers GL writes for the name, at most the four
// TakeState has room for.
struct Integers {
    GLenum name;
    int count;
};
const Integers kIntegerState[] = {
    {GL_TEXTURE_BINDING_2D, 1},
    {GL_VIEWPORT, 4},
    {GL_MATRIX_MODE, 1},
    {GL_BLEND, 1},
    {GL_BLEND_SRC, 1},
    {GL_BLEND_DST, 1},
    {GL_CULL_FACE, 1},
    {GL_DEPTH_TEST, 1},
    {GL_SCISSOR_TEST, 1},
    {GL_SCISSOR_BOX, 4},
    {GL_TEXTURE_2D, 1},
    {GL_LIGHTING, 1},
    {GL_POLYGON_MODE, 2},
    {GL_VERTEX_ARRAY, 1},
    {GL_TEXTURE_COORD_ARRAY, 1},
    {GL_COLOR_ARRAY, 1},
    {GL_ARRAY_BUFFER_BINDING, 1},
    {GL_ACTIVE_TEXTURE, 1},
    {GL_PROJECTION_STACK_DEPTH, 1},
    {GL_MODELVIEW_STACK_DEPTH, 1},
};

// Flattens the state in table order, then the projection and modelview matrices, so the index in a
// failure names a value: 0 is the texture binding, 1 to 4 the viewport, 5 the matrix mode, 27 to
// 58 the two matrices. Doubles hold the integers exactly, so plain equality serves for both kinds.
std::vector<double> TakeState() {
    std::vector<double> all;
    for (const Integers& s : kIntegerState) {
        GLint v[4] = {};
        glGetIntegerv(s.name, v);
        all.insert(all.end(), v, v + s.count);
    }
    GLdouble m[16];
    for (GLenum matrix : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX}) {
        glGetDoublev(matrix, m);
        all.insert(all.end(), m, m + 16);
    }
    return all;
}

TEST_F(HudRenderer, LeavesTheHostsGlStateAsItFoundIt) {
    ASSERT_TRUE(fonts->Found()) << "the fonts beside the test program";
    // A host in the middle of its own drawing.
    GLuint texture = 0, buffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glViewport(3, 4, 150, 80);
    glMatrixMode(GL_PROJECTION);
    glScaled(0.5, 2.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glTranslated(5.0, 6.0, 7.0);
    // Neither projection nor modelview: a renderer that simply ended in one of those modes would
    // show up at state value 5.
    glMatrixMode(GL_TEXTURE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ZERO);
    glScissor(1, 2, 3, 4);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const std::vector<double> before = TakeState();

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(kWidth, kHeight);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("state", nullptr, ImGuiWindowFlags_NoTitleBar);
    ImGui::TextUnformatted("RECEIVING");
    ImGui::End();
    ImGui::Render();
    hud::RenderDrawData(ImGui::GetDrawData());

    const std::vector<double> after = TakeState();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << "state value " << i;
    // And it drew: the window's background over the black.
    EXPECT_GT(At(100, 50)[0] + At(100, 50)[1] + At(100, 50)[2], 0);
}

struct CallbackSeen {
    int calls = 0;
    const ImDrawList* list = nullptr;
    const ImDrawCmd* command = nullptr;
};

void RecordCallback(const ImDrawList* list, const ImDrawCmd* command) {
    auto* seen = static_cast<CallbackSeen*>(command->UserCallbackData);
    ++seen->calls;
    seen->list = list;
    seen->command = command;
}

// The commands are given a count but no start, so a command's indices are found by adding up the
// ElemCount of those before it: 0, 3 and 6 here. Were the callback's three not counted, the last
// command would draw the green triangle and the blue one would be missing.
TEST_F(HudRenderer, AUserCallbackCommandStillAdvancesTheIndices) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    // Three triangles side by side, left to right: red, green, blue.
    const ImU32 colours[3] = {IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255), IM_COL32(0, 0, 255, 255)};
    for (int t = 0; t < 3; ++t) {
        // Left edges at 10, 75 and 140, each triangle 50 wide, which puts the tips at 35, 100 and
        // 165, the columns read back below.
        float x = 10.0f + 65.0f * t;
        for (ImVec2 p : {ImVec2(x, 10), ImVec2(x + 50, 10), ImVec2(x + 25, 90)}) {
            list.VtxBuffer.push_back(ImDrawVert{p, white, colours[t]});
            list.IdxBuffer.push_back(ImDrawIdx(list.VtxBuffer.Size - 1));
        }
    }
    CallbackSeen seen;
    list.CmdBuffer.clear();
    for (int c = 0; c < 3; ++c) {
        ImDrawCmd command;
        command.ClipRect = ImVec4(0, 0, kWidth, kHeight);
        command.TextureId = atlas;
        command.ElemCount = 3;
        if (c == 1) {  // takes the green triangle's indices for itself
            command.UserCallback = RecordCallback;
            command.UserCallbackData = &seen;
        }
        list.CmdBuffer.push_back(command);
    }
    ImDrawList* lists[1] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalIdxCount = data.TotalVtxCount = 9;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(kWidth, kHeight);
    data.FramebufferScale = ImVec2(1, 1);
    hud::RenderDrawData(&data);

    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.list, &list);
    EXPECT_EQ(seen.command, &list.CmdBuffer[1]);
    // Display y grows downwards: the triangles' wide tops are near GL's top rows.
    const int row = kHeight - 20;
    // Row 80 from the bottom is about 20 from the top, where a triangle is still some 44 pixels
    // wide.
    EXPECT_EQ(At(35, row)[0], 255) << "red, the first command";
    EXPECT_EQ(At(100, row)[1], 0) << "the callback's indices are not drawn";
    EXPECT_EQ(At(165, row)[2], 255) << "blue, the third command's own indices";
    EXPECT_EQ(At(165, row)[1], 0);
}

TEST(HudFontFolder, ChoosesTheProgramsFolderOnlyWithBothFiles) {
    // No folder named here holds the fonts: the second choice, cut at the last separator.
    EXPECT_EQ(hud::ChooseFontFolder("/nonexistent/app", "/home/u/.config/host"), "/home/u/.config/system/fonts");
    EXPECT_EQ(hud::ChooseFontFolder("/nonexistent/app", "C:\\Users\\u\\config"), "C:\\Users\\u/system/fonts");
    // Without a separator nothing is cut and the whole name serves as the folder.
    EXPECT_EQ(hud::ChooseFontFolder("/nonexistent/app", "config"), "config/system/fonts");
}

}  // namespace
