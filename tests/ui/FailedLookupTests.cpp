// A view test whose lookup finds nothing fails there and ends, and the
// program goes on: no null widget is clicked, so no crash takes the tests
// after it down.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Found.h"

namespace zentrol {
namespace {

constexpr const char* runVariable = "ZENTROL_TEST_FAILED_LOOKUP";

// Run only by the case below, in a program of its own.
TEST(FailedLookup, DISABLED_ALookupThatFindsNothing)
{
    if (!std::getenv(runVariable)) GTEST_SKIP() << "run by FailedLookup.EndsOnlyTheTestThatMadeIt";
    QWidget window;
    window.resize(200, 100);
    window.show();
    QPushButton& remove = test::found(window.findChild<QPushButton*>(QStringLiteral("delete")), "“Delete” button");
    QTest::mouseClick(&remove, Qt::LeftButton);
    ADD_FAILURE() << "the test went on after its lookup found nothing";
}

TEST(FailedLookup, DISABLED_TheTestAfterIt)
{
    if (!std::getenv(runVariable)) GTEST_SKIP() << "run by FailedLookup.EndsOnlyTheTestThatMadeIt";
    QWidget window;
    auto* save = new QPushButton(QStringLiteral("Save"), &window);
    save->setObjectName(QStringLiteral("save"));
    EXPECT_EQ(&test::found(window.findChild<QPushButton*>(QStringLiteral("save")), "“Save” button"), save);
}

TEST(FailedLookup, EndsOnlyTheTestThatMadeIt)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // Run in the shell's place, so that a crash is the status popen gives.
    const std::string command = "exec env " + std::string(runVariable) + "=1 '" + program +
                                "' --gtest_filter='FailedLookup.DISABLED_*' --gtest_also_run_disabled_tests 2>&1";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_TRUE(run);
    std::string said;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, run)) said.append(buffer, n);
    const int status = ::pclose(run);
    ASSERT_TRUE(WIFEXITED(status)) << "the program crashed:\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("found no “Delete” button"), std::string::npos) << said;
    EXPECT_EQ(said.find("the test went on"), std::string::npos) << said;
    EXPECT_NE(said.find("[  FAILED  ] FailedLookup.DISABLED_ALookupThatFindsNothing"), std::string::npos) << said;
    EXPECT_NE(said.find("[       OK ] FailedLookup.DISABLED_TheTestAfterIt"), std::string::npos) << said;
}

}  // namespace
}  // namespace zentrol
