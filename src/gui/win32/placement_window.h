// VarnokeG's placement window on Windows: the map of the last inject run, painted with GDI from
// the same shapes as Report.svg, scrolled sideways when it is wider than the window; the
// report's line for the box under the pointer shows at its foot, and a click on a box keeps it
// there and copies the box's address to the clipboard. The wheel (or + and -) zooms around the
// pointer, a drag pans.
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
  // Takes the map away until the next picture, saying that a new batch runs (when the window
  // is open).
  void Clear();
  HWND handle() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Fit();
  void Paint(HDC dc);
  void Scroll(int to);
  void Choose(int box);
  // Zooms by factor around an x of the client area, keeping the address there under it.
  void ZoomAt(double factor, int x);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  PlacementPicture picture_;
  MapDrawing drawing_;
  int width_ = 0;   // of the picture
  int scroll_ = 0;  // how far the picture is scrolled to the left
  int hovered_ = -1;
  std::string chosen_;  // the line of the box clicked last
  double zoom_ = 1;
  bool cleared_ = false;  // a new run: nothing shown until its picture
  bool dragging_ = false;
  int drag_x_ = 0;  // the pointer's last x while the button is down
};

}  // namespace varnoke::gui
