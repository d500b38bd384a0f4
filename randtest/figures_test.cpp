#include "figures.h"

#include <gtest/gtest.h>

#include "fake_tester_host.h"
#include "tester.h"

namespace randtest {
namespace {

TEST(RandtestSpreadText, GeneralNumberFormat) {
  struct Case {
    long double value;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {0.0L, '.', "0"},
      {50.0L, '.', "50"},
      {100.0L / 3, '.', "33.3333333333333"},
      {0.5L, ',', "0,5"},
      {0.0001L, '.', "0.0001"},
      {0.00005L, '.', "5E-5"},
      {1.25e-7L, ',', "1,25E-7"},
      {999999999999999.0L, '.', "999999999999999"},
      {1e15L, '.', "1E15"},
      {4.294967295e11L, '.', "429496729500"},
      {1.5e20L, '.', "1.5E20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatGeneral(c.value, c.separator), c.text) << c.text;
  }
}

struct RandtestFigures : ::testing::Test {
  FakeTesterHost host;
  Tester tester{host, {}};
  TesterState& state = tester.state();

  // Tallies of `low` for every bit but bit 0, which gets `high`, as the last count left them.
  void setTallies(std::uint64_t low, std::uint64_t high, std::uint64_t valueCount) {
    for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, bit == 0 ? high - 1 : low);
    state.currentValue = 1;
    tester.accountValue();
    state.valueCount = valueCount;
  }
};

TEST_F(RandtestFigures, TextsOfTheState) {
  state.currentValue = 0x00ABCDEFu;
  state.initialValue = 0x0000001Fu;
  state.repeatCount = 3;
  setTallies(2000000000u, 2000000032u, 18446744073709551615u);
  state.currentValue = 0x00ABCDEFu;
  const Figures figures = tester.makeFigures();
  EXPECT_EQ(figures.currentText, "00ABCDEF");
  EXPECT_EQ(figures.initialText, "0000001F");
  EXPECT_EQ(figures.countText, "18446744073709551615");
  EXPECT_EQ(figures.maxText, "2000000032");
  EXPECT_EQ(figures.minText, "2000000000");
  EXPECT_EQ(figures.averageText, "2000000001");  // the whole sum, past 2^32, over 32
  EXPECT_EQ(figures.repeatText, "3");
}

TEST_F(RandtestFigures, SpreadAndPercentages) {
  struct Case {
    std::uint64_t low, high, valueCount;
    const char* spread;
    int maxPercent, minPercent;
  };
  const Case cases[] = {
      // A gap of 1 over two million values is shown in exponent form.
      {1000, 1001, 2000000, "5E-5", 0, 0},
      // 2.5 and 3.5 per cent round to the even neighbour.
      {5, 7, 200, "1", 4, 2},
      {1, 2, 3, "33.3333333333333", 67, 33},
      // Counts far past 2^32.
      {5000000000u, 5000000100u, 10000000000u, "1E-6", 50, 50},
      // Nothing counted: scale 0.01, the bars stop at 100.
      {1, 3, 0, "200", 100, 100},
  };
  for (const Case& c : cases) {
    setTallies(c.low, c.high, c.valueCount);
    const Figures figures = tester.makeFigures();
    EXPECT_EQ(figures.spreadText, c.spread) << c.spread;
    EXPECT_EQ(figures.maxPercent, c.maxPercent) << c.spread;
    EXPECT_EQ(figures.minPercent, c.minPercent) << c.spread;
  }
}

TEST_F(RandtestFigures, SpreadUsesTheLocaleSeparator) {
  setTallies(1, 2, 8);
  EXPECT_EQ(tester.makeFigures(',').spreadText, "12,5");
}

}  // namespace
}  // namespace randtest
