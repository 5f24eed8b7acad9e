// Tests of saturated steam's density: the formulation's own check values, and an independent
// implementation of it where the machine has one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/steam_tables.h"

TEST(SteamTables, FormulationsPublishedCheckValues) {
    struct Case {
        double pressure_pa;
        double temperature_k;
    };
    // the saturation line's check values
    for (Case c : {Case{0.1e6, 372.755919}, Case{1e6, 453.035632}, Case{10e6, 584.149488}})
        EXPECT_NEAR(saturation_temperature(c.pressure_pa), c.temperature_k, 1e-6) << c.pressure_pa;
    // region 2's check values of the specific volume
    struct Volume {
        double temperature_k;
        double pressure_pa;
        double volume;
    };
    for (Volume v : {Volume{300, 0.0035e6, 0.394913866e2}, Volume{700, 0.0035e6, 0.923015898e2},
                     Volume{700, 30e6, 0.542946619e-2}})
        EXPECT_NEAR(vapour_specific_volume(v.temperature_k, v.pressure_pa) / v.volume, 1, 1e-9)
            << v.temperature_k << " K " << v.pressure_pa << " Pa";
}

TEST(SteamTables, OutsideTheVapourRegionIsNotANumber) {
    for (double p : {600.0, 16.6e6, -1.0, std::nan("")})
        EXPECT_TRUE(std::isnan(saturated_steam_density(p))) << p;
    EXPECT_TRUE(std::isnan(saturation_temperature(23e6)));
}

// The density over the pressures of a locomotive's steam, against the python iapws package;
// skipped where the machine lacks python3 or the package.
TEST(SteamTables, SaturatedDensityAgreesWithAnIndependentImplementation) {
    const char* command = "for p in /usr/bin/python3 python3; do $p -c '"
                          "from iapws import IAPWS97\n"
                          "for p in (0.02, 0.101325, 0.3, 0.7, 1.0, 1.4, 1.8, 2.2, 3.0, 6.0):\n"
                          "    s = IAPWS97(P=p, x=1)\n"
                          "    print(p, s.rho)' 2>/dev/null && break; done";
    FILE* pipe = popen(command, "r");
    ASSERT_NE(pipe, nullptr);
    int compared = 0;
    double mpa, rho;
    while (std::fscanf(pipe, "%lf %lf", &mpa, &rho) == 2) {
        EXPECT_NEAR(saturated_steam_density(mpa * 1e6) / rho, 1, 1e-8) << mpa << " MPa";
        ++compared;
    }
    pclose(pipe);
    if (compared == 0) GTEST_SKIP() << "python3 with the iapws package is not on this machine";
    EXPECT_EQ(compared, 10);
}
