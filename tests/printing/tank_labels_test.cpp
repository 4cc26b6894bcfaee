/*
 * Renders two label templates into a RecordingDocument, which keeps what was drawn so that it can
 * be compared with worked numbers. A test takes its data from examplePayload, changes fields where
 * needed, calls Render and then finds a drawn text again by its string. Positions are in
 * millimetres and font sizes in points. Render gives either success or an error with a message,
 * and a refused label must leave no text behind.
 */
#include <gtest/gtest.h>

#include "printing/page_layout.hpp"
#include "printing/tank_label_templates.hpp"
#include "printing_fixtures.hpp"
#include "recording_document.hpp"

namespace tankwright::printing {
namespace {

using test::RecordingDocument;

// Millimetres per point, needed wherever a font size enters a position: 10 pt moves a baseline by
// 0.3 × 10 × mm, about 1.06.
constexpr double mm = 25.4 / 72;

class TankLabels : public ::testing::Test {
 protected:
  // The clock texts expected below are Berlin time; a test that needs another zone puts a second
  // ScopedTimeZone on top.
  test::ScopedTimeZone berlin_{"Europe/Berlin"};
  TankLabelModTemplate mod_;
  TankLabelOwnerTemplate owner_;
};

TEST_F(TankLabels, ModLabelComesOutAsTheWorkedExample) {
  // The sizes 100 and 160 come back as a page 160 wide, which leaves 154 × 94 inside the margins
  // of 3.
  RecordingDocument pdf(pageSizeFor("tank_label_mod", 100, 160));
  ASSERT_EQ(pdf.pageSize().Width, 160);
  ASSERT_TRUE(mod_.Render(pdf, test::examplePayload("tank_label_mod"))) << pdf.dump();
  EXPECT_EQ(pdf.margins[0], 3);
  EXPECT_EQ(pdf.margins[1], 3);
  EXPECT_EQ(pdf.margins[2], 3);
  EXPECT_EQ(pdf.autoPageBreak, false);
  EXPECT_EQ(pdf.bottomMargin, 3);

  const auto& mod = pdf.text("33 m");
  EXPECT_EQ(mod.font, "Helvetica-Bold");
  // The block is 0.8 of the content each way, 123.2 × 75.2, and the size is 1.6 × 75.2 = 120.32.
  // No reduction is needed because 96.73 mm of text fits the width.
  EXPECT_NEAR(mod.size, 120.32, 1e-9);
  EXPECT_EQ(mod.align, "CM");
  EXPECT_EQ(mod.x, 3);
  EXPECT_EQ(mod.y, 3);
  EXPECT_NEAR(mod.width, 123.2, 1e-9);
  EXPECT_NEAR(mod.height, 75.2, 1e-9);
  EXPECT_NEAR(mod.textWidth, 96.73, 0.005);
  // Middle of the block plus 0.3 of the font size in mm: 3 + 37.6 + 0.3 × 120.32 × 0.3528.
  EXPECT_NEAR(mod.baseline, 53.334, 0.0005);
  EXPECT_FALSE(mod.rotation);

  ASSERT_EQ(pdf.lines.size(), 2u) << pdf.dump();
  const auto& column = pdf.lines[0];
  EXPECT_NEAR(column.x1, 126.2, 1e-9);
  EXPECT_NEAR(column.x2, 126.2, 1e-9);
  EXPECT_EQ(column.y1, 3);
  EXPECT_NEAR(column.y2, 78.2, 1e-9);

  const auto& mix = pdf.text("32 / 0");
  EXPECT_EQ(mix.font, "Helvetica-Bold");
  // The size is half of 75.2. The cell is laid out flat around the middle of the right-hand
  // column, x = 126.2 + 30.8 / 2 = 141.6 and y = 3 + 37.6 = 40.6, and then turned about that
  // point. That is why its unrotated x of 125.006 may lie left of the column line at 126.2.
  EXPECT_NEAR(mix.size, 37.6, 1e-9);
  EXPECT_NEAR(mix.textWidth, 33.19, 0.005);
  EXPECT_NEAR(mix.x, 125.006, 0.0005);
  EXPECT_NEAR(mix.x + mix.width, 158.194, 0.0005);
  EXPECT_NEAR(mix.y, 21.8, 1e-9);
  EXPECT_NEAR(mix.height, 37.6, 1e-9);
  ASSERT_TRUE(mix.rotation);
  EXPECT_EQ(mix.rotation->angle, 90);
  EXPECT_NEAR(mix.rotation->x, 141.6, 1e-9);
  EXPECT_NEAR(mix.rotation->y, 40.6, 1e-9);

  const auto& band = pdf.lines[1];
  EXPECT_EQ(band.x1, 3);
  EXPECT_EQ(band.x2, 157);
  EXPECT_NEAR(band.y1, 78.2, 1e-9);
  EXPECT_EQ(band.y1, band.y2);

  const auto& date = pdf.text("16.12.2026");
  const auto& time = pdf.text("07:05");
  EXPECT_EQ(date.align, "L");
  EXPECT_EQ(time.align, "R");
  EXPECT_EQ(date.x, 3);
  EXPECT_EQ(time.x, 80);
  // Both cells start 0.8 below the band line at 78.2 and share the width of 154, so the second
  // begins at 3 + 77 = 80.
  for (const auto* cell : {&date, &time}) {
    EXPECT_EQ(cell->font, "Helvetica");
    EXPECT_EQ(cell->size, 10);
    EXPECT_NEAR(cell->y, 79, 1e-9);
    EXPECT_EQ(cell->width, 77);
    EXPECT_EQ(cell->height, 10);
  }
  const auto& footer = pdf.text("Tauchbasis Müller");
  EXPECT_EQ(footer.align, "C");
  EXPECT_NEAR(footer.y, 91, 1e-9);
  EXPECT_EQ(footer.x, 3);
  EXPECT_EQ(footer.width, 154);
  // With no height the text is centred on y itself, so only the 0.3 of the font size is added to
  // get the baseline.
  EXPECT_EQ(footer.height, 0);
  EXPECT_EQ(footer.size, 10);
  EXPECT_NEAR(footer.baseline, 91 + 0.3 * 10 * mm, 1e-9);
  EXPECT_EQ(pdf.texts.size(), 5u);
}

TEST_F(TankLabels, MixRoundsHalvesAwayFromZero) {
  // 20.5, 18.5 and 44.5 would become 20, 18 and 44 if halves went to the even number. 20.49 would
  // become 21 if it were first rounded to 20.5.
  const struct {
    float oxygen;
    float helium;
    std::string_view mix;
  } cases[] = {{20.5f, 0, "21 / 0"}, {20.49f, 0, "20 / 0"}, {31.6f, 10.4f, "32 / 10"}, {18.5f, 44.5f, "19 / 45"}};
  for (const auto& c : cases) {
    auto payload = test::examplePayload("tank_label_mod");
    payload.Overwrite.Oxygen = c.oxygen;
    payload.Overwrite.Helium = c.helium;
    RecordingDocument pdf({160, 100});
    ASSERT_TRUE(mod_.Render(pdf, payload));
    EXPECT_TRUE(pdf.text(c.mix).rotation) << c.mix;
  }
}

TEST_F(TankLabels, SmallLabelsUseTheLowerLimits) {
  // Content height 20: the lower band is 4 high, 3.2 pt is asked for, 4 is set.
  RecordingDocument pdf({160, 26});
  ASSERT_TRUE(mod_.Render(pdf, test::examplePayload("tank_label_mod")));
  EXPECT_EQ(pdf.text("16.12.2026").size, 4);
  EXPECT_EQ(pdf.text("07:05").size, 4);

  // 1.6 × UH = 14.5 pt, and "33 m" never fits a column 3.2 wide: one step
  // down ends the fit at 13.5, below the limit of 14.
  RecordingDocument narrow({10, 6 + 14.5 / 1.6 / 0.8});
  ASSERT_TRUE(mod_.Render(narrow, test::examplePayload("tank_label_mod")));
  // The limit is tested before a step and not after it, so the result can end up to one point
  // below 14.
  EXPECT_NEAR(narrow.text("33 m").size, 13.5, 1e-9);
}

TEST_F(TankLabels, TimesFollowTheZoneAndAreNeverRoundedUp) {
  auto payload = test::examplePayload("tank_label_mod");
  // In Berlin this is 23:59:30, where rounding to the nearest minute would give 00:00.
  payload.Overwrite.Timestamp = 1797461970;  // 2026-12-16 22:59:30 UTC
  {
    RecordingDocument pdf({160, 100});
    ASSERT_TRUE(mod_.Render(pdf, payload));
    // The lookup is the whole check; its result is not needed.
    pdf.text("23:59");
  }
  test::ScopedTimeZone newYork("America/New_York");
  RecordingDocument pdf({160, 100});
  ASSERT_TRUE(mod_.Render(pdf, payload));
  pdf.text("17:59");
}

TEST_F(TankLabels, NoFooterDrawsNothingBelowDateAndTime) {
  auto payload = test::examplePayload("tank_label_mod");
  // White space alone counts as no footer. Four of the five texts of the full label remain, with
  // the time drawn last.
  payload.MetaData.PrinterFooter = " \n ";
  RecordingDocument pdf({160, 100});
  ASSERT_TRUE(mod_.Render(pdf, payload));
  EXPECT_EQ(pdf.texts.size(), 4u);
  EXPECT_EQ(pdf.texts.back().text, "07:05");
}

TEST_F(TankLabels, OwnerNameIsFittedAndCentred) {
  for (const std::string name : {"Jürgen Müller", "Maximilian Mustermann-Schulze", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                                 "Al"}) {
    SCOPED_TRACE(name);
    auto payload = test::examplePayload("tank_label_owner");
    // The added blanks and tab must be trimmed off, since the lookup below uses the bare name.
    payload.Overwrite.Customer = "  " + name + "\t";
    RecordingDocument pdf(pageSizeFor("tank_label_owner", 100, 160));
    ASSERT_TRUE(owner_.Render(pdf, payload)) << pdf.dump();
    const auto& drawn = pdf.text(name);
    EXPECT_EQ(drawn.font, "Helvetica-Bold");
    EXPECT_EQ(drawn.align, "CM");
    EXPECT_EQ(drawn.x, 3);
    EXPECT_EQ(drawn.y, 3);
    EXPECT_EQ(drawn.width, 154);
    EXPECT_EQ(drawn.height, 94);
    // Whole-point steps down from 150.4 (1.6 × 94) until the bold text is at
    // most 150 mm wide, or no longer above 6.
    const double steps = 150.4 - drawn.size;
    EXPECT_NEAR(steps, std::round(steps), 1e-9);
    // At 6 or less the fit has given up and the name may still be too wide, so the width is
    // checked only above that.
    if (drawn.size > 6) {
      EXPECT_LE(drawn.textWidth, 150);
    }
    // At least one step was taken, so one point more must still be too wide; otherwise the fit
    // went further down than it had to.
    if (steps > 0.5) {
      RecordingDocument measure({160, 100});
      measure.setFont("Helvetica", "B", drawn.size + 1);
      EXPECT_GT(measure.stringWidth(name), 150);
    }
    EXPECT_NEAR(drawn.textX + drawn.textWidth / 2, 80, 1e-9);
    EXPECT_NEAR(drawn.baseline, 3 + 47 + 0.3 * drawn.size * mm, 1e-9);
  }
}

TEST_F(TankLabels, OwnerLabelWithoutANameIsRefused) {
  // The last name contains a no-break space, which must count as blank just like the tab and the
  // line feed.
  for (const std::string name : {"", "   ", "\t\u00a0\n"}) {
    auto payload = test::examplePayload("tank_label_owner");
    payload.Overwrite.Customer = name;
    RecordingDocument pdf({160, 100});
    const auto rendered = owner_.Render(pdf, payload);
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.error().message(), "owner name is required");
    EXPECT_TRUE(pdf.texts.empty());
  }
}

TEST_F(TankLabels, PagesWithNoRoomAreRefusedWithoutDrawing) {
  // The margins use up 6 each way: the first two pages keep no width or no height, the third keeps
  // 0.5.
  for (const PageSize page : {PageSize{6, 100}, PageSize{160, 6}, PageSize{6.5, 6.5}}) {
    for (const Template* label : {static_cast<const Template*>(&mod_), static_cast<const Template*>(&owner_)}) {
      RecordingDocument pdf(page);
      const auto rendered = label->Render(pdf, test::examplePayload(std::string(label->Name())));
      if (page.Width == 6.5) {
        EXPECT_TRUE(rendered) << "0.5 mm of content is room enough";
        continue;
      }
      ASSERT_FALSE(rendered);
      EXPECT_EQ(rendered.error().message(), "invalid page dimensions");
      EXPECT_TRUE(pdf.texts.empty());
      EXPECT_TRUE(pdf.lines.empty());
    }
  }
}

}  // namespace
}  // namespace tankwright::printing
