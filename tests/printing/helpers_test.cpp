/*
 * Checks the small functions that labels are built from: choosing a font size, placing text and
 * lines, converting and trimming text, formatting times and looking up templates. The drawing
 * tests use a RecordingDocument, whose measuredAt and calls show how a result was reached and not
 * just what it was. The time test changes TZ for the whole process and puts it back for the tests
 * that follow.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "printing/cp1252.hpp"
#include "printing/drawing_helpers.hpp"
#include "printing/label_text.hpp"
#include "printing/template_registry.hpp"
#include "recording_document.hpp"

namespace tankwright::printing {
namespace {

using test::RecordingDocument;

// Both limits are allowed sizes, and a size between them comes back unchanged, fraction included.
TEST(ClampFontSize, KeepsTheSizeWithinItsLimits) {
  EXPECT_EQ(clampFontSize(4.0, 6, 24), 6);
  EXPECT_EQ(clampFontSize(30.0, 6, 24), 24);
  EXPECT_EQ(clampFontSize(12.4, 6, 24), 12.4);
  EXPECT_EQ(clampFontSize(6, 6, 24), 6);
  EXPECT_EQ(clampFontSize(24, 6, 24), 24);
}

TEST(FitFontSize, StopsAtTheFirstSizeThatFits) {
  RecordingDocument pdf({100, 160});
  // "33 m" at 31 pt in Helvetica regular: 2223/1000 × 31 pt = 24.311 mm.
  EXPECT_EQ(fitFontSize(pdf, "33 m", 92, 31, 10), 31);
  // One measurement is enough, as 24.311 mm is well within the 92 - 4 = 88 mm left for the text.
  EXPECT_EQ(pdf.measuredAt, (std::vector<double>{31}));
  EXPECT_NEAR(pdf.stringWidth("33 m"), 24.311, 0.0005);
  // The double blank is the empty style between family and size. The font has to be set before
  // measuring, because stringWidth works with the current one.
  EXPECT_EQ(pdf.calls.front(), "setFont Helvetica  31");
}

// The size drops by one point as long as it is above the minimum and the text is too wide. 12.4,
// 11.4 and 10.4 are measured; 9.4 is no longer above 10, so it is returned without a measurement
// and the text may still be too wide.
TEST(FitFontSize, EndsBelowTheMinimumByLessThanOnePoint) {
  RecordingDocument pdf({100, 160});
  const double size = fitFontSize(pdf, "a text far too wide for a label of this size", 20, 12.4, 10);
  EXPECT_NEAR(size, 9.4, 1e-9);
  ASSERT_EQ(pdf.measuredAt.size(), 3u);
  EXPECT_NEAR(pdf.measuredAt[0], 12.4, 1e-9);
  EXPECT_NEAR(pdf.measuredAt[1], 11.4, 1e-9);
  EXPECT_NEAR(pdf.measuredAt[2], 10.4, 1e-9);
  // The font stays set at the size returned.
  EXPECT_TRUE(pdf.calls.back().starts_with("setFont Helvetica  9.4")) << pdf.dump();
}

// Only a size above the minimum is measured, so 10 with a minimum of 10 comes back at once, and 8
// is not raised to 10.
TEST(FitFontSize, AStartAtOrBelowTheMinimumIsNotMeasured) {
  RecordingDocument pdf({100, 160});
  EXPECT_EQ(fitFontSize(pdf, "anything at all, however wide it may be", 10, 10, 10), 10);
  EXPECT_EQ(fitFontSize(pdf, "anything at all, however wide it may be", 10, 8, 10), 8);
  EXPECT_TRUE(pdf.measuredAt.empty());
}

TEST(FitFontSize, WithStyleMeasuresInThatStyle) {
  RecordingDocument pdf({160, 100});
  // "33 m" is 2223 units wide in regular and 2279 in bold (m: 833 against
  // 889): at 100 pt that is 78.42 against 80.40 mm, so only regular fits
  // in 84 - 4 = 80 mm.
  EXPECT_EQ(fitFontSize(pdf, "33 m", 84, 100, 14), 100);
  // One step down is enough: at 99 pt the bold text takes 79.59 mm.
  EXPECT_EQ(fitFontSizeWithStyle(pdf, "33 m", 84, 100, 14, "B"), 99);
  // Other calls may follow the last setFont in the record, so the search runs backwards.
  const auto lastFont = std::find_if(pdf.calls.rbegin(), pdf.calls.rend(),
                                     [](const std::string& call) { return call.starts_with("setFont"); });
  EXPECT_EQ(*lastFont, "setFont Helvetica B 99");
}

TEST(FitFontSize, ADocumentInErrorMeasuresNothingAndKeepsTheStart) {
  // Wider than any PDF page can be.
  RecordingDocument pdf({6000, 100});
  // A failed document gives every width as 0, so the first size counts as fitting. The failure
  // itself shows in output().
  EXPECT_EQ(fitFontSize(pdf, "a text far too wide for a label of this size", 20, 12.4, 10), 12.4);
  EXPECT_FALSE(pdf.output());
}

// The right column begins at 4 + 92 / 2 = 50. Text keeps 1.000125 mm from the edge of its cell,
// which gives 4 + 1.000125 on the left and 96 - 1.000125 on the right.
TEST(DrawingHelpers, TwoColumnsSplitTheWidthInHalves) {
  RecordingDocument pdf({100, 160});
  pdf.setFont("Helvetica", "", 12.4);
  drawTwoColumnText(pdf, 4, 68.704, 92, 14.88, "Datum", "16.12.2026", "L", "R");
  ASSERT_EQ(pdf.texts.size(), 2u);
  const auto& left = pdf.texts[0];
  const auto& right = pdf.texts[1];
  EXPECT_EQ(left.x, 4);
  EXPECT_EQ(left.width, 46);
  EXPECT_EQ(right.x, 50);
  EXPECT_EQ(right.width, 46);
  EXPECT_EQ(left.height, 14.88);
  EXPECT_NEAR(left.textX, 5.000125, 1e-9);
  EXPECT_NEAR(right.textX + right.textWidth, 94.999875, 1e-9);
  EXPECT_EQ(left.y, 68.704);
  EXPECT_EQ(right.y, 68.704);
}

TEST(DrawingHelpers, CentredTextAndSeparators) {
  RecordingDocument pdf({100, 160});
  // A colour other than black is set first, to show that drawSeparator chooses its own and does
  // not take over the current one.
  pdf.setDrawColor(200, 10, 10);
  pdf.setFont("Helvetica", "", 12.4);
  drawCenteredText(pdf, 4, 33.736, 92, 14.88, "MOD");
  drawSeparator(pdf, 4, 33.736, 92);
  const auto& mod = pdf.text("MOD");
  EXPECT_EQ(mod.align, "C");
  // The middle of a box 92 mm wide that starts at 4 is 4 + 46 = 50, whatever the width of the
  // text.
  EXPECT_NEAR(mod.textX + mod.textWidth / 2, 50, 1e-9);
  // The baseline rule: y + h/2 + 0.3 × the font size in millimetres.
  EXPECT_NEAR(mod.baseline, 33.736 + 7.44 + 0.3 * 12.4 * 25.4 / 72, 1e-9);
  ASSERT_EQ(pdf.lines.size(), 1u);
  const auto& line = pdf.lines[0];
  EXPECT_EQ(line.x1, 4);
  EXPECT_EQ(line.x2, 96);
  EXPECT_EQ(line.y1, 33.736);
  EXPECT_EQ(line.y2, 33.736);
  EXPECT_EQ(line.red, 0) << "separators are black";
}

TEST(Cp1252, ConvertsUtf8ToTheFontsEncoding) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"21.5 °C", "21.5 \xB0" "C"},
      {"Müller", "M\xFCller"},
      {"Jürgen Straße", "J\xFCrgen Stra\xDF" "e"},
      {"ä", "\xE4"},
      {"€ 5 – “quoted” …", "\x80 5 \x96 \x93quoted\x94 \x85"},
      {"Łódź", "?\xF3" "d?"},           // Ł and ź are not in Windows-1252
      {"日本", "??"},                    // nor is anything far outside Latin
      {"😀!", "?!"},
      {"\xC2", "?"},                     // a lone lead byte
      {"ok\xC2", "ok?"},
      {"\xFF\xFE", "??"},                // not UTF-8 at all
      {"\xC0\xAF", "??"},                // overlong
      {"\xC2\x81", "?"},                 // C1 control
      {std::string_view("a\0b", 3), "a?b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cp1252(c.in), c.out) << c.in;
}

// Bytes that are not UTF-8 are neither white space nor replaced, so the blanks between the two
// \xFF stay.
TEST(LabelText, TrimsUnicodeWhiteSpace) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"  Hans  ", "Hans"},
      {"\t\n\r\v\f Hans Meier\n", "Hans Meier"},
      {"\u00a0\u2003Hans\u3000\u0085", "Hans"},
      {"   ", ""},
      {"", ""},
      {"a b", "a b"},
      {"\xFF x \xFF", "\xFF x \xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimSpace(c.in), c.out) << c.in;
}

TEST(LabelText, DatesAndTimesFollowTheLocalZone) {
  const char* saved = std::getenv("TZ");
  // Copied, because a later setenv may change or free the string that getenv returned.
  const std::string previous = saved ? saved : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // 2026-12-16 22:59:30 UTC is 23:59:30 in Berlin; the minute is never rounded up.
  EXPECT_EQ(labelDate(1797461970), "16.12.2026");
  EXPECT_EQ(labelTime(1797461970), "23:59");
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  EXPECT_EQ(labelTime(1797461970), "17:59");
  // Zero is a time like any other and not a missing value: in New York it was still 19:00 on the
  // day before.
  EXPECT_EQ(labelDate(0), "31.12.1969");
  if (saved) {
    ::setenv("TZ", previous.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(TemplateRegistry, FindsTemplatesByTheirExactName) {
  for (const std::string_view name : {"analyze_label", "tank_label_mod", "tank_label_owner"}) {
    const auto found = GetTemplate(name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ((*found)->Name(), name);
  }
  const auto wrongCase = GetTemplate("Analyze_Label");
  ASSERT_FALSE(wrongCase);
  EXPECT_EQ(wrongCase.error().message(), "template not found: Analyze_Label");
}

// Templates are keyed by Name(), so the second "b" takes the place of the first. List gives each
// name once and sorted, whatever the order of registration.
TEST(TemplateRegistry, ALaterRegistrationReplacesTheEarlier) {
  // The tag tells two templates of the same name apart.
  struct Named final : Template {
    Named(std::string name, int tag) : name(std::move(name)), tag(tag) {}
    std::string_view Name() const override { return name; }
    base::Result<> Render(Document&, const PrintPayload&) const override { return {}; }
    std::string name;
    int tag;
  };
  TemplateRegistry registry = NewTemplateRegistry();
  EXPECT_TRUE(registry.List().empty());
  registry.Register(std::make_shared<Named>("b", 1));
  registry.Register(std::make_shared<Named>("a", 1));
  registry.Register(std::make_shared<Named>("b", 2));
  EXPECT_EQ(registry.List(), (std::vector<std::string>{"a", "b"}));
  const auto b = registry.Get("b");
  ASSERT_TRUE(b);
  EXPECT_EQ(dynamic_cast<const Named&>(**b).tag, 2);
  EXPECT_EQ(registry.Get("c").error().message(), "template not found: c");
}

}  // namespace
}  // namespace tankwright::printing
