// core/indicator.cpp: indicator cards from a run's valve and piston tables and its events.
// Needs the run centred and closed, as the notch figures have it.
#include "core/indicator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/angles.h"

namespace {
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr int SEGMENTS_PER_INTERVAL = 4; // each 2-degree interval of the tables traced in four
constexpr int MOST_REVOLUTIONS = 6;      // a throttled card repeated until it closes on itself

// [SECTION] The ideal card in closed form

// Integral of p dv along p v^n = p1 v1^n from v1 to v2: p1 v1 ((v2/v1)^(1-n) - 1) / (1 - n),
// and p1 v1 ln(v2/v1) at n = 1; written with expm1 so that n near 1 loses nothing.
double polytropic_work(double p1, double v1, double v2, double n) {
    if (v1 == v2) return 0;
    double log_ratio = std::log(v2 / v1);
    double k = 1 - n;
    return p1 * v1 * (k == 0 ? log_ratio : std::expm1(k * log_ratio) / k);
}

// [SECTION] Tracing over the tables

// One end's port openings at a valve position: the steam side's and the exhaust side's,
// positive when open (the signs as the valve events take them).
void port_openings(const DimensionSet& d, int end, double valve, double& steam, double& exhaust) {
    double towards = (end == HEAD_END ? 1 : -1) * d.admission_sign * valve;
    steam = towards - d.steam_lap;
    exhaust = -towards - d.exhaust_lap;
}

// The piston's place as a fraction of the stroke from the end's dead centre.
double stroke_fraction(double stroke, int end, double piston) {
    double h = stroke / 2;
    return end == HEAD_END ? (h - piston) / stroke : (piston + h) / stroke;
}

// A stretch of crank angle over which both ports stay as they are.
struct Segment {
    double v0, v1;         // volumes at its ends, fractions of the swept volume
    double steam, exhaust; // openings at its middle, engine units
    double turn;           // crank angle it spans, radians
};

// The crank's fractions across one table interval where either opening passes zero (two at
// most, unsorted).
int opening_zeros(const DimensionSet& d, int end, double a, double b, double zeros[2]) {
    double sa, ea, sb, eb;
    port_openings(d, end, a, sa, ea);
    port_openings(d, end, b, sb, eb);
    int count = 0;
    for (auto [x, y] : {std::pair{sa, sb}, std::pair{ea, eb}})
        if ((x > 0) != (y > 0) && x != y) zeros[count++] = x / (x - y);
    return count;
}

// The revolution cut into segments, each interval in equal parts and split exactly where an
// opening passes zero (valve and piston linear across an interval, as the events take them).
std::vector<Segment> cut_segments(const CardTables& t, int end, double clearance) {
    const DimensionSet& d = *t.dimensions;
    std::vector<Segment> segments;
    segments.reserve(POSITION_COUNT * (SEGMENTS_PER_INTERVAL + 2));
    const double interval_turn = 2 * PI / POSITION_COUNT;
    for (int j = 0; j < POSITION_COUNT; ++j) {
        double cuts[SEGMENTS_PER_INTERVAL + 3];
        int count = 0;
        for (int k = 0; k <= SEGMENTS_PER_INTERVAL; ++k)
            cuts[count++] = static_cast<double>(k) / SEGMENTS_PER_INTERVAL;
        double zeros[2];
        for (int z = 0, n = opening_zeros(d, end, t.valve[j], t.valve[j + 1], zeros); z < n; ++z) {
            int k = count++; // into its place among the sorted cuts
            for (; k > 0 && cuts[k - 1] > zeros[z]; --k)
                cuts[k] = cuts[k - 1];
            cuts[k] = zeros[z];
        }
        for (int k = 0; k + 1 < count; ++k) {
            double f0 = cuts[k], f1 = cuts[k + 1];
            if (f1 <= f0) continue;
            double fm = (f0 + f1) / 2;
            auto along = [&](const double* table, double f) {
                return table[j] + f * (table[j + 1] - table[j]);
            };
            Segment s;
            s.v0 = stroke_fraction(t.stroke, end, along(t.piston, f0)) + clearance;
            s.v1 = stroke_fraction(t.stroke, end, along(t.piston, f1)) + clearance;
            port_openings(d, end, along(t.valve, fm), s.steam, s.exhaust);
            if (d.port_width > 0) { // the flow is through the port at most
                s.steam = std::min(s.steam, d.port_width);
                s.exhaust = std::min(s.exhaust, d.port_width);
            }
            s.turn = (f1 - f0) * interval_turn;
            segments.push_back(s);
        }
    }
    return segments;
}

// The first segment whose steam port is open after one where it is shut: admission; else the
// first with a port open; else the count of segments.
size_t admission_segment(const std::vector<Segment>& segments) {
    size_t n = segments.size();
    for (size_t i = 0; i < n; ++i)
        if (segments[i].steam > 0 && segments[(i + n - 1) % n].steam <= 0) return i;
    for (size_t i = 0; i < n; ++i)
        if (segments[i].steam > 0 || segments[i].exhaust > 0) return i;
    return n;
}

// Which way the cylinder stands to the ports over a segment.
enum PortState { STEAM_OPEN, EXHAUST_OPEN, BOTH_SHUT };

PortState port_state(const Segment& s) {
    if (s.steam > 0) return STEAM_OPEN;
    if (s.exhaust > 0) return EXHAUST_OPEN;
    return BOTH_SHUT;
}

// The cylinder's steam between ports: p = law_k (m / v)^law_n, m its mass over the chest's
// density times the swept volume.
struct CylinderSteam {
    double p;
    double m;
    double law_n;
    double law_k;
};

// NOTE: an index of 1, the usual one, skips the power: these run in every step of the flow.
double pressure_of(const CylinderSteam& c, double m, double v) {
    return c.law_k * (c.law_n == 1 ? m / v : std::pow(m / v, c.law_n));
}
double mass_of(const CylinderSteam& c, double p, double v) {
    return v * (c.law_n == 1 ? p / c.law_k : std::pow(p / c.law_k, 1 / c.law_n));
}

// Changes the law's index, keeping the state.  Writes: c.law_n, c.law_k
void set_index(CylinderSteam& c, double n, double v) {
    c.law_n = n;
    c.law_k = c.p / std::pow(c.m / v, n);
}

// Isentropic flow through an opening per unit area and unit sqrt(p_up rho_up), choked below
// the critical pressure ratio: sqrt(2k/(k-1) (r^(2/k) - r^((k+1)/k))).
double flow_function(double ratio) {
    constexpr double k = STEAM_ISENTROPIC_INDEX;
    static const double critical = std::pow(2 / (k + 1), k / (k - 1));
    double r = std::max(ratio, critical);
    double a = std::pow(r, 1 / k); // r^(2/k) - r^((k+1)/k) = a^2 - a r
    return std::sqrt(2 * k / (k - 1) * (a * a - a * r));
}

// Mass flow into the cylinder through an opening of area between a reservoir and the
// cylinder, kg/s; negative when the cylinder blows back into it.
double flow_in(double area, double p_reservoir, double rho_reservoir, double p, double rho) {
    if (area <= 0 || p == p_reservoir) return 0;
    if (p < p_reservoir)
        return area * std::sqrt(p_reservoir * rho_reservoir) * flow_function(p / p_reservoir);
    return -area * std::sqrt(p * rho) * flow_function(p_reservoir / p);
}

// The state at a segment's end with the steam throttled through its openings: one backward
// Euler step in the cylinder's mass, whose equation falls as the mass rises, so that the
// root is bracketed by the pressures of the two reservoirs and the unchanged mass.
// Writes: c.p, c.m
bool throttled_step(const Segment& s, const SteamConditions& steam, const PortFlow& f,
                    double swept_volume, CylinderSteam& c) {
    if (s.turn <= 0) return true;
    double unit = f.metres_per_unit;
    double width = f.port_length * f.discharge_coefficient;
    double steam_area = std::max(s.steam, 0.0) * unit * width;
    double exhaust_area = std::max(s.exhaust, 0.0) * unit * width;
    double scale = s.turn / (f.crank_speed * f.chest_density * swept_volume);
    auto residual = [&](double m) {
        double p = pressure_of(c, m, s.v1);
        double rho = f.chest_density * m / s.v1;
        double inflow = flow_in(steam_area, steam.chest, f.chest_density, p, rho) +
                        flow_in(exhaust_area, steam.back, f.back_density, p, rho);
        return m - c.m - scale * inflow;
    };
    double unchanged = pressure_of(c, c.m, s.v1);
    double lo = mass_of(c, std::min(steam.back, unchanged), s.v1);
    double hi = mass_of(c, std::max(steam.chest, unchanged), s.v1);
    // NOTE: the unchanged mass and the explicit step from it bracket the root wherever the flow
    // changes little over a step, as it mostly does; the reservoirs' pressures where it does not
    double g_lo, g_hi;
    double g0 = residual(c.m);
    double step = std::clamp(c.m - g0, lo, hi);
    double g1 = residual(step);
    if (g0 <= 0 && g1 >= 0) {
        lo = c.m, g_lo = g0, hi = step, g_hi = g1;
    } else if (g0 >= 0 && g1 <= 0) {
        lo = step, g_lo = g1, hi = c.m, g_hi = g0;
    } else if (g0 < 0) { // both short of the root
        lo = std::max(c.m, step), g_lo = std::max(g0, g1), g_hi = residual(hi);
    } else {
        hi = std::min(c.m, step), g_hi = std::min(g0, g1), g_lo = residual(lo);
    }
    if (!(g_lo <= 0 && g_hi >= 0)) return false;
    // regula falsi, the Illinois way: the end that stays has its residual halved
    int side = 0;
    double m = g_hi - g_lo > 0 ? lo : hi;
    for (int pass = 0; pass < 100 && hi - lo > 1e-13 * hi; ++pass) {
        m = (lo * g_hi - hi * g_lo) / (g_hi - g_lo);
        double g = residual(m);
        if (std::fabs(g) <= 1e-12 * m) break;
        if (g < 0) {
            lo = m, g_lo = g;
            if (side == -1) g_hi /= 2;
            side = -1;
        } else {
            hi = m, g_hi = g;
            if (side == 1) g_lo /= 2;
            side = 1;
        }
    }
    c.m = m;
    c.p = pressure_of(c, c.m, s.v1);
    return std::isfinite(c.p);
}

// Appends a point of the card, the pressure's rise or fall at a port's edge as a point of
// its own.  Writes: trace
void add_point(CardTrace& trace, double v, double p_before, double p) {
    if (!trace.pressure.empty() && p_before != p) {
        trace.stroke_fraction.push_back(v);
        trace.pressure.push_back(p_before);
    }
    trace.stroke_fraction.push_back(v);
    trace.pressure.push_back(p);
}

// One revolution from admission; the points are appended when trace is given.
// Writes: c
bool trace_revolution(const std::vector<Segment>& segments, size_t first, const SteamConditions& st,
                      const PortFlow* flow, const double swept_volume, CylinderSteam& c,
                      CardTrace* trace) {
    size_t n = segments.size();
    double work = 0;
    PortState last_open = BOTH_SHUT; // none yet: the first open port sets the index
    for (size_t k = 0; k < n; ++k) {
        const Segment& s = segments[(first + k) % n];
        PortState state = port_state(s);
        // a shut cylinder's steam follows the index of the port that last let it in or out
        if (state != BOTH_SHUT && state != last_open) {
            set_index(c, state == STEAM_OPEN ? st.expansion_index : st.compression_index, s.v0);
            last_open = state;
        }
        double p_before = c.p;
        if (flow == nullptr && state != BOTH_SHUT) {
            c.p = state == STEAM_OPEN ? st.chest : st.back; // risen or fallen at the port's edge
            c.m = mass_of(c, c.p, s.v0);
        }
        double p_start = c.p;
        if (state == BOTH_SHUT) {
            c.p = pressure_of(c, c.m, s.v1);
        } else if (flow == nullptr) {
            c.m = mass_of(c, c.p, s.v1);
        } else if (!throttled_step(s, st, *flow, swept_volume, c)) {
            return false;
        }
        // a throttled step holds its end's pressure across it, as the backward step takes it
        double mean_p = state != BOTH_SHUT && flow ? c.p : (p_start + c.p) / 2;
        work += mean_p * (s.v1 - s.v0);
        if (trace) {
            add_point(*trace, s.v0, p_before, p_start);
            const Segment& next = segments[(first + k + 1) % n];
            if (state == STEAM_OPEN && next.steam <= 0) trace->cut_off_pressure = c.p;
            if (state == EXHAUST_OPEN && next.exhaust <= 0 && next.steam <= 0)
                trace->compression_pressure = c.p;
        }
    }
    if (trace) {
        trace->mean_effective_pressure = work;
        // back to the card's first point: the ideal card's rise at admission is drawn too
        add_point(*trace, segments[first].v0, c.p, trace->pressure.front());
    }
    return true;
}
} // namespace

double piston_area(const CylinderSize& c, int end) {
    double rod = end == CRANK_END ? c.piston_rod : 0;
    return PI / 4 * (c.bore * c.bore - rod * rod);
}

EndEvents end_events(const double* events, int end) {
    int first = end == HEAD_END ? HEAD_COMPRESSION : CRANK_COMPRESSION;
    return {events[first + 1] / 100, events[first + 2] / 100, events[first + 3] / 100,
            events[first] / 100};
}

double ideal_mean_effective_pressure(const EndEvents& e, double clearance,
                                     const SteamConditions& s) {
    double va = e.admission + clearance, vc = e.cut_off + clearance;
    double vr = e.release + clearance, vk = e.compression + clearance;
    double work = s.chest * (vc - va) + polytropic_work(s.chest, vc, vr, s.expansion_index) +
                  s.back * (vk - vr) + polytropic_work(s.back, vk, va, s.compression_index);
    return std::isfinite(work) ? work : NOT_A_NUMBER;
}

double admitted_steam_fraction(const EndEvents& e, double clearance, const SteamConditions& s,
                               double cut_off_pressure, double compression_pressure) {
    double at_cut_off =
        (e.cut_off + clearance) * std::pow(cut_off_pressure / s.chest, 1 / s.expansion_index);
    double cushion = (e.compression + clearance) *
                     std::pow(compression_pressure / s.chest, 1 / s.compression_index);
    return at_cut_off - cushion;
}

bool trace_card(const CardTables& tables, int end, double clearance, const SteamConditions& steam,
                const PortFlow* flow, CardTrace& trace) {
    trace = CardTrace{};
    trace.cut_off_pressure = trace.compression_pressure = NOT_A_NUMBER;
    std::vector<Segment> segments = cut_segments(tables, end, clearance);
    size_t first = admission_segment(segments);
    if (first == segments.size()) return false;
    double swept = 0;
    if (flow) swept = flow->piston_area[end] * tables.stroke * flow->metres_per_unit;
    // one ideal revolution from a cushion at back pressure (with the exhaust steam's density
    // over the chest's), then throttled ones until the card closes on itself
    double cushion = flow ? flow->back_density / flow->chest_density : 1;
    CylinderSteam c{steam.back, segments[first].v0 * cushion, steam.compression_index,
                    steam.back / std::pow(cushion, steam.compression_index)};
    if (!trace_revolution(segments, first, steam, nullptr, swept, c, nullptr)) return false;
    if (!flow) return trace_revolution(segments, first, steam, nullptr, swept, c, &trace);
    // throttled revolutions, each traced, until one closes on itself: that one is the card
    for (int pass = 0; pass <= MOST_REVOLUTIONS; ++pass) {
        double before = c.p;
        trace = CardTrace{};
        trace.cut_off_pressure = trace.compression_pressure = NOT_A_NUMBER;
        if (!trace_revolution(segments, first, steam, flow, swept, c, &trace)) return false;
        if (std::fabs(c.p - before) < 1e-6 * steam.chest) break;
    }
    return true;
}

double work_imbalance_pct(double head_work, double crank_work) {
    return (head_work - crank_work) / ((head_work + crank_work) / 2) * 100;
}

double ideal_work_imbalance(const double* events, const IdealCards& cards) {
    double work[2]; // per unit of stroke
    for (int end : {HEAD_END, CRANK_END})
        work[end] = ideal_mean_effective_pressure(end_events(events, end),
                                                  cards.cylinder.clearance[end], cards.steam) *
                    piston_area(cards.cylinder, end);
    return work_imbalance_pct(work[HEAD_END], work[CRANK_END]);
}

EngineWork engine_work(const EndWork ends[2], const CylinderSize& cylinder,
                       double revolutions_per_second, double wheel_diameter) {
    EngineWork w{};
    double head = ends[HEAD_END].work, crank = ends[CRANK_END].work;
    w.imbalance_pct = work_imbalance_pct(head, crank);
    w.work_per_turn = cylinder.count * (head + crank);
    w.power = w.work_per_turn * revolutions_per_second;
    w.tractive_effort = w.work_per_turn / (PI * wheel_diameter);
    return w;
}

std::string steam_figure_error(const SteamFigureInput& in) {
    char text[160];
    auto refused = [&](const char* name, double value, const char* must) {
        std::snprintf(text, sizeof text, "%s %g: %s", name, value, must);
        return std::string(text);
    };
    if (!(in.chest_pressure > 0))
        return refused("chest_pressure", in.chest_pressure, "must be above 0 (gauge)");
    if (!(in.back_pressure >= 0))
        return refused("back_pressure", in.back_pressure, "must not be negative (gauge)");
    if (!(in.back_pressure < in.chest_pressure))
        return refused("back_pressure", in.back_pressure, "must be below the chest pressure");
    if (!(in.atmosphere > 0))
        return refused("atmosphere", in.atmosphere, "must be above 0 (absolute)");
    if (!(in.expansion_index > 0))
        return refused("expansion_index", in.expansion_index, "must be above 0");
    if (!(in.compression_index > 0))
        return refused("compression_index", in.compression_index, "must be above 0");
    if (!(in.clearance_head_pct >= 0 && in.clearance_head_pct < 100))
        return refused("clearance_head_pct", in.clearance_head_pct,
                       "must be at least 0 and below 100");
    if (!(in.clearance_crank_pct >= 0 && in.clearance_crank_pct < 100))
        return refused("clearance_crank_pct", in.clearance_crank_pct,
                       "must be at least 0 and below 100");
    if (!(in.bore > 0)) return refused("bore", in.bore, "must be above 0");
    if (!(in.piston_rod_diameter >= 0 && in.piston_rod_diameter < in.bore))
        return refused("piston_rod_diameter", in.piston_rod_diameter,
                       "must be at least 0 and below the bore");
    return "";
}
