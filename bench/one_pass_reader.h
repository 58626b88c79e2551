// The baseline of the statement benchmarks: a one-pass reader of the benchmark's scripts, as a
// tight hand-written C reader would do it. It knows only what those scripts hold (StartSeg,
// EndSeg, labels, BYTE and WORD with sums of decimal and $hex numbers) and emits the segment's
// bytes in big-endian order, the way the injector emits them.
#pragma once

namespace varnoke::bench {

// Reads the script file once and writes the bytes of its segment to the output file; false
// when either can't be opened.
bool OnePassRead(const char* script_path, const char* output_path);

}  // namespace varnoke::bench
