// A file in /tmp for a test to redirect into, removed again when the test
// ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

struct TempFile {
    std::string path;
    TempFile() {
        char name[] = "/tmp/gpsdo-output-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            path = name;
        }
    }
    ~TempFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
    std::string Content() const {
        std::stringstream content;
        content << std::ifstream(path).rdbuf();
        return content.str();
    }
};

}  // namespace e2e
