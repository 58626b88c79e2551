// The language's own warnings (an undefined name, a division by zero, a label outside every
// segment) are warnings like any other: the run goes on as the language has it, and strict mode
// stops it before anything is written. So are segments laid over each other, placed at the
// StartSeg of the later one.
#include <gtest/gtest.h>

#include <string>

#include "support/mistake_case.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MistakeCase;

const std::string kInjectBatch = "LoadFile game.bin\nLoadInject inject.txt\nRunInject out.bin\n";
const std::string kImage(8, '\xFF');

const MistakeCase kCases[] = {
    {"an undefined label in a WORD writes 0",
     {{"batch.txt", kInjectBatch},
      {"game.bin", kImage},
      {"inject.txt", "StartSeg $0\nMsg01:\nWORD Msg1\nEndSeg\n"}},
     "inject.txt:3:6: \"Msg1\" is no label, define or number here; it counts as 0",
     0,
     1,
     "out.bin",
     std::string("\0\0", 2) + std::string(6, '\xFF'),
     MessageId::UndefinedReference},
    {"a division by zero gives 0",
     {{"batch.txt", kInjectBatch},
      {"game.bin", kImage},
      {"inject.txt", "StartSeg $0\nBYTE 4/0\nEndSeg\n"}},
     "inject.txt:2:8: here",
     0,
     1,
     "out.bin",
     std::string("\0", 1) + std::string(7, '\xFF'),
     MessageId::DivisionByZero},
    {"a label outside every segment is ignored",
     {{"batch.txt", kInjectBatch},
      {"game.bin", kImage},
      {"inject.txt", "early:\nStartSeg $0\nBYTE 1\nEndSeg\n"}},
     "inject.txt:1:1: the label \"early\" stands outside every segment and is ignored",
     0,
     1,
     "out.bin",
     "\x01" + std::string(7, '\xFF'),
     MessageId::IgnoringLabel},
    {"an undefined name in a batch expression counts as 0",
     {{"batch.txt", "LoadFile game.bin\nExtract nothing 2 part.bin\n"}, {"game.bin", "ABCDEFGH"}},
     "batch.txt:2:9: \"nothing\" is no label, define or number here; it counts as 0",
     0,
     1,
     "part.bin",
     "AB",
     MessageId::UndefinedReference},
    {"fixed segments laid over each other are warned at the later one's StartSeg",
     {{"batch.txt", kInjectBatch},
      {"game.bin", kImage},
      {"inject.txt", "StartSeg A $0\nBYTE 1,2,3,4\nEndSeg\nStartSeg B $2\nBYTE 9\nEndSeg\n"}},
     "inject.txt:4:10: warning: fixed segment 0 \"A\" at $0 - $4 and fixed segment 1 \"B\"",
     0,
     1,
     "out.bin",
     "\x01\x02\x09\x04" + std::string(4, '\xFF'),
     MessageId::FixedSegmentsOverlap},
};

class LanguageWarningTest : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(LanguageWarningTest, IsAWarningThatStrictModeStopsAt) {
  testing::RunMistake(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageWarningTest, ::testing::ValuesIn(kCases),
                         testing::NameField());

}  // namespace
}  // namespace varnoke
