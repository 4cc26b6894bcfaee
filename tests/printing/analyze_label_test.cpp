/*
 * Checks the label template by rendering into a document that records fonts, texts, lines and
 * calls, so a layout can be compared as numbers. Each test takes the example payload, alters it or
 * the page size and looks up what was drawn. Most sizes follow from the content area, which is the
 * page less margins of 4 left and right, 1 at the top and 4 at the bottom: a page of 100 × 160
 * leaves 92 × 155.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "printing/analyze_label_template.hpp"
#include "printing/page_layout.hpp"
#include "printing_fixtures.hpp"
#include "recording_document.hpp"

namespace tankwright::printing {
namespace {

using test::RecordingDocument;

class AnalyzeLabel : public ::testing::Test {
 protected:
  // Pins the zone so that the printed date does not depend on the machine's setting.
  test::ScopedTimeZone berlin_{"Europe/Berlin"};
  AnalyzeLabelTemplate label_;
};

TEST_F(AnalyzeLabel, DefaultLabelComesOutAsTheWorkedExample) {
  RecordingDocument pdf(pageSizeFor("analyze_label", 100, 160));
  ASSERT_TRUE(label_.Render(pdf, test::examplePayload("analyze_label"))) << pdf.dump();
  EXPECT_EQ(pdf.margins[0], 4);
  EXPECT_EQ(pdf.margins[1], 1);
  EXPECT_EQ(pdf.margins[2], 4);
  EXPECT_EQ(pdf.autoPageBreak, false);
  EXPECT_EQ(pdf.bottomMargin, 4);

  const auto& title = pdf.text("32 / 0");
  EXPECT_EQ(title.font, "Helvetica-Bold");
  // 0.22 × 155, the content height; the cell height of 40.92 is 1.2 times this size.
  EXPECT_NEAR(title.size, 34.1, 1e-9);
  EXPECT_EQ(title.align, "C");
  EXPECT_EQ(title.x, 4);
  EXPECT_EQ(title.y, 1);
  EXPECT_EQ(title.width, 92);
  EXPECT_NEAR(title.height, 40.92, 1e-9);
  EXPECT_NEAR(title.baseline, 25.069, 0.0005);

  // Stops the test here if the number differs, since the loop indexes three lines.
  ASSERT_EQ(pdf.lines.size(), 3u) << pdf.dump();
  const double separators[] = {33.736, 68.704, 129.712};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pdf.lines[i].x1, 4);
    EXPECT_EQ(pdf.lines[i].x2, 96);
    EXPECT_NEAR(pdf.lines[i].y1, separators[i], 1e-9);
    EXPECT_EQ(pdf.lines[i].y1, pdf.lines[i].y2);
  }

  const auto& caption = pdf.text("MOD");
  EXPECT_EQ(caption.font, "Helvetica");
  // 0.08 × 155. The table rows and the footer use the same share of the height.
  EXPECT_NEAR(caption.size, 12.4, 1e-9);
  EXPECT_NEAR(caption.y, 33.736, 1e-9);
  EXPECT_NEAR(caption.height, 14.88, 1e-9);

  const auto& mod = pdf.text("33 m");
  EXPECT_EQ(mod.font, "Helvetica-Bold");
  // 0.2 × 155, so on this page the value fits at its first size.
  EXPECT_EQ(mod.size, 31);
  EXPECT_NEAR(mod.y, 35.224, 1e-9);
  EXPECT_NEAR(mod.height, 37.2, 1e-9);
  EXPECT_NEAR(mod.textWidth, 24.92, 0.005);  // drawn bold; the fit measured 24.31 in regular

  const std::pair<std::string, std::string> rows[] = {
      {"Datum", "16.12.2026"}, {"Blender", "Hans Straße"}, {"Oxygen", "32.4%"},      {"Helium", "0.0%"},
      {"Tank", "232 bar"},     {"Druck", "1013.2 hPa"},    {"Temperatur", "21.5 °C"},
  };
  // Rows follow at steps of 7.44, half the cell height of 14.88, so neighbouring cells overlap.
  const double rowY[] = {68.704, 76.144, 83.584, 91.024, 98.464, 105.904, 113.344};
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(rows[i].first);
    const auto& caption = pdf.text(rows[i].first);
    const auto& value = pdf.text(rows[i].second);
    EXPECT_NEAR(caption.y, rowY[i], 1e-9);
    EXPECT_NEAR(value.y, rowY[i], 1e-9);
    EXPECT_NEAR(caption.height, 14.88, 1e-9);
    EXPECT_NEAR(caption.size, 12.4, 1e-9);
    EXPECT_EQ(caption.font, "Helvetica");
    EXPECT_EQ(value.font, "Helvetica");
    // The cell starts at the margin of 4 and pads its text by 1.000125. On the right the same
    // padding ends the value at 96 − 1.000125 = 94.999875.
    EXPECT_NEAR(caption.textX, 5.000125, 1e-9);
    EXPECT_NEAR(value.textX + value.textWidth, 94.999875, 1e-9);
  }

  const auto& footer = pdf.text("Tauchbasis Müller");
  EXPECT_EQ(footer.font, "Helvetica");
  EXPECT_NEAR(footer.size, 12.4, 1e-9);
  EXPECT_NEAR(footer.y, 135.664, 1e-9);
  EXPECT_NEAR(footer.height, 14.88, 1e-9);
  EXPECT_EQ(footer.align, "C");
  // Title, MOD caption and its value make 3, seven rows of two make 14, and the footer is the
  // last.
  EXPECT_EQ(pdf.texts.size(), 18u) << pdf.dump();
}

TEST_F(AnalyzeLabel, FitsInRegularButDrawsTitleAndModInBold) {
  RecordingDocument pdf(pageSizeFor("analyze_label", 100, 160));
  ASSERT_TRUE(label_.Render(pdf, test::examplePayload("analyze_label")));
  // Position of the first call that starts with the text. A call that was not made gives the
  // number of calls, so it ranks behind those that were.
  const auto at = [&](std::string_view call) {
    return std::find_if(pdf.calls.begin(), pdf.calls.end(), [&](const std::string& c) { return c.starts_with(call); }) -
           pdf.calls.begin();
  };
  const auto measured = at("stringWidth \"32 / 0\"");
  // The two blanks enclose an empty style, which is the regular face. Measuring has to come after
  // this call and before the bold one.
  EXPECT_LT(at("setFont Helvetica  34.1"), measured) << pdf.dump();
  EXPECT_LT(measured, at("setFont Helvetica B 34.1"));
  EXPECT_LT(at("setFont Helvetica  31"), at("setFont Helvetica B 31"));
}

TEST_F(AnalyzeLabel, TitleRoundsHalvesToEvenAndTableShowsStoredValues) {
  const struct {
    float oxygen;
    float helium;
    std::string_view title;
  } cases[] = {{32.4f, 0, "32 / 0"}, {20.5f, 0, "20 / 0"}, {21.5f, 0, "22 / 0"}, {18.6f, 45.5f, "19 / 46"}};
  // 20.5 goes down to 20 and 21.5 up to 22, where rounding halves up would give 21 for the first.
  // 45.5 becomes 46, the even neighbour.
  for (const auto& c : cases) {
    auto payload = test::examplePayload("analyze_label");
    payload.Overwrite.Oxygen = c.oxygen;
    payload.Overwrite.Helium = c.helium;
    RecordingDocument pdf({100, 160});
    ASSERT_TRUE(label_.Render(pdf, payload));
    EXPECT_EQ(pdf.texts.front().text, c.title);
    pdf.text("32.4%");  // the stored oxygen, not the overwritten one
  }
}

TEST_F(AnalyzeLabel, EmptyTextsLeaveCellsBlank) {
  auto payload = test::examplePayload("analyze_label");
  // Text made of blanks is treated like no text.
  payload.Orig.Blender = " \t ";
  payload.MetaData.PrinterFooter = "   ";
  RecordingDocument pdf({100, 160});
  ASSERT_TRUE(label_.Render(pdf, payload));
  const auto& caption = pdf.text("Blender");
  // The same height as on the full label: a missing value does not move the rows up.
  EXPECT_NEAR(caption.y, 76.144, 1e-9);
  // One less than the full 18, so the blank blender value still gets its cell and just the footer
  // is dropped.
  EXPECT_EQ(pdf.texts.size(), 17u) << "no footer cell";
  EXPECT_EQ(pdf.lines.size(), 3u) << "the third separator stays";
  EXPECT_EQ(pdf.texts.back().text, "21.5 °C");
}

TEST_F(AnalyzeLabel, PortraitOrLandscapeConfigurationDrawsTheSame) {
  RecordingDocument tall(pageSizeFor("analyze_label", 62, 100));
  // The shorter side becomes the width, so 100 × 62 turns into the same page as 62 × 100.
  RecordingDocument wide(pageSizeFor("analyze_label", 100, 62));
  EXPECT_EQ(tall.pageSize().Width, 62);
  EXPECT_EQ(tall.pageSize().Height, 100);
  ASSERT_TRUE(label_.Render(tall, test::examplePayload("analyze_label")));
  ASSERT_TRUE(label_.Render(wide, test::examplePayload("analyze_label")));
  // Compares the whole sequence of calls, so a difference in order would show as well.
  EXPECT_EQ(tall.calls, wide.calls);
}

TEST_F(AnalyzeLabel, RefusesPagesWithNoRoomWithoutDrawing) {
  // A width of 8 is used up by the side margins and a height of 5 by those at top and bottom,
  // which leaves exactly 0.
  for (const PageSize page : {PageSize{8, 160}, PageSize{100, 5}, PageSize{8, 5}}) {
    RecordingDocument pdf(page);
    const auto rendered = label_.Render(pdf, test::examplePayload("analyze_label"));
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.error().message(), "invalid page dimensions");
    EXPECT_TRUE(pdf.texts.empty());
    EXPECT_TRUE(pdf.lines.empty());
  }
  // One more than the refused width leaves a content width of 1, which is enough to draw.
  RecordingDocument narrow({9, 160});
  ASSERT_TRUE(label_.Render(narrow, test::examplePayload("analyze_label")));
  EXPECT_EQ(narrow.text("MOD").width, 1);
}

TEST_F(AnalyzeLabel, TallPageStartsFromTheLimits) {
  RecordingDocument pdf({100, 500});  // cH 495
  ASSERT_TRUE(label_.Render(pdf, test::examplePayload("analyze_label")));
  // Each fits at its first size: the title at 90 (0.22 × 495 = 108.9,
  // capped), the MOD value at 99 (0.2 × 495), the footer at 18 (capped).
  ASSERT_EQ(pdf.measuredAt.size(), 3u) << pdf.dump();
  // The three measurements are the title, the MOD value and the footer, in drawing order; captions
  // and rows are not fitted to their width.
  EXPECT_EQ(pdf.measuredAt[0], 90);
  EXPECT_NEAR(pdf.measuredAt[1], 99, 1e-9);
  EXPECT_EQ(pdf.measuredAt[2], 18);
  // 0.08 × 495 would be 39.6; captions and rows stop at 24.
  EXPECT_EQ(pdf.text("MOD").size, 24);
  EXPECT_EQ(pdf.text("Datum").size, 24);
}

TEST_F(AnalyzeLabel, ShrinksTextsThatDoNotFit) {
  auto payload = test::examplePayload("analyze_label");
  // Starts at 0.08 × 95 = 7.6 and goes through 6.6 and 5.6. As 5.6 is still above 5, one more step
  // follows and ends at 4.6.
  payload.MetaData.PrinterFooter = std::string(200, 'W');
  payload.Overwrite.Mod = 150;
  RecordingDocument pdf({29, 100});  // cW 21, cH 95
  ASSERT_TRUE(label_.Render(pdf, payload));
  // Far too wide at any size: from 7.6 pt down in whole points until no
  // longer above 5.
  EXPECT_NEAR(pdf.text(payload.MetaData.PrinterFooter).size, 4.6, 1e-9);
  // Fitted in regular: the largest whole-point step from 19 pt whose regular
  // width leaves 2 mm either side.
  const auto& mod = pdf.text("150 m");
  EXPECT_EQ(mod.font, "Helvetica-Bold");
  EXPECT_LT(mod.size, 19);
  // A separate document for measuring, so the recorded one stays as the template left it.
  RecordingDocument measure({29, 100});
  measure.setFont("Helvetica", "", mod.size);
  EXPECT_LE(measure.stringWidth("150 m"), 21 - 4);
  // One point more no longer fits into 17, which shows that the shrinking did not go further than
  // needed.
  measure.setFont("Helvetica", "", mod.size + 1);
  EXPECT_GT(measure.stringWidth("150 m"), 21 - 4);
}

}  // namespace
}  // namespace tankwright::printing
