// Two files committed together are both replaced or neither: when the second cannot be renamed
// over its target, the first is put back as it was.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tavrin {

namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(testing::TempDir()) /
                ("tavrin_replacement_" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "dir");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string at(const std::string& name) const { return (root_ / name).string(); }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Every entry under the root, hidden ones included.
    std::set<std::string> entries() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_))
            found.insert(entry.path().lexically_relative(root_).generic_string());
        return found;
    }

    fs::path root_;
};

// The page's rename fails after the chart's: the page's target was made a folder that holds a
// file (as a sticky folder refuses a file of another user's, but for root too).
TEST_F(FileReplacementTest, ChartIsPutBackWhenThePageCannotBeRenamed) {
    for (const bool chart_existed : {true, false}) {
        SCOPED_TRACE(chart_existed ? "old chart" : "no chart before");
        fs::remove_all(root_ / "dir");
        fs::create_directories(root_ / "dir");
        if (chart_existed) write(at("dir/chart.svg"), "old chart");
        write(at("dir/page.html"), "old page");
        FileReplacement chart, page;
        ASSERT_EQ(chart.write(at("dir/chart.svg"), "new chart"), 0);
        ASSERT_EQ(page.write(at("dir/page.html"), "new page"), 0);
        fs::remove(at("dir/page.html"));
        fs::create_directories(at("dir/page.html"));
        write(at("dir/page.html/inside"), "");
        const JointCommit done = commit_together(chart, page);
        EXPECT_NE(done.error, 0);
        EXPECT_EQ(done.failed, 1);
        EXPECT_EQ(done.undo_error, 0);
        EXPECT_EQ(done.former_left, "");
        std::set<std::string> expected = {"dir", "dir/page.html", "dir/page.html/inside"};
        if (chart_existed) expected.insert("dir/chart.svg");
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(read(at("dir/chart.svg")), chart_existed ? "old chart" : "");
    }
}

}  // namespace

}  // namespace tavrin
