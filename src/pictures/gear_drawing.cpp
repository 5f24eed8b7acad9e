// pictures/gear_drawing.cpp: sets out the members, pins, link arc and paths of one crank
// position in engine units. Needs the points of run_tables.cpp; draws nothing itself.
#include "pictures/gear_drawing.h"
#include "core/angles.h"
#include "core/cylinder_line.h"

#include <algorithm>
#include <cmath>

const char* const DRAWING_LAYER_NAMES[DRAWING_LAYER_COUNT] = {"frame", "rods", "pins", "paths",
                                                              "dimensions"};

namespace {
constexpr double DIMENSION_GAP_MM = 5;    // from a member to its dimension line, on paper
constexpr double LINK_MIN_HALF_SPAN = 10; // degrees either side of the link pivot, at least
constexpr double LINK_END_PAST_DIE = 4;   // degrees the link runs on past the die block

bool finite(GearPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

struct Builder {
    const RunTables& run;
    int i;
    GearDrawing out;
    int decimals;     // of the lengths written on the dimensions
    GearPoint middle; // of the pins: dimensions stand away from it, names towards it
    GearPoint at(LinkagePoint k) const { return run.points[i][k]; }
    void line(GearPoint a, GearPoint b, DrawingLayer layer, bool centre = false) {
        if (finite(a) && finite(b)) out.lines.push_back({a, b, layer, centre});
    }
    void rod(LinkagePoint a, LinkagePoint b) { line(at(a), at(b), LAYER_RODS); }
    void pin(GearPoint p, double scale = 1) {
        if (finite(p)) out.circles.push_back({p, out.pin_radius * scale, LAYER_PINS});
    }
    // The dimension of a to b on the side away from the gear's middle, tier lines out.
    void dimension(GearPoint a, GearPoint b, int tier = 1) {
        if (!finite(a) || !finite(b) || (a.x == b.x && a.y == b.y)) return;
        double value = std::hypot(b.x - a.x, b.y - a.y);
        // the left of a to b is (-dy, dx): is the middle on that side?
        double left = -(b.y - a.y) * (middle.x - a.x) + (b.x - a.x) * (middle.y - a.y);
        double offset = tier * DIMENSION_GAP_MM / out.mm_per_unit * (left > 0 ? -1 : 1);
        char text[40];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        out.dimensions.push_back({a, b, offset, value, text});
    }
    // The member's name along a to b on the side towards the gear's middle.
    void name(GearPoint a, GearPoint b, const char* text) {
        if (!finite(a) || !finite(b) || (a.x == b.x && a.y == b.y)) return;
        double left = -(b.y - a.y) * (middle.x - a.x) + (b.x - a.x) * (middle.y - a.y);
        if (left > 0) std::swap(a, b); // its right is then the middle's side
        out.names.push_back({a, b, text});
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
    const double r = DRAWING_PIN_MM / b.out.mm_per_unit * 3;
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
    b.name(arm_end, foot, "crosshead arm");
    b.dimension(crosshead, arm_end, 2); // clear of the connecting rod's
    b.dimension(arm_end, foot);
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
// the joint's whole travel. Its height is dimensioned at the line's front end.
void add_valve_spindle(Builder& b) {
    const RunTables& run = b.run;
    const double h = dims(run).valve_spindle_height, D = dims(run).connecting_rod_length;
    double low = INFINITY, high = -INFINITY;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        double x = along_line(run, run.points[i][VALVE_SPINDLE_JOINT]);
        if (std::isfinite(x)) low = std::min(low, x), high = std::max(high, x);
    }
    GearPoint joint = b.at(VALVE_SPINDLE_JOINT), end = moved(run, joint, 0.07 * D, 0);
    if (std::isfinite(low)) {
        b.line(on_line(run, low - 0.03 * D, h), on_line(run, high + 0.1 * D, h), LAYER_FRAME, true);
        b.dimension(on_line(run, high + 0.05 * D, 0), on_line(run, high + 0.05 * D, h));
    }
    b.line(joint, end, LAYER_RODS);
    b.name(joint, end, "valve spindle");
}

// The members drawn pin to pin, each named and dimensioned once.
struct MemberRow {
    const char* name;
    LinkagePoint a, b;
    bool suspended_only; // the suspension link, when the radius rod hangs from it
};
constexpr MemberRow MEMBERS[] = {
    {"connecting rod", CRANK_PIN, CROSSHEAD_PIN, false},
    {"eccentric rod", RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT, false},
    {"expansion link", ECCENTRIC_ROD_FOOT, LINK_PIVOT, false}, // its tail, pivot to rod
    {"radius rod", DIE_BLOCK, RADIUS_ROD_JOINT, false},
    {"union link", LEVER_FOOT, DROP_LINK_FOOT, false},
    {"lifting arm", WEIGHSHAFT, LIFTING_ARM_END, false},
    {"suspension link", LIFTING_ARM_END, SUSPENSION_POINT, true},
};

void add_members(Builder& b) {
    const bool suspended = dims(b.run).radius_rod_support == -1;
    add_crank_and_crosshead(b);
    b.rod(CRANK_PIN, RETURN_CRANK_PIN); // the return crank on the crank pin
    b.name(b.at(CRANK_PIN), b.at(RETURN_CRANK_PIN), "return crank");
    b.dimension({0, 0}, b.at(RETURN_CRANK_PIN)); // its radius, from the axle
    add_link_arc(b);
    for (const MemberRow& m : MEMBERS) {
        if (m.suspended_only && !suspended) continue;
        b.rod(m.a, m.b);
        b.name(b.at(m.a), b.at(m.b), m.name);
        b.dimension(b.at(m.a), b.at(m.b));
    }
    // the combination lever from its top joint to the foot: the radius rod's joint or the
    // spindle's, whichever is the farther from the foot (outside admission puts the spindle on
    // top); its top section between the two, then the whole
    GearPoint foot = b.at(LEVER_FOOT), rod_joint = b.at(RADIUS_ROD_JOINT);
    GearPoint spindle = b.at(VALVE_SPINDLE_JOINT);
    const bool spindle_on_top = std::hypot(spindle.x - foot.x, spindle.y - foot.y) >
                                std::hypot(rod_joint.x - foot.x, rod_joint.y - foot.y);
    GearPoint top = spindle_on_top ? spindle : rod_joint,
              lower = spindle_on_top ? rod_joint : spindle;
    b.line(top, foot, LAYER_RODS);
    b.name(lower, foot, "combination lever");
    b.dimension(top, lower);
    b.dimension(top, foot, 2);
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
        std::vector<double> dash;
    };
    // colours and lines that tell the paths apart on a grey copy too
    const Traced traced[] = {{DIE_BLOCK, "die block", 0x1f4e9e, {}},
                             {RADIUS_ROD_JOINT, "radius-rod joint", 0x2b8a3e, {2.5, 1.2}},
                             {LEVER_FOOT, "lever foot", 0xb0306a, {0.6, 0.9}}};
    for (const Traced& t : traced) {
        DrawingPath path{t.name, t.rgb, t.dash, {}};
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
    for (const DrawingDimension& m : d.dimensions) // the dimension lines and their text
        for (GearPoint q : {m.a, m.b}) {
            double length = std::hypot(m.b.x - m.a.x, m.b.y - m.a.y);
            double out = m.offset + (m.offset > 0 ? 1 : -1) * 1.5 * DRAWING_TEXT_MM / d.mm_per_unit;
            widen(d, {q.x - (m.b.y - m.a.y) / length * out, q.y + (m.b.x - m.a.x) / length * out});
        }
}

// [SECTION] Where the names and dimensions stand

// Paper millimetres from p to the segment a-b, at mm_per_unit.
double paper_distance(GearPoint p, GearPoint a, GearPoint b, double mm_per_unit) {
    double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) * mm_per_unit;
}

// Points along a piece of text (or a dimension line) set square off a to b by offset engine
// units to the left, spread over span engine units about the middle.
std::vector<GearPoint> note_points(GearPoint a, GearPoint b, double offset, double span) {
    double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    GearPoint m{(a.x + b.x) / 2 - dy / length * offset, (a.y + b.y) / 2 + dx / length * offset};
    std::vector<GearPoint> points;
    for (double f : {-0.4, -0.2, 0.0, 0.2, 0.4}) // the ends meet the member's own pins
        points.push_back({m.x + dx / length * f * span, m.y + dy / length * f * span});
    return points;
}

// How clear the points stand of the members and of the notes placed so far: the paper
// distance of each to the nearest, counted up to CLEAR_MM, summed (more is clearer).
constexpr double CLEAR_MM = 5;
double clearance(const GearDrawing& d, const std::vector<GearPoint>& points, size_t dimensions,
                 size_t names) {
    const double mpu = d.mm_per_unit, text = DRAWING_TEXT_MM / mpu;
    double sum = 0;
    for (GearPoint p : points) {
        double least = CLEAR_MM;
        for (const DrawingLine& l : d.lines)
            least = std::min(least, paper_distance(p, l.a, l.b, mpu));
        for (size_t k = 0; k < dimensions; ++k) {
            const DrawingDimension& m = d.dimensions[k];
            std::vector<GearPoint> q =
                note_points(m.a, m.b, m.offset, std::hypot(m.b.x - m.a.x, m.b.y - m.a.y));
            least = std::min(least, paper_distance(p, q.front(), q.back(), mpu));
        }
        for (size_t k = 0; k < names; ++k) {
            const DrawingName& n = d.names[k];
            std::vector<GearPoint> q =
                note_points(n.b, n.a, text, 0.55 * text * static_cast<double>(n.text.size()));
            least = std::min(least, paper_distance(p, q.front(), q.back(), mpu));
        }
        sum += least;
    }
    return sum;
}

// Each dimension and name moves to the other side of its member where that is clearer by
// a good margin: a short member among others keeps its figures readable.
void place_notes(GearDrawing& d) {
    constexpr double MARGIN_MM = 2; // of the summed clearance
    const double text = DRAWING_TEXT_MM / d.mm_per_unit;
    for (size_t k = 0; k < d.dimensions.size(); ++k) {
        DrawingDimension& m = d.dimensions[k];
        double span = std::hypot(m.b.x - m.a.x, m.b.y - m.a.y);
        double out = m.offset + (m.offset > 0 ? 1 : -1) * text;
        double here = clearance(d, note_points(m.a, m.b, out, span), k, 0);
        double there = clearance(d, note_points(m.a, m.b, -out, span), k, 0);
        if (there > here + MARGIN_MM) m.offset = -m.offset;
    }
    for (size_t k = 0; k < d.names.size(); ++k) {
        DrawingName& n = d.names[k];
        double span = 0.55 * text * static_cast<double>(n.text.size());
        // the name stands on the right of a to b: the left of b to a
        double here = clearance(d, note_points(n.b, n.a, text, span), d.dimensions.size(), k);
        double there = clearance(d, note_points(n.a, n.b, text, span), d.dimensions.size(), k);
        if (there > here + MARGIN_MM) std::swap(n.a, n.b);
    }
}

// The middle of the pins' box at the position: a member's dimension stands on its far side.
GearPoint middle_of_pins(const RunTables& run, int position) {
    GearPoint low{0, 0}, high{0, 0};
    for (GearPoint p : run.points[position])
        if (finite(p))
            low = {std::min(low.x, p.x), std::min(low.y, p.y)},
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    return {(low.x + high.x) / 2, (low.y + high.y) / 2};
}
} // namespace

GearDrawing gear_drawing(const RunTables& run, int position, bool with_paths, double mm_per_unit,
                         int decimals) {
    Builder b{run, position, {}, decimals, middle_of_pins(run, position)};
    b.out.mm_per_unit = mm_per_unit > 0 ? mm_per_unit : 1;
    b.out.pin_radius = DRAWING_PIN_MM / b.out.mm_per_unit;
    double D = std::fabs(dims(run).connecting_rod_length);
    // the line of stroke, from behind the crank to beyond the crosshead's travel
    const double L = std::fabs(dims(run).stroke);
    b.line(on_line(run, -0.7 * L, 0), on_line(run, D + 0.7 * L, 0), LAYER_FRAME, true);
    add_members(b);
    add_pins(b);
    if (with_paths) add_paths(b);
    place_notes(b.out);
    find_extent(b.out);
    return b.out;
}
