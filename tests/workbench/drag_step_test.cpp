// Tests of the step a drag moves a dimension by.
#include <gtest/gtest.h>

#include "workbench/drag_step.h"

// 60 pixels move a value by about 1.2 % whatever its size, a tenth of that with Shift, and a
// zero by a tenth of its last shown figure a pixel.
TEST(DragStep, SixtyPixelsSuitTheValuesSize) {
    struct Case {
        double value;
        int decimals;
        bool fine;
        double sixty_pixels; // the change of 60 pixels, worked by hand
    };
    const Case cases[] = {
        {5.5, 3, false, 0.066},      // the return crank: 5.5 in to 5.566, not 6.2
        {5.5, 3, true, 0.0066},      //   finely
        {54.421, 3, false, 0.653},   // a long rod by the same share
        {-20, 2, false, 0.24},       // a negative value by its size
        {0.0625, 4, false, 0.00075}, // a small lap by the same share
        {0.004, 3, false, 0.006},    // a tiny value: a tenth of the last figure, not a share
        {0, 3, false, 0.006},        // a zero still moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(60 * drag_step(c.value, c.decimals, c.fine), c.sixty_pixels,
                    1e-3 * c.sixty_pixels);
    }
}
