// Tests of the animate command: its frames are the animation screens that render draws, pixel
// for pixel but for the diagram's scale, as many as asked, enlarged by whole pixels, each
// holding only what changed; and what it refuses.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <filesystem>

#include "support/example_engines.h"
#include "support/picture_compare.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;

// Every frame of a GIF as it is shown (each drawn over the one before), in R, G, B bytes.
struct GifFrames {
    int width = 0, height = 0;
    // Each frame holds width * height * 3 bytes, row by row from the top, even where the file
    // stored only a smaller rectangle for it.
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> delays_cs;
};

bool read_gif(const std::string& path, GifFrames& out) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) return false;
    if (DGifSlurp(gif) != GIF_OK || !gif->SColorMap) {
        DGifCloseFile(gif, &code);
        return false;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    std::vector<uint8_t> canvas(static_cast<size_t>(3 * out.width * out.height), 0);
    const GifColorType* colours = gif->SColorMap->Colors;
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock control;
        DGifSavedExtensionToGCB(gif, k, &control);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor) continue; // the frame before shows
                const GifColorType& c = colours[index];
                auto at = static_cast<size_t>(3 * ((d.Top + y) * out.width + d.Left + x));
                uint8_t* p = &canvas[at];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        out.frames.push_back(canvas);
        out.delays_cs.push_back(control.DelayTime);
    }
    DGifCloseFile(gif, &code);
    return true;
}

std::vector<uint8_t> rendered(const std::string& dir, const std::string& engine_and_angle,
                              int position) {
    ProgramRun run =
        run_valvegear(dir, "render " + engine_and_angle + " --screen animation --position " +
                               std::to_string(position) + " -o r.png");
    EXPECT_EQ(run.status, 0) << run.err;
    RgbPicture picture;
    read_picture(dir + "/r.png", picture);
    return picture.rgb;
}
// Whether a frame is the screen pixel for pixel but for the scale of the motion diagram, which
// the GIF writes above the diagram's top edge (19 rows from the top of the screen) and right of
// its left edge; and that the scale is there.
bool same_but_the_scale(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& screen) {
    if (frame.size() != screen.size() || frame.size() != 3u * 640 * 480) return false;
    int in_scale = 0;
    for (size_t k = 0; k < frame.size(); ++k) {
        if (frame[k] == screen[k]) continue;
        const size_t pixel = k / 3, x = pixel % 640, y = pixel / 640;
        if (y >= 19 || x < 364) return false;
        ++in_scale;
    }
    return in_scale > 100;
}
} // namespace

TEST(AnimateCommand, FramesAreTheAnimationScreensPixelForPixel) {
    std::string dir = examples_dir();
    ProgramRun run = run_valvegear(dir, "animate Atla --angle 20 -o a.gif");
    ASSERT_EQ(run.status, 0) << run.err;
    GifFrames gif;
    ASSERT_TRUE(read_gif(dir + "/a.gif", gif));
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    ASSERT_EQ(gif.frames.size(), 179u); // one revolution: positions 1 to 179
    EXPECT_EQ(gif.delays_cs.front(), 4);
    // and it loops for ever: the NETSCAPE2.0 block's count of repeats is 0
    const std::string loop_block("NETSCAPE2.0\x03\x01\x00\x00\x00", 16);
    EXPECT_NE(read_file_bytes(dir + "/a.gif").find(loop_block), std::string::npos);
    for (int position : {1, 2, 90, 179}) { // 179 is the screen after the wrap, its trace empty
        SCOPED_TRACE(position);
        EXPECT_TRUE(same_but_the_scale(gif.frames[static_cast<size_t>(position - 1)],
                                       rendered(dir, "Atla --angle 20", position)));
    }
    // each frame holds only the pixels that changed, the rest see-through: the revolution
    // took 749518 bytes when each frame held the whole rectangle that changed
    EXPECT_LT(fs::file_size(dir + "/a.gif"), 749518u / 2);
}

TEST(AnimateCommand, FramesRunOnPastARevolutionAndGrowByWholePixels) {
    std::string dir = examples_dir();
    ProgramRun more = run_valvegear(dir, "animate Mogu --angle -12.5 --frames 181 -o m.gif");
    ProgramRun big = run_valvegear(dir, "animate Mogu --angle -12.5 --frames 3 --scale 2 -o b.gif");
    ASSERT_EQ(more.status, 0) << more.err;
    ASSERT_EQ(big.status, 0) << big.err;
    GifFrames m, b;
    ASSERT_TRUE(read_gif(dir + "/m.gif", m));
    ASSERT_TRUE(read_gif(dir + "/b.gif", b));
    ASSERT_EQ(m.frames.size(), 181u);
    // after position 179 the animation starts again at position 1; this figure, erased, touched
    // nothing else, so the second revolution starts as the first did
    EXPECT_TRUE(m.frames[179] == m.frames[0]);
    EXPECT_TRUE(m.frames[180] == m.frames[1]);
    EXPECT_TRUE(same_but_the_scale(m.frames[2], rendered(dir, "Mogu --angle -12.5", 3)));
    ASSERT_EQ(b.frames.size(), 3u);
    ASSERT_EQ(b.width, 1280);
    ASSERT_EQ(b.height, 960);
    long differing = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            for (int c = 0; c < 3; ++c)
                differing += b.frames[2][static_cast<size_t>(3 * (y * 1280 + x) + c)] !=
                             m.frames[2][static_cast<size_t>(3 * (y / 2 * 640 + x / 2) + c)];
    EXPECT_EQ(differing, 0);
}

TEST(AnimateCommand, BadInputIsRefusedAndNothingIsWritten) {
    std::string dir = examples_dir();
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The limits are tried just outside both ends: 0 and 1801 frames, scales 0 and 5. A message
    // need only be part of standard error, so an entry may hold just the words that matter.
    const Case cases[] = {
        {"animate Atla --angle 5 -o a.png", "the animation file 'a.png' must end in .gif"},
        {"animate Atla --angle 5 --frames 0 -o a.gif",
         "--frames takes a whole number from 1 to 1800, not '0'"},
        {"animate Atla --angle 5 --frames 1801 -o a.gif",
         "--frames takes a whole number from 1 to 1800"},
        {"animate Atla --angle 5 --frames 2.5 -o a.gif",
         "--frames takes a whole number from 1 to 1800, not '2.5'"},
        {"animate Atla --angle 5 --scale 0 -o a.gif",
         "--scale takes a whole number from 1 to 4, not '0'"},
        {"animate Atla --angle 5 --scale 5 -o a.gif", "--scale takes a whole number from 1 to 4"},
        {"animate Atla --angle 95 -o a.gif", "--angle"},
        {"animate Atla --angle five -o a.gif", "not an angle"},
        {"animate Zulu --angle 5 -o a.gif", "no engine"},
        {"animate Atla --angle 5 --frames 2 -o no/such/a.gif",
         "cannot write the animation no/such/a.gif: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // All cases share one directory, so a file left behind by one case would fail the later
        // ones too. The .png name is checked for the case that asks for it.
        EXPECT_FALSE(fs::exists(dir + "/a.gif"));
        EXPECT_FALSE(fs::exists(dir + "/a.png"));
    }
}

// Without --frames the animation is one revolution as the screen shows it: 179 frames.
TEST(AnimateCommand, TheFrameCountIsOneRevolutionOf179ByDefault) {
    std::string dir = examples_dir();
    ASSERT_EQ(run_valvegear(dir, "animate Mogu --angle 10 -o default.gif").status, 0);
    GifFrames gif;
    ASSERT_TRUE(read_gif(dir + "/default.gif", gif));
    EXPECT_EQ(gif.frames.size(), 179u);
}
