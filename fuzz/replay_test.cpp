// Every kept input of every fuzz target, replayed through the same target
// functions the libFuzzer programs run: the seeds and each input that ever
// failed (fuzz/corpus/<target>/).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_target.h"

namespace fuzz {
namespace {

struct Target {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};

#define HALVGARD_FUZZ_ROW(name) Target{#name, &name::FuzzOne},
const Target kTargets[] = {HALVGARD_FUZZ_TARGETS(HALVGARD_FUZZ_ROW)};
#undef HALVGARD_FUZZ_ROW

class CorpusTest : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusTest, EveryKeptInputPasses) {
  const std::filesystem::path folder =
      std::filesystem::path(HALVGARD_FUZZ_CORPUS) / GetParam().name;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " holds the seeds";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  ASSERT_FALSE(files.empty()) << folder << " holds no input";

  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
      GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const Finding& finding) {
      ADD_FAILURE() << file.filename() << ": " << finding.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << file.filename() << ": unexpected exception: " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace fuzz
