// workbench/window/solid_fill.cpp: opaque boxes as scissored clears, called back from ImGui's
// OpenGL back end in the drawing order. Needs an OpenGL context current while drawing.
#include "workbench/window/solid_fill.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

struct SolidBox {
    ImVec2 lo, hi; // in ImGui's coordinates
    ImU32 colour;
};

std::deque<SolidBox> boxes; // of the frame being drawn; a deque keeps their addresses

// ImGui's window colour over the colour the frame is cleared to before it was drawn on.
constexpr float UNDER_WINDOW[3] = {0.08f, 0.08f, 0.1f};

void clear_box(const ImDrawList*, const ImDrawCmd* cmd) {
    const SolidBox& box = *static_cast<const SolidBox*>(cmd->UserCallbackData);
    const ImDrawData* data = ImGui::GetDrawData();
    const ImVec2 at = data->DisplayPos, scale = data->FramebufferScale;
    // the box within the clip rectangle in framebuffer pixels, y upward as the scissor has it;
    // a pixel is the box's when its centre is, as when the box is drawn as triangles
    auto pixel = [](float v) { return static_cast<int>(std::floor(v + 0.5f)); };
    const int x0 = pixel((std::max(box.lo.x, cmd->ClipRect.x) - at.x) * scale.x);
    const int y0 = pixel((std::max(box.lo.y, cmd->ClipRect.y) - at.y) * scale.y);
    const int x1 = pixel((std::min(box.hi.x, cmd->ClipRect.z) - at.x) * scale.x);
    const int y1 = pixel((std::min(box.hi.y, cmd->ClipRect.w) - at.y) * scale.y);
    if (x1 <= x0 || y1 <= y0) return;
    const int height = pixel(data->DisplaySize.y * scale.y);
    glScissor(x0, height - y1, x1 - x0, y1 - y0);
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(box.colour);
    glClearColor(c.x, c.y, c.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

namespace {
// One channel of colour a drawn with alpha over b, in bytes as the blending does it, so that
// a box filled opaque in place of a blended one gives the same pixels.
ImU32 blend_channel(ImU32 a, ImU32 b, ImU32 alpha) {
    return (a * alpha + b * (255 - alpha) + 127) / 255;
}

ImU32 blend(ImU32 colour, ImU32 under) {
    const ImU32 alpha = (colour >> IM_COL32_A_SHIFT) & 0xFF;
    ImU32 out = IM_COL32_A_MASK;
    for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT})
        out |= blend_channel((colour >> shift) & 0xFF, (under >> shift) & 0xFF, alpha) << shift;
    return out;
}
} // namespace

ImU32 ground_colour() {
    const ImU32 under = ImGui::ColorConvertFloat4ToU32(
        ImVec4(UNDER_WINDOW[0], UNDER_WINDOW[1], UNDER_WINDOW[2], 1));
    return blend(ImGui::GetColorU32(ImGuiCol_WindowBg), under);
}

ImU32 over_ground(ImU32 colour) {
    return blend(colour, ground_colour());
}

void fill_solid(ImDrawList* draw, ImVec2 lo, ImVec2 hi, ImU32 colour) {
    boxes.push_back(SolidBox{lo, hi, colour});
    draw->AddCallback(clear_box, &boxes.back());
}

void forget_solid_fills() {
    boxes.clear();
}
