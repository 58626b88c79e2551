// The command ids of VarnokeG's menus on Windows.
#pragma once

namespace varnoke::gui {

constexpr unsigned kIdRunBatch = 1001;
constexpr unsigned kIdStop = 1002;
constexpr unsigned kIdExit = 1003;
// The recent batch files: kIdRecentFirst, kIdRecentFirst + 1, ...
constexpr unsigned kIdRecentFirst = 1005;
constexpr unsigned kIdDocumentation = 1017;
constexpr unsigned kIdAbout = 1018;

}  // namespace varnoke::gui
