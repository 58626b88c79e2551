/*
 * Turns a placement picture into one SVG string. DrawMap supplies a flat list of shapes and the
 * image size; the root element records the scale and the broken stretches, then the list is walked
 * once, with loose shapes written directly and the shapes of a box wrapped in a group. Hover
 * texts, line titles and labels go through XmlText, which escapes markup and replaces bytes that
 * XML cannot hold. The helpers return strings or append to the one being built, so output order is
 * call order.
 */
#include "engine/placement/placement_svg.h"

#include <algorithm>
#include <vector>

#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t Utf8Length(std::string_view text, size_t at) {
  // Plain char may be signed, and then bytes from 0x80 up would compare as negative numbers.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length;
  // The allowed range of the second byte. Some leads narrow it below: E0 80 AF would be an
  // overlong '/', and is refused because 0x80 is less than 0xA0. F4 stops at 0x8F because code
  // points end at U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This must come before the reads below, which would otherwise run past the end of a truncated
  // sequence.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  // U+FFFE and U+FFFF are no XML characters.
  if (lead == 0xEF && byte(at + 1) == 0xBF && byte(at + 2) >= 0xBE) return 0;
  return length;
}

std::string Colour(uint32_t rgb) {
  return Format("#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
}

// An address as the attributes hold it.
std::string Attribute(uint64_t address) {
  return HexAddress(address);
}

}  // namespace

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    char c = text[at];
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
          // allows.
          if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kReplacement;
          } else if (byte == 0x7F) {
            out += kReplacement;
          } else {
            out += c;
          }
      }
      ++at;
      continue;
    }
    size_t length = Utf8Length(text, at);
    if (length == 0) {
      // Only one byte is skipped, so decoding resumes at the very next one. A text ending in E2 82
      // therefore gives two replacement characters, one for the cut-off lead and one for the stray
      // 82.
      out += kReplacement;
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

namespace {

const char* AnchorName(MapAnchor anchor) {
  switch (anchor) {
    case MapAnchor::Start:
      return "start";
    case MapAnchor::Middle:
      return "middle";
    case MapAnchor::End:
      return "end";
  }
  return "start";
}

// The no-colour value is tested first because Colour keeps just the low 24 bits and would print it
// as an ordinary colour.
std::string Paint(uint32_t colour) {
  return colour == kMapNoColour ? std::string("none") : Colour(colour);
}

void WriteShape(std::string& svg, const MapShape& shape) {
  const char* dash = shape.Dashed ? " stroke-dasharray=\"4 3\"" : "";
  switch (shape.Kind) {
    case MapShapeKind::Rect:
      // Negative sizes are clamped to 0, since SVG does not allow them.
      svg += Format(
          "<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" "
          "stroke=\"%s\"%s/>",
          RoleName(shape.Role), shape.X, shape.Y, std::max(shape.Width, 0),
          std::max(shape.Height, 0), Paint(shape.Fill).c_str(), Paint(shape.Stroke).c_str(), dash);
      break;
    case MapShapeKind::Line:
      // The tag is left open here, because the text decides whether it closes at once or holds a
      // title.
      svg += Format("<line class=\"%s\" x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\"%s",
                    RoleName(shape.Role), shape.X, shape.Y, shape.X2, shape.Y2,
                    Paint(shape.Stroke).c_str(), dash);
      // A line with a text shows it on hover (a break's stretch).
      if (shape.Text.empty()) {
        svg += "/>";
      } else {
        svg += "><title>" + XmlText(shape.Text) + "</title></line>";
      }
      break;
    case MapShapeKind::Text:
      svg += Format("<text class=\"%s\" x=\"%d\" y=\"%d\"", RoleName(shape.Role), shape.X, shape.Y);
      // Start is SVG's default anchor, so it is not written.
      if (shape.Anchor != MapAnchor::Start) {
        svg += Format(" text-anchor=\"%s\"", AnchorName(shape.Anchor));
      }
      // Glyphs are painted by fill, so a text's Stroke colour is written as its fill. Black (0) is
      // SVG's default and is omitted.
      if (shape.Stroke != kMapNoColour && shape.Stroke != 0) {
        svg += Format(" fill=\"%s\"", Colour(shape.Stroke).c_str());
      }
      svg += ">";
      svg += XmlText(shape.Text);
      svg += "</text>";
      break;
  }
}

// The broken stretches of the axis, "$start-$end" apart by blanks, so that a reader can tell
// where each address is drawn.
std::string Breaks(const MapDrawing& drawing) {
  std::string breaks;
  for (const MapStretch& stretch : drawing.Stretches) {
    if (!stretch.Broken) continue;
    if (!breaks.empty()) breaks += ' ';
    breaks += Attribute(stretch.Start) + "-" + Attribute(stretch.End);
  }
  return breaks;
}

}  // namespace

std::string PlacementSvg(const PlacementPicture& picture) {
  MapDrawing drawing = DrawMap(picture);
  int width = drawing.Width;
  int height = drawing.Height;
  std::string svg;
  // A size estimate that saves reallocations; a longer drawing still grows the string.
  svg.reserve(512 + picture.Boxes.size() * 400 + drawing.Shapes.size() * 80);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += Format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
      "viewBox=\"0 0 %d %d\" font-family=\"monospace\" font-size=\"%d\" data-end=\"%s\" "
      "data-failed=\"%s\" data-bar-left=\"%d\" data-bar-right=\"%d\" data-per-byte=\"%.12g\" "
      "data-breaks=\"%s\">\n",
      width, height, width, height, kMapFontSize, Attribute(picture.End).c_str(),
      picture.Failed ? "yes" : "no", BarLeft(), BarRight(width), drawing.PixelsPerByte,
      Breaks(drawing).c_str());
  svg += "<title>";
  svg += msg::kMapTitle;
  svg += "</title>\n";
  // SVG paints in document order, so the white background has to precede every shape.
  svg += Format("<rect width=\"%d\" height=\"%d\" fill=\"#FFFFFF\"/>\n", width, height);
  // A box's shapes follow each other: they go into its group, under its title.
  const std::vector<MapShape>& shapes = drawing.Shapes;
  // No step in the loop header: each branch advances s itself. Box values -1, 0, 0, 1 give one
  // loose shape, then a group of two and a group of one.
  for (size_t s = 0; s < shapes.size();) {
    int box_index = shapes[s].Box;
    if (box_index < 0) {
      WriteShape(svg, shapes[s]);
      svg += "\n";
      ++s;
      continue;
    }
    // A Box that is not negative must be a valid index into the picture's Boxes; it is not checked
    // here.
    const MapBox& box = picture.Boxes[static_cast<size_t>(box_index)];
    svg += Format(
        "<g id=\"box%d\" data-kind=\"%s\" data-index=\"%u\" data-start=\"%s\" "
        "data-end=\"%s\"><title>",
        box_index, KindName(box.Kind), box.Index, Attribute(box.Start).c_str(),
        Attribute(box.End).c_str());
    svg += XmlText(HoverText(box));
    svg += "</title>";
    // The run ends where Box changes. Shapes of one box that were not adjacent would open a second
    // group with the same id.
    for (; s < shapes.size() && shapes[s].Box == box_index; ++s) WriteShape(svg, shapes[s]);
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace varnoke
