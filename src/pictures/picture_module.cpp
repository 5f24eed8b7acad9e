// pictures/picture_module.cpp: the picture module's one entry and its table over the drawings
// of pictures/. Built into valvegear-pictures.so only, never into the program.
#include "pictures/picture_module.h"

#include <exception>
#include <memory>

#include "pictures/gif_file.h"

namespace {

// NOTE: the program has a C++ runtime of its own (linked in statically), so an exception (out of
// memory, say) is turned into a message here instead of being left to cross the seam.
template <typename Draw> bool guarded(std::string& error, Draw draw) {
    // The result of draw passes through unchanged, with whatever message it set itself; an
    // exception becomes false with a message. The second handler takes what is not derived from
    // std::exception.
    try {
        return draw();
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "the picture module failed";
    }
    return false;
}

bool chart_bytes(PictureKind kind, const Chart& chart, const std::string& title,
                 const std::string& description, std::vector<unsigned char>& bytes,
                 std::string& error) {
    return guarded(
        error, [&] { return chart_picture_bytes(kind, chart, title, description, bytes, error); });
}

bool diagram_bytes(PictureKind kind, DiagramKind diagram, const std::vector<DiagramNotch>& notches,
                   const DiagramUnits& units, std::vector<unsigned char>& bytes,
                   std::string& error) {
    return guarded(
        error, [&] { return diagram_picture_bytes(kind, diagram, notches, units, bytes, error); });
}

bool drawing_bytes(const RunTables& run, const DrawingRequest& request,
                   std::vector<unsigned char>& bytes, std::string& error) {
    return guarded(error, [&] { return drawing_file_bytes(run, request, bytes, error); });
}

GifAnimation* begin(int width, int height, int scale, const uint32_t (&palette)[16],
                    std::string& error) {
    // Owned here until begin_gif has succeeded: on a failure or an exception the destructor closes
    // whatever giflib had opened. Only a success releases it to the caller, who must then pass it
    // to end; null means failure with a message.
    std::unique_ptr<GifAnimation> gif;
    bool begun = guarded(error, [&] {
        gif = std::make_unique<GifAnimation>();
        return begin_gif(*gif, width, height, scale, palette, error);
    });
    return begun ? gif.release() : nullptr;
}

bool add_frame(GifAnimation* gif, const uint8_t* pixels, int delay_cs, std::string& error) {
    return guarded(error, [&] { return add_gif_frame(*gif, pixels, delay_cs, error); });
}

bool finish(GifAnimation* gif, std::vector<unsigned char>& bytes, std::string& error) {
    // Finishing closes the giflib handle but leaves the GifAnimation itself allocated, so end is
    // still due afterwards, whether this succeeded or not.
    return guarded(error, [&] { return finish_gif(*gif, bytes, error); });
}

void end(GifAnimation* gif) {
    // Also right for an animation given up halfway, whose destructor closes the open handle. After
    // finish the handle is null and is not closed a second time; a null gif does nothing.
    delete gif;
}

bool indicator_bytes(PictureKind kind, const IndicatorDiagram& diagram,
                     std::vector<unsigned char>& bytes, std::string& error) {
    return guarded(error, [&] { return indicator_picture_bytes(kind, diagram, bytes, error); });
}

bool report_bytes(const ReportDocument& document, std::vector<unsigned char>& bytes,
                  std::string& error) {
    return guarded(error, [&] { return report_pdf_bytes(document, bytes, error); });
}

// Filled by position, so the order must follow the fields of PictureModule. The table has static
// storage: the pointer handed out holds for as long as the module stays loaded.
constexpr PictureModule MODULE = {PICTURE_MODULE_VERSION,
                                  chart_bytes,
                                  diagram_bytes,
                                  drawing_bytes,
                                  begin,
                                  add_frame,
                                  finish,
                                  end,
                                  indicator_bytes,
                                  report_bytes};

} // namespace

// C linkage keeps the symbol's name unmangled, so that a lookup by the text of
// PICTURE_MODULE_ENTRY finds it; the two names must change together. The visibility attribute
// exports it even where the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) const PictureModule* valvegear_picture_module() {
    return &MODULE;
}
