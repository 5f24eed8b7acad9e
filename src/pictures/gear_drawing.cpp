// pictures/gear_drawing.cpp: sets out the members, pins, link arc and paths of one crank
// position in engine units. Needs the points of run_tables.cpp; draws nothing itself.
#include "pictures/gear_drawing.h"
#include "core/angles.h"
#include "core/cylinder_line.h"

#include <algorithm>
#include <cmath>

const char* const DRAWING_LAYER_NAMES[DRAWING_LAYER_COUNT] = {"frame", "rods", "pins", "paths"};

namespace {
constexpr double PIN_SIZE = 0.01;         // pin radius, of the connecting rod
constexpr double LINK_MIN_HALF_SPAN = 10; // degrees either side of the link pivot, at least
constexpr double LINK_END_PAST_DIE = 4;   // degrees the link runs on past the die block

bool finite(GearPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

struct Builder {
    const RunTables& run;
    int i;
    GearDrawing out;
    GearPoint at(LinkagePoint k) const { return run.points[i][k]; }
    void line(GearPoint a, GearPoint b, DrawingLayer layer, bool centre = false) {
        if (finite(a) && finite(b)) out.lines.push_back({a, b, layer, centre});
    }
    void rod(LinkagePoint a, LinkagePoint b) { line(at(a), at(b), LAYER_RODS); }
    void pin(GearPoint p, double scale = 1) {
        if (finite(p)) out.circles.push_back({p, out.pin_radius * scale, LAYER_PINS});
    }
    void fixed(GearPoint p, const char* name) {
        if (!finite(p)) return;
        out.circles.push_back({p, 2 * out.pin_radius, LAYER_FRAME}); // its bearing
        out.labels.push_back({p, 2.2 * out.pin_radius, name});
    }
};

const DimensionSet& dims(const RunTables& run) {
    return run.engine.dimensions;
}

// The point at distance along the line of stroke and height above it, square to it.
GearPoint on_line(const RunTables& run, double along, double height) {
    if (is_axle_line(run.line)) return {along, height};
    GearPoint p;
    point_on_line(stroke_frame(run.line), along, height, p.x, p.y);
    return p;
}
// A point's distance along the line of stroke.
double along_line(const RunTables& run, GearPoint p) {
    if (is_axle_line(run.line)) return p.x;
    return distance_along(stroke_frame(run.line), p.x, p.y);
}
// p moved by along and height in the line's own directions.
GearPoint moved(const RunTables& run, GearPoint p, double along, double height) {
    if (is_axle_line(run.line)) // square to the axes: only the one coordinate moves
        return {along == 0 ? p.x : p.x + along, height == 0 ? p.y : p.y + height};
    StrokeFrame f = stroke_frame(run.line);
    return {p.x + along * f.along_x - height * f.along_y,
            p.y + along * f.along_y + height * f.along_x};
}

// The crank, the connecting rod and the crosshead with its arm and the drop link.
void add_crank_and_crosshead(Builder& b) {
    const double r = b.out.pin_radius;
    b.line({0, 0}, b.at(CRANK_PIN), LAYER_RODS);
    b.rod(CRANK_PIN, CROSSHEAD_PIN);
    GearPoint crosshead = b.at(CROSSHEAD_PIN);
    // the crosshead, square to the line of stroke it slides on
    b.line(moved(b.run, crosshead, 0, -2 * r), moved(b.run, crosshead, 0, 2 * r), LAYER_RODS);
    // the drop link hangs from the crosshead arm, on the line of stroke above its foot
    GearPoint foot = b.at(DROP_LINK_FOOT);
    GearPoint arm_end = on_line(b.run, along_line(b.run, foot), 0);
    b.line(crosshead, arm_end, LAYER_RODS);
    b.line(arm_end, foot, LAYER_RODS);
    b.pin(arm_end);
}

// The link: an arc about its centre through the pivot, reaching past the die block.
void add_link_arc(Builder& b) {
    GearPoint centre = b.at(LINK_ARC_CENTRE), pivot = b.at(LINK_PIVOT), die = b.at(DIE_BLOCK);
    const double R = dims(b.run).radius_rod_length;
    if (!finite(centre) || !finite(pivot) || !(R > 0)) return;
    double middle = degrees_by_pi(std::atan2(pivot.y - centre.y, pivot.x - centre.x));
    double half = LINK_MIN_HALF_SPAN;
    if (finite(die)) {
        double to_die = degrees_by_pi(std::atan2(die.y - centre.y, die.x - centre.x)) - middle;
        to_die = std::remainder(to_die, 360.0);
        half = std::max(half, std::fabs(to_die) + LINK_END_PAST_DIE);
    }
    b.out.arcs.push_back({centre, R, middle - half, middle + half, LAYER_RODS});
}

// The valve spindle on its line, from the joint towards the valve chest; the line runs over
// the joint's whole travel.
void add_valve_spindle(Builder& b) {
    const RunTables& run = b.run;
    const double h = dims(run).valve_spindle_height, D = dims(run).connecting_rod_length;
    double low = INFINITY, high = -INFINITY;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        double x = along_line(run, run.points[i][VALVE_SPINDLE_JOINT]);
        if (std::isfinite(x)) low = std::min(low, x), high = std::max(high, x);
    }
    GearPoint joint = b.at(VALVE_SPINDLE_JOINT);
    if (std::isfinite(low))
        b.line(on_line(run, low - 0.03 * D, h), on_line(run, high + 0.1 * D, h), LAYER_FRAME, true);
    b.line(joint, moved(run, joint, 0.07 * D, 0), LAYER_RODS);
}

void add_members(Builder& b) {
    const double support = dims(b.run).radius_rod_support;
    add_crank_and_crosshead(b);
    b.rod(CRANK_PIN, RETURN_CRANK_PIN); // the return crank on the crank pin
    b.rod(RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT);
    b.rod(ECCENTRIC_ROD_FOOT, LINK_PIVOT); // the link's tail
    add_link_arc(b);
    b.rod(DIE_BLOCK, RADIUS_ROD_JOINT);  // the radius rod
    b.rod(RADIUS_ROD_JOINT, LEVER_FOOT); // the combination lever, through the spindle joint
    b.rod(LEVER_FOOT, DROP_LINK_FOOT);   // the anchor link
    b.rod(WEIGHSHAFT, LIFTING_ARM_END);
    if (support == -1) b.rod(LIFTING_ARM_END, SUSPENSION_POINT);
    add_valve_spindle(b);
}

void add_pins(Builder& b) {
    const LinkagePoint pins[] = {CRANK_PIN,           CROSSHEAD_PIN, RETURN_CRANK_PIN,
                                 ECCENTRIC_ROD_FOOT,  LINK_PIVOT,    DIE_BLOCK,
                                 LIFTING_ARM_END,     WEIGHSHAFT,    RADIUS_ROD_JOINT,
                                 VALVE_SPINDLE_JOINT, LEVER_FOOT,    DROP_LINK_FOOT};
    for (LinkagePoint k : pins)
        b.pin(b.at(k));
    if (dims(b.run).radius_rod_support == -1) b.pin(b.at(SUSPENSION_POINT));
    b.pin({0, 0}, 1.5); // the axle
    b.out.circles.push_back({{0, 0}, 3 * b.out.pin_radius, LAYER_FRAME});
    b.out.labels.push_back({{0, 0}, 3.2 * b.out.pin_radius, "axle"});
    b.fixed(b.at(LINK_PIVOT), "link pivot");
    b.fixed(b.at(WEIGHSHAFT), "weighshaft");
}

void add_paths(Builder& b) {
    struct Traced {
        LinkagePoint point;
        const char* name;
        uint32_t rgb;
    };
    const Traced traced[] = {{DIE_BLOCK, "die block", 0x1f4e9e},
                             {RADIUS_ROD_JOINT, "radius-rod joint", 0x2b8a3e},
                             {LEVER_FOOT, "lever foot", 0xb0306a}};
    for (const Traced& t : traced) {
        DrawingPath path{t.name, t.rgb, {}};
        bool in_run = false;
        for (int i = 0; i <= POSITION_COUNT; ++i) { // round to position 0 again
            GearPoint p = b.run.points[i % POSITION_COUNT][t.point];
            if (finite(p) && !in_run) path.runs.emplace_back();
            if (finite(p)) path.runs.back().push_back(p);
            in_run = finite(p);
        }
        b.out.paths.push_back(path);
    }
}

void widen(GearDrawing& d, GearPoint p, double r = 0) {
    d.low = {std::min(d.low.x, p.x - r), std::min(d.low.y, p.y - r)};
    d.high = {std::max(d.high.x, p.x + r), std::max(d.high.y, p.y + r)};
}

void find_extent(GearDrawing& d) {
    d.low = {0, 0};
    d.high = {0, 0};
    for (const DrawingLine& l : d.lines)
        widen(d, l.a), widen(d, l.b);
    for (const DrawingCircle& c : d.circles)
        widen(d, c.centre, c.radius);
    for (const DrawingArc& a : d.arcs)
        for (int k = 0; k <= 16; ++k) {
            double t = radians_by_pi(a.start_deg + (a.end_deg - a.start_deg) * k / 16);
            widen(d, {a.centre.x + a.radius * std::cos(t), a.centre.y + a.radius * std::sin(t)});
        }
    for (const DrawingPath& p : d.paths)
        for (const auto& run : p.runs)
            for (GearPoint q : run)
                widen(d, q);
}
} // namespace

GearDrawing gear_drawing(const RunTables& run, int position, bool with_paths) {
    Builder b{run, position, {}};
    double D = std::fabs(dims(run).connecting_rod_length);
    b.out.pin_radius = PIN_SIZE * (D > 0 ? D : 1);
    // the line of stroke, from behind the crank to beyond the crosshead's travel
    const double L = std::fabs(dims(run).stroke);
    b.line(on_line(run, -0.7 * L, 0), on_line(run, D + 0.7 * L, 0), LAYER_FRAME, true);
    add_members(b);
    add_pins(b);
    if (with_paths) add_paths(b);
    find_extent(b.out);
    return b.out;
}
