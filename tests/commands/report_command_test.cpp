// Tests of the report command: the PDF's text read back with pdftotext against events --json,
// its metadata and footers, the same bytes twice when reproducible, and the refusals that
// leave nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commands/report_command.h"
#include "design/report_builder.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// Runs the valvegear program's report command in a folder from examples_dir() and judges the PDF
// from outside: its text through pdftotext, its properties through pdfinfo, and its raw bytes
// where two runs must agree. The events table is checked by running events --json on the same
// engine file and formatting those figures as the report would print them. Dating depends on
// SOURCE_DATE_EPOCH, which the started program inherits, so a test that sets it must clear it
// before an undated run. The last test calls report_date directly with a fixed clock.
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;
const std::string INCLINED = SOURCE + "/examples/inclined_cylinders.json";

// What a shell command prints on standard output.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that cannot be opened gives the same empty string as a command that prints nothing,
    // so callers notice either through the text they fail to find.
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The lone "-" sends the text to standard output. The default -layout keeps a table row on one
// line, which events_lines needs; options passed in replace it rather than add to it.
std::string pdf_text(const std::string& pdf, const std::string& options = "-layout") {
    return output_of("pdftotext " + options + " " + shell_quote(pdf) + " - 2>/dev/null");
}

// Splits at runs of white space, so the width of the columns does not matter to a comparison; a
// blank line gives no words.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The lines of the events table on the PDF's pages, head-end lines and crank-end lines.
std::vector<std::vector<std::string>> events_lines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    bool in_table = false;
    for (const std::string& line : lines_of(text)) {
        if (line.find("Valve events by cut-off") != std::string::npos) in_table = true;
        if (line.find("Lifting arm in degrees from mid gear") != std::string::npos) break;
        std::vector<std::string> w = words_of(line);
        if (!in_table || w.empty()) continue;
        // The first word picks the rows: a head-end line starts with its gear, a crank-end line
        // with "crank". Headings and page footers between the rows fall out, so a table that runs
        // over several pages is still gathered in order.
        if (w[0] == "forward" || w[0] == "back" || w[0] == "crank") lines.push_back(w);
    }
    return lines;
}

// Expected figures are rounded by report_number and compared as text; a missing figure goes in as
// NaN and takes whatever text that function gives it.
std::string fixed(double value, int decimals) {
    return report_number(value, decimals);
}

// SOURCE_DATE_EPOCH set for the programs run while it lives.
struct SourceDate {
    // The 1 replaces a value already set. The destructor removes the variable and does not bring
    // an earlier value back, so two of these must not overlap.
    explicit SourceDate(const char* epoch) { setenv("SOURCE_DATE_EPOCH", epoch, 1); }
    ~SourceDate() { unsetenv("SOURCE_DATE_EPOCH"); }
};

std::string info_of(const std::string& pdf) {
    return output_of("pdfinfo " + shell_quote(pdf) + " 2>/dev/null");
}
} // namespace

TEST(ReportCommand, EventsTableReadsBackAsEventsJsonGivesIt) {
    const std::string dir = examples_dir();
    // the valve as set, so that the two ends' leads differ
    nlohmann::ordered_json sheet = nlohmann::ordered_json::parse(read_file_bytes(INCLINED));
    sheet["engines"][0]["valve"] = {{"set_at_deg", 8}, {"spindle_error", 0.02}};
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program reads it.
    std::ofstream(dir + "/set.json") << sheet.dump(2);
    ProgramRun report = run_valvegear(dir, "report set.json -o r.pdf");
    ASSERT_EQ(report.status, 0) << report.err;
    ProgramRun events = run_valvegear(dir, "events set.json --json");
    nlohmann::json json = nlohmann::json::parse(events.out);
    std::vector<std::vector<std::string>> lines = events_lines(pdf_text(dir + "/r.pdf"));
    const auto& notches = json["notches"];
    ASSERT_EQ(lines.size(), 2 * notches.size());
    auto number = [](const nlohmann::json& v) { return v.is_null() ? NAN : v.get<double>(); };
    for (size_t k = 0; k < notches.size(); ++k) {
        const auto& n = notches[k];
        const auto& head = n["head_end"];
        const auto& crank = n["crank_end"];
        // The table prints one swing, the larger of the two extremes without its sign: -20 and 23
        // degrees give 23.
        double swing = std::max(std::fabs(number(n["link_angle_min_deg"])),
                                std::fabs(number(n["link_angle_max_deg"])));
        // A cut-off may be asked for by a word instead of a percentage; the word is printed as it
        // is, a number without decimals.
        std::string asked = n["asked_cut_off"].is_string()
                                ? n["asked_cut_off"].get<std::string>()
                                : report_number(n["asked_cut_off"].get<double>(), 0);
        // Fourteen words in column order. Valve travel, die slip and link swing belong to the
        // notch as a whole, so they stand on this line and the crank-end line has only seven
        // words.
        const std::vector<std::string> head_line = {n["gear"].get<std::string>(),
                                                    asked,
                                                    fixed(number(n["lifting_arm_angle_deg"]), 4),
                                                    fixed(number(n["mean_cut_off"]), 2),
                                                    "head",
                                                    fixed(number(head["lead"]), 4),
                                                    fixed(number(n["valve_travel"]), 4),
                                                    fixed(number(head["max_opening"]), 4),
                                                    fixed(number(head["over_travel"]), 4),
                                                    fixed(number(head["cut_off"]), 2),
                                                    fixed(number(head["exhaust"]), 2),
                                                    fixed(number(head["compression"]), 2),
                                                    fixed(number(n["die_slip"]), 4),
                                                    fixed(swing, 2)};
        EXPECT_EQ(lines[2 * k], head_line) << "notch " << k;
        const std::vector<std::string> crank_line = {"crank",
                                                     fixed(number(crank["lead"]), 4),
                                                     fixed(number(crank["max_opening"]), 4),
                                                     fixed(number(crank["over_travel"]), 4),
                                                     fixed(number(crank["cut_off"]), 2),
                                                     fixed(number(crank["exhaust"]), 2),
                                                     fixed(number(crank["compression"]), 2)};
        EXPECT_EQ(lines[2 * k + 1], crank_line) << "notch " << k;
    }
}

TEST(ReportCommand, EveryPageHasItsFooterAndTheFileItsMetadata) {
    const std::string dir = examples_dir();
    // 1700000000 seconds after the epoch falls on 2023-11-14 in UTC, the date looked for in each
    // footer below.
    SourceDate date("1700000000");
    ProgramRun run = run_valvegear(dir, "report Atlantic --compare " + shell_quote(INCLINED) +
                                            " --paper letter -o r.pdf");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string info = info_of(dir + "/r.pdf");
    EXPECT_NE(info.find("Title:           Valve gear report: Atlantic compared with Atlantic 1 "
                        "in 30"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Author:          valvegear"), std::string::npos) << info;
    // With the date fixed from outside the file carries no creation date, though its pages still
    // print one.
    EXPECT_EQ(info.find("CreationDate"), std::string::npos) << info;
    // Letter paper is 8.5 by 11 inches, at 72 points to the inch 612 by 792.
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    int pages = 0;
    // "Pages:" is six characters long, so the scan starts just after the colon and %d skips the
    // padding.
    std::sscanf(info.c_str() + info.find("Pages:") + 6, "%d", &pages);
    // This also keeps the loop below from passing without looking at a page, since pages stays 0
    // if no number is read.
    ASSERT_GT(pages, 8);
    for (int p = 1; p <= pages; ++p) {
        const std::string page = std::to_string(p);
        // The same number for -f and -l takes out a single page, so a footer found here cannot
        // come from a neighbouring one.
        std::string text = pdf_text(dir + "/r.pdf", "-f " + page + " -l " + page);
        EXPECT_NE(text.find("Atlantic compared with Atlantic 1 in 30"), std::string::npos) << p;
        EXPECT_NE(text.find("2023-11-14"), std::string::npos) << p;
        EXPECT_NE(text.find("page " + page + " of " + std::to_string(pages)), std::string::npos)
            << p;
    }
}

TEST(ReportCommand, ReproducibleRunsGiveTheSameBytes) {
    const std::string dir = examples_dir();
    for (bool flag : {true, false}) {
        // The pointer lives for one turn of the loop, so the variable is gone again before the
        // undated run at the end.
        std::unique_ptr<SourceDate> date;
        // 86400 seconds is one day, hence the 1970-01-02 expected in the text.
        if (!flag) date = std::make_unique<SourceDate>("86400");
        const std::string how = flag ? " --reproducible" : "";
        ProgramRun first = run_valvegear(dir, "report Atlantic -o a.pdf" + how);
        ProgramRun second = run_valvegear(dir, "report Atlantic -o b.pdf" + how);
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(second.status, 0) << second.err;
        // The two runs write under different names, so the name of the output must not find its
        // way into the bytes.
        std::string a = read_file_bytes(dir + "/a.pdf"), b = read_file_bytes(dir + "/b.pdf");
        // Two empty strings would compare equal, so the first is checked to hold something.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b) << how;
        EXPECT_EQ(a.find("/CreationDate"), std::string::npos) << how;
        if (!flag) {
            EXPECT_NE(pdf_text(dir + "/a.pdf").find("1970-01-02"), std::string::npos);
        }
    }
    // without either the file is dated
    ASSERT_EQ(run_valvegear(dir, "report Atlantic -o c.pdf").status, 0);
    EXPECT_NE(read_file_bytes(dir + "/c.pdf").find("/CreationDate"), std::string::npos);
}

TEST(ReportCommand, BadInputIsRefusedAndNothingIsWritten) {
    const std::string dir = examples_dir();
    struct Case {
        std::string arguments;
        std::string output; // the file that must not have been written
        std::string err_has;
    };
    // Each row breaks one thing: an unknown engine in either place, a wrong ending, a folder that
    // does not exist, or an option value out of range.
    const Case cases[] = {
        {"report Nothing -o r.pdf", "r.pdf", "Nothing"},
        {"report Atlantic --compare Nothing -o r.pdf", "r.pdf", "Nothing"},
        {"report Atlantic -o r.png", "r.png", "must end in .pdf"},
        {"report Atlantic -o missing/r.pdf", "missing/r.pdf", "cannot write the report"},
        {"report Atlantic --paper A5 -o r.pdf", "r.pdf", "--paper"},
        {"report Atlantic --tolerance -1 -o r.pdf", "r.pdf", "--tolerance"},
        {"report Atlantic --cutoffs 120 -o r.pdf", "r.pdf", "--cutoffs"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_NE(run.err.find(c.err_has), std::string::npos) << c.arguments << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir + "/" + c.output)) << c.arguments;
    }
    // a report over the data file (one whose name ends in .pdf) leaves it as it was
    fs::copy_file(dir + "/tor_data.dat", dir + "/data.pdf");
    const std::string data = read_file_bytes(dir + "/data.pdf");
    // The same file is spelled two ways, data.pdf and ./data.pdf, so comparing the two arguments
    // as text would not catch it.
    ProgramRun run = run_valvegear(dir, "report Atlantic --data data.pdf -o ./data.pdf");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("names the data file"), std::string::npos) << run.err;
    EXPECT_EQ(read_file_bytes(dir + "/data.pdf"), data);
}

TEST(ReportCommand, DateOfTheReport) {
    struct Case {
        const char* epoch;
        // ok says whether the epoch is accepted, fixed whether the date came from it rather than
        // from the clock.
        bool ok, fixed;
        const char* date;
    };
    const long long now = 1799064000; // 2027-01-04 at noon
    // No value and an empty value both fall back to the clock, while "0" is a real date. Refused
    // are a negative number, trailing letters, and twenty nines, which is beyond 64 bits.
    const Case cases[] = {
        {nullptr, true, false, "2027-01-04"},
        {"", true, false, "2027-01-04"},
        {"0", true, true, "1970-01-01"},
        {"1700000000", true, true, "2023-11-14"},
        {"-5", false, true, ""},
        {"12x", false, true, ""},
        {"99999999999999999999", false, true, ""},
    };
    for (const Case& c : cases) {
        std::string date;
        bool fixed = false;
        EXPECT_EQ(report_date(c.epoch, now, date, fixed), c.ok) << (c.epoch ? c.epoch : "none");
        // After a refusal the date and the flag are not looked at, so their entries in those rows
        // do not matter.
        if (!c.ok) continue;
        EXPECT_EQ(fixed, c.fixed);
        EXPECT_EQ(date, c.date);
    }
}
