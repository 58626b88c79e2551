#include "gui/win32/placement_window.h"

#include <algorithm>

#include "engine/messages.h"
#include "platform/win32/wide_text.h"

namespace varnoke::gui {
namespace {

constexpr int kInitialWidth = 800;
constexpr int kStatusHeight = 20;  // the hovered box's line at the foot

COLORREF Colour(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void Text(HDC dc, int x, int y, const std::string& text) {
  std::wstring wide = Widen(text);
  TextOutW(dc, x, y, wide.c_str(), static_cast<int>(wide.size()));
}

}  // namespace

PlacementWindow::~PlacementWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
}

void PlacementWindow::Show(HWND owner, HINSTANCE instance, const PlacementPicture& picture) {
  if (window_ == nullptr) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kPlacementClassName;
    RegisterClassExW(&window_class);  // fails harmlessly when registered already
    font_ = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, L"Courier New");
    RECT frame{0, 0, kInitialWidth,
               MapHeight(PlacementPicture{}) + 2 * kMapNoteHeight + kStatusHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW | WS_HSCROLL, FALSE);
    window_ = CreateWindowExW(
        0, kPlacementClassName, Widen(msg::kMapTitle).c_str(), WS_OVERLAPPEDWINDOW | WS_HSCROLL,
        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
        frame.bottom - frame.top + GetSystemMetrics(SM_CYHSCROLL), owner, nullptr, instance, this);
    if (window_ == nullptr) return;
  }
  picture_ = picture;
  hovered_ = -1;
  scroll_ = 0;
  Fit();
  ShowWindow(window_, SW_SHOWNOACTIVATE);  // Pause's keys still go to the main window
  InvalidateRect(window_, nullptr, TRUE);
}

void PlacementWindow::Fit() {
  RECT client;
  GetClientRect(window_, &client);
  width_ = MapWidth(picture_, client.right);
  rects_ = LayOutMap(picture_, width_);
  SCROLLINFO info{sizeof info,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  width_ - 1,
                  static_cast<UINT>(std::max<LONG>(client.right, 1)),
                  scroll_,
                  0};
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
  Scroll(scroll_);
}

void PlacementWindow::Scroll(int to) {
  RECT client;
  GetClientRect(window_, &client);
  int most = std::max(0, width_ - static_cast<int>(client.right));
  to = std::clamp(to, 0, most);
  if (to == scroll_) return;
  scroll_ = to;
  SetScrollPos(window_, SB_HORZ, scroll_, TRUE);
  InvalidateRect(window_, nullptr, TRUE);
}

int PlacementWindow::BoxAt(int x, int y) const {
  for (size_t i = rects_.size(); i-- > 0;) {
    const MapRect& r = rects_[i];
    if (x >= r.X && x < r.X + std::max(r.Width, 1) && y >= r.Y && y < r.Y + r.Height) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void PlacementWindow::Paint(HDC dc) {
  HGDIOBJ old_font = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  for (int row = 0; row < kMapRows; ++row) {
    Text(dc, kMapMargin, RowTop(static_cast<MapRow>(row)) + kMapRowHeight / 2 - 6,
         RowName(static_cast<MapRow>(row)));
  }
  RECT client;
  GetClientRect(window_, &client);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(DC_PEN));
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(DC_BRUSH));
  for (size_t i = 0; i < rects_.size(); ++i) {
    const MapBox& box = picture_.Boxes[i];
    const MapRect& r = rects_[i];
    int x = r.X - scroll_;
    if (r.Width <= 0 || x + r.Width < 0 || x > client.right) continue;
    SetDCPenColor(dc, Colour(LineColour(box.Kind)));
    SetDCBrushColor(dc, Colour(FillColour(box.Kind)));
    Rectangle(dc, x, r.Y, x + r.Width, r.Y + r.Height);
    if (box.Kind != MapKind::Image && LabelFits(r, box.Label)) {
      Text(dc, x + 2, r.Y + r.Height / 2 - 6, box.Label);
    }
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  int axis = RowTop(MapRow::Free) + kMapRowHeight + 2;
  Text(dc, BarLeft() - scroll_, axis, "$0");
  std::string end = HexAddress(picture_.End);
  Text(dc, BarRight(width_) - scroll_ - static_cast<int>(end.size()) * kMapCharWidth, axis, end);
  int y = axis + kMapAxisHeight;
  for (const std::string& note : picture_.Notes) {
    Text(dc, kMapMargin, y, note);
    y += kMapNoteHeight;
  }
  if (hovered_ >= 0) {
    Text(dc, kMapMargin, y + 4, picture_.Boxes[static_cast<size_t>(hovered_)].Title);
  }
  SelectObject(dc, old_font);
}

LRESULT CALLBACK PlacementWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<PlacementWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT PlacementWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      Paint(dc);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_SIZE:
      Fit();
      return 0;
    case WM_HSCROLL: {
      SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(window_, SB_HORZ, &info);
      int to = scroll_;
      switch (LOWORD(wparam)) {
        case SB_LINELEFT:
          to -= 20;
          break;
        case SB_LINERIGHT:
          to += 20;
          break;
        case SB_PAGELEFT:
          to -= static_cast<int>(info.nPage);
          break;
        case SB_PAGERIGHT:
          to += static_cast<int>(info.nPage);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          to = info.nTrackPos;
          break;
        default:
          break;
      }
      Scroll(to);
      return 0;
    }
    case WM_MOUSEMOVE: {
      int box =
          BoxAt(static_cast<short>(LOWORD(lparam)) + scroll_, static_cast<short>(HIWORD(lparam)));
      if (box != hovered_) {
        hovered_ = box;
        InvalidateRect(window_, nullptr, TRUE);
      }
      return 0;
    }
    case WM_CLOSE:
      ShowWindow(window_, SW_HIDE);  // shown again by the next inject run
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

}  // namespace varnoke::gui
