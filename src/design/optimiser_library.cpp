// design/optimiser_library.cpp: the optimiser's library (NLopt), loaded when a tune first calls
// it instead of with every start of the program, which then maps one library fewer.
#include <dlfcn.h>
#include <nlopt.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The loaded library; a library that cannot be loaded ends the program with the reason (only a
// tune needs it).
void* optimiser_library() {
    static void* const library = [] {
        void* handle = dlopen(VALVEGEAR_NLOPT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "valvegear: cannot load the optimiser library: %s\n", dlerror());
            std::exit(1);
        }
        return handle;
    }();
    return library;
}

// The library's own function of that name.
void* library_function(const char* name) {
    void* function = dlsym(optimiser_library(), name);
    if (function == nullptr) {
        std::fprintf(stderr, "valvegear: the optimiser library has no %s\n", name);
        std::exit(1);
    }
    return function;
}
} // namespace

// Each function of the library that the tune calls, declared as the library's header declares
// it, passes its call on to the library's own.
#define FORWARD(result, name, parameters, arguments)                                               \
    result name parameters {                                                                       \
        static auto* const loaded = reinterpret_cast<decltype(&name)>(library_function(#name));    \
        return loaded arguments;                                                                   \
    }

extern "C" {
FORWARD(nlopt_opt, nlopt_create, (nlopt_algorithm algorithm, unsigned n), (algorithm, n))
FORWARD(void, nlopt_destroy, (nlopt_opt opt), (opt))
FORWARD(nlopt_result, nlopt_optimize, (nlopt_opt opt, double* x, double* opt_f), (opt, x, opt_f))
FORWARD(nlopt_result, nlopt_set_min_objective, (nlopt_opt opt, nlopt_func f, void* f_data),
        (opt, f, f_data))
FORWARD(nlopt_result, nlopt_set_lower_bounds, (nlopt_opt opt, const double* lb), (opt, lb))
FORWARD(nlopt_result, nlopt_set_upper_bounds, (nlopt_opt opt, const double* ub), (opt, ub))
FORWARD(nlopt_result, nlopt_add_inequality_mconstraint,
        (nlopt_opt opt, unsigned m, nlopt_mfunc fc, void* fc_data, const double* tol),
        (opt, m, fc, fc_data, tol))
FORWARD(nlopt_result, nlopt_set_stopval, (nlopt_opt opt, double stopval), (opt, stopval))
FORWARD(nlopt_result, nlopt_set_xtol_abs1, (nlopt_opt opt, double tol), (opt, tol))
FORWARD(nlopt_result, nlopt_set_maxeval, (nlopt_opt opt, int maxeval), (opt, maxeval))
FORWARD(nlopt_result, nlopt_set_initial_step1, (nlopt_opt opt, double dx), (opt, dx))
FORWARD(nlopt_result, nlopt_force_stop, (nlopt_opt opt), (opt))
}
