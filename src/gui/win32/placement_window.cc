#include "gui/win32/placement_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/messages.h"
#include "engine/output.h"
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
    font_ = CreateFontW(-kMapFontSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, L"Courier New");
    RECT frame{
        0, 0, kInitialWidth,
        MapHeight(PlacementPicture{}) + 2 * kMapNoteHeight + kMapLegendHeight + kStatusHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW | WS_HSCROLL, FALSE);
    window_ = CreateWindowExW(
        0, kPlacementClassName, Widen(msg::kMapTitle).c_str(), WS_OVERLAPPEDWINDOW | WS_HSCROLL,
        CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
        frame.bottom - frame.top + GetSystemMetrics(SM_CYHSCROLL), owner, nullptr, instance, this);
    if (window_ == nullptr) return;
  }
  picture_ = picture;
  cleared_ = false;
  hovered_ = -1;
  chosen_.clear();
  zoom_ = 1;
  scroll_ = 0;
  Fit();
  ShowWindow(window_, SW_SHOWNOACTIVATE);  // Pause's keys still go to the main window
  InvalidateRect(window_, nullptr, TRUE);
}

void PlacementWindow::Clear() {
  if (window_ == nullptr) return;
  picture_ = {};
  drawing_ = {};
  cleared_ = true;
  hovered_ = -1;
  chosen_ = msg::kMapWaiting;
  zoom_ = 1;
  scroll_ = 0;
  width_ = 0;
  SetScrollPos(window_, SB_HORZ, 0, TRUE);
  InvalidateRect(window_, nullptr, TRUE);
}

void PlacementWindow::Fit() {
  if (cleared_) return;  // nothing to lay out until the next picture
  RECT client;
  GetClientRect(window_, &client);
  drawing_ = DrawMap(picture_, static_cast<int>(std::lround(client.right * zoom_)));
  width_ = drawing_.Width;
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

void PlacementWindow::ZoomAt(double factor, int x) {
  RECT client;
  GetClientRect(window_, &client);
  uint64_t address = AddressAt(drawing_, x + scroll_);
  double most = static_cast<double>(kMapWidest) / std::max<LONG>(client.right, 1);
  zoom_ = std::clamp(zoom_ * factor, 1.0, std::max(most, 1.0));
  Fit();
  Scroll(XOf(drawing_, address) - x);  // the address back under x
  InvalidateRect(window_, nullptr, TRUE);
}

void PlacementWindow::Choose(int box) {
  if (box < 0 || static_cast<size_t>(box) >= picture_.Boxes.size()) return;
  const MapBox& chosen = picture_.Boxes[static_cast<size_t>(box)];
  std::string address = HexAddress(chosen.Start);
  chosen_ = Format(msg::kMapCopied, HoverText(chosen, "  ").c_str(), address.c_str());
  std::wstring wide = Widen(address);
  if (OpenClipboard(window_)) {
    EmptyClipboard();
    size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr) {
      void* at = GlobalLock(memory);
      if (at != nullptr) {
        std::memcpy(at, wide.c_str(), bytes);
        GlobalUnlock(memory);
      }
      // The clipboard owns the memory once it took it.
      if (at == nullptr || SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    }
    CloseClipboard();
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void PlacementWindow::Paint(HDC dc) {
  HGDIOBJ old_font = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  RECT client;
  GetClientRect(window_, &client);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(DC_PEN));
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(DC_BRUSH));
  for (const MapShape& shape : drawing_.Shapes) {
    int x = shape.X - scroll_;
    bool no_pen = shape.Stroke == kMapNoColour;
    HPEN dashed = nullptr;
    if (shape.Kind != MapShapeKind::Text) {
      if (shape.Dashed && !no_pen) {
        dashed = CreatePen(PS_DOT, 1, Colour(shape.Stroke));
        SelectObject(dc, dashed);
      } else {
        SelectObject(dc, GetStockObject(no_pen ? NULL_PEN : DC_PEN));
        if (!no_pen) SetDCPenColor(dc, Colour(shape.Stroke));
      }
    }
    switch (shape.Kind) {
      case MapShapeKind::Rect:
        if (shape.Width <= 0 || shape.Height <= 0 || x + shape.Width < 0 || x > client.right) break;
        SelectObject(dc, GetStockObject(shape.Fill == kMapNoColour ? NULL_BRUSH : DC_BRUSH));
        if (shape.Fill != kMapNoColour) SetDCBrushColor(dc, Colour(shape.Fill));
        Rectangle(dc, x, shape.Y, x + shape.Width, shape.Y + shape.Height);
        break;
      case MapShapeKind::Line:
        MoveToEx(dc, x, shape.Y, nullptr);
        LineTo(dc, shape.X2 - scroll_, shape.Y2);
        break;
      case MapShapeKind::Text: {
        UINT align = TA_BASELINE | (shape.Anchor == MapAnchor::Start    ? TA_LEFT
                                    : shape.Anchor == MapAnchor::Middle ? TA_CENTER
                                                                        : TA_RIGHT);
        SetTextAlign(dc, align);
        SetTextColor(dc, Colour(no_pen ? 0 : shape.Stroke));
        Text(dc, x, shape.Y, shape.Text);
        break;
      }
    }
    if (dashed != nullptr) {
      SelectObject(dc, GetStockObject(DC_PEN));
      DeleteObject(dashed);
    }
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  SetTextColor(dc, RGB(0, 0, 0));
  int y = drawing_.Height;
  if (hovered_ >= 0) {
    Text(dc, kMapMargin, y, HoverText(picture_.Boxes[static_cast<size_t>(hovered_)], "  "));
  } else if (!chosen_.empty()) {
    Text(dc, kMapMargin, y, chosen_);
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
    case WM_LBUTTONDOWN:
      Choose(BoxAt(drawing_, static_cast<short>(LOWORD(lparam)) + scroll_,
                   static_cast<short>(HIWORD(lparam))));
      SetCapture(window_);  // a drag pans
      dragging_ = true;
      drag_x_ = static_cast<short>(LOWORD(lparam));
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) ReleaseCapture();
      dragging_ = false;
      return 0;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      return 0;
    case WM_MOUSEWHEEL: {
      POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ScreenToClient(window_, &at);  // the wheel's point is on the screen
      int steps = GET_WHEEL_DELTA_WPARAM(wparam);
      ZoomAt(std::pow(1.25, steps / static_cast<double>(WHEEL_DELTA)), at.x);
      return 0;
    }
    case WM_CHAR: {
      RECT client;
      GetClientRect(window_, &client);
      if (wparam == L'+' || wparam == L'=') ZoomAt(1.25, client.right / 2);
      if (wparam == L'-') ZoomAt(0.8, client.right / 2);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (dragging_ && (wparam & MK_LBUTTON) != 0) {
        int x = static_cast<short>(LOWORD(lparam));
        Scroll(scroll_ - (x - drag_x_));
        drag_x_ = x;
      }
      int box = BoxAt(drawing_, static_cast<short>(LOWORD(lparam)) + scroll_,
                      static_cast<short>(HIWORD(lparam)));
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
