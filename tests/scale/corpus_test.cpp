// The scale corpus at 1k and 10k vertices a shape, with the scale and
// translation invariance checks; every row judged against GEOS and settled
// against known_failures.txt (see corpus.cpp for how each row is judged).
#include <gtest/gtest.h>

#include <ostream>

#include "corpus.h"

namespace polyarc::scale {

// A case prints as its name, not as a byte dump.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

namespace {

class ScaleCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(ScaleCorpus, MatchesGeos) { runCorpusCase(GetParam(), true); }

std::string caseName(const testing::TestParamInfo<CorpusCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Size1k, ScaleCorpus, testing::ValuesIn(corpusCases(1000)), caseName);
INSTANTIATE_TEST_SUITE_P(Size10k, ScaleCorpus, testing::ValuesIn(corpusCases(10000)), caseName);

}  // namespace
}  // namespace polyarc::scale
