// core/steam_tables.cpp: saturated steam's density from the 1997 industrial formulation.
// Its saturation-temperature equation and its region-2 Gibbs free energy, with the published
// coefficients as they stand in the formulation's tables.
#include "core/steam_tables.h"

#include <cmath>
#include <limits>

namespace {
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double GAS_CONSTANT = 461.526;    // J/(kg K), the formulation's specific gas constant
constexpr double TRIPLE_PRESSURE = 611.213; // Pa, the saturation line's lower end
constexpr double CRITICAL_PRESSURE = 22.064e6;
constexpr double REGION_2_SATURATION_PRESSURE = 16.529e6; // Pa, at 623.15 K

// The saturation line's ten coefficients n1..n10 (index 0 unused).
constexpr double SATURATION_N[11] = {0,
                                     0.11670521452767e4,
                                     -0.72421316703206e6,
                                     -0.17073846940092e2,
                                     0.12020824702470e5,
                                     -0.32325550322333e7,
                                     0.14915108613530e2,
                                     -0.48232657361591e4,
                                     0.40511340542057e6,
                                     -0.23855557567849,
                                     0.65017534844798e3};

// Region 2's residual part: gamma_r = sum n_i pi^I_i (tau - 0.5)^J_i.
struct ResidualTerm {
    int i;
    int j;
    double n;
};
constexpr ResidualTerm REGION_2_RESIDUAL[43] = {
    {1, 0, -0.17731742473213e-2},   {1, 1, -0.17834862292358e-1},
    {1, 2, -0.45996013696365e-1},   {1, 3, -0.57581259083432e-1},
    {1, 6, -0.50325278727930e-1},   {2, 1, -0.33032641670203e-4},
    {2, 2, -0.18948987516315e-3},   {2, 4, -0.39392777243355e-2},
    {2, 7, -0.43797295650573e-1},   {2, 36, -0.26674547914087e-4},
    {3, 0, 0.20481737692309e-7},    {3, 1, 0.43870667284435e-6},
    {3, 3, -0.32277677238570e-4},   {3, 6, -0.15033924542148e-2},
    {3, 35, -0.40668253562649e-1},  {4, 1, -0.78847309559367e-9},
    {4, 2, 0.12790717852285e-7},    {4, 3, 0.48225372718507e-6},
    {5, 7, 0.22922076337661e-5},    {6, 3, -0.16714766451061e-10},
    {6, 16, -0.21171472321355e-2},  {6, 35, -0.23895741934104e2},
    {7, 0, -0.59059564324270e-17},  {7, 11, -0.12621808899101e-5},
    {7, 25, -0.38946842435739e-1},  {8, 8, 0.11256211360459e-10},
    {8, 36, -0.82311340897998e1},   {9, 13, 0.19809712802088e-7},
    {10, 4, 0.10406965210174e-18},  {10, 10, -0.10234747095929e-12},
    {10, 14, -0.10018179379511e-8}, {16, 29, -0.80882908646985e-10},
    {16, 50, 0.10693031879409},     {18, 57, -0.33662250574171},
    {20, 20, 0.89185845355421e-24}, {20, 35, 0.30629316876232e-12},
    {20, 48, -0.42002467698208e-5}, {21, 21, -0.59056029685639e-25},
    {22, 53, 0.37826947613457e-5},  {23, 39, -0.12768608934681e-14},
    {24, 26, 0.73087610595061e-28}, {24, 40, 0.55414715350778e-16},
    {24, 58, -0.94369707241210e-6},
};
} // namespace

double saturation_temperature(double pressure_pa) {
    if (!(pressure_pa >= TRIPLE_PRESSURE && pressure_pa <= CRITICAL_PRESSURE)) return NOT_A_NUMBER;
    const double* n = SATURATION_N;
    // beta = (p / 1 MPa)^(1/4); the quadratic in theta solved as the formulation writes it
    double beta = std::sqrt(std::sqrt(pressure_pa / 1e6));
    double e = beta * beta + n[3] * beta + n[6];
    double f = n[1] * beta * beta + n[4] * beta + n[7];
    double g = n[2] * beta * beta + n[5] * beta + n[8];
    double d = 2 * g / (-f - std::sqrt(f * f - 4 * e * g));
    return (n[10] + d - std::sqrt((n[10] + d) * (n[10] + d) - 4 * (n[9] + n[10] * d))) / 2;
}

double vapour_specific_volume(double temperature_k, double pressure_pa) {
    double pi = pressure_pa / 1e6;      // reduced by 1 MPa
    double tau = 540.0 / temperature_k; // reduced by 540 K
    // v = R T pi (gamma0_pi + gammar_pi) / p, where the ideal part's gamma0_pi is 1 / pi
    double residual_pi = 0;
    for (const ResidualTerm& t : REGION_2_RESIDUAL)
        residual_pi += t.n * t.i * std::pow(pi, t.i - 1) * std::pow(tau - 0.5, t.j);
    return GAS_CONSTANT * temperature_k * (1 + pi * residual_pi) / pressure_pa;
}

double saturated_steam_density(double pressure_pa) {
    if (!(pressure_pa >= TRIPLE_PRESSURE && pressure_pa <= REGION_2_SATURATION_PRESSURE))
        return NOT_A_NUMBER;
    return 1 / vapour_specific_volume(saturation_temperature(pressure_pa), pressure_pa);
}
