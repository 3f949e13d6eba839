// The command line's Windows layer on its own: a closed pipe is a reader
// gone (the status of a filter ended by a closed pipe, no message), bytes go
// out exactly as given, files open by their UTF-8 names.
#include "cli/platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using cli::platform::WriteAll;

// A pipe with the write end as a C runtime descriptor, as standard output is.
struct Pipe {
    HANDLE read = nullptr;
    int writeFd = -1;
    Pipe() {
        HANDLE write = nullptr;
        if (!CreatePipe(&read, &write, nullptr, 0)) return;
        writeFd = _open_osfhandle(reinterpret_cast<std::intptr_t>(write), _O_WRONLY | _O_BINARY);
    }
    ~Pipe() {
        if (read) CloseHandle(read);
        if (writeFd >= 0) _close(writeFd);
    }
    void CloseReader() {
        CloseHandle(read);
        read = nullptr;
    }
    void CloseWriter() {
        _close(writeFd);
        writeFd = -1;
    }
};

TEST(WindowsPlatform, ClosedPipeIsAReaderGone) {
    Pipe pipe;
    ASSERT_GE(pipe.writeFd, 0);
    pipe.CloseReader();
    cli::platform::WriteResult r = WriteAll(pipe.writeFd, "25, E0h\n", 8);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.readerGone);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(cli::platform::EndForGoneReader(), 141) << "the status a shell shows for a filter ended so";
}

TEST(WindowsPlatform, BytesGoOutAsGivenInManyPieces) {
    // Several of the pieces a console takes at once, with every line end and
    // the byte that ends a text file in text mode.
    std::string text;
    for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n\x1a");
    Pipe pipe;
    ASSERT_GE(pipe.writeFd, 0);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(pipe.read, buffer, sizeof buffer, &n, nullptr) && n > 0) received.append(buffer, n);
    });
    cli::platform::WriteResult r = WriteAll(pipe.writeFd, text.data(), text.size());
    pipe.CloseWriter();
    reader.join();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(received == text) << received.size() << " bytes of " << text.size();
}

TEST(WindowsPlatform, StandardStreamsAreBinary) {
    cli::platform::PrepareStreams();
    for (FILE* stream : {stdin, stdout, stderr})
        EXPECT_EQ(_setmode(_fileno(stream), _O_BINARY), _O_BINARY);
}

TEST(WindowsPlatform, OpensAFileByItsUtf8Name) {
    wchar_t directory[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, directory), 0u);
    const std::wstring wide = std::wstring(directory) + L"gpsdo-r\u00e9gistres-\u039b-" +
                              std::to_wstring(GetCurrentProcessId()) + L".txt";
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "25, E0h\r\n", 9, &written, nullptr);
    CloseHandle(file);

    std::string name(static_cast<std::size_t>(
                         WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, name.data(), static_cast<int>(name.size()), nullptr,
                        nullptr);
    name.pop_back();
    std::FILE* opened = cli::platform::OpenForReading(name);
    ASSERT_NE(opened, nullptr) << name;
    std::string content;
    for (int c; (c = std::fgetc(opened)) != EOF;) content += static_cast<char>(c);
    std::fclose(opened);
    DeleteFileW(wide.c_str());
    EXPECT_EQ(content, "25, E0h\r\n") << "read byte for byte, CR kept";

    errno = 0;
    EXPECT_EQ(cli::platform::OpenForReading("bad \xC3 name"), nullptr);
    EXPECT_EQ(errno, EILSEQ);
}

}  // namespace
