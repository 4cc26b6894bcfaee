/*
 * Checks that the SVG preview matches the PDF label. drawBoth renders one template with one
 * payload onto two recording documents, one around the PDF writer and one around SvgDocument. One
 * test compares the two lists of calls, another parses the SVG text and compares its elements with
 * the texts and lines recorded for the PDF, and the last compares the errors of GeneratePDF and
 * GenerateSVG and the page of a label without a size.
 */
#include <cstdio>
#include <functional>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "printing/generate_pdf.hpp"
#include "printing/generate_svg.hpp"
#include "printing/page_layout.hpp"
#include "printing/svg_document.hpp"
#include "printing/template_registry.hpp"
#include "printing_fixtures.hpp"
#include "recording_document.hpp"

namespace tankwright::printing {
namespace {

namespace pt = boost::property_tree;
using test::RecordingDocument;

// Millimetres in a point: a font size of 36 points is 12.7 in the SVG.
constexpr double mm = 25.4 / 72;

// Texts that XML must escape, characters from Windows-1252's upper half and
// one it lacks, on every label.
PrintPayload awkwardPayload(std::string templateName, std::int32_t width, std::int32_t height) {
  auto payload = test::examplePayload(std::move(templateName));
  payload.MetaData.LabelWidth = width;
  payload.MetaData.LabelHeight = height;
  // The literal is split before "d" because d is a hex digit and would otherwise be read as part
  // of the escape \xBC. The "e" in Blender below is split off for the same reason.
  payload.MetaData.PrinterFooter = " <Tauch & Co> \xE2\x80\x9EN\xC3\xBC" "d\xE2\x80\x9C \xF0\x9F\x98\x80 \"1\" ";
  payload.Overwrite.Customer = "J\xC3\xB6rg & <M\xC3\xBCller> \xF0\x9F\x98\x80";
  payload.Orig.Blender = "Hans Stra\xC3\x9F" "e \xE2\x82\xAC";
  return payload;
}

// Every template on a tall, a wide and a small label: both orientations each.
struct Case {
  const char* name;
  std::int32_t width, height;
};
constexpr Case cases[] = {
    {"analyze_label", 100, 160},    {"analyze_label", 160, 100},    {"analyze_label", 62, 29},
    {"tank_label_mod", 100, 160},   {"tank_label_mod", 160, 100},   {"tank_label_mod", 29, 62},
    {"tank_label_owner", 100, 160}, {"tank_label_owner", 160, 100}, {"tank_label_owner", 62, 29},
};

// Both recordings of one case. svgText stays empty if the template is not found or the SVG output
// fails.
struct Drawn {
  RecordingDocument pdf;
  RecordingDocument svg;
  std::string svgText;
};

Drawn drawBoth(const Case& c) {
  // Both documents get the same page, so a difference between their records comes from the
  // documents and not from the layout.
  const PageSize page = pageSizeFor(c.name, c.width, c.height);
  Drawn drawn{RecordingDocument(page), RecordingDocument(std::make_unique<SvgDocument>(page)), {}};
  const auto found = GetTemplate(c.name);
  if (!found) {
    ADD_FAILURE() << found.error().message();
    return drawn;
  }
  const auto payload = awkwardPayload(c.name, c.width, c.height);
  EXPECT_TRUE((*found)->Render(drawn.pdf, payload)) << drawn.pdf.dump();
  EXPECT_TRUE((*found)->Render(drawn.svg, payload)) << drawn.svg.dump();
  EXPECT_TRUE(drawn.pdf.output());
  auto svg = drawn.svg.output();
  EXPECT_TRUE(svg) << svg.error().message();
  if (svg) drawn.svgText = *svg;
  return drawn;
}

// Throws if the attribute is missing or does not start with a number, which fails the running
// test.
double number(const pt::ptree& element, const char* attribute) {
  return std::stod(element.get<std::string>(std::string("<xmlattr>.") + attribute));
}

// Points into the parsed tree, which must stay alive and unchanged while this is used.
struct ShownText {
  const pt::ptree* element;
  std::string rotation;  // the transform of the group it is in, if any
};

// Walks the tree in document order, so the n-th text found belongs to the n-th cell recorded.
// Inside a group the group's own transform replaces the outer one, as RecordingDocument keeps only
// the latest rotation too. A group without a transform attribute throws.
void collect(const pt::ptree& node, const std::string& rotation, std::vector<ShownText>& texts,
             std::vector<const pt::ptree*>& lines) {
  // Bound by reference, so the stored addresses are those of the tree's own nodes.
  for (const auto& [name, child] : node) {
    if (name == "text") texts.push_back({&child, rotation});
    if (name == "line") lines.push_back(&child);
    if (name == "g") collect(child, child.get<std::string>("<xmlattr>.transform"), texts, lines);
  }
}

TEST(SvgPreview, GetsExactlyTheDrawingCallsOfThePdf) {
  test::ScopedTimeZone berlin("Europe/Berlin");
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}x{}", c.name, c.width, c.height));
    const Drawn drawn = drawBoth(c);
    // The calls include every measured width, so the widths agree to the bit.
    EXPECT_EQ(drawn.svg.calls, drawn.pdf.calls);
  }
}

TEST(SvgPreview, ParsesWithThePdfsPageTextsAndLines) {
  test::ScopedTimeZone berlin("Europe/Berlin");
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}x{}", c.name, c.width, c.height));
    const Drawn drawn = drawBoth(c);
    pt::ptree tree;
    std::istringstream in(drawn.svgText);
    ASSERT_NO_THROW(pt::read_xml(in, tree)) << drawn.svgText;
    const pt::ptree& svg = tree.get_child("svg");
    const PageSize page = pageSizeFor(c.name, c.width, c.height);
    EXPECT_EQ(svg.get<std::string>("<xmlattr>.width"), fmt::format("{}mm", page.Width));
    EXPECT_EQ(svg.get<std::string>("<xmlattr>.height"), fmt::format("{}mm", page.Height));
    EXPECT_EQ(svg.get<std::string>("<xmlattr>.viewBox"), fmt::format("0 0 {} {}", page.Width, page.Height));

    std::vector<ShownText> texts;
    std::vector<const pt::ptree*> lines;
    collect(svg, "", texts, lines);
    // Stops here on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(texts.size(), drawn.pdf.texts.size()) << drawn.svgText;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const test::DrawnText& want = drawn.pdf.texts[i];
      const pt::ptree& text = *texts[i].element;
      SCOPED_TRACE(want.text);
      // What Windows-1252 lacks prints as "?" and previews as "?".
      std::string shown = want.text;
      // The character takes four bytes in UTF-8 and becomes one "?". Replacing the first find is
      // enough, as each text of awkwardPayload holds it once.
      if (const auto at = shown.find("\xF0\x9F\x98\x80"); at != std::string::npos) shown.replace(at, 4, "?");
      EXPECT_EQ(text.data(), shown);
      EXPECT_NEAR(number(text, "x"), want.textX, 1e-4);
      EXPECT_NEAR(number(text, "y"), want.baseline, 1e-4);
      EXPECT_NEAR(number(text, "font-size"), want.size * mm, 1e-4);
      EXPECT_NEAR(number(text, "textLength"), want.textWidth, 1e-4);
      EXPECT_EQ(text.get<std::string>("<xmlattr>.font-family"), "Helvetica, Arial, sans-serif");
      // A missing attribute reads as "", which is what regular text must have.
      EXPECT_EQ(text.get<std::string>("<xmlattr>.font-weight", ""), want.font == "Helvetica-Bold" ? "bold" : "");
      // Counter-clockwise on the page is a negative angle where y grows downwards.
      ASSERT_EQ(texts[i].rotation.empty(), !want.rotation) << texts[i].rotation;
      if (want.rotation) {
        double angle = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(texts[i].rotation.c_str(), "rotate(%lf %lf %lf)", &angle, &x, &y), 3);
        // Compared exactly, with the sign turned: 90 in the recording must be -90 in the SVG.
        EXPECT_EQ(angle, -want.rotation->angle);
        EXPECT_NEAR(x, want.rotation->x, 1e-6);
        EXPECT_NEAR(y, want.rotation->y, 1e-6);
      }
    }
    ASSERT_EQ(lines.size(), drawn.pdf.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& want = drawn.pdf.lines[i];
      EXPECT_NEAR(number(*lines[i], "x1"), want.x1, 1e-4);
      EXPECT_NEAR(number(*lines[i], "y1"), want.y1, 1e-4);
      EXPECT_NEAR(number(*lines[i], "x2"), want.x2, 1e-4);
      EXPECT_NEAR(number(*lines[i], "y2"), want.y2, 1e-4);
      // Compared as text, so the way the number is written counts as well as its value.
      EXPECT_EQ(lines[i]->get<std::string>("<xmlattr>.stroke-width"), "0.200025");
    }
  }
}

TEST(SvgPreview, FailsWhereThePdfFails) {
  // Each change spoils a valid owner label in one way: the template name's case, a blank customer,
  // a width too small, a height too large.
  const std::function<void(PrintPayload&)> changes[] = {
      [](PrintPayload& p) { p.MetaData.Template = "Analyze_Label"; },
      [](PrintPayload& p) { p.Overwrite.Customer = "  "; },
      [](PrintPayload& p) { p.MetaData.LabelWidth = 5; },
      [](PrintPayload& p) { p.MetaData.LabelHeight = 6000; },
  };
  for (const auto& change : changes) {
    auto payload = test::examplePayload("tank_label_owner");
    change(payload);
    const auto pdf = GeneratePDF(payload);
    const auto svg = GenerateSVG(payload);
    ASSERT_FALSE(pdf);
    ASSERT_FALSE(svg);
    std::string expected = pdf.error().message();
    // "failed to generate " is 19 characters long, so this swaps "PDF" for "SVG". Errors without
    // that prefix must read the same for both.
    if (expected.starts_with("failed to generate PDF")) expected.replace(19, 3, "SVG");
    EXPECT_EQ(svg.error().message(), expected);
  }
  // A label without a size gets the PDF writer's A4 page.
  auto payload = test::examplePayload("analyze_label");
  // A width of 0 is enough to count as no size; the height is still 160.
  payload.MetaData.LabelWidth = 0;
  const auto svg = GenerateSVG(payload);
  ASSERT_TRUE(svg) << svg.error().message();
  EXPECT_NE(svg->find("width=\"210.001556mm\" height=\"297.000083mm\""), std::string::npos) << svg->substr(0, 200);
}

}  // namespace
}  // namespace tankwright::printing
