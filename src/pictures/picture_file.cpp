// pictures/picture_file.cpp: Cairo surfaces that write into memory, and the text of pictures.
// Needs Cairo and fontconfig.
#include "pictures/picture_file.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/angles.h"
#include "platform/png_file.h"

namespace {
// The one typeface of the pictures (Debian's fonts-dejavu-core), found through fontconfig.
constexpr char TYPEFACE[] = "DejaVu Sans";

// Where the vector surfaces write: the document's bytes.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The vector surfaces keep the address of doc.bytes as their closure and write through it until
// they are finished, so doc must stay where it is that long; its deleted copy operations help to
// keep this so.
cairo_surface_t* make_surface(PictureDocument& doc, PictureKind kind, double width, double height,
                              const PictureUnits& units) {
    switch (kind) {
    case PictureKind::PNG: {
        // Rounded up, so that a fraction of a pixel at the right or bottom edge is not cut off:
        // 100.3 units at 2 pixels per unit are 200.6, hence 201 pixels.
        int w = static_cast<int>(std::ceil(width * units.png_pixels_per_unit));
        int h = static_cast<int>(std::ceil(height * units.png_pixels_per_unit));
        return cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    }
    case PictureKind::SVG: {
        cairo_surface_t* s =
            cairo_svg_surface_create_for_stream(append_bytes, &doc.bytes, width, height);
        cairo_svg_surface_set_document_unit(s, units.svg_in_points ? CAIRO_SVG_UNIT_PT
                                                                   : CAIRO_SVG_UNIT_USER);
        return s;
    }
    case PictureKind::PDF: {
        cairo_surface_t* s =
            cairo_pdf_surface_create_for_stream(append_bytes, &doc.bytes, width, height);
        cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, doc.title.c_str());
        cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "valvegear");
        return s;
    }
    // NONE, DXF and GIF end here; begin_picture turns the null into its message.
    default:
        return nullptr;
    }
}

// NOTE: no hinting, so that a PNG lays its text out as the SVG and the PDF do.
void set_text_options(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // Unrounded advances let text widths grow in proportion to the size, which the alignment in
    // draw_text relies on.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// NOTE: Cairo and fontconfig keep the fonts they found until told to let them go; at the end
// of the program, when no picture is left, they are, so that a leak check sees none.
void release_fonts_at_exit() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Cairo goes first, because its cached fonts hold fontconfig objects that must be released
    // before FcFini.
    std::atexit([] {
        cairo_debug_reset_static_data();
        FcFini();
    });
}

// Needed at the start of every page: a new RGB24 image is all zero, which is black, and a new PDF
// page has no background. The save and restore keep the caller's source colour.
void paint_white(cairo_t* cr) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The image surface's pixels (0x00RRGGBB words, rows stride bytes apart) as PNG bytes.
bool encode_image(cairo_surface_t* surface, std::vector<unsigned char>& bytes, std::string& error) {
    // Cairo may hold drawing back; the flush completes it before the pixels are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        // The output rows are packed without padding, unlike the surface's: in an image 10 pixels
        // wide, pixel x = 2 of row y = 1 starts at byte (10 + 2) * 3 = 36.
        uint8_t* out = &rgb[static_cast<size_t>(y) * static_cast<size_t>(width) * 3];
        for (int x = 0; x < width; ++x) {
            out[3 * x] = static_cast<uint8_t>(row[x] >> 16);
            out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(row[x]);
        }
    }
    return encode_png_rgb(width, height, rgb.data(), bytes, error);
}

// The SVG surface writes no title: one goes in as the root element's first child, with the
// description after it.
void insert_svg_title(std::vector<unsigned char>& bytes, const std::string& title,
                      const std::string& description) {
    std::string text(bytes.begin(), bytes.end());
    size_t root = text.find("<svg");
    // A missing root leaves end at npos too, so one test covers both failures and the bytes stay
    // untouched.
    size_t end = root == std::string::npos ? root : text.find('>', root);
    if (end == std::string::npos) return;
    std::string element = "\n<title>" + xml_text(title) + "</title>";
    if (!description.empty()) element += "\n<desc>" + xml_text(description) + "</desc>";
    // One past the '>' that closes the root's start tag: in <svg a="b"> that is index 10, so the
    // element goes in at 11.
    bytes.insert(bytes.begin() + static_cast<long>(end) + 1, element.begin(), element.end());
}

// Length of a well-formed UTF-8 sequence starting at s[i], or 0.
size_t utf8_length(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Continuation bytes
    // and 0xC0 and 0xC1 give 0. Bytes from 0xF5 up come out as 3 here, so the next line has to
    // turn them away by themselves.
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5 || length == 0 || i + length > s.size()) return 0;
    // The bytes that follow must have the form 10xxxxxx; the bounds test above keeps this loop
    // inside the string.
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// Drawing and measuring both come through here, so a width from picture_text_width matches what
// draw_text lays out.
void select_font(cairo_t* cr, double size, TextWeight weight) {
    cairo_select_font_face(cr, TYPEFACE, CAIRO_FONT_SLANT_NORMAL,
                           weight == TEXT_BOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}
} // namespace

// Destroying an unfinished vector surface can still call append_bytes; bytes is alive then, since
// members go only after this body has run.
PictureDocument::~PictureDocument() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
}

// Call it once per document, before the other calls: it sets the handles without freeing earlier
// ones. After a failure cr stays null and must not be drawn with.
bool begin_picture(PictureDocument& doc, PictureKind kind, double width, double height,
                   const PictureUnits& units, const std::string& title, std::string& error) {
    release_fonts_at_exit();
    doc.kind = kind;
    doc.title = picture_text(title);
    doc.surface = make_surface(doc, kind, width, height, units);
    // Cairo reports a failure through the status of the surface it returns, not through a null;
    // the null comes only from make_surface.
    if (!doc.surface || cairo_surface_status(doc.surface) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot make the picture: ") +
                (doc.surface ? cairo_status_to_string(cairo_surface_status(doc.surface))
                             : "not a picture of Cairo");
        return false;
    }
    doc.cr = cairo_create(doc.surface);
    // Callers draw in the same units for every kind; only the PNG needs scaling, so 800 units at 2
    // pixels per unit fill 1600 pixels.
    if (kind == PictureKind::PNG)
        cairo_scale(doc.cr, units.png_pixels_per_unit, units.png_pixels_per_unit);
    set_text_options(doc.cr);
    paint_white(doc.cr);
    return true;
}

// Needs a begun picture. The PDF takes the text at once, the SVG's waits for finish_picture_bytes,
// and a PNG's is stored but not written.
void describe_picture(PictureDocument& doc, const std::string& description) {
    doc.description = picture_text(description);
    if (doc.kind == PictureKind::PDF)
        cairo_pdf_surface_set_metadata(doc.surface, CAIRO_PDF_METADATA_SUBJECT,
                                       doc.description.c_str());
}

void next_pdf_page(PictureDocument& doc, double width, double height) {
    cairo_show_page(doc.cr);
    // The new size must be set after the old page is shown and before anything is drawn on the new
    // one.
    cairo_pdf_surface_set_size(doc.surface, width, height);
    paint_white(doc.cr);
}

bool finish_picture_bytes(PictureDocument& doc, std::vector<unsigned char>& bytes,
                          std::string& error) {
    // A Cairo context keeps its first error and ignores later drawing, so this one check covers
    // all the drawing calls made on it.
    cairo_status_t status = cairo_status(doc.cr);
    if (status == CAIRO_STATUS_SUCCESS && doc.kind == PictureKind::PNG)
        return encode_image(doc.surface, bytes, error);
    if (status == CAIRO_STATUS_SUCCESS) {
        cairo_surface_finish(doc.surface); // the vector surfaces write everything now
        status = cairo_surface_status(doc.surface);
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
        return false;
    }
    // Only after the finish is the SVG's text complete enough to search and insert into.
    if (doc.kind == PictureKind::SVG) insert_svg_title(doc.bytes, doc.title, doc.description);
    bytes.swap(doc.bytes);
    return true;
}

void set_rgb(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

void set_cairo_line(cairo_t* cr, const LineStyle& style) {
    set_rgb(cr, style.rgb);
    cairo_set_line_width(cr, style.width);
    // An empty dash passes a count of 0, which also clears the dashes an earlier style left on the
    // context.
    cairo_set_dash(cr, style.dash.data(), static_cast<int>(style.dash.size()), 0);
}

std::string picture_text(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Newline and tab count as control characters here. A NUL left in would cut the text short
        // at the c_str() calls.
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (size_t n = utf8_length(s, i)) {
            out += s.substr(i, n);
            // The loop's own ++i steps over the last byte of the sequence.
            i += n - 1;
        } else { // a Latin-1 byte in UTF-8: two bytes
            // For example 0xE9 becomes 0xC3 0xA9. The result is well formed, so a second pass
            // through picture_text leaves it unchanged.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string xml_text(const std::string& s) {
    std::string out;
    // One pass over the input, so the '&' of an entity just written is not escaped again. Calling
    // xml_text on its own result would escape it twice.
    for (char c : picture_text(s)) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

void draw_text(cairo_t* cr, double x, double y, const std::string& text, double size,
               double align_x, TextWeight weight, double angle_deg) {
    std::string shown = picture_text(text);
    select_font(cr, size, weight);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, shown.c_str(), &extents);
    cairo_save(cr);
    // The origin moves to the reference point before the turn, so the text turns about that point.
    // With align_x 0.5, an advance of 40 and size 10 the text then starts at (-20, 3.6).
    cairo_translate(cr, x, y);
    // Cairo's y axis points down, so a positive angle would turn clockwise on the page; hence the
    // minus.
    cairo_rotate(cr, -radians_by_pi(angle_deg));
    // the middle of a capital letter of this typeface lies 0.36 em above the baseline
    cairo_move_to(cr, -align_x * extents.x_advance, 0.36 * size);
    cairo_show_text(cr, shown.c_str());
    // cairo_show_text leaves a current point behind the text, and cairo_restore does not reset the
    // path; without this a later line could start from there.
    cairo_new_path(cr);
    cairo_restore(cr);
}

double picture_text_width(cairo_t* cr, const std::string& text, double size, TextWeight weight) {
    std::string shown = picture_text(text);
    select_font(cr, size, weight);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, shown.c_str(), &extents);
    // The advance, not the inked width, so spaces at the ends count too. The font chosen here
    // stays selected on the context.
    return extents.x_advance;
}
