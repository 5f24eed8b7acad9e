// workbench/window/solid_fill.h: large opaque boxes drawn as cleared rectangles of the frame
// rather than as triangles, and the window's ground colour they are worked out against.
#pragma once

#include <imgui.h>

// The colour of the window's ground: what lies under every panel.
ImU32 ground_colour();
// The colour that colour, drawn with its alpha over the ground, gives.
ImU32 over_ground(ImU32 colour);
// An opaque box, cut to the draw list's clip rectangle, filled in its place in the drawing order.
// NOTE: a software OpenGL shades and blends every pixel of a triangle but clears a rectangle
// at the speed of memory; on a graphics card a scissored clear is as cheap as the triangles
void fill_solid(ImDrawList* draw, ImVec2 lo, ImVec2 hi, ImU32 colour);
// Forgets the boxes of the frame drawn: after the frame's draw lists went to OpenGL.
void forget_solid_fills();
