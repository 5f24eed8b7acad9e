// design/root_search.h: a root of a function of one variable, bracketed by a scan outwards
// from a start and closed in by regula falsi with the Illinois modification.
#pragma once

#include <functional>

struct RootProblem {
    double start;     // where the scan starts
    double step;      // the scan's step, > 0
    int steps;        // the scan goes at most this many steps either way
    bool positive;    // the variable stays above zero
    double tolerance; // the root is found when the bracket is narrower than this
};

struct RootResult {
    bool found;
    double x;   // the root
    double low; // how far the scan went either way (where nothing was found)
    double high;
    int evaluations;
};

// A root of f: the scan takes the nearest sign change, trying the two sides in turn; a side
// ends where f is not a number. f(start) is never asked for when the start is a root.
RootResult find_root(const RootProblem& problem, const std::function<double(double)>& f);
