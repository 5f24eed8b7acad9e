// design/root_search.cpp: a bracketed root of a function of one variable.
// Regula falsi with the Illinois modification: superlinear, and never leaves its bracket.
#include "design/root_search.h"

#include <cmath>

namespace {
constexpr int MAX_REFINEMENTS = 100;

struct Point {
    double x;
    double f;
};

// The root between a and b, whose values have opposite signs.
double close_in(const std::function<double(double)>& f, Point a, Point b, double tolerance,
                int& evaluations) {
    int kept = 0; // which end was kept last: -1 a, +1 b
    for (int k = 0; k < MAX_REFINEMENTS && std::fabs(b.x - a.x) > tolerance; ++k) {
        double x = (a.x * b.f - b.x * a.f) / (b.f - a.f);
        if (!(x > std::fmin(a.x, b.x) && x < std::fmax(a.x, b.x))) x = (a.x + b.x) / 2;
        Point c{x, f(x)};
        ++evaluations;
        if (c.f == 0 || std::isnan(c.f)) return x;
        if ((c.f < 0) == (a.f < 0)) {
            a = c;
            if (kept == 1) b.f /= 2; // b kept twice: halve it so that it moves next
            kept = 1;
        } else {
            b = c;
            if (kept == -1) a.f /= 2;
            kept = -1;
        }
    }
    return std::fabs(a.f) < std::fabs(b.f) ? a.x : b.x;
}
} // namespace

RootResult find_root(const RootProblem& problem, const std::function<double(double)>& f) {
    RootResult result{false, problem.start, problem.start, problem.start, 1};
    Point start{problem.start, f(problem.start)};
    if (start.f == 0) {
        result.found = true;
        return result;
    }
    if (std::isnan(start.f)) return result;
    Point last[2] = {start, start}; // the scan's last point going up, going down
    bool open[2] = {true, true};
    for (int k = 1; k <= problem.steps && (open[0] || open[1]); ++k) {
        for (int side = 0; side < 2; ++side) {
            if (!open[side]) continue;
            double x = problem.start + (side == 0 ? k : -k) * problem.step;
            if (problem.positive && !(x > 0)) {
                open[side] = false;
                continue;
            }
            Point p{x, f(x)};
            ++result.evaluations;
            if (std::isnan(p.f)) {
                open[side] = false;
                continue;
            }
            (side == 0 ? result.high : result.low) = x;
            if ((p.f < 0) != (last[side].f < 0) || p.f == 0) {
                result.found = true;
                result.x = p.f == 0
                               ? x
                               : close_in(f, last[side], p, problem.tolerance, result.evaluations);
                return result;
            }
            last[side] = p;
        }
    }
    return result;
}
