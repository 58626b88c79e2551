// Report.svg: the drawing of the placement's picture, its text made safe for XML, and when the
// placement report writes it.
#include "engine/placement/placement_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/placement/placement_map.h"
#include "engine/placement/planner.h"
#include "engine/placement/report.h"
#include "support/placement_tables.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::InWorkingFolder;
using testing::MakeTables;

// One box group of the drawing: its attributes and its title.
struct SvgBox {
  // Keyed by attribute name; the values, like the title and the label below, are kept exactly as
  // they stand in the SVG, so a test that compares text with special characters runs Unescape
  // first.
  std::map<std::string, std::string> Attributes;
  std::string Title;
  std::string Label;  // the text drawn in it, when any
  std::string Body;   // everything in the group
};

// The text between open and close after from, and where it ends; npos when there is none.
std::string Between(const std::string& text, size_t& from, const std::string& open,
                    const std::string& close) {
  // An empty open matches at from itself, so the text starts right there. Once from is npos, find
  // gives npos again, so a further call also returns "" and leaves from at npos.
  size_t start = text.find(open, from);
  // The search for close starts behind open, so the two may share characters. A missing open skips
  // this search and shares the exit below with a missing close.
  size_t end = start == std::string::npos ? start : text.find(close, start + open.size());
  if (end == std::string::npos) {
    from = std::string::npos;
    return "";
  }
  // Moving from behind close lets a caller walk through the text with repeated calls. An empty
  // result alone is no sign of the end, since open and close may stand side by side; the loops
  // test from for npos instead.
  from = end + close.size();
  return text.substr(start + open.size(), end - start - open.size());
}

// Reads the groups with plain text searches, not an XML parser. It relies on groups that don't
// nest, on attributes in double quotes, and on no raw '>' within an attribute value.
std::vector<SvgBox> BoxesOf(const std::string& svg) {
  std::vector<SvgBox> boxes;
  for (size_t at = 0;;) {
    std::string group = Between(svg, at, "<g ", "</g>");
    if (at == std::string::npos) break;
    SvgBox box;
    box.Body = group;
    size_t inside = 0;
    // The start tag's rest, up to its '>'. It leaves inside behind the tag, where the search for
    // the title goes on.
    std::string attributes = Between(group, inside, "", ">");
    // Each round takes a name up to =" and then a value up to the next quote. For id="box0"
    // data-kind="x" that gives id and box0, then data-kind with a space before it. After the last
    // value no =" is left, and the loop ends.
    for (size_t a = 0;;) {
      std::string name = Between(attributes, a, "", "=\"");
      if (a == std::string::npos) break;
      // From the second attribute on, the name still has the space that parts it from the value
      // before.
      size_t first = name.find_first_not_of(' ');
      box.Attributes[name.substr(first)] = Between(attributes, a, "", "\"");
    }
    box.Title = Between(group, inside, "<title>", "</title>");
    // Starts behind the title, so words in the hover text can't pass for a drawn label. Only the
    // group's first text element counts; a group without one keeps an empty Label.
    size_t text = group.find("<text ", inside);
    if (text != std::string::npos) box.Label = Between(group, text, ">", "</text>");
    boxes.push_back(box);
  }
  return boxes;
}

// True when every '&' starts one of XML's five entities.
bool EntitiesOnly(const std::string& text) {
  // Stricter than XML itself: a numeric reference such as &#38; counts as unknown too.
  for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
    bool known = false;
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
      // At the end of the text compare sees only the characters that are left, so an entity that
      // is cut off doesn't match.
      known = known || text.compare(at, std::string(entity).size(), entity) == 0;
    }
    if (!known) return false;
  }
  return true;
}

// The XML text of escaped character data, read back.
std::string Unescape(std::string text) {
  // &amp; has to come last. For "&amp;lt;" the earlier rounds find nothing and the last gives
  // "&lt;", the text that was escaped. With &amp; first, the &lt; round would turn that into "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    // The search goes on behind the character just put in, so "&amp;amp;" becomes "&amp;" and
    // isn't unescaped a second time.
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

// The texts of the drawing's elements of one class, in order.
std::vector<std::string> TextsOf(const std::string& svg, const std::string& role) {
  std::vector<std::string> texts;
  // The closing quote makes the class match whole, and with no '>' further attributes may follow.
  // The class has to be the element's first attribute to be found.
  std::string open = "<text class=\"" + role + "\"";
  for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
    size_t from = svg.find('>', at) + 1;
    texts.push_back(Unescape(svg.substr(from, svg.find("</text>", from) - from)));
  }
  return texts;
}

// Greeting goes to the start of the range at $200. The $2D bytes left there are too few for Text,
// which goes to the file's end at $400 and ends at $700, where the remaining space begins.
TEST(PlacementSvgTest, EveryBoxIsDrawnInOrderWithItsAddresses) {
  InjectorTables tables =
      MakeTables({{"Main", 0x100, 0x20}, {"Greeting", kFloating, 0x13}, {"Text", kFloating, 0x300}},
                 {{0x200, 0x240}}, 0x400, kNoLimit);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
  std::string svg = PlacementSvg(picture);
  // With position 0, rfind can match only at the very start, so this checks how the text begins.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  std::vector<SvgBox> boxes = BoxesOf(svg);
  // Stops the test on a wrong count, since the loop and the fixed indexes below would read past
  // the end.
  ASSERT_EQ(boxes.size(), picture.Boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const MapBox& box = picture.Boxes[i];
    EXPECT_EQ(boxes[i].Attributes["id"], "box" + std::to_string(i));
    EXPECT_EQ(boxes[i].Attributes["data-kind"], KindName(box.Kind));
    EXPECT_EQ(boxes[i].Attributes["data-start"], HexAddress(box.Start));
    EXPECT_EQ(boxes[i].Attributes["data-end"], HexAddress(box.End));
    EXPECT_EQ(boxes[i].Attributes["data-index"], std::to_string(box.Index));
    EXPECT_EQ(Unescape(boxes[i].Title), HoverText(box));
  }
  EXPECT_EQ(boxes[3].Title, "Segment 001 - Greeting: Offset $200  Size $13");
  // $13 of $40 is 19 of 64 bytes, 29.7 percent, so the share is rounded down. The title has two
  // lines, the range and its fill.
  EXPECT_EQ(boxes[2].Title,
            "Dispose 000: Offset $200  End $240  Size $40\n"
            "Dispose 000: 29% used ($13 of $40)")
      << "a range's hover text holds its fill, which may find no room elsewhere";
  EXPECT_EQ(boxes[5].Attributes["data-kind"], "appended");
  EXPECT_EQ(boxes[5].Label, "Text") << "a wide segment carries its name";
  EXPECT_EQ(boxes[3].Label, "Greeting") << "a narrow one under the axis";
  EXPECT_NE(boxes[3].Body.find("<line class=\"leader\""), std::string::npos);
  EXPECT_NE(boxes[3].Body.find("<text class=\"lane-label\""), std::string::npos);
  EXPECT_NE(boxes[5].Body.find("<text class=\"label\""), std::string::npos);
  EXPECT_NE(svg.find("Remaining Available Space: Offset $700  Size *Unlimited*"),
            std::string::npos);
  EXPECT_NE(svg.find("data-failed=\"no\""), std::string::npos);
}

struct EscapeCase {
  const char* Name;
  std::string Text;
  std::string Xml;
};

// GoogleTest finds this through the type's namespace and prints the case's name for a parameter
// instead of its raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.Name;
}

// EF BF BD is U+FFFD, the replacement character. Bad input gets one for each byte, not one for
// each sequence: the two bytes of a cut-off sequence give two, a surrogate's three give three. The
// control characters are split into several literals because a hex escape takes every hex digit
// that follows, so "\x01b" would be one escape. The zero byte is added as a string of its own,
// with its length given.
const EscapeCase kEscapeCases[] = {
    {"plain", "Greeting_2", "Greeting_2"},
    {"markup characters", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
    {"an entity stays text", "&amp;", "&amp;amp;"},
    {"UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"control characters",
     std::string("a\x01"
                 "b\x1B"
                 "c\x7F",
                 6) +
         std::string(1, '\0'),
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"
     "c\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"a Latin-1 byte", "caf\xE9", "caf\xEF\xBF\xBD"},
    {"a cut-off sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"no character U+FFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
};

class XmlTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlTextTest, MakesTextSafeForXml) {
  EXPECT_EQ(XmlText(GetParam().Text), GetParam().Xml);
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlTextTest, ::testing::ValuesIn(kEscapeCases),
                         testing::NameField());

TEST(PlacementSvgTest, NamesThatNeedEscapingAreEscapedInTitlesAndLabels) {
  // Holds all five characters that XML has entities for.
  const std::string name = "Tom & \"Jerry\" <'s>";
  InjectorTables tables = MakeTables({{name, 0, 0x800}}, {}, 0x800, kNoLimit);
  std::string svg = PlacementSvg(MakePlacementPicture(PlaceSegments(tables), tables));
  // The raw name must appear nowhere in the file, not just not in the title and the label.
  EXPECT_EQ(svg.find(name), std::string::npos);
  std::vector<SvgBox> boxes = BoxesOf(svg);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Unescape(boxes[1].Title), "Segment 000 - " + name + ": Offset $0  Size $800");
  EXPECT_EQ(Unescape(boxes[1].Label), name);
  // Outside the markup itself no '<' or '&' stands alone.
  EXPECT_TRUE(EntitiesOnly(svg));
}

TEST(PlacementSvgTest, AFailedPlacementIsMarked) {
  // Without a range the segment can only go to the end: $400 + $200 = $600, which is $100 past the
  // limit of $500. The box is still drawn over its full length.
  InjectorTables tables = MakeTables({{"Too", kFloating, 0x200}}, {}, 0x400, 0x500);
  std::string svg = PlacementSvg(MakePlacementPicture(PlaceSegments(tables), tables));
  EXPECT_NE(svg.find("data-failed=\"yes\""), std::string::npos);
  EXPECT_NE(svg.find("Unable to fit data"), std::string::npos);
  std::vector<SvgBox> boxes = BoxesOf(svg);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Attributes["data-start"], "$400");
  EXPECT_EQ(boxes[1].Attributes["data-end"], "$600");
  EXPECT_NE(svg.find("<rect class=\"failed\""), std::string::npos);
  EXPECT_EQ(TextsOf(svg, "line-label").front(),
            "Segment 000 - Too did not fit: $400 - $600, $100 past MaxSize");
}

TEST(PlacementSvgTest, HoldsTheLegendTicksLinesAndLabels) {
  // The first test's tables with a limit added. Text ends at $700, below $800, so the placement
  // fits and the axis runs on to the limit.
  InjectorTables tables =
      MakeTables({{"Main", 0x100, 0x20}, {"Greeting", kFloating, 0x13}, {"Text", kFloating, 0x300}},
                 {{0x200, 0x240}}, 0x400, 0x800);
  PlacementPicture picture = MakePlacementPicture(PlaceSegments(tables), tables);
  std::string svg = PlacementSvg(picture);
  std::vector<std::string> legend = TextsOf(svg, "legend-label");
  EXPECT_EQ(legend, (std::vector<std::string>{"image", "fixed segment", "dispose range",
                                              "floating segment", "unused space", "appended at end",
                                              "file end", "MaxSize limit"}));
  std::vector<std::string> ticks = TextsOf(svg, "tick-label");
  // Only a lower bound, so the spacing of the ticks may change without breaking the test.
  EXPECT_GE(ticks.size(), 4u);
  EXPECT_EQ(ticks.front(), "$0");
  EXPECT_NE(std::find(ticks.begin(), ticks.end(), "$800"), ticks.end()) << "the axis end";
  EXPECT_EQ(TextsOf(svg, "line-label"),
            (std::vector<std::string>{"File End $400", "MaxSize $800"}));
  EXPECT_NE(svg.find("<line class=\"limit\""), std::string::npos);
  EXPECT_NE(svg.find("<line class=\"file-end\""), std::string::npos);
  // The fill may be drawn as a caption or as a lane label, depending on the room, so both lists
  // are searched together.
  std::vector<std::string> fills = TextsOf(svg, "caption");
  std::vector<std::string> lanes = TextsOf(svg, "lane-label");
  fills.insert(fills.end(), lanes.begin(), lanes.end());
  EXPECT_NE(std::find(fills.begin(), fills.end(), "Dispose 000: 29% used ($13 of $40)"),
            fills.end());
  // Readable as it stands: the labels' size, and as wide as the layout wants.
  EXPECT_NE(svg.find("font-size=\"11\""), std::string::npos);
  // Lays the same picture out again, so the size and the number of shapes come from the layout and
  // not from fixed numbers here.
  MapDrawing drawing = DrawMap(picture);
  EXPECT_NE(svg.find("width=\"" + std::to_string(drawing.Width) + "\" height=\"" +
                     std::to_string(drawing.Height) + "\""),
            std::string::npos);
  // Every shape of the drawing is in the file.
  size_t elements = 0;
  // Counts the elements whose first attribute is a class. The sum matches only if each shape gives
  // one such element, so a new kind of shape with another tag needs its tag in this list.
  for (const char* tag : {"<rect class=", "<line class=", "<text class="}) {
    for (size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1)) ++elements;
  }
  EXPECT_EQ(elements, drawing.Shapes.size());
}

// The placement report, with and without the map.
class MapFileTest : public InWorkingFolder {
 protected:
  // Records the pictures the engine shows.
  struct Front : testing::TestFrontEnd {
    // Keeps a copy, so the tests can look at the picture after the engine's call has returned.
    void ShowPlacement(const PlacementPicture& picture) override { shown.push_back(picture); }
    std::vector<PlacementPicture> shown;
  };
  // Has to stay above mapped_: members are built in the order of their declaration, and the engine
  // is given this front end.
  Front front_;
  Engine mapped_{front_, platform_};

  // A is just as long as the range at $200 and fills it, so B goes to the file's end and takes
  // $400 to $408. A limit below $408 therefore makes B overflow.
  static InjectorTables Tables(uint32_t limit = kNoLimit) {
    return MakeTables({{"Main", 0x100, 0x20}, {"A", kFloating, 0x10}, {"B", kFloating, 8}},
                      {{0x200, 0x210}}, 0x400, limit);
  }
};

TEST_F(MapFileTest, WithoutTheMapNothingMoreIsWrittenOrShown) {
  InjectorTables tables = Tables();
  ASSERT_FALSE(Failed(PlaceAndReport(engine_, tables)));
  EXPECT_TRUE(dir_.Exists("Report.txt"));
  EXPECT_FALSE(dir_.Exists("Report.svg"));
  // Fresh tables, so nothing the first run may have left in them reaches the second.
  InjectorTables again = Tables();
  ASSERT_FALSE(Failed(PlaceAndReport(mapped_, again)));
  EXPECT_TRUE(front_.shown.empty()) << "the engine was not asked for the map";
  EXPECT_FALSE(dir_.Exists("Report.svg"));
}

TEST_F(MapFileTest, TheMapGoesBesideTheReportAndToTheFrontEnd) {
  // An older file in place shows that the map is replaced, not added to or kept.
  dir_.Write("Report.svg", "an older map");
  mapped_.options().Map = true;
  InjectorTables tables = Tables();
  ASSERT_FALSE(Failed(PlaceAndReport(mapped_, tables)));
  std::string svg = dir_.Read("Report.svg");
  ASSERT_EQ(front_.shown.size(), 1u);
  // File and front end get the same picture: drawing the one that was shown gives the file's exact
  // text.
  EXPECT_EQ(svg, PlacementSvg(front_.shown[0]));
  std::vector<SvgBox> boxes = BoxesOf(svg);
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_EQ(boxes[5].Title, "Segment 002 - B: Offset $400  Size $8");
  EXPECT_EQ(front_.output, "") << "nothing new on the output";
  EXPECT_EQ(front_.diagnostics, "");
  // No output file may stay open after the run.
  EXPECT_EQ(platform_.open_outputs, 0);
}

TEST_F(MapFileTest, AnOverflowMapsAsFarAsThePlacementGot) {
  mapped_.options().Map = true;
  // B would end at $408, 4 bytes past this limit. The call fails, yet the map is both written and
  // shown.
  InjectorTables tables = Tables(0x404);
  EXPECT_TRUE(Failed(PlaceAndReport(mapped_, tables)));
  ASSERT_EQ(front_.shown.size(), 1u);
  EXPECT_TRUE(front_.shown[0].Failed);
  EXPECT_NE(dir_.Read("Report.svg").find("data-failed=\"yes\""), std::string::npos);
}

TEST_F(MapFileTest, FixedSegmentsThatDontFitLeaveTheOldMap) {
  mapped_.options().Map = true;
  dir_.Write("Report.svg", "an older map");
  // A fixed segment from $100 to $1100 can't stay below $800. Unlike a floating segment's
  // overflow, this leaves no picture: nothing is shown, and the file on disk stays untouched.
  InjectorTables tables = MakeTables({{"Huge", 0x100, 0x1000}}, {}, 0x400, 0x800);
  EXPECT_TRUE(Failed(PlaceAndReport(mapped_, tables)));
  EXPECT_EQ(dir_.Read("Report.svg"), "an older map");
  EXPECT_TRUE(front_.shown.empty());
}

TEST_F(MapFileTest, AnUnwritableMapSaysSoAndFails) {
  mapped_.options().Map = true;
  // A folder with the map's name makes the write fail, while the text report beside it can still
  // be written.
  platform_.AddFolder(dir_ / "Report.svg");
  InjectorTables tables = Tables();
  EXPECT_TRUE(Failed(PlaceAndReport(mapped_, tables)));
  mapped_.EndFailure();  // its message, which the batch's place would follow
  EXPECT_EQ(front_.output,
            "Can't write file: Report.svg\n"
            "The disk may be full, or the file may be write protected\n");
  EXPECT_TRUE(dir_.Exists("Report.txt"));
  EXPECT_EQ(front_.shown.size(), 1u) << "the window still shows it";
}

TEST_F(MapFileTest, TheMapGoesIntoTheWorkingFolder) {
  mapped_.options().Map = true;
  platform_.AddFolder("/elsewhere");
  // The folder changes after the engine was built, so the map's path must follow the current
  // working folder, not the one at the start.
  ASSERT_FALSE(Failed(mapped_.ChangeWorkingFolder("/elsewhere")));
  InjectorTables tables = Tables();
  ASSERT_FALSE(Failed(PlaceAndReport(mapped_, tables)));
  EXPECT_TRUE(platform_.File("/elsewhere/Report.svg").has_value());
  EXPECT_FALSE(dir_.Exists("Report.svg"));
}

}  // namespace
}  // namespace varnoke
