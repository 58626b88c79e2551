// The report of the example run used by the report and planner tests: one fixed segment
// "Main" ($100, $20 bytes, label "Loop" at +4), one unnamed floating segment of $10 bytes placed
// into the range $200-$210, and "Text" ($8 bytes) appended at the image end $400, no limit.
#pragma once

namespace varnoke::testing {

inline constexpr char kExampleReport[] =
    "Fixed Segments:\n"
    "\n"
    "*Segment 000 - Main: Offset $100  Size $20\n"
    "\n"
    "\n"
    "Floating Segments:\n"
    "\n"
    "*Dispose 000: Offset $200  End $210  Size $10\n"
    " *Segment 001 - *Unnamed*: Offset $200  Size $10\n"
    " *Unused Space: Offset $210  Size $0\n"
    "\n"
    "*File End: Offset $400  Size *No Limit*\n"
    " *Segment 002 - Text: Offset $400  Size $8\n"
    " *Remaining Available Space: Offset $408  Size *Unlimited*\n"
    "\n"
    "\n"
    "Segment\\Label Placement\n"
    "\n"
    "*Segment 000 - Main: Offset $100  Size $20\n"
    " Loop: $104\n"
    "\n"
    "*Segment 001 - *Unnamed*: Offset $200  Size $10\n"
    "\n"
    "*Segment 002 - Text: Offset $400  Size $8\n"
    "\n";

}  // namespace varnoke::testing
