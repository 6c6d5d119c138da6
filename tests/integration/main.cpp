#include <gtest/gtest.h>

#include "toolkit/application.h"
#include "toolkit/gtk/background_work.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  toolkit::Application->Initialize();
  const int failed = RUN_ALL_TESTS();
  // The controls' spell checkers are freed on workers: the process ends once they are.
  toolkit::gtk::WaitForCountedWork(std::chrono::seconds(10));
  return failed;
}
