// The scale corpus at 100k vertices a shape: its own program, labelled
// "large" so that only the plain build runs it (see tests.cmake). Judged as
// the smaller sizes are, without the invariance runs.
#include <gtest/gtest.h>

#include <ostream>

#include "corpus.h"

namespace polyarc::scale {

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

namespace {

class ScaleCorpusLarge : public testing::TestWithParam<CorpusCase> {};

TEST_P(ScaleCorpusLarge, MatchesGeos) { runCorpusCase(GetParam(), false); }

std::string caseName(const testing::TestParamInfo<CorpusCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Size100k, ScaleCorpusLarge, testing::ValuesIn(corpusCases(100000)), caseName);

}  // namespace
}  // namespace polyarc::scale
