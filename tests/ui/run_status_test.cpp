// The run's progress bar is told of a step only when its fill can change: at every step its
// filled width must be the one a bar told of every step would draw, and it ends full.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QStatusBar>

#include "ui/CodeTags.h"
#include "ui/RunStatus.h"

namespace {

struct ProgressCase {
  const char* what;
  int maximum;
  int barWidth;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.what; }

class ProgressFill : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressFill, IsTheFillOfEveryStep) {
  const ProgressCase& c = GetParam();
  QStatusBar bar;
  bar.resize(c.barWidth * 2 + 20, 24);
  CodeTags codes;
  RunStatus status(&bar, codes);
  status.SplitPanels();
  QProgressBar* progress = status.BeginProgress(c.maximum);
  progress->resize(c.barWidth, progress->height());
  const qint64 width = progress->width();
  for (int step = 1; step <= c.maximum; ++step) {
    status.StepProgress();
    ASSERT_EQ(progress->value() * width / c.maximum, step * width / c.maximum)
        << "after step " << step;
  }
  EXPECT_EQ(progress->value(), c.maximum);
  status.EndProgress();
}

INSTANTIATE_TEST_SUITE_P(RunStatus, ProgressFill,
                         ::testing::Values(ProgressCase{"fewer steps than pixels", 37, 300},
                                           ProgressCase{"as many steps as pixels", 200, 200},
                                           ProgressCase{"many steps a pixel", 100'003, 173},
                                           ProgressCase{"one step", 1, 120}));

}  // namespace
