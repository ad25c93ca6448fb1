/*
 * Checks CNX_WaitFor against the simulated gateway: after an ESC it finds the main-menu banner and
 * then the prompt within a budget of 500, and on a line that stays quiet it fails within a budget
 * of 30 and records the communication timeout.
 */
#include <gtest/gtest.h>

#include "comm_support.h"
#include "foundation/error.h"
#include "gateway/comm/terminal.h"

using commtest::SimGateway;

// The main menu comes after ESC; the wait finds banner then prompt.
TEST(TerminalIo, WaitForFindsTheMainMenuAfterEsc) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  ASSERT_TRUE(CNX_TerminalWrite(gateway.link, "\x1B", 1));
  EXPECT_TRUE(CNX_WaitFor(gateway.link, 500, kCNX_MainMenuBanner, ">"));
}

TEST(TerminalIo, WaitForRunsOutOfBudgetOnAQuietLine) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  EXPECT_FALSE(CNX_WaitFor(gateway.link, 30, kCNX_MainMenuBanner, ">"));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_COMM_TIMEOUT);
}
