// The table file parser and its encoder and decoder over any bytes. The input is a table file
// (its length in the first two bytes, little-endian) and a payload, read as a String's text
// and as a string's bytes: every encoding ends inside its text, and every string that the
// decoder reads to its end token is spelled as a text that encodes back to exactly its bytes.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/table_file.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t table_size = data[0] | (size_t{data[1]} << 8);
  if (table_size > size - 2) table_size = size - 2;
  std::vector<uint8_t> file(data + 2, data + 2 + table_size);
  std::span<const uint8_t> payload(data + 2 + table_size, size - 2 - table_size);

  varnoke::TextTable table;
  varnoke::TableProblem problem;
  if (!table.Parse(file, problem)) {
    FuzzCheck(problem.What != varnoke::MessageId::Plain, "a failed parse says why");
    return 0;
  }
  for (const varnoke::TableEntry& entry : table.Entries()) {
    FuzzCheck(!entry.Bytes.empty(), "an entry stands for bytes");
    FuzzCheck(entry.Line >= 1, "an entry has its line");
  }

  std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  std::vector<uint8_t> out;
  varnoke::EncodeProblem fault;
  if (!table.Encode(text, out, fault)) {
    FuzzCheck(fault.Offset < text.size(), "an encoding fault lies inside the text");
  }

  std::vector<varnoke::DecodedItem> items;
  size_t consumed = 0;
  varnoke::DecodeResult result = table.Decode(payload, true, items, consumed);
  FuzzCheck(result != varnoke::DecodeResult::NeedMore, "at the end of the file nothing more comes");
  FuzzCheck(consumed <= payload.size(), "the decoder reads within its bytes");
  size_t item_bytes = 0;
  for (const varnoke::DecodedItem& item : items) item_bytes += item.Bytes.size();
  FuzzCheck(item_bytes + (result == varnoke::DecodeResult::Ended ? table.EndToken().size() : 0) ==
                consumed,
            "the items and the end token are the bytes read");
  if (result != varnoke::DecodeResult::Ended) return 0;
  std::string spelled = table.Spell(items);
  std::vector<uint8_t> again;
  FuzzCheck(table.Encode(spelled, again, fault), "a spelled string encodes");
  FuzzCheck(again.size() == consumed && std::equal(again.begin(), again.end(), payload.begin()),
            "a spelled string encodes back to the bytes it was read from");
  for (char c : spelled) {
    FuzzCheck(c != '"' && c != '\'' && c != '\\' && c != '\n' && c != '\r' && c != '\0',
              "a spelled string fits in quotes");
  }
  return 0;
}
