// core/steam_tables.h: the density of saturated steam, from the industrial formulation of
// 1997 for water and steam (its saturation line and its region-2 vapour equation).
#pragma once

// The saturation temperature at an absolute pressure, K (611.213 Pa to 22.064 MPa; NaN outside).
double saturation_temperature(double pressure_pa);

// The specific volume of vapour at a temperature and absolute pressure, m^3/kg, by the
// region-2 equation (273.15 K to 1073.15 K, up to 100 MPa on the vapour side of saturation).
double vapour_specific_volume(double temperature_k, double pressure_pa);

// The density of dry saturated steam at an absolute pressure, kg/m^3; NaN outside
// 611.213 Pa to 16.529 MPa, where region 2 meets the saturation line.
double saturated_steam_density(double pressure_pa);
