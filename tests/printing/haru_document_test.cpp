/*
 * Renders labels through a document that records what is drawn while libharu writes the PDF, then
 * compares the two. contentStream cuts the drawing operators out of the file, regular expressions
 * pull the text and line positions from them, and expectTextsWhereRecorded brings both sides to
 * the same unit and direction. The other tests look at rotation, settings that must survive a
 * transformation, text widths, page sizes and the errors that surface in output().
 */
#include <array>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "printing/analyze_label_template.hpp"
#include "printing/page_layout.hpp"
#include "printing/tank_label_templates.hpp"
#include "printing_fixtures.hpp"
#include "recording_document.hpp"

namespace tankwright::printing {
namespace {

using test::RecordingDocument;

// One point in millimetres: dividing by mm turns millimetres into points, multiplying turns points
// into millimetres. 100 / mm is 283.465 pt.
constexpr double mm = 25.4 / 72;

// The page's content stream; libharu writes it uncompressed.
std::string contentStream(const std::string& pdf) {
  // The nine characters of the marker are skipped, then the rest of its line, so the result begins
  // with the first operator. Only the first stream in the file is taken; if either marker is
  // missing the result is empty.
  auto start = pdf.find(">>\nstream");
  if (start == std::string::npos) return {};
  start = pdf.find('\n', start + 9) + 1;
  const auto end = pdf.find("endstream", start);
  if (end == std::string::npos) return {};
  return pdf.substr(start, end - start);
}

struct Placed {
  double x, y;
};

// Where each text object starts ("x y Td" inside BT ... ET), in points.
std::vector<Placed> textPositions(const std::string& stream) {
  std::vector<Placed> found;
  // Only a Td directly after BT counts, so a text object gives at most one position. Inside a
  // rotation the numbers are those before the turn.
  const std::regex td(R"(BT\n(-?[0-9.]+) (-?[0-9.]+) Td\n)");
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), td); it != std::sregex_iterator(); ++it) {
    found.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  }
  return found;
}

// Every straight line ("x1 y1 m x2 y2 l S"), in points.
std::vector<std::array<double, 4>> linePositions(const std::string& stream) {
  std::vector<std::array<double, 4>> found;
  // Matches a path of one segment that is stroked at once; a path with a second "l" before the "S"
  // is passed over.
  const std::regex path(R"((-?[0-9.]+) (-?[0-9.]+) m\n(-?[0-9.]+) (-?[0-9.]+) l\nS\n)");
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), path); it != std::sregex_iterator(); ++it) {
    found.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  }
  return found;
}

// The label as the recording saw it and as libharu wrote it must agree.
void expectTextsWhereRecorded(const RecordingDocument& pdf, const std::string& stream) {
  // PDF counts y upwards from the bottom edge, the recording downwards from the top. A baseline at
  // 40 mm on a page 100 mm high is therefore expected at 60 / mm = 170.079 pt.
  const double height = pdf.pageSize().Height;
  std::vector<const test::DrawnText*> drawn;
  // Empty cells are recorded but leave no text object in the stream; kept here, they would shift
  // the pairing by index.
  for (const auto& text : pdf.texts) {
    if (!text.text.empty()) drawn.push_back(&text);
  }
  const auto placed = textPositions(stream);
  // The loop indexes both lists, so their lengths must agree first. A failed ASSERT leaves this
  // function only; the calling test goes on.
  ASSERT_EQ(placed.size(), drawn.size()) << stream;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(drawn[i]->text);
    EXPECT_NEAR(placed[i].x, drawn[i]->textX / mm, 0.0001);
    EXPECT_NEAR(placed[i].y, (height - drawn[i]->baseline) / mm, 0.0001);
  }
  const auto lines = linePositions(stream);
  ASSERT_EQ(lines.size(), pdf.lines.size()) << stream;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& recorded = pdf.lines[i];
    EXPECT_NEAR(lines[i][0], recorded.x1 / mm, 0.0001);
    EXPECT_NEAR(lines[i][1], (height - recorded.y1) / mm, 0.0001);
    EXPECT_NEAR(lines[i][2], recorded.x2 / mm, 0.0001);
    EXPECT_NEAR(lines[i][3], (height - recorded.y2) / mm, 0.0001);
  }
}

TEST(HaruDocument, DrawsTextsAndLinesWhereTheCellRuleSays) {
  test::ScopedTimeZone berlin("Europe/Berlin");
  RecordingDocument pdf(pageSizeFor("analyze_label", 100, 160));
  ASSERT_TRUE(AnalyzeLabelTemplate().Render(pdf, test::examplePayload("analyze_label")));
  const auto bytes = pdf.output();
  ASSERT_TRUE(bytes) << bytes.error().message();
  const std::string stream = contentStream(*bytes);
  expectTextsWhereRecorded(pdf, stream);

  // The blank before the number keeps a size such as 134.1 from matching.
  EXPECT_NE(stream.find(" 34.1 Tf"), std::string::npos) << stream;
  EXPECT_TRUE(stream.starts_with("0.567 w\n")) << "lines are 0.200025 mm wide";
  // Windows-1252 bytes, escaped as PDF writes them: ü is \374, ß \337, ° \260.
  EXPECT_NE(stream.find("(Hans Stra\\337e) Tj"), std::string::npos) << stream;
  EXPECT_NE(stream.find("(21.5 \\260C) Tj"), std::string::npos) << stream;
  EXPECT_NE(stream.find("(Tauchbasis M\\374ller) Tj"), std::string::npos) << stream;
}

TEST(HaruDocument, TurnsTheMixCounterClockwiseAboutItsCentre) {
  test::ScopedTimeZone berlin("Europe/Berlin");
  RecordingDocument pdf(pageSizeFor("tank_label_mod", 100, 160));
  ASSERT_TRUE(TankLabelModTemplate().Render(pdf, test::examplePayload("tank_label_mod")));
  const auto bytes = pdf.output();
  ASSERT_TRUE(bytes);
  const std::string stream = contentStream(*bytes);
  expectTextsWhereRecorded(pdf, stream);
  // Rotation by 90 degrees about (141.6, 40.6) mm on a page 100 mm high: in
  // PDF space the centre is (cx, cy) and the matrix [0 1 -1 0 cx+cy cy-cx].
  const double cx = 141.6 / mm;
  const double cy = (100 - 40.6) / mm;
  // With cx = 401.386 and cy = 168.378 the last two matrix entries are about 569.764 and -233.008.
  // \057 is the slash in octal. The q and Q must enclose this one text and nothing else.
  const std::regex cm(R"(q\n0 1 -1 0 (-?[0-9.]+) (-?[0-9.]+) cm\nBT\n[^\n]+\n\(32 \\057 0\) Tj\nET\nQ\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(stream, match, cm)) << stream;
  EXPECT_NEAR(std::stod(match[1]), cx + cy, 0.001);
  EXPECT_NEAR(std::stod(match[2]), cy - cx, 0.001);
}

// Q brings back the font and colour that the PDF had before q, so bold 20 pt and red have to be
// written once more after it. The search starts at the Q so that the settings written inside do
// not count.
TEST(HaruDocument, SettingsMadeInsideATransformationOutlastIt) {
  RecordingDocument pdf({100, 100});
  pdf.setFont("Helvetica", "", 10);
  pdf.transformBegin();
  pdf.transformRotate(90, 50, 50);
  pdf.setFont("Helvetica", "B", 20);
  pdf.setTextColor(255, 0, 0);
  pdf.transformEnd();
  pdf.setXY(10, 10);
  pdf.cell(80, 10, "after", "L");
  const auto bytes = pdf.output();
  ASSERT_TRUE(bytes);
  const std::string stream = contentStream(*bytes);
  const auto restored = stream.find("Q\n");
  ASSERT_NE(restored, std::string::npos);
  const std::string after = stream.substr(restored);
  EXPECT_NE(after.find(" 20 Tf"), std::string::npos) << stream;
  EXPECT_NE(after.find("1 0 0 rg"), std::string::npos) << stream;
}

// Widths add up character by character: ten digits of 556 make 5560, which at 10 pt is 55.6 pt or
// 19.614 mm. A character the font cannot show must be measured as the one drawn in its place.
TEST(HaruDocument, MeasuresWithTheStandardWidths) {
  RecordingDocument pdf({100, 100});
  const struct {
    std::string_view style;
    std::string_view text;
    double units;  // thousandths of the font size
  } cases[] = {
      {"", "0123456789", 5560}, {"", " ", 278},   {"", "/", 278},   {"", "m", 833},    {"B", "m", 889},
      {"B", "33 m", 2279},      {"", "33 m", 2223}, {"", "°", 400}, {"", "ü", 556},   {"", "€", 556},
      {"", "日", 556},  // drawn as "?"
  };
  for (const auto& c : cases) {
    pdf.setFont("Helvetica", c.style, 10);
    EXPECT_NEAR(pdf.stringWidth(c.text), c.units * 10 / 1000 * mm, 1e-12) << c.style << " " << c.text;
  }
}

TEST(HaruDocument, ReportsTheFirstFailureOnOutput) {
  // 6000 mm is beyond the largest PDF page (14400 pt, 5080 mm).
  HaruDocument huge({6000, 100});
  // The page has already failed at this point. Later calls must do no harm and must not replace
  // the first error.
  huge.setFont("Helvetica", "", 12);
  EXPECT_EQ(huge.stringWidth("text"), 0) << "a document in error measures nothing";
  const auto failed = huge.output();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "page size 6000x100 mm is outside the PDF writer's range of 1.06 to 5080 mm");

  HaruDocument oddFont({100, 100});
  oddFont.setFont("Courier", "I", 12);
  ASSERT_FALSE(oddFont.output());
  // The error stays with the document, so a second output() reports it again.
  EXPECT_EQ(oddFont.output().error().message(), "undefined font: Courier I");

  HaruDocument tooBig({100, 100});
  // This failure comes from libharu itself, so only the prefix is compared and not the code.
  tooBig.setFont("Helvetica", "", 700);
  ASSERT_FALSE(tooBig.output());
  EXPECT_TRUE(tooBig.output().error().message().starts_with("libharu error 0x")) << tooBig.output().error().message();
}

// One side of zero or less is enough to drop both: {0, 160} does not keep its 160.
TEST(HaruDocument, APageOfNoSizeIsA4) {
  for (const PageSize size : {PageSize{0, 160}, PageSize{100, -1}, PageSize{0, 0}}) {
    HaruDocument pdf(size);
    EXPECT_NEAR(pdf.pageSize().Width, 595.28 * mm, 1e-9);
    EXPECT_NEAR(pdf.pageSize().Height, 841.89 * mm, 1e-9);
    const auto bytes = pdf.output();
    ASSERT_TRUE(bytes);
    // Written as 32-bit floats.
    EXPECT_NE(bytes->find("/MediaBox [ 0 0 595.28003 841.89001 ]"), std::string::npos) << *bytes;
  }
}

}  // namespace
}  // namespace tankwright::printing
