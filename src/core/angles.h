// core/angles.h: the constants of the angle conversions and the two forms of degrees to radians.
// Each conversion goes through the helper of its form, never a literal copy.
#pragma once

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double DEG_TO_RAD = 0.017453292519943295; // pi / 180

// NOTE: the two forms must stay apart. x * DEG_TO_RAD and x * PI / 180.0 differ in the last
// bit for many angles (12 degrees is one, and 490 of the 1,801 tenth-degree settings from -90
// to 90), and every digit of the result files follows: the lifting-arm angle is converted by
// the factor, the link backset by pi over 180.
inline double radians_by_factor(double degrees) {
    return degrees * DEG_TO_RAD;
}
inline double radians_by_pi(double degrees) {
    return degrees * PI / 180.0;
}

// Radians back to degrees, as the tables and the result files show them.
inline double degrees_by_pi(double radians) {
    return radians * 180.0 / PI;
}
