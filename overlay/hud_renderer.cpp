#include "hud_renderer.h"

#include <fbsdk/fbsdk.h>
#include <imgui.h>

#include "hud_gl.h"
#include "verimast/file_names.h"

#include <cstdint>
#include <cstdio>

namespace hud {

const char* const kTextFontFile = "Cousine-Regular.ttf";
const char* const kValueFontFile = "Roboto-Medium.ttf";

namespace {

bool Readable(const std::string& path) {
    FILE* f = NVerimast::OpenFile(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool HoldsBoth(const std::string& folder) {
    return Readable(folder + "/" + kTextFontFile) && Readable(folder + "/" + kValueFontFile);
}

// Everything the renderer changes, taken before and put back after.
struct SavedState {
    GLint texture = 0;
    GLint activeTexture = 0;
    GLint clientActiveTexture = 0;
    GLint arrayBuffer = 0;
    GLint elementBuffer = 0;
    GLint viewport[4] = {};
    GLint matrixMode = 0;

    void Take() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActiveTexture);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        // Enables, blending, matrix mode, scissor box, polygon and lighting
        // modes, the texture environment and the client arrays.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_SCISSOR_BIT | GL_POLYGON_BIT |
                     GL_LIGHTING_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    }

    void Restore() const {
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
        glMatrixMode(GLenum(matrixMode));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glActiveTexture(GLenum(activeTexture));
        glClientActiveTexture(GLenum(clientActiveTexture));
    }
};

// The state the draw lists expect; also what ImDrawCallback_ResetRenderState asks for.
void SetUpRenderState(const ImDrawData* drawData, int framebufferWidth, int framebufferHeight) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);  // else the client pointers would read as buffer offsets
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(drawData->DisplayPos.x, drawData->DisplayPos.x + drawData->DisplaySize.x,
            drawData->DisplayPos.y + drawData->DisplaySize.y, drawData->DisplayPos.y, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The context made here goes with the library: freed at unload, not before.
// (Its font texture belongs to a GL context that may be gone by then.)
struct ContextOwner {
    ImGuiContext* context = nullptr;
    ~ContextOwner() {
        if (context) ImGui::DestroyContext(context);
    }
};
ContextOwner g_context;

}  // namespace

void EnsureContext() {
    if (!ImGui::GetCurrentContext()) g_context.context = ImGui::CreateContext();
}

std::string ChooseFontFolder(const std::string& applicationFolder, const std::string& configFolder) {
    if (HoldsBoth(applicationFolder)) return applicationFolder;
    size_t cut = configFolder.find_last_of("/\\");
    std::string base = cut == std::string::npos ? configFolder : configFolder.substr(0, cut);
    return base + "/system/fonts";
}

const Fonts& SetUpFonts() {
    static Fonts fonts;
    static bool done = false;
    if (done) return fonts;
    done = true;
    EnsureContext();
    ImGuiIO& io = ImGui::GetIO();
    // A plug-in must not leave files in the host's working folder.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;

    ORSDK2015::FBSystem& system = ORSDK2015::FBSystem::TheOne();
    std::string folder =
        ChooseFontFolder(system.ApplicationPath.GetData().str(), system.UserConfigPath.GetData().str());
    if (HoldsBoth(folder)) {
        io.Fonts->Clear();
        fonts.text = io.Fonts->AddFontFromFileTTF((folder + "/" + kTextFontFile).c_str(), 14.0f);
        fonts.value = io.Fonts->AddFontFromFileTTF((folder + "/" + kValueFontFile).c_str(), 16.0f);
        if (!fonts.Found()) {  // unreadable as a font: the built-in one, as for missing files
            io.Fonts->Clear();
            fonts = Fonts{};
        }
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);  // adds the built-in font when none was added

    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of the atlas are not padded
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);

    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return fonts;
}

void RenderDrawData(ImDrawData* drawData) {
    if (!drawData) return;
    int framebufferWidth = int(drawData->DisplaySize.x * drawData->FramebufferScale.x);
    int framebufferHeight = int(drawData->DisplaySize.y * drawData->FramebufferScale.y);
    if (framebufferWidth <= 0 || framebufferHeight <= 0) return;

    SavedState saved;
    saved.Take();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    SetUpRenderState(drawData, framebufferWidth, framebufferHeight);

    const ImVec2 origin = drawData->DisplayPos;
    const ImVec2 scale = drawData->FramebufferScale;
    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        const char* vertices = reinterpret_cast<const char*>(list->VtxBuffer.Data);
        static_assert(sizeof(ImDrawVert) == 20, "the client arrays read 20-byte vertices");
        static_assert(sizeof(ImDrawIdx) == 2, "indices are drawn as GL_UNSIGNED_SHORT");
        glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, pos));
        glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, uv));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, col));
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                SetUpRenderState(drawData, framebufferWidth, framebufferHeight);
            } else if (command.UserCallback) {
                command.UserCallback(list, &command);
            } else {
                float left = (command.ClipRect.x - origin.x) * scale.x;
                float top = (command.ClipRect.y - origin.y) * scale.y;
                float right = (command.ClipRect.z - origin.x) * scale.x;
                float bottom = (command.ClipRect.w - origin.y) * scale.y;
                if (right > left && bottom > top) {
                    glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(command.GetTexID())));
                    glScissor(int(left), int(framebufferHeight - bottom), int(right - left), int(bottom - top));
                    glDrawElements(GL_TRIANGLES, GLsizei(command.ElemCount), GL_UNSIGNED_SHORT, indices);
                }
            }
            indices += command.ElemCount;
        }
    }
    saved.Restore();
}

}  // namespace hud
