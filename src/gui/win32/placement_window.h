// VarnokeG's placement window on Windows: the map of the last inject run, painted with GDI from
// the same layout as Report.svg, scrolled sideways when it is wider than the window; the
// report's line for the box under the pointer shows at its foot.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/placement/placement_map.h"

namespace varnoke::gui {

// The window's class, by which other programs find it.
inline constexpr wchar_t kPlacementClassName[] = L"Varnoke Placement";

class PlacementWindow {
 public:
  PlacementWindow() = default;
  PlacementWindow(const PlacementWindow&) = delete;
  PlacementWindow& operator=(const PlacementWindow&) = delete;
  ~PlacementWindow();

  // Shows the picture: the window is made the first time (owned by owner, so that it stays
  // above it and goes with it) and shown again later, without taking the keyboard.
  void Show(HWND owner, HINSTANCE instance, const PlacementPicture& picture);
  HWND handle() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Fit();
  void Paint(HDC dc);
  void Scroll(int to);
  // The box drawn on top at a point of the picture, or -1.
  int BoxAt(int x, int y) const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  PlacementPicture picture_;
  std::vector<MapRect> rects_;
  int width_ = 0;   // of the picture
  int scroll_ = 0;  // how far the picture is scrolled to the left
  int hovered_ = -1;
};

}  // namespace varnoke::gui
