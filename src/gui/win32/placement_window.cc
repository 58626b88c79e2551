/*
 * Draws a placement picture in a window of its own and answers the pointer, the wheel and a search
 * by name. Show makes the window once and takes a copy of the picture; Fit lays it out as drawing_
 * for the window's width and the zoom, and Paint and the hit tests both read that drawing. An x in
 * the client area becomes one in the drawing by adding scroll_, a y by taking away top_. One index
 * names the same box in picture_.Boxes and in drawing_.Rects, so Show and Clear reset the indexes
 * they keep whenever the picture changes.
 */
#include "gui/win32/placement_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/messages.h"
#include "engine/output.h"
#include "platform/win32/wide_text.h"

namespace varnoke::gui {
namespace {

constexpr int kInitialWidth = 800;
constexpr COLORREF kFoundColour = RGB(0, 80, 255);  // the frame of the box the search found
constexpr int kFoundMargin = 40;                    // shown beside a box scrolled into view
constexpr UINT_PTR kSearchSubclass = 1;

// Turns 0xRRGGBB into GDI's order, which has red in the lowest byte: 0xFF8000 becomes RGB(255,
// 128, 0), stored as 0x000080FF.
COLORREF Colour(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void Text(HDC dc, int x, int y, const std::string& text) {
  std::wstring wide = Widen(text);
  TextOutW(dc, x, y, wide.c_str(), static_cast<int>(wide.size()));
}

// Works on its own copy, so the caller's text stays as typed. FindNext lowers both the name and
// the wanted text this way, which makes the search ignore case.
std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring TextOf(HWND control) {
  // The extra character is room for the terminator GetWindowTextW writes. For "split" the buffer
  // holds 6, the call returns 5 and the resize drops the rest; a return of 0 leaves an empty
  // string.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// The window goes before the fonts, because its child controls still use control_font_ until they
// are destroyed.
PlacementWindow::~PlacementWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
  if (control_font_ != nullptr) DeleteObject(control_font_);
}

void PlacementWindow::Show(HWND owner, HINSTANCE instance, const PlacementPicture& picture) {
  if (window_ == nullptr) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // A change of size repaints the whole window. WM_SIZE relies on this, as Fit asks for a
    // repaint only when scroll_ has to move.
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kPlacementClassName;
    RegisterClassExW(&window_class);  // fails harmlessly when registered already
    // A negative height asks for the size of the characters themselves; a positive one would be
    // the cell's height with its inner leading.
    font_ = CreateFontW(-kMapFontSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, L"Courier New");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    control_font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    // The controls are as high as their font wants.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, control_font_);
    TEXTMETRICW text{};
    GetTextMetricsW(screen, &text);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    top_ = text.tmHeight + 8;
    foot_ = text.tmHeight + 4;
    // WS_CLIPCHILDREN keeps Paint, which draws over the full client area, from painting over the
    // search field and the line.
    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_CLIPCHILDREN;
    RECT frame{
        0, 0, kInitialWidth,
        top_ + MapHeight(PlacementPicture{}) + 2 * kMapNoteHeight + kMapLegendHeight + foot_};
    AdjustWindowRect(&frame, kStyle, FALSE);
    // AdjustWindowRect leaves the scroll bar out of its sum, so its height is added here. Passing
    // this as the last argument lets Procedure find the object.
    window_ = CreateWindowExW(0, kPlacementClassName, Widen(msg::kMapTitle).c_str(), kStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                              frame.bottom - frame.top + GetSystemMetrics(SM_CYHSCROLL), owner,
                              nullptr, instance, this);
    if (window_ == nullptr) return;
    // Both controls start with no size and get their places from PlaceControls below. If one can't
    // be made its handle stays null, which the methods using it test for, and the map works
    // without it.
    search_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0,
                        0, 0, 0, window_, nullptr, instance, nullptr);
    line_ =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                        0, 0, 0, 0, window_, nullptr, instance, nullptr);
    for (HWND control : {search_, line_}) {
      if (control != nullptr) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(control_font_), FALSE);
      }
    }
    if (search_ != nullptr) {
      SendMessageW(search_, EM_SETCUEBANNER, TRUE,
                   reinterpret_cast<LPARAM>(Widen(msg::kMapSearch).c_str()));
      SetWindowSubclass(search_, SearchField, kSearchSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    // The WM_SIZE sent during creation never reached Handle, because window_ was not set yet, so
    // the controls are placed by hand here.
    PlaceControls();
  }
  picture_ = picture;
  // Must come before Fit, which returns at once while cleared_ is set and would leave drawing_
  // empty.
  cleared_ = false;
  hovered_ = -1;
  hovered_break_.clear();
  selected_ = -1;
  chosen_.clear();
  zoom_ = 1;
  scroll_ = 0;
  Fit();
  ShowLine();
  ShowWindow(window_, SW_SHOWNOACTIVATE);  // Pause's keys still go to the main window
  InvalidateRect(window_, nullptr, TRUE);
}

void PlacementWindow::Clear() {
  if (window_ == nullptr) return;
  picture_ = {};
  drawing_ = {};
  // From here to the next Show, a resize or a zoom lays nothing out.
  cleared_ = true;
  hovered_ = -1;
  hovered_break_.clear();
  selected_ = -1;
  // With nothing hovered, ShowLine falls back to chosen_, so this text stands at the foot until
  // the next picture or a search replaces it.
  chosen_ = msg::kMapWaiting;
  zoom_ = 1;
  scroll_ = 0;
  width_ = 0;
  SetScrollPos(window_, SB_HORZ, 0, TRUE);
  ShowLine();
  InvalidateRect(window_, nullptr, TRUE);
}

// Lays the picture out anew for the current client width and zoom_, then brings the scroll bar and
// scroll_ in line with it. Needed after a change of the picture, the zoom or the window's size.
void PlacementWindow::Fit() {
  if (cleared_) return;  // nothing to lay out until the next picture
  RECT client;
  GetClientRect(window_, &client);
  drawing_ = DrawMap(picture_, static_cast<int>(std::lround(client.right * zoom_)));
  width_ = drawing_.Width;
  // The bar's last position is its maximum less the page plus 1. A drawing 1000 wide in a client
  // area of 800 gives 999 - 800 + 1 = 200, the same limit Scroll works out.
  SCROLLINFO info{sizeof info,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  width_ - 1,
                  static_cast<UINT>(std::max<LONG>(client.right, 1)),
                  scroll_,
                  0};
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
  // Looks idle but clamps: after the drawing shrank or the window grew, the old offset may lie
  // past the new end.
  Scroll(scroll_);
}

// Takes any offset and clamps it, so callers needn't check the ends. A drawing narrower than the
// window gives a limit of 0. An unchanged offset returns early and causes no repaint.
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
  // Read before Fit replaces drawing_, as the address belongs to the old layout.
  uint64_t address = AddressAt(drawing_, x + scroll_);
  double most = static_cast<double>(kMapWidest) / std::max<LONG>(client.right, 1);
  // At the upper limit the layout asked for is kMapWidest wide. The inner max keeps that limit
  // from falling below 1.0 in a window wider than that, as std::clamp needs its bounds in order.
  zoom_ = std::clamp(zoom_ * factor, 1.0, std::max(most, 1.0));
  Fit();
  Scroll(XOf(drawing_, address) - x);  // the address back under x
  InvalidateRect(window_, nullptr, TRUE);
}

void PlacementWindow::PlaceControls() {
  RECT client;
  GetClientRect(window_, &client);
  if (search_ != nullptr) MoveWindow(search_, 0, 0, client.right, top_, TRUE);
  if (line_ != nullptr) {
    // In a very low window the line stops under the search field: with top_ 23, foot_ 19 and a
    // height of 30 it goes to 23, not 11.
    MoveWindow(line_, kMapMargin, std::max<LONG>(top_, client.bottom - foot_),
               std::max<LONG>(0, client.right - kMapMargin), foot_, TRUE);
  }
}

void PlacementWindow::ShowLine() {
  if (line_ == nullptr) return;
  // The box under the pointer comes first, then a break under it, then the line kept in chosen_.
  std::string text = hovered_ >= 0 && static_cast<size_t>(hovered_) < picture_.Boxes.size()
                         ? HoverText(picture_.Boxes[static_cast<size_t>(hovered_)], "  ")
                     : !hovered_break_.empty() ? hovered_break_
                                               : chosen_;
  std::wstring wide = Widen(text);
  // The pointer's moves come often; leaving an equal text alone spares the control a needless
  // repaint.
  if (TextOf(line_) != wide) SetWindowTextW(line_, wide.c_str());
}

bool PlacementWindow::FindNext() {
  std::wstring typed = search_ == nullptr ? std::wstring() : TextOf(search_);
  if (typed.empty() || picture_.Boxes.empty()) return false;
  std::wstring wanted = Lower(typed);
  size_t count = picture_.Boxes.size();
  // Starts after the framed box and goes round once. With 5 boxes and number 3 framed the order is
  // 4, 0, 1, 2, 3, so a sole match finds itself again.
  size_t from = selected_ < 0 ? 0 : static_cast<size_t>(selected_) + 1;
  // The line found shows until the pointer is over another box.
  hovered_ = -1;
  hovered_break_.clear();
  for (size_t n = 0; n < count; ++n) {
    size_t i = (from + n) % count;
    const MapBox& box = picture_.Boxes[i];
    if (box.Kind == MapKind::Image || box.Kind == MapKind::Unused) continue;
    if (Lower(Widen(box.Label)).find(wanted) == std::wstring::npos) continue;
    selected_ = static_cast<int>(i);
    chosen_ = HoverText(box, "  ");
    ScrollIntoView(selected_);
    ShowLine();
    InvalidateRect(window_, nullptr, TRUE);
    return true;
  }
  chosen_ = Format(msg::kMapNotFound, Narrow(typed).c_str());
  ShowLine();
  InvalidateRect(window_, nullptr, TRUE);
  return false;
}

void PlacementWindow::ScrollIntoView(int box) {
  if (box < 0 || static_cast<size_t>(box) >= drawing_.Rects.size()) return;
  const MapRect& r = drawing_.Rects[static_cast<size_t>(box)];
  RECT client;
  GetClientRect(window_, &client);
  // The box's middle with room beside it, as much of it as the window holds.
  int middle = r.X + r.Width / 2;
  // For a box at 1000, 100 wide, in a client area of 800 the margin is 90: from offset 0 the
  // drawing scrolls to 1050 + 90 - 800 = 340, leaving 40 free at its right. A box too wide for the
  // window gets half the window as margin, which centres it.
  int margin = std::min(r.Width / 2 + kFoundMargin, static_cast<int>(client.right) / 2);
  if (middle - margin < scroll_) {
    Scroll(middle - margin);
  } else if (middle + margin > scroll_ + client.right) {
    Scroll(middle + margin - static_cast<int>(client.right));
  }
}

// Takes BoxAt's result as it is: a negative index, for a click beside the boxes, does nothing.
// selected_ is left alone, so Enter in the search field still goes on from the box found last.
void PlacementWindow::Choose(int box) {
  if (box < 0 || static_cast<size_t>(box) >= picture_.Boxes.size()) return;
  const MapBox& chosen = picture_.Boxes[static_cast<size_t>(box)];
  std::string address = HexAddress(chosen.Start);
  chosen_ = Format(msg::kMapCopied, HoverText(chosen, "  ").c_str(), address.c_str());
  ShowLine();
  std::wstring wide = Widen(address);
  if (OpenClipboard(window_)) {
    EmptyClipboard();
    // Counts the terminator, which CF_UNICODETEXT needs: 8 characters take (8 + 1) * 2 = 18 bytes.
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
  POINT origin;
  // Shapes keep the drawing's own y from here on; only x needs scroll_ taken away.
  SetViewportOrgEx(dc, 0, top_, &origin);  // the map begins under the search field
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
      // A pen must not be deleted while it is selected into the DC, so the stock pen takes its
      // place first.
      SelectObject(dc, GetStockObject(DC_PEN));
      DeleteObject(dashed);
    }
  }
  if (selected_ >= 0 && static_cast<size_t>(selected_) < drawing_.Rects.size()) {
    const MapRect& r = drawing_.Rects[static_cast<size_t>(selected_)];
    HPEN frame = CreatePen(PS_SOLID, 2, kFoundColour);
    SelectObject(dc, frame);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    int x = r.X - scroll_;
    // Drawn after the shapes so that none covers it, 2 outside the box; a box of no width still
    // gets a frame around 1 pixel.
    Rectangle(dc, x - 2, r.Y - 2, x + std::max(r.Width, 1) + 2, r.Y + r.Height + 2);
    SelectObject(dc, GetStockObject(DC_PEN));
    DeleteObject(frame);
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  SetTextColor(dc, RGB(0, 0, 0));
  SelectObject(dc, old_font);
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

LRESULT CALLBACK PlacementWindow::SearchField(HWND field, UINT message, WPARAM wparam,
                                              LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  // Enter goes on to the next box of the name.
  if (message == WM_KEYDOWN && wparam == VK_RETURN) {
    reinterpret_cast<PlacementWindow*>(self)->FindNext();
    return 0;
  }
  if (message == WM_CHAR && (wparam == L'\r' || wparam == L'\n')) return 0;  // no beep
  return DefSubclassProc(field, message, wparam, lparam);
}

LRESULT CALLBACK PlacementWindow::Procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<PlacementWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Until CreateWindowExW returns, window_ is null and messages get the default handling,
  // WM_NCCREATE included, which has to succeed for the window to be made.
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
      PlaceControls();
      Fit();
      return 0;
    case WM_COMMAND:
      // Each change of the text looks from the first box again.
      if (reinterpret_cast<HWND>(lparam) == search_ && search_ != nullptr &&
          HIWORD(wparam) == EN_CHANGE) {
        selected_ = -1;
        FindNext();
        // Needed for an emptied field: FindNext then returns without a repaint, and the old frame
        // would stay on the map.
        InvalidateRect(window_, nullptr, TRUE);
        return 0;
      }
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) == line_) {
        // The text's background and the brush returned must match, or the line would show two
        // shades. A stock brush needs no deleting.
        SetBkColor(reinterpret_cast<HDC>(wparam), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      }
      return DefWindowProcW(window_, message, wparam, lparam);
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
          // The message itself carries only 16 bits of the position, so 70000 would arrive as
          // 4464; GetScrollInfo gives it whole.
          to = info.nTrackPos;
          break;
        default:
          break;
      }
      Scroll(to);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The map takes the keys back from the search field (+ and - zoom).
      if (GetFocus() == search_) SetFocus(window_);
      Choose(BoxAt(drawing_, static_cast<short>(LOWORD(lparam)) + scroll_,
                   static_cast<short>(HIWORD(lparam)) - top_));
      SetCapture(window_);  // a drag pans
      dragging_ = true;
      // The cast to short keeps the sign. During a drag the captured pointer can go left of the
      // window, where -5 would otherwise read as 65531.
      drag_x_ = static_cast<short>(LOWORD(lparam));
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) ReleaseCapture();
      dragging_ = false;
      return 0;
    // Capture can also be taken by another window with no button-up arriving here; the drag ends
    // then too.
    case WM_CAPTURECHANGED:
      dragging_ = false;
      return 0;
    case WM_MOUSEWHEEL: {
      POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ScreenToClient(window_, &at);  // the wheel's point is on the screen
      int steps = GET_WHEEL_DELTA_WPARAM(wparam);
      // One notch up is 1.25 and one down 0.8, which undo each other. A finer wheel's 30 gives
      // about 1.06, and four of them make a full notch.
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
        // The map follows the pointer: a move from 300 to 280 adds 20 to the offset.
        Scroll(scroll_ - (x - drag_x_));
        drag_x_ = x;
      }
      if (!tracking_) {
        // A leave request serves once, so WM_MOUSELEAVE clears tracking_ and the next move asks
        // again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      int x = static_cast<short>(LOWORD(lparam)) + scroll_;
      int y = static_cast<short>(HIWORD(lparam)) - top_;
      int box = BoxAt(drawing_, x, y);
      std::string gap = box >= 0 ? std::string() : BreakAt(drawing_, x, y);
      if (box != hovered_ || gap != hovered_break_) {
        hovered_ = box;
        hovered_break_ = gap;
        ShowLine();
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      // Over the search field or away: the line found or clicked shows again.
      tracking_ = false;
      if (hovered_ >= 0 || !hovered_break_.empty()) {
        hovered_ = -1;
        hovered_break_.clear();
        ShowLine();
      }
      return 0;
    case WM_CLOSE:
      // The default handling would destroy the window; hiding it keeps window_ and its controls
      // usable for Show.
      ShowWindow(window_, SW_HIDE);  // shown again by the next inject run
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

}  // namespace varnoke::gui
