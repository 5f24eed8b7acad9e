// tests/core/pairs_test.cpp: every operation on a pair gives, lane by lane, the bits and the
// truth of the same operation on one double, at the values the solver's own tests seldom reach:
// ties, signed zeros, infinities and not-a-numbers.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "core/pairs.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
// Chosen so that pairs of them reach the edges: 1e300 * 1e300 overflows to infinity, 1e-310 is
// already subnormal, 0.1 makes most results round, and INF - INF or 0.0 / 0.0 gives a
// not-a-number.
const double VALUES[] = {0.0, -0.0, 1.0, -1.0, 0.1, 3.0, 1e300, 1e-310, INF, -INF, NOT_A_NUMBER};

// Compares representations because == can't: it calls 0.0 and -0.0 equal, and a not-a-number
// unequal even to itself.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Lane 0 and lane 1 of p.
void lanes_of(Pair p, double& first, double& second) {
    alignas(16) double out[2];
    store_pair(out, 0, p);
    first = out[0];
    second = out[1];
}
} // namespace

TEST(Pairs, ArithmeticGivesTheBitsOfOneDouble) {
    const struct {
        const char* name;
        // Lambdas that capture nothing convert to plain function pointers, so each row can hold
        // the wide and the plain form of one operation side by side. One-operand operations take a
        // second argument and ignore it, to fit the same signature.
        Pair (*wide)(Pair, Pair);
        double (*plain)(double, double);
    } OPERATIONS[] = {
        {"+", [](Pair a, Pair b) { return a + b; }, [](double a, double b) { return a + b; }},
        {"-", [](Pair a, Pair b) { return a - b; }, [](double a, double b) { return a - b; }},
        {"*", [](Pair a, Pair b) { return a * b; }, [](double a, double b) { return a * b; }},
        {"/", [](Pair a, Pair b) { return a / b; }, [](double a, double b) { return a / b; }},
        {"square root", [](Pair a, Pair) { return square_root(a); },
         [](double a, double) { return std::sqrt(a); }},
        {"magnitude", [](Pair a, Pair) { return magnitude(a); },
         [](double a, double) { return std::fabs(a); }},
    };
    for (const auto& op : OPERATIONS)
        for (double a : VALUES)
            for (double b : VALUES) {
                double first, second;
                // The lanes get different first operands, so a result in the wrong lane shows: for
                // a = 1, b = 3 the sum must be 4 in lane 0 and 2 in lane 1.
                lanes_of(op.wide(pair_of(a, -a), pair_of(b, b)), first, second);
                // Which bits a not-a-number carries is not compared, only that it is one. One such
                // lane puts both on this weaker check: with a = b = INF, a - b is not a number
                // while -a - b is -INF, and the second lane then only has to be a number.
                if (std::isnan(op.plain(a, b)) || std::isnan(op.plain(-a, b))) {
                    EXPECT_EQ(std::isnan(first), std::isnan(op.plain(a, b))) << a << op.name << b;
                    EXPECT_EQ(std::isnan(second), std::isnan(op.plain(-a, b))) << a << op.name << b;
                } else {
                    EXPECT_TRUE(same_bits(first, op.plain(a, b))) << a << op.name << b;
                    EXPECT_TRUE(same_bits(second, op.plain(-a, b))) << -a << op.name << b;
                }
            }
}

TEST(Pairs, TestsAreTheComparisonsOfOneDouble) {
    const struct {
        const char* name;
        PairTest (*wide)(Pair, Pair);
        bool (*plain)(double, double);
    } TESTS[] = {
        {">", [](Pair a, Pair b) { return a > b; }, [](double a, double b) { return a > b; }},
        {"<", [](Pair a, Pair b) { return a < b; }, [](double a, double b) { return a < b; }},
        {">=", [](Pair a, Pair b) { return a >= b; }, [](double a, double b) { return a >= b; }},
        {"==", [](Pair a, Pair b) { return a == b; }, [](double a, double b) { return a == b; }},
        {"> and <", [](Pair a, Pair b) { return (a > b) & (b < a); },
         [](double a, double b) { return a > b && b < a; }},
        {"not a number", [](Pair a, Pair) { return not_a_number(a); },
         [](double a, double) { return std::isnan(a); }},
    };
    for (const auto& t : TESTS)
        for (double a : VALUES)
            for (double b : VALUES) {
                // Lane 1 compares the same two values the other way round, so an ordering test on
                // unequal numbers is true in just one lane. The 4 is the bit where lane 0 lands;
                // lane 1 takes the next one up.
                uint32_t bits = lane_bits(t.wide(pair_of(a, b), pair_of(b, a)), 4);
                // For a = 1, b = 3 the test < holds in lane 0 only and gives 16; for a tie, >=
                // holds in both and gives 48.
                uint32_t expected = (t.plain(a, b) ? 1u << 4 : 0u) | (t.plain(b, a) ? 1u << 5 : 0u);
                EXPECT_EQ(bits, expected) << a << " " << t.name << " " << b;
                EXPECT_EQ(either(t.wide(pair_of(a, b), pair_of(b, a))), expected != 0);
            }
}

TEST(Pairs, BothAndTheArraysLanes) {
    alignas(16) double lanes[4] = {1.5, -2.5, 3.5, -4.5};
    double first, second;
    // The index counts doubles, not pairs: 2 means elements 2 and 3 of the array.
    lanes_of(pair_at(lanes, 2), first, second);
    EXPECT_EQ(first, 3.5);
    EXPECT_EQ(second, -4.5);
    lanes_of(both(-0.0), first, second);
    // EXPECT_EQ would let a lost sign through, as 0.0 == -0.0.
    EXPECT_TRUE(same_bits(first, -0.0) && same_bits(second, -0.0));
    store_pair(lanes, 2, pair_of(7, 8));
    EXPECT_EQ(lanes[0], 1.5);
    EXPECT_EQ(lanes[2], 7);
    EXPECT_EQ(lanes[3], 8);
}
