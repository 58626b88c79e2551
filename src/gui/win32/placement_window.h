// VarnokeG's placement window on Windows: the map of the last inject run, painted with GDI from
// the same shapes as Report.svg, scrolled sideways when it is wider than the window; the
// report's line for the box under the pointer shows at its foot, and a click on a box keeps it
// there and copies the box's address to the clipboard. The wheel (or + and -) zooms around the
// pointer, a drag pans, the search field above the map finds a box by its name.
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
  // Frames the next box whose name holds the search's text, after the one framed, scrolls it
  // into view and shows its line; false when none does.
  bool FindNext();
  void ScrollIntoView(int box);
  // Puts the search field and the line under the map where the window's size wants them.
  void PlaceControls();
  // The line under the map: the hovered box's, else the one found or clicked last.
  void ShowLine();
  static LRESULT CALLBACK SearchField(HWND field, UINT message, WPARAM wparam, LPARAM lparam,
                                      UINT_PTR, DWORD_PTR self);
  // Zooms by factor around an x of the client area, keeping the address there under it.
  void ZoomAt(double factor, int x);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT control_font_ = nullptr;  // of the search field and the line
  HWND search_ = nullptr;
  HWND line_ = nullptr;
  int top_ = 0;   // the map's top: under the search field
  int foot_ = 0;  // the line's height
  PlacementPicture picture_;
  MapDrawing drawing_;
  int width_ = 0;   // of the picture
  int scroll_ = 0;  // how far the picture is scrolled to the left
  int hovered_ = -1;
  std::string hovered_break_;  // the stretch a break under the pointer leaves out
  int selected_ = -1;      // the box the search found, drawn framed
  bool tracking_ = false;  // told when the pointer leaves
  std::string chosen_;     // the line of the box clicked or found last
  double zoom_ = 1;
  bool cleared_ = false;  // a new run: nothing shown until its picture
  bool dragging_ = false;
  int drag_x_ = 0;  // the pointer's last x while the button is down
};

}  // namespace varnoke::gui
