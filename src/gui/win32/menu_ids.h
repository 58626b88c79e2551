// The command ids of VarnokeG's menus and the ids of its controls on Windows.
#pragma once

namespace varnoke::gui {

constexpr unsigned kIdRunBatch = 1001;
constexpr unsigned kIdStop = 1002;
constexpr unsigned kIdExit = 1003;
// The recent batch files: kIdRecentFirst, kIdRecentFirst + 1, ...
constexpr unsigned kIdRecentFirst = 1005;
constexpr unsigned kIdDocumentation = 1017;
constexpr unsigned kIdAbout = 1018;
constexpr unsigned kIdRunAgain = 1020;
constexpr unsigned kIdDryRun = 1021;
constexpr unsigned kIdSaveLog = 1022;
constexpr unsigned kIdOpenOutputFolder = 1023;
constexpr unsigned kIdOpenReport = 1024;
constexpr unsigned kIdApplyPatch = 1025;
constexpr unsigned kIdCreatePatch = 1026;
constexpr unsigned kIdEndInput = 1027;  // Ctrl+D and the End input button
// The pane's context menu.
constexpr unsigned kIdCopy = 1030;
constexpr unsigned kIdSelectAll = 1031;

// The controls, by which other programs find them too.
constexpr unsigned kIdPane = 1100;
constexpr unsigned kIdInputLine = 1101;
constexpr unsigned kIdErrorList = 1102;
constexpr unsigned kIdStatusBar = 1103;
constexpr unsigned kIdProgress = 1104;

}  // namespace varnoke::gui
