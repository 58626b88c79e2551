#include "engine/placement/placement_svg.h"

#include <vector>

#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t Utf8Length(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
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
      out += kReplacement;
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string PlacementSvg(const PlacementPicture& picture) {
  int width = MapWidth(picture);
  int height = MapHeight(picture);
  std::vector<MapRect> rects = LayOutMap(picture, width);
  std::string svg;
  svg.reserve(256 + picture.Boxes.size() * 320);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += Format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
      "viewBox=\"0 0 %d %d\" font-family=\"monospace\" font-size=\"11\" data-end=\"%s\" "
      "data-failed=\"%s\">\n",
      width, height, width, height, Attribute(picture.End).c_str(), picture.Failed ? "yes" : "no");
  svg += "<title>";
  svg += msg::kMapTitle;
  svg += "</title>\n";
  svg += Format("<rect width=\"%d\" height=\"%d\" fill=\"#FFFFFF\"/>\n", width, height);
  for (int row = 0; row < kMapRows; ++row) {
    svg += Format("<text x=\"%d\" y=\"%d\">%s</text>\n", kMapMargin,
                  RowTop(static_cast<MapRow>(row)) + kMapRowHeight / 2 + 4,
                  RowName(static_cast<MapRow>(row)));
  }
  for (size_t i = 0; i < picture.Boxes.size(); ++i) {
    const MapBox& box = picture.Boxes[i];
    const MapRect& rect = rects[i];
    svg += Format(
        "<g id=\"box%llu\" data-kind=\"%s\" data-index=\"%u\" data-start=\"%s\" "
        "data-end=\"%s\"><title>",
        static_cast<unsigned long long>(i), KindName(box.Kind), box.Index,
        Attribute(box.Start).c_str(), Attribute(box.End).c_str());
    svg += XmlText(box.Title);
    svg += Format(
        "</title><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" "
        "stroke=\"%s\"/>",
        rect.X, rect.Y, rect.Width, rect.Height, Colour(FillColour(box.Kind)).c_str(),
        Colour(LineColour(box.Kind)).c_str());
    if (box.Kind != MapKind::Image && LabelFits(rect, box.Label)) {
      svg += Format("<text x=\"%d\" y=\"%d\">", rect.X + 2, rect.Y + rect.Height / 2 + 4);
      svg += XmlText(box.Label);
      svg += "</text>";
    }
    svg += "</g>\n";
  }
  // The axis: where the image starts and where the picture ends.
  int axis = RowTop(MapRow::Free) + kMapRowHeight + kMapAxisHeight - 5;
  int left = BarLeft();
  int right = BarRight(width);
  svg += Format("<text x=\"%d\" y=\"%d\">$0</text>\n", left, axis);
  svg += Format("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", right, axis,
                HexAddress(picture.End).c_str());
  int note_y = axis + kMapNoteHeight;
  for (const std::string& note : picture.Notes) {
    svg += Format("<text x=\"%d\" y=\"%d\" class=\"note\">", kMapMargin, note_y);
    svg += XmlText(note);
    svg += "</text>\n";
    note_y += kMapNoteHeight;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace varnoke
