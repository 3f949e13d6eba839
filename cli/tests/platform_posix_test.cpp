// The command line's POSIX layer on its own: a closed pipe is a reader gone
// (no message), any other failed write says what went wrong.
#include "cli/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using cli::platform::WriteAll;

TEST(PosixPlatform, ClosedPipeIsAReaderGone) {
    cli::platform::PrepareStreams();  // SIGPIPE ignored from here on
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    cli::platform::WriteResult r = WriteAll(fds[1], "25, E0h\n", 8);
    close(fds[1]);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.readerGone);
    EXPECT_EQ(r.error, "");
}

TEST(PosixPlatform, FullDeviceIsAnErrorWithItsText) {
    int fd = open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    cli::platform::WriteResult r = WriteAll(fd, "25, E0h\n", 8);
    close(fd);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.readerGone);
    EXPECT_EQ(r.error, "No space left on device");
}

}  // namespace
